/*
 * Moves a plane to and from four floats, normal first and constant last; reading into a local
 * array means a failed read cannot leave a half-changed plane.
 */
#include "engine/core/ni_plane.h"

#include "engine/core/ni_maths_utils.h"

bool NiPlane::LoadBinary(const NiValueReader& reader) {
  float v[4];
  if (!reader.ReadFloats(v, 4)) return false;
  m_kNormal = {v[0], v[1], v[2]};
  m_fConstant = v[3];
  return true;
}

bool NiPlane::SaveBinary(const NiValueWriter& writer) const {
  const float v[4] = {m_kNormal.x, m_kNormal.y, m_kNormal.z, m_fConstant};
  return writer.WriteFloats(v, 4);
}

std::string NiPlane::Describe() const {
  return NiFormatLine("(%g,%g,%g), %g", m_kNormal.x, m_kNormal.y, m_kNormal.z, m_fConstant);
}
