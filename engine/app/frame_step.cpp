/*
 * Computes a frame's steps: the fixed step while fixed frames remain, then the cap.
 */
#include "engine/app/frame_step.h"

namespace KX {

FrameSteps FrameStepRule::Next(float raw) {
    FrameSteps s;
    s.raw = raw;
    s.dt = raw;
    if (fixed_step_frames > 0) {
        --fixed_step_frames;
        s.dt = kFixedStep;
    }
    s.step = s.dt < max_frame_time ? s.dt : max_frame_time;
    return s;
}

}  // namespace KX
