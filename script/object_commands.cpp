// The object commands and the object functions the families share.
#include "script/object_commands.h"

#include <cmath>
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/pool.h"
#include "gameplay/pickups.h"
#include "script/lua_script.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "script/script_mgr.h"
#include "services/shell_service.h"
#include "services/weapon_service.h"
#include "world/collision/col_model.h"
#include "world/entities/object.h"
#include "world/entities/pools.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/model_kind.h"
#include "world/region/triggers.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {
// A height at or below this asks for ground placement: CreateScriptObject then replaces z with the
// building ground height at x, y. Both -20 and -100 snap to the ground, while -19.5 is used as
// given.
constexpr float kOnTheGround = -20.0f;
// Positions past this are no place in the world: refused rather than filed
// into the sector lists' edges.
constexpr float kWorldLimit = 100000.0f;
constexpr uint8_t kModelRequestFlags =
    STREAMFLAGS_MISSION | STREAMFLAGS_FORCE | STREAMFLAGS_DONTFADE;
// Size of the stack array in ScriptCmd_ObjectRemovePickupsInTrigger. One call removes at most this
// many projectiles, and matches beyond it stay in the world.
constexpr int32_t kMaxRemovedProjectiles = 256;

// The one bounce callback, shared by all scripts rather than kept per script.
// ScriptCmd_SetBBallCollisionCallback fills it, and callers of BallCollisionCallback get its
// address, so a change through either is seen by both.
CScriptCallbackRef g_ballCallback;

// The model's record; null for an index outside the table, without the
// table's log line (scripts hand out-of-range numbers freely).
const CBaseModelInfo* ModelInfoOf(int32_t model) {
  return model >= 0 && model < kNumModelInfos ? CModelInfo::GetModelInfo(model) : nullptr;
}

// Gate for CreateScriptObject: only these four kinds may become objects. An index without a record
// is refused as well, so callers need no range check first.
bool IsObjectModel(int32_t model) {
  const CBaseModelInfo* info = ModelInfoOf(model);
  if (!info) return false;
  switch (info->kind) {
    case kModelInfoSimple:
    case kModelInfoTime:
    case kModelInfoWeapon:
    case kModelInfoClump:
      return true;
    default:
      return false;
  }
}

// Written as "within" rather than "not beyond" on purpose: a NaN fails every comparison, so it is
// refused along with infinities and far-off values.
bool InWorld(float v) { return std::fabs(v) <= kWorldLimit; }

// Returns only after the load call has run, so CreateScriptObject can build the object straight
// afterwards. The request covers one model, but LoadAllRequestedModels also works through whatever
// else is queued.
void LoadModelNow(int32_t model) {
  const CStreamingInfo* info = CStreaming::GetInfo(model);
  // A model with no streaming record was made in memory and is never read.
  if (!info || info->loadState == STREAMSTATE_LOADED) return;
  CStreaming::RequestModel(model, kModelRequestFlags);
  // Only a model that had to be requested is noted with the running script; one that was already
  // loaded returned above and is not added to its list.
  if (CLuaScript* s = CScriptMgr::GetCurrentScript()) s->AddModel(model);
  svc::Shell().ShowLoadingScreen("CreateObject()", "CStreaming::LoadAllRequestedModels()");
  CStreaming::LoadAllRequestedModels(false);
}

// Argument i as a model: a name, or an index.
int32_t ModelArg(lua_State* L, int i) {
  // A value that passes both tests counts as an index; only text that is not a number goes to the
  // name lookup.
  if (LuaIsString(L, i) && !LuaIsNumber(L, i))
    return CModelInfo::GetModelIndexByName(LuaGetString(L, i));
  return LuaGetInt(L, i);
}

// Ties a new object to the running script. The -1 of a failed creation is skipped, so callers can
// pass the result of CreateScriptObject on unchecked.
void Record(int32_t handle) {
  if (handle < 0) return;
  if (CLuaScript* s = CScriptMgr::GetCurrentScript()) s->AddObject(handle);
}

