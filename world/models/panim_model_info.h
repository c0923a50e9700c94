#pragma once
// Prop-anim models. Only what the model table itself uses is here yet: the
// action-tree index, the animation group and the pickup list with its default.
#include <cstdint>

#include "world/models/clump_model_info.h"

class CPAnimModelInfo : public CClumpModelInfo {
 public:
  const void* pickupList = nullptr;
  const void* defaultPickupList = nullptr;
  int16_t actionTreeIndex = -1;
  int16_t animGroupId = -1;
  uint8_t isProxy = 0;
  // From the definition record.
  char animName[24] = {};
  bool flagA = false;
  bool flagB = false;
  int8_t sharedColModel = 0;  // 1-6, 0 none

  CPAnimModelInfo() : CClumpModelInfo(kModelInfoPAnim) {}

  int16_t GetActionTreeIndex() const override { return actionTreeIndex; }
  void ResetPickupList() { pickupList = defaultPickupList; }

  // Registers the Butes reload callback and the shared socket values.
  static void InitPropButes();
};
