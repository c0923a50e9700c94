// The penalty kick: the aim point, the targets snapped onto the goal, the
// keeper, the mark's steering and bounce, the kicks and their commands.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cmath>
#include <optional>

#include "minigames/framework/minigame_factory.h"
#include "minigames/sports/soccer_penalty.h"
#include "peds/ped.h"
#include "script/script_command_handlers.h"
#include "services/ped_service.h"
#include "tests/minigames/minigame_fixture.h"
#include "tests/support/scoped_service.h"

namespace {

// Knows the single script handle 55 and answers null for any other, so passing -1 to the ped
// command takes the keeper out of the goal.
struct KeeperPeds : PedService {
  CPed* keeper = nullptr;
  CPed* PedFromScriptHandle(int32_t handle, int32_t) override {
    return handle == 55 ? keeper : nullptr;
  }
};

class SoccerTest : public MinigameTest {
 protected:
  void SetUp() override {
    MinigameTest::SetUp();
    ASSERT_TRUE(CreateMinigameOfKind(kMinigameSoccer));
    game_ = CurrentSoccer();
    ASSERT_NE(game_, nullptr);
    // Start sets up the default goal and targets; tests that want round numbers replace the goal
    // with SquareGoal afterwards.
    game_->Start();
    peds_.keeper = &keeper_;
    pedsGuard_.emplace(&peds_);
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    pedsGuard_.reset();
    MinigameTest::TearDown();
  }
  // Clears the stack first, so a command sees exactly these arguments, and an argument left out is
  // truly absent. A command without a result gives -100, which no expected answer here uses: 0 is
  // no target and -99 the keeper.
  double Call(int (*command)(lua_State*), std::initializer_list<double> args = {}) {
    lua_settop(L, 0);
    for (double a : args) lua_pushnumber(L, a);
    const int n = command(L);
    return n == 0 ? -100.0 : lua_tonumber(L, -1);
  }
  // A square goal along +y from the origin: 4 wide, 2 high.
  void SquareGoal() {
    // The mouth lies in the plane x = 0, with its middle at (0, 2, 1).
    game_->SetGoalArea(CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 4.0f, 0.0f), 2.0f);
  }
  SoccerP* game_ = nullptr;
  CPed keeper_;
  KeeperPeds peds_;
  std::optional<ScopedService<PedService>> pedsGuard_;
  lua_State* L = nullptr;
};

TEST_F(SoccerTest, TheCentreOfTheAimIsTheMiddleOfTheMouthAtHalfHeight) {
  SquareGoal();
  CVector at;
  game_->GetImpulseTarget(&at);
  EXPECT_NEAR(at.x, 0.0f, 1e-6f);
  EXPECT_NEAR(at.y, 2.0f, 1e-6f);
  EXPECT_NEAR(at.z, 1.0f, 1e-6f);
  // u runs from corner A to corner B, and v runs downwards from the bar, so 0 and 0 give the top
  // corner at A.
  game_->u = 0.0f;
  game_->v = 0.0f;
  game_->GetImpulseTarget(&at);
  EXPECT_NEAR(at.y, 0.0f, 1e-6f) << "u 0 is corner A";
  EXPECT_NEAR(at.z, 2.0f, 1e-6f) << "v 0 is the top";
  MinigameProvider provider;
  CVector aim;
  ASSERT_TRUE(provider.MinigameAimPoint(&aim, 0));
  EXPECT_NEAR(aim.z, 2.0f, 1e-6f);
}

TEST_F(SoccerTest, StartSetsTheDefaultGoalAndSixTargetsOnItsPlane) {
  EXPECT_EQ(game_->targetCount, 6);
  EXPECT_NEAR(game_->goalWidth, 6.045f, 1e-3f);
  EXPECT_NEAR(game_->goalHeight, 2.89f, 1e-6f);
  const CVector a = game_->cornerA, b = game_->cornerB;
  // The cross product with the up vector is the normal of the goal's plane. Once it has length 1,
  // the dot product below is a target's distance from that plane in world units.
  CVector n = CrossProduct(b - a, CVector(0.0f, 0.0f, 1.0f));
  n.Normalise();
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR((game_->targets[i].position - a).Dot(n), 0.0f, 1e-4f) << i;
    EXPECT_FLOAT_EQ(game_->targets[i].width, 1.36f);
  }
}

