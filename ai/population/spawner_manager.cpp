/*
 * Creates peds at fixed map points, either for missions or as ambient population near the player.
 * One global list owns the spawners, a spawner owns its locations, and a location remembers the
 * ped that currently occupies it. Update gives one mission spawner per call its turn, which drops
 * gone peds, checks activation and timing and may spawn; for ambient spawners it only frees
 * locations. Ambient peds come from CreateFromAmbientSpawner, which picks an active spawner close
 * to the player and a model from the faction of that spot. Both routes end in SpawnAt, which calls
 * OnSpawned to restart the timer. The list must exist before anything can spawn, and the add
 * functions create it when needed.
 */
#include "ai/population/spawner_manager.h"

#include <cmath>

#include "ai/objectives/combat_objectives.h"
#include "ai/perception/ped_ai.h"
#include "ai/population/population_manager.h"
#include "ai/population/population_manager_state.h"
#include "app/core/frame_timer.h"
#include "gameplay/game_clock.h"
#include "peds/civilian_ped.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "platform/call_record.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "services/camera_service.h"
#include "services/script_service.h"
#include "services/service_slot.h"
#include "world/entities/door_manager.h"
#include "world/entities/prop_anim.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"
#include "world/streaming/streaming.h"

namespace {

constexpr uint8_t kSpawnerRequest = 20;
constexpr int32_t kAttackLevel1 = 1;
constexpr int32_t kAttackLevel3 = 3;
constexpr float kVisibleRadius = 2.0f;
constexpr float kNearHeightBand = 2.0f;
constexpr float kOtherAreaMinimum = 1.0f;
// Counts active spawners only; inactive ones passed over in CreateFromAmbientSpawner do not use up
// this limit.
constexpr int32_t kMaxActiveTried = 31;
constexpr int32_t kMinutesPerDay = 1440;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
constexpr uint32_t kGroundLists = kWorldListBuildings | kWorldListObjects;

// The two index fields are the rotation positions of Update. Entries are packed at the front of
// each array, so removal must fill the gap. The spawned counter only grows while the list lives
// and starts at zero again with a new list.
struct List {
  int32_t missionIndex = 0;
  int32_t ambientIndex = 0;
  CMissionSpawner* mission[kMaxSpawners] = {};
  int32_t missionCount = 0;
  CAmbientSpawner* ambient[kMaxSpawners] = {};
  int32_t ambientCount = 0;
  int32_t spawned = 0;
};
List* g_list = nullptr;

int32_t Now() { return static_cast<int32_t>(CFrameTimer::m_gameTimeMs); }

// (n - 1) * rand() / 32767, as the spawners have always drawn their starts.
int32_t RandomStart(int32_t n) {
  // The product is formed in 64 bits so it cannot overflow. Division truncates, so the last index
  // needs the largest draw: with n = 4 a draw of 25000 gives 75000 / 32767 = 2, and only 32767
  // gives 3. Callers make sure n is at least 1.
  return static_cast<int32_t>(static_cast<int64_t>(n - 1) * plat::CRand() / plat::kCRandMax);
}

float Flat(const CVector& a, const CVector& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

bool PlayerPosition(CVector& out) {
  const CPed* player = FindPlayerPed();
  if (!player) return false;
  out = player->GetPosition();
  return true;
}

CPed* AsPed(CEntity* e) { return static_cast<CPed*>(e); }

// A null ped counts as not alive, so callers can pass an emptied reference straight in.
bool IsPedAlive(const CPed* ped) { return ped && !ped->isDead; }

// Deletes the list entry, moving the last into its place; a rotation index
// past the new end starts again.
template <typename T>
void RemoveEntry(T** entries, int32_t& count, int32_t& index, int32_t i) {
  // The entry is destroyed while it is still in the array, and the count drops afterwards. Because
  // the last entry moves into slot i, a loop that removes while walking must look at slot i again
  // instead of advancing.
  delete entries[i];
  entries[i] = entries[count - 1];
  entries[--count] = nullptr;
  if (index >= count) index = 0;
}

// Takes an untyped pointer and only compares addresses, so a stale or foreign handle can be looked
// up without being dereferenced. Null gives -1.
template <typename T>
int32_t Find(T* const* entries, int32_t count, const void* p) {
  if (!p) return -1;
  for (int32_t i = 0; i < count; ++i)
    if (entries[i] == p) return i;
  return -1;
}

}  // namespace

// --- Locations -------------------------------------------------------------------------------

bool CSpawnLocation::GetPoint(CVector& at, float& headingDegrees) const {
  // Only the first point of the list is used. On failure both outputs keep their old values, so
  // callers must test the result before using them.
  PointList* list = pointList >= 0 ? GetPointListByIndex(pointList) : nullptr;
  const Point* p = list ? list->GetFirstPoint() : nullptr;
  if (!p) return false;
  at = p->position;
  headingDegrees = p->heading;
  return true;
}

// The location stores the trigger's name key and resolves it on each call, so no trigger pointer
// is kept between calls. A key of 0 means the location has no trigger.
Trigger* CSpawnLocation::GetTrigger() const {
  return trigger ? GetTriggerByIndex(FindTriggerIndexByHash(trigger)) : nullptr;
}

CPed* CSpawnLocation::GetCurrentPed() const { return AsPed(currentPed.Get()); }

// --- Spawners --------------------------------------------------------------------------------

CSpawner::CSpawner(int32_t startDelayMs, int32_t intervalMs, int32_t ownerScript)
    : startDelay(startDelayMs), interval(intervalMs), owner(ownerScript) {}

CSpawner::~CSpawner() {
  for (int32_t i = 0; i < locationCount; ++i) delete locations[i];
}

// Creation hook used by AddSpawnLocation. Mission spawners must return their own location type
// here, since SpawnAt and CreatedCount cast to it without a check.
CSpawnLocation* CSpawner::MakeLocation() const { return new CSpawnLocation; }

// The returned location stays owned by the spawner, whose destructor deletes it. A negative index
// for the point list or the trigger means none; without a point list GetPoint fails and nothing
// can spawn there.
CSpawnLocation* CSpawner::AddSpawnLocation(int32_t pointList, int32_t triggerIndex) {
  if (locationCount >= kMaxSpawnLocations) {
    plat::Log("Spawners: a spawner holds at most %d locations; location refused",
              kMaxSpawnLocations);
    return nullptr;
  }
  CSpawnLocation* location = MakeLocation();
  location->spawner = this;
  location->pointList = pointList;
  const Trigger* t = triggerIndex >= 0 ? GetTriggerByIndex(triggerIndex) : nullptr;
  location->trigger = t ? t->nameKey : 0;
  locations[locationCount++] = location;
  return location;
}

void CSpawner::OnPedRemoved(const CPed* ped) {
  for (int32_t i = 0; i < locationCount; ++i)
    if (locations[i]->GetCurrentPed() == ped) locations[i]->currentPed.Set(nullptr);
}

void CSpawner::OnSpawned(CPed*) { nextTime = Now() + interval; }

bool CSpawner::CanUseLocation(const CSpawnLocation& location) const {
  return location.GetCurrentPed() == nullptr;
}

// Starts at a random location and wraps around, so every location is tested once before giving up.
// With 4 locations and a start of 2 the order is 2, 3, 0, 1. Returns -1 when none can be used.
int32_t CSpawner::PickFreeLocation() const {
  if (locationCount <= 0) return -1;
  const int32_t start = RandomStart(locationCount);
  for (int32_t k = 0; k < locationCount; ++k) {
    const int32_t i = (start + k) % locationCount;
    if (CanUseLocation(*locations[i])) return i;
  }
  return -1;
}

// Lets a location be reused once its ped has walked out of the location's trigger, even though the
// ped lives on. The test ignores height. Without a trigger the location stays taken until the ped
// is removed or its reference empties; a key that no longer resolves frees it at once.
void CSpawner::RefreshLocations() {
  for (int32_t i = 0; i < locationCount; ++i) {
    CSpawnLocation& l = *locations[i];
    const CPed* ped = l.GetCurrentPed();
    if (!ped || !l.trigger) continue;
    const Trigger* t = l.GetTrigger();
    if (!t || !t->IsPointInside2D(ped->GetPosition())) l.currentPed.Set(nullptr);
  }
}

int32_t CSpawner::IndexOf(const CSpawnLocation* location) const {
  return Find(locations, locationCount, location);
}

void CSpawner::SetSexGeneration(bool females, bool males) {
  // Clears both sex bits before setting the requested ones and leaves the other flags, such as
  // kDisabled, untouched.
  flags = static_cast<uint8_t>((flags & ~(kFemales | kMales)) | (females ? kFemales : 0) |
                               (males ? kMales : 0));
}

// Returns null whenever a ped cannot be made now. These early exits leave the location and the
// timer unchanged, so a later turn can simply try again.
CPed* CSpawner::SpawnAt(CSpawnLocation& location, int32_t model) {
  auto* mission = IsMission() ? static_cast<CMissionSpawnLocation*>(&location) : nullptr;
  // Mission locations choose from their own model list, so the model passed in is ignored for
  // them; Step passes -1 for that reason.
  if (mission) {
    if (mission->pedModels.itemCount == 0) return nullptr;
    model = mission->pedModels.ChoosePedModelFiltered((flags & kFemales) != 0,
                                                      (flags & kMales) != 0, false);
  }
  if (model < 0 || !CModelInfo::IsPedModel(model)) return nullptr;
  // A model that is not in memory is only requested here. The ped appears on a later attempt, once
  // a chosen model is found loaded.
  if (!CStreaming::HasModelLoaded(model)) {
    CStreaming::RequestModel(model, kSpawnerRequest);
    return nullptr;
  }
  const Trigger* t = location.GetTrigger();
  CEntity* door = t ? t->linkedEntity : nullptr;
  // A location whose trigger is linked to an entity spawns through it, so the attempt waits while
  // that entity has no model or, if it is an animated prop, while it is in use.
  if (door) {
    if (door->modelIndex < 0) return nullptr;
    if (CPropAnim::IsValidPointer(door) &&
        static_cast<CPropAnim*>(door)->usage.state != PropUsage::kFree)
      return nullptr;
  }
  CVector at;
  float heading = 0.0f;
  if (!location.GetPoint(at, heading)) return nullptr;
  bool found = false;
  // The probe starts one unit above the point so that a point lying slightly below the floor still
  // finds it. The ped is then set 0.01 above the ground; if no ground is found, the point's own
  // height is used.
  const float ground = CWorld::GetPedGroundHeight(at.x, at.y, at.z + 1.0f, &found, kGroundLists);
  if (found) at.z = ground + 0.01f;
  auto* ped = new CCivilianPed(model, kPedCreatedAmbient, false);
  if (!ped) return nullptr;
  ped->SetPositionXYZ(at.x, at.y, at.z);
  // Point headings are in degrees and offset by a quarter turn from ped headings: 90 becomes 0 and
  // 180 becomes about 1.57 radians.
  ped->SetHeadingNow((heading - 90.0f) * kDegreesToRadians);
  location.currentPed.Set(ped->AsEntity());
  ped->SetPedFlag(kPedFlagNavigateEveryFrame, 1);
  ped->actionTree.RestartControllers();
  // Runs before the ped enters the world, so a script callback or the attack objective is handled
  // while the ped is not yet added. The position and location link are already set by then.
  OnSpawned(ped);
  CWorld::Add(ped);
  if (door) CDoorManager::AddDoorUser(ped->AsEntity(), door);
  // Recorded only after a ped was made, so refused attempts do not count as uses of the model.
  if (mission) mission->pedModels.AddUse(model);
  if (g_list) ++g_list->spawned;
  return ped;
}

// --- Mission spawners ------------------------------------------------------------------------

CMissionSpawner::CMissionSpawner(int32_t totalPeds, int32_t alive, HashID triggerKey,
                                 int32_t startDelayMs, int32_t intervalMs, int32_t ownerScript)
    : CSpawner(startDelayMs, intervalMs, ownerScript),
      total(static_cast<uint8_t>(totalPeds)),
      maxAlive(static_cast<uint8_t>(alive)),
      trigger(triggerKey) {}

CMissionSpawner::~CMissionSpawner() {
  // Living peds are deleted with their spawner, while dead ones are only unlinked and stay. The
  // ped is read before its slot is cleared, and its back pointer is cut before the delete so that
  // its teardown finds no link to this spawner. liveCount must stay unchanged during the loop
  // because LivePed checks against it.
  for (int32_t i = 0; i < liveCount; ++i) {
    CPed* ped = LivePed(i);
    live[i].Set(nullptr);
    if (!ped) continue;
    ped->missionSpawner = nullptr;
    if (IsPedAlive(ped)) delete ped;
  }
  liveCount = 0;
  attackTarget.Set(nullptr);
  svc::Script().ReleaseObjectiveCallback(callback);
}

CSpawnLocation* CMissionSpawner::MakeLocation() const { return new CMissionSpawnLocation; }

CPed* CMissionSpawner::LivePed(int32_t i) const {
  return i >= 0 && i < liveCount ? AsPed(live[i].Get()) : nullptr;
}

void CMissionSpawner::RemoveLive(int32_t i) {
  // The back pointer is cleared only if it still names this spawner, so a ped linked elsewhere
  // keeps its link.
  if (CPed* ped = LivePed(i); ped && ped->missionSpawner == this) ped->missionSpawner = nullptr;
  // Fullness must be read before the count drops. Leaving a full list restarts the interval, so a
  // replacement does not appear at once: with maxAlive 3 and an interval of 5000, a loss noticed
  // at 10000 allows the next spawn from 15000. If the list was not full, the running timer is
  // kept.
  const bool wasFull = liveCount >= maxAlive;
  live[i] = live[liveCount - 1];
  live[--liveCount].Set(nullptr);
  if (wasFull) nextTime = Now() + interval;
}

void CMissionSpawner::OnPedRemoved(const CPed* ped) {
  for (int32_t i = 0; i < liveCount; ++i) {
    if (LivePed(i) != ped) continue;
    RemoveLive(i);
    break;
  }
  CSpawner::OnPedRemoved(ped);
}

// Removal moves the last ped into slot i, so i advances only past living peds. A dead ped that
// still exists goes through OnPedRemoved, which also frees its location; an emptied reference has
// no ped to match, so only its slot is dropped.
void CMissionSpawner::DropGonePeds() {
  for (int32_t i = 0; i < liveCount;) {
    CPed* ped = LivePed(i);
    if (IsPedAlive(ped)) {
      ++i;
      continue;
    }
    if (ped)
      OnPedRemoved(ped);
    else
      RemoveLive(i);
  }
}

// Registers the ped, then gives it something to do. A live script callback takes over completely;
// otherwise the ped gets an attack objective against the set target, or against the player when no
// target remains.
void CMissionSpawner::OnSpawned(CPed* ped) {
  if (liveCount < kMaxSpawnerLivePeds) {
    live[liveCount++].Set(ped->AsEntity());
    ped->missionSpawner = this;
  }
  if (svc::Script().ObjectiveCallbackLive(callback)) {
    svc::Script().CallSpawnerCallback(callback, ped, this);
  } else if (PedAI* ai = GetPedAI(ped)) {
    CEntity* target = attackTarget.Get();
    if (!target) {
      CPed* player = FindPlayerPed();
      target = player ? player->AsEntity() : nullptr;
    }
    const int32_t mode = (missionFlags & kAttackMode3) ? kAttackLevel3 : kAttackLevel1;
    auto* attack = new AttackPedObjective(ped, target, mode);
    // The queue takes ownership only when it accepts the objective, so a refused one must be
    // deleted here.
    if (!ai->queue.AddObjective(attack)) delete attack;
  }
  nextTime = Now() + interval;
}

// Without a trigger the activation flag decides. With one, only the player's presence inside it
// counts and the flag is ignored; an unresolved trigger or a missing player means inactive.
// kDisabled overrides both.
bool CMissionSpawner::IsActive() const {
  if (flags & kDisabled) return false;
  if (!trigger) return (missionFlags & kActivated) != 0;
  const Trigger* t = GetTriggerByIndex(FindTriggerIndexByHash(trigger));
  CVector player;
  return t && PlayerPosition(player) && t->IsPointInside(player);
}

// Sums the use totals kept by the locations rather than the live list, so a ped's death does not
// lower the result.
int32_t CMissionSpawner::CreatedCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < locationCount; ++i)
    n += static_cast<const CMissionSpawnLocation*>(locations[i])->pedModels.useTotal;
  return n;
}

