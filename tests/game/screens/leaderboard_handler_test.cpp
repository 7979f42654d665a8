#include "game/base/game_settings.h"
#include "game/screens/leaderboard_handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/foundation/settings.h"
#include "engine/online/leaderboards.h"
#include "game/base/match_options.h"
#include "game/rules/level_pack.h"
#include "game/rules/level_sets.h"
#include "game/rules/levels.h"
#include "tests/game/match/match_fixture.h"
#include "tests/support/leaderboards_fixture.h"

namespace {

using namespace KX;
using Zubrik::LeaderBoardHandler;

class LeaderBoardHandlerTest : public KXTest::LeaderboardsFixture {
protected:
    void SetUp() override {
        Settings::Access()->RegisterValue(Zubrik::g_username_setting, "");
        Settings::Access()->RegisterValue("difficulty", "1");
        LeaderboardsFixture::SetUp();
        handler = LeaderBoardHandler::Access();
        handler->UseLeaderboards(boards.get());
    }
    void TearDown() override {
        handler->UseLeaderboards(nullptr);
        LeaderboardsFixture::TearDown();
        Zubrik::CurrentMatchOptions() = Zubrik::MatchOptions();
    }

    // The local lines of table `id`.
    std::string Lines(u32 id) const { return LeaderboardsFixture::Lines(*boards->GetTableByID(id)); }

    LeaderBoardHandler* handler = nullptr;
};

TEST_F(LeaderBoardHandlerTest, RegistersTheThreeDifficultyTablesWithTenDefaultLines) {
    const char* names[] = {"Easy", "Normal", "Hard"};
    const char* online_ids[] = {"ZubrikEasy", "ZubrikNormal", "ZubrikHard"};
    ASSERT_EQ(3u, boards->tables.Count());
    for (u32 id = 0; id < 3; ++id) {
        const Leaderboard_Table* t = boards->GetTableByID(id);
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(id, t->id);
        EXPECT_STREQ(names[id], t->name.c_str());
        EXPECT_STREQ(online_ids[id], t->online_id.c_str());
        EXPECT_EQ(Leaderboard_Signed64, t->format);
        EXPECT_EQ(64u, t->name_limit);
        ASSERT_EQ(Zubrik::kDefaultScoreLines, t->local_entries.Count());
        for (u32 rank = 1; rank <= 10; ++rank) {
            const Leaderboard_TableEntry* e = t->local_entries[rank - 1];
            EXPECT_EQ(11000u - rank * 1000u, e->score) << names[id] << " rank " << rank;
            EXPECT_EQ(kScoreDateDefault, e->date);
            EXPECT_FALSE(e->name.IsEmpty());
        }
    }
    // Taking the registry again registers nothing twice.
    handler->UseLeaderboards(boards.get());
    EXPECT_EQ(3u, boards->tables.Count());
    EXPECT_EQ(10u, boards->GetTableByID(1)->local_entries.Count());
}

TEST_F(LeaderBoardHandlerTest, EntersScoresByDifficultyAndRanksEqualScoresAfterTheDefault) {
    struct Case {
        u32 difficulty;
        u32 score;
        u32 rank;
    };
    const Case cases[] = {
        {1, 10001, 1},  // above every default line
        {1, 5000, 8},   // equal to a default (rank 7 after 10001): after it
        {0, 500, 11},   // below every default line
        {2, 9000, 3},   // after the default 9000 (rank 2)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rank, handler->CheckAndAddNewHiscore(c.difficulty, c.score)) << c.score;
        EXPECT_EQ(c.score, handler->last_score);
        EXPECT_EQ(boards->GetTableByID(c.difficulty), handler->last_table);
        const Leaderboard_TableEntry* e = boards->GetTableByID(c.difficulty)->GetEntryByRank(c.rank, true);
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(c.score, e->score);
        EXPECT_STREQ("You", e->name.c_str());  // not logged in: no player name
    }
    EXPECT_NE(std::string::npos, Lines(1).find("Mortar=5000 You=5000 "));
    EXPECT_TRUE(boards->dirty);
}

TEST_F(LeaderBoardHandlerTest, NothingIsEnteredWithoutRegistryOrTable) {
    EXPECT_EQ(0u, handler->CheckAndAddNewHiscore(3, 12345));
    EXPECT_EQ(nullptr, handler->last_table);
    handler->UseLeaderboards(nullptr);
    EXPECT_EQ(0u, handler->CheckAndAddNewHiscore(1, 12345));
    EXPECT_FALSE(handler->IsLoggedIn());
    handler->UpdateLoginStatusBySettings(settings);  // no registry: nothing
    EXPECT_EQ(10u, boards->GetTableByID(1)->local_entries.Count());
}

TEST_F(LeaderBoardHandlerTest, MatchScoresGoToTheSettingsDifficultyButNeverFromAPlayRun) {
    struct Case {
        const char* difficulty;
        u32 table;
    };
    const Case cases[] = {{"0", 0}, {"2", 2}, {"1", 1}, {"7", 1}, {"-1", 1}};
    u32 score = 20000;
    for (const Case& c : cases) {
        EXPECT_EQ(1u, handler->OfferMatchScore(++score, Zubrik::ParseDifficulty(c.difficulty))) << c.difficulty;
        EXPECT_EQ(boards->GetTableByID(c.table), handler->last_table) << c.difficulty;
    }
    Zubrik::CurrentMatchOptions().play_level = 3;
    EXPECT_EQ(0u, handler->OfferMatchScore(99999, Zubrik::Difficulty_Normal));
    EXPECT_EQ(score, handler->last_score);
    EXPECT_EQ(13u, boards->GetTableByID(1)->local_entries.Count());
}

TEST_F(LeaderBoardHandlerTest, LoginFollowsTheSettingsOnlyWithAServiceAndBothNameAndMail) {
    // Without a service address nobody is logged in, whatever the settings.
    settings->Set(Zubrik::g_username_setting, "Ada");
    settings->Set(g_online_score_mail, "ada@example.org");
    handler->UpdateLoginStatusBySettings(settings);
    EXPECT_FALSE(handler->IsLoggedIn());
    // A login whose registration cannot even be sent is undone.
    EXPECT_TRUE(boards->mail.IsEmpty());

    // With a service (its answer does not matter here: the login stands
    // until the registration is refused), name and mail log in.
    settings->Set(g_online_endpoint, "http://127.0.0.1:9/");
    settings->Set(g_online_score_mail, "ada@example.org");
    handler->UpdateLoginStatusBySettings(settings);
    EXPECT_TRUE(handler->IsLoggedIn());
    EXPECT_STREQ("Ada", boards->player_name.c_str());
    // Scores now carry the player's name and wait to be posted.
    EXPECT_EQ(11u, handler->CheckAndAddNewHiscore(1, 10));
    EXPECT_STREQ("Ada", boards->GetTableByID(1)->GetEntryByRank(11, true)->name.c_str());
    EXPECT_EQ(1u, boards->QueuedPosts().size());

    // An empty name logs out.
    settings->Set(Zubrik::g_username_setting, "");
    handler->UpdateLoginStatusBySettings(settings);
    EXPECT_FALSE(handler->IsLoggedIn());
    EXPECT_TRUE(settings->Get(g_online_score_mail).IsEmpty());
    boards->Flush(10.0);
}

// Two packs beside a campaign of one level, and a score service the player
// is logged in to, so that every campaign score would wait to be posted.
class PackScoresTest : public LeaderBoardHandlerTest {
protected:
    void SetUp() override {
        LeaderBoardHandlerTest::SetUp();
        ZubrikTest::WriteCatalogue(home.Path(), {ZubrikTest::LevelPixels({"AAAAAAAAAAAAA"})});
        campaign.reset(new Zubrik::Levels(home.Path()));
        std::vector<Zubrik::LevelFiles::LevelPack> packs(2);
        packs[0].key = "castles";
        packs[1].key = "Easy";  // a folder named like a campaign table
        for (auto& pack : packs)
            pack.levels.push_back({"a.png", "A", ZubrikTest::LevelPixels({"BBBBBBBBBBBBB"})});
        sets.reset(new Zubrik::LevelSets(campaign.get(), packs));
        handler->UseLevelSets(sets.get());
        settings->Set(g_online_endpoint, "http://127.0.0.1:9/");
        settings->Set(Zubrik::g_username_setting, "Ada");
        settings->Set(g_online_score_mail, "ada@example.org");
        handler->UpdateLoginStatusBySettings(settings);
        ASSERT_TRUE(handler->IsLoggedIn());
    }
    void TearDown() override {
        boards->Flush(10.0);
        handler->UseLevelSets(nullptr);
        LeaderBoardHandlerTest::TearDown();
    }

    std::unique_ptr<Zubrik::Levels> campaign;
    std::unique_ptr<Zubrik::LevelSets> sets;
};

TEST_F(PackScoresTest, EachPackHasThreeLocalTablesApartFromTheCampaigns) {
    ASSERT_EQ(boards->tables.Count(), 9u);
    for (const char* key : {"castles", "Easy"}) {
        for (u32 difficulty = 0; difficulty < 3; ++difficulty) {
            const u32 id = handler->PackTableID(key, difficulty);
            SCOPED_TRACE(std::string(key) + " " + std::to_string(difficulty));
            ASSERT_GE(id, Zubrik::kPackTableIdBase);
            const Leaderboard_Table* table = boards->GetTableByID(id);
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(std::string(table->name.c_str()), LeaderBoardHandler::PackTableName(key, difficulty));
            EXPECT_TRUE(table->online_id.IsEmpty());
            EXPECT_EQ(table->local_entries.Count(), Zubrik::kDefaultScoreLines);
        }
    }
    EXPECT_EQ(LeaderBoardHandler::PackTableName("Easy", 0), "pack:Easy:Easy");
    EXPECT_EQ(handler->PackTableID("missing", 1), 0u);
    // The ids follow the folder's name: the same in every run.
    const u32 id = handler->PackTableID("castles", 1);
    handler->UseLevelSets(sets.get());
    EXPECT_EQ(handler->PackTableID("castles", 1), id);
    EXPECT_EQ(boards->tables.Count(), 9u);
}

TEST_F(PackScoresTest, APackLevelsScoreLandsInThePacksTableAndIsNeverPosted) {
    // State in: the set chosen and the seats; out: the table that got the
    // score and whether a post waits.
    const struct {
        u32 chosen;
        u32 players;
        const char* pack;  // null: the campaign's table
    } cases[] = {{1, 1, "castles"}, {2, 1, "Easy"}, {0, 1, nullptr}, {1, 2, nullptr}};
    u32 score = 20000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        sets->Choose(c.chosen);
        sets->ForMatch(c.players);
        const size_t posts = boards->QueuedPosts().size();
        ++score;
        EXPECT_EQ(handler->OfferMatchScore(score, Zubrik::Difficulty_Normal), 1u);
        const u32 id = c.pack ? handler->PackTableID(c.pack, Zubrik::Difficulty_Normal) : 1u;
        EXPECT_EQ(handler->last_table, boards->GetTableByID(id));
        EXPECT_EQ(boards->GetTableByID(id)->GetEntryByRank(1, true)->score, score);
        EXPECT_EQ(boards->QueuedPosts().size(), posts + (c.pack ? 0u : 1u));
    }
    // The campaign's tables never saw a pack's score.
    EXPECT_EQ(boards->GetTableByID(1)->local_entries.Count(), 12u);
    EXPECT_EQ(boards->GetTableByID(0)->local_entries.Count(), 10u);
}

}  // namespace
