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