bool CMissionSpawner::IsExhausted() const {
  // Reaching the total is not enough: the spawner is finished only when none of its listed peds is
  // alive either.
  if (CreatedCount() < total) return false;
  // Gone peds may wait for the next step to leave the list.
  for (int32_t i = 0; i < liveCount; ++i)
    if (IsPedAlive(LivePed(i))) return false;
  return true;
}

// Lowers or raises the total to what has been created so far, which stops further spawning in
// Step. The total is held in eight bits, hence the cap: with 300 created it becomes 255, and 300
// >= 255 still ends spawning.
void CMissionSpawner::SetExhausted() {
  const int32_t created = CreatedCount();
  total = static_cast<uint8_t>(created > 255 ? 255 : created);
}

// Only stored for later use: OnSpawned reads it, so peds already spawned keep the objectives they
// have. Passing null makes new peds go for the player.
void CMissionSpawner::SetAttackTarget(CPed* ped, bool mode3) {
  attackTarget.Set(ped ? ped->AsEntity() : nullptr);
  missionFlags =
      static_cast<uint8_t>(mode3 ? (missionFlags | kAttackMode3) : (missionFlags & ~kAttackMode3));
}

void CMissionSpawner::Step() {
  // Done first, even for an inactive spawner, so that the live count is right for the limit below
  // and dead peds release their locations.
  DropGonePeds();
  if (locationCount == 0) return;
  RefreshLocations();
  if (!IsActive()) {
    // -1 marks the timer as not started. Going inactive resets it, so the start delay applies
    // afresh on each activation: with a delay of 2000, becoming active at 10000 sets 12000.
    nextTime = -1;
    return;
  }
  const int32_t now = Now();
  if (nextTime == -1) nextTime = now + startDelay;
  if (now < nextTime) return;
  if (CreatedCount() >= total || liveCount >= maxAlive) return;
  const int32_t i = PickFreeLocation();
  // If nothing could be made, nextTime stays in the past and the spawner tries again on its next
  // turn without waiting an interval.
  if (i >= 0) SpawnAt(*locations[i], -1);
}

