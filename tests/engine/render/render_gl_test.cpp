// The render layer and fonts on a real OpenGL context: the cache agrees with
// OpenGL, clears and draws land in the frame, and a font's baked gradient and
// shadow show up in the read-back frame. Skips itself when no display or no
// OpenGL context can be had (run under Xvfb).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "engine/foundation/hash.h"
#include "engine/render/font.h"
#include "engine/render/gl_calls.h"
#include "engine/render/ral.h"
#include "engine/render/render_checks.h"
#include "engine/render/display_metrics.h"
#include "engine/foundation/resource_parameter.h"
#include "platform/os4_window.h"
#include "tests/support/gl/gl_window_test.h"
#include "tests/support/system_font.h"


namespace KX {
namespace {

class RenderOnScreen : public KXTest::GLWindowTest {
protected:
    void SetUp() override {
        if (!OpenWindow("render test", 256, 160))
            GTEST_SKIP() << skip_reason;
    }
};

TEST_F(RenderOnScreen, CacheAgreesWithOpenGLAfterInit) {
    ASSERT_NE(client.version, nullptr);
    EXPECT_NE(RAL::glContext, nullptr);
    EXPECT_EQ(RAL::render_window, client.render_window.get());
    const GLenum caps[RAL::RenderFlag_Count] = {
        GL_BLEND,      GL_TEXTURE_2D, GL_CULL_FACE, GL_LIGHTING,       GL_SCISSOR_TEST,
        GL_DEPTH_TEST, GL_MULTISAMPLE, GL_NORMALIZE, GL_DITHER,        GL_COLOR_MATERIAL,
        GL_COLOR_LOGIC_OP, GL_LIGHT0, GL_FOG};
    for (int f = 0; f < RAL::RenderFlag_Count; ++f)
        EXPECT_EQ(glIsEnabled(caps[f]) == GL_TRUE, RAL::IsRenderFlagEnabled(f)) << "flag " << f;
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    GLboolean depth_writes = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
    EXPECT_EQ(depth_writes, GL_FALSE);
    // The probe answers on a real context and keeps the bound texture.
    RAL::g_supports_non_pot_textures = -1;
    RAL::SupportsNPOTTextures();
    EXPECT_GE(RAL::g_supports_non_pot_textures, 0);
    EXPECT_EQ(RAL::GetError(), 0u);
}

TEST_F(RenderOnScreen, PointerModeAndDisplayModeReachTheWindow) {
    RAL::SetMousePointerMode(RAL::Pointer_Hidden);
    EXPECT_EQ(window.PointerMode(), RAL::Pointer_Hidden);
    window.ApplyPointerMode(RAL::Pointer_Visible);
    RAL::SetMousePointerMode(RAL::Pointer_Reapply);
    EXPECT_EQ(window.PointerMode(), RAL::Pointer_Hidden) << "the stored mode is applied again";
    RAL::SetMousePointerMode(RAL::Pointer_Visible);

    RAL::fullscreen = -1;
    RAL::Fullscreen(false);
    EXPECT_EQ(RAL::fullscreen, 0);
    EXPECT_EQ(window.fullscreen_request, nullptr) << "already windowed: nothing to change";
    RAL::Fullscreen(true);
    EXPECT_EQ(window.fullscreen_request, &RAL::fullscreen) << "applied after the next swap";
    window.RequestFullscreen(nullptr);
    RAL::fullscreen = -1;
}

// A command OpenGL rejects ends a checking run at the end of its frame, with
// the error's name; the child runs the test alone with its own window.
TEST_F(RenderOnScreen, AnOpenGLErrorEndsTheRunAtTheFrameEnd) {
    if (!RenderChecks::Enabled())
        GTEST_SKIP() << "the error flag is read only in checking builds";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            gl.DrawArrays(GL_TRIANGLES, 0, -1);
            EndFrame();
        },
        ::testing::ExitedWithCode(RenderChecks::kFaultExitStatus),
        "OpenGL error GL_INVALID_VALUE \\(0x0501\\) in frame");
}

