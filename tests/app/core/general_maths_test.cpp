/*
 * Pins down numeric helpers with hand-worked cases: angle wrapping and headings, clamping and
 * interpolation, quadratic roots, values that approach a target call by call, line and segment
 * intersection in the plane, and string lookup. Headings are mostly checked by turning them back
 * into unit vectors. The approach tests are sequences whose state, passed by reference, carries
 * from one call to the next, so their order matters. One of them also reseeds the global random
 * generator.
 */
#include "app/core/general_maths.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/core/random_generator.h"

namespace {

void ExpectNear(const CVector& a, const CVector& b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

CVector Unit(CVector v) {
  v.Normalise();
  return v;
}

}  // namespace

TEST(Angles, WrapTable) {
  struct Case {
    float in, out, tol;
  };
  // Within a turn or so the excess comes off directly: 3.5 - 6.2832 = -2.7832. Further out, 100
  // radians is about 5729.58 degrees, and taking off 16 turns (5760) leaves -30.42 degrees, or
  // -0.531 radians. The far cases get a looser tolerance. Both ends of the range, -pi and pi, are
  // kept as they are.
  const Case cases[] = {
      {3.5f, 3.5f - kTwoPi, 1e-6f},
      {-kPi, -kPi, 0.0f},  // -pi stays
      {kPi, kPi, 0.0f},
      {0.0f, 0.0f, 0.0f},
      {7.0f, 7.0f - kTwoPi, 1e-6f},
      {-7.0f, kTwoPi - 7.0f, 1e-6f},
      {100.0f, -0.5309649f, 1e-4f},  // through degrees
      {-100.0f, 0.5309649f, 1e-4f},
      {2.0f * kTwoPi, 0.0f, 1e-4f},  // exactly 4 pi takes the degree path
      {3.0f * kTwoPi + 1.0f, 1.0f, 1e-4f},
  };
  for (const Case& c : cases) EXPECT_NEAR(WrapAngle(c.in), c.out, c.tol) << c.in;

  // Huge and odd values stay in range and never trap.
  for (float x : {1e9f, -3e12f, 16777217.0f, 12345.678f, -98.765f}) {
    // At 1e9 neighbouring floats are 64 apart, far more than a turn, so only the range is checked
    // and not a particular angle.
    const float w = WrapAngle(x);
    EXPECT_GE(w, -kPi) << x;
    EXPECT_LE(w, kPi) << x;
  }
  EXPECT_TRUE(std::isnan(WrapAngle(INFINITY)));
  EXPECT_TRUE(std::isnan(WrapAngle(NAN)));

  EXPECT_NEAR(WrapAngle0To2PiFast(-0.5f), kTwoPi - 0.5f, 1e-6f);
  EXPECT_NEAR(WrapAngle0To2PiFast(7.0f), 7.0f - kTwoPi, 1e-6f);
  // The range is half open: a full turn folds to 0.
  EXPECT_EQ(WrapAngle0To2PiFast(kTwoPi), 0.0f);
  EXPECT_NEAR(WrapAngle0To2Pi(-0.5f), kTwoPi - 0.5f, 1e-5f);
  EXPECT_NEAR(WrapAngle0To2Pi(0.5f), 0.5f, 1e-6f);

  // Second minus first, taken the shorter way round: 6.2 - 0.1 = 6.1, less a full turn, is -0.183.
  EXPECT_NEAR(AngleDifference(0.1f, 6.2f), -0.1831853f, 1e-5f);
  EXPECT_NEAR(AngleDifference(6.2f, 0.1f), 0.1831853f, 1e-5f);
  EXPECT_NEAR(AngleDifference(-1.0f, 1.0f), 2.0f, 1e-5f);
}

TEST(Angles, AngleOfXY) {
  struct Case {
    float x, y, angle;
  };
  // Angles run counter-clockwise from +x. Along +x itself the result is a full turn, not 0; in
  // this table 0 comes only from the zero vector.
  const Case cases[] = {
      {1, 0, kTwoPi}, {0, 1, kHalfPi},         {0, 0, 0.0f},
      {-1, 0, kPi},   {0, -1, 3.0f * kHalfPi}, {1, 1, kPi / 4},
  };
  for (const Case& c : cases) EXPECT_NEAR(AngleOfXY(c.x, c.y), c.angle, 1e-6f) << c.x << "," << c.y;
}

TEST(Angles, HeadingsFaceTheirDirections) {
  // Heading 0 faces +y, heading pi/2 faces -x.
  ExpectNear(HeadingToForward(0.0f), {0, 1, 0});
  ExpectNear(HeadingToForward(kHalfPi), {-1, 0, 0});
  ExpectNear(AngleToDirection(kHalfPi), {0, 1, 0});
  // Read as two x, y pairs, the heading points from the second to the first: from (1, 0) back to
  // the origin is -x, which is heading pi/2.
  EXPECT_EQ(HeadingBetweenPoints(0, 0, 1, 0), kHalfPi);
  EXPECT_EQ(HeadingBetweenPoints(0, 0, -1, 0), -kHalfPi);
  EXPECT_EQ(HeadingBetweenPoints(0, 0, 0, -1), 0.0f);

  const CVector a(3, -2, 7);
  const CVector offsets[] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0},     {-1, 0, 0},
                             {2, 3, 0}, {-2, 3, 5}, {-0.5f, -4, 0}};
  for (const CVector& d : offsets) {
    SCOPED_TRACE(testing::Message() << d.x << "," << d.y);
    const CVector flat = Unit(CVector(d.x, d.y, 0));
    const float h = GetHeadingFromTo(a, a + d);
    EXPECT_GE(h, -kPi);
    EXPECT_LE(h, kPi);
    // Comparing directions rather than angles accepts either pi or -pi for the offset (0, -1, 0).
    ExpectNear(HeadingToForward(h), flat);
    ExpectNear(HeadingToForward(GetHeadingFromOrigin(d)), flat);
    ExpectNear(HeadingToForward(GetHeadingToOrigin(d)), -flat);
  }
  for (float angle : {0.0f, 0.3f, 2.0f, -2.5f, 4.0f}) {
    // Angles count from +x and headings from +y, so the conversion has to take off a quarter turn:
    // angle 0 becomes a heading that faces +x.
    ExpectNear(HeadingToForward(AngleToHeading(angle)), AngleToDirection(angle));
  }
}