// --- Ambient spawners ------------------------------------------------------------------------

bool CAmbientSpawner::CanUseLocation(const CSpawnLocation& location) const {
  CVector at, player;
  float heading = 0.0f;
  // Replaces the base test, so it says nothing about whether a ped already occupies the location.
  // The point must be within the height band of the player and closer than a limit that depends on
  // whether the camera can see it.
  if (!location.GetPoint(at, heading) || !PlayerPosition(player)) return false;
  if (std::fabs(at.z - player.z) > CPopulationManager::InteriorHeightBand()) return false;
  const float d = (at - player).Magnitude();
  const bool inView = svc::Camera().IsSphereVisible(at, kVisibleRadius);
  return d < CPopulationManager::Distance(inView ? kSpawnMaxInView : kSpawnMaxOutOfView);
}

// Stores a period as minutes of the day. 22:30 for 180 minutes gives start 1350 and end 1530,
// which folds to 90, or 01:30. An end of exactly 1440 is kept, so 0:00 for 1440 minutes covers the
// whole day. Returns false once the table is full.
bool CAmbientSpawner::AddPeriod(int32_t hour, int32_t minute, int32_t minutes) {
  if (periodCount >= kMaxSpawnPeriods) return false;
  SpawnPeriod& p = periods[periodCount++];
  p.start = hour * 60 + minute;
  p.end = p.start + minutes;
  if (p.end > kMinutesPerDay) p.end -= kMinutesPerDay;
  return true;
}

