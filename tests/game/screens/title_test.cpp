// The title's menu logic without a display: the welcome screen opens on the
// first title frame of a run only, and only when it is registered.
#include "game/screens/title.h"

#include <gtest/gtest.h>

#include "engine/app/game_manager.h"
#include "game/base/state_ids.h"

namespace {

using Zubrik::StateID_Welcome;
using Zubrik::Title;

// A sub-state that only counts its visits.
class CountingState : public KX::GameState {
public:
    explicit CountingState(int id) : KX::GameState(id) {}
    bool Enter() override {
        ++entered;
        return KX::GameState::Enter();
    }
    int entered = 0;
};

// Runs `frames` title frames, applying sub-state changes as the game
// manager's frame does.
void RunFrames(Title& title, int frames) {
    for (int i = 0; i < frames; ++i) {
        title.Update(1.0f / 60.0f);
        title.substates.HandleStateChange(0.0f, nullptr, nullptr, nullptr);
    }
}

// Closes the open sub-state at once.
void CloseSubState(Title& title) {
    title.substates.ChangeToState(-1);
    title.substates.HandleStateChange(0.0f, nullptr, nullptr, nullptr);
}

TEST(TitleWelcome, OpensOncePerRunAndOnlyWhenRegistered) {
    struct Case {
        const char* what;
        bool registered;
        int expected_visits;
    };
    const Case cases[] = {{"registered", true, 1}, {"not registered", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Title title;
        CountingState* welcome = nullptr;
        if (c.registered) {
            welcome = new CountingState(StateID_Welcome);
            title.substates.RegisterState(welcome);
        }
        EXPECT_TRUE(title.welcome_pending);
        RunFrames(title, 1);
        EXPECT_FALSE(title.welcome_pending);
        if (welcome) {
            ASSERT_NE(nullptr, title.substates.Current());
            EXPECT_EQ(StateID_Welcome, title.substates.Current()->id);
            CloseSubState(title);
        }
        // Later frames and later visits of the title in the same run.
        RunFrames(title, 5);
        title.Exit();
        RunFrames(title, 5);
        EXPECT_EQ(nullptr, title.substates.Current());
        if (welcome) {
            EXPECT_EQ(c.expected_visits, welcome->entered);
        }
    }
}

}  // namespace
