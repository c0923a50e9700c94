/*
 * Keeps a list of dockers, each with active periods, admission rules and its own locations, and
 * finds a location for a ped. Dockers and locations are built in two pools held by one
 * heap-allocated state; the list holds the live dockers without gaps. The random search filters
 * dockers by period and by ped, then tests their locations for height, a free prop, range and
 * facing. Removing a docker gives back its locations too, so pointers to either die with it.
 */
#include "ai/paths/dock_manager.h"

#include <cmath>
#include <new>

#include "app/core/pool.h"
#include "gameplay/game_clock.h"
#include "peds/ped.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "world/region/point_lists.h"

namespace {

struct State {
  bool created = false;
  CPool dockers;
  CPool locations;
  CDocker* list[CDockManager::kMaxDockers] = {};
  int32_t count = 0;
};
State* g_state = nullptr;

State& Manager() {
  // Creates the state on demand. The lookups test g_state themselves instead, so asking about
  // dockers does not bring a manager into being.
  if (!g_state) CDockManager::Initialise();
  return *g_state;
}

bool IsMale(const CPed* ped) {
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(ped->modelIndex);
  // A ped whose model info is missing or of another kind counts as male.
  return !(info && info->kind == kModelInfoPed &&
           static_cast<const CPedModelInfo*>(info)->sexFlag != 0);
}

bool IsKid(const CPed* ped) {
  const int32_t f = ped->facts.Faction;
  return (f >= 1 && f <= 6) || f == 11 || f == kPedTypePlayer1;
}

// A random start in 0..count-1, as the searches have always drawn it.
int32_t RandomStart(int32_t count) {
  // Widened to 64 bits so the product cannot overflow. With count 5, a draw at half of kCRandMax
  // gives 4 / 2 = 2. The callers rule out a count of 0 beforehand.
  return static_cast<int32_t>(static_cast<int64_t>(count - 1) * plat::CRand() / plat::kCRandMax);
}

void ReleaseDocker(State& s, CDocker* docker) {
  // Locations go first, while the docker's array can still be read. The docker was built by
  // placement new, so its destructor is called by hand before the slot goes back.
  docker->ReleaseLocations();
  docker->~CDocker();
  s.dockers.Delete(docker);
}

}  // namespace

// --- Locations -------------------------------------------------------------------------------

bool CDockLocation::IsValid() const {
  if (pointList >= 0 && GetPointListByIndex(pointList)) return true;
  return GetProp() != nullptr;
}

CVector CDockLocation::GetPosition() const {
  PointList* list = pointList >= 0 ? GetPointListByIndex(pointList) : nullptr;
  Point* first = list ? list->GetFirstPoint() : nullptr;
  // No list, or a list without a first point, reads as the world origin.
  return first ? first->position : CVector(0.0f, 0.0f, 0.0f);
}

CEntity* CDockLocation::GetProp() const {
  CPool* pool = CPools::GetPropAnimPool();
  if (prop < 0 || !pool) return nullptr;
  return static_cast<CEntity*>(pool->GetAt(prop));
}

bool CDockLocation::IsPropOccupied() const {
  const auto* p = static_cast<const CPropAnim*>(GetProp());
  return p && p->usage.state != PropUsage::kFree;
}

bool CDockLocation::CanAccept(const CPed* ped, float minimumRange, float maximumRange,
                              bool heightCheck, bool facingCheck) const {
  const CVector at = GetPosition();
  const CVector& from = ped->GetPosition();
  if (heightCheck && std::fabs(at.z - from.z) > 4.0f) return false;
  if (IsPropOccupied()) return false;
  // The full 3D distance, with both limits included: at a maximum of 30, exactly 30 still passes.
  const float d = (at - from).Magnitude();
  if (d < minimumRange || d > maximumRange) return false;
  if (facingCheck) {
    // Facing is judged on the ground plane by the sign of the dot product. For a ped facing (0,
    // 1), an offset of (0, -2) gives -1 and is refused, while one straight to the side gives 0 and
    // passes. At zero length there is no direction to compare, so the test is skipped.
    CVector toward(at.x - from.x, at.y - from.y, 0.0f);
    const float len = toward.Magnitude();
    if (len > 0.0f) {
      CVector forward;
      ped->GetForward(forward);
      if ((toward.x * forward.x + toward.y * forward.y) / len < 0.0f) return false;
    }
  }
  return true;
}

