#pragma once
// Where red, green, blue and alpha sit in a packed pixel of a format, so the
// conversion routines can read any component as 8 bits and write 8 bits into
// any layout with a mask, a shift and a loss each. Bump layouts keep their
// offsets and luminance in the red, green and alpha places, so one bump
// layout converts into another channel for channel.
#include <cstdint>

#include "engine/core/ni_pixel_format.h"

class NiChannelDescriptor {
 public:
  enum Channel : uint32_t { RED = 0, GREEN = 1, BLUE = 2, ALPHA = 3, NUM_CHANNELS = 4 };

  // Every channel absent: masks 0, shifts 0, losses 8.
  NiChannelDescriptor() = default;
  explicit NiChannelDescriptor(const NiPixelFormat& format);

  // The component as 8 bits: a 5-bit 31 reads as 248.
  uint8_t Read(uint32_t pixel, uint32_t c) const {
    return uint8_t(((pixel & m_auiMask[c]) >> m_aucShift[c]) << m_aucLoss[c]);
  }
  // The 8-bit value in the component's place; 0 for an absent component.
  uint32_t Write(uint32_t c, uint8_t value) const {
    return ((uint32_t(value) >> m_aucLoss[c]) << m_aucShift[c]) & m_auiMask[c];
  }

  uint32_t GetMask(uint32_t c) const { return c < NUM_CHANNELS ? m_auiMask[c] : 0; }
  uint8_t GetShift(uint32_t c) const { return c < NUM_CHANNELS ? m_aucShift[c] : 0; }
  uint8_t GetLoss(uint32_t c) const { return c < NUM_CHANNELS ? m_aucLoss[c] : 8; }
  uint32_t GetBytesPerPixel() const { return m_uiBytes; }

  // Bits of each component within a pixel; for a big-endian format the mask
  // is byte-reversed within the pixel's size.
  uint32_t m_auiMask[NUM_CHANNELS] = {0, 0, 0, 0};
  // The component's lowest bit: the bits of the channels stored before it.
  uint8_t m_aucShift[NUM_CHANNELS] = {0, 0, 0, 0};
  // 8 minus the component's bits.
  uint8_t m_aucLoss[NUM_CHANNELS] = {8, 8, 8, 8};

 private:
  uint32_t m_uiBytes = 0;
};
