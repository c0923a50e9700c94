/*
 * Lets scripts create, query, damage, animate and move prop-anims, doors among them. Most commands
 * turn their first arguments into a prop, by trigger index, by name key, by nearest model or by a
 * persistent pair, then act on it and return quietly when none is found. Models and collision are
 * streamed in on demand and recorded for the running script. Movement is handed to
 * PathFollowManager, whose records refer by number to the Lua functions held in g_pathCallbacks,
 * the state this code keeps between calls. Entry and record must name each other for a function to
 * count as set.
 */
#include "script/prop_anim_commands.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_node.h"
#include "ai/paths/path_follow_manager.h"
#include "ai/paths/path_manager.h"
#include "app/core/name_hash.h"
#include "app/core/pool.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_secondary_bar.h"
#include "platform/log.h"
#include "script/lua_script.h"
#include "script/ped_lifetime_commands.h"
#include "script/prop_commands.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "script/script_mgr.h"
#include "services/effect_service.h"
#include "services/shell_service.h"
#include "world/collision/builtin_col_models.h"
#include "world/collision/col_model.h"
#include "world/entities/door.h"
#include "world/entities/entity.h"
#include "world/entities/object.h"
#include "world/entities/object_data.h"
#include "world/entities/physical.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/ptr_node.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "world/queries/col_store.h"
#include "world/region/area_transitions.h"
#include "peds/ped.h"
#include "world/region/dat_manager.h"
#include "world/region/ipl_loaders.h"
#include "world/region/placement_hooks.h"
#include "world/region/triggers.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"
#include "world/streaming/streaming_kinds.h"

