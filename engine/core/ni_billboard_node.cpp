/*
 * Turns the node to the camera while the scene is being culled, not during the update passes. An
 * update pass records the time and widens the bound so that it holds for any turn. OnVisible then
 * calls RotateToCamera, which rebuilds the world transform, applies the mode's turn and reruns the
 * children's update with the recorded time. The mode sits in the low three bits of
 * m_usBillboardFlags and the controller bit just above it.
 */
#include "engine/core/ni_billboard_node.h"

#include <cmath>

#include "engine/core/ni_camera.h"
#include "engine/core/ni_culling_process.h"
#include "engine/core/ni_stream.h"

NiImplementRTTI(NiBillboardNode, NiNode);

namespace {
NiPoint3 Normalised(const NiPoint3& v) {
  const float len = v.Length();
  return len > 1e-6f ? v * (1.0f / len) : NiPoint3();
}
const char* const kModeNames[] = {"ALWAYS_FACE_CAMERA", "ROTATE_ABOUT_UP", "RIGID_FACE_CAMERA",
                                  "ALWAYS_FACE_CENTER", "RIGID_FACE_CENTER"};
}  // namespace

bool NiBillboardNode::GetFaceCenterAxes(const NiCamera* camera, const NiPoint3& position,
                                        NiPoint3& z, NiPoint3& y, NiPoint3& x) {
  NiPoint3 t = camera->GetWorldTranslate() - position;
  if (t.SqrLength() < 0.001f) return false;
  t = Normalised(t);
  z = -camera->GetWorldDirection();
  y = camera->GetWorldUpVector();
  x = camera->GetWorldRightVector();
  const float m = z.Dot(t);
  // Above this cosine the two directions nearly coincide and their cross product is too short to
  // give a turning axis, so the camera's own axes serve unchanged.
  if (m < 0.999999f) {
    const NiPoint3 axis = Normalised(t.Cross(z));
    NiMatrix3 q;
    q.MakeRotation(NiMatrix3::SafeArcCos(m), axis);
    z = t;
    y = q * y;
    x = q * x;
  }
  return true;
}

void NiBillboardNode::RotateToCamera(const NiCamera* camera) {
  // Starting again from the local transform keeps the turn of an earlier cull from adding to this
  // one.
  m_kWorld =
      m_pkParent ? NiTransform::Compose(m_pkParent->GetWorldTransform(), m_kLocal) : m_kLocal;
  const NiMatrix3 w = m_kWorld.m_Rotate;
  NiMatrix3 b;
  b.MakeIdentity();
  const FaceMode mode = GetMode();
  if (mode == ROTATE_ABOUT_UP) {
    // The camera's position in the node's own frame; its y is dropped so that the node does not
    // tilt. For (3, 5, 4), len is 5 and the third column becomes (0.6, 0, 0.8). With the camera
    // straight above or below, len is near 0 and b stays the identity.
    const NiPoint3 v = w.TransposeTimesPoint(camera->GetWorldTranslate() - m_kWorld.m_Translate) *
                       (1.0f / m_kWorld.m_fScale);
    float x = v.x, z = v.z;
    const float len = std::sqrt(x * x + z * z);
    if (len >= 1e-12f) {
      x /= len;
      z /= len;
      // A turn about +Y bringing +Z towards the camera.
      b.SetColumns({z, 0, -x}, {0, 1, 0}, {x, 0, z});
    }
  } else if (mode <= RIGID_FACE_CENTER) {
    NiPoint3 axisZ = -camera->GetWorldDirection(), axisY = camera->GetWorldUpVector(),
             axisX = camera->GetWorldRightVector();
    bool found = true;
    if (mode == ALWAYS_FACE_CENTER || mode == RIGID_FACE_CENTER)
      found = GetFaceCenterAxes(camera, m_kWorld.m_Translate, axisZ, axisY, axisX);
    if (found) {
      const NiPoint3 x = w.TransposeTimesPoint(axisX), y = w.TransposeTimesPoint(axisY),
                     z = w.TransposeTimesPoint(axisZ);
      if (mode == RIGID_FACE_CAMERA || mode == RIGID_FACE_CENTER) {
        b.SetColumns(x, y, z);
      } else {
        // Upright: the node's X stays level and its Y leans up.
        const float len = std::sqrt(x.y * x.y + y.y * y.y);
        if (len > 0.000001f) {
          // With x.y = 0.6 and y.y = 0.8, c is 0.8 and s is -0.6: the new X gets y = 0.48 - 0.48 =
          // 0 and the new Y gets y = 0.64 + 0.36 = 1.
          const float c = y.y / len, s = -x.y / len;
          b.SetColumns(x * c + y * s, y * c - x * s, z);
        } else {
          // The node's Y lies along the view line, so no roll is upright; flipping two axes keeps
          // this a rotation, not a mirror image.
          b.SetColumns(-x, -y, z);
        }
      }
    }
  }
  m_kWorld.m_Rotate = w * b;
  const bool controllers = (m_usBillboardFlags & UPDATE_CONTROLLERS) != 0;
  for (uint32_t i = 0; i < GetArrayCount(); ++i)
    if (NiAVObject* child = GetAt(i)) child->UpdateDownwardPass(m_fSavedTime, controllers);
}

