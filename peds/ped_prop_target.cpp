// The prop target: the search round a ped for the prop-anim it may use (and
// its use node) or the breakable object it may pick up, the selection the
// conditions make among what it saw, and the player's use prompt.
#include "peds/ped_prop_target.h"

#include <algorithm>
#include <cmath>

#include "acttree/nodes/butes_tree.h"
#include "app/core/const_name_hash.h"
#include "app/core/matrix.h"
#include "app/core/rect.h"
#include "gameplay/player_items.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/story_service.h"
#include "services/weapon_service.h"
#include "world/entities/object.h"
#include "world/entities/prop_anim.h"
#include "world/entities/sectors.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"

namespace {
constexpr float kRadToDeg = 57.29578f;
constexpr uint8_t kObjectFirstFlag = 0x01;
constexpr int32_t kNoPromptCameraKind = 2;  // a player-look camera

// Bytes of a model's object attribute set.
constexpr uint32_t kButesCanPickUp = 36;
constexpr uint32_t kButesMaxCount = 52;

// Counts the updates that show a prompt, not separate prompts: one that stays up for ten calls of
// UpdatePropPrompt adds ten.
uint32_t g_promptsShown = 0;

bool IsThePlayer(const CPed* ped) { return ped && ped == FindPlayerPed(); }

const CPAnimModelInfo* PropModel(const CPropAnim* prop) {
  const CBaseModelInfo* mi = CModelInfo::GetModelInfo(prop->modelIndex);
  return mi && mi->kind == kModelInfoPAnim ? static_cast<const CPAnimModelInfo*>(mi) : nullptr;
}

// Zero stands for a prop without attributes. Selectable takes a kind of zero as no filter, so it
// compares kinds only when the wanted one is nonzero.
HashID KindOf(const CPropAnim* prop) {
  PropAttributes a;
  return prop->AttributesOf(a) ? a.classKey : 0;
}

bool IsLocker(const CPropAnim* prop) {
  static const HashID locker = ComputeNameHash("LOCKER");
  return KindOf(prop) == locker;
}

bool NotUseable(const CPropAnim* prop) {
  return svc::ActionTrees().PropIsPlaying(prop, "NotUseable");
}

// A goofy-foot skateboarder faces backwards on its board.
bool FacesBackwards(const CPed* ped) {
  return ped->GetPedFlag(kPedFlagOnSkateboard) && ped->GetPedFlag(kPedFlagGoofyFoot);
}

// The player's lockers open only inside a mission.
bool LockerGateOpen() { return svc::Story().AnyMissionActive(); }

// A negative named index matches nothing, not even an entity whose own index is the same negative
// number.
bool IsModel(int32_t model, int32_t named) { return named >= 0 && model == named; }

// Flowers go into a bunch of gifts: only while the player has room for another, the bunch's
// model is in and the flowers are at the player's feet.
bool MayPickFlowers(const CPed* player, const CEntity* object) {
  const int32_t model = object->modelIndex;
  if (!IsModel(model, MI_DPE_FlowersA) && !IsModel(model, MI_DPE_FlowersB)) return false;
  const ObjectButes* own = CModelInfo::GetObjectButes(model);
  if (!own || !own->Flag(kButesCanPickUp)) return false;
  // The limit is read from the first flower model for both kinds, since both end up as the same
  // gift and share one count.
  const ObjectButes* limit = CModelInfo::GetObjectButes(MI_DPE_FlowersA);
  const int32_t held = MI_FlowerGift >= 0 ? CPlayerItems::GetItemCount(MI_FlowerGift) : 0;
  if (!limit || held >= limit->I32(kButesMaxCount)) return false;
  // Asked for ahead of the distance test, so the bunch's model can be requested while the player
  // is still walking up. Until the request succeeds, no flowers can be picked.
  if (MI_flowerbund < 0 || !svc::Weapons().RequestWeaponModels(MI_flowerbund, int32_t{0}))
    return false;
  CVector d = object->GetPosition() - player->GetPosition();
  d.z = 0.0f;
  return d.MagnitudeSqr() <= 1.0f;
}

// The nearest object and the nearest prop are kept apart, because SearchPropTarget chooses between
// them by kind and not by distance. Both distances start at the search limit, so anything at or
// beyond it can't win, and on a tie the one found first stays.
struct SearchBest {
  float objectDistance = kPropSearchStartDistance;
  CEntity* object = nullptr;
  float propDistance = kPropSearchStartDistance;
  CPropAnim* prop = nullptr;
  int32_t propNode = -1;
};

// Keeps props that are near but out of reach for SelectTargetProp. They stay in the order found,
// not by distance; a full list takes no more, and a prop already listed keeps its first node and
// distance.
void Remember(CPed* ped, CEntity* e, int32_t node, float distance) {
  PedPropTargeting& t = ped->propTargeting;
  if (t.candidateCount >= kPropCandidateMax) return;
  for (int32_t i = 0; i < t.candidateCount; ++i)
    if (t.candidates[i].entity.Get() == e) return;
  PropCandidate& c = t.candidates[t.candidateCount++];
  c.entity.Set(e);
  c.node = node;
  c.distance = distance;
}

// Drops the prop, and the ped's target when it was that prop.
void Drop(CPed* ped, const CEntity* prop) {
  if (ped->propTarget.Get() != prop) return;
  ped->propTarget.Set(nullptr);
  ped->propTargetSocket = -1;
}

void ConsiderObject(CPed* ped, CObject* object, bool player, SearchBest& best) {
  if (!object->IsDestructible() || object->IsDestroyed()) return;
  const float d = (object->GetPosition() - ped->GetPosition()).Magnitude();
  if (d >= best.objectDistance) return;
  // Tested after the distance, so the AI service is asked only about objects that would become the
  // new best. The player isn't bound by exclusions.
  if (!player && svc::AI().IsExcludedFrom(ped, object->GetPosition())) return;
  best.objectDistance = d;
  best.object = object;
}

// Passes the prop through gates on who may use it, then measures it in one of three ways: the bus
// stop by plain distance, doors and props without nodes by their centre and angle, the rest node
// by node. A prop turned away by the gates for the player, an exclusion or an owner is also
// dropped as the current target.
void ConsiderPropAnim(CPed* ped, CPropAnim* prop, float range, float heightTolerance,
                      bool checkHeight, bool conditionSearch, bool player, SearchBest& best) {
  if (prop->GetPropFlag(kPropTreePaused)) return;
  const bool notUseable = NotUseable(prop);
  if (player) {
    if (notUseable || (IsLocker(prop) && !LockerGateOpen())) return Drop(ped, prop);
  } else if (!conditionSearch && svc::AI().IsExcludedFrom(ped, prop->GetPosition())) {
    return Drop(ped, prop);
  } else if (!conditionSearch && prop->owner && prop->owner != ped &&
             ped->createdBy != kPedCreatedMission) {
    // Someone else's prop: only a mission's ped may take it.
    return Drop(ped, prop);
  }
  // A range of zero or less selects the default and doesn't mean unlimited.
  const float useRange = range > 0.0f ? range : kDefaultPropUseRange;
  const CVector at = ped->GetPosition();
  // The bus stop has no use nodes and is used from any side.
  if (player && MI_pxBusStp >= 0 && prop->modelIndex == MI_pxBusStp) {
    const float squared = (prop->GetPosition() - at).MagnitudeSqr();
    // A bus stop in range ends here even when something nearer has already won; out of range it
    // goes on to the tests below. Node 0 is recorded so that the target gets a socket key instead
    // of -1.
    if (squared <= useRange * useRange) {
      const float distance = std::sqrt(squared);
      if (distance < best.propDistance) {
        best.propDistance = distance;
        best.prop = prop;
        best.propNode = 0;
      }
      return;
    }
  }
  // Only other peds get this far with a prop that isn't useable, as the player has already left
  // through Drop. Their current target is left as it is.
  if (notUseable) return;
  CVector forward;
  ped->GetForward(forward);
  const bool mirrored = FacesBackwards(ped);

  const CPAnimModelInfo* info = PropModel(prop);
  int32_t nodes = 0;
  CMatrix node[CPAnimModelInfo::kFeetSyncSockets];
  // Without model information the loop doesn't run, and the prop is measured by its centre below.
  for (int32_t i = 0; info && i < CPAnimModelInfo::kFeetSyncSockets; ++i) {
    CMatrix m = prop->GetMatrix();
    if (info->GetSocketTransform(CPAnimModelInfo::GetFeetSyncSocketKey(i), m)) node[nodes++] = m;
  }
  // Doors are measured by their centre even when they have nodes. Here the angle is tested before
  // the range, so a door behind the ped isn't remembered as a candidate either.
  if (nodes == 0 || prop->IsDoorModel()) {
    const CVector d = prop->GetPosition() - at;
    if (!IsWithinUseAngle(d, forward, kPropUseAngleDegrees, mirrored)) return;
    const float distance = d.Magnitude();
    if (distance > useRange) {
      Remember(ped, prop, -1, distance);
      return;
    }
    if (distance < best.propDistance) {
      best.propDistance = distance;
      best.prop = prop;
      best.propNode = -1;
    }
    return;
  }
  for (int32_t i = 0; i < nodes; ++i) {
    const CVector p = node[i].position;
    // A node at the wrong height is passed over without being remembered, whereas one merely out
    // of range goes on the list.
    if (checkHeight && std::fabs(p.z - at.z) > heightTolerance) continue;
    const float distance = (p - at).Magnitude();
    if (distance > useRange) {
      Remember(ped, prop, i, distance);
      continue;
    }
    if (distance >= best.propDistance) continue;
    if (player) {
      // From a step behind the player to a step in front of the node.
      const CVector from = at - forward * ped->GetRadius();
      const CVector to = p + node[i].forward;
      // Lengthening the line at both ends lets the player use a node it has slightly overstepped.
      // With both facing +y, unit forwards and a radius of 0.35, a node 0.2 behind the player
      // gives 0.8 + 0.35 = 1.15 straight ahead and passes. Peds other than the player skip this
      // test.
      if (!IsWithinUseAngle(to - from, forward, kPropUseAngleDegrees, mirrored)) continue;
    }
    best.propDistance = distance;
    best.prop = prop;
    best.propNode = i;
  }
}

// Each filter has a value that turns it off: kind 0, a distance of zero or less, model -1. Asking
// for a kind also rules out plain objects, since only a prop-anim has one.
bool Selectable(CEntity* e, HashID kind, float maxDistance, float distance, int32_t model,
                bool requirePropAnim) {
  static const HashID damageable = ComputeNameHash("DAMAGEABLE");
  if (!e) return false;
  if (maxDistance > 0.0f && distance > maxDistance) return false;
  CPropAnim* prop = e->IsPropAnim() ? static_cast<CPropAnim*>(e) : nullptr;
  if (requirePropAnim && !prop) return false;
  if (prop && NotUseable(prop)) return false;
  if (model != -1 && e->modelIndex != model) return false;
  if (kind != 0) {
    if (!prop || KindOf(prop) != kind) return false;
    if (kind == damageable && !prop->IsDestructible()) return false;
  }
  return true;
}
}  // namespace

