/*
 * Rumbles pad 0 for a limited time, and keeps two HUD tracks that hold their data but show
 * nothing. VibrationTrack works out its time in Start, spends it in Update while renewing a short
 * pulse, and stops the pad in End.
 */
#include "acttree/controller/player_feedback_tracks.h"

#include <algorithm>
#include <cstddef>

#include "acttree/nodes/action_context.h"
#include "app/core/pad.h"
#include "services/ped_service.h"

namespace {
constexpr int kRumblePad = 0;
}  // namespace

VibrationTrack::VibrationTrack() : Track(sizeof(VibrationTrackImage)) {
  Image().Set<uint8_t>(offsetof(VibrationTrackImage, playerOnly), 1);
  Image().Set<int32_t>(offsetof(VibrationTrackImage, strength), 128);
}

bool VibrationTrack::Start(ActionContext* context) {
  m_context = context;
  // A track from 1 s to 3 s gets 2 s. A negative end time means an open end, which gets the 300 s
  // limit instead.
  const float left = EndTime() >= 0.0f ? EndTime() - StartTime() : kOpenEndSeconds;
  Image().Set<float>(offsetof(VibrationTrackImage, timeLeft), left);
  return true;
}

bool VibrationTrack::Update(float dt) {
  using Img = VibrationTrackImage;
  const float left = Image().Get<float>(offsetof(Img, timeLeft));
  // A step that uses up the remaining time ends the track without starting another pulse.
  if (dt >= left) return false;
  Image().Set<float>(offsetof(Img, timeLeft), left - dt);
  // The time has already been reduced here, so another ped's track lasts as long as the player's
  // but stays silent. A context without a ped does rumble.
  if (Image().Get<uint8_t>(offsetof(Img, playerOnly)) && m_context && m_context->Ped &&
      m_context->Ped != svc::Peds().PlayerPed())
    return true;
  const int strength = std::clamp(Image().Get<int32_t>(offsetof(Img, strength)), 0, 255);
  const int32_t mode = Image().Get<int32_t>(offsetof(Img, mode));
  // A pulse lasts 160 ms, longer than a usual frame, so renewing it on each update gives a steady
  // rumble.
  if (mode == 3)
    StopPadVibration(kRumblePad);
  else if (mode >= 0 && mode <= 2)
    StartPadVibration(kRumblePad, kPulseMs, strength, mode != 0);
  return true;
}

bool VibrationTrack::End() {
  StopPadVibration(kRumblePad);
  return true;
}

HudScreenFadeTrack::HudScreenFadeTrack() : Track(sizeof(HudScreenFadeTrackImage)) {
  Image().Set<uint8_t>(offsetof(HudScreenFadeTrackImage, fadeBack), 1);
  Image().Set<uint8_t>(offsetof(HudScreenFadeTrackImage, second), 1);
  Image().Set<int32_t>(offsetof(HudScreenFadeTrackImage, alpha), 255);
}

// The screen-fade component's fade operation is empty, so neither call has
// anything to reach.
bool HudScreenFadeTrack::Start(ActionContext*) { return true; }
bool HudScreenFadeTrack::End() { return true; }

HudFlashMoneyTrack::HudFlashMoneyTrack() : Track(sizeof(HudFlashMoneyTrackImage)) {}

bool HudFlashMoneyTrack::Start(ActionContext*) { return true; }

// The money component's flash operation is empty.
bool HudFlashMoneyTrack::End() { return true; }
