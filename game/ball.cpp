/*
 * Moves a ball through the level's brick grid in cell units, with y growing downwards towards the
 * paddle. Update turns a frame step into fixed sub-steps of scaled time. Each sub-step bounces off
 * the side and top walls, then off at most one neighbouring brick, then off the paddle, and
 * finally moves and carves. A brick hit is found by sweeping the segment prev_pos→pos against the
 * brick's widened edges. A glued ball instead follows the paddle. After every change of pos,
 * UpdateBallScreenPosition derives the world, voxel and look-ahead positions.
 */
#include "game/ball.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/random.h"
#include "game/extra.h"
#include "game/level.h"
#include "game/player_in_game.h"

namespace Zubrik {

namespace {

constexpr float kSubStep = 1.0f / 60.0f;
// World units to cells along x.
constexpr float kWorldToCells = 0.375000924f;

// Twice the signed area of triangle p, q, s; its sign tells on which side of the line through p
// and q the point s lies.
float Area(const float p[2], const float q[2], const float s[2]) {
    return (p[0] - s[0]) * (q[1] - s[1]) - (p[1] - s[1]) * (q[0] - s[0]);
}

// Vectors shorter than 0.00001 are left unchanged, avoiding a division by almost zero.
void Normalize(float d[2]) {
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    if (len > 0.00001f) {
        d[0] /= len;
        d[1] /= len;
    }
}

}  // namespace

// c and d must lie strictly on opposite sides of ab, and a and b on opposite sides of cd, so
// touching or collinear segments do not count. a4 is the area for b, got from the other three.
// Example: a (0,0), b (2,0), c (1,-1), d (1,1) give a1 2, a2 -2, a3 2, a4 -2, t 0.5 and out (1,0).
bool CheckAndResolve_Segment_Segment(const float a[2], const float b[2], const float c[2],
                                     const float d[2], float out[2]) {
    const float a1 = Area(a, b, d);
    const float a2 = Area(a, b, c);
    if (a1 * a2 < 0.0f) {
        const float a3 = Area(c, d, a);
        const float a4 = a3 + a2 - a1;
        if (a3 * a4 < 0.0f) {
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
    // The brick's box is widened by 0.15 in x and 0.3 in y. A side crossing flips dir x, a top or
    // bottom crossing flips dir y, and a corner can flip both. The second test uses the move
    // already cut at the first crossing.
    const float left = column - 0.15f, right = column + 1.15f;
    const float top = row - 0.3f, bottom = row + 1.3f;
    bool hit = false;
    float out[2];
    const float r0[2] = {right, top}, r1[2] = {right, bottom};
    const float l0[2] = {left, top}, l1[2] = {left, bottom};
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
    // On any hit the move is undone, so the next sub-step starts from prev outside the box; the
    // crossing point only shortened the segment for the second test.
    if (hit) {
        pos[0] = prev[0];
        pos[1] = prev[1];
    }
    return hit;
}

float PaddleBounceAngle(float offset, float paddle_scale) {
    // For scale 1 and offset 1.5, v is 0.9 and the angle 0.81 radians; the gain grows with v.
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
    pos[0] = prev_pos[0] = 6.5f;
    pos[1] = prev_pos[1] = 17.9f;
    // Only ball 0 starts in play, glued to the paddle; the others wait for Multiball.
    active = glued = (i == 0);
    glue_x = 0.0f;
    dir[0] = 0.19611613f;
    dir[1] = -0.98058069f;
    step_time = 0.0f;
    TouchedTarget();
    UpdateBallScreenPosition();
}

void Ball::Multiball(const float from[2]) {
    // One launch direction per ball index, so index must be below 3.
    static const float kDirs[3][2] = {{0.2f, -1.0f}, {0.8f, -1.0f}, {-0.8f, -1.0f}};
    // A ball already in play keeps its course.
    if (active)
        return;
    active = true;
    glued = false;
    pos[0] = prev_pos[0] = from[0];
    pos[1] = prev_pos[1] = from[1];
    dir[0] = kDirs[index][0];
    dir[1] = kDirs[index][1];
    Normalize(dir);
    step_time = 0.0f;
    TouchedTarget();
    UpdateBallScreenPosition();
}

void Ball::UpdateBallScreenPosition() {
    // Cell y is flipped: pos (6.5, 14) gives world (0, -5.25) and voxel (39, 20).
    world_pos[0] = (pos[0] - 6.5f) * 2.66666f;
    world_pos[1] = (1.0f - pos[1] / 14.0f) * 18.5f - 5.25f;
    world_pos[2] = -0.5f;
    voxel_pos[0] = 6.0f * pos[0];
    voxel_pos[1] = (14.0f - pos[1]) * 3.0f + 20.0f;
    voxel_pos[2] = 0.0f;
    // Eight world units along dir; dir y is negated because world y grows upwards while cell y
    // grows downwards.
    look_ahead[0] = world_pos[0] + 8.0f * dir[0];
    look_ahead[1] = world_pos[1] - 8.0f * dir[1];
    look_ahead[2] = world_pos[2];
}

void Ball::LoopGuardTurn() {
    if (idle_time < next_guard_turn)
        return;
    next_guard_turn = idle_time + kLoopGuardRepeat;
    // Loops run along an axis (flat between the side walls, steep between the
    // top wall and a brick) or along a diagonal: turn towards the diagonal,
    // or past it when already there, keeping the quadrant.
    const float quarter = 0.78539816f;
    // The direction is folded into the first quadrant, 0 flat to π/2 steep. The signs are restored
    // below, so the ball keeps its heading on both axes and dir stays unit length.
    const float angle = std::atan2(std::fabs(dir[1]), std::fabs(dir[0]));
    float turned;
    if (std::fabs(angle - quarter) < 0.05f)
        turned = angle + kLoopGuardTurn;
    else if (angle < quarter)
        turned = angle + std::min(kLoopGuardTurn, quarter - angle);
    else
        turned = angle - std::min(kLoopGuardTurn, angle - quarter);
    dir[0] = (dir[0] < 0.0f ? -1.0f : 1.0f) * std::cos(turned);
    dir[1] = (dir[1] < 0.0f ? -1.0f : 1.0f) * std::sin(turned);
}

bool Ball::Update(float step, PlayerInGame& player) {
    // The ball moves by the paddle's change in x since the last call, converted to cells and kept
    // within the side walls. prev_pos follows so the first sub-step after release sweeps no stale
    // segment.
    if (glued) {
        pos[0] += (player.paddle_x - glue_x) * kWorldToCells;
        if (pos[0] < 0.2f)
            pos[0] = 0.2f;
        if (pos[0] > 12.8f)
            pos[0] = 12.8f;
        glue_x = player.paddle_x;
        prev_pos[0] = pos[0];
        prev_pos[1] = pos[1];
        step_time = 0.0f;
        UpdateBallScreenPosition();
        return true;
    }
    // Kept current while free too, so gluing later starts from the present paddle x.
    glue_x = player.paddle_x;
    // Each kSubStep moves the ball 1/60 cell, so it travels about 9 cells per second, or 3.6 with
    // SlowDown. For example, a 1/60 s frame at normal speed runs about 9 sub-steps.
    step_time += step * (player.extra.active_kind == ExtraKind_SlowDown ? 3.6f : 9.0f);
    while (step_time >= kSubStep) {
        step_time -= kSubStep;
        bool bounced = false;
        // 1. Walls.
        bool wall = false;
        // Walls set the sign of dir rather than negating it, so a ball already turning away is not
        // sent back.
        if (pos[0] < 0.2f) {
            pos[0] = 0.2f;
            dir[0] = std::fabs(dir[0]);
            wall = true;
        }
        if (pos[0] > 12.8f) {
            pos[0] = 12.8f;
            dir[0] = -std::fabs(dir[0]);
            wall = true;
        }
        if (pos[1] < -2.8f) {
            pos[1] = -2.8f;
            dir[1] = std::fabs(dir[1]);
            wall = true;
        }
        if (wall) {
            player.TriggerSound(InGameSound_BallPlayer, 0.05f);
            bounced = true;
            LoopGuardTurn();
        }
        // 2. Bricks around the ball's cell (not the cell itself).
        static const int kOffsets[8][2] = {{0, -1}, {-1, 0}, {1, 0},  {0, 1},
                                           {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        // Orthogonal neighbours are tried before diagonal ones, and only the first hit counts.
        for (const auto& o : kOffsets) {
            const u32 column = static_cast<u32>(static_cast<int>(pos[0] + o[0]));
            const u32 row = static_cast<u32>(static_cast<int>(pos[1] + o[1]));
            const u32 type = player.level.GetType(column, row);
            if (type == CellType_Empty || !CheckAndResolveBrickCollision(column, row, pos, prev_pos, dir))
                continue;
            // A pit takes the ball out of play and ends the update at once with false.
            if (type == CellType_Pit) {
                active = false;
                return false;
            }
            // A normal brick is destroyed without jitter; any other type is solid and counts as a
            // bounce.
            if (type == CellType_Normal) {
                TouchedTarget();
                player.DestroyBrickAt(column, row, this);
            } else {
                player.TriggerSound(InGameSound_BallSolid, 0.05f);
                bounced = true;
            }
            break;
        }
        // 3.
        prev_pos[0] = pos[0];
        prev_pos[1] = pos[1];
        UpdateBallScreenPosition();
        // 4. Paddle: only a ball moving down, inside the paddle's band.
        const float py = player.paddle_y;
        // Needs world y between py + 0.5 and py + 1.5, x within 2.5 × paddle_scale of the paddle,
        // and a ball not moving up, so a rising ball is not caught twice.
        if (world_pos[1] < py + 1.5f && std::fabs(world_pos[0] - player.paddle_x) < 2.5f * player.paddle_scale &&
            dir[1] >= 0.0f && world_pos[1] > py + 0.5f) {
            const float angle = PaddleBounceAngle(world_pos[0] - player.paddle_x, player.paddle_scale);
            dir[0] = std::sin(angle);
            dir[1] = -dir[1];
            Normalize(dir);
            TouchedTarget();
            player.OnBallHitPaddle(*this);
            if (player.extra.active_kind == ExtraKind_Glue) {
                player.TriggerSound(InGameSound_BallPlayerGlue, 0.05f);
                glued = true;
                UpdateBallScreenPosition();
                return true;
            }
            player.TriggerSound(InGameSound_BallPlayer, 0.05f);
        }
        // 5. Never too flat or too steep; a little jitter after bounces.
        bool changed = false;
        // Components under 0.01 become ±0.1, so the ball never runs exactly along an axis.
        if (std::fabs(dir[0]) < 0.01f) {
            dir[0] = dir[0] < 0.0f ? -0.1f : 0.1f;
            changed = true;
        }
        if (std::fabs(dir[1]) < 0.01f) {
            dir[1] = dir[1] < 0.0f ? -0.1f : 0.1f;
            changed = true;
        }
        if (bounced) {
            // 24 random bits scaled to [0, 1); each component shifts by up to ±0.05.
            const float r1 = (KX::BuiltInRandomGenerator.Rand() & 0xFFFFFF) / 16777216.0f;
            const float r2 = (KX::BuiltInRandomGenerator.Rand() & 0xFFFFFF) / 16777216.0f;
            dir[0] += (0.5f - r1) * 0.1f;
            dir[1] += (0.5f - r2) * 0.1f;
            changed = true;
        }
        if (changed)
            Normalize(dir);
        // 6. Move and carve the rubble in the ball's way.
        pos[0] += dir[0] * kSubStep;
        pos[1] += dir[1] * kSubStep;
        UpdateBallScreenPosition();
        player.CarveAtBall(*this);
    }
    return true;
}

}  // namespace Zubrik
