/*
 * Keeps ambient cars and bikes around the player at the numbers the place asks for. Each Update
 * may make one vehicle, looks at one pool slot for removal and, on some frames, frees a slot when
 * the vehicle pool is full. The static hooks keep the live counts, which are set against the
 * wanted numbers in current; WantsMoreVehiclesAt refreshes those before ChooseTrafficSet reads
 * them. Below the manager stand the reset of the whole traffic state and a hash over it.
 */
#include "vehicles/ambient_vehicles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/core/file_mgr.h"
#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "app/core/random_generator.h"
#include "app/core/pool.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_vehicle.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/story_service.h"
#include "story/schedule/school_period_schedule.h"
#include "vehicles/automobile.h"
#include "vehicles/bike.h"
#include "vehicles/garage_manager.h"
#include "vehicles/road_driver.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_generators.h"
#include "world/collision/col_model.h"
#include "world/entities/pools.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/vehicle_model_info.h"
#include "world/queries/col_store.h"
#include "world/region/area_transitions.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"

namespace {

// The single manager, made by Initialise or ReInitialise and deleted by Shutdown. The vehicle
// hooks can be called while it is null and then count nothing.
CAmbientVehicles* g_manager = nullptr;

constexpr int32_t kSchoolHallways = 2;
constexpr int32_t kFactionCop = 7;
constexpr int32_t kFactionTownperson = 9;
constexpr int32_t kFactionPlayer = 13;
// 1,048,576 bytes, the most LoadVehPop gathers before it gives the file up.
constexpr uint32_t kVehPopMaxBytes = 1u << 20;
constexpr int32_t kModelLimit = 12200;

// The downcast holds only for vehicle models, so the index is checked first and other models give
// null.
const CVehicleModelInfo* VehicleInfo(int32_t model) {
  return CModelInfo::IsVehicleModel(model)
             ? static_cast<const CVehicleModelInfo*>(CModelInfo::GetModelInfo(model))
             : nullptr;
}

int32_t ModelIndex(const char* name) { return CModelInfo::GetModelIndexByName(name); }

bool IsModel(int32_t model, const char* name) {
  const int32_t m = ModelIndex(name);
  // Without the m >= 0 test, a name that is not found could match a model of -1, the value used
  // here for no model.
  return m >= 0 && m == model;
}

// Height is left out, and the result is squared: compare it with a squared limit.
float FlatDistanceSqr(const CVector& a, const CVector& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

CVector PlayerPosition() {
  float p[3] = {};
  FindPlayerCoors(p);
  return CVector(p[0], p[1], p[2]);
}

int32_t CurrentArea() { return GetCurrentArea(); }

// An ambient driver goes with its car (a bike takes its rider along itself).
void DeleteVehicle(CVehicle* v) {
  // The driver is fetched while the vehicle still exists. The player, and peds not created as
  // ambient, are left in the world.
  CPed* driver = v->vehicleKind == kVehicleKindCar ? v->GetDriver() : nullptr;
  if (driver && (driver->IsPlayer() || driver->createdBy != kPedCreatedAmbient)) driver = nullptr;
  CWorld::Remove(v);
  delete v;
  if (driver) CWorld::RemoveAndDelete(driver);
}

}  // namespace

// --- Traffic sets
// ----------------------------------------------------------------------------------

bool CTrafficSet::IsWanted(int32_t modelIndex, int32_t vehicleClass) const {
  if (modelIndex >= kModelLimit) return false;
  const CVehicleModelInfo* info = VehicleInfo(modelIndex);
  return info && info->ambientType == vehicleClass && !IsModel(modelIndex, "custombike");
}

// Picks the least used model that is within its limit. The walk starts at a random item and a
// later one must have strictly fewer uses to win, so ties fall to the first one met: with uses A
// 1, B 0, C 0, a start at C picks C and a start at A picks B. onlyIfNoneLive is passed over once
// it has a use. Returns -1 when nothing qualifies.
int32_t CTrafficSet::ChooseModel(int32_t onlyIfNoneLive, int32_t excluded) const {
  // Also keeps the modulo below from dividing by zero.
  if (itemCount == 0) return -1;
  const int32_t i = Find(onlyIfNoneLive);
  const int32_t excludedUses = i < 0 ? 0 : items[i].useCount;
  const uint32_t start = static_cast<uint32_t>(plat::CRand()) % itemCount;
  int32_t best = -1, bestUses = 100;
  for (uint32_t k = 0; k < itemCount; ++k) {
    const CObjectModelItem& item = items[(start + k) % itemCount];
    const CVehicleModelInfo* info = VehicleInfo(item.modelIndex);
    const int32_t limit = info ? info->ambientLimit : 0;
    // A model with a limit of 2 still qualifies at two uses and drops out at three; a limit of 0
    // keeps it out altogether.
    if (limit <= 0 || item.useCount > limit || item.modelIndex == excluded) continue;
    if (item.modelIndex == onlyIfNoneLive && excludedUses > 0) continue;
    if (item.useCount < bestUses) {
      best = item.modelIndex;
      bestUses = item.useCount;
    }
  }
  return best;
}

// --- Life
// --------------------------------------------------------------------------------------------

CAmbientVehicles::~CAmbientVehicles() { delete overrideNumbers; }

CAmbientVehicles* CAmbientVehicles::Get() { return g_manager; }

void CAmbientVehicles::Initialise() {
  if (!g_manager) g_manager = new CAmbientVehicles();
  g_manager->LoadVehPop();
  g_manager->BuildSets();
  g_manager->cruiseSpeedOverride = 0.0f;
}

// Rebuilds the sets but does not read the population file again: its reader appends counts, so a
// second pass would add another block to each area.
void CAmbientVehicles::ReInitialise() {
  if (!g_manager) g_manager = new CAmbientVehicles();
  for (int32_t k = 0; k < kTrafficSetCount; ++k) g_manager->sets[k].Rebuild(k);
  g_manager->cruiseSpeedOverride = 0.0f;
}

void CAmbientVehicles::Shutdown() {
  delete g_manager;
  // Set to null so that vehicles destroyed after this do not reach the deleted manager through the
  // hooks.
  g_manager = nullptr;
}

void CAmbientVehicles::BuildSets() {
  for (int32_t k = 0; k < kTrafficSetCount; ++k) sets[k].Rebuild(k);
}

void CAmbientVehicles::LoadVehPop() {
  FileHandle file = FileOpen("Config\\Dat\\VehPop.dat", "rb");
  if (!file) return;
  std::vector<char> text;
  char chunk[4096];
  for (;;) {
    const uint32_t n = FileRead(file, chunk, sizeof chunk);
    if (n == 0) break;
    // Tested before the chunk is added, so the buffer never grows past the cap. The cleared text
    // then goes through ParseVehPop as an empty file.
    if (text.size() + n > kVehPopMaxBytes) {
      plat::Log("ambient vehicles: VehPop.dat is larger than %u bytes; read as empty",
                kVehPopMaxBytes);
      text.clear();
      break;
    }
    text.insert(text.end(), chunk, chunk + n);
  }
  FileClose(file);
  ParseVehPop(text.data(), static_cast<uint32_t>(text.size()), areas);
}

// ambientCount moves even when the model belongs to none of the three sets, so it can be higher
// than the sets' use totals together. The sets move by one use whatever the size of delta; the
// callers here pass +1 or -1.
void CAmbientVehicles::Count(int32_t model, int32_t delta) {
  const CVehicleModelInfo* info = VehicleInfo(model);
  const int32_t k = info ? info->ambientType : -1;
  if (k >= 0 && k < kTrafficSetCount) {
    if (delta > 0)
      sets[k].AddUse(model);
    else
      sets[k].RemoveUse(model);
  }
  ambientCount += delta;
}

// Parked vehicles count as well as driven ones. The destroy hook must see the same model and
// creator as this one did, or the counts drift.
void CAmbientVehicles::OnVehicleModelSet(int32_t model, uint8_t createdBy) {
  if (g_manager && (createdBy == kCreatedByAmbient || createdBy == kCreatedByParked))
    g_manager->Count(model, +1);
}

void CAmbientVehicles::OnVehicleDestroyed(int32_t model, uint8_t createdBy) {
  if (g_manager && (createdBy == kCreatedByAmbient || createdBy == kCreatedByParked))
    g_manager->Count(model, -1);
}

void CAmbientVehicles::OnBecameAmbient(int32_t model) {
  if (g_manager) g_manager->Count(model, +1);
}

// The creator has to change along with this call: a vehicle still marked ambient or parked when
// destroyed would be subtracted a second time.
void CAmbientVehicles::OnLeftAmbient(int32_t model) {
  if (g_manager) g_manager->Count(model, -1);
}

// --- Numbers
// -------------------------------------------------------------------------------------------

void CAmbientVehicles::SetOverrideNumbers(const int32_t (&values)[4]) {
  if (!overrideNumbers) overrideNumbers = new CAmbientVehicleInfo();
  overrideNumbers->SetFromArray(values);
}

void CAmbientVehicles::RevertToDefaultVehicles() {
  delete overrideNumbers;
  overrideNumbers = nullptr;
}

// Fills current from the first source that applies: the override, then a trigger group round the
// point, then the area's own group. An area code out of range leaves the fresh record as it is.
void CAmbientVehicles::UpdateCurrentNumbers(const CVector& point) {
  current = CAmbientVehicleInfo();
  if (overrideNumbers) {
    current.CopyFrom(*overrideNumbers);
    return;
  }
  // The mask keeps the index within the four periods, even for a negative answer: -1 becomes 3.
  const int32_t period = CSchoolPeriodSchedule::GetPeriodType(-1) & 3;
  const int32_t area = CurrentArea();
  if (area < 0 || area >= kAmbientAreaCount) return;
  const CAmbientVehicleInfo* source = &areas[area].periods[period];
  if (CPool* pool = DATManager::TriggerPool()) {
    for (int32_t i = 0; i < pool->GetCapacity(); ++i) {
      const Trigger* t = GetTriggerByIndex(i);
      if (!t || !t->ambientVehicleData || t->areaCode != area || !t->IsPointInside(point)) continue;
      // The loop does not stop at a match, so where triggers overlap the one with the highest
      // index wins.
      source = &static_cast<CAreaAmbientVehicleInfo*>(t->ambientVehicleData)->periods[period];
    }
  }
  current.CopyFrom(*source);
  CEntity* pv = FindPlayerVehicle();
  if (pv && pv->IsVehicle() && static_cast<CVehicle*>(pv)->vehicleKind == kVehicleKindBike) {
    // While the player rides a bike, the bike count is scaled and the total moves by the same
    // difference. With a multiplier of 1.5, 3 bikes become 4 (4.5 cut down) and a total of 10
    // becomes 11.
    const int32_t n = source->GetNumber(1);
    const int32_t m =
        static_cast<int32_t>(svc::AI().BikeTrafficMultiplier() * static_cast<float>(n));
    current.total = source->total + (m - n);
    current.weights[1] = static_cast<uint8_t>(m & 0xff);
  }
}

// More than a question: it refreshes current for the point, so it has to run before
// ChooseTrafficSet. In the school hallways it answers false without refreshing.
bool CAmbientVehicles::WantsMoreVehiclesAt(const CVector& point) {
  if (CurrentArea() == kSchoolHallways) return false;
  UpdateCurrentNumbers(point);
  return current.total - ambientCount > 0;
}

int32_t CAmbientVehicles::ChooseTrafficSet(int32_t single, int32_t excluded) const {
  int32_t choice = -1;
  int32_t bound = 100;
  for (int32_t k = 0; k < kTrafficSetCount; ++k) {
    const int32_t target = current.GetNumber(static_cast<uint32_t>(k));
    const int32_t live = sets[k].useTotal;
    const int32_t shortfall = target - live;
    if (!(shortfall > 0 && shortfall < bound) || k == excluded) continue;
    // The set named by single is passed over once it has one live vehicle, whatever its target; k
    // == excluded above rules a set out entirely.
    if (k == single && live >= 1) continue;
    choice = k;
    bound = live;
  }
  return choice;
}

// --- The step
// ------------------------------------------------------------------------------------------

uint32_t CountStalledVehicles() {
  // Counts moving-list cars that have not moved for the stall time; those with their siren on are
  // exempt. With a stall time of 5000, a car last moved at 10000 counts from 15000 on.
  CPool* pool = CPools::GetVehiclePool();
  if (!pool) return 0;
  const TrafficTuning& t = GetTrafficTuning();
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  uint32_t n = 0;
  for (int32_t i = 0; i < pool->GetCapacity(); ++i) {
    auto* v = static_cast<CVehicle*>(pool->GetAt(i));
    if (!v || !v->movingListNode || v->vehicleKind != kVehicleKindCar) continue;
    if (v->HasSiren() && v->sirenOn) continue;
    if (v->autopilot.lastMoved + static_cast<uint32_t>(t.stallTimeMs) <= now) ++n;
  }
  return n;
}

int32_t VehiclePoolCountFree() {
  CPool* pool = CPools::GetVehiclePool();
  // No pool reads as no free slot, which makes TrySpawnVehicle give up early.
  if (!pool) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < pool->GetCapacity(); ++i) n += pool->IsFreeSlot(i) ? 1 : 0;
  return n;
}

