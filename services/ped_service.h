#pragma once
// What the rest of the game asks of the peds and the player (`peds/`).
// Its provider: peds/ped_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class PedService {
 public:
  virtual ~PedService() = default;
};

namespace svc {
inline PedService& Peds() { return ServiceSlot<PedService>::Get(); }
}  // namespace svc
