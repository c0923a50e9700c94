// Editing posed joints, placing what hangs on an instance's sockets, the
// bounding sphere that follows the root, and the small geometry of the limb
// solver.
#include <cmath>

#include "anim/am_manager.h"
#include "app/core/frame_timer.h"
#include "app/core/frame_transform.h"
#include "app/core/general_maths.h"
#include "engine/core/ni_quaternion.h"
#include "render/objects/rw_objects.h"
#include "services/story_service.h"

// Edits joints that are already in world form and carries the result outward. Every edit marks the
// joints it touched in a 64-bit change mask; propagating consumes that mask, re-places what hangs
// on the marked joints and moves the bounding sphere. An attached skeleton may be animated and
// shifted in the process, which passes the change on to its own attachments. Socket and frame
// helpers supply the spaces this work is done in, and the limb solver's effector timers, targets
// and vector maths build on the same helpers.
ZQ::List<AM_RenObj*>& ManagerInstanceList();

namespace {

constexpr float kRadToDeg = 180.0f / 3.1415927f;

void SetAllMaskBits(AM_RenObj* r) { r->jointChangeMask[0] = r->jointChangeMask[1] = 0xFFFFFFFFu; }
bool MaskEmpty(const AM_RenObj* r) { return (r->jointChangeMask[0] | r->jointChangeMask[1]) == 0; }
bool MaskHas(const uint32_t mask[2], int32_t joint) {
  // The upper bits pick the word and the lower five the bit: joint 37 is bit 5 of word 1. Joints
  // from 64 up are not tracked and read as unchanged.
  return joint >= 0 && joint < 64 && (mask[joint >> 5] >> (joint & 31)) & 1u;
}

// Rotation inverted, translation -R^-1 t, scale 1.
NiTransform Inverse(const NiTransform& t) {
  NiTransform out;
  out.m_Rotate = t.m_Rotate.Transpose();
  out.m_Translate = -(out.m_Rotate * t.m_Translate);
  out.m_fScale = 1.0f;
  return out;
}

NiTransform ToNi(const RwTransform& t) {
  NiTransform out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.m_Rotate.m[i][j] = t.rotation[i][j];
  out.m_Translate = NiPoint3(t.translation.x, t.translation.y, t.translation.z);
  out.m_fScale = t.scale;
  return out;
}

void ToRw(const NiTransform& t, RwTransform& out) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.rotation[i][j] = t.m_Rotate.m[i][j];
  out.translation = CVector(t.m_Translate.x, t.m_Translate.y, t.m_Translate.z);
  out.scale = t.m_fScale;
}

// A frame takes precedence over the driven transform. The frame is not marked dirty here;
// UpdateAttachment does that once the final transform is in.
void SetDriven(AM_Attachment* a, const NiTransform& t) {
  if (a->frame)
    ToRw(t, a->frame->transform);
  else if (a->driven)
    *a->driven = t;
}

bool JointInRange(const AM_RenObj* r, int32_t joint) {
  return r && r->poseHierarchy && joint >= 0 &&
         static_cast<uint32_t>(joint) < r->poseHierarchy->jointCount;
}

float FrameStepSeconds() { return static_cast<float>(GetTimeStepInMs()) * 0.001f; }

void Propagate(AM_RenObj* r, float dt) {
  // An empty mask means nothing moved, so neither attachments nor sphere need work.
  if (MaskEmpty(r)) return;
  UpdateAttachments(r, dt, 1);
  UpdateBoundingSphere(r);
}

// Applies the same transform into each visited joint.
class ApplyJointVisitor : public AM_RenObjHierarchyVisiter {
 public:
  ApplyJointVisitor(AM_RenObj* r, const NiTransform& t, int mode) : r_(r), t_(t), mode_(mode) {}
  bool Visit(int32_t joint) override {
    ApplyTransform(r_->poseHierarchy->joints[joint], t_, mode_);
    SetJointTouched(r_, joint);
    return false;
  }

 private:
  AM_RenObj* r_;
  // Held by reference, so the transform must outlive the walk.
  const NiTransform& t_;
  int mode_;
};

}  // namespace

