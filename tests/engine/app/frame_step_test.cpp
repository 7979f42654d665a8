// The frame-step rule and the animation timer, with injected time.
#include <gtest/gtest.h>

#include "engine/app/animation_timer.h"
#include "engine/app/frame_step.h"

namespace {

// Each row is a measured time and the step the rule must give. The first three frames after a
// start or Restart get 1/120 s whatever was measured; after that the measurement is used, capped
// at 0.05 s, so 0.2 becomes 0.05 while 0.016 and 0.05 stay as they are.
TEST(FrameStepRuleTest, FixedStepsAfterARestartThenCappedMeasuredSteps) {
    struct Step {
        float measured;
        bool restart_before;
        float expected_step;
    } kSteps[] = {
        {0.5f, false, 1.0f / 120.0f},  // the three frames after start
        {0.2f, false, 1.0f / 120.0f},
        {0.001f, false, 1.0f / 120.0f},
        {0.2f, false, 0.05f},          // capped
        {0.016f, false, 0.016f},
        {0.05f, false, 0.05f},
        {0.3f, true, 1.0f / 120.0f},   // a state change restarts the rule
        {0.3f, false, 1.0f / 120.0f},
        {0.3f, false, 1.0f / 120.0f},
        {0.3f, false, 0.05f},
    };
    KX::FrameStepRule rule;
    int frame = 0;
    for (const Step& s : kSteps) {
        SCOPED_TRACE(frame++);
        if (s.restart_before)
            rule.Restart();
        KX::FrameSteps steps = rule.Next(s.measured);
        EXPECT_FLOAT_EQ(steps.raw, s.measured) << "the raw step is kept for the total time";
        EXPECT_FLOAT_EQ(steps.step, s.expected_step);
        // The step handed to the game never exceeds the frame's dt.
        EXPECT_LE(steps.step, steps.dt);
    }
}

TEST(AnimationTimerTest, StepsAndFrameRateFromInjectedTime) {
    KX::InternalAnimationTimer timer;
    // Before any time is injected, the timer reports a 1/60 s step, 60 frames a second and an
    // update counter of 1.
    EXPECT_DOUBLE_EQ(timer.Step(), 1.0 / 60.0);
    EXPECT_FLOAT_EQ(timer.FramesPerSecond(), 60.0f);
    EXPECT_EQ(timer.UpdateCounter(), 1u);

    timer.Advance(0.25);
    EXPECT_DOUBLE_EQ(timer.Step(), 0.25);
    EXPECT_DOUBLE_EQ(timer.StepMilliseconds(), 250.0);

    // 61 frames of 1/30 s complete a sample: the figure becomes about 30.
    timer.Reset();
    for (int i = 0; i < 61; ++i)
        timer.Advance(1.0 / 30.0);
    EXPECT_NEAR(timer.FramesPerSecond(), 30.0f, 0.5f);

    timer.Reset();
    // After a Reset, Update takes its step from the timer's clock instead of an injected value, so
    // only the sign of the step can be checked.
    timer.Update();
    EXPECT_GE(timer.Step(), 0.0) << "the clock never runs backwards";
}

}  // namespace
