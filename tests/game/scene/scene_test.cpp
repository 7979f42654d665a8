// The scene's vertex lists: every draw covers only vertices the list holds.
#include <gtest/gtest.h>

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
    ASSERT_TRUE(AllWrittenVerticesFinite(background.floor));
    ASSERT_TRUE(AllWrittenVerticesFinite(background.walls));
    struct Case {
        bool walls;
        const Zubrik::SceneVertexList* list;
    } cases[] = {{false, &background.floor}, {true, &background.walls}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.walls ? "walls and rim" : "floor");
        gl.Reset();
        background.Render(c.walls);
        ASSERT_GT(gl.Count("DrawArrays"), 0u);
        double drawn = 0;
        for (const KX::test::GLCall& call : gl.Calls()) {
            if (call.name != "DrawArrays")
                continue;
            const double first = call.args[1], count = call.args[2];
            EXPECT_GE(first, 0);
            EXPECT_GT(count, 0);
            EXPECT_LE(first + count, c.list->vertex_count);
            drawn += count;
        }
        // Together the draws cover the whole list once.
        EXPECT_EQ(drawn, c.list->vertex_count);
    }
}

}  // namespace