// Climbs from the frame to the root, putting each parent in front of what has been gathered. A
// frame whose world transform was supplied ends the climb, as its parents are already contained in
// it. A null frame gives the identity.
NiTransform FrameWorldTransform(const RwTransformFrame* frame) {
  NiTransform world;
  for (const RwTransformFrame* f = frame; f; f = f->parent) {
    if (f->worldSupplied) return NiTransform::Compose(ToNi(f->world), world);
    world = NiTransform::Compose(ToNi(f->transform), world);
  }
  return world;
}

// What must still be applied to the joints to bring them into the world. A pose on a parentless
// frame was built from an identity base, so the frame's own transform is missing from it; for
// parented or driven poses, and frames under a parent, nothing is added.
NiTransform PoseWorldBase(const AM_RenObj* r) {
  const AM_PoseHierarchy* p = r ? r->poseHierarchy : nullptr;
  if (!p || !p->frame || p->frame->parent || (p->flags & kPoseParented) ||
      (r->flags & kRenObjDriven))
    return NiTransform();
  return FrameWorldTransform(p->frame);
}

NiTransform SocketOffsetTransform(const AM_Socket* socket) {
  NiTransform local;
  if (!socket) return local;
  const AM_Quat& q = socket->GetOffsetRotation();
  const CVector& p = socket->GetOffsetPosition();
  // The offset goes through the same key conversion as animation data, so both follow one rotation
  // convention. The key wants w first.
  AM_InterpKey k;
  k.rotation[0] = q.w;
  k.rotation[1] = q.x;
  k.rotation[2] = q.y;
  k.rotation[3] = q.z;
  k.translation[0] = p.x;
  k.translation[1] = p.y;
  k.translation[2] = p.z;
  ApplyInterpKey(k, local);
  local.m_fScale = 1.0f;
  return local;
}

// Returning false keeps the walk going. The change mask is not touched here, so it has to be
// marked separately for attachments to follow.
bool AdjustJointVisitor::Visit(int32_t joint) {
  joints_[joint].m_Translate += NiPoint3(offset_->x, offset_->y, offset_->z);
  (void)instance_;
  return false;
}

bool IKAdjustMidBones::Visit(int32_t joint) {
  AM_PoseHierarchy* p = instance_->poseHierarchy;
  // Looks for the first direct child of the parent other than the excluded joint, gives it the
  // parent's transform and ends the walk by returning true.
  if (p->records[joint].parent != parent_ || joint == excluded_) return false;
  p->joints[joint] = p->joints[parent_];
  SetJointTouched(instance_, joint);
  return true;
}

bool WalkSubtree(AM_RenObj* r, int32_t joint, AM_RenObjHierarchyVisiter& visitor,
                 bool includeJoint) {
  if (!r || !r->poseHierarchy) return false;
  return WalkSubtree(
      *r->poseHierarchy, joint,
      [](int32_t j, void* v) { return static_cast<AM_RenObjHierarchyVisiter*>(v)->Visit(j); },
      &visitor, includeJoint);
}

void SetJointTouched(AM_RenObj* r, int32_t joint) {
  if (r && joint >= 0 && joint < 64) r->jointChangeMask[joint >> 5] |= 1u << (joint & 31);
}

// The transform is applied to the joint alone or to its whole subtree. Without `propagate` the
// change bits stay set, so several edits can be made before one FlushJointChanges. A negative dt
// stands for the current frame's step.
void SetJointTransform(AM_RenObj* r, int32_t joint, const NiTransform& transform,
                       bool withDescendants, bool propagate, float dt, int mode) {
  if (!JointInRange(r, joint)) return;
  ApplyJointVisitor apply(r, transform, mode);
  if (withDescendants)
    WalkSubtree(r, joint, apply, true);
  else
    apply.Visit(joint);
  if (!propagate) return;
  Propagate(r, dt < 0.0f ? FrameStepSeconds() : dt);
}

void TranslateAllJoints(AM_RenObj* r, float dx, float dy, float dz, bool propagate, float dt) {
  if (!r || !r->poseHierarchy) return;
  AM_PoseHierarchy& p = *r->poseHierarchy;
  // The joints are in world form, so each needs the offset itself; moving the root alone would
  // leave the others behind.
  for (uint32_t j = 0; j < p.jointCount; ++j) p.joints[j].m_Translate += NiPoint3(dx, dy, dz);
  SetAllMaskBits(r);
  if (propagate) Propagate(r, dt < 0.0f ? FrameStepSeconds() : dt);
}

