#include "peds/ped_condition_services.h"

#include "acttree/conditions/condition_hooks.h"
#include "acttree/conditions/ped_condition_hooks.h"
#include "acttree/controller/ped_hooks.h"
#include "app/core/pool.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "world/entities/pools.h"

namespace {
constexpr int32_t kLiquidWater = 1;

CEntity* EntityOfKind(CPed* p, int32_t kind) {
  if (!p) return nullptr;
  return p->GetTargetOfKind(kind, nullptr);
}
CPed* PedInSlot(int32_t slot) {
  CPool* pool = CPools::GetPedPool();
  return pool && slot >= 0 && slot < pool->GetSize() ? static_cast<CPed*>(pool->GetAt(slot))
                                                     : nullptr;
}
}  // namespace

void InstallPedConditionHooks() {
  ConditionPedHooks h = GetConditionPedHooks();
  h.controller = [](CPed* p, int32_t which) -> ActionController* {
    return p && p->trees && which >= 0 && which < 3 ? &p->trees->controllers[which] : nullptr;
  };
  h.targetPed = [](CPed* p) { return p ? LivePed(p->GetTarget()) : nullptr; };
  h.frameRandom = [](CPed* p, float* v) { return p && (*v = p->frameRandom, true); };
  h.punishmentPoints = [](CPed* p, int32_t* v) { return p && (*v = p->punishmentPoints, true); };
  h.faction = [](CPed* p, int32_t* f) { return p && (*f = p->facts.Faction, true); };
  h.pedOfKind = [](CPed* p, int32_t kind) { return LivePed(EntityOfKind(p, kind)); };
  h.entityOfKind = EntityOfKind;
  h.targetEntity = [](CPed* p) -> CEntity* { return p ? p->GetTarget() : nullptr; };
  h.setTarget = [](CPed* p, CEntity* e, int32_t kind) {
    if (p) p->SetTargetWithKind(e, kind);
  };
  h.acquireTarget = [](CPed* p) { return p && p->AcquireTarget() != nullptr; };
  h.canTarget = [](CPed* p, CPed* other) { return p && p->CanTargetNew(other, 0, true); };
  h.isFriendly = [](CPed* p, CPed* other) { return p && p->IsFriendly(other); };
  h.attitudeToFaction = [](CPed* p, int32_t faction, int32_t* attitude) {
    return p && (*attitude = p->GetAttitudeToType(faction), true);
  };
  h.targetVehicle = [](CPed* p) { return p ? p->targetVehicle : nullptr; };
  h.setTargetVehicle = [](CPed* p, CEntity* v) {
    if (p) p->targetVehicle = v;
  };
  h.pedOf = LivePed;
  h.setGrappleTarget = [](CPed* p, CPed* other) {
    if (!p) return;
    p->grapplePartner = other;
    p->facts.GrappleTarget = other;
  };
  h.playerPed = []() -> CPed* { return FindPlayerPed(); };
  h.createdBy = [](CPed* p, uint8_t* v) { return p && (*v = p->createdBy, true); };
  h.isDead = [](CPed* p) { return p && p->isDead != 0; };
  h.isAmbient = [](CPed* p) { return p && p->createdBy == kPedCreatedAmbient; };
  h.nearbyPeds = [](CPed* p, CPed** out, int32_t max) {
    int32_t n = 0;
    if (!p || !out) return 0;
    for (int32_t i = 0; i < p->nearbyCount && i < kNearbyPedMax && n < max; ++i)
      if (CPed* q = LivePed(p->nearbyPeds[i].Get())) out[n++] = q;
    return n;
  };
  h.pedSlotCount = [] {
    CPool* pool = CPools::GetPedPool();
    return pool ? pool->GetSize() : 0;
  };
  h.pedInSlot = PedInSlot;
  h.liquid = [](CPed* p, float* surfaceZ, int32_t* type) {
    if (!p || !p->inWater) return false;
    *surfaceZ = p->waterLevel;
    *type = kLiquidWater;
    return true;
  };
  h.currentVehicle = [](CPed* p) { return p ? p->vehicle : nullptr; };
  h.salt = [](CPed* p) -> uint16_t { return p ? p->salt : 0; };
  SetConditionPedHooks(h);

  // The vehicle searches spread over the peds' frame slices.
  ActionTreePedHooks trees = GetActionTreePedHooks();
  trees.frameSliceDue = [](CPed* p, int32_t interval) {
    return p && interval > 0 && p->IsFrameSliceDue(static_cast<uint32_t>(interval));
  };
  SetActionTreePedHooks(trees);

  ConditionPlayerHooks player = GetConditionPlayerHooks();
  player.punishmentPoints = [](int32_t* points) {
    const CPlayerPed* p = FindPlayerPed();
    return p && (*points = p->punishmentPoints, true);
  };
  SetConditionPlayerHooks(player);
}
