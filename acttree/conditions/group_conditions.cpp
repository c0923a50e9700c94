/*
 * Finds the entity a ped or object is dealing with and either runs a nested condition list on that
 * entity's context or tests the entity directly. The group kinds differ mainly in how they pick
 * the other context; the list then judges that context instead of the caller's. The single tests
 * compare targeting links, allegiance, body height and distance, taking their ranges from the
 * ped's AI tuning, its weapon or stored parameters. Small null-tolerant lookups feed both, so a
 * missing link usually ends as false. Distances are partly horizontal and partly in three
 * dimensions, which matters on slopes and stairs.
 */
#include <cstddef>

#include "acttree/conditions/ai_condition_hooks.h"
#include "acttree/conditions/combat_condition_hooks.h"
#include "acttree/controller/condition_geometry.h"
#include "acttree/conditions/condition_hooks.h"
#include "acttree/controller/action_controller.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/group_conditions.h"
#include "acttree/core/condition_list.h"
#include "app/core/frame_timer.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"
#include "world/models/base_model_info.h"
#include "services/vehicle_service.h"

namespace {

// Leader and follower links are walked at most this far, so a chain that
// loops back on itself still ends.
constexpr int32_t kChainLimit = 32;
constexpr int32_t kFlagIsCrouching = 2;
constexpr uint8_t kCreatedAmbient = 1;
constexpr int32_t kAttitudeAdore = 4;
constexpr int32_t kZoneNone = 4;
// A band of 4 switches off its side of the range test. It shares its number with kZoneNone, but
// the two are separate scales.
constexpr int32_t kBandNoLimit = 4;

CEntity* Entity(CPed* p) { return cond::EntityOf(p); }
// This and the similar lookups below turn a null ped into a null result, so they can be chained
// without a check at each step.
CEntity* TargetOf(CPed* p) { return p ? svc::Peds().TargetEntity(p) : nullptr; }
CEntity* BestTargetOf(CPed* p) { return p ? svc::Peds().BestTargetEntity(p) : nullptr; }
CEntity* LockedOf(CPed* p) { return p ? svc::Peds().LockedTarget(p) : nullptr; }
CEntity* FocusOf(CPed* p) { return p ? svc::AI().Focus(p) : nullptr; }
CPed* LeaderOf(CPed* p) { return p ? svc::AI().AllyLeader(p) : nullptr; }
CPed* FollowerOf(CPed* p) { return p ? svc::AI().AllyFollower(p) : nullptr; }
CEntity* GrappleOf(CPed* p) {
  const PedConditionFacts* f = cond::FactsOf(p);
  return f ? f->GrappleTarget : nullptr;
}
CEntity* VehicleOf(CPed* p) { return p ? svc::Peds().CurrentVehicle(p) : nullptr; }
// The target, or the targeting system's best when there is none.
CEntity* TargetOrBest(CPed* p) {
  CEntity* t = TargetOf(p);
  return t ? t : BestTargetOf(p);
}
// Unlike the lookups above, this and WeaponRange pass the ped on unchecked, so callers test it
// first.
bool Armed(CPed* p) { return svc::Weapons().IsArmed(p); }
float WeaponRange(CPed* p) { return svc::Weapons().WeaponRange(p); }

ActionContext* ContextOf(CEntity* e) {
  return e ? static_cast<ActionContext*>(e->GetActionContext()) : nullptr;
}
bool EvaluateOn(const ConditionList* list, ActionContext* other) {
  return list && other && list->Evaluate(other);
}
// The attacker recorded in the context's action state. It works for objects as well as peds and is
// a different source from svc::AI().Attacker.
CEntity* StateAttacker(const ActionContext* c) {
  return c && c->ActionState ? c->ActionState->Attacker : nullptr;
}
// Horizontal distance squared.
float Flat2(const CVector& a, const CVector& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}
}  // namespace

// Reads a tuning value by its byte offset in the AI set. If the service has none for the ped, the
// defaults below apply, and an offset not listed there gives 0.
float AIButesFloat(CPed* ped, int32_t offset) {
  float v = 0.0f;
  if (svc::AI().AIButes(ped, offset, &v)) return v;
  switch (offset) {  // the default AI set
    case 40:
      return 0.5f;
    case 44:
      return 1.0f;
    case 48:
      return 2.0f;
    case 52:
      return 3.5f;
    case 84:
      return 2.0f;
    case 88:
      return 0.866f;
    default:
      return 0.0f;
  }
}

