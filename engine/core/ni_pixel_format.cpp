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
// Shares its representation code with Norm; only the sign flag tells the two apart, and it takes
// part in every comparison.
constexpr Ch SignedNorm(uint32_t component, uint8_t bits) {
  return Ch{component, PF::REP_NORM_INT, bits, true};
}
// PAL8 and PALA8 both use this channel, so their format code is the only thing that separates
// them.
constexpr Ch kIndex{PF::COMP_INDEX, PF::REP_INDEX, 8, false};
// Zero bits, because a block-compressed format has no per-pixel channel. Mask and shift queries
// for it therefore return 0.
constexpr Ch kBlock{PF::COMP_COMPRESSED, PF::REP_COMPRESSED, 0, false};

// Fills in what the standard formats have in common: untiled, little-endian, not sRGB, and hint -1
// so that they compare equal to a matching layout carrying any renderer hint. Channels left out
// stay empty and end the list.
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
// Red takes the lowest five bits here: its mask is 0x1F, green 0x3E0, blue 0x7C00 and alpha
// 0x8000, the same masks ConvertFromLegacy tests for.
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
// The filler channel carries no data but keeps the channel bits adding up to 32, and it counts as
// a component in GetNumComponents.
const NiPixelFormat NiPixelFormat::BUMPLUMA32 =
    Standard(FORMAT_BUMPLUMA, 32, SignedNorm(COMP_OFFSET_U, 8), SignedNorm(COMP_OFFSET_V, 8),
             Norm(COMP_LUMA, 8), Ch{COMP_FILLER, REP_UNKNOWN, 8, false});
const NiPixelFormat NiPixelFormat::DXT1 = Standard(FORMAT_DXT1, 0, kBlock);
const NiPixelFormat NiPixelFormat::DXT3 = Standard(FORMAT_DXT3, 0, kBlock);
const NiPixelFormat NiPixelFormat::DXT5 = Standard(FORMAT_DXT5, 0, kBlock);
const NiPixelFormat NiPixelFormat::ARGB32 =
    Standard(FORMAT_RGBA, 32, Norm(COMP_ALPHA, 8), Norm(COMP_RED, 8), Norm(COMP_GREEN, 8),
             Norm(COMP_BLUE, 8));
const NiPixelFormat NiPixelFormat::BGRX32 =
    Standard(FORMAT_RGB, 32, Norm(COMP_BLUE, 8), Norm(COMP_GREEN, 8), Norm(COMP_RED, 8),
             Ch{COMP_FILLER, REP_UNKNOWN, 8, false});
const NiPixelFormat NiPixelFormat::L8 = Standard(FORMAT_ONE_CHANNEL, 8, Norm(COMP_LUMA, 8));
const NiPixelFormat NiPixelFormat::A8 = Standard(FORMAT_ONE_CHANNEL, 8, Norm(COMP_ALPHA, 8));

namespace {
constexpr Ch Half(uint32_t component) { return Ch{component, PF::REP_HALF, 16, true}; }
constexpr Ch Float(uint32_t component) { return Ch{component, PF::REP_FLOAT, 32, true}; }
// Works on its own copy and clears only the flag. The channel list keeps its order; GetChannelMask
// and GetChannelShift apply the byte order when asked.
constexpr NiPixelFormat BigEndian(NiPixelFormat format) {
  format.SetLittleEndian(false);
  return format;
}
}  // namespace

const NiPixelFormat NiPixelFormat::R16H = Standard(FORMAT_ONE_CHANNEL, 16, Half(COMP_RED));
const NiPixelFormat NiPixelFormat::R32F = Standard(FORMAT_ONE_CHANNEL, 32, Float(COMP_RED));
const NiPixelFormat NiPixelFormat::RG32H =
    Standard(FORMAT_TWO_CHANNEL, 32, Half(COMP_RED), Half(COMP_GREEN));
const NiPixelFormat NiPixelFormat::RG64F =
    Standard(FORMAT_TWO_CHANNEL, 64, Float(COMP_RED), Float(COMP_GREEN));
