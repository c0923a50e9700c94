#pragma once
// Rotation quaternions (x, y, z, w), and the spherical interpolation the
// animation and camera code blends orientations with.
#include "app/core/vector.h"

class NiTransform;

class CQuaternion {
 public:
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

  constexpr CQuaternion() = default;
  constexpr CQuaternion(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}

  // The rotation as nine floats by rows; the columns are the rotated x, y
  // and z axes (the right, forward and up of CMatrix).
  void ToRotationMatrix(float out[9]) const;
  // The frame's rotation becomes this rotation and its scale 1; its
  // translation is kept.
  void SetTransformRotation(NiTransform& t) const;
  void SetFromAxisAngle(const CVector& axis, float angle);
  void SetFromEuler(const CVector& angles);
  // (p, r, h), each in [0, 2 pi).
  CVector ToEuler() const;
  // this = a (x) b.
  void Multiply(const CQuaternion& a, const CQuaternion& b);
  // this = this (x) q.
  void MultiplyInPlace(const CQuaternion& q) { Multiply(*this, q); }

  // Interpolates from q1 (t = 0) to q2 (t = 1) along the shorter arc, given
  // the angle and 1 / sin(angle) from QuaternionAngle. On the shorter arc
  // the end is -q2, the same rotation as q2.
  void Slerp(const CQuaternion& q1, const CQuaternion& q2, float angle, float invSin, float t);
  // Slerp with the angle worked out first.
  void SlerpTo(const CQuaternion& q1, const CQuaternion& q2, float t);
};

// Angles in radians about x, y and z: the heading (z) turns first, then the
// pitch (x), then the roll (y). QuaternionToEulerAngles undoes it, each
// angle in [0, 2 pi).
CQuaternion QuaternionFromEulerAngles(const CVector& angles);
CVector QuaternionToEulerAngles(const CQuaternion& q);

inline float QuaternionDot(const CQuaternion& a, const CQuaternion& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// angle = acos(min(1, q1 . q2)); invSin = 1 / sin(angle), or 0 for angle 0.
void QuaternionAngle(const CQuaternion& q1, const CQuaternion& q2, float& angle, float& invSin);
