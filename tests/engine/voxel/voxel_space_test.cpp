// Voxel world state in, state out: sizing, storing, neighbour dirtying,
// removal callbacks, bulk removal, holes, copies and chunk scrolling.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/voxel/voxel_model.h"
#include "engine/voxel/voxel_space.h"

namespace {

using KX::u32;
using KX::u8;
using V3 = KX::Vector3D<KX::u32>;

// Records every removal offered to the space and answers with `allow`.
struct RemovalLog {
    // One logged offer: the chunk asked about, the voxel value at the time of the call, and the
    // chunk-local position.
    struct Entry {
        KX::VoxelChunk* chunk;
        u32 value;
        V3 local;
    };
    std::vector<Entry> entries;
    // Returned to the space as the verdict on each removal; false makes the space keep the voxel.
    bool allow = true;

    // Logs every offer before answering, so vetoed removals are recorded too.
    bool OnRemove(KX::VoxelChunk* chunk, const KX::Voxel2& voxel, const KX::Vector3D<unsigned>& local) {
        entries.push_back({chunk, voxel.value, local});
        return allow;
    }
    // Installing the callback alone is not enough: report_removals must also be true, otherwise
    // Set removes without asking (see the end of VetoedRemovalKeepsVoxelAndBits).
    void InstallOn(KX::VoxelSpace2& space) {
        KX::ClosureDispMethod_3R<RemovalLog, KX::VoxelChunk*, const KX::Voxel2&,
                                 const KX::Vector3D<unsigned>&, bool>
            closure(this, &RemovalLog::OnRemove);
        space.SetRemoveVoxelCallback(&closure);
        space.report_removals = true;
    }
};

// The game's brick world: 78 x 78 x 2 voxels in 18 x 9 x 2 chunks.
class BrickWorld : public testing::Test {
protected:
    // The 4096 is the dynamic voxel limit, whose rounded-up capacity is checked below.
    void SetUp() override { ASSERT_TRUE(space.SetSize(V3(78, 78, 2), V3(18, 9, 2), 4096)); }
    // Rebuilding clears every dirty flag, so a test can check afterwards exactly which chunks a
    // later Set dirties.
    void RebuildAll() {
        for (u32 i = 0; i < space.num_chunks; ++i)
            space.UpdateChunkMesh(i);
    }
    KX::VoxelSpace2 space;
};

TEST_F(BrickWorld, SizeIsRoundedUpToWholeChunks) {
    // Each axis rounds up to whole chunks: 78 becomes 5 * 18 = 90, 78 becomes 9 * 9 = 81, and z
    // stays 2.
    EXPECT_EQ(space.size, V3(90, 81, 2));
    EXPECT_EQ(space.chunks_per_axis, V3(5, 9, 1));
    EXPECT_EQ(space.num_chunks, 45u);
    EXPECT_EQ(space.chunks_per_layer, 45u);
    // 18 * 9 * 2 = 324 voxels per chunk.
    EXPECT_EQ(space.voxels_per_chunk, 324u);
    EXPECT_EQ(space.max_dynamic_voxels, 4096u);
    EXPECT_EQ(space.dynamic_voxels.capacity, 4128u);  // (4096 & ~31) + 32
    // Chunks column fastest, each knowing its grid position and origin.
    const KX::VoxelChunk& c = space.Chunk(2 * 5 + 3);
    EXPECT_EQ(c.grid_pos, V3(3, 2, 0));
    EXPECT_EQ(c.origin, V3(54, 18, 0));
    // Padding adds one border cell on every side: 18 + 2, 9 + 2 and 2 + 2, which gives 880 cells.
    EXPECT_EQ(c.padded_size, V3(20, 11, 4));
    EXPECT_EQ(c.cell_count, 20u * 11u * 4u);
    for (u32 i = 0; i < space.num_chunks; ++i) {
        EXPECT_FALSE(space.Chunk(i).dirty);
        EXPECT_EQ(space.Chunk(i).index_count, 0u);
    }
}

TEST_F(BrickWorld, SetAndGetAddressTheRightChunkAndIgnoreOutsidePositions) {
    // (40, 20, 1) is in column 40 / 18 = 2 and row 20 / 9 = 2, so chunk 12. Its local position is
    // (40 - 36, 20 - 18, 1) = (4, 2, 1).
    space.Set(0x01ABCDEF, V3(40, 20, 1));
    EXPECT_EQ(space.Get(V3(40, 20, 1)), 0x01ABCDEFu);
    V3 local;
    const u32 index = space.GetChunkIndexForPosition(V3(40, 20, 1), local);
    EXPECT_EQ(index, 2u * 5u + 2u);
    EXPECT_EQ(local, V3(4, 2, 1));
    EXPECT_EQ(space.Chunk(index).Get(local), 0x01ABCDEFu);

    // These positions are x = 90, y = 81 and z = 2, each just past the rounded size, plus an x
    // that wraps to 4294967295. Set ignores all of them and Get answers 0. Only chunk 12, from the
    // first Set, ends up dirty.
    const V3 outside[] = {V3(90, 0, 0), V3(0, 81, 0), V3(0, 0, 2), V3(0u - 1u, 5, 0)};
    for (const V3& p : outside) {
        space.Set(0xFFFFFFFF, p);
        EXPECT_EQ(space.Get(p), 0u);
    }
    for (u32 i = 0; i < space.num_chunks; ++i)
        EXPECT_EQ(space.Chunk(i).dirty, i == index) << "chunk " << i;
}

// Only a real change dirties a chunk: writing the stored value again, or 0 over an empty cell,
// leaves the flag alone. A one-bit colour change does dirty it.
TEST_F(BrickWorld, SettingTheSameValueKeepsTheChunkClean) {
    space.Set(0xFF00FF00, V3(1, 1, 0));
    RebuildAll();
    ASSERT_FALSE(space.Chunk(0).dirty);
    space.Set(0xFF00FF00, V3(1, 1, 0));
    space.Set(0, V3(5, 5, 0));  // removing nothing is also no change
    EXPECT_FALSE(space.Chunk(0).dirty);
    space.Set(0xFF00FF01, V3(1, 1, 0));
    EXPECT_TRUE(space.Chunk(0).dirty);
}

// Each cell's neighbours byte marks which of its sides has a solid voxel. The byte uses 0x01 back,
// 0x02 left, 0x04 right, 0x08 down, 0x10 up and 0x20 front. So the voxel left of p learns its
// right side (0x04) is covered, and so on.
TEST_F(BrickWorld, NeighbourBitsFollowAdditionsAndRemovals) {
    const V3 p(4, 4, 0);
    space.Set(0xFF000001, p);
    const KX::VoxelChunk& chunk = space.Chunk(0);
    struct Around {
        V3 at;
        u8 bit;
    };
    const Around around[] = {{V3(3, 4, 0), 0x04}, {V3(5, 4, 0), 0x02}, {V3(4, 3, 0), 0x10},
                             {V3(4, 5, 0), 0x08}, {V3(4, 4, 1), 0x01}};
    for (const Around& a : around)
        EXPECT_EQ(chunk.cells[chunk.CellIndex(a.at.x, a.at.y, a.at.z)].neighbours, a.bit);
    // The cell behind (z = -1) is a border cell; it learns its front is solid.
    EXPECT_EQ(chunk.cells[chunk.CellIndex(4, 4, 0) - chunk.plane_stride].neighbours, 0x20);
    // Removing the only voxel must clear every bit in all 880 cells, including the border cells.
    space.Set(0, p);
    for (u32 i = 0; i < chunk.cell_count; ++i)
        EXPECT_EQ(chunk.cells[i].neighbours, 0) << "cell " << i;
}

// Removing a voxel on a chunk edge dirties the chunk across that edge, unless that chunk's
// hidden_faces includes the side facing the seam. All four positions are in chunk 6 (column 1, row
// 1). Its left neighbour is chunk 5 and its upper neighbour is chunk 11. The exception is (17, 10,
// 0), which is in chunk 5 with chunk 6 on its right. For (20, 9, 0), local y is 0, so the chunk
// below it, chunk 1, is the one touched.
TEST_F(BrickWorld, RemovalAtAChunkEdgeDirtiesTheNeighbourUnlessItHidesThatSide) {
    struct Case {
        const char* name;
        V3 pos;          // removed voxel
        u32 neighbour;   // chunk expected to be touched
        u8 neighbour_hidden;
        bool dirtied;
    };
    const Case cases[] = {
        {"left seam", V3(18, 10, 0), 5, 0, true},
        {"left seam, neighbour hides its right side", V3(18, 10, 0), 5, 0x04, false},
        {"left seam, neighbour hides another side", V3(18, 10, 0), 5, 0x02, true},
        {"right seam", V3(17, 10, 0), 6, 0, true},
        {"right seam, neighbour hides its left side", V3(17, 10, 0), 6, 0x02, false},
        {"lower seam", V3(20, 9, 0), 1, 0, true},
        {"lower seam, neighbour hides its up side", V3(20, 9, 0), 1, 0x10, false},
        {"upper seam", V3(20, 17, 1), 11, 0, true},
        {"upper seam, neighbour hides its down side", V3(20, 17, 1), 11, 0x08, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calling SetSize again at the same size gives each case an empty world, so flags from the
        // previous case do not carry over.
        ASSERT_TRUE(space.SetSize(V3(78, 78, 2), V3(18, 9, 2), 16));
        space.Set(0xFF123456, c.pos);
        RebuildAll();
        space.Chunk(c.neighbour).hidden_faces = c.neighbour_hidden;
        space.Set(0xFF123457, c.pos);  // changing a colour is no removal
        EXPECT_FALSE(space.Chunk(c.neighbour).dirty);
        RebuildAll();
        space.Set(0, c.pos);
        EXPECT_EQ(space.Chunk(c.neighbour).dirty, c.dirtied);
        u32 dirty = 0;
        for (u32 i = 0; i < space.num_chunks; ++i)
            dirty += space.Chunk(i).dirty;
        // The removed voxel's own chunk is always dirty, so the total is 1, or 2 when the
        // neighbour is dirtied too.
        EXPECT_EQ(dirty, c.dirtied ? 2u : 1u);
    }
}

// (17, 8, 0) is the top-right corner cell of chunk 0. Adding a voxel only covers faces, so no
// neighbouring chunk needs a rebuild.
TEST_F(BrickWorld, AdditionsNeverDirtyNeighbourChunks) {
    space.Set(0xFF000001, V3(17, 8, 0));  // corner of chunk 0
    for (u32 i = 1; i < space.num_chunks; ++i)
        EXPECT_FALSE(space.Chunk(i).dirty) << "chunk " << i;
}

TEST_F(BrickWorld, VetoedRemovalKeepsVoxelAndBits) {
    RemovalLog log;
    log.InstallOn(space);
    log.allow = false;
    // p has chunk-local position (0, 1, 0), on the seam with chunk 5.
    const V3 p(18, 10, 0);  // left edge of chunk 6
    space.Set(0xFF0000AA, p);
    // (19, 10, 0) is local (1, 1, 0), right next to p. Its left bit (0x02) shows whether p still
    // counts as solid.
    space.Set(0xFF0000BB, V3(19, 10, 0));
    RebuildAll();

    space.Set(0, p);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].chunk, &space.Chunk(6));
    EXPECT_EQ(log.entries[0].value, 0xFF0000AAu);
    EXPECT_EQ(log.entries[0].local, V3(0, 1, 0));
    EXPECT_EQ(space.Get(p), 0xFF0000AAu);
    const KX::VoxelChunk& chunk = space.Chunk(6);
    // The veto leaves p in place, so its right-hand neighbour still has its left side marked
    // solid.
    EXPECT_EQ(chunk.cells[chunk.CellIndex(1, 1, 0)].neighbours, 0x02);
    EXPECT_TRUE(chunk.dirty);             // marked before the callback answered
    EXPECT_FALSE(space.Chunk(5).dirty);   // nothing was uncovered

