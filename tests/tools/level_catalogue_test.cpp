// The built level catalogue and the level tools: the catalogue the build made
// must pass the same check the game's loader applies (a wrong checksum would
// seal every level), and the check must catch each way the images and the
// catalogue can disagree.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "engine/foundation/text_crypt.h"
#include "engine/foundation/tstring.h"
#include "engine/render/image_decode.h"
#include "engine/render/image_encode.h"
#include "game/base/game_info.h"
#include "tests/support/temp_home.h"
#include "tools/gen_levels/level_catalogue.h"

namespace {

using namespace ZubrikTools;
namespace fs = std::filesystem;

const std::string kBuiltRes = ZUBRIK_BUILT_RES;

// True when any reported problem contains `text` anywhere in it, so the tests match a fragment and
// not the whole wording; an empty list gives false.
bool Mentions(const std::vector<std::string>& problems, const std::string& text) {
    for (const std::string& p : problems)
        if (p.find(text) != std::string::npos)
            return true;
    return false;
}

// The unscrambled text of a file scrambled with the game's key.
bool ReadScrambled(const std::string& path, KX::TString& text) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text = KX::TString(data.c_str());
    // `TextCrypt::key` is global: the game's key is put in only for this call and the previous key
    // is put back, so later users of the key see what they had before.
    const char* saved = KX::TextCrypt::key;
    KX::TextCrypt::key = Zubrik::DataFileKey();
    // An empty or missing file fails without calling `DeCrypt`.
    const bool ok = !data.empty() && KX::TextCrypt::DeCrypt(text);
    KX::TextCrypt::key = saved;
    return ok;
}

// Decodes the PNG to RGBA bytes and packs each pixel with red in the lowest byte and alpha in the
// highest; bytes 10 20 30 FF become 0xFF302010.
std::vector<u32> ReadImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<unsigned char> rgba;
    unsigned long w = 0, h = 0;
    // A decode failure is recorded but the function still returns; the caller's size assertion
    // stops the test on a wrong pixel count.
    EXPECT_EQ(KX::decodePNG(rgba, w, h, reinterpret_cast<const unsigned char*>(data.data()), data.size()), 0)
        << path;
    std::vector<u32> pixels(w * h);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = rgba[4 * i] | (rgba[4 * i + 1] << 8) | (rgba[4 * i + 2] << 16) |
                    (static_cast<u32>(rgba[4 * i + 3]) << 24);
    return pixels;
}

// Always writes `kImageWidth` x `kImageHeight`, so `pixels` must already have the image's size,
// which the caller asserts.
void WriteImage(const std::string& path, const std::vector<u32>& pixels) {
    ASSERT_TRUE(KX::SavePNG(path.c_str(), pixels.data(), kImageWidth, kImageHeight));
}

// Each problem the check reports becomes its own failure; `counts` gets one entry per level,
// thirty in all.
TEST(BuiltLevels, CatalogueMatchesItsImages) {
    std::vector<BrickCounts> counts;
    const std::vector<std::string> problems = CheckCatalogue(kBuiltRes, Zubrik::DataFileKey(), 5, counts);
    for (const std::string& p : problems)
        ADD_FAILURE() << p;
    ASSERT_EQ(counts.size(), 30u);
    // The campaign grows harder: the last ten levels hold more hard bricks
    // than the first ten.
    int early_hard = 0, late_hard = 0;
    // Sums hard bricks of levels 1 to 10 and 21 to 30; with 3 early hard bricks the last ten need
    // at least 13.
    for (int i = 0; i < 10; ++i) {
        early_hard += counts[i].hard;
        late_hard += counts[20 + i].hard;
    }
    EXPECT_GT(late_hard, 4 * early_hard);
    EXPECT_TRUE(fs::exists(kBuiltRes + "/lvl_locked.png"));
}

TEST(BuiltLevels, EveryLevelHasItsName) {
    KX::TString text;
    ASSERT_TRUE(ReadScrambled(kBuiltRes + "/levels.xml", text));
    const std::string xml = text.c_str();
    // Whole lines are searched, so the attribute order and quoting of the written catalogue must
    // stay as they are.
    EXPECT_NE(xml.find("<level value=\"lvl_01\" name=\"Rainbow\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<level value=\"lvl_30\" name=\"Zubrik\"/>"), std::string::npos);
}

