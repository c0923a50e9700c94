#pragma once
// Accessories: a skinned clump with the hand sockets of its description
// "models\accssory\<name>".
#include <cstdint>

#include "world/models/clump_model_info.h"

class CAccessoryModelInfo : public CClumpModelInfo {
 public:
  int32_t socketRightHand = -1;
  int32_t socketLeftHand = -1;

  CAccessoryModelInfo() : CClumpModelInfo(kModelInfoAccessory) {}

  void SetName(const char* name) override;
  // Accessories are always skinned.
  void SetClump(RwClumpModel* c, bool bindSkin) override;
};
