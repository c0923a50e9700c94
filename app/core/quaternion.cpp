/*
 * Builds rotation quaternions from axes and angles, combines and interpolates them, and converts
 * them to matrices and back to angles. The matrix form is the common step: both ToEuler and
 * SetTransformRotation go through ToRotationMatrix. Blending takes two steps, QuaternionAngle and
 * then Slerp, so one angle can serve many values of t; SlerpTo does both at once.
 */
#include "app/core/quaternion.h"

#include "app/core/general_maths.h"
#include "engine/core/ni_transform.h"

// Expects unit length, since nothing is normalised here. A quarter turn about z (z = w = 0.7071)
// gives m[3] = 1 and m[0] = 0, so the x axis lands on y.
void CQuaternion::ToRotationMatrix(float m[9]) const {
  m[0] = 1.0f - 2.0f * (y * y + z * z);
  m[3] = 2.0f * (x * y + w * z);
  m[6] = 2.0f * (x * z - w * y);
  m[1] = 2.0f * (x * y - w * z);
  m[4] = 1.0f - 2.0f * (x * x + z * z);
  m[7] = 2.0f * (y * z + w * x);
  m[2] = 2.0f * (x * z + w * y);
  m[5] = 2.0f * (y * z - w * x);
  m[8] = 1.0f - 2.0f * (x * x + y * y);
}

void CQuaternion::SetTransformRotation(NiTransform& t) const {
  float m[9];
  ToRotationMatrix(m);
  for (int i = 0; i < 9; ++i) t.m_Rotate.m[i / 3][i % 3] = m[i];
  t.m_fScale = 1.0f;
}

// The axis must have unit length, or the result will not.
void CQuaternion::SetFromAxisAngle(const CVector& axis, float angle) {
  const float s = std::sin(0.5f * angle);
  x = axis.x * s;
  y = axis.y * s;
  z = axis.z * s;
  w = std::cos(0.5f * angle);
}

void CQuaternion::SetFromEuler(const CVector& angles) {
  const float cx = std::cos(0.5f * angles.x), sx = std::sin(0.5f * angles.x);
  const float cy = std::cos(0.5f * angles.y), sy = std::sin(0.5f * angles.y);
  const float cz = std::cos(0.5f * angles.z), sz = std::sin(0.5f * angles.z);
  w = sz * sx * sy + cz * cx * cy;
  x = sz * cx * cy - cz * sx * sy;
  y = sz * cx * sy + cz * cy * sx;
  z = cz * cx * sy - sz * cy * sx;
}

CVector CQuaternion::ToEuler() const {
  float m[9];
  ToRotationMatrix(m);
  auto positive = [](float a) { return a < 0.0f ? a + kTwoPi : a; };
  // The second row holds cos p sin h, cos p cos h and -sin p, so heading comes out first; the next
  // two lines use it to undo the heading turn. The cosine found for p is never meaningfully
  // negative, so a pitch of 135 degrees comes back as 45, with heading and roll each half a turn
  // round.
  const float h = positive(std::atan2(m[3], m[4]));
  const float sh = std::sin(h), ch = std::cos(h);
  const float p = positive(std::atan2(-m[5], m[3] * sh + m[4] * ch));
  const float r = positive(std::atan2(-(m[6] * ch - m[7] * sh), m[0] * ch - m[1] * sh));
  return {p, r, h};
}

CQuaternion QuaternionFromEulerAngles(const CVector& angles) {
  CQuaternion pitch, roll, heading, rollPitch, q;
  pitch.SetFromAxisAngle(CVector(1, 0, 0), angles.x);
  roll.SetFromAxisAngle(CVector(0, 1, 0), angles.y);
  heading.SetFromAxisAngle(CVector(0, 0, 1), angles.z);
  rollPitch.Multiply(roll, pitch);
  // The rightmost factor turns first, so swapping operands changes the rotation.
  q.Multiply(rollPitch, heading);
  return q;
}

CVector QuaternionToEulerAngles(const CQuaternion& q) { return q.ToEuler(); }

void CQuaternion::Multiply(const CQuaternion& a, const CQuaternion& b) {
  // Built aside because a or b may be this object, as in MultiplyInPlace.
  const CQuaternion r(
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
  *this = r;
}

void QuaternionAngle(const CQuaternion& q1, const CQuaternion& q2, float& angle, float& invSin) {
  const float d = QuaternionDot(q1, q2);
  // Rounding can push the dot product of equal rotations just above 1. The angle is half the turn
  // between them: 90 degrees apart gives 45.
  angle = SafeAcos(d < 1.0f ? d : 1.0f);
  invSin = angle == 0.0f ? 0.0f : 1.0f / std::sin(angle);
}

void CQuaternion::Slerp(const CQuaternion& q1, const CQuaternion& q2, float angle, float invSin,
                        float t) {
  if (angle == 0.0f || t <= 0.0f) {
    *this = q1;
    return;
  }
  float a, b;
  if (angle <= kHalfPi) {
    if (t >= 1.0f) {
      *this = q2;
      return;
    }
    a = std::sin((1.0f - t) * angle) * invSin;
    b = std::sin(t * angle) * invSin;
  } else {
    // The shorter way round: towards -q2.
    const float shorter = kPi - angle;
    if (shorter <= 0.0f) {
      // q2 = -q1: both are the same rotation, and the weights would vanish.
      *this = q1;
      return;
    }
    if (t >= 1.0f) {
      *this = CQuaternion(-q2.x, -q2.y, -q2.z, -q2.w);
      return;
    }
    a = std::sin((1.0f - t) * shorter) * invSin;
    b = -std::sin(t * shorter) * invSin;
  }
  // Kept apart from this object, which may be q1 or q2; the fallback below still needs q1 intact.
  const CQuaternion r(a * q1.x + b * q2.x, a * q1.y + b * q2.y, a * q1.z + b * q2.z,
                      a * q1.w + b * q2.w);
  // A caller's bad angle or reciprocal must not leave a zero or NaN rotation.
  if (!(QuaternionDot(r, r) > 1e-12f)) {
    *this = q1;
    return;
  }
  *this = r;
}

void CQuaternion::SlerpTo(const CQuaternion& q1, const CQuaternion& q2, float t) {
  float angle, invSin;
  QuaternionAngle(q1, q2, angle, invSin);
  Slerp(q1, q2, angle, invSin, t);
}
