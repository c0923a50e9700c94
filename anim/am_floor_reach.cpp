/*
 * Tilts a ped's root to the ground and places a hand towards another ped or on a carrier, each
 * through a blend driver. ProcessPedMotionDrivers picks the drivers from the ped's state, hands
 * them to the controller and runs it. A reach driver is marked unready at the start of a reaching
 * or carried step and turns ready at the end of its Update, which holds its group's mix back until
 * the hand is placed. Between two peds one driver may wait for the other, which then runs it;
 * g_inPartnerUpdate keeps that from going round in circles.
 */
#include "anim/am_floor_reach.h"

#include <cmath>

#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "anim/am_motion_controller.h"
#include "anim/am_ped_motion.h"
#include "app/core/general_maths.h"
#include "world/entities/physical.h"

namespace {

// Shoulder lines outside this cone about the ped's side let go.
constexpr float kReachCone = -0.3f;
// Used both for taking hold and for letting go.
constexpr float kReachBlend = 0.4f;

NiPoint3 P3(const CVector& v) { return NiPoint3(v.x, v.y, v.z); }
CVector V3(const NiPoint3& p) { return CVector(p.x, p.y, p.z); }

// An entity's axes: its matrix, or its heading with up straight.
void Axes(const CEntity* e, CVector& right, CVector& forward, CVector& up) {
  e->GetRight(right);
  e->GetForward(forward);
  up = e->matrix ? e->matrix->matrix.up : CVector(0.0f, 0.0f, 1.0f);
}

// Expects three unit axes square to each other, in the order right, forward, up for a body.
NiQuaternion FrameQuaternion(const CVector& a0, const CVector& a1, const CVector& a2) {
  NiQuaternion q;
  q.FromRotation(NiMatrix3(P3(a0), P3(a1), P3(a2)));
  return q;
}

// Gives the zero vector for a missing pose or a joint out of range.
CVector JointPosition(const AM_RenObj* r, int32_t j) {
  if (!r || !r->poseHierarchy || j < 0 || static_cast<uint32_t>(j) >= r->poseHierarchy->jointCount)
    return CVector();
  return V3(r->poseHierarchy->joints[j].m_Translate);
}

// Upper arm plus forearm of the effector's chain in its instance's pose.
float ArmLength(const AM_IKEffector* e, const AM_RenObj* r) {
  if (!e || !e->chain) return 0.0f;
  // Only the upper and middle joints are named by the chain; the hand is the joint after the
  // middle one.
  const int32_t u = e->chain->upperJoint, m = e->chain->middleJoint;
  return (JointPosition(r, u) - JointPosition(r, m)).Magnitude() +
         (JointPosition(r, m) - JointPosition(r, m + 1)).Magnitude();
}

CVector Shoulder(const AM_IKEffector* e, const AM_RenObj* r) {
  return e && e->chain ? JointPosition(r, e->chain->upperJoint) : CVector();
}

// The driver whose update runs its partner's in turn must not come back
// to itself through a pair that names each other.
bool g_inPartnerUpdate = false;

}  // namespace

// Tells how far the ped leans to the floor, at most 0.9 of the weight. Steeper ground counts for
// less unless the ped faces along the slope or moves fast. Since 0.8 * 1.25 = 1, the two formulas
// meet at the limit. Standing still across a slope with n.z = 0.6 gives 0.75 * 0.9 = 0.675 at full
// weight.
float FloorBlendFactor(const CVector& n, const CVector& forward, const CVector& moveSpeed,
                       float weight) {
  if (n.z >= 0.8f) return 0.9f * weight;
  const float s = moveSpeed.x * moveSpeed.x + moveSpeed.y * moveSpeed.y;
  const float f = Clamp(std::fabs(DotProduct(forward, n)) + (n.z * 1.25f + s * 5.0f), 0.0f, 1.0f);
  return f * 0.9f * weight;
}

// --- Floor --------------------------------------------------------------------------------------

