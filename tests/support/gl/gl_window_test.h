// Test fixture support: a real window with the render layer on it, for tests
// that draw and read pixels back. Such tests skip themselves when no display
// or no OpenGL context can be had (test.sh runs them under Xvfb).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/app/platform_render_window.h"
#include "engine/foundation/types.h"
#include "platform/os4_window.h"
#include "platform/os4_window_client.h"

namespace KXTest {

// The smallest window client: it brings up the render layer and ignores
// everything else.
class RenderOnlyClient : public OS4WindowClient {
public:
    bool InitRenderer(OS4Window& window) override;
    void DestroyRenderer() override;
    bool ReadBackBuffer(int width, int height, KX::u8* rgba) override;

    // The OpenGL version text InitRAL returned; null before or on failure.
    const char* version = nullptr;
    // The render layer's view of the window, while the renderer is up.
    std::unique_ptr<KX::PlatformRenderWindow> render_window;
};

struct Rgb {
    int r, g, b;
};

// Fixture base: call OpenWindow from SetUp and skip when it fails:
//   void SetUp() override { if (!OpenWindow("name", 256, 160)) GTEST_SKIP() << skip_reason; }
class GLWindowTest : public ::testing::Test {
protected:
    // Opens the platform services and a width x height window (the platform
    // keeps windows at least 128 x 128) with the render layer, in unattended
    // mode, and sets a pixel projection over the whole window with the origin
    // top left and y growing downwards. False, with skip_reason set, when no
    // display or no context can be had.
    bool OpenWindow(const char* title, int width, int height);
    // Closes the window and the platform services.
    void TearDown() override;

    // Reads the back buffer as it is now into `frame` (top row first).
    ::testing::AssertionResult ReadFrame();
    // The pixel (x, y) of the last frame read, y from the top.
    Rgb At(int x, int y) const;

    RenderOnlyClient client;
    OS4Window window;
    OS4FramePixels frame;
    int width = 0, height = 0;  // inner size of the window, pixels
    const char* skip_reason = "";

private:
    bool app_open = false;
};

}  // namespace KXTest
