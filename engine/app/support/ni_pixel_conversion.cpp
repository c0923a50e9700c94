/*
 * Converts one image level between pixel layouts, taking the level as a single run of pixels. The
 * conversion routines limit the run with Count, then pass it to a shared template, a plain copy or
 * a byte loop, with pixel sizes and alpha handling largely fixed at compile time. Byte sources
 * bound for familiar 16- or 32-bit layouts try a quick path that returns false before writing
 * anything, and the general loop Run then does the work through the descriptors. Palette sources
 * go through a packed table or straight to bytes, bump sources through Bump. Nothing is kept
 * between calls.
 */
#include "engine/app/support/ni_pixel_conversion.h"

#include <algorithm>
#include <cstring>

#include "engine/core/ni_pixel_words.h"

namespace {

using D = NiChannelDescriptor;

// Pixels a routine writes: the level's, or as many as the destination holds.
uint32_t Count(uint32_t w, uint32_t h, uint32_t size, uint32_t bytes) {
  // The product is taken in 64 bits so a large level cannot wrap to a small count; the minimum
  // fits 32 bits again because size / bytes does. The division drops a partial pixel: 10 bytes
  // hold two four-byte pixels.
  return uint32_t(std::min<uint64_t>(uint64_t(w) * h, size / bytes));
}

// Gathers one pixel into the low bits of a word, first byte lowest: 0x11, 0x22, 0x33 load as
// 0x332211. The four-byte form takes the machine's own order, which agrees with this on a
// little-endian one. A B other than 3 or 4 reads two bytes.
template <uint32_t B>
uint32_t Load(const uint8_t* p) {
  if constexpr (B == 4) {
    uint32_t v;
    // memcpy allows an address that is not a multiple of four.
    std::memcpy(&v, p, 4);
    return v;
  } else if constexpr (B == 3) {
    // Single reads stay inside the pixel; a four-byte load would run past the source at the last
    // one.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  } else {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
  }
}

// The inverse of Load: bits of v above the pixel's size are dropped, and the next pixel's bytes
// stay untouched.
template <uint32_t B>
void Store(uint8_t* p, uint32_t v) {
  if constexpr (B == 4) {
    std::memcpy(p, &v, 4);
  } else if constexpr (B == 3) {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16);
  } else {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
  }
}

// A descriptor's values held locally, so the loops neither reload them
// after each store nor lose their vector form.
struct Local {
  explicit Local(const D& d) {
    for (uint32_t c = 0; c < 4; ++c)
      mask[c] = d.m_auiMask[c], shift[c] = d.m_aucShift[c], loss[c] = d.m_aucLoss[c];
  }
  // Widens a channel to 8 bits by filling with zeros, not by repeating its high bits: with mask
  // 0xF800, shift 11 and loss 3, a full 31 becomes 248, not 255. A channel with mask 0 reads as 0.
  uint32_t Get(uint32_t p, uint32_t c) const {
    return (((p & mask[c]) >> shift[c]) << loss[c]) & 0xFFu;
  }
  // Narrows by dropping low bits, without rounding: 255 with loss 2 and shift 5 becomes 63 << 5 =
  // 0x07E0. A one-bit alpha with loss 7 is set from 128 up. Mask 0 gives 0, so an absent channel
  // adds nothing to the pixel.
  uint32_t Put(uint32_t c, uint32_t v) const { return ((v >> loss[c]) << shift[c]) & mask[c]; }
  uint32_t mask[4], shift[4], loss[4];
};

// How a pixel's four components are found and written.
enum class In { kBytes, kPacked };
// On a kBytes side the order is fixed as red, green, blue and the descriptor has no effect on the
// result.
enum class Out { kBytes, kPacked };

