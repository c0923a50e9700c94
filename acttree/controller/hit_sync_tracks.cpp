/*
 * Lines entities up with a hit, a target, a grapple partner or a prop, and switches IK effectors
 * on and off. HitAnimationTrack reads stun time and push from the shared action state at Start and
 * uses them up over its updates. TargetFaceTrack alternates between choosing a target and turning
 * to it, and SyncTrack snaps or glides a ped to a socket. Values that last for a run sit in each
 * track's image and are reset by Start, so Start has to come before Update. Direct turns go
 * through SetEntityHeading, which keeps the entity's and the ped's heading equal.
 */
#include "acttree/controller/hit_sync_tracks.h"

#include <strings.h>

#include <cmath>
#include <cstddef>

#include "acttree/nodes/action_context.h"
#include "acttree/controller/action_controller.h"
#include "acttree/controller/locomotion_track.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "app/core/name_hash.h"
#include "app/core/general_maths.h"
#include "services/camera_service.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"
#include "world/entities/placeable.h"

namespace {
constexpr float kTiny = 0.00001f;

// The ped wins when a context has both a ped and an object.
CEntity* EntityOf(const ActionContext* c) {
  if (!c) return nullptr;
  if (c->Ped) return svc::Peds().PedEntity(c->Ped);
  return c->Object;
}

CEntity* PedEntity(CPed* p) { return p ? svc::Peds().PedEntity(p) : nullptr; }

// Without a controller the time is 0, so time windows behave as at the start of the node.
float Elapsed(const ActionContext* c) { return c && c->Controller ? c->Controller->Elapsed : 0.0f; }

CVector Forward(const CEntity* e) {
  CVector f;
  e->GetForward(f);
  return f;
}

// Turns an entity: a ped through its own heading, anything else by its
// placement.
void SetEntityHeading(CEntity* e, CPed* ped, float heading) {
  e->SetHeading(heading);
  if (ped) svc::Peds().SetPedHeading(ped, heading);
}

void ResetIntention(CPed* ped) {
  if (ped) svc::Peds().ResetMotionIntention(ped);
}

using HitImg = HitAnimationTrackImage;
using AnimImg = AnimationTrackImage;
using FaceImg = TargetFaceTrackImage;
using SyncImg = SyncTrackImage;
}  // namespace

// --- HitAnimationTrack ------------------------------------------------------------------

HitAnimationTrack::HitAnimationTrack() : AnimationTrack(sizeof(HitImg)) {
  SetP<uint8_t>(offsetof(HitImg, rescale), 1);
  // With publish set and these left at -1, a hit has no reaction time to rescale to and no push,
  // since both must be above 0 to count. A push time of -1 stands for the whole length of the
  // reaction or animation.
  SetP<float>(offsetof(HitImg, publishReaction), -1.0f);
  SetP<float>(offsetof(HitImg, publishPushTime), -1.0f);
  SetP<float>(offsetof(HitImg, publishPushDistance), -1.0f);
}

// The animation plays at its normal speed until its layer reaches rescalePoint and at rateAfter
// from there on, so the part before that point keeps its timing. Update asks for this anew each
// time.
float HitAnimationTrack::Rate() const {
  const float reaction = P<float>(offsetof(HitImg, reactionTime));
  if (P<uint8_t>(offsetof(HitImg, rescale)) && reaction > 0.0f && m_model) {
    const AM_AnimTrack* t = m_model->GetAnimTrack(P<int32_t>(offsetof(AnimImg, channel)));
    if (t && t->layers[0].time >= P<float>(offsetof(HitImg, rescalePoint)))
      return P<float>(offsetof(HitImg, rateAfter));
  }
  return P<float>(offsetof(AnimImg, speed));
}