bool CAmbientSpawner::IsActive() const {
  if (flags & kDisabled) return false;
  // An override decides alone, skipping both the timer and the periods, but it cannot revive a
  // disabled spawner.
  if (ambientFlags & kOverride) return (ambientFlags & kOverrideValue) != 0;
  if (Now() <= nextTime) return false;
  const int32_t t = CGameClock::GetHours() * 60 + CGameClock::GetMinutes();
  for (int32_t i = 0; i < periodCount; ++i) {
    const SpawnPeriod& p = periods[i];
    // An end smaller than the start means the period crosses midnight, so either side matches. For
    // 1350 to 90, 23:00 (1380) and 01:00 (60) are inside and 12:00 (720) is not. Both ends are
    // inclusive, and a spawner with no periods is never active without an override.
    if (p.start <= p.end ? (p.start <= t && t <= p.end) : (t >= p.start || t <= p.end)) return true;
  }
  return false;
}

// Finds the two closest locations in one pass, by flat distance, among those less than 2 units
// above or below the player. Returns null if none qualifies.
CSpawnLocation* CAmbientSpawner::NearLocation(const CVector& player, bool second) const {
  CSpawnLocation* nearest = nullptr;
  CSpawnLocation* next = nullptr;
  float dNearest = 0.0f, dNext = 0.0f;
  for (int32_t i = 0; i < locationCount; ++i) {
    CVector at;
    float heading = 0.0f;
    if (!locations[i]->GetPoint(at, heading) || std::fabs(at.z - player.z) >= kNearHeightBand)
      continue;
    const float d = Flat(at, player);
    if (!nearest || d < dNearest) {
      // The old nearest becomes the runner-up before being replaced; otherwise the second place
      // would be lost whenever a closer location turns up later.
      next = nearest;
      dNext = dNearest;
      nearest = locations[i];
      dNearest = d;
    } else if (!next || d < dNext) {
      next = locations[i];
      dNext = d;
    }
  }
  // With a single location in reach the odd frames take it too.
  return second && next ? next : nearest;
}

