// The state machine: registration, change requests, exit layouts holding a
// change, purge timing, modal and pauses-parent sub-states, update and
// render order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/app/game_manager.h"
#include "tests/engine/app/app_test_support.h"
#include "tests/support/temp_home.h"

using KX::GameStateLayout_Backdrop;
using KX::GameStateLayout_Enter;
using KX::GameStateLayout_Exit;
using KX::GameStateLayout_Normal;
using KX::GameStateLayout_Overlay;
using KXTest::EventLog;
using KXTest::FakeLayout;
using KXTest::IndexOf;
using KXTest::RecordingState;
using KXTest::RecordingStates;

namespace {

// Every HandleStateChange and UpdateCurrent gets this step, so a state's last_dt can be compared
// with it.
constexpr float kStep = 0.01f;

class GameStatesTest : public ::testing::Test {
protected:
    // The registry and both audio fakes write to the same log, so purges, audio clears and state
    // hooks can be put in order.
    GameStatesTest() : states(&log), sound(&log), music(&log) {}

    RecordingState* Register(int id) {
        RecordingState* s = new RecordingState(id, &log);
        states.RegisterState(s);
        return s;
    }
    // No input is passed; the result is true only when a change was applied and a state entered.
    bool Apply() { return states.HandleStateChange(kStep, nullptr, &sound, &music); }
    // Registers 1 and 2 and enters 1.
    void StartWithTwoStates() {
        a = Register(1);
        b = Register(2);
        states.MakeInitialState(a);
        ASSERT_TRUE(Apply());
        // Clearing here leaves only the events that follow the start for the test to check.
        log.clear();
    }

