/*
 * Recognises marked text, limits the vertical glyph scale and shifts font style metrics by
 * language. The functions share no state; the style correction edits the caller's struct in place.
 */
#include "story/tracks/text_measure.h"

namespace {
constexpr int32_t kFrench = 1;
constexpr int32_t kGerman = 2;
constexpr int32_t kSpanish = 4;
}  // namespace

bool IsUtf8Text(const char16_t* text) { return text && text[0] == 0xFFFF; }

float ClampTextScaleY(float scale, float screenFactorY) {
  // With a factor of 2 the limits are 1.2 and 1.6, so a scale of 1 becomes 1.2.
  const float low = 0.6f * screenFactorY;
  const float high = 0.8f * screenFactorY;
  if (low > scale) return low;
  if (high < scale) return high;
  return scale;
}

void AdjustFontStyleForLanguage(FontStyleMetrics* style, int32_t language, int32_t secondLanguage) {
  if (!style) return;
  // French is matched on the second language and returns early, so a tutorial style never gets
  // both this 15 and the 20 below.
  if (secondLanguage == kFrench && style->index == kFontStyleTutorial) {
    style->lineWidthNormal += 15.0f;
    style->lineWidthWidescreen += 15.0f;
    return;
  }
  if (language != kGerman && language != kSpanish) return;
  switch (style->index) {
    case kFontStyleTutorial:
      style->lineWidthNormal += 20.0f;
      style->lineWidthWidescreen += 20.0f;
      style->y -= 25.0f;
      break;
    case kFontStyleHelp:
      style->lineWidthNormal += 60.0f;
      style->lineWidthWidescreen += 60.0f;
      style->y -= 10.0f;
      break;
    case kFontStyleMissionTitle:
      style->y -= 40.0f;
      break;
    case kFontStyleHelpR:
      style->y -= 10.0f;
      break;
    default:
      break;
  }
}
