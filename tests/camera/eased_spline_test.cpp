/*
 * Checks an eased scalar driven by the game clock and a spline follower driven by the time step
 * passed to it. The scalar's tests set the static clock by hand and call Update before reading the
 * value. The spline's tests build a path from points, step along it and compare knots, speed and
 * position with figures worked out by hand. Build has to come before stepping, and it puts the
 * speed back to zero while keeping the configured limits.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/core/frame_timer.h"
#include "camera/camera_eased_value.h"
#include "camera/spline_interpolater.h"

namespace {

class EasedValueTest : public ::testing::Test {
 protected:
  // Starts at 1000 because a start time of 0 means that no transition runs.
  void SetUp() override { CFrameTimer::m_gameTimeMs = 1000; }
  void TearDown() override { CFrameTimer::m_gameTimeMs = 0; }
  // Takes milliseconds since the 1000 set in SetUp, not since the previous call.
  void At(uint32_t ms) {
    CFrameTimer::m_gameTimeMs = 1000 + ms;
    v.Update();
  }
  CameraEasedValue v;
};

TEST_F(EasedValueTest, ASineEasedTransitionPassesItsHandCheckedPoints) {
  v.Start(1.0f, 200, true);
  EXPECT_TRUE(v.IsRising());
  At(50);
  EXPECT_NEAR(v.Get(), 0.1464466f, 1e-5f);  // (sin(-pi/4) + 1) / 2
  At(100);
  EXPECT_NEAR(v.Get(), 0.5f, 1e-6f);
  At(200);
  EXPECT_EQ(v.Get(), 1.0f);
  // Finishing lands exactly on the target and clears the start time, which marks the value as
  // idle.
  EXPECT_EQ(v.startTime, 0u);
  EXPECT_FALSE(v.IsMoving());
}

TEST_F(EasedValueTest, AStraightTransitionIsLinear) {
  v.SetNow(2.0f);
  v.Start(4.0f, 100, false);
  At(25);
  // A quarter of the way from 2 to 4: 2 + 2 x 25 / 100.
  EXPECT_NEAR(v.Get(), 2.5f, 1e-6f);
}

TEST_F(EasedValueTest, SetNowStopsHalfwayAndKeepsTheOldTarget) {
  v.Start(1.0f, 200, true);
  At(100);
  v.SetNow(0.25f);
  EXPECT_EQ(v.Get(), 0.25f);
  // IsMoving still holds although nothing runs, because the value 0.25 differs from the target 1
  // that SetNow left in place.
  EXPECT_TRUE(v.IsMoving());
  EXPECT_FALSE(v.IsRising());  // no transition runs
  At(150);
  EXPECT_EQ(v.Get(), 0.25f);
}

// The start time is stored as 0, the same as the idle mark, so the value is still 0 after 500 ms.
TEST_F(EasedValueTest, ATransitionStartedAtTimeZeroNeverRuns) {
  CFrameTimer::m_gameTimeMs = 0;
  v.Start(1.0f, 200, true);
  CFrameTimer::m_gameTimeMs = 500;
  v.Update();
  EXPECT_EQ(v.Get(), 0.0f);
}

CVector Steps(SplineInterpolater& s, int32_t steps, float dt) {
  for (int32_t i = 0; i < steps; ++i) s.Update(dt);
  return s.GetPosition();
}

TEST(SplineInterpolaterTest, CatmullRomPassesThroughItsInnerPoints) {
  // The parameter runs from p1 at 0 to p2 at 1; p0 and p3 only shape the tangents.
  const CVector p0(0, 0, 0), p1(1, 0, 0), p2(2, 1, 0), p3(3, 1, 0);
  const CVector a = EvaluateCatmullRom(p0, p1, p2, p3, 0.0f);
  const CVector b = EvaluateCatmullRom(p0, p1, p2, p3, 1.0f);
  EXPECT_NEAR((a - p1).Magnitude(), 0.0f, 1e-6f);
  EXPECT_NEAR((b - p2).Magnitude(), 0.0f, 1e-6f);
  // Halfway on a straight, evenly spaced line is the middle.
  const CVector m = EvaluateCatmullRom(CVector(0, 0, 0), CVector(1, 0, 0), CVector(2, 0, 0),
                                       CVector(3, 0, 0), 0.5f);
  EXPECT_NEAR(m.x, 1.5f, 1e-6f);
}

TEST(SplineInterpolaterTest, TwoPointsBuildALeadInAndAMeasuredSegment) {
  SplineInterpolater s;
  const CVector pts[] = {CVector(0, 0, 0), CVector(10, 0, 0)};
  ASSERT_TRUE(s.Build(pts, 2));
  // Build puts a lead-in knot half a chord before the first point: 0 - 10 / 2 = -5. A knot's
  // length is that of the segment ending at it, hence 0, 5 and about 10.
  ASSERT_EQ(s.GetKnotCount(), 3);
  EXPECT_FLOAT_EQ(s.GetKnot(0).x, -5.0f);
  EXPECT_EQ(s.GetKnot(0).length, 0.0f);
  EXPECT_EQ(s.GetKnot(1).length, 5.0f);
  EXPECT_NEAR(s.GetKnot(2).length, 10.0f, 0.1f);
  // The fitted start control lies one chord behind the first point.
  EXPECT_NEAR(s.startControl.x, -10.0f, 1e-5f);
  // From rest to rest along the line, ending on the last point.
  CVector at = Steps(s, 1, 0.1f);
  EXPECT_GT(at.x, 0.0f);
  EXPECT_LT(at.x, 0.1f);
  float last = at.x;
  // Fifteen seconds in small steps; the position may never fall back by more than rounding.
  for (int32_t i = 0; i < 300; ++i) {
    at = Steps(s, 1, 0.05f);
    ASSERT_GE(at.x, last - 1e-4f);
    ASSERT_NEAR(at.y, 0.0f, 1e-5f);
    last = at.x;
  }
  EXPECT_NEAR(at.x, 10.0f, 0.05f);
  EXPECT_LE(s.speed, 0.3f);
}

TEST(SplineInterpolaterTest, SpeedRulesAndEdgeCases) {
  const CVector line[] = {CVector(0, 0, 0), CVector(100, 0, 0)};
  {
    SplineInterpolater s;
    s.Build(line, 2);
    // Called after Build, which would set the speed back to 0.
    s.SetAcceleration(0.0f);  // at once the maximum
    EXPECT_EQ(s.speed, 30.0f);
    // The 270 below means D = 1.5 x 900 / 270 = 5, so one step of 0.1 s takes off 0.5.
    s.Update(0.1f);
    // Braking distance 1.5 v^2 / D = 270 exceeds what is left: it brakes.
    EXPECT_FLOAT_EQ(s.speed, 29.5f);
  }
  {
    SplineInterpolater s;
    s.SetDeceleration(0.0f);  // never brakes
    s.Build(line, 2);
    Steps(s, 400, 0.1f);
    EXPECT_EQ(s.speed, 30.0f);
    EXPECT_NEAR(s.GetPosition().x, 100.0f, 1e-3f);  // runs on to the last knot and stays
  }
  {
    SplineInterpolater s;
    const CVector one[] = {CVector(3, 4, 5)};
    // The path has no length, yet the position must stay on the point; a NaN from dividing by that
    // length would fail the check below.
    ASSERT_TRUE(s.Build(one, 1));
    EXPECT_EQ(s.GetKnotCount(), 2);
    const CVector at = Steps(s, 1, 0.1f);
    EXPECT_NEAR((at - CVector(3, 4, 5)).Magnitude(), 0.0f, 1e-5f);
  }
  {
    SplineInterpolater s;
    const CVector repeated[] = {CVector(0, 0, 0), CVector(5, 0, 0), CVector(5, 0, 0),
                                CVector(10, 0, 0)};
    s.Build(repeated, 4);
    // Point i becomes knot i + 1 behind the lead-in, so knot 3 ends the empty segment between the
    // equal points. The follower has to get past it to reach 10.
    EXPECT_EQ(s.GetKnot(3).length, 0.0f);
    Steps(s, 600, 0.05f);
    EXPECT_NEAR(s.GetPosition().x, 10.0f, 0.05f);
  }
  {
    SplineInterpolater s;
    s.SetMaxSpeed(7.0f);
    s.Build(line, 2);
    Steps(s, 30, 0.1f);
    s.Build(line, 2);  // a rebuild keeps the settings, restarts from rest
    EXPECT_EQ(s.maxSpeed, 7.0f);
    EXPECT_EQ(s.speed, 0.0f);
    EXPECT_FALSE(s.Build(nullptr, 0));
    s.Clear();
    // Read after Clear, so the check covers only that Update leaves an empty spline where it is.
    const CVector kept = s.GetPosition();
    s.Update(0.1f);
    EXPECT_EQ(s.GetPosition().x, kept.x);
  }
}

}  // namespace
