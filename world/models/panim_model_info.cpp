/*
 * Fills and serves the records of prop models. SetName loads the description and then the prop's
 * Butes, falling back to a default record. ResolveActionTree later turns the tree file named there
 * into an index, and binding, which matches on that index, turns the node path into a node. The
 * spawn and socket methods read what these steps stored. Shared nodes, feet-sync keys and socket
 * offsets live in one State, filled by InitPropButes and LoadDefaultPropActFiles.
 */
#include "world/models/panim_model_info.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/core/memory_heap.h"
#include "app/core/random_generator.h"
#include "platform/log.h"
#include "world/collision/builtin_col_models.h"
#include "services/action_tree_service.h"
#include "services/animation_service.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "services/shell_service.h"
#include "services/world_service.h"
#include "world/models/model_info.h"
#include "world/pool_layout.h"

namespace {

constexpr int32_t kSharedNodes = 6;
// The order is the index GetSharedActionNode takes, and LoadDefaultPropActFiles relies on entries
// 0 and 1 for damageable props and doors.
const char* const kSharedNodePaths[kSharedNodes] = {
    "/Global/StandardDamage/",
    "/Global/Door/",
    "/Global/Door/DoorFunctions/Opening/",
    "/Global/Door/DoorFunctions/Closing/Immediate/",
    "/Global/Door/PedPropsActions/BeforeAndAfterUsingDoor/",
    "/Global/Door/NotUseable/OpenParametric/",
};
const char* const kFeetSyncNames[CPAnimModelInfo::kFeetSyncSockets] = {
    "FeetSync", "FeetSyncTop", "FeetSyncBottom", "FeetSyncLeft", "FeetSyncRight"};

struct State {
  void* sharedNodes[kSharedNodes] = {};
  HashID feetSyncKeys[CPAnimModelInfo::kFeetSyncSockets] = {};
  CVector socketOffsets[2];
};

State& S() {
  static State s;
  return s;
}

const void* FindButes(const HashID* path, int32_t count, const char* type) {
  return svc::ActionTrees().FindButes(path, count, ComputeNameHash(type));
}

const PickupListButes* FindPickupList(const char* name) {
  if (!name) return nullptr;
  const HashID path[] = {ComputeNameHash("Props"), ComputeNameHash("PickupLists"),
                         ComputeNameHash(name)};
  return static_cast<const PickupListButes*>(FindButes(path, 3, "PickupListButes"));
}

// The name wins over the key. With neither, or when the key look-up gives 0xFFFF, the result is
// -1, which SpawnPropEffects takes as no effect.
int16_t EffectId(const PropEffectButes& e) {
  if (e.effect) return static_cast<int16_t>(svc::Effects().EffectIdByName(e.effect));
  if (!e.effectKey) return -1;
  const uint16_t id = svc::Effects().EffectIdByKey(e.effectKey);
  return id == 0xFFFF ? int16_t{-1} : static_cast<int16_t>(id);
}

HashID SocketKey(const char* name, HashID key) { return name ? ComputeNameHash(name) : key; }

bool ClassIs(const PropButes* butes, const char* key) {
  return butes && butes->classKey == ComputeNameHash(key);
}

template <class F>
void ForEachProp(F f) {
  for (int32_t i = 0; i < CModelInfo::kPAnimModelStoreSize; ++i)
    if (CPAnimModelInfo* m = CModelInfo::GetPAnimModelAt(i)) f(m);
}

}  // namespace

void CPAnimModelInfo::SetName(const char* name) {
  CClumpModelInfo::SetName(name);
  if (!name) return;
  // Set before FindPropButes, which picks the fallback record by it. The test is case-sensitive:
  // "pxDoor" is a proxy, "PxDoor" is not.
  isProxy = std::strlen(name) > 1 && name[0] == 'p' && name[1] == 'x';
  LoadDescription("models\\wprops\\", name);
  FindPropButes();
  defaultPickupList = pickupList;
}

// Looks under Props/Info for the model's own key, then for a default record. Only an own record
// sets the effects and the pickup list; with a default one those fields stay as they were. Extra
// Butes have no default.
void CPAnimModelInfo::FindPropButes() {
  ScopedMemoryTag tag(MemoryTagName::kButes);
  const HashID props = ComputeNameHash("Props"), info = ComputeNameHash("Info");
  const HashID own[] = {props, info, nameKey};
  propButes = static_cast<const PropButes*>(FindButes(own, 3, "PropButes"));
  propExtraButes = static_cast<const PropExtraButes*>(FindButes(own, 3, "PropExtraButes"));
  if (!propButes) {
    const HashID fallback[] = {props, info, ComputeNameHash(isProxy ? "defaultProxy" : "default")};
    propButes = static_cast<const PropButes*>(FindButes(fallback, 3, "PropButes"));
    return;
  }
  if (propButes->pickupList) pickupList = FindPickupList(propButes->pickupList);
  effectId1 = EffectId(propButes->effects[0]);
  effectTrigger1 = propButes->effects[0].trigger;
  effectId2 = EffectId(propButes->effects[1]);
  effectTrigger2 = propButes->effects[1].trigger;
  effectId3 = EffectId(propButes->effects[2]);
  effectTrigger3 = propButes->effects[2].trigger;
}

