// Zubrik::StartScreen — the plain screen the program opens with until the
// menus exist, also standing in for the title (state 1) and the game-complete
// screen (14). It starts a match: okay (Space, Return, a pad button) a
// one-player game from level 1, up (Cursor Up) a two-player duel; cancel
// (Esc) ends the program. A run started with --play or --players 2 goes
// straight into the match.
#pragma once

#include "engine/app/game_state.h"
#include "game/base/game_types.h"

namespace KX {
class Font;
}

namespace Zubrik {

class StartScreen : public KX::GameState {
public:
    // `headline` is shown above the choices (the screen's role).
    StartScreen(int id, const char* headline);
    bool Enter() override;
    void Exit() override;
    void Update(float dt) override;
    void Render() override;

    // Starts a match of `players` (1 or 2) at `level` (one player).
    void StartMatch(u32 players, u32 level);

private:
    const char* headline;
    KX::Font* font = nullptr;
    bool fresh = false;
    static bool auto_started;
};

}  // namespace Zubrik
