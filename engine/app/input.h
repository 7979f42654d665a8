// KX::Input — the engine's input hub.
//
// The platform layer pushes three kinds of records into the one Input that the
// game manager owns, while it handles the window events of a frame:
//   - pointer records (TouchInput) through QueueTouchInput,
//   - key and joystick-control records (InputTriggerMappingInfo) through
//     QueueTriggerInput; keys that stay held are queued again every frame,
//   - at most one navigation command per frame (SpecialCommand) through the
//     game manager's SetSpecialCommand, which ends in Input::SetSpecialCommand.
// Game code asks for logical actions (InputTrigger, e.g. "player one moves
// left"), each bound to one key or joystick control. Bindings are stored in
// the settings as "%u-%u-%u-%u-%s" (key, three device words, display text) and
// can be re-assigned one trigger at a time (ConfigureTrigger) or through the
// key-configuration dialog (AutoConfigureInput).
//
// Frame protocol (the game manager drives it): events are queued, then
// Update(dt) at the start of the frame's update, then the states read
// IsTriggered / GetCommand / touches, then EndFrame().
//
// Ownership: the Input owns its triggers (deleted with it, last first), its
// touch slots and the dialog while it is shown. Everything runs on the main
// thread.
#pragma once

#include "engine/app/app_services.h"
#include "engine/app/key_names.h"
#include "engine/foundation/array.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"
#include "platform/input_records.h"

namespace KX {

class Settings;
class Input;
class AutoConfigInput;

// One touch slot of the Input.
struct TouchHandler {
    int id = 0;            // identifier of the touch occupying the slot
    bool active = false;   // a touch is down in this slot
    float x = 0.0f;        // position normalised to the viewport (0..1)
    float y = 0.0f;
    int phase = 1;         // phase of the last record
    // Per phase 0..4: [0] the latest record with that phase, [1] the one
    // before. A phase of 5 marks an entry never filled.
    TouchInput history[5][2];
    int events = 0;        // records received in the current frame
    int presses = 0;       // press records received in the current frame (a
                           // press and its release within one frame count)

    TouchHandler();
    // Back to the initial state above.
    void Reset();
};

// A logical action, owned by the Input once registered.
class InputTrigger {
public:
    // Mapping clear, flags false. `settings_key` names the setting that stores
    // the binding; `description` is shown while the trigger is configured;
    // `group` selects the configuration group (the game: 0 player one, 1 two).
    InputTrigger(unsigned id, const char* settings_key, const char* description, unsigned group);
    virtual ~InputTrigger() = default;

    u32 id;
    InputTriggerMappingInfo mapping;
    TString settings_key;
    TString description;
    u32 group;
    bool triggered = false;    // the action is active in this frame
    bool single_shot = false;  // when true, triggered only in the first frame of a hold
    u32 hold_frames = 0;       // frames the binding was reported in a row
    bool seen = false;         // the binding was reported since the last Update
};

class Input {
public:
    // 10 touch slots, no triggers. `settings` may be null (bindings are then
    // neither registered nor stored).
    explicit Input(Settings* settings);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // --- touches ---------------------------------------------------------
    // Replaces all slots by `n` fresh slots (at least one) when n differs
    // from the count.
    void SetMaxSimultanTouches(unsigned n);
    // Resets every slot whose phase is above 2 and whose id is not -1.
    void RemoveTouches();
    // Takes one pointer record (see the .cpp for slot choice and phases).
    void QueueTouchInput(const TouchInput& t);
    // The slot holding touch `id`; null when absent. Valid until the next
    // SetMaxSimultanTouches.
    TouchHandler* GetByID(unsigned id);
    // Slot `index` (< TouchSlots()); valid until the next SetMaxSimultanTouches.
    const TouchHandler& Touch(unsigned index) const { return touches[index]; }
    unsigned TouchSlots() const { return touch_slots; }
    // Slots whose phase is above 2, as counted by the last Update.
    unsigned ActiveTouches() const { return active_touches; }