bool HitAnimationTrack::Start(ActionContext* context) {
  // Cleared before the base Start, so that Rate() can't use the last hit's reaction time and an
  // early return below leaves no push for Update.
  SetP<float>(offsetof(HitImg, reactionTime), -1.0f);
  SetP<float>(offsetof(HitImg, pushLeft), 0.0f);
  const bool started = AnimationTrack::Start(context);
  CEntity* e = EntityOf(context);
  PedActionState* s = context ? context->ActionState : nullptr;
  if (!started || !e || !s) return started;
  // Publishing overwrites the shared state first, and the code below reads it back, so this track
  // and other readers of the state see the same hit.
  if (P<uint8_t>(offsetof(HitImg, publish))) {
    s->stunTime = P<float>(offsetof(HitImg, publishReaction));
    s->hitValueA = P<float>(offsetof(HitImg, publishPushDistance));
    s->hitValueB = P<float>(offsetof(HitImg, publishPushTime));
  }
  const float reaction = s->stunTime;
  SetP<float>(offsetof(HitImg, reactionTime), reaction);
  const float d = ChannelDuration(m_model);
  const float point = P<float>(offsetof(HitImg, rescalePoint));
  const bool rescale = P<uint8_t>(offsetof(HitImg, rescale)) && reaction > 0.0f;
  float factor = 1.0f;
  // Fits what follows rescalePoint into the remaining reaction time. With a duration of 1.0, a
  // point of 0.2 and a reaction of 0.6, the last 0.8 must play in 0.4, so the factor is 2. If
  // either remainder is not positive, the factor stays 1.
  if (rescale && d - point > 0.0f && reaction - point > 0.0f)
    factor = (d - point) / (reaction - point);
  SetP<float>(offsetof(HitImg, rateAfter), factor);

  // The push beyond what the animation travels itself.
  const float p = s->hitValueA;
  float left = 0.0f, rate = 0.0f, time = 0.0f;
  if (p > 0.0f) {
    float travel = 0.0f;
    AM_Hierarchy* h = Package();
    const int32_t index = AnimIndex();
    if (h && index >= 0) {
      const AM_Animation* a = &h->animations[index];
      const int32_t root = RootJointIndex(a);
      CVector p0, p1;
      // The root joint's flat distance between the first and last pose is how far the animation
      // carries the body by itself. Without a package or animation it counts as 0.
      AM_Manager::SampleJoint(a, 0.0f, root, m_model->model, &p0, nullptr);
      AM_Manager::SampleJoint(a, a->duration, root, m_model->model, &p1, nullptr);
      travel = std::sqrt((p1.x - p0.x) * (p1.x - p0.x) + (p1.y - p0.y) * (p1.y - p0.y));
    }
    // A push of 2.0 with an animation that travels 0.5 leaves 1.5. A negative result means the
    // animation goes too far and the body must be moved back; below, left becomes a plain distance
    // and rate keeps the sign.
    left = p - travel;
    time = s->hitValueB;
    // A push time of about zero means the whole push in one update, so rate holds only the
    // direction, 1 or -1.
    if (std::fabs(time) <= kTiny) {
      time = 0.0f;
      rate = 1.0f;
      if (left < 0.0f) {
        rate = -1.0f;
        left = -left;
      }
    } else {
      const float length = rescale ? reaction : d;
      // Times below zero or beyond the length are set to the length, so the push is spread over no
      // more than the reaction or the animation. A left of 1.5 over 0.5 seconds gives a rate of 3.
      if (time < 0.0f || time > length) time = length;
      rate = left / time;
      if (left < 0.0f) left = -left;
    }
  }
  SetP<float>(offsetof(HitImg, pushLeft), left);
  SetP<float>(offsetof(HitImg, pushRate), rate);
  SetP<float>(offsetof(HitImg, pushTime), time);

  // Face along the hit, or away from it when that is nearer the facing.
  CVector dir(s->HitSourcePosition()[0], s->HitSourcePosition()[1], 0.0f);
  if (dir.MagnitudeSqr() > 0.0f) {
    const CVector f = Forward(e);
    // Reversing the direction keeps the turn within a quarter circle, so an entity hit from the
    // other side ends up with its back to the hit direction. Update tests the same sign to push it
    // the right way.
    if (f.x * dir.x + f.y * dir.y < 0.0f) dir = -1.0f * dir;
    SetEntityHeading(e, context->Ped, HeadingOfForward(dir));
  }
  return true;
}

