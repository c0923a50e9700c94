/*
 * Turns a rider's requested direction and speed into gas, brake, steering and speed values on the
 * ridden vehicle. The pedalling, steering and speed tracks fetch the controls afresh through the
 * context's ped, write through the pointers they get, and do nothing when the ped is on foot. They
 * work on the same fields, so when several run in one frame the last writer of a field wins. The
 * freezing and blending tracks instead remember the bike from Start, hold it static, and release
 * it in End. The animation track reads the speeds back to set its playback rate.
 */
#include "acttree/controller/bike_riding_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/nodes/action_context.h"
#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "anim/am_manager.h"
#include "anim/am_renobj.h"
#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "app/core/pad.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "services/hud_service.h"
#include "services/vehicle_service.h"
#include "world/entities/physical.h"
#include "world/entities/world.h"

namespace {
constexpr float kDegToRad = 0.017453293f;
constexpr int32_t kBrakeTempAction = 12;
constexpr uint32_t kAIDriveFlag = 4;
// The rider's sprint and the blend of the boost into the throttle, from the
// first two values of the global bike attribute set.
constexpr uint32_t kSprintAmountOffset = 24;
constexpr uint32_t kBoostBlendOffset = 28;

// The cast gives null when the set is absent or of another type, and the caller's fallback is used
// then.
float BikeButesValue(uint32_t offset, float fallback) {
  const auto* b = dynamic_cast<const LaidOutButes*>(GetDefaultButes(ButesType::BikeButes));
  return b ? b->F32(offset) : fallback;
}

// Zero counts as positive, so a product with the result never loses its magnitude.
float Sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

bool IsPlayer(const ActionContext* c) {
  const PedConditionFacts* f = c && c->Ped ? svc::Peds().ConditionFacts(c->Ped) : nullptr;
  return f && f->Faction == PedConditionFacts::kPlayerFaction;
}

// The vehicle the context's ped rides and its controls; false on foot.
bool Ridden(const ActionContext* c, CEntity*& vehicle, RiddenVehicleControls& out) {
  // A null context or one without a ped counts as on foot, so the tracks need no such check before
  // they call this.
  vehicle = c && c->Ped ? svc::Peds().RiddenVehicle(c->Ped) : nullptr;
  return vehicle && svc::Vehicles().RiddenControls(vehicle, out);
}

bool RiddenBike(const ActionContext* c, CEntity*& vehicle, RiddenVehicleControls& out) {
  return Ridden(c, vehicle, out) && out.vehicleClass == kVehicleClassBike;
}

PedActionRequests* RequestsOf(const ActionContext* c) {
  return c && c->Ped ? svc::Peds().ActionRequests(c->Ped) : nullptr;
}

// The rider's move direction in the vehicle's frame, scaled by nothing.
RiderControl ControlOf(const ActionContext* c, const RiddenVehicleControls& v) {
  RiderControl out;
  const PedActionRequests* r = RequestsOf(c);
  if (!r || !v.body) return out;
  const CVector d(r->IntentionDirection[0], r->IntentionDirection[1], r->IntentionDirection[2]);
  const CMatrix& m = v.body->GetMatrix();
  // On a vehicle facing world +x, whose right is -y, a request along +y gives x = -1 and y = 0: a
  // push to the left.
  out.x = d.Dot(m.right);
  out.y = d.Dot(m.forward);
  return out;
}

// Negative while the vehicle rolls backwards, and 0 without a body.
float ForwardSpeed(const RiddenVehicleControls& v) {
  return v.body ? v.body->moveSpeed.Dot(v.body->GetMatrix().forward) : 0.0f;
}

void Write(float* field, float value) {
  if (field) *field = value;
}
float Read(const float* field) { return field ? *field : 0.0f; }

// Stops the bike and its rider.
void StopBike(CEntity* bike, const ActionContext* c) {
  RiddenVehicleControls v;
  if (!svc::Vehicles().RiddenControls(bike, v)) return;
  Write(v.desiredSpeed, 0.0f);
  // PedalTrack and SteerTrack read these requests, so leaving them set would let the old input
  // drive the bike on.
  if (PedActionRequests* r = RequestsOf(c)) {
    r->IntentionDirection[0] = r->IntentionDirection[1] = r->IntentionDirection[2] = 0.0f;
    r->IntentionSpeed = 0.0f;
  }
  if (v.body) {
    v.body->moveSpeed = CVector();
    v.body->turnSpeed = CVector();
  }
}

// The heading is 0 along world +y and grows to the left: a forward of (-1, 0) gives pi / 2.
float HeadingOfForward(const CEntity* e) {
  const CVector& f = e->GetMatrix().forward;
  return std::atan2(-f.x, f.y);
}
}  // namespace

