#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/frame_pacer.h"
#include "platform/frame_stats.h"

namespace {

using KX::ChooseFrameRateLimit;
using KX::FramePacer;
using KX::FrameStats;

TEST(FramePacerTest, UnlimitedNeverWaits) {
    FramePacer pacer;
    pacer.SetRate(0.0);
    for (double t : {0.0, 0.001, 0.002, 5.0})
        EXPECT_EQ(pacer.WaitBeforeFrame(t), 0.0);
}

TEST(FramePacerTest, FastFramesWaitUntilTheirDueTimeWithoutDrift) {
    FramePacer pacer;
    pacer.SetRate(50.0);  // 20 ms
    EXPECT_EQ(pacer.WaitBeforeFrame(1.000), 0.0);  // starts the schedule: next due 1.020
    // Frames that take 3 ms each wait the rest of their interval; the
    // present times stay on the 20 ms grid however the waits round.
    double now = 1.000;
    for (int frame = 1; frame <= 500; ++frame) {
        now += 0.003;
        const double wait = pacer.WaitBeforeFrame(now);
        now += wait;
        EXPECT_NEAR(now, 1.000 + 0.020 * frame, 1e-9) << "frame " << frame;
    }
}

TEST(FramePacerTest, SlowFramesAndStallsRestartTheSchedule) {
    struct Case {
        const char* what;
        double frame_time;  // seconds spent before asking
        double expected_wait;
    };
    // 10 Hz: 100 ms interval, schedule started at 0 (next due 0.1).
    const Case cases[] = {
        {"a frame on time waits the rest", 0.040, 0.060},
        {"a slightly late frame does not wait", 0.130, 0.0},
        {"the next one is due on the old grid", 0.000, 0.070},
        {"a stall longer than one interval starts anew", 1.000, 0.0},
        {"and the new grid runs from the stall", 0.010, 0.090},
    };
    FramePacer pacer;
    pacer.SetRate(10.0);
    double now = 0.0;
    ASSERT_EQ(pacer.WaitBeforeFrame(now), 0.0);
    for (const Case& c : cases) {
        now += c.frame_time;
        const double wait = pacer.WaitBeforeFrame(now);
        EXPECT_NEAR(wait, c.expected_wait, 1e-9) << c.what;
        now += wait;
    }
}

TEST(FramePacerTest, TheLimitFollowsOptionSettingAndSituation) {
    struct Case {
        int option, setting;
        bool fixed_or_frames, vsync;
        int refresh;
        double expected;
    };
    const Case cases[] = {
        {-1, -1, false, false, 0, 60.0},   // no vsync, unknown refresh: 60 Hz
        {-1, -1, false, false, 75, 75.0},  // no vsync: the display's rate
        {-1, -1, false, true, 75, 0.0},    // vsync paces the loop itself
        {-1, -1, true, false, 75, 0.0},    // tests and benchmarks run at full speed
        {-1, 30, false, true, 75, 30.0},   // the setting wins over the situation
        {-1, 0, false, false, 75, 0.0},    // setting 0: unlimited
        {144, 30, true, true, 60, 144.0},  // the option wins over everything
        {0, 30, false, false, 60, 0.0},    // option 0: unlimited
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseFrameRateLimit(c.option, c.setting, c.fixed_or_frames, c.vsync, c.refresh),
                  c.expected)
            << "option " << c.option << " setting " << c.setting << " fixed " << c.fixed_or_frames
            << " vsync " << c.vsync << " refresh " << c.refresh;
}

TEST(FrameStatsTest, AMillionFramesHoldNoMoreMemoryThanTheFirst) {
    FrameStats stats;
    stats.Record(1.0, 1.0);
    const std::size_t held = stats.HeldBytes();
    EXPECT_GT(held, 0u);
    // Update times cycle uniformly through 0..99.99 ms, render times are a
    // constant 2 ms with every hundredth frame at 50 ms (1 % slow frames).
    for (int i = 1; i < 1000000; ++i)
        stats.Record((i % 10000) / 100.0, i % 100 == 0 ? 50.0 : 2.0);
    EXPECT_EQ(stats.Frames(), 1000000u);
    EXPECT_EQ(stats.HeldBytes(), held);
    EXPECT_LE(held, 4 * FrameStats::kReservoirFrames * sizeof(double));

    // The kept frames are a uniform sample of the whole run.
    stats.SetElapsedSeconds(1000.0);
    const std::string summary = stats.Summary();
    double up50 = 0, up99 = 0, rp50 = 0, rp99 = 0, cpu50 = 0, cpu99 = 0, fps = 0;
    unsigned long frames = 0;
    ASSERT_EQ(std::sscanf(summary.c_str(),
                          "frames=%lu update_ms_p50=%lf update_ms_p99=%lf render_ms_p50=%lf "
                          "render_ms_p99=%lf cpu_ms_p50=%lf cpu_ms_p99=%lf fps=%lf",
                          &frames, &up50, &up99, &rp50, &rp99, &cpu50, &cpu99, &fps),
              8)
        << summary;
    EXPECT_EQ(frames, 1000000u);
    EXPECT_NEAR(up50, 50.0, 2.0) << summary;
    EXPECT_NEAR(up99, 99.0, 1.0) << summary;
    EXPECT_EQ(rp50, 2.0) << summary;
    EXPECT_EQ(fps, 1000.0) << summary;
}

TEST(FrameStatsTest, MedianFrameRateComesFromTheWholeFrame) {
    // frame times in ms (negative: not measured, update + render counts),
    // each frame with 1 ms update and 2 ms render; expected median rate.
    struct Case {
        std::vector<double> frames;
        double expected_fps;
    };
    const Case cases[] = {
        {{}, 0.0},
        {{20.0}, 50.0},
        {{10.0, 40.0, 20.0}, 50.0},            // a slow and a fast frame do not move the median
        {{25.0, 25.0, 25.0, 1000.0}, 40.0},    // one long hitch, unlike the mean
        {{-1.0, -1.0, -1.0}, 1000.0 / 3.0},    // update + render only
        {{0.0}, 0.0},
    };
    for (const Case& c : cases) {
        FrameStats stats;
        for (double frame : c.frames)
            stats.Record(1.0, 2.0, -1.0, frame);
        EXPECT_NEAR(stats.MedianFramesPerSecond(), c.expected_fps, 1e-9) << c.frames.size() << " frames";
    }
    // The summary ends with both rates: the mean over the elapsed time and
    // the median.
    FrameStats stats;
    for (double frame : {25.0, 25.0, 25.0, 1000.0})
        stats.Record(1.0, 2.0, -1.0, frame);
    stats.SetElapsedSeconds(1.075);
    const std::string summary = stats.Summary();
    EXPECT_NE(summary.find(" fps=3.7 fps_p50=40.0"), std::string::npos) << summary;
}

TEST(FrameStatsTest, TheSameTimingsGiveTheSameSummary) {
    FrameStats a, b;
    for (int i = 0; i < 50000; ++i) {
        a.Record(std::fmod(i * 0.37, 17.0), i % 7);
        b.Record(std::fmod(i * 0.37, 17.0), i % 7);
    }
    EXPECT_EQ(a.Summary(), b.Summary());
}

}  // namespace
