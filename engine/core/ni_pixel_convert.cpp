/*
 * Converts uncompressed pixels between formats and builds mipmaps by averaging 2 x 2 texels.
 * NiConvertPixels tries the quickest route first: moving whole bytes, then packing bytes into
 * 16-bit words, and last a general route with one lookup table per channel. A quick route returns
 * false before it writes anything, so the next one starts clean. NiBuildMipmaps likewise filters
 * bytes in place where the format allows it and otherwise works through a 32-bit copy. The helpers
 * rely on NiCanConvertPixels having accepted the formats, above all on channels of at most 8 bits.
 */
#include "engine/core/ni_pixel_convert.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/ni_pixel_words.h"

namespace {
// The order matters: index 3 is tested as alpha wherever a missing channel gets its default, and
// ByteLayout::byteOf uses the same order.
constexpr uint32_t kComponents[4] = {NiPixelFormat::COMP_RED, NiPixelFormat::COMP_GREEN,
                                     NiPixelFormat::COMP_BLUE, NiPixelFormat::COMP_ALPHA};

// Zero means that the format lacks the component; callers use that to choose a default or skip the
// channel.
uint32_t BitsOf(const NiPixelFormat& f, uint32_t component) {
  for (uint32_t i = 0; i < NiPixelFormat::NUM_COMPS; ++i)
    if (f.GetChannel(i).component == component) return f.GetChannel(i).bits;
  return 0;
}

// For each source value of a channel, the destination bits already in place.
struct ChannelMap {
  uint32_t shift = 0, mask = 0;  // where the source value is
  uint32_t table[256] = {};
};

// Widens a source value to 8 bits with rounding, then cuts it to the destination width. A 5-bit 16
// becomes (16 x 255 + 15) / 31 = 132, and for 6 bits 132 >> 2 = 33. If the source lacks the
// channel the mask is 0, so every pixel reads entry 0, which holds 0, or full alpha for the alpha
// channel. If the destination lacks it the entries stay 0 and add nothing to the word.
void MakeMap(ChannelMap& map, const NiPixelFormat& from, const NiPixelFormat& to,
             uint32_t component, bool isAlpha) {
  const uint32_t sBits = BitsOf(from, component), dBits = BitsOf(to, component);
  map.shift = from.GetChannelShift(component);
  map.mask = sBits ? (1u << sBits) - 1 : 0;
  const uint32_t dShift = to.GetChannelShift(component), dMask = to.GetChannelMask(component);
  const uint32_t sMax = sBits ? (1u << sBits) - 1 : 0;
  for (uint32_t v = 0; v <= sMax && v < 256; ++v) {
    const uint32_t v8 = sBits ? (v * 255 + sMax / 2) / sMax : (isAlpha ? 255u : 0u);
    const uint32_t d = dBits ? v8 >> (8 - dBits) : 0;
    map.table[v] = dBits ? (d << dShift) & dMask : 0;
  }
}

// Builds the word lowest byte first, the order in which channel shifts count, whatever the
// alignment of p. At least 2 bytes must be readable.
uint32_t Read(const uint8_t* p, uint32_t bytes) {
  uint32_t w = p[0] | uint32_t(p[1]) << 8;
  if (bytes > 2) w |= uint32_t(p[2]) << 16;
  if (bytes > 3) w |= uint32_t(p[3]) << 24;
  return w;
}

void Write(uint8_t* p, uint32_t bytes, uint32_t w) {
  p[0] = uint8_t(w), p[1] = uint8_t(w >> 8);
  if (bytes > 2) p[2] = uint8_t(w >> 16);
  if (bytes > 3) p[3] = uint8_t(w >> 24);
}

// Byte layouts: a format whose every channel is 8 bits on a byte boundary
// (fillers included) can be converted by moving bytes and filtered byte by
// byte, which is where nearly every texture lives.
constexpr int kFiller = -1;  // a byte no colour channel owns
// Both markers are negative, so "byte index >= 0" is the one test for a real source byte.
constexpr int kEmpty = -2;   // a colour channel the format lacks

struct ByteLayout {
  uint32_t bytes = 0;
  int byteOf[4] = {kEmpty, kEmpty, kEmpty, kEmpty};  // red, green, blue, alpha
  bool whole = false;                                // every byte a colour or alpha channel
};

// Fails on a channel that is not 8 bits wide, fillers included, so 5-6-5 words are turned away
// here. For 32 bits with three colours and a filler, owned is 3 and bytes 4: the layout is usable
// for moving bytes but not whole.
bool LayoutOf(const NiPixelFormat& f, ByteLayout& out) {
  out = ByteLayout{};
  out.bytes = f.GetBitsPerPixel() / 8u;
  uint32_t owned = 0;
  for (uint32_t i = 0; i < NiPixelFormat::NUM_COMPS; ++i) {
    const NiPixelFormat::Channel& c = f.GetChannel(i);
    if (c.bits == 0 || c.component == NiPixelFormat::COMP_EMPTY) continue;
    if (c.bits != 8) return false;
    if (c.component == NiPixelFormat::COMP_FILLER) continue;
    for (int k = 0; k < 4; ++k) {
      if (c.component != kComponents[k]) continue;
      const uint32_t shift = f.GetChannelShift(c.component);
      if (shift % 8 != 0) return false;
      out.byteOf[k] = int(shift / 8);
      ++owned;
    }
  }
  out.whole = owned == out.bytes;
  return true;
}

// For each destination byte, the source byte it takes, or a constant.
template <uint32_t S, uint32_t D>
void Shuffle(const uint8_t* src, uint8_t* dst, uint32_t count, const int (&from)[D],
             const uint8_t (&fill)[D]) {
  // S and D are the pixel sizes in bytes, fixed at compile time so the inner loop has a constant
  // length.
  for (uint32_t i = 0; i < count; ++i, src += S, dst += D)
    for (uint32_t b = 0; b < D; ++b) dst[b] = from[b] >= 0 ? src[from[b]] : fill[b];
}

template <uint32_t S, uint32_t D>
void ShuffleLayouts(const ByteLayout& from, const ByteLayout& to, const uint8_t* src, uint8_t* dst,
                    uint32_t count) {
  int take[D];
  uint8_t fill[D];
  // Destination bytes that no channel claims keep this default and are written as 0.
  for (uint32_t b = 0; b < D; ++b) take[b] = kFiller, fill[b] = 0;
  for (int k = 0; k < 4; ++k) {
    if (to.byteOf[k] < 0) continue;
    const uint32_t b = uint32_t(to.byteOf[k]);
    take[b] = from.byteOf[k] >= 0 ? from.byteOf[k] : kFiller;
    fill[b] = k == 3 ? 255 : 0;  // a missing alpha is opaque
  }
  if constexpr (S == 4 && D == 4) {
    if (take[0] == 2 && take[1] == 1 && take[2] == 0 && take[3] == 3) {
      // Red and blue exchanged (RGBA and BGRA either way): the bytes named.
      for (uint32_t i = 0; i < count; ++i, src += 4, dst += 4)
        dst[0] = src[2], dst[1] = src[1], dst[2] = src[0], dst[3] = src[3];
      return;
    }
    // With a source byte for each destination byte no constants are needed, so this loop skips the
    // masks.
    if (take[0] >= 0 && take[1] >= 0 && take[2] >= 0 && take[3] >= 0) {
      const int t0 = take[0], t1 = take[1], t2 = take[2], t3 = take[3];
      for (uint32_t i = 0; i < count; ++i, src += 4, dst += 4)
        dst[0] = src[t0], dst[1] = src[t1], dst[2] = src[t2], dst[3] = src[t3];
      return;
    }
    // Whole words: the same shifts for every pixel, which vectorizes.
    uint32_t shift[4], mask[4], constant = 0;
    // Reached when at least one byte is a constant. For red, green, blue, filler to blue, green,
    // red, alpha, take is 2, 1, 0, -1 and constant is 0xFF000000: source bytes 10 20 30 xx (hex)
    // come out as 30 20 10 FF. The shifts treat byte b as bits 8b and up, as on a little-endian
    // machine.
    for (uint32_t b = 0; b < 4; ++b) {
      shift[b] = take[b] >= 0 ? uint32_t(take[b]) * 8 : 0;
      mask[b] = take[b] >= 0 ? 0xFFu : 0u;
      if (take[b] < 0) constant |= uint32_t(fill[b]) << (8 * b);
    }
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t w;
      // memcpy reads the word without requiring src to be 4-byte aligned.
      std::memcpy(&w, src + 4 * size_t(i), 4);
      const uint32_t out = constant | ((w >> shift[0]) & mask[0]) |
                           ((w >> shift[1]) & mask[1]) << 8 | ((w >> shift[2]) & mask[2]) << 16 |
                           ((w >> shift[3]) & mask[3]) << 24;
      std::memcpy(dst + 4 * size_t(i), &out, 4);
    }
  } else {
    Shuffle<S, D>(src, dst, count, take, fill);
  }
}

