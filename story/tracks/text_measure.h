#pragma once
// Small helpers the text code calls while it expands, sizes and lays out
// text: the mark of a UTF-8 text, the vertical glyph scale's limits and the
// per-language correction of the named font styles.
#include <cstdint>

// A text whose first unit is 0xFFFF carries UTF-8 bytes after it.
bool IsUtf8Text(const char16_t* text);

// The scale limited to [0.6 f, 0.8 f], f the vertical screen factor; the
// bounds are worked out in single precision on every call, and NaN passes.
float ClampTextScaleY(float scale, float screenFactorY);

// The named styles' index numbers.
enum FontStyleIndex : int32_t {
  kFontStyleSubtitleSmall = 0,
  kFontStyleSubtitleLarge = 1,
  kFontStyleTutorial = 2,
  kFontStyleHelp = 3,
  kFontStyleMissionTitle = 4,
  kFontStyleAmbient = 5,
  kFontStyleHelpR = 6,
  kFontStyleHelpC = 7,
};

struct FontStyleMetrics {
  int32_t index = -1;  // -1 a custom style
  float y = 0.0f;
  float lineWidthNormal = 0.0f;
  float lineWidthWidescreen = 0.0f;
};

// Widens and raises some styles for French, German and Spanish. Not
// idempotent: a freshly read style takes it once.
void AdjustFontStyleForLanguage(FontStyleMetrics* style, int32_t language, int32_t secondLanguage);
