#include "peds/ped.h"
#include "services/script_service.h"

#include "peds/ped_collision.h"
#include "peds/ped_effects.h"
#include "peds/ped_facial.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/ped_tree.h"
#include "peds/player_ped.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/effect_service.h"
#include "services/render_service.h"
#include "services/story_service.h"
#include "services/vehicle_service.h"
#include "services/world_service.h"
#include "services/weapon_service.h"
#include "platform/log.h"
#include "world/entities/accessories.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"

#include "anim/am_floor_reach.h"
#include "anim/am_manager.h"
#include "anim/am_motion_controller.h"
#include "anim/am_motion_track.h"
#include "app/core/frame_timer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

static_assert(sizeof(CPed) <= static_cast<size_t>(PoolSlotStride(PoolId::Ped)),
              "a ped fits its pool slot");

namespace {
// Every ped alive, pooled or not, so an entity can be told to be one.
std::vector<CPed*>& LivePeds() {
  static std::vector<CPed*> peds;
  return peds;
}

// The same peds by their entity, in address order, so telling an entity to
// be one is a binary search: every ped asks it of every other each frame.
// Only looked up, never walked, so nothing follows the address order.
// At namespace scope, not in the function: it is constant-initialised, and a
// function-local static costs a guard check at every look-up.
using PedByEntity = std::pair<const CEntity*, CPed*>;
constinit std::vector<PedByEntity> g_livePedIndex;
std::vector<PedByEntity>& LivePedIndex() { return g_livePedIndex; }
std::vector<PedByEntity>::iterator IndexSlot(const CEntity* entity) {
  auto& index = LivePedIndex();
  return std::lower_bound(index.begin(), index.end(), entity,
                          [](const PedByEntity& e, const CEntity* key) {
                            return std::less<const CEntity*>()(e.first, key);
                          });
}

// The index again, hashed by address (open addressing, at most half full),
// so the look-up every ped makes of every other is a probe or two. Made
// again from the index whenever a ped comes or goes; with more peds than
// it holds, the look-up searches the index instead. A fixed table: it never
// allocates.
constexpr uint32_t kPedHashSlots = 1024;
PedByEntity g_pedHash[kPedHashSlots];
uint32_t g_pedHashMask = 0;  // 0: not in use

uint32_t PedHashAt(const CEntity* entity) {
  const uint64_t a = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(entity)) >> 4;
  return static_cast<uint32_t>((a * 0x9E3779B97F4A7C15ull) >> 40) & g_pedHashMask;
}

void RebuildPedHash() {
  const auto& index = LivePedIndex();
  for (uint32_t i = 0; i <= g_pedHashMask; ++i) g_pedHash[i] = PedByEntity{nullptr, nullptr};
  uint32_t size = 16;
  while (size < 2 * index.size()) size <<= 1;
  g_pedHashMask = size <= kPedHashSlots ? size - 1 : 0;
  if (g_pedHashMask == 0) return;
  // In index order, the first of equal entities kept, as the index's search finds it.
  for (const PedByEntity& p : index) {
    uint32_t at = PedHashAt(p.first);
    while (g_pedHash[at].first && g_pedHash[at].first != p.first) at = (at + 1) & g_pedHashMask;
    if (!g_pedHash[at].first) g_pedHash[at] = p;
  }
}

CPed* g_pedUnderConstruction = nullptr;

// Flags a new ped reads as 1; the constructor then sets flag 31.
constexpr int32_t kDefaultOnFlags[] = {8, 10, 21, 40, 41, 43, 63, 79, 81, 98, 106, 111, 117, 133};

constexpr float kPi = 3.14159265358979f;
}  // namespace

CPed* PedUnderConstruction() { return g_pedUnderConstruction; }

CPed::CPed() : CPed(-1, 0) {}