// Puts one joint exactly at `w` and moves the entire skeleton rigidly with it, not just the joints
// below.
void SetJointWorldTransform(AM_RenObj* r, int32_t joint, const NiTransform& w, bool propagate,
                            float dt) {
  if (!JointInRange(r, joint)) return;
  AM_PoseHierarchy& p = *r->poseHierarchy;
  // The pose has to be in world form first, or the old joint transform would be a local one and
  // the difference meaningless.
  if (r->flags & kRenObjPoseStale) {
    UpdateWorldTransforms(p);
    r->flags &= ~kRenObjPoseStale;
  }
  const NiPoint3 tk = p.joints[joint].m_Translate;
  NiTransform k = p.joints[joint];
  k.m_Translate = NiPoint3();
  // The rotation that leads from the joint's old orientation to the new one. Translation is kept
  // out of it and handled per joint below.
  NiTransform c = NiTransform::Compose(w, Inverse(k));
  c.m_Rotate.Reorthogonalize();
  c.m_Translate = NiPoint3();
  p.joints[joint] = w;
  for (uint32_t j = 0; j < p.jointCount; ++j) {
    if (static_cast<int32_t>(j) == joint) continue;
    NiTransform& f = p.joints[j];
    const NiPoint3 d = f.m_Translate - tk;
    f.m_Translate = NiPoint3();
    f = NiTransform::Compose(c, f);
    f.m_Rotate.Reorthogonalize();
    // Each joint's offset from the old position is turned and set down at the new one. With the
    // joint moved from (1,0,0) to (5,0,0) under a quarter turn about z, a neighbour at (3,0,0) has
    // offset (2,0,0), turned to (0,2,0), and lands at (5,2,0).
    f.m_Translate = c.m_Rotate * d + w.m_Translate;
  }
  SetAllMaskBits(r);
  if (propagate) {
    if (dt < 0.0f) dt = 0.02f * CFrameTimer::m_timeStep;
    UpdateAttachments(r, dt, 1);
    UpdateBoundingSphere(r);
  }
}

void FlushJointChanges(AM_RenObj* r, float dt) { Propagate(r, dt); }

