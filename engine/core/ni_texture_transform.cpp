/*
 * Turns translation, rotation, scale and centre into a 3 x 3 texture matrix and streams those
 * parameters. Changes mark the matrix dirty and GetMatrix rebuilds it on demand.
 */
#include "engine/core/ni_texture_transform.h"

#include <cmath>

#include "engine/core/ni_stream.h"

NiTextureTransform::NiTextureTransform(const NiPoint2& translate, float rotate,
                                       const NiPoint2& scale, const NiPoint2& center,
                                       uint32_t method)
    : m_kTranslate(translate),
      m_fRotate(rotate),
      m_kScale(scale),
      m_kCenter(center),
      m_eMethod(method) {
  // Builds the matrix at once, so it is clean from the start, unlike after default construction.
  UpdateMatrix();
}

const NiMatrix3& NiTextureTransform::GetMatrix() {
  if (m_bMatrixDirty) UpdateMatrix();
  return m_kMatrix;
}

void NiTextureTransform::UpdateMatrix() {
  const float c = std::cos(m_fRotate), s = std::sin(m_fRotate);
  const float tu = m_kTranslate.x, tv = m_kTranslate.y;
  const float su = m_kScale.x, sv = m_kScale.y;
  const float cu = m_kCenter.x, cv = m_kCenter.y;
  float r0[3], r1[3];
  bool known = true;
  switch (m_eMethod) {
    case MAYA_DEPRECATED_TRANSFORM:
      // Scales about the origin, then rotates about the centre. With no rotation the offsets
      // reduce to the translation itself.
      r0[0] = c * su, r0[1] = -s * sv, r0[2] = cu + c * (tu - cu) - s * (tv - cv);
      r1[0] = s * su, r1[1] = c * sv, r1[2] = cv + s * (tu - cu) + c * (tv - cv);
      break;
    case MAX_TRANSFORM:
      // Scales about the centre and takes the u translation negated. With scale 2, centre 0.5 and
      // nothing else, u becomes 2u - 0.5, so 0.5 stays put.
      r0[0] = c * su, r0[1] = s * su, r0[2] = cu + su * (c * (-tu - cu) + s * (tv - cv));
      r1[0] = -s * sv, r1[1] = c * sv, r1[2] = cv + sv * (c * (tv - cv) - s * (-tu - cu));
      break;
    case MAYA_TRANSFORM:
      // Turns v over: with no translation or rotation, scale 1 and centre 0.5, the second row is
      // (0, -1, 1), so v becomes 1 - v.
      r0[0] = c * su, r0[1] = -s * sv, r0[2] = cu + c * (tu - cu) + s * (1.0f - (tv + cv));
      r1[0] = -s * su, r1[1] = -c * sv, r1[2] = cv + s * (cu - tu) + c * (1.0f - (tv + cv));
      break;
    default:
      // An unknown method leaves the previous matrix in place, yet the dirty flag is still
      // cleared.
      known = false;
      break;
  }
  if (known) {
    for (int i = 0; i < 3; ++i) {
      m_kMatrix.m[0][i] = r0[i];
      m_kMatrix.m[1][i] = r1[i];
    }
    m_kMatrix.m[2][0] = 0.0f, m_kMatrix.m[2][1] = 0.0f, m_kMatrix.m[2][2] = 1.0f;
  }
  m_bMatrixDirty = false;
}

void NiTextureTransform::Load(NiStream& stream) {
  // Scale comes before rotation in the file, unlike in the constructor's arguments; Save must keep
  // the same order.
  stream.LoadValue(m_kTranslate.x);
  stream.LoadValue(m_kTranslate.y);
  stream.LoadValue(m_kScale.x);
  stream.LoadValue(m_kScale.y);
  stream.LoadValue(m_fRotate);
  stream.LoadValue(m_eMethod);
  stream.LoadValue(m_kCenter.x);
  stream.LoadValue(m_kCenter.y);
  m_bMatrixDirty = true;
}

void NiTextureTransform::Save(NiStream& stream) const {
  stream.SaveValue(m_kTranslate.x);
  stream.SaveValue(m_kTranslate.y);
  stream.SaveValue(m_kScale.x);
  stream.SaveValue(m_kScale.y);
  stream.SaveValue(m_fRotate);
  stream.SaveValue(m_eMethod);
  stream.SaveValue(m_kCenter.x);
  stream.SaveValue(m_kCenter.y);
}

namespace {
bool Same(const NiPoint2& a, const NiPoint2& b) { return a.x == b.x && a.y == b.y; }
}  // namespace

// Compares the parameters exactly and ignores the matrix and its dirty flag, which follow from
// them.
bool NiTextureTransform::operator==(const NiTextureTransform& o) const {
  return m_fRotate == o.m_fRotate && Same(m_kTranslate, o.m_kTranslate) &&
         Same(m_kScale, o.m_kScale) && m_eMethod == o.m_eMethod && Same(m_kCenter, o.m_kCenter);
}
