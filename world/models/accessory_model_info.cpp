#include "world/models/accessory_model_info.h"

#include "anim/am_manager.h"

void CAccessoryModelInfo::SetName(const char* name) {
  CClumpModelInfo::SetName(name);
  socketRightHand = socketLeftHand = -1;
  if (!LoadDescription("models\\accssory\\", name)) return;
  static const HashID kRightHand = ComputeNameHash("RightHand");
  static const HashID kLeftHand = ComputeNameHash("LeftHand");
  FindModelSocket(amModel, kRightHand, &socketRightHand);
  FindModelSocket(amModel, kLeftHand, &socketLeftHand);
}

void CAccessoryModelInfo::SetClump(RwClumpModel* c, bool) { CClumpModelInfo::SetClump(c, true); }
