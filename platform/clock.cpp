#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace plat {
namespace {
std::mutex g_mutex;
clock::Mode g_mode = clock::Mode::Fake;
int64_t g_fakeFreq = 10'000'000;
int64_t g_fakeCounter = 0;
bool g_fails = false;
uint64_t g_sleepCalls = 0;
uint64_t g_sleepTotal = 0;
const auto g_realStart = std::chrono::steady_clock::now();

int64_t RealCounts() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now() - g_realStart)
                .count();
  return ns / 100;  // 10 MHz, like the fake clock
}
}  // namespace

bool QueryPerformanceCounter(int64_t* out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_fails || !out) return false;
  *out = g_mode == clock::Mode::Fake ? g_fakeCounter : RealCounts();
  return true;
}

bool QueryPerformanceFrequency(int64_t* out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_fails || !out) return false;
  *out = g_mode == clock::Mode::Fake ? g_fakeFreq : 10'000'000;
  return true;
}

uint32_t GetTickCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  int64_t counts = g_mode == clock::Mode::Fake ? g_fakeCounter : RealCounts();
  int64_t freq = g_mode == clock::Mode::Fake ? g_fakeFreq : 10'000'000;
  return static_cast<uint32_t>(counts / (freq / 1000));
}

void Sleep(uint32_t ms) {
  bool fake;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_sleepCalls;
    g_sleepTotal += ms;
    fake = g_mode == clock::Mode::Fake;
    if (fake) g_fakeCounter += static_cast<int64_t>(ms) * (g_fakeFreq / 1000);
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
  g_fails = false;
  g_sleepCalls = 0;
  g_sleepTotal = 0;
}
void SetFakeFrequency(int64_t countsPerSecond) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (countsPerSecond >= 1000) g_fakeFreq = countsPerSecond;
}
void AdvanceCounts(int64_t counts) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fakeCounter += counts;
}
void AdvanceMicroseconds(int64_t us) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fakeCounter += us * g_fakeFreq / 1'000'000;
}
void AdvanceMs(double ms) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fakeCounter += static_cast<int64_t>(ms * static_cast<double>(g_fakeFreq) / 1000.0);
}
int64_t FakeCounter() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_fakeCounter;
}
void SetCounterFails(bool fails) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fails = fails;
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
