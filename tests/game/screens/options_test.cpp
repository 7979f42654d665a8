#include "game/screens/options.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/game_manager.h"
#include "engine/foundation/settings.h"
#include "engine/layout/layout.h"
#include "engine/online/leaderboards.h"
#include "game/base/game_settings.h"
#include "game/base/state_ids.h"
#include "game/screens/leaderboard_handler.h"
#include "game/screens/login.h"
#include "game/screens/welcome.h"
#include "tests/support/leaderboards_fixture.h"

namespace {

using namespace KX;
using Zubrik::LeaderBoardHandler;

// A screen on the program's settings with a bare layout in its normal slot,
// under a parent, so that it can close itself and open its sub-states.
class ScreenTest : public KXTest::LeaderboardsFixture {
protected:
    void SetUp() override {
        Zubrik::RegisterGameSettings(*Settings::Access());
        LeaderboardsFixture::SetUp();
        LeaderBoardHandler::Access()->UseLeaderboards(boards.get());
        settings->RegisterValue(Zubrik::g_username_setting, "");
        parent = std::make_unique<GameState>(Zubrik::StateID_Title);
    }
    void TearDown() override {
        parent.reset();
        // A quit button asks the program's game manager for the title.
        GameManager::Access()->states.NoState();
        LeaderBoardHandler::Access()->UseLeaderboards(nullptr);
        LeaderboardsFixture::TearDown();
    }
    // Registers `screen` under the parent and gives it a layout.
    template <class S>
    S* Adopt(S* screen) {
        parent->substates.RegisterState(screen);
        layout = new Layout();
        screen->SetLayout(GameStateLayout_Normal, layout);
        return screen;
    }
    std::string Var(const char* name) { return layout->FindVariable(name)->text.c_str(); }
    void SetVar(const char* name, const char* text) { layout->SetVariable(name, text); }
    std::string Setting(const char* name) { return settings->Get(name).c_str(); }

