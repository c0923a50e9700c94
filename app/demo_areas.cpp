#include "app/demo_areas.h"

#include "world/region/area_transitions.h"
#include "world/region/dat_manager.h"

namespace {
constexpr int32_t kDemoArea = 14;  // Boys_Dorm
// The world-data tag the demo's door file loads under (the chapter's
// files would use theirs).
constexpr uint8_t kDemoDoorTag = 2;

bool g_demoTransition = false;
}  // namespace

void EnableDemoAreaTransition(bool on) { g_demoTransition = on; }

void LoadDemoDoors() {
  if (!g_demoTransition) return;
  DATManager::LoadDat("demo_doors.dat", kDemoDoorTag);
  DATManager::RefreshAreas();
}

void RequestDemoAreaTransition() {
  if (!g_demoTransition) return;
  AreaTransitionManager::RequestTransition(CVector(-20.0f, 15.0f, 1.0f), 0.0f, kDemoArea, nullptr);
}
