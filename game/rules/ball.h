// Zubrik::Ball — one ball of a seat, moving through the brick grid in fixed
// sub-steps of 1/60 cell, and the collision tests it uses.
//
// The ball reads the field (BallField: the grid, the paddle) and changes only
// itself; what happens on its way (a brick hit, a sound, a move that may
// carve rubble) it reports through BallEvents the moment it happens, so the
// seat's answer (a brick gone from the grid) is seen by the next sub-step.
//
// Positions are in cell space (x = column, y = row, rows grow downwards). A
// ball is never moved past an edge it crosses: a crossing puts it back where
// the sub-step began and reverses the crossed direction component, so a ball
// cannot pass through a brick, a wall or the paddle.
#pragma once

#include "game/base/game_types.h"

#include "engine/foundation/types.h"
#include "game/rules/field_geometry.h"

namespace Zubrik {

class Ball;
class Level;

// The field as a ball sees it during one Update.
struct BallField {
    const Level& level;
    float paddle_x;      // paddle centre, world units
    float paddle_y;      // paddle height, world units
    float paddle_scale;  // paddle width factor (1 = normal)
    bool glue;           // the glue extra holds balls that touch the paddle
};

// What a ball reports while it moves.
class BallEvents {
public:
    virtual ~BallEvents() = default;
    // The ball hit the normal brick at (column, row); the ball has already
    // bounced. The brick is still in the grid.
    virtual void OnBallHitBrick(const Ball& ball, u32 column, u32 row) = 0;
    // Play `sound` (an InGameSound) unless it is cooling down.
    virtual void OnBallSound(u32 sound) = 0;
    // The ball moved one sub-step (rubble in its way may be carved).
    virtual void OnBallMoved(const Ball& ball) = 0;
};


// Tests segment a -> b against segment c -> d with signed areas; on a
// crossing writes the point into `out` and answers true. Touching (a zero
// area) is no crossing.
bool CheckAndResolve_Segment_Segment(const float a[2], const float b[2], const float c[2],
                                     const float d[2], float out[2]);

// Tests the move prev -> pos against brick (column, row) grown by the ball's
// radius; on a crossing reverses the crossed components of `dir`, puts `pos`
// back to `prev` and answers true.
bool CheckAndResolveBrickCollision(u32 column, u32 row, float pos[2], const float prev[2],
                                   float dir[2]);

// The paddle's bounce angle (radians) for a hit `offset` world units right
// of the paddle centre with width factor `paddle_scale`.
float PaddleBounceAngle(float offset, float paddle_scale);

// Seconds without touching the paddle or a breakable brick after which the
// next wall bounce turns the ball, and the repeat interval afterwards.
constexpr float kLoopGuardDelay = 15.0f;
constexpr float kLoopGuardRepeat = 5.0f;
// The guard's turn, radians.
constexpr float kLoopGuardTurn = 0.2f;

class Ball {
public:
    // Ball `index` resting on the paddle (only ball 0 is active and glued).
    void Reset(u32 index);
    // Moves the ball `cells` cells further (BallSpeed::Travel), in
    // sub-steps; a glued ball follows the paddle instead. False when it fell
    // into the pit (it is then inactive).
    bool Update(float cells, const BallField& field, BallEvents& events);
    void Glue() { glued = true; }
    void Release() { glued = false; }
    void Destroy() { active = false; }
    // Becomes an active free ball at `from` (multi-ball).
    void Multiball(const float from[2]);
    // Recomputes world_pos, voxel_pos and look_ahead from pos.
    void UpdateBallScreenPosition();
    // Applies the loop guard's turn when due (called at a wall bounce).
    void LoopGuardTurn();
    // The paddle or a breakable brick was touched.
    void TouchedTarget() {
        idle_time = 0.0f;
        next_guard_turn = kLoopGuardDelay;
    }

    float pos[2] = {Field::kBallRestColumn, Field::kBallRestRow};
    float dir[2] = {0.0f, -1.0f};
    float world_pos[3] = {0, 0, 0};
    float voxel_pos[3] = {0, 0, 0};
    float look_ahead[3] = {0, 0, 0};
    float prev_pos[2] = {Field::kBallRestColumn, Field::kBallRestRow};
    bool active = false;
    float glue_x = 0.0f;
    bool glued = false;
    u32 index = 0;
    float step_time = 0.0f;  // cells still to travel below one sub-step
    // Seconds of free play since the ball last touched the paddle or a
    // breakable brick (the loop guard's clock), and when it turns next.
    float idle_time = 0.0f;
    float next_guard_turn = kLoopGuardDelay;

private:
    enum class BrickContact { None, Normal, Solid, Pit };
    enum class PaddleContact { None, Bounced, Glued };
    // A glued ball moves with the paddle, between the side walls.
    bool FollowPaddle(float paddle_x);
    // Turns the ball back from the side and top walls; true on a bounce.
    bool BounceOffWalls();
    // Bounces off the first brick next to the ball's cell that it crosses
    // into; (column, row) is that brick.
    BrickContact HitBricks(const Level& level, u32& column, u32& row);
    // Bounces off (or sticks to) the paddle.
    PaddleContact HitPaddle(const BallField& field);
    // Keeps the direction off the axes and jitters it after a bounce.
    void Straighten(bool bounced);
};

}  // namespace Zubrik
