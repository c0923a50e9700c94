/*
 * Keeps one global record of the ambient population and answers from it which counts apply at a
 * point, how many counted peds are live, and which faction and model come next. Initialise creates
 * the record, loads the population text, builds the faction lists and resets the working state. In
 * play, UpdateRecordAndDistances selects the active record and the distances at the player;
 * HasRoomForMorePeds and ChooseFaction then weigh that record against the live counts that
 * OnPedCreated and OnPedDestroyed keep. Before Create and after Shutdown the methods do nothing or
 * give a neutral answer such as null, 0 or -1.
 */
#include "ai/population/population_manager.h"

#include "ai/population/population_manager_state.h"

#include <memory>
#include <vector>

#include "app/core/file_mgr.h"
#include "app/core/frame_timer.h"
#include "platform/crand.h"
#include "world/entities/pools.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "platform/call_record.h"
#include "platform/log.h"
#include "services/service_slot.h"
#include "services/world_service.h"
#include "story/schedule/school_period_schedule.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "world/region/triggers.h"

int CPopulationManager::s_lastUpdateFlag = -1;
PopulationManagerState* g_popManager = nullptr;
// Held outside the manager's state, so Shutdown alone leaves it as it is; Reset and
// ResetPopulationState clear it.
bool g_popProductionStopped = false;

namespace {

constexpr int32_t kCopFaction = 7;
// A file larger than this is no population file.
constexpr uint32_t kPedPopMaxBytes = 1u << 20;

bool PedModelFemale(int32_t model) {
  const CPedModelInfo* info =
      CModelInfo::IsPedModel(model)
          ? static_cast<const CPedModelInfo*>(CModelInfo::GetModelInfo(model))
          : nullptr;
  return info && info->sexFlag == 1;
}

// The faction and sex lookups are installed before the first Rebuild, so that the lists are built
// with them in place.
void BuildFactionLists(PopulationManagerState& m) {
  ModelListQueries q;
  q.faction = PedModelFaction;
  q.isFemale = PedModelFemale;
  SetModelListQueries(q);
  for (int32_t f = 0; f < kPopulationFactionCount; ++f) m.factions[f].Rebuild(f);
}

bool TriggerHolds(const Trigger* t, const CVector& p, bool in3D) {
  return t && (in3D ? t->IsPointInside(p) : t->IsPointInside2D(p));
}

// The mask keeps the result in 0..3, the range of an area's four period records.
int32_t CurrentPeriod() { return CSchoolPeriodSchedule::GetPeriodType(-1) & 3; }

}  // namespace

int32_t PedModelFaction(int32_t model) {
  // IsPedModel is asked first because the cast to CPedModelInfo is valid only for a ped model's
  // record.
  const CPedModelInfo* info =
      CModelInfo::IsPedModel(model)
          ? static_cast<const CPedModelInfo*>(CModelInfo::GetModelInfo(model))
          : nullptr;
  return info ? info->faction : -1;
}

int32_t CurrentArea() {
  // The result indexes the 64 areas directly, so a code such as -1 or 64 falls back to area 0, the
  // one that uses the outdoor distances.
  const int32_t area = svc::World().CurrentArea();
  return area >= 0 && area < kPopulationAreaCount ? area : 0;
}

// Without a player `out` is left untouched, so a caller that goes on regardless must set it
// beforehand.
bool PopulationCentre(CVector& out, bool* inVehicle) {
  if (inVehicle) *inVehicle = false;
  CPlayerPed* player = FindPlayerPed();
  if (!player) return false;
  CPed* ped = player;
  out = ped->GetPosition();
  if (ped->vehicle) {
    if (inVehicle) *inVehicle = true;
    out = ped->vehicle->GetPosition();
  }
  return true;
}

bool CPopulationManager::Exists() { return g_popManager != nullptr; }

// A second call keeps the existing record and what it holds.
void CPopulationManager::Create() {
  if (!g_popManager) g_popManager = new PopulationManagerState;
}

// Create must come first, as LoadPedPop returns at once without a record. Reset comes last and
// leaves the loaded settings and area sets alone.
void CPopulationManager::Initialise() {
  plat::RecordCall("CPopulationManager::Initialise");
  Create();
  LoadPedPop();
  BuildFactionLists(*g_popManager);
  ClearDisabledFactions();
  Reset();
}

