// The level catalogue and the playfield grid.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "engine/foundation/files.h"
#include "engine/foundation/text_crypt.h"
#include "engine/render/image_encode.h"
#include "engine/voxel/voxel_space.h"
#include "game/rules/level.h"
#include "game/rules/levels.h"
#include "game/scene/scene.h"
#include "tests/game/match/match_fixture.h"
#include "tests/support/temp_home.h"

namespace {

using Zubrik::Level;
using Zubrik::Levels;
using Zubrik::u32;
using ZubrikTest::LevelPixels;
using ZubrikTest::WriteCatalogue;

// Tests Levels and Level. Levels reads a scrambled levels.xml catalogue with one image per level,
// keeps a placeholder at index 0 and checks a checksum, sealing every level when it fails. It also
// builds a preview atlas and turns its current level into a Level through ToLevel. The Level tests
// cover how pixel pairs become cells, lookups outside the grid, burning bricks, relocated bricks,
// the voxel world, and the Shadow map that tracks the bricks and rebuilds its floor mesh on
// Update. kSimple has four bricks in its top row and one at column 5 of its last row, which the
// checksum tests check as normal and hard.
const std::vector<std::string> kSimple = {
    "AAAA.........", "", "", "", "", "", "", "", "", "", "", "", "", ".....H......."};

// One level image ("lvl1.png") in `folder` and the scrambled catalogue
// `xml` beside it, which need not match the image.
void WriteOneLevelCatalogue(const std::string& folder, const std::string& xml) {
    // The image is written first. Then levels.xml is replaced with the test's own scrambled
    // entries, so the loader reads these instead of the fixture's.
    WriteCatalogue(folder, {LevelPixels({"A"})});
    KX::TString text(xml.c_str());
    KX::TextCrypt::EnCrypt(text, false);
    KX::SaveFile((folder + "/levels.xml").c_str(), reinterpret_cast<const unsigned char*>(text.c_str()),
                 text.Length(), KX::PathID::AsIs);
}

class LevelsTest : public ::testing::Test {
protected:
    KXTest::TempHome folder;
};

TEST_F(LevelsTest, CatalogueLoadsAndVerifiesItsChecksum) {
    WriteCatalogue(folder.Path(), {LevelPixels(kSimple), LevelPixels({"B"}), LevelPixels({"C"})});
    Levels levels(folder.Path());
    ASSERT_EQ(levels.Count(), 4u);  // the placeholder and three levels
    EXPECT_EQ(levels.LastLevel(), 3u);
    EXPECT_FALSE(levels.Sealed());
    EXPECT_EQ(levels.ComputedChecksum(), levels.expected_checksum);
    EXPECT_EQ(levels.At(1).file_name, "lvl1.png");
    Level level;
    ASSERT_TRUE(levels.ToLevel(level));
    // Only the four top-row cells count as normal bricks; the hard brick in the last row is not
    // counted.
    EXPECT_EQ(level.normal_total, 4u);
    EXPECT_EQ(level.GetType(5, 13), Zubrik::CellType_Hard);
    EXPECT_FALSE(level.cleared);
}

TEST_F(LevelsTest, AWrongChecksumSealsEveryLevelWithHardBricks) {
    // The final argument makes the stored checksum disagree with the images, which the test then
    // expects to see reported.
    WriteCatalogue(folder.Path(), {LevelPixels(kSimple), LevelPixels({"B"})}, 0, true);
    Levels levels(folder.Path());
    ASSERT_EQ(levels.Count(), 3u);
    EXPECT_TRUE(levels.Sealed());
    EXPECT_NE(levels.Problem().find("does not match its checksum"), std::string::npos) << levels.Problem();
    Level level;
    ASSERT_TRUE(levels.ToLevel(level));
    // Sealing fills rows 11 to 13 across all 13 columns with hard bricks, while the level's own
    // top-row brick stays normal.
    for (u32 row = 11; row < 14; ++row)
        for (u32 column = 0; column < 13; ++column)
            EXPECT_EQ(level.GetType(column, row), Zubrik::CellType_Hard) << column << "," << row;
    EXPECT_EQ(level.GetType(0, 0), Zubrik::CellType_Normal);
}

TEST_F(LevelsTest, MissingOrUnreadableCatalogueIsEmpty) {
    Levels levels(folder.Path());
    EXPECT_EQ(levels.Count(), 0u);
    EXPECT_NE(levels.Problem().find("cannot read the level catalogue"), std::string::npos) << levels.Problem();
    Level level;
    EXPECT_FALSE(levels.ToLevel(level));
    levels.RandomLevel();  // neither loops nor divides by zero
    // With no entries, even level 1 is out of range.
    EXPECT_FALSE(levels.SetCurrentLevel(1));
}

TEST_F(LevelsTest, EveryUnusableCatalogueSaysWhy) {
    // Empty, garbage, a folder and a FIFO in the catalogue's place: each is
    // reported, none blocks, and no level can be played.
    const std::string list = folder.Path() + "/levels.xml";
    const struct {
        const char* what;
        const char* says;
    } cases[] = {{"empty", "cannot read"}, {"garbage", "holds no levels"}, {"folder", "cannot read"},
                 {"fifo", "cannot read"}};
    for (const auto& c : cases) {
        std::filesystem::remove_all(list);
        const std::string what = c.what;
        // The first two cases write a file's contents; the other two put something that is not a
        // file where the catalogue should be.
        if (what == "empty" || what == "garbage") {
            const std::string text = what == "empty" ? "" : "<<not a catalogue\x01\x02";
            std::FILE* f = std::fopen(list.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        } else if (what == "folder") {
            std::filesystem::create_directory(list);
        } else {
            // mkfifo returns 0 on success; the assertion ends the case if the FIFO cannot be made.
            ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);
        }
        Levels levels(folder.Path());
        EXPECT_NE(levels.Problem().find(c.says), std::string::npos) << what << ": " << levels.Problem();
        Level level;
        EXPECT_FALSE(levels.ToLevel(level)) << what;
    }
    std::filesystem::remove_all(list);
}

TEST_F(LevelsTest, LevelNamesCannotLeaveTheFolder) {
    std::string xml = "<levels><level value=\"../secret\"/><level value=\"lvl1\"/></levels>";
    WriteOneLevelCatalogue(folder.Path(), xml);
    Levels levels(folder.Path());
    // The entry naming a path outside the folder still takes index 1, with an empty file name, so
    // the entry after it stays at 2.
    ASSERT_EQ(levels.Count(), 3u);  // the bad entry keeps its number
    EXPECT_TRUE(levels.At(1).file_name.empty());
    EXPECT_EQ(levels.At(2).file_name, "lvl1.png");
}

TEST_F(LevelsTest, LevelsKeepTheirNamesFromTheCatalogue) {
    // The &amp; entity is decoded to '&' in the title. The second entry has no name attribute.
    std::string xml = "<levels><level value=\"lvl1\" name=\"Cat &amp; mouse\"/><level value=\"lvl1\"/></levels>";
    WriteOneLevelCatalogue(folder.Path(), xml);
    Levels levels(folder.Path());
    ASSERT_EQ(levels.Count(), 3u);
    EXPECT_EQ(levels.At(0).title, "");  // the placeholder
    EXPECT_EQ(levels.At(1).title, "Cat & mouse");
    EXPECT_EQ(levels.At(2).title, "");  // a level without a name
}

TEST_F(LevelsTest, CurrentAndRandomLevel) {
    WriteCatalogue(folder.Path(), {LevelPixels({"A"})});
    Levels one(folder.Path());
    // With a single real level there is no other level to move to, so RandomLevel keeps level 1.
    one.RandomLevel();  // only one real level: it stays
    EXPECT_EQ(one.current_level, 1u);

    WriteCatalogue(folder.Path(), {LevelPixels({"A"}), LevelPixels({"B"}), LevelPixels({"C"})});
    Levels levels(folder.Path());
    EXPECT_TRUE(levels.SetCurrentLevel(3));
    EXPECT_EQ(levels.current_level, 3u);
    // Count() is one past the last level, so it is refused, and the current level falls back to 1
    // instead of staying at 3.
    EXPECT_FALSE(levels.SetCurrentLevel(levels.Count()));
    EXPECT_EQ(levels.current_level, 1u);
    // Each draw must move to a different level within 1 to 3, never the placeholder.
    for (int i = 0; i < 50; ++i) {
        const u32 before = levels.current_level;
        levels.RandomLevel();
        EXPECT_NE(levels.current_level, before);
        EXPECT_GE(levels.current_level, 1u);
        EXPECT_LE(levels.current_level, 3u);
    }
}

TEST_F(LevelsTest, PreviewAtlasFramesEveryLevel) {
    WriteCatalogue(folder.Path(), {LevelPixels({"A"}), LevelPixels({"B"})});
    Levels levels(folder.Path());
    ASSERT_EQ(levels.preview_canvas.width, 256u);
    EXPECT_FLOAT_EQ(levels.At(1).preview_uv[0], 32.0f / 256.0f);
    EXPECT_FLOAT_EQ(levels.At(1).preview_uv[3], 18.0f / 256.0f);
    // The frame is black, transparent pixels became opaque white.
    EXPECT_EQ(levels.preview_canvas.pixels[2 + 2 * 256], 0xFF000000u);
    // Pixel (35, 8) lies inside level 1's frame, which starts at x 32. Transparent cells of its
    // image read back there as opaque white.
    EXPECT_EQ(levels.preview_canvas.pixels[(32 + 1 + 2) + (2 + 1 + 5) * 256], 0xFFFFFFFFu);
}

TEST(LevelGrid, PixelPairsMakeBricks) {
    // Pixels left unset count as transparent, as cell 0's left pixel shows. Each cell reads two
    // neighbouring pixels, left then right.
    Zubrik::LevelInfo info("x", 1);
    // Cell 0: transparent left, opaque right -> no brick. Cell 1: green
    // right pixel only -> a normal brick with a green right half. Cell 2:
    // green left -> hard. Cell 3: black -> remapped grey.
    info.pixels[1] = 0xFF0000FFu;
    info.pixels[2] = 0xFF112233u;
    info.pixels[3] = 0xFF00FF00u;
    info.pixels[4] = 0xFF00FF00u;
    info.pixels[5] = 0xFF0000FFu;
    info.pixels[6] = 0xFF000000u;
    info.pixels[7] = 0xFF000000u;
    Level level;
    info.ToLevel(level);
    EXPECT_EQ(level.GetType(0, 0), Zubrik::CellType_Empty);
    EXPECT_EQ(level.GetType(1, 0), Zubrik::CellType_Normal);
    EXPECT_EQ(level.GetCell(1, 0)->value2 & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(level.GetType(2, 0), Zubrik::CellType_Hard);
    EXPECT_EQ(level.GetCell(2, 0)->value & 0xFFFFFFu, Zubrik::kHardBrickColor);
    EXPECT_EQ(level.GetCell(3, 0)->value & 0xFFFFFFu, 0x303030u);
    // IDs are distinct, in reading order from 1.
    EXPECT_EQ(level.GetCell(1, 0)->value >> 24, 1u);
    EXPECT_EQ(level.GetCell(2, 0)->value >> 24, 2u);
    EXPECT_EQ(level.GetCell(3, 0)->value >> 24, 3u);
    // Only cells 1 and 3 are normal; the hard cell 2 is not counted.
    EXPECT_EQ(level.normal_total, 2u);
}

TEST(LevelGrid, TypesOutsideTheGrid) {
    Level level;
    struct Case {
        u32 column, row, type;
    } cases[] = {{5, 25, 4}, {5, 21, 4}, {5, 1999, 4}, {5, 2000, 0},
                 {5, 16, 0}, {5, 20, 0}, {5, static_cast<u32>(-1), 0}, {13, 5, 0}};
    // By these cases, rows 21 to 1999 report type 4. Rows 16 to 20, row 2000 and beyond, the
    // wrapped value of -1, and column 13, past the last column, report 0.
    for (const Case& c : cases)
        EXPECT_EQ(level.GetType(c.column, c.row), c.type) << c.column << "," << c.row;
}

TEST(LevelGrid, ClearedFromTheStartAndSpeedBonus) {
    Zubrik::LevelInfo hard("x", 1);
    // Each even index is a cell's left pixel, so the first ten cells of row 0 get a green left
    // half and become hard.
    for (u32 i = 0; i < 10; ++i)
        hard.pixels[i * 2] = 0xFF00FF00u;
    Level level;
    hard.ToLevel(level);
    // A level with no normal bricks counts as cleared at once, with no speed bonus.
    EXPECT_TRUE(level.cleared);
    EXPECT_EQ(level.normal_remaining, 0u);
    EXPECT_EQ(level.normal_total, 0u);
    EXPECT_FLOAT_EQ(level.ball_speed_bonus, 0.0f);
    // A world filled from it is still cleared (nothing normal to destroy).
    KX::VoxelSpace2 world;
    world.SetSize({78, 78, 2}, {18, 9, 2}, 16);
    level.FillWorld(world);
    EXPECT_TRUE(level.cleared);

    Zubrik::LevelInfo normal("y", 1);
    for (u32 i = 0; i < 20; ++i)
        normal.pixels[i * 2] = 0xFF3050A0u;
    normal.ToLevel(level);
    EXPECT_FLOAT_EQ(level.ball_speed_bonus, 0.0f);
    for (u32 c = 0; c < 10; ++c)
        level.Set(c, 0, 0, 0);
    EXPECT_EQ(level.normal_remaining, 10u);
    EXPECT_FLOAT_EQ(level.ball_speed_bonus, 0.1f);
}

TEST(LevelGrid, BurnAndCool) {
    Zubrik::Cell normal{1, 1, Zubrik::CellType_Normal, 0.0f};
    Zubrik::Cell hard{1, 1, Zubrik::CellType_Hard, 0.0f};
    int normal_frames = 0, hard_frames = 0;
    // Burn returns true on the step that finishes burning, so the counters hold the steps before
    // that one, each 1/60 s long.
    while (!normal.Burn(1.0f / 60.0f))
        ++normal_frames;
    while (!hard.Burn(1.0f / 60.0f))
        ++hard_frames;
    EXPECT_EQ(normal_frames, 9);   // 1/6 s
    EXPECT_NEAR(hard_frames, 30, 1);  // three times as long
    EXPECT_FLOAT_EQ(normal.burn, 1.0f);
    // Here burn falls by half per second. After 1 s it is 0.5 and Update still returns true; after
    // 2 more seconds it stops at 0 and returns false.
    EXPECT_TRUE(normal.Update(1.0f));
    EXPECT_FLOAT_EQ(normal.burn, 0.5f);
    EXPECT_FALSE(normal.Update(2.0f));
    EXPECT_FLOAT_EQ(normal.burn, 0.0f);
}

TEST(LevelGrid, TransferredBricksFindAFreeCellWithAFreshID) {
    Level level;
    // The top byte of value is the brick's ID, 1 here, and the lower three bytes are its colour.
    level.Set(4, 4, 0x01102030u, 0x01102030u);
    u32 column = 4, row = 4;
    // The moved brick must land on a free cell other than (4, 4), with ID 2 (the one after the
    // brick already present), value2 equal to value, and a burn of 0.9.
    ASSERT_TRUE(level.RecreateAtSemiRandomPosition(column, row, 0x01AABBCCu, nullptr));
    EXPECT_FALSE(column == 4 && row == 4);
    const Zubrik::Cell* c = level.GetCell(column, row);
    EXPECT_EQ(c->type, Zubrik::CellType_Normal);
    EXPECT_EQ(c->value >> 24, 2u);
    EXPECT_EQ(c->value2, c->value);
    EXPECT_FLOAT_EQ(c->burn, 0.9f);
    // A full grid refuses.
    for (u32 r = 0; r < 14; ++r)
        for (u32 col = 0; col < 13; ++col)
            if (level.GetType(col, r) == 0)
                level.Set(col, r, 0x01000001u, 0x01000001u);
    column = row = 0;
    EXPECT_FALSE(level.RecreateAtSemiRandomPosition(column, row, 0x00FF00u, nullptr));
}

TEST(LevelGrid, BrickVoxelsAndShadow) {
    Level level;
    // Cell (0, 13) holds a brick with ID 5.
    level.Set(0, 13, 0x05FF0000u, 0x05FF0000u);
    KX::VoxelSpace2 world;
    world.SetSize({78, 78, 2}, {18, 9, 2}, 16);
    Zubrik::Shadow shadow(nullptr);
    level.FillWorld(world);
    shadow.CastFromWorld(world);
    // A brick placed while playing casts the same shadow as a filled one.
    Zubrik::Shadow placed(nullptr);
    placed.CastBrick(0, 13);
    // Row 13 lies at voxel rows 18..20; both layers are set with ID 5.
    for (u32 y = 18; y < 21; ++y)
        for (u32 x = 0; x < 6; ++x) {
            EXPECT_EQ(world.Get({x, y, 0}) >> 24, 5u);
            EXPECT_EQ(world.Get({x, y, 1}) >> 24, 5u);
            EXPECT_EQ(shadow.Get(x, y), Zubrik::kShadowBrick);
            EXPECT_EQ(placed.Get(x, y), Zubrik::kShadowBrick);
        }
    EXPECT_EQ(placed.Get(6, 18), Zubrik::kShadowNone);
    EXPECT_EQ(placed.Get(0, 21), Zubrik::kShadowNone);
    EXPECT_EQ(world.Get({6, 18, 0}), 0u);
    EXPECT_EQ(world.Get({0, 21, 0}), 0u);
}

TEST(Shadow, TexelRules) {
    using namespace Zubrik;
    struct Case {
        u32 before, type, after;
    } cases[] = {
        {kShadowNone, ShadowType_FaintIfEmpty, kShadowFaint},
        {kShadowBrick, ShadowType_FaintIfEmpty, kShadowBrick},
        {kShadowRubble, ShadowType_FaintIfEmpty, kShadowRubble},
        {kShadowFaint, ShadowType_FaintRemove, kShadowNone},
        {kShadowBrick, ShadowType_FaintRemove, kShadowBrick},
        {kShadowBrick, ShadowType_RubbleSet, kShadowRubble},
        {kShadowBrick, ShadowType_RubbleRemove, kShadowNone},
        {kShadowRubble, ShadowType_BrickRemove, kShadowRubble},
        {kShadowBrick, ShadowType_BrickRemove, kShadowNone},
        {kShadowNone, ShadowType_BrickSet, kShadowBrick},
    };
    // Each case writes one texel directly, applies one shadow type and reads it back. Faint fills
    // only an empty texel, and FaintRemove clears only a faint one. BrickRemove leaves rubble
    // alone, while RubbleRemove also clears a brick texel.
    for (const Case& c : cases) {
        Shadow s(nullptr);
        // pixels is stored row by row with kWidth texels per row, so this index is texel (2, 3).
        s.pixels[3 * Shadow::kWidth + 2] = c.before;
        s.Set(2, 3, c.type);
        EXPECT_EQ(s.Get(2, 3), c.after) << "type " << c.type;
    }
    Shadow s(nullptr);
    s.Set(78, 5, ShadowType_BrickSet);  // ignored
    // Row 127 is inside the map, unlike column 78.
    s.Set(5, 127, ShadowType_BrickSet);
    EXPECT_EQ(s.Get(5, 127), kShadowBrick);
    // dirty is cleared by hand so the next two calls show which of them marks the map for a
    // rebuild.
    s.dirty = false;
    s.Set(5, 127, ShadowType_RubbleSet);  // between two shadows: waits
    EXPECT_FALSE(s.dirty);
    // Removing the rubble ends the wait and marks the map dirty.
    s.Set(5, 127, ShadowType_RubbleRemove);
    EXPECT_TRUE(s.dirty);
}

// The map's mesh lies where its texels do, and follows the map's changes.
TEST(Shadow, TheMeshLiesUnderItsTexelsAndFollowsTheMap) {
    using namespace Zubrik;
    // Texel (x, y)'s centre in the background's space.
    auto centre = [](float x, float y) {
        // Texel x counts from the left edge at -51.75, and texel y grows upward, so the centre of
        // row kHeight - 1 lies half a texel below 130.25.
        return KX::Vector2D<float>{-51.75f + Shadow::kTexel * (x + 0.5f),
                                   130.25f - Shadow::kTexel * (Shadow::kHeight - y - 0.5f)};
    };
    // The alphas of the mesh's vertices at `p`.
    auto alphas_at = [](const Shadow& s, KX::Vector2D<float> p) {
        std::vector<float> found;
        for (KX::u32 i = 0; i < s.field_mesh.vertex_count; ++i) {
            const KX::Vector3D<float> v = s.field_mesh.GetCoord(i);
            if (std::fabs(v.x - p.x) < 1e-3f && std::fabs(v.y - p.y) < 1e-3f) {
                // The vertex's colour floats start 20 bytes into its record, and the fourth of
                // them is the alpha.
                const float* c = reinterpret_cast<const float*>(
                    s.field_mesh.items + i * SceneVertexList::kStride + 20);
                found.push_back(c[3]);
            }
        }
        return found;
    };
    Shadow s(nullptr);
    s.Update();
    EXPECT_EQ(s.field_mesh.vertex_count, 0u) << "nothing cast";

    s.Set(10, 20, ShadowType_RubbleSet);
    s.Set(77, 127, ShadowType_BrickSet);
    s.Update();
    EXPECT_FALSE(s.dirty);
    // The rubble and brick texels are drawn with alphas 241 and 242 out of 255. The empty
    // neighbour (11, 20) still has vertices, with alpha 0.
    for (const auto& [x, y, alpha] : {std::tuple{10, 20, 241}, {77, 127, 242}, {11, 20, 0}}) {
        const std::vector<float> found = alphas_at(s, centre(x, y));
        ASSERT_FALSE(found.empty()) << x << ", " << y;
        for (float a : found)
            EXPECT_FLOAT_EQ(a, alpha / 255.0f) << x << ", " << y;
    }
    for (const KX::Vector3D<float>& v :
         {s.field_mesh.GetCoord(0), s.field_mesh.GetCoord(s.field_mesh.vertex_count - 1)})
        EXPECT_FLOAT_EQ(v.z, FloorMesh::kZ) << "on the floor";

    // A change between two strengths waits; emptied, nothing is drawn.
    const KX::u32 drawn = s.field_mesh.vertex_count;
    // A brick over rubble is a change between two strengths, so the mesh keeps its vertex count.
    s.Set(10, 20, ShadowType_BrickSet);
    s.Update();
    EXPECT_EQ(s.field_mesh.vertex_count, drawn);
    s.Set(10, 20, ShadowType_BrickRemove);
    s.Set(77, 127, ShadowType_BrickRemove);
    // With both texels emptied, Update leaves no vertices to draw.
    s.Update();
    EXPECT_EQ(s.field_mesh.vertex_count, 0u);
}

}  // namespace
