// zubrik-levels' pack work: reading levels in both forms, one message per
// problem of a pack, the text <-> image round trip and the preview sheet.
// Fixture packs live in tests/tools/level_packs/; image fixtures are written
// by the tests into a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/image_encode.h"
#include "tests/support/temp_home.h"
#include "tools/levels/level_pack.h"

namespace {

using namespace ZubrikTools;
namespace fs = std::filesystem;

const std::string kFixtures = ZUBRIK_LEVEL_PACK_FIXTURES;

// How many problems mention `text`.
int Mentions(const Problems& problems, const std::string& text) {
    int n = 0;
    for (const std::string& p : problems)
        n += p.find(text) != std::string::npos;
    return n;
}

std::string Describe(const Problems& problems) {
    std::string all;
    for (const std::string& p : problems)
        all += "\n  " + p;
    return all;
}

// A level image with one row of red bricks at the top, as a base to spoil.
std::vector<u32> RedRow() {
    std::vector<u32> pixels(kImagePixels, kEmptyPixel);
    for (int x = 0; x < kImageWidth; ++x)
        pixels[kImageWidth + x] = 0xFF3535E5u;
    return pixels;
}

bool WritePng(const std::string& path, const std::vector<u32>& pixels, u32 width = kImageWidth,
              u32 height = kImageHeight) {
    return KX::SavePNG(path.c_str(), pixels.data(), width, height);
}

TEST(LevelPack, AGoodPackReadsWithoutProblems) {
    std::vector<PackLevel> levels;
    const Problems problems = ReadPack(kFixtures + "/good", levels);
    EXPECT_TRUE(problems.empty()) << Describe(problems);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].name, "Bar");
    EXPECT_EQ(levels[1].name, "Own colours");
    EXPECT_EQ(CountBricks(levels[1].pixels).hard, 4);
}

// Every fault gets exactly one message naming its file, and nothing else is
// reported.
TEST(LevelPack, EveryProblemOfABrokenPackHasOneMessage) {
    KXTest::TempHome scratch;
    const std::string pack = scratch.Path() + "/broken";
    fs::copy(kFixtures + "/broken", pack);
    ASSERT_TRUE(WritePng(pack + "/e_twice.png", RedRow()));
    std::vector<PackLevel> levels;
    const Problems problems = ReadPack(pack, levels);
    const struct {
        const char* file;
        const char* text;
    } expected[] = {
        {"a_walled.txt", "1 normal brick is walled in by hard bricks"},
        {"b_empty.txt", "no normal brick"},
        {"c_short_row.txt", "a grid row has 13 characters, this one 12"},
        {"d_unknown.txt", "no colour for \"Z\""},
        {"e_twice.txt", "the same level as e_twice.png"},
        {"pack.xml", "the pack has no title"},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(Mentions(problems, e.text), 1) << e.text << Describe(problems);
        for (const std::string& p : problems) {
            if (p.find(e.text) != std::string::npos) {
                EXPECT_EQ(p.rfind(pack + "/" + e.file + ": ", 0), 0u) << p;
            }
        }
    }
    EXPECT_EQ(problems.size(), sizeof(expected) / sizeof(expected[0])) << Describe(problems);
    // Readable levels stay in the list (for the preview), broken text does not.
    EXPECT_EQ(levels.size(), 3u);
}

TEST(LevelPack, ImageFaultsAreNamedByBrick) {
    KXTest::TempHome scratch;
    std::vector<u32> translucent = RedRow();
    translucent[kImageWidth] = 0x803535E5u;
    std::vector<u32> right_only = RedRow();
    right_only[3 * kImageWidth + 5] = 0xFF3535E5u;  // row 4, brick 3's right half
    std::vector<u32> hard_mixed = RedRow();
    hard_mixed[5 * kImageWidth + 0] = 0xFF00FF00u;  // row 6, brick 1: green left ...
    hard_mixed[5 * kImageWidth + 1] = 0xFF3535E5u;  // ... red right
    const struct {
        const char* name;
        std::vector<u32> pixels;
        u32 width;
        const char* text;
    } cases[] = {
        {"size.png", std::vector<u32>(28 * kImageHeight, kEmptyPixel), 28, "28 x 14 pixels; a level image is 26 x 14"},
        {"translucent.png", translucent, kImageWidth, "1 pixel is half transparent"},
        {"right_only.png", right_only, kImageWidth, "brick 3 of row 4 has an empty left half"},
        {"hard_mixed.png", hard_mixed, kImageWidth, "brick 1 of row 6 is a hard brick (pure green left half)"},
    };
    for (const auto& c : cases) {
        const std::string path = scratch.Path() + "/" + c.name;
        ASSERT_TRUE(WritePng(path, c.pixels, c.width));
        PackLevel level;
        Problems problems;
        if (ReadLevelFile(path, BuiltInPalette(), level, problems))
            problems = CheckLevelPixels(path, level.pixels);
        ASSERT_EQ(problems.size(), 1u) << c.name << Describe(problems);
        EXPECT_EQ(Mentions(problems, c.text), 1) << c.name << Describe(problems);
    }
    Problems problems;
    PackLevel level;
    const std::string not_png = scratch.Path() + "/not.png";
    ASSERT_TRUE(KX::SavePNG(not_png.c_str(), RedRow().data(), kImageWidth, kImageHeight));
    fs::resize_file(not_png, 20);
    EXPECT_FALSE(ReadLevelFile(not_png, BuiltInPalette(), level, problems));
    EXPECT_EQ(Mentions(problems, "not a PNG image"), 1) << Describe(problems);
}