// --- Pedal ---------------------------------------------------------------------------------------

PedalTrack::PedalTrack() : ContextTrack(sizeof(PedalTrackImage)) {
  using Img = PedalTrackImage;
  ObjectImage& i = Image();
  i.Set<float>(offsetof(Img, unused24), 1.0f);
  i.Set<float>(offsetof(Img, unused28), 1.0f);
  // The cones are half angles in radians: 0.5236 is 30 degrees to either side, so each covers 60
  // degrees in all.
  i.Set<float>(offsetof(Img, forwardCone), 0.5236f);
  i.Set<float>(offsetof(Img, backwardCone), 0.5236f);
  i.Set<float>(offsetof(Img, againstSpeed), 0.8f);
  i.Set<float>(offsetof(Img, topSpeedFactor), 1.0f);
}

bool PedalTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

// Sorts the push into ahead, backwards and sideways or none, and sets the desired speed, gas and
// brake for it. m is the strength of the push, while c gives only its direction. The reverse speed
// is negative, so backward riding has negative gas and a negative desired speed.
void PedalBike(const PedalTrackImage& p, RiddenVehicleControls& v, const RiderControl& c, float m,
               bool player) {
  const float f = ForwardSpeed(v);
  const float top = v.maxSpeed * p.topSpeedFactor;
  const float reverse = v.maxReverseSpeed;
  float gas = Read(v.gasPedal);
  float brake = 0.0f;
  // Automatic riding ignores the rider's input and returns before any of the cone logic.
  if (p.automatic) {
    Write(v.gasPedal, Read(v.gasPedalScale));
    Write(v.brakePedal, 0.0f);
    if (!player && v.forceCruise && v.body) {
      // This replaces the whole velocity, so sideways or vertical movement the bike had is lost.
      v.body->moveSpeed = top * v.body->GetMatrix().forward;
      Write(v.desiredSpeed, top);
    }
    return;
  }
  // Squaring softens a light push: 0.5 gives a gas of 0.25. The 0.1 test below means that a push
  // under about 0.32 counts as none.
  const float s = m * m;
  // The angle is 0 straight ahead, pi / 2 to the right and pi or -pi behind. A zero control also
  // gives 0 and so counts as ahead.
  const float a = WrapAngle(std::atan2(c.x, c.y));
  auto sideways = [&] {
    // pedalReleased works as a latch: only the first frame after pedalling takes the idle speed.
    // Later frames leave the desired speed alone, so a value lowered since, as CoastTrack does, is
    // not raised again.
    if (Read(v.pedalReleased) == 0.0f) {
      Write(v.pedalReleased, 1.0f);
      Write(v.desiredSpeed, Read(v.idleDesiredSpeed));
      // The gas keeps its direction at full strength, and a gas of 0 counts as forward.
      gas = gas < 0.0f ? -1.0f : 1.0f;
    }
  };
  if (s > 0.1f) {
    if (std::fabs(a) <= p.forwardCone) {
      Write(v.desiredSpeed, top);
      // Clearing the latch lets the next release take the idle speed again.
      Write(v.pedalReleased, 0.0f);
      // A hard push ahead while rolling backwards brakes first, and the gas comes on once the
      // backward speed is 0.1 or less. A push no stronger than againstSpeed gives gas straight
      // away.
      if (f < -0.1f && m > p.againstSpeed) {
        gas = 0.0f;
        brake = 1.0f;
      } else {
        gas = s;
      }
    } else if (a <= p.backwardCone - kPi || a >= kPi - p.backwardCone) {
      // The angle jumps from pi to -pi directly behind, so the backward cone is tested as two
      // halves: with 0.5236 it is below about -2.618 or above about 2.618.
      Write(v.desiredSpeed, reverse);
      Write(v.pedalReleased, 0.0f);
      if (f > 0.1f && m > p.againstSpeed) {
        gas = 0.0f;
        brake = 1.0f;
      } else {
        gas = -s;
      }
    } else {
      sideways();
    }
  } else {
    sideways();
  }
  // A desired speed left by another track is brought into range here too. The max keeps the upper
  // bound from falling below the lower one, which std::clamp requires.
  if (v.desiredSpeed)
    *v.desiredSpeed = std::clamp(*v.desiredSpeed, reverse, std::max(reverse, top));
  Write(v.gasPedalScale, 1.0f);
  Write(v.gasPedal, gas);
  Write(v.brakePedal, brake);
  // A top speed factor of practically 0 holds the brake on whatever the rider asks, so it must
  // come after the brake is written above.
  if (p.topSpeedFactor < 0.001f) Write(v.brakePedal, 1.0f);
}

