// Fitting stored window geometry to the displays: hostile numbers from an
// edited settings file never overflow and always give a window on a display.
#include "platform/window_geometry.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using KX::DisplayBounds;

// Size limits and margin passed unchanged to every FitStoredWindow call in this file.
constexpr int kMin = 128, kMax = 4096, kMargin = 64;

TEST(WindowGeometry, StoredRectanglesAreFittedToTheDisplays) {
    // Each case passes this array with a count of 1 or 2, so a count of 1 hides the second display
    // from the fit.
    const DisplayBounds two[] = {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
    struct Case {
        const char* what;
        int displays;  // how many of `two` there are
        int rect[4];
        KX::WindowFit fit;
        int left, top, width, height;  // left and top only for Placed
    };
    // Rectangles are left, top, right, bottom: {100, 80, 740, 560} gives 640 by 480. In "every
    // extreme", INT_MIN to INT_MAX spans about 2^32 and does not fit an int, yet the expected
    // result is centred at the display's 1280 by 1024. "right before left" has a negative span, so
    // it is ignored.
    const Case cases[] = {
        {"kept as it is", 1, {100, 80, 740, 560}, KX::WindowFit_Placed, 100, 80, 640, 480},
        {"on the second display", 2, {1400, 100, 2200, 700}, KX::WindowFit_Placed, 1400, 100, 800, 600},
        {"too small: the minimum size", 1, {10, 10, 50, 40}, KX::WindowFit_Placed, 10, 10, 128, 128},
        {"the probe's -1 .. INT_MAX", 1, {-1, 0, INT_MAX, 600}, KX::WindowFit_Placed, 0, 0, 1280, 600},
        {"-1 .. INT_MAX over two displays", 2, {-1, 0, INT_MAX, 600}, KX::WindowFit_Placed, 1280, 0, 1920, 600},
        {"every extreme", 1, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, KX::WindowFit_Centred, 0, 0, 1280, 1024},
        {"sticking out: moved on", 1, {1000, 900, 1640, 1380}, KX::WindowFit_Placed, 640, 544, 640, 480},
        {"on no display: centred", 2, {9000, 9000, 9640, 9480}, KX::WindowFit_Centred, 0, 0, 640, 480},
        {"far away and huge: centred", 1, {INT_MAX - 10, 0, INT_MAX, 10}, KX::WindowFit_Centred, 0, 0, 128, 128},
        {"no width", 1, {500, 500, 500, 900}, KX::WindowFit_Ignored, 0, 0, 0, 0},
        {"right before left", 1, {INT_MAX, 0, INT_MIN, 600}, KX::WindowFit_Ignored, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A value no case expects, so an output the function forgot to write cannot pass by
        // matching what was already there.
        int left = -7, top = -7, width = -7, height = -7;
        const KX::WindowFit fit = KX::FitStoredWindow(c.rect[0], c.rect[1], c.rect[2], c.rect[3], two, c.displays, kMin,
                                                      kMax, kMargin, left, top, width, height);
        // ASSERT stops the test at the first wrong kind of fit, because later checks would compare
        // numbers meant for another kind.
        ASSERT_EQ(fit, c.fit);
        // Ignored leaves the outputs with no defined meaning, so none of them are checked.
        if (fit == KX::WindowFit_Ignored)
            continue;
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // Left and top are checked only for Placed; for Centred the table's zeros are not
        // compared.
        if (fit == KX::WindowFit_Placed) {
            EXPECT_EQ(left, c.left);
            EXPECT_EQ(top, c.top);
        }
    }
}

// With no displays, the span -1 .. INT_MAX (INT_MAX + 1, beyond int) still has to come out as kMax
// on each side.
TEST(WindowGeometry, WithoutDisplaysOnlyTheSizeLimitsApply) {
    int left = 0, top = 0, width = 0, height = 0;
    EXPECT_EQ(KX::FitStoredWindow(-1, -1, INT_MAX, INT_MAX, nullptr, 0, kMin, kMax, kMargin, left, top, width, height),
              KX::WindowFit_Centred);
    EXPECT_EQ(width, kMax);
    EXPECT_EQ(height, kMax);
}

}  // namespace
