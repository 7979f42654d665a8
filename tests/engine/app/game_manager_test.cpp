// The game manager without a window: the first frame, the navigation command
// through the state chain, window geometry, sound lists, display sizes and
// saving on exit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "engine/app/game_manager.h"
#include "engine/foundation/settings.h"
#include "engine/foundation/xml_conditions.h"
#include "engine/render/display_metrics.h"
#include "tests/engine/app/app_test_support.h"
#include "tests/support/temp_home.h"

using KXTest::EventLog;
using KXTest::IndexOf;
using KXTest::RecordingState;

namespace {

// The game manager is a singleton shared by every test. The fixture attaches fake audio and a
// fixed 1/60 s step, and the destructor clears the states and detaches both, so the next test
// starts without them. The temporary home is declared first, so it exists before anything runs,
// and files saved on exit land under it.
class GameManagerTest : public ::testing::Test {
protected:
    GameManagerTest() : gm(KX::GameManager::Access()), sound(&log), music(&log) {
        KX::AppServices services;
        services.sound = &sound;
        services.music = &music;
        gm->AttachServices(services);
        // A fixed step makes each Update pass exactly 1/60 s, which the first test checks through
        // the state's last_dt.
        gm->SetFixedFrameStep(1.0 / 60.0);
    }
    ~GameManagerTest() override {
        gm->states.Clear();
        gm->AttachServices(KX::AppServices());
        gm->SetFixedFrameStep(0.0);
    }
    RecordingState* Register(int id) {
        // The state is allocated here and handed to RegisterState; the test keeps the pointer to
        // read and set its fields.
        RecordingState* s = new RecordingState(id, &log);
        gm->RegisterState(s);
        return s;
    }

    KXTest::TempHome home;
    KX::GameManager* gm;
    EventLog log;
    KXTest::FakeSound sound;
    KXTest::FakeMusic music;
};

TEST_F(GameManagerTest, TheFirstRegisteredStateIsEnteredAndUpdatedInTheFirstUpdate) {
    RecordingState* first = Register(5);
    Register(6);
    gm->Update();
    EXPECT_EQ(gm->CurrentState(), first);
    EXPECT_NE(IndexOf(log, "sound.volume"), -1) << "the loaded settings were applied first";
    EXPECT_LT(IndexOf(log, "sound.volume"), IndexOf(log, "5.enter"));
    // The state is updated right after it is entered, with no other event in between.
    EXPECT_EQ(IndexOf(log, "5.enter") + 1, IndexOf(log, "5.update"));
    EXPECT_FLOAT_EQ(first->last_dt, 1.0f / 60.0f) << "fixed frame step";

    gm->ChangeToState(6);
    gm->Update();
    EXPECT_EQ(gm->CurrentState()->id, 6);
    int exit5 = IndexOf(log, "5.exit");
    EXPECT_LT(IndexOf(log, "5.update"), exit5);
    EXPECT_LT(exit5, IndexOf(log, "6.enter"));
    EXPECT_EQ(std::count(log.begin(), log.end(), "6.update"), 1)
        << "a new state is updated once in the frame it was entered";
    // A top-level state change clears both the sounds and the songs.
    EXPECT_NE(IndexOf(log, "clear_sounds"), -1);
    EXPECT_NE(IndexOf(log, "clear_songs"), -1);
}

TEST_F(GameManagerTest, MeasuredStepsAreFixedForThreeFramesAfterAChangeThenCapped) {
    // Turning the fixed step off makes the frame-step rule see measured clock times.
    gm->SetFixedFrameStep(0.0);  // measure the clock
    Register(5);
    gm->Update();  // enters the state: the rule restarts
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        gm->Update();
        EXPECT_FLOAT_EQ(gm->LastSteps().step, 1.0f / 120.0f);
    }
    gm->Update();
    const KX::FrameSteps& steps = gm->LastSteps();
    EXPECT_FLOAT_EQ(steps.step, std::min(steps.raw, 0.05f)) << "the measured step, capped";
    // SlowFrame restarts the rule just as a state change does, so the next step is again 1/120 s.
    gm->SlowFrame();
    gm->Update();
    EXPECT_FLOAT_EQ(gm->LastSteps().step, 1.0f / 120.0f) << "SlowFrame restarts the rule";
}

