#pragma once
// What the rest of the game asks of the peds and the player (`peds/`).
// Its provider: peds/ped_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class PedService {
 public:
  virtual ~PedService() = default;

  // A ped's control step asks:
  // Sets the player's motion intention once a frame, as the AI does other
  // peds' (the player's own control step is not built yet).
  virtual void SteerPlayer(CPed* /*player*/) {}

  // The stimuli ask:
  // The ped is a dog.
  virtual bool IsDog(const CPed* /*ped*/) { return false; }
};

namespace svc {
inline PedService& Peds() { return ServiceSlot<PedService>::Get(); }
}  // namespace svc
