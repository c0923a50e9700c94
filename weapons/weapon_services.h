// Stands in for the weapons' parts not split into classes yet (projectiles,
// weapon tables, crosshairs and reticles) until they are built: records each
// call from start-up, the frame and shutdown.
#pragma once

void ShutdownWeapons();
void UpdateWeaponsAndProjectiles();
void WeaponAccessoryPedPairLoader(const char*);
void MatchLookupToIndex();
void LoadCrosshairTextures();
void ReleaseCrosshairTextures();
void DrawReticleQuads();
void DrawReticle();
void RenderFirstPersonWeapon();