// Builds a two-level chain: state 5 with sub-state 50, pushed and made current by the following
// Update, so the deepest state filters each command first.
TEST_F(GameManagerTest, ASpecialCommandRunsUpTheChainUntilConsumed) {
    RecordingState* top = Register(5);
    RecordingState* sub = new RecordingState(50, &log);
    top->substates.RegisterState(sub);
    gm->Update();
    top->PushSubState(50);
    gm->Update();
    ASSERT_EQ(gm->DeepestState(), sub);

    // Three cases: the sub-state passes the command on and the top sees it; it consumes the
    // command and the top never sees it; it consumes but rewrites the command to Pause, and the
    // input then holds Pause.
    struct Case {
        bool sub_consumes;
        int sub_rewrites_to;
        bool top_sees_it;
        KX::SpecialCommand input_gets;
    } kCases[] = {
        {false, -1, true, KX::SpecialCommand_Okay},
        {true, -1, false, KX::SpecialCommand_Okay},
        {true, KX::SpecialCommand_Pause, false, KX::SpecialCommand_Pause},
    };
    for (const Case& c : kCases) {
        log.clear();
        sub->consume_commands = c.sub_consumes;
        sub->rewrite_to = c.sub_rewrites_to;
        gm->SetSpecialCommand(KX::SpecialCommand_Okay);
        // The filter logs the command's integer value, so the Okay command shows up as "filter 3"
        // here.
        EXPECT_EQ(log.front(), "50.filter 3");
        EXPECT_EQ(IndexOf(log, "5.filter 3") != -1, c.top_sees_it);
        EXPECT_EQ(gm->input.GetCommand(), c.input_gets);
        // Sending 0 ends the press, so the next case starts with no command held.
        gm->SetSpecialCommand(0);  // the press ends
    }
}

TEST_F(GameManagerTest, WindowGeometryIsStoredAndRestored) {
    KX::Settings* settings = KX::Settings::Access();
    // The key list ends with a null pointer; blanking every key leaves no stored geometry, so the
    // restore below must fail.
    for (const char* const* key = KX::g_window_pos_settings; *key; ++key)
        settings->Set(*key, "");
    KX::Vector4D<int> rect;
    bool maximized = true;
    EXPECT_FALSE(gm->RestoreWindowSize(rect, maximized)) << "nothing stored";

    // The rectangle's third component is stored under window_right and the maximized flag as "1",
    // as the checks below show.
    gm->StoreWindowSize(KX::Vector4D<int>(10, 20, 1034, 788), true);
    EXPECT_STREQ(settings->Get("window_right").c_str(), "1034");
    EXPECT_STREQ(settings->Get("window_maximized").c_str(), "1");
    ASSERT_TRUE(gm->RestoreWindowSize(rect, maximized));
    EXPECT_EQ(rect.x, 10);
    EXPECT_EQ(rect.y, 20);
    EXPECT_EQ(rect.z, 1034);
    EXPECT_EQ(rect.w, 788);
    EXPECT_TRUE(maximized);
    // A stored value other than the "1" written above reads back as not maximized.
    settings->Set("window_maximized", "no");
    gm->RestoreWindowSize(rect, maximized);
    EXPECT_FALSE(maximized);
}

TEST_F(GameManagerTest, LoadSoundFXNeedsEverySound) {
    sound.available = {"ballbrick", "laser"};
    // The names end with a null pointer, cast so the variadic call passes a pointer; the result
    // has one entry per name and is freed with delete[].
    KX::Sound** both = gm->LoadSoundFX("ballbrick", "laser", static_cast<const char*>(nullptr));
    ASSERT_NE(both, nullptr);
    EXPECT_NE(both[0], nullptr);
    // The entries differ because the fake returns each name's own string data.
    EXPECT_NE(both[1], both[0]);
    delete[] both;
    // A single unknown name makes the whole call return null.
    EXPECT_EQ(gm->LoadSoundFX("ballbrick", "missing", static_cast<const char*>(nullptr)), nullptr);
    KX::Sound** none = gm->LoadSoundFX(static_cast<const char*>(nullptr));
    EXPECT_NE(none, nullptr) << "no names: an empty array";
    delete[] none;
}

TEST_F(GameManagerTest, SetDisplayRecordsTheSizeAndTreatsZeroAsOne) {
    // Zero width and height are recorded as 1.
    gm->SetDisplay(0, 0, -1.0f, 1.0f, 1.0f);
    EXPECT_EQ(gm->display_width, 1);
    EXPECT_EQ(gm->display_height, 1);
    gm->SetDisplay(1280, 800, -1.0f, 1.0f, 1.0f);
    EXPECT_EQ(gm->display_width, 1280);
    EXPECT_EQ(KX::screen_largest_size, 1280);
    // 1280 / 800 = 1.6, which this test names the 16:10 class.
    EXPECT_FLOAT_EQ(KX::application_width / KX::application_height, 1.6f) << "16:10 class";
}

// Screens lay themselves out for the default window until the window has
// reported its drawable size, and for the reported size afterwards.
TEST_F(GameManagerTest, DrawableSizeIsTheDefaultWindowUntilTheDisplayIsKnown) {
    const int width = gm->display_width, height = gm->display_height;
    // A display size of zero means the window has not reported one yet; the original size is put
    // back at the end because the manager is shared.
    gm->display_width = gm->display_height = 0;
    EXPECT_EQ(gm->DrawableWidth(), KX::kDefaultDisplayWidth);
    EXPECT_EQ(gm->DrawableHeight(), KX::kDefaultDisplayHeight);
    gm->SetDisplay(800, 600, -1.0f, 1.0f, 1.0f);
    EXPECT_EQ(gm->DrawableWidth(), 800);
    EXPECT_EQ(gm->DrawableHeight(), 600);
    gm->display_width = width;
    gm->display_height = height;
}

// Score tables that are, or are not, connected to an online service.
class FakeScores : public KX::LeaderboardService {
public:
    void LoadFile() override {}
    void SaveFile() override {}
    bool IsConnectedToOnlineService() const override { return connected; }
    bool connected = false;
};