// --- Dockers ---------------------------------------------------------------------------------

void CDocker::Init(int32_t ownerId) {
  // The pointers are overwritten without being released, so a docker that holds locations must go
  // through ReleaseLocations first.
  for (CDockLocation*& l : locations) l = nullptr;
  locationCount = 0;
  periodCount = 0;
  owner = ownerId;
  // Of the old value just the facing bit survives; both sexes and the height check are switched on
  // and the other bits cleared.
  flags = static_cast<uint8_t>((flags & kFlagFacingCheck) | kFlagNonMale | kFlagMale |
                               kFlagHeightCheck);
  override = 0;
  minsToRunBeforeEnd = 0;
  runPercentage = 0;
  chanceToDock = 100;
  minimumRange = 1.0f;
  maximumRange = 30.0f;
}

CDockLocation* CDocker::AddLocation(int32_t pointListIndex, int32_t propIndex) {
  // Tested before a pool slot is taken, so a refusal has nothing to give back.
  if (locationCount >= kMaxLocations) {
    plat::Log("CDockManager: a docker holds at most %d locations; location refused", kMaxLocations);
    return nullptr;
  }
  void* slot = Manager().locations.New();
  if (!slot) {
    plat::Log("CDockManager: the dock-location pool is full; location refused");
    return nullptr;
  }
  auto* location = new (slot) CDockLocation();
  location->pointList = pointListIndex;
  location->prop = propIndex;
  location->docker = this;
  locations[locationCount++] = location;
  return location;
}

bool CDocker::AddPeriod(int32_t startMinute, int32_t durationMinutes) {
  if (periodCount >= kMaxPeriods) {
    plat::Log("CDockManager: a docker holds at most %d periods; period refused", kMaxPeriods);
    return false;
  }
  if (startMinute < 0 || startMinute > kMinutesPerDay || durationMinutes < 0 ||
      durationMinutes > kMinutesPerDay) {
    plat::Log("CDockManager: dock period %d + %d minutes is outside the day; period refused",
              startMinute, durationMinutes);
    return false;
  }
  int32_t end = startMinute + durationMinutes;
  // With 1440 minutes in a day, 1320 + 240 = 1560 is stored as 120, while an end of exactly 1440
  // stays 1440.
  if (end > kMinutesPerDay) end -= kMinutesPerDay;
  periods[periodCount++] = {startMinute, end};
  return true;
}

bool CDocker::IsActive() {
  return IsActiveAt(CGameClock::GetHours() * 60 + CGameClock::GetMinutes());
}

bool CDocker::IsActiveAt(int32_t t) {
  // An override answers at once and leaves the active and ending-soon bits as they were.
  if (override & kOverrideOn) return (override & kOverrideValue) != 0;
  // Newest first: where periods overlap, the one added last decides how many minutes are left.
  for (int32_t i = periodCount - 1; i >= 0; --i) {
    const int32_t s = periods[i].start;
    const int32_t e = periods[i].end;
    // An end at or before the start means the period runs through midnight: 1320 to 120 contains
    // 1380 and 60 but not 600. Equal ends contain every minute, as a full day from 600 ends at 600
    // again.
    const bool contains = s < e ? (s <= t && t <= e) : (t >= s || t <= e);
    if (!contains) continue;
    flags |= kFlagActive;
    // A period across midnight ends on the next day: count the minutes left there.
    int32_t left = e - t;
    if (left < 0) left += kMinutesPerDay;
    // For 1320 to 120 at minute 1380, left is 120 - 1380 + 1440 = 180. Once set, the bit stays
    // until no period contains the time. With minsToRunBeforeEnd at 0 it is not set, as left does
    // not go below 0.
    if (!(flags & kFlagEndingSoon) && left < minsToRunBeforeEnd) flags |= kFlagEndingSoon;
    return true;
  }
  if (flags & kFlagActive) flags &= static_cast<uint8_t>(~(kFlagActive | kFlagEndingSoon));
  return false;
}