// The general loop: S source bytes a pixel (R, G, B[, A] bytes or packed
// through the source descriptor), D destination bytes a pixel. Opaque
// writes alpha 255; a byte source of three has no alpha and is opaque.
template <uint32_t S, In kIn, bool kOpaque, uint32_t DB, Out kOut>
void Run(uint32_t n, uint8_t* dst, const uint8_t* src, const D& toD, const D& fromD) {
  const Local from(fromD), to(toD);
  for (uint32_t i = 0; i < n; ++i) {
    // The offset is widened first: a two-byte destination allows up to 2^31 - 1 pixels, and four
    // source bytes for each of them exceed 32 bits.
    const uint8_t* s = src + size_t(i) * S;
    uint32_t r, g, b, a;
    if constexpr (kIn == In::kBytes) {
      r = s[0], g = s[1], b = s[2];
      // The fourth byte may be read only when S is 4; with S 3 it belongs to the next pixel or
      // lies past the source.
      if constexpr (S == 4 && !kOpaque)
        a = s[3];
      else
        a = 255;
    } else {
      const uint32_t p = Load<S>(s);
      r = from.Get(p, 0), g = from.Get(p, 1), b = from.Get(p, 2);
      // Unless opaque, a source whose alpha mask is 0 gives alpha 0, not 255, so the caller's
      // choice of routine decides this.
      a = kOpaque ? 255u : from.Get(p, 3);
    }
    uint8_t* d = dst + size_t(i) * DB;
    if constexpr (kOut == Out::kBytes) {
      d[0] = uint8_t(r), d[1] = uint8_t(g), d[2] = uint8_t(b);
      if constexpr (DB == 4) d[3] = uint8_t(a);
    } else {
      // Each Put is cut to its own mask, so the parts can be joined with OR; bits outside all four
      // masks end up 0.
      Store<DB>(d, to.Put(0, r) | to.Put(1, g) | to.Put(2, b) | to.Put(3, a));
    }
  }
}

// Compares masks only, not shifts or losses. An alpha of 0 asks for a layout without alpha.
bool Is(const D& d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return d.m_auiMask[0] == r && d.m_auiMask[1] == g && d.m_auiMask[2] == b && d.m_auiMask[3] == a;
}

// The common 16-bit destinations from byte sources (S 3 or 4; A the alpha
// byte or -1); false for any other layout.
template <uint32_t S, int A>
bool PackCommonWords(uint32_t n, uint8_t* dst, const uint8_t* src, const D& to) {
  // The trailing numbers agree with the masks as width and shift pairs: 0xF800 is 5 bits at 11,
  // 0x07E0 is 6 at 5, 0x001F is 5 at 0. A new layout needs both changed together. NiPackWords
  // takes the source before the destination, the reverse of the routines here.
  if (Is(to, 0xF800, 0x07E0, 0x001F, 0))
    NiPackWords<S, 0, 1, 2, A, 5, 11, 6, 5, 5, 0, 0, 0>(src, dst, n);
  else if (Is(to, 0x7C00, 0x03E0, 0x001F, 0x8000))
    NiPackWords<S, 0, 1, 2, A, 5, 10, 5, 5, 5, 0, 1, 15>(src, dst, n);
  else if (Is(to, 0x7C00, 0x03E0, 0x001F, 0))
    NiPackWords<S, 0, 1, 2, A, 5, 10, 5, 5, 5, 0, 0, 0>(src, dst, n);
  else if (Is(to, 0x0F00, 0x00F0, 0x000F, 0xF000))
    NiPackWords<S, 0, 1, 2, A, 4, 8, 4, 4, 4, 0, 4, 12>(src, dst, n);
  else
    return false;
  // True means the whole run is written; the false above leaves the destination untouched for the
  // general loop.
  return true;
}

// Byte sources into the four-byte layouts with 8-bit channels on byte
// boundaries (a missing alpha leaves its byte 0): each destination byte a
// source byte; false for any other layout.
template <uint32_t S, bool kOpaque, bool kAlpha>
inline __attribute__((always_inline)) void Shuffle(uint32_t n, uint8_t* dst, const uint8_t* src,
                                                   uint32_t rp, uint32_t gp, uint32_t bp,
                                                   uint32_t ap) {
  // Byte places; without alpha the fourth byte is the padding, written 0.
  const uint32_t r = rp / 8, g = gp / 8, b = bp / 8, a = kAlpha ? ap / 8 : 6 - r - g - b;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* p = src + size_t(i) * S;
    uint8_t* o = dst + 4 * size_t(i);
    o[r] = p[0], o[g] = p[1], o[b] = p[2];
    // The alpha case is settled at compile time, so the loop carries no test for it. A destination
    // without alpha gets 0 here even when the source has an alpha byte.
    if constexpr (!kAlpha)
      o[a] = 0;
    else if constexpr (S == 4 && !kOpaque)
      o[a] = p[3];
    else
      o[a] = 255;
  }
}

// Passes the places as template constants, so the inlined loop can be compiled with fixed byte
// offsets.
template <uint32_t S, bool kOpaque, bool kAlpha, uint32_t RP, uint32_t GP, uint32_t BP, uint32_t AP>
void FixedShuffle(uint32_t n, uint8_t* dst, const uint8_t* src) {
  Shuffle<S, kOpaque, kAlpha>(n, dst, src, RP, GP, BP, AP);
}