    std::unique_ptr<GameState> parent;
    Layout* layout = nullptr;  // owned by the screen
};

// Turning online scores off, in the options (both variants) and in the
// welcome screen, clears the stored e-mail; turning them on keeps it and
// opens Login.
TEST_F(ScreenTest, OnlineScoresOffClearsTheStoredMail) {
    const struct {
        const char* screen;
        const char* state;  // the check box after the click
        const char* mail_after;
        const char* use_after;
        bool login_opened;
    } cases[] = {
        {"options", "0", "", "0", false},
        {"options", "1", "me@example.org", "1", true},
        {"pause", "0", "", "0", false},
        {"welcome", "0", "", "0", false},
        {"welcome", "1", "me@example.org", "1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.state);
        parent = std::make_unique<GameState>(Zubrik::StateID_Title);
        GameState* screen = nullptr;
        if (std::string(c.screen) == "welcome")
            screen = Adopt(new Zubrik::Welcome());
        else
            screen = Adopt(new Zubrik::Options(std::string(c.screen) == "pause"));
        settings->Set(Zubrik::g_username_setting, "Gravel");
        settings->Set(g_online_score_mail, "me@example.org");
        settings->Set(Zubrik::kUseOnlineScoresSetting, "1");
        SetVar("useonlinescores_state", c.state);
        SetVar("useonlinescores_click", "1");
        screen->Update(0.0f);
        EXPECT_EQ(Setting(g_online_score_mail), c.mail_after);
        EXPECT_EQ(Setting(Zubrik::kUseOnlineScoresSetting), c.use_after);
        EXPECT_EQ(Var("useonlinescores_click"), "0") << "the press is taken once";
        GameState* opened = screen->substates.Next() ? screen->substates.Next() : screen->substates.Current();
        EXPECT_EQ(opened != nullptr && opened->id == Zubrik::StateID_Login, c.login_opened);
        EXPECT_EQ(Setting(Zubrik::g_username_setting), "Gravel") << "the name stays";
    }
}

// The layout's values go into the settings every frame without a press:
// numbers clamped, unknown languages ignored, the pause keeps the
// difficulty of the match.
TEST_F(ScreenTest, LayoutValuesApplyAtOnceAndStayInRange) {
    const struct {
        bool pause;
        const char* variable;
        const char* shown;
        const char* key;
        const char* stored;
    } cases[] = {
        {false, "music", "0.25", "music", "0.250000"},
        {false, "music", "1.5", "music", "1"},  // already at the top: unchanged
        {false, "camera", "1.5", "camera", "1.000000"},
        {false, "sound", "-3", "sound", "0.000000"},
        {false, "camera", "junk", "camera", "0.000000"},
        {false, "mousesensitivity", "0.75", "mousesensitivity", "0.750000"},
        {false, "difficulty", "2", "difficulty", "2"},
        {false, "difficulty", "7", "difficulty", "1"},
        {true, "difficulty", "2", "difficulty", "1"},
        {false, "language", "de", "language", "de"},
        {false, "language", "xx", "language", "en"},
        {true, "language", "fr", "language", "fr"},
        {false, "mouseinwindow_state", "1", "mouseinwindow", "1"},
        {true, "mouseinwindow_state", "0", "mouseinwindow", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.shown + (c.pause ? " (pause)" : ""));
        parent = std::make_unique<GameState>(Zubrik::StateID_Title);
        settings->Defaults();
        Zubrik::Options* options = Adopt(new Zubrik::Options(c.pause));
        options->SettingsToUI();
        SetVar(c.variable, c.shown);
        options->Update(0.0f);
        EXPECT_EQ(Setting(c.key), c.stored);
    }
}

TEST_F(ScreenTest, SettingsShowInTheLayout) {
    settings->Set("music", "0.4");
    settings->Set("difficulty", "2");
    settings->Set("language", "es");
    settings->Set("fullscreen", "1");
    settings->Set("mouseinwindow", "0");
    Zubrik::Options* options = Adopt(new Zubrik::Options(false));
    options->SettingsToUI();
    EXPECT_EQ(Var("music"), "0.400000");
    EXPECT_EQ(Var("difficulty"), "2");
    EXPECT_EQ(Var("language"), "es");
    EXPECT_EQ(Var("fullscreen_state"), "1");
    EXPECT_EQ(Var("mouseinwindow_state"), "0");
    EXPECT_EQ(Var("useonlinescores_state"), "0");
}

// The pause variant ends the match's pause when it closes: by its back
// button or by its quit button; the menu variant has no quit.
TEST_F(ScreenTest, ThePauseVariantTellsTheMatchWhenItCloses) {
    const struct {
        bool pause;
        const char* button;
        int closes;
    } cases[] = {
        {true, "back_click", 1},
        {true, "menu_click", 1},
        {false, "back_click", 0},  // no match to tell
        {false, "menu_click", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.pause ? " (pause)" : ""));
        parent = std::make_unique<GameState>(Zubrik::StateID_InGame);
        int closes = 0;
        Zubrik::Options* options = Adopt(new Zubrik::Options(c.pause, [&closes] { ++closes; }));
        SetVar(c.button, "1");
        options->Update(0.0f);
        EXPECT_EQ(closes, c.closes);
    }
}

// Closing the pause variant ends it at once (its layouts go in the same
// call): the rest of its frame must not touch them.
TEST_F(ScreenTest, ThePauseVariantClosesAtOnceWithinItsFrame) {
    for (const char* button : {"back_click", "menu_click"}) {
        SCOPED_TRACE(button);
        parent = std::make_unique<GameState>(Zubrik::StateID_InGame);
        int closes = 0;
        Zubrik::Options* options = new Zubrik::Options(true, [&closes] { ++closes; });
        parent->substates.RegisterState(options);
        parent->substates.ChangeToState(Zubrik::StateID_Options);
        parent->substates.HandleStateChange(0.0f, nullptr, nullptr, nullptr);
        ASSERT_EQ(parent->substates.Current(), options);
        layout = new Layout();
        options->SetLayout(GameStateLayout_Normal, layout);
        layout->SetVariable(button, "1");
        options->Update(0.0f);
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(parent->substates.Current(), nullptr);
        EXPECT_EQ(options->GetLayout(GameStateLayout_Normal), nullptr) << "put away with the state";
    }
}

// The keys that open the pause close it again: Esc and the pause key, and
// okay while nothing has the focus; others do not.
TEST_F(ScreenTest, ThePauseClosesOnItsKeys) {
    const struct {
        SpecialCommand command;
        int closes;
    } cases[] = {
        {SpecialCommand_Cancel, 1},
        {SpecialCommand_Pause, 1},
        {SpecialCommand_Okay, 1},
        {SpecialCommand_Up, 0},
        {SpecialCommand_None, 0},
    };
    Input& input = GameManager::Access()->input;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.command));
        parent = std::make_unique<GameState>(Zubrik::StateID_InGame);
        int closes = 0;
        Zubrik::Options* options = Adopt(new Zubrik::Options(true, [&closes] { ++closes; }));
        input.SetSpecialCommand(SpecialCommand_None);
        input.Update(0.0f);
        input.SetSpecialCommand(c.command);
        options->Update(0.0f);
        EXPECT_EQ(closes, c.closes);
    }
    input.SetSpecialCommand(SpecialCommand_None);
    input.Update(0.0f);
}

