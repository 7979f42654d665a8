// The achievements: their registration, earning them in the match (level
// wins and the statistics reaching the score tables), the queue of unlock
// messages on the playing screen, and the achievements screen's medals and
// count.
#include "game/screens/achievements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/game_state.h"
#include "engine/app/game_states.h"
#include "engine/foundation/random.h"
#include "engine/layout/layout.h"
#include "engine/online/leaderboards.h"
#include "game/match/player_in_game.h"
#include "game/rules/level_pack.h"
#include "game/rules/level_sets.h"
#include "game/rules/levels.h"
#include "game/screens/achievement_handler.h"
#include "tests/game/match/match_fixture.h"
#include "tests/support/leaderboards_fixture.h"
#include "tests/support/temp_home.h"

namespace {

using Zubrik::AchievementHandler;
using Zubrik::kAchievementCount;
using Zubrik::u32;

// Texts of the current language for the keys the tests read.
class FakeLocale : public KX::LocaleService {
public:
    void Refresh() override {}
    // A leading '%' is skipped by advancing one character, so "%unlocked" and "unlocked" look up
    // the same key.
    const KX::TString& GetByName(const char* text) override { return GetByNameDirect(text + (*text == '%')); }
    // The aid_desc_ test must come before aid_, since every description key also starts with aid_;
    // unknown keys give an empty text. The returned reference is to `result`, which the next
    // lookup overwrites.
    const KX::TString& GetByNameDirect(const char* name) override {
        const std::string key = name;
        if (key == "unlocked")
            result = "%u of %u unlocked";
        else if (key.rfind("aid_desc_", 0) == 0)
            result = ("how to earn " + key.substr(9)).c_str();
        else if (key.rfind("aid_", 0) == 0)
            result = ("title of " + key.substr(4)).c_str();
        else
            result = "";
        return result;
    }
    KX::TString result;
};

// The playing screen: a plain state whose normal layout the test owns.
class PlayingScreen : public KX::GameState {
public:
    PlayingScreen() : KX::GameState(7) {}
};

class AchievementsTest : public KXTest::LeaderboardsFixture {
protected:
    // Access returns one handler shared by every test. SetUp wires it to this test's boards,
    // states and locale. TearDown unhooks it and clears the states before the base fixture tears
    // the boards down.
    void SetUp() override {
        LeaderboardsFixture::SetUp();
        AchievementHandler::Access()->UseLeaderboards(boards.get(), &states, &locale);
    }
    void TearDown() override {
        AchievementHandler::Access()->UseLeaderboards(nullptr, nullptr, nullptr);
        states.Clear();
        LeaderboardsFixture::TearDown();
    }
    // Makes the playing screen current; with `layout` it gets a normal layout.
    KX::Layout* ShowPlayingScreen(bool with_layout) {
        screen = new PlayingScreen();
        states.RegisterState(screen);
        states.ChangeToState(7);
        states.HandleStateChange(0.0f, nullptr, nullptr, nullptr);
        if (!with_layout)
            return nullptr;
        KX::Layout* layout = new KX::Layout();
        screen->SetLayout(KX::GameStateLayout_Normal, layout);
        return layout;
    }
    static std::string Var(KX::Layout* layout, const char* name) { return layout->FindVariable(name)->text.c_str(); }
    // Scans every id from 0 up to kAchievementCount, so the list comes out in ascending order.
    std::vector<u32> Earned() const {
        std::vector<u32> ids;
        for (u32 id = 0; id < kAchievementCount; ++id)
            if (AchievementHandler::Access()->Earned(id))
                ids.push_back(id);
        return ids;
    }

