// The biology lesson's screen: the animal, the stage's pictures, progress and
// timer, the tool tray, pins, cut lines, the petri dish, the items, the
// caption, the cursor and the dialog. Drawing also counts the stage's clock.
#include <cmath>
#include <cstdio>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "engine/core/ni_texture.h"
#include "frontend/font.h"
#include "minigames/classes/class_biology.h"
#include "minigames/framework/minigame_draw.h"
#include "render/draw_2d.h"

namespace {
const CColourRGBA kPlain{215, 215, 215, 255};
const CColourRGBA kMarked{235, 200, 16, 200};
const CColourRGBA kCursor{255, 192, 0, 255};
const CColourRGBA kText{235, 235, 235, 255};
const CColourRGBA kCutBand{16, 128, 16, 255};

// The result is in screen pixels, while the points kept by the lesson are offsets from the anchor,
// so x and y may be negative, as in the tool tray.
BioPoint Screen(const BioPoint& p) {
  float at[2];
  AnchoredScreenPos(at, p.x, p.y, 1, 1);
  return BioPoint{at[0], at[1]};
}

// A texture centred on a point, `w` by `h` virtual units before the screen factors.
// The width takes the horizontal screen factor; the height the vertical one only when asked.
void Box(NiTexture* t, const BioPoint& at, float w, float h, const CColourRGBA& colour,
         bool scaleHeight = false) {
  if (!t) return;
  const BioPoint c = Screen(at);
  const float hw = w * 0.5f * MGScaleX(), hh = h * 0.5f * (scaleHeight ? MGScaleY() : 1.0f);
  MGTextureBox(c.x - hw, c.y - hh, c.x + hw, c.y + hh, t, colour);
}
// The null test comes before Box's own because the texture's size is read here. Sizes are cut to
// whole units: a texture 65 wide at scale 0.75 gives 48, not 48.75.
void AtSize(NiTexture* t, const BioPoint& at, float scale, const CColourRGBA& colour) {
  if (!t) return;
  Box(t, at, std::trunc(float(t->GetWidth()) * scale), std::trunc(float(t->GetHeight()) * scale),
      colour);
}

// Font state is shared, so each caption sets up its whole style, starting from the default so that
// the later settings are not undone. A caption with numbers needs them pushed before this call.
void Caption(float x, float y, const char* key, int size, int shadow, const CColourRGBA& c) {
  CTextFont::SetDefaultStyle();
  CTextFont::SetFont(0);
  CTextFont::SetSize(size);
  CTextFont::SetJustify(2);
  CTextFont::SetShadow(int16_t(shadow), CTextFont::State().shadowColour);
  const BioPoint at = Screen(BioPoint{x, y});
  MGPrintKey(at.x, at.y, key, c);
}
}  // namespace

void ClassBiology::DrawCutLines() {
  for (int32_t l = 0; l < lineCount && l < kBioMaxLines; ++l) {
    if (lineDone[l]) continue;
    // A count out of range is clamped to the row of dots, so the loop can't index outside the
    // arrays.
    const int32_t n = dotCount[l] < 0 ? 0 : (dotCount[l] > kBioMaxDots ? kBioMaxDots : dotCount[l]);
    for (int32_t d = 0; d < n; ++d) {
      // A line of kind 1 is closed: with four dots, dot 3 joins back to dot 0. On other kinds the
      // last dot gets -1 and starts no segment.
      const int32_t next = d + 1 < n ? d + 1 : (lineKind[l] == 1 ? 0 : -1);
      if (next >= 0 && segmentCut[l][d]) {
        const BioPoint a = Screen(dots[l][d]), b = Screen(dots[l][next]);
        DrawThickLine(a.x, a.y, b.x, b.y, 1.7f, kCutBand);
      }
      // A dot's marker goes away once it is reached, and segmentCut is indexed by the dot where
      // the segment starts.
      if (!reached[l][d]) AtSize(CommonTexture(10), dots[l][d], 1.0f, kMarked);
    }
  }
}

