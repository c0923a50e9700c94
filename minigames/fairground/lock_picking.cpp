/*
 * Runs a combination padlock as a small state machine in Update, where the opening animation, the
 * spin-in and the stick control each end the frame before the next can run. The stick's angle is
 * smoothed, its change turns the dial, and the number under the dial, with the distance turned
 * since the last tumbler, moves the stage from 0 to 3. Start takes over the camera's stick scheme
 * and the button map, and End or the destructor gives them back, guarded by two flags. Render only
 * reads the state.
 */
#include "minigames/fairground/lock_picking.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/core/controller_settings.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "camera/camera_manager.h"
#include "minigames/framework/minigame_draw.h"
#include "minigames/framework/minigame_factory.h"
#include "render/draw_2d.h"
#include "render/objects/render_states.h"

// Minus 1 means no number seen yet; Update then adopts the current one, so the first control frame
// has a step of 0.
int32_t g_lastDialNumber = -1;
int32_t g_lastSpinNumber = 0;

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kStartSpin = kPi / 8.0f;
constexpr int kQuitButton = 9;
constexpr int kStickX = 18;
constexpr int kStickY = 19;
constexpr float kOpenSeconds = 0.5f;

// The ids are the indices Render passes to GetTexture: 0 dial, 1 body, 2 arm, 3 arrow.
constexpr MinigameTextureEntry kTextures[] = {{0, "LockDial", "LockDial_x"},
                                              {1, "LockBody", "LockBody_x"},
                                              {2, "LockArm", "LockArm_x"},
                                              {3, "LockArrowR", "LockArrowR_x"}};
enum LockSound : int32_t { kNumClick = 0, kTumbler, kOpen };
constexpr MinigameSoundEntry kSounds[] = {
    {kNumClick, "LckNumClick"}, {kTumbler, "Tumbler1"}, {kOpen, "LckOpen"}};
constexpr int32_t kLockKeys[kKeyMapActions] = {203, 205, 200, 208, 15,  1,   42, 56, 57,
                                               19,  257, 16,  256, 18,  45,  46, 30, 17,
                                               264, 262, 32,  31,  265, 263, 258};
const CColourRGBA kPartColour{200, 200, 200, 255};
const CColourRGBA kArrowColour{40, 220, 40, 200};

// Adds or takes off a single turn, which is enough for the difference of two angles already in
// -pi..pi: 3.0 - (-3.0) = 6.0 becomes about -0.28.
float Wrap(float x) {
  if (x < -kPi) return x + kTwoPi;
  if (x > kPi) return x - kTwoPi;
  return x;
}

// Back into -pi..pi however far out (a huge time step), NaN to 0.
float WrapFully(float x) {
  if (!std::isfinite(x)) return 0.0f;
  x = Wrap(x);
  if (x < -kPi || x > kPi) x = std::remainder(x, kTwoPi);
  return x;
}

// Whether `target` lies strictly between `from` and `from + step` (step
// numbers taken the short way round the dial).
bool Passed(int32_t from, int32_t step, int32_t target) {
  const int32_t dir = step > 0 ? 1 : -1;
  // Both ends are left out, since Update tests the landing number itself. From 1 with step -3 this
  // checks 0 and 39; the second modulo turns -1 into 39. A step of 0 or 1 checks nothing.
  for (int32_t k = 1; k < std::abs(step); ++k)
    if (((from + dir * k) % MGLock::kDialNumbers + MGLock::kDialNumbers) % MGLock::kDialNumbers ==
        target)
      return true;
  return false;
}
}  // namespace

void ResetLockPickingState() {
  g_lastDialNumber = -1;
  g_lastSpinNumber = 0;
}

MGLock* CurrentLock() {
  Minigame* m = GetCurrentMinigame();
  return m && m->kind == kMinigameLock ? static_cast<MGLock*>(m) : nullptr;
}

Minigame* MakeLock() { return new (std::nothrow) MGLock; }

