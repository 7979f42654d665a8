// Image resamplers: pixel doubling, nearest sampling, box averaging, cropping
// with its coordinate factor, the classic size rule and the palette mapping.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/image_scaler.h"

namespace {

using KX::u32;

// Packs red into the lowest byte and alpha into the highest.
u32 Rgba(u32 r, u32 g, u32 b, u32 a) { return r | (g << 8) | (b << 16) | (a << 24); }

// Process allocates the target with new[] and may rewrite tw and th. The pixels are copied out and
// the buffer freed here; a failed Process yields an empty vector.
std::vector<u32> Scale(KX::ImageScaler& scaler, const std::vector<u32>& src, u32 sw, u32 sh, u32& tw, u32& th) {
    u32* out = nullptr;
    if (!scaler.Process(out, tw, th, src.data(), sw, sh))
        return {};
    std::vector<u32> result(out, out + tw * th);
    delete[] out;
    return result;
}

TEST(ImageScaler, SimpleDoublesEachPixelIntoA2x2Block) {
    const std::vector<u32> src = {1, 2, 3, 4};
    KX::ImageScaler_Simple s;
    u32 tw = 4, th = 4;
    const std::vector<u32> out = Scale(s, src, 2, 2, tw, th);
    const std::vector<u32> expect = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
    EXPECT_EQ(out, expect);
}

TEST(ImageScaler, SimpleSamplesNearestOtherwise) {
    const std::vector<u32> src = {10, 11, 12, 13};
    KX::ImageScaler_Simple s;
    u32 tw = 2, th = 1;
    EXPECT_EQ(Scale(s, src, 4, 1, tw, th), (std::vector<u32>{10, 12}));  // x * 2 + 0.5 -> 0, 2
    tw = 3;
    // Columns 0, 1 and 2 take sources 0, 1 and 3, since x * 4 / 3 + 0.5 gives 0.5, 1.83 and 3.17,
    // truncated.
    th = 2;  // enlarging 4x1 -> 3x2 clamps rows to the last one
    EXPECT_EQ(Scale(s, src, 4, 1, tw, th), (std::vector<u32>{10, 11, 13, 10, 11, 13}));
}

TEST(ImageScaler, BoxAverageCountsTheTopLeftSampleTwice) {
    // 4 x 4 to 2 x 2: boxes of 2 x 2, each averaged over 5 samples.
    std::vector<u32> src(16);
    for (u32 i = 0; i < 16; ++i)
        src[i] = Rgba(i * 10, 250 - i * 10, i, 255);
    KX::ImageScaler_BoxAvg s;
    u32 tw = 2, th = 2;
    const std::vector<u32> out = Scale(s, src, 4, 4, tw, th);
    ASSERT_EQ(out.size(), 4u);
    // Top-left box: source indices 0, 1, 4, 5 plus 0 again.
    EXPECT_EQ(out[0], Rgba((0 + 0 + 10 + 40 + 50) / 5, (250 * 5 - 100) / 5, (0 + 0 + 1 + 4 + 5) / 5, 255));
    // Bottom-right box: 10, 11, 14, 15 plus 10 again.
    EXPECT_EQ(out[3], Rgba((100 * 2 + 110 + 140 + 150) / 5, (150 * 2 + 140 + 110 + 100) / 5, (20 + 11 + 14 + 15) / 5,
                           255));
}

TEST(ImageScaler, BoxAverageSoftensEvenAtScaleOne) {
    const std::vector<u32> src = {Rgba(0, 0, 0, 0), Rgba(99, 0, 0, 255)};
    KX::ImageScaler_BoxAvg s;
    u32 tw = 2, th = 1;
    const std::vector<u32> out = Scale(s, src, 2, 1, tw, th);
    ASSERT_EQ(out.size(), 2u);
    // Alpha averages the same three samples, (0 + 0 + 255) / 3 = 85: the first pixel counted twice
    // plus its right neighbour.
    EXPECT_EQ(out[0], Rgba(33, 0, 0, 85));  // (0 + 0 + 99) / 3
    EXPECT_EQ(out[1], src[1]);              // box cut at the edge: the pixel twice
}

TEST(ImageScaler, CropKeepsThePictureTopLeftAndReportsTheFactor) {
    const std::vector<u32> src = {1, 2, 3, 4, 5, 6};  // 3 x 2
    KX::ImageScaler_Crop s;
    u32 tw = 4, th = 4;
    const std::vector<u32> out = Scale(s, src, 3, 2, tw, th);
    const std::vector<u32> expect = {1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(out, expect);
    // Each factor is the target size over the source size less half a pixel: 4 / 2.5 = 1.6 across
    // and 4 / 1.5 ≈ 2.67 down.
    EXPECT_FLOAT_EQ(s.step_x, 4.0f / 2.5f);
    EXPECT_FLOAT_EQ(s.step_y, 4.0f / 1.5f);
}

TEST(ImageScaler, ClassicChoosesItsOwnSize) {
    struct Case {
        u32 w, h, expect_w, expect_h;
    };
    const Case cases[] = {
        {300, 256, 256, 128}, {255, 128, 64, 64}, {127, 64, 32, 32}, {63, 1, 63, 1}, {1000, 257, 256, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        std::vector<u32> src(c.w * c.h, Rgba(1, 2, 3, 4));
        KX::ImageScaler_Classic s;
        // Classic ignores the requested size and writes its own into tw and th. For example, 300 x
        // 256 comes back 256 x 128, while 63 x 1 is kept.
        u32 tw = c.w, th = c.h;
        const std::vector<u32> out = Scale(s, src, c.w, c.h, tw, th);
        EXPECT_EQ(tw, c.expect_w);
        EXPECT_EQ(th, c.expect_h);
        ASSERT_EQ(out.size(), c.expect_w * c.expect_h);
        EXPECT_EQ(out[0], Rgba(1, 2, 3, 4));
    }
}

TEST(ImageScaler, InvalidArgumentsFailAndAllocateNothing) {
    const u32 px = 7;
    KX::ImageScaler_BoxAvg s;
    u32* out = nullptr;
    u32 tw = 1, th = 1;
    // A null source, a zero source width and a zero target width are each refused, and out is
    // never assigned.
    EXPECT_FALSE(s.Process(out, tw, th, nullptr, 1, 1));
    EXPECT_FALSE(s.Process(out, tw, th, &px, 0, 1));
    tw = 0;
    EXPECT_FALSE(s.Process(out, tw, th, &px, 1, 1));
    EXPECT_EQ(out, nullptr);
}

TEST(ImageScaler, C64MapsColoursToThePaletteKeepingAlpha) {
    struct Case {
        const char* name;
        u32 in;
        u32 expect;
    };
    const Case cases[] = {
        {"white", Rgba(255, 255, 255, 255), Rgba(255, 255, 255, 255)},
        {"near white", Rgba(250, 252, 255, 40), Rgba(255, 255, 255, 40)},
        {"match colour of an alias entry", Rgba(0x33, 0xA0, 0x46, 255), Rgba(0x00, 0xCC, 0x55, 255)},
        {"dark red shade", Rgba(0x74, 0x43, 0x35, 255), Rgba(0x88, 0x00, 0x00, 255)},
        {"opaque black needs no search", Rgba(0, 0, 0, 255), Rgba(0, 0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        u32 p = c.in;
        // PatchColors is static and works in place on a width by height block; alpha passes
        // through untouched, as the near-white case with alpha 40 shows.
        KX::ImageScaler_C64::PatchColors(&p, 1, 1);
        EXPECT_EQ(p, c.expect);
    }
}

TEST(ImageScaler, C64DithersBetweenTheTwoNearestColours) {
    // Dark blue (0, 0, 85) lies between #333333 (distance 6358) and #0000AA
    // (distance 7225); neither is close enough to be taken alone, so pixels
    // alternate in a checkerboard: odd (row + column + 1) takes the second.
    std::vector<u32> px(6, Rgba(0, 0, 0x55, 200));
    KX::ImageScaler_C64::PatchColors(px.data(), 3, 2);
    const u32 grey = Rgba(0x33, 0x33, 0x33, 200), blue = Rgba(0, 0, 0xAA, 200);
    // With width 3, (0, 0) gives row + column + 1 = 1, which is odd, so blue; (0, 1) gives 2, so
    // grey. Row 1 starts at 2, so it reads grey, blue, grey.
    const std::vector<u32> expect = {blue, grey, blue, grey, blue, grey};
    EXPECT_EQ(px, expect);
}

TEST(ImageScaler, C64ProcessAveragesThenMaps) {
    std::vector<u32> src(8 * 4, Rgba(255, 255, 255, 255));
    KX::ImageScaler_C64 s;
    u32 tw = 4, th = 4;
    // Averaging 8 x 4 pure white into 4 x 4 stays pure white, and the palette mapping keeps white
    // as it is.
    const std::vector<u32> out = Scale(s, src, 8, 4, tw, th);
    ASSERT_EQ(out.size(), 16u);
    for (u32 p : out)
        EXPECT_EQ(p, Rgba(255, 255, 255, 255));
}

}  // namespace
