/*
 * Translates between the engine's pixel format records and device format codes, and answers
 * questions about a code's name, bit depth and framebuffer index. A record made here from a code
 * carries that code as its renderer hint, so translating it back needs no guesswork; a record
 * without a hint is judged by its kind, bit count and channels. The rest is driven by fixed
 * tables, searched from the front or indexed by position. Functions that return a device code use
 * 0 for no match.
 */
#include "engine/dx9/ni_dx9_pixel_format.h"

#include <iterator>

namespace {

using Ch = NiPixelChannel;
// Component numbers as stored in the channel records. Channel lists run from the lowest bits up,
// so A8R8G8B8 is written blue, green, red, alpha.
constexpr uint32_t R = 0, G = 1, B = 2, A = 3, C = 4, U = 5, V = 6, W = 7, Q = 8, L = 9, X = 14,
                   P = 16, D = 17, S = 18;
// How a channel's bits are represented: HALF goes with 16-bit floats, FLT with 32-bit floats, IDX
// with palette indices, CMP with the DXT layouts and NONE with filler.
constexpr uint32_t NORM = 0, HALF = 1, FLT = 2, IDX = 3, CMP = 4, NONE = 5;

constexpr Ch N(uint32_t comp, uint8_t bits) { return {comp, NORM, bits, false}; }
// Same as N but with the signed flag set, for the bump layouts whose channels can be negative.
constexpr Ch Sg(uint32_t comp, uint8_t bits) { return {comp, NORM, bits, true}; }
// Filler makes the channels add up to the pixel size: X8R8G8B8 has 24 colour bits and 8 of filler
// for its 32.
constexpr Ch Fill(uint8_t bits) { return {X, NONE, bits, false}; }
constexpr Ch Half(uint32_t comp) { return {comp, HALF, 16, true}; }
constexpr Ch Flt(uint32_t comp) { return {comp, FLT, 32, true}; }

// Table records share tiling 0, little-endian order, no sRGB and a hint of -1, which stands for no
// hint. The real code is put in when a record is handed out.
constexpr NiPixelFormat Make(uint32_t kind, uint8_t bpp, Ch c0, Ch c1 = {}, Ch c2 = {},
                             Ch c3 = {}) {
  return NiPixelFormat(kind, bpp, 0, true, -1, false, c0, c1, c2, c3);
}

struct Predefined {
  uint32_t d3d;
  NiPixelFormat format;
};

// The engine's record for each device layout; pairs that share one record
// list the same layout twice.
const Predefined kPredefined[] = {
    {d3dfmt::R8G8B8, Make(0, 24, N(B, 8), N(G, 8), N(R, 8))},
    {d3dfmt::A8R8G8B8, Make(1, 32, N(B, 8), N(G, 8), N(R, 8), N(A, 8))},
    {d3dfmt::X8R8G8B8, Make(0, 32, N(B, 8), N(G, 8), N(R, 8), Fill(8))},
    {d3dfmt::R5G6B5, Make(0, 16, N(B, 5), N(G, 6), N(R, 5))},
    {d3dfmt::X1R5G5B5, Make(0, 16, N(B, 5), N(G, 5), N(R, 5), Fill(1))},
    {d3dfmt::A1R5G5B5, Make(1, 16, N(B, 5), N(G, 5), N(R, 5), N(A, 1))},
    {d3dfmt::A4R4G4B4, Make(1, 16, N(B, 4), N(G, 4), N(R, 4), N(A, 4))},
    {d3dfmt::R3G3B2, Make(0, 10, N(B, 2), N(G, 3), N(R, 3), Fill(2))},
    {d3dfmt::A8, Make(NI_DX9_KIND_ONE_CHANNEL, 8, N(A, 8))},
    {d3dfmt::A8R3G3B2, Make(1, 16, N(B, 2), N(G, 3), N(R, 3), N(A, 8))},
    {d3dfmt::X4R4G4B4, Make(0, 16, N(B, 4), N(G, 4), N(R, 4), N(X, 4))},
    {d3dfmt::A2B10G10R10, Make(1, 32, N(R, 10), N(G, 10), N(B, 10), N(A, 2))},
    {d3dfmt::A8B8G8R8, Make(1, 32, N(R, 8), N(G, 8), N(B, 8), N(A, 8))},
    {d3dfmt::X8B8G8R8, Make(0, 32, N(R, 8), N(G, 8), N(B, 8), Fill(8))},
    {d3dfmt::G16R16, Make(NI_DX9_KIND_TWO_CHANNEL, 32, N(G, 16), N(R, 16))},
    {d3dfmt::A2R10G10B10, Make(1, 32, N(B, 10), N(G, 10), N(R, 10), N(A, 2))},
    {d3dfmt::A16B16G16R16, Make(1, 64, Half(R), Half(G), Half(B), Half(A))},
    {d3dfmt::A16B16G16R16F, Make(1, 64, Half(R), Half(G), Half(B), Half(A))},
    {d3dfmt::A8P8, Make(NI_DX9_KIND_TWO_CHANNEL, 16, {P, IDX, 8, false}, N(A, 8))},
    {d3dfmt::P8, Make(2, 8, {P, IDX, 8, false})},
    {d3dfmt::L8, Make(NI_DX9_KIND_ONE_CHANNEL, 8, N(L, 8))},
    {d3dfmt::A8L8, Make(NI_DX9_KIND_TWO_CHANNEL, 16, N(L, 8), N(A, 8))},
    {d3dfmt::A4L4, Make(NI_DX9_KIND_TWO_CHANNEL, 8, N(L, 4), N(A, 4))},
    {d3dfmt::V8U8, Make(8, 16, Sg(U, 8), Sg(V, 8))},
    {d3dfmt::L6V5U5, Make(9, 16, Sg(U, 5), Sg(V, 5), N(L, 6))},
    {d3dfmt::X8L8V8U8, Make(9, 32, Sg(U, 8), Sg(V, 8), N(L, 8), Fill(8))},
    {d3dfmt::Q8W8V8U8, Make(8, 32, Sg(U, 8), Sg(V, 8), Sg(W, 8), Sg(Q, 8))},
    {d3dfmt::V16U16, Make(8, 32, Sg(U, 16), Sg(V, 16))},
    {d3dfmt::A2W10V10U10, Make(8, 32, Sg(U, 10), Sg(V, 11), Sg(W, 11))},
    {d3dfmt::D16_LOCKABLE, Make(15, 16, N(D, 16))},
    {d3dfmt::D16, Make(15, 16, N(D, 16))},
    {d3dfmt::D32, Make(15, 32, N(D, 32))},
    {d3dfmt::D15S1, Make(15, 16, N(S, 1), N(D, 15))},
    {d3dfmt::D24S8, Make(15, 32, N(S, 8), N(D, 24))},
    {d3dfmt::D24X8, Make(15, 32, N(X, 8), N(D, 24))},
    {d3dfmt::D24X4S4, Make(15, 32, N(S, 4), N(X, 4), N(D, 24))},
    {d3dfmt::L16, Make(NI_DX9_KIND_ONE_CHANNEL, 16, N(L, 16))},
    {d3dfmt::D32F_LOCKABLE, Make(NI_DX9_KIND_ONE_CHANNEL, 32, Fill(32))},
    {d3dfmt::D24FS8, Make(NI_DX9_KIND_ONE_CHANNEL, 32, Fill(32))},
    {d3dfmt::Q16W16V16U16, Make(NI_DX9_KIND_ONE_CHANNEL, 64, Fill(64))},
    {d3dfmt::R16F, Make(NI_DX9_KIND_ONE_CHANNEL, 16, Half(R))},
    {d3dfmt::G16R16F, Make(NI_DX9_KIND_TWO_CHANNEL, 32, Half(R), Half(G))},
    {d3dfmt::R32F, Make(NI_DX9_KIND_ONE_CHANNEL, 32, Flt(R))},
    {d3dfmt::G32R32F, Make(NI_DX9_KIND_TWO_CHANNEL, 64, Flt(R), Flt(G))},
    {d3dfmt::A32B32G32R32F, Make(1, 128, Flt(R), Flt(G), Flt(B), Flt(A))},
    {d3dfmt::CxV8U8, Make(NI_DX9_KIND_ONE_CHANNEL, 16, Fill(16))},
    {d3dfmt::DXT1, Make(4, 0, {C, CMP, 0, false})},
    {d3dfmt::DXT3, Make(5, 0, {C, CMP, 0, false})},
    {d3dfmt::DXT5, Make(6, 0, {C, CMP, 0, false})},
};
// Stands in for a code the table does not list: one filler channel and a pixel size of 0.
const NiPixelFormat kCatchAll = Make(NI_DX9_KIND_ONE_CHANNEL, 0, Fill(0));

uint32_t Mask(const NiPixelFormat& f, uint32_t component) { return f.GetChannelMask(component); }

// A size of 0 marks a listed format with no per-pixel size given, such as DXT1. That differs from
// an unlisted code, for which NiDX9GetD3DFormatBitDepth returns -1.
struct Named {
  uint32_t d3d;
  const char* name;
  int32_t bits;
};
const Named kNamed[] = {
    {d3dfmt::R8G8B8, "D3DFMT_R8G8B8", 24},
    {d3dfmt::A8R8G8B8, "D3DFMT_A8R8G8B8", 32},
    {d3dfmt::X8R8G8B8, "D3DFMT_X8R8G8B8", 32},
    {d3dfmt::R5G6B5, "D3DFMT_R5G6B5", 16},
    {d3dfmt::X1R5G5B5, "D3DFMT_X1R5G5B5", 16},
    {d3dfmt::A1R5G5B5, "D3DFMT_A1R5G5B5", 16},
    {d3dfmt::A4R4G4B4, "D3DFMT_A4R4G4B4", 16},
    {d3dfmt::R3G3B2, "D3DFMT_R3G3B2", 8},
    {d3dfmt::A8, "D3DFMT_A8", 8},
    {d3dfmt::A8R3G3B2, "D3DFMT_A8R3G3B2", 16},
    {d3dfmt::X4R4G4B4, "D3DFMT_X4R4G4B4", 16},
    {d3dfmt::A2B10G10R10, "D3DFMT_A2B10G10R10", 32},
    {d3dfmt::A8B8G8R8, "D3DFMT_A8B8G8R8", 32},
    {d3dfmt::X8B8G8R8, "D3DFMT_X8B8G8R8", 32},
    {d3dfmt::G16R16, "D3DFMT_G16R16", 32},
    {d3dfmt::A2R10G10B10, "D3DFMT_A2R10G10B10", 32},
    {d3dfmt::A16B16G16R16, "D3DFMT_A16B16G16R16", 64},
    {d3dfmt::A8P8, "D3DFMT_A8P8", 16},
    {d3dfmt::P8, "D3DFMT_P8", 8},
    {d3dfmt::L8, "D3DFMT_L8", 8},
    {d3dfmt::A8L8, "D3DFMT_A8L8", 16},
    {d3dfmt::A4L4, "D3DFMT_A4L4", 8},
    {d3dfmt::V8U8, "D3DFMT_V8U8", 16},
    {d3dfmt::L6V5U5, "D3DFMT_L6V5U5", 16},
    {d3dfmt::X8L8V8U8, "D3DFMT_X8L8V8U8", 32},
    {d3dfmt::Q8W8V8U8, "D3DFMT_Q8W8V8U8", 32},
    {d3dfmt::V16U16, "D3DFMT_V16U16", 32},
    {d3dfmt::A2W10V10U10, "D3DFMT_A2W10V10U10", 32},
    {d3dfmt::D16_LOCKABLE, "D3DFMT_D16_LOCKABLE", 16},
    {d3dfmt::D32, "D3DFMT_D32", 32},
    {d3dfmt::D15S1, "D3DFMT_D15S1", 16},
    {d3dfmt::D24S8, "D3DFMT_D24S8", 32},
    {d3dfmt::D24X8, "D3DFMT_D24X8", 32},
    {d3dfmt::D24X4S4, "D3DFMT_D24X4S4", 32},
    {d3dfmt::D16, "D3DFMT_D16", 16},
    {d3dfmt::L16, "D3DFMT_L16", 16},
    {d3dfmt::D32F_LOCKABLE, "D3DFMT_D32F_LOCKABLE", 32},
    {d3dfmt::D24FS8, "D3DFMT_D24FS8", 32},
    {d3dfmt::VERTEXDATA, "D3DFMT_VERTEXDATA", 0},
    {d3dfmt::INDEX16, "D3DFMT_INDEX16", 16},
    {d3dfmt::INDEX32, "D3DFMT_INDEX32", 32},
    {d3dfmt::Q16W16V16U16, "D3DFMT_Q16W16V16U16", 64},
    {d3dfmt::R16F, "D3DFMT_R16F", 16},
    {d3dfmt::G16R16F, "D3DFMT_G16R16F", 32},
    {d3dfmt::A16B16G16R16F, "D3DFMT_A16B16G16R16F", 64},
    {d3dfmt::R32F, "D3DFMT_R32F", 32},
    {d3dfmt::G32R32F, "D3DFMT_G32R32F", 64},
    {d3dfmt::A32B32G32R32F, "D3DFMT_A32B32G32R32F", 128},
    {d3dfmt::CxV8U8, "D3DFMT_CxV8U8", 16},
    {d3dfmt::MULTI2_ARGB8, "D3DFMT_MULTI2_ARGB8", 0},
    {d3dfmt::DXT1, "D3DFMT_DXT1", 0},
    {d3dfmt::DXT2, "D3DFMT_DXT2", 0},
    {d3dfmt::YUY2, "D3DFMT_YUY2", 0},
    {d3dfmt::DXT3, "D3DFMT_DXT3", 0},
    {d3dfmt::DXT4, "D3DFMT_DXT4", 0},
    {d3dfmt::DXT5, "D3DFMT_DXT5", 0},
    {d3dfmt::G8R8_G8B8, "D3DFMT_G8R8_G8B8", 0},
    {d3dfmt::R8G8_B8G8, "D3DFMT_R8G8_B8G8", 0},
    {d3dfmt::UYVY, "D3DFMT_UYVY", 0},
};

// Null for a code that is not listed, which includes UNKNOWN, so callers must test the result.
const Named* FindNamed(uint32_t d3d) {
  for (const Named& n : kNamed)
    if (n.d3d == d3d) return &n;
  return nullptr;
}

// The position in this array is the framebuffer format index. NiDX9AdapterFormatOf spells out the
// same numbers in its cases, so a reordering here has to be matched there.
const uint32_t kFramebuffer[NI_DX9_FRAMEBUFFER_FORMAT_COUNT] = {
    d3dfmt::UNKNOWN, d3dfmt::R8G8B8,       d3dfmt::A8R8G8B8,      d3dfmt::X8R8G8B8,
    d3dfmt::R5G6B5,  d3dfmt::X1R5G5B5,     d3dfmt::A1R5G5B5,      d3dfmt::A4R4G4B4,
    d3dfmt::R3G3B2,  d3dfmt::A8,           d3dfmt::A8R3G3B2,      d3dfmt::X4R4G4B4,
    d3dfmt::R16F,    d3dfmt::G16R16F,      d3dfmt::A16B16G16R16F, d3dfmt::R32F,
    d3dfmt::G32R32F, d3dfmt::A32B32G32R32F};

}  // namespace