// Places one attachment on its holder's socket. Mode 0 uses the holder's frame instead of its
// joints and ignores the offset socket; other modes use the posed joint when there is a skeleton.
void UpdateAttachment(AM_RenObj* r, AM_Attachment* a, float dt, int mode) {
  if (!r || !a || (!a->frame && !a->driven)) return;
  // S: the holder's socket in the world.
  const bool posed = mode != 0 && r->poseHierarchy;
  NiTransform t;
  if (mode != 0 || r->poseHierarchy) t = SocketOffsetTransform(a->socket);
  NiTransform j;
  if (posed && a->socket && JointInRange(r, a->socket->jointIndex))
    j = NiTransform::Compose(PoseWorldBase(r), r->poseHierarchy->joints[a->socket->jointIndex]);
  else if (!posed && r->frame)
    j = FrameWorldTransform(r->frame);
  NiTransform s = NiTransform::Compose(j, t);
  AM_RenObj* attached = a->attached;
  bool animated = false;
  if (!a->offsetSocket || mode == 0) {
    SetDriven(a, s);
  } else {
    const NiTransform o = SocketOffsetTransform(a->offsetSocket);
    const int32_t oj = a->offsetSocket->jointIndex;
    if (!attached || !attached->poseHierarchy ||
        (oj == 0 && (attached->flags & kRenObjPoseStale))) {
      // With unit scales this is S x O^-1: the offset socket lands on S.
      const NiTransform so = NiTransform::Compose(s, o);
      NiTransform p = NiTransform::Compose(s, Inverse(so));
      p.m_Translate = NiPoint3();
      NiTransform moved = s;
      moved.m_Translate = s.m_Translate - so.m_Translate;
      NiTransform d = NiTransform::Compose(p, moved);
      d.m_Translate += s.m_Translate;
      SetDriven(a, d);
    } else {
      SetDriven(a, s);
      if (a->frame) RwTransformFrame::MarkDirty(a->frame);
      // AnimateTracks refuses a driven instance, so the flag is lifted for this call. The hold
      // makes PropagatePose stop after the world pass, before the callback sees a skeleton that is
      // not yet in place.
      attached->flags = (attached->flags & ~kRenObjDriven) | kRenObjPoseHeld;
      AM_Manager::Animate(attached, dt, mode != 0);
      attached->flags = (attached->flags & ~kRenObjPoseHeld) | kRenObjDriven;
      animated = true;
      AM_PoseHierarchy& ap = *attached->poseHierarchy;
      // Measured from where the offset joint is now, so a skeleton that was already shifted this
      // frame is only moved by what is left.
      NiTransform x =
          NiTransform::Compose(JointInRange(attached, oj) ? ap.joints[oj] : NiTransform(), o);
      const NiPoint3 c = x.m_Translate;
      x.m_Translate = c - s.m_Translate;
      NiTransform p = NiTransform::Compose(s, Inverse(x));
      p.m_Translate = NiPoint3();
      NiTransform d = NiTransform::Compose(x, p);
      d.m_Translate += s.m_Translate;
      SetDriven(a, d);
      // The attached skeleton moves rigidly so that its offset socket lies on S.
      for (uint32_t f = 0; f < ap.jointCount; ++f) {
        NiTransform& joint = ap.joints[f];
        // With equal rotations, the offset socket at x = 2 and S at 5, a joint at 3 becomes 1 and
        // then 6.
        joint.m_Translate -= c;
        joint = NiTransform::Compose(p, joint);
        joint.m_Translate += s.m_Translate;
      }
      SetAllMaskBits(attached);
    }
  }
  if (!a->frame) return;
  RwTransformFrame::MarkDirty(a->frame);
  // These steps were held back during Animate and run now that the joints are final.
  if (animated) {
    if (attached->poseCallback) attached->poseCallback(attached, attached->userData);
    UpdateAttachments(attached, dt, 1);
  }
}

void UpdateAttachments(AM_RenObj* r, float dt, int mode) {
  // The flag stops a chain of attachments or a callback from re-entering the same holder while it
  // is placing; their changes land in the mask and are picked up by the next pass.
  if (!r || (r->flags & kRenObjPlacing)) return;
  r->flags |= kRenObjPlacing;
  // A pose callback that keeps moving joints could refill the mask for
  // ever; 64 passes are far more than any chain of attachments needs.
  for (int pass = 0; pass < 64; ++pass) {
    // The mask is copied and cleared before the pass, so bits set during it belong to the next one
    // instead of being lost.
    const uint32_t mask[2] = {r->jointChangeMask[0], r->jointChangeMask[1]};
    r->jointChangeMask[0] = r->jointChangeMask[1] = 0;
    for (auto* n = r->attachments.First(); n; n = n->next) {
      AM_Attachment* a = n->item;
      // Only an attached skeleton on a socket can be skipped when its joint didn't change;
      // everything else is placed on each pass.
      if (!a->socket || !a->attached || !a->attached->poseHierarchy ||
          MaskHas(mask, a->socket->jointIndex))
        UpdateAttachment(r, a, dt, mode);
    }
    if (MaskEmpty(r)) break;
  }
  r->flags &= ~kRenObjPlacing;
}

void UpdateAttachmentOf(AM_RenObj* r, AM_RenObj* attached, float dt) {
  if (!r || !attached) return;
  for (auto* n = r->attachments.First(); n; n = n->next) {
    if (n->item->attached != attached) continue;
    UpdateAttachment(r, n->item, dt, 1);
    // UpdateAttachment may have animated it already, in which case the advanced flag prevents a
    // second step. The driven flag is lifted for the call, since AnimateTracks would otherwise
    // return at once.
    if (attached->poseHierarchy && !(attached->flags & kRenObjAdvanced)) {
      attached->flags &= ~kRenObjDriven;
      AM_Manager::Animate(attached, dt, true);
      attached->flags |= kRenObjDriven;
    }
    return;
  }
}

