/*
 * Applies small per-frame effects to a ped: animation parameters, buoyancy, slowing, sliding and
 * jumping. Settings and running values sit in a raw image read by offset; results leave through
 * shared state, namely the context's parametric value and locomotion events, the ped's action
 * requests and condition facts, and the entity's speed. When the ped or its body data is missing,
 * an update changes nothing and the track plays on. The jump depends on call order: Start works
 * out the launch velocity and flight time, Update flies them, and End hands the ped flags back.
 */
#include "acttree/controller/locomotion_cycle_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/core/kind_images.h"
#include "acttree/nodes/action_context.h"
#include "acttree/controller/animation_tracks.h"
#include "acttree/controller/board_model.h"
#include "acttree/controller/locomotion_track.h"
#include "acttree/controller/ped_hooks.h"
#include "app/core/frame_timer.h"
#include "services/ped_service.h"
#include "world/entities/physical.h"
#include "services/vehicle_service.h"

LocomotionCycleTrack::LocomotionCycleTrack() : Track(sizeof(LocomotionCycleTrackImage)) {}

// The phase goes into a one-shot slot: LocomotionAnimationNewTrack::Update takes a value of 0 or
// more as the next start phase and then writes -1 back.
bool LocomotionCycleTrack::Start(ActionContext* context) {
  if (context && context->LocomotionEvents)
    context->LocomotionEvents->CyclePhase() =
        Image().Get<float>(offsetof(LocomotionCycleTrackImage, phase));
  return true;
}

AnimationDriverSteerTrack::AnimationDriverSteerTrack()
    : Track(sizeof(AnimationDriverSteerTrackImage)) {
  using Img = AnimationDriverSteerTrackImage;
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  // These are the upper ends of the mapping. With both lower ends at 0, a steering angle of 1.57
  // gives about 0.5, and angles beyond pi stay at 1.
  Image().Set<float>(offsetof(Img, outputHigh), 1.0f);
  Image().Set<float>(offsetof(Img, inputHigh), 3.14159265f);
}

bool AnimationDriverSteerTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool AnimationDriverSteerTrack::Update(float) {
  using Img = AnimationDriverSteerTrackImage;
  if (!m_context || !m_context->Ped || !m_context->Parametric) return true;
  CEntity* vehicle = svc::Peds().RiddenVehicle(m_context->Ped);
  float angle = 0.0f;
  // Without a vehicle or a readable angle the parametric keeps its last value, so the pose does
  // not jump.
  if (!vehicle || !svc::Vehicles().SteeringAngle(vehicle, &angle)) return true;
  const ObjectImage& i = Image();
  *m_context->Parametric = LinearMapClamped(
      angle, i.Get<float>(offsetof(Img, inputLow)), i.Get<float>(offsetof(Img, inputHigh)),
      i.Get<float>(offsetof(Img, outputLow)), i.Get<float>(offsetof(Img, outputHigh)));
  return true;
}

AnimationDriverTargetSyncTrack::AnimationDriverTargetSyncTrack()
    : Track(sizeof(AnimationDriverTargetSyncTrackImage)) {}

bool AnimationDriverTargetSyncTrack::Start(ActionContext* context) {
  m_context = context;
  // Copying already at the start spares the partner a first frame on an old value.
  return Update(0.0f);
}

bool AnimationDriverTargetSyncTrack::Update(float) {
  if (!m_context || !m_context->Ped || !m_context->Parametric) return true;
  CPed* partner = svc::Peds().GrapplePartner(m_context->Ped);
  ActionContext* other = partner ? svc::Peds().PedContext(partner) : nullptr;
  if (other && other->Parametric) *other->Parametric = *m_context->Parametric;
  return true;
}

LocomotionLiquidTrack::LocomotionLiquidTrack() : Track(sizeof(LocomotionLiquidTrackImage)) {
  using Img = LocomotionLiquidTrackImage;
  Image().Set<float>(offsetof(Img, depthLimit), 1.4f);
  Image().Set<float>(offsetof(Img, unused28), 1.0f);
  Image().Set<float>(offsetof(Img, depthScale), 1.2f);
}

