/*
 * Moves the three kinds of flying voxel and applies their end-of-life effects. Brick pieces rise
 * and fall under a shrinking acceleration, bounce on whatever lies under them, drift and mirror
 * off the field's edges, and leave a rubble voxel behind if their life ran out over an empty cell.
 * Debris circles its start point, shifts its colour, is pulled onto the paddle in its last half
 * second, and tells the host when it arrives. In each Update, brick and debris pieces mark the
 * shadow cell they end on, and debris first clears the faint shadow at its old cell.
 */
#include "game/match/flying_voxels.h"

#include <cmath>

#include "engine/foundation/random.h"
#include "engine/voxel/voxel_space.h"
#include "game/rules/level.h"
#include "game/scene/scene.h"

namespace Zubrik {

// Keeps the low 24 bits and divides by 2^24, so the largest result is 16777215/16777216, just
// under 1.
float Random01() { return (KX::BuiltInRandomGenerator.Rand() & 0xFFFFFF) / 16777216.0f; }

namespace {

void RandomAxis(KX::Vector3D<float>& axis) {
    // Each component lies in [-0.5, 0.5), so the direction is random before it is normalised.
    float x = Random01() - 0.5f, y = Random01() - 0.5f, z = Random01() - 0.5f;
    float len = std::sqrt(x * x + y * y + z * z);
    // A near-zero vector cannot be normalised, so it falls back to the unit +z axis.
    if (len < 0.0001f) {
        x = 0.0f;
        y = 0.0f;
        z = len = 1.0f;
    }
    axis = {x / len, y / len, z / len};
}

// Negative coordinates become 0xFFFFFFFF so that the size checks reject them; positive ones
// truncate, so 3.7 gives cell 3.
u32 VoxelCell(float v) { return v < 0.0f ? 0xFFFFFFFFu : static_cast<u32>(v); }

}  // namespace

// --- falling brick piece ---------------------------------------------------------------

DynamicVoxel_Brick1::DynamicVoxel_Brick1(PieceHost& h, float x, float y, float z, u32 c)
    : host(h) {
    pos = {x, y, z};
    color = c;
    half_size = 0.5f;
    // One draw ties both values together: r = 0 gives life 2.85 and acceleration 1.0, and r near 1
    // gives life 2.35 and acceleration 1.3.
    const float r = Random01();
    life = 2.85f - 0.5f * r;
    fall_accel = 1.0f + 0.3f * r;
    RandomAxis(axis);
    angle = 0.0f;
    drift[0] = 9.0f * axis.x;
    drift[1] = 9.0f * axis.y;
}

DynamicVoxel_Brick1::~DynamicVoxel_Brick1() {
    // The rubble is left only when the life ran out, not when the world deletes the piece early.
    if (life > 0.0f)
        return;
    const u32 x = VoxelCell(pos.x), y = VoxelCell(pos.y);
    KX::VoxelSpace2& world = host.PieceWorld();
    if (world.Get({x, y, 0}) == 0 && x < world.size.x && y < world.size.y) {
        // Masks the colour and stores kRubbleID in the top byte.
        world.Set((color & 0xBFBFBFu) | (static_cast<u32>(kRubbleID) << 24), {x, y, 0});
        host.PieceShadow().Set(x, y, ShadowType_RubbleSet);
    }
}

void DynamicVoxel_Brick1::Update() {
    const float s = anim_factor;
    const u32 cx = VoxelCell(pos.x), cy = VoxelCell(pos.y);
    float floor = 0.0f;
    const KX::VoxelSpace2& world = host.PieceWorld();
    // The rest height is 2 over a layer-1 voxel, 1 over a layer-0 voxel, and 0 over an empty cell,
    // whose faint shadow is removed.
    if (world.Get({cx, cy, 1}))
        floor = 2.0f;
    else if (world.Get({cx, cy, 0}))
        floor = 1.0f;
    else
        host.PieceShadow().Set(cx, cy, ShadowType_FaintRemove);
    fall_speed += fall_accel * s;
    // The acceleration keeps dropping, so the upward speed turns into a fall.
    fall_accel -= 3.5f * s;
    pos.z += 300.0f * fall_speed * s;
    if (pos.z > floor) {
        air_time += s;
        angle += 250.0f * s * air_time;
        pos.x += drift[0] * s;
        pos.y += drift[1] * s;
        if (pos.x < 0.0f || pos.x > 77.0f) {
            // Reflects the piece inside 0..77; for example, x = 78 becomes 76 and the drift
            // reverses.
            pos.x = pos.x < 0.0f ? -pos.x : 154.0f - pos.x;
            drift[0] = -drift[0];
        }
        if (pos.y > 68.0f) {
            pos.y = 136.0f - pos.y;
            drift[1] = -drift[1];
        }
    } else {
        pos.z = floor;
        // On landing, the speed is reversed and cut to three quarters, giving smaller and smaller
        // bounces.
        fall_speed *= -0.75f;
        fall_accel *= 0.75f;
        angle = 0.0f;
        if (floor > 0.0f) {
            // Pieces resting on bricks sink in their last half second; with life 0.2 the piece
            // sits 0.9 below its rest height.
            if (life < 0.5f)
                pos.z -= 3.0f * (0.5f - life);
        } else {
            // A piece on the empty floor takes the host's win time as its remaining life.
            life = host.WinTime();
        }
    }
    host.PieceShadow().Set(VoxelCell(pos.x), VoxelCell(pos.y), ShadowType_FaintIfEmpty);
}

// --- debris -------------------------------------------------------------------------------

DynamicVoxel_Debris::DynamicVoxel_Debris(PieceHost& h, float x, float y, float z, u32 c, u32 f)
    : host(h), frame(f) {
    pos = {x + 0.5f, y + 0.5f, z + 0.5f};
    origin[0] = x + 0.5f;
    origin[1] = y + 0.5f;
    half_size = 0.5f;
    color = c;
    base_color[0] = (c & 0xFF) / 255.0f;
    base_color[1] = ((c >> 8) & 0xFF) / 255.0f;
    base_color[2] = ((c >> 16) & 0xFF) / 255.0f;
    life = 2.0f;
    RandomAxis(axis);
}

DynamicVoxel_Debris::~DynamicVoxel_Debris() {
    if (life > 0.0f)
        return;
    host.PieceShadow().Set(VoxelCell(pos.x), VoxelCell(pos.y), ShadowType_FaintRemove);
    host.OnDebrisCollected();
}

void DynamicVoxel_Debris::Update() {
    host.PieceShadow().Set(VoxelCell(pos.x), VoxelCell(pos.y), ShadowType_FaintRemove);
    // k grows from 0 at life 2 to 1 at life 0, widening the spiral up to a radius of 12.
    const float k = 1.0f - 0.5f * life;
    angle += 5.0f * k;
    pos.z = 0.0f;
    const float radius = 12.0f * k;
    const float sx = origin[0] + std::cos(10.0f * life) * radius;
    const float sy = origin[1] + std::sin(10.0f * life) * radius;
    pos.x = sx;
    pos.y = sy;
    if (life >= 0.5f) {
        pos.z = 15.0f * k;
        // The colour moves toward the target only every eighth frame, and the alpha byte is kept.
        if ((frame++ & 7) == 0) {
            const float target[3] = {1.0f, 1.0f, 0.25f};
            u32 c = color & 0xFF000000u;
            for (int i = 0; i < 3; ++i) {
                base_color[i] += (target[i] - base_color[i]) * 1.2f * k;
                float v = base_color[i] * 255.0f;
                v = v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v;
                c |= static_cast<u32>(v) << (8 * i);
            }
            color = c;
        }
    } else {
        // m goes from 0 to 1 as life falls from 0.5 to 0; at life 0.25 the piece is halfway to the
        // paddle.
        const float m = 1.0f - 2.0f * life;
        const float* paddle = host.PaddleVoxel();
        pos.x = sx + (paddle[0] - sx) * m;
        pos.y = sy + (paddle[1] - sy) * m;
        pos.z = 15.0f * (1.0f - m);
    }
    host.PieceShadow().Set(VoxelCell(pos.x), VoxelCell(pos.y), ShadowType_FaintIfEmpty);
}

// --- burst piece ------------------------------------------------------------------------------

DynamicVoxel_Extra::DynamicVoxel_Extra(float x, float y, float z, u32 c) {
    pos = {x + 0.5f, y + 0.5f, z + 0.5f};
    color = c;
    // Life falls between 0.2 and 0.5, and the vertical speed is a tenth of the horizontal one.
    life = 0.2f + 0.3f * Random01();
    half_size = 0.5f;
    velocity[0] = 0.5f - Random01();
    velocity[1] = 0.5f - Random01();
    velocity[2] = 0.1f * (0.5f - Random01());
    RandomAxis(axis);
    angle = 0.0f;
}

void DynamicVoxel_Extra::Update() {
    const float f = 10.0f * anim_factor;
    pos.x += velocity[0] * f;
    pos.y += velocity[1] * f;
    pos.z += velocity[2] * f;
    // The y speed drops steadily, bending the path.
    velocity[1] -= f;
    angle += f;
}

}  // namespace Zubrik
