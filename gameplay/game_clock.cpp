#include "gameplay/game_clock.h"

#include "platform/call_record.h"

int32_t CGameClock::s_hours = 0;
int32_t CGameClock::s_minutes = 0;

void CGameClock::Start(int) { plat::RecordCall("CGameClock::Start"); }
void CGameClock::SetTime(int hours, int minutes) {
  plat::RecordCall("CGameClock::SetTime");
  s_hours = hours;
  s_minutes = minutes;
}
void CGameClock::Update() { plat::RecordCall("CGameClock::Update"); }
