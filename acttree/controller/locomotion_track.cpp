/*
 * Steers a ped from its action requests and plays the walking cycles that go with it.
 * LocomotionTrack::Start allocates a motion track and publishes it in the context;
 * LocomotionAnimationNewTrack, started after it on the same context, adds its cycle and puts the
 * motion track on a channel. The context's MotionFlag records that hand-over, and
 * LocomotionTrack::End uses it to choose between releasing the motion track and fading it out.
 * AnimationLocoSyncTrack goes its own way, with a motion track that it allocates and stops itself.
 */
#include "acttree/controller/locomotion_track.h"

#include "acttree/controller/board_model.h"
#include "app/core/frame_timer.h"

#include "acttree/nodes/action_context.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "anim/am_motion_controller.h"
#include "anim/am_motion_track.h"
#include "anim/am_ped_motion.h"
#include "world/entities/physical.h"
#include "services/ped_service.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <strings.h>

namespace {
using Img = LocomotionTrackImage;
constexpr float kPi = 3.14159265358979f;
constexpr int32_t kLocomotionFreeFlag = 8;
constexpr int32_t kBoardPhysicsFlag = 88;
constexpr int32_t kGoofyFootFlag = 93;

float WrapAngle(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a < -kPi) a += 2.0f * kPi;
  return a;
}

// Heading 0 looks along +y and grows towards -x, so (-1, 0) gives pi / 2.
float HeadingOf(const CVector& v) { return WrapAngle(std::atan2(-v.x, v.y)); }

CVector Flat(const float* v) {
  CVector out{v[0], v[1], 0.0f};
  out.Normalise();
  return out;
}

PedConditionFacts* FactsOf(ActionContext* c) {
  return c && c->Ped ? svc::Peds().ConditionFacts(c->Ped) : nullptr;
}

CEntity* EntityOf(ActionContext* c) {
  return c && c->Ped ? svc::Peds().PedEntity(c->Ped) : nullptr;
}

// The ped's motion block, which the motion track plays on.
AM_PedMotion* MotionOf(ActionContext* c) {
  MotionController* m = c && c->Ped ? svc::Peds().PedMotionController(c->Ped) : nullptr;
  return m ? m->ped : nullptr;
}

AM_MotionTrack* MotionTrackOf(ActionContext* c) {
  return c ? static_cast<AM_MotionTrack*>(c->MotionTrack) : nullptr;
}
}  // namespace

// Returns the heading after one frame's turn towards the target, by at most rate * dt and without
// passing it. The caller keeps angularVelocity between frames. The result can lie a little beyond
// pi, which UpdateWalking wraps.
float TurnTowardsHeading(const CVector& forward, const CVector& target, float dt, float rate,
                         float acceleration, float& angularVelocity) {
  const float h = HeadingOf(forward);
  if (target.x == 0.0f && target.y == 0.0f && target.z == 0.0f) return h;
  // Rounding can push the dot product of two unit vectors just past 1, where acos is not defined.
  const float c = std::clamp(forward.Dot(target), -1.0f, 1.0f);
  CVector sideAxis{forward.y, -forward.x, 0.0f};
  sideAxis.Normalise();
  const float side = sideAxis.Dot(target);
  const float angle = std::fabs(c - 1.0f) < 0.00001f ? 0.0f : std::acos(c);
  // sideAxis points to the ped's right, and turning right lowers the heading, hence -1 on that
  // side.
  const float d = side > 0.0f ? -1.0f : 1.0f;
  angularVelocity = std::clamp(angularVelocity + acceleration * d * dt, -rate, rate);
  float step = d * rate * dt;
  // Stops at the target: with a rate of 2 pi and a dt of 0.1 the step is 0.63, but only 0.2 is
  // taken when 0.2 is left.
  if (angle < std::fabs(step)) step = d * angle;
  const float toTarget = HeadingOf(target) - h;
  // The angle above is exact only for unit vectors, and callers also pass shorter targets, such as
  // a slope direction laid flat. This second limit compares headings and does not depend on
  // length.
  if (std::fabs(toTarget) < std::fabs(step)) step = toTarget;
  return h + step;
}