// Kinds 0, 1 and 2 map to offsets 44, 48 and 52, by default 1, 2 and 3.5. Any other kind gives 0,
// which the near band of 0 in ConditionIsTargetInRange relies on.
float GetTargetRangeTuning(CPed* ped, int32_t kind) {
  return kind >= 0 && kind <= 2 ? AIButesFloat(ped, 44 + 4 * kind) : 0.0f;
}

#define ACT_DEFAULTS(cls) cls::cls()

// --- Groups ----------------------------------------------------------------------------

ACT_DEFAULTS(ConditionTargetConditionGroup) {}
bool ConditionTargetConditionGroup::Evaluate(ActionContext* c) {
  const ConditionList* list = SubList();
  if (!c || !list) return false;
  CEntity* e = nullptr;
  // For an object the recorded attacker takes the place of a target, and the grapple parameter is
  // not consulted.
  if (c->Object) {
    e = StateAttacker(c);
  } else {
    if (!c->Ped) return false;
    if (Param<uint8_t>(offsetof(ConditionTargetGroupImage, useGrapple))) {
      e = GrappleOf(c->Ped);
    } else {
      e = TargetOrBest(c->Ped);
      // Only the targeting path drops entities that are not peds; a grapple partner or attacker is
      // used as it comes.
      if (e && !e->IsPed()) e = nullptr;
    }
  }
  ActionContext* other = ContextOf(e);
  if (!other) return false;
  // The list runs outside the node being chosen on that context.
  other->EvaluatedNode = nullptr;
  return list->Evaluate(other);
}

ACT_DEFAULTS(ConditionFocusConditionGroup) {}
bool ConditionFocusConditionGroup::Evaluate(ActionContext* c) {
  return c && c->Ped && EvaluateOn(SubList(), ContextOf(FocusOf(c->Ped)));
}

ACT_DEFAULTS(ConditionPedConditionGroup) {}
bool ConditionPedConditionGroup::Evaluate(ActionContext* c) {
  if (!c) return false;
  ActionContext* own = c->Ped ? ContextOf(Entity(c->Ped)) : nullptr;
  // An object passes without its list being run when there is no ped context to judge; with
  // neither a ped context nor an object the condition fails.
  if (!own) return c->Object != nullptr;
  return EvaluateOn(SubList(), own);
}

ACT_DEFAULTS(ConditionAIConditionGroup) {}
bool ConditionAIConditionGroup::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  // Index 1 picks the ped's second controller, whose context is separate from the one the ped
  // entity itself returns.
  ActionController* second = svc::Peds().PedController(c->Ped, 1);
  return second && EvaluateOn(SubList(), second->Context);
}

ACT_DEFAULTS(ConditionAttackerConditionGroup) {}
bool ConditionAttackerConditionGroup::Evaluate(ActionContext* c) {
  if (!c || (!c->Object && !c->Ped)) return false;
  return EvaluateOn(SubList(), ContextOf(StateAttacker(c)));
}

ACT_DEFAULTS(ConditionAllyLeaderConditionGroup) {}
bool ConditionAllyLeaderConditionGroup::Evaluate(ActionContext* c) {
  if (!c || !c->Ped || !SubList()) return false;
  CPed* top = LeaderOf(c->Ped);
  // Climbs to the top of the chain: if A follows B and B follows C, A's list runs on C. If the
  // links loop, the walk stops after 32 steps at whichever ped it has reached.
  for (int32_t i = 0; top && i < kChainLimit; ++i) {
    CPed* up = LeaderOf(top);
    if (!up) break;
    top = up;
  }
  return EvaluateOn(SubList(), ContextOf(Entity(top)));
}

ACT_DEFAULTS(ConditionAllyFollowerConditionGroup) {}
bool ConditionAllyFollowerConditionGroup::Evaluate(ActionContext* c) {
  if (!c || !c->Ped || !SubList()) return false;
  // Only the direct follower is judged; the chain is not walked as it is for leaders.
  return EvaluateOn(SubList(), ContextOf(Entity(FollowerOf(c->Ped))));
}

// --- Target tests ------------------------------------------------------------------------

