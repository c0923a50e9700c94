// Triggers are named by a trigger name, a name key or a trigger index; a
// name or key that names no trigger, a free slot or a negative index names
// nothing, and the commands answer as for no trigger.
#include "script/area_trigger_commands.h"

#include <cstdint>

#include "app/core/name_hash.h"
#include "script/script_binding.h"
#include "services/ai_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "world/entities/prop_anim.h"
#include "world/region/area_transitions.h"
#include "world/region/triggers.h"
#include "world/streaming/streaming.h"

namespace {
Trigger* TriggerArg(lua_State* L, int i) {
  if (LuaIsString(L, i) && !LuaIsNumber(L, i)) {
    const char* name = LuaGetString(L, i);
    return name ? GetTriggerByIndex(FindTriggerIndexByName(name)) : nullptr;
  }
  if (LuaIsPointer(L, i))
    return GetTriggerByIndex(FindTriggerIndexByHash(
        static_cast<HashID>(reinterpret_cast<uintptr_t>(LuaGetPointer(L, i)))));
  return LuaIsNumber(L, i) ? GetTriggerByIndex(LuaGetInt(L, i)) : nullptr;
}

int PushBool(lua_State* L, bool v) {
  LuaPushBool(L, v ? 1 : 0);
  return 1;
}
int PushInt(lua_State* L, int32_t v) {
  LuaPushInt(L, v);
  return 1;
}
}  // namespace

// --- Triggers ---------------------------------------------------------------------------

int ScriptCmd_AreaTriggerIsValid(lua_State* L) { return PushBool(L, TriggerArg(L, 0) != nullptr); }

int ScriptCmd_GetAnchorPosition(lua_State* L) {
  const Trigger* t = TriggerArg(L, 0);
  const CVector p = t ? t->position : CVector();
  LuaPushFloat(L, p.x);
  LuaPushFloat(L, p.y);
  LuaPushFloat(L, p.z);
  return 3;
}

int ScriptCmd_GetIsMissionSpecific(lua_State* L) {
  const Trigger* t = TriggerArg(L, 0);
  return PushBool(L, t && (t->flags & TriggerRecord::kFlagMissionSpecific));
}

int ScriptCmd_AreaSetTriggerMonitoringRules(lua_State* L) {
  Trigger* t = TriggerArg(L, 0);
  if (!t) return 0;
  if (LuaGetBool(L, 1))
    t->flags |= TriggerRecord::kFlagPedTest;
  else
    t->flags &= static_cast<uint8_t>(~TriggerRecord::kFlagPedTest);
  return 0;
}

int ScriptCmd_AreaSetDoorPathableToPeds(lua_State* L) {
  const Trigger* t = TriggerArg(L, 0);
  CEntity* e = t ? GetTriggerEntity(GetTriggerIndex(t)) : nullptr;
  if (e && e->IsPropAnim()) svc::AI().SetPathable(static_cast<CPropAnim*>(e), LuaGetBool(L, 1));
  return 0;
}

// --- Area transitions -------------------------------------------------------------------

int ScriptCmd_AreaIsLoading(lua_State* L) {
  return PushBool(L, AreaTransitionManager::IsTransitionInProgress());
}

int ScriptCmd_AreaSignalAreaTransitionReadyToLoad(lua_State*) {
  AreaTransitionManager::SignalAreaReady();
  return 0;
}

int ScriptCmd_AreaForceLoadAreaByAreaTransition(lua_State* L) {
  AreaTransitionManager::SetForceLoad(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_AreaDisableCameraControlForTransition(lua_State* L) {
  AreaTransitionManager::SetCameraControl(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_AreaTransitionDestination(lua_State* L) {
  return PushInt(L, AreaTransitionManager::GetDestinationArea());
}

// Kind 0 the fade out, 1 the fade in; any other kind has no time.
int ScriptCmd_AreaGetTransitionTime(lua_State* L) {
  const int32_t kind = LuaGetInt(L, 0);
  const float seconds = kind == 0   ? g_AreaTransitionButes.fadeOutTime
                        : kind == 1 ? g_AreaTransitionButes.fadeInTime
                                    : 0.0f;
  return PushInt(L, static_cast<int32_t>(seconds * 1000.0f));
}

int ScriptCmd_AreaGetVisible(lua_State* L) { return PushInt(L, svc::World().CurrentArea()); }

int ScriptCmd_AreaLoad(lua_State* L) {
  for (int i = 0; i < 3; ++i) LuaGetFloat(L, i);
  return 0;
}

// --- Streaming and clearing ---------------------------------------------------------------

int ScriptCmd_IsStreamingBusy(lua_State* L) { return PushBool(L, CStreaming::IsStreamingBusy()); }

// Projectiles keep no kind the weapons let scripts choose by yet: a kind
// given clears them all too.
int ScriptCmd_AreaClearAllProjectiles(lua_State*) {
  svc::Weapons().RemoveAllProjectiles();
  return 0;
}
