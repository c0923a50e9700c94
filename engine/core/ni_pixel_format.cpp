#include "engine/core/ni_pixel_format.h"

#include <algorithm>
#include <bit>

#include "engine/core/ni_stream.h"

namespace {
using PF = NiPixelFormat;
using Ch = NiPixelFormat::Channel;

constexpr Ch Norm(uint32_t component, uint8_t bits) {
  return Ch{component, PF::REP_NORM_INT, bits, false};
}
constexpr Ch SignedNorm(uint32_t component, uint8_t bits) {
  return Ch{component, PF::REP_NORM_INT, bits, true};
}
constexpr Ch kIndex{PF::COMP_INDEX, PF::REP_INDEX, 8, false};
constexpr Ch kBlock{PF::COMP_COMPRESSED, PF::REP_COMPRESSED, 0, false};

constexpr NiPixelFormat Standard(uint32_t format, uint8_t bits, Ch c0, Ch c1 = {}, Ch c2 = {},
                                 Ch c3 = {}) {
  return NiPixelFormat(format, bits, PF::TILE_NONE, true, -1, false, c0, c1, c2, c3);
}
}  // namespace

const NiPixelFormat NiPixelFormat::PAL8 = Standard(FORMAT_PAL, 8, kIndex);
const NiPixelFormat NiPixelFormat::PALA8 = Standard(FORMAT_PALALPHA, 8, kIndex);
const NiPixelFormat NiPixelFormat::RGBA32 =
    Standard(FORMAT_RGBA, 32, Norm(COMP_RED, 8), Norm(COMP_GREEN, 8), Norm(COMP_BLUE, 8),
             Norm(COMP_ALPHA, 8));
const NiPixelFormat NiPixelFormat::BGRA32 =
    Standard(FORMAT_RGBA, 32, Norm(COMP_BLUE, 8), Norm(COMP_GREEN, 8), Norm(COMP_RED, 8),
             Norm(COMP_ALPHA, 8));
const NiPixelFormat NiPixelFormat::RGB24 =
    Standard(FORMAT_RGB, 24, Norm(COMP_RED, 8), Norm(COMP_GREEN, 8), Norm(COMP_BLUE, 8));
const NiPixelFormat NiPixelFormat::BGR24 =
    Standard(FORMAT_RGB, 24, Norm(COMP_BLUE, 8), Norm(COMP_GREEN, 8), Norm(COMP_RED, 8));
const NiPixelFormat NiPixelFormat::RGBA16 =
    Standard(FORMAT_RGBA, 16, Norm(COMP_RED, 5), Norm(COMP_GREEN, 5), Norm(COMP_BLUE, 5),
             Norm(COMP_ALPHA, 1));
const NiPixelFormat NiPixelFormat::BGRA16 =
    Standard(FORMAT_RGBA, 16, Norm(COMP_BLUE, 5), Norm(COMP_GREEN, 5), Norm(COMP_RED, 5),
             Norm(COMP_ALPHA, 1));
const NiPixelFormat NiPixelFormat::BGR565 =
    Standard(FORMAT_RGB, 16, Norm(COMP_BLUE, 5), Norm(COMP_GREEN, 6), Norm(COMP_RED, 5));
const NiPixelFormat NiPixelFormat::BGRA4444 =
    Standard(FORMAT_RGBA, 16, Norm(COMP_BLUE, 4), Norm(COMP_GREEN, 4), Norm(COMP_RED, 4),
             Norm(COMP_ALPHA, 4));
const NiPixelFormat NiPixelFormat::BUMP16 =
    Standard(FORMAT_BUMP, 16, SignedNorm(COMP_OFFSET_U, 8), SignedNorm(COMP_OFFSET_V, 8));
const NiPixelFormat NiPixelFormat::BUMPLUMA32 =
    Standard(FORMAT_BUMPLUMA, 32, SignedNorm(COMP_OFFSET_U, 8), SignedNorm(COMP_OFFSET_V, 8),
             Norm(COMP_LUMA, 8), Ch{COMP_FILLER, REP_UNKNOWN, 8, false});
const NiPixelFormat NiPixelFormat::DXT1 = Standard(FORMAT_DXT1, 0, kBlock);
const NiPixelFormat NiPixelFormat::DXT3 = Standard(FORMAT_DXT3, 0, kBlock);
const NiPixelFormat NiPixelFormat::DXT5 = Standard(FORMAT_DXT5, 0, kBlock);

