#pragma once
// A bounding sphere; radius 0 means "no bound" to the scene graph.
#include <string>

#include "engine/core/ni_transform.h"

class NiStream;

class NiBound {
 public:
  NiPoint3 m_kCenter;
  float m_fRadius = 0.0f;

  NiBound() = default;
  NiBound(const NiPoint3& center, float radius) : m_kCenter(center), m_fRadius(radius) {}

  // Centre of the points' box, radius to the farthest point; none for count 0.
  void ComputeFromData(int count, const NiPoint3* points);
  // Grows this sphere to hold the other: a copy of the other when it holds
  // this one, unchanged when this one holds it, else the sphere spanning both.
  void Merge(const NiBound& other);
  // The source carried through the transform: center = s * (R * c) + t,
  // radius * s.
  void Update(const NiBound& source, const NiTransform& xform);
  static NiBound Transform(const NiBound& bound, const NiTransform& xform) {
    NiBound out;
    out.Update(bound, xform);
    return out;
  }
  // Exact float equality of radius and centre.
  static bool IsEqual(const NiBound& a, const NiBound& b) {
    return a.m_fRadius == b.m_fRadius && a.m_kCenter.x == b.m_kCenter.x &&
           a.m_kCenter.y == b.m_kCenter.y && a.m_kCenter.z == b.m_kCenter.z;
  }
  // Centre then radius, four floats.
  void LoadFromStream(NiStream& stream);
  void SaveToStream(NiStream& stream) const;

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
  // The same line in a new NiMemAlloc'd buffer of the name's length + 65.
  char* MakeDescriptionString(const char* name) const;
};
