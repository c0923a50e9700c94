/*
 * Keeps one patrolling ped on each path that has a patrol type, during that path's hours or school
 * periods. PathManager's hooks add and remove the records, scripts set their times and modes, and
 * Update walks them: a record without a ped tries to spawn one while active, and one with a ped
 * checks whether to keep it. A ped that is let go becomes an ordinary wandering ped through
 * ReleasePatrolPed. Initialise must come first; without the manager the calls do nothing or return
 * empty results.
 */
#include "ai/population/patrol_manager.h"

#include <cmath>

#include "ai/objectives/movement_objectives.h"
#include "ai/paths/path_follow_manager.h"
#include "ai/paths/path_manager.h"
#include "ai/perception/ped_ai.h"
#include "ai/population/population_manager.h"
#include "gameplay/game_clock.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_radar.h"
#include "platform/log.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "services/ai_service.h"
#include "story/schedule/school_period_schedule.h"
#include "world/entities/pools.h"
#include "world/models/vehicle_model_info.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {

constexpr int32_t kPedBlipKind = 2;
constexpr int32_t kPedBlipIcon = 2;
constexpr int32_t kBlipDisplayPlain = 1;
constexpr int32_t kBlipDisplayWithCone = 3;
constexpr uint8_t kPatrolBlipSize = 5;
constexpr uint8_t kModelRequestFlags = 16;
// Peds busy at a kept point of interest (sitting, spectating, ...) finish
// there rather than being pulled away or deleted.
constexpr int32_t kFirstBusyPOIType = 3;
constexpr int32_t kLastBusyPOIType = 15;

// Owns the records. The first `count` slots are filled without gaps, and removal does not keep
// their order.
struct Manager {
  uint8_t enabled = 0;
  uint8_t showVisionCones = 0;
  CPatrolPath* records[CPatrolPathManager::kMaxRecords] = {};
  int32_t count = 0;
};
Manager* g_manager = nullptr;

HUDRadar* Radar() { return HUDManager::Get<HUDRadar>(kHudRadar); }

// The first value is inside and the last outside. A window may wrap: 22 to 6 holds 23 and 5 but
// not 6. Equal ends give an empty window, not a full day.
bool InWindow(int32_t t, int32_t first, int32_t last) {
  if (first < last) return first <= t && t < last;
  if (first > last) return t >= first || t < last;
  return false;
}

bool IsBusy(CPed* ped) {
  int32_t type = -1;
  return svc::AI().CurrentPOIType(ped, &type) && type >= kFirstBusyPOIType &&
         type <= kLastBusyPOIType;
}

