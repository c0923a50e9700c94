/*
 * Tests that also act: when one passes, it usually hands the entity it found to the services as
 * the ped's focus, target, sensed entity or target lock, so evaluating it changes the ped.
 * Candidates come from a service's slots, from the neighbours or from a single known record, and
 * when none fits the answer is false and nothing is set. In ConditionTargetByType and
 * ConditionIsVehicleInRange a byte decides whether the target is set, so those two can also serve
 * as plain tests.
 */
#include <cfloat>
#include <cstddef>

#include "acttree/conditions/ai_condition_hooks.h"
#include "acttree/conditions/condition_hooks.h"
#include "acttree/controller/condition_geometry.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/focus_conditions.h"
#include "platform/crand.h"
#include "world/entities/entity.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "services/ai_service.h"

namespace {
constexpr int32_t kFlagThreaten = 115;
constexpr int32_t kFlagHandHoldingDesired = 118;
constexpr int32_t kFlagHandHolding = 138;
constexpr float kPunishRange = 70.0f;
constexpr float kRecentHit = 1.0f;

CPed* Player() { return svc::Peds().PlayerPed(); }
CEntity* Entity(CPed* p) { return cond::EntityOf(p); }
void SetTarget(CPed* ped, CEntity* e) { svc::Peds().SetPedTarget(ped, e, 0); }
void Lock(CPed* ped, CEntity* e) { svc::Peds().LockTarget(ped, e); }
void Sense(CPed* ped, CEntity* e) { svc::AI().SetSensedEntity(ped, e); }
void Focus(CPed* ped, CEntity* e) { svc::AI().SetFocus(ped, e); }
bool Dead(CPed* p) { return p && svc::Peds().IsDead(p); }
int32_t Points(CPed* p) {
  int32_t v = 0;
  return svc::Peds().PunishmentPoints(p, &v) ? v : 0;
}
// The first neighbour that passes, focused.
template <class Test>
bool FocusNeighbour(CPed* ped, Test test) {
  // Takes the first match in the order the service lists the neighbours and compares no distances.
  // Without a match the earlier focus stays.
  CPed* near[16] = {};
  int32_t n = 0;
  svc::Peds().NearbyPeds(ped, near, 16, &n);
  for (int32_t i = 0; i < n && i < 16; ++i) {
    if (near[i] && test(near[i])) {
      Focus(ped, Entity(near[i]));
      return true;
    }
  }
  return false;
}
}  // namespace

#define ACT_DEFAULTS(cls) cls::cls()

ACT_DEFAULTS(ConditionAcquireFocus) {}
bool ConditionAcquireFocus::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  int32_t kind = -1;
  CEntity* e = nullptr;
  if (!svc::AI().CurrentObjective(c->Ped, &kind, &e)) return false;
  if (kind != 7 && kind != 17 && kind != 13) return false;
  CPed* asPed = cond::PedOf(e);
  // An entity that isn't a ped passes without a death check; a missing one or a dead ped leaves
  // the focus as it was.
  if (!e || (asPed && Dead(asPed))) return false;
  Focus(c->Ped, e);
  return true;
}

ACT_DEFAULTS(ConditionAcquireTarget) {}
bool ConditionAcquireTarget::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::Peds().AcquireTarget(c->Ped);
}

ACT_DEFAULTS(ConditionAcquirePunishableTarget) {}
bool ConditionAcquirePunishableTarget::Evaluate(ActionContext* c) {
  CVector at;
  if (!c || !c->Ped || !cond::PositionOf(c->Ped, &at)) return false;
  const int32_t slots = svc::Peds().PedSlotCount();
  if (slots <= 0) return false;
  const bool hiding = svc::Peds().PlayerInStealthProp();
  CPed* thePlayer = Player();
  CPed* threatening = nullptr;
  float bestDistance = kPunishRange;
  CPed* punishable = nullptr;
  int32_t bestPoints = 1;
  // One pass keeps two candidates, both nearer than 70: the nearest ped with the threaten flag,
  // and the ped with the most points, at least 1. On equal points the later visit wins, and since
  // slots run downwards that is the lower slot: with 50 points each in slots 9 and 4, slot 4 is
  // chosen.
  for (int32_t i = slots - 1; i >= 0; --i) {
    CPed* q = svc::Peds().PedInSlot(i);
    if (!q || q == c->Ped || !svc::Peds().CanTarget(c->Ped, q)) continue;
    CVector qAt;
    if (!cond::PositionOf(q, &qAt)) continue;
    const float d = cond::Distance2D(at, qAt);
    if (cond::PedFlag(q, kFlagThreaten) && d < bestDistance) {
      threatening = q;
      bestDistance = d;
    }
    const int32_t points = Points(q);
    if (points >= bestPoints && d < kPunishRange && !(q == thePlayer && hiding)) {
      punishable = q;
      bestPoints = points;
    }
  }
  // Points come before the flag: a flagged ped is used only when nobody qualified by points.
  CPed* choice = punishable ? punishable : threatening;
  if (!choice) return false;
  Sense(c->Ped, Entity(choice));
  SetTarget(c->Ped, Entity(choice));
  Lock(c->Ped, Entity(choice));
  const int32_t alert = svc::AI().PunishmentAlertLevel();
  // The flag set here makes the choice a candidate for later searches by distance, even with no
  // points left, for as long as it stays set.
  if (Points(choice) >= alert)
    if (PedConditionFacts* f = cond::FactsOf(choice)) f->PedFlags[kFlagThreaten] = 1;
  return true;
}

