/*
 * Keeps the online-score name and e-mail in the settings in step with the login screen's text
 * fields. Enter fills the fields from the settings, each frame copies them back cut to their
 * limits, and Exit hands the settings to the leaderboard handler. StoreOnlineScoresChoice records
 * the on/off choice; off also clears the e-mail and refreshes the handler's login status.
 */
#include "game/screens/login.h"

#include "engine/app/game_manager.h"
#include "engine/foundation/settings.h"
#include "engine/foundation/tstring.h"
#include "engine/online/leaderboards.h"
#include "game/base/game_settings.h"
#include "game/base/state_ids.h"
#include "game/screens/leaderboard_handler.h"
#include "game/screens/screen_variables.h"

namespace Zubrik {

namespace {

// `text` cut to `limit` bytes.
KX::TString Cut(const char* text, unsigned limit) {
    // A null text becomes an empty string, so a missing setting or field yields "".
    KX::TString out(text ? text : "");
    if (out.Length() > limit)
        out.Truncate(limit);
    return out;
}

}  // namespace

void StoreOnlineScoresChoice(KX::Settings* settings, bool on) {
    if (!settings)
        return;
    settings->Set(kUseOnlineScoresSetting, on);
    if (on)
        return;
    // The mail is cleared before the handler rereads the settings, so it finds no address.
    settings->Set(KX::g_online_score_mail, "");
    LeaderBoardHandler::Access()->UpdateLoginStatusBySettings(settings);
}

Login::Login() : KX::GameState(StateID_Login) { flags |= KX::GameStateFlag_Modal; }

bool Login::Enter() {
    LoadStdLayouts("layout_enter_sub.xml", "layout_login.xml", "layout_exit_sub.xml", nullptr, nullptr);
    const bool entered = KX::GameState::Enter();
    SettingsToUI();
    return entered;
}

void Login::SettingsToUI() {
    KX::StateLayout* l = GetLayout(KX::GameStateLayout_Normal);
    if (!l || !settings)
        return;
    SetScreenText(l, "username", Cut(settings->Get(g_username_setting).c_str(), kLoginNameLimit).c_str());
    SetScreenText(l, "email", Cut(settings->Get(KX::g_online_score_mail).c_str(), kLoginMailLimit).c_str());
}

void Login::UIToSettings() {
    KX::StateLayout* l = GetLayout(KX::GameStateLayout_Normal);
    if (!l || !settings)
        return;
    settings->Set(g_username_setting, Cut(ScreenText(l, "username"), kLoginNameLimit));
    settings->Set(KX::g_online_score_mail, Cut(ScreenText(l, "email"), kLoginMailLimit));
}

void Login::Update(float dt) {
    KX::GameState::Update(dt);
    // While the parent's state change is pending, no button or field is read again.
    if (parent && parent->substates.ChangePending())
        return;
    if (TakeScreenButton(GetLayout(KX::GameStateLayout_Normal), "back_click")) {
        // The fields are saved before closing, so Exit's handler update sees the last typing.
        UIToSettings();
        if (parent)
            parent->substates.ChangeToState(KX::kCloseAfterExit);
        return;
    }
    UIToSettings();
}

void Login::Exit() {
    LeaderBoardHandler::Access()->UpdateLoginStatusBySettings(settings);
    KX::GameState::Exit();
}

}  // namespace Zubrik
