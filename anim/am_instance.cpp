// Animated instances: registration, the per-frame advance and pose, the
// local-to-world pass over the joints, and the socket queries.
#include <cmath>
#include <cstring>
#include <new>

#include "anim/am_manager.h"
#include "app/core/matrix.h"
#include "engine/core/ni_transform_compose.h"
#include "platform/log.h"
#include "render/objects/rw_objects.h"
#include "world/models/clump_model_info.h"
#include "world/models/panim_model_info.h"
#include "world/models/vehicle_model_info.h"
#include "world/entities/world_collision.h"
#include "world/streaming/streaming.h"
#include "world/entities/entity.h"
#include "world/entities/physical.h"
#include "world/entities/prop_anim.h"
#include "world/entities/world.h"
#include "services/vehicle_service.h"

// Keeps animated instances alive and poses them. Creating an instance ties it to a model, a render
// object and a pose hierarchy, and releasing it undoes those ties and clears references other
// instances hold to it. In a frame the tracks advance first, then channels and their fading
// transitions are blended into a pose buffer, whose keys become local joint transforms. A second
// pass turns those joints into world transforms in place, so a stale flag records which of the two
// forms they hold. Attachments, callbacks and socket queries rely on the world form. The rest
// hashes the poses and chooses an entity's root animation.
ZQ::List<AM_RenObj*>& ManagerInstanceList();
void SetCurrentPoseBuffer(AM_PoseBuffer* pose);
ZQ::List<AM_Attachment*>& ManagerFreeAttachments();
ZQ::List<AM_IKEffector*>& ManagerFreeEffectors();

namespace {

// PushTransition makes room once a queue holds nine, so the array of this size that ComputePose
// fills has a slot for every queued track.
constexpr int32_t kMaxTransitions = 10;

void SetAllMaskBits(AM_RenObj* r) { r->jointChangeMask[0] = r->jointChangeMask[1] = 0xFFFFFFFFu; }

void ReleaseTrack(AM_AnimTrack* t) {
  if (t) t->Release();
}

}  // namespace

// --- Joint hierarchy walks -------------------------------------------------------------------

void ComputeParentIndices(AM_PoseHierarchy& p) {
  int32_t stack[kMaxPoseJoints];
  int32_t depth = 0;
  int32_t parent = -1;
  for (uint32_t j = 0; j < p.jointCount; ++j) {
    p.records[j].parent = parent;
    switch (p.records[j].flags & 3) {
      case kJointChild:
        parent = static_cast<int32_t>(j);
        break;
      case kJointPop:
        parent = depth > 0 ? stack[--depth] : -1;
        break;
      case kJointPush:
        if (depth < static_cast<int32_t>(kMaxPoseJoints)) stack[depth++] = parent;
        parent = static_cast<int32_t>(j);
        break;
      default:
        break;
    }
  }
}

namespace {

void ToFrameTransform(const NiTransform& from, RwTransform& to) {
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) to.rotation[i][k] = from.m_Rotate.m[i][k];
  to.translation = CVector(from.m_Translate.x, from.m_Translate.y, from.m_Translate.z);
  to.scale = from.m_fScale;
}

// The world transform of the frame's parent; identity without one.
NiTransform ParentFrameBase(const RwTransformFrame* frame) {
  return frame && frame->parent ? FrameWorldTransform(frame->parent) : NiTransform();
}

}  // namespace

// Expects local transforms in the joints and overwrites them with world ones. Running it twice on
// the same joints would apply every parent twice, which is why callers test kRenObjPoseStale first
// and clear it afterwards.
void UpdateWorldTransforms(AM_PoseHierarchy& p) {
  const bool parented = (p.flags & kPoseParented) && p.parentJoint != -1 && p.parent;
  NiTransform base;
  if (parented) {
    base = p.parent->joints[p.parentJoint];
  } else if (!(p.flags & kPoseRelative)) {
    // A relative pose skips this and keeps the identity base, so its joints stay in the skeleton's
    // own space.
    base = ParentFrameBase(p.frame);
  }
  // Frames given world transforms of a relative skeleton are put back in
  // the world by the frame base.
  const bool toFrames = (p.flags & kPoseWorldToFrames) != 0;
  const bool relativeFrames = toFrames && (p.flags & kPoseRelative);
  const NiTransform frameBase =
      relativeFrames ? ParentFrameBase(parented ? p.parent->frame : p.frame) : NiTransform();
  // Frames given world transforms are brought up to date with their tree.
  if (toFrames && p.frame) RwTransformFrame::MarkDirty(p.frame);
  // Parents are held by address: a joint's world transform is written once,
  // before any joint below it reads it, so the addresses stay good.
  const NiTransform* stack[kMaxPoseJoints];
  int32_t depth = 0;
  const NiTransform* parent = &base;
  for (uint32_t j = 0; j < p.jointCount; ++j) {
    // A copy is needed because the next line overwrites the joint, while the frame update further
    // down still wants the local form.
    const NiTransform local = p.joints[j];
    NiComposeTransformInto(*parent, local, p.joints[j]);
    AM_JointRecord& r = p.records[j];
    if (r.frame && (p.flags & kPoseLocalToFrames)) {
      RwTransform& frameLocal = r.frame->transform;
      for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) frameLocal.rotation[i][k] = local.m_Rotate.m[i][k];
      frameLocal.translation =
          CVector(local.m_Translate.x, local.m_Translate.y, local.m_Translate.z);
      frameLocal.scale = local.m_fScale;
      // When frames receive world transforms the whole tree was marked before the loop, so marking
      // each joint's frame is needed only here.
      if (!toFrames) RwTransformFrame::MarkDirty(r.frame);
    }
    if (r.frame && toFrames) {
      ToFrameTransform(relativeFrames ? NiTransform::Compose(frameBase, p.joints[j]) : p.joints[j],
                       r.frame->world);
      // FrameWorldTransform stops climbing at a frame with this set and takes its world transform
      // as it stands.
      r.frame->worldSupplied = 1;
      r.frame->syncFlags &= static_cast<uint8_t>(~kFrameLocalChanged);
    }
    switch (r.flags & 3) {
      case kJointChild:
        parent = &p.joints[j];
        break;
      case kJointPop:
        // With nothing left on the stack the walk falls back to the base, so a further chain of
        // joints starts from the skeleton's origin.
        parent = depth > 0 ? stack[--depth] : &base;
        break;
      case kJointPush:
        if (depth < static_cast<int32_t>(kMaxPoseJoints)) stack[depth++] = parent;
        parent = &p.joints[j];
        break;
      default:
        break;
    }
  }
}

