#include "peds/ped_provider.h"

#include "acttree/conditions/weapon_condition_hooks.h"
#include "acttree/controller/damage_tracks.h"
#include "anim/am_ped_motion.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "platform/call_record.h"
#include "world/collision/builtin_col_models.h"
#include "world/entities/pools.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"

int32_t PedProvider::MotionStat(AM_PedMotion* m, int32_t index) {
  const CPed* p = m ? static_cast<const CPed*>(m->owner) : nullptr;
  return p ? p->GetStat(index) : 100;
}

void PedProvider::LatchFootstep(AM_PedMotion* m, bool left) {
  CPed* p = m ? static_cast<CPed*>(m->owner) : nullptr;
  if (!p) return;
  PedLocomotionEvents& f = p->trees ? p->trees->footsteps : p->actionTree.footsteps;
  if (left)
    f.LatchLeft(true);
  else
    f.LatchRight(true);
}

bool PedProvider::TakeTrackDamage(CPed* victim, float amount, CEntity* attacker) {
  return CPed::TakeDamageThunk(victim, amount, attacker);
}

bool PedProvider::ApplyScriptedHit(CPed* victim, const PedScriptedHit& s) {
  PedHitArgs a;
  a.damage = s.damage;
  a.point = s.point;
  a.push = s.push;
  a.nodeName = s.nodeName;
  a.param1 = s.param1;
  a.param2 = s.param2;
  a.acceptFriendly = s.acceptFriendly;
  return victim->ApplyDamage(a);
}

void PedProvider::SetPedDead(CPed* ped, int32_t, int32_t) { ped->SetDead(); }

bool PedProvider::PedFall(CPed* ped, PedFallAccess& out) {
  out.groundHeight = ped->groundHeight;
  out.pendingDamage = &ped->pendingFallDamage;
  out.pendingAttacker = &ped->pendingFallAttacker;
  out.noDamageNextFall = &ped->facts.PedFlags[kPedFlagNoDamageNextFall];
  return true;
}

void PedProvider::SetHealthBarFade(CPed* ped, float value, float rate) {
  ped->fadeValue = value;
  ped->fadeRate = rate;
}

CPed* PedProvider::PedOf(CEntity* e) { return LivePed(e); }

CPed* PedProvider::GrapplePartner(CPed* ped) { return ped ? ped->GetGrapplePartner() : nullptr; }

bool PedProvider::PedStat(CPed* p, int32_t i, int32_t& out) {
  out = p->GetStat(i);
  return true;
}

int32_t* PedProvider::PedAnimFlag(CPed* p) { return &p->animFlag; }

int32_t* PedProvider::EntityAnimFlag(CEntity* e) {
  CPed* ped = LivePed(e);
  return ped ? &ped->animFlag : nullptr;
}

bool PedProvider::IsRatModel(CPed* p) { return p->modelIndex >= 0 && p->modelIndex == MI_Rat_Ped; }

AM_RenObj* PedProvider::RiddenVehicleModel(CPed* p) {
  return p->vehicle ? p->vehicle->animModel : nullptr;
}

void PedProvider::DropBlendGroup(CPed* p, int32_t group) {
  for (PedAnimGroupSlot& s : p->animGroupSlots)
    if (s.id == group) s = PedAnimGroupSlot{};
}

CEntity* PedProvider::RiddenVehicle(CPed* ped) { return ped->vehicle; }

CEntity* PedProvider::PropAnimInUse(CPed* ped) {
  return ped->propInUse && ped->propInUse->IsPropAnim() ? ped->propInUse : nullptr;
}

MotionController* PedProvider::PedMotionController(CPed* ped) { return ped->blendGroup; }

void PedProvider::SetJointDriversActive(CPed* ped) { ped->jointDriversActive = 1; }

void PedProvider::SetPedHeading(CPed* ped, float heading) { ped->facts.Heading = heading; }

