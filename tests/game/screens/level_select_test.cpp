// Level select: which levels are open, the keys' wrap-around, the pointer's
// choice and the previews' look (locked placeholder, selected level bright).
#include "game/screens/level_select.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/online/leaderboards.h"
#include "game/rules/level_pack.h"
#include "game/rules/level_sets.h"
#include "game/rules/levels.h"
#include "game/screens/achievement_handler.h"
#include "tests/game/match/match_fixture.h"
#include "tests/support/leaderboards_fixture.h"
#include "tests/support/temp_home.h"

namespace {

using Zubrik::AchievementHandler;
using Zubrik::LevelSelect;
using Zubrik::u32;

// Writes an eight-level catalogue into a temporary folder and points the achievement handler at
// the registry, so the open levels follow the earned achievements.
class LevelSelectTest : public KXTest::LeaderboardsFixture {
protected:
    void SetUp() override {
        LeaderboardsFixture::SetUp();
        AchievementHandler::Access()->UseLeaderboards(boards.get(), nullptr, nullptr);
        std::vector<std::vector<u32>> images(8, ZubrikTest::LevelPixels({"AAAAAAAAAAAAA"}));
        ZubrikTest::WriteCatalogue(folder.Path(), images);
        levels.reset(new Zubrik::Levels(folder.Path()));
        screen.reset(new LevelSelect(levels.get()));
    }
    void TearDown() override {
        screen.reset();
        AchievementHandler::Access()->UseLeaderboards(nullptr, nullptr, nullptr);
        LeaderboardsFixture::TearDown();
    }
    // Marks each listed achievement id as earned in the fixture's registry.
    void Earn(std::initializer_list<u32> ids) {
        for (u32 id : ids)
            boards->ManuallyTriggerAchievement(id);
    }
    // The centre of level i's button in layout units.
    void Centre(u32 level, float& x, float& y) const {
        // select_rect holds left, top, right and bottom: the grid test checks right as left + 100.
        const float* r = levels->At(level).select_rect;
        x = 0.5f * (r[0] + r[2]);
        y = 0.5f * (r[1] + r[3]);
    }

