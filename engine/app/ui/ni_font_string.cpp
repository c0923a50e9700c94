/*
 * Keeps a piece of text in two parallel copies, narrow for drawing glyph by glyph and wide for
 * measuring, and turns it into textured screen rectangles. SetText stores both copies, then
 * ComputeExtent derives the line count, line widths and overall size; centring relies on the first
 * two. Changing the text or position marks the string as modified, and Draw rewrites the
 * rectangles when it next runs, so several changes between two draws cost one fill. The line
 * buffer used for measuring is shared by all strings.
 */
#include "engine/app/ui/ni_font_string.h"

#include <cstring>

#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/dx9/ni_dx9_renderer.h"

NiClassRecord NiFontString::ms_RTTI("NiFontString", nullptr);

namespace {
// Shared by every string: strings are measured on one thread at a time.
char16_t g_lineBuffer[NiFontString::kLineBufferSize];

// Sign-extends the byte, so codes from 0x80 up land at the top of the 16-bit range: 0xE9 becomes
// 0xFFE9.
char16_t Widen(char c) { return char16_t(int16_t(int8_t(c))); }
}  // namespace

NiFontString::NiFontString(NiFont* font, uint32_t flags, uint32_t capacity, const char* text,
                           const NiColorA& color, uint8_t direction)
    : m_spFont(font), m_uiMaxStringLen(capacity), m_kColor(color), m_ucDirection(direction) {
  SetText(text, flags);
}

NiFontString::~NiFontString() {
  delete[] m_pkUnicodeString;
  delete[] m_pcString;
  delete[] m_pfLineWidths;
}

// The stored length counts the terminator, so "abc" has length 4, while null text on a fresh
// string has length 0. Flags are taken over even when the text is null or unchanged.
void NiFontString::SetText(const char* text, uint32_t flags) {
  if (flags != kKeepFlags) m_uiFlags = flags;
  const uint32_t length = text ? uint32_t(std::strlen(text)) + 1 : m_uiStringLen;
  if (m_pcString) {
    // A string that holds text keeps it when given none.
    if (!text || std::strcmp(text, m_pcString) == 0) return;
    // The buffers are reused only while the length stays below the capacity. Otherwise they are
    // replaced with one spare character, so a later text of the same length fits: length 4 gives
    // capacity 5.
    if (length < m_uiMaxStringLen) {
      std::memcpy(m_pcString, text, length);
      uint32_t i = 0;
      for (; i < m_uiMaxStringLen - 1 && text[i]; ++i) m_pkUnicodeString[i] = Widen(text[i]);
      m_pkUnicodeString[i] = 0;
      m_uiStringLen = length;
      m_bModified = true;
      ComputeExtent();
      return;
    }
    delete[] m_pkUnicodeString;
    delete[] m_pcString;
    delete[] m_pfLineWidths;
    m_pkUnicodeString = nullptr;
    m_pcString = nullptr;
    m_pfLineWidths = nullptr;
    // Reset together with the array; with the old capacity left in place ComputeExtent could skip
    // allocating and write through a null pointer.
    m_uiLineWidthCapacity = 0;
    m_uiMaxStringLen = length + 1;
  }
  m_uiStringLen = length;
  if (m_uiMaxStringLen < length) m_uiMaxStringLen = length;
  // Room for the end of text even when nothing was given.
  if (m_uiMaxStringLen == 0) m_uiMaxStringLen = 1;
  m_pcString = new char[m_uiMaxStringLen]();
  m_pkUnicodeString = new char16_t[m_uiMaxStringLen]();
  if (text) {
    std::memcpy(m_pcString, text, length);
    uint32_t i = 0;
    for (; i < m_uiMaxStringLen - 1 && text[i]; ++i) m_pkUnicodeString[i] = Widen(text[i]);
    m_pkUnicodeString[i] = 0;
  }
  m_bModified = true;
  ComputeExtent();
}

// Counts one line more than there are line feeds, so "a\nb\n" has three lines, the last one empty
// but still adding its height.
void NiFontString::ComputeExtent() {
  if (!m_pkUnicodeString) return;
  uint32_t lines = 1;
  for (const char16_t* p = m_pkUnicodeString; *p; ++p)
    if (*p == 10) ++lines;
  m_uiNumLines = lines;
  // The width array only grows within one set of buffers; entries past the line count are stale,
  // and GetLineWidth does not return them.
  if (lines > m_uiLineWidthCapacity) {
    delete[] m_pfLineWidths;
    m_pfLineWidths = new float[lines]();
    m_uiLineWidthCapacity = lines;
  }
  if (!m_spFont) {
    m_fStringWidth = m_fStringHeight = 0.0f;
    for (uint32_t i = 0; i < lines; ++i) m_pfLineWidths[i] = 0.0f;
    return;
  }
  // A single line is measured in place, so the limit of the line buffer does not apply to it.
  if (lines == 1) {
    m_spFont->MeasureWideText(m_pkUnicodeString, m_fStringWidth, m_fStringHeight, m_ucDirection);
    m_pfLineWidths[0] = m_fStringWidth;
    return;
  }
  m_fStringWidth = m_fStringHeight = 0.0f;
  uint32_t line = 0, used = 0;
  for (char16_t* p = m_pkUnicodeString;; ++p) {
    // In a text of several lines a carriage return is measured as a space; only the wide copy
    // changes.
    if (*p == 13) *p = u' ';
    if (*p != 10 && *p != 0) {
      if (used < kLineBufferSize - 1) g_lineBuffer[used++] = *p;
      continue;
    }
    // The cap at 1023 characters leaves room for this zero.
    g_lineBuffer[used] = 0;
    float w = 0.0f, h = 0.0f;
    m_spFont->MeasureWideText(g_lineBuffer, w, h, m_ucDirection);
    if (line < lines) m_pfLineWidths[line++] = w;
    if (w > m_fStringWidth) m_fStringWidth = w;
    m_fStringHeight += float(m_spFont->GetCharHeight());
    used = 0;
    if (*p == 0) break;
  }
}

