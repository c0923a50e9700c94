// The race's commands as scripts call them: the expected racers, laps from
// 1, positions and their refusals, the stats' defaults.
#include <gtest/gtest.h>

#include <optional>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_radar.h"
#include "script/script_command_handlers.h"
#include "services/ped_service.h"
#include "tests/minigames/race_fixture.h"
#include "tests/support/scoped_service.h"

namespace {

// Handles 100-103 name the player and the three AI racers.
struct HandlePeds : PedService {
  CPed* peds[4] = {};
  // Handle 103 gives peds[3]; one outside 100 to 103, such as -1, gives null, which the commands
  // must answer for.
  CPed* PedFromScriptHandle(int32_t handle, int32_t) override {
    return handle >= 100 && handle < 104 ? peds[handle - 100] : nullptr;
  }
};

class RaceCommandsTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    // The service goes in after the base SetUp, which resets the game state, and comes out before
    // the base TearDown; that is why the guard is an optional and not a plain member.
    pedsGuard_.emplace(&peds_);
    peds_.peds[0] = &player_;
    for (int i = 0; i < 3; ++i) peds_.peds[i + 1] = &ai_[i];
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    pedsGuard_.reset();
    RaceTest::TearDown();
  }
  // The top result as a number (booleans 0 or 1), or -100 for none.
  double Call(int (*command)(lua_State*), std::initializer_list<double> args = {}) {
    // Drops the last call's results, so that the arguments start at stack index 1, where a command
    // called by Lua finds them.
    lua_settop(L, 0);
    for (double a : args) lua_pushnumber(L, a);
    const int n = command(L);
    if (n == 0) return -100.0;
    // Booleans come first because lua_tonumber gives 0 for true as well as for false.
    if (lua_isboolean(L, -1)) return lua_toboolean(L, -1);
    return lua_tonumber(L, -1);
  }
  void Cross(CPed& p) {
    // Makes node 4, the last one at x = 80, the target and puts the ped 5 units past it;
    // ReachTarget then counts one finished lap. The ped must already be a racer.
    RecordOf(p).progress.target = 4;
    p.SetPosition(CVector(85.0f, 0.0f, 0.0f));
    race_->ReachTarget(race_->FindRacerIndex(&p));
  }
  HandlePeds peds_;
  std::optional<ScopedService<PedService>> pedsGuard_;
  lua_State* L = nullptr;
};

TEST_F(RaceCommandsTest, SevenThreeFourExpectsFiveRacers) {
  // Other paths fill the slots below 7.
  for (int i = 0; i < 7 && AddPath(("pad" + std::to_string(i)).c_str(), {{0, 0, 0}}) < 6; ++i) {
  }
  const int32_t seven =
      AddPath("seven", {{0, 0, 10}, {20, 0, 11}, {40, 0, 12}, {60, 0, 11}, {80, 0, 14}});
  // The script's number is the path's index. The fixture's course already takes a slot, so the
  // loop above pads until index 6 is used and the next path gets 7.
  ASSERT_EQ(seven, 7);
  Call(ScriptCmd_RaceSetupRace, {7, 3, 4});
  // The third argument counts the AI racers alone: 4 and the player make 5.
  EXPECT_EQ(race_->Expected(), 5);
  EXPECT_EQ(race_->Laps(), 3);
  for (double h : {101, 102, 103}) Call(ScriptCmd_RaceAddRacer, {h});
  CPed fifth;
  race_->AddRacer(&fifth);
  Call(ScriptCmd_RaceStartRace);
  EXPECT_EQ(Call(ScriptCmd_RaceHasFinished), 0.0);
  for (CPed* p : {static_cast<CPed*>(&player_), &ai_[0], &ai_[1], &ai_[2]}) {
    for (int lap = 0; lap < 3; ++lap) Cross(*p);
    EXPECT_TRUE(race_->HasRacerFinished(p));
    EXPECT_EQ(Call(ScriptCmd_RaceHasFinished), 0.0) << "four of five";
  }
  for (int lap = 0; lap < 3; ++lap) Cross(fifth);
  EXPECT_EQ(Call(ScriptCmd_RaceHasFinished), 1.0);
  EXPECT_EQ(Call(ScriptCmd_RaceHasRacerFinished, {100}), 1.0);
  // The race keeps a pointer to its racers and outlives this local ped, so the ped has to leave
  // the race first.
  race_->RemoveRacer(&fifth);
}