namespace {
// These numbers are seen by scripts: PAnimGetPoolIndex answers them beside a handle, and
// PAnimDestroyedByPed takes 0 or 5 as its second argument.
constexpr int32_t kKindObject = 0, kKindBuilding = 4, kKindProp = 5;
constexpr int32_t kFlagAutoHealthBar = 3;
constexpr int32_t kMaxArea = 63;
constexpr int32_t kMaxDestroyedScan = 250;
constexpr uint32_t kDestroyedScanFlags = 1033;  // buildings, objects, destructibles
constexpr uint32_t kPoolIndexFlags = kWorldListBuildings | kWorldListObjects;
constexpr uint8_t kRequestFlags = 30;
constexpr uint8_t kLoadFlags = 22;
constexpr uint8_t kTreeRequestFlags = 19;
constexpr float kNearestRadius = 1.0f;
// The nearest-door search starts from this distance, so a door this far away or farther is not
// picked as nearest.
constexpr float kDoorSearchStart = 10000.0f;
// Positions and radii past this are no place in the world.
constexpr float kWorldLimit = 100000.0f;
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
constexpr size_t kNameSize = 64;

int PushBool(lua_State* L, bool v) {
  LuaPushBool(L, v ? 1 : 0);
  return 1;
}

// Null passes through as null, so lookups can be wrapped in this without a test of their own.
CPropAnim* AsProp(CEntity* e) {
  return e && e->IsPropAnim() ? static_cast<CPropAnim*>(e) : nullptr;
}

// Argument i as a trigger index: the live trigger, or null for anything
// else (a nil would otherwise read as trigger 0).
Trigger* TriggerArg(lua_State* L, int i) {
  return i < LuaGetArgCount(L) && LuaIsNumber(L, i) ? GetTriggerByIndex(LuaGetInt(L, i)) : nullptr;
}

CPropAnim* TriggerPropArg(lua_State* L, int i) {
  Trigger* t = TriggerArg(L, i);
  return t ? AsProp(t->linkedEntity) : nullptr;
}

// `next` comes back as the index of the first argument after those that chose the prop. It may lie
// past the end, so callers compare it with the argument count before reading there.
CPropAnim* SelectedProp(lua_State* L, int extra, int* next) {
  return AsProp(ScriptPropSelector(L, extra, next));
}

// The index is checked first, so a missing argument is a failure and not a zero. The limit itself
// is allowed, on either side of zero.
bool FiniteArg(lua_State* L, int i, float* out, float limit = kWorldLimit) {
  return i < LuaGetArgCount(L) && LuaGetFiniteFloat(L, i, out) && std::fabs(*out) <= limit;
}

// Arguments i .. i + 2 as a point in the world.
bool PointArgs(lua_State* L, int i, CVector* at) {
  // Reading stops at the first bad coordinate and may leave `at` half filled, so callers must not
  // use it after false.
  return FiniteArg(L, i, &at->x) && FiniteArg(L, i + 1, &at->y) && FiniteArg(L, i + 2, &at->z);
}

// A model argument: a name, or an index inside the table; -1 otherwise.
int32_t ModelArg(lua_State* L, int i) {
  if (i >= LuaGetArgCount(L)) return -1;
  int32_t model = -1;
  // Plain Lua's string test also accepts numbers, so numbers are excluded here and go to the index
  // branch.
  if (LuaIsString(L, i) && !LuaIsNumber(L, i)) {
    char name[kNameSize];
    if (LuaCopyString(L, i, name, sizeof name)) model = CModelInfo::GetModelIndexByName(name);
  } else if (LuaIsNumber(L, i)) {
    model = LuaGetInt(L, i);
  }
  // Names and indices meet in the same last check: a result other than -1 is inside the table and
  // has model info.
  return model >= 0 && model < kNumModelInfos && CModelInfo::GetModelInfo(model) ? model : -1;
}

CPAnimModelInfo* PAnimModel(int32_t model) {
  CBaseModelInfo* info =
      model >= 0 && model < kNumModelInfos ? CModelInfo::GetModelInfo(model) : nullptr;
  return info && info->kind == kModelInfoPAnim ? static_cast<CPAnimModelInfo*>(info) : nullptr;
}

// A string argument copied whole, or false.
bool NameArg(lua_State* L, int i, char (&out)[kNameSize]) {
  // An empty string counts as no name, the same as a missing argument.
  out[0] = '\0';
  return i < LuaGetArgCount(L) && LuaIsString(L, i) && LuaCopyString(L, i, out, sizeof out) &&
         out[0] != '\0';
}

void RecordModel(int32_t model) {
  if (CLuaScript* s = CScriptMgr::GetCurrentScript()) s->AddModel(model);
}

uint8_t LoadStateOf(int32_t id) {
  const CStreamingInfo* info = CStreaming::GetInfo(id);
  // An item with no streaming record was made in memory and is never read.
  return info ? info->loadState : static_cast<uint8_t>(STREAMSTATE_LOADED);
}

// The model's collision slot when it is streamed and not in memory, else -1.
int32_t MissingCollision(int32_t model) {
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  const CColModel* col = info ? info->colModel : nullptr;
  if (!col || col == GetEmptyColModel() || !CColStore::IsSlotInUse(col->colSlot)) return -1;
  return CColStore::IsSlotLoaded(col->colSlot) ? -1 : col->colSlot;
}

// The id is a streaming id: a model's is its own index, while collision slots and action trees are
// added to the start of their ranges. The call returns after the load has been carried out.
void LoadNow(int32_t id, uint8_t flags, const char* title) {
  CStreaming::RequestModel(id, flags);
  svc::Shell().ShowLoadingScreen(title, "CStreaming::LoadAllRequestedModels()");
  CStreaming::LoadAllRequestedModels(false);
}

// The model and its collision in memory now, each only when it is streamed
// and missing.
void LoadModelAndCollision(int32_t model, const char* title) {
  if (LoadStateOf(model) != STREAMSTATE_LOADED) LoadNow(model, kLoadFlags, title);
  // The collision is looked up after the model has been loaded, so the test sees the model info as
  // it then stands.
  const int32_t slot = MissingCollision(model);
  if (slot >= 0) LoadNow(kStreamFirstCol + slot, kLoadFlags, title);
}

// The pointer may belong to a ped that is gone, so it is matched against the pool's slot before
// anything is read through it. IsPed comes last for that reason.
bool IsLivePed(const CEntity* e) {
  CPool* pool = CPools::GetPedPool();
  const int32_t i = e && pool ? pool->GetIndex(e) : -1;
  return i >= 0 && pool->GetAt(i) == e && e->IsPed();
}

// Who destroyed it, as a script ped handle; 0 for nobody or someone gone.
int32_t DestroyerHandle(const CEntity* responsible) {
  if (!IsLivePed(responsible)) return 0;
  // A negative handle is turned into 0, so scripts see one value for "nobody".
  const int32_t h = ScriptHandleOfPed(static_cast<const CPed*>(responsible));
  return h < 0 ? 0 : h;
}

// The prop-anim of a name key: the one whose trigger carries that name.
CPropAnim* PropByNameKey(uint32_t key) {
  CPool* pool = CPools::GetPropAnimPool();
  // A linear search that stops at the first match. Key 0 finds nothing, and props without a
  // trigger are skipped.
  for (int32_t i = 0; pool && key != 0 && i < pool->GetCapacity(); ++i) {
    auto* p = static_cast<CPropAnim*>(pool->GetAt(i));
    if (p && p->trigger && p->trigger->nameKey == key) return p;
  }
  return nullptr;
}

bool IsNodePath(const char* path) { return path && (path[0] == '\\' || path[0] == '/'); }

// The two shapes of the node commands: (trigger index or name key, path,
// last) and (model, x, y, z, radius, path, last). The prop, or null with
// `*pathArg` -1 for any other shape.
CPropAnim* NodeCommandProp(lua_State* L, int* pathArg) {
  *pathArg = -1;
  // The argument count alone tells the two shapes apart. `pathArg` then points at the path, at 1
  // or at 5, with the last argument right after it.
  const int n = LuaGetArgCount(L);
  if (n == 3) {
    *pathArg = 1;
    if (LuaIsNumber(L, 0)) return TriggerPropArg(L, 0);
    // A name key arrives as a Lua pointer value whose low 32 bits are the key; it is not an
    // address to read.
    if (LuaIsPointer(L, 0))
      return PropByNameKey(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(LuaGetPointer(L, 0))));
    *pathArg = -1;
    return nullptr;
  }
  if (n != 7) return nullptr;
  // An unknown model is not refused at once: the shape is still reported as valid, with no prop,
  // so PAnimIsPlaying can answer false and not nothing.
  const int32_t model = ModelArg(L, 0);
  CVector at;
  float radius = 0.0f;
  if (!(LuaIsNumber(L, 0) || LuaIsString(L, 0)) || !PointArgs(L, 1, &at) ||
      !FiniteArg(L, 4, &radius) || radius < 0.0f)
    return nullptr;
  *pathArg = 5;
  return model < 0 ? nullptr : AsProp(ScriptNearestOfModel(model, at, radius, kWorldListObjects));
}

// The entity of the follow-path commands: a trigger's prop, or a
// persistent pair when `pair` says the arguments start with one.
CEntity* PathEntity(lua_State* L, bool pair) {
  if (pair) return GetPersistentEntity(LuaGetInt(L, 0), LuaGetInt(L, 1));
  return TriggerPropArg(L, 0);
}