float FlatLength(const CVector& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

void RemoveRecordBlip(CPatrolPath& r) {
  // A handle of -1 means no blip, so calling this twice does no harm.
  if (r.blip < 0) return;
  if (HUDRadar* radar = Radar()) radar->RemoveBlip(r.blip);
  r.blip = -1;
}

// The record's ped is let go; the record forgets it and its blip.
void ForgetPed(CPatrolPath& r, bool release) {
  // The ped must be released while the record still refers to it, as the reference is cleared
  // below.
  if (CPed* ped = r.GetPed(); ped && release) ReleasePatrolPed(ped);
  RemoveRecordBlip(r);
  r.ped.Set(nullptr);
}

void RemoveAt(Manager& m, int32_t i) {
  CPatrolPath* r = m.records[i];
  ForgetPed(*r, true);
  delete r;
  // The last record moves into the gap. When the removed one is itself the last, the next line
  // clears that same slot.
  m.records[i] = m.records[m.count - 1];
  m.records[--m.count] = nullptr;
}

template <typename Match>
void RemoveWhere(Match match) {
  if (!g_manager) return;
  Manager& m = *g_manager;
  // A record moved into a freed place is looked at too.
  for (int32_t i = 0; i < m.count;) {
    if (match(*m.records[i]))
      RemoveAt(m, i);
    else
      ++i;
  }
}

// Null also when the ped has a path order that is not its current objective, as while something
// else occupies it.
FollowPathObjective* CurrentFollowPath(CPed* ped) {
  PedAI* ai = FindPedAI(ped);
  Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  return o && o->kind == kObjectiveFollowPath ? static_cast<FollowPathObjective*>(o) : nullptr;
}

// The caller makes sure the record has a ped. Out of range, the record gives it up before anything
// else, so a delete here finds no record still pointing at it. A busy ped is released and lives
// on, one out of the camera is deleted, and one in view is left in the world.
void KeepOrLetGo(CPatrolPath& r) {
  CPed* ped = r.GetPed();
  if (CPatrolPathManager::PassesSpawnCheck(ped->GetPosition(), true)) return;
  RemoveRecordBlip(r);
  r.ped.Set(nullptr);
  if (IsBusy(ped))
    ReleasePatrolPed(ped);
  else if (!ped->IsVisibleInCamera())
    delete ped;
}

void Spawn(CPatrolPath& r, bool active) {
  if (CPopulationManager::IsPedProductionStopped()) return;
  Path* path = r.GetPath();
  if (!path || path->patrolType == CPatrolPathManager::kNoPatrolType) return;
  const int32_t faction = path->patrolType;
  if (active) {
    // Asks for a fitting model without waiting for it; the ped may still fail to appear this time,
    // and a later Update tries again.
    const int32_t model = CPopulationManager::ChooseModelForFaction(faction);
    if (model >= 0 && !CStreaming::HasModelLoaded(model)) {
      const CStreamingInfo* info = CStreaming::GetInfo(model);
      if (info && info->loadState != STREAMSTATE_REQUESTED)
        CStreaming::RequestModel(model, kModelRequestFlags);
    }
  }
  const int32_t n = path->GetNumPoints();
  if (n < 2) return;
  // Tries points from a random start to the end of the path and does not wrap round: with 6 points
  // and a start at 4 only 4 and 5 are tried. The next Update draws a new start.
  for (int32_t i = RandomInRange(0, n); i < n; ++i) {
    const PathPoint* point = path->GetPoint(i);
    if (!point || !CPatrolPathManager::PassesSpawnCheck(point->position, false)) continue;
    CPed* ped = CPopulationManager::CreatePedAt(faction, point->position, kPedCreatedPathFollower);
    if (!ped) return;
    r.ped.Set(ped->AsEntity());
    r.released = 0;
    // A patrol with its cone shown watches as the stealth rules say.
    ped->SetPedFlag(kPedFlagHeightLimitedSight, r.visionCone ? 1 : 0);
    PedAI* ai = GetPedAI(ped);
    // Emptied first so that the path order added below has nothing queued ahead of it.
    if (ai) ai->queue.Clear();
    if (HUDRadar* radar = Radar()) {
      // The cone is shown if either this record or the manager's switch asks for it, but the sight
      // flag above follows the record alone.
      const bool cone = r.visionCone || CPatrolPathManager::ShowsVisionCones();
      const BlipHandle h = radar->AddBlipForEntity(kPedBlipKind, CPools::GetPedHandle(ped), 0,
                                                   cone ? kBlipDisplayWithCone : kBlipDisplayPlain,
                                                   kPedBlipIcon, false);
      if (h != kNoBlip) radar->SetBlipSize(h, kPatrolBlipSize);
      r.blip = h == kNoBlip ? -1 : h;
    }
    if (ai) {
      auto* follow = new FollowPathObjective(ped);
      follow->pathIndex = r.pathIndex;
      // The ped begins at the point it was set down on rather than walking back to the path's
      // start.
      follow->nodeIndex = i;
      follow->mode = r.followMode;
      // The queue takes ownership only when it accepts the order.
      if (!ai->queue.AddObjective(follow)) delete follow;
    }
    return;
  }
}

void UpdateRecord(CPatrolPath& r) {
  if (r.disabled) return;
  const bool active = r.IsActive();
  if (CPed* ped = r.GetPed()) {
    if (!active) {
      // Outside its window the ped is released just once; doing it on every Update would keep
      // resetting its wandering. It still occupies the record until KeepOrLetGo drops it, so no
      // second ped appears meanwhile.
      if (!r.released) {
        ReleasePatrolPed(ped);
        r.released = 1;
      }
    } else if (FollowPathObjective* follow = CurrentFollowPath(ped);
               follow && follow->mode != r.followMode) {
      // A mode changed by InitPath reaches a ped already walking, without a new order.
      follow->mode = r.followMode;
    }
    KeepOrLetGo(r);
    return;
  }
  // The ped went some other way: its blip goes too (a stale handle names nothing).
  RemoveRecordBlip(r);
  if (active) Spawn(r, active);
}

}  // namespace

// --- Records ---------------------------------------------------------------------------------

Path* CPatrolPath::GetPath() const {
  // A pool index can come to name another path, so the name key must match as well; otherwise the
  // record has no path and Spawn does nothing.
  PathManager* paths = PathManager::Get();
  Path* p = paths ? paths->GetPath(pathIndex) : nullptr;
  return p && p->nameKey == nameKey ? p : nullptr;
}

