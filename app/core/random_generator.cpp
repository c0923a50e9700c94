/*
 * Steps the seed and shapes its low bits into a float; beside it, scales the C library's rand into
 * a caller's range, which leaves that seed untouched.
 */
#include "app/core/random_generator.h"

#include <cstring>

#include "platform/crand.h"

CRandomGenerator g_randomGenerator;

float CRandomGenerator::NextFloat() {
  m_seed = m_seed * 1664525u + 1013904223u;
  // Exponent of 1.0 with the seed's low 23 bits as mantissa: [1, 2).
  const uint32_t bits = 0x3F800000u | (m_seed & 0x007FFFFFu);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f - 1.0f;
}

float RandomFloatInRange(float a, float b) {
  const float r = static_cast<float>(plat::CRand());
  return a + r / static_cast<float>(plat::kCRandMax) * (b - a);
}
