#pragma once
// The missions the story stand-in knows, which its test control sets.
#include <vector>

#include "story/story_services.h"

extern std::vector<CMissionData> g_standInMissions;
