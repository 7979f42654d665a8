// Voxel cells, chunk meshes and the shading tables.
//
// A VoxelChunk is one equal-sized box of a VoxelSpace2 (see voxel_space.h).
// It stores its voxels with a one-cell border on every side: border cells
// never hold a value, only neighbour bits, so that the face bits of the
// chunk's outermost voxels can be read (and copied across a seam) without
// bounds checks. Each chunk owns a triangle mesh that is rebuilt lazily from
// the cells when `dirty` is set.
//
// Ownership: the chunk owns `cells`, `vertices` and `indices`; `space` is the
// owning world and is never freed here.
//
// What must stay true:
// - A cell's `neighbours` bits always say which of its six neighbour cells are
//   solid within this chunk (border cells included); bits that describe a
//   neighbouring chunk's voxels are copied in at mesh time (seams).
// - `vertices` and `indices` are sized for the worst case (every voxel
//   drawable), so the mesh builder can never write past them, and a chunk
//   never has more than kMaxVoxelsPerChunk voxels, so every vertex index fits
//   in 16 bits.
#pragma once

#include <array>

#include "engine/foundation/types.h"
#include "engine/foundation/vector.h"

namespace KX {

class VoxelSpace2;

// Sides of a voxel. A set bit in a cell's `neighbours` means that the
// neighbour on that side is solid and the face on that side is hidden.
enum NeighbourFlag : u8 {
    NeighbourFlag_Back = 0x01,   // z - 1
    NeighbourFlag_Left = 0x02,   // x - 1
    NeighbourFlag_Right = 0x04,  // x + 1
    NeighbourFlag_Down = 0x08,   // y - 1
    NeighbourFlag_Up = 0x10,     // y + 1
    NeighbourFlag_Front = 0x20,  // z + 1, towards the viewer
};

// The five sides a fixed voxel can show (all but the back).
constexpr u8 kVisibleSides = 0x3E;

// One cell of a chunk. `value`: red bits 0-7, green 8-15, blue 16-23, ID
// byte 24-31; 0 = empty, anything else solid.
struct Voxel2 {
    u32 value = 0;
    u8 neighbours = 0;
};

// One corner of a chunk mesh (12 bytes): position in chunk-local voxel
// units, then the colour bytes R, G, B, A.
struct VoxelVertex {
    s16 x, y, z;
    s16 unused;
    u8 color[4];
};
static_assert(sizeof(VoxelVertex) == 12, "the renderer reads a stride of 12 bytes");

// Vertices and indices one drawable voxel adds to a chunk mesh at most.
constexpr u32 kVerticesPerVoxel = 8;
constexpr u32 kIndicesPerVoxel = 30;
// The largest chunk (sx * sy * sz) whose vertices can all be addressed with
// 16-bit indices: 8 corners per voxel, indices up to 65535.
constexpr u32 kMaxVoxelsPerChunk = 65536 / kVerticesPerVoxel;

// The four shading sub-tables, 256 entries each: sub-table t maps a colour
// channel c to floor(c * n_t / 35) with n = 32, 26, 24, 28. Fixed at compile
// time; lives for the whole program.
extern const std::array<u8, 1024> l_darken;

class VoxelChunk {
public:
    VoxelChunk() = default;
    ~VoxelChunk();
    VoxelChunk(const VoxelChunk&) = delete;
    VoxelChunk& operator=(const VoxelChunk&) = delete;

    // Frees old buffers, takes the chunk size from `owner` (its chunk_size),
    // computes the derived fields, allocates cleared cells and the mesh
    // buffers, applies the bottom-row rule of owner->simulated_neighbours,
    // clears `dirty` and `index_count`. Precondition: the chunk size is not
    // 0 on any axis and has at most kMaxVoxelsPerChunk voxels (the space
    // checks). Returns false, leaving the chunk freed, when memory runs out.
    bool Setup(VoxelSpace2* owner, const Vector3D<u32>& grid_position);

