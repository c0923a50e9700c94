// The mission commands: the mission manager's table, statuses and slots as
// scripts see them, plus the game-wide switches missions flip. A name that
// matches no mission is no mission: questions answer false or 0 and changes
// are ignored.
#include "script/mission_commands.h"

#include <cstdint>

#include "acttree/nodes/action_node.h"
#include "app/core/name_hash.h"
#include "gameplay/chapter_info.h"
#include "peds/player_slot.h"
#include "script/lua_script.h"
#include "script/script_binding.h"
#include "script/script_command_handlers.h"
#include "script/script_mgr.h"
#include "services/hud_service.h"
#include "story/missions/gift_requirements.h"
#include "story/missions/mission_mgr.h"
#include "story/schedule/school_period_schedule.h"
#include "services/ai_service.h"
#include "services/hud_service.h"
#include "services/render_service.h"
#include "services/shell_service.h"
#include "world/region/area_transitions.h"

namespace {

// One callback serves the whole program, whichever script sets it.
CScriptCallbackRef g_miniObjectiveCallback;

// Pushes the single result and returns 1, so that a command can end with "return Answer(...)".
int Answer(lua_State* L, bool value) {
  LuaPushBool(L, value ? 1 : 0);
  return 1;
}
int AnswerInt(lua_State* L, int32_t value) {
  LuaPushInt(L, value);
  return 1;
}

// The mission a string argument names, -1 for none (or not a string).
int MissionNamed(lua_State* L, int i) {
  if (!LuaIsString(L, i)) return -1;
  const char* name = LuaGetString(L, i);
  // Missions are looked up by the hash of the name, not by its text.
  return name ? CMissionMgr::FindMission(ComputeNameHash(name)) : -1;
}
// Gives the hash itself without looking the mission up, so a name that matches no mission still
// yields a key. A missing argument or one that is not a string gives 0, which lets scripts leave
// these arguments out.
HashID MissionKeyOrNone(lua_State* L, int i) {
  if (LuaGetArgCount(L) <= i || !LuaIsString(L, i)) return 0;
  const char* name = LuaGetString(L, i);
  return name ? ComputeNameHash(name) : 0;
}

// Turns the -1 of an unknown name into null, so commands need only one null test to fall back to
// 0, false or doing nothing.
CMissionStatus* StatusOf(int index) {
  return index >= 0 ? CMissionMgr::GetMissionStatus(index) : nullptr;
}
CMissionStatus* NamedStatus(lua_State* L) { return StatusOf(MissionNamed(L, 0)); }

CMissionSlot* CurrentSlot() { return CMissionMgr::GetSlotOfCurrentScript(); }
// Goes from the running script to its slot, then to the slot's mission and its status. Null when
// the script has no slot or the slot holds mission -1.
CMissionStatus* CurrentStatus() {
  const CMissionSlot* slot = CurrentSlot();
  return slot ? StatusOf(slot->mission) : nullptr;
}
// The current slot's record; an empty slot reads record 0, as the table does.
const CMissionData* CurrentRecord() {
  const CMissionSlot* slot = CurrentSlot();
  return slot ? CMissionMgr::GetMissionData(slot->mission) : nullptr;
}

// The order matters: the flag is set first, availability is then worked out with it, and only then
// is the mission started. An index without a status, such as -1, changes nothing.
void ForceAvailableAndStart(int index, bool force) {
  CMissionStatus* st = StatusOf(index);
  if (!st) return;
  st->flags |= kMissionForcedAvailable;
  CMissionMgr::UpdateAvailability(true);
  CMissionMgr::StartMission(index, force);
}

// Pushes the argument for LuaCallCallback. The pointer leads to RunMiniObjectiveCallback's own
// parameter, which lives only as long as that call.
void PushObjectiveNumber(lua_State* L, void* index) {
  LuaPushInt(L, *static_cast<int32_t*>(index));
}

}  // namespace

void RunMiniObjectiveCallback(int32_t index) {
  // The final 1 is the argument count and must match the number of values PushObjectiveNumber
  // pushes.
  LuaCallCallback(&g_miniObjectiveCallback, PushObjectiveNumber, &index, 1);
}
// Only the pointer is cleared. Release is not called here, unlike when a script drops the callback
// by calling the command without a function.
void ResetMissionCommandState() { g_miniObjectiveCallback.callback = nullptr; }

// --- Which missions run ------------------------------------------------------------

int ScriptCmd_MissionActive(lua_State* L) { return Answer(L, CMissionMgr::IsAnyMissionActive()); }

