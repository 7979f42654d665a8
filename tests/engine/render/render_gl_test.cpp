// The render layer and fonts on a real OpenGL context: the cache agrees with
// OpenGL, clears and draws land in the frame, and a font's baked gradient and
// shadow show up in the read-back frame. Skips itself when no display or no
// OpenGL context can be had (run under Xvfb).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "engine/foundation/hash.h"
#include "engine/render/font.h"
#include "engine/render/gl_calls.h"
#include "engine/render/ral.h"
#include "engine/resources/resource_parameter.h"
#include "platform/alert.h"
#include "platform/os4_window.h"
#include "platform/os4_window_client.h"
#include "platform/platform_services.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace KX {
namespace {

// The smallest window client that gives the window a render state.
class RenderOnlyClient : public OS4WindowClient {
public:
    bool InitRenderer(OS4Window& window) override {
        version = RAL::InitRAL(&window);
        return version != nullptr;
    }
    void DestroyRenderer() override { RAL::DestroyRAL(); }
    void SetDisplay(int, int, float) override {}
    bool RestoreWindowSize(int[4], bool&) override { return false; }
    void StoreWindowSize(const int[4], bool) override {}
    void OnFullscreenChange(bool) override {}
    void SetSpecialCommand(SpecialCommand) override {}
    void QueueTouchInput(const TouchInput&) override {}
    void QueueTriggerInput(const InputTriggerMappingInfo&) override {}
    bool IsConfiguringTrigger() override { return false; }
    bool IsKeyboardActive() override { return false; }
    void SetKeyboardChar(char) override {}

    const char* version = nullptr;
};

struct Rgb {
    int r, g, b;
};

// Mesa keeps a few small blocks per drawing context that it never frees; the
// driver is unloaded at exit, so they cannot be matched by library name.
// Allocations made while a context is open are therefore not leak-checked
// here; the render layer's own allocations are checked by the tests that run
// without a context.
class LeakCheckPause {
public:
    LeakCheckPause() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~LeakCheckPause() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    LeakCheckPause(const LeakCheckPause&) = delete;
    LeakCheckPause& operator=(const LeakCheckPause&) = delete;
};

class RenderOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        SetUnattended(true);
        if (!InitApp())
            GTEST_SKIP() << "no display";
        app_open_ = true;
        window_.SetClient(&client_);
        if (!window_.Create("render test", 256, 160))
            GTEST_SKIP() << "no OpenGL context";
        width_ = window_.inner_width;
        height_ = window_.inner_height;
        // Pixel coordinates with y growing downwards over the whole window.
        RAL::Viewport(0, 0, width_, height_);
        RAL::MatrixMode(RAL::Matrix_Projection);
        RAL::LoadIdentity();
        RAL::Ortho(0, float(width_), float(height_), 0, -1, 1);
        RAL::MatrixMode(RAL::Matrix_ModelView);
        RAL::LoadIdentity();
    }
    void TearDown() override {
        window_.Destroy();
        if (app_open_)
            UnInitApp();
    }

    // The back buffer as it is now, top row first.
    void ReadFrame() {
        gl.Finish();
        ASSERT_TRUE(window_.ReadFramePixels(frame_));
        ASSERT_EQ(frame_.width, width_);
        ASSERT_EQ(frame_.height, height_);
    }
    Rgb At(int x, int y) const {
        const u8* p = &frame_.rgba[(size_t(y) * frame_.width + x) * 4];
        return {p[0], p[1], p[2]};
    }

    LeakCheckPause leak_check_pause_;
    RenderOnlyClient client_;
    OS4Window window_;
    OS4FramePixels frame_;
    int width_ = 0, height_ = 0;
    bool app_open_ = false;
};

TEST_F(RenderOnScreen, CacheAgreesWithOpenGLAfterInit) {
    ASSERT_NE(client_.version, nullptr);
    EXPECT_NE(RAL::glContext, nullptr);
    EXPECT_EQ(RAL::aros_window, &window_);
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
    EXPECT_EQ(window_.PointerMode(), RAL::Pointer_Hidden);
    window_.ApplyPointerMode(RAL::Pointer_Visible);
    RAL::SetMousePointerMode(RAL::Pointer_Reapply);
    EXPECT_EQ(window_.PointerMode(), RAL::Pointer_Hidden) << "the stored mode is applied again";
    RAL::SetMousePointerMode(RAL::Pointer_Visible);

    RAL::fullscreen = -1;
    RAL::Fullscreen(false);
    EXPECT_EQ(RAL::fullscreen, 0);
    EXPECT_EQ(window_.fullscreen_request, nullptr) << "already windowed: nothing to change";
    RAL::Fullscreen(true);
    EXPECT_EQ(window_.fullscreen_request, &RAL::fullscreen) << "applied after the next swap";
    window_.RequestFullscreen(nullptr);
    RAL::fullscreen = -1;
}

TEST_F(RenderOnScreen, ClearAndDrawReachTheFrame) {
    RAL::ClearColor4f(0.0f, 0.0f, 1.0f, 1.0f);
    RAL::Clear(RAL::Clear_Color | RAL::Clear_Depth);
    // An untextured red quad over the left half, shifted by the model-view matrix.
    const float quad[8] = {0, 0, float(width_) / 2, 0, 0, float(height_), float(width_) / 2,
                           float(height_)};
    RAL::DisableRenderFlag(RAL::RenderFlag_Texture2D);
    RAL::DisableArray(RAL::Array_TexCoord);
    RAL::DisableArray(RAL::Array_Color);
    RAL::VertexPointer(2, RAL::Attrib_Float, 0, quad);
    RAL::Color4f(1, 0, 0, 1);
    RAL::PushMatrix();
    RAL::TranslateXf(10);
    RAL::DrawArrays(RAL::Mode_TriangleStrip, 0, 4);
    RAL::PopMatrix();
    ReadFrame();
    const Rgb left = At(4, height_ / 2), red = At(20, height_ / 2), right = At(width_ - 4, 4);
    EXPECT_EQ((std::vector<int>{left.r, left.g, left.b}), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ((std::vector<int>{red.r, red.g, red.b}), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ((std::vector<int>{right.r, right.g, right.b}), (std::vector<int>{0, 0, 255}));
    RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
}

TEST_F(RenderOnScreen, FontGradientAndShadowAppearInTheFrame) {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::vector<u8> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.empty())
        GTEST_SKIP() << "no DejaVu Sans (package fonts-dejavu-core)";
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
    ReadFrame();

    // Scan the frame: the glyph tops are red, their bottoms blue, and the
    // shadow leaves black pixels; the background stays white.
    int top_red = -1, bottom_blue = -1, black = 0, white = 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Rgb c = At(x, y);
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
    EXPECT_GT(white, width_ * height_ / 2) << "the background is untouched";
    EXPECT_EQ(RAL::GetError(), 0u);
}

}  // namespace
}  // namespace KX
