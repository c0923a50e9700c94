#pragma once
// The carnival shooting gallery (kind 16): the stall's script counts the
// hits; the game floats each reported score over its target for two
// seconds, and lends the stall's texts three target pictures as icons.
#include <cstdint>

#include "app/core/vector.h"
#include "minigames/framework/minigame.h"
#include "render/colour_rgba.h"

struct ShootingNumber {
  int32_t value = 0;
  float lifeLeft = 0.0f;
  float unused = 0.0f;
  float screenX = 0.0f;
  float screenY = 0.0f;
  CVector worldPos;
  uint8_t followWorld = 0;
};

class CarnivalShooting final : public Minigame {
 public:
  static constexpr int32_t kNumberCount = 5;

  CarnivalShooting();
  ~CarnivalShooting() override;
  void Update() override {}
  void Render() override;
  void Start() override { CommonStart(); }
  void End() override { CommonEnd(); }

  void AddNumber(int32_t value, float x, float y, float z);

  ShootingNumber numbers[kNumberCount];
  // Numbers drawn by the last Render.
  int32_t numbersDrawn = 0;
};

// The opacity of a number at its age (0 new, 1 gone).
float ShootingNumberOpacity(float age);
// The text key of a number's sign and its colour (full alpha).
const char* ShootingNumberKey(int32_t value, CColourRGBA* colour);

CarnivalShooting* CurrentShooting();
Minigame* MakeShooting();