    // --- triggers --------------------------------------------------------
    // Takes ownership, appends, applies the game's default binding (see
    // SetDefaultMappings; clear without one) and registers the trigger's
    // setting (empty default). Null is ignored. Returns `trigger`.
    InputTrigger* RegisterInputTrigger(InputTrigger* trigger);
    // The game's default bindings (GameHooks::default_input_mapping), used by
    // the triggers registered afterwards; null: no defaults.
    using DefaultMappingHook = void (*)(unsigned id, InputTriggerMappingInfo& mapping);
    void SetDefaultMappings(DefaultMappingHook hook) { default_mapping = hook; }
    // One key or joystick-control record. Clear records are ignored. While a
    // trigger is configured the record may become its binding; otherwise every
    // trigger bound to it is triggered for this frame.
    void QueueTriggerInput(const InputTriggerMappingInfo& info);
    // `triggered` of the trigger with that id; false when absent.
    bool IsTriggered(unsigned id) const;
    // The trigger with that id, or null. Owned by the Input.
    InputTrigger* GetInputTriggerByID(unsigned id) const;
    unsigned TriggerCount() const { return triggers.count; }
    InputTrigger* TriggerAt(unsigned index) const { return triggers.buffer[index]; }

    // Starts waiting for a new binding of trigger `id` (its mapping is
    // cleared) unless a configuration is already running. The first record
    // after one frame without any input becomes the binding.
    void ConfigureTrigger(unsigned id);
    // Ends a running configuration; the trigger stays clear.
    void CancelConfigureTrigger();
    // A trigger is waiting for its binding.
    bool IsConfiguring() const { return configuring != nullptr; }
    // Shows the key-configuration dialog for the triggers whose group is at
    // least `min_group` and below `max_group`. Without `force` only when one
    // of them has no binding; with it, all their bindings are cleared first.
    // False when there is nothing to configure or the dialog's layout cannot
    // be loaded. When the dialog ends, the bindings are written to the
    // settings (they are saved with them).
    bool AutoConfigureInput(unsigned max_group, bool force, unsigned min_group = 0);
    // The dialog is shown.
    bool IsConfigDialogShown() const { return config_dialog != nullptr; }
    // A configuration ended since the flag was last cleared.
    bool BindingsChanged() const { return bindings_changed; }
    void ClearBindingsChanged() { bindings_changed = false; }

    // --- navigation command ----------------------------------------------
    // The frame's command from the game manager. A command equal to the last
    // one received gives no command (a held control is reported once).
    void SetSpecialCommand(SpecialCommand command);
    // The command of the current frame (0 none).
    SpecialCommand GetCommand() const { return command; }
    // Takes the frame's command away: later readers in this frame see none
    // (a screen that handled it keeps it from the screens below).
    void ConsumeCommand() { command = SpecialCommand_None; }

    // --- frame -----------------------------------------------------------
    // Start of a frame's update; `dt` in seconds (drives the dialog).
    void Update(float dt);
    // End of a frame's update.
    void EndFrame();
    // No touch active, no record in the last or the current frame, no command.
    bool IsIdle() const;

    // --- settings --------------------------------------------------------
    // Reads every trigger's binding from its setting; an empty setting keeps
    // the current (default) binding.
    void LoadInputTriggersFromSettings();
    // Writes every trigger's binding to its setting.
    void SaveInputTriggersToSettings();

    // --- dialog ----------------------------------------------------------
    // How the dialog's layout is made (the game manager installs the layout
    // system's loader); without one the dialog cannot be shown.
    void SetLayoutLoader(LayoutLoader loader) { layout_loader = loader; }
    // Forwarded to the dialog while it is shown.
    void Render();
    void ReloadLayouts();

private:
    friend class AutoConfigInput;

    TouchHandler* touches;
    u32 touch_slots = 10;
    u32 active_touches = 0;
    SpecialCommand last_command = 0;
    SpecialCommand command = 0;
    Array<InputTrigger*, DeletePolicy_Delete> triggers;
    InputTrigger* configuring = nullptr;
    InputTrigger* just_configured = nullptr;
    u32 activity = 0;
    bool accept_binding = false;
    bool configuring_ended = false;
    Settings* settings;
    u32 events = 0;
    u32 events_last_frame = 0;
    AutoConfigInput* config_dialog = nullptr;
    bool bindings_changed = false;
    LayoutLoader layout_loader = nullptr;
    DefaultMappingHook default_mapping = nullptr;
};

// --- text entry (one process-wide line of text) -------------------------
// The character typed in the current frame (0 none). The platform layer
// stores it while handling a key press when the keyboard is active; it clears
// it at the start of each frame's event handling. GetKeyboardState consumes it.
extern char keyboard_char;
// A state of 0 or more becomes the active flag (1 on, 0 off); negative
// changes nothing.
void ShowKeyboard(int state);
bool IsKeyboardActive();
// Replaces the text being edited.
void SetKeyboardText(const TString& text);
// Consumes keyboard_char. When active: 8 or 127 remove the last character,
// 13 is only returned, 32..126 are appended, others ignored. Copies the text
// into `out`; returns the character (0 when none).
char GetKeyboardState(TString& out);

}  // namespace KX
