// Groups of ambient peds at points of interest: the population makes a
// group for each spectator or hang-out point that may switch on round the
// player, lets it go when the point switches off, and fills the groups one
// member an attempt.
#include <cmath>

#include "ai/navigation/walkable_mesh_service.h"
#include "ai/population/ped_group.h"
#include "ai/population/population_manager.h"
#include "ai/population/population_manager_state.h"
#include "app/core/pool.h"
#include "gameplay/poi_manager.h"
#include "peds/ped.h"
#include "platform/crand.h"
#include "world/entities/poi_lists.h"
#include "world/entities/points_of_interest.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"

namespace {

constexpr int32_t kSpectatorType = 1;
constexpr int32_t kHangOutType = 2;
constexpr int32_t kAnyBodyGroup = 5;
constexpr int32_t kCopFaction = 7;
constexpr float kWalkableDepth = 0.4f;
constexpr float kMemberSpotMinimum = 10.0f;
constexpr float kMemberSpotClear = 0.01f;
constexpr uint32_t kGroundLists = kWorldListBuildings | kWorldListObjects;

bool IsOnPathableGround(const CVector& at) {
  return CWalkableMeshQueryService::IsOnWalkableMesh(at, kWalkableDepth, true, nullptr);
}

bool IsSpotEmpty(const CVector& at) {
  // One result slot is enough, since only zero or not zero matters here.
  int32_t count = 0;
  CEntity* found[1] = {};
  CWorld::FindEntitiesInRange(at, kMemberSpotClear, false, &count, 1, found,
                              kWorldListPeds | kWorldListVehicles);
  return count == 0;
}

// A group still in the pool that still has its point.
bool IsLive(const CPOIGroup* g) {
  // Only the address is looked up in the pool and the group is not read, so a pointer to a deleted
  // group may be passed in. The point itself is not tested here; TryCreatePOIGroupPed checks
  // group->poi on its own.
  CPool* pool = POIGroupPool();
  return g && pool && pool->Contains(g);
}

// Removes by moving the last entry into the gap, so i must stay put for the moved entry to be
// tested too. With A, dead, C the C lands at 1, the count falls to 2 and index 1 is looked at
// again.
void DropDeadGroups(PopulationManagerState& m) {
  for (int32_t i = 0; i < m.poiGroupCount;) {
    if (IsLive(m.poiGroups[i])) {
      ++i;
      continue;
    }
    m.poiGroups[i] = m.poiGroups[--m.poiGroupCount];
    m.poiGroups[m.poiGroupCount] = nullptr;
  }
}

// Tries to put one ped into the group; false ends the whole attempt.
bool FillOne(CPOIGroup& group, bool& placed) {
  CPOI* poi = group.poi;
  int32_t f = group.GetFaction();
  int32_t limit = 0;
  const auto* own = dynamic_cast<const CStaticPOI*>(poi);
  // A static point with a positive overrideLimit is held to that number of ambient peds in place
  // of the general room test.
  if (own && own->overrideLimit > 0) {
    limit = own->overrideLimit;
    if (CPopulationManager::CountAmbientPeds() > limit) return false;
  } else if (!CPopulationManager::HasRoomForMorePeds()) {
    return false;
  }
  // A group that gives no faction in 0 to 11 gets one chosen for its centre; a negative choice
  // ends the attempt.
  if (f < 0 || f > 11) {
    f = group.CountMembers() > 0 ? group.GetFaction() : -1;
    if (f < 0 || f > 11) f = CPopulationManager::ChooseFaction(group.centre, kCopFaction);
    if (f < 0) return false;
  }
  const int32_t model = CPopulationManager::RandomModel(f, poi->gender, kAnyBodyGroup);
  // Members must differ in model. A draw the group already has ends the attempt instead of drawing
  // again.
  if (model < 0 || group.HasMemberOfModel(model)) return false;
  CVector at, toCentre;
  if (!group.GetFreeStandPosition(at, toCentre)) return false;
  if (!CPopulationManager::IsSpotSuitable(at, false, false, kMemberSpotMinimum) || !IsSpotEmpty(at))
    return false;
  // A ped is made only while group and point still refer to each other. From here on a failure
  // returns true, so the caller moves on to the next group.
  if (group.poi != poi || !poi || poi->group != &group) return true;
  CPed* ped = CPopulationManager::CreateAmbientPed(model, at, kPedCreatedAmbient, nullptr);
  if (!ped) return true;
  if (!poi->AddPed(ped->AsEntity(), true)) return true;
  bool found = false;
  const float ground = CWorld::GetPedGroundHeight(at.x, at.y, at.z + 1.0f, &found, kGroundLists);
  if (found) at.z = ground;
  // CreateAmbientPed may have moved the ped beside a partner, so it is put on its stand position
  // here.
  ped->SetPositionXYZ(at.x, at.y, at.z);
  // Heading 0 looks along +y, so the ped faces along toCentre: (0, 1) gives 0 and (1, 0) gives
  // minus a quarter turn.
  ped->SetHeadingNow(std::atan2(-toCentre.x, toCentre.y));
  placed = true;
  return true;
}

}  // namespace