bool HitAnimationTrack::Update(float dt) {
  const bool going = AnimationTrack::Update(dt);
  if (!going || !m_model) return false;
  AM_AnimTrack* t = m_model->GetAnimTrack(P<int32_t>(offsetof(AnimImg, channel)));
  if (!t) return false;
  CEntity* e = EntityOf(m_context);
  // The speed field is divided out of SpeedFactor() because Rate(), multiplied in below, returns
  // that field or rateAfter. A speed of 0 is replaced by 1 to avoid dividing by zero.
  const float speed =
      SpeedFactor() /
      (P<float>(offsetof(AnimImg, speed)) != 0.0f ? P<float>(offsetof(AnimImg, speed)) : 1.0f);
  AM_Manager::SetAnimLayerFactor(m_model, t, 0, Rate() * (e ? speed : 1.0f));
  float left = P<float>(offsetof(HitImg, pushLeft));
  if (left > kTiny && e) {
    const float rate = P<float>(offsetof(HitImg, pushRate));
    float step = std::fabs(P<float>(offsetof(HitImg, pushTime))) <= kTiny ? left * rate : dt * rate;
    // The last step is cut to what is left, so the steps add up to the exact push whatever the
    // frame times. A remainder within kTiny counts as used up.
    if (std::fabs(step) > left || std::fabs(std::fabs(step) - left) <= kTiny) {
      step = step < 0.0f ? -left : left;
      left = 0.0f;
    } else {
      left -= std::fabs(step);
    }
    const PedActionState* s = m_context->ActionState;
    const CVector f = Forward(e);
    // Steps are taken along the facing, so they are negated when the entity faces against the hit
    // direction; otherwise the push would go the wrong way.
    if (s && f.x * s->HitSourcePosition()[0] + f.y * s->HitSourcePosition()[1] < 0.0f) step = -step;
    const CVector at = e->GetPosition() + f * step;
    e->SetPositionXYZ(at.x, at.y, at.z);
    e->UpdateRwFrame();
    SetP<float>(offsetof(HitImg, pushLeft), left);
  }
  return going;
}

// --- TargetFaceTrack --------------------------------------------------------------------

TargetFaceTrack::TargetFaceTrack() : Track(sizeof(FaceImg)) {
  ObjectImage& i = Image();
  // The turn rate is turnAngle over turnTime: a quarter circle in a sixth of a second, or 540
  // degrees a second. turnAngle is in radians, but freeAimCone is in degrees.
  i.Set<float>(offsetof(FaceImg, turnTime), 1.0f / 6.0f);
  i.Set<float>(offsetof(FaceImg, turnAngle), kPi / 2.0f);
  i.Set<float>(offsetof(FaceImg, turnEnd), 1.0f / 30.0f);
  i.Set<float>(offsetof(FaceImg, freeAimCone), 360.0f);
  i.Set<float>(offsetof(FaceImg, weightOverride), -1.0f);
  i.Set<uint8_t>(offsetof(FaceImg, freeAimAfter), 1);
  i.Set<uint8_t>(offsetof(FaceImg, freeAimBefore), 1);
  i.Set<uint8_t>(offsetof(FaceImg, resetIntent), 1);
  i.Set<uint8_t>(offsetof(FaceImg, releaseTarget), 1);
  i.Set<uint8_t>(offsetof(FaceImg, lookAt), 1);
}