// An image turned into text and back gives the same pixels, with the
// campaign's letters where they fit and colour lines for the rest.
TEST(LevelPack, TextAndImageRoundTrip) {
    std::vector<PackLevel> levels;
    ReadPack(kFixtures + "/good", levels);
    ASSERT_EQ(levels.size(), 2u);
    for (const PackLevel& level : levels) {
        std::string text, error;
        ASSERT_TRUE(LevelSourceText(level, BuiltInPalette(), text, error)) << error;
        LevelSource source;
        ASSERT_TRUE(ParseLevelSource(text, BuiltInPalette(), source, error)) << error << "\n" << text;
        EXPECT_EQ(source.name, level.name);
        EXPECT_EQ(LevelPixels(source, BuiltInPalette()), level.pixels) << text;
    }
    std::string text, error;
    LevelSourceText(levels[0], BuiltInPalette(), text, error);
    EXPECT_EQ(text.find("colour "), std::string::npos) << "the campaign's red needs no colour line:\n" << text;
    EXPECT_NE(text.find("rrrrrrrrrrrrr"), std::string::npos) << text;
    LevelSourceText(levels[1], BuiltInPalette(), text, error);
    EXPECT_NE(text.find("colour A = 123456 654321"), std::string::npos) << text;
}

TEST(LevelPack, ImageWithTooManyColoursCannotBecomeText) {
    PackLevel level;
    level.file = "many.png";
    level.pixels.assign(kImagePixels, kEmptyPixel);
    for (int i = 0; i < kImagePixels; i += 2)
        level.pixels[i] = level.pixels[i + 1] = 0xFF000000u | static_cast<u32>(i * 97 + 1);
    std::string text, error;
    EXPECT_FALSE(LevelSourceText(level, BuiltInPalette(), text, error));
    EXPECT_EQ(error, "more brick colours than letters for them");
}

TEST(LevelPack, PreviewSheetDrawsEachLevelInItsPlace) {
    std::vector<PackLevel> levels;
    ReadPack(kFixtures + "/good", levels);
    levels.push_back(levels[0]);
    u32 width = 0, height = 0;
    const std::vector<u32> sheet = PreviewSheet(levels, 2, width, height);
    ASSERT_EQ(sheet.size(), static_cast<size_t>(width) * height);
    // 2 columns and 2 rows of 208 x 112 fields with captions, 12 apart.
    EXPECT_EQ(width, 12u + 2u * (208u + 12u));
    EXPECT_GT(height, 2u * 112u);
    const u32 red_left = levels[0].pixels[2 * kImageWidth];
    // Level 1, row 3, brick 1: the middle of its left half.
    EXPECT_EQ(sheet[(12 + 2 * 8 + 4) * width + 12 + 4], red_left | 0xFF000000u);
    // The third level sits in the second row, first column.
    const u32 row2 = 12 + (112 + 2 * 7 + 6 + 12);
    EXPECT_EQ(sheet[(row2 + 2 * 8 + 4) * width + 12 + 4], red_left | 0xFF000000u);
    // An empty pack still gives a (blank) sheet.
    const std::vector<u32> blank = PreviewSheet({}, 4, width, height);
    EXPECT_EQ(blank.size(), static_cast<size_t>(width) * height);
    EXPECT_GT(blank.size(), 0u);
}

TEST(LevelPack, LevelFileNames) {
    const struct {
        const char* name;
        bool level;
    } cases[] = {{"a.png", true}, {"B.PNG", true}, {"c.txt", true}, {"preview.png", false},
                 {"Preview.PNG", false}, {"pack.xml", false}, {"notes.md", false}, {"png", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsLevelFileName(c.name), c.level) << c.name;
}

}  // namespace
