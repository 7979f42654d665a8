#include "game/screens/options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/app/game_manager.h"
#include "engine/foundation/settings.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_animation.h"
#include "game/base/game_settings.h"
#include "game/base/state_ids.h"
#include "game/screens/controls.h"
#include "game/screens/login.h"
#include "game/screens/screen_variables.h"

namespace Zubrik {

namespace {

// The settings the sliders set, each a number 0..1 under the same name in
// the layout.
constexpr const char* kSliderKeys[] = {"music", "sound", "camera", "mousesensitivity"};
// A slider's change smaller than this is not written back (the text forms
// of equal numbers differ: "1" and "1.000000").
constexpr float kSliderEpsilon = 1e-4f;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

float ReadNumber(const char* text) {
    const float v = static_cast<float>(std::atof(text ? text : ""));
    return std::isfinite(v) ? v : 0.0f;
}

const char* Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

bool IsOfferedLanguage(const char* code) {
    for (const char* l : kLanguages)
        if (code && std::strcmp(code, l) == 0)
            return true;
    return false;
}

Options::Options(bool pause_variant, std::function<void()> closed)
    : KX::GameState(StateID_Options), in_game(pause_variant), on_close(std::move(closed)) {
    flags |= KX::GameStateFlag_Modal;
    if (in_game)
        flags |= KX::GameStateFlag_PausesParent;
    substates.RegisterState(new Login());
    substates.RegisterState(new Controls());
}

bool Options::Enter() {
    // The pause variant has no exit animation: closing it gives the match
    // back at once.
    if (in_game)
        LoadStdLayouts("layout_enter_sub.xml", "layout_options_ingame.xml", nullptr, nullptr, nullptr);
    else
        LoadStdLayouts("layout_enter_sub.xml", "layout_options.xml", "layout_exit_sub.xml", nullptr, nullptr);
    fresh = true;
    SettingsToUI();
    return KX::GameState::Enter();
}

bool Options::HasFocus() const {
    const KX::Layout* l = dynamic_cast<const KX::Layout*>(GetLayout(KX::GameStateLayout_Normal));
    return l && l->current_animation && l->current_animation->focused_item;
}

void Options::SettingsToUI() {
    KX::StateLayout* l = GetLayout(KX::GameStateLayout_Normal);
    if (!l || !settings)
        return;
    for (const char* key : kSliderKeys)
        SetScreenNumber(l, key, Clamp01(ReadNumber(settings->Get(key).c_str())));
    char text[16];
    std::snprintf(text, sizeof(text), "%d", ParseDifficulty(settings->Get("difficulty").c_str()));
    SetScreenText(l, "difficulty", text);
    SetScreenText(l, "language", settings->Get("language").c_str());
    SetScreenText(l, "fullscreen_state", Flag(KX::SettingToBool(settings->Get("fullscreen").c_str())));
    SetScreenText(l, "mouseinwindow_state", Flag(KX::SettingToBool(settings->Get("mouseinwindow").c_str())));
    SetScreenText(l, "useonlinescores_state",
                  Flag(KX::SettingToBool(settings->Get(kUseOnlineScoresSetting).c_str())));
}

void Options::UIToSettings() {
    KX::StateLayout* l = GetLayout(KX::GameStateLayout_Normal);
    if (!l || !settings)
        return;
    for (const char* key : kSliderKeys) {
        const char* shown = ScreenText(l, key);
        if (!*shown)
            continue;  // not on this variant's layout
        const float v = Clamp01(ReadNumber(shown));
        if (std::fabs(v - ReadNumber(settings->Get(key).c_str())) > kSliderEpsilon)
            settings->Set(key, v);
    }
    // The pause variant offers no difficulty: a match keeps the one it
    // started with, and so does the table its score goes to.
    const char* difficulty = ScreenText(l, "difficulty");
    if (!in_game && *difficulty)
        settings->Set("difficulty", ParseDifficulty(difficulty));
    const char* language = ScreenText(l, "language");
    if (IsOfferedLanguage(language))
        settings->Set("language", language);
    const char* capture = ScreenText(l, "mouseinwindow_state");
    if (*capture)
        settings->Set("mouseinwindow", KX::SettingToBool(capture));
}

void Options::SetOnlineScores(bool on) {
    StoreOnlineScoresChoice(settings, on);
    if (on && substates.FindState(StateID_Login))
        PushSubState(StateID_Login);
}

void Options::Close() {
    if (!parent)
        return;
    if (in_game) {
        if (on_close)
            on_close();
        parent->substates.ChangeToState(-1);
    } else {
        parent->substates.ChangeToState(KX::kCloseAfterExit);
    }
}

bool Options::ActOnButtons() {
    KX::StateLayout* l = GetLayout(KX::GameStateLayout_Normal);
    if (TakeScreenButton(l, "back_click")) {
        Close();
    } else if (in_game && TakeScreenButton(l, "menu_click")) {
        Close();
        game_manager->ChangeToState(StateID_Title);
    } else if (TakeScreenButton(l, "controls_click")) {
        PushSubState(StateID_Controls);
    } else if (TakeScreenButton(l, "fullscreen_click")) {
        if (settings)
            settings->Set("fullscreen", KX::SettingToBool(ScreenText(l, "fullscreen_state")));
    } else if (TakeScreenButton(l, "useonlinescores_click")) {
        SetOnlineScores(KX::SettingToBool(ScreenText(l, "useonlinescores_state")));
    } else {
        return false;
    }
    return true;
}

void Options::Update(float dt) {
    // Esc and the pause key close the pause variant as they opened it, and
    // so does the okay key while no control has the focus (also while the
    // screen still fades in and its layout takes no keys). The layout takes
    // the frame's command in its update, so it is read first.
    const bool was_fresh = fresh;
    fresh = false;
    const KX::SpecialCommand command = input ? input->GetCommand() : KX::SpecialCommand_None;
    const bool resume_key = command == KX::SpecialCommand_Pause || command == KX::SpecialCommand_Cancel ||
                            (command == KX::SpecialCommand_Okay && !HasFocus());
    const bool pause_key =
        in_game && !was_fresh && !GetCurrentSubStateDeep() && !input->IsConfigDialogShown() && resume_key;
    KX::GameState::Update(dt);
    const bool busy = game_manager->states.ChangePending() || (parent && parent->substates.ChangePending()) ||
                      substates.ChangePending() || GetCurrentSubStateDeep();
    if (!busy) {
        if (pause_key)
            Close();
        else if (!ActOnButtons())
            UIToSettings();
    }
    // Closing may have put the layouts away already.
    KX::StateLayout* l = GetLayout(KX::GameStateLayout_Normal);
    if (l && settings) {
        SetScreenText(l, "fullscreen_state", Flag(KX::SettingToBool(settings->Get("fullscreen").c_str())));
        SetScreenText(l, "useonlinescores_state",
                      Flag(KX::SettingToBool(settings->Get(kUseOnlineScoresSetting).c_str())));
    }
}

}  // namespace Zubrik
