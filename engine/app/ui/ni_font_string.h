// A piece of 8-bit text with the font that lays it out: its extent line by
// line and, in the screen form, one textured rectangle per glyph drawn in
// screen pixels. The UI label is its user.
#pragma once
#include <cstdint>

#include "engine/app/ui/ni_font.h"
#include "engine/core/ni_class_record.h"
#include "engine/core/ni_ref_object.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_screen_texture.h"

class NiFontString : public NiRefObject {
 public:
  static NiClassRecord ms_RTTI;
  enum : uint32_t { COLORED = 1, CENTERED = 2 };
  static constexpr uint32_t kKeepFlags = 0xFFFFFFFF;
  // Lines of a text of several lines are measured through one shared buffer
  // of this many characters; the rest of a longer line is not measured.
  static constexpr uint32_t kLineBufferSize = 1024;

  NiFontString(NiFont* font, uint32_t flags, uint32_t capacity, const char* text,
               const NiColorA& color, uint8_t direction);
  ~NiFontString() override;
  NiFontString(const NiFontString&) = delete;
  NiFontString& operator=(const NiFontString&) = delete;

  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }

  void SetText(const char* text, uint32_t flags = kKeepFlags);
  void GetExtent(float& width, float& height) const {
    width = m_fStringWidth;
    height = m_fStringHeight;
  }

  NiFont* GetFont() const { return m_spFont; }
  uint32_t GetFlags() const { return m_uiFlags; }
  uint32_t GetCapacity() const { return m_uiMaxStringLen; }
  // Characters including the terminating zero.
  uint32_t GetLength() const { return m_uiStringLen; }
  const char* GetText() const { return m_pcString; }
  const char16_t* GetWideText() const { return m_pkUnicodeString; }
  const NiColorA& GetColor() const { return m_kColor; }
  uint8_t GetDirection() const { return m_ucDirection; }
  uint32_t GetLineCount() const { return m_uiNumLines; }
  float GetLineWidth(uint32_t line) const {
    return line < m_uiNumLines && m_pfLineWidths ? m_pfLineWidths[line] : 0.0f;
  }
  bool IsModified() const { return m_bModified; }

 protected:
  void ComputeExtent();

  NiFontPtr m_spFont;
  uint32_t m_uiFlags = 0;
  uint32_t m_uiMaxStringLen = 0;
  uint32_t m_uiStringLen = 0;
  char16_t* m_pkUnicodeString = nullptr;
  char* m_pcString = nullptr;
  NiColorA m_kColor{1.0f, 1.0f, 1.0f, 1.0f};
  uint8_t m_ucDirection = 0;
  uint32_t m_uiNumLines = 0;
  float* m_pfLineWidths = nullptr;
  uint32_t m_uiLineWidthCapacity = 0;
  float m_fStringWidth = 0.0f, m_fStringHeight = 0.0f;
  bool m_bModified = false;
};
using NiFontStringPtr = NiPointer<NiFontString>;

class NiScreenFontString : public NiFontString {
 public:
  NiScreenFontString(NiFont* font, uint32_t flags, uint32_t capacity, const char* text,
                     const NiColorA& color, int32_t x, int32_t y);
  ~NiScreenFontString() override;

  void SetPosition(int32_t x, int32_t y);
  int32_t GetX() const { return m_iX; }
  int32_t GetY() const { return m_iY; }
  void Draw(NiRenderer* renderer);
  NiScreenTexture* GetScreenTexture() const { return m_spScreenTexture; }
  // How many times the glyph rectangles were written (a test reads it).
  uint32_t GetFillCount() const { return m_uiFillCount; }

 private:
  void CreateScreenTexture();
  void FillScreenTexture();

  int32_t m_iX = 0, m_iY = 0;
  uint8_t m_aucUnused[16] = {};
  NiScreenTexturePtr m_spScreenTexture;
  uint32_t m_uiFillCount = 0;
};
using NiScreenFontStringPtr = NiPointer<NiScreenFontString>;