// Without score tables the fact is false; once tables are attached, both the fact and the
// "onlinescores" condition follow their connection status.
TEST_F(GameManagerTest, DataFileConditionsSeeWhetherOnlineScoresAreConnected) {
    KX::XMLConditionFacts facts;
    KX::GetXMLConditionFacts(facts);
    EXPECT_FALSE(facts.online_scores);  // no score tables
    FakeScores scores;
    KX::AppServices services = gm->Services();
    services.leaderboards = &scores;
    gm->AttachServices(services);
    for (const bool connected : {false, true}) {
        scores.connected = connected;
        KX::GetXMLConditionFacts(facts);
        EXPECT_EQ(connected, facts.online_scores);
        EXPECT_EQ(connected, KX::EvaluateXMLCondition("onlinescores", facts));
    }
    // Detaching here keeps the manager from holding a pointer to the local tables after they are
    // destroyed.
    services.leaderboards = nullptr;
    gm->AttachServices(services);
}

TEST_F(GameManagerTest, ExitTrueSavesAndKeepsRunning) {
    Register(5);
    gm->Update();
    // Exit(true) saves the settings file under the temporary home but keeps the loop and the
    // current state.
    gm->Exit(true);
    struct stat st;
    std::string path = home.Path() + "/Kxsoft/Zubrik/settings.dat";
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(gm->IsRunning());
    EXPECT_EQ(gm->CurrentState()->id, 5);
}

// Sleep sets the phase to 4 and each Render lowers it by one; when it reaches 0 the audio and then
// the state wake up, in the reverse of the order in which they slept.
TEST_F(GameManagerTest, SleepReleasesTheAudioAndFourRendersWakeUp) {
    Register(5);
    gm->Update();
    log.clear();
    gm->Sleep();
    EXPECT_EQ(gm->SleepPhase(), 4);
    // The state sleeps first, then the music, then the sound.
    EXPECT_EQ(log, (EventLog{"5.sleep", "music.sleep", "sound.sleep"}));
    gm->Sleep();
    EXPECT_EQ(log.size(), 3u) << "already asleep: nothing more";

    log.clear();
    gm->Update();
    EXPECT_TRUE(log.empty()) << "no update while asleep";
    int phases[4];
    for (int& phase : phases) {
        gm->Render();
        phase = gm->SleepPhase();
    }
    EXPECT_EQ(phases[0], 3);
    EXPECT_EQ(phases[1], 2);
    EXPECT_EQ(phases[2], 1);
    EXPECT_EQ(phases[3], 0);
    EXPECT_EQ(log, (EventLog{"sound.wakeup", "music.wakeup", "5.wakeup"}));
    gm->Update();
    EXPECT_NE(IndexOf(log, "5.update"), -1) << "awake again";
}

// Activity changes reach only the state, and only when the activity really changes; the audio is
// left alone and frames keep running in the background.
TEST_F(GameManagerTest, GoingToTheBackgroundTellsTheStateOncePerChangeAndReleasesNothing) {
    Register(5);
    gm->Update();
    log.clear();
    EXPECT_TRUE(gm->IsActive());
    gm->OnActivityChange(true);
    EXPECT_TRUE(log.empty()) << "already active";
    gm->OnActivityChange(false);
    gm->OnActivityChange(false);
    EXPECT_FALSE(gm->IsActive());
    EXPECT_EQ(log, (EventLog{"5.sleep"})) << "no audio or resources released, once only";
    EXPECT_EQ(gm->SleepPhase(), 0);
    gm->Update();
    EXPECT_NE(IndexOf(log, "5.update"), -1) << "the frame goes on in the background";
    log.clear();
    gm->OnActivityChange(true);
    gm->OnActivityChange(true);
    EXPECT_EQ(log, (EventLog{"5.wakeup"}));

    // While the manager itself sleeps, its own wake-up wakes the state.
    gm->Sleep();
    log.clear();
    // While the manager itself sleeps, activity changes log nothing; the wake-up comes from the
    // fourth Render.
    gm->OnActivityChange(false);
    gm->OnActivityChange(true);
    EXPECT_TRUE(log.empty());
    for (int i = 0; i < 4; ++i)
        gm->Render();
    EXPECT_NE(IndexOf(log, "5.wakeup"), -1);
    EXPECT_EQ(gm->SleepPhase(), 0);
}

using GameManagerDeathTest = GameManagerTest;

// Exit(false) stops the singleton for good, so it runs in a child process.
TEST_F(GameManagerDeathTest, ExitFalseEndsTheStateAndStopsTheLoopOnce) {
    Register(5);
    gm->Update();
    // The block runs in a child process, so its checks are folded into the exit code instead of
    // being reported as expectations.
    EXPECT_EXIT(
        {
            gm->Exit(false);
            bool ok = !gm->IsRunning() && gm->CurrentState() == nullptr &&
                      IndexOf(log, "5.exit") != -1;
            log.clear();
            gm->Exit(false);  // a second Exit does nothing
            std::exit(ok && log.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