// Leaves the joints in local form, so UpdateWorldTransforms has to follow before anything reads
// them as world transforms. The smaller of the two joint counts limits the loop, and joints beyond
// it keep what they held.
void ApplyPoseBuffer(AM_PoseHierarchy& p) {
  const AM_ApplyFn apply = p.pose.apply ? p.pose.apply : ApplyInterpKey;
  const uint32_t n = p.jointCount < p.pose.jointCount ? p.jointCount : p.pose.jointCount;
  for (uint32_t j = 0; j < n; ++j) apply(p.pose.keys[j], p.joints[j]);
}

// Visits joints in index order, relying on the depth-first layout. Returns true only when a
// visitor asked to stop; an out-of-range joint and a finished walk both give false. The visitor's
// answer for the starting joint itself is ignored.
bool WalkSubtree(const AM_PoseHierarchy& p, int32_t joint, bool (*visit)(int32_t joint, void* data),
                 void* data, bool includeJoint) {
  if (joint < 0 || static_cast<uint32_t>(joint) >= p.jointCount) return false;
  if (includeJoint) visit(joint, data);
  int32_t depth = 1;
  bool first = true;
  for (int32_t cur = joint; cur + 1 < static_cast<int32_t>(p.jointCount); ++cur) {
    const uint8_t f = p.records[cur].flags & 3;
    if (f == kJointPop) {
      // A pop at depth one closes the branch the walk began in. With flags child, push, pop, pop,
      // a walk from joint 1 visits joint 2 and ends on that joint's pop, before its sibling 3.
      if (depth == 1) return false;
      --depth;
    } else if (f == kJointPush && !first) {
      ++depth;
    }
    first = false;
    if (visit(cur + 1, data)) return true;
  }
  return false;
}

// The one place that finishes a sampled pose: it runs the world pass once, clears the stale flag
// and marks all joints changed so that attachments follow. Does nothing when the pose is already
// in world form.
void UpdatePoseIfStale(AM_RenObj* r) {
  if (!(r->flags & kRenObjPoseStale) || !r->poseHierarchy) return;
  UpdateWorldTransforms(*r->poseHierarchy);
  r->flags &= ~kRenObjPoseStale;
  // A root-locked instance carries its root movement on the frame; ComputePose zeroed that
  // translation and it is filled in here from joint 1, now that the joint has been placed.
  if ((r->flags & kRenObjRootLocked) && r->frame && r->poseHierarchy->jointCount > 1) {
    const NiPoint3& t = r->poseHierarchy->joints[1].m_Translate;
    r->frame->transform.translation = CVector(t.x, t.y, t.z);
  }
  SetAllMaskBits(r);
}

void ClearTransitions(AM_RenObj* r, int32_t channel) {
  AM_TransitionQueue& q = r->transitions[channel];
  // Each track is unlinked before its release, so the queue never points at a track that has been
  // given up.
  while (AM_AnimTrack* t = q.first) {
    q.first = static_cast<AM_AnimTrack*>(t->next);
    t->next = nullptr;
    t->Release();
  }
  q = AM_TransitionQueue{};
}

// Puts a track at the head of the channel's queue, so the list runs from newest to oldest. The
// queue takes over the reference of a track passed in; with null it stores a clone of the
// channel's current track. An empty channel accepts nothing, so StopTrack must call this before
// clearing its slot.
void PushTransition(AM_RenObj* r, int32_t channel, AM_AnimTrack* track) {
  if (!r->channels[channel]) return;
  AM_TransitionQueue& q = r->transitions[channel];
  // A full queue loses its lightest track, the one whose loss shows least. The strict comparison
  // means that among equal weights the one nearest the head, the newest, goes.
  if (q.count >= kMaxTransitions - 1) {
    AM_AnimTrack* weakest = nullptr;
    AM_AnimTrack* before = nullptr;
    AM_AnimTrack* prev = nullptr;
    float best = 3.4e38f;
    for (AM_AnimTrack* t = q.first; t; prev = t, t = static_cast<AM_AnimTrack*>(t->next)) {
      if (t->weight < best) {
        best = t->weight;
        weakest = t;
        before = prev;
      }
    }
    if (weakest) {
      AM_AnimTrack* after = static_cast<AM_AnimTrack*>(weakest->next);
      if (before)
        before->next = after;
      else
        q.first = after;
      // If the evicted track was the tail, its predecessor becomes the tail, or null when it was
      // the only one.
      if (q.last == weakest) q.last = before;
      weakest->next = nullptr;
      weakest->Release();
      --q.count;
    }
  }
  AM_AnimTrack* keep = track ? track : r->channels[channel]->Clone();
  if (!keep) return;
  keep->next = q.first;
  if (!q.first) q.last = keep;
  q.first = keep;
  ++q.count;
}