// Covers 24 and 32-bit pixels on both sides. Other sizes return false with dst untouched.
bool ConvertByBytes(const NiPixelFormat& from, const uint8_t* src, const NiPixelFormat& to,
                    uint8_t* dst, uint32_t count) {
  ByteLayout a, b;
  if (!LayoutOf(from, a) || !LayoutOf(to, b)) return false;
  if (a.bytes == 4 && b.bytes == 4)
    ShuffleLayouts<4, 4>(a, b, src, dst, count);
  else if (a.bytes == 3 && b.bytes == 3)
    ShuffleLayouts<3, 3>(a, b, src, dst, count);
  else if (a.bytes == 4 && b.bytes == 3)
    ShuffleLayouts<4, 3>(a, b, src, dst, count);
  else if (a.bytes == 3 && b.bytes == 4)
    ShuffleLayouts<3, 4>(a, b, src, dst, count);
  else
    return false;
  return true;
}

// Byte-channel sources into a packed 16-bit destination (565, 555, 4444...):
// each channel's byte shifted down to its width and into place, as the
// general tables would give it, with no table read per channel.
template <uint32_t S>
void PackWords(const ByteLayout& from, const NiPixelFormat& to, const uint8_t* src, uint8_t* dst,
               uint32_t count) {
  // For each channel: take is the bit position of its source byte, down the bits to drop, up its
  // place in the word. A red byte of 200 going to 5 bits at bit 11 gives 200 >> 3 = 25, then 25 <<
  // 11 = 0xC800.
  uint32_t take[4], down[4], up[4], mask[4], constant = 0;
  for (int k = 0; k < 4; ++k) {
    const uint32_t bits = BitsOf(to, kComponents[k]);
    const uint32_t shift = to.GetChannelShift(kComponents[k]);
    const uint32_t dMask = to.GetChannelMask(kComponents[k]);
    take[k] = 0, down[k] = 0, up[k] = 0, mask[k] = 0;
    if (bits == 0) continue;
    if (from.byteOf[k] < 0) {
      // A channel missing from the source is the same for every pixel, so it is worked out once:
      // for a 1-bit alpha at bit 15, 255 >> 7 = 1 gives 0x8000.
      constant |= ((k == 3 ? 255u : 0u) >> (8 - bits) << shift) & dMask;
      continue;
    }
    take[k] = uint32_t(from.byteOf[k]) * 8;
    down[k] = 8 - bits;
    up[k] = shift;
    mask[k] = dMask;
  }
  for (uint32_t i = 0; i < count; ++i, src += S, dst += 2) {
    uint32_t w = src[0] | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16;
    if constexpr (S == 4) w |= uint32_t(src[3]) << 24;
    uint32_t out = constant;
    for (int k = 0; k < 4; ++k) out |= (((w >> take[k]) & 0xFFu) >> down[k] << up[k]) & mask[k];
    dst[0] = uint8_t(out), dst[1] = uint8_t(out >> 8);
  }
}

