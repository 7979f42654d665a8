// KX::InternalAnimationTimer — measures the time between two updates and a
// smoothed frames-per-second figure.
//
// The game manager keeps two of them (the update step and the render pace)
// and the layouts use their own. Times are seconds read from a monotonic
// clock, so a change of the wall-clock time never produces a negative or
// huge step. Advance() lets a caller (a test, a fixed-step run) move the timer
// by an exact amount instead of reading the clock.
#pragma once

#include "engine/foundation/types.h"

namespace KX {

class InternalAnimationTimer {
public:
    // Frames per figure sample: the figure is recomputed after 61 updates.
    static constexpr u32 kFramesPerSample = 60;

    // Equivalent to Reset().
    InternalAnimationTimer();

    // Step 1/60 s, both times = now, update counter 1, frame counter 0,
    // accumulator = step, figure = 1/step (60).
    void Reset();
    // Reads the clock and advances by the time since the previous update.
    void Update();
    // Advances as if `seconds` had passed since the previous update (the
    // clock is not read).
    void Advance(double seconds);

    // Last step in seconds / milliseconds.
    double Step() const { return step_seconds; }
    double StepMilliseconds() const { return step_ms; }
    // Frames per second over the last full sample (60 until the first one).
    float FramesPerSecond() const { return fps; }
    // Counts updates; wraps to 1, never 0.
    u32 UpdateCounter() const { return update_counter; }

    // Seconds of the engine's monotonic clock (GetTimeSinceBoot).
    static double Now();

private:
    double step_seconds = 1.0 / 60.0;
    double step_ms = 1000.0 / 60.0;
    double previous_time = 0.0;
    double current_time = 0.0;
    u32 update_counter = 1;
    u32 frame_counter = 0;
    double sample_seconds = 0.0;
    float fps = 60.0f;
};

}  // namespace KX