LocomotionTrack::LocomotionTrack() : Track(sizeof(Img)) {
  ObjectImage& i = Image();
  i.Set<uint8_t>(kTrackKeepAliveOffset, 1);
  // Negative means not set: such speeds and inputs leave the speed mapping off, and negative blend
  // times stand for the default blend.
  i.Set<float>(offsetof(Img, speedHigh), -1.0f);
  i.Set<float>(offsetof(Img, speedLow), -1.0f);
  i.Set<float>(offsetof(Img, inputLow), -1.0f);
  i.Set<float>(offsetof(Img, inputHigh), -1.0f);
  i.Set<uint8_t>(offsetof(Img, steer), 1);
  i.Set<float>(offsetof(Img, maxTurnRate), 2.0f * kPi);
  i.Set<float>(offsetof(Img, turnAcceleration), kPi);
  i.Set<float>(offsetof(Img, wallTurnRate), 2.0f * kPi);
  i.Set<float>(offsetof(Img, blendIn), -1.0f);
  i.Set<float>(offsetof(Img, blendOut), -1.0f);
  i.Set<float>(offsetof(Img, push), 100.0f);
  i.Set<float>(offsetof(Img, brake), 100.0f);
  i.Set<float>(offsetof(Img, drive), 100.0f);
  i.Set<float>(offsetof(Img, frictionScale), 0.9f);
  i.Set<float>(offsetof(Img, sideGrip), 1.0f);
  i.Set<float>(offsetof(Img, contactMass), 1.0f);
  i.Set<float>(offsetof(Img, contactInertia), 1.0f);
  i.Set<float>(offsetof(Img, turnDamping), 0.7f);
  i.Set<float>(offsetof(Img, leanScale), 0.5f);
  i.Set<float>(offsetof(Img, referenceSpeed), 0.1f);
}

float LocomotionTrack::MapSpeed(float s) const {
  // -1 tells the reader of desiredSpeed that no speed was mapped.
  if (!P<uint8_t>(offsetof(Img, mappingActive))) return -1.0f;
  const float lo = P<float>(offsetof(Img, inputLow)), hi = P<float>(offsetof(Img, inputHigh));
  const float slow = P<float>(offsetof(Img, speedLow)), fast = P<float>(offsetof(Img, speedHigh));
  // The two early returns hold the result within the range and also keep equal input bounds from
  // reaching the division. Inputs 0 to 1 on speeds 1 to 5 turn 0.5 into 3.
  if (s <= lo) return slow;
  if (s >= hi) return fast;
  return slow + (s - lo) / (hi - lo) * (fast - slow);
}

bool LocomotionTrack::Start(ActionContext* context) {
  m_context = context;
  ObjectImage& i = Image();
  // One bound left at -1 is enough to switch the mapping off; the upper input must also be above
  // 0.
  const bool mapping =
      P<float>(offsetof(Img, inputHigh)) > 0.0f && P<float>(offsetof(Img, inputLow)) >= 0.0f &&
      P<float>(offsetof(Img, speedHigh)) >= 0.0f && P<float>(offsetof(Img, speedLow)) >= 0.0f;
  i.Set<uint8_t>(offsetof(Img, mappingActive), mapping ? 1 : 0);
  // With the pool empty the track steers and requests without a motion track.
  if (context) {
    AM_MotionTrack* m = AM_MotionTrack::Alloc();
    if (m) {
      m->ped = MotionOf(context);
      m->SetLocomotionRecord(i.Data());
      const float b = P<float>(offsetof(Img, blendIn)) >= 0.0f ? P<float>(offsetof(Img, blendIn))
                                                               : kDefaultBlend;
      // A blend-in is set up as weight 0 with a negative fade time; a blend of 0 starts at full
      // weight.
      if (b > 0.0f) {
        m->weight = 0.0f;
        m->fadeRemaining = m->fadeDuration = -b;
      } else {
        m->weight = 1.0f;
      }
    }
    context->MotionTrack = m;
    // Marks the motion track as not yet on a channel. LocomotionAnimationNewTrack::Start sets the
    // flag when it puts it there.
    context->MotionFlag = 0;
  }
  i.Set<float>(offsetof(Img, angularVelocity), 0.0f);
  i.Set<float>(offsetof(Img, steeringInput), 0.0f);
  float forwardSpeed = 0.0f;
  if (CEntity* e = EntityOf(context)) {
    CVector f;
    e->GetForward(f);
    // Seeds the speed from the ped's present motion along its facing, so one already rolling does
    // not begin at 0.
    if (e->GetFlag(kEfPhysical)) forwardSpeed = f.Dot(static_cast<CPhysical*>(e)->moveSpeed);
  }
  i.Set<float>(offsetof(Img, forwardSpeed), forwardSpeed);
  PedConditionFacts* facts = FactsOf(context);
  const bool goofy = facts && facts->PedFlags[kGoofyFootFlag];
  i.Set<float>(offsetof(Img, lean), 0.0f);
  // A goofy-footed rider starts with the sign turned round.
  i.Set<float>(offsetof(Img, lean) + 4, goofy ? -1.0f : 1.0f);
  i.Set<float>(offsetof(Img, lean) + 8, 0.0f);
  i.Set<uint8_t>(offsetof(Img, mirrored), 0);
  if (P<uint8_t>(offsetof(Img, mode)) == 1 && facts) {
    facts->PedFlags[kLocomotionFreeFlag] = 0;
    facts->PedFlags[kBoardPhysicsFlag] = 1;
    facts->PedFlags[kBoardRootMotionFlag] = P<uint8_t>(offsetof(Img, steer)) ? 0 : 1;
    // Runs the board model once straight away. It works on a copy of the image, so the values
    // above must be set before this call.
    UpdateBoard();
  }
  return true;
}

