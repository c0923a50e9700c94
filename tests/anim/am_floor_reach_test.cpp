#include "anim/am_floor_reach.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "anim/am_manager.h"
#include "anim/am_motion_controller.h"
#include "anim/am_ped_motion.h"
#include "tests/anim/ped_motion_fixture.h"

namespace {

struct FactorCase {
  const char* name;
  CVector normal;
  CVector forward;
  CVector moveSpeed;
  float want;  // for weight 0.5
};
void PrintTo(const FactorCase& c, std::ostream* os) { *os << c.name; }

class FloorFactor : public testing::TestWithParam<FactorCase> {};

TEST_P(FloorFactor, FollowsTheSlopeAndTheMotion) {
  const FactorCase& c = GetParam();
  CVector n = c.normal;
  n.Normalise();
  EXPECT_NEAR(FloorBlendFactor(n, c.forward, c.moveSpeed, 0.5f), c.want, 1e-4f);
}

const float kSide07 = std::sqrt(1.0f - 0.49f);

INSTANTIATE_TEST_SUITE_P(
    Slopes, FloorFactor,
    testing::Values(
        FactorCase{"Flat", {0, 0, 1}, {0, 1, 0}, {}, 0.45f},
        FactorCase{"Gentle09", {0, std::sqrt(0.19f), 0.9f}, {1, 0, 0}, {}, 0.45f},
        // Standing on a 0.7 slope, facing along its contour: 0.7 x 1.25.
        FactorCase{"Steep07AlongContour", {0, kSide07, 0.7f}, {1, 0, 0}, {}, 0.875f * 0.45f},
        FactorCase{"Steep07FacingUphill", {0, -kSide07, 0.7f}, {0, 1, 0}, {}, 0.45f},
        FactorCase{"Steep07Walking", {0, kSide07, 0.7f}, {1, 0, 0}, {0.2f, 0, 0}, 0.45f},
        FactorCase{"Wall", {0, 1, 0}, {1, 0, 0}, {}, 0.0f}),
    [](const testing::TestParamInfo<FactorCase>& info) { return std::string(info.param.name); });

// The ped faces +y with its right along +x, its floor driver made.
struct DriverFixture : PedMotionFixture {
  FloorMotionDriver* floor = nullptr;
  void SetUp() override {
    PedMotionFixture::SetUp();
    floor = new FloorMotionDriver(&ped);
    ASSERT_NE(floor, nullptr);
    floor->AddRef();
    ped.floorDriver = floor;
  }
  void TearDown() override {
    delete c;
    c = nullptr;
    if (floor) floor->Release();
    AM_Manager::ReleaseRenObj(&r, false);
    ResetAnimationState();
  }
};

TEST_F(DriverFixture, TheFloorDriverComesAndGoesWithTheFlag) {
  ped.floor = true;
  ProcessPedMotionDrivers(&ped);
  EXPECT_EQ(floor->GetState(), kBlendOn);
  EXPECT_TRUE(GroupHoldsDriver(c->groupA));
  ped.floor = false;
  ProcessPedMotionDrivers(&ped);
  EXPECT_EQ(floor->GetState(), kBlendingOut);
  EXPECT_FLOAT_EQ(floor->GetBlendOutTime(), 0.25f);
  ped.floor = true;
  ProcessPedMotionDrivers(&ped);
  ped.floor = false;
  ped.floorSnap = true;  // the tilt is dropped at once
  ProcessPedMotionDrivers(&ped);
  EXPECT_EQ(floor->GetState(), kBlendOff);
}

CVector UpOf(const IBlendDriver& d) {
  NiTransform t;
  d.GetMatrix(t);
  const NiPoint3 u = t.m_Rotate.GetColumn(2);
  return CVector(u.x, u.y, u.z);
}

TEST_F(DriverFixture, OnFlatGroundWithNoProbesThePedStaysUpright) {
  floor->Initialise();
  ped.locomotionContact = true;
  ped.groundEntity = reinterpret_cast<CEntity*>(&ped);  // any ground
  floor->Update(0.02f);
  const CVector up = UpOf(*floor);
  EXPECT_NEAR(up.z, 1.0f, 1e-5f);
  ped.probes[0].hit = true;  // a flat probe changes nothing either
  floor->Update(0.02f);
  EXPECT_NEAR(UpOf(*floor).z, 1.0f, 1e-5f);
}

TEST_F(DriverFixture, OnASlopeTheRootTiltsByTheBlendFactor) {
  floor->Initialise();  // weight 1
  const CVector slope(0.0f, std::sqrt(0.19f), 0.9f);
  ped.groundNormal = slope;
  // Snapped: the ground normal unblended.
  ped.floorSnap = true;
  floor->Update(0.02f);
  CVector up = UpOf(*floor);
  EXPECT_NEAR(up.y, slope.y, 1e-4f);
  EXPECT_NEAR(up.z, slope.z, 1e-4f);
  // Walking on it: the normal is smoothed with last frame's up, and 0.9 of
  // the way from upright to that tilt is taken.
  ped.floorSnap = false;
  ped.locomotionContact = true;
  floor->Update(0.02f);
  CVector half = slope + up;
  half.Normalise();
  const float want = 0.9f * std::acos(half.z);
  up = UpOf(*floor);
  EXPECT_NEAR(std::acos(up.z), want, 2e-3f);
  EXPECT_GT(up.y, 0.0f);
}

TEST_F(DriverFixture, AZeroWeightFollowsThePed) {
  floor->SetState(kBlendOff);
  ped.groundNormal = CVector(0.0f, 0.6f, 0.8f);
  floor->Update(0.02f);
  EXPECT_NEAR(UpOf(*floor).z, 1.0f, 1e-5f);
}

// Two peds with a two-bone arm each (upper arm 0.5, forearm 0.5 along -z
// from the shoulder at joint 1); the partner's shoulder `apart` along +x.
struct ReachFixture : testing::Test {
  AM_IKChainRecord chain{};
  AM_PoseHierarchy poses[2];
  AM_RenObj instances[2];
  AM_IKEffector effectors[2][2];
  AM_PedMotion peds[2];
  ReachDriver* drivers[2][2] = {};
  void SetUp() override {
    chain.upperJoint = 1;
    chain.middleJoint = 2;
    for (int p = 0; p < 2; ++p) {
      poses[p].jointCount = 4;
      instances[p].poseHierarchy = &poses[p];
      peds[p].instance = &instances[p];
      for (int e = 0; e < 2; ++e) {
        effectors[p][e].chain = &chain;
        peds[p].effectors[e] = &effectors[p][e];
        drivers[p][e] = new ReachDriver(&peds[p], e);
        ASSERT_NE(drivers[p][e], nullptr);
        drivers[p][e]->AddRef();
        peds[p].reach[e] = drivers[p][e];
      }
      peds[p].reaching = true;
      peds[p].side = true;
    }
    peds[0].partner = &peds[1];
  }
  void TearDown() override {
    for (auto& pd : drivers)
      for (ReachDriver* d : pd) d->Release();
    for (AM_RenObj& r : instances) r.poseHierarchy = nullptr;
  }
  // The partner's hands are placed and ready.
  void Place(float apart) {
    drivers[1][0]->SetReady(true);
    drivers[1][1]->SetReady(true);
    for (int p = 0; p < 2; ++p) {
      const float x = p == 0 ? 0.0f : apart;
      poses[p].joints[1].m_Translate = NiPoint3(x, 0, 0);
      poses[p].joints[2].m_Translate = NiPoint3(x, 0, -0.5f);
      poses[p].joints[3].m_Translate = NiPoint3(x, 0, -1.0f);
    }
  }
};

TEST_F(ReachFixture, EqualArmsMeetAtSixtyDegrees) {
  Place(1.15f);  // L + 0.15 with L = 1
  ReachDriver* d = drivers[0][0];
  d->Update(0.02f);
  EXPECT_EQ(d->GetState(), kBlendingIn);
  EXPECT_TRUE(d->IsReady());
  const CVector a(0.0f, 1.0f, 0.0f);                  // across the shoulder line
  const CVector hand = d->GetPosition() - a * 0.02f;  // side set: +0.02 along A
  EXPECT_NEAR(hand.Magnitude(), 1.0f, 1e-4f);
  EXPECT_NEAR(hand.x, 0.5f, 1e-4f);  // cos 60 along the shoulder line
  EXPECT_NEAR(hand.y, 0.0f, 1e-4f);
  // Side clear: the partner on the other side, the hand moved -0.02 along
  // A, which now points along -y.
  peds[0].side = false;
  Place(-1.15f);
  d->Update(0.02f);
  EXPECT_EQ(d->GetState(), kBlendingIn);
  EXPECT_NEAR(d->GetPosition().x, -0.5f, 1e-4f);
  EXPECT_NEAR(d->GetPosition().y, 0.02f, 1e-4f);
}

// Held hands first, so that letting go has a weight to fade.
void HoldHands(ReachDriver* d) {
  for (int i = 0; i < 5; ++i) d->Update(0.02f);
  ASSERT_GT(d->GetWeight(), 0.0f);
}

TEST_F(ReachFixture, ShouldersOutOfReachLetGo) {
  Place(1.15f);
  ReachDriver* d = drivers[0][0];
  HoldHands(d);
  Place(2.3f);  // L_own + L_other + 0.3
  d->Update(0.02f);
  EXPECT_EQ(d->GetState(), kBlendingOut);
  EXPECT_FLOAT_EQ(d->GetBlendOutTime(), 0.4f);
  EXPECT_NEAR(d->GetPosition().x, 2.3f, 1e-5f);  // aimed at the other shoulder
}

TEST_F(ReachFixture, AShoulderLineOutsideTheConeLetsGo) {
  Place(1.15f);
  ReachDriver* d = drivers[0][0];
  HoldHands(d);
  Place(-1.15f);  // the partner stands on the wrong side
  d->Update(0.02f);
  EXPECT_EQ(d->GetState(), kBlendingOut);
}

TEST_F(ReachFixture, APartnerStillPlacingItsHandMakesTheReachWait) {
  Place(1.15f);
  drivers[1][1]->SetReady(false);  // active (blending in) and not ready
  ReachDriver* d = drivers[0][0];
  d->SetReady(false);
  d->Update(0.02f);
  EXPECT_FALSE(d->IsReady());
  EXPECT_EQ(d->GetWeight(), 0.0f);
  EXPECT_EQ(d->BlendTimer(), 0.0f);
  drivers[1][1]->SetReady(true);
  d->Update(0.02f);
  EXPECT_TRUE(d->IsReady());
}

}  // namespace