TEST_F(RaceCommandsTest, TheFirstCrossingOfAThreeLapRaceIsLapTwo) {
  Call(ScriptCmd_RaceSetupRace, {static_cast<double>(path_), 3, 3});
  for (double h : {101, 102, 103}) Call(ScriptCmd_RaceAddRacer, {h});
  Call(ScriptCmd_RaceStartRace);
  EXPECT_EQ(Call(ScriptCmd_RaceGetRacerLapNum, {100}), 1.0);
  Cross(player_);
  EXPECT_EQ(Call(ScriptCmd_RaceGetRacerLapNum, {100}), 2.0);
  EXPECT_EQ(Call(ScriptCmd_RaceGetRacerLapNum, {-1}), -1.0);
  EXPECT_EQ(Call(ScriptCmd_RaceHasRacerFinished, {100}), 0.0);
}

TEST_F(RaceCommandsTest, APedNeverAddedIsPositionZeroAndABadHandleMinusOne) {
  Call(ScriptCmd_RaceSetupRace, {static_cast<double>(path_), 1, 2});
  Call(ScriptCmd_RaceAddRacer, {101});
  // Three answers to tell apart: 103 is a ped but no racer and gives 0, -1 names no ped and gives
  // -1, and 100 is the player, who is in the race from its setup and leads with 1.
  EXPECT_EQ(Call(ScriptCmd_RaceGetPositionInRaceOfRacer, {103}), 0.0);
  EXPECT_EQ(Call(ScriptCmd_RaceGetPositionInRaceOfRacer, {-1}), -1.0);
  EXPECT_EQ(Call(ScriptCmd_RaceGetPositionInRaceOfRacer, {100}), 1.0);
  EXPECT_EQ(Call(ScriptCmd_RaceGetRacerRaceTime, {-1}), -1.0);
  EXPECT_EQ(Call(ScriptCmd_RaceGetRacerRaceTime, {103}), 0.0) << "not started";
  EXPECT_EQ(Call(ScriptCmd_RaceGetIdOfRacerInPosition, {5}), -1.0);
  EXPECT_EQ(Call(ScriptCmd_RaceGetIdOfRacerInPosition, {0}), -1.0);
  EXPECT_EQ(Call(ScriptCmd_RaceGetDuration), 0.0);
  Call(ScriptCmd_RaceRemoveRacer, {101});
  EXPECT_FALSE(race_->IsRacer(&ai_[0]));
}

TEST_F(RaceCommandsTest, SevenStatsLeaveTheRestAtTheirDefaults) {
  Call(ScriptCmd_RaceSetupRace, {static_cast<double>(path_), 1, 1});
  Call(ScriptCmd_RaceAddRacer, {101});
  CRaceRacer& r = RecordOf(ai_[0]);
  // Filled with 9 beforehand, so a 0 or 0.5 afterwards must have been written by the command.
  r.shortcutChance = r.keptA = r.keptB = r.boostCooldown = r.boostDuration = r.boostChance = 9;
  r.skill = 9.0f;
  Call(ScriptCmd_RaceSetRacerStats, {101, 1.5, 1.1, 12, 1.4, 15, 0.6});
  EXPECT_FLOAT_EQ(r.boostFactor, 1.5f);
  EXPECT_FLOAT_EQ(r.normalFactor, 1.1f);
  EXPECT_FLOAT_EQ(r.catchUpDistance, 12.0f);
  EXPECT_FLOAT_EQ(r.catchUpFactor, 1.4f);
  EXPECT_FLOAT_EQ(r.slowDownDistance, 15.0f);
  EXPECT_FLOAT_EQ(r.slowDownFactor, 0.6f);
  EXPECT_EQ(r.shortcutChance, 0);
  EXPECT_EQ(r.keptA, 0);
  EXPECT_EQ(r.keptB, 0);
  EXPECT_EQ(r.boostCooldown, 0);
  EXPECT_EQ(r.boostDuration, 0);
  EXPECT_EQ(r.boostChance, 0);
  EXPECT_FLOAT_EQ(r.skill, 0.5f);
  // After the handle and six factors, 40 goes to shortcutChance, 3 and 4 to the boost's cooldown
  // and duration, and 55.9 to its chance, cut to 55.
  Call(ScriptCmd_RaceSetRacerStats, {101, 1, 1, 1, 1, 1, 1, 40, 1, 2, 3, 4, 55.9, 0.8});
  EXPECT_EQ(r.shortcutChance, 40);
  EXPECT_EQ(r.boostCooldown, 3);
  EXPECT_EQ(r.boostDuration, 4);
  EXPECT_EQ(r.boostChance, 55) << "truncated";
  EXPECT_FLOAT_EQ(r.skill, 0.8f);
  // A ped that is not a racer changes nothing.
  Call(ScriptCmd_RaceSetRacerStats, {103, 9, 9, 9, 9, 9, 9});
}