// Checks the destination's layout completely before the first write, so a false result lets the
// caller start over with Run.
template <uint32_t S, bool kOpaque>
bool ShuffleCommonWords(uint32_t n, uint8_t* dst, const uint8_t* src, const D& to) {
  for (uint32_t c = 0; c < 4; ++c) {
    const uint32_t m = to.m_auiMask[c];
    // Alpha may be missing, but a missing colour has no byte to go to.
    if (m == 0 && c < 3) return false;
    if (m != 0 &&
        (to.m_aucLoss[c] != 0 || to.m_aucShift[c] % 8 != 0 || m != (0xFFu << to.m_aucShift[c])))
      return false;
  }
  // Shifts 16, 8 and 0 mean byte places 2, 1 and 0 of a little-endian word.
  const uint32_t rp = to.m_aucShift[0], gp = to.m_aucShift[1], bp = to.m_aucShift[2];
  // Shuffle finds the padding byte as 6 - r - g - b, since places 0 to 3 add up to 6: places 2, 1,
  // 0 leave 3. That holds only if the three differ.
  if (rp == gp || rp == bp || gp == bp) return false;
  const bool alpha = to.m_auiMask[3] != 0;
  // The loop above does not check the shift of an absent alpha, so it is replaced by 0.
  const uint32_t ap = alpha ? to.m_aucShift[3] : 0;
  // The device's two 32-bit layouts with their places written out.
  if (rp == 16 && gp == 8 && bp == 0 && alpha && ap == 24)
    FixedShuffle<S, kOpaque, true, 16, 8, 0, 24>(n, dst, src);
  else if (rp == 16 && gp == 8 && bp == 0 && !alpha)
    FixedShuffle<S, kOpaque, false, 16, 8, 0, 0>(n, dst, src);
  else if (alpha)
    Shuffle<S, kOpaque, true>(n, dst, src, rp, gp, bp, ap);
  else
    Shuffle<S, kOpaque, false>(n, dst, src, rp, gp, bp, 0);
  return true;
}

// Palette entries as packed destination values, every index of the table;
// indices past the palette's entries are black, clear unless opaque.
void Table(const NiPalette* palette, const D& to, bool opaque, uint32_t count, uint32_t* table) {
  // A null palette or one without entries makes have 0, and the whole table is then filled from
  // zeroed entries.
  const NiPalette::PaletteEntry* entries = palette ? palette->GetEntries() : nullptr;
  const uint32_t have = entries ? palette->GetNumEntries() : 0;
  for (uint32_t i = 0; i < count; ++i) {
    NiPalette::PaletteEntry e{};
    if (i < have) e = entries[i];
    table[i] = to.Write(0, e.m_ucRed) | to.Write(1, e.m_ucGreen) | to.Write(2, e.m_ucBlue) |
               to.Write(3, opaque ? 0xFF : e.m_ucAlpha);
  }
}

// The index of pixel i: 8-bit, or 4-bit high half first; pixels past what
// the level's bytes hold read index 0.
template <uint32_t Bits>
uint32_t IndexAt(const uint8_t* src, uint32_t i, uint32_t indices) {
  // Tested before src is touched, so no byte past the counted indices is read.
  if (i >= indices) return 0;
  // A byte 0xA3 holds index 10 for the even pixel and 3 for the odd one after it.
  if constexpr (Bits == 8)
    return src[i];
  else
    return i % 2 ? src[i / 2] & 0x0Fu : src[i / 2] >> 4;
}

template <uint32_t Bits, uint32_t DB>
void PaletteLookup(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst, const NiPalette* palette,
                   const D& to, const uint8_t* src, bool opaque) {
  // The table has a place for every value an index of this width can take, so the lookup needs no
  // range check even with a short palette.
  constexpr uint32_t kEntries = Bits == 4 ? 16 : 256;
  uint32_t table[kEntries];
  Table(palette, to, opaque, kEntries, table);
  const uint32_t n = Count(w, h, size, DB);
  // Two indices a whole byte: a 3 x 3 level has 9 pixels but 9 / 2 * 2 = 8 indices, and the ninth
  // pixel takes entry 0. For 8 bits the count equals n, so each pixel has its own.
  const uint32_t indices = Bits == 4 ? uint32_t(std::min<uint64_t>(uint64_t(w) * h / 2 * 2, n)) : n;
  for (uint32_t i = 0; i < n; ++i)
    Store<DB>(dst + size_t(i) * DB, table[IndexAt<Bits>(src, i, indices)]);
}

