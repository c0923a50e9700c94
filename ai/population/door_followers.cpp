// Peds that went through a door out of the main world after the player (or
// just before him): noted as they pass, kept over the scene load when their
// door was the player's, and made again inside at the transition's entry.
#include <algorithm>

#include "ai/population/population_manager.h"
#include "ai/population/population_manager_state.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "platform/crand.h"
#include "world/entities/prop_anim.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/region/area_transitions.h"
#include "world/region/triggers.h"
#include "world/streaming/streaming.h"

namespace {

constexpr uint8_t kPopulationRequest = 16;
constexpr int32_t kRandomSpotTries = 100;
constexpr float kRandomSpotHalfWidth = 2.5f;
constexpr float kSpotClearRadius = 0.2f;
constexpr uint32_t kGroundLists = kWorldListBuildings | kWorldListObjects;
constexpr uint32_t kEntityLists = kWorldListPeds | kWorldListVehicles | kWorldListObjects;

// The door's trigger names another area than the one it stands in.
bool LeadsToAnotherArea(const CEntity* door) {
  // The pointer check has to come before the cast, since the door arrives as a plain entity.
  if (!door || !CPropAnim::IsValidPointer(door)) return false;
  const auto* prop = static_cast<const CPropAnim*>(door);
  if (!prop->trigger) return false;
  // Only the low byte counts as the area, and 0xFF there is treated as leading nowhere.
  const int32_t area = AreaTransitionManager::GetDoorArea(prop->trigger) & 0xFF;
  return area != 0xFF && area != CurrentArea();
}

// Spreads one draw evenly over -halfWidth to +halfWidth: a draw at three quarters of the maximum
// with 2.5 gives 0.5 * 2.5 = 1.25.
float Uniform(float halfWidth) {
  return (static_cast<float>(plat::CRand()) / plat::kCRandMax * 2.0f - 1.0f) * halfWidth;
}

bool IsSpotClear(const CVector& at) {
  int32_t count = 0;
  // Room for one result is enough, because only whether something stands there matters.
  CEntity* found[1] = {};
  CWorld::FindEntitiesInRange(at, kSpotClearRadius, false, &count, 1, found, kEntityLists);
  return count == 0;
}

// A free spot within 2.5 of the entry, grounded; false after 100 tries.
bool RandomSpotNear(const CVector& entry, CVector& out) {
  for (int32_t i = 0; i < kRandomSpotTries; ++i) {
    CVector at(entry.x + Uniform(kRandomSpotHalfWidth), entry.y + Uniform(kRandomSpotHalfWidth),
               entry.z);
    bool found = false;
    const float ground = CWorld::GetPedGroundHeight(at.x, at.y, at.z + 1.0f, &found, kGroundLists);
    // Without ground under the spot the entry's own height is used, raised by 0.35.
    at.z = found ? ground + 0.01f : entry.z + 0.35f;
    if (IsSpotClear(at)) {
      out = at;
      return true;
    }
  }
  return false;
}

}  // namespace

void CPopulationManager::RecordDoorFollower(const CPed* ped, CEntity* door) {
  if (!g_popManager || !ped || CurrentArea() != 0 || !LeadsToAnotherArea(door)) return;
  PopulationManagerState& m = *g_popManager;
  // Model 0 stands for the player; KeepDoorFollowersOfPlayerDoor looks for it to learn which door
  // he took.
  const int32_t model = ped->IsPlayer() || ped->IsPlayerType() ? 0 : ped->modelIndex;
  if (model < 0) return;
  DoorFollowerEntry* entry = nullptr;
  // One entry per door and model: a second ped of the same model through the same door adds
  // nothing, and the first one's time stays.
  for (DoorFollowerEntry& e : m.doorFollowers)
    if (e.door.Get() == door && e.model == model) return;
  // An entry whose door no longer exists counts as free. Only when none is free does the write
  // index overwrite entries in turn.
  for (DoorFollowerEntry& e : m.doorFollowers) {
    if (!e.door.Get()) {
      entry = &e;
      break;
    }
  }
  if (!entry) {
    entry = &m.doorFollowers[m.doorFollowerWrite];
    m.doorFollowerWrite = (m.doorFollowerWrite + 1) % kDoorFollowerCount;
  }
  entry->model = model;
  entry->door.Set(door);
  entry->time = static_cast<int32_t>(CFrameTimer::m_gameTimeMs);
}

// Must run while the old scene's doors still exist, because entries are matched by their live
// door. Without a player entry nothing matches and the whole list is cleared; the player's own
// entry is cleared in either case.
void CPopulationManager::KeepDoorFollowersOfPlayerDoor() {
  if (!g_popManager) return;
  PopulationManagerState& m = *g_popManager;
  const CEntity* playerDoor = nullptr;
  for (const DoorFollowerEntry& e : m.doorFollowers) {
    if (e.model == 0 && e.door.Get()) {
      playerDoor = e.door.Get();
      break;
    }
  }
  for (DoorFollowerEntry& e : m.doorFollowers) {
    if (e.model >= 1 && playerDoor && e.door.Get() == playerDoor) {
      // Requested now so that the model has the scene load to arrive in before
      // RecreateDoorFollowers needs it.
      if (!CStreaming::HasModelLoaded(e.model))
        CStreaming::RequestModel(e.model, kPopulationRequest);
      continue;
    }
    e = DoorFollowerEntry();
  }
}

int32_t CPopulationManager::RecreateDoorFollowers() {
  if (!g_popManager || CurrentArea() == 0) return 0;
  PopulationManagerState& m = *g_popManager;
  DoorFollowerEntry* order[kDoorFollowerCount] = {};
  int32_t n = 0;
  for (DoorFollowerEntry& e : m.doorFollowers)
    if (e.model >= 1) order[n++] = &e;
  // Newest first, so when there are more entries than may be recreated, the peds that passed last
  // are the ones made. Equal times keep their slot order.
  std::stable_sort(order, order + n, [](const DoorFollowerEntry* a, const DoorFollowerEntry* b) {
    return a->time > b->time;
  });
  const CVector entry = AreaTransitionManager::GetDestination();
  int32_t made = 0;
  // The limit counts attempts: an entry that finds no spot uses up its turn and no later one takes
  // its place.
  for (int32_t i = 0; i < n && i < kDoorFollowersRecreated; ++i) {
    CVector spot;
    CPathNode* node = nullptr;
    if (!FindSpawnPoint(entry, spot, true, &node, 0.0f, 0.0f)) {
      // A random spot belongs to no path node, so whatever the failed search left here must not
      // reach the new ped.
      node = nullptr;
      if (!RandomSpotNear(entry, spot)) continue;
    }
    if (CreateAmbientPed(order[i]->model, spot, kPedCreatedAmbient, node)) ++made;
  }
  // Cleared whether or not the peds were made, so a second call makes none.
  for (DoorFollowerEntry& e : m.doorFollowers) e = DoorFollowerEntry();
  m.doorFollowerWrite = 0;
  return made;
}

const DoorFollowerEntry* CPopulationManager::DoorFollowerAt(int32_t i) {
  return g_popManager && i >= 0 && i < kDoorFollowerCount ? &g_popManager->doorFollowers[i]
                                                          : nullptr;
}