void CAmbientVehicles::Update() {
  if (svc::Story().CutsceneRunning()) {
    // Once the cutscene ends, two steps that pass the limits below run the delay down, the second
    // one sets the forced counter, and spawning starts on the third. Removal also rests during the
    // cutscene.
    spawnDelay = 2;
    return;
  }
  const TrafficTuning& tuning = GetTrafficTuning();
  // The max keeps a negative limit from turning into a huge unsigned number. A limit of 0 stops
  // spawning, since no count is below 0.
  if (ambientCount < kMaxAmbient &&
      CountStalledVehicles() < static_cast<uint32_t>(std::max(0, tuning.stalledLimit))) {
    if (spawnDelay != 0) {
      // After a teleport the generators round the player fill in at once.
      if (--spawnDelay == 0) CVehicleGeneratorList::s_forcedCounter = 20;
    } else {
      TrySpawnVehicle();
    }
  }
  if (CPool* pool = CPools::GetVehiclePool(); pool && pool->GetCapacity() > 0) {
    // One slot a step, so a pool of 50 is gone through once in 50 steps. The capacity test above
    // guards the modulo.
    removalCursor = (removalCursor + 1) % pool->GetCapacity();
    if (auto* v = static_cast<CVehicle*>(pool->GetAt(removalCursor))) CheckRemoval(v);
  }
  RemoveFarthestWhenPoolFull();
}

