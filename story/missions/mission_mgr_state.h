#pragma once
// The missions the mission-manager stand-in knows, which its test control
// sets.
#include <vector>

#include "story/missions/mission_data.h"

extern std::vector<CMissionData> g_standInMissions;
