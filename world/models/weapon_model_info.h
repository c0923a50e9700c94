#pragma once
// Weapons: a clump with an animation group, its own draw distance and the
// animated-model description "models\objects\<name>".
#include <cstdint>

#include "world/models/clump_model_info.h"

class CWeaponModelInfo : public CClumpModelInfo {
 public:
  int32_t animGroup = -1;
  float drawDistance = 30.0f;  // hidden beyond it
  uint8_t weaponByte1 = 0;
  uint8_t weaponByte2 = 0;

  CWeaponModelInfo() : CClumpModelInfo(kModelInfoWeapon) {}

  void SetName(const char* name) override;
  int32_t GetExtraAnimGroup1() const override { return animGroup; }
  // Weapons are never skinned.
  void SetClump(RwClumpModel* c, bool bindSkin) override;
};