bool IsWithinUseAngle(const CVector& direction, const CVector& forward, float degrees,
                      bool mirrored) {
  const CVector f = mirrored ? forward * -1.0f : forward;
  const float lengths = direction.Magnitude() * f.Magnitude();
  // With no length there is no angle to measure; a ped standing exactly on the spot counts as
  // facing it.
  if (lengths <= 0.0f) return true;
  // Rounding can push the cosine of parallel vectors just past 1, where acos would return NaN and
  // the test would fail for a ped facing the target squarely. The limit applies to each side, so
  // 60 degrees covers a cone of 120.
  const float c = std::clamp(direction.Dot(f) / lengths, -1.0f, 1.0f);
  float angle = std::acos(c) * kRadToDeg;
  if (angle > 180.0f) angle = 360.0f - angle;
  return angle <= degrees;
}

uint32_t PropUsePromptsShown() { return g_promptsShown; }
void ResetPropUsePrompts() { g_promptsShown = 0; }

// Call this before SelectTargetProp, which picks from the target, distance and candidates left
// here. While a prop is in use the search is skipped and those stay as they were.
bool CPed::UpdatePropTarget(float range, float heightTolerance, bool checkHeight,
                            bool conditionSearch) {
  if (propInUse) {
    propTargeting.prompt = nullptr;
    return false;
  }
  // The references are emptied before the count goes to zero, so no slot beyond the count still
  // refers to an entity.
  for (int32_t i = 0; i < propTargeting.candidateCount; ++i)
    propTargeting.candidates[i].entity.Set(nullptr);
  propTargeting.candidateCount = 0;
  CEntity* current = propTarget.Get();
  // An object with this flag stays the target and no search runs, yet the result is false.
  if (current && current->IsObject() &&
      (static_cast<CObject*>(current)->objectFlags & kObjectFirstFlag))
    return false;
  // A forced target goes ahead of the search. Its distance of zero lets it pass any distance limit
  // in SelectTargetProp.
  if (IsThePlayer(this) && propTargeting.forcedOn && propTargeting.forced.Get()) {
    propTarget.Set(propTargeting.forced.Get());
    propTargetSocket = -1;
    propTargeting.distance = 0.0f;
    return true;
  }
  return SearchPropTarget(range, heightTolerance, checkHeight, conditionSearch);
}

