// Zubrik::TitleLettering — the line of voxel lettering that scrolls through
// the title screen and can be shot apart.
//
// The lettering lives in a voxel world of its own, 320 x 16 x 2 voxels in
// chunks of 32 x 16 x 2, with room for 512 flying pieces. Each pass it is
// written anew from two models (the back layer z = 0 and the front layer
// z = 1, both at x = 16), so whatever was shot away is whole again; then it
// scrolls from x = -96 to x = 290 at 40 voxels per second while it bobs.
// A shot removes the voxels in a sphere of radius 2 around the aimed voxel;
// each removed voxel becomes one or two TextDynamicVoxel pieces taken from
// the pool, which spin, rise and fly towards the viewer.
//
// Units: positions in the world's voxels, times in seconds. Everything but
// Render works without a display. Main thread only.
#pragma once

#include "engine/foundation/vector.h"
#include "engine/voxel/voxel_space.h"
#include "game/base/game_types.h"

namespace KX {
class VoxelModel;
}

namespace Zubrik {

class TextPiecePool;

class TitleLettering {
public:
    static constexpr float kScrollStart = -96.0f;   // x of the camera when a pass starts
    static constexpr float kScrollEnd = 290.0f;     // a pass ends here
    static constexpr float kScrollSpeed = 40.0f;    // voxels per second
    static constexpr int kHoleRadius = 2;           // voxels, spherical
    static constexpr float kNotStarted = 100000.0f; // forces a fresh pass at the first update

    // Pieces come from `pool`, which must outlive this object.
    explicit TitleLettering(TextPiecePool& pool);
    ~TitleLettering();
    TitleLettering(const TitleLettering&) = delete;
    TitleLettering& operator=(const TitleLettering&) = delete;

    // Builds the empty world and remembers the models (not owned, may be
    // null: that layer stays empty; they must live until Destroy). The first
    // Update writes the lettering. False when the world could not be made.
    bool Create(const KX::VoxelModel* back, const KX::VoxelModel* front);
    // Frees the world and its pieces; Create may follow.
    void Destroy();

    // Moves the pieces by `dt`, starts a fresh pass when the last one ended
    // (the lettering written whole again), scrolls and bobs.
    void Update(float dt);

    // The voxel a pointer at viewport fraction (tx, ty) (0..1, y downwards)
    // aims at in a view of aspect width / height, at the current scroll and
    // bob (z = 0). It may lie outside the world.
    KX::Vector3D<int> AimedVoxel(float tx, float ty, float aspect) const;
    // Shoots a hole of kHoleRadius at the aimed voxel.
    void Shoot(float tx, float ty, float aspect);

    // Draws the lettering and its pieces in a perspective of the current
    // viewport (`width` x `height` pixels), restoring both matrices; the
    // depth test is off afterwards. Needs a current OpenGL context.
    void Render(float width, float height);
    // The part of the line a view of `aspect` (width / height) shows, in
    // voxels: from `margin` left of the scroll position over `width`. A
    // view wider than the lettering's left offset shows line left of the
    // scroll position too (margin above 0).
    static void VisibleSpan(float aspect, float& margin, float& width);

    // The removal callback: turns the removed voxel into pieces (always
    // allows the removal).
    bool OnRemoveTextVoxel(KX::VoxelChunk* chunk, const KX::Voxel2& voxel,
                           const KX::Vector3D<unsigned>& position);

    KX::VoxelSpace2 world;
    float scroll = kNotStarted;
    float bob = 0.0f;

private:
    void Renew();
    void AddPiece(float x, float y, float z, float half_size, u32 color);
    TextPiecePool& pool;
    const KX::VoxelModel* back = nullptr;
    const KX::VoxelModel* front = nullptr;
};

}  // namespace Zubrik