    log.allow = true;
    // Once the removal is allowed, the voxel goes, the neighbour's bit is cleared, and chunk 5 is
    // dirtied because p was on its seam.
    space.Set(0, p);
    EXPECT_EQ(space.Get(p), 0u);
    EXPECT_EQ(chunk.cells[chunk.CellIndex(1, 1, 0)].neighbours, 0);
    EXPECT_TRUE(space.Chunk(5).dirty);

    // Switched off, removals are not reported.
    space.report_removals = false;
    // With reporting off, this removal does not reach the log, so the count stays at the two
    // earlier entries.
    space.Set(0, V3(19, 10, 0));
    EXPECT_EQ(log.entries.size(), 2u);
}

// The ID is the value's top byte. Brick 7 covers x 15 to 20 and y 3 to 5 at z = 0, which is 6 * 3
// = 18 voxels. Columns 15 to 17 fall in chunk 0 and columns 18 to 20 in chunk 1.
TEST_F(BrickWorld, DestroyAllVoxelsWithIDRemovesThroughTheCallback) {
    RemovalLog log;
    log.InstallOn(space);
    // Brick 7 straddles the seam between chunks 0 and 1; brick 8 stays.
    for (u32 x = 15; x < 21; ++x)
        for (u32 y = 3; y < 6; ++y) {
            // The low byte holds x, so every stored value is distinct.
            space.Set(0x07000000u | x, V3(x, y, 0));
            space.Set(0x08000000u | x, V3(x, y, 1));
        }
    RebuildAll();
    space.DestroyAllVoxelsWithID(7);
    EXPECT_EQ(log.entries.size(), 18u);
    for (const auto& e : log.entries)
        EXPECT_EQ(e.value >> 24, 7u);
    for (u32 x = 15; x < 21; ++x)
        for (u32 y = 3; y < 6; ++y) {
            EXPECT_EQ(space.Get(V3(x, y, 0)), 0u);
            EXPECT_EQ(space.Get(V3(x, y, 1)), 0x08000000u | x);
        }
    EXPECT_TRUE(space.Chunk(0).dirty);
    EXPECT_TRUE(space.Chunk(1).dirty);
    EXPECT_FALSE(space.Chunk(2).dirty);
}