// Finds the mesh with the largest sphere, centres it on the followed joint and gives all meshes
// that same sphere, so they are culled together.
void UpdateBoundingSphere(AM_RenObj* r) {
  if (!r || !(r->flags & kRenObjSphereFollows) || !r->renderObject) return;
  RwMeshInstance* best = nullptr;
  float bestRadius = 0.0f;
  for (RwMeshInstance* a : r->renderObject->atomics) {
    if (a->sphereRadius > bestRadius) {
      bestRadius = a->sphereRadius;
      best = a;
    }
  }
  if (!best) return;
  const int32_t joint = svc::Story().CutsceneSpheresFollowJoint2() ? 2 : 1;
  if (JointInRange(r, joint)) {
    const NiPoint3& t = r->poseHierarchy->joints[joint].m_Translate;
    best->sphereCentre = CVector(t.x, t.y, t.z);
  }
  if (r->flags & kRenObjSphereEnlarge) {
    best->sphereRadius *= 1.5f;
    // Cleared after one use; otherwise the radius would grow on each call, from 2 to 3 to 4.5.
    r->flags &= ~kRenObjSphereEnlarge;
  }
  const CVector centre = best->sphereCentre;
  const float radius = best->sphereRadius;
  for (RwMeshInstance* a : r->renderObject->atomics) {
    a->sphereCentre = centre;
    a->sphereRadius = radius;
  }
}

void AM_Manager::SetBoundingSphere(AM_RenObj* r, const CVector& centre, float radius) {
  if (!r || !r->renderObject) return;
  for (RwMeshInstance* a : r->renderObject->atomics) {
    // Only skinned meshes are given the sphere; rigid ones keep their own.
    if (!a->skin) continue;
    a->sphereCentre = centre;
    a->sphereRadius = radius;
  }
}

void UpdateEffectorTimers(AM_RenObj* r, float dt) {
  if (!r) return;
  for (auto* n = r->effectors.First(); n; n = n->next) {
    AM_IKEffector& e = *n->item;
    if (!(e.flags & kEffectorActive)) continue;
    e.flags |= kEffectorUpdated;
    // A timer at rest stays put. A positive one counts down to zero and leaves the effector
    // active; a negative one counts up and switches it off. From -0.1 with steps of 0.04 it passes
    // -0.06 and -0.02 and ends on the third step.
    if (std::fabs(e.fadeTimer) < 0.001f) continue;
    if (e.fadeTimer > 0.0f) {
      e.fadeTimer -= dt;
      if (e.fadeTimer < 0.0f) e.fadeTimer = e.fadeDuration = 0.0f;
    } else {
      e.fadeTimer += dt;
      if (e.fadeTimer > 0.0f) {
        e.fadeTimer = e.fadeDuration = 0.0f;
        e.flags &= ~kEffectorActive;
      }
    }
  }
}

namespace {
struct HierarchySearch {
  AM_PoseHierarchy* found = nullptr;
};
AM_PoseHierarchy* HierarchyOnFrame(const RwTransformFrame* frame) {
  // Frames carry no skeleton of their own: a registered instance's pose
  // hierarchy names the frame it hangs on.
  for (auto* n = ManagerInstanceList().First(); n; n = n->next)
    if (n->item->poseHierarchy && n->item->poseHierarchy->frame == frame)
      return n->item->poseHierarchy;
  return nullptr;
}
void ScanChildren(const RwTransformFrame* frame, HierarchySearch& search) {
  for (const RwTransformFrame* child : frame->children) {
    if (AM_PoseHierarchy* p = HierarchyOnFrame(child)) {
      search.found = p;
      return;
    }
    ScanChildren(child, search);
  }
}
}  // namespace

// Searches the frames below the object's own, which is itself not tested. Returns null when no
// registered instance has its pose on any of them.
AM_PoseHierarchy* FindHierarchyBelow(const RwBaseObject* object) {
  if (!object || !object->frame) return nullptr;
  HierarchySearch search;
  ScanChildren(object->frame, search);
  return search.found;
}

// --- Limb geometry ------------------------------------------------------------------------------

float AngleFromSides(float a, float b, float c) {
  // The law of cosines, for the angle between a and b opposite c: sides 3, 4 and 5 give acos(0), a
  // right angle. Neither a nor b may be zero.
  return SafeAcos((a * a + b * b - c * c) / (2.0f * a * b));
}