bool PedalTrack::Update(float) {
  CEntity* bike = nullptr;
  RiddenVehicleControls v;
  if (!RiddenBike(m_context, bike, v)) return true;
  PedalTrackImage p;
  // The parameters are raw bytes in the image, so they are copied into a real struct. The image
  // must be at least that large, which the constructor's size ensures.
  std::memcpy(&p, Image().Data(), sizeof(p));
  const PedActionRequests* r = RequestsOf(m_context);
  PedalBike(p, v, ControlOf(m_context, v), r ? r->IntentionSpeed : 0.0f, IsPlayer(m_context));
  return true;
}

// --- Steer ---------------------------------------------------------------------------------------

SteerTrack::SteerTrack() : ContextTrack(sizeof(SteerTrackImage)) {
  Image().Set<float>(offsetof(SteerTrackImage, unused), 0.6109f);
  Image().Set<float>(offsetof(SteerTrackImage, unused) + 4, 0.2f);
  Image().Set<float>(offsetof(SteerTrackImage, unused) + 8, 2.0f);
}

bool SteerTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

// A player's bike takes its angle straight from the stick and also works out a lean value.
// Otherwise the sideways part of the request is read as the sine of the wanted angle, so 0.5 to
// the right asks for about 30 degrees, limited to the vehicle's maximum.
bool SteerTrack::Update(float) {
  CEntity* vehicle = nullptr;
  RiddenVehicleControls v;
  if (!Ridden(m_context, vehicle, v)) return true;
  const bool bike = v.vehicleClass == kVehicleClassBike;
  const float ts = CFrameTimer::m_timeStep;
  const RiderControl c = ControlOf(m_context, v);
  const PedActionRequests* r = RequestsOf(m_context);
  const float moveSpeed = r ? r->IntentionSpeed : 0.0f;
  const float maxSteer = v.maxSteerAngle * kDegToRad;
  float* parametric = m_context->Parametric;
  if (bike && IsPlayer(m_context)) {
    float s = 0.0f;
    // An input under 0.03 leaves s at 0, which sets the steering straight.
    if (!(std::fabs(c.x * moveSpeed) < 0.03f)) {
      float x = c.x;
      if (svc::Shell().PlayerInputAllowed()) {
        const float cc = svc::Hud().CameraSteeringOption() && !IsPadXInput(0)
                             ? -GetPadButtonValue(18, 0) - GetPadButtonValue(16, 0)
                             : -GetPadButtonValue(16, 0);
        // The added amount takes the sign of cc, so it only strengthens the turn. It fades as the
        // request points more ahead or behind: a value of 0.5 with c.y at 0.2 adds 0.24, and with
        // c.y at 1 nothing.
        x = cc + Sign(cc) * std::fabs(GetPadButtonValue(17, 0) * (1.0f - std::fabs(c.y)) * 0.6f);
      }
      // The power makes small pushes gentle and keeps full ones: 0.5 becomes about 0.27 and 1
      // stays 1. It is taken of the magnitude because a negative base has no real result here, and
      // the clamp catches sums above 1.
      s = std::clamp(Sign(x) * std::pow(std::fabs(x), 1.9f), -1.0f, 1.0f);
    }
    Write(v.steerInputTarget, -s);
    Write(v.steerInput, s);
    // Steering angles are positive to the left, hence the minus: full right with a maximum of 30
    // degrees gives about -0.52 radians.
    svc::Vehicles().SetSteerAngle(vehicle, v.maxSteerAngle * -s * kDegToRad);
    // How hard the rider leans against the turn, into the parametric value.
    float g = 0.0f;
    const float angle = Read(v.steerAngle);
    // Opposite signs of lean and steering angle are what counts as leaning against the turn. The
    // maximum is tested because it is the divisor below.
    if (v.bikeLean * angle < 0.0f && maxSteer > 0.0f) {
      const float l = std::fabs(angle / maxSteer);
      // The eighth power keeps this near 0 until the steering is close to its limit: a fraction of
      // 0.6 gives about 0.008 and 1 gives about 0.92.
      g = l < 0.1f ? 0.0f : std::pow((l - 0.1f) * 1.1f, 8.0f);
    }
    if (parametric) {
      float p = *parametric;
      p += (g - p) * std::pow(g > p ? 0.4f : 0.2f, ts);
      *parametric = std::clamp(p, 0.01f, 1.0f);
    }
    return true;
  }
  // Riders the game steers, and every vehicle that is not a bike.
  const float target = std::clamp(-std::asin(std::clamp(c.x, -1.0f, 1.0f)), -maxSteer, maxSteer);
  const float now = Read(v.steerAngle);
  // A bike moves from its present angle by a share of the gap, while other vehicles take the
  // target at once.
  const float angle = bike ? now + std::pow(0.7f, ts) * (target - now) : target;
  svc::Vehicles().SetSteerAngle(vehicle, angle);
  if (!IsPlayer(m_context)) {
    // A turn of more than about 6 degrees without gas gets half the gas scale, so that the vehicle
    // does not stand still with its wheels turned.
    if (std::fabs(angle) > 0.1f && Read(v.gasPedal) == 0.0f) {
      Write(v.gasPedal, Read(v.gasPedalScale) * 0.5f);
      Write(v.brakePedal, 0.0f);
      if (v.driveFlags) *v.driveFlags &= ~kAIDriveFlag;
    }
    // Coming after the block above, this puts the brake back on for a rider who asks for no speed,
    // even if the turn has just released it.
    if (moveSpeed == 0.0f) Write(v.brakePedal, 1.0f);
  }
  // The angle is read back after SetSteerAngle, so the animation value follows what the vehicle
  // holds: 0 is straight and 1 is full lock.
  if (parametric && maxSteer > 0.0f) *parametric = std::fabs(Read(v.steerAngle) / maxSteer);
  return true;
}

