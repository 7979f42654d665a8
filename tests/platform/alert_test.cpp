// Message boxes never hold a run nobody watches: which runs count as
// unattended, what an unattended box answers and says, and when a display
// has an owner to ask.
#include "platform/alert.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"

#include <cstdlib>
#include <string>

namespace {

using KXTest::ScopedEnv;

// A default RunFacts counts as attended. Setting any one of the five flags on its own, or clearing
// display_has_owner, makes the run unattended.
TEST(Alert, RunsWithoutAWatcherAreUnattended) {
    EXPECT_FALSE(KX::IsUnattendedRun(KX::RunFacts())) << "a plain run on an owned display";
    // Member pointers let one loop set each flag alone on a fresh RunFacts, so no flag hides the
    // effect of another.
    bool KX::RunFacts::*const options[] = {&KX::RunFacts::script, &KX::RunFacts::counted_frames,
                                           &KX::RunFacts::fixed_step, &KX::RunFacts::bot,
                                           &KX::RunFacts::recording};
    for (bool KX::RunFacts::*option : options) {
        KX::RunFacts facts;
        facts.*option = true;
        EXPECT_TRUE(KX::IsUnattendedRun(facts));
    }
    KX::RunFacts bare_display;
    bare_display.display_has_owner = false;
    EXPECT_TRUE(KX::IsUnattendedRun(bare_display));
}

// With the switch on, ShowAlert returns at once and prints "title: text [answer]". Okay mode
// answers Yes even when the default is No. YesNo returns the default. The unknown mode 2 returns
// the default but prints "[Okay]".
TEST(Alert, NeverWaitsInAnUnattendedRunAndSaysSoOnStandardError) {
    const struct {
        KX::AlertMode mode;
        KX::AlertAnswer default_answer;
        KX::AlertAnswer answer;
        const char* shown;
    } cases[] = {
        {KX::AlertMode_Okay, KX::AlertAnswer_No, KX::AlertAnswer_Yes, "[Okay]"},
        {KX::AlertMode_YesNo, KX::AlertAnswer_No, KX::AlertAnswer_No, "[No]"},
        {KX::AlertMode_YesNo, KX::AlertAnswer_Yes, KX::AlertAnswer_Yes, "[Yes]"},
        {static_cast<KX::AlertMode>(2), KX::AlertAnswer_No, KX::AlertAnswer_No, "[Okay]"},
    };
    // The switch is set before the loop and cleared at the end, and the clear is checked, so later
    // tests start attended.
    KX::SetUnattended(true);
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(KX::ShowAlert("Zubrik", "cannot save", KX::AlertType_Warning, c.mode, c.default_answer), c.answer);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("Zubrik: cannot save ") + c.shown + "\n");
    }
    testing::internal::CaptureStderr();
    // Null title and text print as empty, which leaves ": " followed by a second space before
    // "[Okay]".
    EXPECT_EQ(KX::ShowAlert(nullptr, nullptr, KX::AlertType_Info, KX::AlertMode_Okay, KX::AlertAnswer_No),
              KX::AlertAnswer_Yes);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ":  [Okay]\n");
    KX::SetUnattended(false);
    EXPECT_FALSE(KX::IsUnattended());
}

// WAYLAND_DISPLAY stays cleared for the whole test, so only DISPLAY decides. The inner block ends
// the first DISPLAY override before the second one is made.
TEST(Alert, NoDisplayOrADeadOneHasNoOwner) {
    ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
    {
        ScopedEnv no_x("DISPLAY", nullptr);
        EXPECT_FALSE(KX::DisplayHasOwner());
    }
    // A display number no X server answers on.
    ScopedEnv dead_x("DISPLAY", ":987");
    EXPECT_FALSE(KX::DisplayHasOwner());
}

}  // namespace
