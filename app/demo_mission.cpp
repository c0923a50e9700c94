#include "app/demo_mission.h"

#include "story/missions/mission_mgr.h"

namespace {
std::string g_state = "none";
}  // namespace

void NoteDemoMission() {
  const CMissionSlot* slot = CMissionMgr::GetPrimarySlot();
  if (slot->mission < 0) {
    g_state = "none";
    return;
  }
  const char* name = CMissionMgr::GetMissionData(slot->mission)->Name();
  g_state = std::string(name ? name : "?") + ":" + std::to_string(slot->state);
}

std::string DemoMissionState() { return g_state; }
void ResetDemoMissionState() { g_state = "none"; }