ACT_DEFAULTS(ConditionAcquireRandomTargetInGroup) {}
bool ConditionAcquireRandomTargetInGroup::Evaluate(ActionContext* c) {
  if (!c || !c->Ped || !svc::AI().HasPedGroup(c->Ped)) return false;
  const int32_t n = svc::AI().GroupMemberCount(c->Ped);
  if (n <= 1) return false;
  const int32_t inUse = svc::AI().GroupSlotsInUse(c->Ped);
  // Scales the roll to an index from 0 to n - 1: with four members, half of kCRandMax gives 1, and
  // only kCRandMax itself gives 3.
  const int32_t start = (n - 1) * plat::CRand() / plat::kCRandMax;
  int32_t i = start;
  // Goes round once from the random start, wrapping at n, so the ped itself, empty slots and
  // indices past those in use are stepped over instead of ending the search.
  do {
    CPed* m = i < inUse ? svc::AI().GroupMember(c->Ped, i) : nullptr;
    if (m && m != c->Ped) {
      Sense(c->Ped, Entity(m));
      SetTarget(c->Ped, Entity(m));
      Lock(c->Ped, Entity(m));
      return true;
    }
    i = i + 1 >= n ? 0 : i + 1;
  } while (i != start);
  return false;
}

ACT_DEFAULTS(ConditionAcquireAuthorityFocus) {}
bool ConditionAcquireAuthorityFocus::Evaluate(ActionContext* c) {
  return c && c->Ped && FocusNeighbour(c->Ped, [](CPed* q) {
           const int32_t f = cond::FactionOf(q);
           return f == 0 || f == 7 || f == 8;
         });
}

ACT_DEFAULTS(ConditionAcquireFactionFocus) {}
bool ConditionAcquireFactionFocus::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  const int32_t mine = cond::FactionOf(c->Ped);
  return FocusNeighbour(c->Ped, [mine](CPed* q) { return cond::FactionOf(q) == mine; });
}

ACT_DEFAULTS(ConditionTargetPlayersGF) {}
bool ConditionTargetPlayersGF::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CPed* leader = Player();
  if (!leader) return false;
  CEntity* candidate = nullptr;
  CPed* ally = svc::AI().AllyFollower(leader);
  // With either hand-holding flag up and an ally present, the ally is the candidate. A flag
  // without an ally isn't enough, and the choice then falls to the leader's grapple target.
  if ((cond::PedFlag(leader, kFlagHandHolding) || cond::PedFlag(leader, kFlagHandHoldingDesired)) &&
      ally) {
    candidate = Entity(ally);
  } else if (const PedConditionFacts* f = cond::FactsOf(leader)) {
    candidate = f->GrappleTarget;
  }
  // The ped may itself be the ally or grapple target just found, and it must not target itself.
  if (!candidate || candidate == Entity(c->Ped)) return false;
  SetTarget(c->Ped, candidate);
  Sense(c->Ped, candidate);
  return true;
}

ACT_DEFAULTS(ConditionTargetAttacker) {}
bool ConditionTargetAttacker::Evaluate(ActionContext* c) {
  if (!c || !c->Ped || !c->ActionState) return false;
  CEntity* a = c->ActionState->Attacker;
  if (!a || !a->IsPed()) return false;
  const float hit = c->ActionState->HitTime;
  // The value -1 needs its own test, because it would otherwise pass as a time below the limit.
  if (hit == -1.0f || hit > kRecentHit) return false;
  SetTarget(c->Ped, a);
  return true;
}

ACT_DEFAULTS(ConditionTargetAlly) {}
bool ConditionTargetAlly::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  // A leader is preferred; the follower is looked up only when the ped has none.
  CPed* ally = svc::AI().AllyLeader(c->Ped);
  if (!ally) ally = svc::AI().AllyFollower(c->Ped);
  if (!ally) return false;
  SetTarget(c->Ped, Entity(ally));
  return true;
}

ACT_DEFAULTS(ConditionTargetByType) {
  SetParam<uint8_t>(offsetof(ConditionTargetByTypeImage, setTarget), 1);
}
bool ConditionTargetByType::Evaluate(ActionContext* c) {
  using Img = ConditionTargetByTypeImage;
  if (!c || !c->Ped) return false;
  CEntity* e = svc::Peds().EntityOfKind(c->Ped, Param<int32_t>(offsetof(Img, kind)));
  if (!e) return false;
  if (Param<uint8_t>(offsetof(Img, setTarget))) SetTarget(c->Ped, e);
  return true;
}