// A pair form: the first two arguments are numbers and argument 3 is too.
bool PairWithNumberAfter(lua_State* L) {
  // The third argument settles it. In (trigger, path, flag) it is a boolean, so trigger 7 on path
  // 3 with true is no pair, while (handle, kind, path) has three numbers.
  return LuaGetArgCount(L) >= 3 && LuaIsNumber(L, 0) && LuaIsNumber(L, 1) && LuaIsNumber(L, 2);
}

// The script function each follow record keeps, by the record's slot value
// (1-based; 0 none). The entity is compared, never read.
struct PathCallback {
  const CEntity* entity = nullptr;
  CScriptCallbackRef ref;
};
// The index is not that of the follow record. A record whose callback is 3 refers to entry 2, and
// entry 2 must name the record's entity in turn.
PathCallback g_pathCallbacks[PathFollowManager::kMaxRecords];

// A record starts without a function: one left by an earlier path, or by
// another entity that held the record, goes.
void ClearPathCallback(CEntity* e) {
  // Null means there is no record to clear for this entity.
  int32_t* slot = PathFollowManager::Get().GetCallbackSlot(e);
  if (!slot) return;
  const int32_t at = *slot - 1;
  *slot = 0;
  if (at < 0 || at >= PathFollowManager::kMaxRecords) return;
  PathCallback& c = g_pathCallbacks[at];
  const PathFollowRecord* holder = PathFollowManager::Get().FindRecord(c.entity);
  // The function goes when the entry is this entity's, when its entity has no record any more, or
  // when that record refers to another entry. Otherwise a path still running for another entity
  // needs it, and it stays.
  if (c.entity == e || !holder || holder->callback != at + 1) {
    c.ref.Release();
    c.entity = nullptr;
  }
}

void StorePathCallback(lua_State* L, int i, CEntity* e) {
  int32_t* slot = PathFollowManager::Get().GetCallbackSlot(e);
  if (!slot) return;
  int32_t at = *slot - 1;
  // An entry that already belongs to this entity is used again. In every other case stale entries
  // are swept out and a free one is looked for.
  if (at < 0 || at >= PathFollowManager::kMaxRecords || g_pathCallbacks[at].entity != e) {
    // Functions whose record went or moved on are let go first.
    for (int32_t k = 0; k < PathFollowManager::kMaxRecords; ++k) {
      const PathFollowRecord* r = PathFollowManager::Get().FindRecord(g_pathCallbacks[k].entity);
      // Entry k is in use just when its entity's record holds k + 1; a function held by any other
      // entry would never be freed without this sweep.
      if (g_pathCallbacks[k].ref.IsSet() && (!r || r->callback != k + 1))
        g_pathCallbacks[k].ref.Release();
    }
    at = -1;
    // The `at < 0` in the condition ends the search at the first free entry.
    for (int32_t k = 0; k < PathFollowManager::kMaxRecords && at < 0; ++k)
      if (!g_pathCallbacks[k].ref.IsSet()) at = k;
  }
  // With all entries taken the function is not stored, and the path runs without one.
  if (at < 0) return;
  PathCallback& c = g_pathCallbacks[at];
  // A failed store sets the record back to 0, so that it does not refer to an entry without a
  // function.
  if (!LuaStoreCallback(L, i, &c.ref) || !c.ref.IsSet()) {
    *slot = 0;
    return;
  }
  // Entity and slot are written last, once the function is held, so the record and its entry
  // agree.
  c.entity = e;
  *slot = at + 1;
}

void OpenDoor(CPropAnim* prop) { PropAnimDoors::OpenDoor(prop, 0, nullptr, false); }

// Destructible objects back whole: standing, solid and breakable again.
void RepairObject(CObject* o) {
  // Objects that are whole or cannot break are left alone, so the repair may be run over the
  // entire pool.
  if (!o->IsDestructible() || !o->IsDestroyed()) return;
  o->SetFlag(kEfCollidable, true);
  o->SetFlag(kEfFlag11, true);
  o->responsible = nullptr;
  // The mask drops the top bit, so the value fits the signed 16-bit field without turning
  // negative: 0x8064 becomes 0x0064, which is 100.
  if (const CObjectDataRecord* r = CObjectData::GetRecord(o->modelIndex))
    o->threshold = static_cast<int16_t>(r->threshold & 0x7FFF);
}
}  // namespace

bool PropPathCallbackSet(const CEntity* entity) {
  const PathFollowRecord* r = PathFollowManager::Get().FindRecord(entity);
  // Without a record `at` is -1 and the answer is false. The entity comparison guards against an
  // entry since taken over by another prop.
  const int32_t at = r ? r->callback - 1 : -1;
  return at >= 0 && at < PathFollowManager::kMaxRecords && g_pathCallbacks[at].entity == entity &&
         g_pathCallbacks[at].ref.IsSet();
}

void CallPropPathCallback(int32_t slot, int32_t handle, int32_t path, int32_t point) {
  // Slots count from 1, and 0 stands for no function, so both ends are checked before the
  // subtraction.
  if (slot < 1 || slot > PathFollowManager::kMaxRecords) return;
  int32_t values[3] = {handle, path, point};
  // The lambda captures nothing; the three numbers reach it through the void pointer and are
  // pushed in the order handle, path, point. The final 3 must match the number pushed.
  LuaCallCallback(
      &g_pathCallbacks[slot - 1].ref,
      [](lua_State* L, void* arg) {
        const auto* v = static_cast<const int32_t*>(arg);
        for (int i = 0; i < 3; ++i) LuaPushInt(L, v[i]);
      },
      values, 3);
}

// Entries are replaced whole, entity included, so none of them can match a prop made later at the
// same address.
void ResetPropPathCallbacks() {
  // The callback records were freed with the scripts' state.
  for (PathCallback& c : g_pathCallbacks) c = PathCallback{};
}