bool TargetFaceTrack::Start(ActionContext* context) {
  m_context = context;
  m_target.Set(nullptr);
  ObjectImage& i = Image();
  i.Set<float>(offsetof(FaceImg, angularVelocity), 0.0f);
  i.Set<uint8_t>(offsetof(FaceImg, freeAimUsed), 0);
  CPed* ped = context ? context->Ped : nullptr;
  const float weight = i.Get<float>(offsetof(FaceImg, weightOverride));
  // A weight of exactly -1 means no override; End passes -1 to the service when one was set.
  if (ped && weight != -1.0f) svc::Peds().SetTargetWeight(ped, weight);
  // Runs one update with almost no time in it, so that a target and an aim direction can be set at
  // once while the turn is negligible.
  Update(0.000001f);
  return true;
}

bool TargetFaceTrack::Update(float dt) {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  CEntity* e = PedEntity(ped);
  if (!ped || !e) return true;
  // While the camera holds the aim, choosing, aiming and turning are all left out for this update.
  if (svc::Camera().CameraHoldsAim(ped)) return true;
  ObjectImage& i = Image();
  const float t = Elapsed(m_context);
  const float selectEnd = i.Get<float>(offsetof(FaceImg, selectEnd));
  const float turnEnd = i.Get<float>(offsetof(FaceImg, turnEnd));
  const uint8_t before = i.Get<uint8_t>(offsetof(FaceImg, freeAimBefore));
  // The flag holds only during this update and is set back to 0 at the end. A return added in
  // between would leave it standing.
  svc::Peds().SetFacingTarget(ped, i.Get<uint8_t>(offsetof(FaceImg, facingTarget)));
  const PedConditionFacts* facts = svc::Peds().ConditionFacts(ped);
  const bool player = facts && facts->Faction == 13;
  bool locking = false;
  bool freeAim = false;
  if (player) {
    locking = svc::Peds().LockHeld(ped);
    if (!locking) {
      // Without a held lock, the player aims freely until selectEnd if freeAimBefore is set.
      // freeAimAfter counts only when freeAimBefore is off, and then from turnEnd onwards.
      freeAim = (before && (selectEnd < 0.0f || t < selectEnd)) ||
                (!before && i.Get<uint8_t>(offsetof(FaceImg, freeAimAfter)) && turnEnd >= 0.0f &&
                 turnEnd < t);
    }
    if (freeAim) {
      const CVector f = Forward(e);
      const float facing = HeadingOfForward(f);
      float a = facing;
      if (const PedActionRequests* r = svc::Peds().ActionRequests(ped)) {
        const float* d = r->IntentionDirection;
        if (d[0] != 0.0f || d[1] != 0.0f) {
          // Half the cone lies on each side of the facing: a cone of 90 degrees turns an input 70
          // degrees to one side into an aim 45 degrees to that side.
          const float half = 0.5f * i.Get<float>(offsetof(FaceImg, freeAimCone)) * kPi / 180.0f;
          float diff = WrapAngle(HeadingOfForward(CVector(d[0], d[1], 0.0f)) - facing);
          if (diff > half) diff = half;
          if (diff < -half) diff = -half;
          a = facing + diff;
        }
      }
      // Heading 0 points along positive y and growing angles turn towards negative x, hence the
      // minus before the sine.
      svc::Peds().SetAimDirection(ped, CVector(-std::sin(a), std::cos(a), 0.0f));
      i.Set<uint8_t>(offsetof(FaceImg, freeAimUsed), 1);
    }
  }
  // The target is chosen up to selectEnd and again after turnEnd, and stays fixed in between so
  // that the turn has one goal. With 0.1 and 0.3, choosing stops after 0.1 and resumes past 0.3. A
  // negative selectEnd or a held lock keeps choosing going throughout.
  const bool select =
      selectEnd < 0.0f || t <= selectEnd || (turnEnd >= 0.0f && turnEnd < t) || locking;
  if (select) {
    CEntity* chosen = svc::Peds().ChooseTarget(ped, locking, freeAim);
    // The look-at order is renewed only when the target changes, whereas AimedAt below runs on
    // each choosing update.
    if (chosen != m_target.Get()) {
      m_target.Set(chosen);
      if (i.Get<uint8_t>(offsetof(FaceImg, lookAt))) svc::Peds().SetLookAtTarget(ped, chosen);
    }
    if (player && chosen && chosen->IsPed()) svc::Peds().AimedAt(ped, chosen);
  }
  // The turn needs a selectEnd of 0 or more; a negative turnEnd leaves its window open to the end
  // of the track.
  if (selectEnd >= 0.0f && selectEnd <= t && (t <= turnEnd || turnEnd < 0.0f)) {
    CVector dir;
    if (CEntity* target = m_target.Get()) {
      dir = target->GetPosition() - e->GetPosition();
      dir.z = 0.0f;
    } else if (svc::Peds().ActionRequests(ped) && !i.Get<uint8_t>(offsetof(FaceImg, noFaceTurn))) {
      // Without a target the tree's face direction, when it names one.
      const float* d = svc::Peds().ActionRequests(ped)->FaceDirection;
      if (std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]) >= 0.1f)
        dir = CVector(d[0], d[1], 0.0f);
    }
    // A zero direction, as with a target straight above, can't be normalised and leaves the
    // heading alone.
    if (dir.MagnitudeSqr() > 0.0f) {
      dir.Normalise();
      // The angular velocity is carried from one update to the next through the image, so the turn
      // continues at the speed it had reached.
      float w = i.Get<float>(offsetof(FaceImg, angularVelocity));
      const float rate =
          i.Get<float>(offsetof(FaceImg, turnAngle)) / i.Get<float>(offsetof(FaceImg, turnTime));
      const float h = WrapAngle(TurnTowardsHeading(Forward(e), dir, dt, rate, 1.0f, w));
      i.Set<float>(offsetof(FaceImg, angularVelocity), w);
      SetEntityHeading(e, ped, h);
    }
  }
  svc::Peds().SetFacingTarget(ped, 0);
  return true;
}

