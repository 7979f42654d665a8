// Draws that would read vertices nobody wrote are refused and name their
// caller; OpenGL's error flag is read at the end of a frame; the render layer
// reaches its window only through KX::RenderWindow. Observed through the
// recording OpenGL table, with a fault handler that keeps the message.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/display_metrics.h"
#include "engine/render/ral.h"
#include "engine/render/render_checks.h"
#include "engine/render/render_window.h"
#include "engine/render/vertex_list.h"
#include "tests/support/recording_gl.h"

namespace KX {
namespace {

using test::RecordingGL;

std::vector<std::string>& Faults() {
    static std::vector<std::string> faults;
    return faults;
}

void KeepFault(const char* message) { Faults().push_back(message); }

class RenderChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        RAL::InitialRALStates();
        gl_.Reset();
        Faults().clear();
        RenderChecks::SetFaultHandler(&KeepFault);
    }
    void TearDown() override { RenderChecks::SetFaultHandler(nullptr); }

    RecordingGL gl_;
};

// A caller of the game's kind: binds a list and draws a range of it.
void DrawFromList(VertexList_3f2f4f& list, int first, int count) {
    // The draw check compares the range with the vertices written into the list bound here, and
    // its message names this function as the caller.
    list.Bind();
    RAL::DrawArrays(RAL::Mode_Triangles, first, count);
}