namespace {
// Kept as constexpr values because BigEndian needs them in a constant expression. A const class
// member such as RGBA64H cannot be read there, and building the _BE formats from it would move
// them to run-time initialisation, whose order across source files is not fixed.
constexpr NiPixelFormat kRgba64H =
    Standard(PF::FORMAT_RGBA, 64, Half(PF::COMP_RED), Half(PF::COMP_GREEN), Half(PF::COMP_BLUE),
             Half(PF::COMP_ALPHA));
constexpr NiPixelFormat kRgba128F =
    Standard(PF::FORMAT_RGBA, 128, Float(PF::COMP_RED), Float(PF::COMP_GREEN), Float(PF::COMP_BLUE),
             Float(PF::COMP_ALPHA));
}  // namespace
const NiPixelFormat NiPixelFormat::RGBA64H = kRgba64H;
const NiPixelFormat NiPixelFormat::RGBA128F = kRgba128F;
const NiPixelFormat NiPixelFormat::RGBA64H_BE = BigEndian(kRgba64H);
const NiPixelFormat NiPixelFormat::RGBA128F_BE = BigEndian(kRgba128F);

// Turns bit masks into a channel list by sorting the colours by mask value, lowest first, and
// counting the set bits of each. With 16 bits, red 0xF800, green 0x7E0, blue 0x1F and no alpha,
// the result is blue 5, green 6, red 5, which equals BGR565.
NiPixelFormat NiPixelFormat::CreateFromMasks(uint8_t bitsPerPixel, uint32_t red, uint32_t green,
                                             uint32_t blue, uint32_t alpha) {
  struct Masked {
    uint32_t mask;
    uint32_t component;
  };
  Masked colours[3] = {{red, COMP_RED}, {green, COMP_GREEN}, {blue, COMP_BLUE}};
  // For masks that do not overlap, ascending value is also ascending bit position, the order the
  // channel list requires. Equal masks keep the order red, green, blue.
  std::stable_sort(colours, colours + 3,
                   [](const Masked& a, const Masked& b) { return a.mask < b.mask; });
  // The explicit empty first channel matters: the default constructor would put a palette index
  // there, and it would remain if all masks were zero.
  NiPixelFormat f(alpha ? FORMAT_RGBA : FORMAT_RGB, bitsPerPixel, TILE_NONE, true, -1, false, {});
  uint32_t n = 0;
  // A zero mask takes no slot, since an absent colour must not leave a gap or a channel without
  // bits in the list.
  for (const Masked& m : colours)
    if (m.mask) f.m_akComponents[n++] = Norm(m.component, uint8_t(std::popcount(m.mask)));
  if (alpha) f.m_akComponents[n++] = Norm(COMP_ALPHA, uint8_t(std::popcount(alpha)));
  return f;
}

// Comes from the default constructor, whose fields are the same as those of PAL8, so the two
// compare equal.
const NiPixelFormat NiPixelFormat::DEFAULT;

namespace {
// One DXGI descriptor written as in the format tables: "R32fs G8i X24t" is
// a list of channels, each a component letter, its bits, a representation
// letter and an optional 's' for signed.
constexpr uint32_t ComponentOf(char c) {
  switch (c) {
    case 'R':
      return PF::COMP_RED;
    case 'G':
      return PF::COMP_GREEN;
    case 'B':
      return PF::COMP_BLUE;
    case 'A':
      return PF::COMP_ALPHA;
    case 'C':
      return PF::COMP_COMPRESSED;
    case 'X':
      return PF::COMP_FILLER;
    case 'D':
      return PF::COMP_DEPTH;
    case 'S':
      return PF::COMP_STENCIL;
    default:
      // These helpers are called only from the consteval Dxgi, so reaching a throw stops the build
      // instead of raising an exception at run time. A mistyped table row cannot compile.
      throw "unknown component";
  }
}

constexpr uint32_t RepresentationOf(char c) {
  switch (c) {
    case 'n':
      return PF::REP_NORM_INT;
    case 'h':
      return PF::REP_HALF;
    case 'f':
      return PF::REP_FLOAT;
    case 'c':
      return PF::REP_COMPRESSED;
    case 't':
      return PF::REP_UNKNOWN;
    case 'i':
      return PF::REP_INT;
    default:
      throw "unknown representation";
  }
}

// Parses one descriptor at compile time. "R32fs" gives component red, 32 bits, float, signed;
// without the trailing s the channel is unsigned. The DXGI value becomes the renderer hint, which
// keeps rows with identical channels apart, such as 28 and 29.
consteval NiPixelFormat Dxgi(int32_t value, uint32_t kind, uint8_t bitsPerPixel, bool sRGB,
                             const char* text) {
  Ch channels[4] = {};
  int n = 0;
  for (const char* p = text; *p;) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    // Checked before the write, so a fifth channel fails the build rather than running past the
    // array.
    if (n == 4) throw "too many channels";
    Ch c{};
    c.component = ComponentOf(*p++);
    uint32_t bits = 0;
    while (*p >= '0' && *p <= '9') bits = bits * 10 + uint32_t(*p++ - '0');
    c.bits = uint8_t(bits);
    // A descriptor that ends after its digits passes the terminating zero here, which matches no
    // case and fails the build.
    c.representation = RepresentationOf(*p++);
    if (*p == 's') {
      c.isSigned = true;
      ++p;
    }
    channels[n++] = c;
  }
  return NiPixelFormat(kind, bitsPerPixel, PF::TILE_NONE, true, value, sRGB, channels[0],
                       channels[1], channels[2], channels[3]);
}