namespace {

// The render object's bone frames, found by the joints' names.
struct BoneFrames {
  const AM_Hierarchy* hierarchy = nullptr;
  uint32_t count = 0;
  RwTransformFrame* frames[kMaxPoseJoints] = {};
  int32_t boneParent[kMaxPoseJoints] = {};
  uint32_t found = 0;
};

int32_t JointNamed(const BoneFrames& b, HashID key) {
  // A key of zero means no name and must not match a joint that also has none.
  if (key == 0) return -1;
  for (uint32_t j = 0; j < b.count; ++j)
    if (b.hierarchy->jointSockets[j].nameKey == key) return static_cast<int32_t>(j);
  return -1;
}

// Depth first; `above` is the nearest joint frame over this one (-1: none).
void FindBoneFrames(BoneFrames& b, RwTransformFrame* frame, int32_t above) {
  const int32_t j = JointNamed(b, frame->nameKey);
  // The first frame found for a joint keeps it. A repeated name, like a frame that names no joint,
  // passes the joint above it through to its children.
  if (j >= 0 && !b.frames[j]) {
    b.frames[j] = frame;
    b.boneParent[j] = above;
    ++b.found;
    above = j;
  }
  for (RwTransformFrame* child : frame->children) FindBoneFrames(b, child, above);
}

// The joint records' push and pop flags and frames from the bone frames the
// render object carries (the skeleton of the model's scene file): a joint
// with no child joint pops, one that is not its parent's last child joint
// pushes. Without bone frames for every joint the joints stay one chain; a
// tree whose joints are not in depth-first order is refused the same way.
void TakeSkeletonFromFrames(AM_PoseHierarchy& p, const AM_Hierarchy& h, RwTransformFrame* root) {
  // A reused hierarchy may still hold another skeleton's records. The cleared state is also what
  // the early returns below leave behind: a plain chain without frames.
  for (uint32_t j = 0; j < kMaxPoseJoints; ++j) p.records[j] = AM_JointRecord{};
  if (!root || !h.jointSockets || p.jointCount == 0) return;
  BoneFrames b;
  b.hierarchy = &h;
  b.count = p.jointCount;
  FindBoneFrames(b, root, -1);
  if (b.found == 0) return;
  if (b.found != b.count) {
    plat::Log("AM_Hierarchy %08x: %u of %u joints have a frame; the joints stay a chain", h.nameKey,
              b.found, b.count);
    return;
  }
  for (uint32_t j = 0; j < b.count; ++j) {
    bool hasChild = false;
    bool laterSibling = false;
    for (uint32_t k = j + 1; k < b.count; ++k) {
      hasChild = hasChild || b.boneParent[k] == static_cast<int32_t>(j);
      laterSibling = laterSibling || b.boneParent[k] == b.boneParent[j];
    }
    // The root joint counts as its parent's last child.
    if (b.boneParent[j] < 0) laterSibling = false;
    // For a root 0 with children 1 and 3, and joint 2 under 1: joint 0 gets no flag, 1 gets push,
    // and 2 and 3 get pop.
    p.records[j].flags =
        static_cast<uint8_t>((hasChild ? 0 : kJointPop) | (laterSibling ? kJointPush : 0));
  }
  ComputeParentIndices(p);
  // Parents rebuilt from the flags must equal those of the frame tree. A difference means the
  // joint order can't be expressed by push and pop, and using the flags anyway would hang joints
  // on wrong parents.
  for (uint32_t j = 0; j < b.count; ++j) {
    if (p.records[j].parent == b.boneParent[j]) continue;
    plat::Log("AM_Hierarchy %08x: joint %u is out of depth-first order; the joints stay a chain",
              h.nameKey, j);
    for (uint32_t k = 0; k < b.count; ++k) p.records[k] = AM_JointRecord{};
    return;
  }
  // Frames are handed over only after the order check, so a refused skeleton never writes to the
  // model's frames.
  for (uint32_t j = 0; j < b.count; ++j) p.records[j].frame = b.frames[j];
}

}  // namespace

namespace {
// Pose buffers let go of, for the next instances bound: ambient peds come
// and go every few frames, each with a pose buffer of several kilobytes.
class SparePoses {
 public:
  static constexpr int32_t kMost = 8;
  ~SparePoses() { Drop(); }
  // A buffer as new.
  AM_PoseHierarchy* Take() {
    if (m_count == 0) return new AM_PoseHierarchy();
    AM_PoseHierarchy* p = m_poses[--m_count];
    // Constructing in place restores the default values, so nothing of the previous owner's pose
    // or flags reaches the next one.
    return new (p) AM_PoseHierarchy();
  }
  // Takes ownership. Up to eight buffers are kept and any beyond that are deleted; null is
  // accepted, so callers need not test for a missing hierarchy.
  void Give(AM_PoseHierarchy* p) {
    if (!p) return;
    if (m_count < kMost)
      m_poses[m_count++] = p;
    else
      delete p;
  }
  void Drop() {
    while (m_count > 0) delete m_poses[--m_count];
  }