TEST(Angles, ElevationAndDirectionAngles) {
  EXPECT_NEAR(GetElevationAngle(CVector(1, 0, 1)), kPi / 4, 1e-6f);
  EXPECT_NEAR(GetElevationAngle(CVector(0, 0, -2)), -kHalfPi, 1e-6f);
  EXPECT_EQ(GetElevationAngle(CVector()), 0.0f);

  const CVector u(0, 1, 0), right(1, 0, 0);
  // The flag picks the turning sense: from +y to +x is a quarter turn clockwise (true) and three
  // quarters the other way (false).
  EXPECT_NEAR(AngleBetweenDirections(u, right, true), kHalfPi, 1e-6f);
  EXPECT_NEAR(AngleBetweenDirections(u, right, false), 3.0f * kHalfPi, 1e-6f);
  EXPECT_NEAR(AngleBetweenDirections(u, CVector(-1, 0, 0), true), 3.0f * kHalfPi, 1e-6f);
  EXPECT_EQ(AngleBetweenDirections(u, u, true), 0.0f);
  EXPECT_EQ(AngleBetweenDirections(u, CVector(0, -1, 0), false), kPi);

  // Input above 1, which rounding in a dot product can give, yields 0 instead of NaN.
  EXPECT_EQ(SafeAcos(1.5f), 0.0f);
  EXPECT_EQ(SafeAcos(-1.0f), kPi);
  EXPECT_NEAR(SafeAcos(0.0f), kHalfPi, 1e-6f);
}

TEST(Numeric, ClampsAndInterpolation) {
  EXPECT_EQ(Clamp(5, 0, 3), 3);
  EXPECT_EQ(Clamp(-5, 0, 3), 0);
  EXPECT_EQ(Clamp(2, 0, 3), 2);
  // Ties give the second argument.
  EXPECT_TRUE(std::signbit(MinFloat(0.0f, -0.0f)));
  EXPECT_FALSE(std::signbit(MaxFloat(-0.0f, 0.0f)));
  EXPECT_EQ(MinFloat(1, 2), 1);
  EXPECT_EQ(MaxFloat(1, 2), 2);
  EXPECT_EQ(FloorFloat(-1.5f), -2.0f);
  EXPECT_TRUE(IsWithinTolerance(1.0f, 1.5f, 0.5f));
  EXPECT_FALSE(IsWithinTolerance(1.0f, 1.6f, 0.5f));

  // The arguments run x, y0, x0, y1, x1: halfway from 0 to 10 gives 15, and x = 20 carries on past
  // the end to 30.
  EXPECT_FLOAT_EQ(InterpolateLinear(5, 10, 0, 20, 10), 15.0f);
  EXPECT_FLOAT_EQ(InterpolateLinear(20, 10, 0, 20, 10), 30.0f);
  // With no usable span to divide by, the result is y0.
  EXPECT_EQ(InterpolateLinear(5, 10, 3, 20, 3), 10.0f);          // x0 = x1
  EXPECT_EQ(InterpolateLinear(5, 10, 3, 20, 3.000001f), 10.0f);  // nearly
}