// --- Speed ---------------------------------------------------------------------------------------

CoastTrack::CoastTrack() : ContextTrack(sizeof(TwoFloatTrackImage)) {
  Image().Set<float>(offsetof(TwoFloatTrackImage, first), 0.02f);
  Image().Set<float>(offsetof(TwoFloatTrackImage, second), 1.0f);
}

bool CoastTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool CoastTrack::Update(float) {
  CEntity* bike = nullptr;
  RiddenVehicleControls v;
  if (!RiddenBike(m_context, bike, v) || !v.desiredSpeed) return true;
  const float allowed = Image().Get<float>(offsetof(TwoFloatTrackImage, first));
  const float f = ForwardSpeed(v);
  // Both limits can only lower the desired speed, never raise it.
  float d = std::min(*v.desiredSpeed,
                     v.maxSpeed * Image().Get<float>(offsetof(TwoFloatTrackImage, second)));
  // Tying the limit to the present speed lets the bike run down: at a forward speed of 0.2 with
  // 0.02 allowed, a desired speed of 0.5 becomes 0.22, and it falls further as the bike slows.
  if (d > allowed + f) d = allowed + f;
  *v.desiredSpeed = d;
  return true;
}

SpeedUpTrack::SpeedUpTrack() : ContextTrack(sizeof(TwoFloatTrackImage)) {
  Image().Set<float>(offsetof(TwoFloatTrackImage, first), 0.01f);
  Image().Set<float>(offsetof(TwoFloatTrackImage, second), 1.0f);
}

