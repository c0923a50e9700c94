#include "peds/ped_services.h"

#include <type_traits>

#include "peds/player_vehicle.h"

#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "peds/ped_control.h"
#include "peds/ped_prop_target.h"
#include "peds/ped_collision.h"
#include "peds/ped_services_state.h"
#include "peds/ped_stats.h"
#include "peds/player_slot.h"
#include "peds/player_ped.h"
#include "app/core/frame_timer.h"
#include "world/entities/pools.h"
#include "world/models/model_indices.h"
#include "platform/call_record.h"
#include "platform/log.h"

#include "acttree/controller/action_controller.h"
#include "acttree/controller/animation_tracks.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/action_tree_loader.h"
#include "anim/am_manager.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {
void ReleaseDemoPed();
}  // namespace

CPlayerPed* FindPlayerPed() {
  if (PedServices().spawnedPlayer) return PedServices().spawnedPlayer;
  return PedServices().player ? &*PedServices().player : nullptr;
}
void GetOnBike(CPed* ped, CEntity* bike) {
  if (!ped || !bike) return;
  ped->hitRecorded = 0;
  ped->SetVehicle(bike, 0);
  ped->SetPosition(bike->GetPosition());
}

CEntity* FindPlayerVehicle(const CPed* ped) {
  if (!ped) ped = PedServices().spawnedPlayer;
  if (!ped || !ped->IsPlayerType() || !ped->IsInVehicle()) return nullptr;
  return ped->vehicle;
}

CVector FindPlayerSpeed() {
  const CPlayerPed* p = PedServices().spawnedPlayer;
  if (!p) return CVector();
  if (CEntity* v = FindPlayerVehicle(p)) {
    if (v->IsVehicle()) return static_cast<const CPhysical*>(v)->moveSpeed;
    return CVector();
  }
  return p->moveSpeed;
}

void FindPlayerCoors(float* xyz) {
  if (!xyz) return;
  xyz[0] = xyz[1] = xyz[2] = 0.0f;
  if (const CPlayerPed* p = PedServices().spawnedPlayer) {
    const CEntity* riding = FindPlayerVehicle(p);
    const CVector& v = riding ? riding->GetPosition() : p->GetPosition();
    xyz[0] = v.x;
    xyz[1] = v.y;
    xyz[2] = v.z;
  }
}

void ClearStandInPlayer() { PedServices().player.reset(); }

void CreatePedTypeData() { plat::RecordCall("CreatePedTypeData"); }
void LoadPedStats() {
  PedStatsTable::Load("Config\\Dat\\PEDSTATS.DAT");
  // The ped definitions were read first: their records are found by name now.
  const ModelIndexRange range = CModelInfo::ms_pedRange;
  for (int32_t m = range.first; m >= 0 && m <= range.last; ++m) {
    CBaseModelInfo* info = CModelInfo::GetModelInfo(m);
    if (!info || info->kind != kModelInfoPed) continue;
    auto* ped = static_cast<CPedModelInfo*>(info);
    if (ped->pedStats >= 0 || ped->pedStatsKey == 0) continue;
    for (int32_t i = 0; i < PedStatsTable::Count() && ped->pedStats < 0; ++i) {
      const PedStatsSet* set = PedStatsTable::Get(i);
      if (set && ComputeNameHash(set->name) == ped->pedStatsKey) ped->pedStats = i;
    }
  }
}
// The peds go with their type data; the demo ped with them, before the trees
// it plays are shut down.
void ReleasePedTypeData() {
  ReleaseDemoPed();
  ReleasePedTypes();
}
void ReleasePedStatsBuffer() { PedStatsTable::Shutdown(); }