namespace {
// Whether a ped aims at the entity: its target (a ped) or its lock.
bool Targets(CPed* who, CEntity* e) {
  CEntity* t = TargetOf(who);
  // The test of e keeps a null entity from matching a ped whose lock is also null.
  return e && ((t && t->IsPed() && t == e) || LockedOf(who) == e);
}
}  // namespace

ACT_DEFAULTS(ConditionTargetedByTarget) {}
bool ConditionTargetedByTarget::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CPed* t = cond::PedOf(TargetOf(c->Ped));
  return t && Targets(t, Entity(c->Ped));
}

ACT_DEFAULTS(ConditionTargetedByPlayer) {}
bool ConditionTargetedByPlayer::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CPed* player = svc::Peds().PlayerPed();
  return player && Targets(player, Entity(c->Ped));
}

ACT_DEFAULTS(ConditionIsTargetOnBike) {}
bool ConditionIsTargetOnBike::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  // Starts from the AI service's attacker, not the ped's target entity, and accepts whatever
  // current vehicle that ped has without checking its class.
  CPed* a = cond::PedOf(svc::AI().Attacker(c->Ped));
  return a && VehicleOf(a);
}

ACT_DEFAULTS(ConditionIsFocusOnBike) {}
bool ConditionIsFocusOnBike::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CPed* f = cond::PedOf(FocusOf(c->Ped));
  return f && VehicleOf(f);
}

ACT_DEFAULTS(ConditionIsTargetCrouching) {}
bool ConditionIsTargetCrouching::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CPed* t = cond::PedOf(TargetOf(c->Ped));
  return t && cond::PedFlag(t, kFlagIsCrouching);
}

ACT_DEFAULTS(ConditionIsTargetProp) {}
bool ConditionIsTargetProp::Evaluate(ActionContext* c) {
  CEntity* t = c && c->Ped ? TargetOf(c->Ped) : nullptr;
  return t && t->IsPropAnim();
}

ACT_DEFAULTS(ConditionIsTargetAlly) {}
bool ConditionIsTargetAlly::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CPed* t = cond::PedOf(TargetOf(c->Ped));
  if (!t) return false;
  CPed* f = FollowerOf(c->Ped);
  // Walks down the followers only. If B follows A and C follows B, then C is an ally as seen from
  // A, but A is not one as seen from C.
  for (int32_t i = 0; f && i < kChainLimit; ++i, f = FollowerOf(f))
    if (f == t) return true;
  return false;
}

ACT_DEFAULTS(ConditionCanRecruitTarget) {}
bool ConditionCanRecruitTarget::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CPed* t = cond::PedOf(TargetOf(c->Ped));
  uint8_t made = 0;
  // Only ambient peds can be recruited, and a ped whose origin cannot be read is refused.
  if (!t || !svc::Peds().CreatedBy(t, &made) || made != kCreatedAmbient) return false;
  const int32_t faction = cond::FactionOf(t);
  // These three factions are refused whatever their attitude.
  if (faction == 0 || faction == 7 || faction == 8) return false;
  int32_t attitude = -1;
  // The direction matters: this is how the target regards the ped's faction, not how the ped
  // regards the target's.
  return svc::Peds().AttitudeToFaction(t, cond::FactionOf(c->Ped), &attitude) &&
         attitude == kAttitudeAdore;
}

ACT_DEFAULTS(ConditionTargetColliding) {}
bool ConditionTargetColliding::Evaluate(ActionContext* c) {
  return c && c->Ped && TargetOf(c->Ped) && svc::Peds().TargetContact(c->Ped);
}

ACT_DEFAULTS(ConditionIsObjectiveVehicleOwner) {}
bool ConditionIsObjectiveVehicleOwner::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* v = svc::Peds().TargetVehicle(c->Ped);
  ConditionVehicleFacts facts;
  // The owner is read only after the facts lookup has succeeded; ownership is decided by pointer,
  // so riding the vehicle is not enough.
  return v && svc::Vehicles().VehicleFacts(v, &facts) && facts.owner == c->Ped;
}