// --- Streaming and creation ------------------------------------------------------------

int ScriptCmd_PAnimModelNeeded(lua_State* L) {
  const Trigger* t = TriggerArg(L, 0);
  const int32_t model = t ? TriggerPropModel(t) : -1;
  if (model < 0 || !CModelInfo::GetModelInfo(model)) return 0;
  const CStreamingInfo* info = CStreaming::GetInfo(model);
  if (!info) return 0;  // made in memory: never let go
  // Both branches leave the model marked for the mission: one already in memory just gets the
  // mark, and otherwise the request carries the flag.
  if (info->loadState == STREAMSTATE_LOADED)
    CStreaming::SetModelIsMission(model);
  else
    CStreaming::RequestModel(model, STREAMFLAGS_MISSION | STREAMFLAGS_DONTFADE);
  RecordModel(model);
  return 0;
}

int ScriptCmd_PAnimRequest(lua_State* L) {
  const Trigger* t = TriggerArg(L, 0);
  if (!t) return PushBool(L, false);
  const int32_t model = TriggerPropModel(t);
  // A trigger without a prop model has nothing to wait for, so it counts as ready.
  if (model == -1) return PushBool(L, true);
  if (!CModelInfo::GetModelInfo(model)) return PushBool(L, false);
  bool ready = true;
  // Meant to be called again until it answers true. A first call may request the model, a later
  // one finds it loaded and requests its collision, and once both are in memory the answer is
  // true. Nothing here waits for the load.
  if (LoadStateOf(model) == STREAMSTATE_LOADED) {
    const int32_t slot = MissingCollision(model);
    if (slot >= 0) {
      CStreaming::RequestModel(kStreamFirstCol + slot, kLoadFlags);
      ready = false;
    }
  } else {
    CStreaming::RequestModel(model, kRequestFlags);
    ready = false;
  }
  RecordModel(model);
  return PushBool(L, ready);
}

// A trigger that holds a prop already keeps it: a second would be left in
// the world with nothing pointing at it.
int ScriptCmd_PAnimCreate(lua_State* L) {
  Trigger* t = TriggerArg(L, 0);
  if (!t || t->linkedEntity) return 0;
  const int32_t model = TriggerPropModel(t);
  if (!PAnimModel(model)) return 0;
  // The flag is the third argument and is true when left out; the second is not read.
  const bool flag = LuaGetBoolOrDefault(L, 2, true);
  // Taken before the prop is made, because creation itself might change the load state. It decides
  // whether this call loads the model and records it for the script.
  const bool wasLoaded = LoadStateOf(model) == STREAMSTATE_LOADED;
  CPropAnim* prop =
      AsProp(CreatePropAnimFromTrigger(t, (t->flags & Trigger::kFlagDtName) ? 1 : 0, -1, 0));
  if (!prop) return 0;
  prop->pathObstacle = flag ? 1 : 0;
  if (!wasLoaded) {
    LoadModelAndCollision(model, "cmdPAnimCreate()");
    RecordModel(model);
  }
  prop->Reset();
  return 0;
}

int ScriptCmd_PAnimForceCreate(lua_State* L) {
  // Exactly six arguments are taken: model, x, y, z, heading in degrees and area.
  if (LuaGetArgCount(L) != 6) return 0;
  for (int i = 1; i < 6; ++i)
    if (!LuaIsNumber(L, i)) return 0;
  const int32_t model = ModelArg(L, 0);
  CVector at;
  float heading = 0.0f;
  if (!PAnimModel(model) || !PointArgs(L, 1, &at) || !FiniteArg(L, 4, &heading)) return 0;
  const int32_t area = LuaGetInt(L, 5);
  if (area < 0 || area > kMaxArea) return 0;
  if (LoadStateOf(model) != STREAMSTATE_LOADED)
    LoadNow(model, kLoadFlags, "cmdPAnimForceCreate() - 1");
  const int32_t slot = MissingCollision(model);
  if (slot >= 0) LoadNow(kStreamFirstCol + slot, kLoadFlags, "cmdPAnimForceCreate() - 2");
  // The prop is raised by the lowest point of its collision box, so that the box stands on the
  // given height. With boundingMin.z at -0.5, a height of 10 becomes 10.5. The collision was
  // loaded above so that the box can be read.
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  // The shared empty model stands in for none.
  if (info->colModel && info->colModel != GetEmptyColModel()) at.z -= info->colModel->boundingMin.z;
  CMatrix m;
  m.SetRotationZ(heading * kDegreesToRadians);
  m.position = at;
  CEntity* prop = CreatePropAnim(model, static_cast<uint8_t>(area), m, 0, nullptr, 0, nullptr);
  if (!prop) return 0;
  CWorld::Add(prop);
  prop->CreateRwObject(0);
  return 0;
}