bool LocomotionLiquidTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool LocomotionLiquidTrack::Update(float) {
  using Img = LocomotionLiquidTrackImage;
  if (!m_context || !m_context->Ped) return true;
  CEntity* e = svc::Peds().PedEntity(m_context->Ped);
  PedLocomotionBody body;
  if (!e || !e->GetFlag(kEfPhysical) || !svc::Peds().LocomotionBody(m_context->Ped, body) ||
      !body.gravity)
    return true;
  auto* physical = static_cast<CPhysical*>(e);
  // The gravity bit is cleared on each update because the vertical acceleration is added by hand
  // below; with both at work gravity would count twice.
  physical->physFlagsA &= static_cast<uint8_t>(~kPhysAGravity);
  const ObjectImage& i = Image();
  const float z = e->GetPosition().z;
  const float g = *body.gravity;
  const float scale = i.Get<float>(offsetof(Img, depthScale));
  float acceleration = g;
  if (z < 0.0f) {
    // Below the surface z is negative, and the depth stops counting at the limit. With the
    // defaults, z = -3 is taken as -1.4, so the buoyancy term never exceeds 1.4 / 1.2, about 1.17
    // times gravity.
    const float depth = std::max(z, -i.Get<float>(offsetof(Img, depthLimit)));
    // A zero scale in the data would divide by zero: it floats as at the full depth.
    const float buoyancy = scale != 0.0f ? g * depth / scale : -g;
    acceleration = buoyancy - g - physical->moveSpeed.z * i.Get<float>(offsetof(Img, damping));
  }
  const float step = acceleration * CFrameTimer::m_timeStep;
  physical->moveSpeed.z += step;
  // The locomotion body carries a velocity of its own, so it gets the same step to stay level with
  // the entity's speed.
  if (body.velocity) body.velocity->z += step;
  return true;
}

LocomotionRetardTrack::LocomotionRetardTrack() : Track(sizeof(LocomotionRetardTrackImage)) {
  using Img = LocomotionRetardTrackImage;
  Image().Set<float>(offsetof(Img, factor), 0.5f);
  Image().Set<uint8_t>(offsetof(Img, scaleDesired), 1);
}

bool LocomotionRetardTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

// Multiplies in place, so it counts on LocomotionTrack::UpdateWalking having written a fresh
// desired speed first. On a value nobody renews the factor would pile up: 0.5 applied on two
// updates leaves 0.25.
bool LocomotionRetardTrack::Update(float) {
  using Img = LocomotionRetardTrackImage;
  if (!m_context) return true;
  const float factor = Image().Get<float>(offsetof(Img, factor));
  if (Image().Get<uint8_t>(offsetof(Img, scaleDesired)) && m_context->LocomotionEvents)
    m_context->LocomotionEvents->desiredSpeed *= factor;
  if (Image().Get<uint8_t>(offsetof(Img, scaleInput)) && m_context->Ped)
    if (PedActionRequests* r = svc::Peds().ActionRequests(m_context->Ped))
      r->IntentionSpeed *= factor;
  return true;
}

namespace {
constexpr int32_t kLocomotionFreeFlag = 8;
constexpr int32_t kBoardPhysicsFlag = 88;

CPhysical* PhysicalOf(ActionContext* c) {
  // The flag test is what makes the downcast valid; an entity that is not physical comes back as
  // null, like a missing ped.
  CEntity* e = c && c->Ped ? svc::Peds().PedEntity(c->Ped) : nullptr;
  return e && e->GetFlag(kEfPhysical) ? static_cast<CPhysical*>(e) : nullptr;
}

PedConditionFacts* FactsOf(ActionContext* c) {
  return c && c->Ped ? svc::Peds().ConditionFacts(c->Ped) : nullptr;
}

// The heading is held twice, in the entity and in the condition facts, and both must change
// together or conditions would test an old heading.
void SetHeadingOf(ActionContext* c, CEntity& e, float heading) {
  e.SetHeading(heading);
  if (PedConditionFacts* facts = FactsOf(c)) facts->Heading = heading;
}

// e^x by its Taylor polynomial to the fourth power, as the air drag is worked.
float ExpTaylor4(float x) {
  // Close only for small x: -1 gives 0.375 where e^x is 0.368. Below about -1.6 the polynomial
  // climbs again, so the exponent has to stay small.
  const float x2 = x * x;
  return 1.0f + x + x2 / 2.0f + x2 * x / 6.0f + x2 * x2 / 24.0f;
}
}  // namespace

LocomotionSlideTrack::LocomotionSlideTrack() : Track(sizeof(LocomotionSlideTrackImage)) {
  using Img = LocomotionSlideTrackImage;
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<float>(offsetof(Img, acceleration), 8.0f);
  Image().Set<float>(offsetof(Img, maximum), 20.0f);
}

