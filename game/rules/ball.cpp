/*
 * Moves a ball across the brick field in fixed sub-steps of the cell grid. Each sub-step bounces
 * off the side and top walls, tests the neighbouring cells for bricks and pits by segment
 * crossings, checks the paddle band, then steps along the unit direction. Findings go out through
 * BallEvents (sounds, brick hits, every move), so the ball never changes the level itself. A glued
 * ball only follows the paddle. Reset and Multiball put a ball into play, and a ball that falls
 * into a pit turns inactive and ends its update with false.
 */
#include "game/rules/ball.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/random.h"
#include "game/rules/level.h"
#include "game/rules/match_sounds.h"

namespace Zubrik {

namespace {

using namespace Field;

// Cells a ball moves in one sub-step.
constexpr float kSubStep = 1.0f / 60.0f;

// Twice the signed area of triangle p, q, s (the cross product of p−s and q−s). Its sign tells on
// which side of the line through p and q the point s lies.
float Area(const float p[2], const float q[2], const float s[2]) {
    return (p[0] - s[0]) * (q[1] - s[1]) - (p[1] - s[1]) * (q[0] - s[0]);
}

// Vectors no longer than 0.00001 are left unchanged rather than divided by almost zero.
void Normalize(float d[2]) {
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    if (len > 0.00001f) {
        d[0] /= len;
        d[1] /= len;
    }
}

}  // namespace

bool CheckAndResolve_Segment_Segment(const float a[2], const float b[2], const float c[2],
                                     const float d[2], float out[2]) {
    // c and d lie strictly on opposite sides of ab when a1 and a2 differ in sign. A touching or
    // collinear segment gives zero and counts as no crossing.
    const float a1 = Area(a, b, d);
    const float a2 = Area(a, b, c);
    if (a1 * a2 < 0.0f) {
        const float a3 = Area(c, d, a);
        // a4 equals Area(c, d, b), derived from the other three areas without another cross
        // product. a and b must then lie on opposite sides of cd as well.
        const float a4 = a3 + a2 - a1;
        if (a3 * a4 < 0.0f) {
            // t is the fraction of the way from a to b where the lines meet: with a3 = 2 and a4 =
            // −6, t = 0.25.
            const float t = a3 / (a3 - a4);
            out[0] = a[0] + t * (b[0] - a[0]);
            out[1] = a[1] + t * (b[1] - a[1]);
            return true;
        }
    }
    return false;
}

bool CheckAndResolveBrickCollision(u32 column, u32 row, float pos[2], const float prev[2],
                                   float dir[2]) {
    const float left = column + kBrickLeft, right = column + kBrickRight;
    const float top = row + kBrickTop, bottom = row + kBrickBottom;
    bool hit = false;
    float out[2];
    const float r0[2] = {right, top}, r1[2] = {right, bottom};
    const float l0[2] = {left, top}, l1[2] = {left, bottom};
    // The path from prev to pos is tested against the vertical sides, then the horizontal sides. A
    // crossing of either vertical side reverses x and of either horizontal side reverses y, so a
    // corner crossing reverses both.
    if (CheckAndResolve_Segment_Segment(prev, pos, r0, r1, out) ||
        CheckAndResolve_Segment_Segment(prev, pos, l0, l1, out)) {
        pos[0] = out[0];
        pos[1] = out[1];
        dir[0] = -dir[0];
        hit = true;
    }
    const float b0[2] = {left, bottom}, b1[2] = {right, bottom};
    const float t0[2] = {left, top}, t1[2] = {right, top};
    if (CheckAndResolve_Segment_Segment(prev, pos, b0, b1, out) ||
        CheckAndResolve_Segment_Segment(prev, pos, t0, t1, out)) {
        pos[0] = out[0];
        pos[1] = out[1];
        dir[1] = -dir[1];
        hit = true;
    }
    // On any hit the ball goes back to its position before the sub-step, so the crossing point
    // written above does not remain; only the new direction does.
    if (hit) {
        pos[0] = prev[0];
        pos[1] = prev[1];
    }
    return hit;
}

float PaddleBounceAngle(float offset, float paddle_scale) {
    // The offset from the paddle centre is scaled down by the paddle's width, then mapped in
    // steepening bands. Offset 0.5 at scale 1 gives v 0.3 and 0.15 radians; offset 2 gives v 1.2
    // and 1.44 radians.
    const float v = (0.6f / paddle_scale) * offset;
    if (v < 0.6f)
        return v * 0.5f;
    if (v < 1.1f)
        return v * 0.9f;
    if (v < 1.3f)
        return v * 1.2f;
    return v * 1.6f;
}

void Ball::Reset(u32 i) {
    index = i;
    pos[0] = prev_pos[0] = kBallRestColumn;
    pos[1] = prev_pos[1] = kBallRestRow;
    // Only ball 0 starts in play, glued to the paddle; the others wait for Multiball.
    active = glued = (i == 0);
    glue_x = 0.0f;
    // A unit vector, (1, −5) divided by the square root of 26: mostly towards lower rows, a little
    // right.
    dir[0] = 0.19611613f;
    dir[1] = -0.98058069f;
    step_time = 0.0f;
    TouchedTarget();
    UpdateBallScreenPosition();
}

void Ball::Multiball(const float from[2]) {
    static const float kDirs[3][2] = {{0.2f, -1.0f}, {0.8f, -1.0f}, {-0.8f, -1.0f}};
    // An active ball keeps its course. kDirs is indexed by the ball's index, which must be below
    // 3.
    if (active)
        return;
    active = true;
    glued = false;
    pos[0] = prev_pos[0] = from[0];
    pos[1] = prev_pos[1] = from[1];
    dir[0] = kDirs[index][0];
    dir[1] = kDirs[index][1];
    // For example, (0.8, −1) becomes about (0.62, −0.78).
    Normalize(dir);
    step_time = 0.0f;
    TouchedTarget();
    UpdateBallScreenPosition();
}

void Ball::UpdateBallScreenPosition() {
    world_pos[0] = ColumnToWorldX(pos[0]);
    world_pos[1] = RowToWorldY(pos[1]);
    world_pos[2] = -0.5f;
    // Six voxels per column. Rows are flipped: row 14 lands at 20 and row 0 at 62.
    voxel_pos[0] = 6.0f * pos[0];
    voxel_pos[1] = (14.0f - pos[1]) * 3.0f + 20.0f;
    voxel_pos[2] = 0.0f;
    look_ahead[0] = world_pos[0] + 8.0f * dir[0];
    // The row direction runs opposite to world y, hence the minus.
    look_ahead[1] = world_pos[1] - 8.0f * dir[1];
    look_ahead[2] = world_pos[2];
}

void Ball::LoopGuardTurn() {
    // Turns at most once per kLoopGuardRepeat of idle time. In this file it is only reached
    // through BounceOffWalls.
    if (idle_time < next_guard_turn)
        return;
    next_guard_turn = idle_time + kLoopGuardRepeat;
    // Loops run along an axis (flat between the side walls, steep between the
    // top wall and a brick) or along a diagonal: turn towards the diagonal,
    // or past it when already there, keeping the quadrant.
    const float quarter = 0.78539816f;
    // The direction's angle within its quadrant, from 0 (flat) to π/2 (steep).
    const float angle = std::atan2(std::fabs(dir[1]), std::fabs(dir[0]));
    float turned;
    // Within 0.05 of the diagonal the direction is turned past it; otherwise it turns towards the
    // diagonal without overshooting. At angle 0.7, any turn larger than about 0.085 stops exactly
    // on the diagonal.
    if (std::fabs(angle - quarter) < 0.05f)
        turned = angle + kLoopGuardTurn;
    else if (angle < quarter)
        turned = angle + std::min(kLoopGuardTurn, quarter - angle);
    else
        turned = angle - std::min(kLoopGuardTurn, angle - quarter);
    // The signs restore the original quadrant; cos and sin keep the vector at unit length.
    dir[0] = (dir[0] < 0.0f ? -1.0f : 1.0f) * std::cos(turned);
    dir[1] = (dir[1] < 0.0f ? -1.0f : 1.0f) * std::sin(turned);
}

bool Ball::FollowPaddle(float paddle_x) {
    // Moves by the paddle's displacement since the last call, converted to cells, so the ball
    // keeps its offset from the paddle until it meets a wall.
    pos[0] += (paddle_x - glue_x) * kWorldToCells;
    if (pos[0] < kWallLeft)
        pos[0] = kWallLeft;
    if (pos[0] > kWallRight)
        pos[0] = kWallRight;
    glue_x = paddle_x;
    // prev equals pos, so the first sub-step after release sweeps no stale segment. Leftover
    // sub-step time is dropped.
    prev_pos[0] = pos[0];
    prev_pos[1] = pos[1];
    step_time = 0.0f;
    UpdateBallScreenPosition();
    return true;
}

bool Ball::BounceOffWalls() {
    bool wall = false;
    // There is no bottom wall here; a ball is lost only through a pit cell found by HitBricks.
    if (pos[0] < kWallLeft) {
        pos[0] = kWallLeft;
        // fabs rather than negation, so a ball already heading back inside is not flipped again.
        dir[0] = std::fabs(dir[0]);
        wall = true;
    }
    if (pos[0] > kWallRight) {
        pos[0] = kWallRight;
        dir[0] = -std::fabs(dir[0]);
        wall = true;
    }
    if (pos[1] < kWallTop) {
        pos[1] = kWallTop;
        dir[1] = std::fabs(dir[1]);
        wall = true;
    }
    if (wall)
        LoopGuardTurn();
    return wall;
}

Ball::BrickContact Ball::HitBricks(const Level& level, u32& column, u32& row) {
    // The bricks around the ball's cell (not the cell itself), nearest first.
    static const int kOffsets[8][2] = {{0, -1}, {-1, 0}, {1, 0},  {0, 1},
                                       {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& o : kOffsets) {
        // The int cast truncates. The first neighbour with a crossing decides, and the rest are
        // not tested in this sub-step.
        const u32 c = static_cast<u32>(static_cast<int>(pos[0] + o[0]));
        const u32 r = static_cast<u32>(static_cast<int>(pos[1] + o[1]));
        const u32 type = level.GetType(c, r);
        if (type == CellType_Empty || !CheckAndResolveBrickCollision(c, r, pos, prev_pos, dir))
            continue;
        column = c;
        row = r;
        // A pit is reported like a brick contact; Update then takes the ball out of play.
        if (type == CellType_Pit)
            return BrickContact::Pit;
        return type == CellType_Normal ? BrickContact::Normal : BrickContact::Solid;
    }
    return BrickContact::None;
}

Ball::PaddleContact Ball::HitPaddle(const BallField& field) {
    // Only a ball moving down, inside the paddle's band.
    const float py = field.paddle_y;
    // Contact needs a ball moving down (dir[1] ≥ 0, since rows grow downward), within the half
    // width times paddle_scale, and between the band's low and high world y around paddle_y.
    if (!(world_pos[1] < py + kPaddleBandHigh &&
          std::fabs(world_pos[0] - field.paddle_x) < kPaddleHalfWidth * field.paddle_scale &&
          dir[1] >= 0.0f && world_pos[1] > py + kPaddleBandLow))
        return PaddleContact::None;
    const float angle = PaddleBounceAngle(world_pos[0] - field.paddle_x, field.paddle_scale);
    // x comes from the bounce angle, while y keeps its size and is reversed to point up.
    // Normalising then shares the length between them.
    dir[0] = std::sin(angle);
    dir[1] = -dir[1];
    Normalize(dir);
    TouchedTarget();
    if (!field.glue)
        return PaddleContact::Bounced;
    glued = true;
    UpdateBallScreenPosition();
    return PaddleContact::Glued;
}

void Ball::Straighten(bool bounced) {
    // Never too flat or too steep; a little jitter after bounces.
    bool changed = false;
    // Components below 0.01 are pushed to 0.1, so the ball never runs exactly along an axis.
    if (std::fabs(dir[0]) < 0.01f) {
        dir[0] = dir[0] < 0.0f ? -0.1f : 0.1f;
        changed = true;
    }
    if (std::fabs(dir[1]) < 0.01f) {
        dir[1] = dir[1] < 0.0f ? -0.1f : 0.1f;
        changed = true;
    }
    if (bounced) {
        // Each value is a 24-bit fraction in [0, 1). The jitter adds up to ±0.05 to each component
        // before normalising.
        const float r1 = (KX::BuiltInRandomGenerator.Rand() & 0xFFFFFF) / 16777216.0f;
        const float r2 = (KX::BuiltInRandomGenerator.Rand() & 0xFFFFFF) / 16777216.0f;
        dir[0] += (0.5f - r1) * 0.1f;
        dir[1] += (0.5f - r2) * 0.1f;
        changed = true;
    }
    if (changed)
        Normalize(dir);
}

bool Ball::Update(float cells, const BallField& field, BallEvents& events) {
    if (glued)
        return FollowPaddle(field.paddle_x);
    // While moving, glue_x tracks the paddle, so a later FollowPaddle measures motion from this
    // frame on.
    glue_x = field.paddle_x;
    step_time += cells;
    // Distance accumulates across frames: 0.05 cells in a frame gives about three sub-steps, with
    // the rest kept for the next frame.
    while (step_time >= kSubStep) {
        step_time -= kSubStep;
        bool bounced = false;
        if (BounceOffWalls()) {
            events.OnBallSound(InGameSound_BallPlayer);
            bounced = true;
        }
        u32 column = 0, row = 0;
        switch (HitBricks(field.level, column, row)) {
        case BrickContact::Pit:
            active = false;
            // Leaves at once; the remaining step time stays.
            return false;
        case BrickContact::Normal:
            TouchedTarget();
            // Only walls and solid bricks count as bounces for Straighten's jitter. A normal brick
            // hit is handed to the seat instead.
            events.OnBallHitBrick(*this, column, row);
            break;
        case BrickContact::Solid:
            events.OnBallSound(InGameSound_BallSolid);
            bounced = true;
            break;
        case BrickContact::None:
            break;
        }
        // Saved after the collisions are resolved, so the next sub-step's sweep starts from here.
        prev_pos[0] = pos[0];
        prev_pos[1] = pos[1];
        UpdateBallScreenPosition();
        const PaddleContact paddle = HitPaddle(field);
        if (paddle == PaddleContact::Glued) {
            events.OnBallSound(InGameSound_BallPlayerGlue);
            // A glued ball ends the loop. Its leftover step time is cleared by FollowPaddle on the
            // next update.
            return true;
        }
        if (paddle == PaddleContact::Bounced)
            events.OnBallSound(InGameSound_BallPlayer);
        Straighten(bounced);
        // Move, and let the seat carve the rubble in the ball's way.
        pos[0] += dir[0] * kSubStep;
        pos[1] += dir[1] * kSubStep;
        UpdateBallScreenPosition();
        // Reported after every sub-step's move, so the seat sees each position the ball passes.
        events.OnBallMoved(*this);
    }
    return true;
}

}  // namespace Zubrik
