// Input records: what the platform layer reports to the engine above it.
//
// The window layer translates the system's events into these plain records
// and hands them upwards through OS4WindowClient; the engine's Input
// (engine/app/input.h) consumes them and stores bindings in the same form.
// They live at the platform's level so that both sides can include them
// without the window layer knowing the application framework.
#pragma once

#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"

namespace KX {

// The navigation command of one frame.
using SpecialCommand = u32;
enum : SpecialCommand {
    SpecialCommand_None = 0,
    SpecialCommand_Pause = 1,   // "Help", "Pause", joystick "Play"
    SpecialCommand_Cancel = 2,  // "Esc"
    SpecialCommand_Okay = 3,    // "Space", "Return", "Enter", joystick buttons
    SpecialCommand_Up = 4,
    SpecialCommand_Down = 5,
    SpecialCommand_Left = 6,
    SpecialCommand_Right = 7,
};

// Device words of a keyboard binding (device[0..2]).
constexpr u32 kKeyboardDevice0 = 0xFF00FF00u;
constexpr u32 kKeyboardDevice1 = 0x00FF00FFu;
constexpr u32 kKeyboardDevice2 = 0xFF00FF00u;

// Touch phases of TouchInput::phase.
enum : int {
    TouchPhase_Released = 0,
    TouchPhase_Unused = 1,    // never produced by the platform layer
    TouchPhase_Relative = 2,  // x, y are a motion in pixels
    TouchPhase_Pressed = 3,
    TouchPhase_Moved = 4,     // moved while pressed
};

// One pointer event as the platform layer reports it.
struct TouchInput {
    float x = 0.0f;      // window client pixels; for phase 2 the motion in pixels
    float y = 0.0f;
    int phase = 0;       // TouchPhase_*
    double time = 0.0;   // seconds; 0 or less means "now"
    int id = 0;          // 1 left button, 2 right button, -1 relative motion
};

// A binding, and also the record of one key or joystick-control event.
// Two mappings are equal when key and the three device words are equal (the
// text is ignored). A mapping is clear when the four numbers are 0 and the
// text is empty.
struct InputTriggerMappingInfo {
    u32 key = 0;           // raw key code (0..127) or joystick control 1..11
    u32 device[3] = {0, 0, 0};  // keyboard: kKeyboardDevice0..2; joystick: 0, port + 1, 0
    char text[32] = {0};   // display name, at most 31 characters

    void Clear();
    bool IsClear() const;
    bool Equals(const InputTriggerMappingInfo& other) const;
    // Copies at most 31 characters of `t`; null leaves the text empty.
    void SetText(const char* t);
    // Makes this a keyboard record of raw key code `code` (text empty).
    void SetKeyboard(u32 code);
    // Makes this a record of joystick control `control` (1..11) of the
    // joystick on `port` (0..3) (text empty).
    void SetJoystick(u32 control, u32 port);
    // The settings form "%u-%u-%u-%u-%s"; the empty string for a clear mapping.
    TString GetAsString() const;
    // Parses the settings form. An empty text changes nothing. A text without
    // four numbers each followed by "-" makes the mapping clear; otherwise the
    // numbers and the text after the fourth "-" (at most 31 characters) are
    // taken.
    void SetFromString(const TString& s);
};

}  // namespace KX
