/*
 * Runs each garage as a door state machine and moves the player's stored vehicles between live
 * entities and bare model numbers. CGarageManager::Update steps the garages in use: a closed one
 * asks ShouldOpen, builds the missing vehicles and then opens; an open one asks ShouldClose; and
 * the end of closing deletes the vehicles standing inside. The garages share one s_stored list, so
 * a vehicle put away in one can come out of another. Because a stored vehicle is just its model,
 * the save block holds no more than the models.
 */
#include "vehicles/garage_manager.h"

#include <algorithm>
#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/pool.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "peds/player_vehicle.h"
#include "platform/log.h"
#include "services/ai_service.h"
#include "services/gameplay_service.h"
#include "story/save/save_block.h"
#include "vehicles/automobile.h"
#include "vehicles/bike.h"
#include "vehicles/vehicle.h"
#include "world/collision/col_model.h"
#include "world/entities/door.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/safe_ref.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/streaming/streaming.h"

uint8_t CGarageManager::s_count = 0;
CGarageBox CGarageManager::s_garages[kGarageCapacity];
// An entry is empty with a negative model, in storage with a model and no vehicle, and out with
// both set.
GarageStoredVehicle CGarageManager::s_stored[kGarageStoredCount];

namespace {

constexpr int32_t kGarageOpenedStat = 52;
constexpr uint32_t kSaveVersion = 1;

// Least significant byte first whatever the machine's own order, so 40 is written as the bytes 40,
// 0, 0, 0. GetU32 reads the same order back.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

CPed* PlayerPed() { return FindPlayerPed(); }

// Walks the pool from its last slot to its first, skipping empty ones. Some callbacks delete the
// vehicle they are given, so nothing here may use v after f returns.
template <typename F>
void ForEachVehicleDown(F f) {
  CPool* pool = CPools::GetVehiclePool();
  if (!pool) return;
  for (int32_t i = pool->GetCapacity() - 1; i >= 0; --i)
    if (auto* v = static_cast<CVehicle*>(pool->GetAt(i))) f(v);
}

// The vehicle leaves the world before it is freed, so the world is not asked to remove a dead
// entity. The entry in s_stored is not edited here; callers settle its model or reference first.
void DestroyVehicle(CEntity* v) {
  CWorld::Remove(v);
  delete static_cast<CVehicle*>(v);
}

// Each sphere of the entity's collision model, its centre in the world.
template <typename F>
bool AllSpheres(const CEntity* e, F f) {
  const CColModel* col = e->GetColModel();
  // With no collision data no sphere can fail, so the answer is true: IsEntityFullyInside then
  // rests on the position alone, and IsEntityTouching answers false.
  if (!col || !col->data) return true;
  for (int32_t i = 0; i < col->data->numSpheres; ++i) {
    const CColSphere& s = col->data->spheres[i];
    const CVector c = TransformPoint(e->GetMatrix(), s.centre);
    if (!f(c, s.radius)) return false;
  }
  return true;
}

}  // namespace

// --- Stored vehicles
// ------------------------------------------------------------------------------

bool GarageStoredVehicle::Create(const CVector& spot, float heading) {
  // An empty entry has nothing to build. CreateStoredVehicles has checked that the model is loaded
  // before it gets here.
  if (model < 0) return false;
  const bool bike = CModelInfo::IsBikeModel(model);
  CVehicle* v = bike ? static_cast<CVehicle*>(new CBike(model, kCreatedByGarage))
                     : static_cast<CVehicle*>(new CAutomobile(model, kCreatedByGarage));
  if (!v) return false;
  v->PlaceAt(spot.x, spot.y, spot.z, heading);
  CWorld::Add(v);
  if (bike) static_cast<CBike*>(v)->bikeFlags |= kBikeOnStand;
  v->SetStatus(kStatusAbandoned);
  v->doorLockState = 1;
  v->AddRadarBlip();
  SetEntitySafeReference(&v->owner, PlayerPed());
  if (model == CModelInfo::GetModelIndexByName("racer")) v->primaryColour = v->secondaryColour = 3;
  if (model == CModelInfo::GetModelIndexByName("Scooter"))
    v->primaryColour = v->secondaryColour = 99;
  // From here InStorage is false, so the entry is not built a second time while its vehicle
  // exists.
  SetEntitySafeReference(&vehicle, v);
  return true;
}