// Rows must stay in ascending order without gaps, because GetStaticDXGIFormat finds value v at
// index v - 1 and never checks the value stored in the row. The second argument is a Format code,
// for example 4 for FORMAT_DXT1.
constexpr NiPixelFormat kDxgiFormats[NiPixelFormat::NUM_DXGI_FORMATS] = {
    Dxgi(1, 1, 128, false, "R32t G32t B32t A32t"),
    Dxgi(2, 1, 128, false, "R32fs G32fs B32fs A32fs"),
    Dxgi(3, 1, 128, false, "R32i G32i B32i A32i"),
    Dxgi(4, 1, 128, false, "R32is G32is B32is A32is"),
    Dxgi(5, 0, 96, false, "R32t G32t B32t"),
    Dxgi(6, 0, 96, false, "R32fs G32fs B32fs"),
    Dxgi(7, 0, 96, false, "R32i G32i B32i"),
    Dxgi(8, 0, 96, false, "R32is G32is B32is"),
    Dxgi(9, 1, 64, false, "R16t G16t B16t A16t"),
    Dxgi(10, 1, 64, false, "R16hs G16hs B16hs A16hs"),
    Dxgi(11, 1, 64, false, "R16n G16n B16n A16n"),
    Dxgi(12, 1, 64, false, "R16i G16i B16i A16i"),
    Dxgi(13, 8, 64, false, "R16ns G16ns B16ns A16ns"),
    Dxgi(14, 1, 64, false, "R16is G16is B16is A16is"),
    Dxgi(15, 0, 64, false, "R32t G32t"),
    Dxgi(16, 0, 64, false, "R32fs G32fs"),
    Dxgi(17, 0, 64, false, "R32i G32i"),
    Dxgi(18, 0, 64, false, "R32is G32is"),
    Dxgi(19, 0, 64, false, "R32t G8t X24t"),
    Dxgi(20, 15, 64, false, "D32fs S8i X24t"),
    Dxgi(21, 0, 64, false, "R32fs X8t X24t"),
    Dxgi(22, 0, 64, false, "X32t G8i X24t"),
    Dxgi(23, 1, 32, false, "R10t G10t B10t A2t"),
    Dxgi(24, 1, 32, false, "R10n G10n B10n A2n"),
    Dxgi(25, 1, 32, false, "R10i G10i B10i A2i"),
    Dxgi(26, 0, 32, false, "R11fs G11fs B10fs"),
    Dxgi(27, 1, 32, false, "R8t G8t B8t A8t"),
    Dxgi(28, 1, 32, false, "R8n G8n B8n A8n"),
    Dxgi(29, 1, 32, true, "R8n G8n B8n A8n"),
    Dxgi(30, 1, 32, false, "R8i G8i B8i A8i"),
    Dxgi(31, 8, 32, false, "R8ns G8ns B8ns A8ns"),
    Dxgi(32, 1, 32, false, "R8is G8is B8is A8is"),
    Dxgi(33, 0, 32, false, "R16t G16t"),
    Dxgi(34, 0, 32, false, "R16hs G16hs"),
    Dxgi(35, 0, 32, false, "R16n G16n"),
    Dxgi(36, 0, 32, false, "R16i G16i"),
    Dxgi(37, 8, 32, false, "R16ns G16ns"),
    Dxgi(38, 0, 32, false, "R16is G16is"),
    Dxgi(39, 0, 32, false, "R32t"),
    Dxgi(40, 15, 32, false, "D32fs"),
    Dxgi(41, 0, 32, false, "R32fs"),
    Dxgi(42, 0, 32, false, "R32i"),
    Dxgi(43, 0, 32, false, "R32is"),
    Dxgi(44, 0, 32, false, "R24t G8t"),
    Dxgi(45, 15, 32, false, "D24n S8i"),
    Dxgi(46, 0, 32, false, "R24n X8t"),
    Dxgi(47, 0, 32, false, "X24t G8i"),
    Dxgi(48, 0, 16, false, "R8t G8t"),
    Dxgi(49, 0, 16, false, "R8n G8n"),
    Dxgi(50, 0, 16, false, "R8i G8i"),
    Dxgi(51, 8, 16, false, "R8ns G8ns"),
    Dxgi(52, 0, 16, false, "R8is G8is"),
    Dxgi(53, 0, 16, false, "R16t"),
    Dxgi(54, 0, 16, false, "R16hs"),
    Dxgi(55, 15, 16, false, "D16n"),
    Dxgi(56, 0, 16, false, "R16n"),
    Dxgi(57, 0, 16, false, "R16i"),
    Dxgi(58, 8, 16, false, "R16ns"),
    Dxgi(59, 0, 16, false, "R16is"),
    Dxgi(60, 0, 8, false, "R8t"),
    Dxgi(61, 0, 8, false, "R8n"),
    Dxgi(62, 0, 8, false, "R8i"),
    Dxgi(63, 8, 8, false, "R8ns"),
    Dxgi(64, 0, 8, false, "R8is"),
    Dxgi(65, 1, 8, false, "A8n"),
    Dxgi(66, 0, 1, false, "R1n"),
    Dxgi(67, 10, 0, false, "C0c"),
    Dxgi(68, 10, 0, false, "C0c"),
    Dxgi(69, 10, 0, false, "C0c"),
    Dxgi(70, 4, 0, false, "C0c"),
    Dxgi(71, 4, 0, false, "C0c"),
    Dxgi(72, 4, 0, true, "C0c"),
    Dxgi(73, 5, 0, false, "C0c"),
    Dxgi(74, 5, 0, false, "C0c"),
    Dxgi(75, 5, 0, true, "C0c"),
    Dxgi(76, 6, 0, false, "C0c"),
    Dxgi(77, 6, 0, false, "C0c"),
    Dxgi(78, 6, 0, true, "C0c"),
    Dxgi(79, 10, 0, false, "C0c"),
    Dxgi(80, 10, 0, false, "C0c"),
    Dxgi(81, 10, 0, false, "C0c"),
    Dxgi(82, 10, 0, false, "C0c"),
    Dxgi(83, 10, 0, false, "C0c"),
    Dxgi(84, 10, 0, false, "C0c"),
    Dxgi(85, 0, 16, false, "B5n G6n R5n"),
    Dxgi(86, 1, 16, false, "B5n G5n R5n A1n"),
    Dxgi(87, 1, 32, false, "B8n G8n R8n A8n"),
    Dxgi(88, 0, 32, false, "B8n G8n R8n X8t"),
};
}  // namespace