// An exclusive spawner is still chosen while its location is occupied, which ends the search in
// CreateFromAmbientSpawner and keeps other spawners from being used on that call.
void CAmbientSpawner::SetExclusive(bool on) {
  ambientFlags =
      static_cast<uint8_t>(on ? (ambientFlags | kExclusive) : (ambientFlags & ~kExclusive));
}

void CAmbientSpawner::SetOverride(bool active) {
  ambientFlags = static_cast<uint8_t>((ambientFlags & ~kOverrideValue) | kOverride |
                                      (active ? kOverrideValue : 0));
}

void CAmbientSpawner::ClearOverride() {
  // The stored override value may stay behind, since IsActive reads it only while kOverride is
  // set.
  ambientFlags = static_cast<uint8_t>(ambientFlags & ~kOverride);
}

// --- The list --------------------------------------------------------------------------------

void CSpawnerList::Create() {
  if (!g_list) g_list = new List;
}

// Deletes all spawners, and with them the living peds of mission spawners, before starting an
// empty list with zeroed counters.
void CSpawnerList::Restart() {
  Shutdown();
  Create();
}

void CSpawnerList::Shutdown() {
  if (!g_list) return;
  RemoveAll();
  delete g_list;
  g_list = nullptr;
}

bool CSpawnerList::Exists() { return g_list != nullptr; }

