/*
 * Draws the mission countdown from the shared g_MissionTimer, which it reads but does not change.
 * LoadBinary fixes the clock's place, colour and smoothness once, and Render then works out the
 * whole picture afresh from the remaining time. Render publishes the whole seconds shown both in
 * the component and in the HUD state, with -1 for a frame that has no clock. A script's title
 * lasts only as long as the countdown runs, so it has to be set again for the next one.
 */
#include "hud/hud_mission_timer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "hud/hud_manager.h"
#include "hud/hud_secondary_bar.h"
#include "hud/hud_state.h"
#include "render/draw_2d.h"

namespace {
constexpr float kTwoPi = 6.28318531f;
const CColourRGBA kFlashRed{150, 0, 0, 255};
const CColourRGBA kHudWhite{235, 235, 235, 255};
const CColourRGBA kFightYellow{235, 235, 16, 255};
}  // namespace

HUDMissionTimer::HUDMissionTimer() { HUDMissionTimer::Reset(); }

void HUDMissionTimer::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "mission timer");
  if (!r) return;
  char h[9], v[9];
  hudrec::Name8(r, 16, h);
  hudrec::Name8(r, 24, v);
  SetAnchors(h, v);
  const HUDRect rect =
      ConvertRect(hudrec::I16(r, 4), hudrec::I16(r, 6), hudrec::I16(r, 8), hudrec::I16(r, 10));
  clockRect[0] = rect.left;
  clockRect[1] = rect.top;
  clockRect[2] = rect.left + rect.width;
  clockRect[3] = rect.top + rect.height;
  // The width is cut to a whole number before halving: a left edge of 100 and a width of 81.5 give
  // a centre of 140.5.
  clockCentre.x = rect.left + std::trunc(rect.width) / 2.0f;
  clockCentre.y = rect.top + std::trunc(rect.height) / 2.0f;
  kept = hudrec::I16(r, 12);
  segments = hudrec::I16(r, 14);
  colour = hudrec::Colour(r, 0);
}

void HUDMissionTimer::Reset() {
  HUDComponent::Reset();
  // Set after the base reset, so the clock ends up visible whatever the base did. SetVisible is
  // empty and cannot change it later.
  visible = true;
  title[0] = 0;
}

void HUDMissionTimer::SetTitle(const char* key) {
  if (!key) key = "";
  std::strncpy(title, key, kTitleSize - 1);
  // strncpy writes no terminator when the key fills all 31 characters, so the last byte is set by
  // hand.
  title[kTitleSize - 1] = 0;
}

CColourRGBA HUDMissionTimer::RingColour(float remaining) const {
  if (remaining >= 30.0f) return colour;
  const float t = 2.0f * remaining;
  // u climbs from 0 to 1 in each half second as the time falls. The red rises to full in the first
  // tenth of that and fades over the rest: 29.75 seconds gives t 59.5, u 0.5 and e about 0.8.
  const float u = 1.0f - (t - std::trunc(t));
  float e;
  if (u <= 0.1f) {
    e = (u / 0.1f) * (u / 0.1f);
  } else {
    const float q = (u - 0.1f) / 0.9f;
    e = 1.0f - q * q;
  }
  const auto ch = [e](uint8_t from, uint8_t to) {
    return static_cast<uint8_t>(int32_t(from) + int32_t(std::trunc(e * (float(to) - float(from)))));
  };
  return {ch(colour.r, kFlashRed.r), ch(colour.g, kFlashRed.g), ch(colour.b, kFlashRed.b),
          ch(colour.a, kFlashRed.a)};
}

void HUDMissionTimer::Render() {
  // Cleared before the early returns, so a frame that leaves without drawing does not keep the
  // previous frame's seconds.
  shownSeconds = -1;
  CurrentHudState().timerShown = -1;
  const CPausableCountdown& countdown = g_MissionTimer;
  if (!countdown.running || countdown.paused || CFrameTimer::IsAnyPauseSet()) {
    title[0] = 0;
    return;
  }
  const float remaining = countdown.GetRemainingSeconds();
  const float total = static_cast<float>(countdown.duration) / 1000.0f;
  if (remaining <= 0.0f) {
    title[0] = 0;
    return;
  }
  // Guards the division by total further down.
  if (total <= 0.0f) return;
  shownSeconds = static_cast<int32_t>(remaining);
  CurrentHudState().timerShown = shownSeconds;

  const auto* bar = HUDManager::Get<HUDSecondaryHealthBar>(kHudSecondaryBar);
  if (bar && bar->FightLayoutOn()) {
    const int32_t minutes = static_cast<int32_t>(remaining / 60.0f);
    // The minutes are taken off before cutting to whole seconds: 125.7 gives 2 and 5, printed as
    // 2:05.
    const int32_t seconds = static_cast<int32_t>(remaining - 60.0f * float(minutes));
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", minutes, seconds);
    char16_t wide[32] = {};
    for (int i = 0; text[i] && i < 31; ++i) wide[i] = static_cast<char16_t>(text[i]);
    CTextFont::SetDefaultStyle();
    CTextFont::SetFont(1);
    CTextFont::SetShadow(2, CColourRGBA{16, 16, 16, 255});
    CTextFont::SetJustify(2);
    CTextFont::SetScale(CPreferences::s_record.textLanguage == kLanguageJapanese ? 0.7f : 1.0f);
    SetTextColour(kFightYellow);
    float at[2];
    AnchoredScreenPos(at, 0.0f, 45.0f, 1, 0);
    CTextFont::PrintString(at[0], at[1], wide, true);
    if (title[0]) {
      CTextFont::SetFont(0);
      CTextFont::SetScale(0.55f);
      AnchoredScreenPos(at, 0.0f, 25.0f, 1, 0);
      const char16_t* t = CTextDatabase::Lookup(title);
      if (t) CTextFont::PrintString(at[0], at[1], t, true);
    }
    return;
  }

  const float c[2] = {clockCentre.x, clockCentre.y};
  const HUDComponent* timeCycle = HUDManager::GetComponent(kHudTimeCycle);
  if (!timeCycle || !timeCycle->IsVisible())
    DrawFilledArc(c, 42.0f, CColourRGBA{16, 16, 16, 128}, segments, 0.0f, kTwoPi);
  // The remaining share of a full turn: 30 of 120 seconds is a quarter, about 1.57. The two arcs
  // meet at this angle, so they do not overlap.
  const float split = remaining / total * kTwoPi;
  DrawRingArc(c, 35.0f, 40.0f, CColourRGBA{50, 50, 50, 0}, segments, split, kTwoPi);
  DrawRingArc(c, 35.0f, 40.0f, RingColour(remaining), segments, 0.0f, split);
  if (title[0]) {
    CTextFont::SetDefaultStyle();
    CTextFont::SetSize(1);
    CTextFont::SetJustify(2);
    SetTextColour(kHudWhite);
    const char16_t* t = CTextDatabase::Lookup(title);
    if (t)
      CTextFont::PrintString(clockRect[2] + (clockRect[2] - clockRect[0]) / 2.0f,
                             clockRect[1] + 60.0f, t, true);
  }
}
