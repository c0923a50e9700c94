#include "platform/call_record.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>

namespace plat {
namespace {
// Enough for any test; past it the oldest names are overwritten in turn.
constexpr size_t kMaxKept = 1u << 20;
constexpr uint64_t kFnvOffset = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

std::mutex g_mutex;
std::vector<std::string> g_calls;  // a ring once full; g_oldest is its start
size_t g_oldest = 0;
uint64_t g_count = 0;
uint64_t g_hash = kFnvOffset;
// Read before the lock: a run with recording off takes no lock a call.
std::atomic<bool> g_on{true};
bool g_keepNames = true;

// Out of line: a call while recording is off saves no registers for it.
[[gnu::noinline]] void RecordLocked(std::string_view name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_on.load(std::memory_order_relaxed)) return;
  if (g_keepNames) {
    if (g_calls.size() < kMaxKept) {
      g_calls.emplace_back(name);
    } else {
      g_calls[g_oldest].assign(name);
      g_oldest = (g_oldest + 1) % kMaxKept;
    }
  }
  ++g_count;
  // Eight bytes at a time (little-endian, so the same on every build); the
  // length ends each name, so "A","BC" and "AB","C" differ.
  uint64_t h = g_hash;
  size_t i = 0;
  // On a little-endian host a word is its eight bytes as they lie.
  constexpr bool kLittle = std::endian::native == std::endian::little;
  for (; i + 8 <= name.size(); i += 8) {
    uint64_t w = 0;
    if constexpr (kLittle) {
      std::memcpy(&w, name.data() + i, 8);
    } else {
      for (int k = 7; k >= 0; --k) w = w << 8 | static_cast<uint8_t>(name[i + size_t(k)]);
    }
    h = (h ^ w) * kFnvPrime;
  }
  uint64_t tail = 0;
  if constexpr (kLittle) {
    if (i < name.size()) std::memcpy(&tail, name.data() + i, name.size() - i);
  } else {
    for (size_t k = 0; i + k < name.size(); ++k)
      tail |= uint64_t(static_cast<uint8_t>(name[i + k])) << (8 * k);
  }
  h = (h ^ tail) * kFnvPrime;
  g_hash = (h ^ name.size()) * kFnvPrime;
}
}  // namespace

void RecordCall(std::string_view name) {
  if (g_on.load(std::memory_order_relaxed)) RecordLocked(name);
}

std::vector<std::string> RecordedCalls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<std::string> out;
  out.reserve(g_calls.size());
  out.insert(out.end(), g_calls.begin() + static_cast<std::ptrdiff_t>(g_oldest), g_calls.end());
  out.insert(out.end(), g_calls.begin(), g_calls.begin() + static_cast<std::ptrdiff_t>(g_oldest));
  return out;
}

void ClearRecordedCalls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_calls.clear();
  g_oldest = 0;
  g_count = 0;
  g_hash = kFnvOffset;
}

uint64_t RecordedCallCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_count;
}

uint64_t RecordedCallsHash() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_hash;
}

void SetCallRecording(bool on) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_on.store(on, std::memory_order_relaxed);
}

void SetCallNamesKept(bool on) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_keepNames = on;
  if (!on) {
    std::vector<std::string>().swap(g_calls);
    g_oldest = 0;
  }
}
}  // namespace plat