// Each range is checked against how many vertices were written, not how many were allocated. With
// 54 written, 36+18 ends exactly at 54 and is drawn, and so is an empty draw at 54. With 36
// written, 0+54 runs 18 past the end. With none written, even 0+3 is refused.
TEST_F(RenderChecksTest, DrawRangesAgainstTheWrittenVertices) {
    struct Case {
        int written, first, count;
        bool drawn;
        const char* reason;
    };
    const Case cases[] = {
        {54, 0, 54, true, nullptr},
        {54, 36, 18, true, nullptr},
        {54, 54, 0, true, nullptr},
        {36, 0, 54, false, "runs past the vertices written"},   // the walls' count over 36 written
        {72, 54, -18, false, "the count is negative"},          // what was left for the rim
        {10, -1, 3, false, "the first vertex is negative"},
        {0, 0, 3, false, "runs past the vertices written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.written << " written, draw " << c.first << "+" << c.count);
        // A fresh list for each case keeps written counts from adding up. Allocating 72, the
        // largest written count, means only the written count can cause a refusal.
        VertexList_3f2f4f list;
        list.Allocate(72);
        const float p[3] = {0, 0, 0}, uv[2] = {0, 0}, rgba[4] = {1, 1, 1, 1};
        for (int i = 0; i < c.written; ++i)
            list.Vertex_3vp2vt4vc(p, uv, rgba);
        // Reset after filling so the counts below see only the draw's calls and faults.
        gl_.Reset();
        Faults().clear();
        DrawFromList(list, c.first, c.count);
        // A refused draw never reaches glDrawArrays.
        EXPECT_EQ(gl_.Count("DrawArrays"), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_TRUE(Faults().empty());
            continue;
        }
        // ASSERT rather than EXPECT, because the checks below index Faults()[0].
        ASSERT_EQ(Faults().size(), 1u);
        EXPECT_NE(Faults()[0].find(c.reason), std::string::npos) << Faults()[0];
        EXPECT_NE(Faults()[0].find("(DrawFromList)"), std::string::npos) << Faults()[0];
        // The message carries the caller's file followed by a colon and its line.
        EXPECT_NE(Faults()[0].find("render_checks_test.cpp:"), std::string::npos) << Faults()[0];
    }
}

// Once a pointer is set by hand, the bound list's written count no longer limits draws. A negative
// count and a negative index count each still raise one fault and reach no GL draw call, giving 2
// faults.
TEST_F(RenderChecksTest, ArraysSetByHandKeepOnlyTheSignCheck) {
    VertexList_3f2f4f list;
    list.Allocate(3);
    // Drawing 0+3 from this list alone would be refused, so the later drawn call shows the
    // hand-set pointer took over.
    list.Bind();  // 0 vertices written
    static const float positions[9] = {};
    RAL::VertexPointer(3, RAL::Attrib_Float, 12, positions);
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    EXPECT_EQ(gl_.Count("DrawArrays"), 1u) << "the length of hand-set arrays is unknown";
    RAL::DrawArrays(RAL::Mode_Triangles, 0, -3);
    RAL::DrawIndices(RAL::Mode_Triangles, -1, RAL::Attrib_UnsignedShort, positions);
    EXPECT_EQ(gl_.Count("DrawArrays"), 1u);
    EXPECT_EQ(gl_.Count("DrawElements"), 0u);
    EXPECT_EQ(Faults().size(), 2u);
}

// Allocate must zero every element of items across all 8 strides, so unwritten vertices hold
// zeroes.
TEST_F(RenderChecksTest, NewListsHoldZeroesNotGarbage) {
    VertexList_3f2f4f list;
    list.Allocate(8);
    for (size_t i = 0; i < 8 * VertexList_3f2f4f::kStride; ++i)
        ASSERT_EQ(list.items[i], 0) << "byte " << i;
}

// EndFrame reads the flag only when a context is set, so a dummy non-null pointer stands in. The
// first frame has no queued error and must stay silent. The queued GL_INVALID_VALUE must come back
// with its name, its hex code and the frame.
TEST_F(RenderChecksTest, FrameEndReadsTheErrorFlagAndNamesTheError) {
    if (!RenderChecks::Enabled())
        GTEST_SKIP() << "the error flag is read only in checking builds";
    void* const saved_context = RAL::glContext;
    int dummy_context = 0;
    RAL::glContext = &dummy_context;
    EndFrame();
    EXPECT_TRUE(Faults().empty());
    test::Recorded().errors.push_back(GL_INVALID_VALUE);
    EndFrame();
    // Restored before the asserts, so a failed ASSERT cannot leave the dummy context set for later
    // tests.
    RAL::glContext = saved_context;
    ASSERT_EQ(Faults().size(), 1u);
    EXPECT_NE(Faults()[0].find("GL_INVALID_VALUE (0x0501)"), std::string::npos) << Faults()[0];
    EXPECT_NE(Faults()[0].find("in frame "), std::string::npos) << Faults()[0];
}

// With no context, glGetError is never called. The queued error stays in the table and is cleared
// at the end so it cannot leak into later tests.
TEST_F(RenderChecksTest, WithoutAContextTheFrameEndAsksNothing) {
    ASSERT_EQ(RAL::glContext, nullptr);
    test::Recorded().errors.push_back(GL_INVALID_ENUM);
    EndFrame();
    EXPECT_EQ(gl_.Count("GetError"), 0u);
    EXPECT_TRUE(Faults().empty());
    test::Recorded().errors.clear();
}

// With KX_GL_CHECK_EACH_DRAW=1 the error flag is read after every draw and
// the message names the draw; the run ends with the fault status. The child
// runs the test again in a fresh process, which reads the switch.
TEST(RenderChecksEachDraw, AnErrorAfterADrawNamesTheDraw) {
    if (!RenderChecks::Enabled())
        GTEST_SKIP() << "the error flag is read only in checking builds";
    // The threadsafe style runs the test binary again as the child, and setenv comes first so the
    // child inherits the switch. This test installs no fault handler, so the fault ends the child
    // with kFaultExitStatus. The draw is made directly in the test body, so the caller is named
    // TestBody.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("KX_GL_CHECK_EACH_DRAW", "1", 1);
    EXPECT_EXIT(
        {
            RecordingGL gl;
            RAL::InitialRALStates();
            test::Recorded().errors.push_back(GL_INVALID_OPERATION);
            RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
        },
        ::testing::ExitedWithCode(RenderChecks::kFaultExitStatus),
        "OpenGL error GL_INVALID_OPERATION \\(0x0502\\) after the draw at render_checks_test.cpp:[0-9]+ "
        "\\(TestBody\\)");
    // Removed so later tests and children do not inherit the switch.
    unsetenv("KX_GL_CHECK_EACH_DRAW");
}

TEST(RenderChecksNames, ErrorNames) {
    EXPECT_STREQ(RenderChecks::ErrorName(GL_INVALID_ENUM), "GL_INVALID_ENUM");
    EXPECT_STREQ(RenderChecks::ErrorName(GL_INVALID_OPERATION), "GL_INVALID_OPERATION");
    EXPECT_STREQ(RenderChecks::ErrorName(GL_OUT_OF_MEMORY), "GL_OUT_OF_MEMORY");
    // Codes outside the known set map to "unknown error".
    EXPECT_STREQ(RenderChecks::ErrorName(0x1234), "unknown error");
}

// A window that records what the render layer asks of it.
class FakeWindow : public RenderWindow {
public:
    // Hands out the address of its own field, so the test can check that RAL::glContext is exactly
    // this context.
    Context CreateContext() override {
        log.push_back("create");
        return &context;
    }
    // A context other than its own logs "current?", so a mix-up shows in the log.
    bool MakeCurrent(Context c) override {
        log.push_back(c == &context ? "current" : "current?");
        return true;
    }
    void ReleaseCurrent() override { log.push_back("release"); }
    void DestroyContext(Context c) override { log.push_back(c == &context ? "destroy" : "destroy?"); }
    bool SetSwapInterval(int interval) override {
        log.push_back("interval " + std::to_string(interval));
        return true;
    }
    void Present() override { log.push_back("present"); }
    // Answers only Option_ForcePOT; every other index gives nullptr.
    const char* Option(int index) const override { return index == RAL::Option_ForcePOT ? "yes" : nullptr; }
    void RequestFullscreen(int* state) override { log.push_back("fullscreen " + std::to_string(*state)); }
    bool IsOpen() const override { return true; }
    void ApplyPointerMode(int mode) override { log.push_back("pointer " + std::to_string(mode)); }

    int context = 0;
    std::vector<std::string> log;
};

// The log fixes the order of the whole path. InitRAL creates the context, makes it current and
// sets the interval from RAL::vsync (1). Fullscreen(true) arrives as state 1, Pointer_Captured as
// 2, and SwapBuffers presents. DestroyRAL releases before it destroys and clears both
// render_window and glContext, after which WindowOption returns nullptr.
TEST(RenderWindowSeam, TheLayerUsesOnlyTheWindowItWasGiven) {
    RecordingGL gl;
    FakeWindow window;
    // These RAL globals are shared by the whole process, so they are saved here and put back at
    // the end.
    const int saved_vsync = RAL::vsync, saved_fullscreen = RAL::fullscreen, saved_pointer = RAL::mouse_pointer_mode;
    RAL::vsync = 1;
    RAL::fullscreen = 0;
    ASSERT_NE(RAL::InitRAL(&window), nullptr);
    EXPECT_EQ(RAL::glContext, &window.context);
    EXPECT_STREQ(RAL::WindowOption(RAL::Option_ForcePOT), "yes");
    RAL::Fullscreen(true);
    RAL::SetMousePointerMode(RAL::Pointer_Captured);
    RAL::SwapBuffers();
    RAL::DestroyRAL();
    EXPECT_EQ(RAL::render_window, nullptr);
    EXPECT_EQ(RAL::glContext, nullptr);
    EXPECT_EQ(RAL::WindowOption(RAL::Option_ForcePOT), nullptr);
    const std::vector<std::string> expected = {"create", "current", "interval 1", "fullscreen 1",
                                               "pointer 2", "present", "release", "destroy"};
    EXPECT_EQ(window.log, expected);
    RAL::vsync = saved_vsync;
    RAL::fullscreen = saved_fullscreen;
    RAL::mouse_pointer_mode = saved_pointer;
}

}  // namespace
}  // namespace KX
