/*
 * Collects the geometry a camera can see. Process sets the camera and visible set for one walk,
 * and TestObject drops an object whose bound lies wholly behind a frustum plane or passes control
 * to its OnVisible. The camera must be set before SetFrustum, which places the planes with its
 * world transform.
 */
#include "engine/core/ni_culling_process.h"

#include <algorithm>

#include "engine/core/ni_camera.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_node.h"

NiImplementRTTI(NiAccumulator, NiObject);

NiVisibleArray::NiVisibleArray(uint32_t size, uint32_t growBy) : m_uiGrowBy(growBy ? growBy : 1) {
  SetAllocatedSize(size);
}

NiVisibleArray::~NiVisibleArray() { NiMemFree(m_ppkArray); }

void NiVisibleArray::SetAllocatedSize(uint32_t size) {
  if (size == m_uiAllocated) return;
  NiGeometry** fresh = nullptr;
  if (size) {
    fresh = static_cast<NiGeometry**>(NiMemAlloc(sizeof(NiGeometry*) * size_t(size)));
    if (!fresh) return;
  }
  m_uiCount = std::min(m_uiCount, size);
  std::copy(m_ppkArray, m_ppkArray + m_uiCount, fresh);
  NiMemFree(m_ppkArray);
  m_ppkArray = fresh;
  m_uiAllocated = size;
}

bool NiVisibleArray::Add(NiGeometry& geometry) {
  // Growth is linear: with 4 slots and a step of 2, the fifth add makes 6. If allocation fails the
  // old array stays intact and the geometry is refused.
  if (m_uiCount == m_uiAllocated) {
    SetAllocatedSize(m_uiAllocated + m_uiGrowBy);
    if (m_uiCount == m_uiAllocated) return false;
  }
  m_ppkArray[m_uiCount++] = &geometry;
  return true;
}

bool NiCullingProcess::SetFrustum(const NiFrustum& frustum) {
  if (!m_pkCamera) return false;
  m_kFrustum = frustum;
  m_kPlanes.Set(frustum, m_pkCamera->GetWorldTransform());
  m_kPlanes.m_uiActivePlanes = NiFrustumPlanes::ALL_PLANES_SET;
  return true;
}

void NiCullingProcess::Process(NiCamera* camera, NiAVObject* scene, NiVisibleArray* visibleSet) {
  if (!camera || !scene) return;
  m_pkCamera = camera;
  SetFrustum(camera->GetViewFrustum());
  NiVisibleArray* own = m_pkVisibleSet;
  if (visibleSet) m_pkVisibleSet = visibleSet;
  if (m_pkVisibleSet && !scene->GetAppCulled()) TestObject(scene);
  m_pkVisibleSet = own;
  m_pkCamera = nullptr;
}

void NiCullingProcess::TestObject(NiAVObject* object) {
  // A bound wholly in front of a plane clears that plane's bit, so objects visited from OnVisible
  // skip it: mask 7 becomes 5 after plane 1. Both exits restore the mask, or siblings would go
  // untested against that plane.
  const uint32_t saved = m_kPlanes.m_uiActivePlanes;
  if (saved) {
    const NiBound& b = object->GetWorldBound();
    for (int i = 0; i < NiFrustumPlanes::MAX_PLANES; ++i) {
      const uint32_t bit = 1u << i;
      if (!(m_kPlanes.m_uiActivePlanes & bit)) continue;
      const NiPlane& p = m_kPlanes.m_akCullingPlanes[i];
      const NiBound::Side side = b.WhichSide(p.m_kNormal, p.m_fConstant);
      if (side == NiBound::NEGATIVE_SIDE) {
        m_kPlanes.m_uiActivePlanes = saved;
        return;
      }
      if (side == NiBound::POSITIVE_SIDE) m_kPlanes.m_uiActivePlanes &= ~bit;
    }
  }
  object->OnVisible(*this);
  m_kPlanes.m_uiActivePlanes = saved;
}
