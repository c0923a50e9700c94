// The clock gate, the time-of-day override, the simulation pause, the
// cutscene commands and the cinematic (NIS) marks.
#include "script/clock_cutscene_commands.h"

#include <cstring>

#include "acttree/nodes/action_node.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "app/core/pool.h"
#include "app/core/user_input.h"
#include "gameplay/game_clock.h"
#include "gameplay/time_cycle.h"
#include "peds/ped.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "script/script_binding.h"
#include "services/ai_service.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "story/missions/mission_mgr.h"
#include "vehicles/vehicle.h"
#include "world/entities/pools.h"
#include "world/region/triggers.h"

namespace {
// Gives scripts control of the clock, the simulation's speed, pre-made cutscenes and scenes played
// in the live world. Commands mostly forward to static managers, and the only state kept here is
// the NIS flag and the viewer's table size and name. Pause and unpause, like entering and leaving
// NIS, are pairs that set fixed values without counting, so nested calls do not stack and one
// closing call ends them. The ambient-ped commands act once on the peds that exist at the time of
// the call.
constexpr int32_t kObjectiveAttack = 7;
constexpr size_t kViewerNameSize = 16;

// The initialisers are also the reset values: the reset assigns a fresh State, so a new field
// needs its starting value here.
struct State {
  bool nis = false;
  int32_t viewerTableSize = 0;
  // One more than the longest name, leaving room for the closing zero.
  char viewerName[kViewerNameSize + 1] = {};
};
State g;

// Walks from the highest slot down to 0 and skips slots that give null. Without a pool nothing is
// visited.
template <typename Fn>
void ForEachPedLastFirst(Fn fn) {
  CPool* pool = CPools::GetPedPool();
  if (!pool) return;
  for (int32_t i = pool->GetCapacity() - 1; i >= 0; --i)
    if (auto* ped = static_cast<CPed*>(pool->GetAt(i))) fn(ped);
}

// Reaches only vehicles in the pool at this moment; one created later in the scene is not marked
// by this call.
void SetEveryVehicleNIS(bool on) {
  CPool* pool = CPools::GetVehiclePool();
  if (!pool) return;
  for (int32_t i = 0; i < pool->GetCapacity(); ++i)
    if (auto* v = static_cast<CVehicle*>(pool->GetAt(i))) v->SetNISMode(on);
}
}  // namespace

bool IsNISActive() { return g.nis; }
// Lowers the flag alone. Vehicles keep their NIS mode, which ExitNIS would also have switched off.
void ClearNISFlag() { g.nis = false; }
int ScriptCutsceneViewerTableSize() { return g.viewerTableSize; }
const char* ScriptCutsceneViewerName() { return g.viewerName; }
void ResetClockCutsceneCommandState() { g = State(); }

// --- The clock and the time of day --------------------------------------------

int ScriptCmd_ClockSetEnableMission(lua_State* L) {
  const char* name = LuaGetString(L, 0);
  // Without a name the gate is given -1 in place of a mission found by hash.
  CGameClock::SetEnablingMission(name ? CMissionMgr::FindMission(ComputeNameHash(name)) : -1);
  return 0;
}

int ScriptCmd_NormalizedTimeOverride(lua_State* L) {
  // Only the switch; the time itself is a separate variable set by the next command, so turning
  // the override off keeps the value.
  CTimeCycle::s_timeOverride = LuaGetBool(L, 0);
  return 0;
}

int ScriptCmd_NormalizedTimeOverrideSet(lua_State* L) {
  const float value = LuaGetFloat(L, 0);
  // A time of day outside the day is no time of day: refused.
  if (value >= 0.0f && value <= 1.0f) CTimeCycle::s_timeOverrideValue = value;
  return 0;
}

// --- Pausing the simulation ---------------------------------------------------------

int ScriptCmd_PauseSimulation(lua_State*) {
  CFrameTimer::m_timeScale = 0.0f;
  // The two controls take opposite values: true for the player slot, false for the input manager.
  // UnpauseSimulation swaps both, so they have to be changed together.
  CPlayerSlot::SetPlayerControl(true);
  UserInputManager::SetPlayerControl(false);
  if (CPed* player = CPlayerSlot::Get().ped) {
    // Drops what was asked of the player before the pause, so that it is not still waiting when
    // time runs again.
    player->actionTree.requests.ClearActionRequests();
    player->ResetMotionIntention();
    // The player keeps facing where it faces while the world stands still.
    CVector forward;
    player->GetForward(forward);
    // Written after the clear above, because the direction lives in the same request object.
    float* face = player->actionTree.requests.FaceDirection;
    face[0] = forward.x;
    face[1] = forward.y;
    face[2] = forward.z;
  }
  return 0;
}

int ScriptCmd_UnpauseSimulation(lua_State*) {
  // Time goes back to 1, not to the scale in force before the pause, so an earlier slow motion is
  // not restored.
  CFrameTimer::m_timeScale = 1.0f;
  CPlayerSlot::SetPlayerControl(false);
  UserInputManager::SetPlayerControl(true);
  return 0;
}