// Each key hashes the whole name plus its stage suffix; only animBaseName is cut to eight
// characters. The last suffix has no backslash, so "vase" gives "vase\IDLE" but "vaseDAMAGE_MAX".
// Without a description damageAnims stays unchanged.
void CPAnimModelInfo::SetDamageAnims(const char* name) {
  if (!name) return;
  std::strncpy(animBaseName, name, 8);
  animBaseName[8] = 0;
  static const char* const kStages[kDamageStages] = {
      "\\IDLE",     "\\DAMAGE01", "\\DAMAGE02", "\\DAMAGE03", "\\DAMAGE04", "\\DAMAGE05",
      "\\DAMAGE06", "\\DAMAGE07", "\\DAMAGE08", "\\DAMAGE09", "\\DAMAGE10", "DAMAGE_MAX"};
  HashID keys[kDamageStages];
  for (int32_t i = 0; i < kDamageStages; ++i) {
    char full[64];
    std::snprintf(full, sizeof full, "%s%s", name, kStages[i]);
    keys[i] = ComputeNameHash(full);
  }
  if (amModel) svc::Animation().FindModelAnimations(amModel, keys, kDamageStages, damageAnims);
}

void CPAnimModelInfo::SetPropAnimGroup(const char* name) {
  animGroupId = -1;
  if (!name || std::strcmp(name, "null") == 0) return;
  const int32_t id = svc::World().FindAnimGroup(name);
  // The field has 16 bits: an id of 40000 would wrap to a negative number, so it becomes -1.
  animGroupId = id >= INT16_MIN && id <= INT16_MAX ? static_cast<int16_t>(id) : int16_t{-1};
}

void CPAnimModelInfo::SetDoorColModelKind(int32_t kind) {
  doorColModel = kind >= 1 && kind <= 6 ? GetDoorColModel(kind) : nullptr;
}

// 0xFF for a stage outside 0-11, the same value as a stage without an animation.
uint8_t CPAnimModelInfo::GetDamageAnim(int32_t stage) const {
  return stage >= 0 && stage < kDamageStages ? damageAnims[stage] : 0xFF;
}

// Stages 1-10 read the extra Butes, shifted by one: stage 3 takes hitPoints[2]. Any other stage,
// or a prop without extra Butes, gets the base points, which are 0 without Butes.
int32_t CPAnimModelInfo::GetStageHitPoints(int32_t stage) const {
  const int32_t base = propButes ? propButes->hitPoints : 0;
  if (propExtraButes && stage >= 1 && stage <= 10) return propExtraButes->hitPoints[stage - 1];
  return base;
}

bool CPAnimModelInfo::IsDoor() const { return ClassIs(propButes, "DOOR"); }
bool CPAnimModelInfo::IsGate() const { return ClassIs(propButes, "GATE"); }
bool CPAnimModelInfo::IsDamageable() const { return ClassIs(propButes, "DAMAGEABLE"); }

float CPAnimModelInfo::GetDrawDistance() const {
  return propButes && propButes->propType == 3 ? 80.0f : 60.0f;
}

float CPAnimModelInfo::GetFadeRange() const {
  if (!propButes) return 30.0f;
  if (propButes->propType == 4) return 0.0f;
  if (propButes->propType == 3) return 20.0f;
  return 30.0f;
}

// The result is written only at the end, so a false return leaves the entity's matrix untouched.
bool CPAnimModelInfo::GetSocketTransform(HashID socket, CMatrix& transform) const {
  PropSocket s;
  if (!amModel || !svc::Animation().DescriptionSocket(amModel, socket, &s)) return false;
  if (s.kind < 0 || s.kind > 1) return false;
  CMatrix local;
  local.SetRotationFromQuaternion(s.rotation);
  // The offset is added to the position, so the socket's rotation does not turn it. Kind 1 lifts
  // the point by 0.200861 in z once InitPropButes has run.
  local.position = s.position + S().socketOffsets[s.kind];
  // The socket's own transform applies first, then the entity's.
  transform = local * transform;
  return true;
}

