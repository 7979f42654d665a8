// The free-flying voxels that make destruction visible. Each lives in one of
// a seat's voxel worlds, which owns, moves and deletes it:
// - DynamicVoxel_Brick1: a piece of a destroyed brick; it pops out, falls
//   back onto the field and, where nothing is left under it, becomes a rubble
//   voxel when its life ends;
// - DynamicVoxel_Debris: a rubble voxel the ball carved; it spirals and flies
//   to the paddle, where it gives one point and a little laser energy;
// - DynamicVoxel_Extra: a burst piece of a paddle, ball or capsule.
// A piece's effect at the end of its life runs only when the life ran out,
// not when its world is cleared or destroyed.
#pragma once

#include "game/game_types.h"

#include "engine/voxel/dynamic_voxel.h"

namespace Zubrik {

class PlayerInGame;

// A uniform number in [0, 1) from the built-in generator.
float Random01();

class DynamicVoxel_Brick1 : public KX::DynamicVoxel {
public:
    // At voxel (x, y, z) of the brick world with the voxel's colour.
    DynamicVoxel_Brick1(PlayerInGame& player, float x, float y, float z, u32 color);
    ~DynamicVoxel_Brick1() override;
    void Update() override;

    PlayerInGame& player;
    float fall_speed = 0.0f;
    float fall_accel = 1.0f;
    float air_time = 0.0f;
    float drift[2] = {0, 0};
};

class DynamicVoxel_Debris : public KX::DynamicVoxel {
public:
    DynamicVoxel_Debris(PlayerInGame& player, float x, float y, float z, u32 color, u32 frame);
    ~DynamicVoxel_Debris() override;
    void Update() override;

    PlayerInGame& player;
    float origin[2];
    float base_color[3];
    u32 frame;
};

class DynamicVoxel_Extra : public KX::DynamicVoxel {
public:
    DynamicVoxel_Extra(float x, float y, float z, u32 color);
    void Update() override;

    float velocity[3];
};

}  // namespace Zubrik
