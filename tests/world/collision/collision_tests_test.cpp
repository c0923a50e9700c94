/*
 * Checks the exact tests between spheres, boxes, lines and triangles on small shapes whose answers
 * can be worked out by hand. The Process functions fill a contact and lower a best value that the
 * caller holds across calls, starting at 1e24 for spheres and at 1, the whole line, for lines; the
 * Intersects functions only answer yes or no. Many cases sit on a boundary, because the two kinds
 * treat touching differently. The line-box answer is also compared with a plain reference over
 * many random lines.
 */
#include "world/collision/collision_tests.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

namespace {

CColSphere Sphere(float r, CVector c, uint8_t surface = 0, uint8_t piece = 0) {
  CColSphere s;
  s.Set(r, c, surface, piece);
  return s;
}
CColBox Box(CVector mn, CVector mx, uint8_t surface = 0) {
  CColBox b;
  b.Set(mn, mx, surface, 0);
  return b;
}

// A triangle in the z = 0 plane with corners (0,0), (4,0), (0,4), surface 7.
struct FlatTriangle {
  CColVertex v[3];
  CColTriangle t;
  FlatTriangle() {
    v[0].Set({0, 0, 0});
    v[1].Set({4, 0, 0});
    v[2].Set({0, 4, 0});
    t.a = 0;
    t.b = 1;
    t.c = 2;
    t.surface = 7;
  }
};

// Centres 2 apart with radii of 1 and 1 only touch, and the limit is strict. In the second pair
// A's centre lies inside B, so it becomes the contact point itself, the depth is A's radius of 1
// and best drops to 0.
TEST(SphereTests, TouchingSpheresGiveNoContactAndACentreInsideGivesDepthOfTheRadius) {
  CColContact c;
  float best = 1e24f;
  EXPECT_FALSE(ProcessSphereSphere(Sphere(1, {0, 0, 0}), Sphere(1, {2, 0, 0}), c, best));
  EXPECT_EQ(best, 1e24f);
  EXPECT_TRUE(
      ProcessSphereSphere(Sphere(1, {0, 0, 0}, 3, 4), Sphere(2, {0.5f, 0, 0}, 5, 6), c, best));
  EXPECT_EQ(c.point.x, 0.0f);
  EXPECT_FLOAT_EQ(c.depth, 1.0f);
  EXPECT_EQ(best, 0.0f);
  EXPECT_EQ(c.surfaceA, 3);
  EXPECT_EQ(c.pieceA, 4);
  EXPECT_EQ(c.surfaceB, 5);
  EXPECT_EQ(c.pieceB, 6);
  EXPECT_FLOAT_EQ(c.normal.x, -1.0f);
}

// Inside the box the depth is the distance to the nearest face plus the radius: at x = 0.9 the
// face at 1 is 0.1 away, giving 0.1 + 0.5. Equal distances go to z, which fixes the answer for
// centres on a diagonal.
TEST(SphereTests, CentreInsideABoxTakesTheNearestFaceAndTiesGoToZ) {
  struct Case {
    CVector centre;
    CVector normal;
    float depth;
  } cases[] = {
      {{0.9f, 0, 0}, {1, 0, 0}, 0.1f + 0.5f},
      {{0, -0.8f, 0}, {0, -1, 0}, 0.2f + 0.5f},
      {{0.7f, 0.7f, 0.7f}, {0, 0, 1}, 0.3f + 0.5f},  // three-way tie
      {{0.6f, 0, -0.6f}, {0, 0, -1}, 0.4f + 0.5f},   // x and z tie
  };
  for (const Case& k : cases) {
    CColContact c;
    float best = 1e24f;
    ASSERT_TRUE(ProcessSphereBox(Sphere(0.5f, k.centre), Box({-1, -1, -1}, {1, 1, 1}, 9), c, best));
    EXPECT_FLOAT_EQ(c.normal.x, k.normal.x);
    EXPECT_FLOAT_EQ(c.normal.y, k.normal.y);
    EXPECT_FLOAT_EQ(c.normal.z, k.normal.z);
    EXPECT_NEAR(c.depth, k.depth, 1e-6f);
    EXPECT_EQ(c.point.x, k.centre.x);
    EXPECT_EQ(best, 0.0f);
    EXPECT_EQ(c.surfaceB, 9);
    // A second box with the same best cannot replace an inside contact.
    EXPECT_FALSE(ProcessSphereBox(Sphere(0.5f, k.centre), Box({-2, -2, -2}, {2, 2, 2}), c, best));
  }
}

// On each axis the centre is 0.8 beyond the corner, less than the radius, but the straight
// distance is 0.8 times the root of 3, about 1.39.
TEST(SphereTests, ACornerWhoseCubeOverlapsButSurfaceDoesNotGivesNoContact) {
  CColContact c;
  float best = 1e24f;
  // Cube reaches the corner region, the sphere itself does not.
  EXPECT_FALSE(
      ProcessSphereBox(Sphere(1.0f, {1.8f, 1.8f, 1.8f}), Box({-1, -1, -1}, {1, 1, 1}), c, best));
  EXPECT_TRUE(ProcessSphereBox(Sphere(1.0f, {1.5f, 0, 0}), Box({-1, -1, -1}, {1, 1, 1}), c, best));
  EXPECT_FLOAT_EQ(c.depth, 0.5f);
  EXPECT_FLOAT_EQ(c.normal.x, 1.0f);
}

TEST(SphereTests, SphereAgainstTriangleRegions) {
  FlatTriangle tri;
  // The hypotenuse is x + y = 4, so (3, 3) lies 2 / sqrt(2), about 1.41, from it, past the radius
  // of 1. At (-0.5, -0.5) the corner is only 0.71 away.
  struct Case {
    CVector centre;
    bool hit;
    CVector point;
  } cases[] = {
      {{1, 1, 0.5f}, true, {1, 1, 0}},       // face
      {{2, -0.5f, 0}, true, {2, 0, 0}},      // beyond edge a-b
      {{-0.5f, -0.5f, 0}, true, {0, 0, 0}},  // vertex region
      {{1, 1, 1.5f}, false, {}},             // too far above
      {{3, 3, 0}, false, {}},                // beyond the hypotenuse, out of reach
  };
  for (const Case& k : cases) {
    CColContact c;
    float best = 1e24f;
    const CColSphere s = Sphere(1.0f, k.centre, 2);
    EXPECT_EQ(SphereIntersectsTriangle(s, tri.v, tri.t), k.hit);
    EXPECT_EQ(ProcessSphereTriangle(s, tri.v, tri.t, c, best), k.hit);
    if (!k.hit) continue;
    EXPECT_NEAR(c.point.x, k.point.x, 1e-5f);
    EXPECT_NEAR(c.point.y, k.point.y, 1e-5f);
    EXPECT_NEAR(c.point.z, k.point.z, 1e-5f);
    EXPECT_EQ(c.surfaceB, 7);
    EXPECT_EQ(c.pieceB, 0);
    EXPECT_EQ(c.surfaceA, 2);
    EXPECT_NEAR(c.normal.Magnitude(), 1.0f, 1e-5f);
  }
}

// The fraction t is where the line crosses a face. From x = -1 to 2 it meets x = 0 after 1 of 3
// units; from z = 0.5 to 2 it leaves at z = 1 after 0.5 of 1.5.
TEST(LineTests, BoxFacesAreEnteredStrictlyAndAStartInsideLeavesThroughAFace) {
  const CColBox box = Box({0, 0, 0}, {1, 1, 1}, 4);
  struct Case {
    CVector s, e;
    bool hit;
    CVector normal;
    float t;
  } cases[] = {
      {{-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true, {-1, 0, 0}, 1.0f / 3.0f},
      {{0.5f, 0.5f, 3}, {0.5f, 0.5f, -1}, true, {0, 0, 1}, 0.5f},
      {{-1, 0.5f, 0.5f}, {0, 0.5f, 0.5f}, false, {}, 0},                    // ends on the face
      {{-1, 0, 0.5f}, {2, 0, 0.5f}, false, {}, 0},                          // slides along a face
      {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 2}, true, {0, 0, 1}, 1.0f / 3.0f},  // from inside
  };
  for (const Case& k : cases) {
    CColContact c;
    c.depth = 77.0f;
    float best = 1.0f;
    EXPECT_EQ(ProcessLineBox(CColLine(k.s, k.e), box, c, best), k.hit);
    if (k.hit) {
      EXPECT_FLOAT_EQ(c.normal.x, k.normal.x);
      EXPECT_FLOAT_EQ(c.normal.z, k.normal.z);
      EXPECT_NEAR(best, k.t, 1e-6f);
      // For lines the depth field carries the hit's fraction, not a distance inside.
      EXPECT_EQ(c.depth, best);
      EXPECT_EQ(c.surfaceB, 4);
    } else {
      EXPECT_EQ(c.depth, 77.0f);  // untouched
      EXPECT_EQ(best, 1.0f);
    }
  }
  EXPECT_TRUE(
      LineIntersectsBox(CColLine({0.5f, 0.5f, 0.5f}, {0.6f, 0.6f, 0.6f}), box.min, box.max));
  EXPECT_FALSE(LineIntersectsBox(CColLine({-1, 0, 0.5f}, {2, 0, 0.5f}), box.min, box.max));
}

// The box test with the face loop spelled out, one face after another
// choosing its axes: the yes/no answer every line must keep.
bool ReferenceLineIntersectsBox(const CColLine& line, const CVector& mn, const CVector& mx) {
  const auto axis = [](const CVector& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); };
  const auto inside = [&](const CVector& p) {
    return p.x > mn.x && p.x < mx.x && p.y > mn.y && p.y < mx.y && p.z > mn.z && p.z < mx.z;
  };
  if (inside(line.start) || inside(line.end)) return true;
  const float planes[6] = {mn.x, mx.x, mn.y, mx.y, mn.z, mx.z};
  for (int face = 0; face < 6; ++face) {
    const int k = face / 2;
    const float v = planes[face];
    const float s = axis(line.start, k), e = axis(line.end, k);
    // The product is below 0 only when the ends lie strictly on opposite sides of the plane, which
    // also keeps e - s from being 0 in the division below. As a negated test it skips the face
    // when the product is NaN.
    if (!((s - v) * (e - v) < 0.0f)) continue;
    const float t = (v - s) / (e - s);
    const CVector point = line.start + (line.end - line.start) * t;
    bool in = true;
    for (int j = 0; j < 3; ++j)
      if (j != k && !(axis(point, j) > axis(mn, j) && axis(point, j) < axis(mx, j))) in = false;
    if (in) return true;
  }
  return false;
}