FloorMotionDriver::FloorMotionDriver(AM_PedMotion* ped) : ped_(ped) { SetBlendOutTime(0.25f); }

void FloorMotionDriver::Initialise() {
  SetState(kBlendOn);
  SetTargetWeight(1.0f);
  SetKind(0);
  // Without this the weight would stay 0 until the first Update.
  SetWeightNow(1.0f);
}

// The position is the entity's own, so this driver proposes a change of rotation only.
CVector FloorMotionDriver::GetPosition() const {
  return ped_ && ped_->entity ? ped_->entity->GetPosition() : CVector();
}

void FloorMotionDriver::GetMatrix(NiTransform& out) const {
  out = TransformFromQuaternion(rotation_, GetPosition());
}

void FloorMotionDriver::Update(float dt) {
  // Runs first because the weight read below comes from it.
  BlendDriverBasic::Update(dt);
  if (!ped_) return;
  // A ped without its entity yet stands upright, facing +y.
  const CEntity* e = ped_->entity;
  CVector right(1.0f, 0.0f, 0.0f), forward(0.0f, 1.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
  if (e) Axes(e, right, forward, up);
  const NiQuaternion pedRotation = FrameQuaternion(right, forward, up);
  const float weight = GetWeight();
  if (weight == 0.0f) {
    // Keeps following the ped while without influence, so later smoothing starts from its real
    // rotation.
    rotation_ = pedRotation;
    return;
  }
  CVector n = ped_->groundNormal;
  if (ped_->carrier && ped_->groundEntity && ped_->groundEntity == ped_->carrierEntity)
    n = CVector(0.0f, 0.0f, 1.0f);
  const bool contact = ped_->locomotionContact || ped_->locomotionContactBefore;
  if (contact && ped_->groundEntity) {
    // Averages the ground normal with those of the foot probes that hit, each weighted by its own
    // upward part. A level surface counts 1 and one with z = 0.2 only 0.2, so steep faces hardly
    // tip the ped.
    CVector sum = n * std::fabs(n.z);
    float total = std::fabs(n.z);
    for (const AM_FootProbe& p : ped_->probes) {
      if (!p.hit) continue;
      sum += p.normal * std::fabs(p.normal.z);
      total += std::fabs(p.normal.z);
    }
    // Nothing but near-vertical surfaces: straight up is used rather than dividing by almost zero.
    if (total < 0.0001f) {
      n = CVector(0.0f, 0.0f, 1.0f);
    } else {
      n = sum * (1.0f / total);
      n.Normalise();
    }
  }
  const bool smooth = contact && !ped_->floorSnap;
  if (smooth) {
    // rotation_ still holds the last update's result here. Averaging with its up axis takes the
    // normal half of the way each time, which softens sudden changes. Without contact or with
    // floorSnap set, the new normal is taken whole.
    const NiTransform last = TransformFromQuaternion(rotation_, GetPosition());
    n = (n + V3(last.m_Rotate.GetColumn(2))) * 0.5f;
    n.Normalise();
  }
  // The tilted frame: up along the normal, the other axes squared to it.
  CVector r = CrossProduct(forward, n);
  r.Normalise();
  // Needs no normalising, as n and r are already unit length and square to each other.
  CVector f = CrossProduct(n, r);
  const NiQuaternion floor = FrameQuaternion(r, f, n);
  if (smooth) {
    const CVector move = ped_->entity ? ped_->entity->moveSpeed : CVector();
    const float t = FloorBlendFactor(n, forward, move, weight);
    rotation_ = NiQuaternion::Slerp(t, pedRotation, floor);
  } else {
    rotation_ = floor;
  }
}

// --- Reach --------------------------------------------------------------------------------------

ReachDriver::ReachDriver(AM_PedMotion* ped, int effector) : ped_(ped), effector_(effector & 1) {}

void ReachDriver::Initialise() {
  SetKind(0);
  position_ = CVector();
  rotation_ = NiQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
}

void ReachDriver::GetMatrix(NiTransform& out) const {
  out = TransformFromQuaternion(rotation_, position_);
}

// Works out the hand's position and rotation, then fades the driver in or out. Reaching for
// another ped comes before holding on to a carrier. The early returns skip SetReady, so a driver
// marked unready stays so and its group applies nothing until Update gets to the end.
void ReachDriver::Update(float dt) {
  if (!ped_) return;
  // A driver already fading out or off stays that way; Update does not bring it back by itself.
  bool release = !IsActive();
  AM_PedMotion* p = ped_;
  if (p->reaching) {
    AM_PedMotion* other = p->partner ? p->partner : p->reachObject;
    if (!other) return;
    AM_IKEffector* otherEffector;
    bool side;
    if (p->partner) {
      side = p->side;
      otherEffector = other->effectors[side ? 1 : 0];
      ReachDriver* theirs = other->reach[side ? 1 : 0];
      // The partner places its hand first.
      if (theirs && theirs->IsActive() && !theirs->IsReady()) return;
    } else {
      side = !p->side;
      otherEffector = other->effectors[p->side ? 0 : 1];
    }
    AM_IKEffector* own = p->effectors[effector_];
    const float lOwn = ArmLength(own, p->instance);
    const float lOther = ArmLength(otherEffector, other->instance);
    const CVector ownShoulder = Shoulder(own, p->instance);
    const CVector otherShoulder = Shoulder(otherEffector, other->instance);
    CVector d = otherShoulder - ownShoulder;
    CVector right(1.0f, 0.0f, 0.0f), forward, up;
    if (p->entity) Axes(p->entity, right, forward, up);
    const CVector s = side ? right : right * -1.0f;
    CVector otherRight(1.0f, 0.0f, 0.0f);
    if (other->entity) Axes(other->entity, otherRight, forward, up);
    CVector back = d * -1.0f;
    // The line between the shoulders is tested from both ends, since either ped may have turned
    // away. One failure is enough to let go.
    const bool clampedBack = back.ClampToCone(side ? otherRight * -1.0f : otherRight, kReachCone);
    const bool clamped = d.ClampToCone(s, kReachCone);
    if (clampedBack || clamped) release = true;
    const float dist = d.Magnitude();
    d.Normalise();
    // Level and at right angles to d. It serves as the axis that bends the arm and as the
    // direction of the small sideways offset.
    const CVector a(-d.y, d.x, 0.0f);
    const float o = p->side ? 0.02f : -0.02f;
    CVector dir = d;
    CVector hand = otherShoulder;
    if (dist < lOwn + lOther + 0.3f) {
      // The shoulders and the hands' meeting point form a triangle, and the law of cosines gives
      // the angle at the own shoulder. Arms of 0.6 make both sides 0.75; at a distance of 0.9 the
      // cosine is 0.81 / 1.35 = 0.6, about 53 degrees. The two added 0.15 make up the 0.3 in the
      // test above, so at the limit the arms lie straight.
      const float sa = lOwn + 0.15f, sb = lOther + 0.15f;
      const float theta =
          dist > 0.0f ? SafeAcos((dist * dist + sa * sa - sb * sb) / (2.0f * dist * sa)) : 0.0f;
      NiQuaternion q(std::cos(theta / 2), a.x * std::sin(theta / 2), a.y * std::sin(theta / 2),
                     a.z * std::sin(theta / 2));
      // The axis is shorter than 1 when d slopes, so the quaternion is not of unit length yet.
      q.Normalize();
      dir = V3(TransformFromQuaternion(q, CVector()).m_Rotate * P3(d));
      hand = ownShoulder + dir * lOwn + a * o;
    } else {
      // Out of reach: the target stays at the other shoulder while the hand fades out.
      release = true;
    }
    const CVector second = p->side ? a * -1.0f : a;
    // The third axis equals dir crossed with the second in both cases, which keeps the frame
    // right-handed when the side flips the second.
    const CVector third = p->side ? CrossProduct(a, dir) : CrossProduct(dir, a);
    position_ = hand;
    rotation_ = FrameQuaternion(dir, second, third);
  } else if (p->carrier && p->carrierEntity) {
    CVector r, f, u;
    Axes(p->carrierEntity, r, f, u);
    const CVector& off = p->carrierOffset;
    // The offset is given in the carrier's axes, so the hand moves and turns with it.
    position_ = p->carrierEntity->GetPosition() + r * off.x + f * off.y + u * off.z;
    CVector flat(f.x, f.y, 0.0f);
    flat.Normalise();
    const CVector a = CrossProduct(flat, CVector(0.0f, 0.0f, -1.0f));
    rotation_ = FrameQuaternion(flat * -1.0f, a, CrossProduct(a, flat) * -1.0f);
  }
  if (release) {
    // Set before BlendOut, which uses this time to turn the present weight into a timer.
    SetBlendOutTime(kReachBlend);
    BlendOut();
  } else {
    SetBlendInTime(kReachBlend);
    BlendIn();
  }
  // Comes after the choice above so that the weight follows the new state in this same step.
  BlendDriverBasic::Update(dt);
  SetReady(true);
  if (p->reachObject && !g_inPartnerUpdate) {
    // The other ped uses the opposite index: effector 0 here pairs with its reach driver 1.
    ReachDriver* partner = p->reachObject->reach[effector_ == 0 ? 1 : 0];
    if (partner) {
      g_inPartnerUpdate = true;
      partner->Update(dt);
      // The partner's group may have stopped at its unready driver, so it gets another chance to
      // mix now.
      if (BlendDriverGroup* g = partner->OwnerGroup()) g->Process();
      g_inPartnerUpdate = false;
    }
  }
}

// --- The pose step ------------------------------------------------------------------------------

void ProcessPedMotionDrivers(AM_PedMotion* p) {
  if (!p || !p->controller) return;
  MotionController* c = p->controller;
  if (FloorMotionDriver* f = p->floorDriver) {
    f->SetReady(true);
    if (p->floor) {
      c->AddDriver(f, MotionController::kTargetRoot);
      // Adding to a group starts a fade-in for a driver that was off, so the on state is set
      // afterwards and the tilt counts in full at once.
      f->SetState(kBlendOn);
    } else if (p->floorSnap) {
      // Ends without a fade, unlike the plain loss of the floor below.
      f->SetState(kBlendOff);
    } else {
      f->BlendOut();
    }
  }
  ReachDriver* first = p->reach[0];
  ReachDriver* second = p->reach[1];
  if (p->reaching) {
    // Marked unready so that no group mixes a hand position from an earlier step.
    if (first) first->SetReady(false);
    if (second) second->SetReady(false);
    // A follower uses the hand on its own side flag and other peds the opposite one; true picks
    // the second hand.
    const bool side = p->allyFollower ? p->side : !p->side;
    ReachDriver* on = side ? second : first;
    ReachDriver* off = side ? first : second;
    if (on)
      c->AddDriver(on,
                   side ? MotionController::kTargetSecondHand : MotionController::kTargetFirstHand);
    if (off) off->BlendOut();
  } else if (p->carrier) {
    if (first) first->SetReady(false);
    if (second) second->SetReady(false);
    ReachDriver* d = p->goofyFoot ? first : second;
    if (d) {
      c->RemoveDriver(d);
      c->AddDriver(d, p->goofyFoot ? MotionController::kTargetFirstHand
                                   : MotionController::kTargetSecondHand);
    }
  } else {
    // Repeating this each step is harmless, as BlendOut ignores a driver that is already fading
    // out or off.
    if (first) first->BlendOut();
    if (second) second->BlendOut();
  }
  // Comes last, when the drivers and their ready marks for this step are settled.
  c->Process(0.0f);
}