bool SpeedUpTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool SpeedUpTrack::Update(float) {
  CEntity* bike = nullptr;
  RiddenVehicleControls v;
  if (!RiddenBike(m_context, bike, v)) return true;
  const float factor = Image().Get<float>(offsetof(TwoFloatTrackImage, second));
  Write(v.desiredSpeed, v.maxSpeed * factor);
  // The second test matters when there is no player ped: a bike without a driver would otherwise
  // match, null against null. The boost is added on the button's release, once for each press.
  if (svc::Vehicles().Driver(bike) == svc::Peds().PlayerPedEntity() &&
      svc::Peds().PlayerPedEntity() && IsPadButtonBeingReleased(7, 0))
    svc::Vehicles().AddSprintBoost(bike, BikeButesValue(kSprintAmountOffset, 0.2f));
  // The boost the sprint left, read after it.
  svc::Vehicles().RiddenControls(bike, v);
  // With b at 0.6, a factor of 1, a boost of 0.5 and a scale of 1, the gas is 0.4 * 0.5 + 0.6 =
  // 0.8.
  const float b = BikeButesValue(kBoostBlendOffset, 0.6f);
  Write(v.gasPedal, ((1.0f - b) * Read(v.sprintBoost) + b * factor) * Read(v.gasPedalScale));
  return true;
}

// The boost is given once, at the start, and only to a bike.
bool SprintTrack::Start(ActionContext* context) {
  m_context = context;
  CEntity* bike = nullptr;
  RiddenVehicleControls v;
  if (RiddenBike(context, bike, v))
    svc::Vehicles().AddSprintBoost(bike, Image().Get<float>(offsetof(OneFloatTrackImage, value)));
  return true;
}

BrakeTrack::BrakeTrack() : ContextTrack(sizeof(OneFloatTrackImage)) {
  Image().Set<float>(offsetof(OneFloatTrackImage, value), 1.0f);
}

bool BrakeTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool BrakeTrack::Update(float) {
  CEntity* vehicle = nullptr;
  RiddenVehicleControls v;
  if (!Ridden(m_context, vehicle, v)) return true;
  const float strength = Image().Get<float>(offsetof(OneFloatTrackImage, value));
  if (v.vehicleClass == kVehicleClassBike) {
    // The cut compounds over the frames: a strength of 0.25 takes 0.4 to 0.3 and then to 0.225,
    // while 1 stops it at once.
    if (v.desiredSpeed) *v.desiredSpeed = std::max(0.0f, (1.0f - strength) * *v.desiredSpeed);
    // Only a full brake drops the request, and only for riders the game steers. A player's input
    // is left as it is.
    if (strength >= 1.0f && !IsPlayer(m_context)) {
      if (PedActionRequests* r = RequestsOf(m_context)) {
        r->IntentionDirection[0] = r->IntentionDirection[1] = r->IntentionDirection[2] = 0.0f;
        r->IntentionSpeed = 0.0f;
      }
    }
  } else {
    const uint32_t now = CFrameTimer::m_gameTimeMs;
    if (v.brakeTime) *v.brakeTime = now;
    if (v.tempAction) *v.tempAction = kBrakeTempAction;
    // The braking order runs out 50 ms from now and is renewed by each Update, so it lapses soon
    // after the track stops.
    if (v.tempActionEndTime) *v.tempActionEndTime = now + 50;
  }
  Write(v.brakePedal, strength);
  return true;
}

SetDesiredSpeedTrack::SetDesiredSpeedTrack() : ContextTrack(sizeof(OneFloatTrackImage)) {
  Image().Set<float>(offsetof(OneFloatTrackImage, value), 0.2f);
}

