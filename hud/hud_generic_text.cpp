/*
 * Holds a fixed pool of timed text lines. AddText fills the first free slot, Render draws the
 * filled ones and frees those whose time is up, and ClearLine frees one early. An empty first
 * character is what marks a slot as free, so there is no separate flag.
 */
#include "hud/hud_generic_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/core/frame_timer.h"
#include "frontend/font.h"

namespace {
const CColourRGBA kOwnColour{160, 48, 48, 255};
constexpr int kOwnSize = 4;

int32_t NowMs() { return static_cast<int32_t>(CFrameTimer::m_gameTimeMs); }
}  // namespace

void HUDGenericText::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "generic text");
  if (!r) return;
  char h[9], v[9];
  hudrec::Name8(r, 12, h);
  hudrec::Name8(r, 20, v);
  SetAnchors(h, v);
  recordColour = hudrec::Colour(r, 0);
  textPosition = ConvertPoint(hudrec::I16(r, 4), hudrec::I16(r, 6));
  lineSpacing = hudrec::I16(r, 8);
  wrapWidth = hudrec::I16(r, 10);
}

void HUDGenericText::Reset() {
  HUDComponent::Reset();
  for (GenericTextLine& l : lines_) l = GenericTextLine{};
}

int HUDGenericText::AddText(const char16_t* text, float seconds, int style) {
  for (int i = 0; i < kGenericTextLines; ++i) {
    GenericTextLine& l = lines_[i];
    // Since emptiness means free, adding a null or empty text leaves the slot open for the next
    // call.
    if (l.text[0]) continue;
    int n = 0;
    if (text)
      for (; n < kGenericTextUnits - 1 && text[n]; ++n) l.text[n] = text[n];
    l.text[n] = 0;
    // Any float a script passes (huge, NaN) gives an expiry in range.
    const double ms = std::isnan(seconds) ? 0.0 : static_cast<double>(seconds * 1000.0f);
    // At 10000 ms, a time of 2.5 seconds gives 12500.
    const double expiry =
        std::clamp(static_cast<double>(NowMs()) + std::trunc(ms), static_cast<double>(INT32_MIN),
                   static_cast<double>(INT32_MAX));
    l.expiry = static_cast<int32_t>(expiry);
    l.style = style;
    // Only lines in the component's own style return an index. Others return -1 just as a full
    // pool does, so that result alone does not mean the text was dropped.
    return style == -1 ? i : -1;
  }
  return -1;
}

void HUDGenericText::ClearLine(int line) {
  if (line < 0 || line >= kGenericTextLines) return;
  lines_[line].text[0] = 0;
  lines_[line].expiry = 0;
}

void HUDGenericText::Render() {
  for (int i = 0; i < kGenericTextLines; ++i) {
    GenericTextLine& l = lines_[i];
    if (!l.text[0]) continue;
    // Tested before drawing but acted on after it, so even a line with no time left is shown once.
    const bool expired = l.expiry < NowMs();
    if (l.style == -1) {
      CTextFont::SetDefaultStyle();
      CTextFont::SetSize(kOwnSize);
      SetTextColour(kOwnColour);
      ApplyTextJustify(wrapWidth);
      // The row follows the slot, not the number of lines shown: with a spacing of 20, slot 2
      // stays 40 lower even when slots 0 and 1 are empty.
      const float y = textPosition.y + static_cast<float>(i * lineSpacing);
      CTextFont::PrintString(textPosition.x, y, l.text, true);
      if (expired) l.text[0] = 0;
    } else {
      CTextFont::PrintWithCustomStyle(l.style, l.text);
      if (expired) {
        l.text[0] = 0;
        l.style = -1;
      }
    }
  }
  CTextFont::DrawQueuedText();
}