// Handles at most one spawner of each kind per call to spread the work: with 10 mission spawners,
// each gets a turn every tenth call. Delays are therefore minimums, checked only when a turn
// comes.
void CSpawnerList::Update() {
  if (!g_list) return;
  List& l = *g_list;
  if (l.missionCount > 0) {
    // Guards the array access, because the list may have changed since the index was last moved
    // on.
    if (l.missionIndex >= l.missionCount) l.missionIndex = 0;
    l.mission[l.missionIndex]->Step();
    l.missionIndex = (l.missionIndex + 1) % l.missionCount;
  }
  if (l.ambientCount > 0) {
    if (l.ambientIndex >= l.ambientCount) l.ambientIndex = 0;
    l.ambient[l.ambientIndex]->RefreshLocations();
    l.ambientIndex = (l.ambientIndex + 1) % l.ambientCount;
  }
}

CMissionSpawner* CSpawnerList::AddMissionSpawner(int32_t total, int32_t maxAlive,
                                                 int32_t triggerIndex, int32_t startDelayMs,
                                                 int32_t intervalMs, int32_t ownerScript) {
  Create();
  List& l = *g_list;
  if (l.missionCount >= kMaxSpawners) {
    plat::Log("Spawners: at most %d mission spawners; spawner refused", kMaxSpawners);
    return nullptr;
  }
  // The trigger is kept by name key, as in the locations. The constructor narrows both counts to
  // eight bits, so total and maxAlive must lie within 0 to 255.
  const Trigger* t = triggerIndex >= 0 ? GetTriggerByIndex(triggerIndex) : nullptr;
  auto* s = new CMissionSpawner(total, maxAlive, t ? t->nameKey : 0, startDelayMs, intervalMs,
                                ownerScript);
  l.mission[l.missionCount++] = s;
  return s;
}

CAmbientSpawner* CSpawnerList::AddAmbientSpawner(int32_t startDelayMs, int32_t intervalMs,
                                                 int32_t ownerScript) {
  Create();
  List& l = *g_list;
  if (l.ambientCount >= kMaxSpawners) {
    plat::Log("Spawners: at most %d ambient spawners; spawner refused", kMaxSpawners);
    return nullptr;
  }
  auto* s = new CAmbientSpawner(startDelayMs, intervalMs, ownerScript);
  l.ambient[l.ambientCount++] = s;
  return s;
}

