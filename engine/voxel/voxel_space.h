// KX::VoxelSpace2 — a chunked voxel world.
//
// A space is a box of coloured unit cubes addressed with unsigned (x, y, z);
// x and y span the playfield plane and z points towards the viewer, so faces
// towards -z are never drawn. The box is cut into equal VoxelChunks whose
// meshes are rebuilt lazily (only when dirty, only when drawn, within a
// per-frame budget). Removing a voxel can be observed or vetoed through the
// removal callback. Besides the fixed voxels a space holds a bounded list of
// DynamicVoxels drawn lit as one batch.
//
// Ownership: the space owns its chunks and their buffers, the dynamic voxels
// (deleted when they die, are evicted, or the space is cleared, freed or
// destroyed), the dynamic batch buffers and a clone of the removal callback.
//
// What must stay true:
// - `size` is a whole number of chunks on every axis; chunks are stored column
//   fastest, then row, then layer.
// - The dynamic list never holds more than max_dynamic_voxels entries, and
//   its index buffer is written once by SetSize.
// - Adding a voxel never dirties a neighbour chunk; removing one dirties the
//   neighbours whose faces it uncovers (unless their hidden_faces hide them).
#pragma once

#include "engine/foundation/array.h"
#include "engine/foundation/closures.h"
#include "engine/foundation/types.h"
#include "engine/foundation/vector.h"
#include "engine/voxel/dynamic_voxel.h"
#include "engine/voxel/voxel_chunk.h"

namespace KX {

class VoxelModel;

// The removal callback: (chunk, the cell about to be emptied, its chunk-local
// position) -> true to allow the removal, false to keep the voxel.
using VoxelRemovalCallback =
    ClosureDispatcher_3R<VoxelChunk*, const Voxel2&, const Vector3D<unsigned>&, bool>;

// The owned list of dynamic voxels; its storage can be reserved up front so
// that adding never allocates during play.
class DynamicVoxelList : public Array<DynamicVoxel*, DeletePolicy_Delete> {
public:
    using Array<DynamicVoxel*, DeletePolicy_Delete>::Reserve;
};

// simulated_neighbours bit: treat the world as if solid voxels lay below
// y = 0, so the down faces of the lowest row are never drawn.
constexpr u32 kSimulateSolidBelow = NeighbourFlag_Up;
// The largest max_dynamic_voxels whose batch can be indexed with 16 bits.
constexpr u32 kMaxDynamicVoxels = 65536 / kDynamicVerticesPerVoxel;

class VoxelSpace2 {
public:
    VoxelSpace2();
    virtual ~VoxelSpace2();
    VoxelSpace2(const VoxelSpace2&) = delete;
    VoxelSpace2& operator=(const VoxelSpace2&) = delete;

    // (Re)builds the world empty: `world_size` voxels rounded up to whole
    // chunks of `chunk_size`, room for `max_dynamic_voxels` dynamic voxels.
    // Returns false, leaving the space freed (size 0), when a size is 0, when
    // a chunk would exceed kMaxVoxelsPerChunk voxels or max_dynamic_voxels
    // exceeds kMaxDynamicVoxels (their meshes could not be indexed with 16
    // bits), when the world would need more than 2^24 chunks or an extent of
    // 2^31 voxels or more, or when memory runs out.
    bool SetSize(const Vector3D<u32>& world_size, const Vector3D<u32>& chunk_size,
                 u32 max_dynamic_voxels);

    // Deletes the dynamic voxels, releases chunks and buffers, zeroes all
    // sizes. The space is unusable until the next SetSize.
    void Free();
    // Deletes the dynamic voxels (last first) and empties every chunk without
    // callbacks (bottom-row rule applied, meshes empty and clean).
    void Clear();
    // Set(0, p) for every position, layer by layer, row by row: removal
    // callbacks run and neighbour chunks are dirtied.
    void ClearBySet();

    // Stores `value` at `pos`; positions outside the world are ignored.
    // A removal may be vetoed by OnRemoveVoxel (when report_removals is set).
    void Set(u32 value, const Vector3D<u32>& pos);
    // The value at `pos`; 0 outside the world.
    u32 Get(const Vector3D<u32>& pos) const;

    // Sets every non-empty voxel of `model` at pos + offset + (x, y, z);
    // empty model voxels leave the world unchanged, outside positions are
    // dropped.
    void Blit(const VoxelModel& model, const Vector3D<u32>& pos, const Vector3D<u32>& offset);
    // Set(0, p) for every position inside the world with each coordinate in
    // [c - r, c + r]; when `spherical`, only where r^2 >= dx^2 + dy^2 + dz^2.
    // A negative radius removes nothing.
    void MakeHole(const Vector3D<int>& centre, int radius, bool spherical);

    // Empties every chunk (see VoxelChunk::DestroyAllVoxels); neighbours are
    // not dirtied.
    void DestroyAllVoxels();
    // Removes every voxel whose ID byte equals `id`, through Set (callbacks
    // run), dirtying the neighbour chunks on the touched seams.
    void DestroyAllVoxelsWithID(u8 id);

    // Index of the chunk holding `pos` (clamped to the last chunk) and the
    // position within it. Precondition: the space has chunks.
    u32 GetChunkIndexForPosition(const Vector3D<u32>& pos, Vector3D<u32>& local_pos) const;

