#pragma once
// Test controls of the fake clock and a record of the waits asked for.
#include <cstdint>

#include "platform/clock.h"

namespace plat::clock {
// Back to counter 0 at 10 MHz, no faults, no recorded waits.
void Reset();
// At least 1,000 counts per second; smaller values are ignored.
void SetFakeFrequency(int64_t countsPerSecond);
void AdvanceCounts(int64_t counts);
void AdvanceMicroseconds(int64_t us);
int64_t FakeCounter();
// Number of SleepMs calls and the total milliseconds asked for.
uint64_t SleepCalls();
uint64_t SleepTotalMs();
}  // namespace plat::clock
