// The broadcast-stimulus and caused-stimulus commands on real peds.
#include "ai/paths/stimulus_manager.h"
#include "ai/social/ped_emotions.h"
#include "app/core/frame_timer.h"
#include "script/ped_stimulus_commands.h"
#include "script/script_command_handlers.h"
#include "tests/script/ped_command_support.h"

namespace {

// Runs script commands for stimuli, alerting and social state through Lua and compares what they
// push with the engine objects behind them. The fixture needs a stimulus manager before it can
// fill the entries for types 3 and 4, and then makes two peds two units apart. The peds are named
// by script handles, which PedOf turns into pointers for direct checks. PedAlertTest adds a fixed
// game clock, because sight and stimuli are judged by elapsed milliseconds. Manager and type
// entries are reached through static calls, so TearDown has to clear them before the base fixture
// goes.
class PedStimulusTest : public PedCommandTest {
 protected:
  void SetUp() override {
    PedCommandTest::SetUp();
    CreateStimulusManager();
    // Static, because its address is handed over and has to stay good after SetUp returns. Both
    // types share this one entry.
    static const StimulusTypeEntry entry{1, 5.0f, 10.0f, 10.0f, 10.0f, 0, 0, 0};
    for (int32_t type : {3, 4}) CBroadcastStimulusManager::SetTypeEntry(type, &entry);
    ped_ = HandledPed({0, 0, 0});
    other_ = HandledPed({2, 0, 0});
  }
  void TearDown() override {
    for (int32_t type : {3, 4}) CBroadcastStimulusManager::SetTypeEntry(type, nullptr);
    ReleaseStimulusManager();
    PedCommandTest::TearDown();
  }
  int32_t ped_ = -1, other_ = -1;
};

TEST_F(PedStimulusTest, AGeneratedStimulusNamesItsTargetWhenItHasOne) {
  CBroadcastStimulusManager::AddStimulus(3, PedOf(ped_), PedOf(other_), nullptr, -1.0f, -1.0f);
  // The number of results tells the cases apart: two are a boolean with the target's handle above
  // it, one is the boolean alone. Type 3 was added with other_ as target, type 4 below with none.
  ASSERT_EQ(Call(ScriptCmd_PedHasGeneratedStimulusOfType, {double(ped_), 3}), 2);
  EXPECT_TRUE(lua_toboolean(L, -2));
  EXPECT_EQ(lua_tonumber(L, -1), other_);
  CBroadcastStimulusManager::AddStimulus(4, PedOf(ped_), nullptr, nullptr, -1.0f, -1.0f);
  ASSERT_EQ(Call(ScriptCmd_PedHasGeneratedStimulusOfType, {double(ped_), 4}), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
  // Type 5 was not added, and that still pushes one false.
  ASSERT_EQ(Call(ScriptCmd_PedHasGeneratedStimulusOfType, {double(ped_), 5}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  // Types outside the table and peds that do not resolve.
  ASSERT_EQ(Call(ScriptCmd_PedHasGeneratedStimulusOfType, {double(ped_), 1e6}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  // No result at all marks a ped that does not resolve, as against the false given for a ped
  // without such a stimulus.
  EXPECT_EQ(Call(ScriptCmd_PedHasGeneratedStimulusOfType, {double(other_ + 1), 3}), 0);
  // Removing by type, then everything.
  ASSERT_EQ(Call(ScriptCmd_PedRemoveStimulus, {double(ped_), 3}), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
  Call(ScriptCmd_PedHasGeneratedStimulusOfType, {double(ped_), 3});
  EXPECT_FALSE(lua_toboolean(L, -1));
  // Without a type the command takes whatever is left, here the stimulus of type 4, and so answers
  // true. The next call finds nothing to remove and answers false.
  ASSERT_EQ(Call(ScriptCmd_PedRemoveStimulus, {double(ped_)}), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
  Call(ScriptCmd_PedRemoveStimulus, {double(ped_)});
  EXPECT_FALSE(lua_toboolean(L, -1));
}

TEST_F(PedStimulusTest, TheBroadcastListKeepsOneEntryPerType) {
  Call(ScriptCmd_PedAddBroadcastStimulus, {3, 2.0});
  // The same type with other values must not add a second entry, so the count stays 1.
  Call(ScriptCmd_PedAddBroadcastStimulus, {3, 4.0, 1});
  EXPECT_EQ(BroadcastStimulusTypeCount(), 1);
  for (double bad : {-1.0, 87.0, 1e12}) Call(ScriptCmd_PedAddBroadcastStimulus, {bad});
  EXPECT_EQ(BroadcastStimulusTypeCount(), 1);
  Call(ScriptCmd_PedRemoveBroadcastStimulus, {3});
  EXPECT_EQ(BroadcastStimulusTypeCount(), 0);
  // The arguments given to Call are numbers, so the boolean is pushed by hand and the command run
  // directly.
  lua_settop(L, 0);
  lua_pushnumber(L, ped_);
  lua_pushboolean(L, 1);
  ScriptCmd_PedIgnoreStimuli(L);
  EXPECT_EQ(PedOf(ped_)->GetPedFlag(kPedFlagIgnoresStimuli), 1);
}

}  // namespace

namespace {

// Holds the game clock at 10000 so that tests can step it by exact amounts, forward and back. The
// old time is put back before the base fixture is torn down.
class PedAlertTest : public PedStimulusTest {
 protected:
  void SetUp() override {
    PedStimulusTest::SetUp();
    savedTime_ = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs = 10000;
  }
  void TearDown() override {
    CFrameTimer::m_gameTimeMs = savedTime_;
    PedStimulusTest::TearDown();
  }
  bool Alerted(const std::vector<double>& args) {
    // Exactly one result is demanded, so a false answer is a pushed value and not an empty stack.
    EXPECT_EQ(Call(ScriptCmd_PedIsAlerted, args), 1);
    return lua_toboolean(L, -1) != 0;
  }
  uint32_t savedTime_ = 0;
};

TEST_F(PedAlertTest, SightMustLastTheAskedTimeUnbroken) {
  // The ped at the origin faces +y; the player stands in view.
  player_->SetPositionXYZ(0, 6, 0);
  PedAI* ai = GetPedAI(PedOf(ped_));
  ASSERT_NE(ai, nullptr);
  // A precondition: without sight of the player the timed checks below would prove nothing.
  ASSERT_TRUE(ai->vision.CanSee(player_));
  // With no time given, sight alerts at once and records the player as the sensed entity.
  EXPECT_TRUE(Alerted({double(ped_)}));
  EXPECT_EQ(ai->state.GetSensedEntity(), player_);
  ai->state.SetSensedEntity(nullptr);
  // Zero stands for not seen yet. Clearing it drops the sighting made by the call above, so the
  // wait starts with the next call.
  ai->vision.firstSeenTime = 0;
  EXPECT_FALSE(Alerted({double(ped_), 2000}));
  // The wait began at 10000. At 11999 only 1999 ms have passed and the answer is false; at 12000
  // the full 2000 are reached, so the limit is inclusive.
  CFrameTimer::m_gameTimeMs += 1999;
  EXPECT_FALSE(Alerted({double(ped_), 2000}));
  CFrameTimer::m_gameTimeMs += 1;
  EXPECT_TRUE(Alerted({double(ped_), 2000}));
  // A frame without sight starts the wait again.
  player_->SetPositionXYZ(0, -30, 0);
  ai->vision.Reset();
  EXPECT_FALSE(Alerted({double(ped_), 2000}));
  EXPECT_EQ(ai->vision.firstSeenTime, 0u);
  // A ped that does not resolve pushes nothing.
  EXPECT_EQ(Call(ScriptCmd_PedIsAlerted, {12345}), 0);
  EXPECT_EQ(Call(ScriptCmd_PedIsAlerted, {}), 0);
}

TEST_F(PedAlertTest, ARecentStimulusAlertsWithinTheWindow) {
  // Moves the player far away, so that sight cannot be what alerts the ped.
  player_->SetPositionXYZ(500, 500, 0);
  CBroadcastStimulusManager::AddStimulus(3, PedOf(other_), nullptr, nullptr, -1.0f, -1.0f);
  EXPECT_TRUE(Alerted({double(ped_), 0, 5000}));
  // The stimulus was made at 10000 and the clock now reads 16000. An age of 6000 is outside the
  // window of 5000.
  CFrameTimer::m_gameTimeMs += 6000;
  EXPECT_FALSE(Alerted({double(ped_), 0, 5000}));
  // A ped that ignores stimuli senses none of them.
  PedOf(ped_)->SetPedFlag(kPedFlagIgnoresStimuli, 1);
  // Back at 10000 the stimulus is as fresh as in the first check, which answered true, so only the
  // flag can account for the false.
  CFrameTimer::m_gameTimeMs -= 6000;
  EXPECT_FALSE(Alerted({double(ped_), 0, 5000}));
}

// The per-ped social tables and the script's callbacks for them.
TEST_F(PedStimulusTest, SocialOverridesAndCallbacksStayInsideTheirTables) {
  // Callbacks left from before would upset the count of live ones further down.
  ResetPedSocialScriptState();
  CPed* ped = PedOf(ped_);
  social::CPedEmotions* e = social::GetPedEmotions(ped);
  ASSERT_NE(e, nullptr);
  Call(ScriptCmd_PedUseSocialOverride, {double(ped_), 25});
  EXPECT_EQ(e->overrideFlags[25], 1);
  Call(ScriptCmd_PedUseSocialOverride, {double(ped_), 25, 0});
  EXPECT_EQ(e->overrideFlags[25], 0);
  // The stimulus comes before the action: 9 is stored in the slot of action 24.
  Call(ScriptCmd_PedOverrideSocialResponseToStimulus, {double(ped_), 9, 24});
  EXPECT_EQ(e->responseStimuli[24], 9);
  // Actions outside the tables and peds that do not resolve change nothing.
  for (const std::vector<double>& args : {std::vector<double>{double(ped_), 26},
                                          {double(ped_), -1},
                                          {double(ped_), 1e12},
                                          {12345, 3}})
    Call(ScriptCmd_PedUseSocialOverride, args);
  Call(ScriptCmd_PedOverrideSocialResponseToStimulus, {double(ped_), 9, 25});
  Call(ScriptCmd_PedOverrideSocialResponseToStimulus, {12345, 9, 3});
  for (int a = 0; a < 25; ++a) EXPECT_EQ(e->overrideFlags[a], 0) << a;
  // Action 3 was named only together with the handle 12345, so a write to the wrong ped would show
  // here.
  EXPECT_EQ(e->responseStimuli[3], 0);
  // A callback per action; nil lets it go and clears the action's done mark.
  e->callbackDone[4] = 1;
  lua_settop(L, 0);
  lua_pushnumber(L, ped_);
  lua_pushnumber(L, 4);
  // The chunk runs and leaves the function it returns on top of the stack, where it serves as the
  // third argument.
  luaL_dostring(L, "return function() end");
  ScriptCmd_PedRegisterSocialCallback(L);
  // Registering a function also clears the mark that was set to 1 above.
  EXPECT_EQ(e->callbackDone[4], 0);
  EXPECT_TRUE(svc::Script().HasSocialCallback(ped, 4));
  // A callback belongs to one ped and one action, so another action or another ped has none.
  EXPECT_FALSE(svc::Script().HasSocialCallback(ped, 5));
  EXPECT_FALSE(svc::Script().HasSocialCallback(PedOf(other_), 4));
  EXPECT_FALSE(svc::Script().HasSocialCallback(ped, 26));
  lua_settop(L, 0);
  lua_pushnumber(L, ped_);
  lua_pushnumber(L, 4);
  lua_pushnil(L);
  ScriptCmd_PedRegisterSocialCallback(L);
  EXPECT_FALSE(svc::Script().HasSocialCallback(ped, 4));
  EXPECT_EQ(CountLiveCallbacks(), 0);
  // Keep-alive and the subtitles switch.
  CFrameTimer::m_gameTimeMs = 4321;
  Call(ScriptCmd_PedSocialKeepAlive, {double(ped_)});
  EXPECT_EQ(ped->socialKeepAliveTime, 4321u);
  Call(ScriptCmd_PedSetSocialSubtitlesEnable, {1});
  EXPECT_TRUE(svc::Script().SocialSubtitlesEnabled());
  Call(ScriptCmd_PedSetSocialSubtitlesEnable, {0});
  EXPECT_FALSE(svc::Script().SocialSubtitlesEnabled());
  // A social override with no such node, or no action, loads nothing.
  lua_settop(L, 0);
  lua_pushnumber(L, 3);
  lua_pushstring(L, "Act/NoSuch.act");
  EXPECT_EQ(ScriptCmd_PedSocialOverrideLoad(L), 0);
  ResetPedSocialScriptState();
}

TEST_F(PedStimulusTest, StimulusAndSocialCommandsTakeHostileListsQuietly) {
  ResetPedSocialScriptState();
  const int32_t dead = HandledPed({1, 1, 0});
  PedOf(dead)->isDead = 1;
  const int32_t freed = FreedHandle();
  for (auto command :
       {ScriptCmd_PedIsAlerted, ScriptCmd_PedSocialOverrideLoad, ScriptCmd_PedUseSocialOverride,
        ScriptCmd_PedOverrideSocialResponseToStimulus, ScriptCmd_PedRegisterSocialCallback,
        ScriptCmd_PedSocialKeepAlive, ScriptCmd_PedSetSocialSubtitlesEnable})
    for (const std::vector<double>& args : HostileLists(ped_, dead, freed)) {
      // Whatever the arguments, each of these commands may push one value at most.
      const int results = Call(command, args);
      EXPECT_GE(results, 0);
      EXPECT_LE(results, 1);
    }
  // The social callbacks held for the live ped go with the reset.
  ResetPedSocialScriptState();
  EXPECT_EQ(CountLiveCallbacks(), 0);
}

}  // namespace