void CPopulationManager::LoadPedPop() {
  if (!g_popManager) return;
  FileHandle file = FileOpen("Config\\Dat\\PedPop.dat", "rb");
  // A missing file leaves the settings and area sets unchanged.
  if (!file) return;
  std::vector<char> text;
  char chunk[4096];
  for (;;) {
    const uint32_t n = FileRead(file, chunk, sizeof chunk);
    if (n == 0) break;
    // Tested before the insert, so the text stays within 1 MiB. Clearing it hands the parser a
    // size of 0 rather than a file cut off in the middle.
    if (text.size() + n > kPedPopMaxBytes) {
      plat::Log("population: PedPop.dat is larger than %u bytes; read as empty", kPedPopMaxBytes);
      text.clear();
      break;
    }
    text.insert(text.end(), chunk, chunk + n);
  }
  FileClose(file);
  CAreaPopulationInfo areas[kPopulationAreaCount];
  ParsePedPop(text.data(), static_cast<uint32_t>(text.size()), g_popManager->settings, areas);
  // Parsing goes to a local array and only the defaults are copied, so triggers already listed in
  // an area survive a reload.
  for (int32_t a = 0; a < kPopulationAreaCount; ++a) g_popManager->areas[a].defaults = areas[a];
  // Outdoor distances serve until UpdateDistances first runs.
  for (int32_t i = 0; i < 6; ++i) g_popManager->current[i] = g_popManager->settings.outdoor[i];
}

// Clears the working state of play: counters, followers, ring, choices, cool-downs and switches.
// The settings, area sets, trigger lists and a running override stay.
void CPopulationManager::Reset() {
  plat::RecordCall("CPopulationManager::Reset");
  if (!g_popManager) return;
  PopulationManagerState& m = *g_popManager;
  m.cacheCount = 0;
  // A centre this far from real positions makes the player count as having moved, so the emptied
  // node cache gets refilled.
  m.cacheCentre = CVector(1.0e9f, 1.0e9f, 0.0f);
  m.created = m.removed = 0;
  for (DoorFollowerEntry& e : m.doorFollowers) e = DoorFollowerEntry();
  m.doorFollowerWrite = 0;
  for (int32_t& r : m.ring) r = -1;
  m.ringWrite = 0;
  // Starting from flags 0 this gives 0x1E: both sexes, the ring toggle and the POI groups on, fast
  // culling and 3D triggers off.
  m.flags = static_cast<uint8_t>(
      (m.flags | kPopMalesAllowed | kPopFemalesAllowed | kPopRingToggle | kPopPOIGroups) &
      ~(kPopFastCulling | kPopTriggers3D));
  m.chosenModel = m.chosenFaction = m.vehicleModel = -1;
  m.attempts = m.vehicleAttempts = 0;
  m.lastStatus = 0;
  m.copDelay = 0;
  ClearDisabledFactions();
  for (int32_t& c : m.cooldowns) c = 0;
  BuildFactionLists(m);
  ClearDisabledFactions();
  g_popProductionStopped = false;
}

// Lighter than Reset: it drops the override and the pending models but keeps the sex switches,
// disabled factions, cool-downs, cop delay and live counts.
void CPopulationManager::ResetAfterRespawn() {
  if (!g_popManager) return;
  PopulationManagerState& m = *g_popManager;
  m.override.reset();
  m.chosenModel = m.chosenFaction = m.vehicleModel = -1;
  m.attempts = m.vehicleAttempts = 0;
  m.lastStatus = 0;
  m.flags = static_cast<uint8_t>((m.flags & ~(kPopFastCulling | kPopTriggers3D)) | kPopRingToggle |
                                 kPopPOIGroups);
}

void CPopulationManager::Shutdown() {
  delete g_popManager;
  g_popManager = nullptr;
}

// The record is chosen at the vehicle's position when the player is in one. Without a player the
// centre is a default vector and the speed is 0.
void CPopulationManager::UpdateRecordAndDistances(CVector& centre) {
  bool inVehicle = false;
  centre = CVector();
  PopulationCentre(centre, &inVehicle);
  SelectActiveRecord(centre);
  float speed = 0.0f;
  CPlayerPed* player = FindPlayerPed();
  if (inVehicle && player) {
    CEntity* v = static_cast<CPed*>(player)->vehicle;
    // The flag must be tested before the cast to CPhysical; a vehicle without it counts as
    // standing still.
    if (v && v->GetFlag(kEfPhysical)) speed = static_cast<CPhysical*>(v)->moveSpeed.Magnitude2D();
  }
  UpdateDistances(CurrentArea(), inVehicle, speed);
}

