// The fight camera in its own slot: the free framing behind the player, the
// ellipse round two fighters that grows as they part, the cone that keeps
// the camera off their line, the hold after a lost opponent, the too-far
// hysteresis and the capsule that keeps the camera out of walls.
#include <gtest/gtest.h>

#include <cmath>

#include "camera/fight_camera.h"
#include "tests/camera/camera_fixture.h"

namespace {

class FightCameraTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    opponent_ = new TestPed;
    ASSERT_NE(opponent_, nullptr);
    opponent_->SetPositionXYZ(0.0f, 2.0f, 1.0f);
  }
  void TearDown() override {
    CameraTestPedRecord().state.target = nullptr;
    TheCamera.secondTarget.Set(nullptr);
    delete opponent_;
    CameraTest::TearDown();
  }
  FightCamCtrl& Fight() {
    return *dynamic_cast<FightCamCtrl*>(TheCamera.GetController(kCameraSlotFight));
  }
  void Activate() {
    TheCamera.SetDesiredController(kCameraSlotFight, 0, true, nullptr, 0);
    Frame();
  }
  void Engage(bool on) { CameraTestPedRecord().state.target = on ? opponent_ : nullptr; }
  TestPed* opponent_ = nullptr;
};

TEST_F(FightCameraTest, AloneTheCameraSettlesBehindThePlayer) {
  ASSERT_NE(dynamic_cast<FightCamCtrl*>(TheCamera.GetController(9)), nullptr);
  Place(CVector(0.0f, 0.0f, 1.0f), 0.0f);
  Activate();
  ASSERT_EQ(TheCamera.GetActiveSlot(), kCameraSlotFight);
  for (int i = 0; i < 200; ++i) Frame();
  // The record's point (0, −2.5, 1.5) in the player's frame.
  EXPECT_NEAR(Fight().cameraPosition.x, 0.0f, 0.02f);
  EXPECT_NEAR(Fight().cameraPosition.y, -2.5f, 0.05f);
  EXPECT_NEAR(Fight().cameraPosition.z, 2.5f, 0.05f);
  EXPECT_GT(TheCamera.GetCameraTransform().forward.y, 0.9f);
  EXPECT_FALSE(Fight().opponentFraming);
}

TEST_F(FightCameraTest, TheEllipseGrowsWithTheFightersDistance) {
  Activate();
  Engage(true);
  struct Case {
    float apart;
    float radius;  // the ellipse's half-axes (2.5) times the scale
  };
  for (const Case c : {Case{2.0f, 2.5f}, Case{3.0f, 2.5f}, Case{4.5f, 3.75f}}) {
    opponent_->SetPositionXYZ(0.0f, c.apart, 1.0f);
    Frame();
    ASSERT_TRUE(Fight().opponentFraming);
    CVector p, t;
    Fight().ComputeWanted(&p, &t);
    // The midpoint weighs the player 0.65; this world has no ground under
    // the fighters, so they stay where they stand (z = 1).
    const CVector m(0.0f, 0.35f * c.apart, 1.0f);
    const CVector off = p - m;
    EXPECT_NEAR(std::hypot(off.x, off.y), c.radius, 1e-3f) << c.apart;
    EXPECT_NEAR(t.z, 2.0f, 1e-4f);
  }
}

TEST_F(FightCameraTest, TheConeKeepsTheCameraOffTheFightersLine) {
  Activate();
  Engage(true);
  Frame();
  Fight().butes.SetF(80, 0.0f);  // the cone instead of the side framing
  // The camera right behind the player, on the line through the fighters.
  Fight().cameraPosition = CVector(0.05f, -3.0f, 2.0f);
  CVector p, t;
  Fight().ComputeWanted(&p, &t);
  const CVector m(0.0f, 0.7f, 0.0f);
  // In the fighters' frame (side +x, line +y) the camera sat 0.0135 rad off
  // the line behind the player; at strength 1 it is pushed (h − a) / h.
  const float before = std::atan2(-3.7f, 0.05f);
  const float off = before + 1.5707964f, h = 0.5235988f;
  const float after = std::atan2(p.y - m.y, p.x - m.x);
  EXPECT_NEAR(after, before + (h - off) / h, 1e-3f);
  EXPECT_GT(after + 1.5707964f, h);
}

TEST_F(FightCameraTest, ALostOpponentIsFramedForTheHoldTime) {
  Activate();
  Engage(true);
  Frame();
  ASSERT_TRUE(Fight().opponentFraming);
  Engage(false);
  // The player's set holds the framing 175 ms.
  for (int i = 0; i < 8; ++i) Frame();
  EXPECT_TRUE(Fight().opponentFraming);
  Frame();
  EXPECT_FALSE(Fight().opponentFraming);
}

TEST_F(FightCameraTest, TooFarHasHysteresis) {
  Activate();
  Engage(true);
  struct Step {
    float apart;
    bool tooFar;
  };
  // Past 5 it begins, below 3 it ends.
  for (const Step s : {Step{4.0f, false}, Step{5.5f, true}, Step{4.0f, true}, Step{2.5f, false}}) {
    opponent_->SetPositionXYZ(0.0f, s.apart, 1.0f);
    Frame();
    EXPECT_EQ(Fight().tooFar, s.tooFar) << s.apart;
  }
}

TEST_F(FightCameraTest, WallsKeepTheCameraOnThePlayersSide) {
  struct Case {
    const char* name;
    float wall;  // y of a wall behind the player, facing it
    float low, high;
  };
  // The record wants the camera at y = −2.5 with radius 0.27.
  const Case cases[] = {
      // Pulled back to half a radius short of the crossing, then held a
      // radius clear once the end rests against the wall.
      {"the boom crosses the wall", -1.5f, -1.5f + 0.13f, -1.5f + 0.28f},
      {"the camera's end reaches into it", -2.6f, -2.6f + 0.26f, -2.6f + 0.28f},
  };
  for (const Case& c : cases) {
    Place(CVector(0.0f, 0.0f, 1.0f), 0.0f);
    CameraTestPlanes().resize(1);
    Activate();
    for (int i = 0; i < 100; ++i) Frame();
    CameraTestPlanes().push_back({CVector(0.0f, c.wall, 0.0f), CVector(0.0f, 1.0f, 0.0f)});
    for (int i = 0; i < 100; ++i) Frame();
    EXPECT_GT(Fight().cameraPosition.y, c.low) << c.name;
    EXPECT_LT(Fight().cameraPosition.y, c.high) << c.name;
    TheCamera.SetDesiredController(kCameraSlotFollow, 0, true, nullptr, 0);
    Frame();
  }
  // A contact takes the velocity into the wall away.
  EXPECT_GE(Fight().cameraVelocity.y, -1e-4f);
}

TEST_F(FightCameraTest, AnUnknownRecordFallsBackToTheAreaDefault) {
  EXPECT_FALSE(Fight().SetButes("NoSuchShot"));
  EXPECT_FALSE(Fight().butesByName);
  EXPECT_EQ(Fight().areaChoice, 2);  // outdoors
  EXPECT_TRUE(Fight().SetButes(nullptr));
  EXPECT_FALSE(Fight().butesByName);
}

}  // namespace