// Props of other areas go (trigger 0's, the placement files' and those the
// level keeps stay), then the area's own are made where missing.
int ScriptCmd_PAnimAreaProps(lua_State* L) {
  if (!LuaIsNumber(L, 0)) return 0;
  const int32_t area = LuaGetInt(L, 0);
  if (area < 0 || area > kMaxArea) return 0;
  CPool* pool = CPools::GetPropAnimPool();
  const Trigger* first = GetTriggerByIndex(0);
  // Props are deleted during the walk, so it goes by pool index and not by a list that would
  // change under it.
  for (int32_t i = pool ? pool->GetCapacity() - 1 : -1; i >= 0; --i) {
    auto* prop = static_cast<CPropAnim*>(pool->GetAt(i));
    if (!prop || !prop->trigger) continue;
    auto* t = static_cast<Trigger*>(prop->trigger);
    // The index is turned back into a trigger to make sure the pointer is one in the live table.
    // Props whose trigger fails that test are kept as well.
    if (t == first || GetTriggerByIndex(GetTriggerIndex(t)) != t ||
        (t->flags & Trigger::kFlagMissionSpecific) || t->areaCode == area ||
        t->datTag == kIplTriggerTag)
      continue;
    // The order matters: the render object and the world's entries go first, then the trigger's
    // link, and the prop is deleted last. Otherwise the world or the trigger would point at freed
    // memory. A link to another prop is not touched.
    prop->DeleteRwObject();
    CWorld::Remove(prop);
    if (t->linkedEntity == prop) t->linkedEntity = nullptr;
    delete prop;
  }
  AreaTransitionManager::CreateAreaTriggerProps(area);
  return 0;
}

int ScriptCmd_PAnimEnableStreaming(lua_State* L) {
  Trigger* t = TriggerArg(L, 0);
  if (!t) return 0;
  // Just this one bit changes. The cast is there because ~ works on an int, which is wider than
  // the flags.
  if (LuaGetBool(L, 1))
    t->flags |= Trigger::kFlagMayCreateProp;
  else
    t->flags &= static_cast<uint8_t>(~Trigger::kFlagMayCreateProp);
  return 0;
}

int ScriptCmd_PAnimTypeSetPickupListOverride(lua_State* L) {
  char set[kNameSize];
  // The model must be given by name; an index is refused here, although ModelArg would take it.
  CPAnimModelInfo* info =
      LuaIsString(L, 0) && !LuaIsNumber(L, 0) ? PAnimModel(ModelArg(L, 0)) : nullptr;
  if (info && NameArg(L, 1, set)) info->SetPickupListOverride(set);
  return 0;
}

// --- Use and damage ------------------------------------------------------------------------

int ScriptCmd_PAnimIsUsed(lua_State* L) {
  const CPropAnim* prop = TriggerPropArg(L, 0);
  return PushBool(L, prop && prop->usage.state != PropUsage::kFree);
}

int ScriptCmd_PAnimNumDestroyed(lua_State* L) {
  const Trigger* t = TriggerArg(L, 0);
  // The count below tests points against the trigger's shape, so a trigger without a perimeter
  // answers 0.
  if (!t || !t->perimeter) {
    LuaPushInt(L, 0);
    return 1;
  }
  int32_t model = -1;
  if (LuaGetArgCount(L) >= 2 && !LuaIsNil(L, 1)) {
    // The model stays -1 just when the argument is missing or nil. A name that is not found
    // answers 0, so a misspelling is not counted as if no model had been given.
    model = ModelArg(L, 1);
    if (model < 0) {
      LuaPushInt(L, 0);
      return 1;
    }
  }
  // A sphere around the trigger gathers candidates, at most 250, and the exact inside test then
  // sorts them. Destroyed props beyond that number are not counted.
  const CVector centre = t->GetCentre();
  const float radius = t->GetRadiusFrom(centre);
  CEntity* found[kMaxDestroyedScan];
  int32_t n = 0;
  if (radius > 0.0f && radius <= kWorldLimit)
    CWorld::CollectEntitiesOfModel(model, centre, radius, &n, kMaxDestroyedScan, found,
                                   kDestroyedScanFlags);
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i)
    if (found[i]->IsDestroyed() && t->IsPointInside(found[i]->GetPosition())) ++count;
  LuaPushInt(L, count);
  return 1;
}

int ScriptCmd_PAnimDestroyedByPed(lua_State* L) {
  int32_t handle = 0;
  // One argument is a trigger index; two numbers are a handle and its kind. Any other shape, or a
  // handle that finds nothing, answers 0.
  if (LuaGetArgCount(L) == 1) {
    if (const CPropAnim* prop = TriggerPropArg(L, 0)) handle = DestroyerHandle(prop->responsible);
  } else if (LuaGetArgCount(L) == 2 && LuaIsNumber(L, 0) && LuaIsNumber(L, 1)) {
    const int32_t h = LuaGetInt(L, 0), kind = LuaGetInt(L, 1);
    if (kind == kKindObject) {
      if (const CObject* o = h >= 0 ? CPools::GetObjectByHandle(h) : nullptr)
        handle = DestroyerHandle(o->responsible);
    } else if (kind == kKindProp) {
      if (const CPropAnim* p = h >= 0 ? CPools::GetPropAnimByHandle(h) : nullptr)
        handle = DestroyerHandle(p->responsible);
    }
  }
  LuaPushInt(L, handle);
  return 1;
}

namespace {
// An override from argument 1: a negative one means none; past the word it
// holds, the largest.
bool OverrideArg(lua_State* L, uint16_t* out) {
  if (LuaGetArgCount(L) < 2 || !LuaIsNumber(L, 1)) return false;
  // With -5 the prop gets 0, and with 40000 it gets 32767. Without a number in argument 1 the
  // function returns false and the prop keeps its value.
  const int32_t n = LuaGetInt(L, 1);
  *out = static_cast<uint16_t>(n < 0 ? 0 : n > 32767 ? 32767 : n);
  return true;
}
}  // namespace

int ScriptCmd_PAnimOverrideDamage(lua_State* L) {
  CPropAnim* prop = TriggerPropArg(L, 0);
  uint16_t v = 0;
  if (prop && OverrideArg(L, &v)) prop->hitPointOverride = v;
  return 0;
}

int ScriptCmd_PAnimOverrideMinDamage(lua_State* L) {
  CPropAnim* prop = TriggerPropArg(L, 0);
  uint16_t v = 0;
  if (prop && OverrideArg(L, &v)) prop->minimumDamage = v;
  return 0;
}

