#pragma once
// What the rest of the game asks of the gameplay managers: clock, chapter, pickups, collectibles,
// statistics, cheats (`gameplay/`). Its provider: gameplay/gameplay_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class GameplayService {
 public:
  virtual ~GameplayService() = default;

  // The world's entities ask:
  // A pickup object's own per-frame animation.
  virtual void AnimatePickup(CEntity* /*object*/) {}
};

namespace svc {
inline GameplayService& Gameplay() { return ServiceSlot<GameplayService>::Get(); }
}  // namespace svc
