#pragma once
// Services of the weapons subsystem that start-up, the frame and shutdown
// call.
#include <cstdint>

class CWeapon {
 public:
  static void InitialiseWeapons();
  static void RegisterCB();
};

void ShutdownWeapons();
void UpdateWeaponsAndProjectiles();
void WeaponAccessoryPedPairLoader(const char*);
void MatchLookupToIndex();
void LoadCrosshairTextures();
void ReleaseCrosshairTextures();
void DrawReticleQuads();
void DrawReticle();
void RenderFirstPersonWeapon();
