#pragma once
// The C library's random generator as the game assumes it: one shared stream,
// 15-bit results 0..32767, the classic linear congruential sequence.
// Deterministic for a seed; main thread only, as the game uses it.
#include <cstdint>

namespace plat {
constexpr int kCRandMax = 32767;
void CSRand(uint32_t seed);
int CRand();
// The generator's state, read without advancing it.
uint32_t CRandState();
}  // namespace plat
