/*
 * Answers what a ped or the player rides, tracks the door a ped pushes, and lets the player mount
 * a prop. Rides come from the ped's vehicle link or, for the player, from FindPlayerVehicle, and
 * type, class and colours are then asked of the vehicle service. The door methods share the ped's
 * doorLink: SetDoorLink writes it, and UsingDoor and DoorActionKey read it.
 */
#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_node.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "peds/player_vehicle.h"
#include "services/vehicle_service.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "app/core/name_hash.h"

namespace {
constexpr int32_t kBikeClass = 1;
constexpr uint8_t kWreckedStatus = 5;

CEntity* PlayerRide() { return FindPlayerVehicle(FindPlayerPed()); }
}  // namespace

// Despite its name, the field firstPersonMode holds an entity pointer, and PedRides tests it as
// one.
CEntity* PedProvider::OtherVehicle(CPed* ped) { return ped ? ped->firstPersonMode : nullptr; }

bool PedProvider::RidingVehicleType(CPed* ped, int32_t* type) {
  // A wrecked vehicle counts as no ride here, though RidesBike and PedVehicle still report it.
  if (!ped || !ped->vehicle || ped->vehicle->GetStatus() == kWreckedStatus) return false;
  const int32_t t = svc::Vehicles().VehicleType(ped->vehicle);
  if (type) *type = t;
  return true;
}

bool PedProvider::RidesBike(CPed* ped) {
  return ped && ped->vehicle && svc::Vehicles().VehicleClass(ped->vehicle) == kBikeClass;
}

bool PedProvider::PlayerInVehicle() { return PlayerRide() != nullptr; }

bool PedProvider::PlayerOnBike() {
  const CEntity* v = PlayerRide();
  return v && svc::Vehicles().VehicleClass(v) == kBikeClass;
}

bool PedProvider::PlayerVehicle(int32_t& model, uint8_t& primary, uint8_t& secondary) {
  const CEntity* v = PlayerRide();
  // The colours are fetched first, so model is written only once the whole answer is known.
  if (!v || !svc::Vehicles().VehicleColours(v, &primary, &secondary)) return false;
  model = v->modelIndex;
  return true;
}

bool PedProvider::PlayerPositionAndVehicle(CVector& out, bool& inVehicle) {
  const CPed* player = FindPlayerPed();
  if (!player) return false;
  const CEntity* v = FindPlayerVehicle(player);
  inVehicle = v != nullptr;
  // While riding, the position is the vehicle's and not the player's own.
  out = v ? v->GetPosition() : player->GetPosition();
  return true;
}

CEntity* PedProvider::PedVehicle(const CPed* ped) { return ped ? ped->vehicle : nullptr; }

bool PedProvider::PedRides(CEntity* e) {
  const CPed* ped = LivePed(e);
  if (!ped) return false;
  // A player-type ped also counts as riding when the entity given by OtherVehicle is set; for
  // other peds only IsInVehicle decides.
  return ped->IsInVehicle() || (ped->IsPlayerType() && ped->firstPersonMode);
}

void PedProvider::UpdatePedFromRide(CEntity* e) {
  if (CPed* ped = LivePed(e)) ped->PlaceInVehicleSeat();
}

// The doors' side of a ped: the door it pushes and how hard.
CEntity* PedProvider::PlayerAsDoorUser() {
  CPed* player = FindPlayerPed();
  return player ? player->AsEntity() : nullptr;
}

void PedProvider::SetDoorLink(CEntity* e, CEntity* door, bool contact) {
  CPed* ped = LivePed(e);
  if (!ped) return;
  // Link and contact are written together; the amount of the push is set apart, by
  // SetDoorContactAmount.
  ped->doorLink.Set(door);
  ped->doorContact = contact ? 1 : 0;
}

void PedProvider::SetDoorContactAmount(CEntity* e, float amount) {
  if (CPed* ped = LivePed(e)) ped->doorContactAmount = amount;
}

bool PedProvider::UsingDoor(CPed* ped) { return ped && ped->doorLink.Get(); }

bool PedProvider::DoorActionKey(CPed* ped, HashID* key) {
  const CEntity* door = ped ? ped->doorLink.Get() : nullptr;
  if (!door || !door->IsPropAnim()) return false;
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(door->modelIndex);
  if (!info || info->kind != kModelInfoPAnim) return false;
  const PropButes* butes = static_cast<const CPAnimModelInfo*>(info)->GetPropButes();
  // A missing or empty node name fails here, so the key is never a hash of an empty name.
  if (!butes || !butes->actionNode || !butes->actionNode[0]) return false;
  if (key) *key = ComputeNameHash(butes->actionNode);
  return true;
}

// Drawn though hidden: flag 45 cleared and 11 set for the call only.
void PedProvider::DrawPlayerOnRide() {
  CPed* player = FindPlayerPed();
  if (!player) return;
  // Both flags are saved before either is changed, so the lines after Render put back what the
  // player had, even if a flag already had the value needed.
  const bool hidden = player->GetFlag(kEfInvisible);
  const bool flag11 = player->GetFlag(kEfFlag11);
  player->SetFlag(kEfInvisible, false);
  player->SetFlag(kEfFlag11, true);
  player->Render();
  player->SetFlag(kEfInvisible, hidden);
  player->SetFlag(kEfFlag11, flag11);
}

// The player takes a prop it grabbed: it plays what the prop's bank picks for it and uses the
// prop; a player already using a prop keeps it.
void PedProvider::MountProp(CEntity* e) {
  CPlayerPed* player = FindPlayerPed();
  if (!player || !e || !e->IsPropAnim() || player->propInUse) return;
  auto* prop = static_cast<CPropAnim*>(e);
  // A prop without a bank is refused before anything has changed on it or on the player.
  if (!prop->bank) return;
  prop->SetPropFlag(kPropTreePaused, 0);
  // The choice is made against the player's own context 0. If nothing is playable the player's
  // action is left alone, but the prop is still taken below.
  if (ActionNode* node = prop->bank->SelectPlayable(&player->actionTree.contexts[0]))
    player->actionTree.controllers[0].PlayNode(node);
  PedTakesProp(player, prop);
}