CPed* CPatrolPath::GetPed() const { return static_cast<CPed*>(ped.Get()); }

bool CPatrolPath::IsActive() const {
  if (scheduleMode)
    return InWindow(CSchoolPeriodSchedule::GetPeriodType(-1), firstPeriodType, lastPeriodType);
  return InWindow(CGameClock::GetHours(), firstHour, lastHour);
}

// Takes the ped off its path and leaves it wandering as an ambient ped. It does not touch the
// patrol record: callers clear the reference and blip or set `released` themselves.
void ReleasePatrolPed(CPed* ped) {
  if (!ped) return;
  if (PedAI* ai = FindPedAI(ped)) {
    ai->queue.RemoveAllOfKind(kObjectiveFollowPath);
    ai->queue.SetDefaultObjective(
        new WanderObjective(ped, CPatrolPathManager::kReleasedWanderSpeed));
  }
  PathFollowManager::Get().StopFollowPath(ped->AsEntity());
  ped->SetPedFlag(kPedFlagHeightLimitedSight, 0);
  // Only peds made for a patrol change kind; one created in another way keeps its own.
  if (ped->createdBy == kPedCreatedPathFollower) ped->SetCreatedBy(kPedCreatedAmbient);
}

// --- The manager -----------------------------------------------------------------------------

void CPatrolPathManager::Initialise() {
  // A second call keeps the manager, and the Reset below empties it.
  if (!g_manager) g_manager = new Manager;
  PathManager::SetAreaPathHooks(AddPath, RemovePath);
  Reset();
}

void CPatrolPathManager::Reset() {
  if (!g_manager) return;
  RemoveAll();
  g_manager->enabled = 1;
  g_manager->showVisionCones = 0;
}

void CPatrolPathManager::Shutdown() {
  RemoveAll();
  // The hooks go before the manager is deleted, so paths loaded afterwards no longer call in here.
  PathManager::SetAreaPathHooks(nullptr, nullptr);
  delete g_manager;
  g_manager = nullptr;
}

bool CPatrolPathManager::Exists() { return g_manager != nullptr; }

// Matches by name key, so two path objects with the same key share one record.
CPatrolPath* CPatrolPathManager::Find(const Path* path) {
  if (!g_manager || !path) return nullptr;
  for (int32_t i = 0; i < g_manager->count; ++i)
    if (g_manager->records[i]->nameKey == path->nameKey) return g_manager->records[i];
  return nullptr;
}

void CPatrolPathManager::AddPath(Path* path, int32_t owner) {
  if (!g_manager || !path || path->patrolType == kNoPatrolType || Find(path)) return;
  Manager& m = *g_manager;
  PathManager* paths = PathManager::Get();
  const int32_t index = paths ? paths->PathPool().GetIndex(path) : -1;
  // Index 0 is refused along with the -1 for no path manager.
  if (index <= 0) return;
  if (m.count >= kMaxRecords) {
    plat::Log("patrols: the %d patrol records are in use; a path's patrol is lost", kMaxRecords);
    return;
  }
  auto* r = new CPatrolPath;
  r->pathIndex = index;
  r->nameKey = path->nameKey;
  r->owner = owner;
  m.records[m.count++] = r;
}

void CPatrolPathManager::RemovePath(const Path* path) {
  if (!path) return;
  const HashID key = path->nameKey;
  RemoveWhere([key](const CPatrolPath& r) { return r.nameKey == key; });
}

void CPatrolPathManager::RemovePathsOfOwner(int32_t owner) {
  RemoveWhere([owner](const CPatrolPath& r) { return r.owner == owner; });
}

void CPatrolPathManager::RemoveAll() {
  RemoveWhere([](const CPatrolPath&) { return true; });
}

void CPatrolPathManager::InitPath(const Path* path, int32_t firstPeriodType, int32_t lastPeriodType,
                                  int32_t followMode, bool visionCone) {
  CPatrolPath* r = Find(path);
  // A follow mode of -1 leaves the record wholly unchanged, its times included.
  if (!r || followMode == -1) return;
  r->firstPeriodType = firstPeriodType;
  r->lastPeriodType = lastPeriodType;
  r->followMode = followMode;
  r->visionCone = visionCone ? 1 : 0;
  r->disabled = 0;
}

void CPatrolPathManager::SetHours(const Path* path, int32_t firstHour, int32_t lastHour) {
  if (CPatrolPath* r = Find(path)) {
    // Moves the record from school periods to clock hours; IsActive then ignores the period types.
    r->scheduleMode = 0;
    r->firstHour = firstHour;
    r->lastHour = lastHour;
  }
}

