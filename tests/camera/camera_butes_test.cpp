// The cameras read the player's set and their shot sets through the sets'
// layouts: the data's values where the trees hold a set, the layout's
// defaults where they do not.
#include <gtest/gtest.h>

#include "acttree/nodes/butes_tree.h"
#include "camera/camera_butes.h"
#include "camera/follow_camera_fight.h"
#include "tests/camera/camera_fixture.h"

namespace {

class CameraButesTest : public CameraTest {
 protected:
  void TearDown() override {
    SetDefaultButes(ButesType::PlayerButes, nullptr);
    CameraTest::TearDown();
  }
  // A player set of the demo's kind with its layout's defaults.
  butes::PlayerButes player_;
};

// The player's defaults are found by offset once: every offset, laid out or
// not, reads as the layout's own search.
TEST_F(CameraButesTest, ThePlayersDefaultsReadAsTheLayoutsSearch) {
  ASSERT_EQ(CameraPlayerButes(), nullptr);
  int laidOut = 0;
  for (uint32_t offset = 0; offset < 700; ++offset) {
    const double plain = LayoutDefault("PlayerButes", offset);
    laidOut += plain != 0.0;
    EXPECT_EQ(PlayerButesF32(offset), static_cast<float>(plain)) << offset;
    EXPECT_EQ(PlayerButesI32(offset), static_cast<int32_t>(plain)) << offset;
  }
  EXPECT_GT(laidOut, 10);
}

TEST_F(CameraButesTest, WithoutDataTheLayoutsDefaultsStand) {
  EXPECT_EQ(CameraPlayerButes(), nullptr);
  EXPECT_FLOAT_EQ(TheCamera.GetDefaultFOV(), 85.0f);
  EXPECT_FLOAT_EQ(TheCamera.fieldOfView, 85.0f);
  EXPECT_FLOAT_EQ(TheCamera.stickSpeedX, 5.0f);
  EXPECT_FLOAT_EQ(TheCamera.stickSpeedY, 0.1f);
  EXPECT_FLOAT_EQ(TheCamera.GetAspectFactor(), 0.75f);
  EXPECT_EQ(PlayerButesI32(kPlayerButesOpponentHold), 175);
  FollowCam3Butes shot;
  EXPECT_FALSE(FollowCam3Butes::Find("Regular", &shot));
  // The camera's own record starts from the same layout.
  EXPECT_FLOAT_EQ(shot.F(68), 3.9f);
  EXPECT_EQ(shot.B(189), 1);
  EXPECT_FLOAT_EQ(FightCamButes().F(180), 4.0f);
}

TEST_F(CameraButesTest, ThePlayersSetGivesTheFieldOfViewSticksAndAspect) {
  player_.Image().Set<int32_t>(kPlayerButesFieldOfView, 60);
  player_.Image().Set<float>(kPlayerButesStickSpeedX, 2.0f);
  player_.Image().Set<float>(kPlayerButesStickSpeedY, 0.5f);
  player_.Image().Set<float>(kPlayerButesAspect43, 4.0f);
  player_.Image().Set<float>(kPlayerButesAspect43 + 4, 2.0f);
  player_.Image().Set<int32_t>(kPlayerButesOpponentHold, 500);
  SetDefaultButes(ButesType::PlayerButes, &player_);
  TheCamera.Reset();
  EXPECT_FLOAT_EQ(TheCamera.fieldOfView, 60.0f);
  EXPECT_FLOAT_EQ(TheCamera.stickSpeedX, 2.0f);
  EXPECT_FLOAT_EQ(TheCamera.stickSpeedY, 0.5f);
  EXPECT_FLOAT_EQ(TheCamera.GetAspectFactor(), 0.5f);
  // The fight framing reads its hold time once.
  FollowCameraFight fight;
  fight.UpdateOpponentState();
  EXPECT_EQ(fight.opponentHoldMs, 500);
  player_.Image().Set<int32_t>(kPlayerButesOpponentHold, 900);
  fight.UpdateOpponentState();
  EXPECT_EQ(fight.opponentHoldMs, 500);
}

TEST_F(CameraButesTest, AZeroAspectPairFallsBackToFourByThree) {
  player_.Image().Set<float>(kPlayerButesAspect43, 0.0f);
  SetDefaultButes(ButesType::PlayerButes, &player_);
  EXPECT_FLOAT_EQ(TheCamera.GetAspectFactor(), 0.75f);
}

}  // namespace
