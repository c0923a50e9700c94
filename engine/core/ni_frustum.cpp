/*
 * Prints a view volume as text and turns one into six world planes for culling. Set takes the view
 * axes from the rotation's columns and the eye from the translation; the transform's scale is not
 * used, and the active-plane mask is left alone.
 */
#include "engine/core/ni_frustum.h"

#include <cmath>

#include "engine/core/ni_maths_utils.h"

std::string NiFrustum::Describe(const char* label) const {
  return NiFormatLine("%s = (N=%g,F=%g,L=%g,R=%g,T=%g,B=%g,O=%u)", label ? label : "", m_fNear,
                      m_fFar, m_fLeft, m_fRight, m_fTop, m_fBottom,
                      static_cast<unsigned>(m_bOrtho));
}

void NiFrustumPlanes::Set(const NiFrustum& f, const NiTransform& world) {
  const NiPoint3& t = world.m_Translate;
  const NiPoint3 dir = world.m_Rotate.GetColumn(0);
  const NiPoint3 up = world.m_Rotate.GetColumn(1);
  const NiPoint3 right = world.m_Rotate.GetColumn(2);

  m_akCullingPlanes[NEAR_PLANE].Set(dir, t + f.m_fNear * dir);
  m_akCullingPlanes[FAR_PLANE].Set(-dir, t + f.m_fFar * dir);

  if (f.m_bOrtho) {
    m_akCullingPlanes[LEFT_PLANE].Set(right, t + f.m_fLeft * right);
    m_akCullingPlanes[RIGHT_PLANE].Set(-right, t + f.m_fRight * right);
    m_akCullingPlanes[TOP_PLANE].Set(-up, t + f.m_fTop * up);
    m_akCullingPlanes[BOTTOM_PLANE].Set(up, t + f.m_fBottom * up);
    return;
  }

  // With unit, perpendicular axes, right - left * dir has length sqrt(1 + left * left), so these
  // factors give unit normals: left = -0.75 yields 1 / 1.25 = 0.8. The perspective side planes all
  // pass through the eye, hence t as their point.
  const float invLeft = 1.0f / std::sqrt(1.0f + f.m_fLeft * f.m_fLeft);
  const float invRight = 1.0f / std::sqrt(1.0f + f.m_fRight * f.m_fRight);
  const float invTop = 1.0f / std::sqrt(1.0f + f.m_fTop * f.m_fTop);
  const float invBottom = 1.0f / std::sqrt(1.0f + f.m_fBottom * f.m_fBottom);
  m_akCullingPlanes[LEFT_PLANE].Set((right - f.m_fLeft * dir) * invLeft, t);
  m_akCullingPlanes[RIGHT_PLANE].Set((f.m_fRight * dir - right) * invRight, t);
  m_akCullingPlanes[TOP_PLANE].Set((f.m_fTop * dir - up) * invTop, t);
  m_akCullingPlanes[BOTTOM_PLANE].Set((up - f.m_fBottom * dir) * invBottom, t);
}
