#include "world/collision/col_sweep.h"

#include <gtest/gtest.h>

#include <random>

namespace {

CSphere Sphere(float r, CVector c) {
  CSphere s;
  s.Set(r, c);
  return s;
}

// Triangle in z = 0 facing +z: normal (c - a) x (b - a) must be +z.
const CVector kTri[3] = {{0, 0, 0}, {0, 4, 0}, {4, 0, 0}};
const CVector kUp(0, 0, 1);

TEST(Sweeps, OverlappingSpheresGiveFractionZeroAndTheMidpoint) {
  for (const CVector& move : {CVector(0, 0, 0), CVector(5, 0, 0), CVector(0.5f, 2, 1)}) {
    float f = 9;
    CVector p;
    ASSERT_TRUE(
        SweepSphereSphere(Sphere(1, {0, 0, 0}), Sphere(1, {1, 0, 0}), 1.0f, move, {}, f, p));
    EXPECT_EQ(f, 0.0f);
    EXPECT_FLOAT_EQ(p.x, 0.5f);
  }
  float f = 0;
  CVector p;
  ASSERT_TRUE(
      SweepSphereSphere(Sphere(1, {0, 0, 0}), Sphere(1, {4, 0, 0}), 1.0f, {4, 0, 0}, {}, f, p));
  EXPECT_FLOAT_EQ(f, 0.5f);
  EXPECT_FLOAT_EQ(p.x, 3.0f);
  EXPECT_FALSE(
      SweepSphereSphere(Sphere(1, {0, 0, 0}), Sphere(1, {4, 0, 0}), 1.0f, {-4, 0, 0}, {}, f, p));
  // Overlapping but moving apart: no contact to hold them together.
  EXPECT_FALSE(
      SweepSphereSphere(Sphere(1, {0, 0, 0}), Sphere(1, {1, 0, 0}), 1.0f, {-1, 0, 0}, {}, f, p));
}

TEST(Sweeps, FaceHitsAndTheSidesThatSkipTheFace) {
  float d = 0;
  CVector n, p;
  int32_t kind = -1;
  ASSERT_TRUE(SweepSphereTriangle(kTri, kUp, Sphere(0.5f, {1, 1, 3}), {0, 0, -5}, d, n, p, kind));
  EXPECT_EQ(kind, kSweepContactFace);
  EXPECT_FLOAT_EQ(d, 2.5f);
  EXPECT_FLOAT_EQ(p.z, 0.0f);
  EXPECT_FLOAT_EQ(n.z, 1.0f);
  // Moving parallel to the plane: never, even into an edge.
  EXPECT_FALSE(
      SweepSphereTriangle(kTri, kUp, Sphere(0.5f, {-2, 1, 0.2f}), {5, 0, 0}, d, n, p, kind));
  // Moving away.
  EXPECT_FALSE(SweepSphereTriangle(kTri, kUp, Sphere(0.5f, {1, 1, 3}), {0, 0, 5}, d, n, p, kind));
  // Within r of the plane in front: no face, only an edge or a vertex.
  EXPECT_FALSE(
      SweepSphereTriangle(kTri, kUp, Sphere(0.5f, {1, 1, 0.3f}), {0, 0, -1}, d, n, p, kind));
  ASSERT_TRUE(
      SweepSphereTriangle(kTri, kUp, Sphere(0.5f, {-0.45f, 1, 0.45f}), {0, 0, -1}, d, n, p, kind));
  EXPECT_EQ(kind, kSweepContactEdge);
  EXPECT_NEAR(p.x, 0.0f, 1e-5f);
  EXPECT_NEAR(p.y, 1.0f, 1e-5f);
  EXPECT_NEAR(p.z, 0.0f, 1e-5f);
}

TEST(Sweeps, StraightAtAVertexGivesKindZeroAndTheVertex) {
  float d = 0;
  CVector n, p;
  int32_t kind = -1;
  // Aimed at vertex (0,0,0) from outside the triangle, diagonally down.
  const CVector dir(1, 1, -1);
  const CVector start = CVector(0, 0, 0) - dir * 3.0f;
  ASSERT_TRUE(SweepSphereTriangle(kTri, kUp, Sphere(0.5f, start), dir * 5.0f, d, n, p, kind));
  EXPECT_EQ(kind, kSweepContactEdge);
  EXPECT_NEAR((p - CVector(0, 0, 0)).Magnitude(), 0.0f, 1e-5f);
  CVector unit = dir;
  unit.Normalise();
  const CVector centreAtContact = start + unit * d;
  CVector expect = centreAtContact - p;
  expect.Normalise();
  EXPECT_NEAR((n - expect).Magnitude(), 0.0f, 1e-4f);
  EXPECT_NEAR((centreAtContact - p).Magnitude(), 0.5f, 1e-4f);
}

TEST(Sweeps, DownOntoTheTopOfABoxHitsTheMaxZFaceOnce) {
  float d = 0;
  CVector n, p;
  int32_t kind = -1, faces = 0;
  ASSERT_TRUE(SweepSphereBox({0, 0, 0}, {2, 2, 1}, Sphere(0.25f, {1, 1, 3}), {0, 0, -4}, d, n, p,
                             kind, faces));
  EXPECT_EQ(kind, kSweepContactFace);
  EXPECT_EQ(faces, 1);
  EXPECT_FLOAT_EQ(n.z, 1.0f);
  EXPECT_FLOAT_EQ(d, 1.75f);
}

// A sphere that already overlaps a box is stopped where it stands when it moves deeper, with the
// normal of the side it is in by; moving along or out of that side it goes free.
TEST(Sweeps, ASphereAlreadyInABoxIsStoppedGoingDeeper) {
  const CVector mn(0, 0, 0), mx(8, 1, 3);
  struct Case {
    CVector centre, move;
    bool hit;
    CVector normal;
    int32_t kind;
  };
  const Case cases[] = {
      {{4, 0.3f, 1.5f}, {0, 0.2f, 0}, true, {0, -1, 0}, kSweepContactFace},     // centre inside
      {{4, 0.3f, 1.5f}, {0, -0.2f, 0}, false, {}, 0},                           // backing out
      {{4, 0.7f, 1.5f}, {0, -0.2f, 0}, true, {0, 1, 0}, kSweepContactFace},     // from the far side
      {{0.2f, 0.4f, 1.5f}, {0.1f, 0, 0}, true, {-1, 0, 0}, kSweepContactFace},  // by the end face
      // A centre still outside is left to the overlap pass, so that what rests a little in the
      // ground (a ped's or a wheel's sphere) is not held where it stands.
      {{4, -0.3f, 1.5f}, {0, 0.2f, 0}, false, {}, 0},         // through the face
      {{4, -0.3f, 1.5f}, {0.2f, 0, 0}, false, {}, 0},         // along the face
      {{-0.3f, -0.3f, 1.5f}, {0.1f, 0.1f, 0}, false, {}, 0},  // at an edge
  };
  for (const Case& k : cases) {
    float d = -1;
    CVector n, p;
    int32_t kind = -1, faces = 0;
    const bool hit = SweepSphereBox(mn, mx, Sphere(0.6f, k.centre), k.move, d, n, p, kind, faces);
    ASSERT_EQ(hit, k.hit) << k.centre.x << " " << k.centre.y << " by " << k.move.y;
    if (!hit) continue;
    EXPECT_EQ(d, 0.0f);
    EXPECT_EQ(faces, 1);
    EXPECT_EQ(kind, k.kind);
    EXPECT_NEAR(n.x, k.normal.x, 1e-5f);
    EXPECT_NEAR(n.y, k.normal.y, 1e-5f);
    EXPECT_NEAR(n.z, k.normal.z, 1e-5f);
  }
}

TEST(Distances, RootsPointInTriangleAndSegments) {
  int32_t roots = 0;
  float t1 = 0, t2 = 0;
  ASSERT_TRUE(SolveLineSphere(Sphere(1, {0, 0, 0}), {-2, 0, 0}, {2, 0, 0}, &roots, &t1, &t2));
  EXPECT_EQ(roots, 2);
  EXPECT_FLOAT_EQ(t1, 0.75f);
  EXPECT_FLOAT_EQ(t2, 0.25f);
  EXPECT_TRUE(IsPointInTriangle(kTri[0], kTri[1], kTri[2], {0, 2, 0}));  // on an edge
  EXPECT_TRUE(IsPointInTriangle(kTri[0], kTri[1], kTri[2], {4, 0, 0}));  // a vertex
  EXPECT_FALSE(IsPointInTriangle(kTri[0], kTri[1], kTri[2], {3, 3, 0}));
  const CVector quad[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  EXPECT_TRUE(IsPointInPolygon(4, quad, {1.5f, 1.9f, 0}));
  CPlane plane;
  plane.SetFromPointNormal({0, 0, 2}, {0, 0, 5});
  EXPECT_FLOAT_EQ(plane.Distance({1, 1, 5}), 3.0f);
  float t = 0;
  EXPECT_TRUE(LineIntersection2D({0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, &t));
  EXPECT_FLOAT_EQ(t, 0.5f);
  EXPECT_FALSE(LineIntersection2D({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, &t));
  float s = 0;
  EXPECT_FLOAT_EQ(DistSegmentSegmentSqr({{0, 0, 0}, {2, 0, 0}}, {{1, -1, 3}, {0, 2, 0}}, &s, &t),
                  9.0f);
  EXPECT_FLOAT_EQ(s, 0.5f);
  EXPECT_FLOAT_EQ(t, 0.5f);
  EXPECT_FLOAT_EQ(DistPointSegmentSqr({5, 1, 0}, {{0, 0, 0}, {2, 0, 0}}, &t), 10.0f);
  EXPECT_EQ(t, 1.0f);
  CVector foot;
  EXPECT_FLOAT_EQ(DistPointLine({5, 1, 0}, {0, 0, 0}, {2, 0, 0}, &foot), 1.0f);
  EXPECT_FLOAT_EQ(foot.x, 5.0f);
}

// The segment-triangle distance agrees with dense sampling.
TEST(Distances, SegmentTriangleMatchesSampling) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-3, 3);
  for (int iter = 0; iter < 200; ++iter) {
    const CColTriangleFrame tri{
        {u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}};
    const CColSegment seg{{u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}};
    float s = 0, t = 0, q = 0;
    const float d = DistSegmentTriangleSqr(seg, tri, &s, &t, &q);
    const CVector onTri = tri.origin + tri.edge0 * s + tri.edge1 * t;
    const CVector onSeg = seg.origin + seg.direction * q;
    EXPECT_NEAR((onTri - onSeg).MagnitudeSqr(), d, 1e-3f + d * 1e-3f);
    float sampled = 1e30f;
    for (int i = 0; i <= 40; ++i) {
      const CVector p = seg.origin + seg.direction * (i / 40.0f);
      sampled = std::fmin(sampled, DistPointTriangleSqr(p, tri));
    }
    EXPECT_LE(d, sampled + 1e-4f);
  }
}

}  // namespace