// Only voxels with a nonzero ID are reported; the ID 0 voxel disappears without a callback.
// Entries come in chunk order, so chunk 0's voxel is logged before chunk 6's. Afterwards every
// chunk is clean with an empty mesh.
TEST_F(BrickWorld, DestroyAllVoxelsReportsChunkLocalPositionsAndLeavesCleanChunks) {
    RemovalLog log;
    log.InstallOn(space);
    space.Set(0x05FF0000, V3(20, 10, 1));  // chunk 6, local (2, 1, 1)
    space.Set(0x00FF0000, V3(21, 10, 1));  // ID 0: removed silently
    space.Set(0x05FF0000, V3(0, 0, 0));
    space.DestroyAllVoxels();
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].local, V3(0, 0, 0));
    EXPECT_EQ(log.entries[1].chunk, &space.Chunk(6));
    EXPECT_EQ(log.entries[1].local, V3(2, 1, 1));
    for (u32 i = 0; i < space.num_chunks; ++i) {
        EXPECT_FALSE(space.Chunk(i).dirty);
        EXPECT_EQ(space.Chunk(i).index_count, 0u);
    }
    EXPECT_EQ(space.Get(V3(21, 10, 1)), 0u);
}

// Removed counts are clipped to the 90 x 81 x 2 world. The cube of radius 1 at z = 1 spans z 0 to
// 2, of which only 0 and 1 exist, so 3 * 3 * 2 = 18. The sphere keeps the centre, its four
// in-plane neighbours and the voxel at z = 0, giving 6. With centre x = -3 and radius 3, only
// column x = 0 remains, with 7 rows and 2 layers, so 14.
TEST_F(BrickWorld, MakeHoleRemovesTheCubeOrTheBallInsideTheWorld) {
    struct Case {
        const char* name;
        KX::Vector3D<int> centre;
        int radius;
        bool spherical;
        u32 removed;
    };
    const Case cases[] = {
        {"radius 0", {40, 40, 0}, 0, false, 1},
        {"radius 0 spherical", {40, 40, 0}, 0, true, 1},
        {"cube radius 1 (z clipped to the world)", {40, 40, 1}, 1, false, 3 * 3 * 2},
        {"sphere radius 1", {40, 40, 1}, 1, true, 1 + 4 + 1},
        {"corner of the world", {0, 0, 0}, 2, false, 3 * 3 * 2},
        {"centre outside", {-3, 40, 0}, 3, false, 1 * 7 * 2},
        {"negative radius", {40, 40, 0}, -1, false, 0},
        {"extreme centre and radius", {INT_MAX, INT_MIN, 0}, 1000, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case refills the whole world after Clear, so the counts do not depend on earlier
        // holes.
        space.Clear();
        for (u32 z = 0; z < 2; ++z)
            for (u32 y = 0; y < 81; ++y)
                for (u32 x = 0; x < 90; ++x)
                    space.Set(0xFF101010, V3(x, y, z));
        space.MakeHole(c.centre, c.radius, c.spherical);
        u32 left = 0;
        for (u32 z = 0; z < 2; ++z)
            for (u32 y = 0; y < 81; ++y)
                for (u32 x = 0; x < 90; ++x)
                    left += space.Get(V3(x, y, z)) != 0;
        // 90 * 81 * 2 = 14580 cells, minus the cells still solid.
        EXPECT_EQ(90u * 81u * 2u - left, c.removed);
        if (c.radius == 0) {
            EXPECT_EQ(space.Get(V3(40, 40, 0)), 0u);
        }
    }
}

// Blit writes only the model's nonzero voxels. The model is 3 x 2 x 1, so placed at (10, 10, 0),
// model voxel (2, 1, 0) lands at (12, 11, 0).
TEST_F(BrickWorld, BlitCopiesSolidModelVoxelsOnly) {
    KX::VoxelModel model;
    ASSERT_TRUE(model.SetSize(V3(3, 2, 1)));
    model.Fill(0);
    model.Set(0, 0, 0, 0xFF0000FF);
    model.Set(2, 1, 0, 0xFF00FF00);
    space.Set(0x11111111, V3(11, 10, 0));  // under an empty model voxel: kept
    space.Blit(model, V3(10, 10, 0), V3(0, 0, 0));
    EXPECT_EQ(space.Get(V3(10, 10, 0)), 0xFF0000FFu);
    EXPECT_EQ(space.Get(V3(11, 10, 0)), 0x11111111u);
    EXPECT_EQ(space.Get(V3(12, 11, 0)), 0xFF00FF00u);
    // Partly outside: the rest is dropped.
    space.Blit(model, V3(88, 80, 1), V3(0, 0, 0));
    EXPECT_EQ(space.Get(V3(88, 80, 1)), 0xFF0000FFu);
    // Offset adds to the position.
    space.Blit(model, V3(1, 1, 0), V3(2, 3, 1));
    EXPECT_EQ(space.Get(V3(3, 4, 1)), 0xFF0000FFu);
}

// Clear wipes voxels and dynamic voxels without asking the callback and leaves chunks clean.
// ClearBySet removes through Set, so each solid voxel is offered, and seam neighbours get dirtied.
TEST_F(BrickWorld, ClearAndClearBySet) {
    RemovalLog log;
    log.InstallOn(space);
    space.Set(0xFF000001, V3(18, 0, 0));
    space.Set(0xFF000002, V3(3, 3, 1));
    space.AddDynamicVoxel(new KX::DynamicVoxel());
    space.Clear();
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(space.dynamic_voxels.count, 0u);
    EXPECT_EQ(space.Get(V3(18, 0, 0)), 0u);
    EXPECT_FALSE(space.Chunk(1).dirty);

    space.Set(0xFF000001, V3(18, 0, 0));
    space.Set(0xFF000002, V3(3, 3, 1));
    RebuildAll();
    space.ClearBySet();
    ASSERT_EQ(log.entries.size(), 2u);
    // Layer by layer: z = 0 first.
    EXPECT_EQ(log.entries[0].value, 0xFF000001u);
    EXPECT_EQ(space.Get(V3(3, 3, 1)), 0u);
    EXPECT_TRUE(space.Chunk(0).dirty);  // left neighbour of the removed x = 18
}

// With kSimulateSolidBelow, bottom-row cells of the lowest chunk row get the down bit 0x08. In an
// 8 x 8 world of 4 x 4 chunks, that means chunks 0 and 1 but not chunk 2. Clear keeps the bit,
// DestroyAllVoxels drops it, and OptimizeEdges sets it again.
TEST(VoxelSpaceBottomRow, ClearKeepsTheSimulatedFloorAndDestroyAllVoxelsDropsIt) {
    KX::VoxelSpace2 space;
    space.simulated_neighbours = KX::kSimulateSolidBelow;
    ASSERT_TRUE(space.SetSize(V3(8, 8, 2), V3(4, 4, 2), 0));
    auto floor_bit = [&](u32 chunk) {
        const KX::VoxelChunk& c = space.Chunk(chunk);
        return c.cells[c.CellIndex(1, 0, 0)].neighbours & 0x08;
    };
    EXPECT_TRUE(floor_bit(0));
    EXPECT_TRUE(floor_bit(1));
    EXPECT_FALSE(floor_bit(2));  // second chunk row
    space.Clear();
    EXPECT_TRUE(floor_bit(0));
    space.DestroyAllVoxels();
    EXPECT_FALSE(floor_bit(0));
    space.Chunk(0).OptimizeEdges();
    EXPECT_TRUE(floor_bit(0));
}

// The box is clamped to the world size, and count receives the number of nonzero voxels inside it.
// A box with zero width returns nullptr. Otherwise the caller receives a new[] array that it frees
// with delete[].
TEST_F(BrickWorld, GetVoxelColorCopyClampsAndCounts) {
    space.Set(0xFF000001, V3(0, 0, 0));
    space.Set(0xFF000002, V3(89, 80, 1));
    space.Set(0xFF000003, V3(1, 0, 0));
    struct Case {
        V3 asked;
        V3 clamped;
        u32 solid;
    };
    const Case cases[] = {
        {V3(1000, 1000, 1000), V3(90, 81, 2), 3},
        {V3(2, 1, 1), V3(2, 1, 1), 2},
        {V3(0, 5, 5), V3(0, 5, 2), 0},
    };
    for (const Case& c : cases) {
        V3 box = c.asked;
        // Starting from 99 shows that count is written even when no copy is returned.
        u32 count = 99;
        u32* copy = space.GetVoxelColorCopy(box, count);
        EXPECT_EQ(box, c.clamped);
        EXPECT_EQ(count, c.solid);
        if (c.clamped.x == 0) {
            EXPECT_EQ(copy, nullptr);
            continue;
        }
        ASSERT_NE(copy, nullptr);
        // The copy runs x fastest, so entry 1 is (1, 0, 0).
        EXPECT_EQ(copy[0], 0xFF000001u);
        EXPECT_EQ(copy[1], 0xFF000003u);
        if (box == V3(90, 81, 2)) {
            // Stepping x, then y, then z, the last entry 90 * 81 * 2 - 1 is (89, 80, 1).
            EXPECT_EQ(copy[90 * 81 * 2 - 1], 0xFF000002u);
        }
        delete[] copy;
    }
}

// The world is 12 wide in 4-wide chunks, so there are three chunk columns. Contents move left by
// one column (4 voxels), and the old first column either wraps to the right or, with clear, comes
// back empty. The dynamic voxel moves by the same 4, from x 10 to 6. Chunk slots keep their grid
// positions.
TEST(VoxelSpaceScrolling, HardScrollXRotatesChunkColumnsLeft) {
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "clear" : "wrap");
        KX::VoxelSpace2 space;
        ASSERT_TRUE(space.SetSize(V3(12, 4, 1), V3(4, 4, 1), 4));
        space.Set(0xFF000001, V3(1, 1, 0));  // column 0
        space.Set(0xFF000002, V3(5, 1, 0));  // column 1
        space.Set(0xFF000003, V3(9, 1, 0));  // column 2
        auto* voxel = new KX::DynamicVoxel();
        voxel->pos = KX::Vector3D<float>(10.0f, 1.0f, 1.0f);
        space.AddDynamicVoxel(voxel);
        space.HardScrollX(clear);
        EXPECT_EQ(space.Get(V3(1, 1, 0)), 0xFF000002u);
        EXPECT_EQ(space.Get(V3(5, 1, 0)), 0xFF000003u);
        EXPECT_EQ(space.Get(V3(9, 1, 0)), clear ? 0u : 0xFF000001u);
        EXPECT_FLOAT_EQ(voxel->pos.x, 6.0f);
        EXPECT_EQ(space.Chunk(2).grid_pos, V3(2, 0, 0));
    }
}

