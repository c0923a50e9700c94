/*
 * Drives a meter between 0 and 1 that rises with each tap and sinks in between. Start leaves it
 * stopped, MeterStart empties it and lets it run, and MeterGetLevel stops it again to read it.
 * Update does the rising and sinking and reports success once the meter is full, while Render
 * shows a pulsing button prompt as long as the meter runs.
 */
#include "minigames/fairground/striker.h"

#include <algorithm>
#include <new>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "hud/hud_manager.h"
#include "minigames/framework/minigame_draw.h"
#include "minigames/framework/minigame_factory.h"

namespace {
constexpr int kAcceptButton = 7;
constexpr int kBackButton = 8;
constexpr float kPulseSeconds = 0.3f;

float GameSeconds() { return float(CFrameTimer::m_gameTimeMs) * 0.001f; }

// Blends from a to b as p goes from 0 to 1: Mix(90, 200, 0.5) is 145.
uint8_t Mix(int a, int b, float p) { return uint8_t(float(a) + float(b - a) * p); }
}  // namespace

CarnivalStriker* CurrentStriker() {
  Minigame* m = GetCurrentMinigame();
  return m && m->kind == kMinigameStriker ? static_cast<CarnivalStriker*>(m) : nullptr;
}

Minigame* MakeStriker() { return new (std::nothrow) CarnivalStriker; }

CarnivalStriker::CarnivalStriker() {
  category = kMinigameCarnival;
  kind = kMinigameStriker;
}

void CarnivalStriker::Start() {
  level = 0.0f;
  active = 1;
  hudEnabled = 0;
  fallRate = 1.8f;
  stopped = 1;
  riseRate = 9.0f;
  minTapInterval = 0.01f;
  maxTapInterval = 2.0f;
  holdTime = 0.08f;
  holdLeft = 0.0f;
  lastTapTime = GameSeconds();
  promptPulse = 0.0f;
}

void CarnivalStriker::MeterStart() {
  holdLeft = 0.0f;
  stopped = 0;
  level = 0.0f;
}

// Reading has a side effect: the meter stops, so this can't be used to poll a running one.
float CarnivalStriker::MeterGetLevel() {
  stopped = 1;
  return level * 100.0f;
}

void CarnivalStriker::Update() {
  if (!active || stopped) return;
  // A full meter stays full: Update returns here before the fall can lower it.
  if (level >= 1.0f) {
    success = 1;
    return;
  }
  const float dt = CFrameTimer::m_timeStep;
  if (IsPadButtonBeingPressed(kAcceptButton, 0)) {
    float rise;
    // A tap adds more the shorter the gap since the last one: 0.315 at 0.01 seconds, about 0.285
    // at 0.2, nothing at 2 or more. The test also keeps the division below from dividing by zero.
    if (minTapInterval < maxTapInterval) {
      const float g = std::clamp(GameSeconds() - lastTapTime, minTapInterval, maxTapInterval);
      rise = (1.0f - (g - minTapInterval) / (maxTapInterval - minTapInterval)) *
             (riseRate / 60.0f) * 2.1f;
    } else {
      rise = riseRate / 60.0f * dt;
    }
    level = std::min(level + rise, 1.0f);
    lastTapTime = GameSeconds();
  }
  if (IsPadButtonBeingPressed(kBackButton, 0)) active = 0;
  // At the default rate this is 0.03 per time unit of 0.02 seconds, so a full meter would drain in
  // about 0.67 seconds.
  const float fall = fallRate / 60.0f * dt;
  if (holdLeft == 0.0f) {
    // The frame that fills the meter skips the fall, so the next Update still finds it at 1 and
    // sets success.
    if (level == 1.0f)
      holdLeft = holdTime;
    else
      level = std::max(level - fall, 0.0f);
  } else {
    holdLeft -= 0.02f * dt;
    if (holdLeft <= 0.0f) {
      holdLeft = 0.0f;
      level -= fall;
    }
  }
}

// Each call moves the pulse on by a frame, so call it once per draw. It restarts itself when it
// runs out, and peaks a fifth of the way through.
float CarnivalStriker::PromptPulse() {
  if (promptPulse <= 0.0f) promptPulse = kPulseSeconds;
  float p = 0.0f;
  if (promptPulse > 0.0f) {
    const float age = 1.0f - promptPulse / kPulseSeconds;
    if (age < 0.2f) {
      p = (age / 0.2f) * (age / 0.2f);
    } else {
      const float a = (age - 0.2f) / 0.8f;
      p = 1.0f - a * a;
    }
    promptPulse = std::max(promptPulse - 0.02f * CFrameTimer::m_timeStep, 0.0f);
  }
  return p;
}

void CarnivalStriker::Render() {
  promptDrawn = 0;
  if (!hudEnabled || success || stopped) return;
  const float p = PromptPulse();
  const float s = 1.0f + 0.2f * p;
  const float sx = MGScaleX(), sy = MGScaleY();
  const float cx = 320.0f, cy = 240.0f + 99.0f * sy;
  NiTexture* icon = GetButtonIconForCurrentDevice(kAcceptButton);
  const CColourRGBA shadow{16, 16, 16, Mix(90, 200, p)};
  const CColourRGBA face{Mix(192, 235, p), Mix(192, 235, p), Mix(192, 235, p), Mix(100, 255, p)};
  // Without a picture for the button the prompt still pulses, as plain boxes.
  const auto box = [icon](float l, float t, float r, float b, const CColourRGBA& c) {
    if (icon)
      MGTextureBox(l, t, r, b, icon, c);
    else
      MGFillBox(l, t, r, b, c);
  };
  // The shadow is a tenth larger than the face and drawn first, leaving a dark rim; both grow by
  // up to a fifth with the pulse.
  const float hw = 17.6f * s * sx, hh = 17.6f * s * sy;
  box(cx - hw, cy - hh, cx + hw, cy + hh, shadow);
  const float iw = 16.0f * s * sx, ih = 16.0f * s * sy;
  box(cx - iw, cy - ih, cx + iw, cy + ih, face);
  promptDrawn = 1;
}
