// Two-bone limbs pulled onto a target after sampling and before
// propagation: effector records and the solver.
#include <cmath>

#include "anim/am_blend_driver.h"
#include "anim/am_manager.h"
#include "app/core/frame_transform.h"
#include "app/core/general_maths.h"
#include "engine/core/ni_quaternion.h"

// Effectors not in use. CreateIKEffector takes nodes from this list and DestroyIKEffector moves
// them back, so neither allocates.
ZQ::List<AM_IKEffector*>& ManagerFreeEffectors();

namespace {

constexpr float kRadToDeg = 180.0f / kPi;
// The most a parent joint turns in one pass to extend the reach.
constexpr float kMaxParentTurn = kPi / 9.0f;

CVector PositionOf(const NiTransform& t) {
  return CVector(t.m_Translate.x, t.m_Translate.y, t.m_Translate.z);
}

NiPoint3 PointOf(const CVector& v) { return NiPoint3(v.x, v.y, v.z); }

CVector Unit(CVector v) {
  v.NormaliseQuick();
  return v;
}

NiTransform Inverse(const NiTransform& t) {
  NiTransform out;
  InvertAffineTransform(t, out);
  return out;
}

NiQuaternion ToQuaternion(const AM_Quat& q) { return NiQuaternion(q.w, q.x, q.y, q.z); }

// The test for negatives also catches a joint without a parent, whose index would wrap to a large
// unsigned value.
bool InRange(const AM_PoseHierarchy& p, int32_t joint) {
  return joint >= 0 && static_cast<uint32_t>(joint) < p.jointCount;
}

// Turns the upper joint's parent (and everything below it) towards the
// target, at most 20 degrees; false when the turn is too small to make.
bool TurnParent(AM_RenObj* r, int32_t upper, const CVector& target, float reach) {
  AM_PoseHierarchy& p = *r->poseHierarchy;
  const int32_t parent = p.records[upper].parent;
  if (!InRange(p, parent)) return false;
  const CVector pP = PositionOf(p.joints[parent]);
  const CVector pA = PositionOf(p.joints[upper]);
  const float l0 = (pP - pA).Magnitude();
  const float d = (target - pP).Magnitude();
  float angle = kMaxParentTurn;
  // If the target can be brought within reach, turn only as far as needed. With l0 = 1, reach = 1,
  // d = 1.5 and the upper joint 1.2 from the target, the angle at the parent is 52.9 degrees and
  // must become 41.4, a turn of 11.5. Otherwise the full limit applies.
  if ((l0 + reach) - d > 0.001f) {
    const float current = std::max(0.0f, AngleFromSides(l0, d, (pA - target).Magnitude()));
    const float reached = AngleFromSides(l0, d, reach);
    if (current > 0.0f && reached > 0.0f) {
      angle = std::min(std::fabs(current - reached), kMaxParentTurn);
      if (angle < 0.00001f) return false;
    }
  }
  const CVector from = Unit(pA - pP);
  CVector to = Unit(target - pP);
  to.ClampToCone(from, std::cos(angle));
  NiTransform turned = p.joints[parent];
  // The translation is zeroed for the rotation and then restored, so the parent turns in place
  // instead of swinging about the world origin.
  turned.m_Translate = NiPoint3();
  RotateFromTo(turned, from, Unit(to), kTransformWorldFrame);
  turned.m_Translate = p.joints[parent].m_Translate;
  // The world-space step from the old parent transform to the new one, which can be applied alike
  // to the joints below it.
  const NiTransform change = NiTransform::Compose(turned, Inverse(p.joints[parent]));
  SetJointTransform(r, parent, change, true, false, -1.0f, kTransformWorldFrame);
  return true;
}

}  // namespace

int32_t AM_Manager::FreeEffectorCount() { return ManagerFreeEffectors().Count(); }