NiPixelFormat NiPixelFormat::CreateFromMasks(uint8_t bitsPerPixel, uint32_t red, uint32_t green,
                                             uint32_t blue, uint32_t alpha) {
  struct Masked {
    uint32_t mask;
    uint32_t component;
  };
  Masked colours[3] = {{red, COMP_RED}, {green, COMP_GREEN}, {blue, COMP_BLUE}};
  std::stable_sort(colours, colours + 3,
                   [](const Masked& a, const Masked& b) { return a.mask < b.mask; });
  NiPixelFormat f(alpha ? FORMAT_RGBA : FORMAT_RGB, bitsPerPixel, TILE_NONE, true, -1, false, {});
  uint32_t n = 0;
  for (const Masked& m : colours)
    if (m.mask) f.m_akComponents[n++] = Norm(m.component, uint8_t(std::popcount(m.mask)));
  if (alpha) f.m_akComponents[n++] = Norm(COMP_ALPHA, uint8_t(std::popcount(alpha)));
  return f;
}

uint32_t NiPixelFormat::GetNumComponents() const {
  for (uint32_t i = 0; i < NUM_COMPS; ++i)
    if (m_akComponents[i].component == COMP_EMPTY) return i;
  return NUM_COMPS;
}

bool NiPixelFormat::GetComponent(uint32_t index, uint32_t& component, uint32_t& representation,
                                 uint8_t& bits, bool& isSigned) const {
  if (index >= NUM_COMPS || m_akComponents[index].component == COMP_EMPTY) return false;
  const Channel& c = m_akComponents[index];
  component = c.component;
  representation = c.representation;
  bits = c.bits;
  isSigned = c.isSigned;
  return true;
}

namespace {
// The channel holding the component, its bit count and the bits before it;
// false when none holds it or it has no bits.
bool FindChannel(const NiPixelFormat& f, uint32_t component, uint32_t& bits, uint32_t& before) {
  before = 0;
  for (uint32_t i = 0; i < NiPixelFormat::NUM_COMPS; ++i) {
    const NiPixelFormat::Channel& c = f.GetChannel(i);
    if (c.component == component) {
      bits = c.bits;
      return bits != 0;
    }
    before += c.bits;
  }
  return false;
}
}  // namespace

uint32_t NiPixelFormat::GetChannelMask(uint32_t component) const {
  uint32_t bits = 0, before = 0;
  if (!FindChannel(*this, component, bits, before)) return 0;
  if (before >= 32) return 0;
  const uint64_t ones = bits >= 32 ? 0xFFFFFFFFu : (uint64_t(1) << bits) - 1;
  const uint32_t mask = uint32_t((ones << before) & 0xFFFFFFFFu);
  if (GetLittleEndian()) return mask;
  return __builtin_bswap32(mask) >> ((32u - m_ucBitsPerPixel) % 32u);
}

uint32_t NiPixelFormat::GetChannelShift(uint32_t component) const {
  uint32_t bits = 0, before = 0;
  if (!FindChannel(*this, component, bits, before)) return 0;
  if (GetLittleEndian()) return before;
  return m_ucBitsPerPixel - bits - before;
}

namespace {
bool HintsAgree(int32_t a, int32_t b) { return a == b || a == -1 || b == -1; }
}  // namespace

bool NiPixelFormat::Differs(const NiPixelFormat& o) const {
  if (m_eFormat != o.m_eFormat || m_ucFlags != o.m_ucFlags || m_eTiling != o.m_eTiling ||
      m_ucBitsPerPixel != o.m_ucBitsPerPixel)
    return true;
  for (uint32_t i = 0; i < NUM_COMPS; ++i)
    if (!(m_akComponents[i] == o.m_akComponents[i])) return true;
  return !HintsAgree(m_iRendererHint, o.m_iRendererHint);
}

bool NiPixelFormat::Matches(const NiPixelFormat& o) const {
  if (m_eFormat != o.m_eFormat || ((m_ucFlags ^ o.m_ucFlags) & ~FLAG_LITTLE_ENDIAN) != 0 ||
      m_eTiling != o.m_eTiling || m_ucSRGB != o.m_ucSRGB || m_ucBitsPerPixel != o.m_ucBitsPerPixel)
    return false;
  for (uint32_t i = 0; i < NUM_COMPS; ++i)
    if (!(m_akComponents[i] == o.m_akComponents[i])) return false;
  return HintsAgree(m_iRendererHint, o.m_iRendererHint);
}

