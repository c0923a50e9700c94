#pragma once
// The engine's rotation value, (w, x, y, z) with w the scalar part, as the
// animation keys and interpolators store, blend and interpolate it.
#include <string>

#include "engine/core/ni_matrix3.h"
#include "engine/core/ni_point3.h"

class NiQuaternion {
 public:
  float m_fW = 1.0f;
  float m_fX = 0.0f;
  float m_fY = 0.0f;
  float m_fZ = 0.0f;

  constexpr NiQuaternion() = default;
  constexpr NiQuaternion(float w, float x, float y, float z) : m_fW(w), m_fX(x), m_fY(y), m_fZ(z) {}

  constexpr bool operator==(const NiQuaternion& q) const {
    return m_fW == q.m_fW && m_fX == q.m_fX && m_fY == q.m_fY && m_fZ == q.m_fZ;
  }
  constexpr bool operator!=(const NiQuaternion& q) const { return !(*this == q); }

  constexpr NiQuaternion operator+(const NiQuaternion& q) const {
    return {m_fW + q.m_fW, m_fX + q.m_fX, m_fY + q.m_fY, m_fZ + q.m_fZ};
  }
  constexpr NiQuaternion operator-(const NiQuaternion& q) const {
    return {m_fW - q.m_fW, m_fX - q.m_fX, m_fY - q.m_fY, m_fZ - q.m_fZ};
  }
  constexpr NiQuaternion operator-() const { return {-m_fW, -m_fX, -m_fY, -m_fZ}; }
  constexpr NiQuaternion operator*(float s) const {
    return {m_fW * s, m_fX * s, m_fY * s, m_fZ * s};
  }
  // Hamilton product.
  constexpr NiQuaternion operator*(const NiQuaternion& q) const {
    return {m_fW * q.m_fW - m_fX * q.m_fX - m_fY * q.m_fY - m_fZ * q.m_fZ,
            m_fW * q.m_fX + m_fX * q.m_fW + m_fY * q.m_fZ - m_fZ * q.m_fY,
            m_fW * q.m_fY + m_fY * q.m_fW + m_fZ * q.m_fX - m_fX * q.m_fZ,
            m_fW * q.m_fZ + m_fZ * q.m_fW + m_fX * q.m_fY - m_fY * q.m_fX};
  }

  // Four-component dot product.
  static constexpr float Dot(const NiQuaternion& p, const NiQuaternion& q) {
    return p.m_fW * q.m_fW + p.m_fX * q.m_fX + p.m_fY * q.m_fY + p.m_fZ * q.m_fZ;
  }
  // (w, -x, -y, -z): the inverse of a unit quaternion.
  static constexpr NiQuaternion UnitInverse(const NiQuaternion& q) {
    return {q.m_fW, -q.m_fX, -q.m_fY, -q.m_fZ};
  }
  static constexpr NiQuaternion Conjugate(const NiQuaternion& q) { return UnitInverse(q); }
  static constexpr NiQuaternion Negate(const NiQuaternion& q) { return -q; }
  static constexpr NiQuaternion Multiply(const NiQuaternion& a, const NiQuaternion& b) {
    return a * b;
  }
  static constexpr NiQuaternion ScaleBy(float s, const NiQuaternion& q) { return q * s; }
  static constexpr NiQuaternion Scale(const NiQuaternion& q, float s) { return q * s; }

  // Divides by the length; a zero quaternion is left as it is rather than
  // turned into not-a-number.
  void Normalize();
  // Scales by an approximate 1 / length that is close near unit length.
  void FastNormalize();

  static NiQuaternion Log(const NiQuaternion& q);
  static NiQuaternion Exp(const NiQuaternion& q);
  // A vector part shorter than 0.001 gives angle 0 and the zero axis.
  void ToAngleAxis(float& angle, NiPoint3& axis) const;
  // From a rotation matrix (rows of three).
  void FromRotation(const NiMatrix3& rotation);

  // Fast spherical interpolation from p (t = 0) to q (t = 1), normalised
  // approximately. No sign flip is made for p . q < 0: callers pass keys on
  // the same side.
  static NiQuaternion Slerp(float t, const NiQuaternion& p, const NiQuaternion& q);
  // The spline control point at q1 between its neighbours.
  static NiQuaternion Intermediate(const NiQuaternion& q0, const NiQuaternion& q1,
                                   const NiQuaternion& q2);
  static NiQuaternion Squad(float t, const NiQuaternion& p, const NiQuaternion& a,
                            const NiQuaternion& b, const NiQuaternion& q);

  // Components of magnitude at most 1e-8 become exactly 0.
  void Snap();

  // w, x, y, z as four f32. Saving snaps the quaternion itself first. A
  // short read leaves it unchanged.
  bool LoadBinary(const NiValueReader& reader);
  bool SaveBinary(const NiValueWriter& writer);
  // "%s: (w=%g,x=%g,y=%g,z=%g)"
  std::string Describe(const char* label) const;
};

constexpr NiQuaternion operator*(float s, const NiQuaternion& q) { return q * s; }
