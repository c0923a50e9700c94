#pragma once
// What the rest of the game asks of the peds and the player (`peds/`).
// Its provider: peds/ped_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class PedService {
 public:
  virtual ~PedService() = default;

  // The animated models' motion tracks ask, of the ped that owns a motion block:
  // A statistic of the ped (100 is the norm).
  virtual int32_t MotionStat(AM_PedMotion* /*motion*/, int32_t /*index*/) { return 100; }
  // The cycle passed a footstep mark of the left or the right foot.
  virtual void LatchFootstep(AM_PedMotion* /*motion*/, bool /*left*/) {}
};

namespace svc {
inline PedService& Peds() { return ServiceSlot<PedService>::Get(); }
}  // namespace svc