 private:
  AM_PoseHierarchy* m_poses[kMost] = {};
  int32_t m_count = 0;
};
SparePoses g_sparePoses;
}  // namespace

void ReleasePoseHierarchy(AM_RenObj* r) {
  g_sparePoses.Give(r->poseHierarchy);
  r->poseHierarchy = nullptr;
}

void DropSparePoses() { g_sparePoses.Drop(); }

// Passing no hierarchy releases the pose. Otherwise an instance's existing buffer is reused, and
// joints beyond kMaxPoseJoints are cut off so the fixed arrays can't be overrun.
void BindPoseHierarchy(AM_RenObj* r, const AM_Hierarchy* h) {
  if (!r) return;
  if (!h) {
    ReleasePoseHierarchy(r);
    return;
  }
  AM_PoseHierarchy* p = r->poseHierarchy ? r->poseHierarchy : g_sparePoses.Take();
  p->jointCount = h->jointCount < kMaxPoseJoints ? h->jointCount : kMaxPoseJoints;
  p->frame = r->frame;
  p->pose.jointCount = p->jointCount;
  r->poseHierarchy = p;
  TakeSkeletonFromFrames(*p, *h, r->frame);
  // Repeated here because TakeSkeletonFromFrames can return with cleared records, and a chain
  // needs its parents filled in too.
  ComputeParentIndices(*p);
}

// --- The manager's instance operations ---------------------------------------------------------

int AM_Manager::CreateRenObj(AM_RenObj* instance, int32_t firstAnim, AM_Model* model, bool share,
                             bool play) {
  if (!instance || !model) return 22;
  if (instance->model) return 9;
  if (!IsInitialised()) Initialise();
  ZQ::List<AM_RenObj*>& list = ManagerInstanceList();
  if (list.Count() >= kInstanceCapacity) return 15;
  // The model's hierarchy, with group 0, before anything changes: a model
  // that is not kept may have lost it (or never bound it).
  if (model->hierarchyKey && (!model->hierarchy || !(model->stateFlags & kModelKeep))) {
    AM_Hierarchy* h = model->hierarchy;
    // A failed group load gives up a reference on the hierarchy; the one it
    // gives up here is lent, not the model's.
    const uint32_t held = h ? h->refCount : 0;
    if (h) ++h->refCount;
    const int result = LoadHierarchy(nullptr, model->hierarchyKey, false, &h);
    if (model->hierarchy) model->hierarchy->refCount = held;
    if (result != 0) return result;
    // A model holds a reference on the hierarchy it names.
    if (!model->hierarchy) {
      model->hierarchy = h;
      ++h->refCount;
    }
  }
  ++model->refCount;
  instance->flags = kRenObjPosing | kRenObjRegistered;
  instance->model = model;
  instance->occupiedChannels = 0;
  RwClumpModel* clump = model->renderObject;
  // A shared instance points straight at the model's render object. ReleaseRenObj compares the two
  // pointers to tell a clone it must destroy from a shared object it must leave alone.
  instance->renderObject = share || !clump ? clump : RwClumpModel::Clone(clump);
  instance->frame = instance->renderObject ? instance->renderObject->frame : nullptr;
  if (AM_Hierarchy* h = model->hierarchy) {
    // An index outside the hierarchy is treated like -1: the first animation that has key data
    // loaded is used, and if there is none nothing plays.
    if (firstAnim < -1 || firstAnim >= static_cast<int32_t>(h->animationCount)) firstAnim = -1;
    BindPoseHierarchy(instance, h);
    if (firstAnim == -1) {
      for (uint32_t i = 0; i < h->animationCount; ++i) {
        if (h->animations[i].keyData) {
          firstAnim = static_cast<int32_t>(i);
          break;
        }
      }
    }
    // Must come after the model is set, since PlayAnim refuses an instance without one.
    if (play && firstAnim >= 0) PlayAnim(instance, 0, firstAnim, 1, 1.0f, -1.0f);
  }
  // Both lists draw their nodes from the manager's free chains, which is where ReleaseRenObj moves
  // the effector nodes back to.
  instance->attachments.ReleaseNodes();
  instance->attachments.Borrow(ManagerFreeAttachments());
  instance->effectors.ReleaseNodes();
  instance->effectors.Borrow(ManagerFreeEffectors());
  list.Append(instance);
  instance->listNode = list.Last();
  return 0;
}