int ScriptCmd_PAnimResetAllDamageable(lua_State* L) {
  const bool all = LuaGetBoolOrDefault(L, 0, false);
  if (CPool* objects = CPools::GetObjectPool())
    for (int32_t i = objects->GetSize() - 1; i >= 0; --i)
      if (auto* o = static_cast<CObject*>(objects->GetSlot(i, true))) RepairObject(o);
  CPool* props = CPools::GetPropAnimPool();
  for (int32_t i = 0; props && i < props->GetCapacity(); ++i) {
    auto* p = static_cast<CPropAnim*>(props->GetAt(i));
    // Without the flag, only destructible props get the ordinary Reset; with it, all props get
    // ResetFull. The objects above are repaired in either case.
    if (!p || !(all || p->IsDestructible())) continue;
    if (all)
      p->ResetFull();
    else
      p->Reset();
  }
  return 0;
}

// --- Targeting, health bar and light ------------------------------------------------------

int ScriptCmd_PAnimMakeTargetable(lua_State* L) {
  int next = 0;
  CPropAnim* prop = SelectedProp(L, 1, &next);
  // The field is the reverse of the argument: true stores 0. If the boolean is missing, the prop
  // is left as it was.
  if (prop && next < LuaGetArgCount(L)) prop->targetLock = LuaGetBool(L, next) ? 0 : 1;
  return 0;
}

int ScriptCmd_PAnimMakeVisuallyTargetable(lua_State* L) {
  CPropAnim* prop = TriggerPropArg(L, 0);
  if (prop && LuaGetArgCount(L) >= 2) prop->notVisuallyTargetable = LuaGetBool(L, 1) ? 0 : 1;
  return 0;
}

int ScriptCmd_PAnimShowHealthBar(lua_State* L) {
  CPropAnim* prop = TriggerPropArg(L, 0);
  if (!prop || LuaGetArgCount(L) < 2) return 0;
  // False does not hide the bar. It sets the prop's own flag and leaves the HUD bar alone; true
  // hands the prop to the secondary bar at once.
  if (!LuaGetBool(L, 1)) {
    prop->SetPropFlag(kFlagAutoHealthBar, 1);
    return 0;
  }
  auto* bar = HUDManager::Get<HUDSecondaryHealthBar>(kHudSecondaryBar);
  if (!bar) return 0;
  char key[kNameSize];
  bar->SetProp(prop);
  bar->SetVisible(true);
  // With no title, or an empty one, the bar gets null and so loses the title of an earlier prop.
  bar->SetTitle1(NameArg(L, 2, key) ? key : nullptr);
  bar->largeStyle = LuaGetBoolOrDefault(L, 3, false);
  if (!bar->largeStyle) bar->fightLayout = false;
  return 0;
}

int ScriptCmd_PAnimHideHealthBar(lua_State* L) {
  // The bar is emptied whichever prop it shows, even when the trigger argument finds none. The
  // flag is cleared just on the trigger's prop.
  if (auto* bar = HUDManager::Get<HUDSecondaryHealthBar>(kHudSecondaryBar)) {
    bar->SetProp(nullptr);
    bar->SetVisible(false);
  }
  if (CPropAnim* prop = TriggerPropArg(L, 0)) prop->SetPropFlag(kFlagAutoHealthBar, 0);
  return 0;
}

int ScriptCmd_PAnimSetPulsateLight(lua_State* L) {
  int next = 0;
  CPropAnim* prop = SelectedProp(L, 1, &next);
  if (!prop || next >= LuaGetArgCount(L)) return 0;
  const bool on = LuaGetBool(L, next);
  prop->pulseOn = on ? 1 : 0;
  // Turning the pulse off puts the value back to 1, so the light does not stay at whatever level
  // the pulse had reached.
  if (!on) prop->pulseValue = 1.0f;
  return 0;
}

int ScriptCmd_PAnimBreakLight(lua_State* L) {
  const int32_t model = ModelArg(L, 0);
  CVector at;
  if (model < 0 || !PointArgs(L, 1, &at)) return 0;
  // Searches buildings within 1 unit of the point, so the script's coordinates must be close to
  // the light.
  CEntity* e = ScriptNearestOfModel(model, at, kNearestRadius, kWorldListBuildings);
  if (e && svc::Effects().HasLightEffect(e) && !e->IsDestroyed()) CPhysical::BreakLights(e);
  return 0;
}

// --- Doors ------------------------------------------------------------------------------------