void NiPixelFormat::ConvertFromLegacy(uint32_t format, uint8_t bits, uint32_t red, uint32_t green,
                                      uint32_t blue, uint32_t alpha) {
  m_ucFlags = FLAG_LITTLE_ENDIAN;
  m_ucSRGB = 0;
  m_eTiling = TILE_NONE;
  m_iRendererHint = -1;
  m_uiExtraData = 0;
  m_eFormat = format;
  m_ucBitsPerPixel = bits;
  const NiPixelFormat* standard = nullptr;
  auto masks = [&](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return red == r && green == g && blue == b && alpha == a;
  };
  switch (format) {
    case FORMAT_RGB:
      if (bits == 24 && masks(0xFF, 0xFF00, 0xFF0000, 0)) standard = &RGB24;
      if (bits == 24 && masks(0xFF0000, 0xFF00, 0xFF, 0)) standard = &BGR24;
      if (bits == 16 && masks(0xF800, 0x7E0, 0x1F, 0)) standard = &BGR565;
      break;
    case FORMAT_RGBA:
      if (bits == 32) standard = masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000) ? &BGRA32 : &RGBA32;
      if (bits == 16 && masks(0x1F, 0x3E0, 0x7C00, 0x8000)) standard = &RGBA16;
      if (bits == 16 && masks(0x7C00, 0x3E0, 0x1F, 0x8000)) standard = &BGRA16;
      if (bits == 16 && masks(0xF00, 0xF0, 0xF, 0xF000)) standard = &BGRA4444;
      break;
    case FORMAT_PAL:
      if (bits == 8) standard = &PAL8;
      break;
    case FORMAT_PALALPHA:
      if (bits == 8) standard = &PALA8;
      break;
    case FORMAT_DXT1:
      standard = &DXT1;
      break;
    case FORMAT_DXT3:
      standard = &DXT3;
      break;
    case FORMAT_DXT5:
      standard = &DXT5;
      break;
    case FORMAT_BUMP:
      standard = &BUMP16;
      break;
    case FORMAT_BUMPLUMA:
      standard = &BUMPLUMA32;
      break;
    default:
      break;
  }
  if (standard)
    *this = *standard;
  else
    m_eFormat = FORMAT_UNKNOWN;
}

void NiPixelFormat::LoadBinary(NiStream& stream) {
  const uint32_t version = stream.GetFileVersion();
  if (version < NiStream::GetVersion(10, 3, 0, 3)) {
    uint32_t format = 0, masks[4] = {}, bits = 0, ignored[3] = {};
    stream.LoadValue(format);
    stream.LoadValues(masks, 4);
    stream.LoadValue(bits);
    stream.LoadValues(ignored, 3);
    ConvertFromLegacy(format, uint8_t(bits), masks[0], masks[1], masks[2], masks[3]);
    return;
  }
  const bool newest = version >= NiStream::GetVersion(20, 3, 0, 4);
  stream.LoadValue(m_eFormat);
  stream.LoadValue(m_ucBitsPerPixel);
  stream.LoadValue(m_iRendererHint);
  stream.LoadValue(m_uiExtraData);
  stream.LoadValue(m_ucFlags);
  stream.LoadValue(m_eTiling);
  m_ucSRGB = newest ? uint8_t(stream.LoadBool()) : 0;
  for (Channel& c : m_akComponents) {
    stream.LoadValue(c.component);
    stream.LoadValue(c.representation);
    stream.LoadValue(c.bits);
    if (newest)
      c.isSigned = stream.LoadBool();
    else
      c.isSigned = (c.component >= COMP_OFFSET_U && c.component <= 8) ||
                   c.representation == REP_HALF || c.representation == REP_FLOAT;
  }
}

void NiPixelFormat::SaveBinary(NiStream& stream) const {
  stream.SaveValue(m_eFormat);
  stream.SaveValue(m_ucBitsPerPixel);
  stream.SaveValue(m_iRendererHint);
  stream.SaveValue(m_uiExtraData);
  stream.SaveValue(m_ucFlags);
  stream.SaveValue(m_eTiling);
  stream.SaveBool(m_ucSRGB != 0);
  for (const Channel& c : m_akComponents) {
    stream.SaveValue(c.component);
    stream.SaveValue(c.representation);
    stream.SaveValue(c.bits);
    stream.SaveBool(c.isSigned);
  }
}