bool TargetFaceTrack::End() {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  const ObjectImage& i = Image();
  if (i.Get<uint8_t>(offsetof(FaceImg, releaseTarget))) m_target.Set(nullptr);
  if (!ped) return true;
  if (i.Get<float>(offsetof(FaceImg, weightOverride)) != -1.0f)
    svc::Peds().SetTargetWeight(ped, -1.0f);
  // The intention is dropped only when the movement input is nearly idle, so a ped that is being
  // steered keeps moving.
  if (i.Get<uint8_t>(offsetof(FaceImg, resetIntent)) && svc::Peds().MoveInput(ped) < 0.2f)
    ResetIntention(ped);
  // Start clears freeAimUsed, so the aim flag is touched only if this run aimed freely.
  if (i.Get<uint8_t>(offsetof(FaceImg, freeAimUsed)))
    svc::Peds().SetAimFlag(ped, i.Get<uint8_t>(offsetof(FaceImg, aimFlagAtEnd)));
  if (i.Get<uint8_t>(offsetof(FaceImg, lookAt))) svc::Peds().SetLookAtTarget(ped, nullptr);
  return true;
}

// --- TargetSyncTrack --------------------------------------------------------------------

TargetSyncTrack::TargetSyncTrack() : Track(sizeof(TargetSyncTrackImage)) {
  Image().Set<float>(offsetof(TargetSyncTrackImage, headingOffset), kPi);
}

