#include "engine/core/ni_transform.h"

#include "engine/core/ni_maths_utils.h"

void NiTransform::MakeIdentity() { *this = NiTransform(); }

NiTransform NiTransform::Compose(const NiTransform& parent, const NiTransform& child) {
  NiTransform r;
  r.m_fScale = parent.m_fScale * child.m_fScale;
  r.m_Rotate = parent.m_Rotate * child.m_Rotate;
  r.m_Translate = parent.m_Translate + parent.m_fScale * (parent.m_Rotate * child.m_Translate);
  return r;
}

void NiTransform::Invert(NiTransform& out) const {
  NiTransform r;
  r.m_Rotate = m_Rotate.Transpose();
  r.m_fScale = 1.0f / m_fScale;
  const NiPoint3 t = r.m_Rotate * m_Translate;
  r.m_Translate = {-t.x / m_fScale, -t.y / m_fScale, -t.z / m_fScale};
  out = r;
}

bool NiTransform::Differs(const NiTransform& other) const {
  return m_Rotate != other.m_Rotate || m_Translate != other.m_Translate ||
         m_fScale != other.m_fScale;
}

bool NiTransform::LoadBinary(const NiValueReader& reader) {
  NiTransform read;
  float rest[4];
  if (!read.m_Rotate.LoadBinary(reader) || !reader.ReadFloats(rest, 4)) return false;
  read.m_Translate = {rest[0], rest[1], rest[2]};
  read.m_fScale = rest[3];
  *this = read;
  return true;
}

bool NiTransform::SaveBinary(const NiValueWriter& writer) {
  const float rest[4] = {m_Translate.x, m_Translate.y, m_Translate.z, m_fScale};
  return m_Rotate.SaveBinary(writer) && writer.WriteFloats(rest, 4);
}
