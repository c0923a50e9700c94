// The script functions a ped's AI holds for the scripts: the player's
// social action callbacks against a ped, and the mission-critical threat
// callback the ped's target track runs.
#include <gtest/gtest.h>

#include <ostream>

#include "ai/ai_provider.h"
#include "ai/social/ped_emotions.h"
#include "peds/ped.h"
#include "script/ped_lifetime_commands.h"
#include "script/script_command_handlers.h"
#include "tests/script/ped_command_support.h"
#include "tests/support/case_names.h"

namespace {

class AICallbackTest : public PedCommandHostTest {
 protected:
  ScopedProvider<AIService, AIProvider> ai_;
  void TearDown() override {
    // The records let their functions go while the scripts can take them.
    social::ReleaseAllPedEmotions();
    PedCommandHostTest::TearDown();
  }
  // Pushes a function that notes the handle it is called with in `seen`.
  void PushNoter() { ASSERT_EQ(luaL_dostring(H, "return function(h) seen = h end"), 0); }
  double Seen() {
    lua_getglobal(H, "seen");
    const double v = lua_isnumber(H, -1) ? lua_tonumber(H, -1) : -1.0;
    lua_pop(H, 1);
    lua_pushnil(H);
    lua_setglobal(H, "seen");
    return v;
  }
  void Register(int32_t ped, double action, bool function, bool nil = false) {
    lua_settop(H, 0);
    lua_pushnumber(H, ped);
    lua_pushnumber(H, action);
    if (function) PushNoter();
    if (nil) lua_pushnil(H);
    ScriptCmd_PlayerRegisterSocialCallbackVsPed(H);
  }
};

TEST_F(AICallbackTest, ThePlayersSocialCallbackIsHeldByThePedsEmotionRecord) {
  const int32_t h = HandledPed({1, 1, 0});
  CPed* ped = PedOf(h);
  Register(h, 36, true);
  social::CPedEmotions* e = social::FindPedEmotions(ped);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->playerActionCallbackRegistered[13], 1);
  ASSERT_TRUE(svc::Script().ObjectiveCallbackLive(e->playerActionCallbacks[13]));
  svc::Script().CallObjectiveCallback(e->playerActionCallbacks[13], ped);
  EXPECT_EQ(Seen(), h);

  // Registered again, the first function goes; absent keeps it; nil lets it go but the
  // action stays registered.
  const int live = CountLiveCallbacks();
  Register(h, 36, true);
  EXPECT_EQ(CountLiveCallbacks(), live);
  Register(h, 36, false);
  EXPECT_TRUE(svc::Script().ObjectiveCallbackLive(e->playerActionCallbacks[13]));
  Register(h, 36, false, true);
  EXPECT_EQ(e->playerActionCallbacks[13].callback, nullptr);
  EXPECT_EQ(e->playerActionCallbackRegistered[13], 1);
  EXPECT_EQ(CountLiveCallbacks(), live - 1);

  // Actions outside 23..36 and peds that do not resolve hold nothing.
  for (double action : {22.0, 37.0, -1.0}) Register(h, action, true);
  Register(h + 1000, 23, true);
  EXPECT_EQ(CountLiveCallbacks(), live - 1);
  EXPECT_EQ(svc::AI().PlayerSocialCallback(ped, 14), nullptr);
  EXPECT_EQ(svc::AI().PlayerSocialCallback(nullptr, 0), nullptr);

  // The record's end lets its functions go.
  Register(h, 23, true);
  EXPECT_EQ(CountLiveCallbacks(), live);
  social::ReleaseAllPedEmotions();
  EXPECT_EQ(CountLiveCallbacks(), live - 1);
}

TEST_F(AICallbackTest, ThePlayersSocialActionRunsOnlyAFunctionRegisteredAndSet) {
  const int32_t h = HandledPed({1, 1, 0});
  CPed* ped = PedOf(h);
  EXPECT_FALSE(svc::AI().RunPlayerSocialCallback(ped, 30)) << "no record yet";
  Register(h, 30, true);
  Register(h, 31, false, true);  // registered, nothing held
  Register(h, 32, false);        // registered, nothing held
  struct Case {
    int32_t action;
    bool runs;
  };
  for (const Case& c : {Case{30, true}, Case{31, false}, Case{32, false}, Case{33, false},
                        Case{22, false}, Case{37, false}, Case{-7, false}}) {
    EXPECT_EQ(svc::AI().RunPlayerSocialCallback(ped, c.action), c.runs) << c.action;
    EXPECT_EQ(Seen(), c.runs ? h : -1.0) << c.action;
  }
  EXPECT_FALSE(svc::AI().RunPlayerSocialCallback(nullptr, 30));
  // A function let go by nil no longer answers, though the action stays registered.
  Register(h, 30, false, true);
  EXPECT_FALSE(svc::AI().RunPlayerSocialCallback(ped, 30));
  EXPECT_EQ(Seen(), -1.0);
}

struct ThreatCase {
  const char* name;
  int32_t critical, mode;
  bool callback;
  bool runs;
};
void PrintTo(const ThreatCase& c, std::ostream* os) { *os << c.name; }

class ThreatCallbackTest : public AICallbackTest,
                           public ::testing::WithParamInterface<ThreatCase> {};

TEST_P(ThreatCallbackTest, RunsAtTheScriptsStepForACriticalPedInModeOne) {
  const ThreatCase& c = GetParam();
  const int32_t h = HandledPed({1, 1, 0});
  CPed* ped = PedOf(h);
  lua_settop(H, 0);
  lua_pushnumber(H, h);
  lua_pushboolean(H, 1);
  if (c.callback) PushNoter();
  ScriptCmd_PedSetMissionCritical(H);
  ped->SetPedFlag(kPedFlagMissionCritical, c.critical);
  ped->SetPedFlag(kPedFlagMissionCriticalCallbackMode, c.mode);
  svc::AI().RunThreatCallback(ped);
  EXPECT_EQ(Seen(), -1.0) << "not inside the ped's own tree";
  RunMissionCriticalCalls();
  EXPECT_EQ(Seen(), c.runs ? h : -1.0);
  EXPECT_EQ(ped->deathCallback.callback != nullptr, c.callback);  // never let go by it
}

INSTANTIATE_TEST_SUITE_P(Table, ThreatCallbackTest,
                         ::testing::Values(ThreatCase{"CriticalModeOne", 1, 1, true, true},
                                           ThreatCase{"NotCritical", 0, 1, true, false},
                                           ThreatCase{"ModeZero", 1, 0, true, false},
                                           ThreatCase{"NoCallback", 1, 1, false, false}),
                         CaseName());

}  // namespace