ACT_DEFAULTS(ConditionTargetRelativeHeight) {
  SetParam<float>(offsetof(ConditionTargetRelativeHeightImage, lowFraction), 0.5f);
  SetParam<float>(offsetof(ConditionTargetRelativeHeightImage, highFraction), 0.8f);
}
bool ConditionTargetRelativeHeight::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* t = Param<uint8_t>(offsetof(ConditionTargetRelativeHeightImage, useGrapple))
                   ? GrappleOf(c->Ped)
                   : TargetOrBest(c->Ped);
  CEntity* p = Entity(c->Ped);
  if (!t || !p) return false;
  const CBaseModelInfo* pm = p->GetModelInfo();
  const CBaseModelInfo* tm = t->GetModelInfo();
  const CColModel* pc = pm ? pm->colModel : nullptr;
  // The target's collision model is asked of the entity, but only once its model is known to have
  // one.
  const CColModel* tc = tm && tm->colModel ? t->GetColModel() : nullptr;
  if (!pc || !tc) return false;
  const float pz = p->GetPosition().z, tz = t->GetPosition().z;
  // The two fractions mark a band on the ped's own body. At z 10 with bounds -1 to 1, the base is
  // 9 and the height 2, so the defaults of 0.5 and 0.8 give 10 to 10.6.
  const float base = pz + pc->boundingMin.z;
  const float height = pc->boundingMax.z - pc->boundingMin.z;
  const float low =
      base + Param<float>(offsetof(ConditionTargetRelativeHeightImage, lowFraction)) * height;
  const float high =
      base + Param<float>(offsetof(ConditionTargetRelativeHeightImage, highFraction)) * height;
  // True when the target's vertical extent overlaps that band, touching included. With bounds -1
  // to 1, a target at z 11 spans 10 to 12 and passes; at 11.8 it starts at 10.8 and fails.
  return low <= tz + tc->boundingMax.z && high >= tz + tc->boundingMin.z;
}

ACT_DEFAULTS(ConditionIsTargetInRange) {
  SetParam<int32_t>(offsetof(ConditionTwoIntsImage, second), 2);
}
bool ConditionIsTargetInRange::Evaluate(ActionContext* c) {
  CEntity* t = c && c->Ped ? TargetOf(c->Ped) : nullptr;
  CVector at;
  if (!t || !cond::PositionOf(c->Ped, &at)) return false;
  const float d2 = Flat2(at, t->GetPosition());
  const int32_t nearBand = Param<int32_t>(offsetof(ConditionTwoIntsImage, first));
  const int32_t farBand = Param<int32_t>(offsetof(ConditionTwoIntsImage, second));
  if (nearBand != kBandNoLimit) {
    // The near limit is the outer range of the band before, less half a unit of slack: with the
    // defaults, near band 1 starts at 1 - 0.5 = 0.5.
    float lo = GetTargetRangeTuning(c->Ped, nearBand - 1) - 0.5f;
    // Near band 0 has no band before it and yields -0.5. Squared, that would be 0.25 and would
    // reject targets standing very close, hence the floor at zero.
    if (lo < 0.0f) lo = 0.0f;
    if (d2 - lo * lo < 0.0f) return false;
  }
  if (farBand != kBandNoLimit) {
    // The far limit gets half a unit of slack outwards: the default band 2 reaches 3.5 + 0.5 = 4.
    // A target exactly on either limit still counts.
    const float hi = GetTargetRangeTuning(c->Ped, farBand) + 0.5f;
    if (d2 - hi * hi > 0.0f) return false;
  }
  return true;
}

ACT_DEFAULTS(ConditionInWeaponRange) {}
bool ConditionInWeaponRange::Evaluate(ActionContext* c) {
  if (!c || !c->Ped || !Armed(c->Ped)) return false;
  CEntity* t = TargetOf(c->Ped);
  CVector at;
  if (!t || !cond::PositionOf(c->Ped, &at)) return false;
  const float r = WeaponRange(c->Ped);
  const CVector d = t->GetPosition() - at;
  // Height counts here, and a target exactly at weapon range is outside. Comparing squares avoids
  // a square root.
  return DotProduct(d, d) - r * r < 0.0f;
}

