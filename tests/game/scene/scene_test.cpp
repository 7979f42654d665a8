// The scene's vertex lists: every draw covers only vertices the list holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/scene/scene.h"
#include "tests/support/recording_gl.h"

namespace {

// Every vertex the list holds has finite coordinates, so nothing drawn from
// it can be stray memory read as floats.
::testing::AssertionResult AllWrittenVerticesFinite(const Zubrik::SceneVertexList& list) {
    for (KX::u32 i = 0; i < list.vertex_count; ++i) {
        const float* v = reinterpret_cast<const float*>(list.items + i * Zubrik::SceneVertexList::kStride);
        for (int c = 0; c < 9; ++c)
            if (!std::isfinite(v[c]))
                return ::testing::AssertionFailure() << "vertex " << i << " component " << c << " is " << v[c];
    }
    return ::testing::AssertionSuccess();
}

TEST(Scene, BackgroundDrawsOnlyTheVerticesItWrote) {
    KX::test::RecordingGL gl;
    Zubrik::Background background(nullptr);
    ASSERT_TRUE(AllWrittenVerticesFinite(background.floor.base));
    ASSERT_TRUE(AllWrittenVerticesFinite(background.floor.overlay));
    ASSERT_TRUE(AllWrittenVerticesFinite(background.walls));
    // The rim is the walls list's last 18 vertices.
    const KX::u32 rim = 18;
    const KX::u32 floor = background.floor.base.vertex_count + background.floor.overlay.vertex_count;
    const KX::u32 walls = background.walls.vertex_count;
    struct Case {
        const char* name;
        bool walls, rim;
        KX::u32 longest_list, expected;
    } cases[] = {
        {"floor", false, true,
         std::max(background.floor.base.vertex_count, background.floor.overlay.vertex_count), floor},
        {"walls and rim", true, true, walls, walls},
        {"walls without rim", true, false, walls, walls - rim},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gl.Reset();
        if (c.walls)
            background.RenderWalls(c.rim, Zubrik::Layering::Behind);
        else
            background.RenderFloor(Zubrik::Layering::Behind);
        ASSERT_GT(gl.Count("DrawArrays"), 0u);
        double drawn = 0;
        for (const KX::test::GLCall& call : gl.Calls()) {
            if (call.name != "DrawArrays")
                continue;
            const double first = call.args[1], count = call.args[2];
            EXPECT_GE(first, 0);
            EXPECT_GT(count, 0);
            EXPECT_LE(first + count, c.longest_list);
            drawn += count;
        }
        // Together the draws cover what is drawn of the lists once.
        EXPECT_EQ(drawn, c.expected);
    }
}

TEST(Scene, RimColourFollowsTheTint) {
    Zubrik::Background background(nullptr);
    float calm[3], pressed[3];
    background.RimColour(calm);
    for (int i = 0; i < 200; ++i)
        background.Update(1.0f / 60.0f, 0.5f);
    background.RimColour(pressed);
    // Red stays; green and blue fall with the tint, as on the walls.
    EXPECT_FLOAT_EQ(pressed[0], calm[0]);
    EXPECT_LT(pressed[1], calm[1]);
    EXPECT_LT(pressed[2], calm[2]);
    EXPECT_NEAR(pressed[2] / calm[2], background.tint, 1e-5);
    // The drawn rim vertices carry the same colour.
    const float* c = reinterpret_cast<const float*>(background.walls.items +
                                                    (background.walls.vertex_count - 1) *
                                                        Zubrik::SceneVertexList::kStride) + 5;
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(c[i], pressed[i]);
}

// The shaft stops at the far wall with the texture coordinate and alpha
// that a shaft running on to y = 18 would have there, so cutting it off
// changes nothing that can be seen.
TEST(Scene, GodLightStopsAtTheFarWallAsIfCutByIt) {
    Zubrik::GodLight light(nullptr);
    light.Update(0.1f, 0.0f, 1.0f, true);
    const float wall = 51.95f / 3.0f;
    int top = 0;
    for (KX::u32 i = 0; i < light.rays.vertex_count; ++i) {
        const float* v = reinterpret_cast<const float*>(light.rays.items + i * Zubrik::SceneVertexList::kStride);
        ASSERT_LE(v[1], wall + 1e-4f) << i;
        if (v[1] <= 0.0f)
            continue;
        ++top;
        const float along = (v[1] + 11.0f) / 29.0f;  // the uncut shaft runs from y = -11 to 18
        EXPECT_NEAR(v[1], wall, 1e-4f) << i;
        EXPECT_NEAR(v[4], light.phase + along, 1e-5f) << i;
        EXPECT_NEAR(v[8], 0.35f * light.intensity * along, 1e-5f) << i;
    }
    EXPECT_EQ(top, 9);
}

}  // namespace
