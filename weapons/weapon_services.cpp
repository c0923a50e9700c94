/*
 * Nothing here acts on weapons: each function only passes its own name to plat::RecordCall, and
 * the string given to WeaponAccessoryPedPairLoader is ignored, so callers may use them in any
 * order and get no result back.
 */
#include "weapons/weapon_services.h"

#include "platform/call_record.h"

void ShutdownWeapons() { plat::RecordCall("ShutdownWeapons"); }
void UpdateWeaponsAndProjectiles() { plat::RecordCall("UpdateWeaponsAndProjectiles"); }
void WeaponAccessoryPedPairLoader(const char*) { plat::RecordCall("WeaponAccessoryPedPairLoader"); }
void MatchLookupToIndex() { plat::RecordCall("MatchLookupToIndex"); }
void LoadCrosshairTextures() { plat::RecordCall("LoadCrosshairTextures"); }
void ReleaseCrosshairTextures() { plat::RecordCall("ReleaseCrosshairTextures"); }
void DrawReticleQuads() { plat::RecordCall("DrawReticleQuads"); }
void DrawReticle() { plat::RecordCall("DrawReticle"); }
void RenderFirstPersonWeapon() { plat::RecordCall("RenderFirstPersonWeapon"); }
