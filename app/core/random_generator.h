#pragma once
// The game's own random numbers: a 32-bit linear congruential generator whose
// low 23 bits become a float in [0, 1). The global instance starts at seed 0
// and is never seeded from outside, so its sequence is the same every run.
#include <cstdint>

class CRandomGenerator {
 public:
  explicit constexpr CRandomGenerator(uint32_t seed = 0) : m_seed(seed) {}

  // A multiple of 2^-23 in [0, 1).
  float NextFloat();
  // True when the next float is <= p.
  bool Chance(float p) { return NextFloat() <= p; }

  uint32_t GetSeed() const { return m_seed; }
  // For generators that are reseeded (effects) and for tests.
  void SetSeed(uint32_t seed) { m_seed = seed; }

 private:
  uint32_t m_seed;
};

// The shared generator of the main thread (no lock).
extern CRandomGenerator g_randomGenerator;

// a + r / 32767 * (b - a) with r from the C library's rand (0..32767), so both
// ends can occur.
float RandomFloatInRange(float a, float b);