// Fires each of the three effect slots whose trigger matches and whose id is set. A slot goes to
// its socket if the entity has it, otherwise unrotated to the entity's position; trigger 2 uses
// `point` there instead, as does an entity that gives no position.
void CPAnimModelInfo::SpawnPropEffects(CEntity* entity, uint8_t trigger,
                                       const CVector& point) const {
  if (!entity) return;
  const int16_t ids[3] = {effectId1, effectId2, effectId3};
  const uint8_t triggers[3] = {effectTrigger1, effectTrigger2, effectTrigger3};
  void* created[3] = {};
  for (int32_t i = 0; i < 3; ++i) {
    if (triggers[i] != trigger || ids[i] == -1) continue;
    CMatrix at;
    const HashID socket =
        propButes ? SocketKey(propButes->effects[i].socket, propButes->effects[i].socketKey) : 0;
    if (!socket || !svc::World().Socket(entity, socket, &at)) {
      at.SetIdentity();
      if (trigger == 2 || !svc::World().EntityPosition(entity, at.position)) at.position = point;
    }
    created[i] = svc::Effects().CreateEffectAt(ids[i], at);
  }
  for (void* effect : created)
    if (effect) svc::Effects().SlowKillEffect(effect, 5.0f);
}

// Picks one entry by a running total against a random number. With probabilities 0.5 and 0.3, a
// draw of 0.6 passes the first total, 0.5, and stops at the second, 0.8. A draw above the final
// total drops nothing.
void CPAnimModelInfo::SpawnDamagePickup(CEntity* entity) const {
  if (!pickupList || !entity) return;
  CVector at(0.0f, 0.0f, 0.0f);
  svc::World().EntityPosition(entity, at);
  at.z += 0.2f;
  CMatrix socket;
  const HashID key = propButes ? SocketKey(propButes->pickupSocket, propButes->pickupSocketKey) : 0;
  // A socket that is found replaces the whole position, including the 0.2 lift.
  if (key && svc::World().Socket(entity, key, &socket)) at = socket.position;
  const float r = g_randomGenerator.NextFloat();
  float total = 0.0f;
  for (const PickupListButes::Entry& e : pickupList->entries) {
    total += e.probability;
    if (total < r) continue;
    // An entry without a model ends the draw, so its probability is a chance of no drop.
    if (!e.model) return;
    int32_t index = -1;
    if (!CModelInfo::GetModelInfoByName(e.model, &index) || index < 0) {
      plat::Log("prop %08x: pickup model \"%s\" is unknown; nothing drops", nameKey,
                plat::PrintableName(e.model).c_str());
      return;
    }
    svc::Gameplay().CreatePickup(index, at, 1);
    return;
  }
}

void CPAnimModelInfo::SetPickupListOverride(const char* name) { pickupList = FindPickupList(name); }

void CPAnimModelInfo::ResolveActionTree() {
  if (actionTreeIndex != -1 || !propButes) return;
  const int32_t index = ActionTreeIndexFromPath(propButes->actionTreeFile, nullptr);
  actionTreeIndex =
      index >= 0 && index < kActTreeRefPoolSize ? static_cast<int16_t>(index) : int16_t{-1};
  if (actionTreeIndex == -1 && propButes->actionTreeFile)
    plat::Log("prop %08x: no action tree \"%s\" in the tree list; the prop runs none of its own",
              nameKey, plat::PrintableName(propButes->actionTreeFile).c_str());
}

HashID CPAnimModelInfo::GetFeetSyncSocketKey(int32_t i) {
  return i >= 0 && i < kFeetSyncSockets ? S().feetSyncKeys[i] : 0;
}

void* CPAnimModelInfo::GetSharedActionNode(int32_t i) {
  return i >= 0 && i < kSharedNodes ? S().sharedNodes[i] : nullptr;
}

namespace {
// Callback for a Butes reload: the records hold pointers to their Butes and look them up again
// here. Tree index and action node are not touched.
void ReloadPropButes() {
  ForEachProp([](CPAnimModelInfo* m) { m->FindPropButes(); });
}
}  // namespace

void CPAnimModelInfo::InitPropButes() {
  svc::ActionTrees().RegisterButesReload(ReloadPropButes);
  State& s = S();
  s.socketOffsets[0] = CVector(0.0f, 0.0f, 0.0f);
  s.socketOffsets[1] = CVector(0.0f, 0.0f, 0.200861f);
  for (int32_t i = 0; i < kFeetSyncSockets; ++i)
    s.feetSyncKeys[i] = ComputeNameHash(kFeetSyncNames[i]);
}