// A cabinet screen holds the race: the player standing on its checkpoint's line is not
// counted while it shows, and is once the screen is closed.
TEST_F(RaceCommandsTest, AShownTransitionScreenHoldsTheRace) {
  SetUpRace(1);
  race_->StartRace();
  race_->Start();
  EXPECT_EQ(Call(ScriptCmd_RaceIsTransitionDisplayed), 0.0);
  EXPECT_EQ(Call(ScriptCmd_RaceDisplayTransition, {2}), 0.0);
  EXPECT_EQ(Call(ScriptCmd_RaceIsTransitionDisplayed), 1.0);
  EXPECT_EQ(race_->Transition().kind, 2);
  player_.SetPosition(CVector(85.0f, 0.0f, 0.0f));
  // With one lap to run, standing past the last node would finish the race, but Update counts
  // nothing while the screen is shown. The second Update below finishes it from the same spot.
  race_->Update();
  EXPECT_FALSE(race_->HasRacerFinished(&player_));
  Call(ScriptCmd_RaceDestroyTransition);
  EXPECT_EQ(Call(ScriptCmd_RaceIsTransitionDisplayed), 0.0);
  EXPECT_EQ(race_->Transition().kind, -1);
  race_->Update();
  EXPECT_TRUE(race_->HasRacerFinished(&player_));
  // A screen left up goes with the race.
  Call(ScriptCmd_RaceDisplayTransition, {5, 1});
  // race_ points to a destroyed race from here on, so the checks after this go through the
  // commands alone.
  DestroyCurrentMinigame(false);
  EXPECT_EQ(Call(ScriptCmd_RaceIsTransitionDisplayed), 0.0);
  EXPECT_EQ(Call(ScriptCmd_RaceDisplayTransition, {5}), 0.0) << "no race: nothing shown";
  EXPECT_EQ(Call(ScriptCmd_RaceIsTransitionDisplayed), 0.0);
}

// The radar tracks the point a race gives for the player until the race goes.
TEST_F(RaceCommandsTest, TheRadarTracksTheRacesPlayerPointWhileTheRaceLasts) {
  HUDManager::Initialise();
  HUDRadar* radar = HUDManager::Get<HUDRadar>(kHudRadar);
  ASSERT_NE(radar, nullptr);
  player_.SetPosition(CVector(5.0f, 6.0f, 0.0f));
  Call(ScriptCmd_RaceOverridePlayerPos, {40, 50, 1});
  ASSERT_TRUE(radar->playerOverride);
  // The radar has to be updated before tracked is read, both for the new point here and for the
  // player's own position once the race is gone.
  radar->Update();
  EXPECT_FLOAT_EQ(radar->tracked.x, 40.0f);
  EXPECT_FLOAT_EQ(radar->tracked.y, 50.0f);
  DestroyCurrentMinigame(false);
  EXPECT_FALSE(radar->playerOverride);
  radar->Update();
  EXPECT_FLOAT_EQ(radar->tracked.x, 5.0f);
  Call(ScriptCmd_RaceOverridePlayerPos, {40, 50, 1});
  EXPECT_FALSE(radar->playerOverride) << "no race, no override";
  HUDManager::Shutdown();
}

TEST_F(RaceCommandsTest, WithoutARaceTheCommandsDoNothing) {
  DestroyCurrentMinigame(false);
  // No race counts as a finished one, so a script that waits for the end does not wait for ever.
  EXPECT_EQ(Call(ScriptCmd_RaceHasFinished), 1.0);
  EXPECT_EQ(Call(ScriptCmd_RaceGetRacerLapNum, {100}), -1.0);
  EXPECT_EQ(Call(ScriptCmd_RaceGetPositionInRaceOfRacer, {100}), 0.0);
  EXPECT_EQ(Call(ScriptCmd_RaceGetIdOfRacerInPosition, {1}), -1.0);
  Call(ScriptCmd_RaceSetupRace, {0, 1, 1});
  Call(ScriptCmd_RaceAddBarrier, {0, 0, 0, 1, 1, 1});
  Call(ScriptCmd_RaceStartRace);
  Call(ScriptCmd_RaceAddNodeToHighlight, {-1});
  EXPECT_EQ(GetCurrentMinigame(), nullptr);
}

}  // namespace