CVector ClampedDirection(const CVector& from, const CVector& to, float maxFactor, float minFactor,
                         float scale) {
  CVector d = to - from;
  float length = d.Magnitude();
  d.NormaliseQuick();
  // With scale 2 and factors 0.9 and 0.1 the length stays between 0.2 and 1.8, so a target at
  // distance 3 is pulled in to 1.8 along the same line.
  if (length > maxFactor * scale) length = maxFactor * scale;
  if (length < minFactor * scale) length = minFactor * scale;
  return d * length;
}

CVector RotateAboutAxis(const CVector& point, const CVector& axis, float angle) {
  NiTransform t;
  // `angle` is in radians, while RotateTransformAboutAxis takes degrees.
  RotateTransformAboutAxis(t, axis, angle * kRadToDeg, kTransformReplace);
  const NiPoint3 r = t.m_Rotate * NiPoint3(point.x, point.y, point.z);
  return CVector(r.x, r.y, r.z);
}

void RotateFromTo(NiTransform& transform, const CVector& from, const CVector& to, int mode) {
  const float d = DotProduct(from, to);
  // Both directions must have unit length for the dot product to be a cosine. When they coincide
  // the cross product gives no axis, so the transform is left alone.
  if (d >= 1.0f) return;
  RotateTransformAboutAxis(transform, CrossProduct(from, to), SafeAcos(d) * kRadToDeg, mode);
}

bool VectorsWithin(const CVector& a, const CVector& b, float tolerance) {
  return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance &&
         std::fabs(a.z - b.z) < tolerance;
}

bool EffectorHasOrientation(const AM_IKEffector& e) {
  // Only x, y and z are tested, so an identity rotation counts as none, whatever w holds. With
  // both sockets present an orientation always counts as given.
  return e.targetRotation.x != 0.0f || e.targetRotation.y != 0.0f || e.targetRotation.z != 0.0f ||
         (e.ownSocket && e.targetSocket);
}

AM_Quat NormaliseQuaternion(const AM_Quat& q) {
  const float length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  // A zero quaternion has no direction and is returned unchanged instead of being divided by zero.
  if (length == 0.0f) return q;
  return AM_Quat{q.w / length, q.x / length, q.y / length, q.z / length};
}

bool QuaternionDiffers(const AM_Quat& a, const AM_Quat& b) {
  // An exact comparison: a quaternion and its negative count as different although they describe
  // the same rotation.
  return a.w != b.w || a.x != b.x || a.y != b.y || a.z != b.z;
}

void UpdateEffectorTarget(AM_IKEffector& e, AM_RenObj* r, float dt) {
  if (!e.targetSocket) return;
  NiTransform t;
  if (AM_RenObj* target = e.targetInstance) {
    // The target's pose must be current before its socket is read. If this instance holds it, only
    // that attachment is updated; otherwise its holder, or the target itself, is animated, and the
    // advanced flag keeps that to one step per frame.
    if (target != r) {
      if (target->holder == r)
        UpdateAttachmentOf(r, target, dt);
      else
        AM_Manager::Animate(target->holder ? target->holder : target, dt, true);
    }
    AM_Manager::GetSocketTransform(target, -1, &t, e.targetSocket);
  } else {
    t = SocketOffsetTransform(e.targetSocket);
  }
  // The limb is solved in this instance's own pose space.
  const NiTransform toPose = Inverse(PoseWorldBase(r));
  // A target without an instance is given by the socket's offset alone and is taken as already
  // being in pose space.
  if (e.targetInstance) t = NiTransform::Compose(toPose, t);
  e.targetPosition = CVector(t.m_Translate.x, t.m_Translate.y, t.m_Translate.z);
  if (!e.ownSocket) return;
  NiTransform o;
  AM_Manager::GetSocketTransform(r, -1, &o, e.ownSocket);
  o = NiTransform::Compose(toPose, o);
  // The rotation that turns the effector's own socket onto the target's orientation, measured in
  // pose space.
  const NiTransform relative = NiTransform::Compose(t, Inverse(o));
  NiQuaternion q;
  q.FromRotation(relative.m_Rotate);
  e.targetRotation = AM_Quat{q.m_fW, q.m_fX, q.m_fY, q.m_fZ};
}
