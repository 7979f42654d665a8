/*
 * Implements the pacing schedule and the choice of limit. SetRate clears `started`, so the next
 * WaitBeforeFrame begins a fresh schedule from that call's time.
 */
#include "platform/frame_pacer.h"

namespace KX {

void FramePacer::SetRate(double frames_per_second) {
    interval = frames_per_second > 0.0 ? 1.0 / frames_per_second : 0.0;
    started = false;
}

double FramePacer::WaitBeforeFrame(double now) {
    if (interval <= 0.0)
        return 0.0;
    if (!started || now - next_due > interval) {
        // First frame, or far behind: a new schedule from now.
        started = true;
        next_due = now + interval;
        return 0.0;
    }
    // Example: at 50 fps the interval is 0.02. With due 1.00 and now 0.995, the wait is 0.005 and
    // the next due time is 1.02.
    const double wait = next_due - now;
    next_due += interval;
    return wait > 0.0 ? wait : 0.0;
}

double ChooseFrameRateLimit(int option, int setting, bool fixed_step_or_frames, bool vsync_active,
                            int refresh_hz) {
    if (option >= 0)
        return option;
    if (setting >= 0)
        return setting;
    if (fixed_step_or_frames || vsync_active)
        return 0.0;
    return refresh_hz > 0 ? refresh_hz : 60.0;
}

}  // namespace KX