TEST_F(RenderOnScreen, ClearAndDrawReachTheFrame) {
    RAL::ClearColor4f(0.0f, 0.0f, 1.0f, 1.0f);
    RAL::Clear(RAL::Clear_Color | RAL::Clear_Depth);
    // An untextured red quad over the left half, shifted by the model-view matrix.
    const float quad[8] = {0, 0, float(width) / 2, 0, 0, float(height), float(width) / 2,
                           float(height)};
    RAL::DisableRenderFlag(RAL::RenderFlag_Texture2D);
    RAL::DisableArray(RAL::Array_TexCoord);
    RAL::DisableArray(RAL::Array_Color);
    RAL::VertexPointer(2, RAL::Attrib_Float, 0, quad);
    RAL::Color4f(1, 0, 0, 1);
    RAL::PushMatrix();
    RAL::TranslateXf(10);
    RAL::DrawArrays(RAL::Mode_TriangleStrip, 0, 4);
    RAL::PopMatrix();
    ASSERT_TRUE(ReadFrame());
    const KXTest::Rgb left = At(4, height / 2), red = At(20, height / 2), right = At(width - 4, 4);
    EXPECT_EQ((std::vector<int>{left.r, left.g, left.b}), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ((std::vector<int>{red.r, red.g, red.b}), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ((std::vector<int>{right.r, right.g, right.b}), (std::vector<int>{0, 0, 255}));
    RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
}

TEST_F(RenderOnScreen, FontGradientAndShadowAppearInTheFrame) {
    const std::vector<u8> file = KXTest::SystemFontBytes("DejaVu Sans");
    if (file.empty())
        GTEST_SKIP() << "fontconfig knows no DejaVu Sans (packages fontconfig, fonts-dejavu-core)";
    ResourceParameter params[kResourceParameterSlots];
    SetResourceParameter(params, GenerateHashFromString("size"), "64");
    SetResourceParameter(params, GenerateHashFromString("color"), "#ff0000ff");
    SetResourceParameter(params, GenerateHashFromString("end_color"), "#0000ffff");
    SetResourceParameter(params, GenerateHashFromString("shadow"), "#000000ff");
    SetResourceParameter(params, GenerateHashFromString("shadow_offset"), "4,4");
    Font font;
    font.ApplyParameters(params, kResourceParameterSlots);
    ASSERT_TRUE(font.CreateFromMemory(file.data(), u32(file.size())));

    RAL::ClearColor4f(1, 1, 1, 1);
    RAL::Clear(RAL::Clear_Color);
    RAL::BlendFunc(RAL::Blend_SrcAlpha, RAL::Blend_OneMinusSrcAlpha);
    font.position = Vector3D<float>(20, 20, 0);
    font.scale = 1.5f;  // back to the atlas resolution: one texel per pixel
    const float height = font.Text("IIII", -1, false, nullptr, -1);
    EXPECT_FLOAT_EQ(height, 1.5f * 64.0f);
    ASSERT_TRUE(ReadFrame());

    // Scan the frame: the glyph tops are red, their bottoms blue, and the
    // shadow leaves black pixels; the background stays white.
    int top_red = -1, bottom_blue = -1, black = 0, white = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const KXTest::Rgb c = At(x, y);
            if (c.r > 200 && c.g < 60 && c.b < 60 && top_red < 0)
                top_red = y;
            if (c.b > 200 && c.r < 60 && c.g < 60)
                bottom_blue = y;
            black += c.r < 30 && c.g < 30 && c.b < 30;
            white += c.r == 255 && c.g == 255 && c.b == 255;
        }
    ASSERT_GE(top_red, 0) << "no red glyph top";
    ASSERT_GE(bottom_blue, 0) << "no blue glyph bottom";
    EXPECT_GT(bottom_blue, top_red + 20) << "red above blue";
    EXPECT_GT(black, 40) << "the shadow is visible";
    EXPECT_GT(white, width * height / 2) << "the background is untouched";
    EXPECT_EQ(RAL::GetError(), 0u);
}

}  // namespace
}  // namespace KX