    // A copy of the voxel values of the box from the world origin of `size`
    // voxels (each axis clamped to the world size and written back), x
    // fastest, then y, then z. `count` receives the number of non-zero
    // values. The caller owns the result and frees it with delete[]; null
    // when the clamped box is empty.
    u32* GetVoxelColorCopy(Vector3D<u32>& size, u32& count) const;

    // Moves, in every chunk row and layer, each chunk's content one chunk to
    // the left, the leftmost content wrapping to the rightmost chunk (emptied
    // when `clear`); dynamic voxels move left by one chunk width.
    void HardScrollX(bool clear);
    // Swaps chunk column k with column k + cx / 2 for k < cx / 2; when
    // `clear`, empties the columns of the second half afterwards.
    void HalfSwapX(bool clear);

    // Takes ownership of `voxel` (null is ignored). When the list is full the
    // voxel at index max/2 is deleted first (the rest keep their order). If
    // the list storage cannot grow, `voxel` is left to the caller.
    void AddDynamicVoxel(DynamicVoxel* voxel);
    // Ages every dynamic voxel by `time_step` seconds, calls its Update and
    // deletes it when its life is no longer > 0 (the last voxel moves into
    // its slot and is stepped in the same call).
    void Update(float time_step);
    // Fills the dynamic batch buffers for the current list; returns the
    // number of voxels written (the batch draws 36 indices per voxel). Done
    // by RenderDynamicVoxels; exposed so the geometry can be checked and
    // timed without a display.
    u32 BuildDynamicVertices();
    // Draws the dynamic voxels as one lit batch. With `translate` the
    // model-view matrix is pushed and moved by -camera; with `set_states` the
    // voxel render states are set before and restored after. Needs a current
    // OpenGL context.
    void RenderDynamicVoxels(const Vector3D<float>& camera, bool translate, bool set_states);

    // Draws the chunks seen from `camera` (world voxel units) at the current
    // model-view matrix. A chunk is drawn only when its right edge, moved by
    // -camera.x, lies in [0, view_size.x) (only x is culled). Dirty drawn
    // chunks are rebuilt (seams first) while rebuilds remain: at most
    // rebuild_budget - 1 per call, 0 meaning no limit (the game passes
    // 11110); a dirty chunk left over keeps its old mesh until a later call.
    // With `with_dynamic` the dynamic voxels follow. Writes
    // rendered_triangles. Needs a current OpenGL context.
    void Render(const Vector3D<float>& camera, const Vector3D<float>& view_size,
                u32 rebuild_budget, bool with_dynamic);

    // Called before a reported removal (report_removals set). Returns the
    // answer of on_remove_voxel when set, else true. `local_pos` is the
    // position within `chunk`; `voxel` lives until the removal completes.
    virtual bool OnRemoveVoxel(VoxelChunk* chunk, const Voxel2& voxel,
                               const Vector3D<unsigned>& local_pos);
    // Installs a clone of `callback` (null removes it); the previous one is
    // deleted. The caller keeps ownership of `callback`.
    void SetRemoveVoxelCallback(const VoxelRemovalCallback* callback);

    // Brings the mesh of chunk `index` up to date the way Render does: when
    // the chunk is dirty, copies the seam bits from its existing neighbours
    // (left, right, below, above) and rebuilds it. Returns true when it
    // rebuilt. Needs no display. Precondition: index < num_chunks.
    bool UpdateChunkMesh(u32 index);

    // Chunk i (precondition: i < num_chunks).
    VoxelChunk& Chunk(u32 i) { return chunks[i]; }
    const VoxelChunk& Chunk(u32 i) const { return chunks[i]; }
    // The chunk at grid column, row, layer, or null outside the grid.
    VoxelChunk* ChunkAt(u32 column, u32 row, u32 layer);

    VoxelChunk* chunks = nullptr;  // num_chunks, owned
    u32 num_chunks = 0;
    Vector3D<u32> size;             // world size in voxels, whole chunks
    Vector3D<u32> chunk_size;       // sx, sy, sz
    Vector3D<u32> chunks_per_axis;  // cx, cy, cz
    u32 chunks_per_layer = 0;       // cx * cy
    u32 voxels_per_chunk = 0;       // sx * sy * sz
    u32 rendered_triangles = 0;          // written by Render
    u32 rendered_dynamic_triangles = 0;  // written by RenderDynamicVoxels
    bool report_removals = false;   // removals go through OnRemoveVoxel
    DynamicVoxelList dynamic_voxels;
    u32 max_dynamic_voxels = 0;
    DynamicVoxelVertex* dynamic_vertices = nullptr;  // max * 8, owned
    u16* dynamic_indices = nullptr;                  // max * 36, owned, fixed
    Vector3D<float> dynamic_light_scale{1.0f, 1.0f, 1.0f};
    u32 simulated_neighbours = 0;   // kSimulateSolidBelow or 0
    u8 hidden_faces = 0;            // copied into every chunk by SetSize
    VoxelRemovalCallback* on_remove_voxel = nullptr;  // owned clone, may be null

private:
    void MarkNeighboursAfterRemoval(u32 chunk_index, const Vector3D<u32>& pos, u8 sides);
    void DeleteDynamicVoxels();
};

}  // namespace KX
