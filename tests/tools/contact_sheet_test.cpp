// The contact sheet of zubrik-screens-sheet: its command line, where the
// thumbnails go (reading order, fitted with their aspect kept, gutters of
// background), the captions below them (shortened to the thumbnail's width)
// and the reasons it refuses to draw. The pictures are small PNG files made
// here; the captions use the build's interface font.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/render/image_encode.h"
#include "tests/support/temp_home.h"
#include "tools/screens_sheet/contact_sheet.h"

namespace {

using ZubrikTools::Colour;
using ZubrikTools::Image;
using ZubrikTools::SheetOptions;
using ZubrikTools::SheetPicture;

const std::string kFont = std::string(ZUBRIK_BUILT_RES) + "/fonts/DejaVuSans.ttf";

// Writes a w x h PNG of one opaque colour (0xRRGGBB) and returns its path.
std::string SolidPng(const std::string& folder, const char* name, int w, int h, KX::u32 rgb) {
    const KX::u32 rgba = 0xFF000000u | ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    const std::vector<KX::u32> pixels(static_cast<size_t>(w) * h, rgba);
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(KX::SavePNG(path.c_str(), pixels.data(), w, h));
    return path;
}

// The colour at (x, y) as 0xRRGGBB, channels rounded.
KX::u32 Rgb(const Image& image, int x, int y) {
    const Colour& c = image.At(x, y);
    auto channel = [](float v) { return static_cast<KX::u32>(v * 255.0f + 0.5f); };
    return (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

bool Bright(const Image& image, int x, int y) {
    const Colour& c = image.At(x, y);
    return c.r + c.g + c.b > 1.5f;
}

class ContactSheet : public ::testing::Test {
protected:
    KXTest::TempHome folder;
    std::string red = SolidPng(folder.Path(), "red.png", 64, 48, 0xFF0000);
    std::string green = SolidPng(folder.Path(), "green.png", 64, 48, 0x00FF00);
    std::string blue = SolidPng(folder.Path(), "blue.png", 48, 48, 0x0000FF);
};

TEST_F(ContactSheet, ThumbnailsGoInReadingOrderFittedWithTheirAspect) {
    SheetOptions options;
    options.columns = 2;
    options.thumb_width = 96;
    Image sheet(1, 1);
    std::string error;
    ASSERT_TRUE(ZubrikTools::DrawContactSheet({{red, "Red"}, {green, "Green"}, {blue, "Blue"}}, options, sheet, error))
        << error;
    // Two columns of 96 x 72 boxes (the first picture's 4:3), two rows, no
    // caption band without a font.
    const int g = ZubrikTools::kSheetGutter;
    ASSERT_EQ(sheet.Width(), g + 2 * (96 + g));
    ASSERT_EQ(sheet.Height(), g + 2 * (72 + g));
    const KX::u32 background = Rgb(sheet, 2, 2);
    EXPECT_EQ(Rgb(sheet, g + 48, g + 36), 0xFF0000u);
    EXPECT_EQ(Rgb(sheet, 2 * g + 96 + 48, g + 36), 0x00FF00u);
    EXPECT_EQ(Rgb(sheet, g + 48, 2 * g + 72 + 36), 0x0000FFu);
    // The square picture fills 72 x 72 in the middle of its box: the box's
    // dark fill shows at its sides.
    EXPECT_NE(Rgb(sheet, g + 4, 2 * g + 72 + 36), 0x0000FFu);
    EXPECT_NE(Rgb(sheet, g + 4, 2 * g + 72 + 36), background);
    // Gutters and the empty fourth cell are background.
    EXPECT_EQ(Rgb(sheet, g + 96 + g / 2, g + 36), background);
    EXPECT_EQ(Rgb(sheet, 2 * g + 96 + 48, 2 * g + 72 + 36), background);
}

TEST_F(ContactSheet, CaptionsSitBelowTheirThumbnailWithinItsWidth) {
    SheetOptions options;
    options.font_path = kFont;
    options.columns = 2;
    options.thumb_width = 96;
    Image sheet(1, 1);
    std::string error;
    ASSERT_TRUE(ZubrikTools::DrawContactSheet(
        {{red, "Red"}, {green, "A caption far too long for a thumbnail of 96 pixels"}}, options, sheet, error))
        << error;
    const int g = ZubrikTools::kSheetGutter;
    const int band = static_cast<int>(ZubrikTools::kCaptionBand * ZubrikTools::kCaptionPixels);
    ASSERT_EQ(sheet.Height(), g + 72 + band + g);
    // Letters in each cell's band, none in the gutter beside the long one.
    auto bright_in = [&](int x0, int x1) {
        int n = 0;
        for (int y = g + 72 + 1; y < g + 72 + band; ++y)
            for (int x = x0; x < x1; ++x)
                n += Bright(sheet, x, y);
        return n;
    };
    EXPECT_GT(bright_in(g, g + 96), 0);
    EXPECT_GT(bright_in(2 * g + 96, 2 * g + 192), 0);
    EXPECT_EQ(bright_in(2 * g + 192, sheet.Width()), 0);
    EXPECT_EQ(bright_in(g + 96, 2 * g + 96), 0);
}

TEST_F(ContactSheet, RefusesWhatItCannotRead) {
    const std::string text = folder.Path() + "/note.png";
    std::ofstream(text) << "not a picture";
    SheetOptions with_bad_font;
    with_bad_font.font_path = text;
    const struct {
        std::vector<SheetPicture> pictures;
        SheetOptions options;
        const char* reason;
    } cases[] = {
        {{{red, "Red"}, {folder.Path() + "/missing.png", "Gone"}}, SheetOptions{}, "missing.png"},
        {{{text, "Text"}}, SheetOptions{}, "note.png"},
        {{{red, "Red"}}, with_bad_font, "as a font"},
        {{}, SheetOptions{}, "no picture"},
    };
    for (const auto& c : cases) {
        Image sheet(3, 2);
        std::string error;
        EXPECT_FALSE(ZubrikTools::DrawContactSheet(c.pictures, c.options, sheet, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(sheet.Width(), 3) << c.reason;
    }
}

TEST(ContactSheetArguments, ReadsOptionsOutputAndPairs) {
    SheetOptions options;
    std::string out, error;
    std::vector<SheetPicture> pictures;
    ASSERT_TRUE(ZubrikTools::ParseSheetArguments(
        {"--font", "f.ttf", "--columns", "3", "--width", "200", "out.png", "a.png", "Title", "b.png", ""}, options, out,
        pictures, error))
        << error;
    EXPECT_EQ(options.font_path, "f.ttf");
    EXPECT_EQ(options.columns, 3);
    EXPECT_EQ(options.thumb_width, 200);
    EXPECT_EQ(out, "out.png");
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].path, "a.png");
    EXPECT_EQ(pictures[0].caption, "Title");
    EXPECT_EQ(pictures[1].caption, "");
}

TEST(ContactSheetArguments, RefusesMalformedLines) {
    const struct {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{}, "no output"},
        {{"out.png"}, "no picture"},
        {{"out.png", "a.png"}, "no caption"},
        {{"--colour", "red", "out.png", "a.png", "A"}, "unknown option"},
        {{"--font"}, "needs a value"},
        {{"--columns", "0", "out.png", "a.png", "A"}, "--columns"},
        {{"--columns", "17", "out.png", "a.png", "A"}, "--columns"},
        {{"--columns", "2x", "out.png", "a.png", "A"}, "--columns"},
        {{"--width", "8", "out.png", "a.png", "A"}, "--width"},
        {{"--width", "-480", "out.png", "a.png", "A"}, "--width"},
    };
    for (const auto& c : cases) {
        SheetOptions options;
        std::string out, error;
        std::vector<SheetPicture> pictures;
        EXPECT_FALSE(ZubrikTools::ParseSheetArguments(c.args, options, out, pictures, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