// Returns 22 for null and 30 for an instance that is not registered, so a second release is
// refused. The order matters: links to other instances go first, then the render object while the
// model is still known for the comparison, and the model's reference last.
int AM_Manager::ReleaseRenObj(AM_RenObj* instance, bool keepRenderObject) {
  if (!instance) return 22;
  if (!(instance->flags & kRenObjRegistered)) return 30;
  for (int32_t c = 0; c < kRenObjChannels; ++c) {
    ReleaseTrack(instance->channels[c]);
    instance->channels[c] = nullptr;
    ClearTransitions(instance, c);
  }
  instance->occupiedChannels = 0;
  // A released instance leaves its holder too, or the holder keeps a
  // dangling attachment.
  if (instance->holder) DetachInstance(instance->holder, instance);
  while (auto* n = instance->attachments.First())
    if (DetachModel(instance, n->item) != 0) break;
  while (auto* n = instance->effectors.First()) {
    *n->item = AM_IKEffector{};
    ZQ::List<AM_IKEffector*>::MoveNode(ManagerFreeEffectors(), nullptr, instance->effectors, n);
  }
  instance->attachments.ReleaseNodes();
  instance->effectors.ReleaseNodes();
  // Other instances' effectors aiming at this one keep their last target
  // position; its socket belongs to a model that may go next.
  for (auto* r = ManagerInstanceList().First(); r; r = r->next)
    for (auto* e = r->item->effectors.First(); e; e = e->next)
      if (e->item->targetInstance == instance) {
        e->item->targetInstance = nullptr;
        e->item->targetSocket = nullptr;
      }
  instance->flags &= ~(kRenObjPosing | kRenObjRegistered);
  if (!keepRenderObject && instance->renderObject &&
      instance->renderObject != instance->model->renderObject)
    RwClumpModel::Destroy(instance->renderObject);
  ReleasePoseHierarchy(instance);
  instance->renderObject = nullptr;
  instance->frame = nullptr;
  AM_Model* model = instance->model;
  instance->model = nullptr;
  ZQ::List<AM_RenObj*>& list = ManagerInstanceList();
  if (auto* node = list.Find(instance)) {
    // Unlinked nodes go back to the list's own chain.
    ZQ::List<AM_RenObj*> spare;
    spare.Borrow(list);
    ZQ::List<AM_RenObj*>::MoveNode(spare, nullptr, list, node);
    spare.ReleaseNodes();
  }
  instance->listNode = nullptr;
  if (model->refCount > 0) --model->refCount;
  return 0;
}

// Until this runs, AnimateTracks returns at once for an instance already advanced. That limits
// each instance to one advance per frame even when holders, attachments and effectors all ask for
// it.
void AM_Manager::ClearFrameFlags() {
  for (auto* n = ManagerInstanceList().First(); n; n = n->next)
    n->item->flags &= ~(kRenObjAdvanced | kRenObjRootMotionDone);
}

void AM_Manager::StopTrack(AM_RenObj* instance, int32_t channel) {
  if (!instance || channel < 0 || channel >= kRenObjChannels || !instance->channels[channel])
    return;
  // The track moves from the channel into the queue with its reference, so it is neither released
  // nor cloned here and can still fade out.
  PushTransition(instance, channel, instance->channels[channel]);
  instance->channels[channel] = nullptr;
  --instance->occupiedChannels;
}

// An occupied channel keeps its track object and is given the new animation; only an empty one
// allocates. Returns 22 for a bad instance or channel, 11 without a model, 18 without a hierarchy
// and 1 when no track could be allocated.
int AM_Manager::PlayAnim(AM_RenObj* instance, int32_t channel, int32_t animIndex, uint32_t flags,
                         float speed, float fadeTime) {
  if (!instance || channel < 0 || channel >= kRenObjChannels) return 22;
  if (!instance->model) return 11;
  AM_Hierarchy* h = instance->model->hierarchy;
  if (!h) return 18;
  AM_AnimTrack* t = instance->channels[channel];
  if (!t) {
    t = instance->AllocAnimTrack(channel);
    if (!t) return 1;
    instance->channels[channel] = t;
    ++instance->occupiedChannels;
  }
  t->SetLayerAnimation(h, animIndex, flags, 0.0f, 0, speed, fadeTime);
  return 0;
}