void LocomotionTrack::UpdateBoard() {
  BoardRider rider;
  if (!m_context || !m_context->Ped || !svc::Peds().BoardRiderState(m_context->Ped, rider)) return;
  if (PedActionRequests* r = svc::Peds().ActionRequests(m_context->Ped)) {
    rider.moveDirection = r->IntentionDirection;
    rider.moveSpeedInput = r->IntentionSpeed;
  }
  Img record;
  // The model works on a typed record, so the image is copied out and back whole. This holds only
  // while the image has exactly the size and layout of the struct.
  std::memcpy(&record, Image().Data(), sizeof(record));
  BoardModelUpdate(record, rider, ReadBoardInput(rider.surfaceKind), CFrameTimer::m_timeStep,
                   m_context->LocomotionEvents);
  std::memcpy(Image().Data(), &record, sizeof(record));
}

void LocomotionTrack::UpdateWalking(float dt) {
  PedActionRequests* r =
      m_context && m_context->Ped ? svc::Peds().ActionRequests(m_context->Ped) : nullptr;
  if (!r) return;
  const bool useFace = P<uint8_t>(offsetof(Img, useFaceDirection)) != 0;
  // Facing and travel can differ: v is where the ped turns to and move is where it goes, so with
  // the face direction in use it can walk sideways.
  const CVector v = Flat(useFace ? r->FaceDirection : r->IntentionDirection);
  const CVector move = Flat(r->IntentionDirection);
  const float s = r->IntentionSpeed;
  CEntity* e = EntityOf(m_context);
  if (P<uint8_t>(offsetof(Img, steer)) && e) {
    CVector f;
    e->GetForward(f);
    f.Normalise();
    float rate = P<float>(offsetof(Img, maxTurnRate));
    const float accel = P<float>(offsetof(Img, turnAcceleration));
    float extra = 0.0f;
    // Walking backwards: if the target lies within the cone behind the ped, its back is turned to
    // the target instead, and adding pi gives the facing again. A ped at heading 0 with a target
    // at pi gets pi + pi, which wraps to 0, so it keeps its facing.
    if (P<uint8_t>(offsetof(Img, backwards)) && P<uint8_t>(offsetof(Img, mode)) != 0) {
      const CVector back{-f.x, -f.y, -f.z};
      const float c = std::clamp(back.Dot(v), -1.0f, 1.0f);
      if (std::acos(c) <= P<float>(offsetof(Img, backwardsCone))) {
        f = back;
        extra = kPi;
      }
    }
    // Carried in the image from one frame to the next; Start sets it to 0.
    float w = P<float>(offsetof(Img, angularVelocity));
    const float heading = WrapAngle(TurnTowardsHeading(f, v, dt, rate, accel, w) + extra);
    Image().Set<float>(offsetof(Img, angularVelocity), w);
    e->SetHeading(heading);
    if (PedConditionFacts* facts = FactsOf(m_context)) facts->Heading = heading;
  }
  if (PedLocomotionEvents* block = m_context->LocomotionEvents) {
    // Written afresh on each walking update, which lets LocomotionRetardTrack scale it in place
    // afterwards.
    block->desiredSpeed = MapSpeed(s);
    block->desiredDirection[0] = move.x;
    block->desiredDirection[1] = move.y;
    block->desiredDirection[2] = move.z;
  }
}

