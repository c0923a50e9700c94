#include "gameplay/player_items.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "services/ai_service.h"
#include "services/hud_service.h"
#include "services/weapon_service.h"
#include "world/entities/physical.h"

namespace {
// The stimulus the player's aim at a ped broadcasts.
constexpr int32_t kPlayerAimsAtPedStimulus = 12;
}  // namespace

// The target track's free aim is a plain direction: the lock's sideways
// switch is the player's stick alone.
void PedProvider::SetAimDirection(CPed* ped, const CVector& direction) {
  if (ped) svc::Weapons().SetTargetAimDirection(ped, direction, false);
}
void PedProvider::SetAimFlag(CPed* ped, uint8_t value) {
  if (ped) svc::Weapons().SetTargetOverride(ped, value != 0);
}
void PedProvider::SetFacingTarget(CPed* ped, uint8_t value) {
  if (ped) ped->facingTarget = value;
}
void PedProvider::SetTargetWeight(CPed* ped, float weight) {
  if (ped) svc::Weapons().SetTargetRangeOverride(ped, weight);
}
void PedProvider::SetTouchedTarget(CEntity* e) {
  if (CPed* p = LivePed(e)) p->touchedTarget = 1;
}

bool PedProvider::TargetPed(CPed* ped, CVector& position, CVector& right, CVector& velocity,
                            bool& inAutomobile, int32_t& attitude) {
  CPed* t = ped ? LivePed(ped->GetTarget()) : nullptr;
  if (!t || t == ped) return false;
  position = t->GetPosition();
  right = t->GetMatrix().right;
  const bool riding = t->IsInVehicle() && t->vehicle->GetFlag(kEfPhysical);
  velocity = riding ? static_cast<const CPhysical*>(t->vehicle)->moveSpeed : t->moveSpeed;
  inAutomobile = t->IsInVehicle() && t->vehicle->IsAutomobile();
  attitude = ped->GetAttitudeToType(t->facts.Faction);
  return true;
}

// Spread over the player's frames like the other sight work (one in eight).
void PedProvider::AimedAt(CPed* ped, CEntity* target) {
  CPed* t = LivePed(target);
  if (!ped || !t || !ped->IsPlayer() || !ped->IsArmed() || !ped->IsFrameSliceDue(8)) return;
  svc::AI().AddStimulus(kPlayerAimsAtPedStimulus, ped, t);
}

bool PedProvider::PlayerHoldsWeapon() {
  const CPlayerPed* p = FindPlayerPed();
  return p && p->IsArmed();
}
bool PedProvider::PlayerUnarmed() {
  const CPlayerPed* p = FindPlayerPed();
  return p && !p->IsArmed();
}
uint8_t PedProvider::NoticesProjectiles(CPed* ped) { return ped ? ped->noticesProjectiles : 0; }
// A projectile is caught, and so picked up, only while the ped's pickup flag holds.
bool PedProvider::MayPickUpProjectiles(CPed* ped) {
  return ped && ped->GetPedFlag(kPedFlagPickupEnabled);
}

bool PedProvider::PlayerItemCount(int32_t modelIndex, int32_t* count) {
  if (!count) return false;
  *count = CPlayerItems::GetItemCount(modelIndex);
  return true;
}
// The weapon list counts the ball as the player's once every rubber band is in.
void PedProvider::SetRubberBandBallFlag() { svc::Hud().SetWeaponListRubberBandBall(); }