NiScreenFontString::NiScreenFontString(NiFont* font, uint32_t flags, uint32_t capacity,
                                       const char* text, const NiColorA& color, int32_t x,
                                       int32_t y)
    : NiFontString(font, flags, capacity, text, color, 0) {
  SetPosition(x, y);
  CreateScreenTexture();
}

NiScreenFontString::~NiScreenFontString() { m_spScreenTexture = nullptr; }

void NiScreenFontString::SetPosition(int32_t x, int32_t y) {
  if (x == m_iX && y == m_iY) return;
  m_iX = x;
  m_iY = y;
  m_bModified = true;
}

void NiScreenFontString::CreateScreenTexture() {
  m_spScreenTexture = nullptr;
  // Null text leaves length 0 and no texture; empty text has length 1 and gets one. Draw tries
  // again later.
  if (m_uiStringLen == 0) return;
  auto* texturing = new NiTexturingProperty;
  auto* base = new NiTexturingProperty::Map;
  base->SetTexture(m_spFont ? m_spFont->GetTexture(0) : nullptr);
  texturing->SetBaseMap(base);
  texturing->SetApplyMode(NiTexturingProperty::APPLY_MODULATE);
  m_spScreenTexture = new NiScreenTexture(texturing);
  FillScreenTexture();
}

// The pen moves right by each glyph's texel width and goes back to the start of the next line at a
// line feed.
void NiScreenFontString::FillScreenTexture() {
  NiScreenTexture* texture = m_spScreenTexture;
  if (!texture) return;
  ++m_uiFillCount;
  texture->RemoveAllScreenRects();
  const NiColorA color = (m_uiFlags & COLORED) ? m_kColor : NiColorA{1.0f, 1.0f, 1.0f, 1.0f};
  const int16_t lineHeight = int16_t(m_spFont ? m_spFont->GetLineHeight() : 0);
  const bool centred = (m_uiFlags & CENTERED) != 0;
  auto lineStart = [&](uint32_t line) {
    return centred ? int16_t(m_iX - int32_t(GetLineWidth(line)) / 2) : int16_t(m_iX);
  };
  int16_t penX = lineStart(0);
  int16_t penY = int16_t(m_iY);
  // The block is centred on y: three lines of 16 at y 100 start at 100 - 48 / 2 = 76.
  if (centred) penY = int16_t(m_iY - int32_t(uint32_t(uint16_t(lineHeight)) * m_uiNumLines / 2));
  const NiSourceTexture* first = m_spFont ? m_spFont->GetTexture(0) : nullptr;
  const float wt = first ? float(first->GetWidth()) : 0.0f;
  const float ht = first ? float(first->GetHeight()) : 0.0f;
  uint32_t line = 0;
  for (uint32_t i = 0; i < m_uiStringLen && m_pcString[i]; ++i) {
    const char c = m_pcString[i];
    if (c == '\n') {
      penY = int16_t(penY + lineHeight);
      penX = lineStart(++line);
      continue;
    }
    float r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (m_spFont) m_spFont->GetGlyphTexCoords(c, r);
    // From 0..1 back to texels: on a texture 256 wide, 0.25 to 0.3125 gives left 64 and width 16.
    // The same width advances the pen.
    const uint16_t w = uint16_t(int32_t((r[2] - r[0]) * wt));
    const uint16_t texLeft = uint16_t(int32_t(r[0] * wt));
    const uint16_t texTop = uint16_t(int32_t(r[1] * ht));
    texture->AddNewScreenRect(penY, penX, w, uint16_t(lineHeight), texTop, texLeft, color);
    penX = int16_t(penX + w);
  }
  texture->MarkAsChanged(NiScreenTexture::EVERYTHING_MASK);
  m_bModified = false;
}

void NiScreenFontString::Draw(NiRenderer* renderer) {
  if (!m_spScreenTexture)
    CreateScreenTexture();
  else if (m_bModified)
    FillScreenTexture();
  // Screen textures are drawn by either device renderer; others draw none.
  if (!m_spScreenTexture) return;
  if (auto* device = dynamic_cast<NiDX9Renderer*>(renderer))
    device->Do_RenderScreenTexture(m_spScreenTexture);
  else if (auto* second = dynamic_cast<NiD3D10Renderer*>(renderer))
    second->Do_RenderScreenTexture(m_spScreenTexture);
}
