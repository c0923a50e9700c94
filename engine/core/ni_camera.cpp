/*
 * Keeps a view frustum and a 4x4 matrix that takes world points to clip space. The matrix is
 * derived from the world transform and the frustum whenever UpdateWorldData runs, so a new frustum
 * reaches it at the next update, not when it is set. LookAtWorldPoint changes the local rotation
 * and runs that update itself.
 */
#include "engine/core/ni_camera.h"

#include <algorithm>

#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"

NiImplementRTTI(NiCamera, NiAVObject);

NiCamera::NiCamera() {
  // Gives a new camera a usable matrix from the default frustum instead of zeros.
  UpdateWorldData();
  m_kWorldBound.m_kCenter = m_kWorld.m_Translate;
}

void NiCamera::SetViewFrustum(const NiFrustum& f) {
  m_kViewFrustum = f;
  float nearPlane = f.m_fNear;
  // With far at 50000 and a ratio of 10000, a near distance of 1 is raised to 5. Changing either
  // limit later does not adjust a frustum already stored.
  nearPlane = std::max(nearPlane, f.m_fFar / m_fMaxFarNearRatio);
  nearPlane = std::max(nearPlane, m_fMinNearPlaneDist);
  m_kViewFrustum.m_fNear = nearPlane;
}

void NiCamera::UpdateWorldData() {
  NiAVObject::UpdateWorldData();
  WorldToCameraMatrix();
}

void NiCamera::WorldToCameraMatrix() {
  const NiPoint3 D = GetWorldDirection(), U = GetWorldUpVector(), R = GetWorldRightVector();
  const NiPoint3 T = m_kWorld.m_Translate;
  const NiFrustum& f = m_kViewFrustum;
  // Left and right, top and bottom, and near and far must differ, or these divisions break down.
  const float rl = 1.0f / (f.m_fRight - f.m_fLeft), tb = 1.0f / (f.m_fTop - f.m_fBottom);
  const float fn = 1.0f / (f.m_fFar - f.m_fNear);
  // Each row: a . P + c for the camera coordinate rows x = R.(P-T), y, d.
  auto set = [&](int row, const NiPoint3& a, float c) {
    m_aafWorldToCam[row][0] = a.x;
    m_aafWorldToCam[row][1] = a.y;
    m_aafWorldToCam[row][2] = a.z;
    m_aafWorldToCam[row][3] = c;
  };
  const float rT = R.Dot(T), uT = U.Dot(T), dT = D.Dot(T);
  // In perspective the side extents are slopes, measured at distance 1, and row 3 yields the depth
  // to divide by. With the default right of 0.5, a point 1 to the right at depth 2 gives 2 / 2 =
  // 1, the right edge. In the orthographic branch they are plain distances and row 3 yields 1.
  if (!f.m_bOrtho) {
    const NiPoint3 r0 = R * (2.0f * rl) - D * ((f.m_fRight + f.m_fLeft) * rl);
    set(0, r0, -r0.Dot(T));
    const NiPoint3 r1 = U * (2.0f * tb) - D * ((f.m_fTop + f.m_fBottom) * tb);
    set(1, r1, -r1.Dot(T));
    // Depth runs from 0 at near to 1 at far: for near 1 and far 2, a is 2, so depth 1 gives 2 - 2
    // = 0 and depth 2 gives (4 - 2) / 2 = 1.
    const float a = f.m_fFar * fn;
    set(2, D * a, -a * dT - f.m_fNear * f.m_fFar * fn);
    set(3, D, -dT);
  } else {
    set(0, R * (2.0f * rl), -2.0f * rl * rT - (f.m_fRight + f.m_fLeft) * rl);
    set(1, U * (2.0f * tb), -2.0f * tb * uT - (f.m_fTop + f.m_fBottom) * tb);
    set(2, D * fn, -dT * fn - f.m_fNear * fn);
    set(3, NiPoint3(), 1.0f);
  }
}

bool NiCamera::LookAtWorldPoint(const NiPoint3& point, const NiPoint3& up) {
  // Points backwards, from the target to the camera, which is why the matrix below takes -d as its
  // viewing direction.
  NiPoint3 d = m_kWorld.m_Translate - point;
  if (d.SqrLength() < 1e-10f) return false;
  d *= 1.0f / d.Length();
  const NiPoint3 right = NiPoint3::UnitCross(up, d);
  // A unit vector has squared length 1, so 0.5 cleanly tells a usable result from a degenerate
  // one.
  if (right.SqrLength() < 0.5f) return false;
  const NiPoint3 newUp = NiPoint3::UnitCross(d, right);
  if (newUp.SqrLength() < 0.5f) return false;
  NiMatrix3 rot(-d, newUp, right);
  // The axes are in world space; multiplying by the parent's transposed rotation gives the local
  // rotation that yields them again under the parent. The parent's world rotation must therefore
  // be up to date.
  if (m_pkParent) rot = m_pkParent->GetWorldRotate().TransposeTimes(rot);
  m_kLocal.m_Rotate = rot;
  UpdateWorldData();
  UpdateWorldBound();
  return true;
}

