#pragma once
// What the rest of the game asks of the minigames and sports (`minigames/`).
// Not built yet: the neutral answers below are the whole of it.
#include "services/service_slot.h"
#include "services/service_types.h"

class MinigameService {
 public:
  virtual ~MinigameService() = default;

  // Objects ask:
  // Whether a dodgeball game runs, whether the ball is held and the ball's
  // friction set (false: the built-in one).
  virtual bool DodgeballRunning() { return false; }
  virtual bool DodgeballHeld(const CEntity* /*ball*/) { return false; }
  virtual bool DodgeballFriction(const CEntity* /*ball*/, BallFriction& /*out*/) { return false; }
};

namespace svc {
inline MinigameService& Minigames() { return ServiceSlot<MinigameService>::Get(); }
}  // namespace svc