TEST(LineTests, TheBoxTestAnswersAsTheFaceLoopDoes) {
  std::mt19937 rng(61);
  static const float kOdd[] = {0.0f,     -0.0f,     1.0f, -1.0f, FLT_MAX, -FLT_MAX, 1e-30f, FLT_MIN,
                               INFINITY, -INFINITY, NAN,  2.0f,  -2.0f,   1e-5f,    0.5f,   -0.5f};
  std::uniform_real_distribution<float> u(-3.0f, 3.0f);
  // About one value in eight is swapped for an odd one, such as a signed zero, an infinity, NaN or
  // a size near the float limits, where a faster test could easily part from the reference.
  const auto pick = [&](float ordinary) { return rng() % 8 ? ordinary : kOdd[rng() % 16]; };
  int hits = 0;
  for (int q = 0; q < 300000; ++q) {
    CVector mn(pick(-1.0f), pick(-1.0f), pick(-1.0f)), mx(pick(1.0f), pick(1.0f), pick(1.0f));
    if (rng() % 16 == 0) std::swap(mn.x, mx.x);
    CVector a(pick(u(rng)), pick(u(rng)), pick(u(rng))),
        b(pick(u(rng)), pick(u(rng)), pick(u(rng)));
    switch (rng() % 6) {
      case 0:  // from a corner or along an edge
        a = mn;
        b.y = a.y;
        break;
      case 1:  // vertical
        b.x = a.x, b.y = a.y;
        break;
      case 2:  // in a face's plane
        a.z = b.z = mx.z;
        break;
      default:
        break;
    }
    const CColLine line(a, b);
    const bool want = ReferenceLineIntersectsBox(line, mn, mx);
    ASSERT_EQ(LineIntersectsBox(line, mn, mx), want) << q;
    hits += want;
  }
  EXPECT_GT(hits, 30000);
}

