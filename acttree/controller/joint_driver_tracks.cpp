/*
 * Ties a ped to a target through a joint constraint whose own control model plays the track's
 * animation. StartDriver runs in a fixed order: choose and flag the target, make the constraint,
 * start the animation, then connect the constraint to the constrained ped's motion controller and
 * give it a reference matrix. End undoes the flag, ends the animation and lets the constraint go
 * last. The parametric track sets the animation's time from an input value instead of letting it
 * run, and the dialog track holds it back until a line is active.
 */
#include "acttree/controller/joint_driver_tracks.h"

#include <cstddef>

#include "acttree/nodes/action_context.h"
#include "acttree/controller/ped_hooks.h"
#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "anim/am_motion_controller.h"
#include "app/core/matrix.h"
#include "app/core/name_hash.h"
#include "engine/core/ni_transform.h"
#include "world/entities/prop_anim.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "world/entities/entity.h"

namespace {
using Img = AnimationTrackImage;
using JImg = JointDriverTrackImage;

// Values of the target parameter. ChooseTarget treats kTargetNone as a valid choice without an
// entity; the others fail the start when their entity is missing.
constexpr int32_t kTargetSelf = 0;
constexpr int32_t kTargetPartner = 1;
constexpr int32_t kTargetVehicle = 2;
constexpr int32_t kTargetPropAnim = 3;
constexpr int32_t kTargetNone = 4;
// A constrained joint the ped's skeleton lacks: the constraint drives joint 1.
constexpr int32_t kDefaultDrivenJoint = 1;

// This and PartnerOf pass null through, so the choosers can chain them without checks of their
// own.
CEntity* PedEntity(CPed* p) { return p ? svc::Peds().PedEntity(p) : nullptr; }

CPed* PartnerOf(CPed* p) { return p ? svc::Peds().GrapplePartner(p) : nullptr; }

CEntity* OwnEntity(const ActionContext* c) {
  if (!c) return nullptr;
  return c->Ped ? PedEntity(c->Ped) : c->Object;
}

// The joint of that name key in the model's skeleton, with its socket index
// (the model's own sockets come first).
const AM_Socket* FindJoint(const AM_RenObj* model, HashID key, int32_t* socketIndex) {
  const AM_Model* m = model ? model->model : nullptr;
  const AM_Hierarchy* h = m ? m->hierarchy : nullptr;
  // Key 0 means no name, as KeyOf returns for a null or empty string, and never matches a joint.
  if (!h || !h->jointSockets || key == 0) return nullptr;
  for (uint32_t i = 0; i < h->jointCount; ++i) {
    if (h->jointSockets[i].nameKey != key) continue;
    // With 4 sockets of the model's own, the joint at index 2 is socket 6.
    if (socketIndex) *socketIndex = static_cast<int32_t>(m->socketOffsetCount + i);
    return &h->jointSockets[i];
  }
  return nullptr;
}

bool HasHierarchy(const AM_RenObj* model) {
  return model && model->model && model->model->hierarchy;
}

HashID KeyOf(const char* name) { return name && *name ? ComputeNameHash(name) : 0; }

NiTransform ToTransform(const CMatrix& m) {
  NiTransform t;
  m.CopyToFrameTransform(t);
  t.m_fScale = 1.0f;
  return t;
}
}  // namespace

// --- JointDriverTrack -------------------------------------------------------------------

JointDriverTrack::JointDriverTrack(uint32_t size) : AnimationTrack(size) {
  SetP<int32_t>(offsetof(JImg, constrained), 1);
}

// A track dropped without its End still lets its constraint go.
JointDriverTrack::~JointDriverTrack() { DropConstraint(); }

// The animation belongs on the constraint's control model, not on the ped's. Without a constraint
// there is no model, which is why StartDriver makes the constraint before the animation starts.
AM_RenObj* JointDriverTrack::ResolveModel() {
  return m_constraint ? m_constraint->ControlInstance() : nullptr;
}

// The found flag tells a target that is not wanted (null, true) from one that is missing (null,
// false). An unknown parameter value counts as missing.
CEntity* JointDriverTrack::ChooseTarget(bool* found) const {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  CEntity* e = nullptr;
  switch (P<int32_t>(offsetof(JImg, target))) {
    case kTargetSelf:
      e = OwnEntity(m_context);
      break;
    case kTargetPartner:
      e = PedEntity(PartnerOf(ped));
      break;
    case kTargetVehicle:
      e = ped ? svc::Peds().RiddenVehicle(ped) : nullptr;
      break;
    case kTargetPropAnim:
      e = ped ? svc::Peds().PropAnimInUse(ped) : nullptr;
      break;
    case kTargetNone:
      *found = true;
      return nullptr;
    default:
      break;
  }
  *found = e != nullptr;
  return e;
}

