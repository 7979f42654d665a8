// Players' level packs as the game finds them: which packs and levels are
// offered from a packs folder, the one message for each file left out, and
// the level sets built on them (the campaign untouched, a duel always on the
// campaign, a pack's levels all open and never sealed).
#include "game/rules/level_sets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/image_encode.h"
#include "game/rules/level_pack.h"
#include "game/rules/levels.h"
#include "tests/game/match/match_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_home.h"

namespace {

using namespace Zubrik::LevelFiles;
namespace fs = std::filesystem;

// A playable text level named `name`: one row of red bricks.
std::string TextLevel(const std::string& name) {
    // Tests pack discovery: FindLevelPacks walks a packs folder and returns the packs it offers,
    // in folder-name order. For every file or folder it leaves out, it appends one "path: reason"
    // string to a Problems list. Further tests cover LoadPack and ReadPack on a single pack,
    // titles derived from image file names, and how the packs folder is chosen from environment
    // variables. LevelSets pairs the campaign catalogue with one Levels per pack and picks which
    // set a match plays. The helpers build fixtures as text or PNG bytes written into a temporary
    // tree, and expectation records are compared in order with what discovery returns.
    std::string text = "name: " + name + "\ngrid:\nrrrrrrrrrrrrr\n";
    // The name line comes first, then the grid rows. A file with too few grid rows is left out, as
    // the c_broken case shows, so every row is written.
    for (int row = 1; row < kLevelRows; ++row)
        text += ".............\n";
    return text;
}

// A text level whose one normal brick sits in a box of hard bricks.
std::string WalledLevel() {
    // Hard bricks surround the only normal brick on all sides, so the level is reported as walled
    // in. There are fourteen grid rows in all, so the grid itself is not what gets the level
    // rejected.
    return "name: Walled\ngrid:\n###..........\n#r#..........\n###..........\n"
           ".............\n.............\n.............\n.............\n"
           ".............\n.............\n.............\n.............\n"
           ".............\n.............\n.............\n";
}

// A playable level image: one row of green-blue bricks.
std::string PngLevel() {
    // Every pixel starts empty, and only indices below kImageWidth, the top row, are filled.
    std::vector<u32> pixels(kImagePixels, kEmptyPixel);
    for (int x = 0; x < kImageWidth; ++x)
        pixels[x] = 0xFFA08020u;
    // The fixture tree holds file contents, so the image is saved to a temporary file named with
    // the process ID, read back as bytes and then removed. If saving fails, the function returns
    // an empty string.
    const std::string path = fs::temp_directory_path() / ("zubrik_pack_level_" + std::to_string(getpid()) + ".png");
    std::string bytes;
    if (KX::SavePNG(path.c_str(), pixels.data(), kImageWidth, kImageHeight)) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::remove(path);
    return bytes;
}

// One file of a fixture tree: a path below the packs folder and its bytes;
// a path ending in "/" is an empty folder.
struct TreeFile {
    std::string path;
    std::string bytes;
};

// Creates each entry below root, making parent folders first. An entry with an empty path resolves
// to root itself, so {"", ""} only creates the packs folder: the stream cannot open a folder as a
// file.
void WriteTree(const std::string& root, const std::vector<TreeFile>& files) {
    for (const TreeFile& f : files) {
        const fs::path path = fs::path(root) / f.path;
        if (!f.path.empty() && f.path.back() == '/') {
            fs::create_directories(path);
            continue;
        }
        fs::create_directories(path.parent_path());
        // The temporary stream writes the bytes and closes the file at the end of this statement.
        std::ofstream(path, std::ios::binary) << f.bytes;
    }
}

// An offered pack: its folder's name, title, author and level names.
struct Offered {
    // The pack's folder name; the test also joins it to the root to check the pack's folder path.
    std::string key;
    std::string title;
    std::string author;
    std::vector<std::string> levels;
};

// A message expected: the file it names (below the packs folder; "" the
// folder itself) and the words that say what is wrong.
struct Message {
    std::string file;
    std::string text;
};

// what labels the case in failure traces. packs and messages are expected in the exact order
// discovery produces them.
struct DiscoveryCase {
    const char* what;
    std::vector<TreeFile> tree;
    std::vector<Offered> packs;
    std::vector<Message> messages;
};

TEST(LevelPacks, DiscoveryOffersPlayableLevelsAndNamesEveryFileLeftOut) {
    const std::string good = TextLevel("Bar");
    const std::string title_xml = "<pack title=\"Castles &amp; Co\" author=\"Ada\"/>";
    // In the last case the folders are written out of order but offered sorted. A pack's file
    // message comes before the pack's own "not offered" message.
    const std::vector<DiscoveryCase> cases = {
        {"no packs folder", {}, {}, {}},
        {"an empty packs folder", {{"", ""}}, {}, {}},
        {"an empty pack", {{"empty/", ""}}, {}, {{"empty", "no playable level; the pack is not offered"}}},
        {"no pack.xml: the folder names the pack",
         {{"plain/a.txt", good}},
         {{"plain", "plain", "", {"Bar"}}},
         {}},
        {"pack.xml with title and author",
         {{"castles/a.txt", good}, {"castles/pack.xml", title_xml}},
         {{"castles", "Castles & Co", "Ada", {"Bar"}}},
         {}},
        {"a garbled pack.xml",
         {{"odd/a.txt", good}, {"odd/pack.xml", "<pack title=\"Odd\""}},
         {{"odd", "odd", "", {"Bar"}}},
         {{"odd/pack.xml", "no <pack title=\"...\" author=\"...\"/> element; the pack is named after its folder"}}},
        {"a broken PNG",
         {{"mixed/a.txt", good}, {"mixed/b.png", "not a picture"}},
         {{"mixed", "mixed", "", {"Bar"}}},
         {{"mixed/b.png", "not a PNG image; left out"}}},
        {"a walled-in level",
         {{"walls/a.txt", good}, {"walls/b.txt", WalledLevel()}},
         {{"walls", "walls", "", {"Bar"}}},
         {{"walls/b.txt", "1 normal brick is walled in by hard bricks (only the laser could reach them); left out"}}},
        {"a text grid and a PNG level in one pack, in file-name order",
         {{"both/01_text.txt", good}, {"both/02_image.png", PngLevel()}},
         {{"both", "both", "", {"Bar", "Image"}}},
         {}},
        {"a file beside the packs",
         {{"stray.png", PngLevel()}, {"real/a.txt", good}},
         {{"real", "real", "", {"Bar"}}},
         {{"stray.png", "not a folder; a level pack is a folder of levels"}}},
        {"packs in folder-name order, one without a usable level",
         {{"b_second/a.txt", good}, {"a_first/a.txt", good}, {"c_broken/a.txt", "name: x\n"}},
         {{"a_first", "a_first", "", {"Bar"}}, {"b_second", "b_second", "", {"Bar"}}},
         {{"c_broken/a.txt", "the grid has 0 rows instead of 14; left out"},
          {"c_broken", "no playable level; the pack is not offered"}}},
    };
    for (const DiscoveryCase& c : cases) {
        SCOPED_TRACE(c.what);
        KXTest::TempHome scratch;
        const std::string root = scratch.Path() + "/levels";
        // An empty tree creates no packs folder at all, unlike the second case, which creates an
        // empty one.
        if (!c.tree.empty())
            WriteTree(root, c.tree);
        Problems messages;
        // Each case starts from an empty Problems list, so the count compared below is exactly
        // what this call added.
        const std::vector<LevelPack> packs = FindLevelPacks(root, messages);
        ASSERT_EQ(packs.size(), c.packs.size());
        for (size_t i = 0; i < packs.size(); ++i) {
            EXPECT_EQ(packs[i].key, c.packs[i].key);
            EXPECT_EQ(packs[i].title, c.packs[i].title);
            EXPECT_EQ(packs[i].author, c.packs[i].author);
            EXPECT_EQ(packs[i].folder, root + "/" + c.packs[i].key);
            std::vector<std::string> names;
            for (const PackLevel& level : packs[i].levels)
                names.push_back(level.name);
            EXPECT_EQ(names, c.packs[i].levels);
        }
        ASSERT_EQ(messages.size(), c.messages.size());
        for (size_t i = 0; i < messages.size(); ++i) {
            // An empty file in the expectation stands for the packs folder itself.
            const std::string path = c.messages[i].file.empty() ? root : root + "/" + c.messages[i].file;
            // Each message is the full path, a colon and a space, then the reason.
            EXPECT_EQ(messages[i], path + ": " + c.messages[i].text);
        }
    }
}

TEST(LevelPacks, AnImageIsNamedAfterItsFile) {
    const struct {
        const char* stem;
        const char* title;
    } cases[] = {{"02_stone_arches", "Stone arches"}, {"fort", "Fort"}, {"10-Big-Wall", "Big Wall"},
                 {"2024", "2024"}, {"07_", "07_"}, {"a", "A"}};
    // By these cases, a leading number and its separator are dropped, '_' and '-' become spaces
    // and the first letter is capitalised. A stem of only digits, or one that would be left with
    // no words, such as "07_", is kept as it is.
    for (const auto& c : cases)
        EXPECT_EQ(LevelTitleFromFileName(c.stem), c.title) << c.stem;
}

TEST(LevelPacks, APacksFolderThatIsAFileSaysSo) {
    KXTest::TempHome scratch;
    const std::string root = scratch.Path() + "/levels";
    // A plain file takes the place of the packs folder, so discovery offers nothing and reports
    // the root once.
    std::ofstream(root) << "x";
    Problems messages;
    EXPECT_TRUE(FindLevelPacks(root, messages).empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], root + ": not a folder; level packs are folders inside it");
}