bool SetDesiredSpeedTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool SetDesiredSpeedTrack::Update(float) {
  CEntity* bike = nullptr;
  RiddenVehicleControls v;
  if (!RiddenBike(m_context, bike, v)) return true;
  const float speed = Image().Get<float>(offsetof(OneFloatTrackImage, value));
  Write(v.desiredSpeed, speed);
  // Only the sign of the speed reaches the gas, always at full scale. A speed of 0 falls on the
  // negative side.
  Write(v.gasPedal, Read(v.gasPedalScale) * (speed > 0.0f ? 1.0f : -1.0f));
  Write(v.brakePedal, 0.0f);
  return true;
}

HopTrack::HopTrack() : ContextTrack(sizeof(OneFloatTrackImage)) {
  Image().Set<float>(offsetof(OneFloatTrackImage, value), 0.1f);
}

// The strength is written once, and Update does nothing, so the track does not set it again while
// it runs.
bool HopTrack::Start(ActionContext* context) {
  m_context = context;
  CEntity* vehicle = nullptr;
  RiddenVehicleControls v;
  // A car keeps no hop strength: its controls leave the field null.
  if (Ridden(context, vehicle, v))
    Write(v.hopStrength, Image().Get<float>(offsetof(OneFloatTrackImage, value)));
  return true;
}

// --- Holding the bike ----------------------------------------------------------------------------

bool FreezeBikeTrack::Start(ActionContext* context) {
  m_context = context;
  CEntity* bike = nullptr;
  RiddenVehicleControls v;
  if (!RiddenBike(context, bike, v)) return true;
  // Keeping the bike itself lets End release the same one even if the rider has left it by then.
  m_bike.Set(bike);
  bike->SetIsStatic(true);
  return true;
}

bool FreezeBikeTrack::Update(float) {
  CEntity* bike = m_bike.Get();
  RiddenVehicleControls v;
  // The stop is repeated each frame, since other tracks may write speeds or requests in between.
  if (bike && svc::Vehicles().RiddenControls(bike, v) && v.vehicleClass == kVehicleClassBike)
    StopBike(bike, m_context);
  return true;
}

bool FreezeBikeTrack::End() {
  // The static state is cleared without regard to what it was before Start. If Start found no
  // bike, there is nothing to release.
  if (CEntity* bike = m_bike.Get()) bike->SetIsStatic(false);
  m_bike.Set(nullptr);
  return true;
}

// With a frame count of 0 the whole move happens here. Otherwise only the starting point is saved,
// and Update carries the bike over step by step.
bool BlendBikeToPosTrack::Start(ActionContext* context) {
  using Img = BlendBikeToPosTrackImage;
  m_context = context;
  CEntity* bike = nullptr;
  RiddenVehicleControls v;
  if (!RiddenBike(context, bike, v)) return true;
  m_bike.Set(bike);
  const CVector at = bike->GetPosition();
  // Indexing from x relies on x, y and z lying one after another in CVector, and the image keeps
  // them 4 bytes apart in the same order.
  for (uint32_t k = 0; k < 3; ++k)
    Image().Set<float>(offsetof(Img, startPosition) + 4 * k, (&at.x)[k]);
  Image().Set<int32_t>(offsetof(Img, framesDone), 0);
  if (Image().Get<int32_t>(offsetof(Img, frames)) != 0) return true;
  StopBike(bike, context);
  const float heading = HeadingOfForward(bike) + Image().Get<float>(offsetof(Img, headingChange));
  // The bike is taken out of the world before it is moved and added again after, so that the world
  // files it under its new position. Every early return has to stay outside this pair.
  CWorld::Remove(bike);
  bike->SetPositionXYZ(Image().Get<float>(offsetof(Img, target)),
                       Image().Get<float>(offsetof(Img, target) + 4),
                       Image().Get<float>(offsetof(Img, target) + 8));
  bike->SetHeading(heading);
  CWorld::Add(bike);
  return true;
}