bool CDocker::Receives(const CPed* ped) const {
  if (!ped) return false;
  if ((flags & kFlagKidsOnly) && !IsKid(ped)) return false;
  // Path followers need the patrol bit on top of passing the sex test below.
  if (ped->createdBy == kPedCreatedPathFollower && !(flags & kFlagPatrol)) return false;
  return (flags & (IsMale(ped) ? kFlagMale : kFlagNonMale)) != 0;
}

void CDocker::ReleaseLocations() {
  State& s = Manager();
  for (int32_t i = 0; i < locationCount; ++i) {
    // The location is destroyed before its slot returns to the pool, which may hand the same
    // memory to the next AddLocation.
    locations[i]->~CDockLocation();
    s.locations.Delete(locations[i]);
    locations[i] = nullptr;
  }
  locationCount = 0;
}

void CDocker::SetSexReception(bool male, bool nonMale) {
  SetFlag(kFlagMale, male);
  SetFlag(kFlagNonMale, nonMale);
}

void CDocker::SetFlag(uint8_t bit, bool on) {
  flags = static_cast<uint8_t>(on ? (flags | bit) : (flags & ~bit));
}

void CDocker::SetOverride(bool value) {
  // Both bits are written together: false still switches the override on and so forces the docker
  // inactive.
  override = static_cast<uint8_t>(kOverrideOn | (value ? kOverrideValue : 0));
}

// --- The manager -----------------------------------------------------------------------------

void CDockManager::Initialise() {
  if (g_state) return;
  g_state = new State();
  g_state->dockers.Create(kDockerPoolSize, sizeof(CDocker), "Dockers");
  g_state->locations.Create(kLocationPoolSize, sizeof(CDockLocation), "DockLocations");
  g_state->created = true;
}

void CDockManager::Reset() {
  // Docker and location pointers handed out earlier are dead after this.
  Shutdown();
  Initialise();
}

void CDockManager::Shutdown() {
  if (!g_state) return;
  // Must run while g_state is still set: ReleaseLocations goes through Manager(), which would
  // otherwise create a new state.
  RemoveAll();
  delete g_state;
  g_state = nullptr;
}

CDocker* CDockManager::AddDocker(int32_t, int32_t, int32_t owner) {
  State& s = Manager();
  if (s.count >= kMaxDockers) {
    plat::Log("CDockManager: at most %d dockers; docker refused", kMaxDockers);
    return nullptr;
  }
  void* slot = s.dockers.New();
  if (!slot) {
    plat::Log("CDockManager: the docker pool (%d) is full; docker refused", kDockerPoolSize);
    return nullptr;
  }
  auto* docker = new (slot) CDocker();
  docker->Init(owner);
  s.list[s.count++] = docker;
  return docker;
}

// Compares addresses without reading through the pointer, so one to a removed docker may be
// passed. It can match again once a new docker takes the same pool slot.
CDocker* CDockManager::FindDock(const void* docker) {
  if (!g_state || !docker) return nullptr;
  for (int32_t i = 0; i < g_state->count; ++i)
    if (g_state->list[i] == docker) return g_state->list[i];
  return nullptr;
}

void CDockManager::RemoveDockersOfOwner(int32_t owner) {
  if (!g_state) return;
  State& s = *g_state;
  // The last docker fills a freed place, so the same index is looked at again.
  for (int32_t i = 0; i < s.count;) {
    if (s.list[i]->owner != owner) {
      ++i;
      continue;
    }
    ReleaseDocker(s, s.list[i]);
    // Also right for the last place: the entry is copied onto itself, then cleared. List order is
    // not kept, so an index for GetDocker may name another docker afterwards.
    s.list[i] = s.list[--s.count];
    s.list[s.count] = nullptr;
  }
}

void CDockManager::RemoveAll() {
  if (!g_state) return;
  State& s = *g_state;
  while (s.count > 0) {
    ReleaseDocker(s, s.list[--s.count]);
    s.list[s.count] = nullptr;
  }
}