int ScriptCmd_MissionActiveSpecific(lua_State* L) {
  const CMissionSlot* s = CMissionMgr::GetPrimarySlot();
  const int i = MissionNamed(L, 0);
  // The test i >= 0 is needed because an unknown name gives -1 and an empty slot can hold -1 too;
  // without it the two could be taken for a match.
  return Answer(L, i >= 0 && CMissionSlot::IsActive(s) && s->mission == i);
}

int ScriptCmd_MissionActiveSpecific2(lua_State* L) {
  const CMissionSlot* s = CMissionMgr::GetSecondarySlot();
  const int i = MissionNamed(L, 0);
  // The same question as MissionActiveSpecific, asked of the secondary slot, where a concurrent
  // mission runs.
  return Answer(L, i >= 0 && CMissionSlot::IsActive(s) && s->mission == i);
}

int ScriptCmd_MissionGetIndex(lua_State* L) {
  // An argument that is not a string returns no result at all, while a string that names no
  // mission returns -1.
  if (!LuaIsString(L, 0)) return 0;
  return AnswerInt(L, MissionNamed(L, 0));
}

int ScriptCmd_MissionGetName(lua_State* L) {
  const CMissionData* d = CMissionMgr::GetMissionData(LuaGetInt(L, 0));
  LuaPushString(L, d ? d->Name() : nullptr);
  return 1;
}

int ScriptCmd_MissionGetCurrentName(lua_State* L) {
  const CMissionSlot* s = CurrentSlot();
  // Without an active mission no result is returned, and the record is not looked up.
  if (!CMissionSlot::IsActive(s)) return 0;
  LuaPushString(L, CMissionMgr::GetMissionData(s->mission)->Name());
  return 1;
}

int ScriptCmd_GetMissionCount(lua_State* L) { return AnswerInt(L, CMissionMgr::GetNumMissions()); }
int ScriptCmd_MissionInClass(lua_State* L) {
  return Answer(L, CMissionMgr::IsKind1MissionActive());
}

// --- Ending the current script's mission -----------------------------------------------

int ScriptCmd_MissionFail(lua_State* L) {
  const bool fade = LuaGetBoolOrDefault(L, 0, true);
  const bool message = LuaGetBoolOrDefault(L, 1, true);
  // The text is the third argument, so it is read only when at least three were passed.
  const char* text = LuaGetArgCount(L) >= 3 ? LuaGetString(L, 2) : nullptr;
  // The caller's slot decides how far the failure reaches. Called from the primary mission's
  // script, it also fails a secondary mission that is under way; called from the secondary's, it
  // fails that one alone.
  CMissionSlot* slot = CurrentSlot();
  CMissionSlot* secondary = CMissionMgr::GetSecondarySlot();
  // A concurrent mission goes down with the main one, quietly.
  if (slot == CMissionMgr::GetPrimarySlot() && secondary && secondary->mission != -1 &&
      secondary->state != kSlotIdle && secondary->state != kSlotDone) {
    // The secondary mission gets the same fade setting but neither message nor text, and it fails
    // before the main one.
    CMissionSlot::Fail(secondary, 0, 0, 0, fade, 0, nullptr, 0);
    secondary->quietEnd = true;  // no outcome of its own while the main one ends
  }
  CMissionSlot::Fail(slot, 0, 0, 0, fade, message, text, 0);
  return 0;
}

int ScriptCmd_MissionSucceed(lua_State* L) {
  const bool fade = LuaGetBoolOrDefault(L, 0, true);
  // The message switch is the third argument and the reward text the fifth. The second and fourth
  // are not read here, but scripts still have to pass something in their places.
  const bool message = LuaGetBoolOrDefault(L, 2, true);
  const char* rewardText = LuaGetArgCount(L) >= 5 ? LuaGetString(L, 4) : nullptr;
  CMissionSlot* slot = CurrentSlot();
  if (!slot) return 0;
  // Taken before Succeed, which works on this same slot. The message is shown only when the call
  // ended a running mission.
  const bool wasRunning = slot->mission >= 0 && slot->state == kSlotRunning;
  slot->Succeed(false, fade);
  if (!wasRunning || !message) return 0;
  // The reward money waits for the player's money; the message says it.
  svc::Hud().ShowCompletionMessage("M_PASS", rewardText);
  return 0;
}

// --- Starting missions -------------------------------------------------------------------

int ScriptCmd_StartMission(lua_State* L) {
  const int i = MissionNamed(L, 0);
  if (i >= 0) CMissionMgr::StartMission(i, false);
  return 0;
}

