#pragma once
// Rotation, translation and uniform scale: the placement of a scene object
// relative to its parent. A point p maps to translate + scale * (rotate * p).
#include <string>

#include "engine/core/ni_matrix3.h"
#include "engine/core/ni_point3.h"

class NiTransform;
// out[i] = s * (R * in[i]) + t for i below count.
using NiTransformPointsFunction = void (*)(uint16_t count, const NiPoint3* in, NiPoint3* out,
                                           const NiTransform& xform);

class NiTransform {
 public:
  static void TransformPoints(uint16_t count, const NiPoint3* in, NiPoint3* out,
                              const NiTransform& xform) {
    ms_pfnTransformPoints(count, in, out, xform);
  }
  static void TransformPointsPlain(uint16_t count, const NiPoint3* in, NiPoint3* out,
                                   const NiTransform& xform);
  // Scales the rotation once before the loop.
  static void TransformPointsUnrolled(uint16_t count, const NiPoint3* in, NiPoint3* out,
                                      const NiTransform& xform);
  static NiTransformPointsFunction ms_pfnTransformPoints;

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

void NiSetMatrixTransformPoints(NiMatrixTransformPointsFunction function);
void NiSetTransformPoints(NiTransformPointsFunction function);
// The processor's feature level from 1 to 6 (0 when it cannot be asked):
// which batch forms the start-up installs.
uint32_t NiProcessorLevel();
// The plain pair, then the unrolled pair on processors of level 1 to 6.
void NiInstallBatchTransforms();
