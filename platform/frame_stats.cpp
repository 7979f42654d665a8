/*
 * Keeps four parallel vectors in step: Record writes the same index in each, so index i is one
 * frame in all of them. Percentile takes its vector by value and sorts that copy, so the kept
 * order and the sampling slots are left untouched.
 */
#include "platform/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace KX {

void FrameStats::Record(double update, double render, double own_cpu, double frame) {
    // Reserving on the first call leaves an unused FrameStats without heap memory. The vectors
    // stop growing at kReservoirFrames, so they never reallocate afterwards.
    if (update_ms.capacity() < kReservoirFrames) {
        update_ms.reserve(kReservoirFrames);
        render_ms.reserve(kReservoirFrames);
        cpu_ms.reserve(kReservoirFrames);
        frame_ms.reserve(kReservoirFrames);
    }
    const double cpu = own_cpu < 0.0 ? update + render : own_cpu;
    const double whole = frame < 0.0 ? update + render : frame;
    // Counting this frame before the draw matters. For frame 8193, slot is uniform over 0..8192,
    // so the frame lands in the reservoir with chance 8192/8193.
    ++frames;
    if (update_ms.size() < kReservoirFrames) {
        update_ms.push_back(update);
        render_ms.push_back(render);
        cpu_ms.push_back(cpu);
        frame_ms.push_back(whole);
        return;
    }
    // Frame number `frames` is kept with probability kReservoirFrames / frames,
    // in place of a uniformly chosen kept frame.
    const std::uint64_t slot = NextRandom() % frames;
    if (slot < kReservoirFrames) {
        update_ms[slot] = update;
        render_ms[slot] = render;
        cpu_ms[slot] = cpu;
        frame_ms[slot] = whole;
    }
}

std::uint64_t FrameStats::NextRandom() {
    // Each xorshift step is invertible, so a nonzero state never becomes 0 and the sequence cannot
    // get stuck.
    random_state ^= random_state << 13;
    random_state ^= random_state >> 7;
    random_state ^= random_state << 17;
    return random_state;
}

std::size_t FrameStats::HeldBytes() const {
    return (update_ms.capacity() + render_ms.capacity() + cpu_ms.capacity() + frame_ms.capacity()) *
           sizeof(double);
}

double FrameStats::Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // Nearest rank. For 10 values, p=99 gives rank ceil(9.9)=10, index 9 (the largest), and p=50
    // gives rank 5, index 4. A rank below 1 maps to index 0.
    double rank = std::ceil(p / 100.0 * static_cast<double>(values.size()));
    std::size_t index = rank < 1.0 ? 0 : static_cast<std::size_t>(rank) - 1;
    if (index >= values.size())
        index = values.size() - 1;
    return values[index];
}

double FrameStats::FramesPerSecond() const {
    return elapsed_seconds > 0.0 ? static_cast<double>(Frames()) / elapsed_seconds : 0.0;
}

double FrameStats::MedianFramesPerSecond() const {
    const double median = Percentile(frame_ms, 50.0);
    return median > 0.0 ? 1000.0 / median : 0.0;
}

std::string FrameStats::Summary() const {
    // snprintf truncates to the buffer rather than writing past it when the numbers are unusually
    // long.
    char line[352];
    std::snprintf(line, sizeof(line),
                  "frames=%zu update_ms_p50=%.3f update_ms_p99=%.3f render_ms_p50=%.3f "
                  "render_ms_p99=%.3f cpu_ms_p50=%.3f cpu_ms_p99=%.3f fps=%.1f fps_p50=%.1f",
                  Frames(), Percentile(update_ms, 50.0), Percentile(update_ms, 99.0),
                  Percentile(render_ms, 50.0), Percentile(render_ms, 99.0), Percentile(cpu_ms, 50.0),
                  Percentile(cpu_ms, 99.0), FramesPerSecond(), MedianFramesPerSecond());
    return line;
}

}  // namespace KX
