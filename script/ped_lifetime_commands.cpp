/*
 * Carries out the script commands that request models, find, spawn, hand over and delete peds, set
 * up ped models, load and switch action trees, and start conversations. Most commands resolve a
 * ped, call a service or change the ped's controllers, and push a result. Models, peds and trees
 * taken for a script are noted on the current script, while trees on the shared file list are left
 * out of that record. Mission-critical and death callbacks are not called on the spot: they wait
 * in two fixed queues until the matching run function empties them, and the reset functions drop
 * what still waits.
 */
#include "script/ped_lifetime_commands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "acttree/nodes/action_context.h"
#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/action_tree_loader.h"
#include "acttree/nodes/compressed_tree.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/perception/ped_ai.h"
#include "ai/perception/ped_ai_state.h"
#include "app/core/general_maths.h"
#include "app/core/loading_progress.h"
#include "app/core/name_hash.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_stats.h"
#include "peds/player_ped.h"
#include "script/action_tree_file_list.h"
#include "script/lua_script.h"
#include "script/ped_movement_commands.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "script/script_mgr.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/story_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "story/conversations/conversation_mgr.h"
#include "world/entities/pools.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "world/region/point_lists.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
constexpr int kNameBuffer = 256;
// Enough steps for any tree's depth; a cycle cannot hold the walk.
constexpr int kMaxTreeWalk = 256;

// Index into both the controllers and the contexts of a ped: kPrimary runs its action tree, kTask
// its AI tree.
enum ControllerIndex { kPrimary = 0, kTask = 1 };

// Gives the ped's separate controller set when it has one, else the set inside the ped. Going
// round this could change a set that is not in use.
PedActionControllers& TreesOf(CPed* ped) { return ped->trees ? *ped->trees : ped->actionTree; }
ActionController& Controller(CPed* ped, int i) { return TreesOf(ped).controllers[i]; }

const CPedModelInfo* PedModelOf(const CPed* ped) {
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(ped->modelIndex);
  // The kind is tested before the cast, so a ped whose model is not a ped model gives null.
  return info && info->kind == kModelInfoPed ? static_cast<const CPedModelInfo*>(info) : nullptr;
}

// Copies a string argument into `out` (256 bytes); false when it is absent,
// not a string or empty.
bool CopyName(lua_State* L, int i, char (&out)[kNameBuffer]) {
  // Emptied first, so callers that ignore the result still hold a valid empty string.
  out[0] = '\0';
  if (i >= LuaGetArgCount(L) || !LuaIsString(L, i)) return false;
  LuaCopyString(L, i, out, sizeof out);
  return out[0] != '\0';
}

// Cut to the record's 64 characters.
void CopyTreeName(char* dst, const char* src) {
  size_t n = src ? std::strlen(src) : 0;
  if (n > PedActionTree::kNameSize - 1) n = PedActionTree::kNameSize - 1;
  if (n) std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// Climbs to the node just below the global bank, or to one without a parent. A null node, or a
// climb longer than the limit, gives null.
ActionNode* TopLevelTree(ActionNode* node) {
  for (int steps = 0; node && steps < kMaxTreeWalk; ++steps) {
    ActionNode* parent = node->GetParent(-1);
    if (!parent || parent == gGlobalBank) return node;
    node = parent;
  }
  return nullptr;
}

// The streaming model request of RequestModel and PedRequestModel.
int RequestModelCommand(lua_State* L) {
  const int32_t model = LuaGetInt(L, 0);
  const bool keep = LuaGetBoolOrDefault(L, 1, false);
  const CStreamingInfo* info = CStreaming::GetInfo(model);
  const uint8_t state = info ? info->loadState : uint8_t{STREAMSTATE_NOTLOADED};
  const bool loaded = state == STREAMSTATE_LOADED;
  if (info && (loaded || state == STREAMSTATE_NOTLOADED)) {
    if (keep) {
      CStreaming::RequestModel(model,
                               STREAMFLAGS_DONT_DELETE | STREAMFLAGS_FORCE | STREAMFLAGS_DONTFADE);
    } else {
      CStreaming::RequestModel(model,
                               STREAMFLAGS_MISSION | STREAMFLAGS_FORCE | STREAMFLAGS_DONTFADE);
      // Only a model not marked to be kept goes on the script's list; a kept one is not tied to
      // the script.
      if (CLuaScript* script = CScriptMgr::GetCurrentScript()) script->AddModel(model);
    }
  }
  LuaPushBool(L, loaded);
  return 1;
}

// Turns a script's ped into an ambient one. Only the release of its model differs between the two
// commands that call this. Argument 1, true when absent, says whether the ped is giftable; if not,
// it also loses its social group.
void MakeAmbient(lua_State* L, bool releaseModel) {
  const int32_t handle = LuaGetInt(L, 0);
  CPed* ped = ScriptPedFromHandle(handle, 2);
  if (!ped) return;
  // Taken off the script's list by handle, so the script no longer holds a ped it has given up.
  if (CLuaScript* script = CScriptMgr::GetCurrentScript()) script->RemovePed(handle);
  const bool giftable = LuaGetBoolOrDefault(L, 1, true);
  ped->SetCreatedBy(kPedCreatedAmbient, releaseModel, giftable);
  if (!giftable) ped->socialGroup = -1;
  ped->physFlagsA |= kPhysAGravity;  // gravity on, its fall start forgotten
  ped->fallStartPosition = CVector(9999.0f, 9999.0f, 9999.0f);
  ped->previousVerticalSpeed = 0.0f;
}

// The ped of argument 0 (0 the player) and the node at argument 1; false
// when either is missing.
bool PedAndNode(lua_State* L, CPed** ped, ActionNode** node) {
  *ped = ScriptPedArg(L, 0, true);
  if (!*ped) return false;
  const char* path = LuaGetString(L, 1);
  *node = path ? FindActionNode(path, nullptr) : nullptr;
  return *node != nullptr;
}

// The current node is `node` or, with `below`, lies under it.
bool Plays(const ActionController& c, const ActionNode* node, bool below) {
  if (c.CurrentNode == node) return true;
  return below && c.IsPlayingNode(node, true, false);
}
}  // namespace