ACT_DEFAULTS(ConditionTargetPed) {
  SetParam<float>(offsetof(ConditionTargetPedImage, radius), 2.0f);
}
bool ConditionTargetPed::Evaluate(ActionContext* c) {
  using Img = ConditionTargetPedImage;
  CVector at;
  if (!c || !c->Ped || !cond::PositionOf(c->Ped, &at)) return false;
  const TreeBody* body = Body();
  const char* name = body ? body->Text(Param<uint32_t>(offsetof(Img, modelName))) : nullptr;
  const bool named = name && name[0] != '\0';
  // Without a model name the key goes unused and a ped of whatever model will do.
  const HashID key = named ? ComputeNameHash(name) : 0;
  float r = Param<float>(offsetof(Img, radius));
  CPed* choice = nullptr;
  for (int32_t i = 0, n = svc::Peds().PedSlotCount(); i < n; ++i) {
    CPed* q = svc::Peds().PedInSlot(i);
    CVector qAt;
    if (!q || q == c->Ped || !cond::PositionOf(q, &qAt)) continue;
    const float d = cond::Distance3D(at, qAt);
    if (d * d - r * r > 0.0f) continue;
    HashID model = 0;
    if (named && !(svc::Peds().ModelKey(q, &model) && model == key)) continue;
    choice = q;
    // Shrinking the radius to the distance just accepted makes the last choice the nearest. It
    // comes after the model check, so a closer ped of another model can't shut out a match. From
    // radius 2, a match at 1.5 cuts the limit to 1.5, and one at 1.8 is then skipped.
    r = d;
  }
  if (!choice) return false;
  SetTarget(c->Ped, Entity(choice));
  return true;
}

ACT_DEFAULTS(ConditionIsVehicleInRange) {
  using Img = ConditionVehicleInRangeImage;
  SetParam<float>(offsetof(Img, radius), 20.0f);
  SetParam<uint8_t>(offsetof(Img, acceptCars), 1);
  SetParam<uint8_t>(offsetof(Img, acceptBikes), 1);
  SetParam<uint8_t>(offsetof(Img, setTarget), 1);
}
bool ConditionIsVehicleInRange::Evaluate(ActionContext* c) {
  using Img = ConditionVehicleInRangeImage;
  CVector at;
  if (!c || !c->Ped || !cond::PositionOf(c->Ped, &at)) return false;
  const float radius = Param<float>(offsetof(Img, radius));
  const bool cars = Param<uint8_t>(offsetof(Img, acceptCars)) != 0;
  const bool bikes = Param<uint8_t>(offsetof(Img, acceptBikes)) != 0;
  float best = FLT_MAX;
  CEntity* choice = nullptr;
  for (int32_t i = 0, n = svc::Vehicles().VehicleSlotCount(); i < n; ++i) {
    CEntity* e = svc::Vehicles().VehicleInSlot(i);
    if (!e) continue;
    ConditionVehicleFacts f;
    svc::Vehicles().VehicleFacts(e, &f);
    // Classes other than 0 and 1 get through whatever the two bytes say.
    if ((f.vehicleClass == 0 && !cars) || (f.vehicleClass == 1 && !bikes)) continue;
    const float dx = e->GetPosition().x - at.x, dy = e->GetPosition().y - at.y;
    const float d2 = dx * dx + dy * dy;
    // Squares are compared, so no root is needed: radius 20 admits up to 400, and a vehicle 12
    // away in x and 16 in y, at exactly 400, still counts. Height plays no part.
    if (d2 <= radius * radius && d2 < best) {
      best = d2;
      choice = e;
    }
  }
  if (!choice) return false;
  if (Param<uint8_t>(offsetof(Img, setTarget))) svc::Peds().SetPedTarget(c->Ped, choice, 0);
  return true;
}

ACT_DEFAULTS(ConditionHearPlayerFootsteps) {}
bool ConditionHearPlayerFootsteps::Evaluate(ActionContext* c) {
  float heard = 0.0f;
  if (!c || !c->Ped || !svc::Peds().FootstepNoiseRadius(&heard)) return false;
  CPed* player = Player();
  CVector me, them;
  if (!cond::PositionOf(c->Ped, &me) || !cond::PositionOf(player, &them)) return false;
  // The listener is raised by 2 and the player by 1, so on level ground they still differ by 1 in
  // height: 3 units apart gives about 3.16, which a noise radius of 3 doesn't reach.
  me.z += 2.0f;
  them.z += 1.0f;
  if (!(cond::Distance3D(me, them) < heard)) return false;
  Sense(c->Ped, Entity(player));
  return true;
}
#undef ACT_DEFAULTS
