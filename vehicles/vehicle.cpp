/*
 * Holds what a vehicle needs however it is driven: its pool slot, creation and teardown, type
 * queries, fading, freezing, rider attachment and spring impulses. The pool slot also selects a
 * lasting animation instance, which the next vehicle in that slot takes over. Construction ends in
 * ResetState, while destruction first reports the loss of the model and then cuts the links from
 * radar, peds and other entities before releasing the render object. Model and creator changes go
 * through SetModelIndex and SetCreatedBy, which keep the ambient vehicle bookkeeping in step.
 * HashState folds the live vehicles into one value for comparing runs.
 */
#include "vehicles/vehicle.h"
#include "vehicles/ambient_vehicles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/pool.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "anim/am_renobj.h"
#include "app/core/user_input.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_radar.h"
#include "peds/player_ped.h"
#include "render/objects/rw_objects.h"
#include "render/point_lights.h"
#include "services/ai_service.h"
#include "services/gameplay_service.h"
#include "services/minigame_service.h"
#include "world/entities/pools.h"
#include "world/pool_layout.h"
#include "world/entities/world.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/vehicle_model_info.h"
#include "world/queries/col_store.h"

namespace {

// Zero means that no id has been drawn yet; TypeId fetches one on first use.
int32_t g_vehicleTypeId = 0;

const char* const kVehicleClassNames[] = {"CAR", "BIKE", "POLICECAR"};

// A name that resolved to no model is -1. Without the first test, a vehicle that has no model yet
// would match every such name.
bool ModelIs(int32_t model, int32_t named) { return named != -1 && model == named; }

}  // namespace

// --- Identity ----------------------------------------------------------------------------------

int32_t CVehicle::TypeId() {
  if (!g_vehicleTypeId) g_vehicleTypeId = NextEntityTypeId();
  return g_vehicleTypeId;
}

bool CVehicle::IsA(int32_t typeId) const { return typeId == TypeId(); }

int32_t VehicleClassFromFlags(uint32_t flags) {
  // Bits 16 to 18 carry the class, and at most one may be set. A mixture such as 0x30000 gives 0.
  switch (flags & 0x70000) {
    case 0x00000:
      return 1;
    case 0x10000:
      return 2;
    case 0x20000:
      return 3;
    case 0x40000:
      return 4;
    default:
      return 0;
  }
}

int32_t CVehicle::GetVehicleClass() const {
  // Without handling data the class is 0, which GetVehicleType also turns into 0.
  return handling ? VehicleClassFromFlags(handling->flags) : 0;
}

bool CVehicle::HasSiren() const {
  return ModelIs(modelIndex, MI_bikecop) || ModelIs(modelIndex, MI_policecar);
}

// The handling class picks which model names are tested, and a matching name overrides the class's
// plain value. A class 1 vehicle is 6 if it is MI_Mower and 1 if no name matches.
int32_t CVehicle::GetVehicleType() const {
  const int32_t cls = GetVehicleClass();
  const int32_t m = modelIndex;
  auto smallNames = [m]() -> int32_t {
    if (ModelIs(m, MI_Mower)) return 6;
    if (ModelIs(m, MI_GoCart)) return 7;
    if (ModelIs(m, MI_Arc_1) || ModelIs(m, MI_Arc_2) || ModelIs(m, MI_Arc_3)) return 10;
    return -1;
  };
  // Class 4 passes false because it tests MI_bikecop itself, ahead of the small names.
  auto bikeNames = [m](bool withBikecop) -> int32_t {
    if (withBikecop && ModelIs(m, MI_bikecop)) return 3;
    if (ModelIs(m, MI_Scooter)) return 8;
    if (ModelIs(m, MI_custombike)) return 11;
    if (ModelIs(m, MI_banbike)) return 12;
    if (ModelIs(m, MI_mtnbike)) return 13;
    if (ModelIs(m, MI_oladbike) || ModelIs(m, MI_aquabike)) return 14;
    if (ModelIs(m, MI_racer)) return 9;
    return -1;
  };
  switch (cls) {
    case 1: {
      const int32_t t = smallNames();
      return t >= 0 ? t : 1;
    }
    case 2: {
      const int32_t t = bikeNames(true);
      return t >= 0 ? t : 2;
    }
    case 3:
      return ModelIs(m, MI_Truck) || ModelIs(m, MI_policecar) ? 4 : 5;
    case 4: {
      // Class 4 tests every name: 3, then 6, 7, 10, then 8, 11, 12, 13, 14, 9.
      if (ModelIs(m, MI_bikecop)) return 3;
      int32_t t = smallNames();
      if (t < 0) t = bikeNames(false);
      return t >= 0 ? t : 0;
    }
    default:
      return 0;
  }
}

