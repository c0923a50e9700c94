// The font-file reader over arbitrary bytes, then the look-ups text drawing
// makes over whatever it accepted.
#include <cstdint>

#include "engine/app/ui/ni_font.h"
#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_init.h"
#include "platform/log.h"

// Reads a font from the input and, once it is accepted, measures text and fetches glyph
// coordinates. The results are not compared with anything. A failure therefore shows only as a
// crash or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    NiInit(nullptr);
    return true;
  }();
  (void)once;
  if (size > 0xFFFFFFFFu) return 0;
  NiMemStream stream(data, static_cast<uint32_t>(size));
  NiFontPtr font = new NiFont(nullptr);
  if (font->ReadFont(stream)) {
    float w = 0, h = 0, rect[4];
    // Byte 0xE9 is negative where char is signed, which tests how characters become glyph indexes.
    font->MeasureText("Hello\n\xE9world", w, h, NiFont::kLeftToRight);
    font->MeasureWideText(u"Wide\ntext", w, h, NiFont::kTopToBottom);
    // Codes 256 to 299 lie beyond any single byte.
    for (uint32_t code = 0; code < 300; ++code) font->GetGlyphTexCoords(uint16_t(code), rect);
    font->MeasureChar('A', w, h);
  }
  plat::ClearLog();
  return 0;
}