TEST_F(SoccerTest, TargetNumbersClampToOneToTwelve) {
  SquareGoal();
  Call(ScriptCmd_SoccerPSetTargetCount, {40});
  EXPECT_EQ(game_->targetCount, 12);
  Call(ScriptCmd_SoccerPSetTargetCount, {-3});
  EXPECT_EQ(game_->targetCount, 0);
  // Number 99 is clamped to 12, which is index 11, and is stored although the count is 0. The x of
  // 5 is pulled onto the plane while y stays. The last argument is optional and reads as 0 when
  // left out.
  Call(ScriptCmd_SoccerPSetTarget, {99, 5, 1, 1, 0.5, 0.5, 7});
  EXPECT_NEAR(game_->targets[11].position.x, 0.0f, 1e-6f) << "snapped onto the goal plane";
  EXPECT_FLOAT_EQ(game_->targets[11].position.y, 1.0f);
  EXPECT_EQ(game_->targets[11].stored, 7);
  Call(ScriptCmd_SoccerPSetTarget, {-4, 0, 3, 1, 0.5, 0.5});
  EXPECT_FLOAT_EQ(game_->targets[0].position.y, 3.0f);
  EXPECT_EQ(game_->targets[0].stored, 0);
}

TEST_F(SoccerTest, TheKeeperBeatsATargetAndATargetsEdgeStillHits) {
  SquareGoal();
  Call(ScriptCmd_SoccerPSetTargetCount, {2});
  // Target 1 centred on the aim point, exactly half its width away on y.
  Call(ScriptCmd_SoccerPSetTarget, {1, 0, 2.5, 1, 1, 0.4});
  Call(ScriptCmd_SoccerPSetTarget, {2, 0, 0, 0, 1, 1});
  EXPECT_EQ(Call(ScriptCmd_SoccerPGetHitTarget), 1.0);
  Call(ScriptCmd_SoccerPSetTarget, {1, 0, 2, 1.25, 1, 0.5});  // half its height above
  EXPECT_EQ(Call(ScriptCmd_SoccerPGetHitTarget), 1.0);
  // 0.3 above the aim with a half height of 0.25 is outside. Target 2 sits at corner A and does
  // not cover the aim either.
  Call(ScriptCmd_SoccerPSetTarget, {1, 0, 2, 1.3, 1, 0.5});
  EXPECT_EQ(Call(ScriptCmd_SoccerPGetHitTarget), 0.0) << "no target";
  Call(ScriptCmd_SoccerPSetTarget, {1, 0, 2, 1, 1, 0.4});
  // Only 0.3 to the side, the keeper wins although target 1 is hit too. Unlike a target's edge,
  // the keeper's limits are exclusive: exactly 0.5 aside or 1.5 below lets the ball past.
  keeper_.SetPosition(CVector(0.0f, 2.3f, 0.0f));
  Call(ScriptCmd_SoccerPSetPed, {55});
  EXPECT_EQ(Call(ScriptCmd_SoccerPGetHitTarget), -99.0);
  keeper_.SetPosition(CVector(0.0f, 2.5f, 0.0f));
  EXPECT_EQ(Call(ScriptCmd_SoccerPGetHitTarget), 1.0) << "0.5 away: past the keeper";
  keeper_.SetPosition(CVector(0.0f, 2.0f, -0.5f));
  EXPECT_EQ(Call(ScriptCmd_SoccerPGetHitTarget), 1.0) << "1.5 below: past the keeper";
  Call(ScriptCmd_SoccerPSetPed, {-1});
  lua_settop(L, 0);
  EXPECT_EQ(ScriptCmd_SoccerPGetHitPos(L), 3);
  // The command leaves x, y and z on the stack, so -2 is the y of the aim.
  EXPECT_NEAR(lua_tonumber(L, -2), 2.0, 1e-6);
}

