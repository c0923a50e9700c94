/*
 * Carries calls from the rest of the game into the scripts and brings their answers back, mostly
 * by forwarding to CScriptMgr or to free functions of the command files. Objective callbacks
 * travel in slots: a slot is tested, called with values a small push function puts on the Lua
 * stack, and finally released, which deletes its reference. Prop, door and object events are first
 * reduced to handles, name keys and indices, so that missing pieces become 0 or -1. Calls by
 * script name run in two steps, first choosing the script and then pushing at most two arguments
 * and reading back a number.
 */
#include "script/script_provider.h"

#include <cstring>

#include "audio/speech/speech_event_names.h"

#include "script/object_commands.h"

#include "peds/player_slot.h"

#include "ai/objectives/movement_objectives.h"
#include "script/ped_movement_commands.h"
#include "script/clock_cutscene_commands.h"
#include "script/general_commands.h"
#include "script/clothing_collectible_commands.h"
#include "script/shop_commands.h"
#include "script/prop_anim_commands.h"
#include "script/action_tree_file_list.h"
#include "script/lua_script.h"
#include "script/mission_commands.h"
#include "script/mission_script_binding.h"
#include "script/player_commands.h"
#include "script/ped_lifetime_commands.h"
#include "script/ped_stimulus_commands.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "script/script_events.h"
#include "script/script_mgr.h"
#include "services/ped_service.h"
#include "platform/log.h"
#include "story/missions/mission_mgr.h"
#include "app/core/pool.h"
#include "services/world_service.h"
#include "world/trigger_record.h"
#include "world/models/model_info.h"
#include "world/entities/pools.h"
#include "world/entities/object.h"
#include "world/entities/prop_anim.h"
#include "world/region/area_transitions.h"

// The leading :: is essential: inside the member, the plain name would find the member itself and
// recurse without end.
bool ScriptProvider::IsPlayerButtonLocked(int button) { return ::IsPlayerButtonLocked(button); }

// Gives -2 when no script is current, so a caller has to expect a negative answer as well as real
// ids.
int32_t ScriptProvider::CurrentScriptId() {
  const CLuaScript* script = CScriptMgr::GetCurrentScript();
  return script ? script->m_id : -2;
}

bool ScriptProvider::NisActive() { return IsNISActive(); }

// Without a ped nothing is raised. A missing attacker still raises the event, with -1 in place of
// the attacker's handle.
void ScriptProvider::PedDamagedEvent(CPed* ped, CPed* attacker) {
  if (!ped) return;
  ScriptEventPedDamaged(ped, svc::Peds().PedScriptHandle(ped),
                        attacker ? svc::Peds().PedScriptHandle(attacker) : -1);
}

void ScriptProvider::BlipRemoved(int32_t handle) { CScriptMgr::RemoveBlipFromScripts(handle); }

// A full list keeps nothing more: the model is then no script's to release.
bool ScriptProvider::KeepModelForScript(int32_t model) {
  CLuaScript* script = CScriptMgr::GetCurrentScript();
  if (!script) return false;
  // AddModel's outcome is not looked at here; searching the list afterwards tells whether the
  // model is really held. A false answer leaves the model for the caller to deal with.
  script->AddModel(model);
  return script->m_models.Find(model) >= 0;
}

// Slots run from 0 to kUnlockSets - 1. Outside that range the answer is false and *value stays
// untouched, so the caller must not read it then.
bool ScriptProvider::ScriptSaveDatum(int32_t slot, int32_t* value) {
  if (slot < 0 || slot >= CPlayerSlot::kUnlockSets) return false;
  *value = CPlayerSlot::GetStoredCounter(slot);
  return true;
}

void ScriptProvider::UnlockModelChanges() {
  if (CLuaScript* first = CScriptMgr::GetScript(0))
    first->CallFunctionForNumber("F_UnlockModelChanges", 0, true);
}

