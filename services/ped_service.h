#pragma once
// What the rest of the game asks of the peds and the player (`peds/`).
// Its provider: peds/ped_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class PedService {
 public:
  virtual ~PedService() = default;

  // The world's entities ask:
  // Whether a pointer is a live ped of the ped pool.
  virtual bool IsValidPed(const CEntity* /*entity*/) { return false; }
  // Whether a ped is talking in an active conversation (it stays on screen).
  virtual bool InActiveConversation(const CEntity* /*ped*/) { return false; }
  // Whether a ped holds a lit flashlight (its beam widens its visibility).
  virtual bool FlashlightOn(const CEntity* /*ped*/) { return false; }
  // Whether an entity is the player's ped.
  virtual bool IsPlayerPed(const CEntity* /*entity*/) { return false; }

  // The world's weather effect asks:
  // Where the player is and whether in a vehicle; false: no player.
  virtual bool PlayerPosition(CVector& /*out*/, bool& /*inVehicle*/) { return false; }

  // The world's points of interest ask:
  // The ped forgets its POI without telling the POI back.
  virtual void ClearPedPOI(CEntity* /*ped*/) {}
};

namespace svc {
inline PedService& Peds() { return ServiceSlot<PedService>::Get(); }
}  // namespace svc