TEST_F(SoccerTest, TheMarkBouncesOffTheGoalsSideAndNeverStopsOnceSteered) {
  SquareGoal();
  CFrameTimer::m_timeStep = 1.0f;
  Stick(16, -1.0f);  // the input is minus the axis: right
  for (int i = 0; i < 200; ++i) game_->Update();
  // The offset is measured from the middle of the goal, so half the width of 4 bounds it on either
  // side.
  EXPECT_LE(game_->offset[0], 2.0f);
  EXPECT_GE(game_->offset[0], -2.0f);
  EXPECT_TRUE(game_->stickMoved);
  const float before = game_->velocity[0];
  // It came back off the edge at some point: run until it bounces.
  bool bounced = false;
  for (int i = 0; i < 200 && !bounced; ++i) {
    const float v = game_->velocity[0];
    game_->Update();
    // A change of sign between two updates is a bounce, since the stick is still held the same way
    // and would not turn the mark round by itself.
    bounced = (v > 0.0f) != (game_->velocity[0] > 0.0f);
  }
  EXPECT_TRUE(bounced) << before;
  Stick(16, 0.0f);
  for (int i = 0; i < 400; ++i) {
    game_->Update();
    const float speed = std::sqrt(game_->velocity[0] * game_->velocity[0] +
                                  game_->velocity[1] * game_->velocity[1]);
    // With the stick released the mark keeps drifting, never slower than 0.03 and never faster
    // than 0.1 a step.
    ASSERT_GE(speed, 0.03f - 1e-6f) << i;
    ASSERT_LE(speed, 0.1f + 1e-6f) << i;
  }
  const float speed =
      std::sqrt(game_->velocity[0] * game_->velocity[0] + game_->velocity[1] * game_->velocity[1]);
  EXPECT_NEAR(speed, 0.1f, 1e-5f) << "drifts up to 0.1 a step";
}

TEST_F(SoccerTest, AKickLocksTheAimAndEndsTheGameTwoSecondsLater) {
  SquareGoal();
  Hold({7});
  game_->Update();
  EXPECT_TRUE(game_->success);
  EXPECT_TRUE(game_->kicked);
  EXPECT_TRUE(game_->aimLocked[0]);
  EXPECT_FLOAT_EQ(game_->kicks[0].timeLeft, 2.0f);
  Release();
  const float held = game_->offset[0];
  Stick(16, -1.0f);
  game_->Update();
  EXPECT_EQ(game_->offset[0], held) << "locked";
  // 1.5 of the two seconds leave the game running; another 0.6 passes the end and makes it
  // inactive.
  game_->CountDownKicks(1.5f);
  EXPECT_TRUE(game_->active);
  game_->CountDownKicks(0.6f);
  EXPECT_FALSE(game_->active);
  // Five kicks at most count down at once.
  for (int i = 0; i < 7; ++i) game_->AddKick(0, CVector(0.0f, 0.0f, 0.0f));
  int counting = 0;
  for (const SoccerKick& k : game_->kicks) counting += k.timeLeft > 0.0f;
  EXPECT_EQ(counting, 5);
  // Aiming again undoes what the kick left behind: the game is active, the mark is free and back
  // in the middle.
  Call(ScriptCmd_SoccerPStartAiming);
  EXPECT_TRUE(game_->active);
  EXPECT_FALSE(game_->aimLocked[0]);
  EXPECT_FLOAT_EQ(game_->u, 0.5f);
  Call(ScriptCmd_SoccerPStopAiming);
  EXPECT_FALSE(game_->active);
}

TEST_F(SoccerTest, StoredValuesAndAHugeBallCountAreHarmless) {
  Call(ScriptCmd_SoccerPSetMeterSpeed, {0.03, 0.1});
  // Reading the last value of each group as well shows that every argument lands in its own place.
  EXPECT_FLOAT_EQ(game_->meterSpeeds[0], 0.03f);
  EXPECT_FLOAT_EQ(game_->meterSpeeds[1], 0.1f);
  Call(ScriptCmd_SoccerPSetHealthBarPosition, {1, 2, 3, 4});
  EXPECT_FLOAT_EQ(game_->healthBarPosition[3], 4.0f);
  Call(ScriptCmd_SoccerPSetPedsHealthBar, {5, 6});
  EXPECT_FLOAT_EQ(game_->pedsHealthBar[1], 6.0f);
  // The count still fits a 32-bit integer but is far too large to loop over. Rendering has to come
  // back with a single mark drawn.
  Call(ScriptCmd_SoccerPSetBallsToKick, {2e9});
  game_->hudEnabled = 1;
  game_->Render();
  EXPECT_EQ(game_->marksDrawn, 1);
  Call(ScriptCmd_SoccerPSetProjectile, {40});
  Call(ScriptCmd_SoccerPSetProjectile, {0});
  EXPECT_EQ(game_->Ball(), nullptr);
}

}  // namespace
