/*
 * Turns the health of peds, a prop or a general value into fractions and draws them with effects
 * for hits, recent loss and low health. SetPeds and SetProp choose the source and seed the tracks.
 * Render calls Step first, which refreshes shown1, shown2 and the timers that the drawing then
 * reads. The player's bar in the fight layout keeps its own track, drain and fade, so the two
 * sides don't disturb each other's colours.
 */
#include "hud/hud_secondary_bar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "render/draw_2d.h"
#include "world/entities/prop_anim.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kOffScreen = 1000000.0f;
const CColourRGBA kFrameBase{16, 16, 16, 255};
const CColourRGBA kHitFlash{128, 128, 128, 255};
const CColourRGBA kLowPulse{192, 32, 32, 255};
const CColourRGBA kEmpty{50, 50, 50, 255};
const CColourRGBA kRecentLoss{160, 0, 0, 255};
const CColourRGBA kTitleColour{235, 235, 235, 255};
constexpr float kFlashSeconds = 0.4f;
constexpr float kPulseLength = 0.8f;

float Sx() { return CPreferences::s_scale2D[kScale2DX]; }
float Sy() { return CPreferences::s_scale2D[kScale2DY]; }

// Rises from 0 to 1 over the first fifth of t, then falls back to 0 at t = 1. At t = 0.1 it gives
// 0.25; at t = 0.6, q is 0.5 and it gives 0.75.
float Ease(float t) {
  if (t < 0.2f) return (t / 0.2f) * (t / 0.2f);
  const float q = (t - 0.2f) / 0.8f;
  return 1.0f - q * q;
}

// 0 for nothing to show; else at least 0.05.
float Shown(float raw) {
  // Written as a negation so that a NaN also gives 0, as does the -1 that PedFraction returns for
  // a non-ped.
  if (!(raw > 0.0f)) return 0.0f;
  return std::clamp(raw, 0.05f, 1.0f);
}

// The result isn't clamped: health above healthRegenCap gives more than 1, so callers pass it
// through Shown or clamp. A cap of 0 gives 0 instead of a division by zero.
float PedFraction(const CEntity* e) {
  if (!e || !e->IsPed()) return -1.0f;
  const auto* ped = static_cast<const CPed*>(e);
  return ped->healthRegenCap > 0.0f ? ped->GetHealth() / ped->healthRegenCap : 0.0f;
}

void Rect(float left, float top, float right, float bottom, const CColourRGBA& c) {
  const float r[4] = {left, bottom, right, top};
  DrawColouredRect(r, c);
}

void CopyTitle(char* dest, const char* key, bool* has) {
  *has = key != nullptr;
  dest[0] = 0;
  if (!key) return;
  // strncpy adds no terminator when the key has kTitleSize characters or more. The next line
  // closes the string in the buffer's extra last byte.
  std::strncpy(dest, key, HUDSecondaryHealthBar::kTitleSize);
  dest[HUDSecondaryHealthBar::kTitleSize] = 0;
}
}  // namespace

void SecondaryBarTrack::Step(float fraction, bool quiet, float dt, float* drain) {
  if (fraction < previous) {
    // Quiet stops the flash but not the drain, which still collects the loss below.
    if (!quiet) hitFlash = kFlashSeconds;
    if (drain) *drain += previous - fraction;
  }
  previous = fraction;
  // A new pulse starts only when the last has run out, and it is shorter at lower health: 0.48 at
  // a fraction of 0.05, close to 0.8 just under 0.25. That upper end matches kPulseLength, so
  // FrameColour's easing starts no earlier than 0.
  if (fraction < 0.25f && lowPulse <= 0.0f) lowPulse = 0.4f + 1.6f * fraction;
  hitFlash = std::max(hitFlash - dt, 0.0f);
  lowPulse = std::max(lowPulse - dt, 0.0f);
  // The lost part keeps its full width while the flash runs, then shrinks once per call: 0.2,
  // 0.11, 0.0605.
  if (drain && hitFlash <= 0.0f) *drain *= 0.55f;
}

HUDSecondaryHealthBar::HUDSecondaryHealthBar() {
  // Inside out until LoadBinary supplies a layout: left is 1,000,000 and left plus width is
  // -1,000,000.
  const HUDRect off{kOffScreen, kOffScreen, -2.0f * kOffScreen, -2.0f * kOffScreen};
  bar1 = bar2 = off;
  HUDSecondaryHealthBar::Reset();
}

