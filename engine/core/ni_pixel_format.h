#pragma once
// How one pixel is laid out: a format code, bits per pixel and up to four
// channels in memory order from the least significant bits. Copied by value.
#include <cstdint>

class NiStream;

// One channel of a pixel: what it holds, how, and in how many bits. A new
// channel is the empty one that ends the list.
struct NiPixelChannel {
  uint32_t component = 19;
  uint32_t representation = 5;
  uint8_t bits = 0;
  bool isSigned = false;
  bool operator==(const NiPixelChannel& o) const = default;
};

class NiPixelFormat {
 public:
  enum Format : uint32_t {
    FORMAT_RGB = 0,
    FORMAT_RGBA = 1,
    FORMAT_PAL = 2,
    FORMAT_PALALPHA = 3,
    FORMAT_DXT1 = 4,
    FORMAT_DXT3 = 5,
    FORMAT_DXT5 = 6,
    FORMAT_BUMP = 8,
    FORMAT_BUMPLUMA = 9,
    FORMAT_RENDERERSPECIFIC = 10,
    FORMAT_ONE_CHANNEL = 11,
    FORMAT_TWO_CHANNEL = 12,
    FORMAT_DEPTH_STENCIL = 15,
    FORMAT_UNKNOWN = 16,
  };
  enum Component : uint32_t {
    COMP_RED = 0,
    COMP_GREEN = 1,
    COMP_BLUE = 2,
    COMP_ALPHA = 3,
    COMP_COMPRESSED = 4,
    COMP_OFFSET_U = 5,
    COMP_OFFSET_V = 6,
    COMP_LUMA = 9,
    COMP_FILLER = 14,
    COMP_INDEX = 16,
    COMP_DEPTH = 17,
    COMP_STENCIL = 18,
    COMP_EMPTY = 19,
  };
  enum Representation : uint32_t {
    REP_NORM_INT = 0,
    REP_HALF = 1,
    REP_FLOAT = 2,
    REP_INDEX = 3,
    REP_COMPRESSED = 4,
    REP_UNKNOWN = 5,
    REP_INT = 6,
  };
  enum Flags : uint8_t { FLAG_LITTLE_ENDIAN = 1 };
  enum Tiling : uint32_t { TILE_NONE = 0 };
  static constexpr uint32_t NUM_COMPS = 4;

  using Channel = NiPixelChannel;

  // Constant-initialised, so the standard formats are usable from program start.
  constexpr NiPixelFormat() : m_akComponents{{COMP_INDEX, REP_INDEX, 8, false}, {}, {}, {}} {}
  constexpr NiPixelFormat(uint32_t format, uint8_t bitsPerPixel, uint32_t tiling, bool littleEndian,
                          int32_t rendererHint, bool sRGB, Channel c0, Channel c1 = {},
                          Channel c2 = {}, Channel c3 = {})
      : m_ucFlags(littleEndian ? FLAG_LITTLE_ENDIAN : 0),
        m_ucBitsPerPixel(bitsPerPixel),
        m_ucSRGB(sRGB ? 1 : 0),
        m_eFormat(format),
        m_eTiling(tiling),
        m_iRendererHint(rendererHint),
        m_akComponents{c0, c1, c2, c3} {}

  static NiPixelFormat CreateFromMasks(uint8_t bitsPerPixel, uint32_t red, uint32_t green,
                                       uint32_t blue, uint32_t alpha);

  uint32_t GetFormat() const { return m_eFormat; }
  uint8_t GetBitsPerPixel() const { return m_ucBitsPerPixel; }
  uint8_t GetFlags() const { return m_ucFlags; }
  bool GetLittleEndian() const { return (m_ucFlags & FLAG_LITTLE_ENDIAN) != 0; }
  constexpr void SetLittleEndian(bool on) {
    m_ucFlags = uint8_t(on ? (m_ucFlags | FLAG_LITTLE_ENDIAN) : (m_ucFlags & ~FLAG_LITTLE_ENDIAN));
  }
  bool GetSRGB() const { return m_ucSRGB != 0; }
  uint32_t GetTiling() const { return m_eTiling; }
  int32_t GetRendererHint() const { return m_iRendererHint; }
  uint32_t GetExtraData() const { return m_uiExtraData; }
  // Renderers keep their own number for a format here (a table slot).
  void SetExtraData(uint32_t value) { m_uiExtraData = value; }
  // Kind 2 (palettized) or 3 (palettized with alpha).
  bool IsPalettized() const { return m_eFormat == FORMAT_PAL || m_eFormat == FORMAT_PALALPHA; }
  // The bits of the first channel holding that component; 0 when none does.
  uint8_t FindChannel(uint32_t component) const {
    for (const Channel& c : m_akComponents)
      if (c.component == component) return c.bits;
    return 0;
  }
  const Channel& GetChannel(uint32_t i) const { return m_akComponents[i < NUM_COMPS ? i : 0]; }
  bool IsBlockCompressed() const {
    return m_eFormat == FORMAT_DXT1 || m_eFormat == FORMAT_DXT3 || m_eFormat == FORMAT_DXT5;
  }