TEST(LineTests, ALineStartingInsideASphereIsNoHitAndAZeroLengthLineIsAPointTest) {
  const CColSphere s = Sphere(1.0f, {0, 0, 0}, 3);
  CColContact c;
  float best = 1.0f;
  EXPECT_FALSE(LineIntersectsSphere(CColLine({0, 0, 0}, {5, 0, 0}), s));
  EXPECT_FALSE(ProcessLineSphere(CColLine({0, 0, 0}, {5, 0, 0}), s, c, best));
  // From x = -3 to 1 the line is 4 long and meets the sphere at x = -1 after 2, so best becomes
  // 0.5.
  EXPECT_TRUE(ProcessLineSphere(CColLine({-3, 0, 0}, {1, 0, 0}), s, c, best));
  EXPECT_FLOAT_EQ(best, 0.5f);
  EXPECT_FLOAT_EQ(c.point.x, -1.0f);
  EXPECT_FLOAT_EQ(c.normal.x, -1.0f);
  EXPECT_EQ(c.surfaceB, 3);
  // No length: only a point in the sphere hits, and nothing divides by zero.
  EXPECT_TRUE(LineIntersectsSphere(CColLine({0.5f, 0, 0}, {0.5f, 0, 0}), s));
  EXPECT_FALSE(LineIntersectsSphere(CColLine({5, 5, 5}, {5, 5, 5}), s));
  // A new best, because the old one has dropped to 0.5 and could refuse a hit by itself.
  float b2 = 1.0f;
  EXPECT_FALSE(ProcessLineSphere(CColLine({5, 5, 5}, {5, 5, 5}), s, c, b2));
}

