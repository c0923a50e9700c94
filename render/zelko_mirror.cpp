/*
 * Keeps the mirror's plane and turns the main camera into one that sees the scene reflected in it.
 * Init must run first to make that camera; SetPlane then stores the plane and copies the frustum,
 * and BuildReflectedCamera uses the plane to place and turn the camera. The frustum is copied only
 * in SetPlane.
 */
#include "render/zelko_mirror.h"

#include <cmath>

NiClassRecord QmZelkoMirror::ms_RTTI("QmZelkoMirror", nullptr);

namespace {
NiPoint3 Normalised(const NiPoint3& v) {
  const float length = v.Length();
  // A zero vector is handed back as it is, which avoids a division by zero.
  return length > 0.0f ? v * (1.0f / length) : v;
}
}  // namespace

void QmZelkoMirror::Init() {
  m_spCamera = new NiCamera;
  m_spCamera->SetMinNearPlaneDist(0.1f);
  m_spCamera->SetMaxFarNearRatio(1000.0f);
}

void QmZelkoMirror::SetPlane(const NiPoint3& corner0, const NiPoint3& corner1,
                             const NiPoint3& corner2, const NiPoint3& corner3,
                             const NiCamera* camera) {
  // Any point of the plane serves to find d; this one is the middle of a side.
  const NiPoint3 centre = (corner1 + corner2) * 0.5f;
  const NiPoint3 e0 = Normalised(corner1 - corner0);
  const NiPoint3 e1 = Normalised(corner1 - corner3);
  const NiPoint3 normal = Normalised(e0.Cross(e1));
  m_afPlane[0] = normal.x;
  m_afPlane[1] = normal.y;
  m_afPlane[2] = normal.z;
  m_afPlane[3] = -normal.Dot(centre);
  if (camera && m_spCamera) m_spCamera->SetViewFrustum(camera->GetViewFrustum());
  m_bActive = true;
}

NiCamera* QmZelkoMirror::BuildReflectedCamera(const NiCamera* camera) {
  if (!m_spCamera || !camera) return m_spCamera;
  const NiPoint3 n(m_afPlane[0], m_afPlane[1], m_afPlane[2]);
  const float d = m_afPlane[3];
  // A point moves through the plane; a direction only turns in it (its
  // reflection does not carry the plane's offset from the origin).
  auto point = [&](const NiPoint3& p) { return p - n * (2.0f * (n.Dot(p) + d)); };
  auto direction = [&](const NiPoint3& v) { return Normalised(v - n * (2.0f * n.Dot(v))); };
  const NiMatrix3& rotation = camera->GetWorldRotate();
  const NiPoint3 a = direction(rotation.GetColumn(0));
  const NiPoint3 b = direction(rotation.GetColumn(1));
  // Reflection reverses a cross product, hence b cross a: with n (0, 0, 1), the axes a (1, 0, 0)
  // and b (0, 1, 0) stay put and c becomes (0, 0, -1).
  const NiPoint3 c = Normalised(b.Cross(a));
  m_spCamera->SetTranslate(point(camera->GetWorldTranslate()));
  m_spCamera->SetRotate(NiMatrix3(a, b, c));
  m_spCamera->Update(0.0f, true);
  return m_spCamera;
}
