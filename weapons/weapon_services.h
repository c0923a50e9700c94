// Stands in for the weapons subsystem until it is built: records each call
// from start-up, the frame and shutdown.
#pragma once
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
