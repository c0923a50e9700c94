#include "script/ped_stimulus_commands.h"

#include <cstdint>

#include "ai/paths/stimulus_manager.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "script/script_binding.h"
#include "script/script_entity.h"

namespace {
// The stimulus a kill leaves, its source the killer and its target the dead.
constexpr int32_t kKillStimulus = 7;
constexpr int64_t kAnyTime = -1;

// Argument i as a stimulus type, -1 outside the type table.
int32_t TypeArg(lua_State* L, int i) {
  if (!LuaIsNumber(L, i)) return -1;
  const int32_t type = LuaGetInt(L, i);
  return type >= 0 && type < kStimulusTypeCount ? type : -1;
}
}  // namespace

int ScriptCmd_PedAddBroadcastStimulus(lua_State* L) {
  const int32_t type = TypeArg(L, 0);
  float seconds = 0.0f;
  if (LuaGetArgCount(L) != 2 || !LuaGetFiniteFloat(L, 1, &seconds)) seconds = 0.0f;
  if (type >= 0) AddBroadcastStimulusType(type, seconds);
  return 0;
}

int ScriptCmd_PedRemoveBroadcastStimulus(lua_State* L) {
  const int32_t type = TypeArg(L, 0);
  if (type >= 0) RemoveBroadcastStimulusType(type);
  return 0;
}

int ScriptCmd_PedIgnoreStimuli(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0))
    ped->SetPedFlag(kPedFlagIgnoresStimuli, LuaGetBool(L, 1) ? 1 : 0);
  return 0;
}

int ScriptCmd_PedHasJustKilledPedOfType(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  const int32_t faction = LuaGetInt(L, 1);
  const CStimulus* kill = CBroadcastStimulusManager::FindStimulus(
      ped, kKillStimulus, static_cast<int64_t>(CFrameTimer::m_previousGameTimeMs));
  const CPed* victim = kill ? kill->GetTargetPed() : nullptr;
  LuaPushBool(L, victim && victim->facts.Faction == faction);
  return 1;
}

int ScriptCmd_PedHasGeneratedStimulusOfType(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  const int32_t type = TypeArg(L, 1);
  const CStimulus* s =
      type >= 0 ? CBroadcastStimulusManager::FindStimulus(ped, type, kAnyTime) : nullptr;
  LuaPushBool(L, s != nullptr);
  const CPed* target = s ? s->GetTargetPed() : nullptr;
  if (!target) return 1;
  LuaPushInt(L, ScriptHandleOfPed(target));
  return 2;
}

int ScriptCmd_PedRemoveStimulus(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  bool removed = false;
  if (LuaGetArgCount(L) < 2) {
    removed = CBroadcastStimulusManager::RemoveStimuliOfPed(ped);
  } else {
    const int32_t type = TypeArg(L, 1);
    removed = type >= 0 && CBroadcastStimulusManager::RemoveStimuliOfPedOfType(ped, type);
  }
  LuaPushBool(L, removed);
  return 1;
}
