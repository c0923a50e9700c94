#pragma once
// The missions the mission-manager stand-in knows, which its test control
// sets.
#include <vector>

#include "story/missions/mission_data.h"
#include "story/missions/mission_mgr.h"

extern std::vector<CMissionData> g_standInMissions;
// Parallel to the missions: their statuses and their "Debug" tags.
extern std::vector<CMissionStatus> g_missionStatuses;
extern std::vector<uint8_t> g_debugMissions;
