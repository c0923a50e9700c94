#pragma once
// What the rest of the game asks of the peds and the player (`peds/`).
// Its provider: peds/ped_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class PedService {
 public:
  virtual ~PedService() = default;

  // Region streaming asks:
  // Where the player stands, and its speed for the sweep of sectors; false when there is none.
  virtual bool PlayerPosition(CVector& /*out*/) { return false; }
  virtual bool PlayerSpeed(CVector& /*out*/) { return false; }
  // While the player rides above the level, the models hidden up there are not asked for.
  virtual bool PlayerInVehicleAboveLevel() { return false; }

  // The IPL store asks:
  // The model of the prop-anim the player holds; while it holds, a prop-anim of that model keeps
  // its IPL loaded.
  virtual bool PlayerHoldsPropModel(int32_t& /*model*/) { return false; }
};

namespace svc {
inline PedService& Peds() { return ServiceSlot<PedService>::Get(); }
}  // namespace svc