uint32_t NiDX9PixelFormatToD3DFormat(const NiPixelFormat& f) {
  // A hint settles the matter before anything else is read; -1 means there is none.
  if (f.GetRendererHint() != -1) return uint32_t(f.GetRendererHint());
  const uint32_t bits = f.GetBitsPerPixel();
  // The red mask tells apart layouts of equal size. In R5G6B5 blue fills bits 0 to 4 and green
  // bits 5 to 10, so red has bits 11 to 15, which is 0xF800.
  const uint32_t red = Mask(f, R);
  switch (f.GetFormat()) {
    case 0:  // RGB
      switch (bits) {
        case 8:
          // Red in bits 5 to 7 gives 0xE0, the three-three-two layout; no red at all is read as
          // luminance.
          return red == 0xE0 ? d3dfmt::R3G3B2 : red == 0 ? d3dfmt::L8 : 0;
        case 16:
          return red == 0xF800   ? d3dfmt::R5G6B5
                 : red == 0x7C00 ? d3dfmt::X1R5G5B5
                 : red == 0x0F00 ? d3dfmt::X4R4G4B4
                 : red == 0      ? d3dfmt::L16
                                 : 0;
        case 24:
          return d3dfmt::R8G8B8;
        case 32:
          return red == 0xFF0000     ? d3dfmt::X8R8G8B8
                 : red == 0xFF       ? d3dfmt::X8B8G8R8
                 : red == 0xFFFF0000 ? d3dfmt::G16R16
                                     : 0;
      }
      // A bit count without a case drops out of the inner switch to this 0.
      return 0;
    case 1:  // RGBA
      switch (bits) {
        case 8: {
          // Red cannot separate these two, so the luminance mask does: none means alpha only, and
          // the low four bits mean luminance and alpha share the byte.
          const uint32_t luma = Mask(f, L);
          return luma == 0 ? d3dfmt::A8 : luma == 0x0F ? d3dfmt::A4L4 : 0;
        }
        case 16:
          // With alpha in the upper byte, the red of A8R3G3B2 still sits at 0xE0; the 16-bit size
          // is what tells it from R3G3B2.
          return red == 0x7C00   ? d3dfmt::A1R5G5B5
                 : red == 0x0F00 ? d3dfmt::A4R4G4B4
                 : red == 0xE0   ? d3dfmt::A8R3G3B2
                 : red == 0      ? d3dfmt::A8L8
                                 : 0;
        case 32:
          // Ten-bit red in the lowest bits gives 0x3FF and means A2B10G10R10; in bits 20 to 29 it
          // gives 0x3FF00000 and means A2R10G10B10.
          return red == 0xFF0000     ? d3dfmt::A8R8G8B8
                 : red == 0x3FF      ? d3dfmt::A2B10G10R10
                 : red == 0xFF       ? d3dfmt::A8B8G8R8
                 : red == 0x3FF00000 ? d3dfmt::A2R10G10B10
                                     : 0;
        case 64:
          // Size alone decides here and gives the float layout. A16B16G16R16 comes back only
          // through its hint.
          return d3dfmt::A16B16G16R16F;
        case 128:
          return d3dfmt::A32B32G32R32F;
      }
      return 0;
    case 2:
      return d3dfmt::P8;
    case 4:
      return d3dfmt::DXT1;
    case 5:
      return d3dfmt::DXT3;
    case 6:
      return d3dfmt::DXT5;
    case 8:
      // The bit count is not consulted, so wider layouts of this kind, such as V16U16, come back
      // only through their hint.
      return d3dfmt::V8U8;
    case 9:
      return bits == 16 ? d3dfmt::L6V5U5 : bits == 32 ? d3dfmt::X8L8V8U8 : 0;
    case NI_DX9_KIND_ONE_CHANNEL:
      // Alpha and luminance have the same size and kind, so the presence of an alpha channel
      // decides. At 16 and 32 bits the float layouts are chosen, and L16 depends on its hint.
      if (bits == 8) return Mask(f, A) ? d3dfmt::A8 : d3dfmt::L8;
      return bits == 16 ? d3dfmt::R16F : bits == 32 ? d3dfmt::R32F : 0;
    case NI_DX9_KIND_TWO_CHANNEL:
      // A8P8 has this kind and size too, and is told from A8L8 only by its hint.
      return bits == 16   ? d3dfmt::A8L8
             : bits == 32 ? d3dfmt::G16R16F
             : bits == 64 ? d3dfmt::G32R32F
                          : 0;
    case NI_DX9_KIND_FOUR_CHANNEL:
      return bits == 32    ? d3dfmt::A8R8G8B8
             : bits == 64  ? d3dfmt::A16B16G16R16F
             : bits == 128 ? d3dfmt::A32B32G32R32F
                           : 0;
    case 15: {  // depth/stencil
      // Depth layouts are told apart by channel widths, not by masks. At 32 bits a stencil of 4 or
      // 8 bits settles it; failing that, 24 bits of depth mean D24X8 and any other width D32.
      const uint32_t stencil = NiDX9FindChannelBits(f, S);
      if (bits == 16) return stencil == 1 ? d3dfmt::D15S1 : d3dfmt::D16;
      if (bits != 32) return 0;
      if (stencil == 4) return d3dfmt::D24X4S4;
      if (stencil == 8) return d3dfmt::D24S8;
      return NiDX9FindChannelBits(f, D) == 24 ? d3dfmt::D24X8 : d3dfmt::D32;
    }
  }
  return 0;
}

