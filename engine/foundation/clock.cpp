/*
 * Reads the POSIX monotonic and per-thread processor clocks into double seconds, and sleeps with
 * nanosleep, which writes the time still left back into the same timespec so an interrupted sleep
 * can resume.
 */
#include "engine/foundation/clock.h"

#include <cerrno>
#include <ctime>

namespace KX {

double GetTimeSinceBoot() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Cutting nanoseconds to whole microseconds first gives the stated resolution: tv_nsec
    // 1,234,567 becomes 1234 and adds 0.001234 s.
    const long micro = now.tv_nsec / 1000;
    return static_cast<double>(now.tv_sec) + static_cast<double>(micro) * 0.000001;
}

double GetThreadProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void SleepMiliSec(unsigned ms) {
    timespec left{};
    if (ms == 0) {
        left.tv_nsec = 10 * 1000;
    } else {
        left.tv_sec = static_cast<time_t>(ms / 1000);
        left.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    }
    // Only EINTR repeats the call, with the remainder nanosleep stored in `left`; any other
    // failure ends the sleep.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void SleepSeconds(double seconds) {
    if (!(seconds > 0.0))
        return;
    // A cap of one day keeps the microsecond count and tv_sec well in range.
    if (seconds > 86400.0)
        seconds = 86400.0;
    const long long us = static_cast<long long>(seconds * 1e6);
    timespec left{};
    left.tv_sec = static_cast<time_t>(us / 1000000);
    left.tv_nsec = static_cast<long>(us % 1000000) * 1000L;
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace KX