CPed::CPed(int32_t modelIndex, uint8_t createdByKind) {
  g_pedUnderConstruction = this;
  createdBy = createdByKind;
  SetDefaults();
  SetType(kEntityTypePed);
  mass = 70.0f;
  turnMass = 100.0f;
  airResistance = 0.0057142857f;
  elasticity = 0.05f;
  facts.Faction = 0;
  CreateMotionDrivers();
  svc::Weapons().CreateTargetingSystem(AsEntity());
  accessories = new CPedAccessoryContainer;
  if (modelIndex >= 0)
    if (CBaseModelInfo* info = CModelInfo::GetModelInfo(modelIndex))
      if (info->kind == kModelInfoPed)
        facts.Faction = static_cast<const CPedModelInfo*>(info)->faction;
  if (CPool* pool = CPools::GetPedPool()) {
    const int32_t slot = pool->GetIndex(this);
    if (slot >= 0) poolHandle = slot;
  }
  SetModelIndex(modelIndex, true);
  lookAt.Bind(*this);
  // A registered sweetheart adores the player from the start.
  if (IsRegisteredSweetheart(this)) SetAttitudeToType(kPedTypePlayer1, 4);
  svc::AI().PopulationPedCreated(modelIndex, IsCountedByPopulation());
  LivePeds().push_back(this);
  LivePedIndex().insert(IndexSlot(AsEntity()), PedByEntity{AsEntity(), this});
  RebuildPedHash();
  CAccessoryManager::GiveAccessories(AsEntity());
  svc::Weapons().AttachAccessoriesToPed(AsEntity());
  g_pedUnderConstruction = nullptr;
}

void CPed::CreateMotionDrivers() {
  animModel = &animInstance;
  // The face and the head look follow each pose.
  animInstance.poseCallback = &PedPoseCallback;
  animInstance.userData = this;
  motion.entity = this;
  motion.owner = this;
  motion.instance = &animInstance;
  blendGroup = new MotionController;
  floorDriver = new FloorMotionDriver(&motion);
  reachDriver1 = new ReachDriver(&motion, 0);
  reachDriver2 = new ReachDriver(&motion, 1);
  if (floorDriver) {
    floorDriver->AddDriverRef();
    floorDriver->SetTargetWeight(0.25f);
  }
  if (reachDriver1) reachDriver1->AddDriverRef();
  if (reachDriver2) reachDriver2->AddDriverRef();
  if (blendGroup) blendGroup->SetOwner(&animInstance, &motion);
  motion.controller = blendGroup;
  motion.floorDriver = floorDriver;
  motion.reach[0] = reachDriver1;
  motion.reach[1] = reachDriver2;
}

void CPed::ReleaseMotionDrivers() {
  // The group lets its drivers go before the ped drops its own references.
  delete blendGroup;
  blendGroup = motion.controller = nullptr;
  if (floorDriver) floorDriver->ReleaseDriverRef();
  if (reachDriver1) reachDriver1->ReleaseDriverRef();
  if (reachDriver2) reachDriver2->ReleaseDriverRef();
  floorDriver = motion.floorDriver = nullptr;
  reachDriver1 = reachDriver2 = motion.reach[0] = motion.reach[1] = nullptr;
  // The instance goes with the ped; the entity must not reach it after.
  animModel = nullptr;
}

void CPed::ProcessMotion() {
  if (!blendGroup || !animInstance.model || !animInstance.poseHierarchy) return;
  motion.goofyFoot = GetPedFlag(kPedFlagGoofyFoot) != 0;
  ProcessPedMotionDrivers(&motion);
  const MotionController& g = *blendGroup;
  jointDriversActive = GroupHoldsDriver(g.groupA) || GroupHoldsDriver(g.groupB) ||
                       GroupHoldsDriver(g.groupC) || GroupHoldsDriver(g.groupD) ||
                       GroupHoldsDriver(g.groupE);
}

void CPed::UpdateAnim() {
  if (!(animInstance.flags & kRenObjRegistered)) return;
  const PedLocomotionEvents& asked = trees ? trees->footsteps : actionTree.footsteps;
  motion.locomotionSpeed = asked.desiredSpeed;
  motion.steeringDirection =
      CVector(asked.desiredDirection[0], asked.desiredDirection[1], asked.desiredDirection[2]);
  motion.steeringSpeed = Requests()->IntentionSpeed;
  RecordMotionFrameStart(&animInstance);
  CVector root;
  animInstance.rootMotionOut = &root.x;
  AM_Manager::Animate(&animInstance, kTimeStepUnitSeconds * CFrameTimer::m_timeStep, true);
  animInstance.rootMotionOut = nullptr;
  // A ped on a motion track moves by its root alone, still when the cycle
  // stands: the velocity of its last step is not kept.
  const bool moving = root.x != 0.0f || root.y != 0.0f || root.z != 0.0f;
  if (!moving && !FindChannelMotionTrack(&animInstance, 0) &&
      !FindChannelMotionTrack(&animInstance, 1))
    return;
  // The root moves in the model's frame; the ped faces its heading.
  ownVelocity = root;
  const float c = std::cos(facts.Heading), s = std::sin(facts.Heading);
  rootMotionDelta += CVector(c * root.x - s * root.y, s * root.x + c * root.y, root.z);
  rootMotionPending = 1;
}

