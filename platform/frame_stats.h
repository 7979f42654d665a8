// KX::FrameStats — per-frame timings of a run, summarised at exit.
//
// The program entry records how long each frame's update and render took
// (milliseconds of wall time), the processor time the program's own code
// took in them (update and render without the time inside OpenGL), the wall
// time of the whole frame (events to present), and the wall time of the whole
// run; Summary() gives the line printed by "--stats":
//   frames=N update_ms_p50=A update_ms_p99=B render_ms_p50=C render_ms_p99=D
//   cpu_ms_p50=E cpu_ms_p99=G fps=F fps_p50=M
// (one line), where fps is the mean over the run and fps_p50 the median
// frame rate (1000 over the median frame time).
//
// Memory is bounded whatever the length of the run: the timings live in a
// reservoir of kReservoirFrames frames, allocated once at the first Record.
// Up to that many frames every frame is kept and the percentiles are exact
// (nearest rank); beyond it each new frame replaces a kept one with the
// probability that keeps the reservoir a uniform sample of all frames
// (reservoir sampling), so the percentiles become estimates over the whole
// run. The replacement choice comes from a fixed-seed generator, so the same
// timings always give the same summary. Pure value type: no clock is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KX {

class FrameStats {
public:
    // Frames kept for the percentiles.
    static constexpr std::size_t kReservoirFrames = 8192;

    // One frame: update and render durations, the program's own processor
    // time in them and the whole frame's duration, in milliseconds; without
    // the own time (a negative value) update plus render counts, without the
    // frame's duration (negative) update plus render is the frame.
    void Record(double update_ms, double render_ms, double own_cpu_ms = -1.0, double frame_ms = -1.0);
    // Wall time of the whole run in seconds (for the frame rate).
    void SetElapsedSeconds(double seconds) { elapsed_seconds = seconds; }

    // Frames recorded so far (all of them, not only those kept).
    std::size_t Frames() const { return frames; }
    // Bytes of heap memory the statistics hold; constant after the first
    // Record, however many frames follow.
    std::size_t HeldBytes() const;
    // Nearest-rank percentile `p` (0 < p <= 100) of `values`; 0 when empty.
    static double Percentile(std::vector<double> values, double p);
    // Frames per second over the elapsed time; 0 when no time elapsed.
    double FramesPerSecond() const;
    // Median frame rate: 1000 over the median frame time in milliseconds; 0
    // when no frame was recorded or the median frame took no time.
    double MedianFramesPerSecond() const;
    // The one-line summary (without a newline).
    std::string Summary() const;

private:
    // Next value of the replacement generator (64-bit xorshift).
    std::uint64_t NextRandom();

    std::vector<double> update_ms;  // kept frames, at most kReservoirFrames
    std::vector<double> render_ms;  // same length and order as update_ms
    std::vector<double> cpu_ms;     // same length and order as update_ms
    std::vector<double> frame_ms;   // same length and order as update_ms
    std::size_t frames = 0;
    std::uint64_t random_state = 0x9E3779B97F4A7C15ull;
    double elapsed_seconds = 0.0;
};

}  // namespace KX