void CPatrolPathManager::EnablePath(const Path* path) {
  if (CPatrolPath* r = Find(path)) r->disabled = 0;
}

void CPatrolPathManager::DisablePath(const Path* path) {
  if (CPatrolPath* r = Find(path)) {
    // Released here because UpdateRecord skips disabled records and would never let the ped go.
    ForgetPed(*r, true);
    r->disabled = 1;
  }
}

// Also switches on paths that DisablePath had turned off one by one.
void CPatrolPathManager::EnableAll() {
  if (!g_manager) return;
  g_manager->enabled = 1;
  for (int32_t i = 0; i < g_manager->count; ++i) g_manager->records[i]->disabled = 0;
}

void CPatrolPathManager::DisableAll() {
  if (!g_manager) return;
  // While this is 0 Update does nothing, so EnablePath alone does not bring a patrol back;
  // EnableAll or Reset does.
  g_manager->enabled = 0;
  for (int32_t i = 0; i < g_manager->count; ++i) {
    ForgetPed(*g_manager->records[i], true);
    g_manager->records[i]->disabled = 1;
  }
}

void CPatrolPathManager::SetShowVisionCones(bool on) {
  if (g_manager) g_manager->showVisionCones = on ? 1 : 0;
}

// Clears only the reference; the blip is removed when UpdateRecord next finds the record without a
// ped.
void CPatrolPathManager::OnPedDestroyed(const CPed* ped) {
  if (!g_manager || !ped) return;
  for (int32_t i = 0; i < g_manager->count; ++i)
    if (g_manager->records[i]->GetPed() == ped) g_manager->records[i]->ped.Set(nullptr);
}

void CPatrolPathManager::Update() {
  if (!g_manager || !g_manager->enabled) return;
  for (int32_t i = 0; i < g_manager->count; ++i) UpdateRecord(*g_manager->records[i]);
}

// Used both to place a ped and to keep one. Distance is measured flat and height on its own. A new
// ped may not appear close by in plain sight; a kept one skips that test and gets a taller height
// band, so it is not dropped right at the limit it spawned at. Without a player it fails, which
// also lets kept peds go.
bool CPatrolPathManager::PassesSpawnCheck(const CVector& point, bool keeping) {
  const CPed* player = FindPlayerPed();
  if (!player) return false;
  const CVector v = point - player->GetPosition();
  const float d = FlatLength(v);
  if (!keeping && d < CPopulationManager::Distance(kSpawnMinInView) &&
      CPopulationManager::IsPointVisible(point))
    return false;
  const float band = CPopulationManager::InteriorHeightBand() + (keeping ? kKeepHeightExtra : 0.0f);
  return d <= CPopulationManager::Distance(kSpawnMaxOutOfView) && std::fabs(v.z) <= band;
}

int32_t CPatrolPathManager::GetCount() { return g_manager ? g_manager->count : 0; }

CPatrolPath* CPatrolPathManager::GetRecord(int32_t index) {
  return g_manager && index >= 0 && index < g_manager->count ? g_manager->records[index] : nullptr;
}

bool CPatrolPathManager::IsEnabled() { return g_manager && g_manager->enabled; }
bool CPatrolPathManager::ShowsVisionCones() { return g_manager && g_manager->showVisionCones; }

int32_t CPatrolPathManager::CountPatrollingPeds() {
  int32_t n = 0;
  for (int32_t i = 0; i < GetCount(); ++i)
    if (g_manager->records[i]->GetPed() && !g_manager->records[i]->released) ++n;
  return n;
}

// Mixes the patrol state into `h` by xor and multiply, the FNV-1a step applied to whole 64-bit
// values. The order of the records matters, so a removal that moves the last one changes the
// result.
uint64_t CPatrolPathManager::Hash(uint64_t h) {
  auto fold = [&h](uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  if (!g_manager) return h;
  fold(static_cast<uint64_t>(g_manager->count) | static_cast<uint64_t>(g_manager->enabled) << 8);
  for (int32_t i = 0; i < g_manager->count; ++i) {
    const CPatrolPath& r = *g_manager->records[i];
    // The low bits are released, disabled and has a ped: a disabled record with neither of the
    // others gives 2, and the name key starts at bit 16, clear of them.
    fold(static_cast<uint64_t>(r.nameKey) << 16 | static_cast<uint64_t>(r.disabled) << 1 |
         static_cast<uint64_t>(r.released) | static_cast<uint64_t>(r.GetPed() != nullptr) << 2);
  }
  return h;
}
