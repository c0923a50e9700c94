/*
 * Tells the melee and reaction trees how a ped's fight stands: whether it may attack its target,
 * how far its own attack has come, what hit it and what is flying at it. Tests about the target
 * fetch it through TargetOf and, where they need a ped, narrow it with PedOf; without a target
 * they give false. The others read marks and facts from the services or from the context's action
 * state.
 */
#include <cstddef>

#include "acttree/conditions/combat_condition_hooks.h"
#include "acttree/controller/condition_geometry.h"
#include "acttree/conditions/condition_hooks.h"
#include "acttree/controller/action_controller.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/combat_conditions.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "world/entities/entity.h"
#include "services/world_service.h"

namespace {

constexpr int32_t kStatHumiliationHealth = 63;
constexpr int32_t kEmotionVeryScared = 4;
constexpr float kRecentAttackSeconds = 5.0f;
constexpr int32_t kFlagStrafeMode = 11;
constexpr int32_t kFlagNonCombatStrafeMode = 86;
constexpr int32_t kLastModelIndex = 12199;
constexpr float kThreatRadius = 20.0f;
constexpr float kThreatSpeedLimit = 1000.0f;
constexpr float kThreatCosine = 0.96f;

CEntity* TargetOf(CPed* p) { return p ? svc::Peds().TargetEntity(p) : nullptr; }
}  // namespace

#define ACT_DEFAULTS(cls) cls::cls()

ACT_DEFAULTS(ConditionInAttackCone) {}
bool ConditionInAttackCone::Evaluate(ActionContext* c) {
  CEntity* t = c && c->Ped ? TargetOf(c->Ped) : nullptr;
  CPed* attacker = cond::PedOf(t);
  return attacker && svc::AI().IsInAttackCone(c->Ped, attacker);
}

ACT_DEFAULTS(ConditionLineOfFireClear) {}
bool ConditionLineOfFireClear::Evaluate(ActionContext* c) {
  CEntity* t = c && c->Ped ? TargetOf(c->Ped) : nullptr;
  // Flag 4 makes the test allow for the weapon's blast radius.
  const int32_t flags = Param<uint8_t>(offsetof(ConditionByteImage, value)) ? 4 : 0;
  return t && svc::AI().IsLineOfFireClear(c->Ped, t, flags);
}

ACT_DEFAULTS(ConditionFightToken) {}
bool ConditionFightToken::Evaluate(ActionContext* c) {
  CEntity* t = c && c->Ped ? TargetOf(c->Ped) : nullptr;
  if (!t) return false;
  CPed* tp = cond::PedOf(t);
  if (!tp) return true;  // props keep no tokens
  return svc::AI().HasFightToken(tp, c->Ped);
}

ACT_DEFAULTS(ConditionCheckTargetSemaphore) {}
bool ConditionCheckTargetSemaphore::Evaluate(ActionContext* c) {
  CPed* tp = c && c->Ped ? cond::PedOf(TargetOf(c->Ped)) : nullptr;
  // The semaphore is the target's, so the target goes first and the asking ped second, the same
  // order as for HasFightToken.
  return tp && svc::AI().SemaphoreFreeFor(tp, c->Ped);
}

ACT_DEFAULTS(ConditionAttackPhase) {}
bool ConditionAttackPhase::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  int32_t phase = 0;
  uint32_t endMs = 0;
  if (!svc::Peds().AttackPhase(c->Ped, &phase, &endMs) ||
      phase != Param<int32_t>(offsetof(ConditionAttackPhaseImage, phase)))
    return false;
  const float least = Param<float>(offsetof(ConditionAttackPhaseImage, minRemaining));
  // A minimum of zero or less asks for the phase alone; an end time of 0 can't meet a positive
  // minimum.
  if (least <= 0.0f) return true;
  if (endMs == 0) return false;
  // The time left must exceed the minimum: with 0.5 seconds at game time 10000 the sum is 10500,
  // so an end at 10600 passes and one at 10500 fails.
  const double when = static_cast<double>(least) * 1000.0 + cond::NowMs();
  return static_cast<uint32_t>(static_cast<int64_t>(when)) < endMs;
}

ACT_DEFAULTS(ConditionHaveIAttacked) {}
bool ConditionHaveIAttacked::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::Peds().AttackedFlag(c->Ped) == 1;
}

ACT_DEFAULTS(ConditionCollisionStart) {}
bool ConditionCollisionStart::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::Peds().CollisionStartFlag(c->Ped) != 0;
}

ACT_DEFAULTS(ConditionHitReactionEnd) {}
bool ConditionHitReactionEnd::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::Peds().HitReactionEndFlag(c->Ped) != 0;
}