// Looks the path up, loads the file if that fails, and looks again. A file already on the shared
// list is not loaded a second time, so a path it lacks gives null.
ActionNode* FindOrLoadActionNode(const char* path, const char* file) {
  if (!path || !*path) return nullptr;
  ActionNode* node = FindActionNode(path, nullptr);
  if (node || !file || !*file || CActionTreeFileList::Contains(file)) return node;
  LoadActionTreeFile(file, nullptr);
  return FindActionNode(path, nullptr);
}

bool RebindFileReference(ActionNode* node, const char* file) {
  // The type is checked before the cast below; a node of another type is left alone and false
  // returned.
  if (!node || !file || !node->IsA(ActionNodeFileReference::GetTypeId())) return false;
  // References borrow their file names; an override's text stays for the
  // life of the program, each distinct text kept once.
  static std::set<std::string> names;
  // A set never moves its elements, so this pointer stays valid as more names are added, and a
  // repeated name gives the same pointer.
  const char* kept = names.insert(file).first->c_str();
  auto* reference = static_cast<ActionNodeFileReference*>(node);
  // Unbound while the old name is still in place, then renamed and bound again; the new name takes
  // effect only through the rebind.
  reference->Unbind();
  reference->SetFileName(kept);
  reference->Rebind();
  return true;
}

// Registers a loaded tree with the current script, which makes the script its owner. Nothing is
// recorded without a script, a node or a file name.
void RecordTreeForScript(const CPed* ped, ActionNode* node, const char* file) {
  CLuaScript* script = CScriptMgr::GetCurrentScript();
  if (!script || !node || !file || !*file) return;
  if (ped) {
    const char* own = svc::ActionTrees().ModelTreeFileName(ped);
    // The model's own tree is shared with other peds of that model, so it must not be tied to one
    // script. Keys are compared instead of the raw text.
    if (own && ActionTreeFileKey(own) == ActionTreeFileKey(file)) return;
  }
  ActionNode* top = TopLevelTree(node);
  // Trees on the shared file list, found by file or by top node, do not belong to a script either.
  if (!top || CActionTreeFileList::Contains(file) || CActionTreeFileList::HoldsBank(top)) return;
  script->RegisterBranch(top, file);
}

// --- Models and streaming ---------------------------------------------------

int ScriptCmd_RequestModel(lua_State* L) { return RequestModelCommand(L); }
int ScriptCmd_PedRequestModel(lua_State* L) { return RequestModelCommand(L); }

int ScriptCmd_WeaponRequestModel(lua_State* L) {
  const int32_t model = LuaGetInt(L, 0);
  const bool keep = LuaGetBoolOrDefault(L, 1, false);
  bool loaded = false;
  // An index that is not a weapon model is not requested at all and answers false.
  if (svc::World().IsWeaponModel(model)) {
    const uint8_t flags = keep ? STREAMFLAGS_DONT_DELETE : STREAMFLAGS_MISSION;
    loaded = svc::Weapons().RequestWeaponModels(model, flags);
    if (!keep)
      if (CLuaScript* script = CScriptMgr::GetCurrentScript()) script->AddModel(model);
  }
  LuaPushBool(L, loaded);
  return 1;
}

// Both class flags clear is answered as 0, the first flag's type, since
// nothing else names that case.
int ScriptCmd_WeaponGetType(lua_State* L) {
  const int32_t flags = svc::ActionTrees().WeaponClassFlags(LuaGetInt(L, 0));
  const bool first = (flags & 1) != 0, second = (flags & 2) != 0;
  // Flags 3 give 1, flags 2 give 2, and flags 1 give 0.
  LuaPushInt(L, first && second ? 1 : (second ? 2 : 0));
  return 1;
}