void NiBillboardNode::UpdateDownwardPass(float time, bool updateControllers) {
  m_usBillboardFlags |= UPDATE_CONTROLLERS;
  m_fSavedTime = time;
  NiNode::UpdateDownwardPass(time, updateControllers);
  UpdateWorldBound();
}

void NiBillboardNode::UpdateSelectedDownwardPass(float time) {
  m_fSavedTime = time;
  NiNode::UpdateSelectedDownwardPass(time);
  UpdateWorldBound();
}

void NiBillboardNode::UpdateRigidDownwardPass(float time) {
  m_fSavedTime = time;
  NiNode::UpdateRigidDownwardPass(time);
  UpdateWorldBound();
}

void NiBillboardNode::UpdateWorldBound() {
  if (!GetChildCount()) return;
  NiNode::UpdateWorldBound();
  // Centred on the node and grown by the move, the sphere holds the children
  // whichever way the node turns.
  const float moved = (m_kWorldBound.m_kCenter - m_kWorld.m_Translate).Length();
  // A centre 3 units from the node with radius 2 becomes radius 5 about the node. The distance has
  // to be taken before the centre is overwritten.
  m_kWorldBound.m_kCenter = m_kWorld.m_Translate;
  m_kWorldBound.m_fRadius += moved;
}

void NiBillboardNode::OnVisible(NiCullingProcess& process) {
  // The turn comes before the base call so that the children are culled with their new transforms.
  // Without a camera the last rotation stays.
  if (const NiCamera* camera = process.GetCamera()) RotateToCamera(camera);
  NiNode::OnVisible(process);
}

NiObject* NiBillboardNode::CreateClone(NiCloningContext& context) {
  auto* clone = new NiBillboardNode;
  CopyMembers(clone, context);
  clone->m_usBillboardFlags = m_usBillboardFlags;
  return clone;
}

void NiBillboardNode::LoadFromStream(NiStream& stream) {
  NiNode::LoadFromStream(stream);
  stream.LoadValue(m_usBillboardFlags);
  // The loaded value replaces the whole field, so the controller bit is set again whatever the
  // stream held.
  m_usBillboardFlags |= UPDATE_CONTROLLERS;
}

void NiBillboardNode::SaveToStream(NiStream& stream) {
  NiNode::SaveToStream(stream);
  stream.SaveValue(m_usBillboardFlags);
}

bool NiBillboardNode::IsEqualTo(const NiObject* other) const {
  return NiNode::IsEqualTo(other) &&
         GetMode() == static_cast<const NiBillboardNode*>(other)->GetMode();
}

void NiBillboardNode::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiNode::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiBillboardNode"));
  const uint16_t mode = GetMode();
  // Modes 5 to 7 have no name; their number is shown instead.
  if (mode <= RIGID_FACE_CENTER)
    strings->Add(NiMakeViewerFormatted("%s = %s", "m_eMode", kModeNames[mode]));
  else
    strings->Add(NiMakeViewerFormatted("%s = %u", "m_eMode", unsigned(mode)));
}