// Takes the vehicle out of the sectors and collision lists before its memory returns to the pool.
// The destructor repeats the sector check but does not call RemoveFromCollisionLists, so a plain
// delete skips that step.
void RemoveAndDeleteVehicle(CVehicle* v) {
  if (!v) return;
  if (v->IsInSectors()) CWorld::Remove(v);
  CWorld::RemoveFromCollisionLists(v);
  delete v;
}

CVehicleModelInfo* VehicleModelOf(int32_t index) {
  CBaseModelInfo* info = index >= 0 ? CModelInfo::GetModelInfo(index) : nullptr;
  // The kind is checked before the cast, so an index that belongs to another sort of model gives
  // null.
  return info && info->kind == kModelInfoVehicle ? static_cast<CVehicleModelInfo*>(info) : nullptr;
}

int32_t GetVehicleClassIndex(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < 3; ++i)
    if (std::strcmp(kVehicleClassNames[i], name) == 0) return i;
  return -1;
}

const char* GetVehicleClassName(int32_t index) {
  // The -1 that GetVehicleClassIndex returns for an unknown name ends up as "INVALID" here.
  return index >= 0 && index < 3 ? kVehicleClassNames[index] : "INVALID";
}

namespace {
// Radar blip kinds that follow a vehicle.
constexpr int32_t kBlipKindVehicleScript = 1;
constexpr int32_t kBlipKindVehicle = 12;
constexpr int32_t kVehiclePoolCapacity = GetPoolLayout(PoolId::Vehicle).capacity;
}  // namespace

// --- Pool --------------------------------------------------------------------------------------

void* CVehicle::operator new(size_t size) noexcept {
  // Being noexcept, a null return makes the new expression yield null without running the
  // constructor, so callers must check the result. That happens when the pool is absent, has no
  // slot to give, or the class is larger than a slot.
  CPool* pool = CPools::GetVehiclePool();
  if (!pool || size > static_cast<size_t>(pool->GetObjectSize())) return nullptr;
  return pool->New();
}

void CVehicle::operator delete(void* p) {
  if (!p) return;
  if (CPool* pool = CPools::GetVehiclePool()) pool->Delete(p);
}

// --- Life --------------------------------------------------------------------------------------

CVehicle::CVehicle(int32_t /*modelIndex*/, uint8_t createdByKind)
    : autopilot(CFrameTimer::m_gameTimeMs) {
  SetType(kEntityTypeVehicle);
  // The instance depends on the slot index, so it can be looked up only for an object that lives
  // in the vehicle pool.
  if (CPool* pool = CPools::GetVehiclePool()) animModel = AnimInstanceOfSlot(pool->GetIndex(this));
  // ResetState touches controlValues[1] but not this one, so the starting value is set here once.
  controlValues[0] = 0.5f;
  createdBy = createdByKind;
  ResetState();
}

CVehicle::~CVehicle() {
  // Done first, while modelIndex and createdBy still describe the vehicle that was counted. A
  // vehicle that never received a model was never reported.
  if (modelIndex >= 0) CAmbientVehicles::OnVehicleDestroyed(modelIndex, createdBy);
  if (IsInSectors()) CWorld::Remove(this);
  if (HUDRadar* radar = HUDManager::Get<HUDRadar>(kHudRadar)) {
    const PoolHandle handle = CPools::GetVehicleHandle(this);
    // Blips refer to the vehicle by pool handle, so they have to go while the slot still belongs
    // to it.
    if (handle >= 0)
      for (int32_t kind : {kBlipKindVehicleScript, kBlipKindVehicle})
        radar->RemoveBlipsForEntity(kind, handle);
  }
  // The occupants lose their vehicle with it.
  for (VehicleSeat& s : seats) {
    if (!s.present || !s.occupant) continue;
    CPed* ped = static_cast<CPed*>(s.occupant);
    ped->SetVehicle(nullptr);
    ped->seatIndex = -1;
    ped->seated = 0;
    ped->inVehicleFlag = 0;
  }
  // The target-vehicle link acts as a registered reference: no ped keeps it past the vehicle.
  if (CPool* peds = CPools::GetPedPool())
    for (int32_t i = 0; i < peds->GetSize(); ++i)
      if (auto* ped = static_cast<CPed*>(peds->GetAt(i)); ped && ped->targetVehicle == this)
        ped->targetVehicle = nullptr;
  SetEntitySafeReference(&collisionPartner, nullptr);
  SetEntitySafeReference(&owner, nullptr);
  SetEntitySafeReference(&autopilot.targetEntity, nullptr);
  SetEntitySafeReference(&autopilot.targetReference, nullptr);
  for (VehicleSeat& s : seats) s.ClearReferences();
  // The instance stays with the slot: the render object is let go while the vehicle is here.
  DeleteRwObject();
  // The instance is static and outlives the vehicle, so a leftover model pointer would reach the
  // slot's next owner. One flagged as registered keeps its model pointer.
  if (animModel && !(animModel->flags & kRenObjRegistered)) animModel->model = nullptr;
  animModel = nullptr;
}

