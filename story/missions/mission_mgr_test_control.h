#pragma once
// Test control of the mission-manager stand-in: the missions it knows, by
// name.
#include <vector>

void SetInterimMissions(const std::vector<const char*>& names);