// --- Geometry -----------------------------------------------------------------------------------

bool CGarageBox::IsPointInside(const CVector& p) const { return IsPointInsideGrown(p, 0.0f); }

// Points on a face count as inside. A negative margin shrinks the box: with m at -2, a box 3 wide
// has no point left that passes.
bool CGarageBox::IsPointInsideGrown(const CVector& p, float m) const {
  return boxMin.x - m <= p.x && p.x <= boxMax.x + m && boxMin.y - m <= p.y && p.y <= boxMax.y + m &&
         boxMin.z - m <= p.z && p.z <= boxMax.z + m;
}

// Horizontal distance only, squared; 0 anywhere above, below or inside the box. For a box from 0
// to 10 on both axes, a position of (13, 14) gives 3 * 3 + 4 * 4 = 25. A null entity counts as
// very far away.
float CGarageBox::GetSqDistanceOutside(const CEntity* e) const {
  if (!e) return 1.0e12f;
  const CVector p = e->GetPosition();
  auto out = [](float v, float lo, float hi) { return v < lo ? v - lo : (v > hi ? v - hi : 0.0f); };
  const float dx = out(p.x, boxMin.x, boxMax.x), dy = out(p.y, boxMin.y, boxMax.y);
  return dx * dx + dy * dy;
}

// Each sphere may stick out of the box by at most the margin. With margin 1 and radius 0.4 the
// centre may lie 0.6 beyond a face, which puts the sphere's edge 1 beyond it.
bool CGarageBox::IsEntityFullyInside(const CEntity* e, float margin) const {
  if (!e || !IsPointInsideGrown(e->GetPosition(), margin)) return false;
  return AllSpheres(e,
                    [&](const CVector& c, float r) { return IsPointInsideGrown(c, margin - r); });
}

bool CGarageBox::IsEntityTouching(const CEntity* e) const {
  // Cheap rejection by the bounding radius before any sphere is transformed.
  if (!e || !IsPointInsideGrown(e->GetPosition(), e->GetBoundRadius())) return false;
  // True as soon as one sphere touches: the walk stops on the first that does.
  return !AllSpheres(e, [&](const CVector& c, float r) { return !IsPointInsideGrown(c, r); });
}

// Partly inside means that some sphere touches the box and some sphere is not wholly within it.
// The pool walk cannot be cut short, so once one is found the rest are skipped by the test on any.
bool CGarageBox::IsAnyVehiclePartlyInside() const {
  bool any = false;
  ForEachVehicleDown([&](CVehicle* v) {
    if (any || !IsEntityTouching(v)) return;
    any = !AllSpheres(v, [&](const CVector& c, float r) { return IsPointInsideGrown(c, -r); });
  });
  return any;
}

// --- The door -----------------------------------------------------------------------------------

void CGarageBox::FindDoor() {
  SetEntitySafeReference(&door, nullptr);
  const int32_t model = CModelInfo::GetModelIndexByName("BikeGar");
  if (model < 0) return;
  // The height is left at 0 because the filter below compares x and y with this centre and leaves
  // z to the box test.
  const CVector centre((boxMin.x + boxMax.x) * 0.5f, (boxMin.y + boxMax.y) * 0.5f, 0.0f);
  CEntity* found[32];
  int32_t n = 0;
  // The square round the box's centre: objects first, then dummies.
  for (uint32_t list :
       {static_cast<uint32_t>(kWorldListObjects), static_cast<uint32_t>(kWorldListDummies)}) {
    // The reach of 141.5 is just over 100 times the square root of 2, enough to cover the corners
    // of the 200 by 200 square tested below.
    CWorld::CollectEntitiesOfModel(model, centre, 141.5f, &n, 32, found, list);
    for (int32_t i = 0; i < std::min(n, 32) && !door; ++i) {
      CEntity* e = found[i];
      const CVector p = e->GetPosition();
      if (p.x < centre.x - 100.0f || p.x > centre.x + 100.0f || p.y < centre.y - 100.0f ||
          p.y > centre.y + 100.0f || !IsPointInsideGrown(p, 2.0f))
        continue;
      SetEntitySafeReference(&door, e);
      // An animated object starts shut for everyone: closed to path finding, locked, and locked to
      // peds. OpenDoor and CloseDoor later switch the path finding part.
      if (list == kWorldListObjects && e->IsPropAnim()) {
        auto* prop = static_cast<CPropAnim*>(e);
        svc::AI().SetPathable(prop, false);
        prop->SetLocked(true);
        prop->SetPropFlag(kPropLockedToPeds, 1);
      }
    }
    if (door) break;
  }
}