int ScriptCmd_ForceStartMission(lua_State* L) {
  // An unknown name becomes -1, which the helper ignores.
  ForceAvailableAndStart(MissionNamed(L, 0), LuaGetBoolOrDefault(L, 1, false));
  return 0;
}

int ScriptCmd_ForceStartMissionIndex(lua_State* L) {
  const int32_t index = LuaGetInt(L, 0);
  CMissionSlot* primary = CMissionMgr::GetPrimarySlot();
  // The primary mission is failed without fade, message or text to make room. This comes before
  // the index is checked, so an index outside the table still ends the running mission.
  if (CMissionSlot::IsActive(primary)) CMissionSlot::Fail(primary, 1, 0, 0, 0, 0, nullptr, 0);
  if (index >= 0 && index < CMissionMgr::GetNumMissions()) ForceAvailableAndStart(index, false);
  return 0;
}

int ScriptCmd_ForceMissionAvailable(lua_State* L) {
  if (CMissionStatus* st = NamedStatus(L)) {
    st->flags |= kMissionForcedAvailable;
    // Run after the flag is set, so that the new availability takes it into account.
    CMissionMgr::UpdateAvailability(true);
  }
  return 0;
}

int ScriptCmd_MissionStartNextClass(lua_State* L) {
  const int i = CMissionMgr::FindActiveKind1Mission();
  if (i >= 0) CMissionMgr::StartMission(i, LuaGetBoolOrDefault(L, 0, false));
  return 0;
}

// --- Counts and status bits --------------------------------------------------------------

int ScriptCmd_GetMissionAttemptCount(lua_State* L) {
  const CMissionStatus* st = NamedStatus(L);
  return AnswerInt(L, st ? st->attempts : 0);
}
int ScriptCmd_GetMissionSuccessCount(lua_State* L) {
  const CMissionStatus* st = NamedStatus(L);
  return AnswerInt(L, st ? st->passes : 0);
}
int ScriptCmd_SetMissionSuccessCount(lua_State* L) {
  // The count is 16 bits wide and keeps only the low bits of the number: 65537 is stored as 1.
  if (CMissionStatus* st = NamedStatus(L)) st->passes = static_cast<uint16_t>(LuaGetInt(L, 1));
  return 0;
}
int ScriptCmd_GetMissionCurrentAttemptCount(lua_State* L) {
  const CMissionStatus* st = CurrentStatus();
  return AnswerInt(L, st ? st->attempts : 0);
}
int ScriptCmd_GetMissionCurrentSuccessCount(lua_State* L) {
  const CMissionStatus* st = CurrentStatus();
  return AnswerInt(L, st ? st->passes : 0);
}
int ScriptCmd_GetTotalMissionSuccessCount(lua_State* L) {
  return AnswerInt(L, CMissionMgr::GetPassedCount());
}
int ScriptCmd_MissionSuccessCountInc(lua_State* L) {
  if (CMissionStatus* st = NamedStatus(L)) {
    ++st->passes;
    // The recount has to follow the increment to include the new pass.
    CMissionMgr::RecountPassedMissions();
  }
  return 0;
}
int ScriptCmd_MissionAttemptCountInc(lua_State* L) {
  if (CMissionStatus* st = NamedStatus(L)) ++st->attempts;
  return 0;
}
int ScriptCmd_IsMissionCompleated(lua_State* L) {
  const CMissionStatus* st = NamedStatus(L);
  // Only the pass count decides. The flag set by MissionForceCompleted is not looked at, so that
  // command alone does not make this true.
  return Answer(L, st && st->passes != 0);
}
int ScriptCmd_IsMissionAvailable(lua_State* L) {
  const int i = MissionNamed(L, 0);
  const CMissionStatus* st = StatusOf(i);
  // A mission that is already running does not count as available. The null test comes first, so
  // -1 never reaches IsMissionActive.
  return Answer(L, st && (st->flags & kMissionAvailable) && !CMissionMgr::IsMissionActive(i));
}
int ScriptCmd_MissionForceCompleted(lua_State* L) {
  if (CMissionStatus* st = NamedStatus(L)) st->flags |= kMissionMarkedCompleted;
  return 0;
}
int ScriptCmd_IsMissionFromDebug(lua_State* L) {
  const CMissionStatus* st = CurrentStatus();
  return Answer(L, st && (st->flags & kMissionFromDebug));
}

// --- The current script's slot and record ---------------------------------------------------

