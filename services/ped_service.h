#pragma once
// What the rest of the game asks of the peds and the player (`peds/`).
// Its provider: peds/ped_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class PedService {
 public:
  virtual ~PedService() = default;

  // The pads and the user-input manager ask:
  // A player ped stands in the world.
  virtual bool PlayerExists() { return false; }
  // The player drives or rides something.
  virtual bool PlayerInVehicle() { return false; }
  // What the player rides is a bike.
  virtual bool PlayerOnBike() { return false; }
  // The player is unarmed, or the player's action state value is 300.
  virtual bool PlayerUnarmed() { return false; }
  // The state of the player's vehicle (96: the stick is not clamped to the circle).
  virtual int32_t PlayerVehicleState() { return 0; }
  // Drops every request the buttons made of the player's action tree.
  virtual void ClearPlayerActionRequests() {}
  // The request a logical button drives: kind 2 held, 3 released. A locked
  // button's request also gets the largest timing values.
  virtual void SetPlayerActionRequest(int /*button*/, int /*kind*/, bool /*locked*/) {}

  // The story's gift table and persistent entities ask:
  // The ped's model index; -1 for none.
  virtual int32_t PedModelIndex(const CPed* /*ped*/) { return -1; }
  // The ped's model is a female one.
  virtual bool IsFemale(const CPed* /*ped*/) { return false; }
  // The ped's attitude towards peds of a type.
  virtual int32_t AttitudeTowards(const CPed* /*ped*/, int32_t /*pedType*/) { return 0; }
  // Where the player stands; false (out untouched) when there is none.
  virtual bool PlayerPosition(CVector& /*out*/) { return false; }
  // Every ped of the pool held still without gravity while the world around
  // the player loads, or let go with the gravity it had.
  virtual void HoldPedsForLoading(bool /*hold*/) {}

  // The game-completion categories ask of the player's wardrobe:
  // Items owned, the two counts the clothing statistic subtracts and the
  // wardrobe's total item count; false when unknown.
  virtual bool ClothingCounts(int32_t& /*owned*/, int32_t& /*first*/, int32_t& /*second*/,
                              int32_t& /*total*/) {
    return false;
  }
};

namespace svc {
inline PedService& Peds() { return ServiceSlot<PedService>::Get(); }
}  // namespace svc