// The 16-bit words textures are made in: 5-6-5, 5-5-5-1 and 4-4-4-4, blue
// lowest.
template <uint32_t S, int R, int G, int B, int A>
bool PackCommon(const NiPixelFormat& to, const uint8_t* src, uint8_t* dst, uint32_t count) {
  // After the four source byte positions, the numbers are bit count and shift for red, green, blue
  // and alpha in turn. They must agree with the format tested on the line above; 5-6-5 has no
  // alpha, hence 0, 0.
  if (to == NiPixelFormat::BGR565) {
    NiPackWords<S, R, G, B, A, 5, 11, 6, 5, 5, 0, 0, 0>(src, dst, count);
  } else if (to == NiPixelFormat::BGRA16) {
    NiPackWords<S, R, G, B, A, 5, 10, 5, 5, 5, 0, 1, 15>(src, dst, count);
  } else if (to == NiPixelFormat::BGRA4444) {
    NiPackWords<S, R, G, B, A, 4, 8, 4, 4, 4, 0, 4, 12>(src, dst, count);
  } else {
    return false;
  }
  return true;
}

// Turns byte positions known at run time into template constants. A 4-byte layout without alpha
// matches none of these and is left to PackWords, which fills in opaque alpha.
bool PackCommonLayouts(const ByteLayout& a, const NiPixelFormat& to, const uint8_t* src,
                       uint8_t* dst, uint32_t count) {
  const int* o = a.byteOf;
  auto is = [o](int r, int g, int b, int al) {
    return o[0] == r && o[1] == g && o[2] == b && o[3] == al;
  };
  if (a.bytes == 4 && is(0, 1, 2, 3)) return PackCommon<4, 0, 1, 2, 3>(to, src, dst, count);
  if (a.bytes == 4 && is(2, 1, 0, 3)) return PackCommon<4, 2, 1, 0, 3>(to, src, dst, count);
  if (a.bytes == 3 && is(0, 1, 2, kEmpty)) return PackCommon<3, 0, 1, 2, -1>(to, src, dst, count);
  if (a.bytes == 3 && is(2, 1, 0, kEmpty)) return PackCommon<3, 2, 1, 0, -1>(to, src, dst, count);
  return false;
}