    // Stores `value` at the chunk-local position `p` (precondition: inside
    // the chunk). Setting the value a cell already holds changes nothing and
    // returns 0. Otherwise the chunk becomes dirty; a removal (value 0) is
    // first offered to the space's OnRemoveVoxel when report_removals is set,
    // and a false answer keeps the voxel and its bits. Returns the
    // NeighbourFlag sides of the chunk's border that a removal touched (so
    // the caller can dirty those neighbour chunks); 0 for additions.
    u8 Set(u32 value, const Vector3D<u32>& p);
    // The value at the chunk-local position `p` (precondition: inside).
    u32 Get(const Vector3D<u32>& p) const { return cells[CellIndex(p.x, p.y, p.z)].value; }

    // Rebuilds the mesh from the cells: 8 corner vertices per voxel that shows
    // at least one face, 6 indices per shown face. Clears `dirty`.
    void RebuildMesh();

    // Copies the face bit of `side` (0x02, 0x04, 0x08 or 0x10) for this
    // chunk's outermost voxels on that side from the border cells of
    // `neighbour`, the adjacent chunk on that side. Other sides are ignored.
    void OrInNeighbourClusterSide(const VoxelChunk& neighbour, u8 side);
    // Marks dirty each existing neighbour chunk on the NeighbourFlag sides in
    // `sides`, unless that neighbour's hidden_faces hides the faces that look
    // back at this chunk.
    void MarkNeighbourChunksAsDirty(u8 sides);

    // Removes all voxels: with report_removals each solid voxel whose ID byte
    // is not 0 is reported (answer ignored); then cells are zeroed (bits too,
    // no bottom-row rule). Leaves the chunk clean with an empty mesh.
    // Neighbour chunks are not touched.
    void DestroyAllVoxels();
    // Removes, through Set (so the removal callback runs for each), every
    // voxel whose ID byte equals `id`, then dirties the neighbour chunks on
    // the touched sides.
    void DestroyAllVoxelsWithID(u8 id);
    // Zeroes the cells, applies the bottom-row rule, leaves the chunk clean
    // with an empty mesh. No callbacks.
    void Clear();
    // Releases all buffers and zeroes the sizes; the chunk is unusable until
    // the next Setup.
    void Free();
    // Exchanges cells, mesh buffers, dirty flag, index count and hidden faces
    // with `other` (of the same space); grid position and origin stay.
    void Swap(VoxelChunk& other);
    // Applies the bottom-row rule for the NeighbourFlag_Up bit of `sides`
    // (treat the world as solid below y = 0) when this chunk is in grid row 0.
    void SimulateNeighbourCluster(u32 sides);
    // The bottom-row rule for the space's current simulated_neighbours.
    void OptimizeEdges();

    // Rebuilds the mesh if dirty and `no_rebuild` is false, then draws it at
    // the current model-view matrix (chunk-local units). Needs a current
    // OpenGL context and the voxel render states (see VoxelSpace2::Render).
    void Render(bool no_rebuild);

    // Index of the chunk-local voxel (x, y, z) in `cells`; border cells are
    // reached with -1 or size on an axis.
    u32 CellIndex(u32 x, u32 y, u32 z) const {
        return (z + 1) * plane_stride + (y + 1) * padded_size.x + (x + 1);
    }

    Voxel2* cells = nullptr;          // cell_count cells, owned
    VoxelVertex* vertices = nullptr;  // 8 per voxel, owned
    u16* indices = nullptr;           // 30 per voxel, owned
    VoxelSpace2* space = nullptr;     // the owning world, not owned
    bool dirty = false;               // mesh must be rebuilt before drawing
    u32 index_count = 0;              // valid entries in `indices`
    Vector3D<u32> size;               // sx, sy, sz in voxels
    Vector3D<u32> padded_size;        // sx + 2, sy + 2, sz + 2
    Vector3D<u32> origin;             // world position of local (0, 0, 0)
    u32 layer_area = 0;               // sx * sy
    u32 plane_stride = 0;             // (sx + 2) * (sy + 2)
    u32 cell_count = 0;               // plane_stride * (sz + 2)
    Vector3D<u32> grid_pos;           // column, row, layer in the chunk grid
    u8 hidden_faces = 0;              // NeighbourFlag sides never drawn
    u32 vertex_count = 0;             // vertices written by the last rebuild

private:
    void ApplyBottomRowRule();
};

}  // namespace KX
