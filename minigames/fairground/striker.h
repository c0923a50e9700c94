#pragma once
// The carnival striker (kind 7): taps of the accept button drive a meter up,
// more the faster they come, while it sinks on its own; a pulsing prompt
// shows the button while the meter runs.
#include <cstdint>

#include "minigames/framework/minigame.h"

class CarnivalStriker final : public Minigame {
 public:
  CarnivalStriker();
  void Update() override;
  void Render() override;
  void Start() override;
  void End() override { CommonEnd(); }

  void MeterStart();
  bool MeterIsRunning() const { return active && !stopped; }
  // Freezes the meter; the level reached as a percentage.
  float MeterGetLevel();
  // The pulse of the prompt at this draw, 0..1 (also the tests' view).
  float PromptPulse();

  uint8_t stopped = 1;
  float level = 0.0f;
  float fallRate = 1.8f;
  float riseRate = 9.0f;
  float minTapInterval = 0.01f;
  float maxTapInterval = 2.0f;
  float holdTime = 0.08f;
  float lastTapTime = 0.0f;
  float holdLeft = 0.0f;
  float promptPulse = 0.0f;
  uint8_t promptDrawn = 0;
};

CarnivalStriker* CurrentStriker();
Minigame* MakeStriker();