TEST(LevelCatalogue, NamesAreWrittenEscapedAndOptional) {
    const struct {
        std::vector<std::string> titles;
        const char* line1;
        const char* line2;
    } cases[] = {
        {{}, "<level value=\"a\"/>", "<level value=\"b\"/>"},
        {{"Cat & \"mouse\" <3"}, "<level value=\"a\" name=\"Cat &amp; &quot;mouse&quot; &lt;3\"/>",
         "<level value=\"b\"/>"},
        {{"", "Boat"}, "<level value=\"a\"/>", "<level value=\"b\" name=\"Boat\"/>"},
    };
    for (const auto& c : cases) {
        // Titles may be fewer than names and may be empty; a missing or empty title writes no name
        // attribute, and parsing still gives back both names and the checksum 7.
        const std::string xml = CatalogueXml({"a", "b"}, 7, c.titles);
        EXPECT_NE(xml.find(c.line1), std::string::npos) << xml;
        EXPECT_NE(xml.find(c.line2), std::string::npos) << xml;
        std::vector<std::string> names;
        u32 checksum = 0;
        ASSERT_TRUE(ParseCatalogueXml(xml, names, checksum));
        EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(checksum, 7u);
    }
}

TEST(BuiltLevels, CatalogueIsScrambledWithTheGameKey) {
    std::vector<BrickCounts> counts;
    // Read with another key, the scrambled catalogue does not parse, which shows the built one is
    // not plain text.
    EXPECT_TRUE(Mentions(CheckCatalogue(kBuiltRes, "Another/Key", 5, counts), "does not parse"));
}

// Each case copies the built catalogue, changes it one way and names the
// problem the check must report.
struct Tampering {
    const char* what;
    int level;                              // 1-based level image to change
    // Edits the decoded pixels of the level in place before they are written back.
    void (*change)(std::vector<u32>& pixels);
    // A fragment that `Mentions` must find among the reported problems.
    const char* problem;
};

// Rows are 26 pixels, two per grid cell, so `2 * 26 + 8` is row 2, cell 4; the XOR changes only
// the low bits of red, which the checksum must still notice.
const Tampering kTamperings[] = {
    {"one pixel recoloured", 12, [](std::vector<u32>& px) { px[2 * 26 + 8] ^= 0x00000F; }, "checksum"},
    {"an empty cell filled", 30, [](std::vector<u32>& px) { px[13 * 26] = 0xFF3040E0u; }, "checksum"},
    {"hard brick in a gentle level", 3,
     [](std::vector<u32>& px) { px[0] = px[1] = kHardPixel; }, "must have no hard brick"},
    {"only hard bricks left", 17,
     [](std::vector<u32>& px) {
         // Steps over cell pairs; cells with any alpha become hard on both halves, while
         // transparent (empty) cells stay empty.
         for (int i = 0; i < kImagePixels; i += 2)
             if (px[i] >> 24)
                 px[i] = px[i + 1] = kHardPixel;
     },
     "no normal brick"},
};

// Lets gtest print a case by its description rather than its raw bytes.
void PrintTo(const Tampering& t, std::ostream* os) {
    *os << t.what;
}

class TamperedLevels : public ::testing::TestWithParam<Tampering> {};

TEST_P(TamperedLevels, CheckReportsTheProblem) {
    const Tampering& t = GetParam();
    KXTest::TempHome dir;
    // Works on a copy in a temporary folder so the built resources stay untouched.
    for (const fs::directory_entry& e : fs::directory_iterator(kBuiltRes))
        if (e.path().extension() == ".png" || e.path().filename() == "levels.xml")
            fs::copy_file(e.path(), fs::path(dir.Path()) / e.path().filename());
    char name[32];
    // Level 3 becomes `/lvl_03.png`, matching the two-digit names of the built images.
    std::snprintf(name, sizeof(name), "/lvl_%02d.png", t.level);
    std::vector<u32> pixels = ReadImage(dir.Path() + name);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kImagePixels));
    t.change(pixels);
    WriteImage(dir.Path() + name, pixels);
    std::vector<BrickCounts> counts;
    EXPECT_TRUE(Mentions(CheckCatalogue(dir.Path(), Zubrik::DataFileKey(), 5, counts), t.problem)) << t.what;
}

