#pragma once
// The game's affine matrix: rows right, forward, up and position (each four
// words; the fourth carries no meaning). A point p maps to
// p.x right + p.y forward + p.z up + position, so in a product a * b the
// matrix a applies first.
#include <cstddef>

#include "app/core/vector.h"

class CQuaternion;
class NiTransform;  // the engine frame transform a matrix may be attached to

class CMatrix {
 public:
  CVector right{1.0f, 0.0f, 0.0f};
  float rightW = 0.0f;
  CVector forward{0.0f, 1.0f, 0.0f};
  float forwardW = 0.0f;
  CVector up{0.0f, 0.0f, 1.0f};
  float upW = 0.0f;
  CVector position;
  float positionW = 0.0f;
  // Owned by the engine frame; a copy never inherits it.
  NiTransform* attached = nullptr;

  CMatrix() = default;
  CMatrix(const CMatrix& m) { CopyFrom(m); }
  // Assignment keeps this matrix's attachment, as CopyFrom does.
  CMatrix& operator=(const CMatrix& m) {
    CopyFrom(m);
    return *this;
  }

  // The 16 words; the attachment is kept.
  void CopyFrom(const CMatrix& m);
  void Copy(const CMatrix& m) { CopyFrom(m); }

  void SetIdentity();
  void SetIdentityAxes();
  void SetTranslation(const CVector4& p);
  void SetTranslation(const CVector& p) { SetTranslation(CVector4(p, 0.0f)); }

  // Axes only; the position is kept.
  void SetAxesRotationX(float a);
  void SetAxesRotationY(float a);
  void SetAxesRotationZ(float a);
  // Axes and a zero position.
  void SetRotationX(float a);
  void SetRotationY(float a);
  void SetRotationZ(float a);
  void SetEulerRotation(float ax, float ay, float az);
  void SetEulerRotation(const CVector& angles) { SetEulerRotation(angles.x, angles.y, angles.z); }

  // Every row, position included, turned about the axis.
  void RotateX(float a);
  void RotateY(float a);
  void RotateZ(float a);
  // this = this * (SetEulerRotation matrix of the angles).
  void RotateEuler(const CVector& angles);

  // Axes from the quaternion; position kept.
  void SetRotationFromQuaternion(const CQuaternion& q);

  // Neither of these normalises anything.
  void SetUpVector(const CVector& u);
  void SetUpVectorKeepRight(const CVector& u);
  void Orthonormalise();
  // Scales the three axes; fourth words, position and attachment untouched.
  void ScaleAxes(float factor);

  CMatrix& operator*=(const CMatrix& m);

  // out[i] = rotation and translation of in[i], for count 16-byte points; the
  // fourth output word is 0.
  void TransformPoints(CVector4* out, size_t count, const CVector4* in) const;

  // The engine frame's rotation columns are our axes. Reading takes the axes
  // and position (the frame's scale is ignored); writing leaves the frame's
  // scale alone.
  void SetFromFrameTransform(const NiTransform& t);
  void CopyToFrameTransform(NiTransform& t) const;
  // Writes the matrix into the attached frame transform; returns it, or null
  // when none is attached.
  NiTransform* UpdateAttachedTransform() const;
};

static_assert(offsetof(CMatrix, forward) == 16 && offsetof(CMatrix, up) == 32 &&
              offsetof(CMatrix, position) == 48 && offsetof(CMatrix, attached) == 64);

// a * b; the result has no attachment.
CMatrix operator*(const CMatrix& a, const CMatrix& b);

// dst = inverse of a rotation-plus-translation matrix; src and dst may be the
// same. Returns dst.
CMatrix& InvertOrthonormal(const CMatrix& src, CMatrix& dst);

inline CVector TransformDirection(const CMatrix& m, const CVector& v) {
  return v.x * m.right + v.y * m.forward + v.z * m.up;
}
inline CVector TransformPoint(const CMatrix& m, const CVector& p) {
  return TransformDirection(m, p) + m.position;
}
inline CVector4 TransformPointByMatrix(const CMatrix& m, const CVector& p) {
  return CVector4(TransformPoint(m, p), 0.0f);
}
inline CVector4 RotateVectorByMatrix(const CMatrix& m, const CVector& v) {
  return CVector4(TransformDirection(m, v), 0.0f);
}
// The point in the matrix's local frame (axes assumed orthonormal).
inline CVector InverseTransformPoint(const CMatrix& m, const CVector& p) {
  const CVector d = p - m.position;
  return {DotProduct(m.right, d), DotProduct(m.forward, d), DotProduct(m.up, d)};
}
inline CVector InverseRotateVector(const CVector& v, const CMatrix& m) {
  return {DotProduct(m.right, v), DotProduct(m.forward, v), DotProduct(m.up, v)};
}

// Rotates and translates count points read `stride` bytes apart (three floats
// each) into consecutive outputs.
void TransformPointArray(CVector* out, size_t count, const CMatrix& m, const void* in,
                         size_t stride);
void TransformPointArray16(CVector* out, size_t count, const CMatrix& m, const CVector4* in);