template <uint32_t Bits>
void PaletteTo24(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst, const NiPalette* palette,
                 const D& to, const uint8_t* src) {
  // Both mask checks come before any write, so a layout that is refused leaves the destination as
  // it was.
  if (to.m_auiMask[1] != 0xFF00u) return;
  const uint32_t red = to.m_auiMask[0];
  if (red != 0xFFu && red != 0xFF0000u) return;
  // Red in the top byte of a 24-bit little-endian value is the third byte in memory, so blue comes
  // first.
  const bool reversed = red == 0xFF0000u;
  const NiPalette::PaletteEntry* entries = palette ? palette->GetEntries() : nullptr;
  const uint32_t have = entries ? palette->GetNumEntries() : 0;
  const uint32_t n = Count(w, h, size, 3);
  const uint32_t indices = Bits == 4 ? uint32_t(std::min<uint64_t>(uint64_t(w) * h / 2 * 2, n)) : n;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t index = IndexAt<Bits>(src, i, indices);
    NiPalette::PaletteEntry e{};
    // No table is built here, so the index is checked against the palette's length for each pixel;
    // past it the zeroed entry gives black.
    if (index < have) e = entries[index];
    uint8_t* d = dst + size_t(i) * 3;
    d[0] = reversed ? e.m_ucBlue : e.m_ucRed;
    d[1] = e.m_ucGreen;
    d[2] = reversed ? e.m_ucRed : e.m_ucBlue;
  }
}

// Byte runs of three: kept, or first and third exchanged.
void CopyOrReverse24(uint32_t n, uint8_t* dst, const uint8_t* src, uint32_t srcStride,
                     bool reversed) {
  // A stride of 4 steps over a source alpha byte. Reversing needs separate buffers: run in place,
  // d[0] would overwrite s[0] before d[2] reads it.
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* s = src + size_t(i) * srcStride;
    uint8_t* d = dst + size_t(i) * 3;
    d[0] = reversed ? s[2] : s[0];
    d[1] = s[1];
    d[2] = reversed ? s[0] : s[2];
  }
}

template <uint32_t S, uint32_t DB>
void Bump(uint32_t n, uint8_t* dst, const uint8_t* src, const D& toD) {
  const Local to(toD);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* s = src + size_t(i) * S;
    // The first two bytes go to red and green as raw unsigned values, cut to the channel's width:
    // 0x80 into 0x7C00 with loss 3 and shift 10 gives 0x4000. Blue is not written and stays 0.
    uint32_t out = to.Put(0, s[0]) | to.Put(1, s[1]);
    // A four-byte source supplies its third byte as alpha and its fourth is ignored; a two-byte
    // source has none, so all alpha bits are set.
    if constexpr (S == 4)
      out |= to.Put(3, s[2]);
    else
      out |= to.mask[3];
    Store<DB>(dst + size_t(i) * DB, out);
  }
}

}  // namespace

// Widening before the multiplication keeps 65536 x 65536 from wrapping to 0. From 8 bits up the
// size is whole bytes a pixel, 24 bits being 3.
uint64_t NiPixelConversion::SourceBytes(uint32_t bitsPerPixel, uint32_t width, uint32_t height) {
  const uint64_t pixels = uint64_t(width) * height;
  return bitsPerPixel < 8 ? pixels / 2 : pixels * (bitsPerPixel / 8u);
}

void NiPixelConversion::From16To16(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                   const NiPalette*, const D& to, const uint8_t* src,
                                   const D& from) {
  // White 0xFFFF in 5-6-5 reads as 248, 252, 248 and alpha 0, so in 4-4-4-4 it becomes 0x0FFF.
  Run<2, In::kPacked, false, 2, Out::kPacked>(Count(w, h, size, 2), dst, src, to, from);
}

void NiPixelConversion::FromRGB24To16(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                      const NiPalette*, const D& to, const uint8_t* src,
                                      const D& from) {
  const uint32_t n = Count(w, h, size, 2);
  // The -1 says there is no alpha byte to take; the fallback supplies 255 for a destination that
  // has alpha.
  if (!PackCommonWords<3, -1>(n, dst, src, to))
    Run<3, In::kBytes, true, 2, Out::kPacked>(n, dst, src, to, from);
}

