/*
 * Exercises quaternion algebra, normalisation, logarithm and exponential, conversion from
 * matrices, interpolation and streaming against values worked out by hand or reached by a second
 * route. Rotations come from AxisAngle; their results are measured part by part in ExpectNear, or
 * go through MatrixOf and back. Sums and products that floats hold exactly are compared with
 * EXPECT_EQ, while results passing through sines, cosines or roots usually get a tolerance. Parts
 * stand in the order w, x, y, z.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/ni_quaternion.h"
#include "tests/support/value_stream.h"

namespace {

// Compares part by part, so q and -q count as different although they turn space alike; a caller
// that can get either sign must align it first.
void ExpectNear(const NiQuaternion& a, const NiQuaternion& b, float tol) {
  EXPECT_NEAR(a.m_fW, b.m_fW, tol);
  EXPECT_NEAR(a.m_fX, b.m_fX, tol);
  EXPECT_NEAR(a.m_fY, b.m_fY, tol);
  EXPECT_NEAR(a.m_fZ, b.m_fZ, tol);
}

// The axis may have any length but zero, which would divide by zero. {0, 3, 4} has length 5 and
// becomes (0, 0.6, 0.8) before it is weighted with the sine of half the angle.
NiQuaternion AxisAngle(float angle, NiPoint3 axis) {
  axis *= 1.0f / axis.Length();
  const float s = std::sin(angle / 2);
  return {std::cos(angle / 2), axis.x * s, axis.y * s, axis.z * s};
}

float Norm(const NiQuaternion& q) { return std::sqrt(NiQuaternion::Dot(q, q)); }

// Builds the rotation matrix of a unit quaternion (rows; columns are the
// images of the axes).
NiMatrix3 MatrixOf(const NiQuaternion& q) {
  // These formulas hold for unit length alone. For (0, 0, 0, 1), z * z = 1 gives the diagonal -1,
  // -1, 1: a half turn about z.
  const float w = q.m_fW, x = q.m_fX, y = q.m_fY, z = q.m_fZ;
  NiMatrix3 m;
  m.m[0][0] = 1 - 2 * (y * y + z * z), m.m[0][1] = 2 * (x * y - w * z),
  m.m[0][2] = 2 * (x * z + w * y);
  m.m[1][0] = 2 * (x * y + w * z), m.m[1][1] = 1 - 2 * (x * x + z * z),
  m.m[1][2] = 2 * (y * z - w * x);
  m.m[2][0] = 2 * (x * z - w * y), m.m[2][1] = 2 * (y * z + w * x),
  m.m[2][2] = 1 - 2 * (x * x + y * y);
  return m;
}

TEST(NiMaths_Quaternion, Arithmetic) {
  const NiQuaternion p(1, 2, 3, 4), q(-2, 0.5f, 1, -1);
  EXPECT_EQ(p + q, NiQuaternion(-1, 2.5f, 4, 3));
  EXPECT_EQ(p - q, NiQuaternion(3, 1.5f, 2, 5));
  EXPECT_EQ(-p, NiQuaternion(-1, -2, -3, -4));
  EXPECT_EQ(p * 2.0f, 2.0f * p);
  // The inverse is the bare conjugate: p has squared length 30, yet nothing is divided by it. It
  // undoes a rotation just for unit quaternions.
  EXPECT_EQ(NiQuaternion::UnitInverse(p), NiQuaternion(1, -2, -3, -4));
  // i * j = k, j * i = -k.
  const NiQuaternion i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
  EXPECT_EQ(i * j, k);
  EXPECT_EQ(j * i, -k);
  EXPECT_EQ(i * i, NiQuaternion(-1, 0, 0, 0));
  // Composition of turns about one axis adds the angles.
  ExpectNear(AxisAngle(0.3f, {1, 1, 0}) * AxisAngle(0.5f, {1, 1, 0}), AxisAngle(0.8f, {1, 1, 0}),
             1e-6f);
  EXPECT_FLOAT_EQ(NiQuaternion::Dot(p, q), -2 + 1 + 3 - 4);
}

TEST(NiMaths_Quaternion, NormalizeTable) {
  const struct {
    const char* label;
    NiQuaternion in;
  } cases[] = {{"long", {2, 0, 0, 0}}, {"mixed", {1, 2, -2, 4}}, {"short", {0.1f, 0.2f, 0, 0}}};
  for (const auto& c : cases) {
    NiQuaternion exact = c.in;
    exact.Normalize();
    EXPECT_NEAR(Norm(exact), 1.0f, 1e-6f) << c.label;
  }
  NiQuaternion zero(0, 0, 0, 0);
  zero.Normalize();
  EXPECT_EQ(zero, NiQuaternion(0, 0, 0, 0));  // not NaN
}

TEST(NiMaths_Quaternion, FastNormalizeNearUnitLength) {
  // The estimate is refined twice below 0.6521197, once below 0.915212, and
  // is first-order only above (2% off by a squared length of 1.2).
  for (float m : {0.3f, 0.5f, 0.65f, 0.7f, 0.9f, 0.95f, 1.0f, 1.05f}) {
    // With w as the sole part, m is the squared length. 0.3 to 0.65 fall in the range refined
    // twice, 0.7 and 0.9 in the range refined once, and the rest above both limits, stopping at
    // 1.05 to stay within the 0.01 tolerance.
    NiQuaternion q(std::sqrt(m), 0, 0, 0);
    q.FastNormalize();
    EXPECT_NEAR(q.m_fW, 1.0f, 0.01f) << m;
  }
  NiQuaternion zero(0, 0, 0, 0);
  zero.FastNormalize();
  EXPECT_EQ(zero, NiQuaternion(0, 0, 0, 0));
}

TEST(NiMaths_Quaternion, LogExpAndAngleAxis) {
  ExpectNear(NiQuaternion::Log(NiQuaternion(1, 0, 0, 0)), NiQuaternion(0, 0, 0, 0), 0.0f);
  ExpectNear(NiQuaternion::Exp(NiQuaternion(0, 0, 0, 0)), NiQuaternion(1, 0, 0, 0), 0.0f);
  const NiQuaternion q = AxisAngle(1.2f, {0, 3, 4});
  ExpectNear(NiQuaternion::Exp(NiQuaternion::Log(q)), q, 1e-6f);
  // The logarithm has w = 0 and a vector part as long as half the angle, so a turn of 1.2 gives
  // length 0.6.
  const NiQuaternion l = NiQuaternion::Log(q);
  EXPECT_EQ(l.m_fW, 0.0f);
  EXPECT_NEAR(std::sqrt(l.m_fX * l.m_fX + l.m_fY * l.m_fY + l.m_fZ * l.m_fZ), 0.6f, 1e-6f);
  // w beyond [-1, 1] is clamped: angle pi (sin ~ 0, factor 1) and 0.
  ExpectNear(NiQuaternion::Log(NiQuaternion(-1.5f, 0.1f, 0, 0)), NiQuaternion(0, 0.1f, 0, 0),
             1e-6f);
  ExpectNear(NiQuaternion::Log(NiQuaternion(1.5f, 0.1f, 0, 0)), NiQuaternion(0, 0.1f, 0, 0), 0.0f);

  // Values that cannot be right answers show that both outputs are written even when there is no
  // rotation to describe.
  float angle = -1;
  NiPoint3 axis(9, 9, 9);
  NiQuaternion(1, 0, 0, 0).ToAngleAxis(angle, axis);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(axis, NiPoint3(0, 0, 0));
  // A vector part of 0.0009 (an angle of about 0.0018) is still treated as no rotation: angle and
  // axis come back as zero.
  NiQuaternion(1, 0.0009f, 0, 0).ToAngleAxis(angle, axis);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(axis, NiPoint3(0, 0, 0));
  q.ToAngleAxis(angle, axis);
  EXPECT_NEAR(angle, 1.2f, 1e-6f);
  EXPECT_NEAR(axis.y, 0.6f, 1e-6f);
  EXPECT_NEAR(axis.z, 0.8f, 1e-6f);
}

TEST(NiMaths_Quaternion, FromRotationTable) {
  // A default NiMatrix3 is the identity, so setting two diagonal entries to -1 is enough for a
  // half turn.
  NiMatrix3 halfTurnZ;
  halfTurnZ.m[0][0] = -1, halfTurnZ.m[1][1] = -1;  // exact 180 degrees about z: trace -1
  NiMatrix3 halfTurnX;
  halfTurnX.m[1][1] = -1, halfTurnX.m[2][2] = -1;
  NiMatrix3 halfTurnY;
  halfTurnY.m[0][0] = -1, halfTurnY.m[2][2] = -1;
  const struct {
    const char* label;
    NiMatrix3 m;
    NiQuaternion expected;
  } exact[] = {
      {"identity", NiMatrix3(), {1, 0, 0, 0}},
      {"half turn about z (branch i = 2)", halfTurnZ, {0, 0, 0, 1}},
      {"half turn about x (branch i = 0)", halfTurnX, {0, 1, 0, 0}},
      {"half turn about y (branch i = 1)", halfTurnY, {0, 0, 1, 0}},
  };
  for (const auto& c : exact) {
    NiQuaternion q(9, 9, 9, 9);
    q.FromRotation(c.m);
    EXPECT_EQ(q, c.expected) << c.label;
  }
  // Both branches agree with the matrix of the quaternion (up to sign).
  for (const NiQuaternion& in : {AxisAngle(0.4f, {1, 2, 3}), AxisAngle(2.9f, {1, -2, 0.5f}),
                                 AxisAngle(3.1f, {0, 0.2f, 1}), AxisAngle(-2.5f, {1, 0, 0.1f})}) {
    NiQuaternion out;
    out.FromRotation(MatrixOf(in));
    // A matrix cannot tell q from -q, so a negative dot product means the other sign came back and
    // is flipped before comparing.
    const float sign = NiQuaternion::Dot(in, out) < 0 ? -1.0f : 1.0f;
    ExpectNear(out * sign, in, 1e-5f);
  }
}

TEST(NiMaths_Quaternion, SlerpEndsAndMiddle) {
  const NiQuaternion p = AxisAngle(0.2f, {0, 0, 1}), q = AxisAngle(1.4f, {0, 0, 1});
  NiQuaternion pn = p, qn = q;
  // The ends are compared for exact equality, so the expected keys must go through the same fast
  // normalisation as Slerp's result.
  pn.FastNormalize();
  qn.FastNormalize();
  EXPECT_EQ(NiQuaternion::Slerp(0.0f, p, q), pn);
  EXPECT_EQ(NiQuaternion::Slerp(1.0f, p, q), qn);
  // At t = 0.5 both halves of the weight give 0.5.
  NiQuaternion middle = p + (q - p) * 0.5f;
  // The keys lie 0.6 apart as quaternions, so the blend has squared length cos(0.3)^2, about
  // 0.913, and needs this step to return to unit length.
  middle.FastNormalize();
  EXPECT_EQ(NiQuaternion::Slerp(0.5f, p, q), middle);
  // Close to true spherical interpolation along the way.
  for (float t : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
    SCOPED_TRACE(t);
    ExpectNear(NiQuaternion::Slerp(t, p, q), AxisAngle(0.2f + 1.2f * t, {0, 0, 1}), 2e-3f);
  }
}

TEST(NiMaths_Quaternion, IntermediateAndSquad) {
  // Evenly spaced keys about one axis: the control point is the key itself.
  const NiQuaternion q0 = AxisAngle(0.2f, {1, 0, 0}), q1 = AxisAngle(0.5f, {1, 0, 0}),
                     q2 = AxisAngle(0.8f, {1, 0, 0});
  // The steps to both neighbours are 0.3 in opposite directions, so their logarithms cancel and
  // leave q1.
  ExpectNear(NiQuaternion::Intermediate(q0, q1, q2), q1, 1e-6f);
  const NiQuaternion a = NiQuaternion::Intermediate(q0, q1, q2),
                     b = NiQuaternion::Intermediate(q1, q2, AxisAngle(1.1f, {1, 0, 0}));
  // At the ends the outer interpolation normalises the key once more.
  ExpectNear(NiQuaternion::Squad(0.0f, q1, a, b, q2), q1, 1e-3f);
  ExpectNear(NiQuaternion::Squad(1.0f, q1, a, b, q2), q2, 1e-3f);
  // Halfway between the angles 0.5 and 0.8 lies 0.65.
  ExpectNear(NiQuaternion::Squad(0.5f, q1, a, b, q2), AxisAngle(0.65f, {1, 0, 0}), 2e-3f);
}

TEST(NiMaths_Quaternion, SnapSaveLoadAndDescribe) {
  // Saving snaps tiny parts to zero in the object itself before writing; -1e-8 is still snapped,
  // while 2e-8 below is kept.
  NiQuaternion q(1, 1e-9f, 0, -1e-8f);
  MemoryValueStream out;
  ASSERT_TRUE(q.SaveBinary(out.Writer()));
  EXPECT_EQ(out.Floats(), (std::vector<float>{1, 0, 0, 0}));
  EXPECT_EQ(q, NiQuaternion(1, 0, 0, 0));  // the value itself changed

  NiQuaternion keep(0.5f, 2e-8f, -0.0f, 0.25f);
  keep.Snap();
  EXPECT_EQ(keep.m_fX, 2e-8f);
  EXPECT_TRUE(std::signbit(keep.m_fY));  // zero is left as it is

  MemoryValueStream big;
  big.bigEndian = true;
  big.PutFloats({0.5f, -0.5f, 0.5f, -0.5f});
  NiQuaternion back;
  ASSERT_TRUE(back.LoadBinary(big.Reader()));
  EXPECT_EQ(back, NiQuaternion(0.5f, -0.5f, 0.5f, -0.5f));
  EXPECT_EQ(back.Describe("m_kRotate"), "m_kRotate: (w=0.5,x=-0.5,y=0.5,z=-0.5)");
  // The first load used up the four floats. A failed load must leave the earlier value whole.
  EXPECT_FALSE(back.LoadBinary(big.Reader()));
  EXPECT_EQ(back, NiQuaternion(0.5f, -0.5f, 0.5f, -0.5f));
}

}  // namespace