void CGarageBox::OpenDoor() {
  // Closing is accepted as well, so a door on its way down can turn round. The timer is left alone
  // and climbs again from the value it had reached.
  if (state != kGarageClosed && state != kGarageClosing) return;
  if (!door || !door->IsPropAnim()) return;
  state = kGarageOpening;
  auto* prop = static_cast<CPropAnim*>(door);
  svc::AI().SetPathable(prop, true);
  PropAnimDoors::OpenDoor(prop, 0, nullptr, false);
  svc::Gameplay().IncrementStat(kGarageOpenedStat, 1.0f);
}

void CGarageBox::CloseDoor() {
  // Unlike OpenDoor, the state changes even when there is no animated door, so the garage can
  // still run its timer down to closed.
  if (state != kGarageOpen && state != kGarageOpening) return;
  state = kGarageClosing;
  if (door && door->IsPropAnim()) {
    auto* prop = static_cast<CPropAnim*>(door);
    svc::AI().SetPathable(prop, false);
    PropAnimDoors::CloseDoor(prop, nullptr);
  }
}

// --- Decisions ----------------------------------------------------------------------------------

bool CGarageBox::IsPlayerOutside() const {
  CPed* player = PlayerPed();
  // Only being fully inside, give or take 1 unit, counts as in; a player standing across the
  // threshold is outside. With no player and no vehicle the answer is true.
  if (IsEntityFullyInside(FindPlayerVehicle(), 1.0f)) return false;
  if (player && IsEntityFullyInside(player, 1.0f)) return false;
  // The door waits for the player's ally too.
  if (CPed* ally = player ? svc::AI().AllyFollower(player) : nullptr;
      ally && IsEntityFullyInside(ally, 1.0f))
    return false;
  return true;
}

bool CGarageBox::ShouldOpen() const {
  const float d = GetSqDistanceOutside(PlayerPed());
  CEntity* pv = FindPlayerVehicle();
  const bool anyInStorage = !CGarageManager::AllStoredVehiclesOut();
  // On foot the player must be within 3 units (9 squared), and there must be something to bring
  // out: an entry in storage, or a vehicle left somewhere off camera that can be fetched back.
  if ((anyInStorage || CGarageManager::AnyStoredVehicleOutOfView()) && !pv && d <= 9.0f)
    return true;
  // In a vehicle the door opens from 8 units away, and only for one of the stored vehicles.
  return pv && CGarageManager::IsStoredVehicle(pv) && d <= 64.0f;
}

bool CGarageBox::ShouldClose() const {
  if (!IsPlayerOutside()) return false;
  const float d = GetSqDistanceOutside(PlayerPed());
  // Beyond 12 units the door closes even with a vehicle across the doorway; Update deletes or
  // keeps that vehicle by its position. Nearer than that, such a vehicle holds the door open.
  if (d > 144.0f) return true;
  if (IsAnyVehiclePartlyInside()) return false;
  CEntity* pv = FindPlayerVehicle();
  // At 4 units d is 16: a player on foot lets the door close, one in a stored vehicle keeps it
  // open until 8 units, and one in any other vehicle lets it close at once.
  return d > 64.0f || (!pv && d > 9.0f) || (pv && !CGarageManager::IsStoredVehicle(pv));
}

bool CGarageBox::CreateStoredVehicles() {
  bool allLoaded = true;
  for (const GarageStoredVehicle& s : CGarageManager::s_stored) {
    if (!s.InStorage()) continue;
    // Asked for on each try and for each stored entry, even after one proves not loaded, so the
    // models stream in together.
    CStreaming::RequestModel(s.model, 4);
    allLoaded = allLoaded && CStreaming::HasModelLoaded(s.model);
  }
  // Nothing is built until all the models are in. The garage stays closed meanwhile, and Update
  // tries again on its next call.
  if (!allLoaded) return false;
  for (int32_t i = 0; i < kGarageStoredCount; ++i) {
    GarageStoredVehicle& s = CGarageManager::s_stored[i];
    // Entry i belongs to spot i. In a garage with one spot the second entry stays in storage.
    if (s.InStorage() && i < spotCount) s.Create(spots[i], spotHeadings[i]);
  }
  return true;
}