CMissionSpawner* CSpawnerList::FindMission(const void* p) {
  if (!g_list) return nullptr;
  // The leading :: is needed because the member function Find would otherwise hide the array
  // search.
  const int32_t i = ::Find(g_list->mission, g_list->missionCount, p);
  return i >= 0 ? g_list->mission[i] : nullptr;
}

CAmbientSpawner* CSpawnerList::FindAmbient(const void* p) {
  if (!g_list) return nullptr;
  const int32_t i = ::Find(g_list->ambient, g_list->ambientCount, p);
  return i >= 0 ? g_list->ambient[i] : nullptr;
}

CSpawner* CSpawnerList::Find(const void* p) {
  if (CMissionSpawner* m = FindMission(p)) return m;
  return FindAmbient(p);
}

// Destroys the spawner if the address is in either list, so the caller's pointer is dead after a
// true result. An unknown or null pointer changes nothing.
bool CSpawnerList::Remove(const void* p) {
  if (!g_list) return false;
  List& l = *g_list;
  if (const int32_t i = ::Find(l.mission, l.missionCount, p); i >= 0) {
    RemoveEntry(l.mission, l.missionCount, l.missionIndex, i);
    return true;
  }
  if (const int32_t i = ::Find(l.ambient, l.ambientCount, p); i >= 0) {
    RemoveEntry(l.ambient, l.ambientCount, l.ambientIndex, i);
    return true;
  }
  return false;
}

void CSpawnerList::RemoveScriptSpawners(int32_t ownerScript) {
  if (!g_list) return;
  List& l = *g_list;
  // The index advances only when the entry is kept, since a removal brings an unchecked spawner
  // into the same slot.
  for (int32_t i = 0; i < l.missionCount;) {
    if (l.mission[i]->owner == ownerScript)
      RemoveEntry(l.mission, l.missionCount, l.missionIndex, i);
    else
      ++i;
  }
  for (int32_t i = 0; i < l.ambientCount;) {
    if (l.ambient[i]->owner == ownerScript)
      RemoveEntry(l.ambient, l.ambientCount, l.ambientIndex, i);
    else
      ++i;
  }
}

void CSpawnerList::RemoveAll() {
  if (!g_list) return;
  List& l = *g_list;
  while (l.missionCount > 0) RemoveEntry(l.mission, l.missionCount, l.missionIndex, 0);
  while (l.ambientCount > 0) RemoveEntry(l.ambient, l.ambientCount, l.ambientIndex, 0);
  l.missionIndex = l.ambientIndex = 0;
}

// Affects ambient spawners only. One location within the radius is enough to switch the whole
// spawner, so the inner loop stops at the first match.
void CSpawnerList::SetActiveWithinRadius(const CVector& at, float radius, bool active) {
  if (!g_list) return;
  for (int32_t i = 0; i < g_list->ambientCount; ++i) {
    CAmbientSpawner& s = *g_list->ambient[i];
    for (int32_t k = 0; k < s.locationCount; ++k) {
      CVector p;
      float heading = 0.0f;
      if (!s.locations[k]->GetPoint(p, heading) || !(Flat(p, at) <= radius)) continue;
      s.flags = static_cast<uint8_t>(active ? (s.flags & ~CSpawner::kDisabled)
                                            : (s.flags | CSpawner::kDisabled));
      break;
    }
  }
}

