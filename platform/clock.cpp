#include "platform/faults.h"
#include "platform/clock.h"
#include "platform/clock_control.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <mutex>
#include <thread>

namespace plat {
namespace {
std::mutex g_mutex;
clock::Mode g_mode = clock::Mode::Fake;
int64_t g_fakeFreq = 10'000'000;
int64_t g_fakeCounter = 0;
uint64_t g_sleepCalls = 0;
uint64_t g_sleepTotal = 0;

// Read on first use, so a static initialiser elsewhere that asks for the time
// cannot see an unset start.
std::chrono::steady_clock::time_point RealStart() {
  static const auto start = std::chrono::steady_clock::now();
  return start;
}

int64_t RealCounts() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                 RealStart())
                .count();
  return ns / 100;  // 10 MHz, like the fake clock
}

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// value * num / den without an intermediate overflow, clamped to int64.
int64_t MulDiv(int64_t value, int64_t num, int64_t den) {
  __int128 r = static_cast<__int128>(value) * num / den;
  if (r > kMax) return kMax;
  if (r < -kMax) return -kMax;
  return static_cast<int64_t>(r);
}

// Tests may move the counter back to check how callers cope with time going
// backwards; either way it stops at the ends of its range instead of wrapping.
void AdvanceLocked(int64_t counts) {
  int64_t sum;
  if (__builtin_add_overflow(g_fakeCounter, counts, &sum)) sum = counts > 0 ? kMax : -kMax;
  g_fakeCounter = sum < -kMax ? -kMax : sum;
}
}  // namespace

bool ReadCounter(int64_t* out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!out || TakeFault(Fault::kCounterRead)) return false;
  *out = g_mode == clock::Mode::Fake ? g_fakeCounter : RealCounts();
  return true;
}

bool ReadCounterFrequency(int64_t* out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!out || TakeFault(Fault::kCounterRead)) return false;
  *out = g_mode == clock::Mode::Fake ? g_fakeFreq : 10'000'000;
  return true;
}

uint32_t TickMs() {
  std::lock_guard<std::mutex> lock(g_mutex);
  int64_t counts = g_mode == clock::Mode::Fake ? g_fakeCounter : RealCounts();
  int64_t freq = g_mode == clock::Mode::Fake ? g_fakeFreq : 10'000'000;
  // Exact for any frequency, not only multiples of 1000; wraps to 0 after 2^32 ms.
  return static_cast<uint32_t>(static_cast<uint64_t>(MulDiv(counts, 1000, freq)));
}

bool ReadLocalTime(LocalDateTime* out) {
  if (!out) return false;
  std::time_t when;
  bool fake;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    fake = g_mode == clock::Mode::Fake;
    // The fixed start is read as UTC, so the machine's time zone cannot
    // change a headless run.
    when = fake ? static_cast<std::time_t>(1161075600 + g_fakeCounter / g_fakeFreq)
                : std::time(nullptr);
  }
  std::tm parts{};
  if ((fake ? gmtime_r(&when, &parts) : localtime_r(&when, &parts)) == nullptr) return false;
  out->year = parts.tm_year + 1900;
  out->month = parts.tm_mon + 1;
  out->day = parts.tm_mday;
  out->hour = parts.tm_hour;
  out->minute = parts.tm_min;
  out->second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
  return true;
}

void SleepMs(uint32_t ms) {
  bool fake;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_sleepCalls;
    g_sleepTotal += ms;
    fake = g_mode == clock::Mode::Fake;
    if (fake) AdvanceLocked(MulDiv(ms, g_fakeFreq, 1000));
  }
  if (!fake) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace clock {
void SetMode(Mode mode) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_mode = mode;
}
Mode GetMode() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_mode;
}
void Reset() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fakeFreq = 10'000'000;
  g_fakeCounter = 0;
  DisarmFault(Fault::kCounterRead);
  g_sleepCalls = 0;
  g_sleepTotal = 0;
}
void SetFakeFrequency(int64_t countsPerSecond) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (countsPerSecond >= 1000) g_fakeFreq = countsPerSecond;
}
void AdvanceCounts(int64_t counts) {
  std::lock_guard<std::mutex> lock(g_mutex);
  AdvanceLocked(counts);
}
void AdvanceMicroseconds(int64_t us) {
  std::lock_guard<std::mutex> lock(g_mutex);
  AdvanceLocked(MulDiv(us, g_fakeFreq, 1'000'000));
}
void AdvanceMs(double ms) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const double counts = ms * static_cast<double>(g_fakeFreq) / 1000.0;
  if (std::isnan(counts)) return;
  AdvanceLocked(counts >= 9.2e18 ? kMax : counts <= -9.2e18 ? -kMax : static_cast<int64_t>(counts));
}
int64_t FakeCounter() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_fakeCounter;
}
uint64_t SleepCalls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_sleepCalls;
}
uint64_t SleepTotalMs() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_sleepTotal;
}
}  // namespace clock
}  // namespace plat
