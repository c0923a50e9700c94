// Driver weights fading in and out, and the groups that mix their proposals
// onto a joint or an IK effector.
#include "anim/am_blend_driver.h"

#include <cmath>

#include "anim/am_manager.h"
#include "app/core/frame_timer.h"
#include "app/core/frame_transform.h"
#include "app/core/general_maths.h"
#include "render/objects/rw_objects.h"
#include "world/entities/physical.h"

namespace {

TypeIdSlot g_basicDriverType;

// Below this a blend is instant.
constexpr float kShortestBlend = 1.0f / 60.0f;

NiQuaternion Renormalised(NiQuaternion q) {
  q.Normalize();
  return q;
}

NiQuaternion QuaternionOf(const NiMatrix3& m) {
  NiQuaternion q;
  q.FromRotation(m);
  return q;
}

bool JointValid(const AM_RenObj* r, int32_t joint) {
  return r && r->poseHierarchy && joint >= 0 &&
         static_cast<uint32_t>(joint) < r->poseHierarchy->jointCount;
}

// A time step of 1 counts as 0.02 seconds.
float FrameSeconds() { return 0.02f * CFrameTimer::m_timeStep; }

}  // namespace

NiTransform TransformFromQuaternion(const NiQuaternion& rotation, const CVector& position) {
  AM_InterpKey k;
  k.rotation[0] = rotation.m_fW;
  k.rotation[1] = rotation.m_fX;
  k.rotation[2] = rotation.m_fY;
  k.rotation[3] = rotation.m_fZ;
  k.translation[0] = position.x;
  k.translation[1] = position.y;
  k.translation[2] = position.z;
  NiTransform t;
  ApplyInterpKey(k, t);
  t.m_fScale = 1.0f;
  return t;
}

// A new object starts at a count of 0, so releasing one that was never referenced destroys it too.
void SimpleRefCounted::Release() {
  if (--refCount_ <= 0) Destroy();
}

// --- Driver weights -----------------------------------------------------------------------------

TypeId BlendDriverBasic::GetTypeId() { return g_basicDriverType.Get(); }

// Turns the present weight into a timer for the new state, so that reversing a fade causes no
// jump. With weight 0.5, target 1 and a blend-out time of 0.1, fading out starts at (1 - 0.5) *
// 0.1 = 0.05, and Update then gives 1 - 0.05 / 0.1 = 0.5 again.
void BlendDriverBasic::SetState(int state) {
  state_ = state;
  // A zero target weight has no fraction to continue from: start the blend
  // afresh rather than divide by it.
  const float fraction = targetWeight_ != 0.0f ? weight_ / targetWeight_ : 0.0f;
  if (state == kBlendingIn)
    timer_ = fraction * blendInTime_;
  else if (state == kBlendingOut)
    timer_ = (1.0f - fraction) * blendOutTime_;
  else
    timer_ = 0.0f;
}

// Does nothing while already on or blending in, so it can be called each frame without restarting
// the timer.
int BlendDriverBasic::BlendIn() {
  if (state_ != kBlendOn && state_ != kBlendingIn) SetState(kBlendingIn);
  return state_;
}

int BlendDriverBasic::BlendOut() {
  if (state_ != kBlendOff && state_ != kBlendingOut) SetState(kBlendingOut);
  return state_;
}

void BlendDriverBasic::Update(float dt) {
  switch (state_) {
    case kBlendingIn:
      // The weight comes from the timer before it advances.
      weight_ =
          blendInTime_ >= kShortestBlend ? targetWeight_ * timer_ / blendInTime_ : targetWeight_;
      // With a blend-in time of 0.1 and steps of 0.04 the weights run 0, 0.4, 0.8. The third step
      // carries the timer past the end and sets the state to on, and the fourth gives the full
      // weight.
      timer_ += dt;
      if (timer_ >= blendInTime_) {
        state_ = kBlendOn;
        timer_ = blendInTime_;
      }
      break;
    case kBlendingOut:
      // A very short fade goes straight to off, which also keeps a zero time out of the division.
      if (blendOutTime_ >= kShortestBlend) {
        weight_ = targetWeight_ * (1.0f - timer_ / blendOutTime_);
      } else {
        weight_ = 0.0f;
        state_ = kBlendOff;
      }
      timer_ += dt;
      if (timer_ >= blendOutTime_) {
        // The weight may still be above zero here. The owning group drops an off driver in the
        // same update, before it mixes, so that last weight is not used.
        state_ = kBlendOff;
        timer_ = blendOutTime_;
      }
      break;
    case kBlendOn:
      weight_ = targetWeight_;
      break;
    default:
      weight_ = 0.0f;
      break;
  }
}

// --- Groups -------------------------------------------------------------------------------------

BlendDriverGroup::~BlendDriverGroup() { RemoveAll(); }

