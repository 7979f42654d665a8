// Chunk meshes checked as data: corner positions, colours through the shading
// tables, index patterns per face, face counts of simple shapes, and the
// buffer bounds of the worst cases (run these under AddressSanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/voxel/voxel_space.h"

namespace {

using KX::u16;
using KX::u32;
using KX::u8;
using V3 = KX::Vector3D<KX::u32>;

// Expected corner offsets of the 8 vertices of a voxel.
constexpr int kCorner[8][3] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1},
                               {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

struct FaceCase {
    const char* name;
    u8 hiding_bit;
    u16 pattern[6];
};
constexpr FaceCase kFaceOrder[5] = {
    {"front", 0x20, {2, 3, 0, 1, 2, 0}}, {"left", 0x02, {4, 0, 3, 7, 4, 3}},
    {"right", 0x04, {2, 1, 5, 6, 2, 5}}, {"down", 0x08, {1, 0, 4, 5, 1, 4}},
    {"up", 0x10, {7, 3, 2, 6, 7, 2}},
};

u8 Darken(u32 table, u32 channel) {
    const u32 n[4] = {32, 26, 24, 28};
    return static_cast<u8>(channel * n[table] / 35);
}

// A world of exactly one chunk of the given size.
struct OneChunk {
    KX::VoxelSpace2 space;
    explicit OneChunk(V3 chunk_size) { EXPECT_TRUE(space.SetSize(chunk_size, chunk_size, 0)); }
    KX::VoxelChunk& Build() {
        space.Chunk(0).RebuildMesh();
        return space.Chunk(0);
    }
};

u32 Triangles(const KX::VoxelChunk& chunk) { return chunk.index_count / 3; }

TEST(ShadingTables, FourSubTablesOfFloorCTimesNOver35) {
    for (u32 t = 0; t < 4; ++t) {
        EXPECT_EQ(KX::l_darken[t * 256], 0);
        for (u32 c = 0; c < 256; ++c)
            ASSERT_EQ(KX::l_darken[t * 256 + c], Darken(t, c)) << "table " << t << " channel " << c;
    }
    EXPECT_EQ(KX::l_darken[255], 233);          // 255 * 32 / 35
    EXPECT_EQ(KX::l_darken[2 * 256 + 255], 174);  // 255 * 24 / 35
}

TEST(ChunkMesh, SingleVoxelHasEightCornersFiveFacesAndShadedColours) {
    OneChunk world(V3(4, 4, 2));
    const u32 value = 0x7F20C0F0;  // R F0, G C0, B 20, ID 7F
    world.space.Set(value, V3(1, 2, 1));
    KX::VoxelChunk& chunk = world.Build();

    ASSERT_EQ(chunk.vertex_count, 8u);
    ASSERT_EQ(chunk.index_count, 30u);
    EXPECT_EQ(Triangles(chunk), 10u);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(chunk.vertices[c].x, 1 + kCorner[c][0]) << "corner " << c;
        EXPECT_EQ(chunk.vertices[c].y, 2 + kCorner[c][1]) << "corner " << c;
        EXPECT_EQ(chunk.vertices[c].z, 1 + kCorner[c][2]) << "corner " << c;
    }
    // Vertex 0 full colour with opaque alpha (the ID byte is not sent);
    // vertices 2, 3, 4, 5 through tables 0, 1, 2, 3.
    const u8 full[4] = {0xF0, 0xC0, 0x20, 255};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(chunk.vertices[0].color[k], full[k]);
    const int shaded_vertex[4] = {2, 3, 4, 5};
    for (u32 t = 0; t < 4; ++t) {
        const u8* color = chunk.vertices[shaded_vertex[t]].color;
        EXPECT_EQ(color[0], Darken(t, 0xF0)) << "table " << t;
        EXPECT_EQ(color[1], Darken(t, 0xC0)) << "table " << t;
        EXPECT_EQ(color[2], Darken(t, 0x20)) << "table " << t;
        EXPECT_EQ(color[3], 255);
    }
    for (u32 f = 0; f < 5; ++f)
        for (u32 k = 0; k < 6; ++k)
            EXPECT_EQ(chunk.indices[f * 6 + k], kFaceOrder[f].pattern[k]) << kFaceOrder[f].name;
}

// Each hiding bit removes exactly its own face; the others keep their order.
TEST(ChunkMesh, EachNeighbourHidesItsOwnFace) {
    for (const FaceCase& hidden : kFaceOrder) {
        SCOPED_TRACE(hidden.name);
        OneChunk world(V3(3, 3, 3));
        world.space.Set(0xFF0000FF, V3(1, 1, 1));
        world.space.Chunk(0).cells[world.space.Chunk(0).CellIndex(1, 1, 1)].neighbours = hidden.hiding_bit;
        KX::VoxelChunk& chunk = world.Build();
        ASSERT_EQ(chunk.index_count, 24u);
        u32 at = 0;
        for (const FaceCase& face : kFaceOrder) {
            if (face.hiding_bit == hidden.hiding_bit)
                continue;
            for (u32 k = 0; k < 6; ++k)
                EXPECT_EQ(chunk.indices[at + k], face.pattern[k]) << face.name;
            at += 6;
        }
    }
}