int ScriptCmd_IsMissionFromRestart(lua_State* L) {
  const CMissionSlot* s = CurrentSlot();
  return Answer(L, s && s->fromRestart);
}
int ScriptCmd_IsMissionRestartable(lua_State* L) {
  const CMissionData* d = CurrentRecord();
  return Answer(L, d && d->Restartable());
}
int ScriptCmd_IsMissionSimpleFade(lua_State* L) {
  const CMissionData* d = CurrentRecord();
  return Answer(L, d && d->SimpleFade());
}
int ScriptCmd_IsMissionDebugFailure(lua_State* L) {
  const CMissionSlot* s = CurrentSlot();
  // This and the next command tell apart the two outcomes of a mission ended by debug; for one
  // that ended any other way both answer false.
  return Answer(L, s && s->endedByDebug && !s->passed);
}
int ScriptCmd_IsMissionDebugSuccess(lua_State* L) {
  const CMissionSlot* s = CurrentSlot();
  return Answer(L, s && s->endedByDebug && s->passed);
}
int ScriptCmd_MissionDontFadeIn(lua_State*) {
  // Only leaves a mark on the script's slot. Without a slot, the call does nothing.
  if (CMissionSlot* s = CurrentSlot()) s->noFadeInAtStart = true;
  return 0;
}
int ScriptCmd_MissionDontFadeInAfterCompetion(lua_State*) {
  if (CMissionSlot* s = CurrentSlot()) s->noFadeInAtEnd = true;
  return 0;
}
int ScriptCmd_MissionSurpressMissionNameText(lua_State*) {
  if (CMissionMgr::IsCurrentScriptMission())
    if (CMissionSlot* s = CurrentSlot()) s->suppressTitle = true;
  return 0;
}
int ScriptCmd_MissionAllowConcurrentMissions(lua_State* L) {
  CMissionSlot* primary = CMissionMgr::GetPrimarySlot();
  // Acts on the primary slot whichever script calls, and only while a mission is active there.
  if (CMissionSlot::IsActive(primary)) primary->concurrentAllowed = LuaGetBool(L, 0);
  return 0;
}
int ScriptCmd_MissionSetAutoRestart(lua_State* L) {
  // A setting of the manager rather than of one slot, so it is not tied to the mission that sets
  // it.
  CMissionMgr::s_autoRestart = LuaGetBool(L, 0) ? 1 : 0;
  return 0;
}

// --- The manager's action controller ------------------------------------------------------

int ScriptCmd_MissionPlayActionNode(lua_State* L) {
  const char* path = LuaGetString(L, 0);
  ActionNode* node = path ? FindActionNode(path, nullptr) : nullptr;
  // False for a missing path, an unknown node or a node the manager does not play.
  return Answer(L, node && CMissionMgr::PlayManagerNode(node));
}
int ScriptCmd_MissionStopActionController(lua_State* L) {
  CMissionMgr::StopManagerController();
  return Answer(L, true);
}
int ScriptCmd_MissionUpdateActionController(lua_State* L) {
  // Updates the controller with a time step of zero.
  CMissionMgr::UpdateManagerController(0.0f);
  return Answer(L, true);
}

// --- The exit-mission question --------------------------------------------------------------

int ScriptCmd_MissionAskUserToStart(lua_State* L) {
  // Passing true puts the question to the player; MissionGetUserStartResponse passes false to read
  // the answer without asking again.
  return Answer(L, CMissionMgr::AskExitMission(true) != 0);
}
int ScriptCmd_MissionGetUserStartResponse(lua_State* L) {
  const int32_t r = CMissionMgr::AskExitMission(false);
  // Recodes the answer for scripts: 1 becomes -1, 2 becomes 1, and anything else becomes 0.
  return AnswerInt(L, r == 1 ? -1 : r == 2 ? 1 : 0);
}

// --- Mini-objectives, gifts and mission peds ------------------------------------------------

int ScriptCmd_MiniObjectiveOnCompletedCallback(lua_State* L) {
  // Without a function the stored one is dropped.
  if (LuaIsFunction(L, 0))
    LuaStoreCallback(L, 0, &g_miniObjectiveCallback);
  else
    g_miniObjectiveCallback.Release();
  return 0;
}
int ScriptCmd_MiniObjectiveSetIsComplete(lua_State* L) {
  // Leaving out the second argument marks the objective complete; passing false takes the mark
  // away.
  CPlayerSlot::SetMiniObjectiveComplete(LuaGetInt(L, 0), LuaGetBoolOrDefault(L, 1, true));
  return 0;
}
int ScriptCmd_MiniObjectiveGetIsComplete(lua_State* L) {
  return Answer(L, CPlayerSlot::IsMiniObjectiveComplete(LuaGetInt(L, 0)));
}