AM_RenObj* CVehicle::AnimInstanceOfSlot(int32_t slot) {
  // Static storage keeps these addresses valid for the whole run, whatever happens to the
  // vehicles.
  static AM_RenObj instances[kVehiclePoolCapacity];
  return slot >= 0 && slot < kVehiclePoolCapacity ? &instances[slot] : nullptr;
}

// Returns a vehicle to a drivable default without touching its model, creator or seats. The flag
// masks keep some old bits, so this is a partial reset rather than a wipe.
void CVehicle::ResetState() {
  throttleScale = 1.0f;
  controlValues[1] = 0.0f;
  accelerationMultiplier = 1.0f;
  health = kVehicleFullHealth;
  gear = 1;
  trafficSpeeds[0] = trafficSpeeds[1] = 0.0f;
  SetType(kEntityTypeVehicle);
  randomSeed = 0;
  riderAttachment = 0;
  wreckTime = 0;
  // Keeps bits 0x14 and forces 0x42 on: 0xFF becomes 0x56 and 0 becomes 0x42.
  flags1 = static_cast<uint8_t>((flags1 & 0x14) | 0x42);
  flags2 = 0;
  // Setting kVehFlags3NoNISHiding means SetNISMode does nothing for this vehicle until the flag is
  // cleared elsewhere.
  flags3 = static_cast<uint8_t>((flags3 & ~0x2F) | kVehFlags3NoNISHiding);
  SetEntitySafeReference(&owner, nullptr);
  doorLockState = 1;
  autopilot.order = 0;
  autopilot.manoeuvre = 0;
  autopilot.flags = static_cast<uint8_t>(autopilot.flags & ~0x14);
  autopilot.curveStart = CFrameTimer::m_gameTimeMs;
  autopilot.arriveDistance = 20;
  damagedByPlayer = 0;
  firstUseCounted = 0;
  SetEntitySafeReference(&collisionPartner, nullptr);
  contactByte = 0;
  contactValues = CVector();
  contactByte2 = 0;
}

void CVehicle::SetupLighting() { CEntityLighting::SetUp(GetPosition()); }

void CVehicle::SetStatus(uint8_t status) {
  // Read before the base class overwrites it, because the abandoned case depends on who was
  // driving.
  const uint8_t old = GetStatus();
  if (status == kStatusAbandoned) {
    // Remembers on abandonment that the vehicle was driven freely. Coming from kStatusAIRoads
    // clears the mark, and any other earlier status leaves it as it was.
    if (old == kStatusPlayer || old == kStatusAISteered) flags3 |= kVehFlags3KeepAISteered;
    if (old == kStatusAIRoads) flags3 &= static_cast<uint8_t>(~kVehFlags3KeepAISteered);
  }
  if (status == kStatusAISteered) {
    const CPed* driver = GetOccupant(0);
    // An empty driver's seat passes false, the same as a driver who is not ambient.
    autopilot.ResetOrderFromDriver(driver && driver->createdBy == kCreatedByAmbient,
                                   CFrameTimer::m_gameTimeMs);
  }
  CEntity::SetStatus(status);
}

void CVehicle::SetModelIndex(int32_t index, bool create) {
  // The old model is signed off before the base call changes modelIndex, and the new one is
  // reported after it. Swapping these would charge both events to the same model.
  if (modelIndex >= 0) CAmbientVehicles::OnVehicleDestroyed(modelIndex, createdBy);
  CEntity::SetModelIndex(index, create);
  CAmbientVehicles::OnVehicleModelSet(modelIndex, createdBy);
  variations[0] = variations[1] = 255;
}