// Blends channels in rising order into the hierarchy's own pose buffer. Within a channel the
// queued transitions go in first, oldest to newest, and the channel's current track is laid over
// them by its weight. The root movement is gathered alongside in the same order.
void AM_Manager::ComputePose(AM_RenObj* r, float dt, const CVector* offset) {
  AM_PoseHierarchy* ph = r->poseHierarchy;
  if (!ph || !r->model || !r->model->hierarchy) return;
  AM_PoseBuffer& a = ph->pose;
  SetCurrentPoseBuffer(&a);
  // The first sample goes straight into the result buffer, having nothing to blend with. After
  // that `s` points to the scratch buffer, and each sample is blended from there into the result.
  AM_PoseBuffer* s = &a;
  CVector root;
  float rotation[4] = {1, 0, 0, 0};
  for (int32_t c = 0; c < kRenObjChannels; ++c) {
    AM_AnimTrack* t = r->channels[c];
    if (!t) continue;
    const float w = t->weight;
    CVector g;
    bool motionQueued = false;
    float queuedWeight = 0.0f;
    AM_TransitionQueue& q = r->transitions[c];
    // At full weight the current track hides everything queued under it, so the queue can be
    // dropped.
    if (w >= 1.0f) {
      ClearTransitions(r, c);
    } else if (q.first) {
      r->flags |= kRenObjBlending;
      AM_AnimTrack* order[kMaxTransitions];
      int32_t n = 0;
      for (AM_AnimTrack* u = q.first; u && n < kMaxTransitions;
           u = static_cast<AM_AnimTrack*>(u->next)) {
        order[n++] = u;
        if (u->IsMotionTrack()) {
          motionQueued = true;
          queuedWeight += u->weight;
        }
      }
      // The list is newest first; walking it backwards lets each newer transition cover the older
      // ones.
      for (int32_t i = n - 1; i >= 0; --i) {
        AM_AnimTrack* u = order[i];
        CVector ru;
        u->SamplePose(r, *s, &ru, nullptr);
        if (s == &a)
          s = &PoseBuffer(0);
        else
          BlendPoses(a, a, *s, u->weight, u->weightSet);
        if (u->weightSet) {
          const int32_t rj = u->layers[0].animation ? RootJointIndex(u->layers[0].animation) : 1;
          const float m = static_cast<uint32_t>(rj) < u->weightSet->weightCount
                              ? u->weightSet->weights[rj]
                              : -1.0f;
          g = CVector((1 - w) * g.x + m * u->weight * ru.x, (1 - w) * g.y + m * u->weight * ru.y,
                      (1 - w) * g.z + m * u->weight * ru.z);
        } else {
          const float uw = u->weight;
          g = CVector((1 - uw) * g.x + uw * ru.x, (1 - uw) * g.y + uw * ru.y,
                      (1 - uw) * g.z + uw * ru.z);
        }
      }
      r->flags &= ~kRenObjBlending;
    }
    CVector tr;
    t->SamplePose(r, *s, &tr, rotation);
    if (s == &a)
      s = &PoseBuffer(0);
    else
      BlendPoses(a, a, *s, w, t->weightSet);
    // Without a queued motion track the movement just scales with the track's weight. Otherwise it
    // is mixed with the queue's: at weight 0.25, with 8 units queued and 4 from the track, the
    // result is 0.75 * 8 + 0.25 * 4 = 7.
    if (!motionQueued && queuedWeight < 0.001f)
      tr *= w;
    else
      tr = CVector((1 - w) * g.x + w * tr.x, (1 - w) * g.y + w * tr.y, (1 - w) * g.z + w * tr.z);
    if (t->weightSet) {
      const int32_t rj = t->layers[0].animation ? RootJointIndex(t->layers[0].animation) : 1;
      const float b =
          (static_cast<uint32_t>(rj) < t->weightSet->weightCount ? t->weightSet->weights[rj]
                                                                 : -1.0f) *
          w;
      // A masked channel moves the root only as far as the mask weights the root joint. Mask 0.5
      // and track weight 0.5 give b = 0.25, so a root of 4 and a channel movement of 8 make 5. A
      // channel without a mask replaces the root outright.
      root = CVector(b * tr.x + (1 - b) * root.x, b * tr.y + (1 - b) * root.y,
                     b * tr.z + (1 - b) * root.z);
    } else {
      root = tr;
    }
  }
  // Sampling again with a zero step must not overwrite the movement already delivered for the
  // frame.
  if (dt > 0.0f) {
    if (r->rootMotionOut) std::memcpy(r->rootMotionOut, &root, sizeof(float) * 3);
    if (r->rootRotationOut) {
      // The rotation is held with w first but handed out as x, y, z, w, so the identity leaves as
      // 0, 0, 0, 1.
      const float xyzw[4] = {rotation[1], rotation[2], rotation[3], rotation[0]};
      std::memcpy(r->rootRotationOut, xyzw, sizeof xyzw);
    }
  }
  // Added to the local key of joint 1 before the world pass, so every joint below it moves along.
  if (offset && a.jointCount > 1) {
    a.keys[1].translation[0] += offset->x;
    a.keys[1].translation[1] += offset->y;
    a.keys[1].translation[2] += offset->z;
  }
  if ((r->flags & kRenObjRootLocked) && r->frame) r->frame->transform.translation = CVector();
  ApplyPoseBuffer(*ph);
  // The joints are local again from here on; the flag makes the next pose update run the world
  // pass.
  r->flags |= kRenObjPoseStale;
}

// The cheap path when no pose is wanted: only the root's movement is gathered. Queued transitions
// are discarded, since nothing is blended here.
void AM_Manager::ComputeRootMotion(AM_RenObj* r, float dt) {
  CVector root;
  for (int32_t c = 0; c < kRenObjChannels; ++c) {
    AM_AnimTrack* t = r->channels[c];
    if (!t) continue;
    CVector d;
    t->GetRootMotion(r, &d);
    ClearTransitions(r, c);
    if (c == 0) {
      root = d;
      continue;
    }
    // Channels above 0 count by the first weight of their mask, falling back to the hierarchy's
    // first weight set; with neither they add nothing. At k = 0.25, a root of 4 and a movement of
    // 8 give 5.
    const AM_JointWeightSet* set = t->weightSet;
    if (!set && r->model && r->model->hierarchy && r->model->hierarchy->weightSetCount)
      set = &r->model->hierarchy->weightSets[0];
    if (!set) continue;
    const float k = set->weightCount ? set->weights[0] : -1.0f;
    root =
        CVector((1 - k) * root.x + k * d.x, (1 - k) * root.y + k * d.y, (1 - k) * root.z + k * d.z);
  }
  if (dt > 0.0f && r->rootMotionOut) std::memcpy(r->rootMotionOut, &root, sizeof(float) * 3);
  r->flags |= kRenObjRootMotionDone;
}