MGLock::MGLock() {
  category = kMinigameOther;
  kind = kMinigameLock;
}

// Covers a game destroyed without End; after End both flags are clear, so nothing is restored
// twice.
MGLock::~MGLock() {
  if (keyMapInstalled_) CControllerSettings::RestoreButtonMap();
  if (cameraSaved_) TheCamera.stickScheme = savedCameraSetting;
}

int32_t MGLock::DialNumber(float angle) {
  if (!std::isfinite(angle)) return 0;
  // Each number spans 9 degrees. An angle of -1.5 becomes 4.78, and 4.78 / 0.157 gives 30. The
  // clamp catches a tiny negative angle that rounds to a full turn and would give 40.
  const float a = angle < 0.0f ? angle + kTwoPi : angle;
  return std::clamp(static_cast<int32_t>(a / (kTwoPi / kDialNumbers)), 0, kDialNumbers - 1);
}

// Call it after Start, which puts the default combination back. -1 becomes 39 and 45 becomes 5.
void MGLock::SetCombo(int32_t first, int32_t second, int32_t third) {
  // A number off the dial could never be reached: it is brought onto it.
  const auto onDial = [](int32_t n) { return (n % kDialNumbers + kDialNumbers) % kDialNumbers; };
  combination[0] = onDial(first);
  combination[1] = onDial(second);
  combination[2] = onDial(third);
}

void MGLock::Start() {
  active = 1;
  hudEnabled = 0;
  for (float& s : angleSamples) s = 0.0f;
  sampleIndex = 0;
  ReleaseTextures();
  LoadTextures(4, kTextures, "MG_Lock");
  ReleaseSounds();
  LoadSoundBank(3, kSounds, "LckPick");
  dialTexture = 0;
  turning = 0;
  combination[0] = 16, combination[1] = 30, combination[2] = 36;
  stage = 0;
  // Spreads the 15-bit random number over -pi..pi, so the dial starts anywhere.
  dialAngle = float(RandomInt15()) / 32767.0f * kTwoPi - kPi;
  spinSpeed = kStartSpin;
  turnedSinceNumber = 0.0f;
  armOffset = -96.0f;
  lockScale = 0.0f;
  openTime = 0.0f;
  stickAngle = previousStickAngle = turnSpeed = 0.0f;
  // Saved only once: a second Start without End would otherwise store the 0 set here as the
  // player's own setting.
  if (!cameraSaved_) {
    savedCameraSetting = TheCamera.stickScheme;
    TheCamera.stickScheme = 0;
    cameraSaved_ = true;
  }
  if (!keyMapInstalled_) {
    CControllerSettings::SetButtonMap(kLockKeys);
    keyMapInstalled_ = true;
  }
}

void MGLock::End() {
  active = 0;
  hudEnabled = 0;
  ReleaseTextures();
  ReleaseSounds();
  if (cameraSaved_) {
    TheCamera.stickScheme = savedCameraSetting;
    cameraSaved_ = false;
  }
  if (keyMapInstalled_) {
    CControllerSettings::RestoreButtonMap();
    keyMapInstalled_ = false;
  }
}

// Keeps the last eight angles in a ring and returns a point near the middle of the window. Once
// the index has advanced it points at the oldest sample, and index + 7 at the newest. For a steady
// 0.1 a frame from 0 to 0.7, sum and d are both 0.7 and the result is 0.5 * (0.0875 + 0.7) = 0.39.
float MGLock::SmoothStickAngle(float theta) {
  angleSamples[sampleIndex] = theta;
  sampleIndex = (sampleIndex + 1) % 8;
  const float oldest = angleSamples[sampleIndex];
  const float newest = angleSamples[(sampleIndex + 7) % 8];
  float sum = 0.0f;
  // Differences are wrapped one by one, so a stick crossing from pi to -pi adds a small step and
  // not a full turn.
  for (int32_t k = 0; k < 7; ++k)
    sum += Wrap(angleSamples[(sampleIndex + k + 1) % 8] - angleSamples[(sampleIndex + k) % 8]);
  const float d = Wrap(newest - oldest);
  return Wrap(oldest + 0.5f * (sum * 0.125f + d));
}