// Tries to add one ambient ped and returns true if it did, or if an exclusive spawner already has
// its ped in place. Cheap refusals come first, and a location must be found before the spot and
// faction checks run.
bool CSpawnerList::CreateFromAmbientSpawner() {
  if (!g_list || g_list->ambientCount == 0) return false;
  if (!CPopulationManager::HasRoomForMorePeds()) return false;
  CVector player;
  if (!PlayerPosition(player)) return false;
  List& l = *g_list;
  // Odd frames look at the second nearest location, so repeated calls do not always compete for
  // the same one.
  const bool second = (CFrameTimer::m_frameCounter & 1) != 0;
  CAmbientSpawner* spawner = nullptr;
  CSpawnLocation* location = nullptr;
  int32_t tried = 0;
  // The scan runs from a random start to the end of the list without wrapping, so spawners before
  // the start are left for other calls.
  for (int32_t i = RandomStart(l.ambientCount); i < l.ambientCount && tried < kMaxActiveTried;
       ++i) {
    CAmbientSpawner* s = l.ambient[i];
    if (!s->IsActive()) continue;
    ++tried;
    CSpawnLocation* near = s->NearLocation(player, second);
    if (near && ((s->ambientFlags & CAmbientSpawner::kExclusive) || !near->GetCurrentPed())) {
      spawner = s;
      location = near;
      break;
    }
  }
  if (!location) return false;
  // Only an exclusive spawner can get here with an occupied location, and its existing ped counts
  // as success.
  if (location->GetCurrentPed()) return true;
  CVector at;
  float heading = 0.0f;
  if (!location->GetPoint(at, heading)) return false;
  // In the main area the smallest allowed distance is half the usual in-view minimum, so these
  // points may be used closer to the player; elsewhere it is 1 unit.
  const float minimum =
      CurrentArea() != 0 ? kOtherAreaMinimum : 0.5f * CPopulationManager::Distance(kSpawnMinInView);
  if (!CPopulationManager::IsSpotSuitable(at, false, true, minimum)) return false;
  const int32_t f = CPopulationManager::ChooseFaction(at, -1);
  if (f < 0) return false;
  const bool inZone = CPopulationManager::IsInDeteriorationZone(at, f);
  if (inZone && CPopulationManager::IsFactionCoolingDown(f)) return false;
  const CPedModelsInfo* list = CPopulationManager::FactionList(f);
  if (!list) return false;
  const int32_t model = list->ChoosePedModelFiltered(
      (spawner->flags & CSpawner::kFemales) != 0, (spawner->flags & CSpawner::kMales) != 0, false);
  CPed* ped = spawner->SpawnAt(*location, model);
  // Applied only when a ped was really made, so an attempt that merely requested a model does not
  // wear the zone down.
  if (ped && inZone) CPopulationManager::Deteriorate(ped);
  return ped != nullptr;
}

int32_t CSpawnerList::MissionCount() { return g_list ? g_list->missionCount : 0; }
int32_t CSpawnerList::AmbientCount() { return g_list ? g_list->ambientCount : 0; }
CMissionSpawner* CSpawnerList::MissionAt(int32_t i) {
  return g_list && i >= 0 && i < g_list->missionCount ? g_list->mission[i] : nullptr;
}
CAmbientSpawner* CSpawnerList::AmbientAt(int32_t i) {
  return g_list && i >= 0 && i < g_list->ambientCount ? g_list->ambient[i] : nullptr;
}
int32_t CSpawnerList::MissionIndex() { return g_list ? g_list->missionIndex : 0; }
int32_t CSpawnerList::AmbientIndex() { return g_list ? g_list->ambientIndex : 0; }
int32_t CSpawnerList::SpawnedCount() { return g_list ? g_list->spawned : 0; }

// Folds the spawner state into a running hash. Each value is xored in before the multiplication,
// so the order of the values matters and must stay fixed for results to be comparable. Without a
// list the input comes back unchanged.
uint64_t CSpawnerList::Hash(uint64_t h) {
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  if (!g_list) return h;
  const List& l = *g_list;
  mix(static_cast<uint64_t>(l.missionCount));
  mix(static_cast<uint64_t>(l.ambientCount));
  mix(static_cast<uint64_t>(l.spawned));
  for (int32_t i = 0; i < l.missionCount; ++i) {
    mix(static_cast<uint64_t>(l.mission[i]->CreatedCount()));
    mix(static_cast<uint64_t>(l.mission[i]->liveCount));
    // Going through 32 bits first keeps a negative time from being sign-extended: -1 enters as
    // 4294967295.
    mix(static_cast<uint64_t>(static_cast<uint32_t>(l.mission[i]->nextTime)));
  }
  for (int32_t i = 0; i < l.ambientCount; ++i)
    mix(static_cast<uint64_t>(static_cast<uint32_t>(l.ambient[i]->nextTime)));
  return h;
}

void CreateSpawnerManager() {
  plat::RecordCall("CreateSpawnerManager");
  CSpawnerList::Create();
}
void RecreateSpawnerManager() {
  plat::RecordCall("RecreateSpawnerManager");
  CSpawnerList::Restart();
}
void ReleaseSpawnerManager() {
  plat::RecordCall("ReleaseSpawnerManager");
  CSpawnerList::Shutdown();
}
void UpdateSpawners() {
  plat::RecordCall("UpdateSpawners");
  CSpawnerList::Update();
}