bool CPed::SearchPropTarget(float range, float heightTolerance, bool checkHeight,
                            bool conditionSearch) {
  const bool player = IsThePlayer(this);
  const CVector at = GetPosition();
  const CRect box(at.x - kPropSearchHalfSize, at.y + kPropSearchHalfSize,
                  at.x + kPropSearchHalfSize, at.y - kPropSearchHalfSize);
  SearchBest best;
  SectorRange sectors;
  if (GetSectorRange(box, sectors)) {
    // An entity can be listed in several sectors. The new stamp marks those already seen in this
    // search, so each is considered once.
    AdvanceQueryStamp();
    for (int32_t y = sectors.y0; y <= sectors.y1; ++y)
      for (int32_t x = sectors.x0; x <= sectors.x1; ++x) {
        CSector* sector = GetSector(x, y);
        if (!sector) continue;
        for (PtrNode* n = sector->lists[kSectorListObjects]; n; n = GetNextPtrNode(n)) {
          CEntity* e = GetPtrNodeEntity(n);
          if (!e || !StampEntity(e)) continue;
          if (e->IsObject())
            ConsiderObject(this, static_cast<CObject*>(e), player, best);
          else if (e->IsPropAnim() && static_cast<CPropAnim*>(e)->controller)
            ConsiderPropAnim(this, static_cast<CPropAnim*>(e), range, heightTolerance, checkHeight,
                             conditionSearch, player, best);
        }
      }
  }
  // A prop wins even over a nearer object: with a prop 2.0 away and an object 0.5 away, the prop
  // becomes the target. Only a player set to prefer objects gets the object instead.
  if (best.prop && !(player && propTargeting.prefersObjects && best.object)) {
    propTarget.Set(best.prop);
    propTargetSocket =
        best.propNode >= 0
            ? static_cast<int32_t>(CPAnimModelInfo::GetFeetSyncSocketKey(best.propNode))
            : -1;
    propTargeting.distance = best.propDistance;
    return true;
  }
  if (best.object) {
    propTarget.Set(best.object);
    propTargetSocket = -1;
    propTargeting.distance = best.objectDistance;
    return true;
  }
  // When nothing is found the player's target is cleared, while another ped keeps its old one; for
  // such a ped, false doesn't mean that propTarget is empty.
  if (player) {
    propTarget.Set(nullptr);
    propTargetSocket = -1;
  }
  return false;
}

