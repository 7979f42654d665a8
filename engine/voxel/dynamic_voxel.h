// Free-moving, rotating cubes of a voxel world (debris, falling brick pieces,
// letters shot off the title).
//
// A VoxelSpace2 owns its dynamic voxels: it ages them, calls their Update()
// once per VoxelSpace2::Update, deletes them when their life is over and
// draws all of them as one lit batch. Subclasses decide what a voxel does
// while alive; they read the step of the update in progress from
// DynamicVoxel::anim_factor.
#pragma once

#include "engine/foundation/types.h"
#include "engine/foundation/vector.h"

namespace KX {

class DynamicVoxel {
public:
    DynamicVoxel() = default;
    virtual ~DynamicVoxel() = default;

    // Called once per VoxelSpace2::Update after `life` was reduced by the
    // step; the base does nothing.
    virtual void Update() {}

    Vector3D<float> pos{0.0f, 0.0f, 0.0f};   // centre, in the world's voxel units
    Vector3D<float> axis{0.0f, 0.0f, 1.0f};  // rotation axis, unit length expected
    u32 color = 0;            // voxel value; its bytes are drawn as R, G, B, A
    float half_size = 0.5f;   // half the edge length, voxel units
    float angle = 0.0f;       // rotation about `axis`, degrees
    float life = 0.0f;        // seconds left; dead when no longer > 0

    // The time step, in seconds, of the VoxelSpace2::Update call in progress.
    static float anim_factor;
};

// One corner of the dynamic voxel batch (28 bytes): position, normal,
// colour bytes R, G, B, A.
struct DynamicVoxelVertex {
    float position[3];
    float normal[3];
    u8 color[4];
};
static_assert(sizeof(DynamicVoxelVertex) == 28, "the renderer reads a stride of 28 bytes");

// Corners and indices of one dynamic voxel in the batch.
constexpr u32 kDynamicVerticesPerVoxel = 8;
constexpr u32 kDynamicIndicesPerVoxel = 36;

// Writes the 8 corners of `voxel` to `out`: the cube of edge 2 * half_size
// rotated by `angle` degrees about `axis` (right-hand rule) and moved to
// `pos`, all corners in the voxel's colour. Normals are written only on the
// corners that carry a face's shade under flat shading (0 front, 2 up, 5
// right, 6 back, 4 down, 3 left), each scaled per axis by `light_scale`; the
// other corners' normals are left as they were.
void WriteDynamicVoxelVertices(const DynamicVoxel& voxel, const Vector3D<float>& light_scale,
                               DynamicVoxelVertex* out);

// Writes the 36 indices of voxel slot `slot` (six faces, two triangles
// each, in the order front, left, right, down, up, back) to `out`.
// Precondition: 8 * slot + 7 fits in 16 bits.
void WriteDynamicVoxelIndices(u32 slot, u16* out);

}  // namespace KX