// All slots are searched for the driver before a free one is taken, so a driver in slot 5 is not
// put into an empty slot 2 as well, and the group holds one reference to it. A null driver or a
// full group gives kSlots and takes no reference.
int BlendDriverGroup::AddDriver(IBlendDriver* driver) {
  if (!driver) return kSlots;
  for (int i = 0; i < kSlots; ++i)
    if (drivers_[i] == driver) return i;
  for (IBlendDriver*& slot : drivers_) {
    if (slot) continue;
    slot = driver;
    ++held_;
    driver->AddDriverRef();
    driver->SetOwnerGroup(this);
    driver->OnAdded();
    return driver->BlendIn();
  }
  return kSlots;
}

// The slot, the count and the owner are cleared first because ReleaseDriverRef may destroy the
// driver. Nothing may touch d after it.
void BlendDriverGroup::Drop(int slot) {
  IBlendDriver* d = drivers_[slot];
  drivers_[slot] = nullptr;
  --held_;
  d->SetOwnerGroup(nullptr);
  d->ReleaseDriverRef();
}

void BlendDriverGroup::RemoveDriver(IBlendDriver* driver) {
  for (int i = 0; i < kSlots; ++i)
    if (driver && drivers_[i] == driver) Drop(i);
}

void BlendDriverGroup::RemoveAll() {
  for (int i = 0; i < kSlots; ++i)
    if (drivers_[i]) Drop(i);
}

// Opens a new round: Update may run once more, the apply count starts again and each driver has to
// report ready anew. Enable must be called afterwards or Process does nothing. hasDrivers_ and
// position_ are kept, as the next Update makes the previous position from them.
void BlendDriverGroup::Reset() {
  updated_ = false;
  enabled_ = false;
  applyCount_ = 0;
  if (held_ == 0) return;
  for (IBlendDriver* d : drivers_)
    if (d) d->SetReady(false);
}

void BlendDriverGroup::Update(float dt) {
  if (updated_) return;
  updated_ = true;
  // hasDrivers_ still tells of the last update here, so this must come before it is worked out
  // again. Without drivers then, position_ is no usable starting point and the previous one is
  // marked as none.
  if (hasDrivers_) {
    previousPosition_ = position_;
    previousTimeMs_ = CFrameTimer::m_gameTimeMs;
  } else {
    previousPosition_ = CVector(kInvalidPosition, kInvalidPosition, kInvalidPosition);
    previousTimeMs_ = 0;
  }
  // Most groups hold none: no slot to update or drop.
  if (held_ == 0) {
    hasDrivers_ = false;
    return;
  }
  for (IBlendDriver* d : drivers_)
    if (d) d->Update(dt);
  hasDrivers_ = false;
  for (int i = 0; i < kSlots; ++i) {
    if (drivers_[i] && drivers_[i]->GetState() == kBlendOff) Drop(i);
    hasDrivers_ = hasDrivers_ || drivers_[i];
  }
}

// Can be called again in the same round: Update then returns at once, and a group held back by an
// unready driver gets another chance to mix. At most two mixes are applied per Reset.
void BlendDriverGroup::Process() {
  if (!enabled_) return;
  Update(FrameSeconds());
  if (!hasDrivers_) {
    // An empty group still calls Apply, which lets an IK group switch its effector off.
    Apply(false);
    return;
  }
  for (IBlendDriver* d : drivers_)
    if (d && !d->IsReady()) return;
  if (applyCount_ >= 2) return;
  ++applyCount_;
  Mix();
  Apply(true);
}

// Starts from the animated transform and lays each kind over it, from the highest number to the
// lowest. Within a kind the drivers are averaged by weight, and the result covers what lies
// beneath by the kind's largest weight. Weights 0.5 and 0.25 give shares of 2/3 and 1/3, and
// together they cover half.
void BlendDriverGroup::Mix() {
  int lowest = 0, highest = 0;
  bool any = false;
  for (IBlendDriver* d : drivers_) {
    if (!d) continue;
    const int k = d->GetKind();
    lowest = any ? std::min(lowest, k) : k;
    highest = any ? std::max(highest, k) : k;
    any = true;
  }
  NiTransform base;
  GetBaseMatrix(base);
  rotation_ = QuaternionOf(base.m_Rotate);
  position_ = CVector(base.m_Translate.x, base.m_Translate.y, base.m_Translate.z);
  if (!any) return;
  // Lower kinds go last, so they win over higher ones at equal weight.
  for (int kind = highest; kind >= lowest; --kind) {
    float total = 0.0f, largest = 0.0f;
    for (IBlendDriver* d : drivers_) {
      if (!d || d->GetKind() != kind) continue;
      total += d->GetWeight();
      largest = std::max(largest, d->GetWeight());
    }
    // Skips a kind without influence, whose total of zero would otherwise be a divisor.
    if (largest <= 0.0f) continue;
    NiQuaternion kindRotation;
    CVector kindPosition;
    float share = 0.0f;
    bool first = true;
    for (IBlendDriver* d : drivers_) {
      if (!d || d->GetKind() != kind) continue;
      const float w = d->GetWeight();
      const float normalised = w / total;
      kindPosition += normalised * d->GetPosition();
      if (w <= 0.0f) continue;
      share += normalised;
      if (first) {
        kindRotation = d->GetRotation();
        first = false;
      } else {
        // The fraction is this driver's part of the shares so far, which makes a running average.
        // Three equal weights give the first rotation, then slerps of 1/2 and 1/3.
        kindRotation =
            Renormalised(NiQuaternion::Slerp(normalised / share, kindRotation, d->GetRotation()));
      }
    }
    // A kind with a weight of 1 fully replaces the base and the higher kinds.
    rotation_ = Renormalised(NiQuaternion::Slerp(largest, rotation_, kindRotation));
    position_ = position_ * (1.0f - largest) + kindPosition * largest;
  }
}