void HUDSecondaryHealthBar::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "secondary bar");
  if (!r) return;
  char h[9], v[9];
  hudrec::Name8(r, 56, h);
  hudrec::Name8(r, 64, v);
  // The record holds two pairs of anchor names. This pair is set before the plain layout is
  // converted and the pair at 72 and 80 before the large one, so keep each conversion after its
  // own SetAnchors.
  SetAnchors(h, v);
  const int16_t w = hudrec::I16(r, 16), hgt = hudrec::I16(r, 18);
  bar1 = ConvertRect(hudrec::I16(r, 12), hudrec::I16(r, 14), w, hgt);
  bar2 = ConvertRect(hudrec::I16(r, 24), hudrec::I16(r, 26), w, hgt);
  bar1Centre = {bar1.left + bar1.width / 2.0f, bar1.top + bar1.height / 2.0f};
  bar2Centre = {bar2.left + bar2.width / 2.0f, bar2.top + bar2.height / 2.0f};
  title2 = ConvertPoint(hudrec::I16(r, 28), hudrec::I16(r, 30));
  title1 = ConvertPoint(hudrec::I16(r, 32), hudrec::I16(r, 34));
  hudrec::Name8(r, 72, h);
  hudrec::Name8(r, 80, v);
  SetAnchors(h, v);
  const HUDRect large =
      ConvertRect(hudrec::I16(r, 36), hudrec::I16(r, 38), hudrec::I16(r, 40), hudrec::I16(r, 42));
  largeBarCentre = {large.left + large.width / 2.0f, large.top + large.height / 2.0f};
  largeBarW = large.width;
  largeBarH = large.height;
  largeTitle = ConvertPoint(hudrec::I16(r, 44), hudrec::I16(r, 46));
  const HUDRect frame =
      ConvertRect(hudrec::I16(r, 48), hudrec::I16(r, 50), hudrec::I16(r, 52), hudrec::I16(r, 54));
  largeFrameCentre = {frame.left + frame.width / 2.0f, frame.top + frame.height / 2.0f};
  largeFrameW = frame.width;
  largeFrameH = frame.height;
  frameColour = hudrec::Colour(r, 0);
  fullColour = hudrec::Colour(r, 4);
  lowColour = hudrec::Colour(r, 8);
}

void HUDSecondaryHealthBar::SetVisible(bool show) {
  HUDComponent::SetVisible(show);
  // Hiding the bar ends the fight layout and quiet mode, so both must be set again after it is
  // next shown.
  if (!show) {
    fightLayout = false;
    quiet = false;
  }
}

void HUDSecondaryHealthBar::Reset() {
  HUDComponent::Reset();
  ped1.Set(nullptr);
  ped2.Set(nullptr);
  prop.Set(nullptr);
  hasTitle1 = hasTitle2 = largeStyle = fightLayout = showInFirstPerson = quiet = false;
  title1Key[0] = title2Key[0] = 0;
  track1 = track2 = playerTrack = SecondaryBarTrack{};
  drain = playerDrain = 0.0f;
  fade = playerFade = 1.0f;
  generalActive = false;
  generalMax = generalValue = 0.0f;
}

void HUDSecondaryHealthBar::SetPeds(CEntity* first, CEntity* second) {
  ped1.Set(first && first->IsPed() ? first : nullptr);
  ped2.Set(second && second->IsPed() ? second : nullptr);
  prop.Set(nullptr);
  track1 = track2 = SecondaryBarTrack{};
  // Seeded with the present health so that damage taken before the first Step still counts as a
  // loss.
  if (ped1.Get()) track1.previous = std::clamp(PedFraction(ped1.Get()), 0.0f, 1.0f);
  if (ped2.Get()) track2.previous = std::clamp(PedFraction(ped2.Get()), 0.0f, 1.0f);
}

void HUDSecondaryHealthBar::SetProp(CEntity* entity) {
  ped1.Set(nullptr);
  ped2.Set(nullptr);
  prop.Set(entity && entity->IsPropAnim() ? entity : nullptr);
  track1 = track2 = SecondaryBarTrack{};
  if (prop.Get())
    track1.previous =
        std::clamp(static_cast<const CPropAnim*>(prop.Get())->GetHealth(), 0.0f, 1.0f);
}

void HUDSecondaryHealthBar::SetTitle1(const char* key) { CopyTitle(title1Key, key, &hasTitle1); }
void HUDSecondaryHealthBar::SetTitle2(const char* key) { CopyTitle(title2Key, key, &hasTitle2); }