// The returned 1 is the number of results on the Lua stack, which lets a command end with "return
// PushInt(...)". PushBool works the same way.
int PushInt(lua_State* L, int32_t v) {
  LuaPushInt(L, v);
  return 1;
}
int PushBool(lua_State* L, bool v) {
  LuaPushBool(L, v ? 1 : 0);
  return 1;
}

// Every object of the object pool and its chained pools, last slot first.
template <typename Fn>
void ForEachChainedObject(Fn fn) {
  CPool* pool = CPools::GetObjectPool();
  if (!pool) return;
  for (int32_t i = pool->GetSize() - 1; i >= 0; --i)
    if (auto* o = static_cast<CObject*>(pool->GetSlot(i, true))) fn(o);
}

// Walks one pool only, first slot to last, passing over empty slots; a null pool counts as empty.
// The cast means it may be used only with pools that hold CObject.
template <typename Fn>
void ForEachInPool(CPool* pool, Fn fn) {
  if (!pool) return;
  for (int32_t i = 0; i < pool->GetCapacity(); ++i)
    if (auto* o = static_cast<CObject*>(pool->GetAt(i))) fn(o);
}

// A trigger argument: the live trigger, or null.
const Trigger* TriggerArg(lua_State* L, int i) { return GetTriggerByIndex(LuaGetInt(L, i)); }

// Shared end of the two area commands, which both take the object's handle as argument 0. A handle
// without an object answers false before the area test is reached. The radius serves as the extent
// on all three axes.
bool AreaTest(lua_State* L, const CVector& centre, float radius, const ScriptAreaMarker& marker) {
  const int32_t handle = LuaGetInt(L, 0);
  if (!GetObjectFromScriptHandleChecked(handle)) return false;
  return TestScriptEntityInArea(true, handle, kScriptEntityObject, centre,
                                CVector(radius, radius, radius), marker);
}

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
}  // namespace

// --- Shared ------------------------------------------------------------------------------

CObject* GetObjectFromScriptHandleChecked(int32_t handle) {
  // Negative handles never reach the pool lookup, so a script may hand back the -1 of a failed
  // creation and simply get null.
  return handle < 0 ? nullptr : CPools::GetObjectByHandle(handle);
}

// Returns the new object's handle, or -1. Model kind and position are checked before LoadModelNow,
// so a refused call costs no load. The object is not tied to a script here; the commands do that
// through Record.
int32_t CreateScriptObject(int32_t model, float x, float y, float z) {
  if (!IsObjectModel(model) || !InWorld(x) || !InWorld(y) || !InWorld(z)) return -1;
  LoadModelNow(model);
  auto* o = new CObject(model, true);
  if (!o) return -1;
  o->creatorKind = kObjectCreatorMission;
  if (z <= kOnTheGround) z = CWorld::GetGroundHeight(x, y, kWorldListBuildings);
  const CBaseModelInfo* info = ModelInfoOf(model);
  // Lifts the object so that the bottom of its collision box, not its origin, rests at z. With
  // boundingMin.z of -0.5 and z of 10 the origin goes to 10.5. This applies to given heights as
  // well as to ground heights; without a collision model the origin itself is put at z.
  const float depth = info && info->colModel ? -info->colModel->boundingMin.z : 0.0f;
  o->SetPositionXYZ(x, y, z + depth);
  o->SetOrientation(0.0f, 0.0f, 0.0f);
  o->UpdateRwFrame();
  CWorld::Add(o);
  return CPools::GetObjectHandle(o);
}

// Leaves the script's own object list alone; ScriptCmd_ObjectDelete takes the handle off that list
// itself. A handle without an object is ignored.
void DeleteScriptObject(int32_t handle) {
  if (CObject* o = GetObjectFromScriptHandleChecked(handle)) CWorld::RemoveAndDelete(o);
}

