// A voxel world drawn for real through the render layer into an OpenGL
// context, checked by reading pixels back. Skips when no display or no
// context can be had (run under Xvfb).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "engine/render/gl_calls.h"
#include "engine/render/ral.h"
#include "engine/voxel/voxel_space.h"
#include "tests/support/gl/gl_window_test.h"

namespace {

using KX::u32;
using KX::u8;
using V3 = KX::Vector3D<KX::u32>;
using F3 = KX::Vector3D<float>;

constexpr int kSize = 64;      // side of the drawn area in pixels
constexpr float kVoxel = 8.0f; // pixels per voxel

class DisplayedWorld : public KXTest::GLWindowTest {
protected:
    void SetUp() override {
        if (!OpenWindow("voxel test", 128, 128))
            GTEST_SKIP() << skip_reason;
        // The world is drawn into the lower left kSize x kSize pixels with y
        // growing upwards, as glReadPixels counts.
        KX::RAL::Viewport(0, 0, kSize, kSize);
        KX::RAL::MatrixMode(KX::RAL::Matrix_Projection);
        KX::RAL::LoadIdentity();
        KX::RAL::Ortho(0, kSize, 0, kSize, -100, 100);
        KX::RAL::MatrixMode(KX::RAL::Matrix_ModelView);
        KX::RAL::LoadIdentity();
        KX::RAL::ClearColor4f(0, 0, 0, 1);
        KX::RAL::Clear(KX::RAL::Clear_Color | KX::RAL::Clear_Depth);
        ASSERT_TRUE(space.SetSize(V3(8, 8, 2), V3(4, 4, 2), 16));
    }
    // The pixel at window position (x, y), y up, of the frame drawn so far.
    KXTest::Rgb PixelAt(int x, int y) const {
        u8 px[4] = {};
        KX::gl.Finish();
        KX::gl.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return {px[0], px[1], px[2]};
    }
    // The pixel at the centre of voxel column (x, y) as drawn unrotated.
    KXTest::Rgb VoxelPixel(u32 x, u32 y) const {
        return PixelAt(static_cast<int>((x + 0.5f) * kVoxel), static_cast<int>((y + 0.5f) * kVoxel));
    }
    void Draw() { space.Render(F3(0, 0, 0), F3(100, 100, 2), 11110, true); }

    KX::VoxelSpace2 space;
};

void ExpectColour(const KXTest::Rgb& got, const KXTest::Rgb& want, const char* what) {
    EXPECT_EQ(got.r, want.r) << what;
    EXPECT_EQ(got.g, want.g) << what;
    EXPECT_EQ(got.b, want.b) << what;
}

TEST_F(DisplayedWorld, FrontFacesShowTheVoxelColourWhereExpected) {
    space.Set(0x010000FF, V3(2, 3, 1));  // red, front layer
    space.Set(0x0100FF00, V3(5, 1, 0));  // green, back layer, nothing in front
    space.Set(0x01FF0000, V3(6, 6, 1));  // blue in the second chunk row
    KX::RAL::Scalef(kVoxel);
    Draw();
    EXPECT_GT(space.rendered_triangles, 0u);
    ExpectColour(VoxelPixel(2, 3), {255, 0, 0}, "red voxel");
    ExpectColour(VoxelPixel(5, 1), {0, 255, 0}, "green voxel");
    ExpectColour(VoxelPixel(6, 6), {0, 0, 255}, "blue voxel");
    ExpectColour(VoxelPixel(0, 0), {0, 0, 0}, "empty column");
    ExpectColour(VoxelPixel(3, 3), {0, 0, 0}, "beside the red voxel");
}

TEST_F(DisplayedWorld, FacesTowardsMinusZAreNeverDrawn) {
    space.Set(0x010000FF, V3(2, 3, 1));
    space.Set(0x010000FF, V3(2, 3, 0));
    // Seen from behind (turned half round about y): the front faces point
    // away and are culled, and there is no back face to show.
    KX::RAL::Translate3f(kSize, 0, 0);
    KX::RAL::Scalef(kVoxel);
    KX::RAL::Rotatef(180.0f, 0, 1, 0, false);
    Draw();
    const int x = static_cast<int>(kSize - 2.5f * kVoxel);
    const int y = static_cast<int>(3.5f * kVoxel);
    ExpectColour(PixelAt(x, y), {0, 0, 0}, "voxel seen from behind");

    // The same voxels seen from the front are there.
    KX::RAL::LoadIdentity();
    KX::RAL::Scalef(kVoxel);
    KX::RAL::Clear(KX::RAL::Clear_Color | KX::RAL::Clear_Depth);
    Draw();
    ExpectColour(VoxelPixel(2, 3), {255, 0, 0}, "voxel seen from the front");
}

TEST_F(DisplayedWorld, SideFacesCarryTheirShade) {
    // Looking down the x axis from the right (turned -90 degrees about y):
    // the right face (+x) faces the viewer and is shaded by table 3.
    space.Set(0x01FFFFFF, V3(3, 3, 1));
    KX::RAL::Translate3f(kSize / 2, 0, 0);
    KX::RAL::Scalef(kVoxel);
    KX::RAL::Rotatef(-90.0f, 0, 1, 0, false);
    Draw();
    // Voxel z 1..2 maps to window x 32 - 16 .. 32 - 8.
    const KXTest::Rgb shade = PixelAt(kSize / 2 - 12, static_cast<int>(3.5f * kVoxel));
    const u8 expected = static_cast<u8>(255 * 28 / 35);
    EXPECT_EQ(shade.r, expected);
    EXPECT_EQ(shade.g, expected);
    EXPECT_EQ(shade.b, expected);
}

TEST_F(DisplayedWorld, DynamicVoxelIsDrawnLit) {
    auto* voxel = new KX::DynamicVoxel();
    voxel->pos = F3(4.0f, 4.0f, 1.0f);
    voxel->half_size = 1.0f;
    voxel->color = 0xFF0000FF;
    voxel->life = 1.0f;
    space.AddDynamicVoxel(voxel);
    // The world is drawn 8 times enlarged; the normals are made 8 times
    // longer so that they are of unit length again after the scale.
    space.dynamic_light_scale = F3(kVoxel, kVoxel, kVoxel);
    KX::RAL::Scalef(kVoxel);
    Draw();
    // Front face lit head-on: ambient 0.2 + diffuse 0.8 of full red.
    const KXTest::Rgb lit = PixelAt(32, 32);
    EXPECT_GE(lit.r, 250);
    EXPECT_EQ(lit.g, 0);
    EXPECT_EQ(lit.b, 0);
    EXPECT_EQ(space.rendered_dynamic_triangles, 12u);
}

}  // namespace