// The counterpart of a request without keep: the mission's claim on the model is dropped and the
// script forgets it.
int ScriptCmd_ModelNotNeeded(lua_State* L) {
  const int32_t model = LuaGetInt(L, 0);
  CStreaming::SetModelNotNeededByMission(model);
  if (CLuaScript* script = CScriptMgr::GetCurrentScript())
    script->m_models.RemoveAt(script->m_models.Find(model));
  return 0;
}

int ScriptCmd_PedGetRandomModelId(lua_State* L) {
  int32_t faction = LuaGetIntOrDefault(L, 0, -1);
  int32_t gender = LuaGetIntOrDefault(L, 1, -1);
  int32_t stats = LuaGetIntOrDefault(L, 2, -1);
  // Integer arithmetic scales the draw to a faction number: 16384 * 11 / 32767 gives 5.
  if (faction == -1) faction = plat::CRand() * 11 / 32767;
  if (gender == -1) gender = 0;
  if (stats == -1) stats = 5;
  LuaPushInt(L, svc::AI().RandomPopulationModel(faction, gender, stats));
  return 1;
}

int ScriptCmd_PedSetSeasonalModels(lua_State* L) {
  svc::Gameplay().SetWinterModels(LuaGetInt(L, 0) != 0);
  return 0;
}

// --- Finding, spawning and deleting -----------------------------------------

int ScriptCmd_PedFindRandomPed(lua_State* L) {
  const int32_t faction = LuaGetIntOrDefault(L, 0, -1);
  const int32_t gender = LuaGetIntOrDefault(L, 1, -1);
  const int32_t stats = LuaGetIntOrDefault(L, 2, -1);
  const float radius = LuaGetFloatOrDefault(L, 3, 50.0f);
  CPed* player = FindPlayerPed();
  float centre[3];
  FindPlayerCoors(centre);
  CPool* pool = CPools::GetPedPool();
  // Without a pool the walk starts at -1 and ends at once.
  for (int32_t slot = pool ? kPedPoolSize - 1 : -1; slot >= 0; --slot) {
    auto* ped = static_cast<CPed*>(pool->GetAt(slot));
    if (!ped || ped == player || ped->IsPlayerType()) continue;
    if (faction != -1 && ped->facts.Faction != faction) continue;
    const CPedModelInfo* info = PedModelOf(ped);
    const bool female = info && info->sexFlag == 1;
    // Gender 1 leaves out females and 2 keeps only them. A ped without ped model data counts as
    // not female.
    if ((gender == 1 && female) || (gender == 2 && !female)) continue;
    if (stats != -1 && (!info || info->GetBodySize() != stats)) continue;
    const CVector& at = ped->GetPosition();
    // Distance is measured on the ground plane only, so height does not matter, and a ped exactly
    // at the radius still counts.
    if (std::hypot(at.x - centre[0], at.y - centre[1]) > radius) continue;
    LuaPushInt(L, ScriptHandleOfPed(ped));
    return 1;
  }
  LuaPushInt(L, -1);
  return 1;
}

// Answers -1 when no spawn position is found, no model fits or the ped cannot be made. The
// position comes first, so no model is drawn when there is nowhere to put it.
int ScriptCmd_PedSpawnRandomPed(lua_State* L) {
  const int32_t faction = LuaGetIntOrDefault(L, 0, -1);
  const int32_t gender = LuaGetIntOrDefault(L, 1, 0);
  const int32_t stats = LuaGetIntOrDefault(L, 2, 1);
  CVector near;
  LuaGetVectorOrDefault(L, 3, &near.x, &near.y, &near.z, 0.0f, 0.0f, 0.0f);
  CVector at;
  int32_t handle = -1;
  if (svc::AI().PopulationSpawnPosition(near, at)) {
    const int32_t f = faction == -1 ? plat::CRand() * 11 / 32767 : faction;
    const int32_t model = svc::AI().RandomPopulationModel(f, gender, stats);
    CPed* ped = model >= 0 ? svc::AI().CreateAmbientPed(model, at) : nullptr;
    if (ped) handle = ScriptHandleOfPed(ped);
  }
  LuaPushInt(L, handle);
  return 1;
}

int ScriptCmd_PedAreaClearOfPedsInXYZ(lua_State* L) {
  CVector at;
  LuaGetVectorOrDefault(L, 0, &at.x, &at.y, &at.z, 0.0f, 0.0f, 0.0f);
  // The origin stands for no point.
  const bool none = at.x == 0.0f && at.y == 0.0f && at.z == 0.0f;
  LuaPushBool(L, !none && IsAreaClear(at, 0.2f, 0, nullptr));
  return 1;
}

