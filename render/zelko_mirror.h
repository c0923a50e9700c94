#pragma once
// The mirror the main view draws the world through once more: one plane,
// chosen each frame by the world's mirror code, and a camera reflected in it.
#include "engine/core/ni_camera.h"
#include "engine/core/ni_class_record.h"
#include "engine/core/ni_point3.h"
#include "engine/core/ni_ref_object.h"

class QmZelkoMirror : public NiRefObject {
 public:
  static NiClassRecord ms_RTTI;
  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }

  // Makes the reflected camera (near plane at least 0.1, far at most 1000
  // times the near).
  void Init();
  bool IsActive() const { return m_bActive; }
  void ClearActive() { m_bActive = false; }
  // The plane through the mirror's rectangle (corners in order round it),
  // the given camera's frustum copied to the reflected one; active until
  // the frame's roots are emptied.
  void SetPlane(const NiPoint3& corner0, const NiPoint3& corner1, const NiPoint3& corner2,
                const NiPoint3& corner3, const NiCamera* camera);
  // The given camera seen in the plane; null before Init.
  NiCamera* BuildReflectedCamera(const NiCamera* camera);

  // Unit normal (x, y, z) and d, with n.p + d = 0 on the plane.
  const float* GetPlane() const { return m_afPlane; }
  NiCamera* GetCamera() const { return m_spCamera; }

 private:
  float m_afPlane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  NiCameraPtr m_spCamera;
  bool m_bActive = false;
};
using QmZelkoMirrorPtr = NiPointer<QmZelkoMirror>;