// Test names may hold only letters, digits and underscores, so every other character becomes `_`;
// "one pixel recoloured" gives `one_pixel_recoloured`.
INSTANTIATE_TEST_SUITE_P(Cases, TamperedLevels, ::testing::ValuesIn(kTamperings),
                         [](const ::testing::TestParamInfo<Tampering>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(LevelChecksum, EmptyPixelsCountAsLightGreyWhateverTheirColour) {
    // Any pixel with alpha 0 checksums like `kEmptyPixel`; giving pixel 5 full alpha turns it into
    // a brick and must change the checksum.
    std::vector<u32> a(kImagePixels, kEmptyPixel), b(kImagePixels, 0x00123456u);
    EXPECT_EQ(ImageChecksum(a), ImageChecksum(b));
    b[5] = 0xFF123456u;
    EXPECT_NE(ImageChecksum(a), ImageChecksum(b));
    EXPECT_EQ(CatalogueChecksum({}), 0u);
    // The catalogue checksum depends on the order of the image checksums, and no images give 0.
    EXPECT_NE(CatalogueChecksum({1, 2}), CatalogueChecksum({2, 1}));
}

TEST(LevelSource, ReadsGridPaletteAndHalves) {
    Palette shared;
    std::string error;
    // Shared colour `r` has one value, used for both halves; the level's own `b` gives a left and
    // a right half.
    ASSERT_TRUE(ParsePalette("# shared\ncolour r = FF0000\n", shared, error)) << error;
    std::string text = "name: Test\ncolour b = 0000FF 000080\ngrid:\n";
    text += "rb#..........\n";
    for (int r = 1; r < kLevelRows; ++r)
        text += ".............\n";
    LevelSource level;
    ASSERT_TRUE(ParseLevelSource(text, shared, level, error)) << error;
    const std::vector<u32> px = LevelPixels(level, shared);
    // FF0000 is stored with red in the lowest byte, so both halves of `r` read 0xFF0000FF; `b`
    // gives 0xFFFF0000 and 0xFF800000.
    EXPECT_EQ(px[0], 0xFF0000FFu);
    EXPECT_EQ(px[1], 0xFF0000FFu);
    EXPECT_EQ(px[2], 0xFFFF0000u);
    EXPECT_EQ(px[3], 0xFF800000u);
    EXPECT_EQ(px[4], kHardPixel);
    EXPECT_EQ(px[6], kEmptyPixel);
    // `r` and `b` count as normal bricks, `#` as hard; empty cells count as neither.
    const BrickCounts counts = CountBricks(px);
    EXPECT_EQ(counts.normal, 2);
    EXPECT_EQ(counts.hard, 1);
}

// Normal bricks a ball from below cannot reach without the laser. Each case
// gives the top rows of a grid ("." empty, "#" hard, "r" normal); the rows
// below it are empty unless the case fills the bottom row.
TEST(LevelSource, CountsBricksWalledInByHardBricks) {
    Palette shared;
    shared['r'] = {0xFF0000FFu, 0xFF0000FFu};
    const struct {
        const char* what;
        std::vector<std::string> rows;
        bool hard_floor;  // the bottom row all hard bricks
        int walled;
    } cases[] = {
        {"bricks in the open", {"rrr..........", "..r.........."}, false, 0},
        {"a ring of hard bricks", {"###..........", "#r#..........", "###.........."}, false, 1},
        {"a ring with a door below", {"###..........", "#r#..........", "#.#.........."}, false, 0},
        {"behind a chain of normal bricks", {"###..........", "#r#..........", "#r#.........."}, false, 0},
        {"corner gap to an enclosed brick", {"###..........", "#r#..........", "##.#.........", "#.#.........."},
         false, 1},
        {"a hard floor closes everything", {"r.r.r........"}, true, 3},
    };
    for (const auto& k : cases) {
        std::string text = "name: X\ngrid:\n";
        for (int r = 0; r < kLevelRows; ++r) {
            // Rows past the case's own stay empty, except the last one when `hard_floor` is set.
            if (r == kLevelRows - 1 && k.hard_floor)
                text += std::string(kLevelColumns, '#') + "\n";
            else
                text += (r < static_cast<int>(k.rows.size()) ? k.rows[r] : std::string(kLevelColumns, '.')) + "\n";
        }
        LevelSource level;
        std::string error;
        ASSERT_TRUE(ParseLevelSource(text, shared, level, error)) << k.what << ": " << error;
        EXPECT_EQ(WalledInBricks(LevelPixels(level, shared)), k.walled) << k.what;
    }
}

TEST(LevelSource, RejectsMalformedSources) {
    Palette shared;
    shared['r'] = {0xFF0000FFu, 0xFF0000FFu};
    // Thirteen empty rows; most cases add one more row, so each fails only for the fault its name
    // gives.
    const std::string rows13 = [] {
        std::string s;
        for (int r = 0; r < 13; ++r)
            s += ".............\n";
        return s;
    }();
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"no grid", "name: X\n"},
        {"13 rows", "name: X\ngrid:\n" + rows13},
        {"15 rows", "name: X\ngrid:\n" + rows13 + "r............\n.............\n"},
        {"short row", "name: X\ngrid:\n" + rows13 + "r...........\n"},
        {"unknown colour", "name: X\ngrid:\n" + rows13 + "q............\n"},
        {"no name", "grid:\n" + rows13 + "r............\n"},
        {"bad colour line", "name: X\ncolour z = 12345\ngrid:\n" + rows13 + "r............\n"},
        {"reserved letter", "name: X\ncolour # = 123456\ngrid:\n" + rows13 + "r............\n"},
    };
    for (const auto& c : cases) {
        LevelSource level;
        std::string error;
        // Every rejection must also explain itself in `error`.
        EXPECT_FALSE(ParseLevelSource(c.text, shared, level, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace
