// Scores, combos, lives, energy, winners and the achievement statistics.
#include <gtest/gtest.h>

#include <vector>

#include "game/base/game_settings.h"
#include "game/rules/player_data.h"
#include "tests/game/match/match_fixture.h"

namespace {

using Zubrik::PlayerData;
using Zubrik::Players;
using ZubrikTest::TestSettings;

// Keeps every id passed to TriggerAchievement in call order. A test sets `counting` (true by
// default) to false to play a level that the statistics must ignore.
class RecordingSink : public Zubrik::AchievementSink {
public:
    void TriggerAchievement(Zubrik::u32 n) override { triggered.push_back(n); }
    bool CountsStatistics() const override { return counting; }
    std::vector<Zubrik::u32> triggered;
    bool counting = true;
};

// Members are built in declaration order, so `settings` exists before `players` is constructed
// from it. The NewGame(true) here counts as the first game played, which the game-count test
// relies on.
class PlayerDataTest : public ::testing::Test {
protected:
    PlayerDataTest() : players(settings) {
        players.achievement_sink = &sink;
        players.NewGame(true);
    }
    TestSettings settings;
    Players players;
    RecordingSink sink;
};

// The cases fit a grant of points times one plus the whole part of the combo before the hit, after
// which the combo rises by 1.2 up to 5.0. For example, 4.9 gives 10 x 5 = 50 and 5.0 gives 300 x 6
// = 1800. Without combo the points go in unscaled and the combo stays put.
TEST_F(PlayerDataTest, ScoreWithCombo) {
    struct Case {
        float combo;
        Zubrik::u32 points;
        bool with_combo;
        Zubrik::u32 granted;
        float combo_after;
    } cases[] = {
        {0.0f, 100, true, 100, 1.2f},  {1.2f, 100, true, 200, 2.4f}, {4.9f, 10, true, 50, 5.0f},
        {5.0f, 300, true, 1800, 5.0f}, {3.0f, 200, false, 200, 3.0f},
    };
    for (const Case& c : cases) {
        PlayerData& p = players.player[0];
        p.combo = c.combo;
        p.score = 0;
        EXPECT_EQ(p.AddScore(c.points, c.with_combo), c.granted) << "combo " << c.combo;
        EXPECT_FLOAT_EQ(p.combo, c.combo_after);
        EXPECT_EQ(p.score, c.granted);
    }
}

// Die blocks scoring first. Clearing `dead` then shows that a winner on the other seat blocks it
// too, and neither attempt adds to the score.
TEST_F(PlayerDataTest, ScoreIsCappedAndFrozenForDeadOrAfterAWinner) {
    PlayerData& p = players.player[0];
    p.score = 199999990u;
    p.AddScore(25, false);
    EXPECT_EQ(p.score, Zubrik::kMaxScore);
    p.score = 0;
    p.Die();
    EXPECT_EQ(p.AddScore(100, true), 0u);
    p.dead = false;
    players.SetWinner(&players.player[1]);
    EXPECT_EQ(p.AddScore(100, true), 0u);
    EXPECT_EQ(p.score, 0u);
}

// One second takes 2.0 to 0.5, a fall of 1.5 per second; the next second would go below zero and
// is held at 0.
TEST_F(PlayerDataTest, ComboDecays) {
    PlayerData& p = players.player[0];
    p.combo = 2.0f;
    p.Update(1.0f);
    EXPECT_FLOAT_EQ(p.combo, 0.5f);
    p.Update(1.0f);
    EXPECT_FLOAT_EQ(p.combo, 0.0f);
}

// The amounts passed are not the amounts applied: adding 0.002 raises energy by about 0.00448, and
// consuming 1.0 from full leaves 0.5. A request that cannot be met returns false yet still empties
// the bar, and a dead player gains nothing.
TEST_F(PlayerDataTest, Energy) {
    PlayerData& p = players.player[0];
    EXPECT_FLOAT_EQ(p.energy, 0.5f);
    p.AddEnergy(0.002f);
    EXPECT_NEAR(p.energy, 0.5f + 0.00447998f, 1e-6f);
    p.AddEnergy(1.0f);
    EXPECT_FLOAT_EQ(p.energy, 1.0f);
    EXPECT_TRUE(p.ConsumeEnergy(1.0f));
    EXPECT_FLOAT_EQ(p.energy, 0.5f);
    EXPECT_FALSE(p.ConsumeEnergy(1.0f));
    EXPECT_FLOAT_EQ(p.energy, 0.0f);
    EXPECT_FALSE(p.ConsumeEnergy(0.1f));
    p.Die();
    p.AddEnergy(1.0f);
    EXPECT_FLOAT_EQ(p.energy, 0.0f);
}

// The same seat is reused, with Die before every Resurrect. With one player each revival costs a
// life, and from 1 or 0 lives the seat ends with 0 lives and stays dead. In the duel lives are
// untouched and the seat always returns.
TEST_F(PlayerDataTest, ResurrectTakesLivesOnlyInTheOnePlayerGame) {
    struct Case {
        Zubrik::u32 num_players;
        int lives;
        int lives_after;
        bool dead_after;
    } cases[] = {{1, 3, 2, false}, {1, 2, 1, false}, {1, 1, 0, true}, {1, 0, 0, true},
                 {2, 3, 3, false}, {2, 0, 0, false}};
    for (const Case& c : cases) {
        players.num_players = c.num_players;
        PlayerData& p = players.player[0];
        p.lives = c.lives;
        p.combo = 3.0f;
        p.Die();
        EXPECT_EQ(p.Resurrect(), c.lives_after);
        EXPECT_EQ(p.lives, c.lives_after);
        EXPECT_EQ(p.dead, c.dead_after) << c.num_players << " players, " << c.lives << " lives";
        EXPECT_FLOAT_EQ(p.combo, 0.0f);
    }
}

// While a winner stands, the second SetWinner is ignored. NewGame(false) clears the winner but
// keeps the wins, and NewGame(true) zeroes them.
TEST_F(PlayerDataTest, WinnerIsSetOncePerRound) {
    players.SetWinner(&players.player[0]);
    players.SetWinner(&players.player[1]);
    EXPECT_EQ(players.winner, &players.player[0]);
    EXPECT_EQ(players.player[0].wins, 1);
    EXPECT_EQ(players.player[1].wins, 0);
    players.NewGame(false);
    EXPECT_EQ(players.winner, nullptr);
    EXPECT_EQ(players.player[0].wins, 1);
    players.NewGame(true);
    EXPECT_EQ(players.player[0].wins, 0);
}

// A seat still alive keeps its score over NewGame(false). A dead one with no lives gets score 0,
// three lives and is alive again.
TEST_F(PlayerDataTest, NewGameResetsDeadSeatsAndCountsGames) {
    PlayerData& p = players.player[0];
    p.score = 500;
    p.lives = 1;
    players.NewGame(false);
    EXPECT_EQ(p.score, 500u);  // alive: kept
    p.Die();
    p.lives = 0;
    players.NewGame(false);
    EXPECT_EQ(p.score, 0u);
    EXPECT_EQ(p.lives, 3);
    EXPECT_FALSE(p.dead);
    EXPECT_EQ(players.played_count, 3u);  // the fixture's game plus two
    EXPECT_EQ(settings.Get("played_counter"), "3");
}

// Seat 1, then a two-player game, count nothing; only seat 0 with one player counts. Slot 2 going
// from 49 to 50 sends achievement 45 once and resets levels_without_extra.
TEST_F(PlayerDataTest, ExtrasCountOnlyForSeatZeroOfTheOnePlayerGame) {
    auto& info = players.achievement_info;
    info.CollectedExtra(players.player[1], 0);
    EXPECT_EQ(info.extras_collected[0], 0u);
    players.num_players = 2;
    info.CollectedExtra(players.player[0], 0);
    EXPECT_EQ(info.extras_collected[0], 0u);
    players.num_players = 1;
    info.extras_collected[2] = 49;
    info.CollectedExtra(players.player[0], 2);
    EXPECT_EQ(info.extras_collected[2], 50u);
    EXPECT_EQ(info.levels_without_extra, 0u);
    ASSERT_EQ(sink.triggered.size(), 1u);
    EXPECT_EQ(sink.triggered[0], 45u);
}

// The ToSettings and FromSettings round trip must restore a statistic that was cleared in between.
TEST_F(PlayerDataTest, FinishedLevelStreaksAndPersistence) {
    auto& info = players.achievement_info;
    info.NewGameSession();
    info.FinishedLevel(players.player[0], 30, 0, 0, Zubrik::Difficulty_Normal);
    // Level without death (30), extra (37) and normal shot (40); cleared
    // completely counted.
    EXPECT_EQ(sink.triggered, (std::vector<Zubrik::u32>{30, 37, 40}));
    EXPECT_EQ(info.levels_cleared_completely, 1u);
    EXPECT_EQ(info.levels_without_death, 2u);
    info.shot_hard_bricks = 7;
    info.ToSettings();
    info.shot_hard_bricks = 0;
    info.FromSettings();
    EXPECT_EQ(info.shot_hard_bricks, 7u);
}

// With two players and these wins, the sink receives only 51 and then 53.
TEST_F(PlayerDataTest, DuelResults) {
    players.num_players = 2;
    players.player[0].wins = 6;
    players.player[1].wins = 4;
    players.achievement_info.FinishedLevel(players.player[0], 30, 5, 4, Zubrik::Difficulty_Normal);
    EXPECT_EQ(sink.triggered, (std::vector<Zubrik::u32>{51, 53}));
}

// With counting off, slot 2 stays at 49 rather than reaching 50. levels_without_death ends at 1,
// where the counting run of the same level reached 2.
TEST_F(PlayerDataTest, LevelsTheSinkDoesNotCountLeaveTheStatisticsAlone) {
    auto& info = players.achievement_info;
    info.NewGameSession();
    sink.counting = false;  // a player's level pack in play
    info.extras_collected[2] = 49;
    info.shot_normal_bricks = 999;
    info.CollectedExtra(players.player[0], 2);
    info.ShotNormalBrick(players.player[0]);
    info.ShotHardBrick(players.player[0]);
    info.FinishedLevel(players.player[0], 30, 0, 0, Zubrik::Difficulty_Normal);
    EXPECT_TRUE(sink.triggered.empty());
    EXPECT_EQ(info.extras_collected[2], 49u);
    EXPECT_EQ(info.shot_normal_bricks, 999u);
    EXPECT_EQ(info.shot_hard_bricks, 0u);
    EXPECT_EQ(info.levels_cleared_completely, 0u);
    EXPECT_EQ(info.levels_without_death, 1u);
}

}  // namespace
