#include "app/demo_mission.h"

#include "peds/player_slot.h"
#include "story/missions/mission_mgr.h"
#include "story/schedule/school_period_schedule.h"

namespace {
std::string g_state = "none";
std::string g_period = "-/0:0";

void NotePeriod() {
  const int32_t i = CSchoolPeriodSchedule::s_current;
  const char* name = i >= 0 && i < CSchoolPeriodSchedule::GetCount()
                         ? CSchoolPeriodSchedule::s_periods[i].name
                         : nullptr;
  // The demo's timetable script counts the periods it saw begin in saved value 1.
  g_period = std::string(name ? name : "-") + "/" +
             std::to_string(CSchoolPeriodSchedule::s_dayCounter) + ":" +
             std::to_string(CPlayerSlot::GetStoredCounter(1));
}
}  // namespace

void NoteDemoMission() {
  NotePeriod();
  const CMissionSlot* slot = CMissionMgr::GetPrimarySlot();
  if (slot->mission < 0) {
    g_state = "none";
    return;
  }
  const char* name = CMissionMgr::GetMissionData(slot->mission)->Name();
  g_state = std::string(name ? name : "?") + ":" + std::to_string(slot->state);
}

std::string DemoMissionState() { return g_state; }
std::string DemoPeriodState() { return g_period; }
void ResetDemoMissionState() {
  g_state = "none";
  g_period = "-/0:0";
}