// More than a search: the ped it finds also loses its task and its queued objectives. Like
// PedFindRandomPed it walks down from the last slot and measures distance without height.
int ScriptCmd_PedFindAmbientPedOfModelID(lua_State* L) {
  const int32_t model = LuaGetIntOrDefault(L, 0, -1);
  const float radius = LuaGetFloatOrDefault(L, 1, 50.0f);
  CPool* pool = CPools::GetPedPool();
  if (!pool || pool->GetNoOfUsedSpaces() == 0) {
    LuaPushInt(L, -1);
    return 1;
  }
  float centre[3];
  FindPlayerCoors(centre);
  static const uint32_t kDefaultKey = ComputeNameHash("Default_KEY");
  for (int32_t slot = kPedPoolSize - 1; slot >= 0; --slot) {
    auto* ped = static_cast<CPed*>(pool->GetAt(slot));
    // Peds in a vehicle, using a prop, in a grapple or following a leader are passed over, since
    // stopping their task would break into that.
    if (!ped || ped->vehicle || ped->propInUse || ped->modelIndex != model) continue;
    if (ped->grapplePartner || ped->GetPedFlag(kPedFlagFollowingLeader)) continue;
    const CVector& at = ped->GetPosition();
    if (std::hypot(at.x - centre[0], at.y - centre[1]) > radius) continue;
    const ActionController& primary = Controller(ped, kPrimary);
    // The primary tree must be playing the Default_KEY node, so a ped busy with another action is
    // not taken.
    if (!primary.CurrentNode || !primary.IsPlaying(kDefaultKey, false, false)) continue;
    Controller(ped, kTask).Stop();
    if (PedAI* ai = GetPedAI(ped)) ai->queue.Clear();
    LuaPushInt(L, ScriptHandleOfPed(ped));
    return 1;
  }
  LuaPushInt(L, -1);
  return 1;
}

// Places the trigger at the first point of the list in argument 1, with that list's area code. A
// list that is missing or has no points adds nothing. Point headings are in degrees, so 180
// becomes about 3.1416 before it is turned into a heading.
int ScriptCmd_PedCharacterTrigger(lua_State* L) {
  ScriptCharacterTrigger t;
  t.character = LuaGetInt(L, 0);
  PointList* list = GetPointListByIndex(LuaGetInt(L, 1));
  const Point* first = list ? list->GetFirstPoint() : nullptr;
  if (!first) return 0;
  t.areaCode = list->areaCode;
  t.position = first->position;
  t.heading = AngleToHeading(first->heading * kDegreesToRadians);
  t.radius = LuaGetFloat(L, 2);
  LuaCopyString(L, 3, t.name1, sizeof t.name1);
  LuaCopyString(L, 4, t.name2, sizeof t.name2);
  svc::Story().AddCharacterTrigger(t);
  return 0;
}

int ScriptCmd_PedCharacterTriggerDelete(lua_State* L) { return ScriptCmd_PedCharacterTrigger(L); }

// The player resolves as a ped here too; it is never deleted.
int ScriptCmd_PedDelete(lua_State* L) {
  const int32_t handle = LuaGetInt(L, 0);
  CPed* ped = ScriptPedFromHandle(handle, 2);
  if (!ped || ped->IsPlayerType() || ped == FindPlayerPed()) return 0;
  svc::Peds().DeleteScriptPed(handle, 2);
  // The handle leaves the script's list too, so the script does not go on holding a deleted ped.
  if (CLuaScript* script = CScriptMgr::GetCurrentScript()) script->RemovePed(handle);
  return 0;
}

int ScriptCmd_PedSwapModel(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  char name[kNameBuffer];
  if (!ped || !CopyName(L, 1, name)) return 0;
  int32_t index = -1;
  // A name without a model leaves the ped as it was.
  if (!CModelInfo::GetModelInfoByName(name, &index) || index < 0) return 0;
  ped->SetModelIndex(index, true);
  // Each swap through this command turns foot placement off; a script that wants it has to set the
  // flag again.
  ped->SetPedFlag(kPedFlagFootPlacementOn, 0);
  return 0;
}

int ScriptCmd_PedIsValid(lua_State* L) {
  bool valid = false;
  // -1 and values that are no number are turned away before the lookup, so they answer false
  // whatever it would make of them.
  if (LuaIsNumber(L, 0) && LuaGetInt(L, 0) != -1) valid = ScriptPedArg(L, 0) != nullptr;
  LuaPushBool(L, valid);
  return 1;
}

int ScriptCmd_PedIsPlayer(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  LuaPushBool(L, ped && ped->IsPlayerType());
  return 1;
}

int ScriptCmd_PedIsModel(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  LuaPushBool(L, ped && ped->modelIndex == LuaGetInt(L, 1));
  return 1;
}

int ScriptCmd_PedMakeAmbient(lua_State* L) {
  MakeAmbient(L, true);
  return 0;
}

int ScriptCmd_PedMakeAmbientKeepResources(lua_State* L) {
  MakeAmbient(L, false);
  return 0;
}

