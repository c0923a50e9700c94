// The mission's objective list and countdown as scripts drive them. Slots and
// parameter numbers outside the list are ignored.
#include <cstdint>

#include "app/core/frame_timer.h"
#include "gameplay/game_clock.h"
#include "script/script_binding.h"
#include "script/script_command_handlers.h"
#include "story/missions/mission_objectives.h"

namespace {

// The scripts' answer for an objective that was not added.
constexpr int32_t kNoObjective = 255;
constexpr int32_t kParamNumbers = 6;

bool ObjectiveListed(int32_t slot) {
  return slot >= 0 && slot < kMissionObjectives && CMissionObjectiveMgr::IsListed(slot);
}

// Seconds of the day on the clock, as the countdown's 16 bits hold them.
int32_t ClockSecondsOfDay() {
  return ((CGameClock::GetHours() * 60 + CGameClock::GetMinutes()) * 60 +
          CGameClock::GetSeconds()) &
         0xFFFF;
}

// Any negative time, however small, hides the reminder.
void SetReminder(float seconds) {
  int32_t whole = -1;
  if (seconds >= 2.0e9f || seconds != seconds)
    whole = 2000000000;  // beyond any count of seconds: as far off as it goes
  else if (seconds >= 0.0f)
    whole = static_cast<int32_t>(seconds);
  CMissionObjectiveMgr::SetReminderTime(whole);
}

}  // namespace

int ScriptCmd_MissionObjectiveAdd(lua_State* L) {
  const char* key = LuaIsString(L, 0) ? LuaGetString(L, 0) : nullptr;
  const int32_t added = CMissionObjectiveMgr::Add(key, LuaGetIntOrDefault(L, 1, 0));
  if (added >= 0 && LuaGetArgCount(L) >= 3) SetReminder(LuaGetFloat(L, 2));
  LuaPushInt(L, added >= 0 ? added : kNoObjective);
  return 1;
}

int ScriptCmd_MissionObjectiveUpdateParam(lua_State* L) {
  const int32_t slot = LuaGetInt(L, 0), param = LuaGetInt(L, 1);
  if (!ObjectiveListed(slot) || param < 0 || param >= kParamNumbers) return 0;
  if (LuaIsNumber(L, 2))
    CMissionObjectiveMgr::SetParamFloat(slot, param, LuaGetFloat(L, 2));
  else if (LuaIsString(L, 2))
    CMissionObjectiveMgr::SetParamText(slot, param, LuaGetString(L, 2));
  return 0;
}

int ScriptCmd_MissionObjectiveComplete(lua_State* L) {
  const int32_t slot = LuaGetInt(L, 0);
  if (ObjectiveListed(slot)) CMissionObjectiveMgr::SetCompleted(slot, true);
  return 0;
}

int ScriptCmd_MissionObjectiveRemove(lua_State* L) {
  const int32_t slot = LuaGetInt(L, 0);
  if (ObjectiveListed(slot)) CMissionObjectiveMgr::Remove(slot);
  return 0;
}

int ScriptCmd_MissionObjectiveReminderTime(lua_State* L) {
  SetReminder(LuaGetFloat(L, 0));
  return 0;
}

int ScriptCmd_MissionTimerStart(lua_State* L) {
  g_MissionTimer.SetDuration(LuaGetInt(L, 0) & 0xFFFF);
  g_MissionTimer.SetRunning(true);
  return 0;
}

int ScriptCmd_MissionTimerStartFixed(lua_State* L) {
  // Unsigned: any script numbers wrap instead of overflowing; only the low
  // 16 bits count.
  const auto h = static_cast<uint32_t>(LuaGetInt(L, 0));
  const auto m = static_cast<uint32_t>(LuaGetInt(L, 1));
  const auto sec = static_cast<uint32_t>(LuaGetInt(L, 2));
  const auto target = static_cast<int32_t>(((h * 60u + m) * 60u + sec) & 0xFFFFu);
  const int32_t now = ClockSecondsOfDay();
  // Past the time already: it is tomorrow's, wrapped to the countdown's 16 bits.
  const int32_t seconds = target >= now ? target - now : (target + 86400 - now) & 0xFFFF;
  g_MissionTimer.SetDuration(seconds);
  g_MissionTimer.SetRunning(true);
  return 0;
}

int ScriptCmd_MissionTimerPause(lua_State* L) {
  g_MissionTimer.SetPaused(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_MissionTimerStop(lua_State*) {
  g_MissionTimer.Stop();
  return 0;
}

int ScriptCmd_MissionTimerHasFinished(lua_State* L) {
  LuaPushBool(L, g_MissionTimer.GetRemainingSeconds() <= 0.0f ? 1 : 0);
  return 1;
}

int ScriptCmd_MissionTimerGetTimeRemaining(lua_State* L) {
  LuaPushInt(L, static_cast<int32_t>(g_MissionTimer.GetRemainingSeconds()));
  return 1;
}