// Moves the grapple partner and leaves the track's own ped where it is. The offset is in that
// ped's space, so it turns with the ped, and the default headingOffset of pi makes the two face
// opposite ways.
bool TargetSyncTrack::Start(ActionContext* context) {
  CPed* ped = context ? context->Ped : nullptr;
  CEntity* e = PedEntity(ped);
  CPed* partner = ped ? svc::Peds().GrapplePartner(ped) : nullptr;
  CEntity* pe = PedEntity(partner);
  if (!e || !pe) return true;
  const ObjectImage& i = Image();
  const float turn = i.Get<float>(offsetof(TargetSyncTrackImage, headingOffset));
  const CVector offset(i.Get<float>(offsetof(TargetSyncTrackImage, offset)),
                       i.Get<float>(offsetof(TargetSyncTrackImage, offset) + 4),
                       i.Get<float>(offsetof(TargetSyncTrackImage, offset) + 8));
  const float heading = WrapAngle(e->GetHeading() + turn);
  const CVector at = TransformPoint(e->GetMatrix(), offset);
  pe->SetPositionXYZ(at.x, at.y, at.z);
  SetEntityHeading(pe, partner, heading);
  pe->UpdateRwFrame();
  ResetIntention(partner);
  return true;
}

// --- SyncTrack --------------------------------------------------------------------------

SyncTrack::SyncTrack() : Track(sizeof(SyncImg)) {}

// Returns true only while a glide has distance left; a snap, a plain turn or a missing target
// gives false. Start calls it once and Update repeats it.
bool SyncTrack::SyncToEntity(CEntity* target) {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  CEntity* e = PedEntity(ped);
  if (!target || !e) return false;
  ObjectImage& i = Image();
  // For this model the ped is not moved: it gets an objective to face along its anchor, and the
  // glide is over at once.
  if (target->modelIndex == 10082) {
    CMatrix anchor;
    if (svc::Peds().PedWorldAnchor(ped, anchor)) {
      CVector f = anchor.forward;
      f.z = 0.0f;
      f.Normalise();
      svc::Peds().FaceHeadingObjective(ped, HeadingOfForward(f));
    }
    return false;
  }
  uint32_t socket = i.Get<uint32_t>(offsetof(SyncImg, socket));
  // A car's socket comes from the service even when the image names one, since it depends on the
  // ped as well as the target.
  if (target->IsAutomobile() || socket == 0) socket = svc::Peds().PropTargetSocket(ped, target);
  bool going = false;
  float heading = e->GetHeading();
  CMatrix at;
  if (socket != 0 && target->GetSocketPosition(socket, at, false)) {
    // An approach of 1 snaps to the socket at once, a value between 0 and 1 glides there, and 0
    // only turns the ped.
    const float approach = i.Get<float>(offsetof(SyncImg, approach));
    const CVector& s = at.position;
    if (approach == 1.0f) {
      e->SetPositionXYZ(s.x, s.y, s.z);
    } else if (approach > 0.0f && approach < 1.0f) {
      const float sx = i.Get<float>(offsetof(SyncImg, startX));
      const float sy = i.Get<float>(offsetof(SyncImg, startY));
      const CVector p = e->GetPosition();
      const float d0 = std::sqrt((s.x - sx) * (s.x - sx) + (s.y - sy) * (s.y - sy));
      const float d = std::sqrt((s.x - p.x) * (s.x - p.x) + (s.y - p.y) * (s.y - p.y));
      float progress = i.Get<float>(offsetof(SyncImg, progress));
      // v is the share of the way to have covered after this call: the share already covered plus
      // the current step, at most 1.
      const float v =
          d0 > 0.0f ? std::fmin(progress + (d0 - d) / d0, 1.0f) : std::fmin(progress, 1.0f);
      // The step grows by a seventh of approach near the start and shrinks to no less than a fifth
      // of it near the end. With approach 0.7, successive calls give v of 0, 0.1, 0.3, 0.5, 0.7,
      // 0.9 and 1. The step is per call and does not depend on frame time.
      if (v < 0.2f && progress < approach)
        progress = std::fmin(progress + approach / 7.0f, approach);
      else if (v > 0.8f && progress > 0.0f)
        progress = std::fmax(progress - approach / 7.0f, approach / 5.0f);
      i.Set<float>(offsetof(SyncImg, progress), progress);
      // The last bit is closed by a snap, which also takes the socket's height; until then the ped
      // keeps its own z.
      if (v >= 0.98f || d <= 0.04f) {
        e->SetPositionXYZ(s.x, s.y, s.z);
      } else {
        e->SetPositionXYZ(sx + v * (s.x - sx), sy + v * (s.y - sy), p.z);
        going = true;
      }
    }
    CVector f = at.forward;
    f.z = 0.0f;
    if (f.MagnitudeSqr() > 0.0f) heading = HeadingOfForward(f);
  } else {
    // Without a usable socket the ped stays where it is and only turns towards the target.
    CVector d = target->GetPosition() - e->GetPosition();
    d.z = 0.0f;
    if (d.MagnitudeSqr() > 0.0f) heading = HeadingOfForward(d);
  }
  SetEntityHeading(e, ped, heading);
  ResetIntention(ped);
  return going;
}

