/*
 * Routes procedural drivers by target number into five groups and steps those groups in a fixed
 * order, so that a driver on joint 1 takes precedence over the root groups. SetOwner binds the
 * groups to an instance and ped, and Process does nothing until an instance is set. The joint
 * constraint is a driver that takes its transform from joint 1 of its own animated control
 * instance. Its pose callback marks it ready and has its owning group process at once.
 */
#include "anim/am_motion_controller.h"

#include <cmath>

#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "anim/am_ped_motion.h"
#include "render/objects/rw_objects.h"

namespace {

TypeIdSlot g_constraintType;

}  // namespace

bool GroupHoldsDriver(const BlendDriverGroup& group) { return group.HoldsDriver(); }

// --- The controller -----------------------------------------------------------------------------

MotionController::MotionController()
    : groupA(nullptr, nullptr, 0),
      groupB(nullptr, nullptr, 0),
      groupC(nullptr, nullptr, 1),
      groupD(nullptr, nullptr),
      groupE(nullptr, nullptr) {
  groupB.SetFollow(true);
  groupC.SetFollow(true);
}

MotionController::~MotionController() {
  groupA.RemoveAll();
  groupB.RemoveAll();
  groupC.RemoveAll();
  groupD.RemoveAll();
  groupE.RemoveAll();
}

void MotionController::SetOwner(AM_RenObj* r, AM_PedMotion* p) {
  CPhysical* entity = p ? p->entity : nullptr;
  JointBlendDriverGroup* joints[3] = {&groupA, &groupB, &groupC};
  for (int i = 0; i < 3; ++i) {
    joints[i]->SetModel(r);
    joints[i]->SetPed(entity);
    joints[i]->SetJoint(i == 2 ? 1 : 0);
    joints[i]->SetFollow(i != 0);
  }
  if (r && p) {
    groupD.SetModel(r);
    groupD.SetEffector(p->effectors[0]);
    groupE.SetModel(r);
    groupE.SetEffector(p->effectors[1]);
  }
  instance = r;
  ped = p;
}

BlendDriverGroup& MotionController::GroupFor(int target) {
  switch (target) {
    case kTargetRoot:
      return groupA;
    case kTargetFollowRoot:
      return groupB;
    case kTargetFirstHand:
      return groupD;
    case kTargetSecondHand:
      return groupE;
    default:
      // Numbers without a case of their own land on joint 1's group, so AddDriver does not reject
      // an unknown target.
      return groupC;
  }
}

int MotionController::AddDriver(IBlendDriver* driver, int target) {
  return GroupFor(target).AddDriver(driver);
}

void MotionController::RemoveDriver(IBlendDriver* driver) {
  groupB.RemoveDriver(driver);
  groupC.RemoveDriver(driver);
  groupD.RemoveDriver(driver);
  groupE.RemoveDriver(driver);
}

void MotionController::RemoveAll() {
  groupB.RemoveAll();
  groupC.RemoveAll();
  groupD.RemoveAll();
  groupE.RemoveAll();
}

void MotionController::Reset() {
  groupA.Reset();
  groupB.Reset();
  groupC.Reset();
  groupD.Reset();
  groupE.Reset();
  // Read after the resets, so the flag reflects what the groups hold now; drivers in group A or on
  // the hands do not count.
  if (ped) ped->motionDriven = GroupHoldsDriver(groupB) || GroupHoldsDriver(groupC);
}

void MotionController::Process(float) {
  if (!instance) return;
  groupC.Enable();
  // Joint 1's group goes first, because whether it holds a driver after its step decides if the
  // root groups run at all.
  groupC.Process();
  if (GroupHoldsDriver(groupC)) {
    // Joint 1 overrides the root groups for this frame.
    groupB.RemoveAll();
  } else {
    groupB.Enable();
    groupB.Process();
    groupA.Enable();
    groupA.Process();
  }
  groupD.Enable();
  groupD.Process();
  groupE.Enable();
  groupE.Process();
}

// --- The joint constraint -----------------------------------------------------------------------

TypeId JointConstraint::GetTypeId() { return g_constraintType.Get(); }

JointConstraint::JointConstraint() { Initialise(); }

JointConstraint::~JointConstraint() {
  // ReferenceTarget hands out the address of this member, so attachments driving it come off
  // before the memory goes, even when no control instance was made.
  AM_Manager::DetachTransform(&reference_);
  if (!control_) return;
  if (control_->holder) AM_Manager::DetachInstance(control_->holder, control_);
  AM_Manager::ReleaseRenObj(control_, false);
  delete control_;
  control_ = nullptr;
}