// --- Joint groups -------------------------------------------------------------------------------

void JointBlendDriverGroup::GetBaseMatrix(NiTransform& out) const {
  out = JointValid(model_, joint_) ? model_->poseHierarchy->joints[joint_] : NiTransform();
}

void JointBlendDriverGroup::Apply(bool apply) {
  if (!apply || !JointValid(model_, joint_)) return;
  if (ped_) {
    // The root joint is brought to the ped's current frame before the driven joint is set in world
    // space, so both refer to the same place.
    ped_->UpdateRwFrame();
    if (const RwTransformFrame* f = ped_->GetRwFrame())
      model_->poseHierarchy->joints[0] = FrameWorldTransform(f);
  }
  SetJointWorldTransform(
      model_, joint_, TransformFromQuaternion(CombinedRotation(), CombinedPosition()), true, -1.0f);
  FlushJointChanges(model_, FrameSeconds());
  // Has to follow the flush, since it reads the root joint back from the pose.
  if (follow_) FollowRoot();
}

void JointBlendDriverGroup::FollowRoot() {
  if (!ped_ || !JointValid(model_, 0)) return;
  NiTransform root = model_->poseHierarchy->joints[0];
  // Upright: keep the heading of the forward axis, drop any tilt.
  const CVector forward(root.m_Rotate.m[0][1], root.m_Rotate.m[1][1], root.m_Rotate.m[2][1]);
  const CVector position(root.m_Translate.x, root.m_Translate.y, root.m_Translate.z);
  if (model_->frame) {
    NiTransform upright;
    RotateTransformAboutAxis(upright, CVector(0.0f, 0.0f, 1.0f),
                             HeadingOfForward(forward) * (180.0f / kPi), kTransformReplace);
    // HeadingOfForward's result is converted from radians to degrees for the rotation above, while
    // SetHeading below takes it unconverted.
    upright.m_Translate = root.m_Translate;
    RwTransform& t = model_->frame->transform;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) t.rotation[i][j] = upright.m_Rotate.m[i][j];
    t.translation = position;
    t.scale = 1.0f;
  }
  ped_->SetHeading(HeadingOfForward(forward));
  ped_->SetPosition(position);
  ped_->turnSpeed = CVector();
  const CVector& previous = PreviousPosition();
  const float elapsed = static_cast<float>(CFrameTimer::m_gameTimeMs - PreviousTimeMs());
  // Both tests are needed: subtracting the mark for none would give an enormous speed, and a clock
  // that has not moved would divide by zero.
  if (previous.x != kInvalidPosition && elapsed > 0.00001f)
    ped_->moveSpeed = (CombinedPosition() - previous) * (1.0f / elapsed);
  else
    ped_->moveSpeed = CVector();
}

// --- IK groups ----------------------------------------------------------------------------------

void IKBlendDriverGroup::GetBaseMatrix(NiTransform& out) const {
  out = NiTransform();
  if (!effector_ || !effector_->chain) return;
  // The chain's end is the joint right after its middle one.
  const int32_t end = effector_->chain->middleJoint + 1;
  if (JointValid(model_, end)) out = model_->poseHierarchy->joints[end];
}

void IKBlendDriverGroup::Apply(bool apply) {
  if (!effector_) return;
  // The effector's own fade is cleared, as the mixed result already carries the drivers' fades.
  effector_->fadeTimer = effector_->fadeDuration = 0.0f;
  if (!apply) {
    effector_->flags &= ~kEffectorActive;
    return;
  }
  effector_->flags |= kEffectorActive;
  effector_->targetPosition = CombinedPosition();
  // The socket and instance targets are cleared, leaving the mixed position as the target.
  effector_->targetSocket = nullptr;
  effector_->targetInstance = nullptr;
  const NiQuaternion& q = CombinedRotation();
  effector_->targetRotation = AM_Quat{q.m_fW, q.m_fX, q.m_fY, q.m_fZ};
  if (!model_) return;
  model_->SolveIK(effector_, 0.0f);
  // Runs after the solve so that things hanging on the instance follow the changed pose.
  UpdateAttachments(model_, 0.0f, 1);
}