// Advances the tracks by dt, then computes either the full pose or just the root movement. Events
// gathered on the way are delivered last, so a callback sees the new pose keys. Driven instances
// are skipped, because their holder advances them through UpdateAttachment or UpdateAttachmentOf.
void AM_Manager::AnimateTracks(AM_RenObj* r, float dt, bool pose, const CVector* offset) {
  AM_PendingEvents& events = PendingAnimEvents();
  events.count = 0;
  if (!r) return;
  pose = pose && (r->flags & kRenObjPosing);
  if (!r->model || (r->flags & (kRenObjAdvanced | kRenObjDriven))) return;
  if (!r->model->hierarchy) {
    // Without a skeleton only joint 0's bit is set, which is enough to make attachments on it
    // count as moved.
    r->jointChangeMask[0] |= 1u;
    r->flags |= kRenObjAdvanced;
    return;
  }
  for (int32_t c = 0; c < kRenObjChannels; ++c) {
    AM_AnimTrack* t = r->channels[c];
    if (!t) {
      // An empty channel's queue is mostly empty already.
      const AM_TransitionQueue& q = r->transitions[c];
      if (q.first || q.last || q.count) ClearTransitions(r, c);
      continue;
    }
    // Queued tracks without motion are not advanced and keep fading from the moment they were
    // frozen at; those with motion go on playing.
    for (AM_AnimTrack* u = r->transitions[c].first; u; u = static_cast<AM_AnimTrack*>(u->next))
      if (u->IsMotionTrack()) u->Update(dt);
    // A finished track leaves its channel for the queue, except on channel 0, which keeps its
    // track so that the instance still has a base pose.
    if (!t->Update(dt) && c != 0) StopTrack(r, c);
  }
  UpdateEffectorTimers(r, dt);
  if (pose)
    ComputePose(r, dt, offset);
  else
    ComputeRootMotion(r, dt);
  for (int32_t i = 0; i < events.count; ++i)
    if (events.events[i]->kind == 0 && r->eventCallback)
      r->eventCallback(events.events[i], events.animations[i], r->userData);
  events.count = 0;
  r->flags |= kRenObjAdvanced;
}

void AM_Manager::PropagatePose(AM_RenObj* r, float dt, bool pose, const CVector*) {
  if (!r) return;
  pose = pose && (r->flags & kRenObjPosing);
  if (!r->model) return;
  // Joints left in local form must be finished even if the caller asked for no pose, or
  // attachments would read local transforms as world ones.
  if (r->flags & kRenObjPoseStale) pose = true;
  if (!r->model->hierarchy) {
    if (!(r->flags & kRenObjDriven)) UpdateAttachments(r, dt, 1);
    return;
  }
  if (!pose) {
    if (!(r->flags & kRenObjDriven)) UpdateAttachments(r, dt, 0);
    return;
  }
  if (!r->poseHierarchy) return;
  UpdatePoseIfStale(r);
  // UpdateAttachment holds the pose while it shifts the attached skeleton into place. The callback
  // and the attachments have to wait for that, so it runs them itself afterwards.
  if (r->flags & kRenObjPoseHeld) {
    r->flags |= kRenObjPosed;
    return;
  }
  if (r->poseCallback) r->poseCallback(r, r->userData);
  FlushJointChanges(r, dt);
  r->flags |= kRenObjPosed;
}

void AM_Manager::Animate(AM_RenObj* instance, float dt, bool pose, const CVector* offset) {
  AnimateTracks(instance, dt, pose, offset);
  PropagatePose(instance, dt, pose, offset);
}

// Brings a pose up to date without advancing any track. With `compute` the tracks are sampled
// again at their present times; when nothing is stale or forced, only pending joint changes are
// passed on. Returns false only without an instance or pose hierarchy.
bool AM_Manager::UpdatePose(AM_RenObj* r, float dt, const CVector* offset, bool compute,
                            bool force) {
  if (!r || !r->poseHierarchy) return false;
  if ((r->flags & kRenObjPoseStale) || force) {
    if (compute) ComputePose(r, dt, offset);
    UpdatePoseIfStale(r);
    if (r->flags & kRenObjPoseHeld) {
      r->flags |= kRenObjPosed;
      return true;
    }
    if (r->poseCallback) r->poseCallback(r, r->userData);
  }
  if (!(r->flags & kRenObjPoseHeld)) FlushJointChanges(r, dt);
  r->flags |= kRenObjPosed;
  return true;
}

int AM_Manager::GetSocketTransform(AM_RenObj* r, int32_t index, NiTransform* out,
                                   AM_Socket* socket) {
  if (!r || !out) return 22;
  // Before the first finished pose the joint transforms of the skeleton can't be combined with a
  // socket, so joint 0 is returned as it stands, without the socket offset.
  if (!(r->flags & kRenObjPosed) && r->poseHierarchy) {
    *out = r->poseHierarchy->joints[0];
    return 0;
  }
  if (!socket) socket = GetModelSocket(r->model, index);
  const NiTransform local = SocketOffsetTransform(socket);
  NiTransform base;
  // A socket with no valid joint hangs on the instance's frame instead. `index` matters only when
  // no socket is passed in, so callers holding a socket pass -1.
  if (r->poseHierarchy && socket && socket->jointIndex >= 0 &&
      static_cast<uint32_t>(socket->jointIndex) < r->poseHierarchy->jointCount)
    base = NiTransform::Compose(PoseWorldBase(r), r->poseHierarchy->joints[socket->jointIndex]);
  else if (r->frame)
    base = FrameWorldTransform(r->frame);
  *out = NiTransform::Compose(base, local);
  return 0;
}

int AM_Manager::GetSocketPosition(AM_RenObj* r, int32_t index, CVector* out, AM_Socket* socket) {
  if (!out) return 22;
  NiTransform t;
  const int result = GetSocketTransform(r, index, &t, socket);
  if (result == 0) *out = CVector(t.m_Translate.x, t.m_Translate.y, t.m_Translate.z);
  return result;
}

