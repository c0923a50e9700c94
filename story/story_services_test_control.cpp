/*
 * Replaces the known missions, making each name's position its mission index.
 */
#include "story/story_services_test_control.h"

#include "story/story_services_state.h"

void SetInterimMissions(const std::vector<const char*>& names) {
  g_standInMissions.clear();
  for (const char* n : names) g_standInMissions.push_back({ComputeNameHash(n), 0});
}
