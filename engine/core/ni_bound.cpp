#include "engine/core/ni_bound.h"

#include <cmath>
#include <cstdio>

void NiBound::ComputeFromData(int count, const NiPoint3* points) {
  if (count <= 0 || !points) {
    m_kCenter = NiPoint3();
    m_fRadius = 0.0f;
    return;
  }
  NiPoint3 lo = points[0], hi = points[0];
  for (int i = 1; i < count; ++i) {
    const NiPoint3& p = points[i];
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
  }
  m_kCenter = (lo + hi) * 0.5f;
  float best = 0.0f;
  for (int i = 0; i < count; ++i) best = std::fmax(best, (points[i] - m_kCenter).SqrLength());
  m_fRadius = std::sqrt(best);
}

void NiBound::Merge(const NiBound& other) {
  const NiPoint3 diff = other.m_kCenter - m_kCenter;
  const float dist = diff.Length();
  if (dist + other.m_fRadius <= m_fRadius) return;  // other inside this
  if (dist + m_fRadius <= other.m_fRadius) {        // this inside other
    *this = other;
    return;
  }
  const float radius = 0.5f * (dist + m_fRadius + other.m_fRadius);
  m_kCenter = m_kCenter + diff * ((radius - m_fRadius) / dist);
  m_fRadius = radius;
}

NiBound NiBound::Transform(const NiBound& bound, const NiTransform& xform) {
  return NiBound(xform * bound.m_kCenter, bound.m_fRadius * xform.m_fScale);
}

std::string NiBound::Describe(const char* label) const {
  char text[256];
  std::snprintf(text, sizeof(text), "%s = (%g, %g, %g) , %g", label, m_kCenter.x, m_kCenter.y,
                m_kCenter.z, m_fRadius);
  return text;
}