bool PackByBytes(const NiPixelFormat& from, const uint8_t* src, const NiPixelFormat& to,
                 uint8_t* dst, uint32_t count) {
  ByteLayout a;
  if (to.GetBitsPerPixel() != 16 || !LayoutOf(from, a)) return false;
  // The fixed layouts are tried first; PackWords takes the remaining 3 and 4-byte sources.
  if (PackCommonLayouts(a, to, src, dst, count)) return true;
  if (a.bytes == 4)
    PackWords<4>(a, to, src, dst, count);
  else if (a.bytes == 3)
    PackWords<3>(a, to, src, dst, count);
  else
    return false;
  return true;
}

// One level from the one above it, each byte the rounded mean of the 2 x 2
// bytes above it (edges repeated).
template <uint32_t B>
void BoxFilter(const uint8_t* above, uint32_t w, uint32_t h, uint8_t* out, uint32_t nw,
               uint32_t nh) {
  for (uint32_t y = 0; y < nh; ++y) {
    // The clamps matter when a side is already 1: for w = 1 both x0 and x1 are column 0, so that
    // texel counts twice and the mean stays right. The added 2 rounds to nearest: 10, 10, 11, 11
    // sum to 42, and 44 / 4 = 11.
    const uint8_t* r0 = above + size_t(std::min(2 * y, h - 1)) * w * B;
    const uint8_t* r1 = above + size_t(std::min(2 * y + 1, h - 1)) * w * B;
    uint8_t* o = out + size_t(y) * nw * B;
    for (uint32_t x = 0; x < nw; ++x, o += B) {
      const uint32_t x0 = std::min(2 * x, w - 1) * B, x1 = std::min(2 * x + 1, w - 1) * B;
      for (uint32_t c = 0; c < B; ++c)
        o[c] = uint8_t((r0[x0 + c] + r0[x1 + c] + r1[x0 + c] + r1[x1 + c] + 2u) / 4u);
    }
  }
}

bool MipmapsByBytes(NiPixelData& data) {
  ByteLayout layout;
  // A filler byte would be averaged as if it were a colour, while NiConvertPixels writes 0 there,
  // so only whole layouts are filtered directly.
  if (!LayoutOf(data.GetPixelFormat(), layout) || !layout.whole) return false;
  if (layout.bytes != 3 && layout.bytes != 4) return false;
  for (uint32_t f = 0; f < data.GetNumFaces(); ++f)
    for (uint32_t l = 1; l < data.GetNumMipmapLevels(); ++l) {
      // Levels must be built in rising order, since each reads the one finished just before it.
      const uint8_t* above = data.GetPixels(l - 1, f);
      uint8_t* level = data.GetPixels(l, f);
      const uint32_t w = data.GetWidth(l - 1), h = data.GetHeight(l - 1);
      const uint32_t nw = data.GetWidth(l), nh = data.GetHeight(l);
      if (layout.bytes == 4)
        BoxFilter<4>(above, w, h, level, nw, nh);
      else
        BoxFilter<3>(above, w, h, level, nw, nh);
    }
  return true;
}
}  // namespace

// These limits are what the helpers depend on: whole bytes per pixel for stepping, at most 8 bits
// per channel for the 256-entry tables and the 8 - bits shifts. Fillers may have other widths, but
// their bits count towards the total, which must fit the pixel.
bool NiCanConvertPixels(const NiPixelFormat& f) {
  if (!f.GetLittleEndian()) return false;
  if (f.GetFormat() != NiPixelFormat::FORMAT_RGB && f.GetFormat() != NiPixelFormat::FORMAT_RGBA)
    return false;
  const uint32_t bpp = f.GetBitsPerPixel();
  if (bpp != 16 && bpp != 24 && bpp != 32) return false;
  uint32_t total = 0;
  for (uint32_t i = 0; i < NiPixelFormat::NUM_COMPS; ++i) {
    const NiPixelFormat::Channel& c = f.GetChannel(i);
    total += c.bits;
    if (c.component == NiPixelFormat::COMP_EMPTY || c.component == NiPixelFormat::COMP_FILLER)
      continue;
    if (c.component > NiPixelFormat::COMP_ALPHA || c.bits > 8 || c.bits == 0 ||
        c.representation != NiPixelFormat::REP_NORM_INT)
      return false;
  }
  return total <= bpp;
}

