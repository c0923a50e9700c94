/*
 * Adds a description load to naming and sets clumps without binding a skin.
 */
#include "world/models/weapon_model_info.h"

void CWeaponModelInfo::SetName(const char* name) {
  CClumpModelInfo::SetName(name);
  LoadDescription("models\\objects\\", name);
}

void CWeaponModelInfo::SetClump(RwClumpModel* c, bool) { CClumpModelInfo::SetClump(c, false); }