// An area script told to stop stays listed until its threads have wound down.
void ScriptProvider::StopAreaScripts() { CScriptMgr::BeginAreaScriptExit(); }
bool ScriptProvider::AreaScriptRunning() { return CScriptMgr::IsAreaScriptLoaded(); }
bool ScriptProvider::AreaScriptLoaded(int32_t area) {
  const char* name = GetAreaScriptName(area);
  // An area with a null or empty script name counts as not loaded, without a search. The flag test
  // below matters too: a script found under the right name but not marked as an area script also
  // gives false.
  const CLuaScript* script = name && *name ? CScriptMgr::FindScript(name) : nullptr;
  return script && script->m_isAreaScript;
}

bool ScriptProvider::ButtonLockOn() { return IsPlayerButtonLockOn(); }

bool ScriptProvider::ButtonLockExcepts(int32_t input) { return IsPlayerButtonAllowed(input); }

// Every tree the loader preloads or binds on demand is listed, and leaves the
// list when destroyed.
bool ScriptProvider::ScriptRectangle(CVector* min, CVector* max) {
  return GetScriptRectangle(min, max);
}

// TreeBranchRemoved later passes the root alone, without the name, so the root given here is what
// the entry must be found by.
void ScriptProvider::TreeBranchLoaded(const char* name, ActionNode* root, int flag) {
  CActionTreeFileList::Add(name, root, flag != 0);
}

void ScriptProvider::TreeBranchRemoved(ActionNode* root) {
  CActionTreeFileList::RemoveByBank(root);
}

// The pools' emptying asks:
void ScriptProvider::ShutdownScripts() { CScriptMgr::Shutdown(); }

// The school schedule asks: a period's start or end function in the time-cycle
// script, loaded and started first when needed, then one step of its threads.
void ScriptProvider::CallPeriodFunction(const char* scriptName, const char* function) {
  if (!scriptName || !function) return;
  CLuaScript* script = CScriptMgr::LoadScript(scriptName, true);
  lua_State* L = CScriptMgr::GetLuaState();
  if (!script || !L) return;
  // The stack height is noted before the call and put back after it, so that nothing the call
  // leaves behind piles up on the root state from one period to the next.
  const int top = lua_gettop(L);
  script->CallFunction(function, 0, 0, false);
  lua_settop(L, top);
  // Steps this one script at once, so threads started by the function or by a fresh load need not
  // wait for the next general update.
  CScriptMgr::UpdateScriptNow(script);
}

// The movement orders ask: an order's callback slot holds one of the scripts'
// callback references, which clears itself when the script lets go first.
namespace {
// The cast is unchecked: whoever fills a slot must store a CScriptCallbackRef or null, nothing
// else. Null comes back as null.
CScriptCallbackRef* SlotRef(const ObjectiveCallbackSlot& slot) {
  return static_cast<CScriptCallbackRef*>(slot.callback);
}

// Matches the push signature LuaCallCallback takes and pushes exactly one value, which is why its
// caller passes a count of 1.
void PushPedHandle(lua_State* L, void* ped) {
  LuaPushInt(L, ScriptHandleOfPed(static_cast<CPed*>(ped)));
}
}  // namespace

// False both for an empty slot and for a slot whose reference is still there but was let go by the
// script.
bool ScriptProvider::ObjectiveCallbackLive(const ObjectiveCallbackSlot& slot) {
  const CScriptCallbackRef* ref = SlotRef(slot);
  return ref && ref->IsSet();
}

void ScriptProvider::CallObjectiveCallback(const ObjectiveCallbackSlot& slot, CPed* ped) {
  if (ped) LuaCallCallback(SlotRef(slot), PushPedHandle, ped, 1);
}

void ScriptProvider::MissionCriticalAttacked(CPed* ped) { QueueMissionCriticalCall(ped); }
void ScriptProvider::DeathCallbackDue(ObjectiveCallbackSlot& slot, CPed* ped) {
  QueueDeathCallback(slot, ped);
}

namespace {
// A push function gets only one untyped pointer, so the two values are bundled here. The bundle
// lives on the caller's stack and must not be kept past the call.
struct SpawnedPed {
  CPed* ped;
  void* spawner;
};
// The script receives the ped's handle first and the spawner pointer second. The count of 2 given
// with this function must change along with the pushes.
void PushSpawnedPed(lua_State* L, void* arg) {
  const auto* s = static_cast<const SpawnedPed*>(arg);
  LuaPushInt(L, ScriptHandleOfPed(s->ped));
  LuaPushPointer(L, s->spawner);
}
}  // namespace