NiPixelFormat& NiDX9PixelFormatFromD3DFormat(uint32_t d3dFormat, NiPixelFormat& out) {
  // Starts at the catch-all, so an unlisted code still yields a record.
  const NiPixelFormat* base = &kCatchAll;
  for (const Predefined& p : kPredefined)
    if (p.d3d == d3dFormat) {
      base = &p.format;
      break;
    }
  // The hint is set for unlisted codes as well, so NiDX9PixelFormatToD3DFormat can return the same
  // code later. The whole of the caller's record is replaced.
  out = NiDX9WithRendererHint(*base, int32_t(d3dFormat));
  return out;
}

namespace {
struct Slot {
  uint32_t d3d;
  // The engine's own standard record where it has one for the layout.
  const NiPixelFormat* standard;
};
// The position is the slot number, which NiDX9SlotTextureFormat also stores in the record. The
// UNKNOWN entries are empty slots 6 and 7 and hold the later numbers in place.
const Slot kSlots[NI_DX9_TEXTURE_FORMAT_SLOTS] = {
    {d3dfmt::X1R5G5B5, nullptr},
    {d3dfmt::R5G6B5, &NiPixelFormat::BGR565},
    {d3dfmt::X8R8G8B8, nullptr},
    {d3dfmt::A1R5G5B5, &NiPixelFormat::BGRA16},
    {d3dfmt::A4R4G4B4, &NiPixelFormat::BGRA4444},
    {d3dfmt::A8R8G8B8, &NiPixelFormat::BGRA32},
    {d3dfmt::UNKNOWN, nullptr},
    {d3dfmt::UNKNOWN, nullptr},
    {d3dfmt::DXT1, &NiPixelFormat::DXT1},
    {d3dfmt::DXT3, &NiPixelFormat::DXT3},
    {d3dfmt::DXT5, &NiPixelFormat::DXT5},
    {d3dfmt::V8U8, &NiPixelFormat::BUMP16},
    {d3dfmt::L6V5U5, nullptr},
    {d3dfmt::X8L8V8U8, &NiPixelFormat::BUMPLUMA32},
    {d3dfmt::L8, nullptr},
    {d3dfmt::A8, nullptr},
    {d3dfmt::R16F, nullptr},
    {d3dfmt::G16R16F, nullptr},
    {d3dfmt::A16B16G16R16F, nullptr},
    {d3dfmt::R32F, nullptr},
    {d3dfmt::G32R32F, nullptr},
    {d3dfmt::A32B32G32R32F, nullptr},
};
}  // namespace