    FakeLocale locale;
    KX::GameStates states;
    PlayingScreen* screen = nullptr;  // owned by `states`
};

// Each sample checks that the entry at index id carries that id, its online name, and the locale
// keys formed by prefixing aid_ and aid_desc_. Id 54, one past the last, has no name.
TEST_F(AchievementsTest, TheFiftyFourAreRegisteredInIdOrderOnceWithTheirKeys) {
    // A second registration (the title and the intro both build the screens)
    // adds nothing.
    AchievementHandler::Access()->UseLeaderboards(boards.get(), &states, &locale);
    ASSERT_EQ(boards->achievements.Count(), kAchievementCount);
    const struct {
        u32 id;
        const char* name;
    } samples[] = {{0, "CompleteLevel1"},
                   {29, "CompleteLevel30"},
                   {30, "1LevelWithoutLosingLive"},
                   {43, "Collect50S"},
                   {49, "FinishAllLevelsInRowBlank"},
                   {53, "DefeatOpponentBy1Brick"}};
    for (const auto& s : samples) {
        const KX::Leaderboard_Achievement* a = boards->achievements[s.id];
        EXPECT_EQ(a->id, s.id);
        EXPECT_STREQ(a->online_id.c_str(), s.name);
        EXPECT_EQ(std::string(a->name.c_str()), std::string("aid_") + s.name);
        EXPECT_EQ(std::string(a->description.c_str()), std::string("aid_desc_") + s.name);
    }
    EXPECT_EQ(Zubrik::AchievementName(54), nullptr);
}

// Achievement 0 triggered twice is queued once, leaving two messages. Before each frame the test
// rewrites showunlock and unlockalpha as the layout would. A message starts only when showunlock
// is "0" and unlockalpha is below 0.01: 0.01 still waits, 0.009 does not. Starting one dequeues
// it, sets showunlock to "1.000000" and writes the description.
TEST_F(AchievementsTest, MessagesComeOneAfterAnotherOnceThePreviousFaded) {
    KX::Layout* hud = ShowPlayingScreen(true);
    AchievementHandler& handler = *AchievementHandler::Access();
    handler.TriggerAchievement(0);
    handler.TriggerAchievement(1);
    handler.TriggerAchievement(0);  // earned already: nothing new
    ASSERT_EQ(boards->message_queue.Count(), 2u);
    // Each step: what the layout shows, then one frame of the match.
    const struct {
        const char* showunlock;
        const char* unlockalpha;
        u32 queued_after;
        const char* desc_after;
    } steps[] = {
        {"0", "0", 1, "title of CompleteLevel1"},      // free: the first starts
        {"1.000000", "0", 1, "title of CompleteLevel1"},  // not yet taken by the layout
        {"0", "1", 1, "title of CompleteLevel1"},     // visible
        {"0", "0.01", 1, "title of CompleteLevel1"},  // still visible at 0.01
        {"0", "0.009", 0, "title of CompleteLevel2"},  // faded: the next starts
    };
    for (const auto& step : steps) {
        hud->SetVariable("showunlock", step.showunlock);
        hud->SetVariable("unlockalpha", step.unlockalpha);
        boards->TriggerAchievementMessages();
        EXPECT_EQ(boards->message_queue.Count(), step.queued_after) << step.showunlock << " " << step.unlockalpha;
        EXPECT_EQ(Var(hud, "unlockdesc"), step.desc_after);
    }
    // These are what the handler left when it started achievement 1: the flag, medal_01 and
    // last_announced all point at it.
    EXPECT_EQ(Var(hud, "showunlock"), "1.000000");
    EXPECT_EQ(Var(hud, "unlockmedal"), "medal_01");
    EXPECT_EQ(handler.last_announced, boards->GetAchievementByID(1));
}

// Earning and announcing are separate. Id 5 counts as earned at once, while its message waits
// through a frame with no current state and one whose state lacks a normal layout. It is delivered
// as soon as a layout is attached.
TEST_F(AchievementsTest, WithoutAPlayingScreenTheMessageStaysQueued) {
    AchievementHandler::Access()->TriggerAchievement(5);
    boards->TriggerAchievementMessages();  // no current state
    EXPECT_EQ(boards->message_queue.Count(), 1u);
    ShowPlayingScreen(false);
    boards->TriggerAchievementMessages();  // a state without a normal layout
    EXPECT_EQ(boards->message_queue.Count(), 1u);
    EXPECT_TRUE(AchievementHandler::Access()->Earned(5));
    KX::Layout* hud = new KX::Layout();
    screen->SetLayout(KX::GameStateLayout_Normal, hud);
    boards->TriggerAchievementMessages();
    EXPECT_EQ(boards->message_queue.Count(), 0u);
    EXPECT_EQ(Var(hud, "unlockdesc"), "title of CompleteLevel6");
}

// Flags are cleared before each case. The cases fit one plus the run of earned ids counting up
// from 0, capped at last_level. So {0, 1, 3} gives 3, {1, 2, 3} gives 1 because 0 is missing,
// {0..4} with last level 3 gives 3, and ids 30 and 31 add nothing.
TEST_F(AchievementsTest, UnlockedLevelsFollowTheLevelAchievementsInARow) {
    const struct {
        std::vector<u32> earned;
        u32 last_level;
        u32 unlocked;
    } cases[] = {
        {{}, 30, 1},           {{0}, 30, 2},          {{0, 1}, 30, 3},   {{1, 2, 3}, 30, 1},
        {{0, 1, 3}, 30, 3},    {{0, 1, 2, 3, 4}, 3, 3}, {{30, 31}, 30, 1},
    };
    for (const auto& c : cases) {
        for (KX::Leaderboard_Achievement* a : boards->achievements)
            a->achieved = false;
        for (u32 id : c.earned)
            boards->GetAchievementByID(id)->achieved = true;
        EXPECT_EQ(AchievementHandler::Access()->UnlockedLevels(c.last_level), c.unlocked)
            << c.earned.size() << " earned, last level " << c.last_level;
    }
}

// --- earning them in the match ---------------------------------------------

class LevelWinTest : public AchievementsTest {
protected:
    // The generator is seeded so every match replays alike. Each of the 30 catalogue levels is a
    // single row of 13 bricks, which WinLevel destroys column by column.
    void SetUp() override {
        AchievementsTest::SetUp();
        KX::BuiltInRandomGenerator.Seed(5);
        std::vector<std::vector<u32>> images(30, ZubrikTest::LevelPixels({"AAAAAAAAAAAAA"}));
        ZubrikTest::WriteCatalogue(folder.Path(), images);
        levels.reset(new Zubrik::Levels(folder.Path()));
    }
    // A fresh one-player game won on `level`: which achievements it earned.
    std::vector<u32> WinLevel(u32 level) {
        levels->SetCurrentLevel(level);
        ZubrikTest::FakeMatch match(1, levels.get());
        match.players.achievement_sink = AchievementHandler::Access();
        Zubrik::PlayerInGame& seat = *match.seats[0];
        for (u32 c = 0; c < 13; ++c)
            seat.DestroyBrickAt(c, 0, nullptr);
        match.Run(3);
        return Earned();
    }
    KXTest::TempHome folder;
    std::unique_ptr<Zubrik::Levels> levels;
};

TEST_F(LevelWinTest, WinningLevelSevenOfAFreshGameEarnsTheFirstSevenAnnouncedInTurn) {
    KX::Layout* hud = ShowPlayingScreen(true);
    const std::vector<u32> earned = WinLevel(7);
    // The level achievements and the first level's streaks: no life lost and
    // no extra (the bricks were burnt as the laser burns them, so "no laser"
    // is not earned).
    EXPECT_EQ(earned, (std::vector<u32>{0, 1, 2, 3, 4, 5, 6, 30, 37}));
    // Announced one after another, each once the previous faded.
    std::vector<std::string> shown;
    // The loop acts as the layout. When a message starts, it records the text and takes it, then
    // checks that one more frame does not start the next while this one is visible, then lets it
    // fade. The 40-frame limit ends the loop if the queue stalls.
    for (u32 frame = 0; frame < 40 && boards->message_queue.Count(); ++frame) {
        boards->TriggerAchievementMessages();
        if (Var(hud, "showunlock") == "1.000000") {
            shown.push_back(Var(hud, "unlockdesc"));
            hud->SetVariable("showunlock", "0");  // the layout takes it
            hud->SetVariable("unlockalpha", "1");
            boards->TriggerAchievementMessages();  // still visible: waits
            hud->SetVariable("unlockalpha", "0");
        }
    }
    // Equal sizes mean each earned achievement was shown once. The titles are looked up with find,
    // so their order is not checked.
    ASSERT_EQ(shown.size(), earned.size());
    for (u32 level = 1; level <= 7; ++level)
        EXPECT_NE(std::find(shown.begin(), shown.end(), "title of CompleteLevel" + std::to_string(level)), shown.end());
}

TEST_F(LevelWinTest, TheLastLevelEarnsEveryLevelAchievementItself) {
    // The score service's replies never mark anything earned, so winning
    // level 30 earns "level 30 cleared" in the game itself.
    const std::vector<u32> earned = WinLevel(30);
    // Every id below kLevelCompletionAchievements must appear, not only the one for level 30.
    for (u32 id = 0; id < Zubrik::kLevelCompletionAchievements; ++id)
        EXPECT_NE(std::find(earned.begin(), earned.end(), id), earned.end()) << id;
}

// The first row is cleared as in WinLevel, but with two seats; none of the level ids may be
// earned.
TEST_F(LevelWinTest, ADuelRoundEarnsNoLevelAchievement) {
    levels->SetCurrentLevel(4);
    ZubrikTest::FakeMatch match(2, levels.get());
    match.players.achievement_sink = AchievementHandler::Access();
    Zubrik::PlayerInGame& seat = *match.seats[0];
    for (u32 c = 0; c < 13; ++c)
        seat.DestroyBrickAt(c, 0, nullptr);
    match.Run(3);
    for (u32 id = 0; id < Zubrik::kLevelCompletionAchievements; ++id)
        EXPECT_FALSE(AchievementHandler::Access()->Earned(id)) << id;
}

// --- the screen ----------------------------------------------------------------

TEST_F(AchievementsTest, TheScreenShowsEarnedMedalsBrightAndCountsThem) {
    Zubrik::Achievements screen_state;
    AchievementHandler::Access()->UseLeaderboards(boards.get(), &states, &locale);
    const u32 earned[] = {0, 1, 2, 3, 4, 5, 6, 30, 37, 40, 43, 53};
    for (u32 id : earned)
        boards->ManuallyTriggerAchievement(id);
    KX::Layout layout;
    // ShowMedals returns the number earned. The FakeLocale's "%u of %u unlocked" is filled with
    // that count and kAchievementCount. Earned medals get won<id> "1.000000" and the others
    // "0.300000".
    EXPECT_EQ(screen_state.ShowMedals(layout), 12u);
    EXPECT_EQ(Var(&layout, "unlocked"), "12 of 54 unlocked");
    const struct {
        u32 id;
        const char* won;
    } medals[] = {{0, "1.000000"}, {6, "1.000000"}, {7, "0.300000"}, {29, "0.300000"},
                  {43, "1.000000"}, {52, "0.300000"}, {53, "1.000000"}};
    for (const auto& m : medals)
        EXPECT_EQ(Var(&layout, ("won" + std::to_string(m.id)).c_str()), m.won) << m.id;
}

// ShowFocus writes the title, the description and a "1" or "0" won flag for the id.
// kAchievementCount, one past the last, gives empty texts and "0".
TEST_F(AchievementsTest, TheFocusedMedalShowsItsTexts) {
    Zubrik::Achievements screen_state;
    AchievementHandler::Access()->UseLeaderboards(boards.get(), &states, &locale);
    boards->ManuallyTriggerAchievement(44);
    KX::Layout layout;
    const struct {
        u32 id;
        const char* title;
        const char* desc;
        const char* won;
    } cases[] = {{44, "title of Collect50G", "how to earn Collect50G", "1"},
                 {45, "title of Collect50E", "how to earn Collect50E", "0"},
                 {kAchievementCount, "", "", "0"}};
    for (const auto& c : cases) {
        screen_state.ShowFocus(layout, c.id);
        EXPECT_EQ(Var(&layout, "focus_title"), c.title);
        EXPECT_EQ(Var(&layout, "focus_desc"), c.desc);
        EXPECT_EQ(Var(&layout, "focus_won"), c.won);
    }
}

// Each case triggers a different id, so an id earned earlier cannot make a later check pass.
TEST_F(AchievementsTest, APacksLevelsEarnNothingAndLeaveTheStatisticsAlone) {
    KXTest::TempHome folder;
    ZubrikTest::WriteCatalogue(folder.Path(), {ZubrikTest::LevelPixels({"AAAAAAAAAAAAA"})});
    Zubrik::Levels campaign(folder.Path());
    Zubrik::LevelFiles::LevelPack pack;
    pack.key = "mine";
    pack.levels.push_back({"a.png", "A", ZubrikTest::LevelPixels({"BBBBBBBBBBBBB"})});
    Zubrik::LevelSets sets(&campaign, {pack});
    AchievementHandler& handler = *AchievementHandler::Access();
    handler.level_sets = &sets;
    // The set in play decides: a pack earns nothing, the campaign (and a
    // duel, which always plays the campaign) earns as before.
    const struct {
        u32 chosen;
        u32 players;
        u32 achievement;
        bool earned;
    } cases[] = {{1, 1, 0, false}, {0, 1, 1, true}, {1, 2, 2, true}, {1, 1, 3, false}};
    for (const auto& c : cases) {
        sets.Choose(c.chosen);
        sets.ForMatch(c.players);
        EXPECT_EQ(handler.CountsStatistics(), c.earned) << c.achievement;
        handler.TriggerAchievement(c.achievement);
        EXPECT_EQ(handler.Earned(c.achievement), c.earned) << c.achievement;
    }
    // The handler is shared by every test, so it must not keep pointing at this test's local sets.
    handler.level_sets = nullptr;
}

}  // namespace
