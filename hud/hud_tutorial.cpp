/*
 * Shows one hint text in a tinted box, either until it is replaced or for a set time, and picks
 * random hint keys. ShowMessage stores the key and plays a sound, SetDuration starts the clock,
 * and Render advances that clock, looks the key up and draws box and text. An empty key means
 * nothing is shown, and Reset returns to that state.
 */
#include "hud/hud_tutorial.h"

#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "platform/crand.h"
#include "render/draw_2d.h"
#include "services/audio_service.h"

namespace {
constexpr int kTutorialStyle = 2;
constexpr int kShowSound = 29;
constexpr int kExpandSize = 512;
const CColourRGBA kBoxColour{16, 16, 16, 64};
const CColourRGBA kShadowColour{0, 0, 0, 255};
}  // namespace

// The loading screen's hints. The first and last keys and those the game
// names elsewhere keep their places; the rest are the hints of this game.
const char* const kTutorialKeys[kTutorialKeyCount] = {
    "TUT_START1A", "TUT_START1B", "TUT_START2",  "TUT_START3",  "TUT_MOVE1",   "TUT_MOVE2",
    "TUT_RUN1",    "TUT_JUMP1",   "TUT_CLIMB1",  "TUT_CROUCH1", "TUT_CMAP1",   "TUT_CMAP2",
    "TUT_RADAR1",  "TUT_RADAR2",  "TUT_SAVE1",   "TUT_SAVE2",   "TUT_HEALTH1", "TUT_HEALTH2",
    "TUT_SLEEP",   "TUT_CLOCK1",  "TUT_CLASS1",  "TUT_CLASS2",  "TUT_CURFEW1", "TUT_TRUANT1",
    "TUT_TROUB1",  "TUT_TROUB2",  "TUT_PREF1",   "TUT_COP1",    "TUT_FIGHT1",  "TUT_FIGHT2",
    "TUT_FIGHT3",  "TUT_LOCK1",   "TUT_GRAPL1",  "TUT_HUMIL1",  "TUT_SOCIAL1", "TUT_SOCIAL2",
    "TUT_GIFT1",   "TUT_KISS1",   "TUT_TAUNT1",  "TUT_APOL1",   "TUT_WPN1",    "TUT_WPN2",
    "TUT_WPN3",    "TUT_AIM1",    "TUT_AMMO1",   "TUT_BIKE1",   "TUT_BIKE2",   "TUT_BKTR1",
    "TUT_BKTR2",   "TUT_SKATE01", "TUT_CART1",   "TUT_WW1",     "TUT_MONEY1",  "TUT_SHOP1",
    "TUT_CLOTH1",  "TUT_HAIR1",   "TUT_ERRAND1", "TUT_MISS1",   "TUT_MISS2",   "TUT_TASK1",
    "TUT_RESP1",   "TUT_GRADE1",  "TUT_PHOTO1",  "TUT_COLL1",   "TUT_LOCKR1",  "TUT_DORM1",
    "TUT_GIRLS1",  "TUT_RACE1",   "TUT_ARCADE1", "TUT_CARNI1",  "TUT_PAPER1",  "TUT_NEWX1",
};

const char* GetRandomTutorialKey() {
  // Scales the random number to an index from 0 to kTutorialKeyCount - 1; even kCRandMax itself
  // lands on the last key and not past it.
  const int index = plat::CRand() * (kTutorialKeyCount - 1) / plat::kCRandMax;
  return kTutorialKeys[index];
}

void HUDTutorial::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "tutorial");
  if (!r) return;
  char h[9], v[9];
  hudrec::Name8(r, 8, h);
  hudrec::Name8(r, 16, v);
  // The anchors have to be set first, because the rectangle below is computed from them.
  SetAnchors(h, v);
  AnchoredScreenRect(box, hudrec::I16(r, 0), hudrec::I16(r, 2), hudrec::I16(r, 4),
                     hudrec::I16(r, 6), anchorH, anchorV);
}

void HUDTutorial::Reset() {
  HUDComponent::Reset();
  key[0] = 0;
  showInLetterbox = false;
  duration = -1;
  elapsed = 0;
}

// A null or empty text takes the message down. A longer key is cut to kKeySize - 1 characters. The
// duration and elapsed time are left alone, so a timed message needs its SetDuration call as well.
void HUDTutorial::ShowMessage(const char* text) {
  if (!text || !text[0]) {
    Reset();
    return;
  }
  size_t n = 0;
  while (n < kKeySize - 1 && text[n]) ++n;
  std::memcpy(key, text, n);
  key[n] = 0;
  svc::Audio().PlayFrontEndSound(kShowSound);
}

void HUDTutorial::SetDuration(int32_t ms) {
  elapsed = 0;
  duration = ms < 0 ? -1 : ms;
}

void HUDTutorial::Render() {
  // A duration of 0 or -1 sets no limit. The test is strict: with 3000 set and 20 added per frame,
  // the message still shows at 3000 and goes at 3020.
  if (duration >= 1) {
    elapsed += static_cast<int32_t>(0.02f * CFrameTimer::m_timeStep * 1000.0f);
    if (elapsed > duration) {
      Reset();
      return;
    }
  }
  if (!key[0]) return;
  const int language = CPreferences::s_record.textLanguage;
  if (language == kLanguageRussian || language == kLanguageJapanese) {
    textScale[0] = 0.5f;
    textScale[1] = 0.5f;
  }
  const float sx = CPreferences::s_scale2D[kScale2DX];
  const float sy = CPreferences::s_scale2D[kScale2DY];
  CTextFont::SetDefaultStyle();
  const CFontSetup* style = CTextFont::GetFixedStyle(kTutorialStyle);
  const CFontSetup fallback;
  if (!style) style = &fallback;
  CTextFont::ApplyStyle(*style);
  if (style->dropShadow) CTextFont::SetShadow(1, CTextFont::State().shadowColour);
  // The scale is set before the text is measured, so that the box fits the text as it will be
  // printed.
  CTextFont::SetScaleXY(sx * textScale[0], sy * textScale[1]);

  char16_t text[kExpandSize];
  CTextFont::ExpandText(text, kExpandSize, CTextDatabase::Lookup(key));
  const float x = style->x * sx, y = style->y;
  const TextBox extent = CTextFont::GetStringExtent(x, y, text);
  float right = extent.right;
  // The box is at least as wide as the style's line, so short hints do not shrink it. Text from 20
  // to 180 with a line width of 200 gives a right edge of 220, and the box runs from 16 to 224
  // with its margins.
  const float lineRight = extent.left + style->GetLineWidth();
  if (lineRight > right) right = lineRight;
  lastBox[0] = extent.left - 4.0f;
  lastBox[1] = extent.top - 2.0f;
  lastBox[2] = right + 4.0f;
  lastBox[3] = extent.bottom + 4.0f;
  const float rect[4] = {lastBox[0], lastBox[3], lastBox[2], lastBox[1]};
  // The box goes down before the text, or its tint would cover the letters.
  DrawColouredRect(rect, kBoxColour);
  CTextFont::SetShadow(2, kShadowColour);
  CTextFont::PrintString(x, y, text, true);
  CTextFont::DrawQueuedText();
}
