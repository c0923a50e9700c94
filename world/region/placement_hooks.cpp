/*
 * Converts parsed placement records into live entities. Instances become a matrix that goes to the
 * prop-anim factory; rails are built point by point and then hung on a prop, which is the one
 * entity added to the world here. Points of interest go straight into CPOIStore, tagged with their
 * IPL number. The functions that create entities return null on failure, so callers must check.
 */
#include "world/region/placement_hooks.h"

#include <cmath>
#include <cstring>

#include "app/core/general_maths.h"
#include "app/core/matrix.h"
#include "app/core/quaternion.h"
#include "platform/log.h"
#include "world/entities/poi_lists.h"
#include "world/entities/points_of_interest.h"
#include "world/entities/prop_anim.h"
#include "world/entities/rail.h"
#include "world/entities/rail_prop.h"
#include "world/entities/world.h"
#include "world/region/area_transitions.h"
#include "world/region/ipl_loaders.h"
#include "world/models/model_info.h"
#include "world/region/triggers.h"

namespace {

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// The instance's frame: a heading alone when the quaternion only turns about
// the vertical, as the loaders set instances.
CMatrix InstanceMatrix(const IplFileFormat::Instance& r) {
  CMatrix m;
  if (std::fabs(r.qx) <= 0.005f && std::fabs(r.qy) <= 0.005f) {
    // SafeAcos gives half the turn and the sign of qz its direction: qz -0.7071 with qw 0.7071
    // gives 2 * 0.785 = +1.571, a quarter turn; qz +0.7071 gives -1.571.
    const float heading = r.qz < 0.0f ? 2.0f * SafeAcos(r.qw) : -2.0f * SafeAcos(r.qw);
    m.SetRotationZ(heading);
  } else {
    // The negated x, y and z turn the rotation round, matching the sign used for the heading
    // above.
    m.SetRotationFromQuaternion(CQuaternion(-r.qx, -r.qy, -r.qz, r.qw));
  }
  m.position = CVector(r.x, r.y, r.z);
  return m;
}

}  // namespace

int32_t TriggerPropModel(const Trigger* trigger) {
  return trigger && trigger->perimeter ? trigger->perimeter->placementModel : -1;
}

CEntity* CreatePlacedPropAnim(int32_t model, Trigger* trigger, const IplFileFormat::Instance& r) {
  uint32_t creation = 0;
  // The creation value is carried as raw bits, while the area below is a number and is rounded to
  // the nearest integer.
  std::memcpy(&creation, &r.creation, sizeof creation);
  const auto area = static_cast<uint8_t>(std::lround(r.area));
  return CreatePropAnim(model, area, InstanceMatrix(r), creation, trigger, 0, nullptr);
}

CEntity* CreatePlacedTriggerProp(Trigger* trigger, bool dtName) {
  return CreatePropAnimFromTrigger(trigger, dtName ? 1 : 0, -1, 0);
}

CEntity* CreatePlacedRail(int32_t ipl, const char* name, uint32_t value, const float* xyz,
                          uint32_t points) {
  if (!CModelInfo::GetModelInfo(kRailPropModel)) {
    plat::Log("IPL %d: rail \"%s\" has no rail model %d; not placed", ipl, name, kRailPropModel);
    return nullptr;
  }
  if (points == 0 || !xyz) {
    plat::Log("IPL %d: rail \"%s\" has no points; not placed", ipl, name);
    return nullptr;
  }
  RailBuilder builder;
  // Record kind 0 opens the rail with its first point; the later points use kind 1.
  if (!builder.AddRecord(0, xyz[0], xyz[1], xyz[2])) {
    plat::Log("IPL %d: no room for rail \"%s\"; not placed", ipl, name);
    return nullptr;
  }
  for (uint32_t i = 1; i < points; ++i) {
    if (!builder.AddRecord(1, xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2])) {
      // A failure at i = 5 of 8 means points 0 to 4 are in, and the rail goes on with those five.
      plat::Log("IPL %d: rail \"%s\" keeps %u of its %u points (pool full)", ipl, name, i, points);
      break;
    }
  }
  // The rail's radius is measured from its centre, and the rail checks
  // measure the player from the prop: the prop stands at the centre, facing
  // from the first point to the last.
  CVector centre;
  float heading = 0.0f;
  builder.GetRail()->ComputeBounds(&centre, &heading);
  CMatrix m;
  m.SetRotationZ(heading);
  m.position = centre;
  CEntity* e =
      CreatePropAnim(kRailPropModel, static_cast<uint8_t>(value), m, 0, nullptr, 0, nullptr);
  if (!e) {
    // No prop took the rail, so it is released here.
    delete builder.GetRail();
    return nullptr;
  }
  auto* prop = static_cast<CPropAnim*>(e);
  // The prefix needs something after it: "BLNC1" sets the flag, "BLNC" alone does not.
  if (std::strlen(name) > 4 && std::strncmp(name, "BLNC", 4) == 0)
    prop->SetPropFlag(kPropRailGrab, 1);
  prop->railIndex = static_cast<uint8_t>(RailPools::NumberOf(builder.GetRail()));
  CWorld::Add(prop);
  return prop;
}

void AddPlacedPoiList(int32_t ipl, HashID key, uint32_t value) {
  CPOIStore::AddList(ipl, key, value, 5);
}

void AddPlacedPoi(int32_t ipl, const char* const (&names)[4], uint32_t value,
                  const float (&position)[3], const float (&second)[3], const uint32_t (&)[14]) {
  CStaticPOI* poi = CPOIStore::AddPoi();
  if (!poi) return;
  const int32_t sex = POISexFromName(names[0]);
  poi->gender = sex < 0 ? 0 : sex;
  poi->nameKey = names[1] && names[1][0] ? ComputeNameHash(names[1]) : 0;
  const int32_t type = POITypeFromName(names[2]);
  poi->type = type < 0 ? CPOI::kNoType : type;
  // The value is kept for types 0 to 3; other types store 0.
  poi->typeValue = type >= 0 && type <= 3 ? static_cast<uint8_t>(value) : 0;
  poi->SetPositionXYZ(position[0], position[1], position[2]);
  poi->facing = second[0] * kDegreesToRadians;
  poi->SetHeading(poi->facing);
  poi->ipl = static_cast<uint8_t>(ipl);
}
