/*
 * Implements the window fixture. RenderOnlyClient brings the render layer up and down for the
 * window it serves, and GLWindowTest opens the platform and the window, sets a top-left pixel
 * projection, and reads frames back for pixel checks. OpenWindow must succeed before ReadFrame or
 * At are used.
 */
#include "tests/support/gl/gl_window_test.h"

#include "engine/render/gl_calls.h"
#include "engine/render/ral.h"
#include "platform/alert.h"
#include "platform/platform_services.h"

namespace KXTest {

using KX::RAL;

bool RenderOnlyClient::InitRenderer(OS4Window& window) {
    // The old view stays until RAL has released its context through it.
    auto fresh = std::make_unique<KX::PlatformRenderWindow>(window);
    version = RAL::InitRAL(fresh.get());
    render_window = std::move(fresh);
    return version != nullptr;
}

void RenderOnlyClient::DestroyRenderer() {
    // The render layer is destroyed before the view it was started with is released.
    RAL::DestroyRAL();
    render_window.reset();
}

bool RenderOnlyClient::ReadBackBuffer(int width, int height, KX::u8* rgba) {
    return RAL::ReadBackBuffer(width, height, rgba);
}

bool GLWindowTest::OpenWindow(const char* title, int w, int h) {
    KX::SetUnattended(true);
    if (!KX::InitApp()) {
        skip_reason = "no display";
        return false;
    }
    // Set as soon as InitApp succeeds, so TearDown uninitializes the app even when window creation
    // fails.
    app_open = true;
    window.SetClient(&client);
    if (!window.Create(title, w, h)) {
        skip_reason = "no OpenGL context";
        return false;
    }
    // Uses the size the window actually got, which can be larger than the one requested.
    width = window.inner_width;
    height = window.inner_height;
    RAL::Viewport(0, 0, width, height);
    RAL::MatrixMode(RAL::Matrix_Projection);
    RAL::LoadIdentity();
    RAL::Ortho(0, float(width), float(height), 0, -1, 1);
    RAL::MatrixMode(RAL::Matrix_ModelView);
    RAL::LoadIdentity();
    return true;
}

void GLWindowTest::TearDown() {
    window.Destroy();
    if (app_open)
        KX::UnInitApp();
    app_open = false;
}

::testing::AssertionResult GLWindowTest::ReadFrame() {
    // Waits until all issued drawing is complete before the pixels are read.
    KX::gl.Finish();
    if (!window.ReadFramePixels(frame))
        return ::testing::AssertionFailure() << "the frame cannot be read back";
    if (frame.width != width || frame.height != height)
        return ::testing::AssertionFailure()
               << "frame is " << frame.width << " x " << frame.height << ", window " << width << " x " << height;
    return ::testing::AssertionSuccess();
}

Rgb GLWindowTest::At(int x, int y) const {
    // Four bytes per pixel, row by row. For example, (2, 1) in a frame 256 wide starts at byte
    // (256 + 2) * 4 = 1032. x and y must lie inside the frame, and alpha is dropped.
    const KX::u8* p = &frame.rgba[(size_t(y) * frame.width + x) * 4];
    return {p[0], p[1], p[2]};
}

}  // namespace KXTest