float HUDSecondaryHealthBar::Fraction1() const {
  // The first source that is set decides, even at 0: a dead ped doesn't fall through to the prop
  // or the general value.
  if (ped1.Get()) return Shown(PedFraction(ped1.Get()));
  if (prop.Get()) return Shown(static_cast<const CPropAnim*>(prop.Get())->GetHealth());
  if (generalActive) return generalMax > 0.0f ? Shown(generalValue / generalMax) : 0.0f;
  return 0.0f;
}

float HUDSecondaryHealthBar::Fraction2() const {
  return ped2.Get() ? Shown(PedFraction(ped2.Get())) : 0.0f;
}

CColourRGBA HUDSecondaryHealthBar::FrameColour(const SecondaryBarTrack& t) {
  CColourRGBA target = kHitFlash;
  float e = 0.0f;
  // The low pulse outranks the hit flash; with neither running e stays 0 and the base colour comes
  // out. A hitFlash of 0.2 gives t = 0.5 and e = 0.859, so red goes from 16 to 112.
  if (t.lowPulse > 0.0f) {
    target = kLowPulse;
    e = Ease(1.0f - t.lowPulse / kPulseLength);
  } else if (t.hitFlash > 0.0f) {
    e = Ease(1.0f - t.hitFlash / kFlashSeconds);
  }
  const auto ch = [e](uint8_t base, uint8_t to) {
    return static_cast<uint8_t>(int32_t(base) + int32_t(std::trunc(e * (float(to) - float(base)))));
  };
  return {ch(kFrameBase.r, target.r), ch(kFrameBase.g, target.g), ch(kFrameBase.b, target.b),
          ch(kFrameBase.a, target.a)};
}

CColourRGBA HUDSecondaryHealthBar::FillColour(float f) const {
  if (f > 2.0f / 3.0f) return fullColour;
  if (f > 1.0f / 3.0f) return {210, 210, 10, fullColour.a};
  return lowColour;
}

void HUDSecondaryHealthBar::Step(float dt) {
  shown1 = Fraction1();
  shown2 = Fraction2();
  // A bar at 0 isn't stepped, so its timers freeze. Bar 1 alone collects a drain, as DrawPlain has
  // no use for one.
  if (shown1 > 0.0f) track1.Step(shown1, quiet, dt, &drain);
  if (shown2 > 0.0f) track2.Step(shown2, quiet, dt, nullptr);
}

void HUDSecondaryHealthBar::DrawPlain(const HUDRect& r, float f, const SecondaryBarTrack& track) {
  const float right = r.left + r.width, bottom = r.top + r.height;
  Rect(r.left - 2.0f * Sx(), r.top - 2.0f * Sy(), right + 2.0f * Sx(), bottom + 2.0f * Sy(),
       FrameColour(track));
  // The empty part and the fill meet at f: with a width of 100 and f = 0.75, this covers the last
  // 25 and the fill the first 75.
  Rect(right - (1.0f - f) * r.width, r.top, right, bottom, kEmpty);
  Rect(r.left, r.top, r.left + f * r.width, bottom, FillColour(f));
}

