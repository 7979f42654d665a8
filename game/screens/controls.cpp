/*
 * Shows the current keyboard and pad bindings on the controls screen and handles its buttons.
 * ShowBindings looks up each listed settings key among the input's triggers and writes its mapping
 * text, or "-" when the trigger is missing or unbound, into bind0..bind9 and bindpad0..bindpad4.
 * Controls writes them on Enter and again every Update, so a reconfiguration shows at once. It
 * then acts on at most one of the back, keyboard-configure and pad-configure buttons per frame.
 */
#include "game/screens/controls.h"

#include <cstdio>
#include <cstring>

#include "engine/app/game_manager.h"
#include "engine/app/input.h"
#include "game/base/state_ids.h"
#include "game/screens/screen_variables.h"

namespace Zubrik {

namespace {

// The settings keys of the triggers shown, in the order of "bind0".. and
// "bindpad0"..; they name the triggers the match registers.
constexpr const char* kKeyboardTriggers[] = {"input_1p_left", "input_1p_right", "input_1p_up",   "input_1p_down",
                                             "input_1p_laser", "input_2p_left", "input_2p_right", "input_2p_up",
                                             "input_2p_down",  "input_2p_laser"};
constexpr const char* kPadTriggers[] = {"input_pad1_0", "input_pad1_1", "input_pad1_2", "input_pad1_3",
                                        "input_pad1_4"};
// What a trigger without a binding shows.
constexpr const char* kUnbound = "-";

const KX::InputTrigger* FindTrigger(const KX::Input& input, const char* settings_key) {
    // A linear search that returns the first trigger with a matching key, or null when none
    // matches.
    for (unsigned i = 0; i < input.TriggerCount(); ++i)
        if (std::strcmp(input.TriggerAt(i)->settings_key.c_str(), settings_key) == 0)
            return input.TriggerAt(i);
    return nullptr;
}

void ShowBinding(const KX::Input& input, KX::StateLayout* layout, const char* variable, const char* key) {
    const KX::InputTrigger* t = FindTrigger(input, key);
    // A trigger counts as unbound when it is missing, its mapping is clear, or its text is empty.
    const bool bound = t && !t->mapping.IsClear() && t->mapping.text[0];
    SetScreenText(layout, variable, bound ? t->mapping.text : kUnbound);
}

}  // namespace

void ShowBindings(const KX::Input* input, KX::StateLayout* layout) {
    // With a null input or layout, nothing is written.
    if (!input || !layout)
        return;
    char name[16];
    // The array size gives 10 keyboard variables; the next loop gives 5 for the pad.
    for (unsigned i = 0; i < sizeof(kKeyboardTriggers) / sizeof(kKeyboardTriggers[0]); ++i) {
        std::snprintf(name, sizeof(name), "bind%u", i);
        ShowBinding(*input, layout, name, kKeyboardTriggers[i]);
    }
    for (unsigned i = 0; i < sizeof(kPadTriggers) / sizeof(kPadTriggers[0]); ++i) {
        std::snprintf(name, sizeof(name), "bindpad%u", i);
        ShowBinding(*input, layout, name, kPadTriggers[i]);
    }
}

Controls::Controls() : KX::GameState(StateID_Controls) { flags |= KX::GameStateFlag_Modal; }

bool Controls::Enter() {
    LoadStdLayouts("layout_enter_sub.xml", "layout_controls.xml", "layout_exit_sub.xml", nullptr, nullptr);
    ShowBindings(input, GetLayout(KX::GameStateLayout_Normal));
    return KX::GameState::Enter();
}

void Controls::Update(float dt) {
    KX::GameState::Update(dt);
    KX::StateLayout* l = GetLayout(KX::GameStateLayout_Normal);
    // Bindings are written before the early return, so the labels refresh even while a
    // configuration dialog is open.
    ShowBindings(input, l);
    // Nothing after a button: closing may put the layouts away at once.
    if (!input || input->IsConfigDialogShown() || (parent && parent->substates.ChangePending()) ||
        game_manager->states.ChangePending())
        return;
    // The else-if chain acts on only the first of the three buttons found set in a frame.
    if (TakeScreenButton(l, "back_click")) {
        if (parent)
            parent->substates.ChangeToState(KX::kCloseAfterExit);
    } else if (TakeScreenButton(l, "configure_click")) {
        input->AutoConfigureInput(kKeyboardGroupEnd, true, kKeyboardGroupBegin);
    } else if (TakeScreenButton(l, "configure_pad_click")) {
        input->AutoConfigureInput(kPadGroupEnd, true, kPadGroupBegin);
    }
}

}  // namespace Zubrik
