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
//
// Pieces reach their field through PieceHost (the brick world they land in,
// the shadow map they darken, the paddle debris flies to), never through
// the seat itself; the host must outlive every piece of its worlds.
#pragma once

#include "game/base/game_types.h"

#include "engine/voxel/dynamic_voxel.h"

namespace KX {
class VoxelSpace2;
}

namespace Zubrik {

class Shadow;

// The field the pieces of one seat fly over.
class PieceHost {
public:
    virtual ~PieceHost() = default;
    // The brick world (pieces come to rest in it as rubble).
    virtual KX::VoxelSpace2& PieceWorld() = 0;
    // The shadow map under the brick world.
    virtual Shadow& PieceShadow() = 0;
    // Seconds of the seat's win sequence (0 while playing): a piece that
    // lands on the empty floor then lives as long.
    virtual float WinTime() const = 0;
    // The paddle's position in brick-world voxels (3 floats).
    virtual const float* PaddleVoxel() const = 0;
    // A piece of debris reached the paddle.
    virtual void OnDebrisCollected() = 0;
};

// A uniform number in [0, 1) from the built-in generator.
float Random01();

class DynamicVoxel_Brick1 : public KX::DynamicVoxel {
public:
    // At voxel (x, y, z) of the brick world with the voxel's colour.
    DynamicVoxel_Brick1(PieceHost& host, float x, float y, float z, u32 color);
    ~DynamicVoxel_Brick1() override;
    void Update() override;

    PieceHost& host;
    float fall_speed = 0.0f;
    float fall_accel = 1.0f;
    float air_time = 0.0f;
    float drift[2] = {0, 0};
};

class DynamicVoxel_Debris : public KX::DynamicVoxel {
public:
    DynamicVoxel_Debris(PieceHost& host, float x, float y, float z, u32 color, u32 frame);
    ~DynamicVoxel_Debris() override;
    void Update() override;

    PieceHost& host;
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