void HUDSecondaryHealthBar::DrawLarge(float f, float d, float* fadeValue, float shift,
                                      bool mirrored) {
  const float fx = largeFrameCentre.x + shift, fy = largeFrameCentre.y;
  const float fw = largeFrameW, fh = largeFrameH;
  const float bx = largeBarCentre.x + shift, by = largeBarCentre.y;
  const float hw = largeBarW / 2.0f, r = largeBarH / 2.0f;
  Rect(fx, fy - fh - 1.0f, fx + fw, fy - fh, frameColour);
  Rect(fx, fy + fh, fx + fw, fy + fh + 1.0f, frameColour);
  const float left[2] = {fx, fy}, right[2] = {fx + fw, fy};
  // Angles from 0 to pi cover the right half of a circle and pi to 2 pi the left half.
  DrawRingArc(left, fh, fh + 1.0f, frameColour, 30, kPi, 2.0f * kPi);
  DrawRingArc(right, fh, fh + 1.0f, frameColour, 30, 0.0f, kPi);
  const CColourRGBA fill = FillColour(f);
  // The moving end, then the fixed end and the body over it.
  const float dir = mirrored ? -1.0f : 1.0f;
  // A full bar is hw long and a mirrored one grows leftwards. With bx = 100, hw = 80 and f = 0.5,
  // the plain bar runs from 100 to 140 and the mirrored one from 180 to 140.
  const float origin = mirrored ? bx + hw : bx;
  const float endFrom = mirrored ? 2.0f * kPi : kPi, endTo = mirrored ? kPi : 2.0f * kPi;
  // Half discs: the moving end faces away from the fixed end.
  const float moveFrom = mirrored ? kPi : 0.0f, moveTo = mirrored ? 2.0f * kPi : kPi;
  if (d > 0.005f) {
    const float a = origin + dir * f * hw, b = origin + dir * (f + d) * hw;
    Rect(std::min(a, b), by - r, std::max(a, b), by + r, kRecentLoss);
    const float at[2] = {b, by};
    DrawFilledArc(at, r, kRecentLoss, 18, moveFrom, moveTo);
    *fadeValue = 0.0f;
  } else {
    // Once the drain is gone, the moving end blends from the loss colour back to the fill, closing
    // 30% of the gap per frame: 0, 0.3, 0.51.
    const float k = *fadeValue;
    const auto mix = [k](uint8_t loss, uint8_t to) {
      return static_cast<uint8_t>(float(loss) * (1.0f - k) + float(to) * k);
    };
    const CColourRGBA end{mix(kRecentLoss.r, fill.r), mix(kRecentLoss.g, fill.g),
                          mix(kRecentLoss.b, fill.b), 255};
    const float at[2] = {origin + dir * f * hw, by};
    DrawFilledArc(at, r, end, 18, moveFrom, moveTo);
    *fadeValue = std::min(*fadeValue + (1.0f - *fadeValue) * 0.3f, 1.0f);
  }
  const float fixedAt[2] = {origin, by};
  DrawFilledArc(fixedAt, r, fill, 18, std::min(endFrom, endTo), std::max(endFrom, endTo));
  const float a = origin, b = origin + dir * f * hw;
  Rect(std::min(a, b), by - r, std::max(a, b), by + r, fill);
}

void HUDSecondaryHealthBar::Render() {
  // Must come before the test below, which reads the fraction it finds. With shown1 at 0 nothing
  // is drawn, not even bar 2 or the titles.
  Step(0.02f * CFrameTimer::m_timeStep);
  if (shown1 <= 0.0f) return;
  const bool japanese = CPreferences::s_record.textLanguage == kLanguageJapanese;
  const float offset = japanese ? 8.0f : 0.0f;
  if (!largeStyle) {
    DrawPlain(bar1, shown1, track1);
    if (shown2 > 0.0f) DrawPlain(bar2, shown2, track2);
  } else {
    const bool fight = fightLayout;
    DrawLarge(shown1, drain, &fade, fight ? -160.0f * Sx() : 0.0f, fight);
    if (fight) {
      const CPlayerPed* player = FindPlayerPed();
      const float pf = player ? Shown(PedFraction(player)) : 0.0f;
      if (pf > 0.0f) {
        // Read before Step overwrites it, as the comparison below needs last frame's value.
        const float before = playerTrack.previous;
        // Stepped as quiet, so the player's drain starts to shrink in the same call that adds to
        // it.
        playerTrack.Step(pf, true, 0.02f * CFrameTimer::m_timeStep, &playerDrain);
        if (pf < before) track1.hitFlash = kFlashSeconds;
        DrawLarge(pf, playerDrain, &playerFade, 160.0f * Sx(), false);
      }
    }
  }
  CTextFont::SetDefaultStyle();
  CTextFont::SetSize(1);
  if (japanese) CTextFont::SetScale(0.4f);
  SetTextColour(kTitleColour);
  CTextFont::SetJustify(2);
  if (hasTitle1) {
    if (const char16_t* t = CTextDatabase::Lookup(title1Key)) {
      if (!largeStyle) {
        CTextFont::PrintString(bar1Centre.x - offset, title1.y + offset, t, true);
      } else {
        CTextFont::SetScaleXY(0.7f * Sx(), 0.6f * Sy());
        if (fightLayout) {
          CTextFont::SetJustify(0);
          CTextFont::PrintString(largeBarCentre.x - 160.0f * Sx(), largeTitle.y, t, true);
        } else {
          CTextFont::PrintString(largeTitle.x, largeTitle.y, t, true);
        }
      }
    }
  }
  if (hasTitle2 && shown2 > 0.0f)
    if (const char16_t* t = CTextDatabase::Lookup(title2Key))
      CTextFont::PrintString(bar1Centre.x - offset, title2.y + offset, t, true);
}
