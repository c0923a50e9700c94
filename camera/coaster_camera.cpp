/*
 * Carries the view on the "Camera" socket of a ride and shakes the pad to match. InitFromDefaults
 * clears the counters, picks the nearest ride and seeds the smoothed view from its socket. Each
 * Process then reads the socket, runs UpdateRumble against the previous one, sets the view
 * smoothed or straight from the socket, and stores the socket for the next update. The settings
 * are read by byte offset from the butes record.
 */
#include "camera/coaster_camera.h"

#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "app/core/name_hash.h"
#include "app/core/pad.h"
#include "camera/camera_butes.h"
#include "camera/camera_manager.h"
#include "camera/camera_world.h"
#include "platform/crand.h"
#include "render/rw_camera.h"
#include "world/entities/entity.h"
#include "world/entities/rides.h"
#include "world/models/model_indices.h"

namespace {

struct Interval {
  float from, to;
};
// Stretches of rideTime, in seconds, that InBump tests one by one.
constexpr Interval kBumps[] = {{23.4f, 23.96f},    {25.5f, 26.8f},     {28.6f, 29.3f},
                               {30.912f, 31.99f},  {33.809f, 34.276f}, {35.271f, 36.491f},
                               {40.146f, 40.582f}, {41.216f, 41.388f}, {42.183f, 42.283f},
                               {44.052f, 45.154f}, {47.001f, 47.788f}};

// a + rand() x (b - a - 1) / 32767, truncated.
int32_t RandomInRange(int32_t a, int32_t b) { return a + plat::CRand() * (b - a - 1) / 32767; }

// Also false for a null entity, so callers can pass a ride that is missing.
bool CameraSocket(CEntity* e, CMatrix* out) {
  return e && e->GetSocketPosition(ComputeNameHash("Camera"), *out, false);
}

// One phase's pulse: fires when the counter reaches the period, then counts.
void Pulse(int32_t* counter, int32_t period, int32_t strength, int32_t motor) {
  // The test comes before the count. From 0 with a period of 3, the first pulse comes on the
  // fourth call and then on every third. A period of 0 fires on each call.
  if (*counter == period) {
    *counter = 0;
    StartPadVibration(0, 100, strength & 0xFF, (motor & 0xFF) != 0);
  }
  *counter = period == 0 ? 0 : *counter + 1;
}

}  // namespace

CoasterCamButes::CoasterCamButes() { WriteLayoutDefaults("CoasterCamButes", bytes, kSize); }

// Starts from the layout's defaults and lays the default record over them; if that copy fails, the
// layout's defaults are built again.
CoasterCamButes CoasterCamButes::Default() {
  CoasterCamButes b;
  if (const LaidOutButes* d = DefaultCameraButes("CoasterCamButes"))
    if (!CopyButesImage(*d, b.bytes, kSize)) b = CoasterCamButes();
  return b;
}

// Reads past the record give 0; the last offset that fits is 132. The copy through memcpy avoids
// reading a float straight out of a byte array.
float CoasterCamButes::F(uint32_t offset) const {
  float v = 0.0f;
  if (offset + 4 <= kSize) std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}

int32_t CoasterCamButes::I(uint32_t offset) const {
  int32_t v = 0;
  if (offset + 4 <= kSize) std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}

bool CoasterCameraController::InBump(float t) {
  for (const Interval& i : kBumps)
    if (t > i.from && t < i.to) return true;
  return false;
}

void CoasterCameraController::Leave() { StopPadVibration(0); }

bool CoasterCameraController::FindNearestRide(CEntity** out, CMatrix* transform) const {
  const CEntity* player = CameraPlayer();
  const CVector at = player ? player->GetPosition() : CVector();
  float best = 1000000.0f;
  bool found = false;
  // The coaster first, then the squid and the Ferris wheel.
  for (const int32_t slot : {kRideCoaster, kRideSquid, kRideFerris}) {
    CEntity* prop = CRides::GetRide(slot);
    CMatrix socket;
    // A ride that is absent or has no such socket is passed over.
    if (!CameraSocket(prop, &socket)) continue;
    const float d = (socket.position - at).Magnitude();
    // Strictly nearer, so on a tie the ride earlier in the list stays. The outputs are written
    // only when a ride is found.
    if (d < best) {
      best = d;
      *out = prop;
      *transform = socket;
      found = true;
    }
  }
  return found;
}