uint32_t NiDX9SlotD3DFormat(uint32_t slot) {
  return slot < NI_DX9_TEXTURE_FORMAT_SLOTS ? kSlots[slot].d3d : 0;
}

bool NiDX9SlotTextureFormat(uint32_t slot, NiPixelFormat& out) {
  const uint32_t d3d = NiDX9SlotD3DFormat(slot);
  // Zero covers both an empty slot and a number past the end, so beyond this test the slot is a
  // valid index into kSlots. On false the caller's record is untouched.
  if (!d3d) return false;
  // The engine's standard record is preferred to the one in the table above, but it too gets the
  // device code as its hint.
  if (const NiPixelFormat* standard = kSlots[slot].standard)
    out = NiDX9WithRendererHint(*standard, int32_t(d3d));
  else
    NiDX9PixelFormatFromD3DFormat(d3d, out);
  // Set last, because either branch above overwrites the whole record.
  out.SetExtraData(slot);
  return true;
}

NiPixelFormat* NiDX9CreatePixelFormat(uint32_t d3dFormat) {
  // The caller owns the new record and must delete it.
  auto* format = new NiPixelFormat;
  NiDX9PixelFormatFromD3DFormat(d3dFormat, *format);
  return format;
}

const char* NiDX9GetD3DErrorName(plat::gpu::Result result) {
  using plat::gpu::Result;
  switch (result) {
    case Result::kInvalidCall:
      return "D3DERR_INVALIDCALL";
    case Result::kOutOfMemory:
      return "D3DERR_OUTOFVIDEOMEMORY";
    case Result::kDeviceLost:
      return "D3DERR_DEVICELOST";
    case Result::kDeviceNotReset:
      return "D3DERR_DEVICENOTRESET";
    case Result::kNotAvailable:
      return "D3DERR_NOTAVAILABLE";
    case Result::kCompileFailed:
      return "E_FAIL";
    // Success has no error name, so it shares the answer given to unlisted values.
    case Result::kOk:
      break;
  }
  return "UNKNOWN!";
}

