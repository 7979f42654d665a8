// KX::FrameStepRule — the rule that turns a measured frame time into the
// steps the game manager hands out.
//
// Two guards keep long frames away from game logic:
//   - after start, a state change, waking up or loading (Restart), the next
//     three frames get exactly 1/120 s whatever was measured: those frames
//     are long because of the work that preceded them, not because time
//     passed in the game;
//   - every step handed to the states is capped at max_frame_time (0.05 s).
// Pure value type: state in, state out.
#pragma once

namespace KX {

struct FrameSteps {
    float raw;    // the measured step, seconds (summed into total time)
    float dt;     // after the fixed-step replacement (tutorials get it)
    float step;   // dt capped at max_frame_time (the states get it)
};

class FrameStepRule {
public:
    static constexpr float kFixedStep = 1.0f / 120.0f;  // 0.008333334 s
    static constexpr float kDefaultMaxFrameTime = 0.05f;
    static constexpr int kFixedStepFrames = 3;

    // The steps for a frame measured as `raw` seconds; consumes one fixed-step
    // frame when any is left.
    FrameSteps Next(float raw);
    // The next three frames get the fixed step.
    void Restart() { fixed_step_frames = kFixedStepFrames; }

    int fixed_step_frames = kFixedStepFrames;     // frames still given kFixedStep
    float max_frame_time = kDefaultMaxFrameTime;  // seconds
};

}  // namespace KX