// Paints from back to front, so the order of the blocks decides what covers what. It also advances
// stageClock, so it should run once per frame, and that clock stands still while the HUD is off.
void ClassBiology::Render() {
  if (!hudEnabled) return;
  // Japanese letters sit at their own width on this screen.
  struct JapaneseWidth {
    bool japanese = CPreferences::s_record.textLanguage == kLanguageJapanese;
    // Read as a member initializer, before the constructor body changes the factor, so the
    // destructor puts back the earlier width when Render returns.
    float kept = CTextFont::GetJapaneseWidthFactor();
    JapaneseWidth() {
      if (japanese) CTextFont::SetJapaneseWidthFactor(1.0f);
    }
    ~JapaneseWidth() {
      if (japanese) CTextFont::SetJapaneseWidthFactor(kept);
    }
  } width;
  // The animal under everything.
  {
    const float hw = 426.5f * MGScaleX();
    if (NiTexture* t = AnimalTexture(background))
      MGTextureBox(320.0f - hw, 0.0f, 320.0f + hw, 480.0f, t, kPlain);
    else
      MGFillBox(320.0f - hw, 0.0f, 320.0f + hw, 480.0f, kPlain);
  }
  for (int32_t i = 0; i < spriteCount && i < kBioMaxSprites; ++i)
    if (spriteVisible[i])
      AtSize(AnimalTexture(spriteTexture[i]), spritePosition[i], spriteScale[i], kPlain);
  CTextFont::PushNumberParam(float(ProgressPercent()));
  Caption(240.0f, -190.0f, "MGBI_SCORE", 3, 2, kText);
  const float clock = timeLeft > 0.0f ? timeLeft : 0.0f;
  // Minutes are pushed before seconds: 125.7 seconds left gives 2 and 5. Time below zero was
  // clamped above and shows as 0 and 0.
  CTextFont::PushNumberParam(std::trunc(clock / 60.0f));
  CTextFont::PushNumberParam(float(int32_t(clock) % 60));
  Caption(-180.0f, -190.0f, "MGBI_TIME", 3, 2, timerColour);
  CTextFont::DrawQueuedText();
  // The tray.
  constexpr struct {
    int32_t tool, icon;
    BioPoint at;
  } kIcons[4] = {{kBioMagnifier, 6, {-220.0f, -100.0f}},
                 {kBioPin, 7, {-220.0f, -33.0f}},
                 {kBioScalpel, 9, {-220.0f, 33.0f}},
                 {kBioForceps, 8, {-220.0f, 100.0f}}};
  for (const auto& icon : kIcons) {
    NiTexture* t = CommonTexture(icon.icon);
    if (t)
      Box(t, icon.at, float(t->GetWidth()), float(t->GetHeight()),
          icon.tool == tool ? kMarked : kPlain, true);
  }
  for (int32_t i = 0; i < pinTargetCount && i < kBioMaxTargets; ++i)
    AtSize(CommonTexture(pinned[i] ? 5 : 13), pinTargets[i], 1.0f, pinned[i] ? kPlain : kMarked);
  DrawCutLines();
  AtSize(CommonTexture(14), dishPosition, 1.0f, kPlain);
  if (dishFilled) AtSize(AnimalTexture(dishFillTexture), dishPosition, dishFillScale, kPlain);
  for (int32_t i = 0; i < itemCount && i < kBioMaxItems; ++i) {
    if (removed[i]) continue;
    // With empty hands each item still in place shows its grab point. Once something is held those
    // markers vanish, and just a held item of the carried kind is drawn, at the cursor.
    if (!holding) {
      AtSize(CommonTexture(13), grabPoint[i], 1.0f, kMarked);
    } else if (held[i] && pullDirection[i] == kBioCarried) {
      const int32_t rest = itemSprites[0][0];
      // The size follows the first sprite of item 0, whichever item is carried; an index out of
      // range falls back to 1.
      const float scale = rest >= 0 && rest < kBioMaxSprites ? spriteScale[rest] : 1.0f;
      AtSize(AnimalTexture(dishSprite[i]), cursor, 1.2f * scale, kPlain);
    }
  }
  stageClock += CFrameTimer::m_timeStep;
  // The count is in units of m_timeStep, and the caption shows once it has passed 25.
  if (stageClock > 25.0f) {
    char key[32];
    std::snprintf(key, sizeof key, BioCaptionFormat(animal), stage);
    Caption(0.0f, 182.0f, key, 1, 1, kText);
    // The earlier flush has already run, so this caption needs its own.
    CTextFont::DrawQueuedText();
  }
  AtSize(CommonTexture(heldSprite), cursor, 0.75f, kCursor);
  if (dialog.open) dialog.Render();
}
