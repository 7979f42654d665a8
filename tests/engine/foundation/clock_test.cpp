#include "engine/foundation/clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Clock, NeverGoesBackAndSleepLastsAtLeastItsTime) {
    double previous = KX::GetTimeSinceBoot();
    for (int i = 0; i < 1000; ++i) {
        const double now = KX::GetTimeSinceBoot();
        ASSERT_GE(now, previous);
        previous = now;
    }
    const struct {
        unsigned ms;
        double at_least;  // seconds
    } cases[] = {{0, 0.0}, {1, 0.001}, {30, 0.030}};
    for (const auto& c : cases) {
        const double start = KX::GetTimeSinceBoot();
        KX::SleepMiliSec(c.ms);
        // The clock has microsecond resolution: allow one tick of rounding.
        EXPECT_GE(KX::GetTimeSinceBoot() - start, c.at_least - 0.000001) << c.ms << " ms";
    }
    // Fractions of a millisecond are slept too; nothing for 0, negatives and NaN.
    for (double seconds : {0.0, -1.0, std::nan(""), 0.0005, 0.0125}) {
        const double start = KX::GetTimeSinceBoot();
        KX::SleepSeconds(seconds);
        const double at_least = seconds > 0.0 ? seconds : 0.0;
        EXPECT_GE(KX::GetTimeSinceBoot() - start, at_least - 0.000001) << seconds << " s";
    }
}

}  // namespace
