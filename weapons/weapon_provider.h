#pragma once
// The answers the weapons give the rest of the game: the crosshair and the
// reticle, the projectiles and their slots.
#include "services/weapon_service.h"

class WeaponProvider : public WeaponService {
 public:
  // The shell's steps:
  void LoadCrosshairTextures() override;
  void ReleaseCrosshairTextures() override;
  void DrawReticleQuads() override;
  void DrawReticle() override;

  // The cameras ask:
  void SetReticle(bool enabled, int32_t type, const char* socket) override;
  void HideCrosshair() override;
  void ShowCrosshair(const CameraCrosshair& crosshair) override;
};