struct ShapeCase {
    const char* name;
    V3 chunk;
    std::vector<V3> voxels;  // empty: fill the whole chunk
    u32 drawable_voxels;
    u32 triangles;
};

TEST(ChunkMesh, FaceCountsOfSimpleShapes) {
    const ShapeCase cases[] = {
        {"one voxel", V3(3, 3, 2), {V3(1, 1, 0)}, 1, 10},
        // Two voxels side by side hide their touching faces: 4 faces each.
        {"2x1x1 bar", V3(4, 3, 2), {V3(1, 1, 0), V3(2, 1, 0)}, 2, 16},
        // A back voxel under a front voxel shows left/right/up/down only.
        {"front over back", V3(3, 3, 2), {V3(1, 1, 0), V3(1, 1, 1)}, 2, 18},
        // Full 18 x 9 x 2 chunk: 162 front faces, 2 x 9 left/right faces per
        // side, 2 x 18 up/down faces per side; 162 front voxels and the 50
        // border voxels of the back layer show a face.
        {"full 18x9x2 chunk", V3(18, 9, 2), {}, 162 + 50, 2 * (162 + 18 + 18 + 36 + 36)},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        OneChunk world(c.chunk);
        if (c.voxels.empty()) {
            for (u32 z = 0; z < c.chunk.z; ++z)
                for (u32 y = 0; y < c.chunk.y; ++y)
                    for (u32 x = 0; x < c.chunk.x; ++x)
                        world.space.Set(0xFF808080, V3(x, y, z));
        }
        for (const V3& p : c.voxels)
            world.space.Set(0xFF808080, p);
        KX::VoxelChunk& chunk = world.Build();
        EXPECT_EQ(chunk.vertex_count, 8 * c.drawable_voxels);
        EXPECT_EQ(Triangles(chunk), c.triangles);
    }
}

TEST(ChunkMesh, VoxelEnclosedOnFiveSidesMakesNoVertices) {
    OneChunk world(V3(3, 3, 2));
    const V3 centre(1, 1, 0);
    const V3 around[] = {V3(0, 1, 0), V3(2, 1, 0), V3(1, 0, 0), V3(1, 2, 0), V3(1, 1, 1)};
    world.space.Set(0xFF0000FF, centre);
    for (const V3& p : around)
        world.space.Set(0xFF00FF00, p);
    KX::VoxelChunk& chunk = world.Build();
    // The centre's back neighbour (z - 1) is outside and empty, yet it shows
    // nothing; only the five surrounding voxels are drawn.
    EXPECT_EQ(chunk.vertex_count, 5 * 8u);
    for (u32 v = 0; v < chunk.vertex_count; v += 8)
        EXPECT_FALSE(chunk.vertices[v].x == 1 && chunk.vertices[v].y == 1 && chunk.vertices[v].z == 1)
            << "the enclosed voxel got corners";
}

