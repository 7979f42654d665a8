// Timing the calls into OpenGL for --stats: every call still reaches the
// table underneath with its arguments and result, and the table comes back
// when the scope ends.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "engine/render/gl_timing.h"
#include "tests/support/recording_gl.h"

namespace {

TEST(GLTimingTest, CallsPassThroughAndTheTableIsRestored) {
    KX::test::RecordingGL recording;
    const KX::GLCalls before = KX::gl;
    double seconds = 0.0;
    {
        KX::GLTimingScope timing;
        EXPECT_NE(KX::gl.DrawArrays, before.DrawArrays) << "the calls are wrapped";
        EXPECT_EQ(timing.Seconds(), 0.0);
        KX::gl.DrawArrays(GL_TRIANGLES, 3, 6);
        KX::gl.Enable(GL_BLEND);
        KX::test::Recorded().errors.push_back(GL_INVALID_ENUM);
        EXPECT_EQ(KX::gl.GetError(), static_cast<KX::u32>(GL_INVALID_ENUM)) << "results come back";
        KX::u32 name = 0;
        KX::gl.GenTextures(1, &name);
        EXPECT_EQ(name, 1u) << "out parameters are filled";
        seconds = timing.Seconds();
        EXPECT_GE(seconds, 0.0);
        KX::gl.Finish();
        EXPECT_GE(timing.Seconds(), seconds) << "the total only grows";
    }
    EXPECT_EQ(KX::gl.DrawArrays, before.DrawArrays);
    EXPECT_EQ(KX::gl.Finish, before.Finish);
    ASSERT_EQ(recording.Count("DrawArrays"), 1u);
    const KX::test::GLCall& draw = KX::test::Recorded().calls.front();
    EXPECT_EQ(draw.name, "DrawArrays");
    EXPECT_EQ(draw.args, (std::vector<double>{GL_TRIANGLES, 3, 6}));
    EXPECT_EQ(recording.Count("Enable"), 1u);
    EXPECT_EQ(recording.Count("Finish"), 1u);
}

}  // namespace