void InitPedFlags(int32_t (&table)[kPedFlagCount]) {
  for (int32_t& f : table) f = 0;
  for (int32_t n : kDefaultOnFlags) table[n] = 1;
}

void CPed::SetDefaults() {
  InitPedFlags(facts.PedFlags);
  facts.PedFlags[kPedFlagNavigateEveryFrame] = 1;
  facts.SprintEnergy = 200.0f;
  facts.SpecialLevel = 4;
  facts.CurrentHealth = 100.0f;
  facts.DamageMark = 100.0f;
}

CPed::~CPed() {
  g_pedUnderConstruction = this;
  EnableFacialAnimation(false);
  svc::AI().PopulationPedDestroyed(modelIndex, IsCountedByPopulation());
  // Its followers are let go and its own marker goes with it.
  svc::AI().DismissAllAllies(this);
  svc::AI().LeaveLeader(this);
  actionTree.StopControllers();
  // No ped keeps a target or grapple partner that is gone: these slots act as
  // registered references (the pool slot may soon hold another ped).
  for (CPed* p : LivePeds()) {
    if (p->grapplePartner == this) p->grapplePartner = nullptr;
    if (p->target == this) p->target = nullptr;
    if (p->facts.GrappleTarget == AsEntity()) p->facts.GrappleTarget = nullptr;
  }
  grapplePartner = nullptr;
  SetEntitySafeReference(&motion.groundEntity, nullptr);
  SetEntitySafeReference(&damageSource, nullptr);
  SetEntitySafeReference(&firstPersonMode, nullptr);
  ReleaseMotionBlur();
  if (deathCallback.callback) svc::Script().ReleaseObjectiveCallback(deathCallback);
  if (sightCallback.callback) svc::Script().ReleaseObjectiveCallback(sightCallback);
  if (hearCallback.callback) svc::Script().ReleaseObjectiveCallback(hearCallback);
  for (ObjectiveCallbackSlot& slot : stealthCallbacks)
    if (slot.callback) svc::Script().ReleaseObjectiveCallback(slot);
  svc::Render().ForgetMarkerOwner(AsEntity());
  svc::World().RemovePedFromTriggers(this);
  if (IsInSectors()) CWorld::Remove(this);
  // The vehicle outlives its rider: the ped only leaves its seat.
  if (vehicle) svc::Vehicles().RemoveDriver(vehicle, this);
  vehicle = nullptr;
  trees = nullptr;
  context = nullptr;
  ReleaseAllAnimGroups();
  // The accessories and props hang on the body: they go before it. A ped that
  // outlives the pools finds its container already gone with them.
  if (accessories && CPools::GetPool(PoolId::AccessoryContainer)) {
    accessories->ReleaseAll();
    delete accessories;
  }
  accessories = nullptr;
  svc::Weapons().ReleasePedWeapons(AsEntity());
  delete effectAttachments;
  effectAttachments = nullptr;
  // The body is the animation system's to release, while the ped still
  // names it.
  DeleteRwObject();
  ReleaseMotionDrivers();
  auto& peds = LivePeds();
  peds.erase(std::remove(peds.begin(), peds.end(), this), peds.end());
  if (auto at = IndexSlot(AsEntity()); at != LivePedIndex().end() && at->second == this) {
    LivePedIndex().erase(at);
    RebuildPedHash();
  }
  for (CPed*& c : PedServices().controllerPeds)
    if (c == this) c = nullptr;
  // Emptying the pool may take the game's peds before the ped services do.
  for (CPed*& c : PedServices().civilians)
    if (c == this) c = nullptr;
  if (PedServices().spawnedPlayer == this) PedServices().spawnedPlayer = nullptr;
  g_pedUnderConstruction = nullptr;
}

void CPed::SetupLighting() { svc::Render().SetupEntityLighting(GetPosition()); }

namespace {
// Bits 16-23 of a script handle: how often the slot's 7-bit generation has
// wrapped, so a handle kept over 128 reuses of its slot does not name the
// new occupant (the handle stays below 2^24, exact as a script's float).
uint8_t g_handleEra[kPedPoolSize] = {};
}  // namespace

void* CPed::operator new(size_t size) noexcept {
  CPool* pool = CPools::GetPedPool();
  if (!pool || size > static_cast<size_t>(pool->GetObjectSize())) return nullptr;
  void* p = pool->New();
  const int32_t slot = p ? pool->GetIndex(p) : -1;
  if (slot >= 0 && slot < kPedPoolSize && (pool->GetStatus(slot) & kPoolGenerationMask) == 0)
    ++g_handleEra[slot];
  return p;
}