ACT_DEFAULTS(ConditionWeaponLastHitBy) {}
bool ConditionWeaponLastHitBy::Evaluate(ActionContext* c) {
  if (!c || !c->Ped || !c->ActionState) return false;
  const HashID key = Param<uint32_t>(offsetof(ConditionKeyImage, key));
  const int32_t i = svc::World().FindModelInRange(key, 0, kLastModelIndex);
  return i == c->ActionState->hitWeapon;
}

ACT_DEFAULTS(ConditionIsHealthAtHumiliationLevel) {}
bool ConditionIsHealthAtHumiliationLevel::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CPed* p = c->Ped;
  const PedConditionFacts* f = cond::FactsOf(p);
  if (!f || svc::Peds().IsFemale(p)) return false;
  float stat = 0.0f;
  if (!svc::Peds().StatValue(p, kStatHumiliationHealth, &stat)) return false;
  const int32_t level = static_cast<int32_t>(stat);
  // The stat is a percentage cut to a whole number; zero or less switches the whole test off, the
  // fear route below included.
  if (level <= 0) return false;
  // At level 25, 20 of 100 health gives 0.2, below 0.25, and passes. The maximum is tested first
  // to keep zero out of the division.
  if (f->MaxHealth > 0.0f && f->CurrentHealth / f->MaxHealth < static_cast<float>(level) / 100.0f)
    return true;
  float seconds = 0.0f;
  CEntity* recent = svc::AI().RecentAttacker(p, &seconds);
  CPed* attacker = cond::PedOf(recent);
  int32_t emotion = -1;
  // The second way in, for a ped with more health: an attacker from less than five seconds ago,
  // towards whom its emotion is 4.
  return attacker && seconds < kRecentAttackSeconds &&
         svc::Peds().EmotionTowards(p, attacker, &emotion) && emotion == kEmotionVeryScared;
}

ACT_DEFAULTS(ConditionProjectile) { SetParam<float>(offsetof(ConditionFloatImage, value), 10.0f); }
bool ConditionProjectile::Evaluate(ActionContext* c) {
  CVector at;
  if (!c || !c->Ped || !cond::PositionOf(c->Ped, &at)) return false;
  ConditionProjectileFacts found;
  if (!svc::Weapons().NearestProjectile(at, kThreatRadius, kThreatSpeedLimit, &found)) return false;
  if (!svc::Peds().NoticesProjectiles(c->Ped)) return false;
  // Both vectors are flattened before they are normalised, so the dot product is the cosine of the
  // angle on the ground, and 0.96 allows about 16 degrees. For a projectile flying along (1, 0), a
  // ped at (10, 2) from it gives about 0.98 and passes; one at (10, 4) gives about 0.93 and fails.
  CVector toPed = at - found.position;
  toPed.z = 0.0f;
  toPed.NormaliseQuick();
  CVector heading = found.velocity;
  heading.z = 0.0f;
  heading.NormaliseQuick();
  return DotProduct(heading, toPed) > kThreatCosine;
}

ACT_DEFAULTS(ConditionDetectGrenade) {}
bool ConditionDetectGrenade::Evaluate(ActionContext* c) {
  CVector at;
  if (!c || !c->Ped || !cond::PositionOf(c->Ped, &at)) return false;
  ConditionProjectileFacts found;
  if (!svc::Weapons().DetectGrenade(c->Ped, &found)) return false;
  // One unit of margin is added to the blast: at radius 5, a ped up to 6 away on the ground plane
  // passes, whatever its height.
  return cond::Distance2D(found.position, at) <= found.blastRadius + 1.0f;
}

ACT_DEFAULTS(ConditionDetectProjectile) {}
bool ConditionDetectProjectile::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::Weapons().DetectProjectile(c->Ped);
}

ACT_DEFAULTS(ConditionIsStrafing) {}
bool ConditionIsStrafing::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  if (cond::PedFlag(c->Ped, kFlagStrafeMode) || cond::PedFlag(c->Ped, kFlagNonCombatStrafeMode))
    return true;
  // Either flag settles it; only without them is controller 0 asked whether one of four named
  // nodes is playing. The hashes are worked out once, on the first call that gets this far.
  ActionController* main = svc::Peds().PedController(c->Ped, 0);
  if (!main) return false;
  static const HashID kNodes[] = {ComputeNameHash("StrafeMove"), ComputeNameHash("CombatStrafe"),
                                  ComputeNameHash("CombatIdle"), ComputeNameHash("Combat")};
  for (HashID key : kNodes)
    if (main->IsPlaying(key, true, true)) return true;
  return false;
}
