#include "gameplay/gameplay_provider.h"

#include "gameplay/game_clock.h"

bool GameplayProvider::TimeInRange(int32_t startHour, int32_t startMinute, int32_t endHour,
                                   int32_t endMinute) {
  return CGameClock::IsTimeInRange(startHour, startMinute, endHour, endMinute);
}

bool GameplayProvider::ClockMinutes(int32_t* minutes) {
  *minutes = CGameClock::GetHours() * 60 + CGameClock::GetMinutes();
  return true;
}
