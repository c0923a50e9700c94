#pragma once

#include <cstdint>
#include <cstring>

namespace plat {

// Whether two floats hold the same bits (a kept answer's exact input check:
// unlike ==, it tells -0 from +0 and matches a NaN with itself).
inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether two 4x4 float matrices hold the same bits: memcmp's answer in four
// wide compares with no call, for the matrices set again on every draw.
inline bool SameMatrixBits(const float* a, const float* b) {
  using Wide = uint64_t __attribute__((vector_size(16)));
  Wide diff = {0, 0};
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    Wide x, y;
    std::memcpy(&x, a + 4 * i, sizeof x);
    std::memcpy(&y, b + 4 * i, sizeof y);
    diff |= x ^ y;
  }
  return (diff[0] | diff[1]) == 0;
}

}  // namespace plat
