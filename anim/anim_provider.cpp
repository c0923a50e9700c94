/*
 * Connects world entities, peds and props to the animation manager, so that callers deal in
 * entities and plain values instead of animation instances. Requests about an entity mostly pass
 * the Registered test first and then act on its animModel, while those about descriptions and
 * packages work on the objects handed in. The manager reports success as 0, which is turned into a
 * bool here, and poses and sockets are converted to the world's own vector, matrix and quaternion
 * types.
 */
#include "anim/anim_provider.h"

#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "app/core/name_hash.h"
#include "anim/am_motion_track.h"
#include "render/objects/rw_objects.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"
#include "world/entities/physical.h"
#include "world/entities/prop_anim.h"
#include "world/models/clump_model_info.h"
#include "world/models/panim_model_info.h"
#include "world/streaming/anim_group_view.h"

namespace {
// Only an instance the manager has registered is the manager's to drive.
bool Registered(const CEntity* e) {
  // A null entity or one without an instance counts as unregistered, so callers need no null check
  // of their own.
  return e && e->animModel && (e->animModel->flags & kRenObjRegistered);
}
}  // namespace

// False means only that the model info carries no animated description. True also covers the cases
// where nothing was made, so a caller must look at rwObject to know whether there is one.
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
  // The reference is taken only once the object exists, so a failed attempt leaves the model
  // info's count alone.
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

// A joint outside the pose does not fail as long as the instance has a frame: the frame's
// translation is given instead, so -1 asks for the frame itself. On false, out is left as it was.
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

bool AnimationProvider::DoorHinge(const CPropAnim* door, CVector& out) {
  if (!Registered(door) || !door->animModel->poseHierarchy) return false;
  const CBaseModelInfo* info = door->GetModelInfo();
  const bool curtain = info && info->nameKey == ComputeNameHash("CarnCurt");
  // The curtain model hinges on joint 10 and others on joint 1, so the pose needs at least 11 or 2
  // joints. Unlike AnimatedJointPosition, there is no fallback to the frame.
  const uint32_t joint = curtain ? 10u : 1u;
  const AM_PoseHierarchy* pose = door->animModel->poseHierarchy;
  if (joint >= pose->jointCount) return false;
  const NiPoint3& t = pose->joints[joint].m_Translate;
  out = CVector(t.x, t.y, t.z);
  return true;
}

namespace {
// The entity is handed back besides the pose because PedBonePosition needs its matrix; it may be
// set even when the pose is null.
const AM_PoseHierarchy* PedPose(const CPed* ped, CEntity** entity) {
  *entity = ped ? svc::Peds().PedEntity(const_cast<CPed*>(ped)) : nullptr;
  return Registered(*entity) ? (*entity)->animModel->poseHierarchy : nullptr;
}
}  // namespace

int32_t AnimationProvider::PedBoneCount(const CPed* ped) {
  CEntity* entity = nullptr;
  const AM_PoseHierarchy* pose = PedPose(ped, &entity);
  return pose ? static_cast<int32_t>(pose->jointCount) : 0;
}

// Nothing reports a failure: without a pose, or with an index out of range, out keeps the value
// the caller gave it.
void AnimationProvider::PedBonePosition(const CPed* ped, int32_t index, CVector& out) {
  CEntity* entity = nullptr;
  const AM_PoseHierarchy* pose = PedPose(ped, &entity);
  if (!pose || index < 0 || static_cast<uint32_t>(index) >= pose->jointCount) return;
  const NiPoint3& t = pose->joints[index].m_Translate;
  // The skeleton is posed about the ped's feet, in the ped's own frame.
  out = TransformPoint(entity->GetMatrix(), CVector(t.x, t.y, t.z));
}

void AnimationProvider::EnableRootMotion(CEntity* entity) {
  // The type test comes before the cast to CPhysical below, which is unchecked.
  if (!Registered(entity) || entity->GetType() != kEntityTypeObject) return;
  entity->animModel->flags |= kRenObjRootLocked;
  // The instance keeps this address inside the entity, so moveSpeed must stay in place for as long
  // as the instance may write through it.
  entity->animModel->rootMotionOut = &static_cast<CPhysical*>(entity)->moveSpeed.x;
}

bool AnimationProvider::SocketTransform(CEntity* entity, int32_t socket, CMatrix& out) {
  if (!Registered(entity)) return false;
  NiTransform t;
  if (AM_Manager::GetSocketTransform(entity->animModel, socket, &t, nullptr) != 0) return false;
  // The columns of the rotation become the axes: m[1][0], for example, ends up as right.y. Reading
  // rows instead would give the inverse rotation.
  out.right = CVector(t.m_Rotate.m[0][0], t.m_Rotate.m[1][0], t.m_Rotate.m[2][0]);
  out.forward = CVector(t.m_Rotate.m[0][1], t.m_Rotate.m[1][1], t.m_Rotate.m[2][1]);
  out.up = CVector(t.m_Rotate.m[0][2], t.m_Rotate.m[1][2], t.m_Rotate.m[2][2]);
  out.position = CVector(t.m_Translate.x, t.m_Translate.y, t.m_Translate.z);
  return true;
}