namespace {
void ReleaseDemoPed() {
  delete PedServices().spawnedPlayer;
  PedServices().spawnedPlayer = nullptr;
  for (CPed*& c : PedServices().civilians) {
    delete c;
    c = nullptr;
  }
}

// The demo's ped model, by the name the level's definitions give it.
constexpr const char* kDemoPedModelName = "demo_ped";

constexpr const char* kWalkingTree = "/Global/PedLoco";
// The player's walk: the same, steered by the pad.
constexpr const char* kPlayerWalkingTree = "/Global/PedLoco/Player";
constexpr const char* kWalkingTreeFile = "Act/PedLoco.act";

// The global hit tree the peds' hits choose their reactions from.
constexpr const char* kHitTreeFile = "Act/HitTree.act";

// A ped of the game: its statistics set, its faction and the walking tree.
template <class T>
T* MakePed(const char* stats, int32_t faction, const CVector& at, const char* tree,
           int32_t bodyModel = -1) {
  T* p = nullptr;
  if constexpr (std::is_constructible_v<T, int32_t, uint8_t>)
    p = bodyModel >= 0 ? new T(bodyModel, 0) : new T;
  else
    p = new T;
  if (!p) return nullptr;
  GiveDemoBody(p);
  p->facts.Faction = faction;
  p->ApplyStats(PedStatsTable::FindByName(stats), false);
  p->SetPositionXYZ(at.x, at.y, at.z);
  p->fallStartPosition = at;
  p->SetPedFlag(kPedFlagStanding, 1);
  // Nothing puts a ped on the ground until the collision pass lands.
  p->physFlagsA = static_cast<uint8_t>(p->physFlagsA & ~kPhysAGravity);
  p->actionTree.SetMainTree(tree, kWalkingTreeFile);
  p->actionTree.RestartControllers();
  return p;
}

void StepPed(CPed* p) {
  if (!p) return;
  p->ProcessControl();
  p->UpdateAnim();
  p->ProcessCollision(1);
  p->ProcessMotion();
}
}  // namespace

void GiveDemoBody(CPed* p) {
  int32_t index = -1;
  if (p && p->modelIndex < 0 && CModelInfo::GetModelInfoByName(kDemoPedModelName, &index))
    p->SetModelIndex(index, true);
}

bool SpawnDemoPeds(const CVector& playerAt) {
  if (PedServices().spawnedPlayer) return false;
  // The hit tree is there before any ped binds its trees.
  if (!FindActionNode(PedActionTree::kHitTreePath, nullptr))
    LoadActionTreeFile(kHitTreeFile, nullptr);
  CPlayerPed* player =
      MakePed<CPlayerPed>("STAT_PLAYER", kPedTypePlayer1, playerAt, kPlayerWalkingTree);
  if (player && !player->actionTree.treeBank) {
    plat::Log("peds: no walking tree '%s' in '%s'; no peds", kPlayerWalkingTree, kWalkingTreeFile);
    delete player;
    player = nullptr;
  }
  if (!player) return false;
  PedServices().spawnedPlayer = player;
  CPlayerSlot::Get().ped = player;
  PedServices().controllerPeds[0] = player;
  const CVector offsets[2] = {CVector(3.0f, 2.0f, 0.0f), CVector(-3.0f, 2.0f, 0.0f)};
  // The second civilian is made on its body, so the accessory table hangs the
  // props its model carries as on any ped; the first keeps empty hands.
  const int32_t body = CModelInfo::GetModelIndexByName(kDemoPedModelName);
  for (int32_t i = 0; i < 2; ++i)
    PedServices().civilians[i] = MakePed<CPed>(
        "STAT_CIVILIAN", kPedTypeStudent, playerAt + offsets[i], kWalkingTree, i == 1 ? body : -1);
  return true;
}

CPed* DemoCivilian(int32_t i) { return i == 0 || i == 1 ? PedServices().civilians[i] : nullptr; }
CVector PlayerSummaryPosition() { return PedServices().playerRecord.position; }
uint32_t PlayerSummaryNodeKey() { return PedServices().playerRecord.nodeKey; }
uint32_t BodySummaryWithModel() { return PedServices().bodyRecord.withModel; }
uint32_t BodySummaryPartsFound() { return PedServices().bodyRecord.partsFound; }

