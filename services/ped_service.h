#pragma once
// What the rest of the game asks of the peds and the player (`peds/`).
// Its provider: peds/ped_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class PedService {
 public:
  virtual ~PedService() = default;

  // Objects and prop-anims ask:
  // The entity answerable for an attacker's damage (its driver, its owner).
  virtual CEntity* ResponsibleOf(CEntity* attacker) { return attacker; }
  // Whether the player rides a vehicle above an object's level.
  virtual bool PlayerInVehicleAboveLevel() { return false; }

  // Vehicle records ask:
  // The model index and colours of the player's vehicle; false when none.
  virtual bool PlayerVehicle(int32_t& /*model*/, uint8_t& /*primary*/, uint8_t& /*secondary*/) {
    return false;
  }

  // The pose collision model asks:
  // A ped's matrix position and heading, or its placement's without a matrix.
  virtual void PosePlacement(const CPed* /*ped*/, CVector& /*position*/, float& /*heading*/) {}
  // A ped's fight collision spheres; false when its model has none of its own.
  virtual bool FightButes(const CPed* /*ped*/, FightCollisionButes& /*out*/) { return false; }
};

namespace svc {
inline PedService& Peds() { return ServiceSlot<PedService>::Get(); }
}  // namespace svc
