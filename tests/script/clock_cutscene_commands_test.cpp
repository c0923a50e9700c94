// The clock gate, the time-of-day override, the simulation pause, the
// cutscene viewer's settings and the cinematic mark, given what scripts
// give them.
#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/user_input.h"
#include "gameplay/game_clock.h"
#include "gameplay/time_cycle.h"
#include "script/clock_cutscene_commands.h"
#include "script/script_command_handlers.h"
#include "script/script_mgr.h"
#include "script/script_provider.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "tests/script/world_command_support.h"

namespace {

using ClockCutsceneCommandsTest = WorldCommandTest;

TEST_F(ClockCutsceneCommandsTest, AGateNamingNoMissionIsRemoved) {
  CGameClock::SetEnablingMission(3);
  Call(ScriptCmd_ClockSetEnableMission, {std::string("NoSuchMission")});
  EXPECT_EQ(CGameClock::s_enablingMission, -1);
  CGameClock::SetEnablingMission(3);
  Call(ScriptCmd_ClockSetEnableMission, {ScriptNil{}});
  EXPECT_EQ(CGameClock::s_enablingMission, -1);
}

TEST_F(ClockCutsceneCommandsTest, TheTimeOfDayOverrideTakesOnlyATimeOfDay) {
  struct Case {
    ScriptArg value;
    float expected;
  };
  // NaN and what is no number narrow to 0, midnight.
  const Case cases[] = {{0.25, 0.25f}, {std::nan(""), 0.0f},     {1e30, 0.5f},       {-0.25, 0.5f},
                        {1.0, 1.0f},   {std::string("x"), 0.0f}, {ScriptNil{}, 0.0f}};
  Call(ScriptCmd_NormalizedTimeOverride, {true});
  EXPECT_TRUE(CTimeCycle::s_timeOverride);
  for (const Case& c : cases) {
    CTimeCycle::s_timeOverrideValue = 0.5f;
    Call(ScriptCmd_NormalizedTimeOverrideSet, {c.value});
    EXPECT_FLOAT_EQ(CTimeCycle::s_timeOverrideValue, c.expected);
  }
  Call(ScriptCmd_NormalizedTimeOverride, {false});
  EXPECT_FALSE(CTimeCycle::s_timeOverride);
}

TEST_F(ClockCutsceneCommandsTest, UnpausingRestoresFullSpeedNotAnEarlierScale) {
  CFrameTimer::m_timeScale = 0.5f;
  Call(ScriptCmd_PauseSimulation, {});
  EXPECT_EQ(CFrameTimer::m_timeScale, 0.0f);
  EXPECT_EQ(UserInputManager::s_controlFlags[kControlPlayer], 0);
  Call(ScriptCmd_UnpauseSimulation, {});
  EXPECT_EQ(CFrameTimer::m_timeScale, 1.0f);
  EXPECT_EQ(UserInputManager::s_controlFlags[kControlPlayer], 1);
}

TEST_F(ClockCutsceneCommandsTest, TheViewerNameIsCutToSixteenCharacters) {
  Call(ScriptCmd_CutSetCutsceneName, {std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ")});
  EXPECT_STREQ(ScriptCutsceneViewerName(), "ABCDEFGHIJKLMNOP");
  Call(ScriptCmd_CutSetCutsceneName, {std::string(65536, 'z')});
  EXPECT_EQ(std::strlen(ScriptCutsceneViewerName()), 16u);
  Call(ScriptCmd_CutSetCutsceneTableSize, {12.0});
  Call(ScriptCmd_CutSetCutsceneTableSize, {-4.0});
  EXPECT_EQ(ScriptCutsceneViewerTableSize(), 12);
}

TEST_F(ClockCutsceneCommandsTest, NoPropReachesTheNextCutsceneFromABadTrigger) {
  for (const ScriptArg& a : {ScriptArg{-1.0}, ScriptArg{7.0}, ScriptArg{std::string("7")},
                             ScriptArg{ScriptNil{}}, ScriptArg{std::nan("")}, ScriptArg{1e30}})
    Call(ScriptCmd_AddPAnimToNextCutscene, {a});
  EXPECT_EQ(CCutsceneMgr::GetExtraEntityCount(), 0);
}

TEST_F(ClockCutsceneCommandsTest, TheCinematicMarkComesAndGoes) {
  Call(ScriptCmd_EnterNIS, {});
  EXPECT_TRUE(IsNISActive());
  Call(ScriptCmd_ExitNIS, {});
  EXPECT_FALSE(IsNISActive());
  Call(ScriptCmd_EnterNIS, {});
  ClearNISFlag();
  EXPECT_FALSE(IsNISActive());
}

// The peds and social turns read the mark through the script service; with no
// script running, what the data files load belongs to none.
TEST_F(ClockCutsceneCommandsTest, TheScriptServiceAnswersTheMarkAndTheOwner) {
  ScriptProvider provider;
  EXPECT_FALSE(provider.NisActive());
  Call(ScriptCmd_EnterNIS, {});
  EXPECT_TRUE(provider.NisActive());
  Call(ScriptCmd_ExitNIS, {});
  EXPECT_FALSE(provider.NisActive());
  CScriptMgr::SetCurrentScriptIndex(-1);
  EXPECT_EQ(provider.CurrentScriptId(), -2);
}

TEST_F(ClockCutsceneCommandsTest, NothingLoadedAnswersNeutrally) {
  int n = Call(ScriptCmd_GetCutsceneTime, {});
  ASSERT_EQ(n, 1);
  EXPECT_EQ(lua_tonumber(L, -1), 0.0);
  n = Call(ScriptCmd_IsCutsceneLoaded, {});
  ASSERT_EQ(n, 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  n = Call(ScriptCmd_CutSceneSetActionNode, {std::string("/Global/NoSuchNode")});
  ASSERT_EQ(n, 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
}

TEST_F(ClockCutsceneCommandsTest, HostileArgumentsNeverFail) {
  CallHostile({ScriptCmd_ClockSetEnableMission, ScriptCmd_NormalizedTimeOverride,
               ScriptCmd_NormalizedTimeOverrideSet, ScriptCmd_PauseSimulation,
               ScriptCmd_UnpauseSimulation, ScriptCmd_LoadCutscene, ScriptCmd_LoadCutsceneSound,
               ScriptCmd_StopCutscene, ScriptCmd_GetCutsceneTime, ScriptCmd_GetCutsceneRunning,
               ScriptCmd_CutSceneSetActionNode, ScriptCmd_CutSetCutsceneTableSize,
               ScriptCmd_CutSetCutsceneName, ScriptCmd_AddPAnimToNextCutscene,
               ScriptCmd_SetAmbientPedsIgnoreStimuli, ScriptCmd_StopAmbientPedAttacks,
               ScriptCmd_EnterNIS, ScriptCmd_ExitNIS, ScriptCmd_IsCutsceneLoaded});
}

}  // namespace
