// Zubrik::Welcome — the first screen over the title in a run (state id 8):
// the language and whether to take part in the online scores, from
// "layout_welcome.xml".
//
// Layout variables: "language" (a code of kLanguages; the screen writes the
// setting at Enter and takes every change back into the setting "language"
// in every frame, so the screens speak the new language at once),
// "useonlinescores_state" (0/1), "useonlinescores_click" (on opens Login,
// off clears the stored e-mail), "back_click" (close). Login is its
// sub-state. At Exit the leaderboard handler takes the login from the
// settings.
#pragma once

#include "engine/app/game_state.h"

namespace Zubrik {

class Welcome : public KX::GameState {
public:
    Welcome();
    bool Enter() override;
    void Update(float dt) override;
    void Exit() override;
};

}  // namespace Zubrik