void ResetPedHandleEras() {
  for (uint8_t& e : g_handleEra) e = 0;
}

void CPed::operator delete(void* p) {
  if (!p) return;
  if (CPool* pool = CPools::GetPedPool()) pool->Delete(p);
}

int32_t CPed::TypeId() {
  static const int32_t id = NextEntityTypeId();
  return id;
}

bool CPed::IsA(int32_t typeId) const { return typeId == TypeId() || CPhysical::IsA(typeId); }

void CPed::SetVehicle(CEntity* newVehicle, int32_t /*seat*/) {
  // The seat itself is the seat list's: it sets the index and the seated flag.
  if (newVehicle) {
    lastVehicle.Set(newVehicle);
    if (targetVehicle != newVehicle) targetVehicle = newVehicle;
  }
  vehicle = newVehicle;
}

void CPed::Teleport(float x, float y, float z) {
  const bool wasIn = IsInSectors();
  if (wasIn) CWorld::Remove(this);
  SetPositionXYZ(x, y, z);
  SetPedFlag(kPedFlagStanding, 0);
  touchingCount = 0;
  colliderScanPosition = CVector{1000.0f, 1000.0f, 1000.0f};
  if (wasIn) CWorld::Add(this);
  collisionPush = GetPosition();
  fallStartPosition = CVector{x, y, z};
}

void ForgetPropInAllPeds(const CEntity* prop) {
  for (CPed* p : LivePeds()) p->ForgetPropTarget(prop);
}

CPed* LivePed(CEntity* entity) {
  if (g_pedHashMask != 0) {
    if (!entity) return nullptr;
    for (uint32_t at = PedHashAt(entity);; at = (at + 1) & g_pedHashMask) {
      const PedByEntity& p = g_pedHash[at];
      if (p.first == entity) return p.second;
      if (!p.first) return nullptr;
    }
  }
  const auto at = IndexSlot(entity);
  return at != LivePedIndex().end() && at->first == entity ? at->second : nullptr;
}

void CPed::Initialise() { LoadPedTypes("Config\\Dat\\PED.DAT"); }
// The stored tree names survive, so a tree a script set stays in force.
void CPed::ResetActionTree(CPed* ped) {
  if (ped) ped->actionTree.Bind(ped);
}

void CPed::ResetActionState(CPed* ped) {
  if (!ped) return;
  ped->Requests()->ClearActionRequests();
  ped->actionTree.StopControllers();
}

// --- Handles ---

namespace {
// Whether a ped known to hold a pool slot is in the world: its vehicle's
// sectors, else its own, or the player's whatever its sectors.
bool InWorldAt(const CPed* ped) {
  if (ped->vehicle)
    return ped->vehicle->GetFlag(kEfPhysical) &&
           static_cast<const CPhysical*>(ped->vehicle)->IsInSectors();
  return ped->IsInSectors() || ped == FindPlayerPed();
}
}  // namespace

int32_t CPed::GetScriptHandle(const CPed* ped) {
  CPool* pool = CPools::GetPedPool();
  const int32_t slot = pool && ped ? pool->GetIndex(ped) : -1;
  if (slot < 0) return -1;
  const int32_t era = slot < kPedPoolSize ? g_handleEra[slot] : 0;
  // A ped that is neither in the world nor the player is no script's to hold:
  // its low byte is the free bit, which no live slot has (a zero low byte
  // would give slot 0's ped the player's handle 0).
  if (!InWorldAt(ped)) return (era << 16) + slot * 256 + kPoolSlotFree;
  return (era << 16) + slot * 256 + (pool->GetStatus(slot) & 0x7F);
}

int32_t CPed::SlotOfScriptHandle(int32_t handle) { return handle < 0 ? -1 : (handle >> 8) & 0xFF; }

CPed* CPed::FromScriptHandle(int32_t handle) {
  if (handle == -1) return nullptr;
  CPool* pool = CPools::GetPedPool();
  const int32_t slot = SlotOfScriptHandle(handle);
  if (!pool || slot < 0 || slot >= kPedPoolSize || slot >= pool->GetCapacity()) return nullptr;
  CPed* ped = static_cast<CPed*>(pool->GetAt(slot));
  return ped && GetScriptHandle(ped) == handle ? ped : nullptr;
}

bool CPed::IsHandleInWorld(int32_t handle) {
  CPool* pool = CPools::GetPedPool();
  const int32_t slot = SlotOfScriptHandle(handle);
  if (!pool || slot < 0 || slot >= kPedPoolSize || pool->IsFreeSlot(slot)) return false;
  const CPed* ped = static_cast<const CPed*>(pool->GetSlotAddress(slot));
  return ped->IsInSectors() || ped == FindPlayerPed();
}

