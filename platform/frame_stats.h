// KX::FrameStats — per-frame timings of a run, summarised at exit.
//
// The program entry records how long each frame's update and render took
// (milliseconds) and the wall time of the whole run; Summary() gives the line
// printed by "--stats":
//   frames=N update_ms_p50=A update_ms_p99=B render_ms_p50=C render_ms_p99=D fps=F
// Percentiles use the nearest-rank method over all recorded frames. Pure
// value type: no clock is read here.
#pragma once

#include <string>
#include <vector>

namespace KX {

class FrameStats {
public:
    // One frame: update and render durations in milliseconds.
    void Record(double update_ms, double render_ms);
    // Wall time of the whole run in seconds (for the frame rate).
    void SetElapsedSeconds(double seconds) { elapsed_seconds = seconds; }

    std::size_t Frames() const { return update_ms.size(); }
    // Nearest-rank percentile `p` (0 < p <= 100) of `values`; 0 when empty.
    static double Percentile(std::vector<double> values, double p);
    // Frames per second over the elapsed time; 0 when no time elapsed.
    double FramesPerSecond() const;
    // The one-line summary (without a newline).
    std::string Summary() const;

private:
    std::vector<double> update_ms;
    std::vector<double> render_ms;
    double elapsed_seconds = 0.0;
};

}  // namespace KX
