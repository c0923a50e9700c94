/*
 * Exercises the vector, matrix, quaternion, rectangle and spline helpers with GoogleTest cases
 * that build their own inputs and share no mutable state, so they can run in any order. Small
 * local helpers do the comparing: a tolerance check per component, and a byte check for results
 * that must not move at all. Expected values are worked out by hand or obtained from a second
 * route through the same library, such as a rotation built from Euler angles against one built
 * about a single axis. Two composition orders run through the file: a matrix product applies its
 * left operand first, a quaternion product its right operand first.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/core/catmull_rom.h"
#include "app/core/general_maths.h"
#include "app/core/matrix.h"
#include "app/core/quaternion.h"
#include "app/core/rect.h"
#include "app/core/vector.h"
#include "engine/core/ni_transform.h"

namespace {

// The tolerance is absolute, not relative. Results much larger than the ones used here need a
// looser value passed by the caller.
constexpr float kTol = 1e-5f;

// A tolerance of 0 demands equal values, yet +0 and -0 still pass as equal; use BitEqual where the
// sign of a zero matters. A NaN component fails at any tolerance.
void ExpectNear(const CVector& a, const CVector& b, float tol = kTol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Only the three axes and the position are compared. The W members and the attached pointer are
// not, so tests that care about them check them separately.
void ExpectNear(const CMatrix& a, const CMatrix& b, float tol = kTol) {
  ExpectNear(a.right, b.right, tol);
  ExpectNear(a.forward, b.forward, tol);
  ExpectNear(a.up, b.up, tol);
  ExpectNear(a.position, b.position, tol);
}

// Signs count here: q and -q stand for the same rotation but do not compare as near, which the
// slerp tests rely on to tell which way was taken.
void ExpectNear(const CQuaternion& a, const CQuaternion& b, float tol = kTol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
  EXPECT_NEAR(a.w, b.w, tol);
}

bool BitEqual(const CVector& a, const CVector& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The axes are neither unit length nor perpendicular (right . forward is 0.2) and the position is
// not zero. A setter that leaves an old member behind, or touches one it should keep, therefore
// shows up.
CMatrix SomeMatrix() {
  CMatrix m;
  m.right = {0.3f, -1.2f, 0.7f};
  m.forward = {2.0f, 0.1f, -0.4f};
  m.up = {-0.5f, 0.9f, 1.1f};
  m.position = {10.0f, -20.0f, 5.0f};
  return m;
}

// Any axis letter other than x, y or z falls through and returns the default matrix, which the
// tests treat as the identity.
CMatrix Rotation(char axis, float a) {
  CMatrix m;
  if (axis == 'x') m.SetRotationX(a);
  if (axis == 'y') m.SetRotationY(a);
  if (axis == 'z') m.SetRotationZ(a);
  return m;
}

// The triple product is +1 for a right-handed set of unit, perpendicular axes and -1 for a
// mirrored one, a difference that lengths and dot products alone would not reveal.
float Determinant(const CMatrix& m) { return DotProduct(CrossProduct(m.right, m.forward), m.up); }

}  // namespace

// ---- vectors ----

TEST(Vector, NormaliseEdgeCases) {
  CVector zero;
  EXPECT_EQ(zero.Normalise(), 0.0f);
  EXPECT_TRUE(BitEqual(zero, CVector()));

  // A length of 1e-7 counts as zero: the vector is cleared rather than left as it was, and 0 is
  // returned. With the 2e-6 case below, this brackets the floor.
  CVector tiny(1e-7f, 0.0f, 0.0f);
  EXPECT_EQ(tiny.NormaliseWithLength(), 0.0f);
  EXPECT_TRUE(BitEqual(tiny, CVector()));

  // The return value is the length before scaling: sqrt(9 + 16) = 5, then 3/5 = 0.6 and 4/5 = 0.8.
  CVector v(3.0f, 0.0f, 4.0f);
  EXPECT_FLOAT_EQ(v.NormaliseWithLength(), 5.0f);
  ExpectNear(v, {0.6f, 0.0f, 0.8f});

  CVector w(0.0f, -3.0f, 4.0f);
  EXPECT_FLOAT_EQ(w.Normalise(), 5.0f);
  ExpectNear(w, {0.0f, -0.6f, 0.8f});
  // Small but above the NormaliseWithLength floor still normalises.
  CVector small(2e-6f, 0.0f, 0.0f);
  EXPECT_GT(small.NormaliseWithLength(), 0.0f);
  EXPECT_FLOAT_EQ(small.x, 1.0f);
}

TEST(Vector, NormaliseQuickAndDivideBySqrt) {
  CVector zero;
  // Unlike Normalise, this one returns the reciprocal of the length, 1/5 = 0.2 below, so a zero
  // vector reports FLT_MAX instead of 0.
  EXPECT_EQ(zero.NormaliseQuick(), FLT_MAX);
  EXPECT_TRUE(BitEqual(zero, CVector()));

  CVector v(0.0f, 3.0f, 4.0f);
  EXPECT_FLOAT_EQ(v.NormaliseQuick(), 0.2f);
  ExpectNear(v, {0.0f, 0.6f, 0.8f});

  struct Case {
    float a, b, expected;
  };
  // The sign of the second argument is dropped, so 2 and -16 give 2/sqrt(16) = 0.5. A zero divisor
  // gives FLT_MAX with the sign of the first argument, and 0 over 0 counts as positive.
  const Case cases[] = {
      {1.0f, 4.0f, 0.5f},    {2.0f, -16.0f, 0.5f},  {-3.0f, 9.0f, -1.0f},
      {1.0f, 0.0f, FLT_MAX}, {0.0f, 0.0f, FLT_MAX}, {-1.0f, 0.0f, -FLT_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(DivideBySqrt(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(Vector, Vector2DNormaliseAndMagnitude) {
  CVector2D zero;
  // A zero 2D vector becomes the unit x axis, whereas the 3D forms leave zero as zero. Callers
  // cannot treat the two alike.
  zero.Normalise();
  EXPECT_EQ(zero.x, 1.0f);
  EXPECT_EQ(zero.y, 0.0f);
  EXPECT_EQ(CVector2D(3.0f, 4.0f).Magnitude(), 5.0f);
  EXPECT_EQ(CVector2D(-3.0f, 4.0f).Magnitude(), 5.0f);
  CVector2D v(0.0f, -2.0f);
  v.Normalise();
  EXPECT_EQ(v.y, -1.0f);
}

TEST(Vector, ProductsAndDistances) {
  const CVector a(1.0f, 2.0f, 3.0f), b(-4.0f, 5.0f, 0.5f);
  EXPECT_FLOAT_EQ(DotProduct(a, b), -4.0f + 10.0f + 1.5f);
  EXPECT_FLOAT_EQ(a.Dot(b), DotProduct(a, b));
  const CVector c = CrossProduct(a, b);
  EXPECT_NEAR(DotProduct(c, a), 0.0f, 1e-5f);
  EXPECT_NEAR(DotProduct(c, b), 0.0f, 1e-5f);
  ExpectNear(CrossProduct(CVector(1, 0, 0), CVector(0, 1, 0)), {0, 0, 1});
  // The fourth component, 7 here and 9 in the next check, must not leak into the result.
  ExpectNear(CrossProduct(CVector4(1, 0, 0, 7), CVector(0, 1, 0)), {0, 0, 1});
  ExpectNear(CVector4(5, 5, 5, 9) - CVector(1, 2, 3), {4, 3, 2});

  EXPECT_FLOAT_EQ(Distance3D(CVector(1, 2, 3), CVector(4, 6, 3)), 5.0f);
  EXPECT_FLOAT_EQ(DistanceSquared(CVector(1, 2, 3), CVector(4, 6, 3)), 25.0f);
  EXPECT_FLOAT_EQ(Distance2D(CVector(0, 0, 100), CVector(3, 4, -50)), 5.0f);
  // The sign tells inside from outside without a square root, and z is ignored: 1 + 1 - 4 = -2 is
  // inside the circle, 9 + 16 - 4 = 21 is outside.
  EXPECT_LT(Distance2DSquaredMinusRadiusSquared(CVector(0, 0, 0), CVector(1, 1, 99), 2.0f), 0.0f);
  EXPECT_FLOAT_EQ(Distance2DSquaredMinusRadiusSquared(CVector(0, 0, 0), CVector(3, 4, 99), 2.0f),
                  21.0f);

  CVector sum(1, 1, 1), out;
  // The result goes both to the output argument and back into the vector. The subtraction proves
  // it: (0, 1, 2) only comes out if sum already holds (2, 3, 4).
  sum.AddInPlace(out, CVector(1, 2, 3));
  ExpectNear(out, {2, 3, 4});
  sum.SubtractInPlace(out, CVector(2, 2, 2));
  ExpectNear(out, {0, 1, 2});
  ExpectNear(sum, {0, 1, 2});
  CVector d(2, 4, 8);
  d.DivideInPlace(4.0f);
  ExpectNear(d, {0.5f, 1.0f, 2.0f});
}

TEST(Vector, DirectionHelpers) {
  // The first angle is the elevation above the horizontal, the second the turn about z measured
  // from +x. Straight up, the second angle no longer matters.
  ExpectNear(DirectionFromAngles(0.0f, kHalfPi), {0, 1, 0});
  ExpectNear(DirectionFromAngles(kHalfPi, 0.3f), {0, 0, 1});
  // Height is dropped before scaling: (3, 4) has length 5, so a wanted length of 10 doubles it to
  // (6, 8). With no horizontal part the result is zero rather than a division by zero.
  ExpectNear(ScaledHorizontalDirection(CVector(3, 4, 99), 10.0f), {6, 8, 0}, 1e-4f);
  ExpectNear(ScaledHorizontalDirection(CVector(0, 0, 5), 10.0f), {0, 0, 0});

  // Yaw turns about z by minus the angle; pitch tilts towards up.
  ExpectNear(RotateDirectionYawPitch(CVector(0, 1, 0), kHalfPi, 0.0f), {1, 0, 0});
  const float h = std::sqrt(0.5f);
  ExpectNear(RotateDirectionYawPitch(CVector(0, 1, 0), 0.0f, kPi / 4), {0, h, h});
  ExpectNear(RotateDirectionYawPitch(CVector(0, 1, 0), 0.0f, -kPi / 4), {0, h, -h});
}

TEST(Vector, RotateTowardsClampsOntoTheCone) {
  const CVector axis(0, 0, 1);
  CVector inside(0.1f, 0.0f, 3.0f);
  const CVector before = inside;
  // The second argument is the smallest allowed cosine to the axis, not an angle. This vector's
  // cosine is about 0.9995, above 0.5, so it returns false and must not change by a single bit.
  EXPECT_FALSE(inside.RotateTowards(axis, 0.5f));
  EXPECT_TRUE(BitEqual(inside, before));

  CVector v(2.0f, 0.0f, 0.0f);  // 90 degrees off the axis
  EXPECT_TRUE(v.RotateTowards(axis, 0.5f));
  // At the cone's edge the cosine is 0.5, so z = 2 * 0.5 = 1 and x = 2 * sqrt(1 - 0.25). The
  // length of 2 is kept.
  ExpectNear(v, {2.0f * std::sqrt(0.75f), 0.0f, 1.0f});
  EXPECT_NEAR(v.Magnitude(), 2.0f, 1e-5f);

  CVector below(0.0f, 3.0f, -1.0f);
  // A negative limit means a cone wider than a half space. The starting cosine is -1/sqrt(10),
  // about -0.316, so it is raised to -0.3, and x stays 0 because the turn keeps to the plane of
  // vector and axis.
  EXPECT_TRUE(below.ClampToCone(axis, -0.3f));
  EXPECT_NEAR(below.z / below.Magnitude(), -0.3f, 1e-5f);
  EXPECT_NEAR(below.Magnitude(), std::sqrt(10.0f), 1e-5f);
  EXPECT_NEAR(below.x, 0.0f, 1e-6f);
}

// ---- matrices ----

TEST(Matrix, IdentityRotationsAreExact) {
  CMatrix m = SomeMatrix();
  m.SetAxesRotationZ(0.0f);
  ExpectNear(m.right, {1, 0, 0}, 0.0f);
  ExpectNear(m.forward, {0, 1, 0}, 0.0f);
  ExpectNear(m.up, {0, 0, 1}, 0.0f);
  EXPECT_TRUE(BitEqual(m.position, SomeMatrix().position));  // axes only

  for (char axis : {'x', 'y', 'z'}) {
    SCOPED_TRACE(axis);
    ExpectNear(Rotation(axis, 0.0f), CMatrix(), 0.0f);
    // The float nearest to a full turn is not exactly two pi, so its sine is a tiny non-zero
    // number and exact equality cannot be asked for.
    ExpectNear(Rotation(axis, kTwoPi), CMatrix(), 1e-6f);
  }
  CMatrix e;
  e.SetEulerRotation(0.0f, 0.0f, 0.0f);
  ExpectNear(e, CMatrix(), 0.0f);
  CMatrix t;
  t.SetTranslation(CVector4(1, 2, 3, 4));
  EXPECT_TRUE(BitEqual(t.position, {1, 2, 3}));
  // The matrix comparison ignores positionW, so the fourth component needs its own check.
  EXPECT_EQ(t.positionW, 4.0f);
  t.SetIdentity();
  ExpectNear(t, CMatrix(), 0.0f);
}

TEST(Matrix, HeadingConvention) {
  // Heading h faces (-sin h, cos h, 0); z is up.
  for (float h : {0.3f, 1.2f, -2.5f}) {
    CMatrix m;
    m.SetRotationZ(h);
    ExpectNear(m.forward, {-std::sin(h), std::cos(h), 0.0f});
    ExpectNear(TransformDirection(m, CVector(0, 1, 0)), {-std::sin(h), std::cos(h), 0.0f});
  }
  CMatrix quarter;
  quarter.SetRotationZ(kHalfPi);
  ExpectNear(TransformPoint(quarter, CVector(1, 0, 0)), {0, 1, 0});
}

TEST(Matrix, EulerRotationOfZeroAnglesKeepsTheLibrarysBits) {
  // The same products over the library's sines and cosines, zero or not:
  // upright headings skip the calls for +0 and must not move a bit (the
  // sign of a zero included).
  auto reference = [](float ax, float ay, float az) {
    const float cx = std::cos(ax), sx = std::sin(ax);
    const float cy = std::cos(ay), sy = std::sin(ay);
    const float cz = std::cos(az), sz = std::sin(az);
    CMatrix m;
    m.right = {cy * cz - sy * sx * sz, sy * sx * cz + cy * sz, -sy * cx};
    m.forward = {-cx * sz, cx * cz, sx};
    m.up = {sy * cz + cy * sx * sz, sy * sz - cy * sx * cz, cx * cy};
    return m;
  };
  // -0 has a sine of -0, and 1e-30 has a cosine of 1 but a non-zero sine. A shortcut that tests
  // for zero too loosely would change bits on one of them.
  const float angles[] = {0.0f, -0.0f, 1e-30f, 0.7f, -2.5f, 3.14159265f};
  for (float ax : {0.0f, -0.0f, 0.3f})
    for (float ay : {0.0f, -0.0f, -1.1f})
      for (float az : angles) {
        SCOPED_TRACE(testing::Message() << ax << " " << ay << " " << az);
        CMatrix m = SomeMatrix();
        m.SetEulerRotation(ax, ay, az);
        const CMatrix r = reference(ax, ay, az);
        EXPECT_TRUE(BitEqual(m.right, r.right));
        EXPECT_TRUE(BitEqual(m.forward, r.forward));
        EXPECT_TRUE(BitEqual(m.up, r.up));
        // The matrix started with SomeMatrix's position, so this shows that setting a rotation
        // clears it, to +0 exactly.
        EXPECT_TRUE(BitEqual(m.position, {0, 0, 0}));
      }
}

TEST(Matrix, EulerAndTurnsAgreeWithSingleAxisRotations) {
  const float a = 0.7f;
  struct Case {
    CVector angles;
    char axis;
  };
  const Case cases[] = {{{a, 0, 0}, 'x'}, {{0, a, 0}, 'y'}, {{0, 0, a}, 'z'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axis);
    CMatrix euler = SomeMatrix();
    euler.SetEulerRotation(c.angles);
    ExpectNear(euler, Rotation(c.axis, a));

    // Turning every row is multiplying by the rotation on the right.
    CMatrix turned = SomeMatrix();
    if (c.axis == 'x') turned.RotateX(a);
    if (c.axis == 'y') turned.RotateY(a);
    if (c.axis == 'z') turned.RotateZ(a);
    // The position is compared too, so RotateX, RotateY and RotateZ must turn it along with the
    // axes.
    ExpectNear(turned, SomeMatrix() * Rotation(c.axis, a), 1e-5f);
  }
  // Three non-zero angles at once make the order of the single turns matter, which the one-angle
  // cases above cannot show.
  const CVector angles(0.3f, -1.1f, 2.0f);
  CMatrix r;
  r.SetEulerRotation(angles);
  CMatrix m = SomeMatrix();
  m.RotateEuler(angles);
  ExpectNear(m, SomeMatrix() * r, 1e-5f);
  EXPECT_NEAR(Determinant(r), 1.0f, 1e-5f);
}

TEST(Matrix, ProductAppliesLeftOperandFirst) {
  CMatrix a;
  a.SetRotationZ(kHalfPi);
  a.position = {5, 0, 0};
  CMatrix b;
  b.SetRotationX(kHalfPi);
  b.position = {0, 0, 1};
  const CVector p(1, 2, 3);
  // Applying a turns (1, 2, 3) into (3, 1, 3), and b then gives (3, -3, 2). The other order would
  // end at (8, 1, 3), so swapped operands cannot pass.
  ExpectNear(TransformPoint(a * b, p), TransformPoint(b, TransformPoint(a, p)));
  CMatrix c = a;
  c *= b;
  ExpectNear(c, a * b);
  CMatrix self = a;
  // Both operands are the same object here, so the product must not read elements it has already
  // overwritten.
  self *= self;
  ExpectNear(self, a * a);
}

TEST(Matrix, InvertOrthonormalRoundTrip) {
  CMatrix m;
  // Built from angles so that the axes are orthonormal, as the inversion needs; the skewed axes of
  // SomeMatrix would not do.
  m.SetEulerRotation(0.4f, -1.3f, 2.2f);
  m.position = {12.5f, -7.0f, 3.25f};
  CMatrix inv;
  EXPECT_EQ(&InvertOrthonormal(m, inv), &inv);
  ExpectNear(m * inv, CMatrix(), 1e-5f);
  ExpectNear(inv * m, CMatrix(), 1e-5f);

  const CVector p(1, -2, 3);
  ExpectNear(TransformPoint(inv, TransformPoint(m, p)), p, 1e-5f);
  ExpectNear(InverseTransformPoint(m, TransformPoint(m, p)), p, 1e-5f);
  // Directions ignore the position, so this undoes the rotation alone. The vector comes first in
  // this call, the matrix second.
  ExpectNear(InverseRotateVector(TransformDirection(m, p), m), p, 1e-5f);

  CMatrix same = m;
  // Input and output may be the same matrix, and the result must equal the separate-output one
  // exactly.
  InvertOrthonormal(same, same);
  ExpectNear(same, inv, 0.0f);
}

TEST(Matrix, CopiesAndAttachment) {
  NiTransform frame;
  NiTransform* fake = &frame;
  CMatrix m = SomeMatrix();
  m.attached = fake;
  CMatrix copy(m);
  // The attachment belongs to one matrix object and does not travel with the values: a copy starts
  // with none, while CopyFrom and assignment below leave the target's own pointer in place.
  EXPECT_EQ(copy.attached, nullptr);
  ExpectNear(copy, m, 0.0f);

  CMatrix target;
  NiTransform other;
  NiTransform* own = &other;
  target.attached = own;
  target.CopyFrom(m);
  EXPECT_EQ(target.attached, own);
  ExpectNear(target, m, 0.0f);
  target = CMatrix();
  EXPECT_EQ(target.attached, own);
  EXPECT_EQ((m * m).attached, nullptr);
}

TEST(Matrix, QuaternionAndAxisForms) {
  CQuaternion q;
  q.SetFromAxisAngle(CVector(0, 0, 1), 0.8f);
  CMatrix fromQ = SomeMatrix();
  fromQ.SetRotationFromQuaternion(q);
  CMatrix expected;
  expected.SetAxesRotationZ(0.8f);
  expected.position = SomeMatrix().position;
  ExpectNear(fromQ, expected);

  // The nine floats by rows have the matrix axes as columns.
  CQuaternion g(0.1f, -0.5f, 0.3f, 0.8f);
  // The squared length of g is 0.99, not quite 1, so both conversions have to treat an
  // unnormalised quaternion in the same way.
  float m9[9];
  g.ToRotationMatrix(m9);
  CMatrix gm;
  gm.SetRotationFromQuaternion(g);
  const CVector axes[3] = {gm.right, gm.forward, gm.up};
  for (int c = 0; c < 3; ++c) {
    // The index is row * 3 + column, so m9[3] is right.y and m9[1] is forward.x.
    EXPECT_FLOAT_EQ(m9[0 * 3 + c], axes[c].x);
    EXPECT_FLOAT_EQ(m9[1 * 3 + c], axes[c].y);
    EXPECT_FLOAT_EQ(m9[2 * 3 + c], axes[c].z);
  }
}

TEST(Matrix, UpVectorsAndOrthonormalise) {
  CMatrix m;
  m.right = {1.0f, 0.2f, 0.1f};
  m.forward = {0.3f, 2.0f, -0.2f};
  m.up = {0.0f, 0.0f, 5.0f};
  m.Orthonormalise();
  for (const CVector* v : {&m.right, &m.forward, &m.up}) EXPECT_NEAR(v->Magnitude(), 1.0f, 1e-5f);
  EXPECT_NEAR(DotProduct(m.right, m.forward), 0.0f, 1e-5f);
  EXPECT_NEAR(DotProduct(m.right, m.up), 0.0f, 1e-5f);
  // This also covers forward against up, which has no check of its own: three unit vectors reach a
  // determinant of 1 only when all are perpendicular.
  EXPECT_NEAR(Determinant(m), 1.0f, 1e-5f);

  CMatrix u;
  u.SetUpVector(CVector(0, 0.6f, 0.8f));  // nothing is normalised
  ExpectNear(u.up, {0, 0.6f, 0.8f});
  ExpectNear(u.right, {0.8f, 0, 0});
  // The values follow from right = (0, 1, 0) x up and then forward = up x right: 0.8 * 0.8 = 0.64
  // and -0.6 * 0.8 = -0.48. The axes come out shorter than unit length even for a unit up.
  ExpectNear(u.forward, {0, 0.64f, -0.48f});
  CMatrix k;
  k.SetUpVectorKeepRight(CVector(0, 0, 2));  // nothing is normalised
  ExpectNear(k.forward, {0, 2, 0});
  // Here forward = up x (1, 0, 0) = (0, 2, 0), then right = forward x up = (4, 0, 0). The length
  // of up enters twice, so pass a unit vector to get a rotation.
  ExpectNear(k.right, {4, 0, 0});

  CMatrix s = SomeMatrix();
  s.rightW = 7.0f;
  s.ScaleAxes(2.0f);
  ExpectNear(s.right, 2.0f * SomeMatrix().right, 0.0f);
  ExpectNear(s.position, SomeMatrix().position, 0.0f);
  EXPECT_EQ(s.rightW, 7.0f);
}

TEST(Matrix, PointArrays) {
  CMatrix m;
  m.SetEulerRotation(0.2f, 0.4f, -0.6f);
  m.position = {1, 2, 3};
  // 20-byte records with the point at their start.
  struct Record {
    float p[3];
    float extra[2];
  };
  // The nines are filler. One of them in a result would mean the stride was wrong, and those in
  // the fourth components below must be ignored too.
  const Record records[3] = {{{1, 0, 0}, {9, 9}}, {{0, 5, 0}, {9, 9}}, {{-1, 2, 3}, {9, 9}}};
  CVector out[3];
  TransformPointArray(out, 3, m, records, sizeof(Record));
  const CVector4 in16[3] = {{1, 0, 0, 9}, {0, 5, 0, 9}, {-1, 2, 3, 9}};
  CVector out16[3];
  TransformPointArray16(out16, 3, m, in16);
  CVector4 outPoints[3];
  m.TransformPoints(outPoints, 3, in16);
  for (int i = 0; i < 3; ++i) {
    const CVector expected = TransformPoint(m, in16[i].Xyz());
    // Zero tolerance: the array forms have to match TransformPoint exactly, so a faster loop may
    // not round differently.
    ExpectNear(out[i], expected, 0.0f);
    ExpectNear(out16[i], expected, 0.0f);
    ExpectNear(outPoints[i].Xyz(), expected, 0.0f);
  }
  const CVector4 byMatrix = TransformPointByMatrix(m, CVector(1, 1, 1));
  EXPECT_EQ(byMatrix.w, 0.0f);
  ExpectNear(RotateVectorByMatrix(m, CVector(1, 1, 1)).Xyz(),
             TransformDirection(m, CVector(1, 1, 1)));
  TransformPointArray(out, 0, m, nullptr, 0);  // nothing to do, nothing read
}

// ---- quaternions ----

TEST(Quaternion, EulerFormsOfSingleAngles) {
  const float a = 0.9f;
  const float c = std::cos(a / 2), s = std::sin(a / 2);
  struct Case {
    CVector angles;
    CQuaternion expected;
  };
  // Each angle slot turns about its own axis: x about y, y about z, z about x.
  const Case cases[] = {
      {{a, 0, 0}, {0, s, 0, c}},
      {{0, a, 0}, {0, 0, s, c}},
      {{0, 0, a}, {s, 0, 0, c}},
  };
  for (const Case& k : cases) {
    CQuaternion q;
    // These slots differ from those of ToEuler, where x is about x. Feeding (a, 0, 0) in here
    // turns about y, which ToEuler reports in its second slot, so the two are not inverses.
    q.SetFromEuler(k.angles);
    ExpectNear(q, k.expected);
  }
}

TEST(Quaternion, ToEulerGivesPitchRollHeading) {
  struct Case {
    CVector axis;
    float angle;
    CVector expected;
  };
  const Case cases[] = {
      {{1, 0, 0}, 0.5f, {0.5f, 0, 0}},
      {{0, 1, 0}, 0.5f, {0, 0.5f, 0}},
      {{0, 0, 1}, 0.5f, {0, 0, 0.5f}},
      {{0, 0, 1}, -0.5f, {0, 0, kTwoPi - 0.5f}},
  };
  for (const Case& k : cases) {
    CQuaternion q;
    q.SetFromAxisAngle(k.axis, k.angle);
    // A heading of -0.5 comes back as two pi - 0.5, about 5.78, so code comparing headings must
    // allow for the wrap.
    ExpectNear(q.ToEuler(), k.expected, 1e-5f);
  }
  // The heading turns first, then the pitch, then the roll.
  CQuaternion h, p, r, rp, q;
  h.SetFromAxisAngle(CVector(0, 0, 1), 1.0f);
  p.SetFromAxisAngle(CVector(1, 0, 0), 0.4f);
  r.SetFromAxisAngle(CVector(0, 1, 0), 0.3f);
  // The right operand acts first, so the heading has to stand last in the chain: (r p) h.
  rp.Multiply(r, p);
  q.Multiply(rp, h);
  ExpectNear(q.ToEuler(), {0.4f, 0.3f, 1.0f}, 1e-5f);
}

TEST(Quaternion, MultiplyComposesRotations) {
  CQuaternion a, b, ab;
  a.SetFromAxisAngle(CVector(0, 0, 1), 0.7f);
  b.SetFromAxisAngle(CVector(1, 0, 0), -0.4f);
  ab.Multiply(a, b);
  CMatrix ma, mb, mab;
  ma.SetRotationFromQuaternion(a);
  mb.SetRotationFromQuaternion(b);
  mab.SetRotationFromQuaternion(ab);
  // a (x) b turns by b first.
  ExpectNear(mab, mb * ma, 1e-5f);
  CQuaternion inPlace = a;
  inPlace.MultiplyInPlace(b);
  EXPECT_FLOAT_EQ(inPlace.x, ab.x);
  EXPECT_FLOAT_EQ(inPlace.y, ab.y);
  EXPECT_FLOAT_EQ(inPlace.z, ab.z);
  EXPECT_FLOAT_EQ(inPlace.w, ab.w);
}

TEST(Quaternion, SlerpTable) {
  CQuaternion q1, q2, q45;
  q1.SetFromAxisAngle(CVector(0, 0, 1), 0.0f);
  q2.SetFromAxisAngle(CVector(0, 0, 1), kHalfPi);
  q45.SetFromAxisAngle(CVector(0, 0, 1), kHalfPi / 2);
  CQuaternion r;
  r.SlerpTo(q1, q2, 0.0f);
  // Both ends must be hit exactly, hence the zero tolerance; only the midpoint is allowed
  // rounding.
  ExpectNear(r, q1, 0.0f);
  r.SlerpTo(q1, q2, 1.0f);
  ExpectNear(r, q2, 0.0f);
  r.SlerpTo(q1, q2, 0.5f);
  ExpectNear(r, q45);

  // Angle 0 hands back q1 untouched, whatever the other arguments.
  const CQuaternion odd(0.1f, 0.2f, 0.3f, 0.9f);
  // The arguments after the two quaternions are the angle, the reciprocal of its sine and the
  // fraction. The squared length of odd is 0.95, so any normalising on the way would show.
  r.Slerp(odd, q2, 0.0f, 0.0f, 0.5f);
  EXPECT_EQ(std::memcmp(&r, &odd, sizeof r), 0);

  // An obtuse pair goes the shorter way, towards -q2.
  CQuaternion far;
  // A turn of 270 degrees has w = cos(135 degrees), about -0.707. Negated, it is the same rotation
  // seen as -90 degrees, so halfway lies at -45 degrees.
  far.SetFromAxisAngle(CVector(0, 0, 1), 3.0f * kHalfPi);  // q1 . far < 0
  ASSERT_LT(QuaternionDot(q1, far), 0.0f);
  r.SlerpTo(q1, far, 0.5f);
  CQuaternion minus45;
  minus45.SetFromAxisAngle(CVector(0, 0, 1), -kHalfPi / 2);
  ExpectNear(r, minus45);
  r.SlerpTo(q1, far, 1.0f);
  // The end point is -far, not far: the same rotation with every sign flipped. Callers must not
  // compare the result with their target component by component.
  ExpectNear(r, CQuaternion(-far.x, -far.y, -far.z, -far.w), 0.0f);
}

TEST(Quaternion, SlerpOfAntipodesIsAUnitRotation) {
  CQuaternion q;
  q.SetFromAxisAngle(CVector(0.6f, 0.0f, 0.8f), 1.3f);
  const CQuaternion opposite(-q.x, -q.y, -q.z, -q.w);
  float angle = 0, invSin = 0;
  QuaternionAngle(q, opposite, angle, invSin);
  // The angle helper reports the pair as it stands, pi apart, where the sine is nearly zero.
  // SlerpTo must not divide by that; it treats -q as q, so each fraction gives back q.
  EXPECT_FLOAT_EQ(angle, kPi);
  for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    SCOPED_TRACE(t);
    CQuaternion r;
    r.SlerpTo(q, opposite, t);
    EXPECT_NEAR(QuaternionDot(r, r), 1.0f, 1e-5f);
    ExpectNear(r, q, 1e-6f);
  }
  // Nearly opposite: still unit length all the way.
  CQuaternion near;
  near.SetFromAxisAngle(CVector(0.6f, 0.0f, 0.8f), 1.3f + kTwoPi - 0.01f);
  for (float t : {0.1f, 0.5f, 0.9f}) {
    CQuaternion r;
    r.SlerpTo(q, near, t);
    EXPECT_NEAR(QuaternionDot(r, r), 1.0f, 1e-3f);
  }
  // A caller's reciprocal of zero at a real angle falls back to q1.
  CQuaternion r;
  r.Slerp(q, opposite, 2.0f, 0.0f, 0.5f);
  // With a reciprocal of 0 both blend weights would be 0 and the result a zero quaternion, which
  // is no rotation at all.
  ExpectNear(r, q, 0.0f);
}

TEST(Quaternion, AngleOfPairs) {
  CQuaternion a, b;
  b.SetFromAxisAngle(CVector(1, 0, 0), 1.0f);
  // Starting from -1 shows that both outputs are written even when the pair is identical.
  float angle = -1, invSin = -1;
  QuaternionAngle(a, a, angle, invSin);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(invSin, 0.0f);
  QuaternionAngle(a, b, angle, invSin);
  // The angle between quaternions is half the rotation between them, so a turn of 1.0 gives 0.5.
  EXPECT_NEAR(angle, 0.5f, 1e-6f);
  EXPECT_NEAR(invSin, 1.0f / std::sin(0.5f), 1e-4f);
  // Slightly denormalised inputs whose dot exceeds 1 give 0, not NaN.
  const CQuaternion big(0, 0, 0, 1.0001f);
  // The dot product is about 1.0002, and an arc cosine of that would be NaN without a clamp.
  QuaternionAngle(big, big, angle, invSin);
  EXPECT_EQ(angle, 0.0f);
}

// ---- rectangles and the spline ----

TEST(Rect, ExpandAndTests) {
  CRect r;
  EXPECT_TRUE(r.IsEmpty());
  // The first point replaces the empty bounds, leaving a rectangle of zero size that no longer
  // counts as empty.
  r.ExpandToIncludePoint(2.0f, 3.0f);
  EXPECT_FALSE(r.IsEmpty());
  EXPECT_EQ(r.left, 2.0f);
  EXPECT_EQ(r.right, 2.0f);
  EXPECT_EQ(r.top, 3.0f);
  EXPECT_EQ(r.bottom, 3.0f);
  // The constructor takes left, top, right, bottom, and top is the larger y. Each side moves only
  // outwards: right stays 2 against 1, and bottom stays 3 against 5.
  r.ExpandToInclude(CRect(-1.0f, 10.0f, 1.0f, 5.0f));
  EXPECT_EQ(r.left, -1.0f);
  EXPECT_EQ(r.right, 2.0f);
  EXPECT_EQ(r.top, 10.0f);
  EXPECT_EQ(r.bottom, 3.0f);
  r.ExpandToIncludePoint(CVector(0.0f, -4.0f, 99.0f));
  EXPECT_EQ(r.bottom, -4.0f);

  const CRect box(0.0f, 10.0f, 10.0f, 0.0f);
  // Edges belong to the rectangle, so a point on the very corner is inside, and rectangles that
  // share only the corner (10, 10) overlap.
  EXPECT_TRUE(box.IsPointInside(CVector2D(10.0f, 0.0f)));
  EXPECT_FALSE(box.IsPointInside(CVector2D(10.001f, 5.0f)));
  EXPECT_TRUE(box.Overlaps(CRect(10.0f, 20.0f, 20.0f, 10.0f)));  // corners touch
  EXPECT_FALSE(box.Overlaps(CRect(10.5f, 20.0f, 20.0f, 10.0f)));
}

TEST(CatmullRom, EndsAndMidpoint) {
  const CVector p0(0, 0, 0), p1(1, 2, 3), p2(2, 4, 6), p3(3, 6, 9);
  ExpectNear(CatmullRomPoint(p0, p1, p2, p3, 0.0f), p1, 0.0f);
  ExpectNear(CatmullRomPoint(p0, p1, p2, p3, 1.0f), p2, 1e-6f);
  // Evenly spaced points on a line give the plain average of p1 and p2. The curve runs between
  // those two; p0 and p3 only shape it.
  ExpectNear(CatmullRomPoint(p0, p1, p2, p3, 0.5f), {1.5f, 3.0f, 4.5f});
  // Uneven neighbours bend the curve but not its ends.
  const CVector q0(-5, 7, 0), q3(9, -1, 2);
  ExpectNear(CatmullRomPoint(q0, p1, p2, q3, 0.0f), p1, 0.0f);
  ExpectNear(CatmullRomPoint(q0, p1, p2, q3, 1.0f), p2, 1e-5f);
}

TEST(Matrix44, MultipliesByRows) {
  Matrix44 a, b;
  for (int i = 0; i < 16; ++i) a.m[i] = static_cast<float>(i + 1);
  // Steps of 5 hit the diagonal of the 4 by 4 array. The other elements are never set, so this
  // relies on a new Matrix44 starting out as zeros.
  for (int i = 0; i < 4; ++i) b.m[i * 5] = 1.0f;
  Matrix44 c = a;
  c *= b;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(c.m[i], a.m[i]);
  Matrix44 shift;  // swaps the first two columns
  shift.m[1] = shift.m[4] = shift.m[10] = shift.m[15] = 1.0f;
  c *= shift;
  // Row 0 is (1, 2, 3, 4), and swapping columns puts 2 first. With the operands reversed the rows
  // would swap instead and this element would be 5.
  EXPECT_EQ(c.m[0], 2.0f);
  EXPECT_EQ(c.m[1], 1.0f);
  EXPECT_EQ(c.m[4 + 0], 6.0f);
  EXPECT_EQ(c.m[4 + 2], 7.0f);
}
