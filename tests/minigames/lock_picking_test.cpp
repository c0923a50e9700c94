// Lock picking: the dial's numbers, the spin in, the stick's smoothing, the
// three numbers of the combination each in its direction (reached or jumped
// over, the second after a full turn), the wrong-way reset, the opening, the
// quit, and what the game borrows from the camera and the key map.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cmath>
#include <vector>

#include "app/core/controller_settings.h"
#include "camera/camera_manager.h"
#include "minigames/fairground/lock_picking.h"
#include "minigames/framework/minigame_factory.h"
#include "script/script_command_handlers.h"
#include "tests/minigames/minigame_fixture.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kNumber = 2.0f * kPi / 40.0f;

class LockTest : public MinigameLuaTest {
 protected:
  void SetUp() override {
    MinigameLuaTest::SetUp();
    TheCamera.stickScheme = 1;
    ASSERT_TRUE(CreateMinigameOfKind(kMinigameLock));
    StartCurrentMinigame();
    game_ = CurrentLock();
    ASSERT_NE(game_, nullptr);
    Stick(18, 0.0f);
    Stick(19, 0.0f);
  }
  void TearDown() override {
    Stick(18, 0.0f);
    Stick(19, 0.0f);
    MinigameLuaTest::TearDown();
  }
  // Spun in and ready, the dial in the middle of `number`, which was last seen.
  void ReadyAt(int32_t number, int32_t stage) {
    game_->spinSpeed = 0.0f;
    game_->lockScale = 0.5f;
    game_->dialAngle = std::remainder((float(number) + 0.5f) * kNumber, 2.0f * kPi);
    game_->stage = stage;
    game_->turnedSinceNumber = 0.0f;
    g_lastDialNumber = number;
  }
  // One frame of the right stick pushed out and turned on by `omega` radians.
  void Turn(float omega) {
    phi_ += omega;
    Stick(18, std::sin(phi_));
    Stick(19, std::cos(phi_));
    game_->Update();
  }
  int32_t Number() const { return MGLock::DialNumber(game_->dialAngle); }
  MGLock* game_ = nullptr;
  float phi_ = 0.0f;
};

TEST(LockDial, FortyNumbersRoundTheDial) {
  EXPECT_EQ(MGLock::DialNumber(0.0f), 0);
  EXPECT_EQ(MGLock::DialNumber(kNumber * 1.5f), 1);
  EXPECT_EQ(MGLock::DialNumber(-0.001f), 39);
  EXPECT_EQ(MGLock::DialNumber(kPi), 20);
  EXPECT_EQ(MGLock::DialNumber(-kPi + 0.001f), 20);
  EXPECT_EQ(MGLock::DialNumber(std::nanf("")), 0);
}

TEST_F(LockTest, TheDialSpinsInAndTheLockGrowsBeforeControl) {
  EXPECT_EQ(game_->category, kMinigameOther);
  EXPECT_EQ(game_->combination[0], 16);
  EXPECT_EQ(game_->combination[2], 36);
  EXPECT_FLOAT_EQ(game_->armOffset, -96.0f);
  EXPECT_EQ(TheCamera.stickScheme, 0) << "the right stick is the lock's";
  EXPECT_EQ(CControllerSettings::GetActiveButtonMap(false)[0], 203);
  int frames = 0;
  while (game_->spinSpeed != 0.0f && frames < 500) {
    game_->Update();
    ++frames;
    ASSERT_LE(game_->lockScale, 0.5f);
  }
  EXPECT_GT(frames, 50);
  EXPECT_LT(frames, 100);
  EXPECT_FLOAT_EQ(game_->lockScale, 0.5f);
  EXPECT_EQ(game_->stage, 0);
}

TEST_F(LockTest, TheStickSmoothingFollowsAnEvenTurn) {
  for (float& s : game_->angleSamples) s = 1.0f;
  EXPECT_NEAR(game_->SmoothStickAngle(1.0f), 1.0f, 1e-6f);
  // Across the wrap at pi the samples are taken the short way round.
  for (int i = 0; i < 8; ++i) game_->angleSamples[i] = 3.0f + 0.05f * float(i);
  game_->sampleIndex = 0;
  for (int i = 0; i < 8; ++i)
    game_->SmoothStickAngle(std::remainder(3.0f + 0.05f * float(i + 8), 2.0f * kPi));
  const float got = game_->SmoothStickAngle(std::remainder(3.8f, 2.0f * kPi));
  EXPECT_NEAR(std::remainder(got - 3.6f, 2.0f * kPi), 0.0f, 0.05f);
}

TEST_F(LockTest, TheFirstNumberCountsOnReachingItTurningDown) {
  ReadyAt(18, 0);
  int frames = 0;
  while (game_->stage == 0 && frames++ < 200) Turn(-0.05f);
  EXPECT_EQ(game_->stage, 1);
  EXPECT_EQ(Number(), 16);
}