// Takes the first free effector, resets it and ties it to one of the hierarchy's chains. Returns
// 16 when the pool is empty, 11 without a model, 18 without a hierarchy and 22 for bad arguments;
// on failure out is not written.
int AM_Manager::CreateIKEffector(AM_RenObj* r, int32_t chainIndex, AM_IKEffector** out) {
  if (!r || !out) return 22;
  if (!r->model) return 11;
  const AM_Hierarchy* h = r->model->hierarchy;
  if (!h) return 18;
  if (chainIndex < 0 || static_cast<uint32_t>(chainIndex) >= h->chainCount || !h->chains) return 22;
  ZQ::List<AM_IKEffector*>& free = ManagerFreeEffectors();
  auto* node = free.First();
  if (!node) return 16;
  AM_IKEffector* e = node->item;
  *e = AM_IKEffector{};
  e->chain = &h->chains[chainIndex];
  const int32_t end = e->chain->middleJoint + 1;
  const AM_Model* m = r->model;
  for (uint32_t i = 0; i < m->socketOffsetCount && m->socketOffsets; ++i) {
    if (m->socketOffsets[i].jointIndex != end) continue;
    e->ownSocket = &m->socketOffsets[i];
    break;
  }
  // An object's list must be tied to the pool once before nodes can move into it.
  if (r->effectors.Source() == nullptr) r->effectors.Borrow(free);
  ZQ::List<AM_IKEffector*>::MoveNode(r->effectors, nullptr, free, node);
  e->listNode = r->effectors.Last();
  *out = e;
  return 0;
}

// Returns 29 if the effector is not in this object's list, so one belonging to another object is
// never moved.
int AM_Manager::DestroyIKEffector(AM_RenObj* r, AM_IKEffector* e) {
  if (!r || !e) return 22;
  if (!r->model) return 11;
  if (!r->model->hierarchy) return 18;
  if (r->effectors.Count() == 0) return 29;
  auto* node = r->effectors.Find(e);
  if (!node) return 29;
  // The record keeps its contents until it is created again.
  ZQ::List<AM_IKEffector*>::MoveNode(ManagerFreeEffectors(), nullptr, r->effectors, node);
  return 0;
}

