#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "acttree/nodes/butes_tree.h"
#include "anim/am_renobj.h"
#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/ped_service.h"
#include "services/service_types.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"

namespace {

constexpr float kDeg = kPi / 180.0f;

class Camera : public CameraService {
 public:
  bool Position(CVector& out) override {
    out = at;
    return true;
  }
  CVector at{0.0f, -5.0f, 1.0f};
};

// A point at `degrees` to the left of +y, `range` out and level with the ped.
CVector PointAt(float degrees, float range) {
  return CVector(-std::sin(degrees * kDeg) * range, std::cos(degrees * kDeg) * range, 0.0f);
}

float HeadingOfAxis(const NiTransform& t) {
  const NiPoint3 y = t.m_Rotate.GetColumn(1);
  return std::atan2(-y.x, y.y) / kDeg;
}

class SpineControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    ResetButesTree();
    savedStep_ = CFrameTimer::m_timeStep;
    CFrameTimer::m_timeStep = 1.0f;
    ped_ = new CPed(-1, kPedCreatedAmbient);
    ped_->SetPositionXYZ(0.0f, 0.0f, 0.0f);
    ped_->SetHeading(0.0f);
    ped_->lookAt.Bind(*ped_);
  }
  void TearDown() override {
    delete ped_;
    CFrameTimer::m_timeStep = savedStep_;
    CPools::ShutDown();
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) ped_->lookAt.Update(*ped_);
  }
  ScopedService<AIService> noAi_;
  ScopedService<PedService> noPeds_;
  Camera camera_;
  ScopedService<CameraService> cameraScope_{&camera_};
  CPed* ped_ = nullptr;
  float savedStep_ = 1.0f;
};

// The head turns to a point under the acceleration limit, not at once; when
// the last track lets go it comes back the same way.
TEST_F(SpineControlTest, TheHeadTurnsToAPointAndBackWithLimitedAcceleration) {
  SpineControl& s = ped_->lookAt;
  s.lookEnableCount = 1;
  s.SetPoint(PointAt(60.0f, 5.0f));
  Run(1);
  EXPECT_GT(s.lookYaw, 0.0f);
  EXPECT_LT(s.lookYaw, 1.0f) << "one frame at 500 deg/s^2 moves a tenth of a degree";
  Run(200);
  EXPECT_NEAR(s.lookYaw, 60.0f, 0.01f);
  EXPECT_NEAR(s.lookPitch, 0.0f, 0.01f);

  s.lookEnableCount = 0;
  Run(1);
  EXPECT_GT(s.lookYaw, 59.0f) << "not back at once";
  Run(200);
  EXPECT_NEAR(s.lookYaw, 0.0f, 0.01f);

  // The zero vector lets the point go.
  s.SetPoint(CVector());
  s.lookEnableCount = 1;
  Run(50);
  EXPECT_FLOAT_EQ(s.lookYaw, 0.0f);
}

// A target straight behind, past the yaw limits, leaves the head at the limit.
TEST_F(SpineControlTest, ATargetBehindTurnsTheHeadToTheLimit) {
  CPed* other = new CPed(-1, kPedCreatedAmbient);
  other->SetPositionXYZ(0.01f, -6.0f, 0.0f);
  SpineControl& s = ped_->lookAt;
  s.lookEnableCount = 1;
  PedProvider peds;
  peds.SetLookAtTarget(ped_, other);
  EXPECT_TRUE(s.lookFlags & SpineControl::kExplicitTarget);
  EXPECT_EQ(peds.TargetOfKind(ped_, 12), other);
  Run(300);
  EXPECT_NEAR(s.lookYaw, -120.0f, 0.01f);

  // A dead target is let go.
  other->isDead = 1;
  Run(1);
  EXPECT_EQ(s.lookTarget.Get(), nullptr);
  peds.SetLookAtTarget(ped_, nullptr);
  EXPECT_FALSE(s.lookFlags & SpineControl::kExplicitTarget);
  delete other;
}

// Full weight to the near distance, half way at half, nothing past the far one.
TEST_F(SpineControlTest, TheCameraFadesTheLookOutWithDistance) {
  const SpineControl::Globals g = ped_->lookAt.ReadGlobals();
  struct Case {
    float distance, weight;
  } cases[] = {{0.0f, 1.0f}, {30.0f, 1.0f}, {35.0f, 0.5f}, {40.0f, 0.0f}, {41.0f, 0.0f}};
  for (const Case& c : cases)
    EXPECT_NEAR(SpineControl::CameraFade(g, c.distance), c.weight, 1e-6f) << c.distance;

  camera_.at = CVector(0.0f, -41.0f, 0.0f);
  SpineControl& s = ped_->lookAt;
  s.lookEnableCount = 1;
  s.SetPoint(PointAt(60.0f, 5.0f));
  Run(100);
  EXPECT_FLOAT_EQ(s.lookYaw, 0.0f);
}

// Weights at or below 0.00001 are skipped; each used joint takes its weight
// over the sum of its own and the later joints'.
TEST_F(SpineControlTest, ChainSharesSkipJointsWithoutWeight) {
  float shares[SpineControl::kChainLength];
  SpineControl::ChainShares({0.0f, 0.00001f, 0.2f, 0.3f, 0.5f}, shares);
  EXPECT_FLOAT_EQ(shares[0], 0.0f);
  EXPECT_FLOAT_EQ(shares[1], 0.0f);
  EXPECT_FLOAT_EQ(shares[2], 0.2f);
  EXPECT_FLOAT_EQ(shares[3], 0.3f / 0.8f);
  EXPECT_FLOAT_EQ(shares[4], 1.0f);
}

