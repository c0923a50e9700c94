/*
 * Checks conversions between the engine's NiTransform and the game's matrix and quaternion types,
 * then the helpers that turn, move, apply and invert a transform. Several cases share one frame
 * with a non-trivial rotation, translation and scale, so a dropped or swapped part shows up.
 * Results are compared field by field or by sending a point through ApplyNiTransformToPoint, whose
 * own arithmetic PointMapping checks by hand. A tolerance of zero marks values that must come
 * through exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/core/frame_transform.h"
#include "app/core/matrix.h"
#include "app/core/quaternion.h"
#include "engine/core/ni_quaternion.h"
#include "tests/support/log_lines.h"

namespace {

void ExpectNear(const CVector& a, const CVector& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

void ExpectNear(const NiTransform& a, const NiTransform& b, float tol) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(a.m_Rotate.m[r][c], b.m_Rotate.m[r][c], tol) << r << "," << c;
  EXPECT_NEAR(a.m_Translate.x, b.m_Translate.x, tol);
  EXPECT_NEAR(a.m_Translate.y, b.m_Translate.y, tol);
  EXPECT_NEAR(a.m_Translate.z, b.m_Translate.z, tol);
  EXPECT_NEAR(a.m_fScale, b.m_fScale, tol);
}

CVector ToC(const NiPoint3& p) { return {p.x, p.y, p.z}; }

NiTransform Frame() {
  NiTransform t;
  // The axis (2, -1, 2) has length 3, so dividing by 3 makes it a unit vector.
  t.m_Rotate.MakeRotation(0.9f, NiPoint3(2, -1, 2) * (1.0f / 3.0f));
  t.m_Translate = {4, 5, -6};
  t.m_fScale = 3.0f;
  return t;
}

TEST(FrameTransform, MatrixAxesAreTheFrameColumns) {
  const NiTransform t = Frame();
  CMatrix m;
  m.SetFromFrameTransform(t);
  // Zero tolerance: the columns arrive unchanged, and the frame's scale of 3 must not leak into
  // them.
  ExpectNear(m.right, ToC(t.m_Rotate.GetColumn(0)), 0.0f);
  ExpectNear(m.forward, ToC(t.m_Rotate.GetColumn(1)), 0.0f);
  ExpectNear(m.up, ToC(t.m_Rotate.GetColumn(2)), 0.0f);
  ExpectNear(m.position, CVector(4, 5, -6), 0.0f);
  // The matrix moves points as the frame does without its scale.
  NiTransform unscaled = t;
  unscaled.m_fScale = 1.0f;
  const CVector p(1, -2, 0.5f);
  ExpectNear(TransformPoint(m, p), ApplyNiTransformToPoint(unscaled, p), 1e-5f);

  NiTransform back;
  // Differs from both the frame's 3 and a plain 1, so the last check can tell whether the copy
  // wrote the scale.
  back.m_fScale = 2.5f;
  m.CopyToFrameTransform(back);
  EXPECT_EQ(back.m_Rotate, t.m_Rotate);
  EXPECT_EQ(back.m_Translate, t.m_Translate);
  EXPECT_EQ(back.m_fScale, 2.5f);  // left alone
}

TEST(FrameTransform, AttachedTransformFollowsTheMatrix) {
  CMatrix m;
  m.SetRotationZ(0.5f);
  m.position = {1, 2, 3};
  // With nothing attached there is no transform to write, which the call reports with null.
  EXPECT_EQ(m.UpdateAttachedTransform(), nullptr);

  NiTransform frame;
  frame.m_fScale = 4.0f;
  m.attached = &frame;
  EXPECT_EQ(m.UpdateAttachedTransform(), &frame);
  CMatrix read;
  read.SetFromFrameTransform(frame);
  ExpectNear(read.right, m.right, 0.0f);
  ExpectNear(read.position, m.position, 0.0f);
  EXPECT_EQ(frame.m_fScale, 4.0f);

  // A copy is not attached, so updating it leaves the frame alone.
  CMatrix copy(m);
  copy.position = {9, 9, 9};
  EXPECT_EQ(copy.UpdateAttachedTransform(), nullptr);
  EXPECT_EQ(frame.m_Translate, NiPoint3(1, 2, 3));
}

TEST(FrameTransform, QuaternionRotationMatchesTheMatrixForm) {
  for (const CVector& axisAngles :
       {CVector(0.3f, -0.2f, 1.1f), CVector(3.0f, 0.1f, -2.0f), CVector(0, 0, 0)}) {
    CQuaternion q;
    q.SetFromEuler(axisAngles);
    NiTransform t = Frame();
    // Starts from scale 3 and a set translation: the call resets the first to 1 and keeps the
    // second.
    q.SetTransformRotation(t);
    EXPECT_EQ(t.m_fScale, 1.0f);
    EXPECT_EQ(t.m_Translate, NiPoint3(4, 5, -6));  // kept

    CMatrix m;
    m.SetRotationFromQuaternion(q);
    NiTransform viaMatrix;
    m.CopyToFrameTransform(viaMatrix);
    // Exact equality: the direct route and the one through CMatrix must give the same floats.
    EXPECT_EQ(t.m_Rotate, viaMatrix.m_Rotate);

    // The engine quaternion of that rotation is (w, x, y, z) of q.
    NiQuaternion back;
    back.FromRotation(t.m_Rotate);
    // q and -q describe the same rotation, and FromRotation may return either. A negative dot
    // product of the two means the opposite one came back, and the sign then flips it before
    // comparing.
    const float sign =
        back.m_fW * q.w + back.m_fX * q.x + back.m_fY * q.y + back.m_fZ * q.z < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(sign * back.m_fW, q.w, 1e-5f);
    EXPECT_NEAR(sign * back.m_fX, q.x, 1e-5f);
    EXPECT_NEAR(sign * back.m_fY, q.y, 1e-5f);
    EXPECT_NEAR(sign * back.m_fZ, q.z, 1e-5f);
  }
}

TEST(FrameTransform, ApplyTransformModes) {
  const NiTransform dst = Frame();
  NiTransform src;
  src.m_Rotate.MakeZRotation(0.4f);
  src.m_Translate = {1, 0, 0};
  src.m_fScale = 0.5f;
  // In the local frame src acts on a point first and dst after it; in the world frame the order is
  // reversed. Modes 3 and -1 lie just outside the range 0 to 2 and must leave dst untouched.
  const struct {
    int mode;
    NiTransform expected;
  } cases[] = {
      {kTransformReplace, src},
      {kTransformLocalFrame, NiTransform::Compose(dst, src)},
      {kTransformWorldFrame, NiTransform::Compose(src, dst)},
      {3, dst},
      {-1, dst},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Drops the message of an earlier case, which would otherwise be found by the log check below.
    plat::ClearLog();
    NiTransform t = dst;
    ApplyTransform(t, src, c.mode);
    ExpectNear(t, c.expected, 0.0f);
    EXPECT_EQ(LogMentions("unknown mode"), c.mode < 0 || c.mode > 2);
  }
}

TEST(FrameTransform, AxisAngleTurnsByTheRightHandRule) {
  const struct {
    const char* label;
    CVector axis;
    float degrees;
    CVector from, to;
  } cases[] = {
      {"vertical, counter-clockwise from above", {0, 0, 1}, 90, {1, 0, 0}, {0, 1, 0}},
      {"unnormalised axis", {0, 0, 5}, 90, {1, 0, 0}, {0, 1, 0}},
      {"about x", {1, 0, 0}, 90, {0, 1, 0}, {0, 0, 1}},
      {"negative angle about y", {0, 2, 0}, -90, {1, 0, 0}, {0, 0, 1}},
      {"zero axis: no turn", {0, 0, 0}, 90, {1, 2, 3}, {1, 2, 3}},
      {"axis below 1e-6: no turn", {0, 0, 1e-7f}, 45, {1, 2, 3}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Replace mode must discard this frame's scale and translation even when the axis is too short
    // to give a turn.
    NiTransform t = Frame();
    ApplyAxisAngleTransform(t, c.axis, c.degrees, kTransformReplace);
    EXPECT_EQ(t.m_fScale, 1.0f);
    EXPECT_EQ(t.m_Translate, NiPoint3());
    ExpectNear(ApplyNiTransformToPoint(t, c.from), c.to, 1e-6f);
  }

  // World-frame turns also turn the translation; local-frame ones do not.
  NiTransform world;
  world.m_Translate = {1, 0, 0};
  RotateTransformAboutAxis(world, {0, 0, 1}, 90, kTransformWorldFrame);
  ExpectNear(ToC(world.m_Translate), CVector(0, 1, 0), 1e-6f);
  NiTransform local;
  local.m_Translate = {1, 0, 0};
  ApplyAxisAngleTransform(local, {0, 0, 1}, 90, kTransformLocalFrame);
  ExpectNear(ToC(local.m_Translate), CVector(1, 0, 0), 0.0f);
  // The point is turned first, (1, 0, 0) to (0, 1, 0), and the untouched translation (1, 0, 0) is
  // added after.
  ExpectNear(ApplyNiTransformToPoint(local, {1, 0, 0}), CVector(1, 1, 0), 1e-6f);
}

TEST(FrameTransform, TranslationModes) {
  const NiTransform base = Frame();
  const CVector move(1, 2, 3);
  NiTransform t = base;
  ApplyTranslationTransform(t, move, kTransformReplace);
  ExpectNear(
      t,
      [] {
        NiTransform e;
        e.m_Translate = {1, 2, 3};
        return e;
      }(),
      0.0f);

  t = base;
  ApplyTranslationTransform(t, move, kTransformWorldFrame);
  EXPECT_EQ(t.m_Rotate, base.m_Rotate);
  // A world-frame move adds straight to the translation, unscaled: (4, 5, -6) + (1, 2, 3).
  EXPECT_EQ(t.m_Translate, NiPoint3(5, 7, -3));

  t = base;
  ApplyTranslationTransform(t, move, kTransformLocalFrame);
  // A local move is measured along the frame's own axes and in its scale, so the new origin lands
  // where base sends the point (1, 2, 3).
  ExpectNear(ApplyNiTransformToPoint(t, {0, 0, 0}), ApplyNiTransformToPoint(base, move), 1e-5f);
}

TEST(FrameTransform, PointMapping) {
  NiTransform t;
  // The angle is negative here, while ApplyAxisAngleTransform turns x to y about +z with a
  // positive one.
  t.m_Rotate.MakeZRotation(-1.5707964f);  // x to y
  t.m_Translate = {10, 0, 0};
  t.m_fScale = 2;
  // Scale, rotation, then translation: (1, 0, 3) becomes (2, 0, 6), then (0, 2, 6), then (10, 2,
  // 6).
  ExpectNear(ApplyNiTransformToPoint(t, {1, 0, 3}), CVector(10, 2, 6), 1e-6f);
}

TEST(FrameTransform, InvertAffineTransformTable) {
  NiTransform rigid = Frame();
  rigid.m_fScale = 1.0f;
  NiTransform sheared;
  sheared.m_Rotate.m[0][1] = 0.5f;
  sheared.m_Rotate.m[2][2] = 2.0f;
  sheared.m_Translate = {1, 2, 3};
  NiTransform tiny;  // determinant 1e-7: inverted properly all the same
  tiny.m_Rotate.m[0][0] = 1e-7f;
  tiny.m_Translate = {1e-7f, 1, 1};
  for (const NiTransform* src : {&rigid, &sheared, &tiny}) {
    NiTransform inverse;
    inverse.m_fScale = 7.0f;
    InvertAffineTransform(*src, inverse);
    EXPECT_EQ(inverse.m_fScale, 7.0f);  // left as it was
    inverse.m_fScale = 1.0f;
    const CVector p(0.5f, -1, 2);
    // For tiny, x = 0.5 goes to 0.5e-7 + 1e-7 = 1.5e-7. The inverse multiplies by 1e7, which
    // magnifies rounding too, and the tolerance leaves room for that.
    ExpectNear(ApplyNiTransformToPoint(inverse, ApplyNiTransformToPoint(*src, p)), p, 1e-4f);
  }

  // A singular rotation: the adjugate, with the determinant taken as 1.
  NiTransform flat;
  flat.m_Rotate.m[2][2] = 0.0f;
  flat.m_Translate = {1, 2, 3};
  NiTransform out;
  InvertAffineTransform(flat, out);
  NiMatrix3 adjugate;
  adjugate.m[0][0] = adjugate.m[1][1] = adjugate.m[2][2] = 0.0f;
  adjugate.m[2][2] = 1.0f;
  EXPECT_EQ(out.m_Rotate, adjugate);
  // The adjugate of diag(1, 1, 0) is diag(0, 0, 1), so minus its product with (1, 2, 3) is (0, 0,
  // -3).
  EXPECT_EQ(out.m_Translate, NiPoint3(0, 0, -3));

  // In place, and agreeing with the game's own orthonormal inverse.
  NiTransform same = rigid;
  // Source and destination are one object, so no field may be overwritten while it is still
  // needed.
  InvertAffineTransform(same, same);
  CMatrix m, inv;
  m.SetFromFrameTransform(rigid);
  InvertOrthonormal(m, inv);
  CMatrix fromInverse;
  fromInverse.SetFromFrameTransform(same);
  ExpectNear(fromInverse.right, inv.right, 1e-5f);
  ExpectNear(fromInverse.up, inv.up, 1e-5f);
  ExpectNear(fromInverse.position, inv.position, 1e-5f);
}

}  // namespace
