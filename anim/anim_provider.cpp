#include "anim/anim_provider.h"

#include "anim/am_manager.h"
#include "render/objects/rw_objects.h"
#include "world/entities/entity.h"
#include "world/entities/physical.h"
#include "world/models/clump_model_info.h"

namespace {
// Only an instance the manager has registered is the manager's to drive.
bool Registered(const CEntity* e) {
  return e && e->animModel && (e->animModel->flags & kRenObjRegistered);
}
}  // namespace

bool AnimationProvider::CreateAnimatedRwObject(CEntity* entity, int32_t) {
  auto* info = dynamic_cast<CClumpModelInfo*>(entity->GetModelInfo());
  AM_Model* model = info ? info->amModel : nullptr;
  if (!model) return false;
  // A description whose render object is not bound yet makes none.
  if (!model->renderObject) return true;
  int32_t root = -1;
  if (!ChooseEntityRoot(entity, info, model, &root)) return true;
  if (AM_Manager::CreateModel(entity->animModel, root, model, 0, false) != 0) return true;
  entity->rwObject = entity->animModel->renderObject;
  entity->UpdateRwFrame();
  info->AddRef();
  return true;
}

bool AnimationProvider::ReleaseAnimatedRwObject(CEntity* entity) {
  // The entity has let go of its render object already.
  if (!Registered(entity) || !entity->animModel->renderObject) return false;
  AM_Manager::ReleaseModel(entity->animModel, false);
  return true;
}

void AnimationProvider::Animate(CEntity* entity, const EntityAnimStep& step) {
  if (!Registered(entity)) return;
  AM_Manager::Animate(entity->animModel, step.stepSeconds, step.forced,
                      step.hasRootOffset ? &step.rootOffset : nullptr);
  if (step.hasBoundSphere)
    AM_Manager::SetBoundingSphere(entity->animModel, step.sphereCentre, step.sphereRadius);
}

void AnimationProvider::UpdatePose(CEntity* entity, const EntityAnimStep& step) {
  if (Registered(entity))
    AM_Manager::UpdatePose(entity->animModel, 0.0f, nullptr, false, step.forced);
}

void AnimationProvider::DetachAnimatedModel(CEntity*, int32_t handle) {
  AM_Manager::DetachByHandle(handle);
}

bool AnimationProvider::AnimatedJointPosition(CEntity* entity, int32_t joint, CVector& out) {
  if (!Registered(entity)) return false;
  const AM_RenObj* r = entity->animModel;
  if (r->poseHierarchy && joint >= 0 &&
      static_cast<uint32_t>(joint) < r->poseHierarchy->jointCount) {
    const NiPoint3& t = r->poseHierarchy->joints[joint].m_Translate;
    out = CVector(t.x, t.y, t.z);
  } else if (r->frame) {
    out = r->frame->transform.translation;
  } else {
    return false;
  }
  return true;
}

void AnimationProvider::EnableRootMotion(CEntity* entity) {
  if (!Registered(entity) || entity->GetType() != kEntityTypeObject) return;
  entity->animModel->flags |= kRenObjRootLocked;
  entity->animModel->rootMotionOut = &static_cast<CPhysical*>(entity)->moveSpeed.x;
}

bool AnimationProvider::SocketTransform(CEntity* entity, int32_t socket, CMatrix& out) {
  if (!Registered(entity)) return false;
  NiTransform t;
  if (AM_Manager::GetSocketTransform(entity->animModel, socket, &t, nullptr) != 0) return false;
  out.right = CVector(t.m_Rotate.m[0][0], t.m_Rotate.m[1][0], t.m_Rotate.m[2][0]);
  out.forward = CVector(t.m_Rotate.m[0][1], t.m_Rotate.m[1][1], t.m_Rotate.m[2][1]);
  out.up = CVector(t.m_Rotate.m[0][2], t.m_Rotate.m[1][2], t.m_Rotate.m[2][2]);
  out.position = CVector(t.m_Translate.x, t.m_Translate.y, t.m_Translate.z);
  return true;
}

void AnimationProvider::MarkSocketNeedsPose(CEntity* entity, int32_t) {
  if (Registered(entity)) entity->animModel->flags |= kRenObjPoseStale;
}

// The world's process asks:
void AnimationProvider::ClearFrozenAnimFlags() { AM_Manager::ClearFrameFlags(); }
