// The software canvas: frames, blits and clipped lines, checked pixel by pixel.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "engine/render/canvas.h"

namespace KX {
namespace {

// The two values are distinct, so Inked can tell every drawn pixel from an untouched one. An ink
// equal to kBackground would be invisible to these tests.
constexpr u32 kBackground = 0x11223344u;
constexpr u32 kInk = 0xFF00FF00u;

using Points = std::set<std::pair<int, int>>;

// The coordinates of every pixel that differs from the background.
Points Inked(const Canvas& canvas) {
    // Pixels are stored row by row, so (x, y) sits at x + y * width.
    Points points;
    for (u32 y = 0; y < canvas.height; ++y)
        for (u32 x = 0; x < canvas.width; ++x)
            if (canvas.pixels[x + y * canvas.width] != kBackground)
                points.insert({int(x), int(y)});
    return points;
}

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(canvas_.SetSize(256, 256));
        canvas_.Fill(kBackground);
    }
    Canvas canvas_;
};

TEST_F(CanvasTest, FrameSetsExactlyTheBorder) {
    canvas_.FrameQ(2, 2, 28, 16, kInk);
    const Points inked = Inked(canvas_);
    // The frame covers x 2 to 29 and y 2 to 17. That is two rows of 28 plus two columns of 16 - 2
    // rows: 56 + 28 = 84.
    EXPECT_EQ(inked.size(), 84u);
    for (const auto& p : inked) {
        const bool on_border = p.first == 2 || p.first == 29 || p.second == 2 || p.second == 17;
        EXPECT_TRUE(on_border && p.first >= 2 && p.first <= 29 && p.second >= 2 && p.second <= 17)
            << p.first << "," << p.second;
    }
}

TEST_F(CanvasTest, BlitFillsTheFrameInterior) {
    canvas_.FrameQ(2, 2, 28, 16, kInk);
    std::vector<u32> source(26 * 14);
    // Every source value has the top bit set, so none equals kBackground and each one shows up in
    // Inked.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = 0x80000000u + u32(i);
    canvas_.BlitQ(3, 3, 26, 14, source.data());
    // The 84 frame pixels plus 26 * 14 = 364 blitted pixels fill the whole 28 x 16 frame, 448
    // pixels in all.
    EXPECT_EQ(Inked(canvas_).size(), 28u * 16u);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 26; ++x)
            ASSERT_EQ(canvas_.pixels[(3 + x) + (3 + y) * 256], source[x + y * 26]) << x << "," << y;
    // The frame corner still holds the ink, so the blit stayed inside the interior.
    EXPECT_EQ(canvas_.pixels[2 + 2 * 256], kInk);
}

TEST_F(CanvasTest, Lines) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        Points expected;
    };
    // Both end points are drawn. A line whose two ends are both off the canvas draws nothing, even
    // one passing across it. With one end inside, only the visible part is drawn: (-2, 4) to (2,
    // 4) gives x 0 to 2.
    const Case cases[] = {
        {"shallow", 0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"reversed", 3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {"point", 5, 5, 5, 5, {{5, 5}}},
        {"vertical", 7, 2, 7, 5, {{7, 2}, {7, 3}, {7, 4}, {7, 5}}},
        {"both ends outside", -5, -5, -1, 10, {}},
        {"crossing but both outside", -5, 10, 300, 10, {}},
        {"clipped at the left", -2, 4, 2, 4, {{0, 4}, {1, 4}, {2, 4}}},
        {"clipped at the bottom", 250, 252, 250, 300, {{250, 252}, {250, 253}, {250, 254}, {250, 255}}},
    };
    for (const Case& c : cases) {
        canvas_.Fill(kBackground);
        canvas_.Line(c.x0, c.y0, c.x1, c.y1, kInk);
        EXPECT_EQ(Inked(canvas_), c.expected) << c.name;
    }
}

TEST_F(CanvasTest, RectAndOutcodes) {
    canvas_.Rect(10, 10, 13, 12, kInk);
    EXPECT_EQ(Inked(canvas_), (Points{{10, 10}, {11, 10}, {12, 10}, {13, 10}, {13, 11}, {13, 12},
                                      {12, 12}, {11, 12}, {10, 12}, {10, 11}}));
    // Outcode bits are 1 for x < 0, 2 for x > 255, 4 for y < 0 and 8 for y > 255. The point (300,
    // 256) is right and below, so its code is 2 + 8 = 10.
    EXPECT_EQ(canvas_.ABRL(0, 0), 0);
    EXPECT_EQ(canvas_.ABRL(-1, 0), 1);
    EXPECT_EQ(canvas_.ABRL(256, 0), 2);
    EXPECT_EQ(canvas_.ABRL(0, -1), 4);
    EXPECT_EQ(canvas_.ABRL(300, 256), 10);
    int x = 100, y = 300;
    // Intersection moves the first point along the line toward the second until it reaches the
    // canvas edge. The vertical line from (100, 300) stops at y 255.
    canvas_.Intersection(x, y, 100, 100);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 255);
    x = -10;
    y = 20;
    // From (-10, 20) toward (10, 40) the slope is 1, so at x 0 the y value is 20 + 10 = 30.
    canvas_.Intersection(x, y, 10, 40);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 30);
}

TEST_F(CanvasTest, SetSizeKeepsPixelsOnlyWhenTheSizeIsUnchanged) {
    u32* before = canvas_.pixels;
    canvas_.pixels[0] = kInk;
    ASSERT_TRUE(canvas_.SetSize(256, 256));
    // At an unchanged size the buffer is neither reallocated nor cleared.
    EXPECT_EQ(canvas_.pixels, before);
    EXPECT_EQ(canvas_.pixels[0], kInk);
    ASSERT_TRUE(canvas_.SetSize(16, 8));
    // 16 * 8 = 128 pixels.
    EXPECT_EQ(canvas_.count, 128u);
    EXPECT_EQ(canvas_.width, 16u);
    Canvas empty;
    // A default canvas owns no buffer and has no pixels.
    EXPECT_EQ(empty.pixels, nullptr);
    EXPECT_EQ(empty.count, 0u);
    empty.Line(0, 0, 3, 3, kInk);  // nothing to draw into: ignored
}

}  // namespace
}  // namespace KX
