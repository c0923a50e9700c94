#pragma once
// A plane: a point p lies on it when normal . p == constant.
#include <string>

#include "engine/core/ni_point3.h"

class NiPlane {
 public:
  NiPoint3 m_kNormal;
  float m_fConstant = 0.0f;

  NiPlane() = default;
  NiPlane(const NiPoint3& normal, float constant) : m_kNormal(normal), m_fConstant(constant) {}
  NiPlane(const NiPoint3& normal, const NiPoint3& point) { Set(normal, point); }

  void Set(const NiPoint3& normal, float constant) {
    m_kNormal = normal;
    m_fConstant = constant;
  }
  void Set(const NiPoint3& normal, const NiPoint3& point) {
    m_kNormal = normal;
    m_fConstant = normal.Dot(point);
  }

  enum Side : int { NO_SIDE = 0, POSITIVE_SIDE = 1, NEGATIVE_SIDE = 2 };
  // normal . point - constant: below 0 negative, above 0 positive, else
  // (0 or not a number) neither.
  int WhichSide(const NiPoint3& point) const {
    const float d = m_kNormal.Dot(point) - m_fConstant;
    if (d < 0.0f) return NEGATIVE_SIDE;
    if (d > 0.0f) return POSITIVE_SIDE;
    return NO_SIDE;
  }

  bool operator==(const NiPlane& b) const {
    return m_kNormal == b.m_kNormal && m_fConstant == b.m_fConstant;
  }
  bool operator!=(const NiPlane& b) const { return !(*this == b); }

  // Three f32 normal, f32 constant. A short read leaves the plane unchanged.
  bool LoadBinary(const NiValueReader& reader);
  bool SaveBinary(const NiValueWriter& writer) const;
  // "(%g,%g,%g), %g"; the field's label is not part of the text.
  std::string Describe() const;
};