bool CPed::IsPedInWorld(const CPed* ped) {
  CPool* pool = CPools::GetPedPool();
  return ped && pool && pool->GetIndex(ped) >= 0 && InWorldAt(ped);
}

// --- Flags ---

bool CPed::ScriptSetFlag(CPed* ped, int32_t n, int32_t value) {
  if (!ped || n < 0 || n > kPedScriptFlagLast || n == kPedFlagInvulnerable) return false;
  ped->SetPedFlag(n, value & 0xFF);
  return true;
}

int32_t CPed::ScriptGetFlag(const CPed* ped, int32_t n) {
  if (!ped || n < 0 || n > kPedScriptFlagLast) return 0;
  return ped->GetPedFlag(n);
}

// --- Statistics ---

void CPed::ApplyStats(PedStatsSet* set, bool noExtras) {
  if (set) {
    statsRecord = set;
  } else if (!statsRecord && modelIndex >= 0) {
    CBaseModelInfo* info = CModelInfo::GetModelInfo(modelIndex);
    if (info && info->kind == kModelInfoPed)
      statsRecord = PedStatsTable::Get(static_cast<const CPedModelInfo*>(info)->pedStats);
  }
  if (statsRecord) std::copy(statsRecord->stats, statsRecord->stats + kPedStatCount, stats);
  const int32_t r = plat::CRand() * 99 / 32767;
  if (!statsRecord) return;
  GiveStatsWeapons(r, noExtras);
  visionRange = visionRange2 = static_cast<float>(stats[3]);
  coneAngle = static_cast<float>(stats[2]) * kPi / 180.0f;
  facts.MaxHealth = healthRegenCap = static_cast<float>(stats[4]);
  facts.CurrentHealth = facts.DamageMark = facts.MaxHealth;
  minHealth = 0.0f;
  isDead = 0;
  healthRegenRate = static_cast<float>(stats[5]);
  facts.SpecialMeter = static_cast<float>(stats[22]);
  facts.SpecialLevel = stats[23];
  facts.SprintEnergy = static_cast<float>(stats[16]);
  energyCap = stats[16];
  stat8Value = static_cast<float>(stats[8]);
  fightingStyle = stats[17];
  facts.FightingSystem = stats[17];
}

int32_t CPed::GetStat(int32_t index) const {
  return index >= 0 && index < kPedStatCount ? stats[index] : 0;
}

void CPed::SetStat(int32_t index, int32_t value) {
  if (index < 0 || index >= kPedStatCount) return;
  stats[index] = value;
  const float v = static_cast<float>(value);
  switch (index) {
    case 2:
      coneAngle = v * kPi / 180.0f;
      break;
    case 3:
      visionRange = v;
      break;
    case 4:
      facts.MaxHealth = healthRegenCap = v;
      if (facts.CurrentHealth > v) {
        facts.CurrentHealth = facts.DamageMark = v;
        isDead = 0;
      }
      break;
    case 5:
      healthRegenRate = v;
      break;
    case 16:
      facts.SprintEnergy = v;
      break;
    case 22:
      facts.SpecialMeter = v;
      break;
    case 23:
      facts.SpecialLevel = value;
      break;
    default:
      break;
  }
}

float CPed::ResolveMoveSpeed(float speed) const {
  if (speed >= 0.0f) return speed;
  return vehicle ? static_cast<float>(stats[24]) / 100.0f : 1.1f;
}

void CPed::AttachSocketEffect(const char* effect, int32_t socket) {
  if (!effect || !*effect || socket < 0) return;
  const uint16_t definition = svc::Effects().EffectDefinitionId(effect);
  if (definition == 0xFFFF) return;
  if (!effectAttachments) effectAttachments = new PedEffectAttachments(this);
  effectAttachments->AttachEffect(definition, socket);
}

void CPed::KillSocketEffect(const char* effect, int32_t socket) {
  if (!effectAttachments || !effect || socket < 0) return;
  const uint16_t definition = svc::Effects().EffectDefinitionId(effect);
  if (definition == 0xFFFF) return;
  // A slot killed is free, so each find moves on to the next match.
  for (int32_t i = 0; i < PedEffectAttachments::kSlots; ++i) {
    PedEffectAttachments::Slot* slot = effectAttachments->FindEffect(definition, socket);
    if (!slot) break;
    effectAttachments->Detach(*slot, 0.0f, true);
  }
}
