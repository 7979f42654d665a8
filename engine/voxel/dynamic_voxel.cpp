/*
 * Builds the geometry of one free-moving voxel for a shared batch. It turns the voxel's axis and
 * angle into a rotation, writes eight rotated cube corners moved to `pos` with the voxel's colour
 * bytes, and writes normals on the six corners that carry a face's shade. It also writes the 36
 * indices of a slot. The two writers are independent: the caller must pair slot n's indices with
 * the vertices written at out + 8 * n.
 */
#include "engine/voxel/dynamic_voxel.h"

#include <cmath>
#include <cstring>

namespace KX {

// Shared by every dynamic voxel; the owning space sets it before calling each voxel's Update().
float DynamicVoxel::anim_factor = 0.0f;

namespace {

// The last corner of each triangle selects the face's shaded corner: 0 front, 3 left, 5 right, 4
// down, 2 up, 6 back, matching the normals written below.
constexpr u8 kCube[kDynamicIndicesPerVoxel] = {
    2, 3, 0, 1, 2, 0,  // front
    4, 0, 3, 7, 4, 3,  // left
    2, 1, 5, 6, 2, 5,  // right
    1, 0, 4, 5, 1, 4,  // down
    7, 3, 2, 6, 7, 2,  // up
    4, 7, 6, 5, 4, 6,  // back
};

void SetVector(float* out, const Vector3D<float>& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

}  // namespace

void WriteDynamicVoxelVertices(const DynamicVoxel& voxel, const Vector3D<float>& light_scale,
                               DynamicVoxelVertex* out) {
    // Rotation matrix (rows) for `angle` degrees about `axis`, right-hand rule.
    const float radians = voxel.angle * 0.017453292f;
    const float c = std::cos(radians), s = std::sin(radians), t = 1.0f - c;
    const float x = voxel.axis.x, y = voxel.axis.y, z = voxel.axis.z;
    // The axis-angle formula assumes a unit axis; with angle 0, c = 1 and s = t = 0, so the
    // columns are the identity axes.
    const Vector3D<float> col_x(t * x * x + c, t * x * y + s * z, t * x * z - s * y);
    const Vector3D<float> col_y(t * x * y - s * z, t * y * y + c, t * y * z + s * x);
    const Vector3D<float> col_z(t * x * z + s * y, t * y * z - s * x, t * z * z + c);

    const float h = voxel.half_size;
    const Vector3D<float> hx = col_x * h, hy = col_y * h, hz = col_z * h;
    // c0 to c3 are the +z face in the corner order of the chunk mesh; corners 4 to 7 are their
    // point reflections, for example corner 4 = -c2 = -hx - hy - hz.
    const Vector3D<float> c0 = hz - hx - hy;
    const Vector3D<float> c1 = hz + hx - hy;
    const Vector3D<float> c2 = hz + hx + hy;
    const Vector3D<float> c3 = hz - hx + hy;
    const Vector3D<float> corners[8] = {c0, c1, c2, c3, c2 * -1.0f, c3 * -1.0f, c0 * -1.0f, c1 * -1.0f};
    for (u32 i = 0; i < 8; ++i) {
        SetVector(out[i].position, corners[i] + voxel.pos);
        // Copies the u32's four bytes in the order the host stores them.
        std::memcpy(out[i].color, &voxel.color, 4);
    }

    // Each normal is a rotated axis scaled per component of light_scale, so the shade can differ
    // per axis.
    const Vector3D<float> front = col_z * light_scale.z;
    const Vector3D<float> up = col_y * light_scale.y;
    const Vector3D<float> right = col_x * light_scale.x;
    SetVector(out[0].normal, front);
    SetVector(out[2].normal, up);
    SetVector(out[5].normal, right);
    SetVector(out[6].normal, front * -1.0f);
    SetVector(out[4].normal, up * -1.0f);
    SetVector(out[3].normal, right * -1.0f);
}

void WriteDynamicVoxelIndices(u32 slot, u16* out) {
    // Slot 3 gives base 24, so its indices fall in the range 24 to 31.
    const u32 base = slot * kDynamicVerticesPerVoxel;
    for (u32 j = 0; j < kDynamicIndicesPerVoxel; ++j)
        out[j] = static_cast<u16>(base + kCube[j]);
}

}  // namespace KX
