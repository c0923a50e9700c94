/*
 * Keeps a plane in the node's own space and a world copy derived from it, and uses the world copy
 * to choose which child is culled first. Changing the model plane does not touch the world plane;
 * that waits for UpdateWorldData or a direct call of UpdateWorldPlane. Cloning, streaming and
 * comparison likewise handle the model plane and leave the world plane to the next update.
 */
#include "engine/core/ni_bsp_node.h"

#include "engine/core/ni_camera.h"
#include "engine/core/ni_culling_process.h"
#include "engine/core/ni_stream.h"

NiImplementRTTI(NiBSPNode, NiNode);

// Two sides, and no more.
NiBSPNode::NiBSPNode() : NiNode(2) { SetGrowBy(0); }

void NiBSPNode::UpdateWorldPlane() {
  m_kWorldPlane.m_kNormal = m_kWorld.m_Rotate * m_kModelPlane.m_kNormal;
  // With scale 2, a move of 5 along the normal and a model constant of 3, the world constant is 5
  // + 2 * 3 = 11.
  m_kWorldPlane.m_fConstant = m_kWorldPlane.m_kNormal.Dot(m_kWorld.m_Translate) +
                              m_kWorld.m_fScale * m_kModelPlane.m_fConstant;
}

void NiBSPNode::UpdateWorldData() {
  NiAVObject::UpdateWorldData();
  UpdateWorldPlane();
}

void NiBSPNode::OnVisible(NiCullingProcess& process) {
  const NiCamera* camera = process.GetCamera();
  int side = NiPlane::NO_SIDE;
  if (camera) {
    side = m_kWorldPlane.WhichSide(camera->GetWorldTranslate());
    // On the plane, the view direction decides.
    if (side == NiPlane::NO_SIDE) side = m_kWorldPlane.WhichSide(camera->GetWorldDirection());
  }
  // Slot 0 goes first unless the camera is on the negative side, so it also leads when there is no
  // camera or the side stays undecided.
  const uint32_t first = side == NiPlane::NEGATIVE_SIDE ? 1 : 0;
  for (uint32_t k = 0; k < 2; ++k)
    if (NiAVObject* child = GetAt(k == 0 ? first : 1 - first))
      if (!child->GetAppCulled()) process.TestObject(child);
}

void NiBSPNode::ApplyTransform(const NiMatrix3& m, const NiPoint3& t, bool inParentFrame) {
  NiMatrix3 mm = m;
  NiPoint3 tt = t;
  if (inParentFrame) {
    const NiMatrix3& r = m_kLocal.m_Rotate;
    const NiPoint3& T = m_kLocal.m_Translate;
    // Rewrites the parent-frame transform so that it acts on points in this node's frame. Without
    // rotation, a move of 4 in the parent at local scale 2 becomes a move of 2 here.
    mm = r.TransposeTimes(m * r);
    tt = r.TransposeTimesPoint(m * T + t - T) * (1.0f / m_kLocal.m_fScale);
  }
  // A plane moves with the inverse transpose of the matrix.
  NiMatrix3 inverse;
  mm.Inverse(inverse);
  // The constant below needs the new normal, so this comes first. The normal is not rescaled to
  // unit length: if mm doubles space, normal (1, 0, 0) with constant 3 becomes (0.5, 0, 0) with 3,
  // which still holds the moved point x = 6.
  m_kModelPlane.m_kNormal = inverse.TransposeTimesPoint(m_kModelPlane.m_kNormal);
  m_kModelPlane.m_fConstant += m_kModelPlane.m_kNormal.Dot(tt);
  for (uint32_t i = 0; i < GetArrayCount(); ++i)
    if (NiAVObject* child = GetAt(i)) child->ApplyTransform(mm, tt, true);
}

NiObject* NiBSPNode::CreateClone(NiCloningContext& context) {
  auto* clone = new NiBSPNode;
  CopyMembers(clone, context);
  clone->m_kModelPlane = m_kModelPlane;
  return clone;
}

void NiBSPNode::LoadFromStream(NiStream& stream) {
  NiNode::LoadFromStream(stream);
  stream.LoadValues(&m_kModelPlane.m_kNormal.x, 3);
  stream.LoadValue(m_kModelPlane.m_fConstant);
}

void NiBSPNode::SaveToStream(NiStream& stream) {
  NiNode::SaveToStream(stream);
  stream.SaveValues(&m_kModelPlane.m_kNormal.x, 3);
  stream.SaveValue(m_kModelPlane.m_fConstant);
}

bool NiBSPNode::IsEqualTo(const NiObject* other) const {
  return NiNode::IsEqualTo(other) &&
         m_kModelPlane == static_cast<const NiBSPNode*>(other)->m_kModelPlane;
}

void NiBSPNode::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiNode::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiBSPNode"));
  strings->Add(NiMakeViewerText("m_kModelPlane", m_kModelPlane.Describe().c_str()));
  strings->Add(NiMakeViewerText("m_kWorldPlane", m_kWorldPlane.Describe().c_str()));
}