bool BlendBikeToPosTrack::Update(float) {
  using Img = BlendBikeToPosTrackImage;
  const int32_t frames = Image().Get<int32_t>(offsetof(Img, frames));
  CEntity* bike = m_bike.Get();
  // A count of 0 was dealt with in Start, and this test also protects the divisions by frames
  // below.
  if (frames <= 0 || !bike) return true;
  const int32_t done = Image().Get<int32_t>(offsetof(Img, framesDone)) + 1;
  Image().Set<int32_t>(offsetof(Img, framesDone), done);
  // The release comes one call after the last step: with 4 frames, calls 1 to 4 place the bike at
  // 0.25, 0.5, 0.75 and 1 of the way, and the fifth lets it go.
  if (frames < done) {
    bike->SetIsStatic(false);
    return true;
  }
  bike->SetIsStatic(true);
  StopBike(bike, m_context);
  CWorld::Remove(bike);
  const float t = static_cast<float>(done) / static_cast<float>(frames);
  CVector from, to;
  for (uint32_t k = 0; k < 3; ++k) {
    (&from.x)[k] = Image().Get<float>(offsetof(Img, startPosition) + 4 * k);
    (&to.x)[k] = Image().Get<float>(offsetof(Img, target) + 4 * k);
  }
  // The position is worked out from the saved start, not from where the bike is now, so a push in
  // between does not add up.
  bike->SetPositionFromVector(from + t * (to - from));
  // The heading, unlike the position, is built up from its present value: a change of 1.2 over 4
  // frames adds 0.3 each time. StopBike has cleared the turn speed, which would add to it.
  bike->SetHeading(HeadingOfForward(bike) +
                   Image().Get<float>(offsetof(Img, headingChange)) / static_cast<float>(frames));
  CWorld::Add(bike);
  return true;
}

// This also releases a bike whose blend is cut short, and it stays where the last step put it.
bool BlendBikeToPosTrack::End() {
  if (CEntity* bike = m_bike.Get()) bike->SetIsStatic(false);
  m_bike.Set(nullptr);
  return true;
}

// --- The riding animation ------------------------------------------------------------------------

VehicleAnimationTrack::VehicleAnimationTrack()
    : AnimationTrack(sizeof(VehicleAnimationTrackImage)) {
  SetP<uint8_t>(offsetof(VehicleAnimationTrackImage, riderToo), 1);
}

AM_RenObj* VehicleAnimationTrack::ResolveModel() {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  return ped ? svc::Peds().RiddenVehicleModel(ped) : nullptr;
}

bool VehicleAnimationTrack::Update(float dt) {
  using Img = VehicleAnimationTrackImage;
  // The model is looked up again each frame because the rider may have got off or changed vehicle.
  // Without one the update ends with false.
  m_model = ResolveModel();
  if (!m_model) return false;
  const bool result = AnimationTrack::Update(dt);
  CEntity* bike = nullptr;
  RiddenVehicleControls v;
  if (!m_model || !RiddenBike(m_context, bike, v)) return result;
  float factor = 1.0f;
  const int32_t mode = P<int32_t>(offsetof(Img, rateMode));
  // The top speed is the divisor, so a bike without one plays at the plain rate, as mode 0 does.
  if (mode != 0 && v.maxSpeed > 0.0f) {
    factor = 1.0f / v.maxSpeed;
    // At a top speed of 0.6, a forward speed of 0.3 gives 0.5 in mode 1. Mode 3 divides by the top
    // speed only once, so with a desired speed of 0.5 as well it gives 0.25. Rolling backwards
    // makes the mode 1 rate negative.
    if (mode == 1) factor *= ForwardSpeed(v);
    if (mode == 2) factor *= Read(v.desiredSpeed);
    if (mode == 3) factor *= Read(v.desiredSpeed) * ForwardSpeed(v);
  }
  const float rate = P<float>(offsetof(AnimationTrackImage, speed)) * factor;
  if (AM_AnimTrack* t = m_model->GetAnimTrack(0))
    AM_Manager::SetAnimLayerFactor(m_model, t, 0, rate);
  // The rider's own layer gets the same rate, which keeps its movement in step with the bike's.
  if (P<uint8_t>(offsetof(Img, riderToo)) && m_context->Model) {
    auto* own = static_cast<AM_RenObj*>(m_context->Model);
    if (AM_AnimTrack* t = own->GetAnimTrack(0)) AM_Manager::SetAnimLayerFactor(own, t, 0, rate);
  }
  return result;
}