TEST_F(LockTest, TheFirstNumberCountsWhenJumpedOver) {
  ReadyAt(15, 0);
  g_lastDialNumber = 17;
  Turn(0.0f);  // the stick pushed out and held: the dial stays, the jump is seen
  EXPECT_EQ(Number(), 15);
  EXPECT_EQ(game_->stage, 1);
}

TEST_F(LockTest, JumpingOverTheFirstNumberTurningUpDoesNotCount) {
  ReadyAt(17, 0);
  g_lastDialNumber = 15;
  Turn(0.0f);
  EXPECT_EQ(game_->stage, 0);
}

TEST_F(LockTest, TheSecondNumberNeedsAFullTurnFirst) {
  ReadyAt(28, 1);
  bool reachedEarly = false;
  int frames = 0;
  while (game_->stage == 1 && frames++ < 400) {
    Turn(0.05f);
    if (Number() == 30 && game_->turnedSinceNumber > -2.0f * kPi) reachedEarly = true;
  }
  EXPECT_TRUE(reachedEarly) << "30 was passed on the way, before the full turn";
  EXPECT_EQ(game_->stage, 2);
  EXPECT_EQ(Number(), 30);
  EXPECT_GT(frames, 2.0f * kPi / 0.05f);
}

TEST_F(LockTest, MoreThanHalfATurnTheWrongWaySendsItBackToTheFirstNumber) {
  ReadyAt(5, 1);
  for (int f = 0; f < 40; ++f) Turn(-0.1f);
  EXPECT_EQ(game_->stage, 0);
  ReadyAt(5, 2);
  for (int f = 0; f < 40 && game_->stage == 2; ++f) Turn(0.1f);
  EXPECT_EQ(game_->stage, 0);
}

TEST_F(LockTest, ReleasedTheStickStopsTheDialAndNumbersDoNotCount) {
  ReadyAt(20, 0);
  for (int f = 0; f < 5; ++f) Turn(-0.1f);
  Stick(18, 0.5f);
  Stick(19, 0.5f);  // below 0.9 deflection
  const float at = game_->dialAngle;
  game_->Update();
  EXPECT_EQ(game_->turning, 0);
  EXPECT_FLOAT_EQ(game_->dialAngle, at);
  ReadyAt(16, 0);
  game_->Update();
  EXPECT_EQ(game_->stage, 0) << "on the number, not turning";
}

TEST_F(LockTest, TheDefaultCombinationOpensTheLockAndTheGameEnds) {
  while (game_->spinSpeed != 0.0f) game_->Update();
  int frames = 0;
  while (game_->openTime == 0.0f && frames++ < 2000) Turn(game_->stage == 1 ? 0.3f : -0.3f);
  ASSERT_EQ(game_->stage, 3);
  EXPECT_EQ(game_->success, 1);
  EXPECT_FLOAT_EQ(game_->openTime, 0.5f);
  // The quit button does nothing while it opens.
  Hold({9});
  game_->Update();
  Release();
  EXPECT_EQ(game_->active, 1);
  for (int f = 0; f < 22; ++f) game_->Update();
  EXPECT_EQ(game_->active, 1);
  EXPECT_LT(game_->lockScale, 0.5f) << "shrinking away";
  for (int f = 0; f < 4; ++f) game_->Update();
  EXPECT_EQ(game_->active, 0) << "half a second";
  EXPECT_EQ(game_->success, 1);
  EXPECT_EQ(TheCamera.stickScheme, 1) << "given back";
  EXPECT_EQ(CControllerSettings::GetActiveButtonMap(false)[0], kDefaultKeyMap[0]);
}

TEST_F(LockTest, QuitEndsWithoutSuccess) {
  ReadyAt(10, 1);
  Hold({9});
  game_->Update();
  EXPECT_EQ(game_->active, 0);
  EXPECT_EQ(game_->success, 0);
}

TEST_F(LockTest, SetComboOnlyOnALock) {
  lua_settop(L, 0);
  for (double v : {1.0, 42.0, -1.0}) lua_pushnumber(L, v);
  ScriptCmd_MGLockSetCombo(L);
  EXPECT_EQ(game_->combination[0], 1);
  EXPECT_EQ(game_->combination[1], 2) << "brought onto the dial";
  EXPECT_EQ(game_->combination[2], 39);
  DestroyCurrentMinigame(false);
  ASSERT_TRUE(CreateMinigameOfKind(kMinigameDarts));
  ScriptCmd_MGLockSetCombo(L);  // nothing to set, nothing done
  EXPECT_EQ(TheCamera.stickScheme, 1) << "the lock gave the camera back as it went";
}

}  // namespace