const char* NiDX9GetD3DFormatName(uint32_t d3dFormat) {
  const Named* n = FindNamed(d3dFormat);
  return n ? n->name : "UNKNOWN";
}

int32_t NiDX9GetD3DFormatBitDepth(uint32_t d3dFormat) {
  // UNKNOWN has no entry in the name table and would otherwise come out as -1.
  if (d3dFormat == d3dfmt::UNKNOWN) return 0;
  const Named* n = FindNamed(d3dFormat);
  return n ? n->bits : -1;
}

uint8_t NiDX9GetFormatBitsTableEntry(uint32_t d3dFormat) {
  // Codes from 118 up, the DXT ones among them, give 0, as does a depth of 0 or -1. The largest
  // listed depth, 128, fits the byte.
  if (d3dFormat >= 118) return 0;
  const int32_t bits = NiDX9GetD3DFormatBitDepth(d3dFormat);
  return bits > 0 ? uint8_t(bits) : 0;
}

uint32_t NiDX9FramebufferFormatToD3D(uint32_t index) {
  return index < NI_DX9_FRAMEBUFFER_FORMAT_COUNT ? kFramebuffer[index] : 0;
}

uint32_t NiDX9D3DToFramebufferFormat(uint32_t d3dFormat) {
  // Index 0 is the UNKNOWN entry, so 0 means both no format and not found, and the search can
  // start at 1.
  if (d3dFormat == 0) return 0;
  for (uint32_t i = 1; i < NI_DX9_FRAMEBUFFER_FORMAT_COUNT; ++i)
    if (kFramebuffer[i] == d3dFormat) return i;
  return 0;
}

