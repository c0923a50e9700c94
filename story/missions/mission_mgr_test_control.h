#pragma once
// Test control of the mission manager: a mission table made in memory, one
// node per name under the bank "MissionBank"; missions flagged in `debug`
// sit in its group "Debug". Records start zeroed.
#include <vector>

void SetInterimMissions(const std::vector<const char*>& names, const std::vector<int>& debug = {});
// A mission node's name, changed in place, and two missions' places swapped.
void RenameInterimMission(int index, const char* name);
void SwapInterimMissions(int a, int b);
class CMissionSlot;
// The slot runs the mission (state 4) with a free controller entry.
void RunInterimMissionInSlot(CMissionSlot* slot, int index);
