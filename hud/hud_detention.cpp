/*
 * Turns the player's punishment points into a ring bar, a pulsing icon and a fading offence
 * message. Render fetches the points and thresholds, and Step works out the fill, colours, pulse
 * and icon scale that the drawing reads, so Step has to run first. ShowOffence only stores a key,
 * a value and an end time in game seconds; Render draws the message until that time passes. The
 * pulse advances once per Step call, not by elapsed time.
 */
#include "hud/hud_detention.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "hud/hud_manager.h"
#include "peds/player_ped.h"
#include "render/draw_2d.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"

namespace {
constexpr float kPi = 3.14159265f;
const CColourRGBA kTrackColour{16, 16, 16, 128};
const CColourRGBA kEmptyColour{50, 50, 50, 128};
const CColourRGBA kIconRest{235, 235, 235, 128};
const CColourRGBA kIconPulse{64, 64, 64, 255};
const CColourRGBA kIconPulseHigh{115, 32, 32, 255};

float NowSeconds() { return static_cast<float>(CFrameTimer::m_gameTimeMs) / 1000.0f; }

// Only the low 8 bits of each channel are kept.
uint8_t Low8(float v) { return static_cast<uint8_t>(static_cast<int32_t>(std::lround(v)) & 0xFF); }
}  // namespace

HUDDetention::HUDDetention() { HUDDetention::Reset(); }

void HUDDetention::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "trouble meter");
  if (!r) return;
  char h[9], v[9];
  hudrec::Name8(r, 24, h);
  hudrec::Name8(r, 32, v);
  // Has to precede ConvertPoint, which reads the anchors.
  SetAnchors(h, v);
  centre = ConvertPoint(hudrec::I16(r, 8), hudrec::I16(r, 10));
  centre.y *= CPreferences::s_scale2D[kScale2DY];
  innerRadius = hudrec::I16(r, 12);
  outerRadius = hudrec::I16(r, 14);
  startAngle = float(hudrec::I16(r, 16)) * kPi / 180.0f;
  endAngle = float(hudrec::I16(r, 18)) * kPi / 180.0f;
  segments = hudrec::I16(r, 20);
  lowColour = hudrec::Colour(r, 0);
  highColour = hudrec::Colour(r, 4);
}

void HUDDetention::Reset() {
  HUDComponent::Reset();
  SetVisible(true);
  messageEndTime = 0.0f;
  messageKey[0] = 0;
  messageValue = 0;
  pulsePhase = 0.0f;
  fill = 1.0f;
}

void HUDDetention::ShowOffence(const char* key, int value, bool force) {
  if (!key) return;
  const float now = NowSeconds();
  // An end time equal to now counts as over, as it does in Render.
  if (!force && messageEndTime > now) return;
  // strncpy adds no terminator to a key of 31 or more characters, so the last byte is set by hand;
  // longer keys are cut to 31.
  std::strncpy(messageKey, key, kMessageKeySize - 1);
  messageKey[kMessageKeySize - 1] = 0;
  messageValue = value;
  messageEndTime = now + kMessageSeconds;
}

// The rise takes the first 0.6 s and the fall the other 2.4 s, both squared. With 2.7 s left
// progress is 0.1 and the result 0.25; with 1.2 s left q is 0.5 and the result 0.75.
float HUDDetention::MessageEnvelope(float remaining) {
  const float progress = 1.0f - std::max(remaining, 0.0f) / kMessageSeconds;
  if (progress < 0.2f) return (progress / 0.2f) * (progress / 0.2f);
  const float q = (progress - 0.2f) / 0.8f;
  return 1.0f - q * q;
}