TEST(Numeric, SolveQuadraticTable) {
  struct Case {
    float a, b, c;
    bool solved;
    float r1, r2;
  };
  // r1 takes the minus sign before the square root and r2 the plus, both over 2a, so a negative a
  // puts the larger root first: a = -1, b = 0, c = 4 gives (0 - 4) / -2 = 2, then -2. A linear
  // equation puts its single root in both.
  const Case cases[] = {
      {1, -3, 2, true, 1, 2},  {1, 2, 1, true, -1, -1},                          // one double root
      {1, 0, 1, false, 0, 0},                                                    // none
      {-1, 0, 4, true, 2, -2}, {2, 0, -8, true, -2, 2}, {0, 2, -4, true, 2, 2},  // linear
      {0, 0, 1, false, 0, 0},  // no equation at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
    float r1 = 99, r2 = 99;
    ASSERT_EQ(SolveQuadratic(c.a, c.b, c.c, r1, r2), c.solved);
    if (!c.solved) continue;
    EXPECT_FLOAT_EQ(r1, c.r1);
    EXPECT_FLOAT_EQ(r2, c.r2);
  }
}

TEST(Numeric, ApproachFloat) {
  float out = 0, previous = kUnsetFloat;
  ApproachFloat(out, previous, 10.0f, 1.0f);  // unset: jumps
  EXPECT_EQ(out, 10.0f);
  EXPECT_EQ(previous, 10.0f);
  // previous carries the last result, so a call moves by at most one step: 10 to 9 here, then 9 to
  // 9.5 on the way to 12.
  ApproachFloat(out, previous, 7.0f, 1.0f);
  EXPECT_EQ(out, 9.0f);
  EXPECT_EQ(previous, 9.0f);
  ApproachFloat(out, previous, 12.0f, 0.5f);
  EXPECT_EQ(out, 9.5f);
  ApproachFloat(out, previous, 9.8f, 0.5f);  // within a step
  EXPECT_EQ(out, 9.8f);
}

TEST(Numeric, ApproachShortRandomly) {
  uint16_t out = 0, previous = kUnsetShort;
  ApproachShortRandomly(out, previous, 40);
  EXPECT_EQ(out, 40);
  EXPECT_EQ(previous, 40);

  // A target of 255 is taken at once and leaves previous alone.
  ApproachShortRandomly(out, previous, 255);
  EXPECT_EQ(out, 255);
  EXPECT_EQ(previous, 40);
  // From 255 the target is taken at once.
  previous = 255;
  ApproachShortRandomly(out, previous, 12);
  EXPECT_EQ(out, 12);
  EXPECT_EQ(previous, 12);

  // Otherwise one unit on each draw of the global generator that comes up.
  g_randomGenerator.SetSeed(777);
  CRandomGenerator shadow(777);
  previous = 50;
  uint16_t expected = 50;
  for (int i = 0; i < 200; ++i) {
    // The shadow generator has the same seed, so it foretells the draws as long as the function
    // takes exactly one per call on the way from 50 to 20. The guard stops the model at the
    // target.
    if (expected != 20 && shadow.Chance(0.5f)) --expected;
    ApproachShortRandomly(out, previous, 20);
    // out still held 12 before this loop, so a match also shows that the steps start from
    // previous.
    ASSERT_EQ(out, expected) << i;
    ASSERT_EQ(previous, expected);
  }
  EXPECT_EQ(out, 20);
}

