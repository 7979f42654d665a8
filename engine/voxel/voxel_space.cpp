/*
 * Splits a world into a grid of fixed-size chunks held in one array, column fastest, then row,
 * then layer, and routes each read and write by position to the owning chunk. When a chunk reports
 * affected sides for a write, neighbouring chunks on those sides are marked dirty, and
 * UpdateChunkMesh passes x and y neighbours in before rebuilding a mesh. The space also owns a
 * bounded list of dynamic voxels, aged by Update and written into fixed vertex slots by
 * BuildDynamicVertices. SetSize must succeed first; Free releases everything and zeroes every
 * extent.
 */
#include "engine/voxel/voxel_space.h"

#include <new>

#include "engine/voxel/voxel_model.h"

namespace KX {

namespace {

// Rounds up: a world 100 wide with chunks of 32 needs 4 chunks, and the world becomes 128 wide.
// The 64-bit sum keeps world + chunk - 1 from wrapping.
u64 ChunksFor(u32 world, u32 chunk) { return (u64(world) + chunk - 1) / chunk; }

// Worlds whose chunk count or rounded size does not fit the u32 fields.
constexpr u64 kMaxChunks = 1u << 24;
constexpr u64 kMaxWorldExtent = 0x7FFFFFFF;

}  // namespace

VoxelSpace2::VoxelSpace2() = default;

VoxelSpace2::~VoxelSpace2() {
    Free();
    delete on_remove_voxel;
}

bool VoxelSpace2::SetSize(const Vector3D<u32>& world_size, const Vector3D<u32>& chunk_size_,
                          u32 max_dynamic) {
    // Freeing first means any failed call leaves an empty space, on which Get, Set and the loops
    // over chunks do nothing.
    Free();
    if (world_size.x == 0 || world_size.y == 0 || world_size.z == 0 || chunk_size_.x == 0 ||
        chunk_size_.y == 0 || chunk_size_.z == 0)
        return false;
    // 64-bit product: a chunk whose corners cannot be indexed with 16 bits is
    // refused rather than drawn wrongly.
    const u64 chunk_voxels = u64(chunk_size_.x) * chunk_size_.y * chunk_size_.z;
    if (chunk_voxels > kMaxVoxelsPerChunk || max_dynamic > kMaxDynamicVoxels)
        return false;
    if (dynamic_voxels.capacity < max_dynamic &&
        !dynamic_voxels.Reserve(max_dynamic))
        return false;

    const u64 cx = ChunksFor(world_size.x, chunk_size_.x), cy = ChunksFor(world_size.y, chunk_size_.y),
              cz = ChunksFor(world_size.z, chunk_size_.z);
    // With the chunk count capped at 1 << 24 and each rounded extent under kMaxWorldExtent, the
    // u32 casts below cannot truncate.
    if (cx * cy * cz > kMaxChunks || cx * chunk_size_.x > kMaxWorldExtent ||
        cy * chunk_size_.y > kMaxWorldExtent || cz * chunk_size_.z > kMaxWorldExtent)
        return false;

    chunk_size = chunk_size_;
    voxels_per_chunk = static_cast<u32>(chunk_voxels);
    chunks_per_axis = Vector3D<u32>(static_cast<u32>(cx), static_cast<u32>(cy), static_cast<u32>(cz));
    size = Vector3D<u32>(chunks_per_axis.x * chunk_size.x, chunks_per_axis.y * chunk_size.y,
                         chunks_per_axis.z * chunk_size.z);
    chunks_per_layer = chunks_per_axis.x * chunks_per_axis.y;
    num_chunks = chunks_per_layer * chunks_per_axis.z;

    // Chunks are set up in the same column, row, layer order that ChunkAt and
    // GetChunkIndexForPosition compute, so index = layer * chunks_per_layer + row *
    // chunks_per_axis.x + column.
    chunks = new (std::nothrow) VoxelChunk[num_chunks];
    if (!chunks) {
        Free();
        return false;
    }
    u32 index = 0;
    for (u32 layer = 0; layer < chunks_per_axis.z; ++layer)
        for (u32 row = 0; row < chunks_per_axis.y; ++row)
            for (u32 column = 0; column < chunks_per_axis.x; ++column, ++index) {
                if (!chunks[index].Setup(this, Vector3D<u32>(column, row, layer))) {
                    Free();
                    return false;
                }
                chunks[index].hidden_faces = hidden_faces;
            }

    max_dynamic_voxels = max_dynamic;
    // Vertices are value-initialised and rewritten per frame by BuildDynamicVertices, whereas each
    // slot's indices never change and are written once below.
    dynamic_vertices = new (std::nothrow) DynamicVoxelVertex[max_dynamic * kDynamicVerticesPerVoxel]();
    dynamic_indices = new (std::nothrow) u16[max_dynamic * kDynamicIndicesPerVoxel];
    if (!dynamic_vertices || !dynamic_indices) {
        Free();
        return false;
    }
    for (u32 i = 0; i < max_dynamic; ++i)
        WriteDynamicVoxelIndices(i, dynamic_indices + i * kDynamicIndicesPerVoxel);
    return true;
}

void VoxelSpace2::DeleteDynamicVoxels() {
    // Last first, as the list's delete policy does; the storage is kept.
    for (u32 i = dynamic_voxels.count; i > 0; --i)
        delete dynamic_voxels[i - 1];
    dynamic_voxels.Reset();
}

void VoxelSpace2::Free() {
    DeleteDynamicVoxels();
    delete[] chunks;
    chunks = nullptr;
    delete[] dynamic_vertices;
    dynamic_vertices = nullptr;
    delete[] dynamic_indices;
    dynamic_indices = nullptr;
    num_chunks = 0;
    size = chunk_size = chunks_per_axis = Vector3D<u32>();
    chunks_per_layer = 0;
    voxels_per_chunk = 0;
    max_dynamic_voxels = 0;
}

// Unlike Free, keeps the chunk array and buffers, so the space can be refilled at the same size.
void VoxelSpace2::Clear() {
    DeleteDynamicVoxels();
    for (u32 i = 0; i < num_chunks; ++i)
        chunks[i].Clear();
}

// Goes through Set for every position, so each removal marks neighbours as an ordinary edit would,
// at one chunk lookup per voxel of the whole world.
void VoxelSpace2::ClearBySet() {
    for (u32 z = 0; z < size.z; ++z)
        for (u32 y = 0; y < size.y; ++y)
            for (u32 x = 0; x < size.x; ++x)
                Set(0, Vector3D<u32>(x, y, z));
}

u32 VoxelSpace2::GetChunkIndexForPosition(const Vector3D<u32>& pos, Vector3D<u32>& local_pos) const {
    // Example: chunks of 16 x 16 x 16 with 4 x 3 chunks per layer put position (35, 20, 5) in
    // chunk 0 * 12 + 1 * 4 + 2 = 6, at local (3, 4, 5).
    u32 index = (pos.z / chunk_size.z) * chunks_per_layer + (pos.y / chunk_size.y) * chunks_per_axis.x +
                pos.x / chunk_size.x;
    if (index >= num_chunks)
        index = num_chunks - 1;
    local_pos = Vector3D<u32>(pos.x % chunk_size.x, pos.y % chunk_size.y, pos.z % chunk_size.z);
    return index;
}

VoxelChunk* VoxelSpace2::ChunkAt(u32 column, u32 row, u32 layer) {
    if (column >= chunks_per_axis.x || row >= chunks_per_axis.y || layer >= chunks_per_axis.z)
        return nullptr;
    return &chunks[layer * chunks_per_layer + row * chunks_per_axis.x + column];
}

bool VoxelSpace2::UpdateChunkMesh(u32 index) {
    VoxelChunk& chunk = chunks[index];
    if (!chunk.dirty)
        return false;
    const Vector3D<u32>& g = chunk.grid_pos;
    // At column or row 0, g.x - 1 or g.y - 1 wraps to the largest u32 and fails ChunkAt's bound
    // check, so absent neighbours are skipped.
    if (const VoxelChunk* left = ChunkAt(g.x - 1, g.y, g.z))
        chunk.OrInNeighbourClusterSide(*left, NeighbourFlag_Left);
    if (const VoxelChunk* right = ChunkAt(g.x + 1, g.y, g.z))
        chunk.OrInNeighbourClusterSide(*right, NeighbourFlag_Right);
    if (const VoxelChunk* below = ChunkAt(g.x, g.y - 1, g.z))
        chunk.OrInNeighbourClusterSide(*below, NeighbourFlag_Down);
    if (const VoxelChunk* above = ChunkAt(g.x, g.y + 1, g.z))
        chunk.OrInNeighbourClusterSide(*above, NeighbourFlag_Up);
    chunk.RebuildMesh();
    return true;
}

void VoxelSpace2::Set(u32 value, const Vector3D<u32>& pos) {
    if (pos.x >= size.x || pos.y >= size.y || pos.z >= size.z)
        return;
    Vector3D<u32> local;
    const u32 index = GetChunkIndexForPosition(pos, local);
    const u8 sides = chunks[index].Set(value, local);
    if (sides)
        MarkNeighboursAfterRemoval(index, pos, sides);
}

void VoxelSpace2::MarkNeighboursAfterRemoval(u32 index, const Vector3D<u32>& pos, u8 sides) {
    // At most one neighbour per axis; a neighbour whose own hidden_faces hide
    // the faces looking back at this chunk has nothing to redraw.
    auto mark = [this](u32 other, u8 facing_back) {
        if (!(chunks[other].hidden_faces & facing_back))
            chunks[other].dirty = true;
    };
    // Each branch tests the world edge, not the chunk edge, and of each opposite pair only the
    // first flagged side is marked, even when both bits are set.
    if ((sides & NeighbourFlag_Left) && pos.x > 0)
        mark(index - 1, NeighbourFlag_Right);
    else if ((sides & NeighbourFlag_Right) && pos.x < size.x - 1)
        mark(index + 1, NeighbourFlag_Left);
    if ((sides & NeighbourFlag_Down) && pos.y > 0)
        mark(index - chunks_per_axis.x, NeighbourFlag_Up);
    else if ((sides & NeighbourFlag_Up) && pos.y < size.y - 1)
        mark(index + chunks_per_axis.x, NeighbourFlag_Down);
    if ((sides & NeighbourFlag_Back) && pos.z > 0)
        mark(index - chunks_per_layer, NeighbourFlag_Front);
    else if ((sides & NeighbourFlag_Front) && pos.z < size.z - 1)
        mark(index + chunks_per_layer, NeighbourFlag_Back);
}

u32 VoxelSpace2::Get(const Vector3D<u32>& pos) const {
    if (pos.x >= size.x || pos.y >= size.y || pos.z >= size.z)
        return 0;
    Vector3D<u32> local;
    const u32 index = GetChunkIndexForPosition(pos, local);
    return chunks[index].Get(local);
}

void VoxelSpace2::Blit(const VoxelModel& model, const Vector3D<u32>& pos, const Vector3D<u32>& offset) {
    if (!model.data)
        return;
    // pos + offset is unsigned, so parts of a model beyond the world, or wrapped below 0, are
    // dropped by Set's bound check.
    const Vector3D<u32> base = pos + offset;
    const u32* value = model.data;
    // The loops follow the model's storage order, x fastest, so value advances one element per
    // position. Zero values are skipped, so a model's empty voxels leave the world as it was.
    for (u32 z = 0; z < model.size.z; ++z)
        for (u32 y = 0; y < model.size.y; ++y)
            for (u32 x = 0; x < model.size.x; ++x, ++value)
                if (*value != 0)
                    Set(*value, Vector3D<u32>(base.x + x, base.y + y, base.z + z));
}

void VoxelSpace2::MakeHole(const Vector3D<int>& c, int r, bool spherical) {
    if (r < 0 || num_chunks == 0)
        return;
    // Clip the cube to the world first, so that a large radius costs only the
    // positions that exist; 64-bit arithmetic keeps c +- r from overflowing.
    auto low = [r](int centre) {
        const long long bottom = static_cast<long long>(centre) - r;
        return bottom < 0 ? 0 : bottom;
    };
    auto high = [r](int centre, u32 extent) {
        const long long top = static_cast<long long>(centre) + r;
        return top >= static_cast<long long>(extent) ? static_cast<long long>(extent) - 1 : top;
    };
    const long long r2 = static_cast<long long>(r) * r;
    const long long hx = high(c.x, size.x), hy = high(c.y, size.y), hz = high(c.z, size.z);
    // As Set(0, position) in z, y, x order, with the chunk row found once
    // per (y, z) and empty positions (where Set changes nothing) skipped:
    // holes are mostly made in open space.
    for (long long z = low(c.z); z <= hz; ++z)
        for (long long y = low(c.y); y <= hy; ++y) {
            const u32 uy = static_cast<u32>(y), uz = static_cast<u32>(z);
            const u32 row_index = (uz / chunk_size.z) * chunks_per_layer + (uy / chunk_size.y) * chunks_per_axis.x;
            for (long long x = low(c.x); x <= hx; ++x) {
                if (spherical) {
                    const long long dx = x - c.x, dy = y - c.y, dz = z - c.z;
                    // Example: radius 3 gives r2 = 9; offset (2, 2, 1) sums to 4 + 4 + 1 = 9 and
                    // is kept, while (2, 2, 2) sums to 12 and is skipped.
                    if (dx * dx + dy * dy + dz * dz > r2)
                        continue;
                }
                const u32 ux = static_cast<u32>(x);
                u32 index = row_index + ux / chunk_size.x;
                if (index >= num_chunks)
                    index = num_chunks - 1;
                const Vector3D<u32> local(ux % chunk_size.x, uy % chunk_size.y, uz % chunk_size.z);
                VoxelChunk& chunk = chunks[index];
                if (chunk.Get(local) == 0)
                    continue;
                const u8 sides = chunk.Set(0, local);
                if (sides)
                    MarkNeighboursAfterRemoval(index, Vector3D<u32>(ux, uy, uz), sides);
            }
        }
}

void VoxelSpace2::DestroyAllVoxels() {
    for (u32 i = 0; i < num_chunks; ++i)
        chunks[i].DestroyAllVoxels();
}

void VoxelSpace2::DestroyAllVoxelsWithID(u8 id) {
    for (u32 i = 0; i < num_chunks; ++i)
        chunks[i].DestroyAllVoxelsWithID(id);
}

// The box is clamped in place, so the caller sees the size actually copied, and count receives the
// number of non-zero values. The caller owns the result, freed with delete[]; an empty box or
// failed allocation returns nullptr with count 0.
u32* VoxelSpace2::GetVoxelColorCopy(Vector3D<u32>& box, u32& count) const {
    count = 0;
    if (box.x > size.x)
        box.x = size.x;
    if (box.y > size.y)
        box.y = size.y;
    if (box.z > size.z)
        box.z = size.z;
    const u64 total = u64(box.x) * box.y * box.z;
    if (total == 0)
        return nullptr;
    u32* copy = new (std::nothrow) u32[total];
    if (!copy)
        return nullptr;
    u32* out = copy;
    for (u32 z = 0; z < box.z; ++z)
        for (u32 y = 0; y < box.y; ++y)
            for (u32 x = 0; x < box.x; ++x) {
                const u32 value = Get(Vector3D<u32>(x, y, z));
                *out++ = value;
                if (value)
                    ++count;
            }
    return copy;
}

void VoxelSpace2::HardScrollX(bool clear) {
    const u32 cx = chunks_per_axis.x;
    if (cx == 0)
        return;
    for (u32 layer = 0; layer < chunks_per_axis.z; ++layer)
        for (u32 row = 0; row < chunks_per_axis.y; ++row) {
            VoxelChunk* line = ChunkAt(0, row, layer);
            // Successive swaps rotate the row left by one chunk.
            for (u32 column = 0; column + 1 < cx; ++column)
                line[column].Swap(line[column + 1]);
            if (clear)
                line[cx - 1].Clear();
        }
    // Dynamic voxels move left by one chunk width to stay over the content that moved with them.
    const float shift = static_cast<float>(chunk_size.x);
    for (DynamicVoxel* voxel : dynamic_voxels)
        voxel->pos.x -= shift;
}

void VoxelSpace2::HalfSwapX(bool clear) {
    // Example with 5 columns: half is 2, so columns 0 and 1 swap with 2 and 3, column 4 is left
    // alone, and with clear the right-hand pair is emptied.
    const u32 half = chunks_per_axis.x / 2;
    for (u32 layer = 0; layer < chunks_per_axis.z; ++layer)
        for (u32 row = 0; row < chunks_per_axis.y; ++row) {
            VoxelChunk* line = ChunkAt(0, row, layer);
            for (u32 k = 0; k < half; ++k) {
                line[k].Swap(line[k + half]);
                if (clear)
                    line[k + half].Clear();
            }
        }
}

bool VoxelSpace2::OnRemoveVoxel(VoxelChunk* chunk, const Voxel2& voxel, const Vector3D<unsigned>& local_pos) {
    if (on_remove_voxel)
        return (*on_remove_voxel)(chunk, voxel, local_pos);
    return true;
}

void VoxelSpace2::SetRemoveVoxelCallback(const VoxelRemovalCallback* callback) {
    // Cloned before the old one is deleted, so passing the current callback back in still works;
    // the space owns its copy, and nullptr removes the callback.
    VoxelRemovalCallback* copy = callback ? callback->Clone() : nullptr;
    delete on_remove_voxel;
    on_remove_voxel = copy;
}

void VoxelSpace2::AddDynamicVoxel(DynamicVoxel* voxel) {
    if (!voxel)
        return;
    // A full list loses the voxel in the middle slot to make room. Example: with max 10 and count
    // 10, index 5 is deleted before the new voxel is appended.
    if (dynamic_voxels.count >= max_dynamic_voxels && dynamic_voxels.count > 0) {
        const u32 middle = max_dynamic_voxels / 2 < dynamic_voxels.count ? max_dynamic_voxels / 2
                                                                          : dynamic_voxels.count - 1;
        delete dynamic_voxels[middle];
        dynamic_voxels.RemoveAt(middle);
    }
    dynamic_voxels.Add(voxel);
}

void VoxelSpace2::Update(float time_step) {
    // The static anim_factor is set before any Update call, so each voxel's Update sees this
    // frame's step.
    DynamicVoxel::anim_factor = time_step;
    for (u32 i = 0; i < dynamic_voxels.count;) {
        DynamicVoxel* voxel = dynamic_voxels[i];
        voxel->life -= time_step;
        voxel->Update();
        // Example: a voxel with life 0.05 and step 0.1 reaches -0.05 and is deleted after its
        // final Update.
        if (voxel->life > 0.0f) {
            ++i;
            continue;
        }
        delete voxel;
        // The last voxel takes the slot and is examined there next.
        dynamic_voxels.RemoveAtSwap(i);
    }
}

u32 VoxelSpace2::BuildDynamicVertices() {
    // Capped at max_dynamic_voxels because dynamic_vertices holds exactly that many slots; voxels
    // beyond the cap are neither built nor drawn.
    const u32 count = dynamic_voxels.count < max_dynamic_voxels ? dynamic_voxels.count : max_dynamic_voxels;
    for (u32 i = 0; i < count; ++i)
        WriteDynamicVoxelVertices(*dynamic_voxels[i], dynamic_light_scale,
                                  dynamic_vertices + i * kDynamicVerticesPerVoxel);
    return count;
}

}  // namespace KX