CPopulationInfo* CPopulationManager::GetActiveRecord() {
  return g_popManager ? g_popManager->active : nullptr;
}

// The stored record supplies the total for HasRoomForMorePeds and ChooseFaction until the next
// selection.
CPopulationInfo* CPopulationManager::SelectActiveRecord(const CVector& point) {
  if (!g_popManager) return nullptr;
  g_popManager->active = RecordAt(point);
  return g_popManager->active;
}

// An override wins over area, trigger and time of day. Otherwise the current period is taken from
// a trigger's set or the area's defaults, so the result is null only without a manager.
CPopulationInfo* CPopulationManager::RecordAt(const CVector& point) {
  if (!g_popManager) return nullptr;
  PopulationManagerState& m = *g_popManager;
  if (m.override) return m.override.get();
  PopulationArea& area = m.areas[CurrentArea()];
  const int32_t period = CurrentPeriod();
  const bool in3D = (m.flags & kPopTriggers3D) != 0;
  CAreaPopulationInfo* found = nullptr;
  // The loop does not stop at a match: where triggers overlap, the last listed one that has a set
  // wins.
  for (int32_t i = 0; i < area.triggerCount; ++i)
    if (area.triggers[i].set && TriggerHolds(area.triggers[i].trigger, point, in3D))
      found = area.triggers[i].set;
  return &(found ? *found : area.defaults).Period(period);
}

void CPopulationManager::SetOverride(const int32_t (&values)[13]) {
  if (!g_popManager) return;
  // A later override is written into the same object, so an active pointer to it keeps pointing at
  // live data.
  if (!g_popManager->override) g_popManager->override = std::make_unique<CPopulationInfo>();
  g_popManager->override->SetFromArray(values);
}

void CPopulationManager::ClearOverride() {
  if (g_popManager) g_popManager->override.reset();
}

bool CPopulationManager::HasOverride() { return g_popManager && g_popManager->override != nullptr; }

// Triggers are told apart by name key: a second one with the same key in the area is ignored, as
// is one that finds the list of 40 full. The set is stored as a pointer and not owned here.
void CPopulationManager::AddTrigger(Trigger* trigger, CAreaPopulationInfo* set) {
  if (!g_popManager || !trigger) return;
  const int32_t code = trigger->areaCode;
  if (code < 0 || code >= kPopulationAreaCount) return;
  PopulationArea& area = g_popManager->areas[code];
  for (int32_t i = 0; i < area.triggerCount; ++i)
    if (area.triggers[i].trigger && area.triggers[i].trigger->nameKey == trigger->nameKey) return;
  if (area.triggerCount >= kPopulationTriggersPerArea) return;
  area.triggers[area.triggerCount++] = {kNoDeteriorationFaction, trigger, set};
}

void CPopulationManager::RemoveTrigger(const Trigger* trigger) {
  if (!g_popManager || !trigger) return;
  for (PopulationArea& area : g_popManager->areas) {
    for (int32_t i = 0; i < area.triggerCount; ++i) {
      if (!area.triggers[i].trigger || area.triggers[i].trigger->nameKey != trigger->nameKey)
        continue;
      // The last entry fills the gap, which keeps the used entries packed below triggerCount.
      // Clearing the old last slot afterwards also covers the case where the removed entry was
      // itself the last.
      area.triggers[i] = area.triggers[--area.triggerCount];
      area.triggers[area.triggerCount] = PopulationTriggerEntry();
      return;
    }
  }
}

// Matches by pointer, unlike AddTrigger and RemoveTrigger, which compare name keys.
void CPopulationManager::SetTriggerDeteriorationFaction(const Trigger* trigger, int32_t faction) {
  if (!g_popManager || !trigger) return;
  for (PopulationArea& area : g_popManager->areas)
    for (int32_t i = 0; i < area.triggerCount; ++i)
      if (area.triggers[i].trigger == trigger) area.triggers[i].deteriorationFaction = faction;
}

