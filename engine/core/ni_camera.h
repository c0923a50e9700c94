#pragma once
// A scene object that looks into the scene along its world rotation's first
// column (up the second, right the third) through a view frustum.
#include "engine/core/ni_av_object.h"
#include "engine/core/ni_frustum.h"

struct NiRect {
  float m_left = 0.0f, m_right = 1.0f, m_top = 1.0f, m_bottom = 0.0f;
};

class NiCamera : public NiAVObject {
  NiDeclareRTTI;

 public:
  NiCamera();
  static NiObject* CreateObject() { return new NiCamera; }

  const NiFrustum& GetViewFrustum() const { return m_kViewFrustum; }
  // Near is raised to far / max-ratio and to the minimum distance.
  void SetViewFrustum(const NiFrustum& frustum);
  // As given, without the near-plane limits: what a renderer reports it used.
  void StoreViewFrustum(const NiFrustum& frustum) { m_kViewFrustum = frustum; }
  const NiRect& GetViewPort() const { return m_kPort; }
  void SetViewPort(const NiRect& port) { m_kPort = port; }
  float GetMinNearPlaneDist() const { return m_fMinNearPlaneDist; }
  void SetMinNearPlaneDist(float d) { m_fMinNearPlaneDist = d; }
  float GetMaxFarNearRatio() const { return m_fMaxFarNearRatio; }
  void SetMaxFarNearRatio(float r) { m_fMaxFarNearRatio = r; }
  float GetLODAdjust() const { return m_fLODAdjust; }
  void SetLODAdjust(float s) { m_fLODAdjust = s; }
  const float (&GetWorldToCameraMatrix() const)[4][4] { return m_aafWorldToCam; }

  NiPoint3 GetWorldDirection() const { return m_kWorld.m_Rotate.GetColumn(0); }
  NiPoint3 GetWorldUpVector() const { return m_kWorld.m_Rotate.GetColumn(1); }
  NiPoint3 GetWorldRightVector() const { return m_kWorld.m_Rotate.GetColumn(2); }

  // False, camera unchanged, when the point is the camera's position or the
  // up vector lies along the view line.
  bool LookAtWorldPoint(const NiPoint3& point, const NiPoint3& worldUp);

  void UpdateWorldData() override;
  void UpdateWorldBound() override { m_kWorldBound.m_kCenter = m_kWorld.m_Translate; }

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 protected:
  // Everything a camera clone copies (subclasses' clones too).
  void CopyCameraMembers(NiCamera* clone, NiCloningContext& context);

 private:
  void WorldToCameraMatrix();

  float m_aafWorldToCam[4][4] = {};
  NiFrustum m_kViewFrustum{-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 2.0f, false};
  float m_fMinNearPlaneDist = 0.1f;
  float m_fMaxFarNearRatio = 10000.0f;
  NiRect m_kPort;
  float m_fLODAdjust = 1.0f;
};
using NiCameraPtr = NiPointer<NiCamera>;