int ScriptCmd_PAnimOpenDoors(lua_State* L) {
  CVector at;
  if (!PointArgs(L, 0, &at)) return 0;
  // A radius left out or nil stays 0, which asks for the single nearest door; a positive one opens
  // every door closer than it.
  float radius = 0.0f;
  if (LuaGetArgCount(L) >= 4 && !LuaIsNil(L, 3) && !FiniteArg(L, 3, &radius)) return 0;
  int32_t model = -1;
  if (LuaGetArgCount(L) >= 5 && !LuaIsNil(L, 4)) {
    model = ModelArg(L, 4);
    if (model < 0) return 0;
  }
  // Points off the map are clamped to the border sectors, so the loops below stay inside the grid.
  const auto sector = [](float c) {
    const int32_t v = GetSectorIndexUnclamped(c);
    return v < 0 ? 0 : (v > kSectorsX - 1 ? kSectorsX - 1 : v);
  };
  // With radius 0 both loops shrink to the sector that holds the point, so just the doors listed
  // there compete for nearest.
  const float reach = std::fabs(radius);
  CPropAnim* nearest = nullptr;
  float best = kDoorSearchStart;
  // An entity may be listed in several sectors. The new stamp lets StampEntity turn away one
  // already seen, so a door is handled once per call.
  AdvanceQueryStamp();
  for (int32_t row = sector(at.y - reach); row <= sector(at.y + reach); ++row)
    for (int32_t column = sector(at.x - reach); column <= sector(at.x + reach); ++column)
      for (PtrNode* n = GetSector(column, row)->lists[kSectorListObjects]; n;
           n = GetNextPtrNode(n)) {
        CPropAnim* prop = AsProp(GetPtrNodeEntity(n));
        if (!prop || (model >= 0 && prop->modelIndex != model)) continue;
        // A prop counts as a door here when its model has an action node; the stamp is tested
        // last, after the cheaper refusals.
        const CPAnimModelInfo* info = PAnimModel(prop->modelIndex);
        if (!info || !info->actionNode || !StampEntity(prop)) continue;
        const float d = (prop->GetPosition() - at).Magnitude();
        if (d < best) {
          best = d;
          nearest = prop;
        }
        if (radius > d) OpenDoor(prop);
      }
  // Comparing with exactly 0 works because the value is either the initial 0 or what the script
  // passed.
  if (radius == 0.0f && nearest) OpenDoor(nearest);
  return 0;
}

// --- Action nodes -----------------------------------------------------------------------------

int ScriptCmd_PAnimIsPlaying(lua_State* L) {
  int pathArg = -1;
  CPropAnim* prop = NodeCommandProp(L, &pathArg);
  // A wrong argument shape returns nothing, while a valid shape whose prop is not found answers
  // false.
  if (pathArg < 0) return 0;
  const char* path = LuaIsString(L, pathArg) ? LuaGetString(L, pathArg) : nullptr;
  if (!IsNodePath(path) || !LuaIsBoolean(L, pathArg + 1)) return 0;
  bool playing = false;
  if (prop) {
    // The context is bound before the controller is asked, in this command and in
    // PAnimIsPlayingNode. A prop without a controller plays nothing.
    prop->BindActionContext();
    playing = prop->controller && prop->controller->IsPlayingPath(path, LuaGetBool(L, pathArg + 1));
  }
  return PushBool(L, playing);
}

int ScriptCmd_PAnimIsPlayingNode(lua_State* L) {
  int next = 0;
  CPropAnim* prop = SelectedProp(L, 1, &next);
  const char* name =
      next < LuaGetArgCount(L) && LuaIsString(L, next) ? LuaGetString(L, next) : nullptr;
  bool playing = false;
  if (prop && name) {
    prop->BindActionContext();
    playing = prop->controller && prop->controller->IsPlayingName(name, true, false);
  }
  return PushBool(L, playing);
}

int ScriptCmd_PAnimSetActionNode(lua_State* L) {
  int pathArg = -1;
  CPropAnim* prop = NodeCommandProp(L, &pathArg);
  if (pathArg < 0 || !prop) return 0;
  char path[256];
  if (!LuaIsString(L, pathArg) || !LuaCopyString(L, pathArg, path, sizeof path) ||
      !IsNodePath(path))
    return 0;
  char file[kNameSize];
  const bool hasFile = NameArg(L, pathArg + 1, file);
  // The file is optional. Without it `tree` is -1, and the node must then be in memory already.
  const int32_t tree = hasFile ? ActTreeRefPoolFind(file) : -1;
  // Trees in memory are searched first. Only if the path is missing is the named tree loaded, and
  // the same search made once more; a second miss leaves the prop unchanged.
  ActionNode* node = FindActionNode(path, nullptr);
  if (!node) {
    if (tree < 0 || tree >= kStreamActionTreeCount) return 0;
    LoadNow(kStreamFirstActionTree + tree, kTreeRequestFlags, "cmdPAnimSetActionNode()");
    node = FindActionNode(path, nullptr);
    if (!node) return 0;
  }
  // The tree is recorded for the script even when it was already in memory.
  if (hasFile) RecordTreeForScript(nullptr, node, file);
  prop->SetActionNodeBank(node, tree);
  return 0;
}

// --- Positions ------------------------------------------------------------------------------

int ScriptCmd_PAnimGetPosition(lua_State* L) {
  CPropAnim* prop = TriggerPropArg(L, 0);
  CVector at;
  // The position comes from the path follower and not from the prop itself. When it has none to
  // give, the script gets no values.
  if (!prop || !PathFollowManager::Get().GetFollowPosition(prop, at)) return 0;
  LuaPushVector(L, at.x, at.y, at.z);
  return 3;
}

int ScriptCmd_PAnimGetSocketXYZ(lua_State* L) {
  CPropAnim* prop = TriggerPropArg(L, 0);
  if (!prop) return 0;
  // The prop's own position is the fallback when no socket is named or the model has none of that
  // name.
  CVector at = prop->GetPosition();
  char socket[kNameSize];
  CMatrix m;
  if (NameArg(L, 1, socket) && prop->GetSocketPosition(ComputeNameHash(socket), m, false))
    at = m.position;
  LuaPushVector(L, at.x, at.y, at.z);
  return 3;
}