int32_t CPopulationManager::TriggerCount(int32_t area) {
  return g_popManager && area >= 0 && area < kPopulationAreaCount
             ? g_popManager->areas[area].triggerCount
             : 0;
}

// There are 15 slots, but ChooseFaction draws from factions 0 to 11, so slots 12 to 14 have no
// effect on that draw.
void CPopulationManager::DisableFaction(int32_t faction, bool on) {
  if (g_popManager && faction >= 0 && faction < kPopulationFactionSlots)
    g_popManager->disabled[faction] = on;
}

void CPopulationManager::ClearDisabledFactions() {
  if (!g_popManager) return;
  for (bool& d : g_popManager->disabled) d = false;
}

bool CPopulationManager::IsFactionDisabled(int32_t faction) {
  return g_popManager && faction >= 0 && faction < kPopulationFactionSlots &&
         g_popManager->disabled[faction];
}

namespace {
// The bit operations work on int, hence the cast back to the 8-bit flags.
void SetFlag(uint8_t bit, bool on) {
  if (!g_popManager) return;
  g_popManager->flags =
      static_cast<uint8_t>(on ? g_popManager->flags | bit : g_popManager->flags & ~bit);
}
}  // namespace

void CPopulationManager::SetSexGeneration(bool femalesAllowed, bool malesAllowed) {
  SetFlag(kPopFemalesAllowed, femalesAllowed);
  SetFlag(kPopMalesAllowed, malesAllowed);
}
void CPopulationManager::SetFastCulling(bool on) { SetFlag(kPopFastCulling, on); }
void CPopulationManager::SetPOIGroupsEnabled(bool on) { SetFlag(kPopPOIGroups, on); }
void CPopulationManager::SetTriggersIn3D(bool on) { SetFlag(kPopTriggers3D, on); }
bool CPopulationManager::GetTriggersIn3D() { return (Flags() & kPopTriggers3D) != 0; }
uint8_t CPopulationManager::Flags() { return g_popManager ? g_popManager->flags : 0; }

float CPopulationManager::Distance(int32_t which) {
  return g_popManager && which >= 0 && which < 6 ? g_popManager->current[which] : 0.0f;
}
float CPopulationManager::InteriorHeightBand() {
  return g_popManager ? g_popManager->settings.interiorHeightBand : 0.0f;
}
int32_t CPopulationManager::SamplesPerLink() {
  return g_popManager ? g_popManager->settings.samplesPerLink : 0;
}

int32_t CPopulationManager::GetFactionCount(int32_t faction) {
  return g_popManager && faction >= 0 && faction < kPopulationFactionCount
             ? g_popManager->factions[faction].useTotal
             : 0;
}

int32_t CPopulationManager::CountAmbientPeds() {
  int32_t n = 0;
  for (int32_t f = 0; f < kPopulationFactionCount; ++f) n += GetFactionCount(f);
  return n;
}

CPedModelsInfo* CPopulationManager::FactionList(int32_t faction) {
  return g_popManager && faction >= 0 && faction < kPopulationFactionCount
             ? &g_popManager->factions[faction]
             : nullptr;
}

// An uncounted ped is given faction -1, for which FactionList returns null, so no count moves. The
// same `counted` value must be passed at destruction for the counts to balance.
void CPopulationManager::OnPedCreated(int32_t model, bool counted) {
  const int32_t f = counted ? PedModelFaction(model) : -1;
  if (CPedModelsInfo* list = FactionList(f)) list->AddUse(model);
}

void CPopulationManager::OnPedDestroyed(int32_t model, bool counted) {
  const int32_t f = counted ? PedModelFaction(model) : -1;
  CPedModelsInfo* list = FactionList(f);
  const int32_t i = list ? list->Find(model) : -1;
  // A ped made before the lists were last rebuilt was never counted in them:
  // its going must not take a count below zero.
  if (i >= 0 && list->items[i].useCount > 0) list->RemoveUse(model);
}

bool CPopulationManager::HasRoomForMorePeds() {
  const CPopulationInfo* active = GetActiveRecord();
  if (!active || CountAmbientPeds() >= active->total) return false;
  CPool* pool = CPools::GetPedPool();
  if (!pool) return true;
  // Slots past the pool's own capacity read as free: only its own are counted.
  return pool->GetNoOfUsedSpaces() < 19;
}