int ScriptCmd_PedModelCreateGiftRequirement(lua_State* L) {
  GiftRequirement e;
  e.model = LuaGetInt(L, 0);
  e.giftType = static_cast<int16_t>(LuaGetInt(L, 1));
  // The three mission arguments may be left out or be something other than a string; each then
  // holds 0. They are kept as name hashes, not as table indices.
  e.requiredMission = MissionKeyOrNone(L, 2);
  e.beforeMission = MissionKeyOrNone(L, 3);
  e.repeatable = LuaGetBool(L, 4) ? 1 : 0;
  // Keeps only the low 8 bits, so 300 would be stored as 44; scripts have to stay within 0-255.
  e.chance = static_cast<uint8_t>(LuaGetInt(L, 5));
  e.alsoRequiredMission = MissionKeyOrNone(L, 6);
  CGiftRequirementTable::Add(e);
  return 0;
}
int ScriptCmd_ResetGiftRequirements(lua_State*) {
  CGiftRequirementTable::Reset();
  return 0;
}

int ScriptCmd_DeleteAllMissionPeds(lua_State*) {
  // Deletes only the peds recorded by the calling script; those of other scripts stay.
  if (CLuaScript* script = CScriptMgr::GetCurrentScript()) script->DeleteOwnPeds();
  return 0;
}

// --- Game-wide switches ---------------------------------------------------------------------

int ScriptCmd_GameRestarted(lua_State* L) { return Answer(L, svc::Shell().TakeGameRestarted()); }
int ScriptCmd_MissionAllowAmbientTransitions(lua_State* L) {
  SetAmbientTransitionsAllowed(LuaGetBool(L, 0));
  return 0;
}
int ScriptCmd_AllowAreaTransitions(lua_State* L) {
  AreaTransitionManager::SetEnabled(LuaGetBool(L, 0));
  return 0;
}
int ScriptCmd_LockFPS30(lua_State* L) {
  svc::Render().LockFps30(LuaGetBool(L, 0));
  return 0;
}
int ScriptCmd_MissionDisablePedType(lua_State* L) {
  svc::AI().DisablePedType(LuaGetInt(L, 0), LuaGetBool(L, 1));
  return 0;
}
int ScriptCmd_MissionClearDisablePedTypes(lua_State*) {
  svc::AI().ClearDisabledPedTypes();
  return 0;
}

namespace {
// Shared by the arrest point (kind 0) and the knock-out point (kind 1). Both take four floats
// followed by an integer, in the same order.
int OverrideRespawn(lua_State* L, int32_t kind) {
  svc::Shell().OverrideRespawn(kind, LuaGetFloat(L, 0), LuaGetFloat(L, 1), LuaGetFloat(L, 2),
                               LuaGetFloat(L, 3), LuaGetInt(L, 4));
  return 0;
}
}  // namespace

int ScriptCmd_MissionOverrideArrestPoint(lua_State* L) { return OverrideRespawn(L, 0); }
int ScriptCmd_MissionOverrideKOPoint(lua_State* L) { return OverrideRespawn(L, 1); }
int ScriptCmd_MissionResetRespawnOverrides(lua_State*) {
  svc::Shell().ResetRespawnOverrides();
  return 0;
}

int ScriptCmd_ChapterSet(lua_State* L) {
  CChapterInfo::SetChapter(LuaGetInt(L, 0));
  // Refreshed after the chapter is set, so that the radar is redrawn for the new one.
  svc::Hud().RefreshRadarForChapter();
  return 0;
}

int ScriptCmd_GetCurrentDay(lua_State* L) {
  const int32_t day = CSchoolPeriodSchedule::s_dayCounter;
  // With true the counter is folded into a five-day week: 7 gives 2. Without it the script gets
  // the running count itself.
  return AnswerInt(L, LuaGetBool(L, 0) ? day % 5 : day);
}
int ScriptCmd_SetCurrentDay(lua_State* L) {
  const int32_t day = LuaGetInt(L, 0);
  // A day outside 0-4 becomes 0 rather than the nearest end, so 5 and -3 both give 0. The whole
  // counter is replaced: if it stood at 12, setting day 3 leaves 3, not 13.
  CSchoolPeriodSchedule::s_dayCounter = day < 0 || day > 4 ? 0 : day;
  return 0;
}
