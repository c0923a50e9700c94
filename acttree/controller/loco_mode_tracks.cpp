/*
 * Runs three movement behaviours for a ped: a jump order with retries, a rat-like animal that
 * roams, flees and seeks food, and a ped held to a tether centre. Each behaviour sets itself up in
 * Start and then does one step in Update. Working state such as phase, countdowns and destination
 * sits in the track's image, read and written by field offset, while the context pointer is kept
 * from Start for the later calls. Movement goes out as MoveTo orders and as direct writes to the
 * ped's action requests, so the order of those writes within an Update matters.
 */
#include "acttree/controller/loco_mode_tracks.h"

#include <cmath>
#include <cstddef>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "gameplay/pickups.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "world/entities/entity.h"

namespace {
using Img = JumpLocoTrackImage;
constexpr int32_t kApproach = 0;
constexpr int32_t kJumping = 1;
constexpr int32_t kLanding = 2;
constexpr int32_t kMaxAttempts = 3;
constexpr int32_t kJumpObjectiveKind = 26;
constexpr int32_t kJumpRequest = 4;
// One countdown serves all three limits, so starting one replaces the last. The first approach
// gets 30 seconds, the wait in the air 10, the walk to the landing point 3, and each later
// approach 10.
constexpr uint32_t kOverallMs = 30000;
constexpr uint32_t kAttemptMs = 10000;
constexpr uint32_t kLandingMs = 3000;
constexpr uint32_t kTakeOffFlags = 0xC1C;
constexpr uint32_t kLandingFlags = 0xC08;
constexpr float kWalkSpeed = 1.0f;
constexpr float kNearRadius = 0.3f;
constexpr float kCrowdedRadius = 5.0f;

CVector VecOf(const float (&f)[3]) { return CVector(f[0], f[1], f[2]); }

// Height is ignored, so a ped directly above or below a point counts as being at it.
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
// Rebuilds the countdown from its three image fields. The result is a copy: changes to it are lost
// unless they are written back, as StartTimer does.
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
  // With no ped or no current jump order the track returns false and leaves the objective list
  // alone; only the exit at the bottom removes an objective.
  if (!ped || !svc::AI().CurrentJumpOrder(ped, &order)) return false;
  const CEntity* body = svc::Peds().PedEntity(ped);
  if (!body) return false;
  const CVector at = body->GetPosition();
  const CVector takeOff = VecOf(order.takeOff);
  const CVector landing = VecOf(order.landing);
  // Other order kinds share the take-off point but get a default direction, zero speed and no
  // landing, so for them coming down from the jump is the whole job.
  const bool jump = order.kind == kJumpObjectiveKind;
  const CVector direction = jump ? ForwardOf(order.heading) : CVector();
  const float speed = jump ? order.speed : 0.0f;
  const bool hasLanding = jump && order.hasLanding;
  // The order's own landing flag finishes the job from whichever state the track is in, though the
  // state step below still runs once more.
  bool done = hasLanding && order.landingReached;
  int32_t state = State();
  if (state == kApproach) {
    if (svc::Peds().IsJumping(ped)) {
      // In the air of an earlier press: wait for it to come down.
    } else if (Attempts() >= kMaxAttempts) {
      // Presses are counted, not failures seen. After the third press misses its landing, the
      // state returns to approach and the next update on the ground finds 3 >= 3 and gives up.
      done = true;
    } else if (hasLanding && order.landingBlocked) {
      // While the landing is blocked no jump is pressed, however close the ped is. The order
      // carries the wide radius of 5 instead of 0.3, so the ped need not stand right on the
      // take-off point.
      svc::Peds().MoveTo(ped, takeOff, kTakeOffFlags, kWalkSpeed, kCrowdedRadius);
    } else if (FlatDistance(at, takeOff) < kNearRadius) {
      // Heading and speed are set before the request so that the jump begins along the ordered
      // direction, not along the walk that brought the ped here.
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
      // Repeated on each update in the air, so the heading, direction and speed stay those of the
      // order until the ped comes down.
      HoldJumpMotion(ped, order.heading, direction, speed);
    } else if (!hasLanding) {
      done = true;
    } else {
      state = kLanding;
      StartTimer(*this, kLandingMs);
    }
  } else if (state == kLanding) {
    // Running out of time here means a missed landing, not the end: the ped walks back for another
    // try. The countdown is restarted at once, otherwise the expiry test at the bottom would drop
    // the objective in this same update.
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
  // Reached with an expired countdown only from approach or from the air, since the landing state
  // restarts its own. Either way the objective is removed, whether the jump succeeded or was given
  // up.
  if (done || TimerOf(*this).HasExpired()) {
    svc::AI().RemoveCurrentObjective(ped);
    return false;
  }
  return true;
}

namespace {
using Rat = RatLocoTrackImage;
constexpr uint32_t kRatMoveFlags = 0xC;
constexpr float kRatArrival = 0.3f;
// Wider than the 0.3 given to MoveTo, so a roam or flee spot counts as reached shortly before the
// move order's own radius is met.
constexpr float kRatReached = 0.5f;
constexpr float kFoodRange = 10.0f;
constexpr int32_t kFoodStimulus = 29;
constexpr uint32_t kRoamSlice = 4;
constexpr float kRoamMin = 5.0f;
constexpr float kRoamMax = 10.0f;
constexpr float kFleeMargin = 1.0f;
constexpr uint32_t kPauseMs = 3000;
constexpr uint32_t kFoodCoolDownMs = 10000;
constexpr float kWobbleRate = 3.0f;
constexpr float kWobbleWidth = 0.5f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kPi = 3.14159265f;

// Both macros take the value type from the field's declaration, so changing a field's type in the
// image struct changes the accesses with it. They need a member function's Image() and are
// undefined after the rat code.
#define RAT(field) Image().Get<decltype(Rat::field)>(offsetof(Rat, field))
#define SET_RAT(field, v) Image().Set<decltype(Rat::field)>(offsetof(Rat, field), (v))

// Scales one draw by one more than the largest draw. The 1.0f makes that sum a float, so it cannot
// overflow an integer.
float Random01() { return static_cast<float>(plat::CRand()) / (plat::kCRandMax + 1.0f); }

// Expects three consecutive floats at the offset, x first; StoreVec writes the same layout.
CVector LoadVec(const Track& t, size_t at) {
  return CVector(t.Image().Get<float>(static_cast<uint32_t>(at)),
                 t.Image().Get<float>(static_cast<uint32_t>(at + 4)),
                 t.Image().Get<float>(static_cast<uint32_t>(at + 8)));
}

void StoreVec(Track& t, size_t at, const CVector& v) {
  t.Image().Set<float>(static_cast<uint32_t>(at), v.x);
  t.Image().Set<float>(static_cast<uint32_t>(at + 4), v.y);
  t.Image().Set<float>(static_cast<uint32_t>(at + 8), v.z);
}

// Expects the running byte at the offset, the start at +4 and the duration at +8. StoreTimer must
// keep the same layout.
CCountdownTimer LoadTimer(const Track& t, size_t at) {
  CCountdownTimer c;
  c.running = t.Image().Get<uint8_t>(static_cast<uint32_t>(at));
  c.start = t.Image().Get<uint32_t>(static_cast<uint32_t>(at + 4));
  c.duration = t.Image().Get<uint32_t>(static_cast<uint32_t>(at + 8));
  return c;
}

void StoreTimer(Track& t, size_t at, const CCountdownTimer& c) {
  t.Image().Set<uint8_t>(static_cast<uint32_t>(at), c.running);
  t.Image().Set<uint32_t>(static_cast<uint32_t>(at + 4), c.start);
  t.Image().Set<uint32_t>(static_cast<uint32_t>(at + 8), c.duration);
}

// The distance from a point to the segment a..b.
float DistanceToSegment(const CVector& p, const CVector& a, const CVector& b) {
  const CVector ab = b - a;
  const float len2 = ab.MagnitudeSqr();
  // The share of the way along a..b at which p projects, clamped below to the ends. A segment of
  // no length gives 0, so the result is then the distance to a and nothing is divided by zero.
  float t = len2 > 0.0f ? ((p - a).x * ab.x + (p - a).y * ab.y + (p - a).z * ab.z) / len2 : 0.0f;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return (p - (a + ab * t)).Magnitude();
}
}  // namespace

RatLocoTrack::RatLocoTrack() : ContextTrack(sizeof(Rat)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  SET_RAT(speed, 0.5f);
  SET_RAT(unused28, 1.0f);
  // The alarm distance must stay below the safe distance. The gap between 2 and 5 keeps the animal
  // from flipping between roaming and fleeing when the player stands near one limit.
  SET_RAT(alarmDistance, 2.0f);
  SET_RAT(safeDistance, 5.0f);
}

int32_t RatLocoTrack::State() const { return RAT(state); }
bool RatLocoTrack::HasDestination() const { return RAT(hasDestination) != 0; }
CVector RatLocoTrack::Destination() const { return LoadVec(*this, offsetof(Rat, destination)); }

// Copies both positions into the image so that all steps of one update work from the same values.
// When a body is not found, the position stored earlier stays.
void RatLocoTrack::Refresh() {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  const CEntity* body = ped ? svc::Peds().PedEntity(ped) : nullptr;
  if (body) StoreVec(*this, offsetof(Rat, position), body->GetPosition());
  CPed* player = svc::Peds().PlayerPed();
  const CEntity* pb = player ? svc::Peds().PedEntity(player) : nullptr;
  if (pb) StoreVec(*this, offsetof(Rat, player), pb->GetPosition());
}

// The point is stored even when it is not held, so Destination() can return a rejected spot;
// HasDestination() tells whether it was accepted.
void RatLocoTrack::SetDestination(const CVector& at, bool held) {
  StoreVec(*this, offsetof(Rat, destination), at);
  SET_RAT(hasDestination, static_cast<uint8_t>(held ? 1 : 0));
}

// A new state starts its countdown afresh and forgets where it was going.
void RatLocoTrack::EnterState(int32_t state, bool held) {
  SET_RAT(state, state);
  StoreTimer(*this, offsetof(Rat, stateRunning), CCountdownTimer{});
  SetDestination(LoadVec(*this, offsetof(Rat, position)), held);
}

// A spot must lie inside the ped's tether and be walkable. Without a ped no spot passes.
bool RatLocoTrack::SpotOk(const CVector& at) const {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  return ped && svc::AI().TetherContains(ped, at) && svc::AI().IsWalkablePoint(at);
}

bool RatLocoTrack::FindFood(CVector* at) const {
  // After a rest the animal ignores food while this countdown runs, so it does not turn straight
  // back to what it just left.
  if (LoadTimer(*this, offsetof(Rat, foodRunning)).IsRunning()) return false;
  const CVector me = LoadVec(*this, offsetof(Rat, position));
  // Distances are compared squared, so the search starts at 100 for a range of 10. Each nearer
  // pickup lowers the limit, and of two equally near ones the first keeps its place.
  float best = kFoodRange * kFoodRange;
  bool found = false;
  for (int32_t i = 0; i < kMaxPickups; ++i) {
    const CPickup* p = CPickups::Record(i);
    if (!p || !p->InUse() || !p->present) continue;
    const float d2 = (p->position - me).MagnitudeSqr();
    if (d2 < best) {
      best = d2;
      *at = p->position;
      found = true;
    }
  }
  CPed* ped = m_context ? m_context->Ped : nullptr;
  CVector scent;
  // A scent wins over a pickup only when it is nearer. With no pickup in range it is taken at any
  // distance, since the range of 10 limits pickups only.
  if (ped && svc::AI().NewestStimulusFrom(svc::Peds().PedEntity(ped), kFoodStimulus, &scent) &&
      (!found || (scent - me).MagnitudeSqr() < best)) {
    *at = scent;
    found = true;
  }
  return found;
}

// A failed order drops the destination, so roaming picks a new spot at a later frame slice instead
// of resting as CommonStep does.
bool RatLocoTrack::MoveOrder() {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  const bool ok =
      ped && svc::Peds().MoveTo(ped, Destination(), kRatMoveFlags, RAT(speed), kRatArrival);
  if (!ok) SET_RAT(hasDestination, 0);
  return ok;
}

void RatLocoTrack::CommonStep() {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  if (ped && svc::Peds().MoveTo(ped, Destination(), kRatMoveFlags, RAT(speed), kRatArrival)) return;
  // A move that fails rests the animal rather than retrying every frame.
  if (State() != kPause) {
    // The state is set directly rather than through EnterState, which would clear the countdown
    // and move the destination to the animal's own position.
    SET_RAT(state, kPause);
    CCountdownTimer pause;
    pause.Start(kPauseMs);
    StoreTimer(*this, offsetof(Rat, stateRunning), pause);
  }
}

void RatLocoTrack::StateStep(int32_t depth) {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  const CEntity* body = ped ? svc::Peds().PedEntity(ped) : nullptr;
  if (!body) return;
  const CVector me = LoadVec(*this, offsetof(Rat, position));
  const CVector player = LoadVec(*this, offsetof(Rat, player));
  const float alarm = RAT(alarmDistance);
  const float safe = RAT(safeDistance);
  switch (State()) {
    case kRoam: {
      // Looking for food and choosing a spot happen only on due frames, which spreads the pickup
      // scan over time. The path checks and the move order below run on every update.
      if (body->IsFrameSliceDue(kRoamSlice)) {
        CVector food;
        if (FindFood(&food)) {
          // EnterState would overwrite the destination with the animal's own position, so the
          // state and the food's position are set by hand.
          SET_RAT(state, kGoToFood);
          SetDestination(food, true);
          return;
        }
        if (!HasDestination()) {
          // A random heading and a distance from 5 to 10. A draw of 0.5 for the distance gives 5 +
          // 0.5 * 5 = 7.5. A spot that fails SpotOk is not held, and another is drawn at the next
          // due frame.
          const CVector to =
              me + ForwardOf(Random01() * kTwoPi) * (kRoamMin + Random01() * (kRoamMax - kRoamMin));
          SetDestination(to, SpotOk(to));
        }
      }
      if (!HasDestination()) return;
      const CVector dest = Destination();
      // The spot is also dropped when the straight path to it passes within the alarm distance of
      // the player, even if both of its ends are far enough away.
      if (FlatDistance(me, dest) < kRatReached || DistanceToSegment(player, me, dest) < alarm)
        SET_RAT(hasDestination, 0);
      if (HasDestination()) MoveOrder();
      return;
    }
    case kFlee: {
      if ((player - me).Magnitude() > safe) {
        EnterState(kRoam, false);
        // Lets roaming act in this same update. The depth argument limits this to one nested call.
        if (depth == 0) StateStep(1);
        return;
      }
      const float away = safe + kFleeMargin;
      // A flee destination is good only while it lies beyond the safe distance from the player.
      // Update enters this state holding the animal's own position, which fails this test and so
      // yields a spot straight away from the player at once.
      if (HasDestination() && (Destination() - player).Magnitude() <= safe) {
        CVector off = me - player;
        off.z = 0.0f;
        const float len = std::sqrt(off.x * off.x + off.y * off.y);
        off = len > 0.0f ? off * (1.0f / len) : ForwardOf(Random01() * kTwoPi);
        // With the player at (0, 0), the animal at (1, 0) and a safe distance of 5, the direction
        // is (1, 0) and the spot is (6, 0). The extra 1 puts it past the limit that ends the
        // flight.
        const CVector to = player + off * away;
        SetDestination(to, SpotOk(to));
      }
      if (!HasDestination()) {
        // When the straight line away is not allowed, one random direction around the player is
        // tried, at the same distance.
        const CVector to = player + ForwardOf(Random01() * kTwoPi) * away;
        SetDestination(to, SpotOk(to));
      }
      if (HasDestination() && FlatDistance(me, Destination()) < kRatReached)
        SET_RAT(hasDestination, 0);
      if (HasDestination()) MoveOrder();
      CommonStep();
      return;
    }
    case kGoToFood:
      // There is no arrival test: this state is left when MoveTo fails, which starts the rest, or
      // when the player comes within the alarm distance.
      CommonStep();
      return;
    case kPause:
      if (LoadTimer(*this, offsetof(Rat, stateRunning)).HasExpired()) {
        EnterState(kRoam, false);
        CCountdownTimer cool;
        cool.Start(kFoodCoolDownMs);
        // Stored after EnterState, which touches only the state countdown, so the 10 seconds
        // without food search carry on into roaming.
        StoreTimer(*this, offsetof(Rat, foodRunning), cool);
      }
      return;
    default:
      EnterState(kRoam, false);
      return;
  }
}

void RatLocoTrack::Wobble() {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  PedActionRequests* r = ped ? svc::Peds().ActionRequests(ped) : nullptr;
  // The phase advances by 3 radians per second and is then wrapped to stay within -pi..pi. It
  // moves on even when the ped has no action requests.
  float phase = RAT(wobble) + kTimeStepUnitSeconds * CFrameTimer::m_timeStep * kWobbleRate;
  while (phase > kPi) phase -= kTwoPi;
  while (phase < -kPi) phase += kTwoPi;
  SET_RAT(wobble, phase);
  if (!r) return;
  const float mx = r->IntentionDirection[0], my = r->IntentionDirection[1],
              mz = r->IntentionDirection[2];
  const float c = kWobbleWidth * std::cos(phase);
  // Adds a sideways part, (-my, mx) scaled by c, and then restores unit length. Heading (0, 1) at
  // phase 0 has c = 0.5 and becomes (-0.5, 1), or about (-0.45, 0.89): some 27 degrees to the
  // left.
  CVector m(mx - my * c, my + mx * c, mz);
  const float len = m.Magnitude();
  // A ped with no intended direction has nothing to sway, and dividing by its zero length must be
  // avoided.
  if (len <= 0.0f) return;
  m = m * (1.0f / len);
  r->IntentionDirection[0] = m.x;
  r->IntentionDirection[1] = m.y;
  r->IntentionDirection[2] = m.z;
}

bool RatLocoTrack::Start(ActionContext* context) {
  m_context = context;
  // A random starting phase keeps several animals from swaying in step.
  SET_RAT(wobble, Random01() * kTwoPi);
  Refresh();
  if (State() != kRoam) EnterState(kRoam, false);
  return true;
}

bool RatLocoTrack::Update(float) {
  Refresh();
  const CVector me = LoadVec(*this, offsetof(Rat, position));
  const CVector player = LoadVec(*this, offsetof(Rat, player));
  // The player is looked up again because Refresh keeps the last stored position when there is no
  // player. An animal already fleeing is not entered again, which would reset its destination on
  // each update.
  if (svc::Peds().PlayerPed() && (player - me).Magnitude() < RAT(alarmDistance) && State() != kFlee)
    EnterState(kFlee, true);
  StateStep(0);
  // Comes after the state step so that the sway is laid over the direction standing in the
  // requests once the orders are given.
  Wobble();
  return true;
}

#undef RAT
#undef SET_RAT

namespace {
using Teth = TetherLocoTrackImage;
constexpr int32_t kRingSize = 30;
constexpr float kMaxTetherSpeed = 1.5f;
constexpr float kCatchUpFacing = 0.45f;
constexpr float kStillAnchor = 0.01f;
constexpr float kBarelyMoving = 0.1f;
constexpr uint32_t kFollowFlags = 0x1C;
constexpr uint32_t kTetherFlags = 0x20014;

#define TETH(field) Image().Get<decltype(Teth::field)>(offsetof(Teth, field))
#define SET_TETH(field, v) Image().Set<decltype(Teth::field)>(offsetof(Teth, field), (v))

// Points with the same x and y give a default vector instead of a division by zero.
CVector UnitFlat(const CVector& from, const CVector& to) {
  CVector d = to - from;
  d.z = 0.0f;
  const float len = std::sqrt(d.x * d.x + d.y * d.y);
  return len > 0.0f ? d * (1.0f / len) : CVector();
}

void Face(PedActionRequests* r, const CVector& d) {
  r->FaceDirection[0] = d.x;
  r->FaceDirection[1] = d.y;
  r->FaceDirection[2] = 0.0f;
}
}  // namespace

TetherLocoTrack::TetherLocoTrack() : ContextTrack(sizeof(Teth)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  SET_TETH(goToTarget, 1);
  // A negative value means no override: Start then leaves the tether's radius alone and End does
  // not write one.
  SET_TETH(radiusOverride, -1.0f);
  SET_TETH(freeDistance, 1.0f);
  SET_TETH(faceAnchor, 1);
  SET_TETH(catchUpGain, 0.05f);
  SET_TETH(catchUpMin, 1.0f);
}

bool TetherLocoTrack::LastOrderSucceeded() const { return TETH(ordered) != 0; }

void TetherLocoTrack::ClearRing() {
  // Zero marks an empty slot, so a cleared ring adds nothing to the average.
  for (int32_t i = 0; i < kRingSize; ++i)
    Image().Set<float>(static_cast<uint32_t>(offsetof(Teth, ring) + 4 * i), 0.0f);
  SET_TETH(ringIndex, 0);
}

bool TetherLocoTrack::Start(ActionContext* context) {
  m_context = context;
  SET_TETH(ordered, 0);
  CPed* ped = context ? context->Ped : nullptr;
  if (!ped) return true;
  svc::Peds().SetStrafing(ped, false);
  PedTetherFacts tether;
  if (!svc::Peds().TetherFacts(ped, &tether)) return true;
  svc::Peds().SetTetherOffset(ped, CVector(TETH(offsetX), TETH(offsetY), 0.0f));
  if (TETH(radiusOverride) >= 0.0f) {
    // Keeps the radius read before the override is applied; End writes it back under the same test
    // on radiusOverride.
    SET_TETH(savedRadius, tether.radius);
    svc::Peds().SetTetherRadius(ped, TETH(radiusOverride));
  }
  // The centre is read again: the new offset moves an anchored one.
  svc::Peds().TetherFacts(ped, &tether);
  // Gives the catch-up term in the first Update a starting point, so it does not measure movement
  // from an old position.
  StoreVec(*this, offsetof(Teth, lastDestination), VecOf(tether.centre));
  return true;
}

bool TetherLocoTrack::Update(float) {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  const CEntity* body = ped ? svc::Peds().PedEntity(ped) : nullptr;
  PedTetherFacts tether;
  if (!body || !svc::Peds().TetherFacts(ped, &tether)) return false;
  PedActionRequests* r = svc::Peds().ActionRequests(ped);
  const CVector at = body->GetPosition();
  CPed* anchor = tether.anchor;
  const CEntity* anchorBody = anchor ? svc::Peds().PedEntity(anchor) : nullptr;
  // An anchor without a body is treated as no anchor, so the tests on anchor below also guard the
  // uses of anchorBody.
  if (!anchorBody) anchor = nullptr;
  CEntity* target = TETH(goToTarget) ? svc::Peds().TargetEntity(ped) : nullptr;
  // A target of the node's choosing only moves the ped when the tether's own option says so.
  CVector dest = VecOf(tether.centre);
  if (target && tether.moveToTarget) dest = target->GetPosition();
  const float dist = FlatDistance(at, dest);
  bool allowed = true;
  // Only the move order is withheld. The speed, the facing and the stored destination are still
  // worked out, and the ordered flag keeps its earlier value.
  if (TETH(stayPut) && ((anchor && !tether.anchorInside) || svc::Minigames().MinigameRunning()))
    allowed = false;

  float over = dist - TETH(freeDistance);
  if (over < 0.0f) over = 0.0f;
  // Speed grows with the distance beyond the free zone, measured against the radius. At distance 4
  // with a free distance of 1 and a radius of 6 it is 3 / 6 = 0.5. A tether without a radius uses
  // its own speed.
  float s = tether.radius > 0.0f ? over / tether.radius : tether.speed;
  CVector forward;
  body->GetForward(forward);
  const CVector toDest = dest - at;
  const float step = kTimeStepUnitSeconds * CFrameTimer::m_timeStep;
  // Adds speed when the destination itself is moving. The vector to it is not normalised, so 0.45
  // is a length ahead of the ped rather than an angle: the farther the destination, the wider the
  // accepted angle. A move of 0.2 in a step of 0.04 is 5 per second, which adds 0.25 at the
  // default gain.
  if (TETH(catchUp) && dist >= TETH(catchUpMin) &&
      forward.x * toDest.x + forward.y * toDest.y + forward.z * toDest.z > kCatchUpFacing &&
      step > 0.0f)
    s += TETH(catchUpGain) * FlatDistance(LoadVec(*this, offsetof(Teth, lastDestination)), dest) /
         step;
  bool cleared = false;
  // Written as a negated comparison so that a NaN is caught together with negative values and
  // becomes 0.
  if (!(s >= 0.0f)) {
    s = 0.0f;
    ClearRing();
    cleared = true;
  } else if (s > kMaxTetherSpeed) {
    s = kMaxTetherSpeed;
  } else if (s == 0.0f) {
    // Clearing the ring at zero lets the ped stop at once, without old speeds carrying on through
    // the average.
    ClearRing();
    cleared = true;
  }
  if (!cleared) {
    CVector anchorSpeed;
    const bool still =
        anchor && svc::World().MoveSpeed(const_cast<CEntity*>(anchorBody), &anchorSpeed) &&
        std::sqrt(anchorSpeed.x * anchorSpeed.x + anchorSpeed.y * anchorSpeed.y) < kStillAnchor;
    if (still) {
      // With the anchor standing still the current speed is used unsmoothed, and older speeds are
      // forgotten.
      ClearRing();
    } else if (!TETH(noSmoothing)) {
      int32_t index = TETH(ringIndex);
      if (index < 0 || index >= kRingSize) index = 0;
      // The ring stores the speed before smoothing and the average covers only filled slots. After
      // a clear, speeds of 0.6 and 1.0 give 0.8, not a sum spread over 30 slots.
      Image().Set<float>(static_cast<uint32_t>(offsetof(Teth, ring) + 4 * index), s);
      SET_TETH(ringIndex, (index + 1) % kRingSize);
      float sum = 0.0f;
      int32_t n = 0;
      for (int32_t i = 0; i < kRingSize; ++i) {
        const float v = Image().Get<float>(static_cast<uint32_t>(offsetof(Teth, ring) + 4 * i));
        if (v > 0.0f) {
          sum += v;
          ++n;
        }
      }
      if (n > 0) s = sum / static_cast<float>(n);
    }
  }
  m_lastSpeed = s;

  if (allowed) {
    const uint32_t flags = tether.followingLeader ? kFollowFlags : kTetherFlags;
    SET_TETH(ordered, static_cast<uint8_t>(
                          svc::Peds().MoveTo(ped, dest, flags, s, TETH(freeDistance)) ? 1 : 0));
  }
  // Stored on each update, even when no order was given, so the catch-up term measures one step of
  // movement rather than a build-up.
  StoreVec(*this, offsetof(Teth, lastDestination), dest);
  // A ped that is barely moving counts as not ordered, which lets the facing code below turn it.
  // LastOrderSucceeded() then returns false although MoveTo accepted the order.
  if (TETH(ordered) && s < kBarelyMoving) SET_TETH(ordered, 0);

  bool strafe = false;
  CPed* top = anchor ? svc::AI().TopLeader(ped) : nullptr;
  const bool anchorLeads = anchor && top == anchor;
  if (r && TETH(faceAnchor)) {
    // Facing the target comes before facing the anchor, and it is the one case that turns strafing
    // on.
    if (target && !TETH(ordered)) {
      strafe = true;
      Face(r, UnitFlat(at, target->GetPosition()));
    } else if (anchor && !TETH(ordered) &&
               (anchorLeads ||
                (anchor == svc::Peds().PlayerPed() && svc::AI().IsReadyToBeKissed(ped)))) {
      const CVector d = UnitFlat(at, anchorBody->GetPosition());
      Face(r, d);
      r->IntentionDirection[0] = d.x;
      r->IntentionDirection[1] = d.y;
      r->IntentionDirection[2] = 0.0f;
      // Zero speed with a set direction turns the ped toward the anchor without walking to it.
      r->IntentionSpeed = 0.0f;
    }
  } else if (r && TETH(copyLeader) && anchorLeads &&
             !(!tether.holdingHands && tether.followingLeader)) {
    const PedActionRequests* lead = svc::Peds().ActionRequests(anchor);
    // Reached only with faceAnchor off. The leader's pose is copied only while the leader intends
    // no movement, so a walking leader does not overwrite the follower's own direction.
    if (lead && lead->IntentionSpeed == 0.0f) {
      for (int i = 0; i < 3; ++i) {
        r->FaceDirection[i] = lead->FaceDirection[i];
        r->IntentionDirection[i] = lead->IntentionDirection[i];
      }
      r->IntentionSpeed = 0.0f;
    }
  }
  // Written on each update, so strafing ends as soon as the target is gone or a move order takes
  // over.
  svc::Peds().SetStrafing(ped, strafe);
  if (target) svc::AI().RequestAttackSlot(ped);
  return true;
}

bool TetherLocoTrack::End() {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  if (!ped) return true;
  svc::Peds().SetStrafing(ped, false);
  // The offset goes back to a default vector, not to a value held before Start; only the radius
  // has a saved copy.
  svc::Peds().SetTetherOffset(ped, CVector());
  if (TETH(radiusOverride) >= 0.0f) svc::Peds().SetTetherRadius(ped, TETH(savedRadius));
  return true;
}

#undef TETH
#undef SET_TETH