// Draws a number below the free room and walks the factions, adding up how far each is short of
// its target at the point. With room for 10 and shortfalls of 4 and 6, a draw of 3 picks the first
// and a draw of 5 the second. When the shortfalls add up to no more than the draw, nothing is
// chosen.
int32_t CPopulationManager::ChooseFaction(const CVector& point, int32_t excluded) {
  const CPopulationInfo* active = GetActiveRecord();
  if (!active) return -1;
  const CPopulationInfo* here = RecordAt(point);
  // The room comes from the active record at the player, the targets from the record at the point;
  // the two can differ. The test below also keeps the modulo from dividing by zero.
  const int32_t remaining = active->total - CountAmbientPeds();
  if (remaining <= 0 || !here) return -1;
  const int32_t r = plat::CRand() % remaining;
  int32_t sum = 0;
  for (int32_t f = 0; f < kPopulationFactionCount; ++f) {
    const int32_t want = here->CountOf(f) - GetFactionCount(f);
    if (want <= 0 || IsFactionDisabled(f)) continue;
    sum += want;
    // The excluded faction has already added its shortfall, so a draw that lands on it passes to
    // the next faction that qualifies.
    if (sum <= r || f == excluded) continue;
    // The delay is an absolute game time, not a duration. Until then a draw that lands on the cops
    // moves on to a later faction.
    if (f == kCopFaction &&
        static_cast<int64_t>(CFrameTimer::m_gameTimeMs) < g_popManager->copDelay)
      continue;
    return f;
  }
  return -1;
}

int32_t CPopulationManager::ChooseModelForFaction(int32_t faction) {
  const CPedModelsInfo* list = FactionList(faction);
  if (!list) return -1;
  const uint8_t flags = Flags();
  return list->ChoosePedModelFiltered((flags & kPopFemalesAllowed) != 0,
                                      (flags & kPopMalesAllowed) != 0, false);
}

void CPopulationManager::SetCopDelay(int32_t gameMs) {
  if (g_popManager) g_popManager->copDelay = gameMs;
}

// Outdoors in a vehicle each distance grows by the speed as a fraction, held to 0..0.7: a base of
// 40 becomes 60 at speed 0.5 and 68 at 0.7 or more. On foot or in another area the base values are
// used unchanged.
void CPopulationManager::UpdateDistances(int32_t area, bool inVehicle, float speed) {
  if (!g_popManager) return;
  PopulationManagerState& m = *g_popManager;
  const float* base = area != 0 ? m.settings.interior : m.settings.outdoor;
  float s = 0.0f;
  if (area == 0 && inVehicle) s = speed < 0.0f ? 0.0f : (speed > 0.7f ? 0.7f : speed);
  for (int32_t i = 0; i < 6; ++i) m.current[i] = base[i] + base[i] * s;
}

// Folds the state into h by xor and multiply with the 64-bit FNV prime, one 64-bit word at a time,
// so the order of the mix calls affects the result.
uint64_t CPopulationManager::Hash(uint64_t h) {
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  if (!g_popManager) return h;
  mix(static_cast<uint64_t>(CountAmbientPeds()) | static_cast<uint64_t>(g_popManager->flags) << 32);
  mix(static_cast<uint64_t>(static_cast<uint32_t>(g_popManager->created)) |
      static_cast<uint64_t>(static_cast<uint32_t>(g_popManager->removed)) << 32);
  // Going through uint32_t stops a chosenModel of -1 from sign-extending over the upper half,
  // where cacheCount goes.
  mix(static_cast<uint64_t>(static_cast<uint32_t>(g_popManager->chosenModel)) |
      static_cast<uint64_t>(static_cast<uint32_t>(g_popManager->cacheCount)) << 32);
  return h;
}

// The manager goes before the pool because its trigger entries point at sets that live there.
void ShutdownPopulation() {
  plat::RecordCall("ShutdownPopulation");
  CPopulationManager::Shutdown();
  ResetAreaPopulationPool();
}

void CreateAreaPopulationPool() {
  plat::RecordCall("CreateAreaPopulationPool");
  ResetAreaPopulationPool();
}

// Beyond what ShutdownPopulation does, this returns the two globals that outlive the manager to
// their starting values.
void ResetPopulationState() {
  CPopulationManager::Shutdown();
  CPopulationManager::s_lastUpdateFlag = -1;
  g_popProductionStopped = false;
  ResetAreaPopulationPool();
}
