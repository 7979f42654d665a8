// Time keeping for the frame timers.
#pragma once

namespace KX {

// Seconds, with microsecond resolution, on a clock that never jumps (it is not
// changed by setting the date). Its origin is unspecified: only differences
// between two readings mean anything.
double GetTimeSinceBoot();

// Processor seconds the calling thread has used (nanosecond resolution):
// time it waited or was preempted does not count. Only differences mean
// anything.
double GetThreadProcessorSeconds();

// Suspends the calling thread for `ms` milliseconds; 0 sleeps 10 microseconds
// (enough to yield the processor). Sleeps the whole time even when signals
// interrupt it.
void SleepMiliSec(unsigned ms);

// Suspends the calling thread for `seconds` (microsecond resolution; 0 or
// less returns at once). Sleeps the whole time even when signals interrupt it.
void SleepSeconds(double seconds);

}  // namespace KX