TEST(LevelPacks, APackOffersAtMostItsGridOfLevelsAndTooLargeFilesAreNotRead) {
    KXTest::TempHome scratch;
    const std::string pack = scratch.Path() + "/big";
    std::vector<TreeFile> tree;
    // i runs up to kMaxPackLevels inclusive, giving one level too many. With the limit of 30 that
    // the message below states, the extra one is 30.txt.
    for (size_t i = 0; i <= kMaxPackLevels; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "%02zu.txt", i);
        tree.push_back({name, TextLevel(name)});
    }
    // One byte over kMaxLevelFileBytes. Its leading '-' puts it before the numbered files, so its
    // message is expected first.
    tree.push_back({"-huge.png", std::string(kMaxLevelFileBytes + 1, 'x')});  // sorts first
    WriteTree(pack, tree);
    LevelPack loaded;
    Problems messages;
    ASSERT_TRUE(LoadPack(pack, loaded, messages));
    EXPECT_EQ(loaded.levels.size(), kMaxPackLevels);
    ASSERT_EQ(messages.size(), 2u);
    // rfind at position 0 checks only that the message starts with this text; anything after it is
    // not compared.
    EXPECT_EQ(messages[0].rfind(pack + "/-huge.png: " + std::to_string(kMaxLevelFileBytes + 1) +
                                    " bytes, too large for a level", 0),
              0u)
        << messages[0];
    EXPECT_EQ(messages[1], pack + "/30.txt: a pack offers at most 30 levels; left out");
    // The checker says so too, once, and still reads every level.
    std::vector<PackLevel> all;
    // Unlike LoadPack, ReadPack keeps every level, kMaxPackLevels + 1 here, and words the limit as
    // a warning about what the game will do.
    const Problems problems = ReadPack(pack, all);
    EXPECT_EQ(all.size(), kMaxPackLevels + 1);
    size_t too_many = 0;
    for (const std::string& p : problems)
        too_many += p == pack + "/30.txt: a pack offers at most 30 levels; the game leaves this one out";
    EXPECT_EQ(too_many, 1u);
}