uint32_t NiDX9AdapterFormatOf(uint32_t framebufferIndex) {
  // Formats with alpha are paired with the layout of the same size without it: index 2, A8R8G8B8,
  // gives X8R8G8B8 just as index 3 does. Indices without a case, such as 9 for A8 and the float
  // formats from 12 on, give 0.
  switch (framebufferIndex) {
    case 1:
      return d3dfmt::R8G8B8;
    case 2:
    case 3:
      return d3dfmt::X8R8G8B8;
    case 4:
      return d3dfmt::R5G6B5;
    case 5:
    case 6:
      return d3dfmt::X1R5G5B5;
    case 7:
    case 11:
      return d3dfmt::X4R4G4B4;
    case 8:
      return d3dfmt::R3G3B2;
  }
  return 0;
}

uint32_t NiDX9FindChannelBits(const NiPixelFormat& format, uint32_t component) {
  for (uint32_t i = 0; i < NiPixelFormat::NUM_COMPS; ++i) {
    const NiPixelChannel& c = format.GetChannel(i);
    // The first channel with the component wins; 0 means that none has it.
    if (c.component == component) return c.bits;
  }
  return 0;
}

NiPixelFormat NiDX9WithRendererHint(const NiPixelFormat& f, int32_t hint) {
  // Rebuilds the record field by field with only the hint changed. Extra data is not among the
  // arguments, so a caller that needs it must set it on the result.
  return NiPixelFormat(f.GetFormat(), f.GetBitsPerPixel(), f.GetTiling(), f.GetLittleEndian(), hint,
                       f.GetSRGB(), f.GetChannel(0), f.GetChannel(1), f.GetChannel(2),
                       f.GetChannel(3));
}