TEST(Numeric, ApproachWithAcceleration) {
  float value = 0, velocity = 0;
  ApproachWithAcceleration(value, velocity, 10.0f, 100.0f, 0.01f, 1.0f);  // 20 ms
  // Velocity gains 100 * 0.02 = 2, and the move uses the mean of old and new velocity: 1 * 0.02 =
  // 0.02. The second call goes from 2 to 4, mean 3, and adds 0.06.
  EXPECT_FLOAT_EQ(value, 0.02f);
  EXPECT_FLOAT_EQ(velocity, 2.0f);
  ApproachWithAcceleration(value, velocity, 10.0f, 100.0f, 0.01f, 1.0f);
  EXPECT_FLOAT_EQ(value, 0.08f);
  EXPECT_FLOAT_EQ(velocity, 4.0f);

  // The acceleration takes the sign of the gap; opposing velocity is dropped.
  value = 0;
  velocity = 5;
  ApproachWithAcceleration(value, velocity, -10.0f, 100.0f, 0.01f, 1.0f);
  EXPECT_FLOAT_EQ(value, -0.02f);
  EXPECT_FLOAT_EQ(velocity, -2.0f);

  // Never past the target; within tolerance it snaps and stops.
  value = 0;
  velocity = 1000;
  // At this velocity one step would cover about 20 units, so the move is cut short at the target.
  ApproachWithAcceleration(value, velocity, 1.0f, 100.0f, 0.01f, 1.0f);
  EXPECT_EQ(value, 1.0f);
  value = 9.995f;
  velocity = 3;
  // The gap of 0.005 is inside the tolerance of 0.01.
  ApproachWithAcceleration(value, velocity, 10.0f, 100.0f, 0.01f, 1.0f);
  EXPECT_EQ(value, 10.0f);
  EXPECT_EQ(velocity, 0.0f);
}