void CVehicle::SetCreatedBy(uint8_t kind) {
  const bool was = createdBy == kCreatedByAmbient || createdBy == kCreatedByParked;
  const bool is = kind == kCreatedByAmbient || kind == kCreatedByParked;
  createdBy = kind;
  // Moving between ambient and parked stays within one group, so nothing is reported. Without a
  // model there is nothing counted to move.
  if (was == is || modelIndex < 0) return;
  if (is)
    CAmbientVehicles::OnBecameAmbient(modelIndex);
  else
    CAmbientVehicles::OnLeftAmbient(modelIndex);
}

void CVehicle::FollowPath(int32_t path, bool begin, bool loop) {
  if (begin) {
    SetStatus(kStatusAIRoads);
    autopilot.SetSpeed(static_cast<float>(autopilot.cruiseSpeed));
    autopilot.manoeuvre = 0;
  } else {
    SetStatus(kStatusAISteered);
  }
  // Comes after SetStatus, because switching to kStatusAISteered resets the order from the driver
  // and would otherwise disturb the path just started.
  autopilot.StartPath(path, begin, loop);
}

// One mission ped in any seat is enough to keep the vehicle, whoever created it, and so is being
// the player's last vehicle.
bool CVehicle::IsRemovable() const {
  for (const VehicleSeat& s : seats)
    if (s.occupant && static_cast<const CPed*>(s.occupant)->createdBy == kCreatedByMission)
      return false;
  if (IsPlayersLastVehicle()) return false;
  return createdBy == kCreatedByAmbient || createdBy == kCreatedByParked;
}

void CVehicle::AddRadarBlip() {
  HUDRadar* radar = HUDManager::Get<HUDRadar>(kHudRadar);
  // A missing radar also gives -1, so the single test below covers both failures.
  const PoolHandle handle = radar ? CPools::GetVehicleHandle(this) : -1;
  if (handle < 0) return;
  // Colour bytes 0, 0, 0, 1; display 1; the sprite of size 16; short-ranged.
  radar->AddBlipForEntity(kBlipKindVehicle, handle, 0x01000000u, 1, 16, true);
}

bool CVehicle::IsPlayersLastVehicle() const {
  const CPed* player = FindPlayerPed();
  return player && player->lastVehicle.Get() == this;
}

void CVehicle::StopBeingPlayersLastVehicle() {
  if (CPed* player = FindPlayerPed(); player && player->lastVehicle.Get() == this)
    player->lastVehicle.Set(nullptr);
}

// --- Per-frame helpers -------------------------------------------------------------------------

int32_t CVehicle::GetModelAlpha() const {
  if (rwObject && rwObject->type == RwObjectType::Clump)
    return static_cast<RwClumpModel*>(rwObject)->alpha;
  if (rwObject && rwObject->type == RwObjectType::Atomic)
    return static_cast<RwMeshInstance*>(rwObject)->alpha;
  // With no clump or atomic to ask, the vehicle counts as fully shown, and UpdateFade has nothing
  // to raise.
  return 255;
}

// Moves alpha by 16 per call, down while the fading-out flag is set and up otherwise. Going from
// 255 to 0 takes 16 calls, the last one stepping from 15 to 0.
void CVehicle::UpdateFade() {
  int32_t alpha = GetModelAlpha();
  const int32_t before = alpha;
  if (flags1 & kVehFlags1FadingOut) {
    alpha = alpha > 16 ? alpha - 16 : 0;
  } else if (alpha < 255) {
    alpha += 16;
    // The sum can overshoot: 250 + 16 is 266, which would wrap to 10 when cast to a byte.
    if (alpha > 255) {
      alpha = 255;
    } else {
      float player[3];
      FindPlayerCoors(player);
      const float dx = GetPosition().x - player[0];
      const float dy = GetPosition().y - player[1];
      // Within 32.5 units of the player, measured flat, the rest of the fade-in is skipped and the
      // vehicle appears at once. Comparing squares saves the root.
      if (dx * dx + dy * dy < 32.5f * 32.5f) alpha = 255;
    }
  }
  // A fully shown vehicle stays as it is: setting the same alpha would visit its atomics every
  // step for nothing.
  if (alpha != before) SetAlpha(static_cast<uint8_t>(alpha));
}