bool LocomotionSlideTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool LocomotionSlideTrack::Update(float dt) {
  using Img = LocomotionSlideTrackImage;
  CPhysical* e = PhysicalOf(m_context);
  PedLocomotionBody body;
  CVector n;
  if (!e || !svc::Peds().LocomotionBody(m_context->Ped, body) || !body.velocity ||
      !svc::Peds().GroundNormal(m_context->Ped, &n))
    return true;
  // Returning false ends the slide. A normal with z of 0.98 leans about 11 degrees, so gentler
  // ground does not slide; the lower bound also protects the division by n.z below.
  if (!(n.z > 0.0001f && n.z < 0.98f)) return false;
  // This z puts d in the plane of the slope (its dot product with n is 0), pointing downhill. For
  // a unit normal its length is the tangent of the slope, so the push grows with steepness: at 45
  // degrees the length is 1 and the default acceleration 8, and the cap of 20 is reached at a
  // tangent of 2.5. The length must be read before d is normalised.
  CVector d{n.x, n.y, -(n.x * n.x + n.y * n.y) / n.z};
  const float a = std::min(d.Magnitude() * Image().Get<float>(offsetof(Img, acceleration)),
                           Image().Get<float>(offsetof(Img, maximum)));
  d.Normalise();
  const bool sliding = body.sliding && *body.sliding;
  if (sliding) {
    CVector f;
    e->GetForward(f);
    // The angular velocity starts at 0 and is dropped after the call; nothing carries over to the
    // next frame.
    float w = 0.0f;
    SetHeadingOf(m_context, *e, TurnTowardsHeading(f, CVector{d.x, d.y, 0.0f}, dt, 6.31f, 1.0f, w));
  }
  const float step = CFrameTimer::m_timeStep;
  // The time step divides below, so a stopped clock must leave before that.
  if (step <= 0.0f) return true;
  const float s = dt * a / step;
  const float f = body.onVehicle ? 0.3f : sliding ? 0.9f : 0.075f;
  float slideTime = body.slideTime ? *body.slideTime : 0.0f;
  // A moving ped is pushed by its slide time, up to the limit f for its situation. That time grows
  // only in frames where the ped is at rest, so with none gathered a moving ped gets no push here.
  float m = std::min(f, slideTime);
  // A player wedged in a corner gets a stronger push to work free: sliding with a slide time of
  // 0.5 gives 0.9 + 3 * 0.5 = 2.4, and 3 is the most it can be.
  if (body.isPlayer && body.cornerFrames > 0 && body.wallTouches > 1) {
    m = std::min(f + 3.0f * m, 3.0f);
  } else if (body.velocity->x == 0.0f && body.velocity->y == 0.0f && body.velocity->z == 0.0f) {
    // From a complete standstill the full limit applies at once, whatever slide time was gathered.
    m = f;
    slideTime += dt;
    if (body.slideTime) *body.slideTime = slideTime;
  }
  *body.velocity += (m * s) * d;
  return true;
}

LocomotionJumpTrack::LocomotionJumpTrack() : Track(sizeof(LocomotionJumpTrackImage)) {
  using Img = LocomotionJumpTrackImage;
  Image().Set<float>(offsetof(Img, height), 1.0f);
  Image().Set<float>(offsetof(Img, distance), 2.0f);
}