// A box test with half extents, edges included: centre x 10 and half x 5 accept 5 to 15. Handles
// are appended to whatever out already holds, and the result tells only whether this call added
// any.
bool FindObjectsInArea(const CVector& centre, const CVector& half, std::vector<int32_t>& out) {
  const size_t before = out.size();
  auto test = [&](CObject* o) {
    if (o->GetFlag(kEfToBeRemoved) || o->deactivated) return;
    const CVector p = o->GetPosition();
    if (std::fabs(p.x - centre.x) > half.x || std::fabs(p.y - centre.y) > half.y) return;
    if (std::fabs(p.z - centre.z) > half.z) return;
    CPool* pool = CPools::GetObjectPool();
    // The same test runs over two pools, so the handle has to come from the pool that really holds
    // the object.
    out.push_back(pool && pool->Contains(o) ? CPools::GetObjectHandle(o)
                                            : CPools::GetProjectilePool()->GetHandle(o));
  };
  ForEachInPool(CPools::GetObjectPool(), test);
  ForEachInPool(CPools::GetProjectilePool(), test);
  return out.size() > before;
}

CScriptCallbackRef* BallCollisionCallback() { return &g_ballCallback; }

// Does nothing until a script has stored a callback. The argument count given to LuaCallCallback
// must match what the chosen function pushes: one number with a value, nothing without.
void CallBasketballBounceCallback(int32_t value, bool withValue) {
  if (!g_ballCallback.IsSet()) return;
  void (*withNumber)(lua_State*, void*) = [](lua_State* L, void* v) {
    LuaPushInt(L, *static_cast<int32_t*>(v));
  };
  void (*without)(lua_State*, void*) = [](lua_State*, void*) {};
  LuaCallCallback(&g_ballCallback, withValue ? withNumber : without, &value, withValue ? 1 : 0);
}

void ResetObjectCommandState() { g_ballCallback.callback = nullptr; }

// --- Making and deleting -----------------------------------------------------------------

int ScriptCmd_ObjectCreateXYZ(lua_State* L) {
  const int32_t handle =
      CreateScriptObject(ModelArg(L, 0), LuaGetFloat(L, 1), LuaGetFloat(L, 2), LuaGetFloat(L, 3));
  Record(handle);
  return PushInt(L, handle);
}

int ScriptCmd_ObjectCreatePoint(lua_State* L) {
  CVector at;
  float heading = 0.0f;
  // A point that cannot be read answers -1 before any model is loaded. The point number defaults
  // to 1.
  if (!ReadPointListPoint(L, 1, LuaGetIntOrDefault(L, 2, 1), &at, &heading)) return PushInt(L, -1);
  const int32_t handle = CreateScriptObject(LuaGetInt(L, 0), at.x, at.y, at.z);
  Record(handle);
  return PushInt(L, handle);
}

int ScriptCmd_ObjectDelete(lua_State* L) {
  const int32_t handle = LuaGetInt(L, 0);
  if (!GetObjectFromScriptHandleChecked(handle)) return 0;
  DeleteScriptObject(handle);
  if (CLuaScript* s = CScriptMgr::GetCurrentScript()) s->RemoveObject(handle);
  return 0;
}

int ScriptCmd_ObjectDontCleanup(lua_State* L) {
  LuaGetInt(L, 0);
  return 0;
}

int ScriptCmd_SetBBallCollisionCallback(lua_State* L) {
  // Anything but a function is ignored and the callback stored earlier stays, so passing nil does
  // not clear it.
  if (LuaIsFunction(L, 0)) LuaStoreCallback(L, 0, &g_ballCallback);
  return 0;
}

// --- Questions ---------------------------------------------------------------------------

int ScriptCmd_ObjectIsModel(lua_State* L) {
  const CObject* o = GetObjectFromScriptHandleChecked(LuaGetInt(L, 0));
  return PushBool(L, o && o->modelIndex == LuaGetInt(L, 1));
}

int ScriptCmd_ObjectGetModelIndex(lua_State* L) {
  const char* name = LuaGetString(L, 0);
  return PushInt(L, name ? CModelInfo::GetModelIndexByName(name) : -1);
}

int ScriptCmd_ObjectIsDestroyed(lua_State* L) {
  const CObject* o = GetObjectFromScriptHandleChecked(LuaGetInt(L, 0));
  // A handle that no longer finds an object answers false, not true: a deleted object does not
  // count as destroyed.
  return PushBool(L, o && o->IsDestroyed());
}

