/*
 * Checks three pieces of ped movement on a real CPed: the position history that decides whether a
 * ped is hung up, the quadrant a direction falls in, and the pad rumble on rough ground. The
 * fixture brings the pools up before it creates the ped and deletes the ped before it shuts them
 * down. The rumble test also changes the pad state and the vibration preference, which outlive the
 * fixture, so it puts them back at its end.
 */
#include <gtest/gtest.h>

#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "peds/ped.h"
#include "peds/ped_stats.h"
#include "platform/input_control.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/test_gamepad.h"
#include "world/entities/pools.h"

namespace {

class PedMovementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    ped = new CPed(-1, kPedCreatedAmbient);
    ASSERT_NE(ped, nullptr);
  }
  void TearDown() override {
    delete ped;
    CPools::ShutDown();
  }
  ScopedService<AIService> noAi_;
  ScopedService<PedService> noPeds_;
  CPed* ped = nullptr;
};

TEST_F(PedMovementTest, AStillPedIsHungUpOnceTheRingIsFull) {
  for (int i = 0; i < 3; ++i) {
    ped->SetPositionXYZ(0.05f * static_cast<float>(i), 0.0f, 0.0f);
    ped->RecordPosition();
    EXPECT_FALSE(ped->IsHungUp()) << i;
  }
  // The fourth sample gives the first verdict. Flat travel from 0 to 0.15 counts as hung up, while
  // 5.0 of height adds nothing.
  ped->SetPositionXYZ(0.15f, 0.0f, 5.0f);  // height does not count
  ped->RecordPosition();
  EXPECT_TRUE(ped->IsHungUp());
  ped->ResetPositionHistory();
  EXPECT_FALSE(ped->IsHungUp());
  for (int i = 0; i < 4; ++i) {
    ped->SetPositionXYZ(0.1f * static_cast<float>(i), 0.0f, 0.0f);
    ped->RecordPosition();
  }
  EXPECT_FALSE(ped->IsHungUp());  // 0.3 apart
}

TEST_F(PedMovementTest, QuadrantsTurnWithThePed) {
  struct Case {
    float heading;
    CVector direction;
    int32_t quadrant;
  } cases[] = {
      {0.0f, CVector(0.0f, 1.0f, 0.0f), 0},        {0.0f, CVector(-1.0f, 0.0f, 0.0f), 1},
      {0.0f, CVector(0.0f, -1.0f, 0.0f), 2},       {0.0f, CVector(1.0f, 0.0f, 0.0f), 3},
      {1.5707964f, CVector(-1.0f, 0.0f, 0.0f), 0}, {1.5707964f, CVector(0.0f, 1.0f, 0.0f), 3},
      {0.0f, CVector(-0.9f, 1.0f, 0.0f), 0},       {0.0f, CVector(-1.1f, 1.0f, 0.0f), 1},
  };
  // Quadrants run counter-clockwise from the heading: 0 ahead, 1 left, 2 behind, 3 right. They
  // meet at 45 degrees, so (-0.9, 1) at 42 degrees is still ahead and (-1.1, 1) at 48 is left.
  for (const Case& c : cases) {
    ped->facts.Heading = c.heading;
    EXPECT_EQ(ped->GetQuadrant(c.direction), c.quadrant)
        << c.heading << " " << c.direction.x << "," << c.direction.y;
  }
}

TEST_F(PedMovementTest, ThePlayersPadRumblesOnRoughGround) {
  const uint8_t savedVibration = CPreferences::s_record.vibration;
  ResetPadState();
  AttachTestGamepad();
  CPreferences::s_record.vibration = 1;
  ped->facts.Faction = kPedTypePlayer1;
  ped->moveSpeed = CVector(0.2f, 0.0f, 0.0f);
  ped->surfaceType = 1;
  ped->UpdatePadVibration();
  EXPECT_FALSE(IsPadZeroVibrating());
  ped->surfaceType = 8;
  ped->UpdatePadVibration();
  EXPECT_TRUE(IsPadZeroVibrating());
  // Stops the earlier rumble, which could otherwise still be running and hide the answer for the
  // slow ped.
  StopAllPadVibration();
  ped->moveSpeed = CVector(0.05f, 0.0f, 0.0f);  // too slow
  ped->UpdatePadVibration();
  EXPECT_FALSE(IsPadZeroVibrating());
  ped->facts.Faction = 1;  // only the player's pad
  ped->moveSpeed = CVector(0.2f, 0.0f, 0.0f);
  ped->UpdatePadVibration();
  EXPECT_FALSE(IsPadZeroVibrating());
  StopAllPadVibration();
  plat::input::ResetInput();
  ResetPadState();
  CPreferences::s_record.vibration = savedVibration;
}

}  // namespace