void CGarageBox::RemoveVehiclesPartlyInside() {
  ForEachVehicleDown([&](CVehicle* v) {
    // Touching the box with its position outside means deletion; a vehicle whose position is
    // inside is left for StoreVehiclesInside once the door is shut.
    if (IsEntityTouching(v) && !IsPointInside(v->GetPosition())) DestroyVehicle(v);
  });
}

void CGarageBox::StoreVehiclesInside() {
  ForEachVehicleDown([&](CVehicle* v) {
    if (!IsPointInside(v->GetPosition())) return;
    // The model is copied while the entity still exists. A vehicle that no entry refers to is
    // deleted without a record.
    for (GarageStoredVehicle& s : CGarageManager::s_stored)
      if (s.vehicle == v) s.model = v->modelIndex;
    DestroyVehicle(v);
  });
}

void CGarageBox::Update() {
  // The timer moves a tenth of the time step per update, so with a step of 1 the 6.0 of
  // kGarageDoorOpenTime takes about 60 updates.
  const float r = 0.1f * CFrameTimer::m_timeStep;
  if (!door) FindDoor();
  // A deactivated garage shuts without asking ShouldClose and never opens. Its vehicles are not
  // put away on this path.
  if (deactivated) {
    if (state == kGarageOpen || state == kGarageOpening) {
      CloseDoor();
    } else if (state == kGarageClosing) {
      doorTimer -= r;
      if (doorTimer <= 0.0f) {
        doorTimer = 0.0f;
        state = kGarageClosed;
      }
    }
    return;
  }
  if (!door) return;
  switch (state) {
    case kGarageClosed:
      if (ShouldOpen()) {
        // Vehicles off camera are deleted first, which returns their entries to storage, so the
        // next call rebuilds them at the spots. The door opens only after they exist.
        CGarageManager::RemoveStoredVehiclesOutOfView();
        if (CreateStoredVehicles()) OpenDoor();
      }
      break;
    case kGarageOpen:
      if (ShouldClose()) {
        RemoveVehiclesPartlyInside();
        CloseDoor();
      }
      break;
    case kGarageClosing:
      doorTimer -= r;
      // Checked before the timer, since a door that finished closing would delete the vehicle of a
      // player fully inside.
      if (!IsPlayerOutside()) {
        OpenDoor();
      } else if (doorTimer <= 0.0f) {
        doorTimer = 0.0f;
        state = kGarageClosed;
        StoreVehiclesInside();
      }
      break;
    case kGarageOpening:
      doorTimer += r;
      if (doorTimer >= kGarageDoorOpenTime) {
        doorTimer = kGarageDoorOpenTime;
        state = kGarageOpen;
      }
      break;
    default:
      break;
  }
}

// --- The manager
// ----------------------------------------------------------------------------------

int32_t CGarageManager::Add(const CVector& boxMin, const CVector& boxMax, const CVector* spots,
                            const float* headings, int32_t spotCount) {
  if (s_count >= kGarageCapacity) {
    plat::Log("garages: all %d garages are in use; the garage is not added", kGarageCapacity);
    return -1;
  }
  CGarageBox& g = s_garages[s_count];
  g.boxMin = boxMin;
  g.boxMax = boxMax;
  g.spotCount = std::clamp(spotCount, 0, kGarageSpots);
  for (int32_t i = 0; i < g.spotCount; ++i) {
    // A missing list gives a default position or a heading of 0 rather than a read through null.
    g.spots[i] = spots ? spots[i] : CVector();
    g.spotHeadings[i] = headings ? headings[i] : 0.0f;
  }
  g.state = kGarageClosed;
  g.deactivated = 0;
  return s_count++;
}

// Lets go of the vehicles without deleting them, unlike SetStoredVehicle; they stay in the world
// as ordinary ones.
void CGarageManager::Reset() {
  s_count = 0;
  for (GarageStoredVehicle& s : s_stored) {
    SetEntitySafeReference(&s.vehicle, nullptr);
    s.model = -1;
  }
}

void CGarageManager::SetAllDeactivated(bool on) {
  // Covers the unused slots too, but Add clears the flag when it hands one out.
  for (CGarageBox& g : s_garages) g.deactivated = on ? 1 : 0;
}

