#pragma once
// Lock picking (kind 10): a combination padlock at the right of the screen
// whose dial the right stick turns in circles. One way to the first number,
// the other way past a full turn to the second, back to the third; each
// clicks a tumbler, and after the third the shackle springs and the lock
// shrinks away.
#include <cstdint>

#include "minigames/framework/minigame.h"

class MGLock final : public Minigame {
 public:
  static constexpr int32_t kDialNumbers = 40;

  MGLock();
  ~MGLock() override;
  void Update() override;
  void Render() override;
  void Start() override;
  void End() override;

  void SetCombo(int32_t first, int32_t second, int32_t third);
  float SmoothStickAngle(float theta);
  // The dial's number at an angle: 0-39.
  static int32_t DialNumber(float angle);

  int32_t dialTexture = 0;
  int32_t combination[3] = {16, 30, 36};
  int32_t stage = 0;
  float dialAngle = 0.0f;
  uint8_t turning = 0;
  float stickAngle = 0.0f;
  float previousStickAngle = 0.0f;
  float turnSpeed = 0.0f;
  float spinSpeed = 0.0f;
  float turnedSinceNumber = 0.0f;
  float angleSamples[8] = {};
  int32_t sampleIndex = 0;
  float armOffset = -96.0f;
  float lockScale = 0.0f;
  float openTime = 0.0f;
  int32_t savedCameraSetting = 0;

 private:
  bool keyMapInstalled_ = false;
  bool cameraSaved_ = false;
};

// Kept between games.
extern int32_t g_lastDialNumber;
extern int32_t g_lastSpinNumber;

// The dial numbers kept between games back to the program's start.
void ResetLockPickingState();

MGLock* CurrentLock();
Minigame* MakeLock();
