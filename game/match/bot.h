// Zubrik::Bot — the built-in player of --bot. Each frame it looks at the
// match and decides which of the match's input triggers it holds (steer,
// fire) and when it presses okay on a panel; the program entry turns that
// into ordinary key events, so the bot plays through the same input path as
// a person and its run can be recorded as a script.
//
// Its play: follow the lowest ball coming down (with a reaction delay of a
// few frames), meet it with the part of the paddle that sends it towards a
// breakable brick (BestPaddleOffset), catch falling extras when no ball needs
// the paddle, release a glued ball after half a second, and fire the laser at
// a hard brick above the paddle, or at the last few breakable ones, when it
// has energy.
#pragma once

#include <string>

#include "game/base/game_types.h"

namespace KX {
class GameManager;
}

namespace Zubrik {

class Ball;
class InGame;
class PlayerInGame;

class Level;

// Where a ball leaving the paddle line at column `x` in direction `dir`
// (cell space, rows grow downwards, so dir[1] < 0) goes first: the length
// of its path in cells until it meets a breakable brick of `level`,
// following the walls and bouncing off hard bricks; when it comes back down
// to the paddle line first (or travels 60 cells without a target), minus
// the length of that path.
float TraceShot(const Level& level, float x, const float dir[2]);

// The hit offset (world units right of the paddle centre, at most 1.6 x
// `paddle_scale`: well inside the paddle's half width) that sends a ball arriving at column `x`
// with vertical speed `down` (> 0) soonest to a breakable brick; 0 when no
// offset reaches one (then `reaches`, when given, is set false).
float BestPaddleOffset(const Level& level, float x, float down, float paddle_scale,
                       bool* reaches = nullptr);

class Bot {
public:
    // Script lines (docs/scripting.md) for this frame's key changes, each
    // ending in a line feed; empty when nothing changes.
    std::string Frame(KX::GameManager& game_manager);

    // The keys to hold for one seat (trigger ids 0..9, bit per id).
    u32 SeatTriggers(const InGame& match, const PlayerInGame& seat, u32 index);

private:
    // Where seat `index`'s paddle goes: under the ball coming down (aimed
    // once it is below the bricks), under a low rising ball, to a falling
    // extra, or under a brick worth the laser.
    void ChooseTarget(const PlayerInGame& seat, u32 index, const Ball* chase, const Ball* rising, bool glued);
    // The target under the nearest brick worth burning (see ChooseTarget).
    void AimLaser(const PlayerInGame& seat, u32 index);
    // Whether to hold the laser this frame: a brick above worth the energy
    // and no ball close (`chase`: the lowest ball coming down, may be null).
    bool WantsLaser(const PlayerInGame& seat, u32 index, const Ball* chase) const;

    u32 held = 0;           // trigger bits held now
    bool okay_down = false; // the okay key is held
    float panel_time = 0.0f;
    u32 frame = 0;
    float target[2] = {0, 0};
    float glued_time[2] = {0, 0};
    // The chosen hit offset of each seat's current descending ball, valid
    // while aimed[seat] names that ball (1 + index; 0: not chosen yet).
    float offset[2] = {0, 0};
    u32 aimed[2] = {0, 0};
    bool firing[2] = {false, false};  // the laser was held last frame
    // The last aim found no breakable brick a ball could reach: the laser
    // must open a way through hard bricks.
    bool shut_in[2] = {false, false};
};

}  // namespace Zubrik
