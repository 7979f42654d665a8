// Names of raw key codes for the input system, and the codes the engine
// gives a meaning of its own.
//
// The engine identifies keys by raw key codes 0..127; the platform layer
// translates native key events into them and keeps the name table
// (KX::g_input_keyboard_strings, platform/key_table.h). Bindings in the
// settings file and the game's default bindings store these codes.
#pragma once

#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"

namespace KX {

// Name of raw key code `key`, or "Key %02X" with the code when it has none.
TString GetKeyDescription(unsigned char key);

// Raw key codes the engine gives a meaning of its own.
enum : u32 {
    RawKey_C = 0x33,
    RawKey_Space = 0x40,
    RawKey_Return = 0x43,
    RawKey_Enter = 0x44,
    RawKey_Esc = 0x45,
    RawKey_F11 = 0x4B,
    RawKey_CursorUp = 0x4C,
    RawKey_CursorDown = 0x4D,
    RawKey_CursorRight = 0x4E,
    RawKey_CursorLeft = 0x4F,
    RawKey_Help = 0x5F,
    RawKey_Ctrl = 0x63,
    RawKey_Pause = 0x6E,
    RawKey_WheelUp = 0x7A,
    RawKey_WheelDown = 0x7B,
};

}  // namespace KX