int ScriptCmd_PAnimGetPoolIndex(lua_State* L) {
  const int32_t model = ModelArg(L, 0);
  CVector at;
  float radius = 0.0f;
  int32_t handle = -1, kind = -1;
  if (model >= 0 && PointArgs(L, 1, &at) && FiniteArg(L, 4, &radius) && radius >= 0.0f) {
    CEntity* e = ScriptNearestOfModel(model, at, radius, kPoolIndexFlags);
    // Prop-anims are recognised by their own test before the entity type is looked at. An entity
    // of another kind leaves the handle at -1.
    if (e && e->IsPropAnim()) {
      handle = CPools::GetPropAnimHandle(static_cast<CPropAnim*>(e));
      kind = kKindProp;
    } else if (e && e->GetType() == kEntityTypeObject) {
      handle = CPools::GetObjectHandle(static_cast<CObject*>(e));
      kind = kKindObject;
    } else if (e && e->GetType() == kEntityTypeBuilding && CPools::GetBuildingPool()) {
      handle = CPools::GetBuildingPool()->GetHandle(e);
      kind = kKindBuilding;
    }
    // Handle and kind are either both valid or both -1, so a script can test one of them.
    if (handle < 0) kind = handle = -1;
  }
  LuaPushInt(L, handle);
  LuaPushInt(L, kind);
  return 2;
}

// --- Paths and turns ------------------------------------------------------------------------

int ScriptCmd_PAnimFollowPath(lua_State* L) {
  const bool pair = PairWithNumberAfter(L);
  CEntity* e = PathEntity(L, pair);
  // The path number follows the one or two arguments that chose the entity; the optional flag and
  // function come right after it.
  const int at = pair ? 2 : 1;
  PathManager* paths = PathManager::Get();
  if (!e || !paths || at >= LuaGetArgCount(L) || !LuaIsNumber(L, at)) return 0;
  PathReference* cursor = paths->CreateReference(LuaGetInt(L, at));
  if (!cursor) return 0;
  PathFollowManager& m = PathFollowManager::Get();
  m.FollowPath(e, cursor, LuaGetBoolOrDefault(L, at + 1, false));
  // If the entity did not start on the path, the callbacks are left untouched.
  if (!m.IsFollowingPath(e)) return 0;
  // Clearing comes before storing, so a path started without a function does not call the one from
  // the path before.
  ClearPathCallback(e);
  if (at + 2 < LuaGetArgCount(L) && LuaIsFunction(L, at + 2)) StorePathCallback(L, at + 2, e);
  return 0;
}

int ScriptCmd_PAnimFollowPathReset(lua_State* L) {
  const int n = LuaGetArgCount(L);
  // A number as the second argument marks the persistent pair; otherwise the first is a trigger
  // index.
  if (CEntity* e = PathEntity(L, n >= 2 && LuaIsNumber(L, 1)))
    PathFollowManager::Get().ResetFollowPath(e);
  return 0;
}

int ScriptCmd_PAnimStopFollowPath(lua_State* L) {
  const int n = LuaGetArgCount(L);
  if (CEntity* e = PathEntity(L, n >= 2 && LuaIsNumber(L, 1)))
    PathFollowManager::Get().StopFollowPath(e);
  return 0;
}

int ScriptCmd_PAnimSetPathFollowSpeed(lua_State* L) {
  // The count must decide here: (trigger, speed) is two numbers as well and would otherwise be
  // taken for a pair.
  const bool pair = LuaGetArgCount(L) == 3;
  CEntity* e = PathEntity(L, pair);
  float speed = 0.0f;
  if (e && FiniteArg(L, pair ? 2 : 1, &speed)) PathFollowManager::Get().SetFollowSpeed(e, speed);
  return 0;
}

int ScriptCmd_PAnimGetPathFollowSpeed(lua_State* L) {
  const int n = LuaGetArgCount(L);
  CEntity* e = PathEntity(L, n >= 2 && LuaIsNumber(L, 1));
  if (!e) return 0;
  LuaPushFloat(L, PathFollowManager::Get().GetFollowSpeed(e));
  return 1;
}

int ScriptCmd_PAnimFollowPathSoundLoop(lua_State* L) {
  const int n = LuaGetArgCount(L);
  const bool pair = n > 2 && LuaIsNumber(L, 0) && LuaIsNumber(L, 1);
  CEntity* e = PathEntity(L, pair);
  if (!e) return 0;
  // The sound's name comes after the entity, and the stop flag must be the one argument after the
  // name. For a trigger that is three arguments, for a pair four; a true flag then stops the loop
  // and the name is not used.
  const int name = pair ? 2 : 1;
  // Stop only as the last argument.
  if (n == name + 2 && LuaIsBoolean(L, n - 1) && LuaGetBool(L, n - 1)) {
    PathFollowManager::Get().SetSoundLoop(e, nullptr);
    return 0;
  }
  char sound[kNameSize];
  if (NameArg(L, name, sound)) PathFollowManager::Get().SetSoundLoop(e, sound);
  return 0;
}

int ScriptCmd_PAnimRotate(lua_State* L) {
  int next = 0;
  // The 2 stands for the two arguments, angle and speed, that follow the ones choosing the entity.
  CEntity* e = ScriptPropSelector(L, 2, &next);
  float angle = 0.0f, speed = 0.0f;
  // A turn of more than a million degrees is no turn a script means.
  if (e && FiniteArg(L, next, &angle, 1.0e6f) && FiniteArg(L, next + 1, &speed, 1.0e6f))
    PathFollowManager::Get().Rotate(e, angle, speed);
  return 0;
}

int ScriptCmd_PAnimClearWhenDoneRotation(lua_State* L) {
  int next = 0;
  if (CEntity* e = ScriptPropSelector(L, 0, &next))
    PathFollowManager::Get().SetClearWhenDoneRotation(e, true);
  return 0;
}

int ScriptCmd_IsPathDone(lua_State* L) {
  const CPropAnim* prop = TriggerPropArg(L, 0);
  // A trigger without a prop answers false, so a script waiting on it would not see the path as
  // done.
  return PushBool(L, prop && PathFollowManager::Get().IsPathDone(prop));
}
