// Zubrik::Bot — the built-in player of --bot. Each frame it looks at the
// match and decides which of the match's input triggers it holds (steer,
// fire) and when it presses okay on a panel; the program entry turns that
// into ordinary key events, so the bot plays through the same input path as
// a person and its run can be recorded as a script.
//
// Its play: follow the lowest ball coming down (with a reaction delay of a
// few frames and an aim that varies where the ball meets the paddle), catch
// falling extras when no ball needs the paddle, release a glued ball after
// half a second, and fire the laser at a hard brick above the paddle when it
// has energy.
#pragma once

#include <string>

#include "game/game_types.h"

namespace KX {
class GameManager;
}

namespace Zubrik {

class InGame;
class PlayerInGame;

class Bot {
public:
    // Script lines (docs/scripting.md) for this frame's key changes, each
    // ending in a line feed; empty when nothing changes.
    std::string Frame(KX::GameManager& game_manager);

    // The keys to hold for one seat (trigger ids 0..9, bit per id).
    u32 SeatTriggers(const InGame& match, const PlayerInGame& seat, u32 index);

private:
    u32 held = 0;           // trigger bits held now
    bool okay_down = false; // the okay key is held
    float panel_time = 0.0f;
    u32 frame = 0;
    float target[2] = {0, 0};
    float glued_time[2] = {0, 0};
};

}  // namespace Zubrik