TEST(ChunkMesh, HiddenFacesMaskAndBottomRowRule) {
    struct Case {
        const char* name;
        u8 hidden_faces;
        u32 simulated;
        u32 voxel_y;
        u32 triangles;
    };
    const Case cases[] = {
        {"nothing hidden", 0, 0, 0, 10},
        {"front hidden", 0x20, 0, 0, 8},
        {"all five hidden", 0x3E, 0, 0, 0},
        {"back bit alone changes nothing", 0x01, 0, 0, 10},
        {"solid below, lowest row", 0, KX::kSimulateSolidBelow, 0, 8},
        {"solid below, second row", 0, KX::kSimulateSolidBelow, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KX::VoxelSpace2 space;
        space.hidden_faces = c.hidden_faces;
        space.simulated_neighbours = c.simulated;
        ASSERT_TRUE(space.SetSize(V3(4, 4, 1), V3(4, 4, 1), 0));
        space.Set(0xFFFFFFFF, V3(1, c.voxel_y, 0));
        space.Chunk(0).RebuildMesh();
        EXPECT_EQ(Triangles(space.Chunk(0)), c.triangles);
    }
}

TEST(ChunkMesh, SeamsHideFacesAcrossChunksAndReappearAfterRemoval) {
    KX::VoxelSpace2 space;
    ASSERT_TRUE(space.SetSize(V3(4, 4, 1), V3(2, 2, 1), 0));
    // x = 1 is the right column of chunk 0, x = 2 the left column of chunk 1;
    // y = 1 / y = 2 the same across the row seam.
    space.Set(0xFF0000FF, V3(1, 1, 0));
    space.Set(0xFF0000FF, V3(2, 1, 0));
    space.Set(0xFF0000FF, V3(1, 2, 0));
    for (u32 i = 0; i < space.num_chunks; ++i)
        space.UpdateChunkMesh(i);
    EXPECT_EQ(Triangles(space.Chunk(0)), 6u);  // right and up faces hidden by other chunks
    EXPECT_EQ(Triangles(space.Chunk(1)), 8u);
    EXPECT_EQ(Triangles(space.Chunk(2)), 8u);

    // Removing the voxel in chunk 1 (its column x = 0) dirties chunk 0, whose
    // right face comes back at the next rebuild.
    space.Set(0, V3(2, 1, 0));
    EXPECT_TRUE(space.Chunk(0).dirty);
    EXPECT_TRUE(space.UpdateChunkMesh(0));
    EXPECT_EQ(Triangles(space.Chunk(0)), 8u);
}

// Every voxel drawable with all five faces: far beyond the "a quarter of the
// interior is hidden" estimate. Bounds are checked by AddressSanitizer; the
// counts by the assertions.
TEST(ChunkMeshBounds, CheckerboardAndRandomFillsStayInsideTheBuffers) {
    const V3 sizes[] = {V3(18, 9, 2), V3(8, 8, 8), V3(32, 16, 2), V3(16, 16, 32)};
    for (const V3& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.x << "x" << s.y << "x" << s.z);
        OneChunk world(s);
        u32 solid = 0;
        for (u32 z = 0; z < s.z; ++z)
            for (u32 y = 0; y < s.y; ++y)
                for (u32 x = 0; x < s.x; ++x)
                    if ((x + y + z) % 2 == 0) {
                        world.space.Set(0xFF112233, V3(x, y, z));
                        ++solid;
                    }
        KX::VoxelChunk& chunk = world.Build();
        EXPECT_EQ(chunk.vertex_count, 8 * solid);
        EXPECT_EQ(chunk.index_count, 30 * solid);
        u16 highest = 0;
        for (u32 i = 0; i < chunk.index_count; ++i)
            highest = std::max(highest, chunk.indices[i]);
        EXPECT_EQ(highest, 8 * solid - 1);

        std::mt19937 random(1234);
        for (int round = 0; round < 4; ++round) {
            for (u32 z = 0; z < s.z; ++z)
                for (u32 y = 0; y < s.y; ++y)
                    for (u32 x = 0; x < s.x; ++x)
                        world.space.Set((random() & 1) ? 0xFF000000u | (random() & 0xFFFFFF) : 0,
                                        V3(x, y, z));
            world.Build();
            EXPECT_LE(chunk.index_count, 30 * s.x * s.y * s.z);
        }
    }
}

TEST(ChunkMeshBounds, LargestChunkIndexesEveryCornerWith16Bits) {
    // 16 x 16 x 32 = 8192 voxels: all of them drawable uses indices up to 65535.
    KX::VoxelSpace2 space;
    ASSERT_TRUE(space.SetSize(V3(16, 16, 32), V3(16, 16, 32), 0));
    for (u32 z = 0; z < 32; ++z)
        for (u32 y = 0; y < 16; ++y)
            for (u32 x = 0; x < 16; ++x)
                space.Set(0xFF445566, V3(x, y, z));
    // Forget every neighbour bit so that all 8192 voxels become drawable.
    KX::VoxelChunk& chunk = space.Chunk(0);
    for (u32 i = 0; i < chunk.cell_count; ++i)
        chunk.cells[i].neighbours = 0;
    chunk.RebuildMesh();
    EXPECT_EQ(chunk.vertex_count, 65536u);
    EXPECT_EQ(chunk.indices[chunk.index_count - 1] / 8, 8191);
}

TEST(ChunkMeshBounds, ChunksTooLargeFor16BitIndicesAreRefused) {
    struct Case {
        V3 chunk;
        bool accepted;
    };
    const Case cases[] = {
        {V3(16, 16, 32), true},      // 8192 voxels, the largest
        {V3(16, 16, 33), false},     // 8448
        {V3(32, 32, 9), false},      // 9216
        {V3(65536, 65536, 1), false},  // product overflows 32 bits
        {V3(0, 9, 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chunk.x << "x" << c.chunk.y << "x" << c.chunk.z);
        KX::VoxelSpace2 space;
        EXPECT_EQ(space.SetSize(V3(64, 64, 64), c.chunk, 16), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(space.num_chunks, 0u);
            EXPECT_EQ(space.size, V3(0, 0, 0));
            space.Set(1, V3(0, 0, 0));  // a refused space ignores writes
            EXPECT_EQ(space.Get(V3(0, 0, 0)), 0u);
        }
    }
}

TEST(VoxelSpaceSizing, WorldsWhoseSizesOverflowAreRefused) {
    struct Case {
        const char* name;
        V3 world;
        V3 chunk;
        bool accepted;
    };
    const Case cases[] = {
        {"title world", V3(320, 16, 2), V3(32, 16, 2), true},
        {"rounding up past 32 bits", V3(0xFFFFFFFFu, 1, 1), V3(18, 1, 1), false},
        {"too many chunks", V3(4096, 4096, 4096), V3(1, 1, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KX::VoxelSpace2 space;
        EXPECT_EQ(space.SetSize(c.world, c.chunk, 0), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(space.num_chunks, 0u);
        }
    }
}

}  // namespace