// The crossing at the line's end has fraction 1, which is no nearer than the best of 1 held at the
// start, so the contact version refuses what the yes/no version accepts.
TEST(LineTests, ALineEndingOnTheTrianglePlaneHitsForYesNoButNotForTheContact) {
  FlatTriangle tri;
  const CColLine ending({1, 1, 2}, {1, 1, 0});
  EXPECT_TRUE(LineIntersectsTriangle(ending, tri.v, tri.t));
  CColContact c;
  float best = 1.0f;
  EXPECT_FALSE(ProcessLineTriangle(ending, tri.v, tri.t, c, best));
  // Lying in the plane: neither.
  const CColLine inPlane({-1, 1, 0}, {3, 1, 0});
  EXPECT_FALSE(LineIntersectsTriangle(inPlane, tri.v, tri.t));
  EXPECT_FALSE(ProcessLineTriangle(inPlane, tri.v, tri.t, c, best));
  // Through an edge counts as inside.
  const CColLine edge({2, 0, 1}, {2, 0, -1});
  EXPECT_TRUE(LineIntersectsTriangle(edge, tri.v, tri.t));
  EXPECT_TRUE(ProcessLineTriangle(edge, tri.v, tri.t, c, best));
  EXPECT_FLOAT_EQ(best, 0.5f);
  EXPECT_EQ(c.surfaceB, 7);
  EXPECT_NEAR(std::fabs(c.normal.z), 1.0f, 1e-6f);
}

// The axis code names the normal's main direction and its sign: here 0 is +x, 1 is -x and 4 is +z.
// Swapping b and c turns the normal round, which is why the first two calls give different codes.
TEST(Geometry, PlaneAxisCodesAndDistances) {
  CVector n;
  float k = 0;
  int32_t axis = -1;
  CalcTrianglePlane({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, n, k, &axis);
  EXPECT_EQ(axis, 1);  // (c - a) x (b - a) = -x
  CalcTrianglePlane({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, n, k, &axis);
  EXPECT_EQ(axis, 0);
  CalcTrianglePlane({0, 0, 5}, {0, 1, 5}, {1, 0, 5}, n, k, &axis);
  EXPECT_EQ(axis, 4);
  EXPECT_FLOAT_EQ(k, 5.0f);
  EXPECT_FLOAT_EQ(PointSegmentDistanceSqr({0, 0, 0}, {2, 0, 0}, {1, 3, 0}), 9.0f);
  // The point lies before the segment's start, so the distance is taken to that end and not to the
  // endless line, which would give 0.
  EXPECT_FLOAT_EQ(PointSegmentDistanceSqr({0, 0, 0}, {2, 0, 0}, {-1, 0, 0}), 1.0f);
  EXPECT_FLOAT_EQ(PointSegmentDistance({0, 0, 0}, {2, 0, 0}, {4, 0, 0}), 2.0f);
  CVector p1, p2;
  ClosestPointsBetweenSegments(CColLine({0, 0, 0}, {2, 0, 0}), CColLine({1, -1, 1}, {1, 1, 1}), p1,
                               p2);
  EXPECT_FLOAT_EQ(p1.x, 1.0f);
  EXPECT_FLOAT_EQ(p2.y, 0.0f);
  EXPECT_TRUE(RectsOverlap(CRect(0, 1, 1, 0), CRect(1, 2, 2, 1)));  // touching edges
  CColBox b = Box({0, 0, 0}, {1, 1, 1});
  // A point on a face is outside, while the sphere test below counts mere contact as overlap:
  // centre 2 minus radius 1 just reaches the face at 1.
  EXPECT_FALSE(IsPointInBox(b, {1, 0.5f, 0.5f}));
  EXPECT_TRUE(SphereOverlapsBox(Sphere(1, {2, 0.5f, 0.5f}), b.min, b.max));  // touching
}

}  // namespace
