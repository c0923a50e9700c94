#pragma once
// What the rest of the game asks of the gameplay managers: clock, chapter, pickups, collectibles,
// statistics, cheats (`gameplay/`). Its provider: gameplay/gameplay_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class GameplayService {
 public:
  virtual ~GameplayService() = default;

  // Objects ask:
  // The pickups an object's record lists, dropped where it broke.
  virtual void DropPickups(void* /*list*/, const CVector& /*at*/) {}
  // Marks the collectible collected when it is in a collectable state.
  virtual void CollectCollectible(int32_t /*id*/) {}
  // Removes the pickup of a collectible not yet taken.
  virtual void RemoveCollectible(int32_t /*id*/) {}
  // Whether pickup objects are hidden.
  virtual bool HidePickups() { return false; }
  virtual void IncrementStat(int32_t /*stat*/, float /*amount*/) {}

  // Vehicle records ask:
  // The current weather type (0 while there is no weather).
  virtual int32_t WeatherType() { return 0; }
};

namespace svc {
inline GameplayService& Gameplay() { return ServiceSlot<GameplayService>::Get(); }
}  // namespace svc