void ScriptProvider::CallSpawnerCallback(const ObjectiveCallbackSlot& slot, CPed* ped,
                                         void* spawner) {
  SpawnedPed arg{ped, spawner};
  if (ped) LuaCallCallback(SlotRef(slot), PushSpawnedPed, &arg, 2);
}

namespace {
constexpr int32_t kMaxCallbackNumbers = 4;
struct PedAndNumbers {
  CPed* ped;
  const int32_t* numbers;
  int32_t count;
};
// Pushes 1 + count values and trusts the count, which CallObjectiveCallbackNumbers has already
// limited.
void PushPedAndNumbers(lua_State* L, void* arg) {
  const auto* a = static_cast<const PedAndNumbers*>(arg);
  LuaPushInt(L, ScriptHandleOfPed(a->ped));
  for (int32_t i = 0; i < a->count; ++i) LuaPushInt(L, a->numbers[i]);
}
}  // namespace

// Null numbers are accepted only with a count of 0. Longer lists are cut, not refused: a count of
// 6 becomes 4, so the script gets the ped's handle and the first four numbers, five arguments in
// all.
void ScriptProvider::CallObjectiveCallbackNumbers(const ObjectiveCallbackSlot& slot, CPed* ped,
                                                  const int32_t* numbers, int32_t count) {
  if (!ped || count < 0 || (count > 0 && !numbers)) return;
  PedAndNumbers arg{ped, numbers, count > kMaxCallbackNumbers ? kMaxCallbackNumbers : count};
  LuaCallCallback(SlotRef(slot), PushPedAndNumbers, &arg, 1 + arg.count);
}

// The slot owns its reference, which must come from new. It is emptied before the release, so
// anything looking at it meanwhile finds no callback, and a second call does nothing. A copy of
// the slot made earlier would still point at the deleted reference.
void ScriptProvider::ReleaseObjectiveCallback(ObjectiveCallbackSlot& slot) {
  CScriptCallbackRef* ref = SlotRef(slot);
  slot.callback = nullptr;
  if (!ref) return;
  ref->Release();
  delete ref;
}

// The social conditions ask of the callbacks scripts registered per ped.
bool ScriptProvider::HasSocialCallback(CPed* ped, int32_t anim) {
  return PedHasSocialCallback(ped, anim);
}
void ScriptProvider::RunSocialCallback(CPed* ped, int32_t anim) { RunPedSocialCallback(ped, anim); }
bool ScriptProvider::SocialSubtitlesEnabled() { return SocialSubtitlesOn(); }

// The player slot asks:
void ScriptProvider::RunMiniObjectiveCallback(int32_t index) { ::RunMiniObjectiveCallback(index); }
void ScriptProvider::CallBasketballBounce(int32_t value, bool withValue) {
  CallBasketballBounceCallback(value, withValue);
}
void ScriptProvider::CallButtonHistoryCallback(int32_t kind, int32_t button, bool timedOut) {
  ::CallButtonHistoryCallback(kind, button, timedOut);
}

void ScriptProvider::CallCollectedCallback(int32_t callback, const int32_t* values) {
  CallScriptCollectedCallback(callback, values);
}
void ScriptProvider::ReleaseCollectedCallback(int32_t callback) {
  ReleaseScriptCollectedCallback(callback);
}
void ScriptProvider::CallStoreFeedback(int32_t store, int32_t event, int32_t value) {
  CallScriptStoreFeedback(store, event, value);
}
void ScriptProvider::ReleaseStoreFeedback(int32_t store) { ReleaseScriptStoreFeedback(store); }

void ScriptProvider::CallPathCallback(int32_t slot, int32_t handle, int32_t path, int32_t point) {
  CallPropPathCallback(slot, handle, path, point);
}

void ScriptProvider::CallShopCallback(int32_t slot, int32_t model) {
  CallScriptShopCallback(slot, model);
}
void ScriptProvider::ReleaseShopCallbacks() { ReleaseScriptShopCallbacks(); }

