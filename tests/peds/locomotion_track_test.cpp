#include "acttree/controller/locomotion_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "tests/support/scoped_service.h"

namespace {
using Img = LocomotionTrackImage;
constexpr float kPi = 3.14159265358979f;

struct TurnCase {
  const char* name;
  CVector forward;
  CVector target;
  float dt;
  float rate;
  float expected;
};

class TurnTowardsHeadingTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnTowardsHeadingTest, TurnsByAtMostTheRate) {
  const TurnCase& c = GetParam();
  float w = 0.0f;
  EXPECT_NEAR(TurnTowardsHeading(c.forward, c.target, c.dt, c.rate, kPi, w), c.expected, 1e-4f);
}

// Forward (0,1) is heading 0; (-1,0) is heading pi/2 (forward = (-sin h, cos h)).
INSTANTIATE_TEST_SUITE_P(
    Cases, TurnTowardsHeadingTest,
    ::testing::Values(TurnCase{"ZeroTargetKeepsHeading", {0, 1, 0}, {0, 0, 0}, 0.1f, 1.0f, 0.0f},
                      TurnCase{"LeftTurnBoundedByRate", {0, 1, 0}, {-1, 0, 0}, 0.1f, 1.0f, 0.1f},
                      TurnCase{"RightTurnBoundedByRate", {0, 1, 0}, {1, 0, 0}, 0.1f, 1.0f, -0.1f},
                      TurnCase{"SmallAngleReachedExactly",
                               {0, 1, 0},
                               {-std::sin(0.05f), std::cos(0.05f), 0},
                               0.1f,
                               1.0f,
                               0.05f},
                      TurnCase{
                          "BehindTurnsByTheDefaultSide", {0, 1, 0}, {0, -1, 0}, 0.1f, 1.0f, 0.1f}),
    [](const ::testing::TestParamInfo<TurnCase>& i) { return std::string(i.param.name); });

class LocomotionTrackTest : public ::testing::Test {
 protected:
  ScopedProvider<PedService, PedProvider> peds_;
  CPed ped;
  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
  float DesiredSpeed() { return ped.actionTree.footsteps.desiredSpeed; }
};

TEST_F(LocomotionTrackTest, DefaultsLeaveTheSpeedMappingOffAndKeepTheNodeAlive) {
  LocomotionTrack t;
  EXPECT_TRUE(t.KeepAlive());
  EXPECT_FLOAT_EQ(t.Image().Get<float>(offsetof(Img, maxTurnRate)), 2.0f * kPi);
  EXPECT_FLOAT_EQ(t.Image().Get<float>(offsetof(Img, frictionScale)), 0.9f);
  ASSERT_TRUE(t.Start(Context()));
  ped.requests.IntentionSpeed = 1.0f;
  ped.requests.IntentionDirection[1] = 1.0f;
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_FLOAT_EQ(DesiredSpeed(), -1.0f);
}

TEST_F(LocomotionTrackTest, SpeedInputMapsBetweenTheBounds) {
  LocomotionTrack t;
  ObjectImage& i = t.Image();
  i.Set<float>(offsetof(Img, speedHigh), 4.0f);
  i.Set<float>(offsetof(Img, speedLow), 1.0f);
  i.Set<float>(offsetof(Img, inputLow), 0.2f);
  i.Set<float>(offsetof(Img, inputHigh), 0.8f);
  ASSERT_TRUE(t.Start(Context()));
  const std::pair<float, float> cases[] = {
      {0.0f, 1.0f}, {0.2f, 1.0f}, {0.5f, 2.5f}, {0.8f, 4.0f}, {2.0f, 4.0f}};
  for (const auto& [input, speed] : cases) {
    ped.requests.IntentionSpeed = input;
    t.Update(0.02f);
    EXPECT_NEAR(DesiredSpeed(), speed, 1e-5f) << "input " << input;
  }
}

TEST_F(LocomotionTrackTest, SteersThePedTowardsItsIntention) {
  LocomotionTrack t;
  ASSERT_TRUE(t.Start(Context()));
  ped.SetHeading(0.0f);
  ped.requests.IntentionDirection[0] = -1.0f;  // heading pi/2
  t.Update(0.1f);
  EXPECT_NEAR(ped.GetHeading(), 2.0f * kPi * 0.1f, 1e-4f);
  EXPECT_NEAR(ped.actionTree.footsteps.desiredDirection[0], -1.0f, 1e-6f);
  for (int n = 0; n < 10; ++n) t.Update(0.1f);
  EXPECT_NEAR(ped.GetHeading(), kPi / 2.0f, 1e-4f);
}

TEST_F(LocomotionTrackTest, IdleModeWithBackwardsSetNeitherSteersNorRequests) {
  LocomotionTrack t;
  t.Image().Set<uint8_t>(offsetof(Img, backwards), 1);
  t.Image().Set<float>(offsetof(Img, speedHigh), 4.0f);
  t.Image().Set<float>(offsetof(Img, speedLow), 1.0f);
  t.Image().Set<float>(offsetof(Img, inputLow), 0.0f);
  t.Image().Set<float>(offsetof(Img, inputHigh), 1.0f);
  ASSERT_TRUE(t.Start(Context()));
  ped.SetHeading(0.0f);
  ped.requests.IntentionDirection[0] = -1.0f;
  ped.requests.IntentionSpeed = 1.0f;
  EXPECT_TRUE(t.Update(0.1f));
  EXPECT_NEAR(ped.GetHeading(), 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(DesiredSpeed(), -1.0f);
}

TEST_F(LocomotionTrackTest, BoardModeHoldsTheLocomotionFlagsUntilEnd) {
  LocomotionTrack t;
  t.Image().Set<uint8_t>(offsetof(Img, mode), 1);
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_EQ(ped.GetPedFlag(kPedFlagLocomotionFree), 0);
  EXPECT_EQ(ped.GetPedFlag(kPedFlagBoardPhysics), 1);
  EXPECT_EQ(ped.GetPedFlag(LocomotionTrack::kBoardRootMotionFlag), 0);
  t.End();
  EXPECT_EQ(ped.GetPedFlag(kPedFlagLocomotionFree), 1);
  EXPECT_EQ(ped.GetPedFlag(kPedFlagBoardPhysics), 0);
}

}  // namespace