TEST(Intersection, SegmentKindsTable) {
  struct Case {
    const char* what;
    CVector2D p0, d0, p1, d1;
    int kind;
    float a, b;
  };
  // A segment is a start point and an offset to its end. For a point, a and b are the positions
  // along the first and second segment; for an overlap both are measured along the first, in
  // ascending order and clipped to 0 and 1. "collinear reversed" covers x from 1 to 3 out of 4,
  // hence 0.25 and 0.75.
  const Case cases[] = {
      {"crossing", {0, 0}, {2, 0}, {1, -1}, {0, 2}, kIntersectPoint, 0.5f, 0.5f},
      {"shared end point", {0, 0}, {1, 0}, {1, 0}, {0, 1}, kIntersectPoint, 1.0f, 0.0f},
      {"lines meet past the end", {0, 0}, {1, 0}, {2, -1}, {0, 2}, kIntersectNone, 0, 0},
      {"parallel apart", {0, 0}, {1, 0}, {0, 1}, {1, 0}, kIntersectNone, 0, 0},
      {"collinear inside", {0, 0}, {4, 0}, {1, 0}, {2, 0}, kIntersectOverlap, 0.25f, 0.75f},
      {"collinear reversed", {0, 0}, {4, 0}, {3, 0}, {-2, 0}, kIntersectOverlap, 0.25f, 0.75f},
      {"collinear past the end", {0, 0}, {4, 0}, {2, 0}, {5, 0}, kIntersectOverlap, 0.5f, 1.0f},
      {"collinear covering", {0, 0}, {4, 0}, {-1, 0}, {6, 0}, kIntersectOverlap, 0.0f, 1.0f},
      {"collinear touching start", {0, 0}, {4, 0}, {-2, 0}, {2, 0}, kIntersectPoint, 0.0f, 1.0f},
      {"collinear touching end", {0, 0}, {4, 0}, {4, 0}, {3, 0}, kIntersectPoint, 1.0f, 0.0f},
      {"collinear apart", {0, 0}, {4, 0}, {5, 0}, {1, 0}, kIntersectNone, 0, 0},
      {"diagonal collinear", {1, 1}, {2, 2}, {2, 2}, {2, 2}, kIntersectOverlap, 0.5f, 1.0f},
      {"zero-length first", {1, 0}, {0, 0}, {0, 0}, {2, 0}, kIntersectNone, 0, 0},
      // A zero-length second segment is a point: found where it lies on the first.
      {"zero-length second inside", {0, 0}, {2, 0}, {1, 0}, {0, 0}, kIntersectOverlap, 0.5f, 0.5f},
      {"zero-length second at start", {0, 0}, {2, 0}, {0, 0}, {0, 0}, kIntersectPoint, 0.0f, 0.0f},
      {"zero-length second at end", {0, 0}, {2, 0}, {2, 0}, {0, 0}, kIntersectPoint, 1.0f, 0.0f},
      {"zero-length second beyond", {0, 0}, {2, 0}, {3, 0}, {0, 0}, kIntersectNone, 0, 0},
      {"zero-length second aside", {0, 0}, {2, 0}, {1, 1}, {0, 0}, kIntersectNone, 0, 0},
      {"both zero-length", {1, 0}, {0, 0}, {1, 0}, {0, 0}, kIntersectNone, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SegmentIntersection2D out;
    // A marker value, so that a miss has to write kIntersectNone itself.
    out.kind = 99;
    EXPECT_EQ(IntersectSegments2D(c.p0, c.d0, c.p1, c.d1, out), c.kind != kIntersectNone);
    EXPECT_EQ(out.kind, c.kind);
    if (c.kind == kIntersectNone) continue;
    EXPECT_NEAR(out.params[0], c.a, 1e-6f);
    EXPECT_NEAR(out.params[1], c.b, 1e-6f);
  }
}

TEST(Intersection, LinesReportOffsetAndParameters) {
  LineIntersection2D out;
  ASSERT_TRUE(
      IntersectLines2D(CVector2D(0, 0), CVector2D(1, 0), CVector2D(2, -1), CVector2D(0, 2), out));
  EXPECT_EQ(out.kind, kIntersectPoint);
  // Both parameters reach (2, 0): twice (1, 0) from the origin, and half of (0, 2) from (2, -1).
  // The offset is the second start minus the first.
  EXPECT_FLOAT_EQ(out.t0, 2.0f);  // lines are unbounded
  EXPECT_FLOAT_EQ(out.t1, 0.5f);
  EXPECT_FLOAT_EQ(out.offset.x, 2.0f);
  EXPECT_FLOAT_EQ(out.offset.y, -1.0f);
  EXPECT_FLOAT_EQ(out.dir0LengthSq, 1.0f);
  EXPECT_TRUE(
      IntersectLines2D(CVector2D(0, 0), CVector2D(1, 1), CVector2D(5, 5), CVector2D(-2, -2), out));
  // (5, 5) lies on the first line and the directions are opposite, which still counts as the same
  // line.
  EXPECT_EQ(out.kind, kIntersectOverlap);
  EXPECT_FALSE(
      IntersectLines2D(CVector2D(0, 0), CVector2D(1, 1), CVector2D(5, 4), CVector2D(-2, -2), out));
  EXPECT_EQ(out.kind, kIntersectNone);
  // A point as the second line: on line 0 or not.
  EXPECT_TRUE(
      IntersectLines2D(CVector2D(0, 0), CVector2D(1, 1), CVector2D(-3, -3), CVector2D(0, 0), out));
  EXPECT_EQ(out.kind, kIntersectOverlap);
  EXPECT_FALSE(
      IntersectLines2D(CVector2D(0, 0), CVector2D(1, 1), CVector2D(-3, -2), CVector2D(0, 0), out));
  EXPECT_EQ(out.kind, kIntersectNone);
  // A point as the first line is refused, wherever it lies.
  EXPECT_FALSE(
      IntersectLines2D(CVector2D(1, 0), CVector2D(0, 0), CVector2D(0, 0), CVector2D(2, 0), out));
  EXPECT_EQ(out.kind, kIntersectNone);
}

TEST(Numeric, FindStringInTable) {
  const char* const table[] = {"ALPHA", "Beta", nullptr, "gamma"};
  // The fourth argument is what a failed search returns; the last one makes the comparison ignore
  // case.
  EXPECT_EQ(FindStringInTable(table, 4, "alpha", -1, true), 0);
  EXPECT_EQ(FindStringInTable(table, 4, "alpha", -1, false), -1);
  EXPECT_EQ(FindStringInTable(table, 4, "Beta", -1, false), 1);
  // The null entry at index 2 is stepped over, not taken as the end of the table.
  EXPECT_EQ(FindStringInTable(table, 4, "GAMMA", 7, true), 3);
  // A prefix is not a match.
  EXPECT_EQ(FindStringInTable(table, 4, "gam", 7, true), 7);
  EXPECT_EQ(FindStringInTable(table, 1, "Beta", 7, false), 7);  // outside the count
  EXPECT_EQ(FindStringInTable(table, 4, nullptr, 5, true), 5);
  EXPECT_EQ(FindStringInTable(nullptr, 4, "Beta", 5, true), 5);
}
