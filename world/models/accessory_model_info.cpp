#include "world/models/accessory_model_info.h"

#include "world/models/model_hooks.h"

void CAccessoryModelInfo::SetName(const char* name) {
  CClumpModelInfo::SetName(name);
  socketRightHand = socketLeftHand = -1;
  if (!LoadDescription("models\\accssory\\", name)) return;
  static const HashID kRightHand = ComputeNameHash("RightHand");
  static const HashID kLeftHand = ComputeNameHash("LeftHand");
  const auto find = GetModelAnimationHooks().findModelSocket;
  if (!find) return;
  socketRightHand = find(amModel, kRightHand);
  socketLeftHand = find(amModel, kLeftHand);
}

void CAccessoryModelInfo::SetClump(RwClumpModel* c, bool) { CClumpModelInfo::SetClump(c, true); }