// Without a first script the load-game hook is skipped.
void ScriptProvider::HandleLoadGame() {
  if (CScriptMgr::GetScript(0)) CScriptMgr::HandleLoadGame();
}

bool ScriptProvider::LoadMissionScript(CMissionSlot* slot, const char* path) {
  return LoadMissionSlotScript(slot, path);
}

void ScriptProvider::StartMissionFunction(CMissionSlot* slot, const char* function) {
  StartMissionSlotFunction(slot, function);
}

bool ScriptProvider::MissionFunctionRunning(CMissionSlot* slot, const char* function) {
  return MissionSlotFunctionRunning(slot, function);
}

void ScriptProvider::TerminateMissionMain(CMissionSlot* slot) { TerminateMissionSlotMain(slot); }

void ScriptProvider::MarkMissionCleaningUp(CMissionSlot* slot) { MarkMissionSlotCleaningUp(slot); }

void ScriptProvider::ResetMissionOtherThreads(CMissionSlot* slot) {
  ResetMissionSlotOtherThreads(slot);
}

void ScriptProvider::CollectGarbage() { CScriptMgr::CollectGarbage(); }

// The pump runs the scripts only: the frame loop alone steps the clock.
void ScriptProvider::PumpScripts() { CScriptMgr::Update(false); }

bool ScriptProvider::IsMissionScriptCurrent(const CMissionSlot* slot) {
  return IsMissionSlotScriptCurrent(slot);
}

void ScriptProvider::ForgetScriptPed(CPed* ped) { CScriptMgr::RemovePedFromScripts(ped); }

// The pickup is gone already: the script only lets go of its handle.
void ScriptProvider::PickupCollected(int32_t scriptId, int32_t handle) {
  // The script may have ended since it made the pickup; if its id is no longer found, there is
  // nothing to let go of.
  if (CLuaScript* script = CScriptMgr::FindScriptById(scriptId)) script->RemovePickup(handle, true);
}

// The event reaches the scripts by its name; one that has none is told as an empty name.
void ScriptProvider::SpeechFinished(CEntity* speaker, int32_t event, int32_t lineGroup) {
  const char* name = SpeechEventName(event);
  ScriptEventSpeech(ScriptHandleOfPed(speaker ? svc::Peds().PedOf(speaker) : nullptr),
                    name ? name : "", lineGroup, 0);
}

// --- The props' and objects' script events ---------------------------------------------------

namespace {
// Gives 0 for a model index without model info. The entity itself is not tested, so callers check
// it for null first.
HashID ModelKey(const CEntity* e) {
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(e->modelIndex);
  return info ? info->nameKey : 0;
}

// A prop made from the default trigger has none of its own.
using PropEventFn = bool (*)(void*, uint32_t, uint32_t, int32_t);
// Shared by the created, used, broken and door events, which differ only in the function passed
// in. That function gets the prop, its model's name key, the trigger's name key and the trigger's
// index.
void RaisePropEvent(CPropAnim* prop, PropEventFn raise) {
  if (!prop) return;
  const TriggerRecord* trigger = prop->trigger;
  // Record 0 is the default trigger. Clearing the pointer makes such a prop report key 0 and index
  // -1, just like a prop with no trigger at all.
  if (trigger == svc::World().TriggerAt(0)) trigger = nullptr;
  raise(prop, ModelKey(prop), trigger ? trigger->nameKey : 0,
        trigger ? svc::World().TriggerIndex(trigger) : -1);
}
}  // namespace

// Besides flag indices this takes -1, which means the prop was just created. Flags without a case
// raise nothing.
void ScriptProvider::RaisePropScriptEvent(CPropAnim* prop, int32_t flagIndex) {
  switch (flagIndex) {
    case -1:
      RaisePropEvent(prop, ScriptEventPropCreated);
      break;
    case kPropScriptEvent:
      RaisePropEvent(prop, ScriptEventPropUsed);
      break;
    case kPropDestroyed:
      RaisePropEvent(prop, ScriptEventPropBroken);
      break;
    default:
      break;
  }
}