// The reverse of PedMakeAmbient: the ped becomes a mission ped and joins the current script's
// list.
int ScriptCmd_PedMakeMissionChar(lua_State* L) {
  const int32_t handle = LuaGetInt(L, 0);
  CPed* ped = ScriptPedFromHandle(handle, 2);
  if (!ped) return 0;
  ped->SetCreatedBy(kPedCreatedMission);
  if (CLuaScript* script = CScriptMgr::GetCurrentScript()) script->AddPed(handle);
  return 0;
}

int ScriptCmd_PedDontCleanup(lua_State* L) {
  ScriptPedArg(L, 0);
  return 0;
}

int ScriptCmd_PedSetAnim(lua_State* L) { return ScriptCmd_PedDontCleanup(L); }

namespace {
constexpr int kMaxCriticalCalls = 16;
// Handles are kept instead of pointers, so a ped deleted while it waits resolves to null and not
// to freed memory. Only the first g_criticalCallCount entries are valid.
int32_t g_criticalCalls[kMaxCriticalCalls];
int g_criticalCallCount = 0;
}  // namespace

// A ped already waiting is not added again, so several hits before the next run lead to one call.
// When 16 wait, a further ped is logged and dropped.
void QueueMissionCriticalCall(CPed* ped) {
  if (!ped) return;
  const int32_t handle = CPed::GetScriptHandle(ped);
  for (int i = 0; i < g_criticalCallCount; ++i)
    if (g_criticalCalls[i] == handle) return;
  if (g_criticalCallCount == kMaxCriticalCalls) {
    plat::Log("mission-critical callback: %d peds already wait; ped %d not told", kMaxCriticalCalls,
              handle);
    return;
  }
  g_criticalCalls[g_criticalCallCount++] = handle;
}

void RunMissionCriticalCalls() {
  // Taken first: a callback may hurt another ped and queue it for next time.
  int32_t waiting[kMaxCriticalCalls];
  const int count = g_criticalCallCount;
  std::copy(g_criticalCalls, g_criticalCalls + count, waiting);
  g_criticalCallCount = 0;
  for (int i = 0; i < count; ++i) {
    CPed* ped = ScriptPedFromHandle(waiting[i], 2);
    // Everything is tested again because the ped may have died, lost its critical state or lost
    // its callback since it was queued.
    if (!ped || ped->isDead || !ped->GetPedFlag(kPedFlagMissionCritical) ||
        !ped->GetPedFlag(kPedFlagMissionCriticalCallbackMode) ||
        !svc::Script().ObjectiveCallbackLive(ped->deathCallback))
      continue;
    // The callback is not released here, so a later hit can queue and call it again; the death
    // callbacks below are used up by their run.
    svc::Script().CallObjectiveCallback(ped->deathCallback, ped);
  }
}

// The entries are plain numbers that own nothing, so clearing the count is enough.
void ResetMissionCriticalCalls() { g_criticalCallCount = 0; }

namespace {
// Holds the callback reference itself, taken over from the ped, so the call still works after the
// ped is gone. The handle is -1 when there was no ped.
struct DueDeathCallback {
  ObjectiveCallbackSlot slot;
  int32_t handle;
};
constexpr int kMaxDeathCallbacks = 16;
DueDeathCallback g_deathCalls[kMaxDeathCallbacks];
int g_deathCallCount = 0;

// Pushes the callback's single argument; the pointer must lead to an int32_t handle.
void PushHandle(lua_State* L, void* handle) { LuaPushInt(L, *static_cast<int32_t*>(handle)); }
}  // namespace

// Moves the callback out of the slot and into the queue. An empty slot queues nothing, so a second
// death report for the same slot has no effect.
void QueueDeathCallback(ObjectiveCallbackSlot& slot, CPed* ped) {
  if (!slot.callback) return;
  const int32_t handle = ped ? CPed::GetScriptHandle(ped) : -1;
  if (g_deathCallCount == kMaxDeathCallbacks) {
    plat::Log("death callback: %d already wait; ped %d's is dropped", kMaxDeathCallbacks, handle);
    // With the queue full nobody else would release the reference, so it is released here.
    svc::Script().ReleaseObjectiveCallback(slot);
    return;
  }
  g_deathCalls[g_deathCallCount++] = {slot, handle};
  // The queue owns the reference now; leaving it in the slot would let it be called or released
  // twice.
  slot.callback = nullptr;
}

void RunDeathCallbacks() {
  // Taken first: a callback may kill another ped, whose call waits for the next step.
  DueDeathCallback due[kMaxDeathCallbacks];
  const int count = g_deathCallCount;
  std::copy(g_deathCalls, g_deathCalls + count, due);
  g_deathCallCount = 0;
  for (int i = 0; i < count; ++i) {
    if (svc::Script().ObjectiveCallbackLive(due[i].slot))
      LuaCallCallback(static_cast<CScriptCallbackRef*>(due[i].slot.callback), PushHandle,
                      &due[i].handle, 1);
    // Released whether or not it was called, which makes each queued callback run at most once.
    svc::Script().ReleaseObjectiveCallback(due[i].slot);
  }
}