// A null result makes MakeConstraint do nothing, and StartDriver then returns false.
CPed* JointDriverTrack::ChooseConstrained() const {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  switch (P<int32_t>(offsetof(JImg, constrained))) {
    case 0:
      return ped;
    case 1:
      return PartnerOf(ped);
    default:
      return nullptr;
  }
}

void JointDriverTrack::DropConstraint() {
  if (!m_constraint) return;
  // The state is set while this track's reference still holds the constraint. Clearing the pointer
  // afterwards makes a repeated call harmless, as when the destructor follows End.
  m_constraint->SetState(kBlendingOut);
  m_constraint->Release();
  m_constraint = nullptr;
}

void JointDriverTrack::MakeConstraint(CPed* constrained) {
  if (!constrained) return;
  auto* c = new JointConstraint;
  if (!c) return;  // the pool is full
  c->AddRef();
  m_constraint = c;
  if (!HasHierarchy(c->ControlInstance())) {
    c->Release();
    m_constraint = nullptr;
    return;
  }
  // Unset blend times take the animation's own.
  const AM_Hierarchy* h = c->ControlInstance()->model->hierarchy;
  const AM_Animation* a = h->FindAnimation(P<uint32_t>(offsetof(Img, animKey)), nullptr, nullptr);
  // A negative time is unset, while 0 counts as set. With blendIn -1 and a default fade of 0.2 the
  // blend in takes 0.2; if the animation is not found either, the constraint keeps the time it
  // has.
  const float in = P<float>(offsetof(Img, blendIn)), out = P<float>(offsetof(Img, blendOut));
  if (in >= 0.0f)
    c->SetBlendInTime(in);
  else if (a)
    c->SetBlendInTime(a->defaultFadeTime);
  if (out >= 0.0f)
    c->SetBlendOutTime(out);
  else if (a)
    c->SetBlendOutTime(a->defaultFadeTime);
  c->scaleHeight = P<uint8_t>(offsetof(JImg, scaleHeight)) != 0;
}

void JointDriverTrack::Connect(CPed* constrained, CEntity* target) {
  // The caller guarantees a constraint here. One whose control model lacks a ROOT joint is
  // released without blending out, since it has not been added as a driver yet.
  if (!FindJoint(m_constraint->ControlInstance(), ComputeNameHash("ROOT"), nullptr)) {
    m_constraint->Release();
    m_constraint = nullptr;
    return;
  }
  CEntity* body = PedEntity(constrained);
  const AM_Socket* joint = FindJoint(body ? body->animModel : nullptr,
                                     KeyOf(TextField(offsetof(JImg, constrainedJoint))), nullptr);
  if (MotionController* group = svc::Peds().PedMotionController(constrained))
    group->AddDriver(m_constraint, joint ? joint->jointIndex : kDefaultDrivenJoint);
  svc::Peds().SetJointDriversActive(constrained);
  SetP<uint8_t>(offsetof(JImg, attached), 1);
  CMatrix anchor;
  // The ped's own anchor is the first reference, and it stays in force when there is no target or
  // the target's joint or socket is not found.
  if (svc::Peds().PedWorldAnchor(constrained, anchor))
    m_constraint->SetReferenceMatrix(ToTransform(anchor));
  if (!target) return;
  const HashID targetJoint = KeyOf(TextField(offsetof(JImg, targetJoint)));
  if (HasHierarchy(target->animModel)) {
    int32_t socket = -1;
    AM_Attachment* attachment = nullptr;
    // A target with a skeleton has the constraint's reference target attached to the joint's
    // socket, rather than a matrix copied once as below.
    if (FindJoint(target->animModel, targetJoint, &socket))
      AM_Manager::AttachModel(target->animModel, socket, nullptr, &attachment, nullptr, nullptr,
                              m_constraint->ReferenceTarget());
    return;
  }
  CMatrix at;
  // Without a skeleton the socket's place is read once, and both the ped's anchor and the
  // reference are set to it.
  if (!target->GetSocketPosition(targetJoint, at, true)) return;
  svc::Peds().SetPedWorldAnchor(constrained, at);
  m_constraint->SetReferenceMatrix(ToTransform(at));
}