void CoasterCameraController::InitFromDefaults() {
  butes = CoasterCamButes::Default();
  frameCounter = 0;
  distanceSum = rideSpeed = rideTime = 0.0f;
  bumpCooldown = 0;
  previous = CMatrix();
  openingCounter = secondCounter = 0;
  if (TheCamera.renderCamera) RwCamera::SetNearClipPlane(TheCamera.renderCamera, 0.05f);
  CEntity* found = nullptr;
  CMatrix socket;
  if (!FindNearestRide(&found, &socket)) return;
  // Without this the first UpdateRumble would count the distance from a default matrix to the ride
  // as travel.
  previous = socket;
  ride.Set(found);
  elevation = WrapAngle0To2Pi(GetElevationAngle(socket.forward));
  heading = WrapAngle0To2Pi(GetHeadingToOrigin(socket.forward));
  smoothed = socket.position;
}

void CoasterCameraController::UpdateRumble(const CMatrix& t) {
  ++frameCounter;
  distanceSum += (t.position - previous.position).Magnitude();
  rideTime += 0.02f * CFrameTimer::m_timeStep;
  const int32_t every = butes.I(24);
  // The check for a positive count also guards the division below.
  if (frameCounter >= every && every > 0) {
    // Average travel per update times 30 updates a second: 6 units over 15 updates give 12 units a
    // second.
    rideSpeed = distanceSum / static_cast<float>(every) * 30.0f;
    frameCounter = 0;
    distanceSum = 0.0f;
  }
  const CEntity* prop = ride.Get();
  // Speed and time are kept for whichever ride is held, but only the coaster shakes the pad. A
  // negative MI_Coaster matches no model.
  if (!prop || MI_Coaster < 0 || prop->modelIndex != MI_Coaster) return;
  if (rideTime < butes.F(28))
    Pulse(&openingCounter, butes.I(40), butes.I(56), butes.I(60));
  else if (rideTime < butes.F(32))
    StartPadVibration(0, 40, 255, false);
  else if (rideTime < butes.F(36))
    Pulse(&secondCounter, butes.I(44), butes.I(48), butes.I(52));
  // While the cooldown runs, neither a new bump nor the speed rumble starts.
  if (bumpCooldown > 0) {
    --bumpCooldown;
    return;
  }
  if (InBump(rideTime)) {
    StartPadVibration(0, 100, 255, false);
    bumpCooldown = butes.I(64);
    return;
  }
  // The strength range follows the speed: one below 10, one above 25, and this one from 10 to 25
  // inclusive.
  int32_t lo = butes.I(84), hi = butes.I(88);
  if (rideSpeed < 10.0f) {
    lo = butes.I(68);
    hi = butes.I(72);
  } else if (rideSpeed > 25.0f) {
    lo = butes.I(76);
    hi = butes.I(80);
  }
  StartPadVibration(0, 500, RandomInRange(lo, hi), false);
}

void CoasterCameraController::SmoothView(const CMatrix& t) {
  const CVector s = -t.right, u = t.up, f = t.forward, at = t.position;
  const float e = GetElevationAngle(f), h = GetHeadingToOrigin(f);
  // Each update closes a set share of the remaining angle: at 0.1, a gap of 1 radian shrinks by
  // 0.1. The share does not depend on the time step.
  elevation = WrapAngle0To2Pi(elevation + butes.F(116) * AngleDifference(elevation, e));
  heading = WrapAngle0To2Pi(heading + butes.F(112) * AngleDifference(heading, h));
  const CVector d = at - smoothed;
  const CVector candidate = smoothed + butes.F(96) * (butes.F(100) * DotProduct(d, s) * s +
                                                      butes.F(104) * DotProduct(d, u) * u +
                                                      butes.F(108) * DotProduct(d, f) * f);
  // From here on the offset is taken from the socket, not from the old view.
  const CVector o = candidate - at;
  const float lag = butes.F(132);
  float a = DotProduct(o, f);
  // Limits how far the view may run ahead or trail along the track: with a lag of 2, an offset of
  // -5 becomes -2.
  a = a < -lag ? -lag : (a > lag ? lag : a);
  // Each axis is scaled by its own weight once more, so a weight of 0 pins the view to the socket
  // on that axis.
  smoothed = at + butes.F(100) * DotProduct(o, s) * s + butes.F(104) * DotProduct(o, u) * u +
             butes.F(108) * a * f;
  TheCamera.LookFromAngles(smoothed, heading, elevation);
}

void CoasterCameraController::Process() {
  CMatrix socket;
  // With the prop or its socket gone, the view and the rumble state stay as they were.
  if (!CameraSocket(ride.Get(), &socket)) return;
  UpdateRumble(socket);
  if (butes.bytes[92]) {
    SmoothView(socket);
  } else {
    CameraTransform& frame = TheCamera.Frame();
    frame.side = -socket.right;
    frame.up = socket.up;
    frame.forward = socket.forward;
    frame.position = socket.position;
    frame.scale = 1.0f;
  }
  // Must come after UpdateRumble, which measures travel from the old value.
  previous = socket;
}
