/*
 * Turns the player's health into a bar on a ring and an icon that flashes and pulses. Render
 * passes the current health to Step, which works out the fill, colours and icon scale and keeps
 * them in the object; Draw then reads only those and the layout, so Step has to come first. Two
 * timers carry the flash and the low-health warning from frame to frame. They stand still in
 * frames where Render returns early.
 */
#include "hud/hud_health_meter.h"

#include <algorithm>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "hud/hud_manager.h"
#include "hud/hud_secondary_bar.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "render/draw_2d.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kSmallestFill = 0.05f;
constexpr float kLowHealth = 0.3f;
constexpr int kIconSlot = 94;
const CColourRGBA kEmptyColour{50, 50, 50, 128};
const CColourRGBA kExtraColour{150, 150, 20, 128};

// Clamping t keeps each channel between its two ends, so the cast back to a byte cannot overflow.
// From 16 to 64 at t = 0.5 gives 40.
CColourRGBA Towards(const CColourRGBA& from, const CColourRGBA& to, float t) {
  const auto mix = [t](uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(float(a) + (float(b) - float(a)) * std::clamp(t, 0.0f, 1.0f));
  };
  return {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)};
}
}  // namespace

HUDHealthMeter::HUDHealthMeter() { HUDHealthMeter::Reset(); }

void HUDHealthMeter::LoadBinary(HtbArchive& archive) {
  // Without a record the layout keeps its earlier values; segments then stays 0 on a new object
  // and Draw does nothing.
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "health meter");
  if (!r) return;
  highColour = hudrec::Colour(r, 0);
  lowColour = hudrec::Colour(r, 4);
  char h[9], v[9];
  hudrec::Name8(r, 22, h);
  hudrec::Name8(r, 30, v);
  SetAnchors(h, v);
  centre = ConvertPoint(hudrec::I16(r, 8), hudrec::I16(r, 10));
  centre.y *= CPreferences::s_scale2D[kScale2DY];
  innerRadius = hudrec::I16(r, 12);
  outerRadius = hudrec::I16(r, 14);
  // The record holds whole degrees and the arcs need radians, so 90 becomes about 1.571.
  startAngle = float(hudrec::I16(r, 16)) * kPi / 180.0f;
  endAngle = float(hudrec::I16(r, 18)) * kPi / 180.0f;
  segments = hudrec::I16(r, 20);
}

// Leaves the fields read by LoadBinary alone, since the manager resets the components after
// loading their layout. With lastFill at 0, the first Step with health left starts a gain flash.
void HUDHealthMeter::Reset() {
  HUDComponent::Reset();
  SetVisible(true);
  warningTimer = 0.0f;
  flashTimer = 0.0f;
  lastFill = 0.0f;
}

float HUDHealthMeter::Envelope(float left, float length) {
  if (length <= 0.0f) return 0.0f;
  const float p = 1.0f - left / length;
  if (p < 0.2f) return (p / 0.2f) * (p / 0.2f);
  const float q = (p - 0.2f) / 0.8f;
  return 1.0f - q * q;
}

CColourRGBA HUDHealthMeter::FillColour(float f, const CColourRGBA& high, const CColourRGBA& low) {
  if (f > 2.0f / 3.0f) return high;
  if (f > 1.0f / 3.0f) return {210, 210, 10, high.a};
  return low;
}