bool LocomotionTrack::Update(float dt) {
  if (P<uint8_t>(offsetof(Img, mode)) == 1) {
    UpdateBoard();
    return true;
  }
  // In this mode the track neither turns the ped nor asks for a speed.
  if (P<uint8_t>(offsetof(Img, backwards)) && P<uint8_t>(offsetof(Img, mode)) == 0) {
    Image().Set<uint8_t>(offsetof(Img, mirrored), 0);
    return true;
  }
  UpdateWalking(dt);
  return true;
}

bool LocomotionTrack::End() {
  // The flags go back to their walking values whatever the mode was, undoing what Start set for a
  // board.
  if (PedConditionFacts* facts = FactsOf(m_context)) {
    facts->PedFlags[kLocomotionFreeFlag] = 1;
    facts->PedFlags[kBoardPhysicsFlag] = 0;
    facts->PedFlags[kBoardRootMotionFlag] = 0;
  }
  if (AM_MotionTrack* m = MotionTrackOf(m_context)) {
    AM_RenObj* instance = m->ped ? m->ped->instance : nullptr;
    const int32_t channel = P<int32_t>(offsetof(Img, channel));
    // A motion track that never reached a channel still belongs to this track and must be released
    // here, or its pool entry would be lost. One on a channel is faded out through the manager
    // instead.
    if (!m_context->MotionFlag) {
      m->Release();
    } else if (channel > 0 && instance) {
      // One in channel 0 plays on until another track replaces it.
      const float out = P<float>(offsetof(Img, blendOut));
      AM_Manager::StopTrack(instance, m, out < 0.0f ? kDefaultBlend : out);
    }
  }
  // Cleared so that a cycle track started later does not pick up a motion track that is finished
  // with.
  if (m_context) m_context->MotionTrack = nullptr;
  return true;
}

// --- Locomotion cycles ---------------------------------------------------------------------------

LocomotionAnimationNewTrack::LocomotionAnimationNewTrack()
    : Track(sizeof(LocomotionAnimationNewTrackImage)) {
  using Cycle = LocomotionAnimationNewTrackImage;
  ObjectImage& i = Image();
  i.Set<uint8_t>(kTrackKeepAliveOffset, 1);
  for (uint32_t k = 0; k < 4; ++k) i.Set<float>(offsetof(Cycle, syncTimes) + 4 * k, -1.0f);
}

// Adds one cycle to the motion track that LocomotionTrack::Start published; without one there is
// nothing to do. Several of these can run side by side: the first puts the motion track on its
// channel, and the later ones find it there and only add their record.
bool LocomotionAnimationNewTrack::Start(ActionContext* context) {
  using Cycle = LocomotionAnimationNewTrackImage;
  m_context = context;
  AM_MotionTrack* m = MotionTrackOf(context);
  if (!m) return true;
  const ObjectImage& i = Image();
  AM_MotionRecord cycle;
  cycle.animationKey = i.Get<uint32_t>(offsetof(Cycle, animation));
  cycle.angle = i.Get<float>(offsetof(Cycle, direction));
  for (uint32_t k = 0; k < 4; ++k)
    cycle.marks[k] = i.Get<float>(offsetof(Cycle, syncTimes) + 4 * k);
  for (int32_t slot = 0; slot < AM_MotionTrack::kRecords; ++slot) {
    // Takes the first free slot; with all of them in use the cycle is left out.
    if (m->Record(slot)) continue;
    m->SetRecord(slot, &cycle);
    break;
  }
  AM_RenObj* instance = m->ped ? m->ped->instance : nullptr;
  const int32_t channel = m->LocomotionChannel();
  // An instance that is not registered plays nothing.
  if (!instance || !(instance->flags & kRenObjRegistered) || channel < 0 ||
      channel >= kRenObjChannels || instance->channels[channel] == m)
    return true;
  context->MotionFlag = 1;
  // A motion track already playing there is set to full weight with its fade stopped, so the new
  // one blends in over a settled pose and not over a half-faded one.
  if (AM_AnimTrack* now = instance->channels[channel]; now && now->IsMotionTrack()) {
    now->weight = 1.0f;
    now->fadeRemaining = now->fadeDuration = 0.0f;
  }
  AM_Manager::SetChannelTrack(instance, m, channel);
  return true;
}

bool LocomotionAnimationNewTrack::Update(float) {
  AM_MotionTrack* m = MotionTrackOf(m_context);
  PedLocomotionEvents* block = m_context ? m_context->LocomotionEvents : nullptr;
  // Takes the phase left by LocomotionCycleTrack::Start and puts -1 back, so one request sets the
  // start phase once.
  if (m && block && block->CyclePhase() >= 0.0f) {
    m->startPhaseRequest = block->CyclePhase();
    block->CyclePhase() = -1.0f;
  }
  return true;
}