void MGLock::Update() {
  if (!active) return;
  const float dt = CFrameTimer::m_timeStep;
  // The time runs from 0.5 to 0. Down to 0.2 the arm offset goes from -96 to -121, lifting the
  // shackle; after that the scale drops from 0.5 to 0 and End is called.
  if (openTime != 0.0f) {
    if (openTime > 0.2f) {
      const float t = (openTime - 0.2f) / 0.3f;
      armOffset = 25.0f * t * t - 121.0f;
    } else {
      const float t = openTime / 0.2f;
      lockScale = t * t * 0.5f;
    }
    openTime -= MinigameFrameSeconds();
    if (openTime <= 0.0f) {
      openTime = 0.0f;
      End();
    }
    return;
  }
  if (IsPadButtonBeingPressed(kQuitButton, 0)) {
    End();
    return;
  }
  if (spinSpeed != 0.0f) {
    dialAngle = WrapFully(dialAngle - spinSpeed * dt);
    spinSpeed *= std::pow(0.9f, dt);
    // The decay alone would never reach zero. Snapping it hands control to the stick and makes
    // lockScale exactly 0.5, which Render compares against.
    if (spinSpeed < 0.0001f) spinSpeed = 0.0f;
    lockScale = (1.0f - spinSpeed / kStartSpin) * 0.5f;
    const int32_t n = DialNumber(dialAngle);
    if (n != g_lastSpinNumber) {
      PlayBankSound(kNumClick);
      g_lastSpinNumber = n;
    }
    return;
  }
  // Control.
  const float x = GetPadButtonValue(kStickX, 0), y = GetPadButtonValue(kStickY, 0);
  previousStickAngle = stickAngle;
  if (x * x + y * y <= 0.81f) {
    turning = 0;
    stickAngle = 0.0f;
    turnSpeed = 0.0f;
  } else {
    const float theta = std::atan2(x, y);
    // On a fresh push the whole ring takes the new angle, so the dial doesn't jump by the
    // difference from old samples.
    if (!turning) {
      for (float& s : angleSamples) s = theta;
      sampleIndex = 0;
      previousStickAngle = theta;
    }
    stickAngle = SmoothStickAngle(theta);
    const float delta = Wrap(stickAngle - previousStickAngle);
    const float before = turnSpeed;
    const float step = 0.02f * dt;
    turnSpeed = step > 0.0f ? delta / step : 0.0f;
    const float turned = std::fabs(delta);
    // Turning the right way counts down and the wrong way counts up. For the second number the
    // right way is a rising angle, for the third a falling one.
    if (stage == 0)
      turnedSinceNumber = 0.0f;
    else if (stage == 1)
      turnedSinceNumber += turnSpeed >= 0.0f ? -turned : turned;
    else if (stage == 2)
      turnedSinceNumber += turnSpeed <= 0.0f ? -turned : turned;
    const bool reversed =
        (before < 0.0f && turnSpeed > 0.0f) || (before > 0.0f && turnSpeed < 0.0f);
    // The frame in which the stick changes direction doesn't move the dial.
    if (!reversed && turnSpeed != 0.0f) dialAngle = WrapFully(dialAngle + delta);
    turning = 1;
  }
  // The number.
  const int32_t n = DialNumber(dialAngle);
  if (g_lastDialNumber < 0 || g_lastDialNumber >= kDialNumbers) g_lastDialNumber = n;
  int32_t s = n - g_lastDialNumber;
  // Undoes the jump across zero: from 2 to 38 is 36, taken as -4.
  if (s > 30) s -= 40;
  if (s < -30) s += 40;
  bool passed = false;
  if (stage < 3) {
    const int32_t target = combination[stage];
    // A fast turn can skip over the number between two frames. Passing counts only in the stage's
    // own direction, and for the second number only after a full turn.
    if (stage == 1)
      passed = s > 0 && turnedSinceNumber < -kTwoPi && Passed(g_lastDialNumber, s, target);
    else
      passed = s < 0 && Passed(g_lastDialNumber, s, target);
  }
  if (n != g_lastDialNumber) {
    PlayBankSound(kNumClick);
    g_lastDialNumber = n;
  }
  // More than half a turn the wrong way starts the combination again.
  if (turnedSinceNumber > kPi) {
    turnedSinceNumber = 0.0f;
    stage = 0;
  }
  if (turning && stage < 3 && (n == combination[stage] || passed) &&
      (stage != 1 || turnedSinceNumber < -kTwoPi)) {
    PlayBankSound(kTumbler);
    StartPadVibration(0, 150, 50, true);
    turnedSinceNumber = 0.0f;
    ++stage;
  }
  if (stage >= 3) {
    // Starts the opening animation; from the next frame Update takes that branch and reads no more
    // input.
    openTime = kOpenSeconds;
    success = 1;
    PlayBankSound(kOpen);
  }
}