TEST(LevelPacks, TheFolderFollowsTheHomeVariableThenXdgDataHomeThenTheHome) {
    struct Case {
        const char* zubrik_home;
        const char* xdg_data_home;
        const char* home;
        std::string expected;
    };
    // The first case shows ZUBRIK_HOME winning over the others. The third shows a relative
    // XDG_DATA_HOME being passed over for HOME. The fourth shows that a trailing slash on HOME is
    // not doubled.
    const Case cases[] = {
        {"/tmp/zh", "/tmp/data", "/tmp/user", "/tmp/zh/zubrik/levels/"},
        {nullptr, "/tmp/data", "/tmp/user", "/tmp/data/zubrik/levels/"},
        {nullptr, "relative/data", "/tmp/user", "/tmp/user/.local/share/zubrik/levels/"},
        {nullptr, nullptr, "/tmp/user/", "/tmp/user/.local/share/zubrik/levels/"},
    };
    for (const Case& c : cases) {
        KXTest::ScopedEnv zubrik_home("ZUBRIK_HOME", c.zubrik_home);
        KXTest::ScopedEnv data("XDG_DATA_HOME", c.xdg_data_home);
        KXTest::ScopedEnv home("HOME", c.home);
        EXPECT_EQ(Zubrik::LevelPacksFolder(), c.expected);
    }
}

class LevelSetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three campaign images, each with one row of bricks, make levels 1 to 3.
        std::vector<std::vector<u32>> images(3, ZubrikTest::LevelPixels({"AAAAAAAAAAAAA"}));
        ZubrikTest::WriteCatalogue(folder.Path(), images);
        campaign.reset(new Zubrik::Levels(folder.Path()));
        // The pack sits under the same temporary folder, with two text levels named One and Two.
        WriteTree(folder.Path() + "/packs", {{"p/a.txt", TextLevel("One")}, {"p/b.txt", TextLevel("Two")}});
        Problems messages;
        // The discovery messages are not checked here; the pack is built to have none.
        sets.reset(new Zubrik::LevelSets(campaign.get(), FindLevelPacks(folder.Path() + "/packs", messages)));
    }

    KXTest::TempHome folder;
    std::unique_ptr<Zubrik::Levels> campaign;
    std::unique_ptr<Zubrik::LevelSets> sets;
};

TEST_F(LevelSetsTest, APackIsASetOfItsOwnBesideTheUntouchedCampaign) {
    const Zubrik::u32 checksum = campaign->ComputedChecksum();
    // Set 0 is the campaign, with no pack behind it, and set 1 is the only pack.
    ASSERT_EQ(sets->Count(), 2u);
    EXPECT_EQ(sets->Set(0), campaign.get());
    EXPECT_EQ(sets->Pack(0), nullptr);
    Zubrik::Levels* pack = sets->Set(1);
    ASSERT_NE(pack, nullptr);
    EXPECT_TRUE(pack->IsPack());
    EXPECT_FALSE(pack->Sealed());
    EXPECT_TRUE(pack->Problem().empty());
    ASSERT_EQ(pack->LastLevel(), 2u);
    EXPECT_EQ(pack->At(1).title, "One");
    EXPECT_EQ(pack->At(2).title, "Two");
    // A pack's level is named by the pack, never by the campaign's texts.
    EXPECT_EQ(pack->At(1).NameKey(), "");
    EXPECT_EQ(campaign->At(1).NameKey(), "levelname_lvl1");
    // Refreshing the pack's info leaves its two levels in place.
    pack->RefreshInfo();
    EXPECT_EQ(pack->LastLevel(), 2u);
    // The campaign keeps its levels, order and checksum.
    EXPECT_EQ(campaign->LastLevel(), 3u);
    // Building the pack set must not change the campaign's loaded images, so its checksum stays
    // the same.
    EXPECT_EQ(campaign->ComputedChecksum(), checksum);
    EXPECT_FALSE(campaign->Sealed());
}

TEST_F(LevelSetsTest, OnePlayerPlaysTheChosenSetAndADuelTheCampaign) {
    const struct {
        Zubrik::u32 chosen;
        Zubrik::u32 players;
        bool pack;
    } cases[] = {{0, 1, false}, {1, 1, true}, {1, 2, false}, {7, 1, false}};
    for (const auto& c : cases) {
        sets->Choose(c.chosen);
        Zubrik::Levels* played = sets->ForMatch(c.players);
        EXPECT_EQ(played->IsPack(), c.pack) << c.chosen << " " << c.players;
        // PackInPlay must agree with the set that ForMatch returned.
        EXPECT_EQ(sets->PackInPlay() != nullptr, c.pack) << c.chosen << " " << c.players;
    }
}

}  // namespace
