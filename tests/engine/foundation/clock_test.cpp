#include "engine/foundation/clock.h"

#include <gtest/gtest.h>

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
}

}  // namespace