// The destroyed flag's rise raised "OnPropBroken" already; a second call would run it twice.
void ScriptProvider::RaisePropDestroyedEvent(CPropAnim*) {}

void ScriptProvider::RaiseDoorEvent(CPropAnim* door, bool opened) {
  RaisePropEvent(door, opened ? ScriptEventDoorOpened : ScriptEventDoorClosed);
}

void ScriptProvider::RaiseObjectBrokenEvent(CEntity* object) {
  if (!object || !object->IsObject()) return;
  CPool* pool = CPools::GetObjectPool();
  const CObject* o = static_cast<const CObject*>(object);
  // The handle is asked for only once the pool is known to contain the object; otherwise -1 is
  // sent. The model key still tells the scripts what kind of object broke.
  const int32_t handle = pool && pool->Contains(o) ? CPools::GetObjectHandle(o) : -1;
  ScriptEventObjectDestroyed(ModelKey(object), handle);
}

bool ScriptProvider::CallRestartCallback(bool busted) { return CallBustedCallback(busted); }
void ScriptProvider::ReleaseRestartCallback() { ReleaseBustedCallback(); }

// Axes share the button numbering here: both axis questions look up the same lock that
// IsPlayerButtonLocked reads.
bool ScriptProvider::PadAxisOverridden(int32_t axis) { return ::IsPlayerButtonLocked(axis); }
bool ScriptProvider::StickAxisLocked(int32_t axis) { return ::IsPlayerButtonLocked(axis); }

// The script a condition or a track names: "mission" is the running
// mission's script only; another name not loaded is loaded (for a track)
// without its main thread; nothing found falls back to the first script.
namespace {
CLuaScript* NamedScript(const char* name, bool load) {
  if (!name) return CScriptMgr::GetScript(0);
  // This result is final, null included: a mission without a script does not fall back to the
  // first script, and CallForNumber then answers false.
  if (std::strcmp(name, "mission") == 0) return MissionSlotScript(CMissionMgr::GetActiveSlot());
  CLuaScript* script = CScriptMgr::FindScript(name);
  if (!script && load) script = CScriptMgr::LoadScript(name, false);
  // With a fallback the function is looked for in another script than the one named. This can
  // still be null when no script is loaded, so callers must test it.
  return script ? script : CScriptMgr::GetScript(0);
}

// Room for the pushed arguments on the root state, asked without growing it:
// growing may allocate outside protection.
constexpr int kCallArgRoom = 2;

// False means the call was not attempted, and *result is then left as it was. True says only that
// the call was made. A null result pointer is allowed when the number is not wanted.
bool CallForNumber(CLuaScript* script, const char* function, int32_t argCount, int32_t first,
                   float number, int32_t* result) {
  lua_State* L = CScriptMgr::GetLuaState();
  if (!script || !L || argCount < 0 || argCount > 2) return false;
  // With the usual LUA_MINSTACK of 20, a stack already holding 18 values passes and one holding 19
  // is refused. The test asks for room for two even when fewer arguments are pushed.
  if (lua_gettop(L) + kCallArgRoom > LUA_MINSTACK) {
    plat::Log("script: no room to call \"%s\"; not called", function);
    return false;
  }
  // Two arguments go in as the integer, then the float. With one, only the float is pushed and
  // `first` is ignored; with none, both are.
  if (argCount == 2) LuaPushInt(L, first);
  if (argCount >= 1) LuaPushFloat(L, number);
  const int32_t value = script->CallFunctionForNumber(function, argCount, false);
  if (result) *result = value;
  return true;
}
}  // namespace

// A script that is not loaded is not loaded for this call; the first script is asked instead.
bool ScriptProvider::CallScriptFunction(const char* name, const char* function, int32_t* result) {
  if (!function) return false;
  return CallForNumber(NamedScript(name, false), function, 0, 0, 0.0f, result);
}

// Unlike CallScriptFunction this may load the named script, and it refuses an empty function name
// before doing so.
bool ScriptProvider::CallTrackFunction(const char* name, const char* function, int32_t argCount,
                                       int32_t first, float number, int32_t* result) {
  if (!function || !*function) return false;
  return CallForNumber(NamedScript(name, true), function, argCount, first, number, result);
}
