#pragma once
// The C library's random generator as the game assumes it: one shared stream,
// 15-bit results 0..32767, the classic linear congruential sequence.
#include <cstdint>

namespace plat {
constexpr int kCRandMax = 32767;
void CSRand(uint32_t seed);
int CRand();
}  // namespace plat