NiObject* NiCamera::CreateClone(NiCloningContext& context) {
  auto* clone = new NiCamera;
  CopyCameraMembers(clone, context);
  return clone;
}

void NiCamera::CopyCameraMembers(NiCamera* clone, NiCloningContext& context) {
  CopyMembers(clone, context);
  // Copied as it stands; the clone's next UpdateWorldData derives it afresh.
  std::copy(&m_aafWorldToCam[0][0], &m_aafWorldToCam[0][0] + 16, &clone->m_aafWorldToCam[0][0]);
  clone->m_kWorld.m_Translate = m_kWorld.m_Translate;
  clone->m_kViewFrustum = m_kViewFrustum;
  clone->m_kPort = m_kPort;
  clone->m_fLODAdjust = m_fLODAdjust;
  clone->m_fMinNearPlaneDist = m_fMinNearPlaneDist;
  clone->m_fMaxFarNearRatio = m_fMaxFarNearRatio;
}

void NiCamera::LoadFromStream(NiStream& stream) {
  NiAVObject::LoadFromStream(stream);
  uint16_t ignored = 0;
  // Read to keep the stream in step; the value is not used.
  stream.LoadValue(ignored);
  // Fills six consecutive floats, left to far, so the member order of the frustum is part of the
  // stored layout. The near-plane limits are not applied to loaded values and are not stored
  // themselves.
  stream.LoadValues(&m_kViewFrustum.m_fLeft, 6);
  m_kViewFrustum.m_bOrtho = stream.LoadBool();
  stream.LoadValues(&m_kPort.m_left, 4);
  stream.LoadValue(m_fLODAdjust);
  stream.ReadLinkID();
  stream.ReadLinkIDList();
  stream.ReadLinkIDList();
}

void NiCamera::LinkFromStream(NiStream& stream) {
  NiAVObject::LinkFromStream(stream);
  // The scene link and the two lists are read and dropped.
  stream.GetObjectFromLinkID();
  for (int list = 0; list < 2; ++list) {
    const uint32_t n = stream.GetLinkIDCount();
    for (uint32_t i = 0; i < n; ++i) stream.GetObjectFromLinkID();
  }
}

void NiCamera::SaveToStream(NiStream& stream) {
  NiAVObject::SaveToStream(stream);
  stream.SaveValue(uint16_t(0));
  stream.SaveValues(&m_kViewFrustum.m_fLeft, 6);
  stream.SaveBool(m_kViewFrustum.m_bOrtho);
  stream.SaveValues(&m_kPort.m_left, 4);
  stream.SaveValue(m_fLODAdjust);
  // A null link and two zero counts stand where loading expects one link and two lists, so the
  // layout stays readable.
  stream.SaveLinkID(nullptr);
  stream.SaveValue(uint32_t(0));
  stream.SaveValue(uint32_t(0));
}

bool NiCamera::IsEqualTo(const NiObject* other) const {
  if (!NiAVObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiCamera*>(other);
  const NiFrustum &a = m_kViewFrustum, &b = o->m_kViewFrustum;
  return a.m_fLeft == b.m_fLeft && a.m_fRight == b.m_fRight && a.m_fTop == b.m_fTop &&
         a.m_fBottom == b.m_fBottom && a.m_fNear == b.m_fNear && a.m_fFar == b.m_fFar &&
         m_kPort.m_left == o->m_kPort.m_left && m_kPort.m_right == o->m_kPort.m_right &&
         m_kPort.m_top == o->m_kPort.m_top && m_kPort.m_bottom == o->m_kPort.m_bottom &&
         m_fLODAdjust == o->m_fLODAdjust;
}

void NiCamera::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiAVObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiCamera"));
  strings->Add(NiMakeViewerFormatted("%s", m_kViewFrustum.Describe("m_kViewFrustum").c_str()));
  strings->Add(NiMakeViewerFormatted("%s = (L=%g,R=%g,T=%g,B=%g)", "m_kPort", m_kPort.m_left,
                                     m_kPort.m_right, m_kPort.m_top, m_kPort.m_bottom));
  // The axes are taken from the world rotation's columns; the camera has no members with the
  // printed names.
  strings->Add(NiMakeViewerFormatted("%s", GetWorldDirection().Describe("m_kWorldDir").c_str()));
  strings->Add(NiMakeViewerFormatted("%s", GetWorldUpVector().Describe("m_kWorldUp").c_str()));
  strings->Add(
      NiMakeViewerFormatted("%s", GetWorldRightVector().Describe("m_kWorldRight").c_str()));
  strings->Add(NiMakeViewerFloat("m_fMinNearPlaneDist", m_fMinNearPlaneDist));
  strings->Add(NiMakeViewerFloat("m_fMaxFarNearRatio", m_fMaxFarNearRatio));
}