void AnimationProvider::MarkSocketNeedsPose(CEntity* entity, int32_t) {
  // The socket index is ignored, since the flag marks the pose of the whole instance as stale.
  if (Registered(entity)) entity->animModel->flags |= kRenObjPoseStale;
}

// The world's process asks:
void AnimationProvider::ClearFrozenAnimFlags() { AM_Manager::ClearFrameFlags(); }

// The model records ask of the animated-model descriptions:
int AnimationProvider::LoadModelDescription(const char* path, AM_Model** out) {
  return AM_Manager::LoadModelDescription(path, out, nullptr);
}

void AnimationProvider::BindModelToClump(AM_Model* description, RwClumpModel* clump,
                                         bool bindSkin) {
  AM_Manager::BindModelToClump(description, clump, bindSkin);
}

int32_t AnimationProvider::ModelSocketIndex(const AM_Model* description, HashID key) {
  // Preset to -1, so a search that writes no index reads as not found.
  int32_t index = -1;
  FindModelSocket(description, key, &index);
  return index;
}

// The prop model records ask of the animated-model descriptions:
bool AnimationProvider::DescriptionSocket(const AM_Model* description, HashID key,
                                          PropSocket* out) {
  const AM_Socket* socket = FindModelSocket(description, key, nullptr);
  if (!socket || !out) return false;
  // Sockets carry no kind of their own: every one reads as kind 0.
  const AM_Quat& q = socket->GetOffsetRotation();
  out->kind = 0;
  // CQuaternion takes w last, unlike the float arrays of the animation tracks, which hold it
  // first.
  out->rotation = CQuaternion(q.x, q.y, q.z, q.w);
  out->position = socket->GetOffsetPosition();
  return true;
}

void AnimationProvider::FindModelAnimations(const AM_Model* description, const HashID* keys,
                                            int32_t count, uint8_t* out) {
  // At most 16 keys are looked up, but all count entries of out are written: with a count of 20,
  // entries 16 to 19 become 0xFF, the mark for not found. The highest index that can be reported
  // is 254. found is not initialised, so the tests on result and i must come before it is read.
  constexpr int32_t kMost = 16;
  int32_t found[kMost];
  AM_Hierarchy* h = description ? description->hierarchy : nullptr;
  const int32_t n = count < kMost ? count : kMost;
  const int result = h ? AM_Manager::FindAnimationsByKey(nullptr, keys, found, n, h, 0) : 8;
  // An index that does not fit a byte is as good as none.
  for (int32_t i = 0; i < count; ++i)
    out[i] = result == 0 && i < n && found[i] >= 0 && found[i] < 0xFF
                 ? static_cast<uint8_t>(found[i])
                 : 0xFF;
}

// Streaming and the model records ask of the animation packages:
int32_t AnimationProvider::PackageGroupCount(const AM_Hierarchy* package) {
  return package ? static_cast<int32_t>(package->groupCount) : 0;
}

bool AnimationProvider::PackageGroup(AM_Hierarchy* package, int32_t local, AnimGroupView* out) {
  if (!package || !out || local < 0 || static_cast<uint32_t>(local) >= package->groupCount)
    return false;
  AM_AnimGroup& g = package->groups[local];
  out->name = g.name;
  // The view holds pointers into the package's own group, so it shows later changes and must not
  // outlive the package.
  out->refCount = &g.refCount;
  out->loaded = &g.dataPresent;
  return true;
}

void AnimationProvider::AddPackageGroupRef(AM_Hierarchy* package, int32_t local) {
  AM_Manager::AddAnimGroupRef(package, local);
}

void AnimationProvider::ReleasePackageGroup(AM_Hierarchy* package, int32_t local, bool flag) {
  AM_Manager::ReleaseAnimGroup(package, local, flag);
}

bool AnimationProvider::HangPropAnimModel(CPropAnim* parent, int32_t parentSocket, CPropAnim* child,
                                          int32_t childSocket) {
  AM_RenObj* holder = parent ? parent->animModel : nullptr;
  AM_RenObj* hung = child ? child->animModel : nullptr;
  // The child needs its model because the socket it hangs by is looked up there. The attachment
  // handle is dropped after the call, which is why UnhangPropAnimModel finds the link by the two
  // instances.
  if (!holder || !hung || !hung->model) return false;
  AM_Attachment* attachment = nullptr;
  return AM_Manager::AttachModel(holder, parentSocket, nullptr, &attachment,
                                 GetModelSocket(hung->model, childSocket), hung, nullptr) == 0;
}

void AnimationProvider::UnhangPropAnimModel(CPropAnim* parent, CPropAnim* child) {
  if (parent && child && parent->animModel && child->animModel)
    AM_Manager::DetachInstance(parent->animModel, child->animModel);
}

// The pose is the peds' to read: their skeleton's joints in the world.
bool AnimationProvider::JointPosition(CPed* ped, int32_t joint, CVector* at) {
  return svc::Peds().PedJointPosition(ped, joint, at);
}

bool AnimationProvider::MotionCyclePhase(void* model, float* phase) {
  // The cast is unchecked, so model has to be an AM_RenObj pointer passed as void, not an entity
  // or a model description.
  return LocomotionCyclePhase(static_cast<AM_RenObj*>(model), phase);
}