namespace {
void RecordBodies() {
  PedServicesState::BodyRecord record;
  const CPed* peds[] = {PedServices().spawnedPlayer, PedServices().civilians[0],
                        PedServices().civilians[1]};
  for (const CPed* p : peds) {
    if (!p) continue;
    if (p->modelIndex >= 0) ++record.withModel;
    for (int32_t part = 0; part < 6; ++part) {
      CVector centre;
      float radius = 0.0f;
      if (p->GetBodyPartSphere(part, centre, radius)) ++record.partsFound;
    }
  }
  PedServices().bodyRecord = record;
}
}  // namespace

void ProcessPedActionTrees(float) {
  StepPed(PedServices().spawnedPlayer);
  PedServices().civilianRecord.scriptCounter = CPlayerSlot::GetStoredCounter(0);
  for (CPed* c : PedServices().civilians) StepPed(c);
  if (CPed* c = PedServices().civilians[0]) {
    PedServices().civilianRecord.health = c->GetHealth();
    const ActionNode* node = c->actionTree.controllers[0].CurrentNode;
    if (node && node != PedServices().civilianRecord.lastNode && c->actionTree.hitBank &&
        node->GetParent(-1) == c->actionTree.hitBank)
      ++PedServices().civilianRecord.reactions;
    PedServices().civilianRecord.lastNode = node;
  }
  RecordBodies();
  if (CPed* p = PedServices().spawnedPlayer) {
    PedServices().playerRecord.position = p->GetPosition();
    const ActionNode* node = p->actionTree.controllers[0].CurrentNode;
    PedServices().playerRecord.nodeKey = node ? node->NameKey() : 0;
  }
  // The player's own cycle: the track on its main channel.
  if (CPlayerPed* p = PedServices().spawnedPlayer)
    if (const AM_AnimTrack* t = p->animInstance.GetChannel(0))
      PedServices().demoRecord.animMs = static_cast<uint32_t>(t->layers[0].time * 1000.0f + 0.5f);
}

float CivilianSummaryHealth() { return PedServices().civilianRecord.health; }
uint32_t CivilianSummaryReactions() { return PedServices().civilianRecord.reactions; }
int32_t SlotSummaryCounter() { return PedServices().civilianRecord.scriptCounter; }

uint32_t PlayerCycleTimeMs() { return PedServices().demoRecord.animMs; }

uint64_t HashPedState(uint64_t h) {
  const CVector& at = PedServices().playerRecord.position;
  const uint32_t words[] = {
      PedServices().demoRecord.animMs,
      PedServices().playerRecord.nodeKey,
      static_cast<uint32_t>(static_cast<int32_t>(at.x * 100.0f)),
      static_cast<uint32_t>(static_cast<int32_t>(at.y * 100.0f)),
      static_cast<uint32_t>(static_cast<int32_t>(at.z * 100.0f)),
      static_cast<uint32_t>(static_cast<int32_t>(PedServices().civilianRecord.health * 100.0f)),
      PedServices().civilianRecord.reactions};
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) h = (h ^ ((w >> (8 * i)) & 0xFF)) * 1099511628211ull;
  return h;
}

void ResetPedState() {
  // Peds go back to their pool while it exists; a pool already gone took
  // them. Either way nothing may point at them past this step: resets that
  // run later ask for the player. The rest of the peds' state is made again
  // with their provider.
  if (CPools::GetPedPool()) ReleaseDemoPed();
  PedServicesState& s = PedServices();
  s.spawnedPlayer = nullptr;
  s.civilians[0] = s.civilians[1] = nullptr;
  s.controllerPeds[0] = s.controllerPeds[1] = nullptr;
  ClearStandInPlayer();
  ResetPedHandleEras();
  ResetPedControlState();
  ResetPropUsePrompts();
  ClearStoredCounters();
  // Every field, the counters a save carries among them: the game's own
  // clear keeps a few that a new process never had.
  CPlayerSlot::Get() = CPlayerSlot::Record();
  CPlayerSlot::DropExamineTarget();
  ProviderState<PedServicesState>::ResetUnadopted();
}