// Runs the checks first and makes the driver and vehicle last, so the refusals down to the search
// for nearby entities leave nothing to undo. True means a vehicle with its driver is in the world.
bool CAmbientVehicles::TrySpawnVehicle() {
  if (!svc::AI().TrafficDriversAllowed()) return false;
  const CVector centre = PlayerPosition();
  if (VehiclePoolCountFree() <= 0) return false;
  if (!WantsMoreVehiclesAt(centre)) return false;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // While the cooldown runs, the police set at index 2 is left out; the bike cop has a cooldown of
  // its own and is excluded by model.
  const int32_t excludedSet = now <= policeCarCooldownEnd ? 2 : kNoSet;
  const int32_t bikeCop = ModelIndex("bikecop");
  const int32_t excludedModel = now <= bikeCopCooldownEnd ? bikeCop : -1;
  const int32_t set = ChooseTrafficSet(2, excludedSet);
  if (set < 0) return false;
  int32_t faction = kFactionTownperson;
  const int32_t candidate = sets[set].ChooseModel(bikeCop, excludedModel);
  const int32_t model = svc::AI().RequestTrafficVehicleModel(candidate);
  if ((IsModel(model, "policecar") && now > policeCarCooldownEnd) ||
      (model >= 0 && model == bikeCop && now > bikeCopCooldownEnd)) {
    const CPed* pursued = svc::Gameplay().PursuedPed();
    // No new police vehicle joins the traffic while the player is the one pursued.
    if (pursued && pursued->facts.Faction == kFactionPlayer) return false;
    faction = kFactionCop;
  }
  if (model < 0 || IsModel(model, "custombike")) return false;

  CVector view(0.0f, 1.0f, 0.0f);
  float vx = 0.0f, vy = 0.0f;
  if (svc::Camera().ViewDirection(vx, vy)) view = CVector(vx, vy, 0.0f);
  int32_t A = -1, B = -1;
  CVector P;
  float t = 0.0f;
  if (!svc::AI().FindTrafficSpawnPoint(centre, view, 65.0f, 0.5f, A, B, P, t)) return false;
  RoadNodeFacts a, b;
  if (!svc::AI().RoadNodeRecord(A, a) || !svc::AI().RoadNodeRecord(B, b)) return false;
  // The lower of the two densities decides, so a zero at either end of the road rules it out.
  if (std::min(a.density, b.density) == 0) return false;
  if (!CColStore::IsCollisionLoadedAt(P)) return false;
  if (CWorld::IsOverUnderwaterGeometry(P)) return false;
  bool found = false;
  // The search starts 2 units above the point, so a road point slightly under the surface still
  // finds its ground.
  const float ground = CWorld::GetGroundHeightBelow(P.x, P.y, P.z + 2.0f, &found,
                                                    kWorldListBuildings | kWorldListObjects);
  if (!found) return false;
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  const CColModel* col = info ? info->colModel : nullptr;
  // Lifts the origin so that the model's lowest point rests on the ground: ground at 10 and a
  // boundingMin.z of -0.6 give 10.6.
  P.z = ground - (col ? col->boundingMin.z : 0.0f);
  const float cruise =
      cruiseSpeedOverride > 0.001f ? cruiseSpeedOverride : RandomFloatInRange(7.0f, 8.5f);
  const float radius = col ? col->boundingSphere.radius : 0.0f;
  CEntity* near[16];
  int32_t n = 0;
  // The room needed grows with size and speed: a radius of 3 and a cruise speed of 8 ask for 14
  // units clear of vehicles and peds.
  CWorld::FindEntitiesInRange(P, 2.0f * radius + cruise, true, &n, 16, near,
                              kWorldListVehicles | kWorldListPeds);
  if (n > 0) return false;

  const CVehicleModelInfo* vinfo = VehicleInfo(model);
  const bool bike = vinfo && vinfo->vehicleClass == kVehicleKindBike;
  CPed* driver = nullptr;
  CVehicle* v = nullptr;
  if (!bike) {
    int32_t driverModel = -1;
    if (faction != kFactionCop) {
      const bool town = IsModel(model, "taxicab") || IsModel(model, "Foreign") ||
                        IsModel(model, "cargreen") || IsModel(model, "70wagon") ||
                        IsModel(model, "domestic");
      driverModel = svc::AI().ChooseDriverModel(faction, town ? 2 : 1);
      if (driverModel < 0) return false;
    }
    driver = svc::AI().CreateTrafficDriver(faction, driverModel);
    if (!driver) return false;
    // Made unplaced: it stands where its vehicle will, should it be left on foot.
    if (driver->IsInSectors()) driver->Teleport(P.x, P.y, P.z);
    // This model leaves its driver on foot.
    if (model == 273) return false;
    v = new CAutomobile(model, kCreatedByAmbient);
  } else {
    driver = svc::AI().CreateBikeRider(P, model);
    if (!driver) return false;
    v = new CBike(model, kCreatedByAmbient);
  }
  if (!v) return false;
  CWorld::Add(v);
  if (CModelInfo::IsVehicleModel(model))
    static_cast<CVehicleModelInfo*>(CModelInfo::GetModelInfo(model))
        ->ChooseVehicleColour(&v->primaryColour, &v->secondaryColour);
  CRoadDriver& ap = v->autopilot;
  ap.prevNode = 0;
  ap.currentNode = A;
  ap.nextNode = B;
  ap.currentLane = ap.nextLane = 0;
  // Cut to a whole number and held to what an int8_t can take: 8.3 becomes 8, an override of 200
  // becomes 127. The current speed starts from this rounded value.
  ap.cruiseSpeed = static_cast<int8_t>(std::clamp(std::trunc(cruise), 0.0f, 127.0f));
  ap.speed = static_cast<float>(ap.cruiseSpeed);
  ap.order = kOrderCruise;
  ap.manoeuvre = 0;
  // One driver in four, on average, gets manner 5; the others get 0.
  ap.drivingManner = (plat::CRand() & 3) == 0 ? 5 : 0;
  ap.SetLinksFromNodes(v);
  ap.PlaceOnLink(v, t, P.z, true);
  if (bike) v->PlaceAt(P.x, P.y, P.z, AngleOfXY(b.x - a.x, b.y - a.y) - 1.5707964f);
  // CheckRemoval deletes a vehicle whose alpha is 0, so a new one has to start above that.
  v->SetAlpha(1);
  v->SetDriver(driver);
  // A townsperson of the population stands in the world till now: it is taken into the seat.
  if (driver->IsInSectors())
    driver->WarpIntoSeat(v, 0);
  else
    driver->SetVehicle(v, 0);
  v->SetStatus(bike ? kStatusAISteered : kStatusAIRoads);
  // Game time is in milliseconds, so the next one has to wait 20 seconds: made at 50000, the set
  // stays excluded up to and including 70000.
  if (IsModel(model, "policecar")) policeCarCooldownEnd = now + 20000;
  if (model >= 0 && model == bikeCop) bikeCopCooldownEnd = now + 20000;
  ++created;
  return true;
}