// Points switch off before others switch on, so that entries freed in poiGroups can be taken in
// the same call. The second DropDeadGroups clears groups let go by the first loop.
void CPopulationManager::ProcessPOIs() {
  if (!g_popManager) return;
  PopulationManagerState& m = *g_popManager;
  CVector p;
  if (!PopulationCentre(p)) return;
  DropDeadGroups(m);
  for (int32_t i = 0, end = CPOIStore::PoiSlotEnd(); i < end; ++i) {
    CStaticPOI* poi = CPOIStore::GetPoi(i);
    if (poi && poi->group && CPOIManager::ShouldDeactivate(*poi, p)) poi->SetActive(false);
  }
  DropDeadGroups(m);
  for (int32_t i = 0, end = CPOIStore::PoiSlotEnd(); i < end; ++i) {
    CStaticPOI* poi = CPOIStore::GetPoi(i);
    if (!poi || (poi->type != kSpectatorType && poi->type != kHangOutType) || poi->group) continue;
    if (!CPOIManager::CanActivateForPopulation(*poi, p)) continue;
    const CVector at = poi->GetPosition();
    if (!IsOnPathableGround(at)) continue;
    // A full list ends the whole scan; the points left over get their chance in a later call.
    if (m.poiGroupCount >= kPopulationPOIGroups) return;
    const float radius =
        poi->type == kSpectatorType && poi->useRadius && poi->radius > 0.0f ? poi->radius : 0.0f;
    auto* group = new CPOIGroup(at, poi->facing, poi->UsableSlots(), poi->pedType, 0, radius);
    if (!group) return;
    group->poi = poi;
    group->BuildStandPositions(radius);
    m.poiGroups[m.poiGroupCount++] = group;
    poi->AttachGroup(group);
    poi->hasGroup = true;
    poi->SetActive(true);
  }
}

void CPopulationManager::RemovePOIGroup(const CPOIGroup* group) {
  // The pointer is only compared. The last entry fills the gap, so the list keeps no order.
  if (!g_popManager || !group) return;
  PopulationManagerState& m = *g_popManager;
  for (int32_t i = 0; i < m.poiGroupCount; ++i) {
    if (m.poiGroups[i] != group) continue;
    m.poiGroups[i] = m.poiGroups[--m.poiGroupCount];
    m.poiGroups[m.poiGroupCount] = nullptr;
    return;
  }
}

int32_t CPopulationManager::POIGroupCount() {
  return g_popManager ? g_popManager->poiGroupCount : 0;
}

bool CPopulationManager::TryCreatePOIGroupPed() {
  if (!g_popManager || !(g_popManager->flags & kPopPOIGroups) || !CPOIManager::IsEnabled())
    return false;
  PopulationManagerState& m = *g_popManager;
  DropDeadGroups(m);
  const int32_t n = m.poiGroupCount;
  if (n == 0) return false;
  // Scales the random number to 0 to n - 1. The product is 64-bit so that it cannot overflow, and
  // the divisor is one above the maximum so that n itself cannot come out.
  const int32_t start =
      static_cast<int32_t>(static_cast<int64_t>(plat::CRand()) * n / (plat::kCRandMax + 1));
  bool placed = false;
  // Visits the groups once round from start: with n = 3 and start = 2 the order is 2, 0, 1.
  // FillOne returns true after placing a ped too, so one call may add members to several groups.
  for (int32_t k = 0; k < n; ++k) {
    CPOIGroup* group = m.poiGroups[(start + k) % n];
    if (!IsLive(group) || group->IsFull() || !group->poi) continue;
    if (!FillOne(*group, placed)) return false;
  }
  return placed;
}

int32_t CPopulationManager::RandomModel(int32_t faction, int32_t sexFilter, int32_t group) {
  // Gives 0 to 11, where 11 comes up only when CRand returns its maximum.
  if (faction == -1) faction = plat::CRand() * 11 / plat::kCRandMax;
  const CPedModelsInfo* list = FactionList(faction);
  if (!list) return -1;
  const int32_t sex = sexFilter == 1 ? 1 : sexFilter == 2 ? 2 : 0;
  return list->ChoosePedModel(sex, group, false);
}
