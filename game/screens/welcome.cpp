/*
 * Runs the modal welcome screen. Enter loads its layouts and fills the layout's
 * "useonlinescores_state" and "language" from the settings. Each Update handles the two buttons
 * only while no state change is under way, then copies an offered language back into the settings
 * and rewrites the online-scores state from the stored setting. Exit hands the settings to the
 * leaderboard handler.
 */
#include "game/screens/welcome.h"

#include "engine/app/game_manager.h"
#include "engine/foundation/settings.h"
#include "game/base/game_settings.h"
#include "game/base/state_ids.h"
#include "game/screens/leaderboard_handler.h"
#include "game/screens/login.h"
#include "game/screens/options.h"
#include "game/screens/screen_variables.h"

namespace Zubrik {

Welcome::Welcome() : KX::GameState(StateID_Welcome) {
    flags |= KX::GameStateFlag_Modal;
    substates.RegisterState(new Login());
}

bool Welcome::Enter() {
    LoadStdLayouts("layout_enter_sub.xml", "layout_welcome.xml", "layout_exit_sub.xml", nullptr, nullptr);
    const bool entered = KX::GameState::Enter();
    KX::StateLayout* l = GetLayout(KX::GameStateLayout_Normal);
    if (settings) {
        SetScreenText(l, "useonlinescores_state",
                      KX::SettingToBool(settings->Get(kUseOnlineScoresSetting).c_str()) ? "1" : "0");
        SetScreenText(l, "language", settings->Get("language").c_str());
    }
    return entered;
}

void Welcome::Update(float dt) {
    KX::GameState::Update(dt);
    // Busy means a change is pending at the top level, in the parent or here, or a sub-state such
    // as Login is open; while busy, no button is taken.
    const bool busy = game_manager->states.ChangePending() || (parent && parent->substates.ChangePending()) ||
                      substates.ChangePending() || GetCurrentSubStateDeep();
    if (!busy) {
        KX::StateLayout* l = GetLayout(KX::GameStateLayout_Normal);
        if (TakeScreenButton(l, "useonlinescores_click")) {
            // The choice is read from the layout's state variable as it stands at the click, and
            // only a choice of on opens Login.
            const bool on = KX::SettingToBool(ScreenText(l, "useonlinescores_state"));
            StoreOnlineScoresChoice(settings, on);
            if (on)
                PushSubState(StateID_Login);
        } else if (TakeScreenButton(l, "back_click") && parent) {
            parent->substates.ChangeToState(KX::kCloseAfterExit);
        }
    }
    // Closing may have put the layouts away already.
    KX::StateLayout* l = GetLayout(KX::GameStateLayout_Normal);
    // With no settings, or no layout once closing has begun, there is nothing to sync.
    if (!settings || !l)
        return;
    const char* language = ScreenText(l, "language");
    if (IsOfferedLanguage(language))
        settings->Set("language", language);
    // The state is rewritten every frame from the stored setting, so the screen shows what was
    // actually stored.
    SetScreenText(l, "useonlinescores_state",
                  KX::SettingToBool(settings->Get(kUseOnlineScoresSetting).c_str()) ? "1" : "0");
}

void Welcome::Exit() {
    LeaderBoardHandler::Access()->UpdateLoginStatusBySettings(settings);
    KX::GameState::Exit();
}

}  // namespace Zubrik