// --- Cutscenes ------------------------------------------------------------------------

int ScriptCmd_LoadCutscene(lua_State* L) {
  const char* name = LuaGetString(L, 0);
  if (name) CCutsceneMgr::LoadCutsceneData(name, LuaGetBoolOrDefault(L, 1, true));
  return 0;
}

int ScriptCmd_LoadCutsceneSound(lua_State* L) {
  if (LuaIsString(L, 0)) CCutsceneMgr::RequestSound(LuaGetString(L, 0));
  return 0;
}

int ScriptCmd_StartCutscene(lua_State*) {
  CCutsceneMgr::StartCutscene();
  return 0;
}

int ScriptCmd_StopCutscene(lua_State*) {
  CCutsceneMgr::DeleteCutsceneData();
  return 0;
}

int ScriptCmd_GetCutsceneTime(lua_State* L) {
  LuaPushInt(L, CCutsceneMgr::GetTimeMs());
  return 1;
}

int ScriptCmd_GetCutsceneRunning(lua_State* L) {
  // Pushed as a number. Lua treats 0 as true, so a script has to compare the result and not test
  // it directly.
  LuaPushInt(L, CCutsceneMgr::s_running);
  return 1;
}

int ScriptCmd_CutSceneSetActionNode(lua_State* L) {
  const char* path = LuaGetString(L, 0);
  // The file is optional: anything but a string is passed on as null.
  const char* file = LuaIsString(L, 1) ? LuaGetString(L, 1) : nullptr;
  LuaPushBool(L, CCutsceneMgr::PlayNode(path, file) ? 1 : 0);
  return 1;
}

int ScriptCmd_CutSetCutsceneTableSize(lua_State* L) {
  const int32_t n = LuaGetInt(L, 0);
  // A negative size is refused and the earlier one stays.
  if (n >= 0) g.viewerTableSize = n;
  return 0;
}

int ScriptCmd_CutSetCutsceneName(lua_State* L) {
  char name[kViewerNameSize + 1] = {};
  LuaCopyString(L, 0, name, sizeof name);  // cut to 16 characters
  // The whole zeroed buffer is copied, so no tail of a longer earlier name is left behind.
  std::memcpy(g.viewerName, name, sizeof name);
  return 0;
}

int ScriptCmd_AddPAnimToNextCutscene(lua_State* L) {
  if (!LuaIsNumber(L, 0)) return 0;
  const int32_t trigger = LuaGetInt(L, 0);
  // The index is checked before its entity is asked for, since it comes straight from the script.
  if (!GetTriggerByIndex(trigger)) return 0;
  CEntity* prop = GetTriggerEntity(trigger);
  // The list itself refuses an eleventh.
  if (prop && prop->IsPropAnim()) CCutsceneMgr::AddExtraEntity(prop);
  return 0;
}

int ScriptCmd_IsCutsceneLoaded(lua_State* L) {
  LuaPushBool(L, CCutsceneMgr::s_dataLoaded);
  return 1;
}

// --- The ambient peds during scenes -------------------------------------------------

int ScriptCmd_SetAmbientPedsIgnoreStimuli(lua_State* L) {
  const bool on = LuaGetBool(L, 0);
  ForEachPedLastFirst([on](CPed* ped) {
    if (ped->IsAmbient()) ped->SetPedFlag(kPedFlagIgnoresStimuli, on ? 1 : 0);
  });
  return 0;
}

int ScriptCmd_StopAmbientPedAttacks(lua_State*) {
  AIService& ai = svc::AI();
  ForEachPedLastFirst([&ai](CPed* ped) {
    if (!ped->IsAmbient()) return;
    int32_t kind = -1;
    CEntity* target = nullptr;
    // Peds without a current objective, or busy with something other than an attack, are left
    // alone.
    if (!ai.CurrentObjective(ped, &kind, &target) || kind != kObjectiveAttack) return;
    const CPed* victim = target && target->IsPed() ? static_cast<const CPed*>(target) : nullptr;
    // Only attacks on a player are stopped; ambient peds fighting each other carry on.
    if (!victim || !victim->IsPlayerType()) return;
    // The attack is recorded in several places: the objective, the rights held on the victim, the
    // AI's attacker entry and the ped's own target. All are undone together, or the ped would stay
    // partly tied to the fight.
    ai.RemoveObjectivesOfKind(ped, kObjectiveAttack);
    ai.ReleaseAttackRights(const_cast<CPed*>(victim), ped);
    ai.SetAttacker(ped, nullptr);
    ped->SetTarget(nullptr);
  });
  return 0;
}

// --- Cinematics in the live world -----------------------------------------------------

int ScriptCmd_EnterNIS(lua_State*) {
  g.nis = true;
  SetEveryVehicleNIS(true);
  return 0;
}

int ScriptCmd_ExitNIS(lua_State*) {
  g.nis = false;
  SetEveryVehicleNIS(false);
  return 0;
}
