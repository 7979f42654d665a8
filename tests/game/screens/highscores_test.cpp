/*
 * Tests that ScoresToLayout writes the handler's score tables into the screen's layout as the
 * variables rankN, nameN and scoreN for ten lines, plus new_line for an entered score. The fixture
 * points the shared LeaderBoardHandler at the fixture's registry and gives the screen a layout.
 * Each test then only sets the screen's online flag and difficulty before calling ScoresToLayout.
 * Cases cover the local defaults, an entered score, online lists, 64-bit scores, a missing
 * registry and a pack's own table.
 */
#include "game/screens/highscores.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/foundation/settings.h"
#include "engine/layout/layout.h"
#include "engine/online/leaderboards.h"
#include "game/rules/level_pack.h"
#include "game/rules/level_sets.h"
#include "game/screens/leaderboard_handler.h"
#include "tests/support/leaderboards_fixture.h"

namespace {

using namespace KX;
using Zubrik::Highscores;
using Zubrik::LeaderBoardHandler;

// Builds a screen opened over the title (the true argument, as the pack test contrasts with false)
// and links the singleton handler to the fixture's registry.
class HighscoresTest : public KXTest::LeaderboardsFixture {
protected:
    void SetUp() override {
        LeaderboardsFixture::SetUp();
        screen.reset(new Highscores(true));
        LeaderBoardHandler::Access()->UseLeaderboards(boards.get());
        layout = new Layout();
        screen->SetLayout(GameStateLayout_Normal, layout);
    }
    void TearDown() override {
        screen.reset();
        // The handler is a singleton, so it is detached again here; otherwise the next test would
        // start out pointing at a destroyed registry.
        LeaderBoardHandler::Access()->UseLeaderboards(nullptr);
        LeaderboardsFixture::TearDown();
    }
    std::string Var(const char* prefix, unsigned line) {
        // The variable name is the prefix plus the line number, so "name" and 3 look up "name3".
        return layout->FindVariable((prefix + std::to_string(line)).c_str())->text.c_str();
    }
    std::string Var(const char* name) { return layout->FindVariable(name)->text.c_str(); }
    // "name|score" of every line, separated by "/".
    std::string Lines() {
        std::string out;
        for (unsigned i = 0; i < 10; ++i)
            out += Var("name", i) + "|" + Var("score", i) + "/";
        return out;
    }

    // A line as the screen shows it: the rank, two spaces, the name.
    std::string Line(unsigned i) { return Var("rank", i) + "  " + Var("name", i); }

    std::unique_ptr<Highscores> screen;
    Layout* layout = nullptr;  // owned by the screen
};

TEST_F(HighscoresTest, AFreshInstallationShowsTheTenDefaultLinesOfNormal) {
    EXPECT_FALSE(screen->online);
    EXPECT_EQ(1u, screen->difficulty);
    screen->ScoresToLayout();
    EXPECT_EQ("1.  Zubrik", Line(0));
    EXPECT_EQ("10000", Var("score", 0));
    EXPECT_EQ("10.  Dusty", Line(9));
    EXPECT_EQ("1000", Var("score", 9));
    for (unsigned i = 0; i < 10; ++i)
        EXPECT_EQ(std::to_string(10000 - i * 1000), Var("score", i));
}

TEST_F(HighscoresTest, AnEnteredScoreShowsUnderYouAfterTheEqualDefault) {
    LeaderBoardHandler::Access()->CheckAndAddNewHiscore(2, 8000);
    screen->difficulty = 2;
    screen->ScoresToLayout();
    EXPECT_EQ("3.  Voxelia", Line(2));
    EXPECT_EQ("4.  You", Line(3));
    EXPECT_EQ("8000", Var("score", 3));
    // Ten lines are shown and the table now holds eleven, so the 1000 at rank 11 is not drawn.
    EXPECT_EQ("2000", Var("score", 9));  // 1000 dropped off the screen
    EXPECT_EQ("3", Var("new_line"));     // the new line is marked, not the equal default
}

TEST_F(HighscoresTest, APlaceholderOnlyOnlineListShowsTenEmptyLines) {
    boards->SetLeaderboardMode(1);
    // A single entry whose final argument is true is treated here as a placeholder, and every name
    // and score stays empty.
    boards->GetTableByID(1)->InsertOnlineScore(1, Leaderboard_Score{0, kScoreDateNone}, "", false, true);
    screen->online = true;
    screen->ScoresToLayout();
    EXPECT_EQ("|/|/|/|/|/|/|/|/|/|/", Lines());
}

TEST_F(HighscoresTest, SwitchingToOnlineAndBackDropsTheOnlineLines) {
    boards->SetLeaderboardMode(1);
    Leaderboard_Table* normal = boards->GetTableByID(1);
    normal->InsertOnlineScore(1, Leaderboard_Score{777, kScoreDateNone}, "Ada", false, false);
    screen->online = true;
    screen->ScoresToLayout();
    EXPECT_EQ("1.  Ada", Line(0));
    EXPECT_EQ("777", Var("score", 0));
    EXPECT_EQ("", Var("name", 1));  // the rest of the list has not arrived
    screen->online = false;
    // Going back offline empties the table's online entries and sets the registry's mode back to
    // 0.
    screen->ScoresToLayout();
    EXPECT_EQ("1.  Zubrik", Line(0));
    EXPECT_EQ(0u, normal->online_entries.Count());
    EXPECT_EQ(0u, boards->GetLeaderboardMode());
}

// Scores are shown in full, as they are ranked: a 64-bit online score is
// not cut to its low 32 bits.
TEST_F(HighscoresTest, ScoresAreShownWithAll64Bits) {
    boards->SetLeaderboardMode(1);
    Leaderboard_Table* normal = boards->GetTableByID(1);
    // The first value is the largest signed 64-bit number. The second is 2 to the power 32, which
    // would read as 0 if only the low 32 bits were kept.
    normal->InsertOnlineScore(1, Leaderboard_Score{9223372036854775807ull, kScoreDateNone}, "Max", false, false);
    normal->InsertOnlineScore(2, Leaderboard_Score{4294967296ull, kScoreDateNone}, "Big", false, false);
    screen->online = true;
    screen->ScoresToLayout();
    EXPECT_EQ("9223372036854775807", Var("score", 0));
    EXPECT_EQ("4294967296", Var("score", 1));
    Leaderboard_Score local{5000000000ull, kScoreDateNone};
    // 5000000000 also exceeds 32 bits and outranks every default line, so it becomes the local top
    // line.
    normal->InsertScore(local, "Local", false);
    screen->online = false;
    screen->ScoresToLayout();
    EXPECT_EQ("1.  Local", Line(0));
    EXPECT_EQ("5000000000", Var("score", 0));
}

TEST_F(HighscoresTest, WithoutScoreTablesTheLinesStayUntouched) {
    // With no registry, ScoresToLayout writes nothing and the layout variables keep their empty
    // text.
    LeaderBoardHandler::Access()->UseLeaderboards(nullptr);
    screen->ScoresToLayout();
    EXPECT_EQ("", Var("name", 0));
}

TEST_F(HighscoresTest, OverAPacksGameOverThePacksOwnLocalTableIsShown) {
    // The screens first: making one takes the program's level sets.
    Highscores over_game_over(false);
    // Choose(1) picks the only pack (with a null campaign beside it), and ForMatch(1) sets up a
    // one-player match. The offered 12345 therefore goes to the pack's table and not to the
    // campaign's.
    Highscores over_title(true);
    Zubrik::LevelFiles::LevelPack pack;
    pack.key = "castles";
    Zubrik::LevelSets sets(nullptr, {pack});
    LeaderBoardHandler& handler = *LeaderBoardHandler::Access();
    handler.UseLevelSets(&sets);
    sets.Choose(1);
    sets.ForMatch(1);
    handler.OfferMatchScore(12345, Zubrik::Difficulty_Normal);
    // State in: where the screen was opened and which list; out: the top line.
    const struct {
        Highscores* screen;
        bool online;
        const char* top;
    } cases[] = {{&over_game_over, false, "1.  You|12345"},
                 {&over_game_over, true, "1.  You|12345"},
                 {&over_title, false, "1.  Zubrik|10000"}};
    for (const auto& c : cases) {
        Layout* own = new Layout();  // owned by the screen
        c.screen->SetLayout(GameStateLayout_Normal, own);
        c.screen->online = c.online;
        c.screen->difficulty = 1;
        c.screen->ScoresToLayout();
        // Joined as "rank  name|score", the same format as the expected top strings in the table
        // above.
        const std::string top = std::string(own->FindVariable("rank0")->text.c_str()) + "  " +
                                own->FindVariable("name0")->text.c_str() + "|" +
                                own->FindVariable("score0")->text.c_str();
        EXPECT_EQ(top, c.top) << (c.screen == &over_title) << " " << c.online;
    }
    // The campaign's table of the difficulty did not get the score.
    EXPECT_EQ(boards->GetTableByID(1)->local_entries.Count(), Zubrik::kDefaultScoreLines);
    // The handler outlives the test, so it must drop the stack-local level sets before they go out
    // of scope.
    handler.UseLevelSets(nullptr);
}

}  // namespace
