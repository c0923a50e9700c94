/*
 * Takes one hit on a vehicle through a chain of early exits, then records the impact, tells the
 * driver and lowers the health. Hits with a contact and hits with only a position take separate
 * branches, and both can pass the hit on to whoever sits in seat 0.
 */
#include "vehicles/vehicle.h"

#include <cmath>

#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "services/ai_service.h"
#include "services/gameplay_service.h"
#include "services/minigame_service.h"
#include "vehicles/automobile.h"
#include "world/collision/col_model.h"
#include "world/entities/safe_ref.h"

// Damage from every source, shared by cars and bikes.

namespace {

bool IsPlayerOrPlayerVehicle(const CEntity* e) {
  if (!e) return false;
  if (e->IsPed() && static_cast<const CPed*>(e)->IsPlayer()) return true;
  const CPed* player = FindPlayerPed();
  return player && player->IsInVehicle() && player->vehicle == e;
}

}  // namespace

void CVehicle::InflictDamage(CEntity* attacker, int32_t kind, float amount, float x, float y,
                             float z, const CColContact* contact, bool passToDriver) {
  if (!(flags1 & kVehFlags1CanBeDamaged)) return;
  // A null attacker counts as not the player, so it is turned away here too. A vehicle whose own
  // status is the player's skips this filter.
  if (GetStatus() != kStatusPlayer && onlyPlayerDamages && !IsPlayerOrPlayerVehicle(attacker))
    return;
  if ((kind == -5 && immuneToKind5) || (kind == -4 && immuneToArea) ||
      (kind == -1 && immuneToImpact))
    return;
  // Sent before the health test, so a ped hitting a vehicle with no health left is still noticed,
  // while a hit stopped by an immunity is not.
  if (attacker && attacker->IsPed()) svc::AI().BroadcastStimulus(attacker, 27, this);
  if (health <= 0.0f) return;
  CPed* driver = GetOccupant(0);
  if (contact) {
    // The strongest impact of the frame is kept.
    const float strength = amount * 5.0f;
    // The four fields change together and describe one impact: an amount of 30 gives 150, which
    // replaces a stored 100 but not a stored 200.
    if (strength > lastImpactImpulse) {
      lastImpactImpulse = strength;
      lastImpactPiece = contact->pieceB;
      SetEntitySafeReference(&lastImpactEntity, attacker);
      lastImpactDirection = contact->normal;
    }
    // Only debris now: the car's own damage waits for its next physics step.
    if (IsAutomobile())
      static_cast<CAutomobile*>(this)->SpawnCollisionDebris(contact->point, strength);
    // The flag makes this count once per vehicle. The attacker must be the player ped itself, so a
    // hit credited to his vehicle does not count.
    if (vehicleKind == kVehicleKindCar && !damagedByPlayer && attacker && attacker->IsPed() &&
        static_cast<CPed*>(attacker)->IsPlayer() && !svc::Minigames().MinigameActive()) {
      damagedByPlayer = 1;
      svc::Gameplay().IncrementStat(24, 1.0f);
    }
    if (passToDriver && driver) {
      const int32_t type = vehicleKind == kVehicleKindCar ? GetVehicleType() : -1;
      // Bike riders and occupants of types 6 and 7 take the full amount. Other drivers get a hit
      // of 0, which still carries the attacker, kind and position.
      const bool shares = vehicleKind == kVehicleKindBike || type == 6 || type == 7;
      EntityDamage hit;
      hit.amount = shares ? amount : 0.0f;
      hit.attacker = attacker;
      hit.weapon = kind;
      hit.hitPosition = &contact->point;
      driver->ApplyDamage(hit);
    }
  } else if (x * x + y * y + z * z > 0.01f) {
    // A contactless hit: the impact is noted at the hit point and the driver told of it.
    const CVector at(x, y, z);
    if (passToDriver && driver) {
      EntityDamage hit;
      hit.attacker = attacker;
      hit.weapon = kind;
      // This points at a local, so it is valid only during the ApplyDamage call.
      hit.hitPosition = &at;
      driver->ApplyDamage(hit);
    }
  }
  if (amount < health) health -= amount;
}
