/*
 * Follows window glows from being added, through fading by camera distance and night, to the pane
 * and beam vertices built from them. The table is static, so the fixture initialises it before and
 * after each test and no added window reaches the next one. Most tests add one pane, which lands
 * in record 1 behind the fixed record 0, make its area 5 current, and then read the record or the
 * geometry.
 */
#include "gameplay/window_glows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A pane of 2 x 2 in the plane y = 0, facing -y, in area 5.
const CVector kPane[4] = {CVector(0, 0, 2), CVector(2, 0, 2), CVector(2, 0, 0), CVector(0, 0, 0)};

class WindowGlowsTest : public ::testing::Test {
 protected:
  void SetUp() override { CWindowGlows::Initialise(); }
  void TearDown() override { CWindowGlows::Initialise(); }
  static void AddPane(int32_t kind = 0, bool dayOnly = false, float length = 5.0f) {
    CWindowGlows::Add(kPane, 5, length, 2.0f, 0.0f, dayOnly, false, kind);
  }
  static void Run(const CVector& camera, int frames, bool night = false) {
    for (int i = 0; i < frames; ++i) CWindowGlows::Update(camera, night);
  }
  WindowGlowGeometry geometry_;
};

TEST_F(WindowGlowsTest, TheTableStartsWithTheFixedPaneOfNoArea) {
  EXPECT_EQ(CWindowGlows::Count(), 1);
  EXPECT_EQ(CWindowGlows::Record(0).area, 255);
  EXPECT_FLOAT_EQ(CWindowGlows::Record(0).corners[0].x, 561.093f);
  AddPane();
  EXPECT_EQ(CWindowGlows::Count(), 2);
  // The same first corner again is ignored.
  AddPane(1);
  EXPECT_EQ(CWindowGlows::Count(), 2);
  EXPECT_EQ(CWindowGlows::Record(1).level, 100);
  EXPECT_LE(CWindowGlows::Record(1).shimmer[0], 8);
}

TEST_F(WindowGlowsTest, AWindowFadesInNearTheCameraAndOutFarFromIt) {
  AddPane();
  CWindowGlows::SetCurrentArea(5);
  Run(CVector(2, -40, 0), 20);
  EXPECT_EQ(CWindowGlows::Record(1).level, 0);
  // A level rises by 5 a frame, so 19 frames from 0 give 95 and the twentieth reaches 100.
  // Distances 29 and 31 lie on either side of the fade limit.
  Run(CVector(2, -29, 0), 19);
  EXPECT_EQ(CWindowGlows::Record(1).level, 95);
  Run(CVector(2, -29, 0), 1);
  EXPECT_EQ(CWindowGlows::Record(1).level, 100);
  Run(CVector(2, -31, 0), 20);
  EXPECT_EQ(CWindowGlows::Record(1).level, 0);
}

TEST_F(WindowGlowsTest, ADayOnlyWindowGoesDarkAtNight) {
  AddPane(0, true);
  CWindowGlows::SetCurrentArea(5);
  // The camera is about 2 from the pane, so distance alone would keep it lit and the night flag
  // has to be what darkens it.
  Run(CVector(1, -2, 1), 20, true);
  EXPECT_EQ(CWindowGlows::Record(1).level, 0);
}

TEST_F(WindowGlowsTest, HeadOnAndEdgeOnAlphasOfPaneAndBeam) {
  AddPane();
  CWindowGlows::SetCurrentArea(5);
  // Head on from in front of the pane's centre.
  CWindowGlows::BuildPanes(CVector(1, -10, 1), geometry_);
  ASSERT_EQ(geometry_.vertexCount, 4);
  EXPECT_EQ(geometry_.vertices[0].alpha, 150);
  // A build starts again at vertex 0, so the beam's alpha replaces the pane's 150 there.
  CWindowGlows::BuildBeams(CVector(1, -10, 1), 0, geometry_);
  ASSERT_EQ(geometry_.vertexCount, 8);
  EXPECT_EQ(geometry_.vertices[0].alpha, 20);
  // Edge on: no pane, the widest beam.
  CWindowGlows::BuildPanes(CVector(11, 0, 1), geometry_);
  EXPECT_EQ(geometry_.vertices[0].alpha, 0);
  CWindowGlows::BuildBeams(CVector(11, 0, 1), 0, geometry_);
  EXPECT_EQ(geometry_.vertices[0].alpha, 50);
}

TEST_F(WindowGlowsTest, APaneIsEnlargedByAFifthAndLiftedOffTheWall) {
  AddPane();
  CWindowGlows::SetCurrentArea(5);
  CWindowGlows::BuildPanes(CVector(1, -10, 1), geometry_);
  // The centre is (1, 0, 1), so the corner (0, 0, 2) is off by (-1, 0, 1); times 1.2 that gives x
  // = 1 - 1.2 = -0.2 and z = 1 + 1.2 = 2.2.
  const CVector p0 = geometry_.vertices[0].position;
  EXPECT_NEAR(p0.x, -0.2f, 1e-5f);
  EXPECT_NEAR(p0.z, 2.2f, 1e-5f);
  EXPECT_NEAR(std::fabs(p0.y), 0.04f, 1e-5f);
  EXPECT_FLOAT_EQ(geometry_.vertices[0].v, 1.0f);
  EXPECT_EQ(geometry_.indexCount, 6);
}

TEST_F(WindowGlowsTest, KindTwoShowsItsPaneButNoBeam) {
  AddPane(2);
  CWindowGlows::SetCurrentArea(5);
  CWindowGlows::BuildBeams(CVector(1, -10, 1), 0, geometry_);
  EXPECT_EQ(geometry_.vertexCount, 0);
  CWindowGlows::BuildBeams(CVector(1, -10, 1), 1, geometry_);
  EXPECT_EQ(geometry_.vertexCount, 0);
  CWindowGlows::BuildPanes(CVector(1, -10, 1), geometry_);
  EXPECT_EQ(geometry_.vertexCount, 4);
}

TEST_F(WindowGlowsTest, WindowsSwitchOffAndOnAroundAPointOfTheCurrentArea) {
  AddPane();
  CWindowGlows::TurnOffInRadius(CVector(1, 0, 1), 1.0f);
  EXPECT_TRUE(CWindowGlows::Record(1).on);  // another area is current
  CWindowGlows::SetCurrentArea(5);
  CWindowGlows::TurnOffInRadius(CVector(1, 0, 3), 1.0f);
  EXPECT_TRUE(CWindowGlows::Record(1).on);  // 2 away
  // Distance runs to the pane's centre (1, 0, 1) and the limit itself counts as inside: 1 against
  // a radius of 1 here, 0 against 0 below.
  CWindowGlows::TurnOffInRadius(CVector(1, 0, 2), 1.0f);
  EXPECT_FALSE(CWindowGlows::Record(1).on);
  CWindowGlows::TurnOnInRadius(CVector(1, 0, 1), 0.0f);
  EXPECT_TRUE(CWindowGlows::Record(1).on);
}

TEST_F(WindowGlowsTest, AFullTableKeepsWhatItHas) {
  // Each pane needs its own first corner, or it would be ignored as a repeat. Record 0 is taken,
  // so capacity - 1 of these fit and the last 5 are dropped.
  for (int i = 1; i < kWindowGlowCapacity + 5; ++i) {
    const CVector at(float(i), 0, 0);
    const CVector corners[4] = {at, at, at, at};
    CWindowGlows::Add(corners, 1, 0, 1, 0, false, false, 0);
  }
  EXPECT_EQ(CWindowGlows::Count(), kWindowGlowCapacity);
}

}  // namespace