void CGarageManager::SetStoredVehicle(int32_t entry, int32_t model) {
  if (entry < 0 || entry >= kGarageStoredCount) return;
  GarageStoredVehicle& s = s_stored[entry];
  if (CEntity* v = s.vehicle) {
    // The reference is dropped before the vehicle is destroyed, so the entry does not point at it
    // during the delete. A model of -1 then leaves the entry empty.
    SetEntitySafeReference(&s.vehicle, nullptr);
    DestroyVehicle(v);
  }
  s.model = model;
}

int32_t CGarageManager::GetStoredModel(int32_t entry) {
  return entry >= 0 && entry < kGarageStoredCount ? s_stored[entry].model : -1;
}

bool CGarageManager::IsStoredVehicle(const CEntity* vehicle) {
  // Empty and stored entries hold null, so without this test a null argument would match them.
  if (!vehicle) return false;
  for (const GarageStoredVehicle& s : s_stored)
    if (s.vehicle == vehicle) return true;
  return false;
}

bool CGarageManager::AllStoredVehiclesOut() {
  for (const GarageStoredVehicle& s : s_stored)
    if (s.InStorage()) return false;
  return true;
}

bool CGarageManager::AnyStoredVehicleOutOfView() {
  for (const GarageStoredVehicle& s : s_stored)
    if (s.vehicle && !s.vehicle->IsVisibleInCamera()) return true;
  return false;
}

void CGarageManager::RemoveStoredVehiclesOutOfView() {
  for (GarageStoredVehicle& s : s_stored) {
    CEntity* v = s.vehicle;
    if (!v || v->IsVisibleInCamera()) continue;
    // The model stays, so the entry is in storage again and CreateStoredVehicles can build it
    // afresh.
    SetEntitySafeReference(&s.vehicle, nullptr);
    DestroyVehicle(v);
  }
}

void CGarageManager::Update() {
  for (int32_t i = 0; i < s_count; ++i) s_garages[i].Update();
}

// Fills bytes 0 to 23. ReadSaveData tests the four words from 24 to 39 for zero, so the caller
// must hand in a section where they are already zero. An empty entry's -1 goes out as 0xFFFFFFFF
// and casts back to -1.
void CGarageManager::WriteSaveData(uint8_t* section) {
  if (!section) return;
  PutU32(section + 0, kSaveVersion);
  PutU32(section + 4, kGarageSaveSize);
  PutU32(section + 8, kGarageStoredCount);
  PutU32(section + 12, static_cast<uint32_t>(s_stored[0].model));
  PutU32(section + 16, static_cast<uint32_t>(s_stored[1].model));
  PutU32(section + 20, kGarageStoredCount);
}

bool CGarageManager::ReadSaveData(const uint8_t* section) {
  if (!section) return false;
  if (!CheckSaveValue(GetU32(section), kSaveVersion) ||
      !CheckSaveValue(GetU32(section + 4), kGarageSaveSize) ||
      !CheckSaveValue(GetU32(section + 8), kGarageStoredCount)) {
    plat::Log("GarageSaveData: version, size or count is wrong; nothing restored");
    return false;
  }
  if (!CheckSaveZeroWords("GarageSaveData", section + 24, 4)) return false;
  // The count is capped so that a larger one in the section cannot write past s_stored.
  const uint32_t n = std::min<uint32_t>(GetU32(section + 20), kGarageStoredCount);
  for (uint32_t i = 0; i < n; ++i)
    s_stored[i].model = static_cast<int32_t>(GetU32(section + 12 + 4 * i));
  return true;
}

// FNV-1a steps over each value's four bytes, low byte first, carrying on from the h passed in.
uint64_t CGarageManager::HashState(uint64_t h) {
  auto mix = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xff;
      h *= 1099511628211ull;
    }
  };
  mix(s_count);
  for (int32_t i = 0; i < s_count; ++i) {
    mix(static_cast<uint32_t>(s_garages[i].state));
    // Kept to thousandths: a timer of 1.5 is mixed as 1500.
    mix(static_cast<uint32_t>(s_garages[i].doorTimer * 1000.0f));
  }
  for (const GarageStoredVehicle& s : s_stored) {
    mix(static_cast<uint32_t>(s.model));
    // Only whether a vehicle exists is mixed, as its address would differ from run to run.
    mix(s.vehicle ? 1u : 0u);
  }
  return h;
}