int AM_Manager::GetSocketAxis(AM_RenObj* r, int32_t index, CVector* out, AM_Socket* socket) {
  if (!out) return 22;
  NiTransform t;
  const int result = GetSocketTransform(r, index, &t, socket);
  // The third column of the rotation is the direction of the socket's own z axis.
  if (result == 0) *out = CVector(t.m_Rotate.m[0][2], t.m_Rotate.m[1][2], t.m_Rotate.m[2][2]);
  return result;
}

namespace {
// The poses at the last shutdown: the run's hash is taken after the game
// has shut down and released every instance.
uint64_t g_shutdownPoses = 0;
}  // namespace

// Has to run before the instances are released, as only those still in the list are hashed.
void NoteShutdownPoses() { g_shutdownPoses = HashLiveInstances(0xcbf29ce484222325ull); }
void ForgetShutdownPoses() { g_shutdownPoses = 0; }

uint64_t HashAnimationState(uint64_t h) {
  // The stored hash is mixed in byte by byte, lowest first, in the FNV-1a manner, so the result
  // doesn't depend on the machine's byte order.
  for (int i = 0; i < 8; ++i) h = (h ^ ((g_shutdownPoses >> (8 * i)) & 0xFF)) * 1099511628211ull;
  return HashLiveInstances(h);
}

uint64_t HashLiveInstances(uint64_t h) {
  auto mix = [&h](uint32_t w) {
    for (int i = 0; i < 4; ++i) h = (h ^ ((w >> (8 * i)) & 0xFF)) * 1099511628211ull;
  };
  // Quantised, so the last bit of a float never splits two runs.
  auto q = [](float v) {
    // Rounds to thousandths: 1.23449 and 1.23451 become 1234 and 1235, while differences well
    // below that vanish. Negative values wrap to their unsigned bit pattern.
    return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 1000.0f)));
  };
  for (auto* n = ManagerInstanceList().First(); n; n = n->next) {
    const AM_RenObj* r = n->item;
    const AM_AnimTrack* t = r->channels[0];
    mix(t ? q(t->layers[0].time) : 0u);
    if (!r->poseHierarchy) continue;
    for (uint32_t j = 0; j < r->poseHierarchy->jointCount; ++j) {
      const NiTransform& x = r->poseHierarchy->joints[j];
      mix(q(x.m_Translate.x));
      mix(q(x.m_Translate.y));
      mix(q(x.m_Translate.z));
      // Only the diagonal of the rotation is mixed in, which keeps the cost per joint to six
      // values.
      for (int i = 0; i < 3; ++i) mix(q(x.m_Rotate.m[i][i]));
    }
  }
  return h;
}

// --- The world's hooks -------------------------------------------------------------------------

namespace {

int32_t AnimationIndex(const AM_Hierarchy* h, const char* name) {
  // A missing hierarchy, missing table and unknown name all give -1.
  if (!h || !h->animations) return -1;
  const HashID key = ComputeNameHash(name);
  for (uint32_t i = 0; i < h->animationCount; ++i)
    if (h->animations[i].nameKey == key) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

namespace {

// The police bike and the scooter have bases of their own.
void ChooseBikeBase(const CEntity* entity, const CClumpModelInfo* info, const AM_Model* model,
                    int32_t* root) {
  const auto* vehicle = dynamic_cast<const CVehicleModelInfo*>(info);
  if (!entity->IsVehicle() || !vehicle || vehicle->vehicleClass != 1) return;
  const int32_t t = svc::Vehicles().VehicleType(entity);
  if (t == 3) *root = AnimationIndex(model->hierarchy, "PROPS\\COPBIKE_BASE");
  if (t == 8) *root = AnimationIndex(model->hierarchy, "PROPS\\SCOOTER_BASE");
}

}  // namespace

// Picks the animation index an entity starts from. Returns false only for a proxy prop, which is
// reset and needs no animation; -1 in `root` means no suitable animation was found.
bool ChooseEntityRoot(CEntity* entity, const CClumpModelInfo* info, const AM_Model* model,
                      int32_t* root) {
  *root = -1;
  if (entity->IsPed()) {
    const bool rat = info->nameKey == ComputeNameHash("Rat_Ped");
    *root = AnimationIndex(model->hierarchy, rat ? "RAT_PED\\BASE" : "C_PLAYER\\BASE");
    return true;
  }
  if (entity->IsPropAnim()) {
    // A proxy prop shows nothing of its own.
    const auto* prop = dynamic_cast<const CPAnimModelInfo*>(info);
    if (prop && prop->IsProxy()) {
      static_cast<CPropAnim*>(entity)->Reset();
      return false;
    }
    // Its idle stage's animation, once the stages were looked up (0xFF:
    // the description has none).
    const uint8_t idle = prop && prop->animBaseName[0] ? prop->GetDamageAnim(0) : 0xFF;
    if (idle != 0xFF) *root = idle;
    return true;
  }
  // The first directory entry of the model's animation group.
  *root = 0;
  int32_t local = -1;
  const AM_Hierarchy* h = info->GetAnimFileIndex() < 0
                              ? nullptr
                              : CStreaming::GetAnimGroupPackage(info->GetAnimFileIndex(), &local);
  // Stops at the first animation of the group; if the group can't be resolved, `root` stays 0.
  // ChooseBikeBase runs afterwards so that its answer wins.
  for (uint32_t i = 0; h && local >= 0 && h->animations && i < h->animationCount; ++i) {
    if (h->animations[i].groupIndex == static_cast<uint32_t>(local)) {
      *root = static_cast<int32_t>(i);
      break;
    }
  }
  ChooseBikeBase(entity, info, model, root);
  return true;
}
