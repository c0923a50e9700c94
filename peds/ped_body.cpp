// A ped's body: the six fight spheres its model's attribute sets give.
#include <algorithm>

#include "acttree/core/hash_id.h"
#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "services/ai_service.h"
#include "services/animation_service.h"
#include "services/weapon_service.h"
#include "app/core/frame_timer.h"
#include "acttree/controller/ped_action_tree.h"
#include "world/collision/builtin_col_models.h"
#include "world/collision/col_model.h"
#include "world/models/model_indices.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"

namespace {
// Each pair is a bone index followed by its radius, so pair 2 starts at 24 + 8 * 2 = 40 and its
// radius sits at 44.
constexpr uint32_t kFirstPair = 24;
constexpr uint32_t kPairSize = 8;
constexpr float kNoPartDistance = 100000000.0f;
constexpr int32_t kRootBone = 0;
// A root this close to the ped's place has not moved it.
constexpr float kRootDriftDeadZone = 0.02f;

bool IsSpecialModel(int32_t mi) {
  return mi >= 0 && (mi == MI_Rat_Ped || mi == MI_Dog_Pitbull || mi == MI_Dog_Pitbull2 ||
                     mi == MI_Dog_Pitbull3);
}

// Tries the model's own set under Fighting, then the type's default set, then a static one, so the
// result is never null. A set of another class fails the cast and falls through to the next
// source.
const LaidOutButes* FightButesOf(const CPed* ped) {
  static const HashID typeKey = ComputeNameHash("FightCollisionButes");
  static const HashID fighting = ComputeNameHash("Fighting");
  const CBaseModelInfo* info =
      ped->modelIndex >= 0 ? CModelInfo::GetModelInfo(ped->modelIndex) : nullptr;
  if (info && info->nameKey != 0) {
    const HashID path[] = {fighting, info->nameKey};
    if (auto* set = dynamic_cast<const LaidOutButes*>(FindButes(HashIDPath(2, path), typeKey)))
      return set;
  }
  if (auto* set = dynamic_cast<const LaidOutButes*>(FindDefaultButes(typeKey))) return set;
  // Without an attribute tree the type's own values serve.
  static const butes::FightCollisionButes fallback;
  return &fallback;
}
}  // namespace

void CPed::ReadBodyParts() {
  const LaidOutButes* set = FightButesOf(this);
  for (uint32_t i = 0; i < 6; ++i) {
    bodyPartBones[i] = set->I32(kFirstPair + kPairSize * i);
    bodyPartRadii[i] = set->F32(kFirstPair + kPairSize * i + 4);
  }
}

bool CPed::GetBodyPartPoint(int32_t part, CVector& point) const {
  if (part < 0) return false;
  // Parts 3 to 5 and the special models skip the skeleton: their point is the ped's position
  // raised by the radius of part 0.
  if (IsSpecialModel(modelIndex) || part > 2) {
    point = GetPosition();
    point.z += bodyPartRadii[0];
    return true;
  }
  // A bone is read only while the ped is not flagged off screen and the index lies within its
  // skeleton; otherwise the standard ped model's sphere of the same number stands in.
  if (!GetFlag(kEfOffScreen) && bodyPartBones[part] >= 0 && bodyPartBones[part] < BoneCount()) {
    BonePosition(bodyPartBones[part], point);
    return true;
  }
  const CColModel* standard = GetBuiltInColModel(kColModelPed);
  if (!standard || !standard->data || part >= standard->data->numSpheres) return false;
  point = GetPosition() + standard->data->spheres[part].centre;
  return true;
}

bool CPed::ms_followerPoseMoves = true;

// For a ped with a leader, turns the root bone's horizontal drift from the ped's position into a
// requested speed and direction.
void CPed::UpdateAnimPose() {
  CEntity::UpdateAnimPose();
  svc::Weapons().UpdateHeldWeaponPose(this);
  if (!ms_followerPoseMoves || !svc::AI().HasLeader(this)) return;
  if (svc::Animation().PedBoneCount(this) <= 0) return;
  CVector root = GetPosition();
  svc::Animation().PedBonePosition(this, kRootBone, root);
  CVector d = root - GetPosition();
  d.z = 0.0f;
  const float m = d.Magnitude();
  PedActionRequests& r = *Requests();
  // Returning here also keeps m above zero for the divisions below; the last direction stays in
  // place.
  if (m <= kRootDriftDeadZone) {
    r.IntentionSpeed = 0.0f;
    return;
  }
  // A paused frame would divide by nothing.
  const float step = CFrameTimer::m_timeStep;
  if (!(step > 0.0f)) return;
  r.IntentionSpeed = m / (kTimeStepUnitSeconds * step);
  // Dividing by m leaves a unit direction: a drift of (0.3, 0.4) has m = 0.5 and gives (0.6, 0.8).
  r.IntentionDirection[0] = d.x / m;
  r.IntentionDirection[1] = d.y / m;
  r.IntentionDirection[2] = 0.0f;
}

void CPed::GetNearestBoundPoint(CVector& out, const CVector&) const { out = GetPosition(); }

// Measures to the nearest surface among parts 0 to 2, so a point inside a sphere gives a negative
// value; with no sphere the result is kNoPartDistance.
float CPed::GetDistanceFromPoint(const CVector& point) const {
  float best = kNoPartDistance;
  for (int32_t i = 0; i < 3; ++i) {
    CVector centre;
    float radius = 0.0f;
    if (GetBodyPartSphere(i, centre, radius))
      best = std::min(best, (centre - point).Magnitude() - radius);
  }
  return best;
}

// Finds the highest sphere top above the ped's position: a centre 1.5 up with radius 0.25 gives
// 1.75.
float CPed::GetHeight() const {
  float height = 0.0f;
  for (int32_t i = 0; i < 3; ++i) {
    CVector centre;
    float radius = 0.0f;
    if (GetBodyPartSphere(i, centre, radius))
      height = std::max(height, centre.z - GetPosition().z + radius);
  }
  return height;
}

float CPed::GetWidth() const { return 2.0f * kPedColRadius; }

float CPed::GetRadius() const {
  if (IsInVehicle()) return 0.5f * vehicle->GetWidth();
  return kPedColRadius;
}