void JointConstraint::Initialise() {
  AM_Model* model = nullptr;
  // Does nothing once control_ is set. If the model is not found or the instance cannot be
  // created, control_ stays null, the getters return defaults and the weight is 0.
  if (control_ || AM_Manager::FindModel(kControlModel, &model, 0) != 0) return;
  auto* r = new AM_RenObj();
  r->poseCallback = &JointConstraint::OnPose;
  r->userData = this;
  if (AM_Manager::CreateRenObj(r, -1, model, false, false) != 0) {
    delete r;
    return;
  }
  control_ = r;
  rootFrame_ = r->frame ? FrameWorldTransform(r->frame) : NiTransform();
  reference_ = NiTransform();
}

const NiTransform* JointConstraint::Joint(int32_t j) const {
  if (!control_ || !control_->poseHierarchy) return nullptr;
  const AM_PoseHierarchy& p = *control_->poseHierarchy;
  return j >= 0 && static_cast<uint32_t>(j) < p.jointCount ? &p.joints[j] : nullptr;
}

void JointConstraint::Update(float dt) {
  if (control_ && control_->model) AM_Manager::Animate(control_, dt, true);
  BlendDriverBasic::Update(dt);
}

void JointConstraint::GetMatrix(NiTransform& out) const {
  const NiTransform* j = Joint(1);
  out = j ? *j : NiTransform();
  out.m_fScale = 1.0f;
}

NiQuaternion JointConstraint::GetRotation() const {
  const NiTransform* j = Joint(1);
  NiQuaternion q(1.0f, 0.0f, 0.0f, 0.0f);
  if (j) {
    q.FromRotation(j->m_Rotate);
    q.Normalize();
  }
  return q;
}

CVector JointConstraint::GetPosition() const {
  const NiTransform* j = Joint(1);
  return j ? CVector(j->m_Translate.x, j->m_Translate.y, j->m_Translate.z) : CVector();
}

float JointConstraint::GetWeight() const {
  return control_ && control_->poseHierarchy ? BlendDriverBasic::GetWeight() : 0.0f;
}

void JointConstraint::SetReady(bool ready) {
  // The pose is edited in place, so it is scaled only on the change from not ready to ready;
  // IsReady must be asked before the base call. With joint 0 at z 0.1, joint 1 at 1.1 and a ratio
  // of 0.9, joint 1 moves to 1.0.
  if (ready && !IsReady() && scaleHeight && control_ && control_->poseHierarchy &&
      control_->poseHierarchy->jointCount > 1) {
    NiTransform* j = control_->poseHierarchy->joints;
    j[1].m_Translate.z =
        j[0].m_Translate.z + (j[1].m_Translate.z - j[0].m_Translate.z) * heightRatio_;
  }
  BlendDriverBasic::SetReady(ready);
}

// Divides the root joint's distance from the pose origin by the reference length stored for the
// group of channel 0's layer 0 animation: 0.9 against 1.2 gives 0.75. Missing data leaves the
// ratio as it was, 1 at first.
void JointConstraint::OnAdded() {
  BlendDriverGroup* g = OwnerGroup();
  if (!g || !scaleHeight) return;
  AM_RenObj* r = g->Model();
  AM_AnimTrack* t = r ? r->channels[0] : nullptr;
  const AM_Animation* a = t ? t->layers[0].animation : nullptr;
  const AM_Hierarchy* h = a ? a->hierarchy : nullptr;
  if (!h || a->groupIndex >= h->groupCount || !r->poseHierarchy) return;
  const float recorded = h->groups[a->groupIndex].referenceLength;
  const int32_t root = RootJointIndex(a);
  // The unsigned cast also makes a negative root index fail the range test.
  if (recorded == 0.0f || static_cast<uint32_t>(root) >= r->poseHierarchy->jointCount) return;
  const NiPoint3& p = r->poseHierarchy->joints[root].m_Translate;
  heightRatio_ = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) / recorded;
}

void JointConstraint::OnPose(AM_RenObj*, void* user) {
  auto* c = static_cast<JointConstraint*>(user);
  // Ready comes first, so the group processes a pose that is already scaled and marked.
  c->SetReady(true);
  if (BlendDriverGroup* g = c->OwnerGroup()) g->Process();
}
