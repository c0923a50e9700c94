#pragma once
// What the rest of the game asks of the animated models and motion (`anim/`).
// Its provider: anim/anim_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class AnimationService {
 public:
  virtual ~AnimationService() = default;

  // The action trees' group-release track asks:
  // True while streaming has the group requested or is reading it.
  virtual bool AnimGroupStreaming(AM_Hierarchy* /*hierarchy*/, int32_t /*group*/) { return false; }
};

namespace svc {
inline AnimationService& Animation() { return ServiceSlot<AnimationService>::Get(); }
}  // namespace svc