void CAmbientVehicles::CheckRemoval(CVehicle* v) {
  if (!v) return;
  // Comes before the IsRemovable test, so a vehicle at alpha 0 goes even when it would otherwise
  // be kept.
  if (v->GetModelAlpha() == 0) {
    DeleteVehicle(v);
    return;
  }
  if (!v->IsRemovable()) return;
  CPed* driver = v->GetDriver();
  if (driver && !driver->IsInThisVehicle(v) && svc::AI().IsDriverEngaged(driver)) return;
  // The distance the vehicle must pass before it may go: 95 as a rule, about 21.7 for a riderless
  // bike that was not parked, and 32.5 for an unseen car or bike with a driver when too many cars
  // are stalled.
  float distance = 95.0f;
  if (!driver) {
    if (v->vehicleKind == kVehicleKindBike)
      distance = v->createdBy == kCreatedByParked ? 95.0f : 21.666668f;
  } else if (CountStalledVehicles() >=
                 static_cast<uint32_t>(std::max(0, GetTrafficTuning().stalledLimit)) &&
             !(v->physFlagsB & kPhysBResting) && !v->IsVisibleInCamera()) {
    distance = 32.5f;
  }
  CEntity* pv = FindPlayerVehicle();
  const CVector from = pv ? pv->GetPosition() : PlayerPosition();
  // Inside the distance the mark is cleared; beyond it a vehicle in view is just marked, and one
  // out of view is deleted at once. After DeleteVehicle v must not be touched.
  if (FlatDistanceSqr(from, v->GetPosition()) <= distance * distance) {
    v->removeWhenUnseen = 0;
  } else if (v->IsVisibleInCamera()) {
    v->removeWhenUnseen = 1;
  } else {
    DeleteVehicle(v);
  }
}

