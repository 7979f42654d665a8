// Layouts drawn on a real window and read back: an item's colour lands where
// its position, anchor and size say; alpha and blend modes; scissors clip;
// a picture from a texture resource. Skipped without a display.
#include <gtest/gtest.h>
#include <GL/gl.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/files.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_from_xml.h"
#include "engine/render/display_metrics.h"
#include "engine/render/gl_calls.h"
#include "engine/render/image_encode.h"
#include "engine/render/ral.h"
#include "engine/resources/render_resources.h"
#include "engine/resources/resources.h"
#include "tests/support/gl/gl_window_test.h"
#include "tests/support/temp_home.h"

namespace {

using namespace KX;
// Both the window's side in pixels and the layout's coordinate extent (Draw sets coords
// 0,0,128,128), so one layout unit is one pixel.
constexpr int kSize = 128;

// A solid square mesh: `colour` from (0,0) to (s,s) in item space.
std::string Square(const char* id, float s, const char* colour, const char* extra = "") {
    // std::to_string on a float gives a form such as "20.000000", which the reader takes as a
    // number. The six vertices are two triangles, (0,0)(0,s)(s,0) and (s,0)(0,s)(s,s), covering
    // the square. `extra` goes before the vertex colour, letting callers add an anchor, blend mode
    // or scissor to the item.
    const std::string n = std::to_string(s);
    return std::string("<item id=\"") + id + "\">" + extra + "<vertex_color value=\"" + colour + "\"/>" +
           "<vertex value=\"0,0\"/><vertex value=\"0," + n + "\"/><vertex value=\"" + n + ",0\"/>" +
           "<vertex value=\"" + n + ",0\"/><vertex value=\"0," + n + "\"/><vertex value=\"" + n + "," + n +
           "\"/></item>";
}

// Each test gets a kSize-square window cleared to opaque black, so any pixel no item covers reads
// {0, 0, 0}.
class LayoutDisplay : public KXTest::GLWindowTest {
protected:
    void SetUp() override {
        // Without a window the test is skipped, not failed, with the fixture's reason.
        if (!OpenWindow("layout test", kSize, kSize))
            GTEST_SKIP() << skip_reason;
        // Both the render viewport and the `viewport` array are set to the window, so the layout
        // maps onto all 128 x 128 pixels.
        RAL::Viewport(0, 0, kSize, kSize);
        viewport[0] = viewport[1] = 0;
        viewport[2] = viewport[3] = kSize;
        RAL::ClearColor4f(0, 0, 0, 1);
        RAL::Clear(RAL::Clear_Color | RAL::Clear_Depth);
    }
    // Reads `body` into a layout whose coordinates are the window's pixels,
    // evaluates it at time 0 and draws it.
    void Draw(Layout& layout, const std::string& body, float master_alpha = 1.0f) {
        // A fresh reader per call; a load failure aborts the calling test with the reader's
        // messages.
        LayoutFromXML reader;
        const std::string text = "<layout><coords value=\"0,0,128,128\"/>" + body + "</layout>";
        ASSERT_TRUE(reader.LoadFromString(&layout, text.c_str(), true)) << reader.Messages().c_str();
        // Set before Update and Render so this single frame is drawn with it.
        layout.SetMasterOpacity(master_alpha);
        layout.Update(0.0f, nullptr);
        ASSERT_TRUE(layout.Render());
    }
    // The pixel at layout position (x, y) (y down).
    KXTest::Rgb Pixel(int x, int y) const {
        // Zeroed so a failed read compares as black.
        u8 px[4] = {};
        // Waits for drawing to finish before reading back.
        gl.Finish();
        // OpenGL rows count from the bottom, so layout y is flipped: y 0 reads row 127, y 127
        // reads row 0.
        gl.ReadPixels(x, kSize - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return {px[0], px[1], px[2]};
    }
};

// A tolerance of 2 per channel absorbs blend rounding; for example half of 255 is 127.5 and may
// land on 127 or 128.
void ExpectNear(const KXTest::Rgb& got, const KXTest::Rgb& want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 2) << what;
    EXPECT_NEAR(got.g, want.g, 2) << what;
    EXPECT_NEAR(got.b, want.b, 2) << what;
}

// The anchor (10,10) is put at position (64,32) and the 20-unit square is scaled by 2 about it.
// That gives x 64 - 20 = 44 to 64 + 20 = 84 and y 32 - 20 = 12 to 52. The probes sit two pixels
// inside and outside those edges.
TEST_F(LayoutDisplay, PositionAnchorAndScalePlaceTheItem) {
    Layout layout;
    Draw(layout, Square("sq", 20, "#ff0000", "<anchor value=\"10,10\"/>") +
                     "<animation id=\"main\"><item value=\"sq\"><key value=\"0\">"
                     "<position value=\"64,32\"/><scale value=\"2\"/></key></item></animation>");
    // Scale 2 about the anchor: 44 .. 84 horizontally, 12 .. 52 vertically.
    const struct {
        int x, y;
        KXTest::Rgb colour;
    } probes[] = {{64, 32, {255, 0, 0}}, {46, 14, {255, 0, 0}}, {82, 50, {255, 0, 0}},
                  {42, 32, {0, 0, 0}},   {86, 32, {0, 0, 0}},   {64, 10, {0, 0, 0}},  {64, 54, {0, 0, 0}}};
    for (const auto& p : probes)
        ExpectNear(Pixel(p.x, p.y), p.colour, (std::to_string(p.x) + "," + std::to_string(p.y)).c_str());
}

// Squares 40 wide sit at x 0, 44 and 88 over a full blue base; y 20 crosses all three and (64,100)
// only the base. Half red over blue gives 128,0,127; additive green plus blue gives 0,255,255;
// multiplying magenta (1,0,1) by blue (0,0,1) leaves 0,0,255.
TEST_F(LayoutDisplay, AlphaAndBlendModes) {
    Layout layout;
    Draw(layout, Square("base", 128, "#0000ff") + Square("half", 40, "#ff0000") +
                     Square("add", 40, "#00ff00", "<blend_mode value=\"additive\"/>") +
                     Square("mul", 40, "#ff00ff", "<blend_mode value=\"multiply\"/>") +
                     "<animation id=\"main\">"
                     "<item value=\"base\"/>"
                     "<item value=\"half\"><key value=\"0\"><alpha value=\"0.5\"/></key></item>"
                     "<item value=\"add\"><key value=\"0\"><position value=\"44,0\"/></key></item>"
                     "<item value=\"mul\"><key value=\"0\"><position value=\"88,0\"/></key></item>"
                     "</animation>");
    ExpectNear(Pixel(20, 20), {128, 0, 127}, "half red over blue");
    ExpectNear(Pixel(64, 20), {0, 255, 255}, "green added to blue");
    ExpectNear(Pixel(100, 20), {0, 0, 255}, "magenta multiplied with blue");
    ExpectNear(Pixel(64, 100), {0, 0, 255}, "base");
}

// White at 0.5 over black gives about 128 per channel.
TEST_F(LayoutDisplay, MasterAlphaMultipliesEveryItem) {
    Layout layout;
    Draw(layout, Square("sq", 128, "#ffffff") + "<animation id=\"main\"><item value=\"sq\"/></animation>", 0.5f);
    ExpectNear(Pixel(64, 64), {128, 128, 128}, "master alpha 0.5");
}

// The probes read the scissor as x, y, width, height: x 32 .. 64, so 40 is inside and 20 and 80
// are outside.
TEST_F(LayoutDisplay, ScissorClipsTheItem) {
    Layout layout;
    Draw(layout, Square("sq", 128, "#ffff00", "<scissor value=\"32,0,32,128\"/>") +
                     "<animation id=\"main\"><item value=\"sq\"/></animation>");
    ExpectNear(Pixel(40, 64), {255, 255, 0}, "inside the scissor");
    ExpectNear(Pixel(20, 64), {0, 0, 0}, "left of the scissor");
    ExpectNear(Pixel(80, 64), {0, 0, 0}, "right of the scissor");
    // After the render the scissor test is off again, so it does not clip later drawing.
    EXPECT_FALSE(RAL::IsRenderFlagEnabled(RAL::RenderFlag_ScissorTest));
}

// The PNG is written into a temporary folder and listed in res.xml there. The registry must be
// initialised before the layout asks it for the texture.
TEST_F(LayoutDisplay, PictureFromATextureResource) {
    KXTest::TempHome home;
    // 16 x 16 pixels, all with the same value.
    std::vector<u32> pixels(16 * 16, 0xFF00FF00u);  // opaque green (red in the lowest byte)
    std::vector<unsigned char> png;
    ASSERT_TRUE(encodePNG(png, pixels.data(), 16, 16));
    ASSERT_TRUE(SaveFile((home.Path() + "/green.png").c_str(), png.data(), static_cast<unsigned>(png.size()), PathID::AsIs));
    std::ofstream(home.Path() + "/res.xml") << "<res><textures><item value=\"green.png\"/></textures></res>";
    Resources registry;
    RegisterRenderResources(registry);
    registry.SetResourceFolder(home.Path().c_str());
    // Initialised with the window's size.
    ASSERT_TRUE(registry.Initialize(kSize, kSize));
    LayoutServices services;
    services.resources = &registry;
    {
        // The inner scope ends the layout before registry.Clear below, so the layout is gone
        // before the texture it uses is released.
        Layout layout(services);
        // No size: the picture takes the texture's 16 x 16.
        Draw(layout, "<item id=\"p\"><picture value=\"green\"/></item>"
                     "<animation id=\"main\"><item value=\"p\"><key value=\"0\"><position value=\"100,100\"/>"
                     "</key></item></animation>");
        // At (100,100) the 16-pixel picture covers x 100 .. 116: 108 is inside, 98 and 118 are
        // outside.
        ExpectNear(Pixel(108, 108), {0, 255, 0}, "inside the picture");
        ExpectNear(Pixel(98, 108), {0, 0, 0}, "left of it");
        ExpectNear(Pixel(118, 108), {0, 0, 0}, "right of it");
    }
    registry.Clear();
}

}  // namespace