void HUDDetention::Step(int32_t points, int32_t maximum, int32_t low, int32_t high, bool chased) {
  fill = maximum > 0 ? std::clamp(float(points) / float(maximum), 0.0f, 1.0f) : 0.0f;
  const float speed = chased ? 1.0f : fill;
  // In degrees: a chase adds 30 a call, a full turn in 12 calls, while a half-full bar without one
  // adds 15.
  pulsePhase += speed * 30.0f;
  CColourRGBA target = kIconPulse;
  // Both tests are strict, so points equal to a threshold stay in the band below: with thresholds
  // 100 and 200, 200 points give level 1.
  if (points > high) {
    barColour = highColour;
    level = 3;
    target = kIconPulseHigh;
  } else if (points > low) {
    const auto mean = [](uint8_t a, uint8_t b) {
      return static_cast<uint8_t>(std::lround((float(a) + float(b)) / 2.0f));
    };
    barColour = {mean(lowColour.r, highColour.r), mean(lowColour.g, highColour.g),
                 mean(lowColour.b, highColour.b), mean(lowColour.a, highColour.a)};
    level = 1;
  } else {
    barColour = lowColour;
    level = 0;
    // The threshold is in radians though the phase is kept in degrees.
    if (!chased && (pulsePhase < 0.01f || pulsePhase > 2.0f * kPi - 0.01f)) pulsePhase = 0.0f;
  }
  // Wrapped first so a long chase keeps the sine exact.
  const float radians = std::remainder(pulsePhase * kPi / 180.0f, 2.0f * kPi);
  pulse = std::sin(radians);
  // Works on the alpha just set above, so the swing does not build up over calls: 128 goes to 192
  // at a pulse of 1 and to 64 at -1.
  if (pulsePhase > 0.0f) barColour.a = Low8(float(barColour.a) * pulse * 0.5f + float(barColour.a));
  const auto towards = [this](uint8_t rest, uint8_t to) {
    return Low8(float(rest) + pulse * (float(to) - float(rest)));
  };
  iconColour = {towards(kIconRest.r, target.r), towards(kIconRest.g, target.g),
                towards(kIconRest.b, target.b), towards(kIconRest.a, target.a)};
  // A pulse of 1 gives 1.6; at -1 the 0.4 is raised to 0.5.
  iconScale = std::max(1.0f + 0.6f * pulse, 0.5f);
}

void HUDDetention::Render() {
  int32_t points = 0;
  svc::Peds().PlayerPunishmentPoints(&points);
  GameplayService& tracker = svc::Gameplay();
  Step(points, tracker.TroubleMaximum(), tracker.TroubleLowThreshold(),
       tracker.TroubleHighThreshold(), IsAnyPedChasingPlayer());

  const float c[2] = {centre.x, centre.y};
  // The empty and filled arcs share this angle, so they meet without a gap. Between 0 and 90
  // degrees, a fill of 0.25 splits them at 22.5.
  const float fillAngle = startAngle + (endAngle - startAngle) * fill;
  const float tick = kPi / 60.0f;
  DrawRingArc(c, outerRadius - 2.0f, innerRadius + 2.0f, kTrackColour, segments, startAngle + tick,
              endAngle - tick);
  DrawRingArc(c, outerRadius, innerRadius, kEmptyColour, segments, fillAngle, endAngle);
  DrawRingArc(c, outerRadius, innerRadius, barColour, segments, startAngle, fillAngle);
  // Two marks at fixed angles, 0.04 radians wide, drawn after the bar so that they lie over it.
  DrawRingArc(c, outerRadius - 2.0f, innerRadius + 2.0f, kTrackColour, segments, 1.65f, 1.61f);
  DrawRingArc(c, outerRadius - 2.0f, innerRadius + 2.0f, kTrackColour, segments, 2.25f, 2.21f);

  const float sx = CPreferences::s_scale2D[kScale2DX];
  const float sy = CPreferences::s_scale2D[kScale2DY];
  const float iconX = centre.x + 40.0f * sx, iconY = centre.y - 40.0f * sy;
  const float halfW = 10.0f * sx * iconScale, halfH = 10.0f * sy * iconScale;
  DrawTexturedBox(iconX - halfW, iconY - halfH, iconX + halfW, iconY + halfH,
                  HUDManager::GetIcon(kIconSlot), iconColour, CUVPair{0.0f, 0.0f},
                  CUVPair{1.0f, 1.0f});

  const float now = NowSeconds();
  if (messageEndTime <= now) return;
  const float e = MessageEnvelope(messageEndTime - now);
  CTextFont::SetDefaultStyle();
  CTextFont::SetJustify(1);
  CTextFont::SetSize(2);
  CColourRGBA text = barColour;
  // The bar's alpha already carries the pulse, so the text pulses as well as fades.
  text.a = static_cast<uint8_t>(float(text.a) * e);
  SetTextColour(text);
  CTextFont::SetShadow(2, CColourRGBA{16, 16, 16, static_cast<uint8_t>(128.0f * e)});
  const char16_t* name = CTextDatabase::Lookup(messageKey);
  const char16_t* line = CTextDatabase::Lookup("HUD_PNSH_ADD");
  if (line) {
    char16_t expanded[129] = {};
    // Pushed before ExpandText so the name is there when the line is expanded; without a name
    // nothing is pushed.
    if (name) CTextFont::PushStringParam(name);
    CTextFont::ExpandText(expanded, 129, line);
    if (CPreferences::s_record.textLanguage == kLanguageJapanese) japaneseDrop = 15.0f;
    float at[2];
    AnchoredScreenPos(at, -40.0f, 120.0f, anchorH, anchorV);
    CTextFont::PrintString(at[0], at[1] + japaneseDrop, expanded, true);
  }
  // Reached on each draw while the message is live, even when the text line is not found.
  svc::Gameplay().NoteOffenceShown(messageKey);
}
