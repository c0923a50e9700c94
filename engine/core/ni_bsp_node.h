#pragma once
// A node that splits space with one plane and culls its two children in the
// order the camera's side of the plane gives, so their geometry reaches an
// accumulator in an order that follows the camera.
#include "engine/core/ni_node.h"
#include "engine/core/ni_plane.h"

class NiBSPNode : public NiNode {
  NiDeclareRTTI;

 public:
  NiBSPNode();
  static NiObject* CreateObject() { return new NiBSPNode; }

  const NiPlane& GetModelPlane() const { return m_kModelPlane; }
  void SetModelPlane(const NiPlane& plane) { m_kModelPlane = plane; }
  const NiPlane& GetWorldPlane() const { return m_kWorldPlane; }
  void UpdateWorldPlane();

  void UpdateWorldData() override;
  void OnVisible(NiCullingProcess& process) override;
  void ApplyTransform(const NiMatrix3& m, const NiPoint3& t, bool inParentFrame) override;

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  NiPlane m_kModelPlane;
  NiPlane m_kWorldPlane;
};
using NiBSPNodePtr = NiPointer<NiBSPNode>;
