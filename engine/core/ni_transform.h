#pragma once
// Rotation, translation and uniform scale: the placement of a scene object
// relative to its parent. A point p maps to translate + scale * (rotate * p).
#include <string>

#include "engine/core/ni_matrix3.h"
#include "engine/core/ni_point3.h"

class NiTransform {
 public:
  NiMatrix3 m_Rotate;
  NiPoint3 m_Translate;
  float m_fScale = 1.0f;

  NiTransform() = default;

  void MakeIdentity();
  // Parent * child: the child applied first.
  static NiTransform Compose(const NiTransform& parent, const NiTransform& child);
  NiTransform operator*(const NiTransform& child) const { return Compose(*this, child); }
  NiPoint3 operator*(const NiPoint3& p) const { return m_Translate + m_fScale * (m_Rotate * p); }

  // Rotation R^T, scale 1/s, translation -(R^T t)/s. A zero scale gives an
  // infinite one, as the arithmetic says; out may be this transform.
  void Invert(NiTransform& out) const;
  // True when rotation, translation or scale differ.
  bool Differs(const NiTransform& other) const;

  // The matrix (snapped to zero first, see NiMatrix3::SaveBinary), three f32
  // translation, f32 scale. A short read leaves the transform unchanged.
  bool LoadBinary(const NiValueReader& reader);
  bool SaveBinary(const NiValueWriter& writer);
};