// --- One synchronised cycle --------------------------------------------------------------------

AnimationLocoSyncTrack::AnimationLocoSyncTrack() : Track(sizeof(AnimationLocoSyncTrackImage)) {
  using Img = AnimationLocoSyncTrackImage;
  ObjectImage& i = Image();
  i.Set<uint8_t>(kTrackKeepAliveOffset, 1);
  for (uint32_t k = 0; k < 4; ++k)
    i.Set<float>(
        offsetof(Img, cycle) + offsetof(LocomotionAnimationNewTrackImage, syncTimes) + 4 * k,
        -1.0f);
  i.Set<float>(offsetof(Img, blendIn), -1.0f);
  i.Set<float>(offsetof(Img, blendOut), -1.0f);
}

bool AnimationLocoSyncTrack::Start(ActionContext* context) {
  using Img = AnimationLocoSyncTrackImage;
  using Cycle = LocomotionAnimationNewTrackImage;
  m_context = context;
  // Cleared before the early returns, so that End does nothing when no cycle was started.
  m_motion = nullptr;
  AM_PedMotion* ped = MotionOf(context);
  AM_RenObj* instance = ped ? ped->instance : nullptr;
  const int32_t channel = Image().Get<int32_t>(offsetof(Img, channel));
  if (!instance || !(instance->flags & kRenObjRegistered) || channel < 0 ||
      channel >= kRenObjChannels)
    return true;
  // With the pool empty the cycle is not played.
  AM_MotionTrack* m = AM_MotionTrack::Alloc();
  if (!m) return true;
  m->ped = ped;
  // No locomotion record: this cycle is not tied to a LocomotionTrack's settings.
  m->SetLocomotionRecord(nullptr);
  const float blendIn = Image().Get<float>(offsetof(Img, blendIn));
  const float b = blendIn >= 0.0f ? blendIn : LocomotionTrack::kDefaultBlend;
  if (b > 0.0f) {
    m->weight = 0.0f;
    m->fadeRemaining = m->fadeDuration = -b;
  } else {
    m->weight = 1.0f;
  }
  AM_MotionRecord cycle;
  cycle.animationKey = Image().Get<uint32_t>(offsetof(Cycle, animation));
  cycle.angle = Image().Get<float>(offsetof(Cycle, direction));
  for (uint32_t k = 0; k < 4; ++k)
    cycle.marks[k] = Image().Get<float>(offsetof(Cycle, syncTimes) + 4 * k);
  m->SetRecord(0, &cycle);
  // Above channel 0 the cycle gets a weight set. The first one is the fallback, and a name that
  // matches, whatever its case, replaces it.
  if (channel > 0) {
    const AM_Hierarchy* h = instance->model ? instance->model->hierarchy : nullptr;
    const char* name = TextField(offsetof(Img, blendProfile));
    if (h && h->weightSetCount > 0) {
      m->weightSet = &h->weightSets[0];
      for (uint32_t k = 0; name && k < h->weightSetCount; ++k)
        if (strcasecmp(h->weightSets[k].name, name) == 0) m->weightSet = &h->weightSets[k];
    }
  }
  // Anything but 0 means the channel did not take the track, so it is still owned here and goes
  // back to the pool.
  if (AM_Manager::SetChannelTrack(instance, m, channel) != 0) {
    m->Release();
    return true;
  }
  m_motion = m;
  return true;
}

bool AnimationLocoSyncTrack::End() {
  using Img = AnimationLocoSyncTrackImage;
  AM_MotionTrack* m = m_motion;
  // Forgotten before anything else, so a second End finds nothing to stop.
  m_motion = nullptr;
  const int32_t channel = Image().Get<int32_t>(offsetof(Img, channel));
  AM_PedMotion* ped = MotionOf(m_context);
  AM_RenObj* instance = m && ped ? ped->instance : nullptr;
  // One in channel 0 plays on until another track replaces it.
  if (!instance || channel <= 0 || instance->channels[channel] != m) return true;
  const float out = Image().Get<float>(offsetof(Img, blendOut));
  // Negative: the blend profile's own fade.
  AM_Manager::StopTrack(instance, m, out < 0.0f ? -1.0f : out);
  return true;
}