  uint32_t GetNumComponents() const;
  bool GetComponent(uint32_t index, uint32_t& component, uint32_t& representation, uint8_t& bits,
                    bool& isSigned) const;
  // Where a component sits in a pixel word: 0 when no channel holds it.
  uint32_t GetChannelMask(uint32_t component) const;
  uint32_t GetChannelShift(uint32_t component) const;
  bool Differs(const NiPixelFormat& other) const;
  bool Matches(const NiPixelFormat& other) const;
  // The converters' test: the same fields as Differs (the sRGB flag and the
  // extra word are not looked at; a renderer hint of -1 matches any).
  static bool Equals(const NiPixelFormat& a, const NiPixelFormat& b);
  bool operator==(const NiPixelFormat& other) const { return !Differs(other); }
  bool operator!=(const NiPixelFormat& other) const { return Differs(other); }

  // The record from a file: the newest layout, the one of 10.3.0.3 and
  // later files without the sign flags, or the older mask form.
  void LoadBinary(NiStream& stream);
  void SaveBinary(NiStream& stream) const;
  // The older mask form: copies the standard format the masks name, or keeps
  // the channels and marks the format unrecognised.
  void ConvertFromLegacy(uint32_t format, uint8_t bitsPerPixel, uint32_t red, uint32_t green,
                         uint32_t blue, uint32_t alpha);

  // The standard formats, valid from program start.
  static const NiPixelFormat PAL8;
  static const NiPixelFormat PALA8;
  static const NiPixelFormat RGBA32;
  static const NiPixelFormat BGRA32;
  static const NiPixelFormat RGB24;
  static const NiPixelFormat BGR24;
  static const NiPixelFormat RGBA16;  // 5-5-5-1
  static const NiPixelFormat BGRA16;  // 5-5-5-1
  static const NiPixelFormat BGR565;
  static const NiPixelFormat BGRA4444;
  static const NiPixelFormat BUMP16;
  static const NiPixelFormat BUMPLUMA32;
  static const NiPixelFormat DXT1;
  static const NiPixelFormat DXT3;
  static const NiPixelFormat DXT5;
  // Four 8-bit channels alpha first; blue, green and red with a padding byte.
  static const NiPixelFormat ARGB32;
  static const NiPixelFormat BGRX32;
  static const NiPixelFormat L8;
  static const NiPixelFormat A8;
  // Floating-point layouts: half (H) or full (F) floats, and the two
  // four-channel ones in big-endian order.
  static const NiPixelFormat R16H;
  static const NiPixelFormat R32F;
  static const NiPixelFormat RG32H;
  static const NiPixelFormat RG64F;
  static const NiPixelFormat RGBA64H;
  static const NiPixelFormat RGBA128F;
  static const NiPixelFormat RGBA64H_BE;
  static const NiPixelFormat RGBA128F_BE;
  // The default record (8-bit palette index) as one shared object.
  static const NiPixelFormat DEFAULT;

  // The descriptor of a DXGI format value 1-88, null for any other value.
  static const NiPixelFormat* GetStaticDXGIFormat(uint32_t dxgiFormat);
  static constexpr uint32_t NUM_DXGI_FORMATS = 88;

 private:
  uint8_t m_ucFlags = FLAG_LITTLE_ENDIAN;
  uint8_t m_ucBitsPerPixel = 8;
  uint8_t m_ucSRGB = 0;
  uint32_t m_eFormat = FORMAT_PAL;
  uint32_t m_eTiling = TILE_NONE;
  int32_t m_iRendererHint = -1;
  uint32_t m_uiExtraData = 0;
  Channel m_akComponents[NUM_COMPS];
};
