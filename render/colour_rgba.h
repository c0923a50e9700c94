#pragma once
// A colour of 8-bit red, green, blue and alpha.
#include <cstdint>

struct CColourRGBA {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr CColourRGBA() = default;
  constexpr CColourRGBA(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_)
      : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const CColourRGBA&) const = default;
};
