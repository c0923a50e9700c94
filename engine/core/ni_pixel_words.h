#pragma once
// The 16-bit words textures are made in, packed from byte pixels with every
// shift known at compile time, so the loop is as tight as one written for
// the pair: S source bytes a pixel, the red, green, blue and alpha bytes' places
// (alpha -1 for none, read as opaque), then each channel's width and place
// in the word (width 0 for none). Shared by the engine's converters.
#include <cstddef>
#include <cstdint>

template <uint32_t S, int R, int G, int B, int A, uint32_t RW, uint32_t RP, uint32_t GW,
          uint32_t GP, uint32_t BW, uint32_t BP, uint32_t AW, uint32_t AP>
void NiPackWords(const uint8_t* src, uint8_t* dst, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = src + size_t(i) * S;
    uint32_t out = uint32_t(p[R]) >> (8 - RW) << RP | uint32_t(p[G]) >> (8 - GW) << GP |
                   uint32_t(p[B]) >> (8 - BW) << BP;
    if constexpr (AW > 0) {
      if constexpr (A >= 0)
        out |= uint32_t(p[A]) >> (8 - AW) << AP;
      else
        out |= 255u >> (8 - AW) << AP;
    }
    dst[2 * size_t(i)] = uint8_t(out);
    dst[2 * size_t(i) + 1] = uint8_t(out >> 8);
  }
}
