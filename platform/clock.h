#pragma once
// Time source for the whole program. Headless runs and tests use a fake clock
// that only moves when told to, so frames are reproducible; the real clock
// reads the monotonic system timer. Every call is thread-safe.
#include <cstdint>

namespace plat {

// The counter and its counts per second (10 MHz). False when the counter
// cannot be read (Fault::kCounterRead), leaving *out untouched. Fake clock:
// deterministic.
bool ReadCounter(int64_t* out);
bool ReadCounterFrequency(int64_t* out);
// Milliseconds since the clock started, wrapping at 2^32. Fake clock:
// deterministic.
uint32_t TickMs();
// The local calendar date and time of day. The fake clock starts at a fixed
// date (2006-10-17 09:00:00) and moves on with fake time, so headless runs
// and tests see the same dates. False when the date cannot be read.
struct LocalDateTime {
  int32_t year = 0;    // e.g. 2006
  int32_t month = 0;   // 1..12
  int32_t day = 0;     // 1..31
  int32_t hour = 0;    // 0..23
  int32_t minute = 0;  // 0..59
  int32_t second = 0;  // 0..59
};
bool ReadLocalTime(LocalDateTime* out);
// Waits on the real clock; on the fake clock it advances fake time instead
// and returns at once.
void SleepMs(uint32_t ms);

namespace clock {
enum class Mode { Fake, Real };
void SetMode(Mode mode);
Mode GetMode();
// Moves the fake clock on (a headless frame's pacing); negative moves go
// back, and the counter stops at the ends of its range.
void AdvanceMs(double ms);
}  // namespace clock

}  // namespace plat
