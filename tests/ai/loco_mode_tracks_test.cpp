#include <gtest/gtest.h>

#include "acttree/controller/loco_mode_tracks.h"
#include "ai/objectives/jump_objectives.h"
#include "app/core/frame_timer.h"
#include "tests/ai/errand_track_support.h"

namespace {

constexpr float kHalfPi = 1.5707963f;

// The recording mover, with the jump's own motion and the ped in the air.
struct JumpMover : FakeMover {
  PedActionRequests* ActionRequests(CPed*) override { return &requests; }
  void SetMotionDirections(CPed*, const CVector& d) override { facing = d; }
  void SetHeadingNow(CEntity*, float h) override {
    heading = h;
    ++turns;
  }
  bool IsJumping(CPed*) override { return jumping; }
  void AddNeverOffscreen(CPed*, int32_t delta) override { onScreen += delta; }
  PedActionRequests requests;
  CVector facing;
  float heading = 0.0f;
  int32_t turns = 0;
  bool jumping = false;
  int32_t onScreen = 0;
};

class JumpLocoTest : public ErrandTracksTest {
 protected:
  void Jump(bool withLanding) {
    if (withLanding)
      Queue().AddObjective(
          new JumpObjective(ped_, CVector(0, 0, 1), kHalfPi, 0.8f, CVector(-4, 0, 1)));
    else
      Queue().AddObjective(new JumpObjective(ped_, CVector(0, 0, 1), kHalfPi, 0.8f));
  }
  bool Pressed() { return requests().IsActionRequestPressed(4); }
  PedActionRequests& requests() { return jump_.requests; }
  JumpMover jump_;
  ScopedService<PedService> jumpGuard_{&jump_};
};

TEST_F(JumpLocoTest, WithoutAJumpOrderTheTrackEndsAndLeavesTheQueue) {
  QueueMove(CVector(5, 0, 1));
  JumpLocoTrack t;
  ASSERT_TRUE(t.Start(&context_));
  EXPECT_EQ(jump_.onScreen, 1);
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_EQ(Kinds(), std::vector<int32_t>{kObjectiveMoveToPos});
}

TEST_F(JumpLocoTest, WalksToTheTakeOffFirst) {
  ped_->SetPositionXYZ(3, 0, 1);
  Jump(false);
  JumpLocoTrack t;
  ASSERT_TRUE(t.Start(&context_));
  ASSERT_TRUE(t.Update(0.03f));
  ASSERT_EQ(mover_.orders.size(), 0u);
  ASSERT_EQ(jump_.orders.size(), 1u);
  EXPECT_FLOAT_EQ(jump_.orders[0].point.x, 0.0f);
  EXPECT_EQ(jump_.orders[0].flags, 0xC1Cu);
  EXPECT_FLOAT_EQ(jump_.orders[0].radius, 0.3f);
  EXPECT_EQ(t.State(), 0);
}

TEST_F(JumpLocoTest, AtTheTakeOffItTurnsPressesAndEndsWhenItComesDown) {
  Jump(false);
  JumpLocoTrack t;
  ASSERT_TRUE(t.Start(&context_));
  ASSERT_TRUE(t.Update(0.03f));
  EXPECT_EQ(t.State(), 1);
  EXPECT_EQ(t.Attempts(), 1);
  EXPECT_TRUE(Pressed());
  EXPECT_FLOAT_EQ(jump_.heading, kHalfPi);
  EXPECT_NEAR(jump_.facing.x, -1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(requests().IntentionSpeed, 0.8f);
  jump_.jumping = true;
  EXPECT_TRUE(t.Update(0.03f));
  EXPECT_EQ(jump_.turns, 2);
  jump_.jumping = false;
  // No landing: the jump is done once the ped is down, and its order goes.
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_TRUE(Kinds().empty());
}

TEST_F(JumpLocoTest, WithALandingItWalksOnToTheLandingPoint) {
  Jump(true);
  JumpLocoTrack t;
  ASSERT_TRUE(t.Start(&context_));
  ASSERT_TRUE(t.Update(0.03f));  // pressed
  ASSERT_TRUE(t.Update(0.03f));  // down again: landing
  EXPECT_EQ(t.State(), 2);
  ASSERT_TRUE(t.Update(0.03f));
  ASSERT_FALSE(jump_.orders.empty());
  EXPECT_FLOAT_EQ(jump_.orders.back().point.x, -4.0f);
  EXPECT_EQ(jump_.orders.back().flags, 0xC08u);
  ped_->SetPositionXYZ(-3.8f, 0.0f, 1.6f);
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_TRUE(Kinds().empty());
}

TEST_F(JumpLocoTest, AfterThreeAttemptsTheOrderGoes) {
  Jump(true);
  JumpLocoTrack t;
  ASSERT_TRUE(t.Start(&context_));
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_TRUE(t.Update(0.03f)) << attempt;  // pressed
    ASSERT_TRUE(t.Update(0.03f)) << attempt;  // landing
    // The landing never comes within reach: its 3 s run out.
    CFrameTimer::m_gameTimeMs += 3100;
    ASSERT_TRUE(t.Update(0.03f)) << attempt;
    EXPECT_EQ(t.State(), 0);
  }
  EXPECT_EQ(t.Attempts(), 3);
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_TRUE(Kinds().empty());
}

TEST_F(JumpLocoTest, TheOverallLimitEndsTheJump) {
  ped_->SetPositionXYZ(3, 0, 1);
  Jump(false);
  JumpLocoTrack t;
  ASSERT_TRUE(t.Start(&context_));
  ASSERT_TRUE(t.Update(0.03f));
  CFrameTimer::m_gameTimeMs += 30001;
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_TRUE(Kinds().empty());
}

}  // namespace