    KXTest::TempHome home;
    EventLog log;
    RecordingStates states;
    KXTest::FakeSound sound;
    KXTest::FakeMusic music;
    RecordingState* a = nullptr;
    RecordingState* b = nullptr;
};

TEST_F(GameStatesTest, InitialStateIsEnteredAndUpdatedInTheSameChange) {
    RecordingState* first = Register(1);
    Register(2);
    states.MakeInitialState(first);
    EXPECT_EQ(states.ActiveID(), 1);
    EXPECT_TRUE(Apply());
    EXPECT_EQ(states.Current(), first);
    // Entering and the first update happen within one Apply.
    EXPECT_EQ(log, (EventLog{"1.enter", "1.update"}));
    EXPECT_FLOAT_EQ(first->last_dt, kStep);
    EXPECT_FALSE(Apply()) << "nothing pending any more";
}

// An exit layout holds the change: the old state stays current until the layout reports finished
// and a Render has latched that, and only then is state 2 entered.
TEST_F(GameStatesTest, ChangeWaitsForTheExitLayout) {
    StartWithTwoStates();
    FakeLayout* exit_layout = a->AddLayout(GameStateLayout_Exit);

    EXPECT_EQ(states.ChangeToState(2), b);
    EXPECT_NE(IndexOf(log, "1.exit.play"), -1) << "the exit animation starts at the request";
    EXPECT_FALSE(Apply());
    EXPECT_EQ(states.Current(), a) << "the old state stays while its exit layout plays";

    exit_layout->finished = 1.0f;
    EXPECT_FALSE(Apply()) << "the finished variable takes effect once latched by a render";
    a->Render();
    EXPECT_TRUE(Apply());
    EXPECT_EQ(states.Current(), b);
    EXPECT_EQ(states.Previous(), a);
    EXPECT_LT(IndexOf(log, "1.exit"), IndexOf(log, "2.enter"));
}

// Cases: a request for the current id is ignored; a state whose allow_leave is false refuses; the
// first request in a frame wins, so a request for 3 blocks the later one for 2; a plain request is
// pending and then applied.
TEST_F(GameStatesTest, ARequestIsIgnoredOrRefusedInTheseCases) {
    struct Case {
        const char* name;
        int first_request;   // -2: none
        int request;
        bool allow_leave;
        bool expect_pending_to_2;
    } kCases[] = {
        {"own id", -2, 1, true, false},
        {"refused by the current state", -2, 2, false, false},
        {"second request in a frame loses", 3, 2, true, false},
        {"plain request", -2, 2, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Each case clears and restarts the registry, so no case sees another's states; state 3
        // gives the first request a real target.
        states.Clear();
        StartWithTwoStates();
        Register(3);
        a->allow_leave = c.allow_leave;
        if (c.first_request != -2)
            states.ChangeToState(c.first_request);
        states.ChangeToState(c.request);
        EXPECT_EQ(states.Next() == b, c.expect_pending_to_2);
        Apply();
        EXPECT_EQ(states.Current() == b, c.expect_pending_to_2);
    }
}

// An unknown id returns null yet leaves a change pending; applying it exits and purges the old
// state but enters nothing, so the active id becomes -1.
TEST_F(GameStatesTest, UnregisteredIdLeavesNoCurrentState) {
    StartWithTwoStates();
    EXPECT_EQ(states.ChangeToState(42), nullptr);
    EXPECT_TRUE(states.ChangePending());
    EXPECT_FALSE(Apply()) << "nothing was entered";
    EXPECT_EQ(states.Current(), nullptr);
    EXPECT_EQ(states.ActiveID(), -1);
    EXPECT_NE(IndexOf(log, "1.exit"), -1);
    EXPECT_NE(IndexOf(log, "purge"), -1);
}

// A request for -1 ends the state at once: the exit hook runs, the exit layout is not played and
// nothing stays pending.
TEST_F(GameStatesTest, NoStateEndsAtOnceWithoutTheExitLayout) {
    StartWithTwoStates();
    a->AddLayout(GameStateLayout_Exit);
    states.ChangeToState(-1);
    EXPECT_EQ(states.Current(), nullptr);
    EXPECT_FALSE(states.ChangePending());
    EXPECT_EQ(IndexOf(log, "1.exit.play"), -1);
    EXPECT_NE(IndexOf(log, "1.exit"), -1);
}

// Purge timing follows purge_mode and the KeepAssets flag: mode 2 purges before the next enter,
// mode 1 after it, and mode 0 before unless KeepAssets is set. Sounds are always cleared; in these
// cases songs are cleared only when KeepAssets is unset.
TEST_F(GameStatesTest, PurgeAndSongsFollowTheLeavingState) {
    struct Case {
        const char* name;
        int purge_mode;
        bool keep_assets;
        bool purge_before_enter;
        bool songs_cleared;
    } kCases[] = {
        {"default purges before the next enter", 0, false, true, true},
        {"keep_assets purges after the next enter", 0, true, false, false},
        {"purge_mode 2 purges before even with keep_assets", 2, true, true, false},
        {"purge_mode 1 purges after", 1, false, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        log.clear();
        states.Clear();
        StartWithTwoStates();
        a->purge_mode = c.purge_mode;
        if (c.keep_assets)
            a->flags |= KX::GameStateFlag_KeepAssets;
        states.ChangeToState(2);
        ASSERT_TRUE(Apply());
        int purge = IndexOf(log, "purge");
        int enter = IndexOf(log, "2.enter");
        ASSERT_NE(purge, -1);
        EXPECT_EQ(std::count(log.begin(), log.end(), "purge"), 1) << "exactly one purge per change";
        EXPECT_EQ(purge < enter, c.purge_before_enter);
        EXPECT_NE(IndexOf(log, "clear_sounds"), -1);
        EXPECT_EQ(IndexOf(log, "clear_songs") != -1, c.songs_cleared);
    }
}

// Builds a three-level chain; a push goes onto the deepest sub-state even while it is still
// pending, and pushing the deepest one again returns it unchanged.
TEST_F(GameStatesTest, UpdateRunsDeepestFirstAndSubStateChangesKeepTheAudio) {
    StartWithTwoStates();
    RecordingState* sub = new RecordingState(10, &log);
    RecordingState* subsub = new RecordingState(20, &log);
    a->substates.RegisterState(sub);
    sub->substates.RegisterState(subsub);
    EXPECT_EQ(sub->parent, a);

    EXPECT_EQ(a->PushSubState(10), sub);
    EXPECT_EQ(a->PushSubState(20), subsub) << "pushed onto the deepest (pending) sub-state";
    EXPECT_EQ(a->PushSubState(20), subsub) << "already the deepest: returned unchanged";
    // The first update makes the pending sub-states current; clearing the log afterwards leaves
    // only the second update's order to check.
    states.UpdateCurrent(kStep);
    log.clear();
    states.UpdateCurrent(kStep);
    EXPECT_EQ(log, (EventLog{"20.update", "10.update", "1.update"}));
    EXPECT_EQ(a->GetCurrentSubStateDeep(), subsub);
    EXPECT_EQ(states.GetAbsoluteCurrentGameState(), subsub);
    EXPECT_EQ(IndexOf(log, "clear_sounds"), -1);
    EXPECT_EQ(IndexOf(log, "clear_songs"), -1);
}

// Cases: a plain sub-state changes nothing for its parent; a modal one takes the parent layout's
// input unless the parent has InputUnderModal; PausesParent gives the parent a step of zero while
// its layouts still update.
TEST_F(GameStatesTest, ModalAndPausesParentSubStates) {
    struct Case {
        const char* name;
        KX::u32 sub_flags;
        KX::u32 parent_flags;
        bool parent_layout_gets_input;
        bool parent_dt_zero;
    } kCases[] = {
        {"plain sub-state", 0, 0, true, false},
        {"modal blocks the parent's input", KX::GameStateFlag_Modal, 0, false, false},
        {"input_under_modal keeps it", KX::GameStateFlag_Modal, KX::GameStateFlag_InputUnderModal,
         true, false},
        {"pauses_parent stops the parent's clock", KX::GameStateFlag_PausesParent, 0, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        states.Clear();
        StartWithTwoStates();
        a->flags |= c.parent_flags;
        FakeLayout* normal = a->AddLayout(GameStateLayout_Normal);
        a->ActivateLayout(GameStateLayout_Normal);
        RecordingState* sub = new RecordingState(10, &log);
        sub->flags |= c.sub_flags;
        a->substates.RegisterState(sub);
        a->PushSubState(10);
        states.UpdateCurrent(kStep);  // pending sub-state counts already
        EXPECT_EQ(normal->had_input, c.parent_layout_gets_input);
        // A parent step of zero means its clock was paused by the sub-state.
        EXPECT_EQ(a->last_dt == 0.0f, c.parent_dt_zero);
        EXPECT_GE(normal->updates, 1) << "the parent keeps updating";
        // The sub-state itself still gets the full step.
        states.UpdateCurrent(kStep);
        EXPECT_FLOAT_EQ(sub->last_dt, kStep);
    }
}

// A state draws itself, its backdrop, normal and overlay layouts with their hooks, then its
// sub-state, and its enter and exit layouts last, above the sub-state.
TEST_F(GameStatesTest, RenderOrder) {
    StartWithTwoStates();
    for (auto slot : {GameStateLayout_Normal, GameStateLayout_Enter, GameStateLayout_Exit,
                      GameStateLayout_Backdrop, GameStateLayout_Overlay})
        a->AddLayout(slot);
    // Only the enter and exit layouts are activated here, yet the other three still render, as the
    // expected log shows.
    a->ActivateLayout(GameStateLayout_Enter);
    a->ActivateLayout(GameStateLayout_Exit);
    RecordingState* sub = new RecordingState(10, &log);
    a->substates.RegisterState(sub);
    a->PushSubState(10);
    states.UpdateCurrent(kStep);
    log.clear();

    EXPECT_TRUE(states.RenderCurrent());
    EventLog expected = {"1.render",         "1.backdrop.render", "1.after_backdrop",
                         "1.normal.render",  "1.after_normal",    "1.overlay.render",
                         "10.render",        "10.after_backdrop", "10.after_normal",
                         "1.enter.render",   "1.exit.render"};
    EXPECT_EQ(log, expected);
}

// While an entry layout plays, its master opacity is copied to the state's other layouts and it
// receives the input; in a sub-state the normal layout then gets none. Once the end is latched by
// a Render, the opacity returns to 1.
TEST_F(GameStatesTest, EntryAnimationFadesTheScreenAndTakesASubStatesInput) {
    StartWithTwoStates();
    RecordingState* sub = new RecordingState(10, &log);
    a->substates.RegisterState(sub);
    a->PushSubState(10);
    states.UpdateCurrent(kStep);
    for (RecordingState* s : {a, sub}) {
        for (auto slot : {GameStateLayout_Normal, GameStateLayout_Enter, GameStateLayout_Backdrop,
                          GameStateLayout_Overlay})
            s->AddLayout(slot);
        for (auto slot : {GameStateLayout_Normal, GameStateLayout_Enter, GameStateLayout_Backdrop,
                          GameStateLayout_Overlay})
            s->ActivateLayout(slot);
        // 0.25 differs from the default 1.0, so the copy to the other layouts is visible.
        static_cast<FakeLayout*>(s->GetLayout(GameStateLayout_Enter))->opacity = 0.25f;
    }
    states.UpdateCurrent(kStep);
    for (RecordingState* s : {a, sub}) {
        SCOPED_TRACE(s->id);
        for (auto slot : {GameStateLayout_Normal, GameStateLayout_Backdrop, GameStateLayout_Overlay})
            EXPECT_FLOAT_EQ(s->GetLayout(slot)->MasterOpacity(), 0.25f);
        EXPECT_TRUE(static_cast<FakeLayout*>(s->GetLayout(GameStateLayout_Enter))->had_input);
        bool sub_state = s->parent != nullptr;
        EXPECT_EQ(static_cast<FakeLayout*>(s->GetLayout(GameStateLayout_Normal))->had_input,
                  !sub_state)
            << "in a sub-state the playing entry animation takes the input";
    }
    static_cast<FakeLayout*>(a->GetLayout(GameStateLayout_Enter))->finished = 1.0f;
    a->Render();  // latches the end of the entry animation
    states.UpdateCurrent(kStep);
    EXPECT_FLOAT_EQ(a->GetLayout(GameStateLayout_Normal)->MasterOpacity(), 1.0f);
}

// A finished enter layout is purged by the first Update after the Render that latched its end, not
// by the Render itself.
TEST_F(GameStatesTest, AFinishedEnterLayoutIsPurgedInTheNextUpdate) {
    StartWithTwoStates();
    FakeLayout* enter = a->AddLayout(GameStateLayout_Enter);
    a->ActivateLayout(GameStateLayout_Enter);
    enter->finished = 1.0f;
    a->Render();
    EXPECT_EQ(IndexOf(log, "1.enter.purge"), -1);
    a->Update(kStep);
    EXPECT_NE(IndexOf(log, "1.enter.purge"), -1);
}

// IsReallyFinished reads the layout directly, while IsLayoutFinished returns the previously
// latched value; a peek reads without latching, and an empty slot counts as finished.
TEST_F(GameStatesTest, IsLayoutFinishedLatchesOneCallLate) {
    StartWithTwoStates();
    FakeLayout* normal = a->AddLayout(GameStateLayout_Normal);
    a->ActivateLayout(GameStateLayout_Normal);
    EXPECT_FALSE(a->IsLayoutFinished(GameStateLayout_Normal, false));
    normal->finished = 1.0f;
    EXPECT_TRUE(a->IsReallyFinished(GameStateLayout_Normal));
    EXPECT_FALSE(a->IsLayoutFinished(GameStateLayout_Normal, true)) << "peek latches nothing";
    EXPECT_FALSE(a->IsLayoutFinished(GameStateLayout_Normal, false)) << "this call latches";
    EXPECT_TRUE(a->IsLayoutFinished(GameStateLayout_Normal, false));
    EXPECT_TRUE(a->IsLayoutFinished(GameStateLayout_Overlay, false)) << "no layout: finished";
    EXPECT_TRUE(states.IsCurrentStateFinished());
}

TEST_F(GameStatesTest, ARefusingOwnerKeepsItsSubState) {
    StartWithTwoStates();
    RecordingState* sub = new RecordingState(10, &log);
    a->substates.RegisterState(sub);
    a->PushSubState(10);
    states.UpdateCurrent(kStep);
    // When the owner refuses a sub-state change, the request to leave the sub-state is dropped and
    // the sub-state stays current.
    a->allow_substate_change = false;
    a->substates.ChangeToState(-1);
    EXPECT_EQ(a->substates.Current(), sub);
}

using GameStatesDeathTest = GameStatesTest;

// The fault stops the game manager singleton for good, so it runs in a child
// process.
TEST_F(GameStatesDeathTest, ADuplicateIdEndsTheProgramThroughItsShutdown) {
    // The check relies on the singleton still running with no earlier fault.
    KX::GameManager* gm = KX::GameManager::Access();
    ASSERT_TRUE(gm->IsRunning());
    ASSERT_EQ(gm->FaultStatus(), 0);
    RecordingState* first = Register(1);
    EXPECT_EXIT(
        {
            const bool refused = !states.RegisterState(new RecordingState(1, &log));
            const bool kept = states.Count() == 1u && states.FindState(1) == first;
            const bool stopped = !gm->IsRunning() && gm->FaultStatus() == KX::kDuplicateStateExitStatus;
            gm->EndWithFault(3);
            const bool first_fault = gm->FaultStatus() == KX::kDuplicateStateExitStatus;
            std::exit(refused && kept && stopped && first_fault ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