    KXTest::TempHome folder;
    std::unique_ptr<Zubrik::Levels> levels;
    std::unique_ptr<LevelSelect> screen;
};

// Achievements 0 and 1 open levels 1 to 3, which sit in the first row of six. Left and right wrap
// within those three, and up and down have no other row to reach, so the selection stays put. Okay
// is not a navigation key: it returns false and leaves the selection alone.
TEST_F(LevelSelectTest, TwoLevelAchievementsOpenThreeLevelsAndTheKeysWrapWithinThem) {
    Earn({0, 1});
    levels->SetCurrentLevel(1);
    screen->Prepare();
    EXPECT_EQ(screen->unlocked, 3);
    const struct {
        int from;
        KX::SpecialCommand command;
        int to;
    } moves[] = {
        {3, KX::SpecialCommand_Right, 1}, {1, KX::SpecialCommand_Left, 3}, {2, KX::SpecialCommand_Right, 3},
        {1, KX::SpecialCommand_Down, 1},  {2, KX::SpecialCommand_Up, 2},   {3, KX::SpecialCommand_Down, 3},
    };
    for (const auto& m : moves) {
        screen->selected = m.from;
        EXPECT_TRUE(screen->Navigate(m.command));
        EXPECT_EQ(screen->selected, m.to) << "from " << m.from << " command " << m.command;
    }
    screen->selected = 2;
    EXPECT_FALSE(screen->Navigate(KX::SpecialCommand_Okay));
    EXPECT_EQ(screen->selected, 2);
}

// Traced examples: 4 + 6 = 10 is past 8 and gives 2; 2 - 6 = -4 is below 1 and gives 4. With no
// open levels the value stays 1.
TEST_F(LevelSelectTest, WrapAddsOrSubtractsTheOpenLevels) {
    const struct {
        int value, step, open, result;
    } cases[] = {{3, 1, 3, 1}, {1, -1, 3, 3}, {1, 6, 8, 7}, {4, 6, 8, 2}, {2, -6, 8, 4},
                 {1, 6, 1, 1},  {5, -6, 5, 4}, {1, 1, 0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(LevelSelect::Wrap(c.value, c.step, c.open), c.result)
            << c.value << " + " << c.step << " in 1.." << c.open;
}

// Only an unbroken run from achievement 0 counts, each earned one opening one more level. {1, 2}
// still gives 1 because 0 is missing, {0, 2} gives 2, and all ten cap at the eight levels.
TEST_F(LevelSelectTest, OpenLevelsFollowTheAchievementsInARowUpToTheLastLevel) {
    const struct {
        std::initializer_list<u32> earned;
        int unlocked;
    } cases[] = {{{}, 1}, {{1, 2}, 1}, {{0, 2}, 2}, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 8}};
    for (const auto& c : cases) {
        // The registry is shared by every case, so all achievements are cleared before each one.
        for (KX::Leaderboard_Achievement* a : boards->achievements)
            a->achieved = false;
        Earn(c.earned);
        screen->Prepare();
        EXPECT_EQ(screen->unlocked, c.unlocked);
    }
}

// The current level becomes the selection, clamped to the open ones: current 7 with four open
// selects 4.
TEST_F(LevelSelectTest, TheSelectionStartsAtTheCurrentLevelInsideTheOpenOnes) {
    Earn({0, 1, 2});  // levels 1 .. 4 open
    const struct {
        u32 current;
        int selected;
    } cases[] = {{1, 1}, {3, 3}, {4, 4}, {7, 4}};
    for (const auto& c : cases) {
        levels->current_level = c.current;
        screen->Prepare();
        EXPECT_EQ(screen->selected, c.selected) << "current " << c.current;
    }
}

// Achievements 0 and 1 open levels 1 to 3, and level 2 is current and so selected. The selected
// level is at full alpha, the other open ones at the unselected alpha, and locked levels 4 and 8
// at full alpha with level 0's preview, the placeholder.
TEST_F(LevelSelectTest, ALockedLevelShowsThePlaceholderAtFullAlphaAndThePointerCannotChooseIt) {
    Earn({0, 1});
    levels->SetCurrentLevel(2);
    screen->Prepare();
    screen->RefreshButtons(1.0f);
    const struct {
        u32 level;
        float alpha;
        bool placeholder;
    } buttons[] = {{1, Zubrik::kLevelUnselectedAlpha, false}, {2, 1.0f, false},
                   {3, Zubrik::kLevelUnselectedAlpha, false}, {4, 1.0f, true},
                   {8, 1.0f, true}};
    for (const auto& b : buttons) {
        EXPECT_FLOAT_EQ(screen->ButtonAlpha(b.level), b.alpha) << "level " << b.level;
        float uv[4];
        screen->ButtonUV(b.level, uv);
        const float* expected = levels->At(b.placeholder ? 0 : b.level).preview_uv;
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(uv[k], expected[k]) << "level " << b.level << " corner " << k;
    }
    float x = 0, y = 0;
    Centre(3, x, y);
    EXPECT_EQ(screen->LevelAt(x, y), 3u);
    Centre(4, x, y);
    // LevelAt returns 0 for a locked button, a point outside the grid, and a gap between buttons.
    EXPECT_EQ(screen->LevelAt(x, y), 0u);
    EXPECT_EQ(screen->LevelAt(0.0f, 0.0f), 0u);
    // Between two buttons of the grid.
    EXPECT_EQ(screen->LevelAt(Zubrik::kLevelGridLeft + Zubrik::kLevelButtonWidth + 10.0f,
                              Zubrik::kLevelGridTop + 10.0f),
              0u);
}

// Each button's alpha is the fade factor times 1 when selected, or times kLevelUnselectedAlpha
// otherwise: 0.5 and 0.5 * kLevelUnselectedAlpha at half fade.
TEST_F(LevelSelectTest, TheButtonsFollowTheFadeAndTheSelection) {
    Earn({0});
    screen->Prepare();
    screen->RefreshButtons(0.5f);
    EXPECT_FLOAT_EQ(screen->ButtonAlpha(1), 0.5f);
    EXPECT_FLOAT_EQ(screen->ButtonAlpha(2), 0.5f * Zubrik::kLevelUnselectedAlpha);
    screen->RefreshButtons(1.0f);
    EXPECT_FLOAT_EQ(screen->ButtonAlpha(1), 1.0f);
    screen->selected = 2;
    screen->RefreshButtons(1.0f);
    EXPECT_FLOAT_EQ(screen->ButtonAlpha(1), Zubrik::kLevelUnselectedAlpha);
    EXPECT_FLOAT_EQ(screen->ButtonAlpha(2), 1.0f);
}

// Columns are 150 apart from 225, so level 6 starts at 225 + 5 * 150 = 975. Level 7 begins the
// second row, 88.84615 below the first, and every button is 100 by 53.846153.
TEST_F(LevelSelectTest, ButtonsSitInTheSixColumnGrid) {
    screen->Prepare();
    const struct {
        u32 level;
        float left, top;
    } cases[] = {{1, 225.0f, 170.0f}, {6, 975.0f, 170.0f}, {7, 225.0f, 258.84615f}, {8, 375.0f, 258.84615f}};
    for (const auto& c : cases) {
        const float* r = levels->At(c.level).select_rect;
        EXPECT_FLOAT_EQ(r[0], c.left);
        EXPECT_FLOAT_EQ(r[1], c.top);
        EXPECT_FLOAT_EQ(r[2], c.left + 100.0f);
        EXPECT_FLOAT_EQ(r[3], c.top + 53.846153f);
    }
}

// The campaign of the fixture (8 levels, only level 1 open) beside a pack
// of 8 levels ("P1" .. "P8").
class LevelSelectSetsTest : public LevelSelectTest {
protected:
    // Set 0 is the fixture's campaign and set 1 the pack "mine". The screen is rebuilt from the
    // sets so it can switch between them.
    void SetUp() override {
        LevelSelectTest::SetUp();
        Zubrik::LevelFiles::LevelPack pack;
        pack.key = "mine";
        pack.title = "Mine";
        for (int i = 1; i <= 8; ++i)
            pack.levels.push_back({"p" + std::to_string(i) + ".png", "P" + std::to_string(i),
                                   ZubrikTest::LevelPixels({"BBBBBBBBBBBBB"})});
        sets.reset(new Zubrik::LevelSets(levels.get(), {pack}));
        screen.reset(new LevelSelect(sets.get()));
    }
    void TearDown() override {
        screen.reset();
        LevelSelectTest::TearDown();
    }

    std::unique_ptr<Zubrik::LevelSets> sets;
};

// Selection 0 stands for the set row above the grid. Left and right on it cycle through the sets
// and wrap past either end.
TEST_F(LevelSelectSetsTest, TheSetRowSitsAboveTheGridAndChangesTheSet) {
    screen->Prepare();
    ASSERT_EQ(screen->SetShown(), 0u);
    // State in (set shown, selection; 0 the set row), command, state out.
    const struct {
        u32 set;
        int from;
        KX::SpecialCommand command;
        u32 set_after;
        int to;
    } moves[] = {
        {0, 1, KX::SpecialCommand_Up, 0, 0},     // the campaign's top row: up to the set row
        {0, 0, KX::SpecialCommand_Right, 1, 0},  // the next set, the row keeps the focus
        {1, 0, KX::SpecialCommand_Right, 0, 0},  // past the last set: the campaign again
        {0, 0, KX::SpecialCommand_Left, 1, 0},   // and the other way round
        {1, 0, KX::SpecialCommand_Up, 1, 0},     // nothing above the row
        {1, 0, KX::SpecialCommand_Down, 1, 1},   // down: the set's first level
        {1, 6, KX::SpecialCommand_Up, 1, 0},     // any level of the top row
        {1, 7, KX::SpecialCommand_Up, 1, 1},     // the second row: up within the grid
        {1, 8, KX::SpecialCommand_Right, 1, 1},  // a pack's levels are all open: wrap after 8
    };
    for (const auto& m : moves) {
        // Steps through the sets until the one the case starts in is shown.
        while (screen->SetShown() != m.set)
            screen->SwitchSet(1);
        screen->selected = m.from;
        EXPECT_TRUE(screen->Navigate(m.command));
        EXPECT_EQ(screen->SetShown(), m.set_after) << "set " << m.set << " from " << m.from << " command "
                                                   << m.command;
        EXPECT_EQ(screen->selected, m.to) << "set " << m.set << " from " << m.from << " command " << m.command;
    }
}

// The campaign has two levels open while all eight pack levels are open. After a switch the focus
// sits on the set row, and switching back restores the campaign's own count of 2.
TEST_F(LevelSelectSetsTest, APackShowsItsOwnLevelsAllOpenAndTheCampaignKeepsItsLocks) {
    Earn({0});  // campaign levels 1 and 2 open
    screen->Prepare();
    EXPECT_EQ(screen->unlocked, 2);
    screen->SwitchSet(1);
    ASSERT_TRUE(screen->levels->IsPack());
    EXPECT_EQ(screen->unlocked, 8);
    EXPECT_TRUE(screen->SetRowFocused());
    // Every pack level is drawn from its own preview and the pointer can
    // choose any of them.
    screen->selected = 1;
    screen->RefreshButtons(1.0f);
    for (u32 level = 1; level <= 8; ++level) {
        float uv[4];
        screen->ButtonUV(level, uv);
        const float* expected = screen->levels->At(level).preview_uv;
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(uv[k], expected[k]) << "level " << level << " corner " << k;
        const float* r = screen->levels->At(level).select_rect;
        EXPECT_EQ(screen->LevelAt(0.5f * (r[0] + r[2]), 0.5f * (r[1] + r[3])), level);
    }
    screen->SwitchSet(1);
    EXPECT_EQ(screen->levels, levels.get());
    EXPECT_EQ(screen->unlocked, 2);
}

// A set chosen before Prepare is the one the screen opens on, with its first level selected.
TEST_F(LevelSelectSetsTest, TheScreenOpensOnTheChosenSet) {
    sets->Choose(1);
    screen->Prepare();
    EXPECT_EQ(screen->SetShown(), 1u);
    EXPECT_TRUE(screen->levels->IsPack());
    EXPECT_EQ(screen->selected, 1);
}

// With the campaign alone, SwitchSet stays on set 0. Up from the top row still returns true but
// does not focus a set row.
TEST_F(LevelSelectTest, WithoutPacksThereIsNoSetRow) {
    screen->Prepare();
    screen->SwitchSet(1);
    EXPECT_EQ(screen->SetShown(), 0u);
    screen->selected = 1;
    EXPECT_TRUE(screen->Navigate(KX::SpecialCommand_Up));
    EXPECT_FALSE(screen->SetRowFocused());
}

}  // namespace
