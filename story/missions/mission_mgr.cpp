#include "story/missions/mission_mgr.h"

#include <algorithm>

#include "platform/call_record.h"
#include "story/missions/mission_mgr_state.h"
#include "story/schedule/school_period_schedule.h"

std::vector<CMissionData> g_standInMissions;
std::vector<CMissionStatus> g_missionStatuses;
std::vector<uint8_t> g_debugMissions;

namespace {
CMissionSlot g_primary;
CMissionSlot g_secondary;
}  // namespace

uint8_t CMissionMgr::s_tutorialPause = 0;

void CMissionMgr::Load(const char*, const char*) {
  plat::RecordCall("CMissionMgr::Load");
  CSchoolPeriodSchedule::Build();
}

int CMissionMgr::FindMission(HashID key) {
  plat::RecordCall("CMissionMgr::FindMission");
  for (size_t i = 0; i < g_standInMissions.size(); ++i)
    if (g_standInMissions[i].key == key) return static_cast<int>(i);
  return -1;
}

CMissionData* CMissionMgr::GetMissionData(int index) {
  if (index < 0 || static_cast<size_t>(index) >= g_standInMissions.size()) return nullptr;
  return &g_standInMissions[static_cast<size_t>(index)];
}

int32_t CMissionMgr::GetNumMissions() {
  return static_cast<int32_t>(std::min<size_t>(g_standInMissions.size(), kMissionTableCapacity));
}

CMissionStatus* CMissionMgr::GetMissionStatus(int index) {
  if (index < 0 || index >= GetNumMissions()) return nullptr;
  if (g_missionStatuses.size() < g_standInMissions.size())
    g_missionStatuses.resize(g_standInMissions.size());
  return &g_missionStatuses[static_cast<size_t>(index)];
}

bool CMissionMgr::IsDebugMission(int index) {
  return index >= 0 && static_cast<size_t>(index) < g_debugMissions.size() &&
         g_debugMissions[static_cast<size_t>(index)] != 0;
}

CMissionSlot* CMissionMgr::GetPrimarySlot() { return &g_primary; }
CMissionSlot* CMissionMgr::GetSecondarySlot() { return &g_secondary; }
void CMissionMgr::Update() {
  plat::RecordCall("CMissionMgr::Update");
  CSchoolPeriodSchedule::Update();
}
void CMissionMgr::RestartReset() {
  plat::RecordCall("CMissionMgr::RestartReset");
  CSchoolPeriodSchedule::Reset();
}
void CMissionMgr::Shutdown() {
  plat::RecordCall("CMissionMgr::Shutdown");
  CSchoolPeriodSchedule::Shutdown();
}
void CMissionMgr::TutorialStep() { plat::RecordCall("CMissionMgr::TutorialStep"); }

void ResetMissionMgrState() {
  g_standInMissions.clear();
  g_missionStatuses.clear();
  g_debugMissions.clear();
  g_primary = CMissionSlot{};
  g_secondary = CMissionSlot{};
  CMissionMgr::s_tutorialPause = 0;
}
