/*
 * Implements chunk storage and meshing. Cells sit in a grid padded by one cell on every side. Each
 * Set updates the neighbour bits of the six adjacent cells, so RebuildMesh can tell a voxel's
 * visible faces from its own bits and the chunk's hidden_faces. RebuildMesh emits eight corners
 * per drawable voxel, with flat-shade colours from l_darken, and six indices for each of the five
 * faces that are not hidden. Removals report the chunk borders they touch for
 * MarkNeighbourChunksAsDirty. OrInNeighbourClusterSide copies seam bits from adjacent chunks.
 * Setup must come before every other call.
 */
#include "engine/voxel/voxel_chunk.h"

#include <array>
#include <cstring>
#include <new>
#include <utility>

#include "engine/voxel/voxel_space.h"

namespace KX {

namespace {

// Evaluated at compile time; for example, channel 255 in sub-table 0 gives 255 * 32 / 35 = 233.
constexpr std::array<u8, 1024> BuildDarkenTables() {
    std::array<u8, 1024> tables{};
    const u32 factors[4] = {32, 26, 24, 28};
    for (u32 t = 0; t < 4; ++t)
        for (u32 c = 0; c < 256; ++c)
            tables[t * 256 + c] = static_cast<u8>(c * factors[t] / 35);
    return tables;
}

// The five drawable faces in emission order: the bit that hides the face and
// its two triangles as corner numbers. The last corner of each triangle
// carries the face's shade (flat shading takes the last vertex's colour).
struct FacePattern {
    u8 hidden_by;
    u8 corners[6];
};

// The back face is absent, so at most 5 * 6 = 30 indices are written per voxel (kIndicesPerVoxel).
// The shaded corners are 0 front, 3 left, 5 right, 4 down and 2 up.
constexpr FacePattern kFaces[5] = {
    {NeighbourFlag_Front, {2, 3, 0, 1, 2, 0}},
    {NeighbourFlag_Left, {4, 0, 3, 7, 4, 3}},
    {NeighbourFlag_Right, {2, 1, 5, 6, 2, 5}},
    {NeighbourFlag_Down, {1, 0, 4, 5, 1, 4}},
    {NeighbourFlag_Up, {7, 3, 2, 6, 7, 2}},
};

// Corner offsets (x, y, z) of the 8 vertices of a voxel.
constexpr s16 kCorners[8][3] = {
    {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1},
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
};

// Reads only bits 0 to 23, so the ID byte never affects colour; alpha is always opaque.
void ShadeInto(u8* out, u32 value, u32 table) {
    const u8* darken = l_darken.data() + table * 256;
    out[0] = darken[value & 0xFF];
    out[1] = darken[(value >> 8) & 0xFF];
    out[2] = darken[(value >> 16) & 0xFF];
    out[3] = 255;
}

}  // namespace

// Defined outside the anonymous namespace so it matches the header's extern declaration.
const std::array<u8, 1024> l_darken = BuildDarkenTables();

VoxelChunk::~VoxelChunk() { Free(); }

bool VoxelChunk::Setup(VoxelSpace2* owner, const Vector3D<u32>& grid_position) {
    // Releases any earlier buffers so that calling Setup again does not leak.
    Free();
    space = owner;
    size = owner->chunk_size;
    // For a 16x16x16 chunk: padded 18x18x18, plane_stride 324, cell_count 5832.
    padded_size = Vector3D<u32>(size.x + 2, size.y + 2, size.z + 2);
    grid_pos = grid_position;
    // Grid position (2, 0, 1) with size 16 gives origin (32, 0, 16).
    origin = Vector3D<u32>(grid_pos.x * size.x, grid_pos.y * size.y, grid_pos.z * size.z);
    layer_area = size.x * size.y;
    plane_stride = padded_size.x * padded_size.y;
    cell_count = plane_stride * padded_size.z;

    // Sized for the worst case (every voxel drawable, as in a checkerboard),
    // so that RebuildMesh never needs a capacity check.
    const u32 voxels = layer_area * size.z;
    // The trailing () value-initialises, so every cell starts empty with no bits.
    cells = new (std::nothrow) Voxel2[cell_count]();
    vertices = new (std::nothrow) VoxelVertex[voxels * kVerticesPerVoxel]();
    indices = new (std::nothrow) u16[voxels * kIndicesPerVoxel]();
    if (!cells || !vertices || !indices) {
        Free();
        return false;
    }
    // Runs after allocation because it writes into the cells.
    ApplyBottomRowRule();
    dirty = false;
    index_count = 0;
    vertex_count = 0;
    return true;
}

void VoxelChunk::Free() {
    delete[] cells;
    delete[] vertices;
    delete[] indices;
    cells = nullptr;
    vertices = nullptr;
    indices = nullptr;
    dirty = false;
    index_count = 0;
    vertex_count = 0;
    size = padded_size = origin = grid_pos = Vector3D<u32>();
    layer_area = plane_stride = cell_count = 0;
}

void VoxelChunk::ApplyBottomRowRule() {
    if (space)
        SimulateNeighbourCluster(space->simulated_neighbours);
}

void VoxelChunk::SimulateNeighbourCluster(u32 sides) {
    // Only chunks in grid row 0 are affected, and only when the Up bit is requested.
    if (!(sides & NeighbourFlag_Up) || grid_pos.y != 0 || !cells)
        return;
    for (u32 z = 0; z < padded_size.z; ++z) {
        // Padded row y = 1, which is local y = 0, across every padded x and z, so the bottom faces
        // of that layer stay hidden.
        Voxel2* row = cells + z * plane_stride + padded_size.x;
        for (u32 x = 0; x < padded_size.x; ++x)
            row[x].neighbours |= NeighbourFlag_Down;
    }
}

void VoxelChunk::OptimizeEdges() { ApplyBottomRowRule(); }

u8 VoxelChunk::Set(u32 value, const Vector3D<u32>& p) {
    // Because p is inside the chunk, i ± 1, i ± row and i ± plane_stride always land within the
    // padded array.
    const u32 i = CellIndex(p.x, p.y, p.z);
    Voxel2& cell = cells[i];
    if (cell.value == value)
        return 0;
    dirty = true;
    const u32 row = padded_size.x;
    // An addition sets the facing bit on each neighbour; for example, the cell at i - 1 gets
    // Right. Replacing one solid value with another sets those bits again, with no effect.
    if (value != 0) {
        cells[i - 1].neighbours |= NeighbourFlag_Right;
        cells[i + 1].neighbours |= NeighbourFlag_Left;
        cells[i - row].neighbours |= NeighbourFlag_Up;
        cells[i + row].neighbours |= NeighbourFlag_Down;
        cells[i - plane_stride].neighbours |= NeighbourFlag_Front;
        cells[i + plane_stride].neighbours |= NeighbourFlag_Back;
        cell.value = value;
        return 0;
    }
    // A false answer returns 0 with the value and the neighbour bits unchanged.
    if (space && space->report_removals && !space->OnRemoveVoxel(this, cell, p))
        return 0;
    cells[i - 1].neighbours &= static_cast<u8>(~NeighbourFlag_Right);
    cells[i + 1].neighbours &= static_cast<u8>(~NeighbourFlag_Left);
    cells[i - row].neighbours &= static_cast<u8>(~NeighbourFlag_Up);
    cells[i + row].neighbours &= static_cast<u8>(~NeighbourFlag_Down);
    cells[i - plane_stride].neighbours &= static_cast<u8>(~NeighbourFlag_Front);
    cells[i + plane_stride].neighbours &= static_cast<u8>(~NeighbourFlag_Back);
    cell.value = 0;

    // Each border is tested on its own, so that a chunk one voxel wide
    // reports both of its sides.
    u8 sides = 0;
    // With size.x = 1 and p.x = 0, both Left and Right are reported.
    if (p.x == 0)
        sides |= NeighbourFlag_Left;
    if (p.x == size.x - 1)
        sides |= NeighbourFlag_Right;
    if (p.y == 0)
        sides |= NeighbourFlag_Down;
    if (p.y == size.y - 1)
        sides |= NeighbourFlag_Up;
    if (p.z == 0)
        sides |= NeighbourFlag_Back;
    if (p.z == size.z - 1)
        sides |= NeighbourFlag_Front;
    return sides;
}

void VoxelChunk::RebuildMesh() {
    // Reset before the null check, so a freed chunk reports an empty mesh.
    dirty = false;
    index_count = 0;
    vertex_count = 0;
    if (!cells)
        return;
    u32 n = 0;
    u16* out_index = indices;
    for (u32 z = 0; z < size.z; ++z) {
        for (u32 y = 0; y < size.y; ++y) {
            // Cells are contiguous along x, so incrementing the pointer walks the row.
            const Voxel2* cell = cells + CellIndex(0, y, z);
            for (u32 x = 0; x < size.x; ++x, ++cell) {
                const u32 value = cell->value;
                if (value == 0)
                    continue;
                // hidden_faces hides a side for the whole chunk; a voxel with all five visible
                // sides covered uses no slot at all.
                const u8 m = static_cast<u8>(cell->neighbours | hidden_faces);
                if ((m & kVisibleSides) == kVisibleSides)
                    continue;

                // n counts only emitted voxels, so vertices are packed without gaps.
                VoxelVertex* v = vertices + n * kVerticesPerVoxel;
                for (u32 c = 0; c < 8; ++c) {
                    v[c].x = static_cast<s16>(x + kCorners[c][0]);
                    v[c].y = static_cast<s16>(y + kCorners[c][1]);
                    v[c].z = static_cast<s16>(z + kCorners[c][2]);
                    v[c].unused = 0;
                }
                // Corner 0 keeps the full colour as the front shade; corners 1, 6 and 7 get no
                // colour because no face takes its shade from them.
                v[0].color[0] = static_cast<u8>(value);
                v[0].color[1] = static_cast<u8>(value >> 8);
                v[0].color[2] = static_cast<u8>(value >> 16);
                v[0].color[3] = 255;
                // Table 0 is used for up (corner 2), 1 for left (3), 2 for down (4) and 3 for
                // right (5).
                ShadeInto(v[2].color, value, 0);
                ShadeInto(v[3].color, value, 1);
                ShadeInto(v[4].color, value, 2);
                ShadeInto(v[5].color, value, 3);

                // Since n < kMaxVoxelsPerChunk = 8192, base is at most 65528 and fits in u16.
                const u16 base = static_cast<u16>(n * kVerticesPerVoxel);
                for (const FacePattern& face : kFaces) {
                    if (m & face.hidden_by)
                        continue;
                    for (u8 corner : face.corners)
                        *out_index++ = static_cast<u16>(base + corner);
                }
                ++n;
            }
        }
    }
    // A single voxel showing only its front and up faces gives 12 indices and 8 vertices.
    index_count = static_cast<u32>(out_index - indices);
    vertex_count = n * kVerticesPerVoxel;
}

void VoxelChunk::OrInNeighbourClusterSide(const VoxelChunk& neighbour, u8 side) {
    // Seam copying needs matching layouts; otherwise nothing is changed.
    if (!cells || !neighbour.cells || neighbour.padded_size != padded_size)
        return;
    // With Left and size.x 16, own column 1 reads the neighbour's border column 17, whose Left bit
    // is set exactly when the neighbour's rightmost voxel is solid.
    u32 own_x = 0, their_x = 0;
    switch (side) {
    case NeighbourFlag_Left:
        own_x = 1;
        their_x = size.x + 1;
        break;
    case NeighbourFlag_Right:
        own_x = size.x;
        their_x = 0;
        break;
    case NeighbourFlag_Down:
    case NeighbourFlag_Up: {
        const u32 own_y = side == NeighbourFlag_Down ? 1 : size.y;
        const u32 their_y = side == NeighbourFlag_Down ? size.y + 1 : 0;
        // Only interior cells are visited, and only the `side` bit is replaced; the other bits are
        // kept.
        for (u32 z = 1; z <= size.z; ++z) {
            Voxel2* own = cells + z * plane_stride + own_y * padded_size.x;
            const Voxel2* theirs = neighbour.cells + z * plane_stride + their_y * padded_size.x;
            for (u32 x = 1; x <= size.x; ++x)
                own[x].neighbours = static_cast<u8>((own[x].neighbours & ~side) |
                                                    (theirs[x].neighbours & side));
        }
        return;
    }
    // Back, Front and combined values are ignored.
    default:
        return;
    }
    // The row offsets are identical in both chunks because their padded sizes match.
    for (u32 z = 1; z <= size.z; ++z) {
        for (u32 y = 1; y <= size.y; ++y) {
            const u32 row = z * plane_stride + y * padded_size.x;
            Voxel2& own = cells[row + own_x];
            const Voxel2& theirs = neighbour.cells[row + their_x];
            own.neighbours = static_cast<u8>((own.neighbours & ~side) | (theirs.neighbours & side));
        }
    }
}

void VoxelChunk::MarkNeighbourChunksAsDirty(u8 sides) {
    if (!space || sides == 0)
        return;
    struct Look {
        u8 side;
        int dx, dy, dz;
        u8 facing_back;  // the neighbour's side that looks at this chunk
    };
    static constexpr Look kLooks[6] = {
        {NeighbourFlag_Left, -1, 0, 0, NeighbourFlag_Right},
        {NeighbourFlag_Right, 1, 0, 0, NeighbourFlag_Left},
        {NeighbourFlag_Down, 0, -1, 0, NeighbourFlag_Up},
        {NeighbourFlag_Up, 0, 1, 0, NeighbourFlag_Down},
        {NeighbourFlag_Back, 0, 0, -1, NeighbourFlag_Front},
        {NeighbourFlag_Front, 0, 0, 1, NeighbourFlag_Back},
    };
    for (const Look& look : kLooks) {
        if (!(sides & look.side))
            continue;
        // A dx of -1 wraps around as u32, so at grid x 0 a very large coordinate is passed to
        // ChunkAt.
        VoxelChunk* other = space->ChunkAt(grid_pos.x + static_cast<u32>(look.dx),
                                           grid_pos.y + static_cast<u32>(look.dy),
                                           grid_pos.z + static_cast<u32>(look.dz));
        // A neighbour whose facing side is listed in hidden_faces never draws those faces, so its
        // mesh would not change.
        if (other && !(other->hidden_faces & look.facing_back))
            other->dirty = true;
    }
}

void VoxelChunk::DestroyAllVoxels() {
    if (!cells)
        return;
    if (space && space->report_removals) {
        for (u32 z = 0; z < size.z; ++z)
            for (u32 y = 0; y < size.y; ++y)
                for (u32 x = 0; x < size.x; ++x) {
                    const Voxel2& cell = cells[CellIndex(x, y, z)];
                    // Only voxels with a non-zero ID byte are reported, and the answer cannot keep
                    // a voxel.
                    if (cell.value >> 24)
                        space->OnRemoveVoxel(this, cell, Vector3D<unsigned>(x, y, z));
                }
    }
    // Zeroes the border bits too, and does not apply the bottom-row rule again.
    std::memset(static_cast<void*>(cells), 0, sizeof(Voxel2) * cell_count);
    dirty = false;
    index_count = 0;
    vertex_count = 0;
}

void VoxelChunk::DestroyAllVoxelsWithID(u8 id) {
    if (!cells)
        return;
    u8 sides = 0;
    for (u32 z = 0; z < size.z; ++z)
        for (u32 y = 0; y < size.y; ++y)
            for (u32 x = 0; x < size.x; ++x) {
                const u32 value = cells[CellIndex(x, y, z)].value;
                // The value != 0 test stops id 0 from matching empty cells; the touched sides are
                // collected so each neighbour chunk is dirtied once.
                if (value != 0 && (value >> 24) == id)
                    sides |= Set(0, Vector3D<u32>(x, y, z));
            }
    MarkNeighbourChunksAsDirty(sides);
}

void VoxelChunk::Clear() {
    if (!cells)
        return;
    std::memset(static_cast<void*>(cells), 0, sizeof(Voxel2) * cell_count);
    // Unlike DestroyAllVoxels, this applies the bottom-row rule again after zeroing.
    ApplyBottomRowRule();
    dirty = false;
    index_count = 0;
    vertex_count = 0;
}

// Sizes, space and grid position are not exchanged, so the buffers are only valid when both chunks
// share the same padded size.
void VoxelChunk::Swap(VoxelChunk& other) {
    std::swap(cells, other.cells);
    std::swap(vertices, other.vertices);
    std::swap(indices, other.indices);
    std::swap(dirty, other.dirty);
    std::swap(index_count, other.index_count);
    std::swap(vertex_count, other.vertex_count);
    std::swap(hidden_faces, other.hidden_faces);
}

}  // namespace KX
