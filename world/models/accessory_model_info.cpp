/*
 * Naming an accessory loads its description and looks up its two hand sockets by hashed name. Both
 * stay -1 when the description does not load.
 */
#include "world/models/accessory_model_info.h"

#include "services/animation_service.h"

void CAccessoryModelInfo::SetName(const char* name) {
  CClumpModelInfo::SetName(name);
  socketRightHand = socketLeftHand = -1;
  if (!LoadDescription("models\\accssory\\", name)) return;
  static const HashID kRightHand = ComputeNameHash("RightHand");
  static const HashID kLeftHand = ComputeNameHash("LeftHand");
  socketRightHand = svc::Animation().ModelSocketIndex(amModel, kRightHand);
  socketLeftHand = svc::Animation().ModelSocketIndex(amModel, kLeftHand);
}

// The caller's flag is ignored: the base class gets true.
void CAccessoryModelInfo::SetClump(RwClumpModel* c, bool) { CClumpModelInfo::SetClump(c, true); }
