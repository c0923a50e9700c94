#pragma once
// The carnival dunk tank (kind 13): a cursor wanders over the target's
// aiming area, steered by either stick; accept throws at the point under it,
// back gives up. While the stall lives a thrown baseball's hit shows sweat.
#include <cstdint>

#include "minigames/framework/minigame.h"

class CarnivalDunkTank final : public Minigame {
 public:
  static constexpr float kAreaHalfWidth = 70.0f;
  static constexpr float kAreaHalfHeight = 110.0f;
  static constexpr float kUnitsPerWorldUnit = 114.58333f;

  CarnivalDunkTank();
  ~CarnivalDunkTank() override;
  void Update() override;
  void Render() override;
  void Start() override;
  void End() override { CommonEnd(); }

  void StartAiming();
  // The aim as an offset from the target's centre in world units.
  CVector TargetPos() const;

  float aimInput[2] = {};
  float drift[2] = {};
  float aim[2] = {};
  int32_t ballCount = 0;
  int16_t savedHitEffect1 = -1;
  int16_t savedHitEffect2 = -1;
  // Icons drawn by the last Render (balls, then the cursor).
  int32_t iconsDrawn = 0;
  uint8_t cursorDrawn = 0;

 private:
  void ResetAim();
  // Only a swap the constructor made is put back.
  bool swappedHitEffects_ = false;
};

CarnivalDunkTank* CurrentDunkTank();
Minigame* MakeDunkTank();
