/*
 * Works out, for each channel of a packed format, the mask, shift and loss that Read and Write
 * use. The constructor walks the channels from the lowest bit up, adding each one's width to find
 * where the next begins.
 */
#include "engine/app/support/ni_channel_descriptor.h"

namespace {
using PF = NiPixelFormat;

// The descriptor's place for a channel's component; NUM_CHANNELS for none.
uint32_t PlaceOf(uint32_t component) {
  switch (component) {
    case PF::COMP_RED:
    case PF::COMP_OFFSET_U:
      return NiChannelDescriptor::RED;
    case PF::COMP_GREEN:
    case PF::COMP_OFFSET_V:
      return NiChannelDescriptor::GREEN;
    case PF::COMP_BLUE:
      return NiChannelDescriptor::BLUE;
    case PF::COMP_ALPHA:
    case PF::COMP_LUMA:
      return NiChannelDescriptor::ALPHA;
    default:
      return NiChannelDescriptor::NUM_CHANNELS;
  }
}

// With 2 bytes, 0xF800 becomes 0x00F8.
uint32_t ReverseBytes(uint32_t mask, uint32_t bytes) {
  uint32_t out = 0;
  for (uint32_t b = 0; b < bytes; ++b) out |= ((mask >> (8 * b)) & 0xFFu) << (8 * (bytes - 1 - b));
  return out;
}
}  // namespace

NiChannelDescriptor::NiChannelDescriptor(const NiPixelFormat& format)
    : m_uiBytes(format.GetBitsPerPixel() / 8u) {
  uint32_t before = 0;
  for (uint32_t i = 0; i < PF::NUM_COMPS; ++i) {
    const PF::Channel& channel = format.GetChannel(i);
    if (channel.component == PF::COMP_EMPTY) break;
    const uint32_t bits = channel.bits;
    const uint32_t c = PlaceOf(channel.component);
    // The first channel to claim a place keeps it. A channel passed over still counts in before,
    // so those after it stay aligned.
    if (c < NUM_CHANNELS && bits > 0 && before + bits <= 32 && !m_auiMask[c]) {
      // A channel wider than 8 bits keeps the 8 values in its top bits.
      const uint32_t kept = bits > 8 ? 8 : bits;
      // A 5-bit channel at bit 11 gets mask 0xF800, shift 11, loss 3; a 10-bit one at bit 0 gets
      // 0x3FC, shift 2, loss 0.
      const uint32_t low = before + (bits - kept);
      uint32_t mask = ((1u << kept) - 1) << low;
      if (!format.GetLittleEndian() && m_uiBytes >= 1 && m_uiBytes <= 4)
        mask = ReverseBytes(mask, m_uiBytes);
      m_auiMask[c] = mask;
      m_aucShift[c] = uint8_t(low);
      m_aucLoss[c] = uint8_t(8 - kept);
    }
    before += bits;
  }
}