void HUDHealthMeter::Step(float health, float maximum, float timeStep) {
  float f = maximum > 0.0f ? health / maximum : 0.0f;
  // A NaN health reads as empty.
  if (!(f == f)) f = 0.0f;
  // Negative below full health, which Draw's 0.05 threshold filters out. 150 of 100 gives 0.5, and
  // the cap of 1 keeps the extra arc within the bar.
  extra = std::min(f - 1.0f, 1.0f);
  f = std::clamp(f, 0.0f, 1.0f);
  // A living player keeps a visible sliver: 2 of 100 shows as 0.05. Changes below that floor leave
  // f the same and so start no flash.
  if (f > 0.0f && f < kSmallestFill) f = kSmallestFill;
  fill = f;
  if (f < lastFill) {
    flashColour = {64, 64, 64, 255};
    flashTimer = kFlashSeconds;
  } else if (f > lastFill) {
    flashColour = {32, 64, 32, 255};
    flashTimer = kFlashSeconds;
  }
  lastFill = f;
  // Restarting only once the timer has run out makes the pulse repeat every 0.8 s while health is
  // low, instead of sticking at its first frame. A pulse already begun finishes even if health
  // recovers.
  if (f < kLowHealth && warningTimer <= 0.0f) warningTimer = kWarningSeconds;
  const float flash = flashTimer > 0.0f ? Envelope(flashTimer, kFlashSeconds) : 0.0f;
  const float warning = warningTimer > 0.0f ? Envelope(warningTimer, kWarningSeconds) : 0.0f;
  trackColour = Towards({16, 16, 16, 128}, flashColour, flash);
  if (warningTimer > 0.0f) {
    iconColour = Towards({235, 235, 235, 128}, {235, 64, 64, 255}, warning);
    iconScale = 1.0f + 0.2f * warning;
  } else {
    iconColour = Towards({235, 235, 235, 128}, {235, 235, 235, 255}, flash);
    iconScale = 1.0f + 0.2f * flash;
  }
  // The timers run down after the colours are set, so a new flash or warning begins at envelope 0.
  // A time step of 1 counts as 0.02 s.
  const float seconds = 0.02f * timeStep;
  flashTimer = std::max(flashTimer - seconds, 0.0f);
  warningTimer = std::max(warningTimer - seconds, 0.0f);
}

void HUDHealthMeter::Render() {
  const CPlayerPed* player = FindPlayerPed();
  if (!player) return;
  // The secondary bar's fight layout shows the player's own bar instead.
  const auto* bar = HUDManager::Get<HUDSecondaryHealthBar>(kHudSecondaryBar);
  if (bar && bar->FightLayoutOn()) return;
  Step(player->GetHealth(), player->healthRegenCap, CFrameTimer::m_timeStep);
  Draw();
}

void HUDHealthMeter::Draw() {
  arcsDrawn = 0;
  if (segments <= 0) return;
  const float c[2] = {centre.x, centre.y};
  const float span = endAngle - startAngle;
  // The filled and empty arcs meet at this angle; with fill 0.25 the first quarter of the span is
  // filled.
  const float fillAngle = startAngle + span * fill;
  const float tick = kPi / 60.0f;
  const auto arc = [&](float inner, float outer, const CColourRGBA& colour, float from, float to) {
    DrawRingArc(c, inner, outer, colour, segments, from, to);
    ++arcsDrawn;
  };
  arc(outerRadius - 2.0f, innerRadius + 2.0f, trackColour, startAngle - tick, endAngle + tick);
  arc(outerRadius, innerRadius, kEmptyColour, fillAngle, endAngle);
  arc(outerRadius, innerRadius, FillColour(fill, highColour, lowColour), startAngle, fillAngle);
  // Drawn last so that it lies over the filled part, starting from the same end.
  if (extra >= 0.05f)
    arc(outerRadius, innerRadius, kExtraColour, startAngle, startAngle + span * extra);
  // A missing picture draws nothing rather than a plain box.
  NiTexture* icon = HUDManager::GetIcon(kIconSlot);
  if (!icon) return;
  const float sx = CPreferences::s_scale2D[kScale2DX], sy = CPreferences::s_scale2D[kScale2DY];
  const float x = centre.x - 40.0f * sx, y = centre.y - 40.0f * sy;
  const float hw = 10.0f * sx * iconScale, hh = 10.0f * sy * iconScale;
  DrawTexturedBox(x - hw, y - hh, x + hw, y + hh, icon, iconColour, CUVPair{0.0f, 0.0f},
                  CUVPair{1.0f, 1.0f});
}
