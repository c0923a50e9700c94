// The geography lesson's screen: the map, the sliding flag, the targets and
// pins, the tray, score and timer, the hand with its labels, the penalty
// sprite and the dialog. Drawing also moves the slide, the penalty and the
// hand's snap, once a drawn frame.
#include <cmath>

#include "app/core/preferences.h"
#include "engine/core/ni_texture.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "minigames/classes/class_geography.h"
#include "minigames/framework/minigame_draw.h"
#include "render/draw_2d.h"

namespace {
const CColourRGBA kMapTint{215, 215, 215, 255};
const CColourRGBA kTimerNormal{235, 235, 235, 255};
const CColourRGBA kTimerWarning{115, 32, 32, 255};
const CColourRGBA kScorePass{34, 93, 66, 255};
const CColourRGBA kScoreFail{115, 32, 32, 255};
const CColourRGBA kPlayer{215, 215, 215, 255};
const CColourRGBA kHeldFlag{215, 215, 215, 185};
const CColourRGBA kHalo{155, 155, 255, 145};
const CColourRGBA kWhite{255, 255, 255, 255};
const CColourRGBA kShadow{55, 55, 55, 188};
const CColourRGBA kMarker{255, 55, 55, 188};
const CColourRGBA kPenalty{215, 215, 215, 155};

GeoPoint Screen(const GeoPoint& p) {
  float at[2];
  AnchoredScreenPos(at, p.x, p.y, 1, 1);
  return GeoPoint{at[0], at[1]};
}

// A texture centred on a virtual-screen point, at `sx` by `sy` of its size.
void Centred(NiTexture* t, const GeoPoint& at, float sx, float sy, const CColourRGBA& colour) {
  if (!t) return;
  const GeoPoint c = Screen(at);
  // Half extents from the centre: a texture 64 wide at `sx` 0.5 spans 16 virtual units either
  // side, and MGScaleX() then turns those into screen units.
  const float hw = float(t->GetWidth()) * 0.5f * sx * MGScaleX();
  const float hh = float(t->GetHeight()) * 0.5f * sy * MGScaleY();
  MGTextureBox(c.x - hw, c.y - hh, c.x + hw, c.y + hh, t, colour);
}

// Prints the name 38 units above the point, since y grows downwards here. The shadow goes in
// first, half a unit off, so that the light text lands on top of it. A null key or one without
// text prints nothing.
void Label(const GeoPoint& at, const char* key) {
  const char16_t* text = key ? CTextDatabase::Lookup(key) : nullptr;
  if (!text) return;
  const GeoPoint c = Screen(GeoPoint{at.x, at.y - 38.0f});
  MGPrintText(c.x + 0.5f, c.y + 0.5f, text, kShadow);
  MGPrintText(c.x, c.y, text, kPlayer);
}
}  // namespace

void ClassGeography::DrawHand() {
  const bool japanese = CPreferences::s_record.textLanguage == kLanguageJapanese;
  const GeoPoint hand = snapped ? snapPosition : cursor;
  CTextFont::SetDefaultStyle();
  CTextFont::SetSize(japanese ? 3 : 1);
  CTextFont::SetJustify(2);
  if (holding && heldFlag >= 0 && heldFlag < flagCount) {
    Label(hand, flagNameKey[heldFlag]);
  } else if (!holding) {
    // Hovering is tested against the raw cursor, not the snapped hand. The walk runs from the last
    // slot down and stops at the first hit, so where two slots are both within 40 units the higher
    // index gets the highlight and the label. An offset of (24, 32) gives 576 + 1024 = 1600 and
    // still counts.
    for (int32_t k = flagCount - 1; k >= 0; --k) {
      if (placed[k] || !((cursor.x - traySlot[k].x) * (cursor.x - traySlot[k].x) +
                             (cursor.y - traySlot[k].y) * (cursor.y - traySlot[k].y) <=
                         40.0f * 40.0f))
        continue;
      NiTexture* flag = SetTexture(flagTexture[k]);
      Centred(flag, GeoPoint{traySlot[k].x + 2.0f, traySlot[k].y + 2.0f}, 1.0f, 0.65f, kShadow);
      // Full size over the smaller tray copy, which Render has already drawn at 1/1.2, so the flag
      // seems to rise under the hand.
      Centred(flag, traySlot[k], 1.0f, 0.65f, kWhite);
      if (japanese) CTextFont::SetScale(0.5f);
      Label(hand, flagNameKey[k]);
      break;
    }
  }
  CTextFont::DrawQueuedText();
  if (!holding) {
    Centred(GetTexture(2), hand, 0.749f, 0.749f, kPlayer);
    return;
  }
  Centred(SetTexture(heldTexture), hand, 0.749f, 0.749f * 0.65f, kHeldFlag);
  if (snapped) Centred(GetTexture(3), hand, 1.049f, 1.049f, kHalo);
  Centred(GetTexture(1), hand, 0.749f, 0.749f, kPlayer);
}