ACT_DEFAULTS(ConditionEngageDistance) {}
bool ConditionEngageDistance::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CPed* p = c->Ped;
  const int32_t zone = svc::AI().CombatZone(p);
  if (zone == kZoneNone) return false;
  float limit = 0.0f;
  // The second byte takes precedence over the first and sets one limit for all zones, 4.5 with the
  // default tuning.
  if (Param<uint8_t>(offsetof(ConditionTwoBytesImage, second))) {
    limit = AIButesFloat(p, 52) + 1.0f;
  } else if (Param<uint8_t>(offsetof(ConditionTwoBytesImage, first))) {
    // The limit lies midway between neighbouring tuning values: by default 0.75 for zone 0 and 1.5
    // for zone 1. Zone 2 uses its value of 3.5 as it is.
    if (zone == 0)
      limit = (AIButesFloat(p, 40) + AIButesFloat(p, 44)) * 0.5f;
    else if (zone == 1)
      limit = (AIButesFloat(p, 44) + AIButesFloat(p, 48)) * 0.5f;
    else if (zone == 2)
      limit = AIButesFloat(p, 52);
    else
      return false;
  } else {
    // Keeps the offset computed below within 44 to 52. The default limits are then 2, 3 and 4.5.
    if (zone < 0 || zone > 2) return false;
    limit = AIButesFloat(p, 44 + 4 * zone) + 1.0f;
  }
  // A weapon with a range replaces the limit worked out above; a nonzero minimum engage distance
  // is preferred to the weapon's range. The zone checks have already run, so an armed ped without
  // a usable zone still fails.
  if (Armed(p) && WeaponRange(p) != 0.0f) {
    const float least = svc::AI().MinEngageDistance(p);
    limit = least != 0.0f ? least : WeaponRange(p);
  }
  CEntity* t = TargetOf(p);
  CVector at;
  return t && cond::PositionOf(p, &at) && limit > cond::Distance2D(at, t->GetPosition());
}

ACT_DEFAULTS(ConditionDistToTarget) { SetParam<float>(offsetof(ConditionFloatImage, value), 1.0f); }
bool ConditionDistToTarget::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* e = TargetOf(c->Ped);
  // A ped without a target entity is measured against its target prop instead.
  if (!e) e = svc::Peds().TargetProp(c->Ped);
  CVector at;
  return e && cond::PositionOf(c->Ped, &at) &&
         Param<float>(offsetof(ConditionFloatImage, value)) > e->GetDistanceFromPoint(at);
}

ACT_DEFAULTS(ConditionIsTargetOutOfReach) {
  SetParam<float>(offsetof(ConditionTwoFloatsImage, first), 3.0f);
  SetParam<float>(offsetof(ConditionTwoFloatsImage, second), 2.0f);
}
bool ConditionIsTargetOutOfReach::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CPed* t = cond::PedOf(TargetOf(c->Ped));
  const float reach = Param<float>(offsetof(ConditionTwoFloatsImage, first));
  const float height = Param<float>(offsetof(ConditionTwoFloatsImage, second));
  if (!t || !svc::AI().IsTargetOutOfReach(c->Ped, t, reach, height)) return false;
  // One target out of reach is not enough: the next candidate is tried as well, and the condition
  // holds only if that is no ped or is out of reach too.
  CEntity* next = svc::AI().CycleAttackTarget(c->Ped, t);
  CPed* n = cond::PedOf(next);
  return !n || svc::AI().IsTargetOutOfReach(c->Ped, n, reach, height);
}

ACT_DEFAULTS(ConditionRunningAttack) {
  SetParam<float>(offsetof(ConditionTwoFloatsImage, first), 1.0f);
  SetParam<float>(offsetof(ConditionTwoFloatsImage, second), 2.5f);
}
bool ConditionRunningAttack::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CPed* t = cond::PedOf(TargetOf(c->Ped));
  CVector at;
  if (!t || !cond::PositionOf(c->Ped, &at)) return false;
  CVector move;
  // If the target's movement cannot be read, it is treated as standing still and the test uses its
  // present position.
  if (!svc::Peds().FrameMove(t, &move)) move = CVector();
  // A frame without time has no speed to predict from.
  const float seconds = kTimeStepUnitSeconds * CFrameTimer::m_timeStep;
  // The frame's displacement divided by its duration gives units per second. A move of 0.1 in 0.05
  // seconds is a speed of 2, so the default lead of 1 second puts q 2 units ahead of the target.
  const CVector v = seconds > 0.0f ? move * (1.0f / seconds) : CVector();
  const CVector q =
      Entity(t)->GetPosition() + v * Param<float>(offsetof(ConditionTwoFloatsImage, first));
  const float r = Param<float>(offsetof(ConditionTwoFloatsImage, second));
  // Measures from where the ped is now to where the target is expected to be, ignoring height. A
  // distance exactly equal to the radius passes.
  return Flat2(at, q) - r * r <= 0.0f;
}