// The chain turns the head by the whole yaw within the joints' limits; what
// the limits refuse is taken off the look; the arms turn back on request.
TEST_F(SpineControlTest, ThePosedChainCarriesTheYawToTheHead) {
  auto pose = std::make_unique<AM_PoseHierarchy>();
  pose->jointCount = 35;
  for (int32_t j = 0; j < 35; ++j) pose->records[j].parent = j - 1;
  for (int32_t j = 10; j <= 14; ++j)
    pose->joints[j].m_Translate = NiPoint3(0.0f, 0.0f, 1.0f + 0.1f * (j - 10));
  // The shoulders hang from the third chain joint, beside it.
  pose->records[19].parent = 12;
  pose->joints[19].m_Translate = NiPoint3(0.2f, 0.0f, 1.2f);
  pose->records[27].parent = 12;
  pose->joints[27].m_Translate = NiPoint3(-0.2f, 0.0f, 1.2f);
  AM_RenObj model;
  model.poseHierarchy = pose.get();
  SpineControl& s = ped_->lookAt;

  struct Case {
    float yaw, head;
  } cases[] = {{30.0f, 30.0f}, {-40.0f, -40.0f}, {200.0f, 85.0f}};
  for (const Case& c : cases) {
    for (int32_t j = 0; j < 35; ++j) pose->joints[j].m_Rotate = NiMatrix3();
    s.lookYaw = c.yaw;
    s.lookPitch = 0.0f;
    s.lookFlags = 0;
    s.PoseChain(*ped_, model);
    EXPECT_NEAR(HeadingOfAxis(pose->joints[14]), c.head, 0.01f) << c.yaw;
    EXPECT_NEAR(s.lookYaw, c.head, 0.01f) << "the refused part is taken off";
    EXPECT_NEAR(pose->joints[14].m_Translate.z, 1.4f, 1e-4f) << "turned about the up axis";
  }

  // Counter-turned, each shoulder keeps half of what the first three joints turned.
  for (int32_t j = 0; j < 35; ++j) pose->joints[j].m_Rotate = NiMatrix3();
  s.lookYaw = 30.0f;
  s.lookFlags = SpineControl::kCounterTurnArms;
  s.PoseChain(*ped_, model);
  const float firstThree = HeadingOfAxis(pose->joints[12]);
  EXPECT_GT(firstThree, 1.0f);
  EXPECT_NEAR(HeadingOfAxis(pose->joints[19]), 0.5f * firstThree, 0.01f);
  EXPECT_NEAR(HeadingOfAxis(pose->joints[27]), 0.5f * firstThree, 0.01f);

  // Within a degree, off screen or without the chain's joints, nothing turns.
  for (int32_t j = 0; j < 35; ++j) pose->joints[j].m_Rotate = NiMatrix3();
  s.lookYaw = 0.9f;
  s.PoseChain(*ped_, model);
  EXPECT_NEAR(HeadingOfAxis(pose->joints[14]), 0.0f, 1e-6f);
  s.lookYaw = 30.0f;
  ped_->SetFlag(kEfOffScreen, true);
  s.PoseChain(*ped_, model);
  EXPECT_NEAR(HeadingOfAxis(pose->joints[14]), 0.0f, 1e-6f);
  ped_->SetFlag(kEfOffScreen, false);
  pose->jointCount = 14;
  s.PoseChain(*ped_, model);
  EXPECT_NEAR(HeadingOfAxis(pose->joints[13]), 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(s.lookYaw, 30.0f);
}

// Near always seen, far never, between only inside the 150-degree cone.
TEST_F(SpineControlTest, TheViewTestUsesDistancesAndTheCone) {
  CPed* other = new CPed(-1, kPedCreatedAmbient);
  struct Case {
    float degrees, range;
    bool seen;
  } cases[] = {{180.0f, 1.0f, true},  {0.0f, 15.0f, false}, {0.0f, 5.0f, true},
               {180.0f, 5.0f, false}, {70.0f, 5.0f, true},  {80.0f, 5.0f, false},
               {-70.0f, 5.0f, true},  {-80.0f, 5.0f, false}};
  for (const Case& c : cases) {
    const CVector p = PointAt(c.degrees, c.range);
    other->SetPositionXYZ(p.x, p.y, p.z);
    EXPECT_EQ(ped_->lookAt.IsInView(*ped_, other), c.seen) << c.degrees << " " << c.range;
  }
  EXPECT_FALSE(ped_->lookAt.IsInView(*ped_, nullptr));
  delete other;
}

// The service hands the tracks the control's own fields.
TEST_F(SpineControlTest, TheServiceGivesTheTracksTheControlsFields) {
  PedProvider peds;
  PedSpineControl out;
  EXPECT_FALSE(peds.SpineControlOf(nullptr, out));
  ASSERT_TRUE(peds.SpineControlOf(ped_, out));
  EXPECT_EQ(out.enableCount, &ped_->lookAt.lookEnableCount);
  EXPECT_EQ(out.weight, &ped_->lookAt.lookWeight);
  EXPECT_EQ(out.bone, &ped_->lookAt.lookBone);
  EXPECT_EQ(out.flags, &ped_->lookAt.lookFlags);
  EXPECT_EQ(out.weightButes, &ped_->lookAt.lookWeightButes);
  EXPECT_FLOAT_EQ(ped_->lookAt.lookWeight, 1.0f);
}

}  // namespace
