#pragma once
// A node that turns its world rotation towards the camera each time it is
// culled, in one of five ways, and then carries its children along.
#include <cstdint>

#include "engine/core/ni_node.h"

class NiCamera;

class NiBillboardNode : public NiNode {
  NiDeclareRTTI;

 public:
  enum FaceMode : uint16_t {
    ALWAYS_FACE_CAMERA = 0,
    ROTATE_ABOUT_UP = 1,
    RIGID_FACE_CAMERA = 2,
    ALWAYS_FACE_CENTER = 3,
    RIGID_FACE_CENTER = 4,
  };
  static constexpr uint16_t MODE_MASK = 0x0007;
  // The children's update-controllers argument when the rotation re-derives them.
  static constexpr uint16_t UPDATE_CONTROLLERS = 0x0008;

  NiBillboardNode() = default;
  static NiObject* CreateObject() { return new NiBillboardNode; }

  FaceMode GetMode() const { return FaceMode(m_usBillboardFlags & MODE_MASK); }
  void SetMode(FaceMode mode) {
    m_usBillboardFlags = uint16_t((m_usBillboardFlags & ~MODE_MASK) | (uint16_t(mode) & MODE_MASK));
  }
  uint16_t GetBillboardFlags() const { return m_usBillboardFlags; }
  float GetLastUpdateTime() const { return m_fSavedTime; }

  void RotateToCamera(const NiCamera* camera);
  // The axes facing the camera from `position`: Z towards it, Y and X the
  // camera's up and right turned with it; false when the camera is on it.
  static bool GetFaceCenterAxes(const NiCamera* camera, const NiPoint3& position, NiPoint3& z,
                                NiPoint3& y, NiPoint3& x);

  void UpdateDownwardPass(float time, bool updateControllers) override;
  void UpdateSelectedDownwardPass(float time) override;
  void UpdateRigidDownwardPass(float time) override;
  void UpdateWorldBound() override;
  void OnVisible(NiCullingProcess& process) override;

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  uint16_t m_usBillboardFlags = uint16_t(ROTATE_ABOUT_UP) | UPDATE_CONTROLLERS;
  float m_fSavedTime = 0.0f;
};
using NiBillboardNodePtr = NiPointer<NiBillboardNode>;