// Later steps paint over earlier ones. With the HUD off it returns before any stepping, so the
// slide, the penalty, the target pulse and the time warning stand still as well.
void ClassGeography::Render() {
  if (!hudEnabled) return;
  // 1. The map over the whole screen, cropped on a 4:3 screen.
  if (NiTexture* map = SetTexture(0)) {
    const bool wide = MGWideScreen();
    float u0 = wide ? 0.0f : 0.125f, u1 = wide ? 1.0f : 0.875f;
    // Both crops keep 0.75 of the width, the ratio of 4:3 to 16:9; map set 7 has its window moved
    // 0.025 to the right.
    if (mapSet == 7 && !wide) u0 = 0.15f, u1 = 0.9f;
    DrawTexturedBox(0.0f, 0.0f, 640.0f, 480.0f, map, kMapTint, CUVPair{u0, 0.0f},
                    CUVPair{u1, 1.0f});
  }
  // 2. The sliding flag.
  StepSlide();
  // Tested after the step: once slideActive is cleared, the tray pass below draws the flag in this
  // same frame.
  if (slideActive) Centred(SetTexture(slideTexture), slidePosition, 1.0f, 0.65f, kWhite);
  // 3. Targets and pins.
  targetPulse += 0.05f;
  if (targetPulse > 5.0f) targetPulse = 1.0f;
  // The pulse runs from 1 to 5, so s swings between about 0.67 (cosine at -1) and 1.18 (pulse at
  // 1). It never nears zero, which the divisions by s below rely on.
  const float s = (std::cos(targetPulse) + 3.0f) / 3.0f;
  NiTexture* marker = GetTexture(6);
  for (int32_t k = 0; k < activeFlagCount && k < flagCount; ++k) {
    if (!placed[k]) {
      // The shadow works against the marker: at s = 1.18 it is offset by 3.5, scaled to 0.42 and
      // faint, at s = 0.67 it is offset by 2, scaled to 0.75 and darker, so the marker seems to
      // bob above the map.
      CColourRGBA shadow{0, 0, 0, uint8_t(55.0f / s)};
      Centred(marker, GeoPoint{target[k].x + 3.0f * s, target[k].y + 3.0f * s}, 1.0f / (2.0f * s),
              1.0f / (2.0f * s), shadow);
      Centred(marker, target[k], s, s, kMarker);
    } else {
      Centred(SetTexture(pinTexture[k]), target[k], 0.7f, 0.7f, kWhite);
      if (marker) {
        const GeoPoint c = Screen(target[k]);
        // No halving here, so the box is 1.4 times the marker's size. Texture 6 gives the measure,
        // while texture 5 is what gets drawn.
        const float hw = float(marker->GetWidth()) * 0.7f * MGScaleX();
        const float hh = float(marker->GetHeight()) * 0.7f * MGScaleY();
        MGTextureBox(c.x - hw, c.y - hh, c.x + hw, c.y + hh, GetTexture(5), pinColour[k]);
      }
    }
  }
  // 4. The tray.
  for (int32_t k = 0; k < flagCount; ++k) {
    // The held and the sliding flag are drawn elsewhere and would otherwise appear twice.
    if (placed[k] || k == heldFlag || (slideActive && slideTexture == flagTexture[k])) continue;
    Centred(SetTexture(flagTexture[k]), traySlot[k], 1.0f / 1.2f, 0.65f / 1.2f, kWhite);
  }
  // 5. The score and 6. the timer.
  CTextFont::SetDefaultStyle();
  CTextFont::SetSize(3);
  CTextFont::SetJustify(2);
  GeoPoint at = Screen(GeoPoint{200.0f, -215.0f});
  CTextFont::PushNumberParam(score);
  MGPrintKey(at.x, at.y, "MGGE_SCORE", score >= kGeoPassScore ? kScorePass : kScoreFail);
  const bool warning = timeLeft <= warnTime;
  // Two separate latches: warningPlayed keeps the sound to one play, warnCallbackDone keeps the
  // trigger to one call.
  if (warning && !warningPlayed) {
    warningPlayed = true;
    PlayBankSound(8);
    if (!warnCallbackDone) {
      warnCallbackDone = 1;
      if (trigger.call) trigger.call(trigger.data);
    }
  }
  at = Screen(GeoPoint{0.0f, -215.0f});
  const float clock = timeLeft > 0.0f ? timeLeft : 0.0f;
  // Minutes, then seconds, pushed in that order before the key is printed: 125.7 seconds gives 2
  // and 5.
  CTextFont::PushNumberParam(std::trunc(clock / 60.0f));
  CTextFont::PushNumberParam(std::trunc(std::fmod(std::trunc(clock), 60.0f)));
  MGPrintKey(at.x, at.y, "MGGE_TIME", warning || penaltyActive ? kTimerWarning : kTimerNormal);
  CTextFont::DrawQueuedText();
  // 7. The hand, 8. the penalty, 9. the dialog.
  UpdateSnap();
  // DrawHand reads the snap that UpdateSnap has just worked out, so the two must stay in this
  // order.
  if (!dialog.open) DrawHand();
  StepPenalty();
  if (penaltyActive) {
    Centred(GetTexture(4), GeoPoint{penaltyPosition.x + 2.0f, penaltyPosition.y + 2.0f}, 1.0f, 1.0f,
            kPenalty);
    Centred(GetTexture(4), penaltyPosition, 1.0f, 1.0f, kPenalty);
  }
  if (dialog.open) dialog.Render();
}
