#include "acttree/controller/loco_mode_tracks.h"

#include <cmath>
#include <cstddef>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"

namespace {
using Img = JumpLocoTrackImage;
constexpr int32_t kApproach = 0;
constexpr int32_t kJumping = 1;
constexpr int32_t kLanding = 2;
constexpr int32_t kMaxAttempts = 3;
constexpr int32_t kJumpObjectiveKind = 26;
constexpr int32_t kJumpRequest = 4;
constexpr uint32_t kOverallMs = 30000;
constexpr uint32_t kAttemptMs = 10000;
constexpr uint32_t kLandingMs = 3000;
constexpr uint32_t kTakeOffFlags = 0xC1C;
constexpr uint32_t kLandingFlags = 0xC08;
constexpr float kWalkSpeed = 1.0f;
constexpr float kNearRadius = 0.3f;
constexpr float kCrowdedRadius = 5.0f;

CVector VecOf(const float (&f)[3]) { return CVector(f[0], f[1], f[2]); }

float FlatDistance(const CVector& a, const CVector& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Heading 0 faces +y; a quarter turn faces -x.
CVector ForwardOf(float heading) { return CVector(-std::sin(heading), std::cos(heading), 0.0f); }
}  // namespace

JumpLocoTrack::JumpLocoTrack() : ContextTrack(sizeof(Img)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

int32_t JumpLocoTrack::State() const { return Image().Get<int32_t>(offsetof(Img, state)); }
int32_t JumpLocoTrack::Attempts() const { return Image().Get<int32_t>(offsetof(Img, attempts)); }

namespace {
CCountdownTimer TimerOf(const Track& t) {
  CCountdownTimer c;
  c.running = t.Image().Get<uint8_t>(offsetof(Img, timerRunning));
  c.start = t.Image().Get<uint32_t>(offsetof(Img, timerStart));
  c.duration = t.Image().Get<uint32_t>(offsetof(Img, timerMs));
  return c;
}

void StartTimer(Track& t, uint32_t ms) {
  CCountdownTimer c;
  c.Start(ms);
  t.Image().Set<uint8_t>(offsetof(Img, timerRunning), c.running);
  t.Image().Set<uint32_t>(offsetof(Img, timerStart), c.start);
  t.Image().Set<uint32_t>(offsetof(Img, timerMs), c.duration);
}

// The jump's own motion: turned to the heading, moving along it at its speed.
void HoldJumpMotion(CPed* ped, float heading, const CVector& direction, float speed) {
  svc::Peds().SetHeadingNow(svc::Peds().PedEntity(ped), heading);
  svc::Peds().SetMotionDirections(ped, direction);
  if (PedActionRequests* r = svc::Peds().ActionRequests(ped)) r->IntentionSpeed = speed;
}
}  // namespace

bool JumpLocoTrack::Start(ActionContext* context) {
  m_context = context;
  // The raise is the node's to keep: nothing lowers it at the end.
  if (context && context->Ped) svc::Peds().AddNeverOffscreen(context->Ped, 1);
  Image().Set<int32_t>(offsetof(Img, state), kApproach);
  Image().Set<int32_t>(offsetof(Img, attempts), 0);
  StartTimer(*this, kOverallMs);
  return true;
}

bool JumpLocoTrack::Update(float) {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  JumpOrderFacts order;
  if (!ped || !svc::AI().CurrentJumpOrder(ped, &order)) return false;
  const CEntity* body = svc::Peds().PedEntity(ped);
  if (!body) return false;
  const CVector at = body->GetPosition();
  const CVector takeOff = VecOf(order.takeOff);
  const CVector landing = VecOf(order.landing);
  const bool jump = order.kind == kJumpObjectiveKind;
  const CVector direction = jump ? ForwardOf(order.heading) : CVector();
  const float speed = jump ? order.speed : 0.0f;
  const bool hasLanding = jump && order.hasLanding;
  bool done = hasLanding && order.landingReached;
  int32_t state = State();
  if (state == kApproach) {
    if (svc::Peds().IsJumping(ped)) {
      // In the air of an earlier press: wait for it to come down.
    } else if (Attempts() >= kMaxAttempts) {
      done = true;
    } else if (hasLanding && order.landingBlocked) {
      svc::Peds().MoveTo(ped, takeOff, kTakeOffFlags, kWalkSpeed, kCrowdedRadius);
    } else if (FlatDistance(at, takeOff) < kNearRadius) {
      HoldJumpMotion(ped, order.heading, direction, speed);
      if (PedActionRequests* r = svc::Peds().ActionRequests(ped))
        r->SetActionRequest(kJumpRequest, 1, 0.0f);
      Image().Set<int32_t>(offsetof(Img, attempts), Attempts() + 1);
      state = kJumping;
      StartTimer(*this, kAttemptMs);
    } else {
      svc::Peds().MoveTo(ped, takeOff, kTakeOffFlags, kWalkSpeed, kNearRadius);
    }
  } else if (state == kJumping) {
    if (svc::Peds().IsJumping(ped)) {
      HoldJumpMotion(ped, order.heading, direction, speed);
    } else if (!hasLanding) {
      done = true;
    } else {
      state = kLanding;
      StartTimer(*this, kLandingMs);
    }
  } else if (state == kLanding) {
    if (TimerOf(*this).HasExpired()) {
      state = kApproach;
      StartTimer(*this, kAttemptMs);
    } else if (FlatDistance(at, landing) < kNearRadius) {
      done = true;
    } else {
      svc::Peds().MoveTo(ped, landing, kLandingFlags, kWalkSpeed, kNearRadius);
    }
  }
  Image().Set<int32_t>(offsetof(Img, state), state);
  if (done || TimerOf(*this).HasExpired()) {
    svc::AI().RemoveCurrentObjective(ped);
    return false;
  }
  return true;
}
