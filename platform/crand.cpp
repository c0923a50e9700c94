/*
 * Steps one 32-bit state without a lock; from the initial state 1, the first CRand gives 2745024
 * >> 16 = 41.
 */
#include "platform/crand.h"

#include <atomic>

namespace plat {
namespace {
std::atomic<uint32_t> g_state{1};
}

uint32_t CRandState() { return g_state.load(std::memory_order_relaxed); }

void CSRand(uint32_t seed) { g_state.store(seed, std::memory_order_relaxed); }

int CRand() {
  uint32_t s = g_state.load(std::memory_order_relaxed);
  uint32_t n;
  do {
    // Recomputed on each pass, because a failed exchange reloads s.
    n = s * 214013u + 2531011u;
  } while (!g_state.compare_exchange_weak(s, n, std::memory_order_relaxed));
  return static_cast<int>((n >> 16) & 0x7FFF);
}
}  // namespace plat
