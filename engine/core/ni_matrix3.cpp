/*
 * Builds, combines, inverts and repairs 3x3 matrices stored as m[row][column] and applied to
 * points as column vectors. Loading and reorthogonalizing work on local copies, so a failure
 * leaves the matrix as it was, whereas saving alters it by snapping tiny elements to zero. Batches
 * of points can go through either of two routines with one signature, selected by a function
 * pointer.
 */
#include "engine/core/ni_matrix3.h"

#include <cmath>

#include "engine/core/ni_maths_utils.h"

void NiMatrix3::MakeIdentity() { *this = NiMatrix3(); }

void NiMatrix3::SetColumns(const NiPoint3& c0, const NiPoint3& c1, const NiPoint3& c2) {
  m[0][0] = c0.x, m[1][0] = c0.y, m[2][0] = c0.z;
  m[0][1] = c1.x, m[1][1] = c1.y, m[2][1] = c1.z;
  m[0][2] = c2.x, m[1][2] = c2.y, m[2][2] = c2.z;
}

// A quarter turn sends (1,0,0) to (0,-1,0), so a positive angle turns x towards negative y.
void NiMatrix3::MakeZRotation(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  m[0][0] = c, m[0][1] = s, m[0][2] = 0.0f;
  m[1][0] = -s, m[1][1] = c, m[1][2] = 0.0f;
  m[2][0] = 0.0f, m[2][1] = 0.0f, m[2][2] = 1.0f;
}

// The axis must have unit length, as it is not normalised here. With (0,0,1) the result equals
// MakeZRotation.
void NiMatrix3::MakeRotation(float angle, float x, float y, float z) {
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  m[0][0] = c + t * x * x;
  m[0][1] = x * y * t + z * s;
  m[0][2] = x * z * t - y * s;
  m[1][0] = x * y * t - z * s;
  m[1][1] = c + t * y * y;
  m[1][2] = y * z * t + x * s;
  m[2][0] = x * z * t + y * s;
  m[2][1] = y * z * t - x * s;
  m[2][2] = c + t * z * z;
}

// Gives the transpose of this matrix times b without building the transpose; for a pure rotation
// that transpose is the inverse.
NiMatrix3 NiMatrix3::TransposeTimes(const NiMatrix3& b) const {
  NiMatrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = m[0][i] * b.m[0][j] + m[1][i] * b.m[1][j] + m[2][i] * b.m[2][j];
  return r;
}

NiMatrix3 NiMatrix3::MultiplyScalar(float s) const {
  NiMatrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][j] * s;
  return r;
}

// Divides the adjugate by the determinant. The work is done in a local, so out may be this matrix.
bool NiMatrix3::Inverse(NiMatrix3& out) const {
  NiMatrix3 adj;
  adj.m[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  adj.m[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
  adj.m[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
  adj.m[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  adj.m[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
  adj.m[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
  adj.m[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  adj.m[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
  adj.m[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  const float det = m[0][0] * adj.m[0][0] + m[0][1] * adj.m[1][0] + m[0][2] * adj.m[2][0];
  // A false result still writes out, with the undivided adjugate. The limit is absolute, so small
  // scales fail too: 0.005 on each axis gives a determinant of 1.25e-7.
  if (std::fabs(det) <= 1e-6f) {
    out = adj;
    return false;
  }
  const float inverse = 1.0f / det;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) adj.m[i][j] *= inverse;
  out = adj;
  return true;
}

// Gram-Schmidt on the columns: the first keeps its direction and the later ones absorb the
// correction. Columns (2,0,0) and (1,1,0) become (1,0,0) and (0,1,0).
bool NiMatrix3::Reorthogonalize() {
  NiPoint3 c0 = GetColumn(0), c1 = GetColumn(1), c2 = GetColumn(2);
  float length = c0.Length();
  if (length < 0.00001f) return false;
  c0 *= 1.0f / length;

  c1 -= c0 * c0.Dot(c1);
  length = c1.Length();
  if (length < 0.00001f) return false;
  c1 *= 1.0f / length;

  c2 -= c0 * c0.Dot(c2) + c1 * c1.Dot(c2);
  length = c2.Length();
  // A third column lying in the plane of the first two has nothing left to normalise.
  if (length < 0.00001f) return false;
  c2 *= 1.0f / length;

  SetColumns(c0, c1, c2);
  return true;
}

void NiMatrix3::SnapToZero() {
  for (auto& row : m)
    for (float& e : row)
      if (std::fabs(e) <= 1e-8f) e = 0.0f;
}

bool NiMatrix3::operator==(const NiMatrix3& b) const {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (m[i][j] != b.m[i][j]) return false;
  return true;
}

float NiMatrix3::SafeArcCos(float x) {
  // Written as a negation so that NaN also lands here and gives pi.
  if (!(x > -1.0f)) return 3.14159265358979f;
  if (x >= 1.0f) return 0.0f;
  return std::acos(x);
}

bool NiMatrix3::LoadBinary(const NiValueReader& reader) {
  float v[9];
  if (!reader.ReadFloats(v, 9)) return false;
  for (int i = 0; i < 9; ++i) m[i / 3][i % 3] = v[i];
  return true;
}

bool NiMatrix3::SaveBinary(const NiValueWriter& writer) {
  SnapToZero();
  return writer.WriteFloats(&m[0][0], 9);
}

std::string NiMatrix3::Describe(const char* label) const {
  return NiFormatLine("%s = ((%g,%g,%g),(%g,%g,%g),(%g,%g,%g))", label ? label : "", m[0][0],
                      m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

void NiMatrix3::TransformPointsPlain(uint16_t count, const NiPoint3* in, NiPoint3* out,
                                     const NiMatrix3& matrix) {
  for (uint16_t i = 0; i < count; ++i) out[i] = matrix * in[i];
}

void NiMatrix3::TransformPointsUnrolled(uint16_t count, const NiPoint3* in, NiPoint3* out,
                                        const NiMatrix3& matrix) {
  const float(&a)[3][3] = matrix.m;
  uint16_t i = 0;
  auto one = [&](uint16_t k) {
    // The point is copied before out[k] is written, so in and out may be the same array.
    const NiPoint3 p = in[k];
    out[k] = {a[0][0] * p.x + a[0][1] * p.y + a[0][2] * p.z,
              a[1][0] * p.x + a[1][1] * p.y + a[1][2] * p.z,
              a[2][0] * p.x + a[2][1] * p.y + a[2][2] * p.z};
  };
  // Ten points take two rounds here and two single steps below. The sum is an int, so it cannot
  // wrap near a count of 65535.
  for (; i + 4 <= count; i = uint16_t(i + 4)) {
    one(i);
    one(uint16_t(i + 1));
    one(uint16_t(i + 2));
    one(uint16_t(i + 3));
  }
  for (; i < count; ++i) one(i);
}

// Points at the plain version from start-up, so it can be called before anything selects another.
NiMatrixTransformPointsFunction NiMatrix3::ms_pfnTransformPoints = &NiMatrix3::TransformPointsPlain;
