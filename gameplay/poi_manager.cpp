/*
 * Tracks points of interest: the event POIs of the loaded store, the dynamic ones it makes itself,
 * and one scripted copy of a scenario. Update switches event POIs off and ages the dynamic ones,
 * while ActivateScriptedPOINear and the CanActivate tests decide what may start. The manager's own
 * state hangs on g_manager, which Create makes and Destroy frees; calls that need it refuse or do
 * nothing without it, so Create has to come first. Searches go through RandomWalk, so the same
 * place need not give the same POI twice.
 */
#include "gameplay/poi_manager.h"

#include <cmath>

#include "app/core/pool.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "world/entities/entity.h"
#include "world/entities/poi_lists.h"
#include "world/entities/points_of_interest.h"

namespace {

constexpr float kOnScreenRadius = 0.25f;
// Added to a POI's own radius before it is released: one with radius 20 starts inside 20 and ends
// only beyond 30, so a player standing on the edge does not flick it on and off.
constexpr float kRadiusReleaseMargin = 10.0f;
constexpr int32_t kScenarioType = 3;
constexpr int32_t kGroupSize = 2;

bool IsEventType(int32_t type) { return type >= 3 && type <= 15; }

struct DynamicEntry {
  bool free = true;
  CDynamicPOI* poi = nullptr;
  PoolHandle handle = -1;
};

// The world data's shutdown empties the dynamic pool under the manager: an
// entry whose POI went that way is taken as free.
CDynamicPOI* Live(const DynamicEntry& e) {
  if (e.free || !e.poi) return nullptr;
  // The handle is resolved before the stored pointer is used, since e.poi may dangle after a pool
  // shutdown; only a lookup that gives back the same address counts as live.
  CPool* pool = GetDynamicPOIPool();
  return pool && pool->GetAtHandle(e.handle) == e.poi ? e.poi : nullptr;
}

struct ManagerState {
  DynamicEntry dynamic[CPOIManager::kDynamicCapacity];
  // Entries in use from the front of the array; some below this mark may hold dead POIs, which
  // CreateDynamicPOI fills again.
  int32_t dynamicCount = 0;
  CStaticPOI scripted;
  bool enabled = true;
  bool allowed = true;
  bool scriptedInUse = false;
};

ManagerState* g_manager = nullptr;

POIPopulationFacts Facts() {
  POIPopulationFacts f;
  svc::AI().POIFacts(&f);
  return f;
}

float HorizontalDistance(const CVector& a, const CVector& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Step 3 of the activation rule: outside the main area a POI without its own
// radius must lie within the height tolerance.
bool FailsHeightRule(const CStaticPOI& poi, const CVector& at, const POIPopulationFacts& f) {
  if (svc::World().CurrentArea() == 0 || poi.useRadius) return false;
  return std::fabs(poi.GetPosition().z - at.z) > f.heightTolerance;
}

bool PeriodOn(const CStaticPOI& poi, const POIPopulationFacts& f) {
  return f.period >= 0 && f.period < 12 && poi.periods[f.period];
}

int32_t ChainLength(int32_t first) {
  // The count stops at the store's capacity, so a chain that loops back on itself still ends.
  int32_t n = 0;
  for (int32_t i = first; i >= 0 && n < CPOIStore::kPoiCapacity; i = CPOIStore::NextPoi(i)) ++n;
  return n;
}

int32_t RandomBelow(int32_t count) {
  // Gives 0 to count - 1: for 5 the value scales over 0 to 4, and 4 comes up only when CRand
  // returns its maximum.
  if (count <= 1) return 0;
  const int32_t r = plat::CRand() * (count - 1) / plat::kCRandMax;
  return r < 1 ? 0 : r;
}

// The walk both searches take: lists from a random slot, wrapping once round
// the store; in each list the POIs from a random one to the chain's end. No
// list lies at or above the store's list end, so the walk covers the slots
// below it in the same order.
template <typename Test>
int32_t RandomWalk(Test test) {
  const int32_t capacity = CPOIStore::kListCapacity;
  // The start is drawn over the whole list capacity, so it can lie past the end. With end 10, a
  // start of 4 visits 4 to 9 and then 0 to 3; with a start past 9 the first loop is empty and the
  // second visits 0 to 9.
  const int32_t start = plat::CRand() * (capacity - 1) / plat::kCRandMax;
  const int32_t end = CPOIStore::ListSlotEnd();
  const auto walkList = [&test](int32_t l) {
    const POIList* list = CPOIStore::GetList(l);
    if (!list || list->firstPoi == POIList::kNone) return -1;
    int32_t index = list->firstPoi;
    // POIs before the random one are not tried in this list, so a walk that returns -1 does not
    // prove that no POI fits.
    for (int32_t skip = RandomBelow(ChainLength(index)); skip > 0 && index >= 0; --skip)
      index = CPOIStore::NextPoi(index);
    for (int32_t guard = 0; index >= 0 && guard < CPOIStore::kPoiCapacity; ++guard) {
      if (CStaticPOI* poi = CPOIStore::GetPoi(index); poi && test(*poi)) return index;
      index = CPOIStore::NextPoi(index);
    }
    return -1;
  };
  for (int32_t l = start; l < end; ++l)
    if (const int32_t found = walkList(l); found >= 0) return found;
  for (int32_t l = 0; l < start && l < end; ++l)
    if (const int32_t found = walkList(l); found >= 0) return found;
  return -1;
}

template <typename Visit>
void ForEachStorePOI(Visit visit) {
  for (int32_t l = 0, end = CPOIStore::ListSlotEnd(); l < end; ++l) {
    const POIList* list = CPOIStore::GetList(l);
    if (!list) continue;
    int32_t index = list->firstPoi == POIList::kNone ? -1 : list->firstPoi;
    for (int32_t guard = 0; index >= 0 && guard < CPOIStore::kPoiCapacity; ++guard) {
      if (CStaticPOI* poi = CPOIStore::GetPoi(index)) visit(*poi);
      index = CPOIStore::NextPoi(index);
    }
  }
}

void ReleaseScripted(ManagerState& m) {
  m.scripted.ReleaseAllSlots();
  m.scripted.ReleaseGroup();
}

}  // namespace

void CPOIManager::Create() {
  if (!g_manager) {
    g_manager = new ManagerState;
    g_manager->scripted.type = CPOI::kNoType;
  }
  g_manager->enabled = true;
  g_manager->allowed = true;
  g_manager->scriptedInUse = false;
}

void CPOIManager::Destroy() {
  if (!g_manager) return;
  for (int32_t i = 0; i < g_manager->dynamicCount; ++i) {
    CDynamicPOI* poi = Live(g_manager->dynamic[i]);
    if (!poi) continue;
    // Slots and group are let go before the delete, while the POI they refer to still exists;
    // Update retires expired ones in the same order.
    poi->ReleaseAllSlots();
    poi->ReleaseGroup();
    delete poi;
  }
  ReleaseScripted(*g_manager);
  delete g_manager;
  g_manager = nullptr;
}

bool CPOIManager::Exists() { return g_manager != nullptr; }

void CPOIManager::ResetState() {
  Destroy();
  ClearPedPOILinks();
}

CPOI* CPOIManager::GetPOI(int32_t index) {
  if (index == kScriptedIndex) return g_manager ? &g_manager->scripted : nullptr;
  return CPOIStore::GetPoi(index);
}

int32_t CPOIManager::IndexOf(const CPOI* poi) {
  if (!poi) return -1;
  if (g_manager && poi == &g_manager->scripted) return kScriptedIndex;
  return CPOIStore::IndexOf(poi);
}

bool CPOIManager::IsValidPOI(const CPOI* poi) {
  if (!poi) return false;
  if (IndexOf(poi) != -1) return true;
  for (int32_t i = 0; g_manager && i < g_manager->dynamicCount; ++i)
    if (Live(g_manager->dynamic[i]) == poi) return true;
  return false;
}

bool CPOIManager::CanActivate(const CStaticPOI& poi, const CVector& at) {
  const POIPopulationFacts f = Facts();
  if (f.eventsSuppressed || !PeriodOn(poi, f) || FailsHeightRule(poi, at, f)) return false;
  const float d = HorizontalDistance(at, poi.GetPosition());
  // With its own radius a POI starts by that distance alone, with no look at the camera. The
  // others must be inside the activation distance and, when nearer than nearDistance, out of view
  // unless the screen is fading.
  if (poi.useRadius) return d < poi.radius;
  if (d >= f.activationDistance) return false;
  if (svc::Camera().IsFading() || d >= f.nearDistance) return true;
  // Close by it may only start out of sight.
  return !svc::Camera().IsSphereVisible(poi.GetPosition(), kOnScreenRadius);
}

bool CPOIManager::ShouldDeactivate(const CStaticPOI& poi, const CVector& at) {
  // A disabled or disallowed manager ends even an occupied scenario, because this test comes
  // before the occupancy one.
  if (!g_manager || !g_manager->enabled || !g_manager->allowed) return true;
  if (!poi.active) return false;
  if (poi.type == kScenarioType && poi.CountOccupied() > 0) return false;
  const POIPopulationFacts f = Facts();
  if (!PeriodOn(poi, f) || FailsHeightRule(poi, at, f)) return true;
  const float d = HorizontalDistance(at, poi.GetPosition());
  if (poi.useRadius) return d > poi.radius + kRadiusReleaseMargin;
  return d > f.releaseDistance;
}

bool CPOIManager::CanActivateForScript(const CStaticPOI& poi, const CVector& at) {
  return g_manager && g_manager->enabled && g_manager->allowed && CanActivate(poi, at);
}

bool CPOIManager::CanActivateForPopulation(const CStaticPOI& poi, const CVector& at) {
  if (!g_manager || !g_manager->enabled || !g_manager->allowed) return false;
  // An active POI is refused, except a scenario while the scripted POI is free:
  // ActivateScriptedPOINear can still take a copy of it.
  if (poi.active && !(poi.type == kScenarioType && !g_manager->scriptedInUse)) return false;
  return CanActivate(poi, at);
}

bool CPOIManager::FindPOIForPed(CEntity* ped, float radius) {
  if (!ped) return false;
  const CVector at = ped->GetPosition();
  const float tolerance = Facts().heightTolerance;
  const int32_t found = RandomWalk([&](CStaticPOI& poi) {
    const CVector& p = poi.GetPosition();
    return HorizontalDistance(at, p) < radius && std::fabs(p.z - at.z) <= tolerance &&
           poi.CanPedUse(ped);
  });
  CPOI* poi = CPOIStore::GetPoi(found);
  return poi && poi->AddPed(ped, true);
}

int32_t CPOIManager::ActivateScriptedPOINear(int32_t type) {
  if (!g_manager) return -1;
  CVector player;
  if (!svc::Peds().PlayerPosition(player)) return -1;
  const int32_t found = RandomWalk([&](CStaticPOI& poi) {
    return IsEventType(poi.type) && (type == CPOI::kNoType || poi.type == type) &&
           CanActivateForPopulation(poi, player);
  });
  CStaticPOI* poi = CPOIStore::GetPoi(found);
  if (!poi) return -1;
  // The flag is raised only after the copy, as SetScriptedPOI refuses while it is set. On this
  // path the store's POI is not switched on; the caller gets the copy's index instead.
  if (poi->type == kScenarioType && !g_manager->scriptedInUse && SetScriptedPOI(poi)) {
    g_manager->scriptedInUse = true;
    return kScriptedIndex;
  }
  poi->SetActive(true);
  return found;
}

CDynamicPOI* CPOIManager::CreateDynamicPOI(float lifetime, const CVector& at, float heading) {
  if (!g_manager) return nullptr;
  ManagerState& m = *g_manager;
  int32_t slot = -1;
  // A dead entry is reused before the table grows: with three entries and the second one dead,
  // slot 1 is taken and the count stays 3.
  for (int32_t i = 0; i < m.dynamicCount && slot < 0; ++i)
    if (!Live(m.dynamic[i])) slot = i;
  if (slot < 0 && m.dynamicCount < kDynamicCapacity) slot = m.dynamicCount;
  if (slot < 0) {
    plat::Log("CPOIManager: all %d dynamic POIs are in use; none made", kDynamicCapacity);
    return nullptr;
  }
  auto* poi = new CDynamicPOI(lifetime);
  if (!poi) {
    plat::Log("CPOIManager: the dynamic POI pool is full; none made");
    return nullptr;
  }
  if (slot == m.dynamicCount) ++m.dynamicCount;
  m.dynamic[slot] = DynamicEntry{false, poi, GetDynamicPOIPool()->GetHandle(poi)};
  poi->SetPosition(at);
  poi->SetHeading(heading);
  poi->facing = heading;
  // The group is asked for only after position and heading are set, since it is made round this
  // POI.
  if (CPOIGroup* group = svc::AI().CreatePOIGroup(poi, kGroupSize, poi->pedType, poi->gender))
    poi->AttachGroup(group);
  poi->SetActive(true);
  return poi;
}

bool CPOIManager::SetScriptedPOI(const CStaticPOI* poi) {
  if (!g_manager) return false;
  ManagerState& m = *g_manager;
  ReleaseScripted(m);
  if (!poi) {
    m.scriptedInUse = false;
    return true;
  }
  if (m.scriptedInUse) return false;
  m.scripted.CopySettingsFrom(*poi);
  if (CPOIGroup* group = svc::AI().CreatePOIGroup(&m.scripted, m.scripted.UsableSlots(),
                                                  m.scripted.pedType, m.scripted.gender))
    m.scripted.AttachGroup(group);
  return true;
}

CStaticPOI* CPOIManager::ScriptedPOI() { return g_manager ? &g_manager->scripted : nullptr; }
bool CPOIManager::IsScriptedPOIInUse() { return g_manager && g_manager->scriptedInUse; }
void CPOIManager::SetScriptedPOIInUse(bool inUse) {
  if (g_manager) g_manager->scriptedInUse = inUse;
}

int32_t CPOIManager::FindPOIByName(HashID key) {
  for (int32_t l = CPOIStore::ListSlotEnd() - 1; l >= 0; --l) {
    const POIList* list = CPOIStore::GetList(l);
    if (!list || list->firstPoi == POIList::kNone) continue;
    // A list's own name stands for its first POI and is tried before the names in its chain.
    if (list->nameKey == key) return list->firstPoi;
    int32_t index = list->firstPoi;
    for (int32_t guard = 0; index >= 0 && guard < CPOIStore::kPoiCapacity; ++guard) {
      if (const CStaticPOI* poi = CPOIStore::GetPoi(index); poi && poi->nameKey == key)
        return index;
      index = CPOIStore::NextPoi(index);
    }
  }
  return -1;
}

CDynamicPOI* CPOIManager::FindDynamicPOIWithGroupMember(const CEntity* ped) {
  for (int32_t i = 0; g_manager && ped && i < g_manager->dynamicCount; ++i) {
    CDynamicPOI* poi = Live(g_manager->dynamic[i]);
    if (poi && poi->group && svc::AI().POIGroupHasMember(poi->group, ped)) return poi;
  }
  return nullptr;
}

void CPOIManager::Update(float elapsed) {
  if (!g_manager) return;
  ManagerState& m = *g_manager;
  // Set before the store pass below, because ShouldDeactivate reads it in this same Update.
  m.allowed = !svc::Peds().PlayerInVehicleAboveLevel();
  for (int32_t i = 0; i < m.dynamicCount;) {
    CDynamicPOI* poi = Live(m.dynamic[i]);
    if (!poi) {
      ++i;
      continue;
    }
    const int32_t members = poi->group ? svc::AI().CountPOIGroupMembers(poi->group) : 0;
    // The lifetime runs down only while the group has one member or none, so a larger group holds
    // the POI. It goes once below zero: 0.05 less 0.03 stays, another 0.03 ends it.
    if (members <= 1) poi->lifetime -= elapsed;
    if (poi->lifetime >= 0.0f) {
      ++i;
      continue;
    }
    poi->lifetime = 0.0f;
    poi->ReleaseAllSlots();
    poi->ReleaseGroup();
    delete poi;
    // The later entries close the gap and i stays put, so the one moved into this place is handled
    // next.
    for (int32_t j = i; j + 1 < m.dynamicCount; ++j) m.dynamic[j] = m.dynamic[j + 1];
    m.dynamic[--m.dynamicCount] = DynamicEntry{};
  }
  CVector player;
  const bool hasPlayer = svc::Peds().PlayerPosition(player);
  ForEachStorePOI([&](CStaticPOI& poi) {
    if (IsEventType(poi.type) && hasPlayer && ShouldDeactivate(poi, player)) poi.SetActive(false);
  });
  if (m.scriptedInUse) {
    // A copy in use is switched on when a slot is taken and released when the last one empties; an
    // inactive, empty copy is left waiting for its first ped.
    const bool occupied = m.scripted.CountOccupied() > 0;
    if (m.scripted.active && !occupied)
      SetScriptedPOI(nullptr);
    else if (!m.scripted.active && occupied)
      m.scripted.SetActive(true);
  }
}

void CPOIManager::SetEnabled(bool on) {
  // Turning it off ends nothing by itself; the next Update with a player position does so, through
  // ShouldDeactivate.
  if (g_manager) g_manager->enabled = on;
}
bool CPOIManager::IsEnabled() { return g_manager && g_manager->enabled; }
bool CPOIManager::IsAllowed() { return g_manager && g_manager->allowed; }
int32_t CPOIManager::CountDynamic() {
  int32_t n = 0;
  for (int32_t i = 0; g_manager && i < g_manager->dynamicCount; ++i)
    n += Live(g_manager->dynamic[i]) ? 1 : 0;
  return n;
}
int32_t CPOIManager::CountActive() {
  int32_t n = 0;
  ForEachStorePOI([&](CStaticPOI& poi) { n += IsEventType(poi.type) && poi.active ? 1 : 0; });
  return n;
}