// The source and destination must not overlap: the red and blue exchange writes dst[0] before it
// reads src[0]. On false nothing has been written.
bool NiConvertPixels(const NiPixelFormat& from, const uint8_t* src, const NiPixelFormat& to,
                     uint8_t* dst, uint32_t count) {
  if (!NiCanConvertPixels(from) || !NiCanConvertPixels(to)) return false;
  if (ConvertByBytes(from, src, to, dst, count) || PackByBytes(from, src, to, dst, count))
    return true;
  ChannelMap maps[4];
  // The tables are rebuilt on each call, a fixed cost that weighs most on small counts. The
  // channels land in separate bits, so the loop can simply OR the four entries together.
  for (int c = 0; c < 4; ++c) MakeMap(maps[c], from, to, kComponents[c], c == 3);
  const uint32_t sBytes = from.GetBitsPerPixel() / 8u, dBytes = to.GetBitsPerPixel() / 8u;
  for (uint32_t i = 0; i < count; ++i, src += sBytes, dst += dBytes) {
    const uint32_t w = Read(src, sBytes);
    uint32_t out = 0;
    for (const ChannelMap& m : maps) out |= m.table[(w >> m.shift) & m.mask];
    Write(dst, dBytes, out);
  }
  return true;
}

// The caller receives a newly created object. Levels and faces are converted one by one, and the
// source's palette is not carried over.
NiPixelData* NiConvertPixelData(const NiPixelData& source, const NiPixelFormat& to) {
  if (!NiCanConvertPixels(source.GetPixelFormat()) || !NiCanConvertPixels(to)) return nullptr;
  auto* out = new NiPixelData(source.GetWidth(0), source.GetHeight(0), to,
                              source.GetNumMipmapLevels(), source.GetNumFaces());
  for (uint32_t f = 0; f < source.GetNumFaces(); ++f)
    for (uint32_t l = 0; l < source.GetNumMipmapLevels(); ++l)
      NiConvertPixels(source.GetPixelFormat(), source.GetPixels(l, f), to, out->GetPixels(l, f),
                      source.GetWidth(l) * source.GetHeight(l));
  return out;
}

// Level 0 is the input and keeps its pixels. Each successful route reports the change once, after
// the last level is written.
bool NiBuildMipmaps(NiPixelData& data) {
  const NiPixelFormat& format = data.GetPixelFormat();
  if (!NiCanConvertPixels(format)) return false;
  if (MipmapsByBytes(data)) {
    data.MarkAsChanged();
    return true;
  }
  const NiPixelFormat& work = NiPixelFormat::RGBA32;
  for (uint32_t f = 0; f < data.GetNumFaces(); ++f) {
    uint32_t w = data.GetWidth(0), h = data.GetHeight(0);
    // Holds the previous level at 8 bits per channel. Averaging from it, rather than from the
    // stored level, keeps the rounding of a 16-bit format from building up down the chain.
    std::vector<uint8_t> above(size_t(w) * h * 4);
    NiConvertPixels(format, data.GetPixels(0, f), work, above.data(), w * h);
    for (uint32_t l = 1; l < data.GetNumMipmapLevels(); ++l) {
      const uint32_t nw = data.GetWidth(l), nh = data.GetHeight(l);
      std::vector<uint8_t> level(size_t(nw) * nh * 4);
      for (uint32_t y = 0; y < nh; ++y)
        for (uint32_t x = 0; x < nw; ++x) {
          const uint32_t x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
          const uint32_t y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
          for (uint32_t c = 0; c < 4; ++c) {
            const uint32_t sum =
                above[(size_t(y0) * w + x0) * 4 + c] + above[(size_t(y0) * w + x1) * 4 + c] +
                above[(size_t(y1) * w + x0) * 4 + c] + above[(size_t(y1) * w + x1) * 4 + c];
            level[(size_t(y) * nw + x) * 4 + c] = uint8_t((sum + 2) / 4);
          }
        }
      NiConvertPixels(work, level.data(), format, data.GetPixels(l, f), nw * nh);
      // The level just built becomes the source of the next, and w and h must move on with it.
      above.swap(level);
      w = nw, h = nh;
    }
  }
  data.MarkAsChanged();
  return true;
}
