#pragma once
// Moves, rotates and scales one texture map's coordinates: five parameters
// as scene files store them and the 3 x 3 matrix the renderer applies,
// recomputed when the parameters change.
#include <cstdint>

#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_matrix3.h"
#include "engine/core/ni_memory.h"

class NiStream;

class NiTextureTransform : public NiMemObject {
 public:
  enum TransformMethod : uint32_t {
    MAYA_DEPRECATED_TRANSFORM = 0,
    MAX_TRANSFORM = 1,
    MAYA_TRANSFORM = 2
  };

  // The values a loaded map's transform starts from; the matrix is dirty.
  NiTextureTransform() = default;
  NiTextureTransform(const NiPoint2& translate, float rotate, const NiPoint2& scale,
                     const NiPoint2& center, uint32_t method);

  const NiPoint2& GetTranslate() const { return m_kTranslate; }
  void SetTranslate(const NiPoint2& t) { m_kTranslate = t, m_bMatrixDirty = true; }
  float GetRotate() const { return m_fRotate; }
  void SetRotate(float r) { m_fRotate = r, m_bMatrixDirty = true; }
  const NiPoint2& GetScale() const { return m_kScale; }
  void SetScale(const NiPoint2& s) { m_kScale = s, m_bMatrixDirty = true; }
  const NiPoint2& GetCenter() const { return m_kCenter; }
  void SetCenter(const NiPoint2& c) { m_kCenter = c, m_bMatrixDirty = true; }
  uint32_t GetTransformMethod() const { return m_eMethod; }
  void SetTransformMethod(uint32_t m) { m_eMethod = m, m_bMatrixDirty = true; }
  bool IsMatrixDirty() const { return m_bMatrixDirty; }

  // The matrix, brought up to date first.
  const NiMatrix3& GetMatrix();
  void UpdateMatrix();

  void Load(NiStream& stream);
  void Save(NiStream& stream) const;
  bool operator==(const NiTextureTransform& o) const;

 private:
  NiPoint2 m_kTranslate;
  float m_fRotate = 0.0f;
  NiPoint2 m_kScale{1.0f, 1.0f};
  NiPoint2 m_kCenter{0.5f, 0.5f};
  bool m_bMatrixDirty = true;
  NiMatrix3 m_kMatrix;
  uint32_t m_eMethod = MAYA_TRANSFORM;
};