bool SyncTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = context ? context->Ped : nullptr;
  CEntity* e = PedEntity(ped);
  if (!e) return false;
  ObjectImage& i = Image();
  // The glide is measured from this place, so it must be stored, and progress cleared, before
  // SyncToEntity is called.
  i.Set<float>(offsetof(SyncImg, startX), e->GetPosition().x);
  i.Set<float>(offsetof(SyncImg, startY), e->GetPosition().y);
  i.Set<float>(offsetof(SyncImg, progress), 0.0f);
  const int32_t kind = i.Get<int32_t>(offsetof(SyncImg, kind));
  if (kind == 2 || kind == 3) {
    CEntity* target = kind == 2 ? svc::Peds().OtherVehicle(ped) : svc::Peds().UsedObject(ped);
    // The result is not needed here, because Update repeats the step and reports whether the glide
    // goes on.
    SyncToEntity(target);
    e->UpdateRwFrame();
    return true;
  }
  if (kind == 4) {
    CMatrix anchor;
    if (!svc::Peds().PedWorldAnchor(ped, anchor)) return true;
    SetEntityHeading(e, ped, -std::atan2(anchor.forward.y, anchor.forward.x));
    e->SetPositionXYZ(anchor.position.x, anchor.position.y, anchor.position.z);
    ResetIntention(ped);
    e->UpdateRwFrame();
    return true;
  }
  CVector d;
  // Kind 6 prefers the ped's approach direction and falls back on the hit direction when there is
  // none; the kinds not handled above use the hit direction straight away.
  if (!(kind == 6 && svc::Peds().ApproachDirection(ped, d))) {
    const PedActionState* s = context->ActionState;
    if (s) d = CVector(s->HitSourcePosition()[0], s->HitSourcePosition()[1], 0.0f);
  }
  d.z = 0.0f;
  if (d.MagnitudeSqr() > 0.0f)
    SetEntityHeading(
        e, ped, WrapAngle(HeadingOfForward(d) + i.Get<float>(offsetof(SyncImg, headingOffset))));
  ResetIntention(ped);
  return true;
}

// Only kinds 2 and 3 with an approach other than 0 have work left after Start; the rest end here.
// The target is looked up again each time, so losing it ends the glide.
bool SyncTrack::Update(float) {
  const ObjectImage& i = Image();
  if (i.Get<float>(offsetof(SyncImg, approach)) == 0.0f) return false;
  const int32_t kind = i.Get<int32_t>(offsetof(SyncImg, kind));
  if (kind != 2 && kind != 3) return false;
  CPed* ped = m_context ? m_context->Ped : nullptr;
  if (!ped) return false;
  CEntity* target = kind == 2 ? svc::Peds().OtherVehicle(ped) : svc::Peds().UsedObject(ped);
  const bool going = SyncToEntity(target);
  if (CEntity* e = PedEntity(ped)) e->UpdateRwFrame();
  return going;
}

// --- IK attachment ----------------------------------------------------------------------