void MGLock::Render() {
  if (!hudEnabled) return;
  int32_t filter = 0;
  RwGetRenderState(kRsTextureFilterMode, &filter);
  RwSetRenderState(kRsTextureFilterMode, 2);
  float c[2];
  AnchoredScreenPos(c, -130.0f, 80.0f, 2, 1);
  const float sx = MGScaleX(), sy = MGScaleY(), k = lockScale;
  const auto box = [&](NiTexture* t, float cx, float cy, float hw, float hh,
                       const CColourRGBA& colour, bool mirrored) {
    if (!t) return;
    DrawTexturedBox(cx - hw, cy - hh, cx + hw, cy + hh, t, colour,
                    CUVPair{mirrored ? 1.0f : 0.0f, 0.0f}, CUVPair{mirrored ? 0.0f : 1.0f, 1.0f});
  };
  // The arm goes first so that the body covers its lower end.
  box(GetTexture(2), c[0], c[1] + armOffset * k, 85.0f * sx * k, 85.0f * sy * k, kPartColour,
      false);
  box(GetTexture(1), c[0], c[1] - 6.0f * k, 87.5f * sx * k, 87.5f * sy * k, kPartColour, false);
  if (NiTexture* dial = GetTexture(dialTexture)) {
    const float r = 64.0f * std::sqrt(2.0f) * k;
    // The eighth of a turn points at the bottom-right corner of an unturned square, and pi/80
    // turns the picture back by a quarter of a number's width.
    const float turn = dialAngle + kPi / 4.0f - kPi / 80.0f;
    // The texture's corners top-left, top-right, bottom-left, bottom-right a quarter turn apart.
    const float at[4] = {turn + kPi, turn - kPi / 2.0f, turn + kPi / 2.0f, turn};
    float px[4], py[4];
    for (int i = 0; i < 4; ++i) {
      px[i] = c[0] + std::cos(at[i]) * r * sx;
      py[i] = c[1] + std::sin(at[i]) * r * sy;
    }
    DrawTexturedQuad(px[0], py[0], px[1], py[1], px[2], py[2], px[3], py[3], dial, kPartColour,
                     CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
  }
  // The arrow waits until the spin-in has finished, and moves to the left side, mirrored, for the
  // second number.
  if (k == 0.5f && stage < 3) {
    const bool firstTurn = stage == 1;
    box(GetTexture(3), c[0] + k * (firstTurn ? -96.0f : 96.0f), c[1] - k * 64.0f, 32.0f * k * sx,
        32.0f * k * sy, kArrowColour, firstTurn);
  }
  RwSetRenderState(kRsTextureFilterMode, filter);
}