// Worked out afresh on each call, so the vehicle is released as soon as collision is loaded below
// it.
void CVehicle::UpdateAreaFreeze() {
  // Ambient and parked vehicles never freeze; the others wait where no collision is loaded
  // under them rather than fall through the world.
  const bool frozen = createdBy != kCreatedByAmbient && createdBy != kCreatedByParked &&
                      !CColStore::IsCollisionLoadedAt(GetPosition());
  if (frozen)
    flags3 |= kVehFlags3Frozen;
  else
    flags3 &= static_cast<uint8_t>(~kVehFlags3Frozen);
}

void CVehicle::SetNISMode(bool on) {
  if (flags3 & kVehFlags3NoNISHiding) return;
  // Leaving the mode always turns collision on and invisibility off, whatever the flags were
  // before entering it.
  SetFlag(kEfUsesCollision, !on);
  SetFlag(kEfInvisible, on);
  for (VehicleSeat& s : seats)
    if (s.occupant) s.occupant->SetFlag(kEfInvisible, on);
}

// The driver's requested direction as a unit vector in the vehicle's frame. A zero vector means no
// driver or no request, so callers need to allow for it.
CVector CVehicle::GetDriverIntentDirection() const {
  CPed* driver = GetDriver();
  if (!driver) return CVector();
  const float* d = driver->Requests()->IntentionDirection;
  CVector v(d[0], d[1], 0.0f);
  // Tested before normalising, since a zero vector has no direction.
  if (v.x == 0.0f && v.y == 0.0f) return CVector();
  v.Normalise();
  // In the vehicle's own frame: x to the right, y forward.
  v = InverseRotateVector(v, GetMatrix());
  // On a slope the rotation gives the flat request some height. Dropping that shortens the vector,
  // so it is normalised a second time.
  v.z = 0.0f;
  v.Normalise();
  return v;
}

void CVehicle::CountFirstUse() {
  // ResetState clears firstUseCounted, so a car that has been reset can be counted again.
  if (vehicleKind != kVehicleKindCar || firstUseCounted) return;
  firstUseCounted = 1;
  svc::Gameplay().IncrementStat(22, 1.0f);
}

bool CVehicle::IsDoorLockOpenState() const {
  // State 1 is the one ResetState assigns, so a freshly reset vehicle counts as open.
  return doorLockState == 0 || doorLockState == 1 || doorLockState == 7;
}

void CVehicle::AttachRider(int32_t pedSocket, int32_t vehicleSocket) {
  if (pedSocket == -1 || vehicleSocket == -1) return;
  CPed* driver = GetDriver();
  if (!driver || !animModel || !driver->animModel || !driver->animModel->model) return;
  // A rider already hung on this vehicle comes off first: one handle is kept.
  DetachRider();
  // The driver's socket is found in the model itself, while the attachment below joins the two
  // animation instances.
  AM_Socket* own = GetModelSocket(driver->animModel->model, pedSocket);
  AM_Attachment* a = nullptr;
  // A zero return with a record filled in is success. A handle is stored rather than the pointer,
  // so DetachRider can look the record up again instead of trusting an old address.
  if (AM_Manager::AttachModel(animModel, vehicleSocket, nullptr, &a, own, driver->animModel,
                              nullptr) == 0 &&
      a)
    riderAttachment = static_cast<uint32_t>(AM_Manager::AttachmentHandle(a));
}

void CVehicle::DetachRider() {
  if (riderAttachment == 0) return;
  // Only a record this vehicle's model still holds is let go.
  if (animModel)
    AM_Manager::DetachModel(animModel,
                            AM_Manager::AttachmentOfHandle(static_cast<int32_t>(riderAttachment)));
  // Cleared even when there is no animation model to detach from, so an old handle is not used
  // later.
  riderAttachment = 0;
}

bool CVehicle::IsPathAheadClear() {
  ColModelBounds bounds;
  GetColBounds(bounds);
  const float length = bounds.boxMax.y - bounds.boxMin.y;
  const CVector start = GetPosition();
  // The line starts at the vehicle's position and ends 3 units past half its length: a box 4 long
  // gives a reach of 5.
  const CVector end = start + GetMatrix().forward * (length * 0.5f + 3.0f);
  CColContact contact;
  CEntity* hit = nullptr;
  if (!CWorld::FindFirstLineHit(start, end, contact, hit, 0xC3, false, 0)) return true;
  // Hitting the vehicle's own body does not count as blocked.
  return hit == nullptr || hit == this;
}

float CVehicle::GetHeightAboveRoad() const {
  ColModelBounds bounds;
  GetColBounds(bounds);
  // The box bottom lies below the origin, so its negative z becomes a height: -0.6 gives 0.6.
  return -bounds.boxMin.z;
}