void CAmbientVehicles::RemoveFarthestWhenPoolFull() {
  // Runs on one frame in eight (3, 11, 19 and so on), and only with no slot free.
  if ((CFrameTimer::m_frameCounter & 7) != 3 || VehiclePoolCountFree() > 0) return;
  CPool* pool = CPools::GetVehiclePool();
  CVector camera;
  if (!pool || !svc::Camera().Position(camera)) return;
  CVehicle* farthest = nullptr;
  float best = -1.0f;
  for (int32_t i = pool->GetCapacity() - 1; i >= 0; --i) {
    auto* v = static_cast<CVehicle*>(pool->GetAt(i));
    // There is no minimum distance here: with the pool full, the farthest removable vehicle out of
    // view goes, however near it is.
    if (!v || v->IsVisibleInCamera() || !v->IsRemovable()) continue;
    const float d = FlatDistanceSqr(camera, v->GetPosition());
    if (d > best) {
      best = d;
      farthest = v;
    }
  }
  if (farthest) DeleteVehicle(farthest);
}

// The manager goes first, so the hooks count nothing during the rest. The pool reset destroys the
// trigger groups, so a trigger still pointing at one must not be read by UpdateCurrentNumbers
// afterwards.
void ResetTrafficState() {
  CAmbientVehicles::Shutdown();
  ResetRoadLinksPassed();
  ResetVehicleWarnings();
  ResetAreaAmbientVehiclePool();
  for (CVehicleGenerator& g : CVehicleGeneratorList::s_generators) {
    g.lastVehicle = nullptr;
    g = CVehicleGenerator();
  }
  CVehicleGeneratorList::s_count = 0;
  CVehicleGeneratorList::s_phase = 0;
  CVehicleGeneratorList::s_forcedCounter = 0;
  CVehicleGeneratorList::s_bikesEnabled = 0;
  CVehicleGeneratorList::s_fallbackModel = -1;
  CGarageManager::s_count = 0;
  for (CGarageBox& g : CGarageManager::s_garages) {
    g.door = nullptr;
    g = CGarageBox();
  }
  for (GarageStoredVehicle& v : CGarageManager::s_stored) {
    v.vehicle = nullptr;
    v.model = -1;
  }
}

// Continues the caller's hash with FNV-1a steps, one byte at a time from the lowest: 0x0102 goes
// in as 02, 01, 00, 00, the same on any byte order. The order of the mix calls is part of the
// result, so moving one changes the hash. Without a manager its fields add nothing.
uint64_t HashTrafficState(uint64_t h) {
  auto mix = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xff;
      h *= 1099511628211ull;
    }
  };
  if (const CAmbientVehicles* m = g_manager) {
    mix(static_cast<uint32_t>(m->ambientCount));
    mix(static_cast<uint32_t>(m->spawnDelay));
    mix(static_cast<uint32_t>(m->created));
    mix(m->policeCarCooldownEnd);
    mix(static_cast<uint32_t>(m->removalCursor));
    for (const CTrafficSet& set : m->sets) mix(static_cast<uint32_t>(set.useTotal));
  }
  h = CVehicleGeneratorList::HashState(h);
  return CGarageManager::HashState(h);
}
