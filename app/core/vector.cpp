/*
 * Holds the vector operations that need a root or an angle. The normalisers differ mainly in what
 * they return and how they treat a zero or tiny vector, so they are not interchangeable.
 */
#include "app/core/vector.h"

#include <cfloat>

float CVector::Normalise() {
  const float length = Magnitude();
  if (length != 0.0f) {
    x /= length;
    y /= length;
    z /= length;
  }
  return length;
}

float CVector::NormaliseWithLength() {
  const float length = Magnitude();
  if (length > 1e-6f) {
    x /= length;
    y /= length;
    z /= length;
    return length;
  }
  x = y = z = 0.0f;
  return 0.0f;
}

float CVector::NormaliseQuick() {
  // For (3, 4, 0) the factor is 1 / sqrt(25) = 0.2, giving (0.6, 0.8, 0).
  const float factor = DivideBySqrt(1.0f, MagnitudeSqr());
  *this *= factor;
  return factor;
}

bool CVector::RotateTowards(const CVector& axis, float cosine) {
  CVector unit = *this;
  const float length = unit.Normalise();
  const float d = DotProduct(unit, axis);
  if (cosine <= d) return false;
  // The sine matching the cosine. With axis (0, 0, 1), cosine 0.6 and vector (2, 0, 0), s is 0.8,
  // w is (1, 0, 0) and the result is (1.6, 0, 1.2), still of length 2.
  const float s = std::sqrt(std::fabs(1.0f - cosine * cosine));
  CVector w = unit - d * axis;
  w.Normalise();
  CVector turned = s * w + cosine * axis;
  turned.Normalise();
  *this = length * turned;
  return true;
}

CVector2D& CVector2D::Normalise() {
  const float length = Magnitude();
  if (length != 0.0f) {
    x /= length;
    y /= length;
  } else {
    x = 1.0f;
    y = 0.0f;
  }
  return *this;
}

float DivideBySqrt(float a, float b) {
  const float root = std::sqrt(std::fabs(b));
  if (root == 0.0f) return a < 0.0f ? -FLT_MAX : FLT_MAX;
  return a / root;
}

CVector ScaledHorizontalDirection(const CVector& v, float length) {
  CVector h(v.x, v.y, 0.0f);
  h.NormaliseQuick();
  return h * length;
}

CVector DirectionFromAngles(float elevation, float azimuth) {
  const float ce = std::cos(elevation);
  return {ce * std::cos(azimuth), ce * std::sin(azimuth), std::sin(elevation)};
}

CVector RotateDirectionYawPitch(const CVector& dir, float yaw, float pitch) {
  const CVector zAxis(0.0f, 0.0f, 1.0f);
  const CVector q = std::cos(yaw) * dir + std::sin(yaw) * CrossProduct(dir, zAxis);
  // The double cross product points from q towards up; it is shorter than q when q is tilted,
  // hence the final normalise.
  CVector result = std::cos(pitch) * q + std::sin(pitch) * CrossProduct(CrossProduct(q, zAxis), q);
  result.Normalise();
  return result;
}