void NiPixelConversion::FromRGB24To24(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                      const NiPalette*, const D& to, const uint8_t* src, const D&) {
  // Green is the middle byte in either order, so the red mask alone tells a copy from a reversal.
  if (to.m_auiMask[1] != 0xFF00u) return;
  const uint32_t n = Count(w, h, size, 3);
  if (to.m_auiMask[0] == 0xFFu)
    std::memcpy(dst, src, size_t(n) * 3);
  else if (to.m_auiMask[0] == 0xFF0000u)
    CopyOrReverse24(n, dst, src, 3, true);
}

void NiPixelConversion::FromRGB24To32(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                      const NiPalette*, const D& to, const uint8_t* src,
                                      const D& from) {
  const uint32_t n = Count(w, h, size, 4);
  // A destination with a channel narrower than 8 bits or off a byte boundary falls through to the
  // general loop.
  if (!ShuffleCommonWords<3, true>(n, dst, src, to))
    Run<3, In::kBytes, true, 4, Out::kPacked>(n, dst, src, to, from);
}

void NiPixelConversion::FromRGBA32To16(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                       const NiPalette*, const D& to, const uint8_t* src,
                                       const D& from) {
  const uint32_t n = Count(w, h, size, 2);
  // Here alpha comes from source byte 3, and the fallback is not opaque either, so both paths use
  // the source's alpha.
  if (!PackCommonWords<4, 3>(n, dst, src, to))
    Run<4, In::kBytes, false, 2, Out::kPacked>(n, dst, src, to, from);
}

void NiPixelConversion::FromRGBA32To24(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                       const NiPalette*, const D& to, const uint8_t* src,
                                       const D&) {
  if (to.m_auiMask[1] != 0xFF00u) return;
  const uint32_t red = to.m_auiMask[0];
  if (red != 0xFFu && red != 0xFF0000u) return;
  // The count follows the three-byte destination while the source advances by four.
  CopyOrReverse24(Count(w, h, size, 3), dst, src, 4, red == 0xFF0000u);
}

void NiPixelConversion::From32To32(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                   const NiPalette*, const D& to, const uint8_t* src,
                                   const D& from) {
  const uint32_t n = Count(w, h, size, 4);
  // An RGBA32 source is four bytes in order.
  if (Is(from, 0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u) &&
      ShuffleCommonWords<4, false>(n, dst, src, to))
    return;
  // Takes sources in another channel order, and RGBA32 when the shuffle refused the destination.
  // Alpha passes through, so a source without an alpha mask gives 0.
  Run<4, In::kPacked, false, 4, Out::kPacked>(n, dst, src, to, from);
}

void NiPixelConversion::From16ToRGB24(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                      const NiPalette*, const D& to, const uint8_t* src,
                                      const D& from) {
  Run<2, In::kPacked, true, 3, Out::kBytes>(Count(w, h, size, 3), dst, src, to, from);
}

void NiPixelConversion::From16ToRGBA32(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                       const NiPalette*, const D& to, const uint8_t* src,
                                       const D& from) {
  // Alpha is read through the source descriptor: one bit with loss 7 gives 0 or 128, not 255.
  Run<2, In::kPacked, false, 4, Out::kBytes>(Count(w, h, size, 4), dst, src, to, from);
}

void NiPixelConversion::From16ToRGBA32Opaque(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                             const NiPalette*, const D& to, const uint8_t* src,
                                             const D& from) {
  // Differs from the routine above only in ignoring the source's alpha bits.
  Run<2, In::kPacked, true, 4, Out::kBytes>(Count(w, h, size, 4), dst, src, to, from);
}

void NiPixelConversion::From24ToRGB24(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                      const NiPalette*, const D&, const uint8_t* src,
                                      const D& from) {
  if (from.m_auiMask[1] != 0xFF00u) return;
  const uint32_t n = Count(w, h, size, 3);
  // Exchanging the first and third bytes undoes itself, so the same helper serves both directions;
  // here the source's mask decides.
  if (from.m_auiMask[0] == 0xFFu)
    std::memcpy(dst, src, size_t(n) * 3);
  else if (from.m_auiMask[0] == 0xFF0000u)
    CopyOrReverse24(n, dst, src, 3, true);
}