// Unlike the critical queue this one owns references, so each must be released and not just
// forgotten.
void ResetDeathCallbacks() {
  const int count = g_deathCallCount;
  g_deathCallCount = 0;
  for (int i = 0; i < count; ++i) svc::Script().ReleaseObjectiveCallback(g_deathCalls[i].slot);
}

// The callback is the ped's death callback: called once as its health
// reaches 0 while it is critical; a ped no longer critical lets it go.
int ScriptCmd_PedSetMissionCritical(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  const bool critical = LuaGetBool(L, 1);
  ped->SetPedFlag(kPedFlagMissionCritical, critical ? 1 : 0);
  // A ped made critical with only two arguments keeps the callback it has. A third argument
  // replaces it, and ending the critical state drops it.
  if (LuaGetArgCount(L) > 2 || !critical) {
    // Released before the new one is stored, as overwriting the slot would lose the old reference.
    if (ped->deathCallback.callback) svc::Script().ReleaseObjectiveCallback(ped->deathCallback);
    if (critical) StoreObjectiveCallback(L, 2, ped->deathCallback);
  }
  // Callback mode needs a true fourth argument; calling the command without one switches it off.
  ped->SetPedFlag(kPedFlagMissionCriticalCallbackMode,
                  LuaGetArgCount(L) > 3 && LuaGetBool(L, 3) ? 1 : 0);
  return 0;
}

int ScriptCmd_PedSetStatsType(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  char name[kNameBuffer];
  CopyName(L, 1, name);
  // No record of that name: the ped's own again (its model's when none).
  ped->ApplyStats(PedStatsTable::FindByName(name), false);
  return 0;
}

// A ped model entry from its names: the one at the index when it is a ped
// model, else a new one under the name.
int ScriptCmd_SetupPedObject(lua_State* L) {
  constexpr int kArgs = 16;
  // These arguments must be finite numbers and the others strings. All 16 are checked before
  // anything changes, so a bad call leaves the model table as it was.
  constexpr int kNumbers[] = {0, 3, 11};
  if (LuaGetArgCount(L) < kArgs) return 0;
  for (int i = 0; i < kArgs; ++i) {
    const bool number =
        std::find(std::begin(kNumbers), std::end(kNumbers), i) != std::end(kNumbers);
    float value = 0.0f;
    if (number ? !LuaGetFiniteFloat(L, i, &value) : !LuaIsString(L, i)) return 0;
  }
  const float at = LuaGetFloat(L, 0);
  // Tested as a float, because converting one that does not fit an int32_t is undefined.
  if (!(at >= 0.0f && at < static_cast<float>(kNumModelInfos))) {
    plat::Log("SetupPedObject: model index %.0f is outside the model table", at);
    return 0;
  }
  const int32_t index = static_cast<int32_t>(at);
  char name[kNameBuffer], txd[kNameBuffer], stats[kNameBuffer], faction[kNameBuffer],
      anim[kNameBuffer], group1[kNameBuffer], group2[kNameBuffer], trees[4][kNameBuffer];
  // Only the model name is required; the other names may be empty.
  if (!CopyName(L, 1, name)) return 0;
  CopyName(L, 2, txd);
  CopyName(L, 4, stats);
  CopyName(L, 5, faction);
  CopyName(L, 7, anim);
  CopyName(L, 8, group1);
  CopyName(L, 9, group2);
  for (int t = 0; t < 4; ++t) CopyName(L, 12 + t, trees[t]);

  CBaseModelInfo* existing = CModelInfo::GetModelInfo(index);
  CPedModelInfo* mi = nullptr;
  if (!existing) {
    // A free index gets a new entry under the given name; an existing ped entry is reused and
    // keeps its own name here.
    mi = CModelInfo::AddPedModel(index, name, false);
  } else if (existing->kind == kModelInfoPed) {
    mi = static_cast<CPedModelInfo*>(existing);
    // A loaded model holds its dictionary and animations: changing them under it would
    // release the wrong ones when it unloads.
    if (mi->clump) {
      plat::Log("SetupPedObject: model %d is loaded; left as it is", index);
      return 0;
    }
  } else {
    plat::Log("SetupPedObject: model %d is not a ped model", index);
    return 0;
  }
  if (!mi) return 0;
  mi->SetTexDictionary(txd);
  mi->SetAnimFile(anim);
  mi->SetAnimGroup1(group1);
  mi->SetAnimGroup2(group2);
  mi->pedStats = svc::Peds().FindPedStats(stats);
  // A key of 0 stands for no stats name.
  mi->pedStatsKey = stats[0] ? ComputeNameHash(stats) : 0;
  mi->faction = svc::Peds().FindFaction(faction);
  mi->sexFlag = LuaGetInt(L, 3) != 0 ? 1 : 0;
  mi->uniqueStatus = mi->uniqueStatusDefault =
      static_cast<int16_t>(std::clamp(LuaGetFloat(L, 11), -32768.0f, 32767.0f));
  mi->lastUsedTime = 0;
  // In the order of arguments 12 to 15.
  char* fields[4] = {mi->treeName, mi->treeFile, mi->overrideTreeName, mi->overrideTreeFile};
  for (int t = 0; t < 4; ++t) {
    // Names are cut to leave room for the terminator written below.
    const size_t n = strnlen(trees[t], CPedModelInfo::kTreeNameSize - 1);
    std::memcpy(fields[t], trees[t], n);
    fields[t][n] = '\0';
  }
  CModelInfo::ms_pedRange.Include(index);
  return 0;
}