// Four 4-wide columns: columns 2 and 3 move to 0 and 1. Columns 0 and 1 move to 2 and 3, or are
// emptied when clear is set.
TEST(VoxelSpaceScrolling, HalfSwapXSwapsTheHalves) {
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "clear" : "swap");
        KX::VoxelSpace2 space;
        ASSERT_TRUE(space.SetSize(V3(16, 4, 1), V3(4, 4, 1), 0));
        for (u32 k = 0; k < 4; ++k)
            space.Set(0xFF000000u | k, V3(4 * k, 0, 0));
        space.HalfSwapX(clear);
        EXPECT_EQ(space.Get(V3(0, 0, 0)), 0xFF000002u);
        EXPECT_EQ(space.Get(V3(4, 0, 0)), 0xFF000003u);
        EXPECT_EQ(space.Get(V3(8, 0, 0)), clear ? 0u : 0xFF000000u);
        EXPECT_EQ(space.Get(V3(12, 0, 0)), clear ? 0u : 0xFF000001u);
    }
}

// Resizing discards voxels and dynamic voxels: 30 x 10 in 10 x 10 chunks gives 3 chunks. After
// Free, Get answers 0 and Set is ignored.
TEST(VoxelSpaceLifetime, ResizingAndFreeingReleaseEverything) {
    KX::VoxelSpace2 space;
    ASSERT_TRUE(space.SetSize(V3(20, 20, 2), V3(10, 10, 2), 8));
    space.Set(0xFF000001, V3(3, 3, 1));
    space.AddDynamicVoxel(new KX::DynamicVoxel());
    ASSERT_TRUE(space.SetSize(V3(30, 10, 2), V3(10, 10, 2), 8));
    EXPECT_EQ(space.Get(V3(3, 3, 1)), 0u);
    EXPECT_EQ(space.dynamic_voxels.count, 0u);
    EXPECT_EQ(space.num_chunks, 3u);
    space.Free();
    EXPECT_EQ(space.num_chunks, 0u);
    EXPECT_EQ(space.size, V3(0, 0, 0));
    EXPECT_EQ(space.Get(V3(3, 3, 1)), 0u);
    space.Set(1, V3(0, 0, 0));
    // A replaced callback is deleted (checked by the leak sanitizer).
    RemovalLog a, b;
    a.InstallOn(space);
    b.InstallOn(space);
    space.SetRemoveVoxelCallback(nullptr);
    // Passing nullptr leaves the space with no callback installed.
    EXPECT_EQ(space.on_remove_voxel, nullptr);
}

