#pragma once
// What the rest of the game asks of the minigames and sports (`minigames/`).
// Not built yet: the neutral answers below are the whole of it.
#include "services/service_slot.h"
#include "services/service_types.h"

class MinigameService {
 public:
  virtual ~MinigameService() = default;

  // The tagging conditions ask:
  virtual bool TagWaiting() { return false; }
  // The tag being drawn and its progress; false when none is.
  virtual bool TagDrawing(float* /*progress*/) { return false; }
};

namespace svc {
inline MinigameService& Minigames() { return ServiceSlot<MinigameService>::Get(); }
}  // namespace svc
