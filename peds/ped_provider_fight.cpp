// The fight's answers of the peds: the melee record the collision tracks
// keep, the melee hit, the target's combat slots, the fight class, grapples,
// stealth and evasion.
#include <cstdint>

#include "acttree/controller/action_controller.h"
#include "acttree/controller/collision_track.h"
#include "app/core/const_name_hash.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_damage.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "services/ai_service.h"
#include "world/entities/entity.h"

namespace {
// The stealth-mission mark the stealth behaviour command sets.
constexpr int32_t kStealthMissionFlag = kPedFlagHeightLimitedSight;
// The crouch the evade and cover tracks hold.
constexpr int32_t kEvadingFlag = kPedFlagCollisionPosture1;

// The objective kind of an attack on a ped.
constexpr int32_t kAttackObjective = 7;

const PedActionControllers& TreesOf(const CPed& p) {
  if (p.trees) return *p.trees;
  return p.actionTree;
}
}  // namespace

bool CPed::IsGrappling() const {
  if (!IsNodeKeyPlaying(0, ConstNameHash("Grapples"))) return false;
  const ActionController& over = TreesOf(*this).controllers[1];
  return !over.IsPlayingPath("/GrapplesMoves/PropInteract", true) &&
         !over.IsPlayingPath("/GrapplesMoves/Pickup", true);
}

// --- The melee record ---

void PedProvider::BeginAttack(CPed* ped, uint32_t phaseEndMs) {
  if (!ped) return;
  ped->attackPhase = 1;
  ped->attackPhaseEndTime = phaseEndMs;
  ped->attacking = 1;
  ped->collisionStartFlag = 1;
  ped->collisionFlag = 1;
}

void PedProvider::SetAttackPhase(CPed* ped, int32_t phase, uint32_t phaseEndMs) {
  if (!ped) return;
  ped->attackPhase = phase;
  ped->attackPhaseEndTime = phaseEndMs;
}

// The attack timer the conditions read starts again as the attack ends.
void PedProvider::EndAttack(CPed* ped) {
  if (!ped) return;
  ped->attacking = 0;
  ped->attackPhase = 0;
  ped->lastAttackTime = CFrameTimer::m_gameTimeMs;
}

bool PedProvider::AttackPhase(CPed* ped, int32_t* phase, uint32_t* endMs) {
  if (!ped) return false;
  if (phase) *phase = ped->attackPhase;
  if (endMs) *endMs = ped->attackPhaseEndTime;
  return true;
}

uint8_t PedProvider::CollisionStartFlag(CPed* ped) { return ped ? ped->collisionStartFlag : 0; }
uint8_t PedProvider::HitReactionEndFlag(CPed* ped) { return ped ? ped->hitReactionEndFlag : 0; }
uint8_t PedProvider::AttackedFlag(CPed* ped) { return ped ? ped->attackedFlag : 0; }
void PedProvider::ClearAttackedFlag(CPed* ped) {
  if (ped) ped->attackedFlag = 0;
}

// A ped takes the track's eighteen arguments; anything else its own damage.
bool PedProvider::ApplyMeleeDamage(CEntity* victim, const CollisionDamage& d) {
  if (!victim) return false;
  if (CPed* ped = LivePed(victim)) {
    PedHitArgs a;
    a.damage = d.amount;
    a.value2 = d.second;
    a.attacker = d.attacker;
    a.weapon = d.third;
    a.point = &d.point;
    a.push = &d.direction;
    a.node = d.reaction;
    a.queueNode = d.byte8 != 0;
    a.nodeName = d.nodeName;
    a.hitFlag = static_cast<uint8_t>(d.tenth);
    a.param1 = d.float11;
    a.param2 = d.float12;
    a.acceptFriendly = d.byte13 != 0;
    a.registerHit = d.byte14 != 0;
    a.forced = d.byte15 != 0;
    a.sphere = static_cast<int8_t>(d.bodyPart >= 0 && d.bodyPart < 128 ? d.bodyPart : -1);
    a.angle = d.seventeenth;
    a.kind = d.eighteenth;
    return ped->ApplyDamage(a);
  }
  if (victim->IsPed()) return false;
  EntityDamage e;
  e.amount = d.amount;
  e.value = d.second;
  e.attacker = d.attacker;
  e.weapon = d.third;
  e.hitPosition = &d.point;
  e.hitDirection = &d.direction;
  e.flag = d.tenth != 0;
  e.bodyPart = d.bodyPart;
  return victim->ApplyDamage(e);
}

// --- The target's combat slots, kept in its AI record ---

bool PedProvider::HoldsAttackRights(CPed* target, CPed* ped) {
  return target && ped && svc::AI().HasFightToken(target, ped);
}

bool PedProvider::AttackRightsTaken(CPed* ped) { return ped && svc::AI().AttackRightsTaken(ped); }

// The fighting style of the ped's statistics (0 generic .. 4 melee, -1 unknown).
bool PedProvider::FightClass(CPed* ped, int32_t* value) {
  if (!ped || !value) return false;
  *value = ped->fightingStyle;
  return true;
}

// Where the ped's current attack objective's target stands.
bool PedProvider::AttackTarget(CEntity* e, CVector& target) {
  CPed* ped = LivePed(e);
  int32_t kind = -1;
  CEntity* on = nullptr;
  if (!ped || !svc::AI().CurrentObjective(ped, &kind, &on) || kind != kAttackObjective || !on)
    return false;
  target = on->GetPosition();
  return true;
}

// --- Grapples ---

// No speech event is named for the hold, so none is asked for.
void PedProvider::TakeGrappleLead(CPed* ped, bool lead, bool /*withSound*/) {
  if (!ped) return;
  ped->grappleLead = lead ? 1 : 0;
  if (CPed* partner = ped->GetGrapplePartner()) partner->grappleLead = 0;
}

bool PedProvider::PlayerGrappling() {
  const CPlayerPed* p = FindPlayerPed();
  return p && p->IsGrappling();
}

// --- Stealth and evasion ---

bool PedProvider::PlayerEvading() {
  const CPlayerPed* p = FindPlayerPed();
  return p && p->GetPedFlag(kEvadingFlag) != 0;
}

bool PedProvider::HasStealthBehaviour(CEntity* e) {
  const CPed* p = LivePed(e);
  return p && p->GetPedFlag(kStealthMissionFlag) != 0;
}

bool PedProvider::PlayerListHasStealthPed() {
  CPlayerPed* player = FindPlayerPed();
  if (!player) return false;
  const int32_t n = player->nearbyCount < kNearbyPedMax ? player->nearbyCount : kNearbyPedMax;
  for (int32_t i = 0; i < n; ++i)
    if (HasStealthBehaviour(player->nearbyPeds[i].Get())) return true;
  return false;
}
