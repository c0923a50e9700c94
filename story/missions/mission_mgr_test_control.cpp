#include "story/missions/mission_mgr_test_control.h"

#include "story/missions/mission_mgr_state.h"

void SetInterimMissions(const std::vector<const char*>& names) {
  g_standInMissions.clear();
  for (const char* n : names) g_standInMissions.push_back({ComputeNameHash(n), 0});
}