bool LocomotionJumpTrack::Start(ActionContext* context) {
  using Img = LocomotionJumpTrackImage;
  m_context = context;
  ObjectImage& i = Image();
  const bool board = i.Get<uint8_t>(offsetof(Img, board)) != 0;
  // Both flags are held for the length of the jump; End sets the first again and clears the
  // second.
  if (PedConditionFacts* facts = FactsOf(context)) {
    facts->PedFlags[kLocomotionFreeFlag] = 0;
    facts->PedFlags[kBoardPhysicsFlag] = board ? 1 : 0;
  }
  i.Set<uint8_t>(offsetof(Img, launched), 0);
  if (context && context->Parametric) *context->Parametric = 0.0f;
  CPhysical* e = PhysicalOf(context);
  PedLocomotionBody body;
  if (!e || !svc::Peds().LocomotionBody(context->Ped, body) || !body.gravity) return true;
  if (body.velocity) *body.velocity = e->moveSpeed;
  const float g = *body.gravity;
  i.Set<float>(offsetof(Img, gravity), g);
  // No gravity would leave the jump without an end: it lands at once.
  const float t =
      g != 0.0f ? std::sqrt(std::fabs(2.0f * i.Get<float>(offsetof(Img, height)) / g)) : 0.0f;
  i.Set<float>(offsetof(Img, flightTime), 2.0f * t);
  i.Set<float>(offsetof(Img, elapsed), 0.0f);
  CVector launch;
  if (board) {
    launch = e->moveSpeed;
    BoardRider rider;
    // On the ground a board's downward speed is dropped first, so that rolling downhill does not
    // eat into the jump.
    if (svc::Peds().BoardRiderState(context->Ped, rider) && rider.onGround)
      launch.z = std::max(launch.z, 0.0f);
    launch.z += t * g;
  } else {
    CVector dir{e->moveSpeed.x, e->moveSpeed.y, 0.0f};
    // A ped standing still has no direction of travel, so it jumps the way it faces.
    if (std::fabs(dir.x) < 0.0001f && std::fabs(dir.y) < 0.0001f) {
      e->GetForward(dir);
      dir.z = 0.0f;
    }
    dir.Normalise();
    const float span = 2.0f * t;
    // Spreads a distance over the flight: 2 units in 31.6 steps is about 0.063 per step. With no
    // flight time the rate is 0 instead of a division by zero.
    const float perStep = span > 0.0f ? 1.0f / span : 0.0f;
    i.Set<float>(offsetof(Img, airSpeed), i.Get<float>(offsetof(Img, airDistance)) * perStep);
    launch = (i.Get<float>(offsetof(Img, distance)) * perStep) * dir;
    launch.z = t * g;
  }
  // The launch velocity is kept in the image because Update reads it back each frame and
  // SteerInAir rewrites its horizontal part.
  for (int32_t k = 0; k < 3; ++k) i.Set<float>(offsetof(Img, launch) + 4 * k, (&launch.x)[k]);
  return true;
}

bool LocomotionJumpTrack::Update(float dt) {
  using Img = LocomotionJumpTrackImage;
  ObjectImage& i = Image();
  CPhysical* e = PhysicalOf(m_context);
  PedLocomotionBody body;
  if (!e || !svc::Peds().LocomotionBody(m_context->Ped, body) || !body.gravity) return true;
  CVector launch{i.Get<float>(offsetof(Img, launch)), i.Get<float>(offsetof(Img, launch) + 4),
                 i.Get<float>(offsetof(Img, launch) + 8)};
  // The first update only sets the speed; the flight clock starts on the next one. The parametric
  // then runs from 0 to 1 over the flight, and Update still returns true after it arrives, so this
  // track does not end the jump itself.
  if (!i.Get<uint8_t>(offsetof(Img, launched))) {
    e->moveSpeed = launch;
    if (body.velocity) *body.velocity = launch;
    i.Set<uint8_t>(offsetof(Img, launched), 1);
  } else {
    const float elapsed = i.Get<float>(offsetof(Img, elapsed)) + CFrameTimer::m_timeStep;
    i.Set<float>(offsetof(Img, elapsed), elapsed);
    const float flight = i.Get<float>(offsetof(Img, flightTime));
    if (m_context->Parametric)
      *m_context->Parametric = flight > 0.0f ? std::min(elapsed / flight, 1.0f) : 1.0f;
  }
  if (i.Get<uint8_t>(offsetof(Img, board)))
    SteerBoard();
  else
    SteerInAir(dt, *e, body.velocity);
  *body.gravity = i.Get<float>(offsetof(Img, gravity));
  return true;
}