void NiPixelConversion::From24ToRGBA32(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                       const NiPalette*, const D&, const uint8_t* src,
                                       const D& from) {
  if (from.m_auiMask[1] != 0xFF00u) return;
  const bool reversed = from.m_auiMask[0] == 0xFF0000u;
  // Only the destination limits the count; the source must hold three bytes for each of these
  // pixels.
  const uint32_t n = Count(w, h, size, 4);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* s = src + size_t(i) * 3;
    uint8_t* d = dst + size_t(i) * 4;
    d[0] = reversed ? s[2] : s[0];
    d[1] = s[1];
    d[2] = reversed ? s[0] : s[2];
    d[3] = 255;
  }
}

void NiPixelConversion::From32ToRGB24(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                      const NiPalette*, const D& to, const uint8_t* src,
                                      const D& from) {
  // Load reads the whole word, but the alpha bits are dropped because the destination has no place
  // for them.
  Run<4, In::kPacked, true, 3, Out::kBytes>(Count(w, h, size, 3), dst, src, to, from);
}

void NiPixelConversion::From32ToRGBA32(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                       const NiPalette*, const D& to, const uint8_t* src,
                                       const D& from) {
  Run<4, In::kPacked, false, 4, Out::kBytes>(Count(w, h, size, 4), dst, src, to, from);
}

void NiPixelConversion::From32ToRGBA32Opaque(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                             const NiPalette*, const D& to, const uint8_t* src,
                                             const D& from) {
  Run<4, In::kPacked, true, 4, Out::kBytes>(Count(w, h, size, 4), dst, src, to, from);
}

void NiPixelConversion::FromBumpLuma32To32(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                           const NiPalette*, const D& to, const uint8_t* src,
                                           const D&) {
  Bump<4, 4>(Count(w, h, size, 4), dst, src, to);
}

void NiPixelConversion::FromBumpLuma32To16(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                           const NiPalette*, const D& to, const uint8_t* src,
                                           const D&) {
  // Channels are cut to the 16-bit layout's widths by Put, so the low bits of U, V and luminance
  // are lost.
  Bump<4, 2>(Count(w, h, size, 2), dst, src, to);
}

void NiPixelConversion::FromBump16To32(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                       const NiPalette*, const D& to, const uint8_t* src,
                                       const D&) {
  Bump<2, 4>(Count(w, h, size, 4), dst, src, to);
}

void NiPixelConversion::FromBump16To16(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                       const NiPalette*, const D& to, const uint8_t* src,
                                       const D&) {
  Bump<2, 2>(Count(w, h, size, 2), dst, src, to);
}

void NiPixelConversion::FromPal4To32Opaque(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                           const NiPalette* palette, const D& to,
                                           const uint8_t* src, const D&) {
  // Opaque replaces the entry's alpha by 255 while the table is built, so it covers indices past
  // the palette too.
  PaletteLookup<4, 4>(w, h, size, dst, palette, to, src, true);
}

void NiPixelConversion::FromPal4To32Alpha(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                          const NiPalette* palette, const D& to, const uint8_t* src,
                                          const D&) {
  PaletteLookup<4, 4>(w, h, size, dst, palette, to, src, false);
}

void NiPixelConversion::FromPal4To24(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                     const NiPalette* palette, const D& to, const uint8_t* src,
                                     const D&) {
  // Needs no opaque variant, as three-byte pixels carry no alpha.
  PaletteTo24<4>(w, h, size, dst, palette, to, src);
}

void NiPixelConversion::FromPal8To24(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                     const NiPalette* palette, const D& to, const uint8_t* src,
                                     const D&) {
  PaletteTo24<8>(w, h, size, dst, palette, to, src);
}

void NiPixelConversion::FromPal8To16Opaque(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                           const NiPalette* palette, const D& to,
                                           const uint8_t* src, const D&) {
  // All 256 entries are packed on each call, however small the level is.
  PaletteLookup<8, 2>(w, h, size, dst, palette, to, src, true);
}

void NiPixelConversion::FromPal8To32Opaque(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                           const NiPalette* palette, const D& to,
                                           const uint8_t* src, const D&) {
  PaletteLookup<8, 4>(w, h, size, dst, palette, to, src, true);
}

void NiPixelConversion::FromPal8To16Alpha(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                          const NiPalette* palette, const D& to, const uint8_t* src,
                                          const D&) {
  PaletteLookup<8, 2>(w, h, size, dst, palette, to, src, false);
}

void NiPixelConversion::FromPal8To32Alpha(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                          const NiPalette* palette, const D& to, const uint8_t* src,
                                          const D&) {
  // The entry's own alpha is kept, so an index past the palette gives a pixel of all zero
  // channels.
  PaletteLookup<8, 4>(w, h, size, dst, palette, to, src, false);
}