// --- Action trees -----------------------------------------------------------

int ScriptCmd_LoadActionTree(lua_State* L) {
  const char* file = LuaGetString(L, 0);
  if (!file || !*file || CActionTreeFileList::Contains(file)) return 0;
  ActionNode* tree = LoadActionTreeFile(file, nullptr);
  RecordTreeForScript(nullptr, tree, file);
  return 0;
}

int ScriptCmd_Load(lua_State* L) {
  char file[kNameBuffer];
  if (!CopyName(L, 0, file)) return 0;
  ShowLoadingProgress("CmdLoad", nullptr);
  ActionNode* tree = LoadActionTreeFile(file, nullptr);
  if (tree) CActionTreeFileList::Add(file, tree, false);
  return 0;
}

// A branch's users are reset and the branch unloaded by the action trees'
// owner, as the script clean-up does; the file list forgets its tree.
int ScriptCmd_UnLoadBranch(lua_State* L) {
  char path[kNameBuffer];
  if (!CopyName(L, 0, path)) return 0;
  ActionNode* node = FindActionNode(path, nullptr);
  if (!node) return 0;
  // Users are reset first, so none still runs a node of the branch when it is unloaded.
  svc::ActionTrees().ResetUsersOfBank(node);
  // The top node is found through the parents, so this has to come before the unload.
  if (ActionNode* top = TopLevelTree(node)) CActionTreeFileList::RemoveByBank(top);
  svc::ActionTrees().UnloadBank(node);
  return 0;
}

int ScriptCmd_PedOverrideActionTreeReference(lua_State* L) {
  char path[kNameBuffer], file[kNameBuffer];
  CopyName(L, 0, path);
  CopyName(L, 1, file);
  RebindFileReference(path[0] ? FindActionNode(path, nullptr) : nullptr, file);
  return 0;
}

// Switches the root of the ped's task tree. The names are stored even when no node is found; then
// the controller is stopped but the old root stays.
int ScriptCmd_PedSetAITree(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  char path[kNameBuffer], file[kNameBuffer];
  const bool hasPath = CopyName(L, 1, path), hasFile = CopyName(L, 2, file);
  // Stopped before the root changes, so it does not go on playing a node of the old tree.
  Controller(ped, kTask).Stop();
  CopyTreeName(ped->actionTree.overrideName, path);
  CopyTreeName(ped->actionTree.overrideFile, file);
  ActionNode* node = FindOrLoadActionNode(path, file);
  if (node) TreesOf(ped).contexts[kTask].SetRootNode(node);
  if (hasPath && hasFile) RecordTreeForScript(ped, node, file);
  return 0;
}

int ScriptCmd_PedSetActionTree(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0, true);
  if (!ped) return 0;
  char path[kNameBuffer], file[kNameBuffer];
  const bool hasPath = CopyName(L, 1, path), hasFile = CopyName(L, 2, file);
  Controller(ped, kPrimary).Stop();
  CopyTreeName(ped->actionTree.treeName, path);
  CopyTreeName(ped->actionTree.treeFile, file);
  ActionNode* node = nullptr;
  // Both a path and a file are needed to switch trees; with either missing the ped goes back to
  // its model's bank, if it has one.
  if (hasPath && hasFile) {
    node = FindOrLoadActionNode(path, file);
  } else if (ped->actionTree.treeBank) {
    // The model's own tree.
    node = ped->actionTree.treeBank;
  }
  if (node) TreesOf(ped).contexts[kPrimary].SetRootNode(node);
  if (hasPath && hasFile) RecordTreeForScript(ped, node, file);
  return 0;
}

int ScriptCmd_PedSetTaskNode(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  bool played = false;
  if (ped) {
    ActionNode* node = FindOrLoadActionNode(LuaGetString(L, 1), LuaGetString(L, 2));
    ActionNode* playable = node ? node->SelectPlayable(&TreesOf(ped).contexts[kTask]) : nullptr;
    // True means the node was found. If none of it can be played in the task context, nothing
    // starts but the answer is still true.
    if (node) {
      if (playable) Controller(ped, kTask).PlayNode(playable);
      played = true;
    }
  }
  LuaPushBool(L, played);
  return 1;
}

