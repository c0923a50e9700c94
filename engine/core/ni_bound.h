#pragma once
// A bounding sphere; radius 0 means "no bound" to the scene graph.
#include <string>

#include "engine/core/ni_transform.h"

class NiBound {
 public:
  NiPoint3 m_kCenter;
  float m_fRadius = 0.0f;

  NiBound() = default;
  NiBound(const NiPoint3& center, float radius) : m_kCenter(center), m_fRadius(radius) {}

  // Centre of the points' box, radius to the farthest point; none for count 0.
  void ComputeFromData(int count, const NiPoint3* points);
  // The smallest sphere holding both.
  void Merge(const NiBound& other);
  // center = t + s * (R * c), radius * s.
  static NiBound Transform(const NiBound& bound, const NiTransform& xform);

  enum Side { NEGATIVE_SIDE = -1, NO_SIDE = 0, POSITIVE_SIDE = 1 };
  // d = n . c - constant: d <= -r negative, d >= r positive, else both.
  Side WhichSide(const NiPoint3& normal, float constant) const {
    const float d = normal.Dot(m_kCenter) - constant;
    if (d <= -m_fRadius) return NEGATIVE_SIDE;
    if (d >= m_fRadius) return POSITIVE_SIDE;
    return NO_SIDE;
  }

  bool operator==(const NiBound& b) const {
    return m_kCenter == b.m_kCenter && m_fRadius == b.m_fRadius;
  }
  bool operator!=(const NiBound& b) const { return !(*this == b); }
  // "%s = (%g, %g, %g) , %g"
  std::string Describe(const char* label) const;
};
