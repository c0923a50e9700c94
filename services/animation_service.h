#pragma once
// What the rest of the game asks of the animated models and motion (`anim/`).
// Its provider: anim/anim_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class AnimationService {
 public:
  virtual ~AnimationService() = default;

  // The pose collision model and ped damage ask:
  // The bones of a ped's animated model (none while unanswered) and where one lies.
  virtual int32_t PedBoneCount(const CPed* /*ped*/) { return 0; }
  virtual void PedBonePosition(const CPed* /*ped*/, int32_t /*index*/, CVector& /*out*/) {}
};

namespace svc {
inline AnimationService& Animation() { return ServiceSlot<AnimationService>::Get(); }
}  // namespace svc