// Turns a board in flight. The steering input becomes a lean, the lean a turning impulse about the
// vertical, and the new heading is written back to the rider.
void LocomotionJumpTrack::SteerBoard() {
  using Img = LocomotionJumpTrackImage;
  BoardRider rider;
  if (!svc::Peds().BoardRiderState(m_context->Ped, rider) || !rider.body) return;
  if (PedActionRequests* r = svc::Peds().ActionRequests(m_context->Ped)) {
    rider.moveDirection = r->IntentionDirection;
    rider.moveSpeedInput = r->IntentionSpeed;
  }
  CPhysical& body = *rider.body;
  const CMatrix& m = body.GetMatrix();
  const CVector F = m.forward, R = m.right;
  const BoardSteeringCurve curve{0.03f, 1.9f, 0.6f, 0.6f};
  // The clamp keeps the input inside the range where asin is defined.
  const float input = std::clamp(
      BoardSteeringInput(rider, ReadBoardInput(rider.surfaceKind), F, R, curve), -1.0f, 1.0f);
  const float lean = std::asin(input) * -0.9f;
  const float speed2 = body.moveSpeed.MagnitudeSqr();
  // Faster boards turn more readily: the factor is 0.7 at rest, 0.9 at a speed of 0.1, and stays
  // at 1.2 from a squared speed of 0.025 on.
  const float k = std::min(speed2 / 0.05f + 0.7f, 1.2f);
  const float step = CFrameTimer::m_timeStep;
  body.ApplyTurnImpulse(-1.0f * F,
                        (Image().Get<float>(offsetof(Img, airTurnRate)) * -lean * k * step) * R);
  // Only spin about the vertical survives, so the impulse cannot pitch or roll the board; a board
  // almost at rest does not spin at all.
  body.turnSpeed.x = body.turnSpeed.y = 0.0f;
  if (speed2 < 0.00005f) body.turnSpeed.z = 0.0f;
  body.ApplyTurnSpeed();
  // Repeated small rotations skew the matrix, so its axes are made square and unit length again
  // before the heading is read.
  if (body.matrix) body.matrix->matrix.Orthonormalise();
  if (rider.heading) *rider.heading = body.GetHeading();
  // Raising the damping to the power of the step makes it independent of the frame rate: two steps
  // of 1 and one step of 2 both leave 0.865 of the spin.
  body.turnSpeed = std::pow(0.93f, step) * body.turnSpeed;
}

void LocomotionJumpTrack::SteerInAir(float dt, CPhysical& e, CVector* velocity) {
  using Img = LocomotionJumpTrackImage;
  ObjectImage& i = Image();
  PedActionRequests* r = svc::Peds().ActionRequests(m_context->Ped);
  CVector intent;
  if (r)
    intent = std::min(r->IntentionSpeed, 1.0f) *
             CVector{r->IntentionDirection[0], r->IntentionDirection[1], r->IntentionDirection[2]};
  CVector launch{i.Get<float>(offsetof(Img, launch)), i.Get<float>(offsetof(Img, launch) + 4),
                 i.Get<float>(offsetof(Img, launch) + 8)};
  // The alignment is the stick's with the flight's horizontal heading: the
  // climb at take-off would otherwise brake a jump steered straight ahead.
  CVector flat{launch.x, launch.y, 0.0f};
  CVector unit = flat;
  unit.Normalise();
  // Maps the stick onto 0 to 1: straight ahead gives 1, sideways or released 0.5, straight back 0.
  const float a = (unit.Dot(intent) + 1.0f) / 2.0f;
  float speed = flat.Magnitude();
  const float response = Image().Get<float>(offsetof(Img, airResponse));
  const float airSpeed = Image().Get<float>(offsetof(Img, airSpeed));
  // Below 0.75 the jump loses speed, and that includes a released stick. With a response of 2 and
  // a dt of 0.1, a = 0.5 gives an exponent of -0.1 and keeps about 0.905 of the speed. Steering
  // ahead instead closes in on the air speed, and only from below.
  if (a < 0.75f) {
    speed *= ExpTaylor4(-(1.0f - std::max(a, 0.0f)) * response * dt);
  } else if (airSpeed != 0.0f && speed < airSpeed) {
    speed += (1.0f - std::exp(-dt * response)) * (airSpeed - speed);
  }
  flat.Normalise();
  const float turnRate = Image().Get<float>(offsetof(Img, airTurnRate));
  // The path bends only while the stick points along the flight; pulling back brakes without
  // swinging the jump round.
  if (turnRate >= 0.0001f && launch.Dot(intent) > 0.0f) {
    float w = 0.0f;
    const float h =
        TurnTowardsHeading(flat, CVector{intent.x, intent.y, 0.0f}, dt, turnRate, 1.0f, w);
    flat = CVector{-std::sin(h), std::cos(h), 0.0f};
  }
  launch.x = flat.x * speed;
  launch.y = flat.y * speed;
  // Stored for the next frame to steer on from. The vertical part is left alone here and in both
  // speeds below, so steering does not disturb the rise and fall.
  i.Set<float>(offsetof(Img, launch), launch.x);
  i.Set<float>(offsetof(Img, launch) + 4, launch.y);
  if (velocity) {
    velocity->x = launch.x;
    velocity->y = launch.y;
  }
  e.moveSpeed.x = launch.x;
  e.moveSpeed.y = launch.y;
}

bool LocomotionJumpTrack::End() {
  if (PedConditionFacts* facts = FactsOf(m_context)) {
    facts->PedFlags[kLocomotionFreeFlag] = 1;
    facts->PedFlags[kBoardPhysicsFlag] = 0;
  }
  return true;
}
