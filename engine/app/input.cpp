/*
 * Turns the platform layer's touch records, key records and navigation commands into per-frame
 * input state. QueueTouchInput files each touch record in a slot chosen by touch id and keeps the
 * two latest records per phase. QueueTriggerInput either flags the triggers whose mapping matches
 * or, while a trigger is being configured, makes the record its new binding. Update runs once per
 * frame: it closes configurations, counts live touches and clears triggers not reported that
 * frame, and it resets `activity`, which records and commands raise. Text entry keeps one
 * process-wide edit line, fed by keyboard_char.
 */
#include "engine/app/input.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/app/auto_config_input.h"
#include "engine/foundation/settings.h"
#include "engine/render/display_metrics.h"

namespace KX {

// ---------------------------------------------------------------------------
// TouchHandler

TouchHandler::TouchHandler() { Reset(); }

void TouchHandler::Reset() {
    id = 0;
    active = false;
    x = y = 0.0f;
    phase = 1;
    for (auto& per_phase : history)
        for (TouchInput& record : per_phase) {
            record = TouchInput();
            // Phase 5 marks an empty history entry; QueueTouchInput checks for it before adding
            // relative motion.
            record.phase = 5;
        }
    events = 0;
    presses = 0;
}

// ---------------------------------------------------------------------------
// InputTrigger

InputTrigger::InputTrigger(unsigned trigger_id, const char* key_name, const char* desc,
                           unsigned trigger_group)
    : id(trigger_id), settings_key(key_name), description(desc), group(trigger_group) {}

// ---------------------------------------------------------------------------
// Input

Input::Input(Settings* store) : touches(new TouchHandler[10]), settings(store) {}

Input::~Input() {
    delete config_dialog;
    delete[] touches;
}

void Input::SetMaxSimultanTouches(unsigned n) {
    if (n == 0)
        n = 1;  // a touch always needs a slot to land in
    // Slots are reallocated only when the count changes, which drops every slot's touch state.
    if (n != touch_slots) {
        delete[] touches;
        touches = new TouchHandler[n];
        touch_slots = n;
    }
    active_touches = 0;
}

void Input::RemoveTouches() {
    for (u32 i = 0; i < touch_slots; ++i) {
        TouchHandler& slot = touches[i];
        // Only slots with a phase above 2 are reset; the others keep their id and counters.
        if (slot.phase > 2 && slot.id != -1) {
            slot.id = 0;
            slot.active = false;
            slot.phase = 1;
            slot.events = 0;
            slot.presses = 0;
        }
    }
    active_touches = 0;
}

void Input::QueueTouchInput(const TouchInput& record) {
    ++events;
    TouchInput t = record;
    if (t.phase == TouchPhase_Relative) {
        // 500 pixels of motion are 1.0.
        t.x *= 0.002f;
        t.y *= 0.002f;
    } else {
        NormalizeTouchCoordinates(t.x, t.y, false);
    }
    // A record without a time gets the current wall-clock time in whole seconds.
    if (t.time <= 0.0)
        t.time = static_cast<double>(std::time(nullptr));

    TouchHandler* slot = nullptr;
    // A live slot with the same id is preferred, then any free slot.
    for (u32 i = 0; i < touch_slots && !slot; ++i)
        if (touches[i].active && touches[i].id == t.id)
            slot = &touches[i];
    for (u32 i = 0; i < touch_slots && !slot; ++i)
        if (!touches[i].active)
            slot = &touches[i];
    if (!slot) {
        // More touches than slots: start over with the new one.
        for (u32 i = 0; i < touch_slots; ++i) {
            touches[i].active = false;
            touches[i].id = 0;
        }
        slot = &touches[0];
    }

    // An out-of-range phase is dropped after a slot has been chosen, so no history or position
    // changes.
    if (t.phase < 0 || t.phase > 4)
        return;
    TouchInput* history = slot->history[t.phase];
    // history[0] is the newest record of this phase and history[1] the one before it.
    history[1] = history[0];
    history[0] = t;
    slot->phase = t.phase;
    ++slot->events;
    if (t.phase == TouchPhase_Pressed)
        ++slot->presses;

    if (t.phase == TouchPhase_Relative) {
        // Relative motion accumulates while the touch is live. Example: a stored 0.2 plus a new
        // 0.1 gives 0.3.
        if (slot->active && history[1].phase != 5) {
            history[0].x += history[1].x;
            history[0].y += history[1].y;
        }
        slot->x = history[0].x;
        slot->y = history[0].y;
    } else if (t.phase != TouchPhase_Unused) {
        slot->x = t.x;
        slot->y = t.y;
    }

    if (!slot->active) {
        slot->active = true;
        slot->id = t.id;
    }
    if (t.phase <= TouchPhase_Relative)
        slot->active = false;  // a release ends the touch
}

TouchHandler* Input::GetByID(unsigned touch_id) {
    // Returns the first matching slot, live or not; id 0 also matches any slot that was reset.
    for (u32 i = 0; i < touch_slots; ++i)
        if (touches[i].id == static_cast<int>(touch_id))
            return &touches[i];
    return nullptr;
}

InputTrigger* Input::RegisterInputTrigger(InputTrigger* trigger) {
    if (!trigger)
        return nullptr;
    // If Add fails, the trigger is deleted and null is returned, so the caller's pointer is no
    // longer valid.
    if (!triggers.Add(trigger)) {
        delete trigger;
        return nullptr;
    }
    // Without a game that supplies defaults, triggers start without a binding.
    trigger->mapping.Clear();
    if (default_mapping)
        default_mapping(trigger->id, trigger->mapping);
    // The settings key is registered with an empty default, and LoadInputTriggersFromSettings
    // leaves the mapping alone for an empty value.
    if (settings)
        settings->RegisterValue(trigger->settings_key.c_str(), "");
    return trigger;
}

void Input::QueueTriggerInput(const InputTriggerMappingInfo& info) {
    // A clear record is neither a binding nor activity.
    if (info.IsClear())
        return;
    if (configuring) {
        // Until a quiet frame sets accept_binding, records are not bound but still count as
        // activity below, which keeps the wait going.
        if (accept_binding) {
            accept_binding = false;
            configuring->mapping = info;
            just_configured = configuring;
            configuring = nullptr;
            configuring_ended = true;
            bindings_changed = true;
        }
    } else {
        for (InputTrigger* t : triggers) {
            if (!t->mapping.Equals(info) || t->seen)
                continue;
            // The platform layer may report a key twice in one frame (the
            // press and the held-key repeat); only the first report of a frame
            // counts, so hold_frames counts frames and a single-shot trigger
            // fires in the first frame of a hold only.
            t->triggered = !t->single_shot || t->hold_frames == 0;
            // Example: holding a single-shot trigger gives triggered true in frame 1 (hold_frames
            // 0) and false from frame 2 on.
            ++t->hold_frames;
            t->seen = true;
        }
    }
    ++activity;
    ++events;
}

bool Input::IsTriggered(unsigned trigger_id) const {
    const InputTrigger* t = GetInputTriggerByID(trigger_id);
    return t && t->triggered;
}

InputTrigger* Input::GetInputTriggerByID(unsigned trigger_id) const {
    // This is a fast path for triggers registered at the index equal to their id.
    if (trigger_id < triggers.count && triggers[trigger_id]->id == trigger_id)
        return triggers[trigger_id];
    for (InputTrigger* t : triggers)
        if (t->id == trigger_id)
            return t;
    return nullptr;
}

void Input::ConfigureTrigger(unsigned trigger_id) {
    if (configuring)
        return;
    configuring = GetInputTriggerByID(trigger_id);
    // The trigger stays unbound while it is being configured.
    if (configuring)
        configuring->mapping.Clear();
    accept_binding = false;
    configuring_ended = false;
}

void Input::CancelConfigureTrigger() {
    if (!configuring)
        return;
    configuring = nullptr;
    configuring_ended = true;
    bindings_changed = true;
}

bool Input::AutoConfigureInput(unsigned max_group, bool force, unsigned min_group) {
    if (!config_dialog)
        config_dialog = new AutoConfigInput(this, layout_loader);
    // When Show fails, the dialog is dropped; otherwise Update and Render drive it until its
    // Update returns false.
    if (!config_dialog->Show(max_group, force, min_group)) {
        delete config_dialog;
        config_dialog = nullptr;
        return false;
    }
    return true;
}

void Input::SetSpecialCommand(SpecialCommand new_command) {
    // During a configuration the command is only remembered, so Update can see a Cancel that ended
    // it.
    if (configuring || configuring_ended) {
        last_command = new_command;
        return;
    }
    ++activity;
    // A command repeated in the next report becomes None, so a held Cancel reaches the game only
    // once.
    if (new_command == last_command) {
        command = SpecialCommand_None;
    } else {
        last_command = new_command;
        command = new_command;
    }
}

void Input::Update(float dt) {
    if (config_dialog && !config_dialog->Update(dt)) {
        delete config_dialog;
        config_dialog = nullptr;
        // Bindings made through the dialog are written back to the settings when it closes.
        SaveInputTriggersToSettings();
    }

    events_last_frame = events;
    events = 0;
    active_touches = 0;
    // active_touches counts slots whose phase is above 2.
    for (u32 i = 0; i < touch_slots; ++i)
        if (touches[i].phase > 2)
            ++active_touches;

    if (!configuring) {
        // "Esc" ends a configuration by becoming the binding; it must remove
        // the binding instead.
        if (just_configured && last_command == SpecialCommand_Cancel)
            just_configured->mapping.Clear();
    } else if (activity == 0) {
        // One quiet frame: the key that started the configuration has been
        // released, the next record becomes the binding.
        accept_binding = true;
    }

    // just_configured is only read in the Update right after a configuration ends.
    just_configured = nullptr;
    activity = 0;
    configuring_ended = false;

    // A trigger seen this frame keeps `triggered` and clears `seen` for the next frame; an unseen
    // one loses both its state and its hold count.
    for (InputTrigger* t : triggers) {
        if (t->seen) {
            t->seen = false;
        } else {
            t->hold_frames = 0;
            t->triggered = false;
        }
    }
}

void Input::EndFrame() {
    for (u32 i = 0; i < touch_slots; ++i) {
        touches[i].events = 0;
        touches[i].presses = 0;
    }
}

bool Input::IsIdle() const {
    if (active_touches != 0 || events_last_frame != 0 || events != 0 || command != 0)
        return false;
    for (u32 i = 0; i < touch_slots; ++i)
        if (touches[i].active)
            return false;
    return true;
}

void Input::LoadInputTriggersFromSettings() {
    if (!settings)
        return;
    for (InputTrigger* t : triggers) {
        const TString& stored = settings->Get(t->settings_key.c_str());
        if (!stored.IsEmpty())
            t->mapping.SetFromString(stored);
    }
}

void Input::SaveInputTriggersToSettings() {
    if (!settings)
        return;
    for (InputTrigger* t : triggers) {
        TString text = t->mapping.GetAsString();
        settings->Set(t->settings_key.c_str(), text.c_str());
    }
}

void Input::Render() {
    if (config_dialog)
        config_dialog->Render();
}

void Input::ReloadLayouts() {
    if (config_dialog)
        config_dialog->ReloadLayouts();
}

// ---------------------------------------------------------------------------
// Text entry

char keyboard_char = 0;

namespace {

// The process-wide line being edited; main thread only.
int keyboard_active = 0;

TString& KeyboardText() {
    static TString text;
    return text;
}

}  // namespace

void ShowKeyboard(int state) {
    // A negative state leaves the keyboard's activity unchanged.
    if (state >= 0)
        keyboard_active = state;
}

bool IsKeyboardActive() { return keyboard_active > 0; }

void SetKeyboardText(const TString& text) { KeyboardText() = text; }

char GetKeyboardState(TString& out) {
    char c = keyboard_char;
    // The character is consumed on every call, even while no keyboard is active.
    keyboard_char = 0;
    TString& text = KeyboardText();
    if (keyboard_active > 0) {
        unsigned char u = static_cast<unsigned char>(c);
        // 8 and 127 remove the last character, and 32 to 126 are appended; any other code, such as
        // 10, changes nothing but is still returned.
        if (u == 8 || u == 127) {
            if (text.Length() > 0)
                text.Truncate(text.Length() - 1);
        } else if (u >= 32 && u <= 126) {
            text += c;
        }
    }
    out = text;
    return c;
}

}  // namespace KX