// A name key travels as an opaque value: it is never an address.
int ScriptCmd_ObjectNameToHashID(lua_State* L) {
  const char* name = LuaGetString(L, 0);
  LuaPushPointer(L,
                 reinterpret_cast<void*>(static_cast<uintptr_t>(name ? ComputeNameHash(name) : 0)));
  return 1;
}

// Both arguments must be pointer values as ScriptCmd_ObjectNameToHashID pushes them; two nils or
// two equal numbers answer false.
int ScriptCmd_CompareHashIDs(lua_State* L) {
  return PushBool(
      L, LuaIsPointer(L, 0) && LuaIsPointer(L, 1) && LuaGetPointer(L, 0) == LuaGetPointer(L, 1));
}

// Turns the pointer value back into the key and compares it with each object's model. The answer
// is the lowest matching slot of the object pool, not a handle, or -1 if none matches.
int ScriptCmd_ObjectHashIDToPoolIndex(lua_State* L) {
  if (!LuaIsPointer(L, 0)) return PushInt(L, -1);
  const auto key = static_cast<HashID>(reinterpret_cast<uintptr_t>(LuaGetPointer(L, 0)));
  CPool* pool = CPools::GetObjectPool();
  for (int32_t i = 0; pool && i < pool->GetCapacity(); ++i) {
    const auto* o = static_cast<const CObject*>(pool->GetAt(i));
    const CBaseModelInfo* info = o ? ModelInfoOf(o->modelIndex) : nullptr;
    if (info && info->nameKey == key) return PushInt(L, i);
  }
  return PushInt(L, -1);
}

// Counts over the object and projectile pools. Unlike FindObjectsInArea it does not leave out
// deactivated objects or those about to be removed. An unknown trigger or model gives 0.
int ScriptCmd_ObjectTypeIsInTrigger(lua_State* L) {
  const int32_t model = LuaGetInt(L, 0);
  const Trigger* trigger = TriggerArg(L, 1);
  int32_t count = 0;
  if (trigger && ModelInfoOf(model)) {
    auto test = [&](CObject* o) {
      if (o->modelIndex == model && trigger->IsPointInside(o->GetPosition())) ++count;
    };
    ForEachInPool(CPools::GetObjectPool(), test);
    ForEachInPool(CPools::GetProjectilePool(), test);
  }
  return PushInt(L, count);
}

// The impact marks projectiles leave are not kept anywhere yet: none to count.
int ScriptCmd_ObjectNumProjectileImpacts(lua_State* L) {
  TriggerArg(L, 0);
  return PushInt(L, 0);
}

int ScriptCmd_ObjectIsInAreaXYZ(lua_State* L) {
  ScriptAreaMarker marker;
  marker.type = LuaGetInt(L, 5);
  // Scripts give the turn in degrees, about the vertical axis only: 90 becomes about 1.571. Left
  // out, it is 0.
  marker.rotation = CVector(0.0f, 0.0f, LuaGetFloatOrDefault(L, 6, 0.0f) * kDegreesToRadians);
  const CVector centre(LuaGetFloat(L, 1), LuaGetFloat(L, 2), LuaGetFloat(L, 3));
  return PushBool(L, AreaTest(L, centre, LuaGetFloat(L, 4), marker));
}

int ScriptCmd_ObjectIsInAreaObject(lua_State* L) {
  const int32_t kind = LuaGetInt(L, 2);
  CVector centre;
  // The range check relies on the entity kinds being numbered without a break from object to
  // player. An unknown kind or an entity without a position answers false.
  if (kind < kScriptEntityObject || kind > kScriptEntityPlayer ||
      !GetScriptEntityPosition(LuaGetInt(L, 1), kind, &centre))
    return PushBool(L, false);
  ScriptAreaMarker marker;
  marker.type = LuaGetInt(L, 4);
  marker.colour = LuaGetIntOrDefault(L, 5, -1);
  marker.flag = LuaGetBoolOrDefault(L, 6, true);
  marker.rotation = CVector(0.0f, 0.0f, LuaGetFloatOrDefault(L, 7, 0.0f) * kDegreesToRadians);
  return PushBool(L, AreaTest(L, centre, LuaGetFloat(L, 3), marker));
}

