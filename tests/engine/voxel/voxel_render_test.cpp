// Drawing a voxel world, checked without a display through a recording
// OpenGL table: which chunks are drawn, how many triangles, the rebuild
// budget, and the one lit batch of dynamic voxels.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "engine/render/ral.h"
#include "engine/voxel/voxel_space.h"
#include "tests/support/recording_gl.h"

namespace {

using KX::u32;
using V3 = KX::Vector3D<KX::u32>;
using F3 = KX::Vector3D<float>;

// Each test starts from freshly reset RAL states and a 78 x 78 x 2 world in 18 x 9 x 2 chunks.
// That world rounds up to 90 x 81 x 2, which is 5 chunk columns by 9 chunk rows, with room for 64
// dynamic voxels. The recording table keeps the GL calls made after each Reset.
class WorldDrawing : public testing::Test {
protected:
    void SetUp() override {
        KX::RAL::InitialRALStates();
        ASSERT_TRUE(space.SetSize(V3(78, 78, 2), V3(18, 9, 2), 64));
    }
    // The triangles of every DrawElements call recorded so far.
    std::vector<u32> DrawnTriangleCounts() const {
        std::vector<u32> counts;
        for (const KX::test::GLCall& call : recording.Calls())
            if (call.name == "DrawElements")
                counts.push_back(static_cast<u32>(call.args[1]) / 3);
        return counts;
    }
    KX::test::RecordingGL recording;
    KX::VoxelSpace2 space;
};

TEST_F(WorldDrawing, OnlyChunksWithGeometryAreDrawnAndTrianglesAreCounted) {
    // Chunk index is row * 5 + column: (40, 40) lies in column 40 / 18 = 2 and row 40 / 9 = 4,
    // which gives chunk 4 * 5 + 2 = 22.
    space.Set(0xFF0000FF, V3(1, 1, 1));    // chunk 0: one voxel, 10 triangles
    space.Set(0xFF00FF00, V3(40, 40, 0));  // chunk 22
    space.Set(0xFF00FF00, V3(41, 40, 0));  // the same chunk: a bar, 16 triangles
    recording.Reset();
    // A budget of 11110 is enough to rebuild both dirty chunks during this call, which is why
    // their dirty flags are cleared afterwards.
    space.Render(F3(0, 0, 0), F3(220, 142, 2), 11110, false);
    EXPECT_EQ(DrawnTriangleCounts(), std::vector<u32>({10, 16}));
    EXPECT_EQ(space.rendered_triangles, 26u);
    EXPECT_FALSE(space.Chunk(0).dirty);
    EXPECT_FALSE(space.Chunk(22).dirty);
    // States on the way out: colour array off, texturing back on.
    EXPECT_FALSE(KX::RAL::IsRenderFlagEnabled(KX::RAL::RenderFlag_Lighting));
    EXPECT_TRUE(KX::RAL::IsRenderFlagEnabled(KX::RAL::RenderFlag_Texture2D));
}

// One voxel (10 triangles) sits in each of chunk columns 0 to 4, whose right edges are at x = 18,
// 36, 54, 72 and 90. A chunk is drawn when its right edge lies after camera_x and strictly before
// camera_x + view_width. For example, width 37 keeps the edges at 18 and 36, and camera 20 with
// width 37 keeps the edges at 36 and 54.
TEST_F(WorldDrawing, ChunksAreCulledByTheirRightEdge) {
    for (u32 column = 0; column < 5; ++column)
        space.Set(0xFFFFFFFF, V3(column * 18 + 5, 5, 1));
    struct Case {
        const char* name;
        float camera_x;
        float view_width;
        u32 drawn;
    };
    const Case cases[] = {
        {"whole world", 0, 220, 5},
        {"right edge exactly at the view width is culled", 0, 90, 4},
        {"two columns", 0, 37, 2},
        {"moved right: column 0 is left of the view", 20, 37, 2},
        {"view narrower than a chunk", 0, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recording.Reset();
        space.Render(F3(c.camera_x, 0, 0), F3(c.view_width, 142, 2), 11110, false);
        EXPECT_EQ(DrawnTriangleCounts().size(), c.drawn);
        // Each drawn chunk holds a single voxel showing five faces, so triangles are 10 per drawn
        // chunk.
        EXPECT_EQ(space.rendered_triangles, 10 * c.drawn);
    }
}

// The voxels land in chunk columns 0 to 3 of row 0 (x = 2, 20, 38, 56). Rebuilds are limited by
// the budget argument: 3 allows two rebuilds here, 1 allows none.
TEST_F(WorldDrawing, RebuildBudgetLeavesTheRestDirtyForLaterFrames) {
    const u32 chunks[] = {0, 1, 2, 3};
    for (u32 c : chunks)
        space.Set(0xFF123456, V3(c * 18 + 2, 2, 1));
    space.Render(F3(0, 0, 0), F3(220, 142, 2), 3, false);  // two rebuilds
    EXPECT_FALSE(space.Chunk(0).dirty);
    EXPECT_FALSE(space.Chunk(1).dirty);
    EXPECT_TRUE(space.Chunk(2).dirty);
    EXPECT_EQ(space.rendered_triangles, 20u);  // dirty chunks keep their (empty) mesh
    space.Render(F3(0, 0, 0), F3(220, 142, 2), 1, false);  // budget 1: no rebuild
    EXPECT_TRUE(space.Chunk(2).dirty);
    space.Render(F3(0, 0, 0), F3(220, 142, 2), 11110, false);
    // The large budget finishes chunks 2 and 3, so all four single-voxel chunks draw 10 triangles
    // each.
    EXPECT_FALSE(space.Chunk(3).dirty);
    EXPECT_EQ(space.rendered_triangles, 40u);
}

// The five dynamic voxels share one DrawElements of 60 triangles, which is 12 per voxel. They also
// use a single normal array and three light parameter calls, and lighting is off again after
// Render returns.
TEST_F(WorldDrawing, DynamicVoxelsAreOneLitIndexedBatch) {
    for (int i = 0; i < 5; ++i) {
        auto* voxel = new KX::DynamicVoxel();
        voxel->pos = F3(float(i), 2.0f, 3.0f);
        voxel->life = 1.0f;
        space.AddDynamicVoxel(voxel);
    }
    recording.Reset();
    space.Render(F3(0, 0, 0), F3(220, 142, 2), 11110, true);
    EXPECT_EQ(DrawnTriangleCounts(), std::vector<u32>({60}));
    EXPECT_EQ(space.rendered_dynamic_triangles, 60u);
    EXPECT_EQ(recording.Count("NormalPointer"), 1u);
    EXPECT_EQ(recording.Count("Lightfv"), 3u);
    EXPECT_FALSE(KX::RAL::IsRenderFlagEnabled(KX::RAL::RenderFlag_Lighting));

    // Clear empties the dynamic voxel list, so the dynamic pass issues no draw and resets its
    // triangle counter to 0.
    space.Clear();
    recording.Reset();
    space.RenderDynamicVoxels(F3(0, 0, 0), true, true);
    EXPECT_EQ(recording.Count("DrawElements"), 0u);
    EXPECT_EQ(space.rendered_dynamic_triangles, 0u);
}

}  // namespace