namespace {
constexpr int32_t kFootPlacementFlag = 35;

// The ped's effector made from the package's chain of that name.
AM_IKEffector* FindEffector(AM_RenObj* model, const char* name) {
  // Chain names are compared without regard to case, and the effector is then matched by the
  // chain's address in this model's hierarchy. Only the first chain of that name counts, even if
  // it has no effector.
  const AM_Hierarchy* h = model && model->model ? model->model->hierarchy : nullptr;
  if (!h || !name) return nullptr;
  for (uint32_t i = 0; i < h->chainCount; ++i) {
    if (strcasecmp(h->chains[i].name, name) != 0) continue;
    for (auto* n = model->effectors.First(); n; n = n->next)
      if (n->item && n->item->chain == &h->chains[i]) return n->item;
    return nullptr;
  }
  return nullptr;
}

// Key 0 stands for no joint and finds nothing. The result points into the hierarchy's own table,
// so the caller must not free it.
AM_Socket* FindJointSocket(AM_RenObj* model, HashID key) {
  const AM_Hierarchy* h = model && model->model ? model->model->hierarchy : nullptr;
  if (!h || !h->jointSockets || key == 0) return nullptr;
  for (uint32_t i = 0; i < h->jointCount; ++i)
    if (h->jointSockets[i].nameKey == key) return &h->jointSockets[i];
  return nullptr;
}
}  // namespace

AttachIKTrack::AttachIKTrack() : Track(sizeof(AttachIKTrackImage)) {
  Image().Set<int32_t>(offsetof(AttachIKTrackImage, target), 1);
}

bool AttachIKTrack::Start(ActionContext* context) {
  CPed* ped = context ? context->Ped : nullptr;
  CEntity* e = PedEntity(ped);
  if (!e) return true;
  const int32_t kind = Image().Get<int32_t>(offsetof(AttachIKTrackImage, target));
  // Kind 4 only raises a flag on the ped and needs neither effector nor joint, so it is handled
  // before those lookups can end the method.
  if (kind == 4) {
    if (PedConditionFacts* f = svc::Peds().ConditionFacts(ped)) f->PedFlags[kFootPlacementFlag] = 1;
    return true;
  }
  AM_IKEffector* effector =
      FindEffector(e->animModel, TextField(offsetof(AttachIKTrackImage, effector)));
  if (!effector) return true;
  // A kind without a branch below leaves the target null, so no socket is found and nothing is
  // attached.
  CEntity* target = nullptr;
  if (kind == 0) {
    target = e;
  } else if (kind == 1) {
    target = PedEntity(svc::Peds().GrapplePartner(ped));
  } else if (kind == 3) {
    target = svc::Peds().VehicleOrProp(ped);
  }
  AM_RenObj* model = target ? target->animModel : nullptr;
  const char* joint = TextField(offsetof(AttachIKTrackImage, joint));
  AM_Socket* socket = FindJointSocket(model, joint ? ComputeNameHash(joint) : 0);
  if (!socket) return true;
  // An effector never reaches for its own end joint.
  if (model == e->animModel && effector->chain &&
      socket->jointIndex == effector->chain->middleJoint + 1)
    return true;
  // The effector is changed only after every lookup has succeeded, so a failed attach leaves an
  // earlier one as it was.
  effector->flags |= kEffectorActive;
  effector->fadeTimer = effector->fadeDuration = 0.0f;
  effector->targetSocket = socket;
  // The socket belongs to the hierarchy, not to one body, so the instance has to be stored with it
  // to tell whose joint is meant.
  effector->targetInstance = model;
  return true;
}

bool DetachIKTrack::Start(ActionContext* context) {
  CEntity* e = PedEntity(context ? context->Ped : nullptr);
  AM_IKEffector* effector =
      e ? FindEffector(e->animModel, TextField(offsetof(DetachIKTrackImage, effector))) : nullptr;
  if (!effector) return true;
  // Clears the active bit alone; the other flags stay, and so do the socket and instance that
  // AttachIKTrack stored.
  effector->flags &= ~kEffectorActive;
  effector->fadeTimer = effector->fadeDuration = 0.0f;
  effector->targetPosition = CVector();
  return true;
}
