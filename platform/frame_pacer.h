// KX::FramePacer — keeps the main loop at a steady frame rate when the
// display does not (no vertical sync: Xvfb, some drivers, remote desktops).
//
// The pacer holds an absolute schedule of due times, one frame interval
// apart. Before each frame is presented the loop asks how long to wait; the
// answer brings it to the frame's due time. Because the schedule advances by
// whole intervals from where it started, rounding in the sleeps never
// accumulates (no drift). A loop that falls more than one interval behind
// (a slow frame, a debugger stop) starts a new schedule from now instead of
// rushing frames to catch up. Pure: the caller reads the clock and sleeps.
#pragma once

namespace KX {

class FramePacer {
public:
    // Frames per second to keep; 0 (or less) means unlimited: every wait is 0.
    void SetRate(double frames_per_second);
    // The interval between due times in seconds; 0 when unlimited.
    double Interval() const { return interval; }

    // Seconds to wait at time `now` (seconds, any monotonic origin) before
    // presenting the next frame, and advances the schedule by one frame. The
    // first call after SetRate starts the schedule and returns 0.
    double WaitBeforeFrame(double now);

private:
    double interval = 0.0;
    double next_due = 0.0;
    bool started = false;
};

// The frame rate the main loop keeps, from (in order of precedence) the
// "--fps-limit" option, the "fps_limit" setting and the run's situation.
// `option` and `setting` are < 0 when not given; a given value of 0 means
// unlimited. Without either, runs with a fixed step or a frame count go
// unlimited (tests and benchmarks run at full speed), a display with working
// vertical sync needs no pacing (0), and otherwise the loop keeps the
// display's refresh rate, or 60 when it is unknown (`refresh_hz` <= 0).
double ChooseFrameRateLimit(int option, int setting, bool fixed_step_or_frames, bool vsync_active,
                            int refresh_hz);

}  // namespace KX
