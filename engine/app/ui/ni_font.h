// The engine's bitmap font: glyphs looked up by 16-bit character code, each
// a texel rectangle on one of the font's glyph textures, read from an NFF
// font file (magic "NFF", versions 0 to 3). It measures text in pixels and
// hands out the texture coordinates of single glyphs. Not a scene object.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/ni_class_record.h"
#include "engine/core/ni_ref_object.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_source_texture.h"

class NiBinaryStream;
class NiViewerStringsArray;

class NiFont : public NiRefObject {
 public:
  static NiClassRecord ms_RTTI;
  static constexpr uint32_t kMagic = 0x0046464E;  // "NFF\0"
  static constexpr uint32_t kCurrentVersion = 3;
  static constexpr uint32_t kNameSize = 128;
  static constexpr uint32_t kBuckets = 37;
  // The last error.
  static constexpr uint32_t kErrorOpen = 0x80000001;     // no file, or not an NFF file
  static constexpr uint32_t kErrorVersion = 0x80000002;  // newer than version 3
  // Text directions of the measuring functions.
  enum Direction : uint8_t { kLeftToRight, kRightToLeft, kTopToBottom, kBottomToTop };

  explicit NiFont(NiRenderer* renderer);
  ~NiFont() override;

  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }
  virtual void AddDescriptionStrings(NiViewerStringsArray* strings) const;

  // A font holding the renderer with the file loaded; null on failure.
  static NiFont* Create(NiRenderer* renderer, const char* path);
  bool LoadFromFile(const char* path);
  // The whole file from a stream: header, glyphs and every texture.
  bool ReadFont(NiBinaryStream& stream);
  // Reads the header and glyphs (and, for versions 0-2, the one texture);
  // the version read comes back through the second argument.
  bool LoadFromStream(NiBinaryStream& stream, uint32_t& version);
  // Reads one glyph texture record into the texture array at that index
  // (appended when the index is past the end).
  bool LoadTexture(NiBinaryStream& stream, uint32_t index);

  // The glyph of a code; 0 for a code the font does not hold.
  uint16_t FindGlyph(uint16_t code) const;
  void MeasureChar(char character, float& width, float& height) const;
  void MeasureText(const char* text, float& width, float& height,
                   uint8_t direction = kLeftToRight) const;
  void MeasureWideText(const char16_t* text, float& width, float& height,
                       uint8_t direction = kLeftToRight) const;
  // (left, top, right, bottom) of the glyph in its texture's 0..1 space.
  void GetGlyphTexCoords(uint16_t code, float* rect) const;
  void GetGlyphTexCoords(char character, float* rect) const;

  const char* GetName() const { return m_acName; }
  uint32_t GetHeight() const { return m_uiHeight; }
  uint32_t GetCharHeight() const { return m_uiCharHeight; }
  uint16_t GetFileMetric() const { return m_usFileMetric; }
  uint16_t GetLineHeight() const { return m_usLineHeight; }
  uint32_t GetFlags() const { return m_uiFlags; }
  uint32_t GetTextureCount() const { return m_uiTextureCount; }
  uint32_t GetGlyphCount() const { return m_uiGlyphCount; }
  uint32_t GetNumTextures() const { return uint32_t(m_kTextures.size()); }
  NiSourceTexture* GetTexture(uint32_t i) const {
    return i < m_kTextures.size() ? m_kTextures[i].Get() : nullptr;
  }
  // The glyph's rectangle (left, top, right, bottom) in texels, and its texture.
  const uint16_t* GetGlyphRect(uint16_t glyph) const;
  uint8_t GetGlyphTexture(uint16_t glyph) const;
  uint32_t GetLastError() const { return m_uiLastError; }

 private:
  struct MapEntry {
    uint16_t code;
    uint16_t glyph;
  };
  void InsertGlyph(uint16_t code, uint16_t glyph);
  void Clear();
  bool LoadOldFormat(NiBinaryStream& stream, uint32_t version);
  template <typename Char>
  void Measure(const Char* text, float& width, float& height, uint8_t direction) const;

  NiPointer<NiRenderer> m_spRenderer;
  char m_acName[kNameSize] = {};
  uint32_t m_uiHeight = 0;
  uint32_t m_uiCharHeight = 0;
  uint16_t m_usFileMetric = 0;
  uint16_t m_usLineHeight = 0;
  uint32_t m_uiFlags = 0;
  uint32_t m_uiTextureCount = 0;
  uint32_t m_uiGlyphCount = 0;
  // Newest entry first in each bucket.
  std::vector<MapEntry> m_akBuckets[kBuckets];
  std::vector<uint8_t> m_kGlyphTextures;
  std::vector<uint16_t> m_kGlyphRects;  // four per glyph
  std::vector<NiPointer<NiSourceTexture>> m_kTextures;
  uint32_t m_uiLastError = 0;
};
using NiFontPtr = NiPointer<NiFont>;