bool JointDriverTrack::StartDriver(ActionContext* context) {
  m_context = context;
  SetP<uint8_t>(offsetof(Img, playing), 0);
  SetP<int32_t>(offsetof(Img, animIndex), -1);
  SetP<uint8_t>(offsetof(JImg, attached), 0);
  m_model = nullptr;
  DropConstraint();
  bool found = false;
  CEntity* target = ChooseTarget(&found);
  if (!found) return false;
  m_target.Set(target);
  if (int32_t* word = EntityAnimFlagOf(target)) {
    // The old flag is kept as 0 or 1 before being forced to 1, and m_flagged remembers whose it
    // was so that End restores the same entity.
    SetP<uint8_t>(offsetof(JImg, savedFlag), *word != 0 ? 1 : 0);
    *word = 1;
    m_flagged.Set(target);
  }
  CPed* constrained = ChooseConstrained();
  SetP<int32_t>(offsetof(Img, channel), 0);
  MakeConstraint(constrained);
  const bool playing = AnimationTrack::Start(context);
  // Connect runs even if the animation did not start, and it may release the constraint itself, so
  // the pointer is tested again before the result is formed.
  if (m_constraint) Connect(constrained, target);
  // A constraint let go again took its control model with it.
  if (!m_constraint) m_model = nullptr;
  return playing && m_constraint;
}

bool JointDriverTrack::Start(ActionContext* context) { return StartDriver(context); }

bool JointDriverTrack::End() {
  if (CEntity* e = m_flagged.Get())
    if (int32_t* word = EntityAnimFlagOf(e)) *word = P<uint8_t>(offsetof(JImg, savedFlag));
  m_flagged.Set(nullptr);
  m_target.Set(nullptr);
  // The animation ends before the constraint is dropped, because the control model it plays on
  // goes with the constraint.
  const bool ended = AnimationTrack::End();
  DropConstraint();
  return ended;
}

// --- JointDriverParametricTrack ---------------------------------------------------------

JointDriverParametricTrack::JointDriverParametricTrack()
    : JointDriverTrack(sizeof(JointDriverParametricTrackImage)) {
  SetP<float>(offsetof(JointDriverParametricTrackImage, inputHigh), 1.0f);
}

bool JointDriverParametricTrack::Update(float) {
  using PImg = JointDriverParametricTrackImage;
  m_model = ResolveModel();
  AM_AnimTrack* t = m_model ? m_model->GetAnimTrack(P<int32_t>(offsetof(Img, channel))) : nullptr;
  if (!t) return false;
  const float value = m_context && m_context->Parametric ? *m_context->Parametric : 0.0f;
  const float end = P<float>(offsetof(Img, endTime));
  const float duration = ChannelDuration(m_model);
  // A negative end time means the whole animation. With inputs 0 to 1, a start time of 0.5 and a
  // duration of 2.5, a value of 0.25 gives 0.5 + 0.25 * 2 = 1.0. Without a parametric input the
  // value is 0.
  const float time = LinearMapClamped(
      value, P<float>(offsetof(PImg, inputLow)), P<float>(offsetof(PImg, inputHigh)),
      P<float>(offsetof(Img, startTime)), end < 0.0f ? duration : end);
  AM_Manager::SetAnimTime(m_model, t, 0, time);
  // Paused so that the time moves only with the input.
  AM_Manager::PauseAnim(m_model, t, 0);
  return true;
}

// --- DialogJointDriverTrack -------------------------------------------------------------

DialogJointDriverTrack::DialogJointDriverTrack()
    : JointDriverTrack(sizeof(DialogJointDriverTrackImage)) {
  SetP<uint8_t>(offsetof(DialogJointDriverTrackImage, preparePaused), 1);
}

bool DialogJointDriverTrack::Start(ActionContext* context) {
  using DImg = DialogJointDriverTrackImage;
  m_context = context;
  SetP<uint8_t>(offsetof(DImg, started), 0);
  // Preparing connects the ped at once but holds the animation still until the line begins.
  // Otherwise nothing is set up before Update sees the line.
  if (P<uint8_t>(offsetof(DImg, preparePaused)) && StartDriver(context))
    if (AM_AnimTrack* t = m_model->GetAnimTrack(0)) AM_Manager::PauseAnim(m_model, t, -1);
  return true;
}

bool DialogJointDriverTrack::Update(float dt) {
  using DImg = DialogJointDriverTrackImage;
  if (P<uint8_t>(offsetof(DImg, started))) return AnimationTrack::Update(dt);
  // Returning true keeps the track waiting for as long as no line is active.
  if (svc::Story().DialogLineState() == 0) return true;
  if (P<uint8_t>(offsetof(DImg, preparePaused))) {
    m_model = ResolveModel();
    if (AM_AnimTrack* t = m_model ? m_model->GetAnimTrack(0) : nullptr)
      AM_Manager::ResumeAnim(m_model, t, -1);
  } else {
    StartDriver(m_context);
  }
  // Set whatever the outcome above, so the resume or late start is tried once and later updates go
  // to AnimationTrack.
  SetP<uint8_t>(offsetof(DImg, started), 1);
  return true;
}
