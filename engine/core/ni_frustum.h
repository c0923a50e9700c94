#pragma once
// A view volume (left, right, top and bottom at unit distance for a
// perspective view, in view units for an orthographic one; near and far
// along the view direction) and the six world planes culling tests against.
#include <cstdint>
#include <string>

#include "engine/core/ni_plane.h"
#include "engine/core/ni_transform.h"

class NiFrustum {
 public:
  float m_fLeft = 0.0f;
  float m_fRight = 0.0f;
  float m_fTop = 0.0f;
  float m_fBottom = 0.0f;
  float m_fNear = 0.0f;
  float m_fFar = 0.0f;
  bool m_bOrtho = false;

  // The caller sets the six values.
  explicit NiFrustum(bool ortho = false) : m_bOrtho(ortho) {}
  NiFrustum(float left, float right, float top, float bottom, float nearPlane, float farPlane,
            bool ortho)
      : m_fLeft(left),
        m_fRight(right),
        m_fTop(top),
        m_fBottom(bottom),
        m_fNear(nearPlane),
        m_fFar(farPlane),
        m_bOrtho(ortho) {}

  // "%s = (N=%g,F=%g,L=%g,R=%g,T=%g,B=%g,O=%u)"
  std::string Describe(const char* label) const;
};

class NiFrustumPlanes {
 public:
  enum { NEAR_PLANE, FAR_PLANE, LEFT_PLANE, RIGHT_PLANE, TOP_PLANE, BOTTOM_PLANE, MAX_PLANES };
  static constexpr uint32_t ALL_PLANES_SET = 0x3F;

  NiPlane m_akCullingPlanes[MAX_PLANES];
  // Bit i set: plane i still to be tested. Kept by the culling code.
  uint32_t m_uiActivePlanes = ALL_PLANES_SET;

  NiFrustumPlanes() = default;
  NiFrustumPlanes(const NiFrustum& frustum, const NiTransform& world) { Set(frustum, world); }

  // The planes of the frustum placed by a world transform whose rotation's
  // columns are the view direction, up and right. Normals point inward: a
  // point p is inside when normal . p >= constant for all six.
  void Set(const NiFrustum& frustum, const NiTransform& world);

  const NiPlane& GetPlane(int index) const { return m_akCullingPlanes[index]; }
};
