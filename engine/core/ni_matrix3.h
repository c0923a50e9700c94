#pragma once
// The engine's 3x3 rotation matrix, row-major; vectors are columns, so a
// matrix times a vector is (row . v) per component and column k is the image
// of the k-th axis.
#include <string>

#include "engine/core/ni_point3.h"

class NiMatrix3;
// out[i] = matrix * in[i] for i below count.
using NiMatrixTransformPointsFunction = void (*)(uint16_t count, const NiPoint3* in, NiPoint3* out,
                                                 const NiMatrix3& matrix);

class NiMatrix3 {
 public:
  // The process-wide batch entry point and its two forms; both give the
  // same points.
  static void TransformPoints(uint16_t count, const NiPoint3* in, NiPoint3* out,
                              const NiMatrix3& matrix) {
    ms_pfnTransformPoints(count, in, out, matrix);
  }
  static void TransformPointsPlain(uint16_t count, const NiPoint3* in, NiPoint3* out,
                                   const NiMatrix3& matrix);
  static void TransformPointsUnrolled(uint16_t count, const NiPoint3* in, NiPoint3* out,
                                      const NiMatrix3& matrix);
  static NiMatrixTransformPointsFunction ms_pfnTransformPoints;

  // Entry (r, c) at m[r][c].
  float m[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

  NiMatrix3() = default;
  NiMatrix3(const NiPoint3& c0, const NiPoint3& c1, const NiPoint3& c2) { SetColumns(c0, c1, c2); }

  float GetEntry(int row, int col) const { return m[row][col]; }
  void SetEntry(int row, int col, float value) { m[row][col] = value; }
  NiPoint3 GetColumn(int col) const { return {m[0][col], m[1][col], m[2][col]}; }
  NiPoint3 GetRow(int row) const { return {m[row][0], m[row][1], m[row][2]}; }

  void MakeIdentity();
  void SetColumns(const NiPoint3& c0, const NiPoint3& c1, const NiPoint3& c2);
  // Rows (cos, sin, 0), (-sin, cos, 0), (0, 0, 1).
  void MakeZRotation(float angle);
  // About a unit axis, with the same handedness as MakeZRotation.
  void MakeRotation(float angle, float x, float y, float z);
  void MakeRotation(float angle, const NiPoint3& axis) {
    MakeRotation(angle, axis.x, axis.y, axis.z);
  }

  NiMatrix3 MultiplyMatrix(const NiMatrix3& b) const;  // this * b
  NiMatrix3 TransposeTimes(const NiMatrix3& b) const;  // this^T * b
  NiMatrix3 MultiplyScalar(float s) const;
  NiPoint3 MultiplyPoint(const NiPoint3& v) const;        // this * v
  NiPoint3 TransposeTimesPoint(const NiPoint3& v) const;  // this^T * v
  NiMatrix3 Transpose() const;

  NiMatrix3 operator*(const NiMatrix3& b) const { return MultiplyMatrix(b); }
  NiMatrix3 operator*(float s) const { return MultiplyScalar(s); }
  NiPoint3 operator*(const NiPoint3& v) const { return MultiplyPoint(v); }

  // out = adjugate / determinant. When |det| <= 1e-6 the result is false and
  // out holds the adjugate unscaled. out may be this matrix.
  bool Inverse(NiMatrix3& out) const;
  // Gram-Schmidt on the columns in order. False when a column is shorter than
  // 0.00001 before normalising; the matrix is then left as it was.
  bool Reorthogonalize();
  // Entries of magnitude at most 1e-8 become exactly 0.
  void SnapToZero();

  bool operator==(const NiMatrix3& b) const;
  bool operator!=(const NiMatrix3& b) const { return !(*this == b); }

  // pi for x <= -1 or not a number, 0 for x >= 1, acos(x) between.
  static float SafeArcCos(float x);

  // Nine f32 by rows. Saving snaps the matrix itself to zero first, so what
  // is kept matches what was written.
  bool LoadBinary(const NiValueReader& reader);
  bool SaveBinary(const NiValueWriter& writer);
  // "%s = ((%g,%g,%g),(%g,%g,%g),(%g,%g,%g))"
  std::string Describe(const char* label) const;
};

// The products every transform update goes through, kept inline.
inline NiMatrix3 NiMatrix3::MultiplyMatrix(const NiMatrix3& b) const {
  NiMatrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
  return r;
}

inline NiPoint3 NiMatrix3::MultiplyPoint(const NiPoint3& v) const {
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
          m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

inline NiPoint3 NiMatrix3::TransposeTimesPoint(const NiPoint3& v) const {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z,
          m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

inline NiMatrix3 NiMatrix3::Transpose() const {
  NiMatrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m[j][i];
  return r;
}

inline NiMatrix3 operator*(float s, const NiMatrix3& a) { return a.MultiplyScalar(s); }
