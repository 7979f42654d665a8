/*
 * Keeps a frame timer over the engine's monotonic clock. Update reads the clock and hands the
 * elapsed seconds to Advance, which stores the step and bumps both counters. Every 61 frames,
 * Advance turns the seconds accumulated over that sample into a new frames-per-second figure.
 */
#include "engine/app/animation_timer.h"

#include "engine/foundation/clock.h"

namespace KX {

InternalAnimationTimer::InternalAnimationTimer() { Reset(); }

double InternalAnimationTimer::Now() { return GetTimeSinceBoot(); }

void InternalAnimationTimer::Reset() {
    step_seconds = 1.0 / 60.0;
    step_ms = step_seconds * 1000.0;
    previous_time = current_time = Now();
    update_counter = 1;
    frame_counter = 0;
    sample_seconds = step_seconds;
    fps = static_cast<float>(1.0 / step_seconds);
}

void InternalAnimationTimer::Update() {
    double now = Now();
    Advance(now - previous_time);
}

void InternalAnimationTimer::Advance(double seconds) {
    current_time = previous_time + seconds;
    step_ms = seconds * 1000.0;
    step_seconds = step_ms * 0.001;
    sample_seconds += step_seconds;
    if (++update_counter == 0)
        update_counter = 1;
    ++frame_counter;
    if (frame_counter > kFramesPerSample) {
        if (sample_seconds > 0.0)
            fps = static_cast<float>(frame_counter / sample_seconds + 0.05);
        frame_counter = 0;
        sample_seconds = 0.0;
    }
    previous_time = current_time;
}

}  // namespace KX
