#include "platform/log.h"
#include "world/entities/world.h"
#include "world/region/area_transitions.h"
#include "world/region/dat_manager.h"
#include "world/region/world_provider.h"

// The scripts' extra scene is the second area's preload; its area -1 stands
// for the current area, which is no second area.
int32_t WorldProvider::SecondArea() {
  return g_ExtraScene.active && g_ExtraScene.area >= 0 ? g_ExtraScene.area : -1;
}

bool WorldProvider::SecondAreaRequestsModels() {
  return g_ExtraScene.active && g_ExtraScene.requestModels;
}

bool WorldProvider::ExtraScene(int32_t& area, CVector& position) {
  if (!g_ExtraScene.active) return false;
  area = g_ExtraScene.area == -1 ? GetCurrentArea() : g_ExtraScene.area;
  position = g_ExtraScene.position;
  return true;
}

// The sound follows the countdown that runs before the screen goes black.
bool WorldProvider::AreaTransitionFade(float& value) {
  return AreaTransitionManager::GetCountdownFraction(&value);
}

void WorldProvider::SetNextTransitionFade(bool use, int32_t a, int32_t b, int32_t c) {
  AreaTransitionManager::SetNextFade(use, a, b, c);
}

void WorldProvider::UnloadWorldData(int32_t group) {
  if (group < 0 || group > 255) {
    plat::Log("UnloadWorldData: group %d is no data file tag, nothing unloaded", group);
    return;
  }
  DATManager::UnloadDat(static_cast<uint8_t>(group));
}

void WorldProvider::PlaceDummiesOnGround() { CWorld::PlaceDummiesOnGround(); }