// Reduces the path to its bare file name and looks that up: "/Act/Props/Door.act" asks for "Door".
// With a record at model index 5 and a tree index of 3 the result is 5 * 65536 + 3 = 327683; a
// record not found in the table gives the plain 3.
int32_t CPAnimModelInfo::ActionTreeIndexFromPath(const char* path, const CBaseModelInfo* record) {
  if (!path) return -1;
  char copy[129];
  size_t n = 0;
  // At most 128 characters are copied, which leaves the last byte for the terminator; a longer
  // path loses its end.
  for (; n < 128 && path[n]; ++n) copy[n] = path[n] == '\\' ? '/' : path[n];
  copy[n] = 0;
  char* name = std::strrchr(copy, '/');
  if (!name) return -1;
  ++name;
  const size_t len = std::strlen(name);
  if (len >= 4 && strcasecmp(name + len - 4, ".act") == 0) name[len - 4] = 0;
  const int32_t tree = svc::World().ActionTreeByName(name);
  if (tree < 0) return -1;
  if (!record) return tree;
  const int32_t model = CModelInfo::FindModelInRange(record->nameKey, 0, kNumModelInfos - 1);
  return model < 0 ? tree
                   : static_cast<int32_t>((static_cast<uint32_t>(model) << 16) |
                                          static_cast<uint32_t>(tree));
}

// --- Registry operations -------------------------------------------------------------

void CModelInfo::SetupPropActionTrees() {
  ForEachProp([](CPAnimModelInfo* m) { m->ResolveActionTree(); });
}

// The order matters: the default trees are requested and loaded before the shared nodes are looked
// up, and the nodes must be there before doors and damageable props copy them.
void CModelInfo::LoadDefaultPropActFiles() {
  const int32_t trees[2] = {
      CPAnimModelInfo::ActionTreeIndexFromPath("/Act/Props/StandardDamage.act", nullptr),
      CPAnimModelInfo::ActionTreeIndexFromPath("/Act/Props/Door.act", nullptr)};
  // A tree that is not in the list asks for nothing: its id would fall in
  // another kind's range.
  bool requested = false;
  for (int32_t tree : trees) {
    if (tree < 0) {
      plat::Log("CModelInfo::LoadDefaultPropActFiles: a default prop tree is missing");
      continue;
    }
    svc::World().RequestKeptActionTree(tree);
    requested = true;
  }
  if (requested) {
    svc::Shell().ShowLoadingScreen("CModelInfo::LoadDefaultPropActFiles()",
                                   "CStreaming::LoadAllRequestedModels()");
    svc::World().LoadAllRequestedModels(false);
    for (int32_t tree : trees)
      if (tree >= 0) svc::World().AddActionTreeUse(tree);
  }

  State& s = S();
  for (int32_t i = 0; i < kSharedNodes; ++i) {
    // Cleared first, so a look-up that finds nothing does not leave a node from an earlier run.
    s.sharedNodes[i] = nullptr;
    svc::ActionTrees().ActionNodeAt(kSharedNodePaths[i], s.sharedNodes[i]);
  }
  ForEachProp([&s](CPAnimModelInfo* m) {
    if (m->IsDoor())
      m->actionNode = s.sharedNodes[1];
    else if (m->IsDamageable())
      m->actionNode = s.sharedNodes[0];
  });
  // Done last, so a prop whose own tree is one of these two gets the result of its own look-up in
  // place of the shared node.
  for (int32_t tree : trees)
    if (tree >= 0) BindPropActionTree(tree);
}

// Touches only props already resolved to this tree. A second node path that resolves becomes the
// tree's bank and also stands in for a missing main node. With neither, actionNode becomes null.
void CModelInfo::BindPropActionTree(int32_t tree) {
  if (tree < 0 || tree >= kActTreeRefPoolSize) return;
  ActionTreeService& trees = svc::ActionTrees();
  ForEachProp([tree, &trees](CPAnimModelInfo* m) {
    if (m->actionTreeIndex != tree || !m->propButes) return;
    void* node = nullptr;
    if (m->propButes->actionNode) trees.ActionNodeAt(m->propButes->actionNode, node);
    // Without trees to ask the bank stays as it was.
    void* top = nullptr;
    if (m->propButes->secondActionNode && trees.ActionNodeAt(m->propButes->secondActionNode, top)) {
      svc::World().SetActionTreeBank(tree, top);
      if (!node) node = top;
    }
    m->actionNode = node;
  });
}

// Clears the nodes of the props on this tree, then unlinks and clears its bank. actionTreeIndex
// stays, so a later BindPropActionTree finds the same props.
void CModelInfo::UnbindPropActionTree(int32_t tree) {
  if (tree < 0 || tree >= kActTreeRefPoolSize) return;
  ForEachProp([tree](CPAnimModelInfo* m) {
    if (m->actionTreeIndex == tree) m->actionNode = nullptr;
  });
  void* bank = svc::World().ActionTreeBank(tree);
  if (bank) svc::ActionTrees().UnlinkActionTreeBank(bank);
  svc::World().SetActionTreeBank(tree, nullptr);
}

void ResetPropAnimState() { S() = State{}; }