int ScriptCmd_ObjectFindInArea(lua_State* L) {
  const float r = LuaGetFloat(L, 3);
  std::vector<int32_t> found;
  const bool any = FindObjectsInArea(
      CVector(LuaGetFloat(L, 0), LuaGetFloat(L, 1), LuaGetFloat(L, 2)), CVector(r, r, r), found);
  // The pools hold a few hundred objects, but the stack is asked for room.
  if (!lua_checkstack(L, static_cast<int>(found.size()) + 1)) found.clear();
  LuaPushBool(L, any ? 1 : 0);
  for (int32_t h : found) LuaPushInt(L, h);
  // The flag comes first, then one result per handle: three objects found make four results. The
  // stack check above asks for the same count.
  return 1 + static_cast<int>(found.size());
}

// --- Changing objects --------------------------------------------------------------------

int ScriptCmd_ObjectBreak(lua_State* L) {
  CObject* o = GetObjectFromScriptHandleChecked(LuaGetInt(L, 0));
  // Effects are on unless exactly two arguments are given. Break takes the opposite sense, hence
  // the negation.
  const bool withEffects = LuaGetArgCount(L) == 2 ? LuaGetBool(L, 1) : true;
  if (o) o->Break(!withEffects);
  return 0;
}

// Objects keep no targetable mark of their own yet; the handle is checked
// and nothing else changes.
int ScriptCmd_ObjectMakeTargetable(lua_State* L) {
  GetObjectFromScriptHandleChecked(LuaGetInt(L, 0));
  return 0;
}

int ScriptCmd_ObjectPedNoTarget(lua_State* L) {
  GetObjectFromScriptHandleChecked(LuaGetInt(L, 0));
  return 0;
}

// Works on a model, not on one handle: every object of it now in the chained pools gets or loses
// the unbreakable flag. The model's record is not changed.
int ScriptCmd_ObjectToggleVulnerability(lua_State* L) {
  const int32_t model = LuaGetInt(L, 0);
  const bool vulnerable = LuaGetBool(L, 1);
  if (!ModelInfoOf(model)) return 0;
  ForEachChainedObject([&](CObject* o) {
    if (o->modelIndex != model) return;
    if (vulnerable)
      o->objectFlags &= static_cast<uint8_t>(~kObjectUnbreakable);
    else
      o->objectFlags |= kObjectUnbreakable;
  });
  return 0;
}

// Clears pickups first, then projectiles, inside the trigger. A model of -1, also the default,
// matches everything.
int ScriptCmd_ObjectRemovePickupsInTrigger(lua_State* L) {
  const Trigger* trigger = TriggerArg(L, 0);
  if (!trigger) return 0;
  const int32_t model = LuaGetIntOrDefault(L, 1, -1);
  for (int32_t slot = 0; slot < kMaxPickups; ++slot) {
    CPickup* r = CPickups::Record(slot);
    if (r && r->InUse() && (model == -1 || r->model == model) &&
        trigger->IsPointInside(r->position))
      CPickups::Remove(*r, true, false);
  }
  CPool* projectiles = CPools::GetProjectilePool();
  // Projectiles are gathered first and removed afterwards, so the pool is not changed while
  // ForEachInPool is still walking it.
  CObject* doomed[kMaxRemovedProjectiles];
  int32_t n = 0;
  ForEachInPool(projectiles, [&](CObject* o) {
    if (n < kMaxRemovedProjectiles && (model == -1 || o->modelIndex == model) &&
        trigger->IsPointInside(o->GetPosition()))
      doomed[n++] = o;
  });
  // The weapon service is asked first; the world deletes the object only when the service returns
  // false.
  for (int32_t i = 0; i < n; ++i)
    if (!svc::Weapons().RemovePlacedProjectile(doomed[i])) CWorld::RemoveAndDelete(doomed[i]);
  return 0;
}

// Object models keep no pickup-list override yet: the names are read and
// nothing is set.
int ScriptCmd_ObjectTypeSetPickupListOverride(lua_State* L) {
  LuaGetString(L, 0);
  LuaGetString(L, 1);
  return 0;
}