// Solves in world space: finds a goal the limb can reach, turns the upper joint towards it, bends
// the middle joint by the law of cosines, then brings the end joint and its subtree along. Returns
// without touching the pose if the end is already within 0.001 of the goal.
void AM_RenObj::SolveIK(AM_IKEffector* e, float dt) {
  if (!e || !e->chain || !poseHierarchy) return;
  AM_PoseHierarchy& p = *poseHierarchy;
  const int32_t a = e->chain->upperJoint;
  const int32_t b = e->chain->middleJoint;
  const int32_t c = b + 1;
  if (!InRange(p, a) || !InRange(p, b) || !InRange(p, c)) return;
  NiTransform* J = p.joints;

  UpdateEffectorTarget(*e, this, dt);
  const bool oriented = EffectorHasOrientation(*e);
  CVector pA = PositionOf(J[a]), pB = PositionOf(J[b]), pC = PositionOf(J[c]);
  const float l1 = (pA - pB).Magnitude();
  const float l2 = (pB - pC).Magnitude();
  const float reach = l1 + l2;
  const CVector target = e->targetPosition;
  const float maxReach = e->chain->maxReach, minReach = e->chain->minReach;
  CVector goal = pA + ClampedDirection(pA, target, maxReach, minReach, reach);
  if (VectorsWithin(pC, goal, 0.001f)) return;

  // Only a target beyond the limb's full length turns the parent. That moves the whole limb, so
  // the positions and the goal are computed again; the bone lengths still hold.
  if ((e->flags & kEffectorMayTurnParent) && (pA - target).Magnitude() > reach &&
      TurnParent(this, a, target, reach)) {
    pA = PositionOf(J[a]);
    pB = PositionOf(J[b]);
    pC = PositionOf(J[c]);
    goal = pA + ClampedDirection(pA, target, maxReach, minReach, reach);
  }

  // A fade moves the end joint part of the way; a duration of 0 has no
  // fraction to give, so the effect is full.
  float k = 0.0f;
  if (e->fadeDuration > 0.0f) {
    if (e->fadeTimer > 0.0f)
      k = 1.0f - e->fadeTimer / e->fadeDuration;
    else if (e->fadeTimer < 0.0f)
      k = -e->fadeTimer / e->fadeDuration;
  }
  NiQuaternion targetRotation = ToQuaternion(e->targetRotation);
  // Blends from the sampled pose. With a duration of 0.4, a timer of 0.1 gives k = 0.75 and one of
  // -0.1 gives 0.25. A timer of 0 leaves k at 0, which skips the blend and uses the whole goal.
  if (std::fabs(k) >= 0.001f) {
    goal = pC + k * (goal - pC);
    if (oriented) {
      NiQuaternion current;
      current.FromRotation(J[c].m_Rotate);
      targetRotation = NiQuaternion::Slerp(k, current, targetRotation);
    }
  }

  const CVector D = goal - pA;
  const float dT = D.Magnitude();
  const CVector u = D * (1.0f / dT);
  if (DotProduct(Unit(pC - pA), Unit(goal - pA)) > 1.0f) return;

  // The limb bends about the middle joint's local z axis, the third column of its rotation, so the
  // sampled pose decides which way it folds.
  const CVector hinge =
      Unit(CVector(J[b].m_Rotate.m[0][2], J[b].m_Rotate.m[1][2], J[b].m_Rotate.m[2][2]));
  float alpha = 0.0f, beta = kPi;
  // At full stretch the defaults leave the limb straight. Otherwise, with l1 = l2 = 1 and dT = 1,
  // both angles are 60 degrees: the upper bone swings 60 off the line to the goal and the middle
  // joint bends back by 120.
  if (std::fabs(reach - dT) > 0.001f) {
    alpha = std::max(0.0f, AngleFromSides(dT, l1, l2));
    beta = std::max(0.0f, AngleFromSides(l1, l2, dT));
  }

  const NiPoint3 origin = PointOf(pA);
  const NiTransform oldA = J[a];
  // Work relative to the upper joint, so the rotations leave it in place; the origin is added back
  // at the end.
  NiTransform relA = J[a];
  relA.m_Translate -= origin;
  const NiPoint3 relB = J[b].m_Translate - origin;
  NiTransform turn;
  RotateFromTo(turn, Unit(pB - pA), u, kTransformReplace);
  const NiPoint3 h = turn.m_Rotate * PointOf(hinge);
  const CVector axis(h.x, h.y, h.z);
  RotateTransformAboutAxis(turn, axis, alpha * kRadToDeg, kTransformWorldFrame);
  NiTransform newA = NiTransform::Compose(turn, relA);
  // The middle joint starts from the upper joint's new rotation, not from its own sampled one, and
  // then takes the bend.
  NiTransform newB = newA;
  RotateTransformAboutAxis(newB, axis, -(180.0f - beta * kRadToDeg), kTransformWorldFrame);
  // Takes the middle joint's offset into the old upper frame and out through the new one, which
  // keeps the upper bone's length.
  newB.m_Translate = newA.m_Rotate * (oldA.m_Rotate.TransposeTimesPoint(relB));
  newA.m_Translate += origin;
  newB.m_Translate += origin;
  newA.m_fScale = oldA.m_fScale;
  newB.m_fScale = J[b].m_fScale;
  J[a] = newA;
  J[b] = newB;

  // Writing J[a] and J[b] does not move the joints below them, so J[c] still holds its old
  // transform here, and the change is measured from that.
  if (oriented) {
    const NiTransform change =
        NiTransform::Compose(TransformFromQuaternion(targetRotation, goal), Inverse(J[c]));
    SetJointTransform(this, c, change, true, false, -1.0f, kTransformWorldFrame);
  } else {
    // Without a target orientation the end joint and its subtree are only shifted and keep their
    // sampled rotations.
    const CVector offset = goal - pC;
    AdjustJointVisitor move(this, &offset, J);
    WalkSubtree(this, c, move, true);
  }
  // Runs after the three main joints are in their final places, since it walks the limb from the
  // upper joint down.
  IKAdjustMidBones mid(this, a, b);
  WalkSubtree(this, a, mid, true);
  SetJointTouched(this, a);
  SetJointTouched(this, b);
  SetJointTouched(this, c);
}