bool CDockManager::IsLocationActive(const CDockLocation* location) {
  if (!location) return false;
  // Reads through the location, which must therefore still be live; IsLiveLocation can tell, as it
  // compares addresses alone.
  CDocker* docker = FindDock(location->docker);
  return docker && docker->IsActive();
}

bool CDockManager::IsLiveLocation(const CDockLocation* location) {
  if (!g_state || !location) return false;
  for (int32_t i = 0; i < g_state->count; ++i) {
    const CDocker* docker = g_state->list[i];
    for (int32_t k = 0; k < docker->locationCount; ++k)
      if (docker->locations[k] == location) return true;
  }
  return false;
}

CDockLocation* CDockManager::FindDockLocationForPed(const CPed* ped) {
  if (!g_state || !ped || g_state->count == 0) return nullptr;
  State& s = *g_state;
  // Both loops start at a random place and wrap, so each entry is tried at most once: with 4
  // dockers and first 2, the order is 2, 3, 0, 1. The first fit wins, not the nearest.
  const int32_t first = RandomStart(s.count);
  for (int32_t n = 0; n < s.count; ++n) {
    CDocker* docker = s.list[(first + n) % s.count];
    // IsActive also refreshes the docker's active and ending-soon bits, so dockers after the one
    // that fits keep their older flags.
    if (!docker->IsActive() || !docker->Receives(ped) || docker->locationCount == 0) continue;
    const int32_t start = RandomStart(docker->locationCount);
    for (int32_t k = 0; k < docker->locationCount; ++k) {
      CDockLocation* location = docker->locations[(start + k) % docker->locationCount];
      if (location->CanAccept(ped, docker->minimumRange, docker->maximumRange,
                              (docker->flags & CDocker::kFlagHeightCheck) != 0,
                              (docker->flags & CDocker::kFlagFacingCheck) != 0))
        return location;
    }
  }
  return nullptr;
}

CDockLocation* CDockManager::FindNearestDockLocation(const CPed* ped, float* distance) {
  if (!g_state || !ped) return nullptr;
  const CVector& from = ped->GetPosition();
  CDockLocation* best = nullptr;
  float bestDistance = 0.0f;
  for (int32_t i = 0; i < g_state->count; ++i) {
    CDocker* docker = g_state->list[i];
    // Periods, range and facing are not tested in this search, so a location of an inactive docker
    // can be the answer.
    if (!docker->Receives(ped)) continue;
    for (int32_t k = 0; k < docker->locationCount; ++k) {
      CDockLocation* location = docker->locations[k];
      if (location->IsPropOccupied()) continue;
      const CVector at = location->GetPosition();
      if (std::fabs(at.z - from.z) > 4.0f) continue;
      const float d = (at - from).Magnitude();
      if (!best || d < bestDistance) {
        best = location;
        bestDistance = d;
      }
    }
  }
  // The distance is left unwritten when nothing is found, so callers must test the result first.
  if (best && distance) *distance = bestDistance;
  return best;
}

int32_t CDockManager::GetDockerCount() { return g_state ? g_state->count : 0; }

CDocker* CDockManager::GetDocker(int32_t index) {
  if (!g_state || index < 0 || index >= g_state->count) return nullptr;
  return g_state->list[index];
}

// Either pool getter creates the manager when there is none yet.
CPool* CDockManager::DockerPool() { return &Manager().dockers; }
CPool* CDockManager::LocationPool() { return &Manager().locations; }

uint64_t CDockManager::Hash(uint64_t h) {
  if (!g_state) return h;
  for (int32_t i = 0; i < g_state->count; ++i) {
    const CDocker* d = g_state->list[i];
    // Packs the counts and flags into separate bytes: 2 locations, 1 period and flags 0x0C give
    // 0x0C0102. Since IsActive changes the flags, the hash also depends on which dockers have been
    // asked.
    h ^= static_cast<uint64_t>(d->locationCount) | static_cast<uint64_t>(d->periodCount) << 8 |
         static_cast<uint64_t>(d->flags) << 16;
    h *= 1099511628211ull;
  }
  return h;
}

void RecreateDockManager() { CDockManager::Reset(); }