void PedProvider::ResetMotionIntention(CPed* ped) {
  CVector f;
  ped->GetForward(f);
  PedActionRequests* r = ped->Requests();
  r->IntentionDirection[0] = f.x;
  r->IntentionDirection[1] = f.y;
  r->IntentionDirection[2] = 0.0f;
  r->FaceDirection[0] = f.x;
  r->FaceDirection[1] = f.y;
  r->FaceDirection[2] = 0.0f;
  r->IntentionSpeed = 0.0f;
}

CEntity* PedProvider::UsedObject(CPed* ped) {
  if (ped->propInUse) return ped->propInUse;
  return ped->propTarget.Get();
}

CEntity* PedProvider::VehicleOrProp(CPed* ped) {
  return ped->vehicle ? ped->vehicle : ped->propInUse;
}

uint32_t PedProvider::PropTargetSocket(CPed* ped, const CEntity* e) {
  return e && e == ped->propTarget.Get() && ped->propTargetSocket > 0
             ? static_cast<uint32_t>(ped->propTargetSocket)
             : 0u;
}

CEntity* PedProvider::ChooseTarget(CPed* ped, bool, bool) { return ped->GetTarget(); }

// The ped keeps only the weapon in hand until the weapons land: nothing
// desired, no last weapon.
bool PedProvider::WeaponState(CPed* p, ConditionWeaponState* s) {
  if (!p) return false;
  *s = ConditionWeaponState{};
  s->held = p->heldWeapon;
  return true;
}

bool PedProvider::PlayerExists() { return g_pedServices.player.has_value(); }

void PedProvider::ClearPlayerActionRequests() {
  plat::RecordCall("PedActionTree::ClearActionRequests");
}

void PedProvider::SetPlayerActionRequest(int, int kind, bool) {
  plat::RecordCall(kind == 2 ? "PedActionTree::SetActionRequest:held"
                             : "PedActionTree::SetActionRequest:released");
}

int32_t PedProvider::PedModelIndex(const CPed* ped) { return ped ? ped->modelIndex : -1; }

bool PedProvider::IsFemale(const CPed* ped) {
  const CBaseModelInfo* info = ped ? CModelInfo::GetModelInfo(ped->modelIndex) : nullptr;
  return info && info->kind == kModelInfoPed &&
         static_cast<const CPedModelInfo*>(info)->sexFlag == 1;
}

// Neutral until the peds keep attitude sets.
int32_t PedProvider::AttitudeTowards(const CPed*, int32_t) { return 2; }

bool PedProvider::PlayerPosition(CVector& out) {
  if (!FindPlayerPed()) return false;
  out = FindPlayerPed()->GetPosition();
  return true;
}

void PedProvider::HoldPedsForLoading(bool hold) {
  CPool* pool = CPools::GetPedPool();
  for (int32_t i = pool ? pool->GetCapacity() - 1 : -1; i >= 0; --i) {
    CPed* p = static_cast<CPed*>(pool->GetAt(i));
    if (!p) continue;
    if (hold) {
      if (!p->heldForLoading) p->heldGravity = p->physFlagsA & kPhysAGravity;
      p->heldForLoading = 1;
      p->physFlagsA = static_cast<uint8_t>(p->physFlagsA & ~kPhysAGravity);
      p->SetMoveSpeed(CVector{});
    } else if (p->heldForLoading) {
      p->heldForLoading = 0;
      p->physFlagsA = static_cast<uint8_t>(p->physFlagsA | p->heldGravity);
    }
  }
}

void PedProvider::PosePlacement(const CPed* ped, CVector& position, float& heading) {
  position = ped->GetPosition();
  heading = ped->facts.Heading;
}
bool PedProvider::FightButes(const CPed* ped, FightCollisionButes& out) {
  for (int32_t i = 0; i < 6; ++i) out.pairs[i] = {ped->bodyPartBones[i], ped->bodyPartRadii[i]};
  return true;
}

// Footsteps ask: peds know only whether they stand in water until the collision pass gives them a
// surface.
bool PedProvider::FootstepSurface(CEntity* entity, int32_t* special, int32_t* material) {
  CPed* p = LivePed(entity);
  if (!p || !p->inWater) return false;
  if (special) *special = 1;
  if (material) *material = 0;
  return true;
}