// A world that keeps every voxel whose ID byte is 0xEE, through the virtual.
class GuardedSpace : public KX::VoxelSpace2 {
public:
    // The virtual is asked for each reported removal; returning false keeps voxels whose ID byte
    // is 0xEE.
    bool OnRemoveVoxel(KX::VoxelChunk*, const KX::Voxel2& voxel, const KX::Vector3D<unsigned>&) override {
        ++asked;
        return (voxel.value >> 24) != 0xEE;
    }
    u32 asked = 0;
};

// report_removals must be on for the override to be consulted. The cube hole of radius 1 at (1, 1,
// 0) covers x 0 to 2 and y 0 to 2, so it asks about both solid voxels but removes only the one
// without ID 0xEE.
TEST(VoxelSpaceRemoval, OverridingOnRemoveVoxelDecidesRemovals) {
    GuardedSpace space;
    ASSERT_TRUE(space.SetSize(V3(8, 8, 1), V3(8, 8, 1), 0));
    space.report_removals = true;
    space.Set(0xEE000001, V3(1, 1, 0));
    space.Set(0x11000001, V3(2, 1, 0));
    space.MakeHole(KX::Vector3D<int>(1, 1, 0), 1, false);
    EXPECT_EQ(space.asked, 2u);
    EXPECT_EQ(space.Get(V3(1, 1, 0)), 0xEE000001u);
    EXPECT_EQ(space.Get(V3(2, 1, 0)), 0u);
}

}  // namespace
