// Textures on a real OpenGL context: upload, draw and read the frame back.
// Skips itself when no display or no OpenGL context can be had.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/ral.h"
#include "engine/render/texture.h"
#include "platform/os4_window.h"
#include "tests/support/gl/gl_window_test.h"

namespace {

using KX::RAL;
using KX::u32;

u32 Rgba(u32 r, u32 g, u32 b, u32 a) { return r | (g << 8) | (b << 16) | (a << 24); }

constexpr int kSize = 128;  // the smallest window the platform opens

class TextureOnScreen : public KXTest::GLWindowTest {
protected:
    void SetUp() override {
        if (!OpenWindow("texture test", kSize, kSize))
            GTEST_SKIP() << skip_reason;
        saved_npot = RAL::g_supports_non_pot_textures;
    }
    void TearDown() override {
        if (window.IsOpen())
            RAL::g_supports_non_pot_textures = saved_npot;
        GLWindowTest::TearDown();
    }

    // Draws `texture` over the whole window with coordinates 0..1 and reads
    // the frame back (top row first).
    const OS4FramePixels& DrawFullWindow(KX::Texture2D& texture) {
        RAL::ClearColor4f(0, 0, 0, 1);
        RAL::Clear(RAL::Clear_Color | RAL::Clear_Depth);
        static const float positions[] = {0, 0, 0, kSize, kSize, 0, kSize, kSize};
        static const float uvs[] = {0, 0, 0, 1, 1, 0, 1, 1};
        RAL::Color4f(1, 1, 1, 1);
        RAL::DisableRenderFlag(RAL::RenderFlag_Blend);
        RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
        texture.Bind();
        RAL::VertexPointer(2, RAL::Attrib_Float, 0, positions);
        RAL::TexCoordPointer(2, RAL::Attrib_Float, 0, uvs);
        RAL::EnableArray(RAL::Array_TexCoord);
        RAL::DisableArray(RAL::Array_Color);
        RAL::DisableArray(RAL::Array_Normal);
        RAL::DrawArrays(RAL::Mode_TriangleStrip, 0, 4);
        EXPECT_TRUE(ReadFrame());
        return frame;
    }
    static u32 At(const OS4FramePixels& f, int x, int y) {
        const KX::u8* p = f.rgba.data() + (static_cast<size_t>(y) * f.width + x) * 4;
        return Rgba(p[0], p[1], p[2], 255);
    }
    // A w x h picture of distinct saturated colours per column.
    static u32* Columns(u32 w, u32 h) {
        static const u32 colours[] = {Rgba(255, 0, 0, 255), Rgba(0, 255, 0, 255), Rgba(0, 0, 255, 255),
                                      Rgba(255, 255, 0, 255)};
        u32* p = new u32[w * h];
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x)
                p[y * w + x] = colours[x % 4];
        return p;
    }

    int saved_npot = -1;
};

TEST_F(TextureOnScreen, UploadedPictureFillsTheQuad) {
    KX::Texture2D texture(0);
    texture.filter = RAL::Filter_Nearest;
    ASSERT_TRUE(texture.CreateFromPixels(Columns(4, 2), 4, 2, false));
    const OS4FramePixels& shown = DrawFullWindow(texture);
    ASSERT_EQ(shown.width, kSize);
    // Four columns of 32 pixels each, in the picture's order.
    EXPECT_EQ(At(shown, 16, 64), Rgba(255, 0, 0, 255));
    EXPECT_EQ(At(shown, 48, 64), Rgba(0, 255, 0, 255));
    EXPECT_EQ(At(shown, 80, 64), Rgba(0, 0, 255, 255));
    EXPECT_EQ(At(shown, 112, 10), Rgba(255, 255, 0, 255));
}

TEST_F(TextureOnScreen, PaddedPictureShowsNoPadding) {
    // Without non-power-of-two support a 3 x 2 picture is uploaded as 4 x 2;
    // the coordinate factor keeps coordinates 0..1 on the picture.
    RAL::g_supports_non_pot_textures = 0;
    KX::Texture2D texture(0);
    texture.filter = RAL::Filter_Nearest;
    ASSERT_TRUE(texture.CreateFromPixels(Columns(3, 2), 3, 2, false));
    ASSERT_TRUE(texture.uses_uv_factor);
    ASSERT_EQ(texture.uploaded_width, 4u);
    const OS4FramePixels& shown = DrawFullWindow(texture);
    ASSERT_EQ(shown.width, kSize);
    // Coordinate 1 reaches the middle of the last column (2.5 of 4 texels):
    // the columns cover 40 %, 40 % and 20 % of the width.
    for (int x = 0; x < kSize; ++x)
        ASSERT_NE(At(shown, x, 64), Rgba(0, 0, 0, 255)) << "padding visible at x = " << x;
    EXPECT_EQ(At(shown, 8, 64), Rgba(255, 0, 0, 255));
    EXPECT_EQ(At(shown, 76, 64), Rgba(0, 255, 0, 255));
    EXPECT_EQ(At(shown, 124, 64), Rgba(0, 0, 255, 255));
}

}  // namespace