// --- Shared helpers ----------------------------------------------------------------------------

float GetPlayerPedalInput(bool forward) {
  if (!UserInputManager::IsPlayerInputAllowed()) return 0.0f;
  const float v = -GetPadButtonValue(forward ? 16 : 17, 0);
  // Negating an idle button's 0 gives -0.0; this returns a plain zero instead.
  return std::fabs(v) > 0.0f ? v : 0.0f;
}

// Kinds 1 and 3 use fixed speeds and ignore the vectors. For the others c must not be zero: a dot
// product of 6 with c = 2 gives -3 before the time step is applied.
float StepScaledContactSpeed(int32_t kind, const CVector& a, const CVector& b, float c) {
  float v;
  if (kind == 1)
    v = -1.1f;
  else if (kind == 3)
    v = 0.0f;
  else
    v = -DotProduct(a, b) / c;
  return v * CFrameTimer::m_timeStep;
}

// Seven fractional bits: 192 becomes 1.5, and the range runs from -256 to just under 256.
float DecodeFixedPoint7(int16_t value) { return static_cast<float>(value) * (1.0f / 128.0f); }

// --- State -------------------------------------------------------------------------------------

namespace {

// The FNV-1a step, one byte at a time. The result depends on order, so the sequence of Mix calls
// in HashState is part of the hash.
uint64_t Mix(uint64_t h, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

}  // namespace

uint64_t CVehicle::HashState(uint64_t h) {
  CPool* pool = CPools::GetVehiclePool();
  if (!pool) return h;
  CPool* peds = CPools::GetPedPool();
  for (int32_t slot = 0; slot < pool->GetSize(); ++slot) {
    const auto* v = static_cast<const CVehicle*>(pool->GetAt(slot));
    if (!v) continue;
    const CVector& p = v->GetPosition();
    // Copied into a plain float array so that padding and unrelated members stay out of the hash.
    // The raw bits are mixed, so 0 and -0 count as different.
    const float values[] = {p.x,
                            p.y,
                            p.z,
                            v->moveSpeed.x,
                            v->moveSpeed.y,
                            v->moveSpeed.z,
                            v->turnSpeed.x,
                            v->turnSpeed.y,
                            v->turnSpeed.z};
    h = Mix(h, &slot, sizeof(slot));
    h = Mix(h, values, sizeof(values));
    const uint8_t status = v->GetStatus();
    h = Mix(h, &status, 1);
    for (const VehicleSeat& s : v->seats) {
      // The pool index stands for the occupant because an address could differ between runs; -1
      // marks an empty seat.
      const int32_t who = s.occupant && peds ? peds->GetIndex(s.occupant) : -1;
      h = Mix(h, &who, sizeof(who));
    }
    h = v->autopilot.Hash(h, Mix);
    h = v->MixOwnState(h, Mix);
  }
  return h;
}

// --- Suspension -------------------------------------------------------------------------------

void CVehicle::ApplySpringForce(float level, const CVector& direction, const CVector& offset,
                                float ratio, float share, float dt, const CVector* forceDirection) {
  // A ratio of 1 or more means the spring is fully extended and carries nothing; going on would
  // pull the body towards the ground.
  if (ratio >= 1.0f) return;
  // A pair of wheels sharing the weight holds it at a compression of 1 / (2 level).
  const float f = (1.0f - ratio) * level * 2.0f * share * GetGravity() * mass * dt;
  // The default push runs against direction, whereas a given forceDirection is followed as it
  // stands. With level 1, ratio 0.5 and share 0.5, f is half the weight times dt, so two such
  // wheels carry the vehicle.
  const CVector impulse = forceDirection ? f * *forceDirection : -f * direction;
  ApplyImpulse(impulse);
  // Applying the same impulse at the wheel's offset makes an uneven load tilt the body.
  ApplyTurnImpulse(impulse, offset);
}

void CVehicle::ApplySpringDamping(float level, const CVector& direction, const CVector& offset,
                                  const CVector& velocity) {
  const float along = DotProduct(velocity, direction);
  // The limit of 0.5 means one call takes away at most half the speed along the spring, as far as
  // the linear impulse goes, so damping cannot reverse the motion. At level 1 a speed of 0.2 gives
  // an impulse of -0.1 times mass.
  const float k = std::clamp(level, 0.0f, 1.0f) * 0.5f;
  const CVector impulse = (-along * k * mass) * direction;
  ApplyImpulse(impulse);
  ApplyTurnImpulse(impulse, offset);
}
