/*
 * Answers the world's questions about areas from the game's area list and current area code.
 */
#include "app/area_list_provider.h"

#include "app/game_logic.h"
#include "world/region/area_transitions.h"

namespace {
constexpr int32_t kAreaListSize = 64;
}

int32_t AreaListWorldProvider::AreaCodeFromName(const char* name) {
  return GetAreaCodeFromName(name);
}

// The list's flag is read only for codes it holds.
bool AreaListWorldProvider::IsExteriorArea(int32_t area) {
  // Codes 0 to 63 reach the list; 64 gives false. The leading :: calls the free function, as the
  // plain name would call this method again.
  return area >= 0 && area < kAreaListSize && ::IsExteriorArea(area);
}

bool AreaListWorldProvider::CurrentAreaIsExterior() { return IsExteriorArea(GetCurrentArea()); }

bool AreaListWorldProvider::CurrentAreaIsExteriorForPeds() { return CurrentAreaIsExterior(); }

bool AreaListWorldProvider::CurrentAreaKnown(int32_t* area) {
  if (area) *area = GetCurrentArea();
  return true;
}