TEST_F(ScreenTest, LoginKeepsNameAndMailWithinTheirLimits) {
    Zubrik::Login* login = Adopt(new Zubrik::Login());
    const std::string long_name(40, 'n'), long_mail(100, 'm');
    const struct {
        std::string name, mail, stored_name, stored_mail;
    } cases[] = {
        {"Gravel", "g@example.org", "Gravel", "g@example.org"},
        {long_name, long_mail, long_name.substr(0, Zubrik::kLoginNameLimit),
         long_mail.substr(0, Zubrik::kLoginMailLimit)},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetVar("username", c.name.c_str());
        SetVar("email", c.mail.c_str());
        login->UIToSettings();
        EXPECT_EQ(Setting(Zubrik::g_username_setting), c.stored_name);
        EXPECT_EQ(Setting(g_online_score_mail), c.stored_mail);
        SetVar("username", "x");
        login->SettingsToUI();
        EXPECT_EQ(Var("username"), c.stored_name);
    }
}

// Logged out, the name typed in Login names the player's local lines.
TEST_F(ScreenTest, TheLoginNameNamesTheLocalLines) {
    boards->RegisterTable(0, "Easy", "ZubrikEasy", Leaderboard_Signed64, 64);
    settings->Set(Zubrik::g_username_setting, "Gravel");
    settings->Set(g_online_score_mail, "");
    LeaderBoardHandler::Access()->UpdateLoginStatusBySettings(settings);
    EXPECT_FALSE(LeaderBoardHandler::Access()->IsLoggedIn());
    LeaderBoardHandler::Access()->CheckAndAddNewHiscore(0, 5000);
    EXPECT_NE(Lines(*boards->GetTableByID(0)).find("Gravel=5000"), std::string::npos)
        << Lines(*boards->GetTableByID(0));
}

TEST(LanguagesTest, OfferedLanguages) {
    for (const char* code : {"en", "de", "fr", "es"})
        EXPECT_TRUE(Zubrik::IsOfferedLanguage(code)) << code;
    for (const char* code : {"", "EN", "pt", "de_DE"})
        EXPECT_FALSE(Zubrik::IsOfferedLanguage(code)) << code;
    EXPECT_FALSE(Zubrik::IsOfferedLanguage(nullptr));
}

}  // namespace
