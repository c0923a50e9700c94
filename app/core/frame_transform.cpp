/*
 * Builds rotation and translation transforms and combines them into a destination frame, maps
 * points through a frame and inverts one. The turn and move helpers each fill a fresh transform
 * and hand it to ApplyTransform, which alone decides the order of composition.
 */
#include "app/core/frame_transform.h"

#include "app/core/general_maths.h"
#include "platform/log.h"

namespace {

float Determinant(const NiMatrix3& r) {
  const auto& m = r.m;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

}  // namespace

void ApplyTransform(NiTransform& dst, const NiTransform& src, int mode) {
  switch (mode) {
    case kTransformReplace:
      dst = src;
      return;
    case kTransformLocalFrame:
      dst = NiTransform::Compose(dst, src);
      return;
    case kTransformWorldFrame:
      dst = NiTransform::Compose(src, dst);
      return;
    default:
      plat::Log("ApplyTransform: unknown mode %d, transform left unchanged", mode);
  }
}

void ApplyAxisAngleTransform(NiTransform& dst, const CVector& axis, float degrees, int mode) {
  NiTransform turn;
  CVector unit = axis;
  // Without an axis the formula would scale by the cosine instead of turning.
  if (unit.NormaliseWithLength() != 0.0f)
    turn.m_Rotate.MakeRotation(-degrees * kPi / 180.0f, unit.x, unit.y, unit.z);
  ApplyTransform(dst, turn, mode);
}

void ApplyTranslationTransform(NiTransform& dst, const CVector& position, int mode) {
  NiTransform move;
  move.m_Translate = {position.x, position.y, position.z};
  ApplyTransform(dst, move, mode);
}

CVector ApplyNiTransformToPoint(const NiTransform& t, const CVector& p) {
  const NiPoint3 r = t * NiPoint3(p.x, p.y, p.z);
  return {r.x, r.y, r.z};
}

void InvertAffineTransform(const NiTransform& src, NiTransform& dst) {
  NiMatrix3 inverse;
  if (!src.m_Rotate.Inverse(inverse)) {
    // Inverse leaves the adjugate unscaled only below its own threshold.
    const float det = Determinant(src.m_Rotate);
    // A zero determinant leaves the adjugate as it stands, as there is nothing finite to divide
    // by.
    if (det != 0.0f) inverse = inverse * (1.0f / det);
  }
  // Rotation and translation are both worked out before dst is written; writing sooner would
  // corrupt src when the two are the same. With no rotation, a translation of (1, 2, 3) inverts to
  // (-1, -2, -3).
  const NiPoint3 t = inverse * src.m_Translate;
  dst.m_Rotate = inverse;
  dst.m_Translate = -t;
}
