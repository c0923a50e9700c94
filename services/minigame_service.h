#pragma once
// What the rest of the game asks of the minigames and sports (`minigames/`).
// Not built yet: the neutral answers below are the whole of it.
#include "services/service_slot.h"
#include "services/service_types.h"

class MinigameService {
 public:
  virtual ~MinigameService() = default;

  // The world's entities ask:
  // Whether the rhythm game's mode is on (its objects follow the music's clock).
  virtual bool RhythmModeOn() { return false; }
};

namespace svc {
inline MinigameService& Minigames() { return ServiceSlot<MinigameService>::Get(); }
}  // namespace svc