const NiPixelFormat* NiPixelFormat::GetStaticDXGIFormat(uint32_t dxgiFormat) {
  // Zero has to be rejected before the subtraction, which would wrap round to a huge index. Value
  // 28 reads row 27. The pointer refers to static data, so the caller must not free it.
  if (dxgiFormat < 1 || dxgiFormat > NUM_DXGI_FORMATS) return nullptr;
  return &kDxgiFormats[dxgiFormat - 1];
}

bool NiPixelFormat::Equals(const NiPixelFormat& a, const NiPixelFormat& b) { return !a.Differs(b); }

// Counts up to the first empty channel. Filler counts too: BGRX32 has four components, RGB24 three
// and DXT1 one.
uint32_t NiPixelFormat::GetNumComponents() const {
  for (uint32_t i = 0; i < NUM_COMPS; ++i)
    if (m_akComponents[i].component == COMP_EMPTY) return i;
  return NUM_COMPS;
}

// On false the output arguments are left untouched, so callers must test the result before using
// them.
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
bool FindChannelBits(const NiPixelFormat& f, uint32_t component, uint32_t& bits, uint32_t& before) {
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

// Builds the mask from the channel's width and position. Blue in DXGI value 24 has 10 bits after
// 20 others, giving 0x3FF << 20 = 0x3FF00000. The result describes only the first 32 bits of a
// pixel.
uint32_t NiPixelFormat::GetChannelMask(uint32_t component) const {
  uint32_t bits = 0, before = 0;
  if (!FindChannelBits(*this, component, bits, before)) return 0;
  // A channel that starts beyond the first 32 bits has no mask, as with blue and alpha in RGBA64H.
  // The check also keeps the shift below in range.
  if (before >= 32) return 0;
  // Computed in 64 bits so that shifting a wide channel loses nothing before the cut to 32. Widths
  // of 32 and more take the constant, as a shift by the full width of the type would be undefined.
  const uint64_t ones = bits >= 32 ? 0xFFFFFFFFu : (uint64_t(1) << bits) - 1;
  const uint32_t mask = uint32_t((ones << before) & 0xFFFFFFFFu);
  if (GetLittleEndian()) return mask;
  // The swap leaves a narrow pixel's bytes at the top of the word, so they are shifted back down.
  // For 16 bits, 0xF800 becomes 0x00F80000 and then 0xF8. The remainder turns the shift into 0 for
  // 32, 64 and 128 bits, where it would otherwise be out of range.
  return __builtin_bswap32(mask) >> ((32u - m_ucBitsPerPixel) % 32u);
}

// A result of 0 is ambiguous: the channel may start at bit 0 or be absent. GetChannelMask or
// FindChannel tells the cases apart.
uint32_t NiPixelFormat::GetChannelShift(uint32_t component) const {
  uint32_t bits = 0, before = 0;
  if (!FindChannelBits(*this, component, bits, before)) return 0;
  if (GetLittleEndian()) return before;
  // In big-endian order the position is counted from the top: the first 8-bit channel of a 32-bit
  // pixel gets 32 - 8 - 0 = 24.
  return m_ucBitsPerPixel - bits - before;
}

namespace {
// Because -1 agrees with everything, equality is not transitive. RGBA32 equals both DXGI 28 and
// DXGI 29, yet those two differ from each other by their hints. Do not use it as the key equality
// of a hash or sorted container.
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

// Unlike Differs, this returns true for equal layouts, ignores byte order and does compare the
// sRGB flag. RGBA64H and RGBA64H_BE match here although they differ there, while RGBA32 does not
// match DXGI 29, which is sRGB.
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
  // Every field except the channels is set first, so an unrecognised format still ends up with
  // defined values and the bit count from the file.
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
      // Any 32-bit RGBA masks other than the blue-first set are taken as RGBA32; the masks are not
      // checked further. The 16-bit layouts below need an exact match.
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
      // Compressed and bump formats are chosen by code alone; bit count and masks are ignored, and
      // the bit count is replaced by the standard format's own.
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

// Picks one of three layouts by file version. The order and width of the reads are the file format
// itself, so a change here must be gated by version and mirrored in SaveBinary.
void NiPixelFormat::LoadBinary(NiStream& stream) {
  const uint32_t version = stream.GetFileVersion();
  if (version < NiStream::GetVersion(10, 3, 0, 3)) {
    uint32_t format = 0, masks[4] = {}, bits = 0, ignored[3] = {};
    stream.LoadValue(format);
    stream.LoadValues(masks, 4);
    stream.LoadValue(bits);
    // These three words are not used but must be consumed, or the next read from the stream would
    // start inside this record.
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
    // Without stored sign flags the sign is inferred: components 5 to 8, which include the bump
    // offsets, and half or full floats are signed, everything else unsigned. This agrees with the
    // SignedNorm, Half and Float channels above.
    if (newest)
      c.isSigned = stream.LoadBool();
    else
      c.isSigned = (c.component >= COMP_OFFSET_U && c.component <= 8) ||
                   c.representation == REP_HALF || c.representation == REP_FLOAT;
  }
}

// Writes the newest layout, with the sRGB and sign flags, whatever version the stream has. All
// four channels are written, empty ones included, because LoadBinary reads a fixed number.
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
