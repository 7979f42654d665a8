// Zubrik::Login — the online-score identity (state id 9): the player's name
// and e-mail, typed through the engine's text entry into the layout
// "layout_login.xml". The name is also the name of the player's lines in
// the local score tables.
//
// Layout variables: "username" and "email" (the two editable texts; the
// screen fills them from the settings "username" and "online_score_mail" at
// Enter and writes them back in every frame), "back_click" (done: close).
// At Exit the leaderboard handler takes the name and logs in or out.
#pragma once

#include "engine/app/game_state.h"

namespace KX {
class Settings;
}  // namespace KX

namespace Zubrik {

// The longest name and e-mail kept, in bytes (the layout's text fields
// take no more; longer stored values are cut).
constexpr unsigned kLoginNameLimit = 24;
constexpr unsigned kLoginMailLimit = 64;

// Stores the player's choice of online scores in "useonlinescores"; off also
// clears the stored e-mail and lets the leaderboard handler log out. The
// caller opens Login when `on`. Nothing without settings.
void StoreOnlineScoresChoice(KX::Settings* settings, bool on);

class Login : public KX::GameState {
public:
    Login();
    bool Enter() override;
    void Update(float dt) override;
    void Exit() override;

    // The settings into the layout's "username" and "email".
    void SettingsToUI();
    // The layout's "username" and "email" into the settings, each cut to its
    // limit.
    void UIToSettings();
};

}  // namespace Zubrik
