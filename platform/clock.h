#pragma once
// Time source for the whole program. Headless runs and tests use a fake clock
// that only moves when told to, so frames are reproducible; the real clock
// reads the monotonic system timer.
#include <cstdint>

namespace plat {

// Performance-counter style reads. They return false when the counter cannot
// be read (Fault::kCounterRead), leaving *out untouched.
bool QueryPerformanceCounter(int64_t* out);
bool QueryPerformanceFrequency(int64_t* out);
// Milliseconds since the clock started, wrapping at 2^32.
uint32_t GetTickCount();
// Sleeps on the real clock; on the fake clock it advances fake time instead.
void Sleep(uint32_t ms);

namespace clock {
enum class Mode { Fake, Real };
void SetMode(Mode mode);
Mode GetMode();
// Fake clock control. Frequency defaults to 10 MHz. Advances may be negative
// (time going backwards); the counter stops at the ends of its range.
void Reset();
void SetFakeFrequency(int64_t countsPerSecond);
void AdvanceCounts(int64_t counts);
void AdvanceMicroseconds(int64_t us);
void AdvanceMs(double ms);
int64_t FakeCounter();
// Recording: number of Sleep calls and the total milliseconds asked for.
uint64_t SleepCalls();
uint64_t SleepTotalMs();
}  // namespace clock

}  // namespace plat