int ScriptCmd_PedSetActionNode(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  bool played = false;
  if (ped) {
    const char* path = LuaGetString(L, 1);
    const char* file = LuaGetString(L, 2);
    ActionNode* node = FindOrLoadActionNode(path, file);
    played = node && ped->actionTree.PlayMainNode(path, file);
    // Recorded even if the node did not play, because the lookup may have loaded its file.
    RecordTreeForScript(ped, node, file);
  }
  LuaPushBool(L, played);
  return 1;
}

int ScriptCmd_PedActionControllerUpdate(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  // A step this small lets the tree react at once with hardly any time passing in it.
  if (ped) Controller(ped, kPrimary).Update(0.0001f);
  return 0;
}

int ScriptCmd_PedIsCurrentAnim(lua_State* L) {
  ScriptPedArg(L, 0);
  LuaPushBool(L, false);
  return 1;
}

int ScriptCmd_PedIsAnimFlagSet(lua_State* L) { return ScriptCmd_PedIsCurrentAnim(L); }

namespace {
// Whether the ped's tree of `which` plays the node its arguments name.
int PushPlaysNode(lua_State* L, int which) {
  CPed* ped = nullptr;
  ActionNode* node = nullptr;
  const bool found = PedAndNode(L, &ped, &node);
  // The controller is reached only when both lookups succeeded, so a missing ped answers false.
  LuaPushBool(L, found && Plays(Controller(ped, which), node, LuaGetBool(L, 2)));
  return 1;
}
}  // namespace

int ScriptCmd_PedIsPlaying(lua_State* L) { return PushPlaysNode(L, kPrimary); }

int ScriptCmd_PedIsDoingTask(lua_State* L) { return PushPlaysNode(L, kTask); }

// Compares by name instead of by path, so no node lookup is needed.
int ScriptCmd_PedMePlaying(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0, true);
  const char* name = LuaGetString(L, 1);
  LuaPushBool(L,
              ped && name && Controller(ped, kPrimary).IsPlayingName(name, true, LuaGetBool(L, 2)));
  return 1;
}

int ScriptCmd_PedGetNodeTime(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  // 0 also stands for a missing ped, so it does not prove that a node has just started.
  LuaPushFloat(L, ped ? Controller(ped, kPrimary).Elapsed : 0.0f);
  return 1;
}

int ScriptCmd_PedAlwaysUpdateAnimation(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (ped) ped->SetFlag(kEfKeepAnimating, LuaGetBool(L, 1));
  return 0;
}

int ScriptCmd_PedSetFightingSystem(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (ped) ped->fightingStyle = LuaGetInt(L, 1);
  return 0;
}

int ScriptCmd_PedSetControllerID(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  // Only pads 0 and 1 are accepted after the cut to 16 bits: 65536 counts as 0, while -1 becomes
  // 65535 and is ignored.
  const int32_t pad = LuaGetInt(L, 1) & 0xFFFF;
  if (ped && pad <= 1) svc::Peds().SetPadPed(pad, ped);
  return 0;
}

int ScriptCmd_PedSetAlpha(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (ped) svc::Peds().SetPedAlpha(ped, LuaGetInt(L, 1), LuaGetBool(L, 2));
  return 0;
}

// --- Conversations and debugging --------------------------------------------

int ScriptCmd_ConversationMovePeds(lua_State* L) {
  CConversationMgr::SetMovePeds(LuaGetBool(L, 0));
  return 0;
}

// Arguments 0 and 1 are strings for the story service and the rest are participants. One handle
// that does not resolve cancels the whole conversation, so it never starts with somebody missing.
int ScriptCmd_PedStartConversation(lua_State* L) {
  constexpr int32_t kMaxParticipants = 8;
  CPed* peds[kMaxParticipants] = {};
  int32_t count = 0;
  bool ok = true;
  for (int i = 2; i < LuaGetArgCount(L); ++i) {
    const int32_t handle = LuaGetInt(L, i);
    CPed* ped = nullptr;
    // 0 names the player. Other handles must be positive and their slot inside the pool before
    // they are looked up.
    if (handle == 0) {
      ped = FindPlayerPed();
    } else if (handle > 0 && CPed::SlotOfScriptHandle(handle) < kPedPoolSize) {
      ped = ScriptPedFromHandle(handle, 2);
    }
    if (!ped) {
      ok = false;
      break;
    }
    // Participants past the eighth must still resolve but are not passed on.
    if (count < kMaxParticipants) peds[count++] = ped;
  }
  bool started = false;
  if (ok)
    started = svc::Story().StartConversation(LuaGetString(L, 1), LuaGetString(L, 0), peds, count);
  LuaPushBool(L, started);
  return 1;
}

int ScriptCmd_PedInConversation(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  LuaPushBool(L, ped && svc::Story().IsConversationParticipant(ped));
  return 1;
}

// The heap's totals by tag are taken and dropped: nothing to do here.
int ScriptCmd_DebugMemCheck(lua_State*) { return 0; }
