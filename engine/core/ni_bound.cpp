/*
 * Fits a sphere to points, carries it through a transform and merges it with others, besides
 * streaming it and describing it as text. Radius 0 has no special case in Merge: such a sphere
 * counts as a point at its centre.
 */
#include "engine/core/ni_bound.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_stream.h"

namespace {
// Centres closer than this count as one.
constexpr float kSphereTolerance = 1e-6f;
}  // namespace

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
  // Squared distances order the points just as well, so one square root at the end is enough.
  for (int i = 0; i < count; ++i) best = std::fmax(best, (points[i] - m_kCenter).SqrLength());
  m_fRadius = std::sqrt(best);
}

void NiBound::Merge(const NiBound& other) {
  const float radiusDiff = other.m_fRadius - m_fRadius;
  const NiPoint3 delta = m_kCenter - other.m_kCenter;
  const float dist2 = delta.SqrLength();
  const float radiusDiff2 = radiusDiff * radiusDiff;
  if (dist2 <= radiusDiff2) {
    if (radiusDiff >= 0.0f) *this = other;  // the other holds this one
    return;
  }
  const float dist = std::sqrt(dist2);
  // With centre x = 0 and radius 1 against x = 10 and radius 3, the centre becomes 10 - 10 * 8 /
  // 20 = 6 and the radius 7, spanning -1 to 13. The test avoids dividing by a near-zero distance.
  if (dist > kSphereTolerance)
    m_kCenter = other.m_kCenter + delta * ((dist - radiusDiff) / (2.0f * dist));
  m_fRadius = (m_fRadius + dist + other.m_fRadius) * 0.5f;
}

void NiBound::Update(const NiBound& source, const NiTransform& xform) {
  m_kCenter = xform.m_fScale * (xform.m_Rotate * source.m_kCenter) + xform.m_Translate;
  m_fRadius = source.m_fRadius * xform.m_fScale;
}

void NiBound::LoadFromStream(NiStream& stream) {
  float v[4];
  stream.LoadValues(v, 4);
  m_kCenter = {v[0], v[1], v[2]};
  m_fRadius = v[3];
}

void NiBound::SaveToStream(NiStream& stream) const {
  const float v[4] = {m_kCenter.x, m_kCenter.y, m_kCenter.z, m_fRadius};
  stream.SaveValues(v, 4);
}

char* NiBound::MakeDescriptionString(const char* name) const {
  const char* label = name ? name : "";
  // The fixed text takes 12 characters and the terminator 1, which leaves 52 for four numbers; a
  // float printed with %g needs at most 12.
  const size_t size = std::strlen(label) + 65;
  auto* text = static_cast<char*>(NiMemAlloc(size));
  if (!text) return nullptr;
  std::snprintf(text, size, "%s = (%g, %g, %g) , %g", label, m_kCenter.x, m_kCenter.y, m_kCenter.z,
                m_fRadius);
  return text;
}

std::string NiBound::Describe(const char* label) const {
  char text[256];
  // The label goes straight to %s, so it must not be null here; a line over 255 characters is cut.
  std::snprintf(text, sizeof(text), "%s = (%g, %g, %g) , %g", label, m_kCenter.x, m_kCenter.y,
                m_kCenter.z, m_fRadius);
  return text;
}