// The current target is tried first, then the remembered candidates. The choice goes into selected
// and leaves propTarget alone; after a failure selected is empty.
bool CPed::SelectTargetProp(HashID kind, float maxDistance, int32_t model, bool requirePropAnim) {
  propTargeting.selected.Set(nullptr);
  if (Selectable(propTarget.Get(), kind, maxDistance, propTargeting.distance, model,
                 requirePropAnim)) {
    propTargeting.selected.Set(propTarget.Get());
    return true;
  }
  // The candidates were out of use range when found, so they count only if the caller names a
  // distance it will accept.
  if (maxDistance <= 0.0f) return false;
  // The first candidate that fits is taken, in the order the search met them, which need not be
  // the nearest.
  for (int32_t i = 0; i < propTargeting.candidateCount; ++i) {
    const PropCandidate& c = propTargeting.candidates[i];
    if (!Selectable(c.entity.Get(), kind, maxDistance, c.distance, model, requirePropAnim))
      continue;
    propTargeting.selected.Set(c.entity.Get());
    return true;
  }
  return false;
}

void CPed::UpdatePropPrompt() {
  // Cleared first, so each early return below leaves no prompt behind.
  propTargeting.prompt = nullptr;
  if (propInUse) return;
  const CPlayerPed* player = FindPlayerPed();
  const bool blocked = svc::Story().CutsceneRunning() || (player && !player->controlEnabled) ||
                       IsInVehicle() || IsNodeKeyPlaying(0, ConstNameHash("PedPropsActions")) ||
                       IsNodeKeyPlaying(0, ConstNameHash("WProps")) ||
                       IsNodeKeyPlaying(0, ConstNameHash("Grapples")) ||
                       IsNodeKeyPlaying(0, ConstNameHash("StandardDamage"));
  if (blocked) return;
  // While the player looks about with the camera no prompt shows.
  if (int32_t kind = 0; svc::Camera().ActiveCameraKind(&kind) && kind == kNoPromptCameraKind)
    return;
  CEntity* target = propTarget.Get();
  if (!target) return;
  if (target->IsObject()) {
    if (!MayPickFlowers(this, target)) return;
    propTargeting.prompt = "USE_PICKFLOWERS";
    svc::Hud().ShowPromptText(propTargeting.prompt);
    ++g_promptsShown;
    return;
  }
  if (!target->IsPropAnim()) return;
  const CPropAnim* prop = static_cast<const CPropAnim*>(target);
  // Repeats the mission test from the search, because the target may have been chosen before the
  // mission ended.
  if (IsLocker(prop) && (prop->IsLocked() || !LockerGateOpen())) return;
  propTargeting.prompt = "USE_PROP";
  svc::Hud().ShowPromptText(propTargeting.prompt);
  ++g_promptsShown;
}

void CPed::ForgetPropTarget(const CEntity* prop) {
  if (!prop) return;
  if (propInUse == prop) propInUse = nullptr;
  Drop(this, prop);
  if (propTargeting.forced.Get() == prop) propTargeting.forced.Set(nullptr);
  if (propTargeting.selected.Get() == prop) propTargeting.selected.Set(nullptr);
  // Entries are emptied, not removed, so the order and count of the others hold. Selectable turns
  // down an empty entry.
  for (int32_t i = 0; i < propTargeting.candidateCount; ++i)
    if (propTargeting.candidates[i].entity.Get() == prop)
      propTargeting.candidates[i].entity.Set(nullptr);
}
