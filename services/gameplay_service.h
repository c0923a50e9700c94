#pragma once
// What the rest of the game asks of the gameplay managers: clock, chapter, pickups, collectibles,
// statistics, cheats (`gameplay/`). Its provider: gameplay/gameplay_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class GameplayService {
 public:
  virtual ~GameplayService() = default;

  // The clock conditions ask:
  // Whether the clock reads within [start, end), over midnight if it wraps.
  virtual bool TimeInRange(int32_t /*startHour*/, int32_t /*startMinute*/, int32_t /*endHour*/,
                           int32_t /*endMinute*/) {
    return false;
  }
  // Minutes of the day; false without a clock.
  virtual bool ClockMinutes(int32_t* /*minutes*/) { return false; }
  // Days since the game began; false without a clock.
  virtual bool DayCounter(int32_t* /*day*/) { return false; }
};

namespace svc {
inline GameplayService& Gameplay() { return ServiceSlot<GameplayService>::Get(); }
}  // namespace svc
