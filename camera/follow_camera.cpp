/*
 * Keeps a third-person camera on an orbit round a smoothed focus point, pushed out of walls and
 * eased towards its goal. The controller's Process picks a shot, reads the sticks and runs the
 * base's Process three times on thirds of the frame's input and time. In each run UpdateOrbit
 * turns heading, height and distance into a desired position, and ResolveCollision moves that out
 * of contacts and writes the result back into the same three values, so the next run starts from
 * where the camera ended up. The tuning values come from the record in working, which is blended
 * towards the chosen shot. A fight record and a vehicle camera supply rival goals that are mixed
 * in, and the look-over shift and field of view follow once after the runs.
 */
#include "camera/follow_camera.h"

#include <cmath>

#include "acttree/core/hash_id.h"
#include "acttree/core/track.h"
#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "app/core/name_hash.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "acttree/nodes/butes_sets.h"
#include "camera/camera_butes.h"
#include "camera/camera_manager.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "world/entities/entity.h"
#include "world/entities/physical.h"

namespace {

constexpr float kDegToRad = 0.017453292f;

// Unsigned milliseconds, so subtracting an earlier time stays right when the counter wraps.
uint32_t Now() { return CFrameTimer::m_gameTimeMs; }
float HeadingOf(const CVector& v) { return std::atan2(-v.x, v.y); }

// The last heading asked at one place, kept with its vector's bits: a settled camera asks
// the same four in each of its substeps.
class KeptHeading {
 public:
  // Compares bits rather than float values because atan2 tells 0 from -0: for a vector along -y
  // the sign of x decides between +pi and -pi. The z is left out as the heading does not depend on
  // it.
  float Of(const CVector& v) {
    uint32_t x, y;
    std::memcpy(&x, &v.x, sizeof x);
    std::memcpy(&y, &v.y, sizeof y);
    if (!held_ || x != x_ || y != y_) {
      heading_ = HeadingOf(v);
      x_ = x;
      y_ = y;
      held_ = true;
    }
    return heading_;
  }

 private:
  bool held_ = false;
  uint32_t x_ = 0, y_ = 0;
  float heading_ = 0.0f;
};
// One keeper for each place that asks, or they would evict each other. They are shared by all
// follow cameras; a second camera costs a recomputation but cannot get a wrong heading.
KeptHeading g_orbitHeading, g_wantHeading, g_turnedHeading, g_resolvedHeading;
// Maps 0 to 1 onto itself with flat ends: 0.25 gives about 0.146, 0.5 gives 0.5 and 1 gives 1.
float Ease(float u) { return (std::sin((u - 0.5f) * kPi) + 1.0f) * 0.5f; }

CVector Horizontal(const CVector& v) { return CVector(v.x, v.y, 0.0f); }

// Turns a horizontal direction counter-clockwise (seen from above).
CVector TurnZ(const CVector& v, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return CVector(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}

CVector Forward(const CEntity* e) {
  CVector f;
  e->GetForward(f);
  return f;
}

// Models the camera's contacts pass through.
constexpr int32_t kSeeThroughModelA = 3706;
constexpr int32_t kSeeThroughModelB = 3742;

}  // namespace

// The shot record.

FollowCam3Butes::FollowCam3Butes() { WriteLayoutDefaults("FollowCam3Butes", bytes, kSize); }

// Floats are mixed by weight, but the byte flags cannot be, so they come whole from the heavier
// side, b on a tie. BlendShot's usual weight of 0.1 therefore leaves the flags of a in force. The
// output may be the same object as a, as it is in BlendShot, because each offset is read before it
// is written.
void FollowCam3Butes::Lerp(FollowCam3Butes& out, const FollowCam3Butes& a, const FollowCam3Butes& b,
                           float wa, float wb) {
  auto mix = [&](uint32_t from, uint32_t to) {
    for (uint32_t o = from; o <= to; o += 4) out.SetF(o, wa * a.F(o) + wb * b.F(o));
  };
  mix(24, 184);
  mix(200, 232);
  mix(240, 244);
  const FollowCam3Butes& flags = wa <= wb ? b : a;
  for (uint32_t o = 188; o <= 196; ++o) out.SetB(o, flags.B(o));
  out.SetB(236, flags.B(236));
}

bool FollowCam3Butes::Find(const char* name, FollowCam3Butes* out) {
  return FindKey(name ? ComputeNameHash(name) : 0, out);
}

// When no record carries the key, the output is left untouched.
bool FollowCam3Butes::FindKey(HashID name, FollowCam3Butes* out) {
  const LaidOutButes* b = FindCameraShotKey("FollowCam3Shots", name, "FollowCam3Butes");
  return b && CopyButesImage(*b, out->bytes, kSize);
}

// Track-driven adjustments.

void FollowPullback::Update() {
  if (!active) return;
  const float now = static_cast<float>(Now()) / 1000.0f;
  // A duration of zero or less counts as already finished.
  float c = duration > 0.0f ? (now - start) / duration : 1.0f;
  if (c > 1.0f) {
    // A looping pullback turns round at each end, so its value ramps up to the amplitude and back
    // down. Restarting from now drops any time by which the frame overshot the duration.
    if (loop) {
      rising = !rising;
      start = now;
      c = 0.0f;
    } else {
      // A single run stops with its value at the full amplitude, and ResolveCollision goes on
      // applying a non-zero value after active is cleared.
      c = 1.0f;
      active = 0;
    }
  }
  value = amplitude * (rising ? c : 1.0f - c);
}

void FollowCameraVehicle::Reset() {
  slowTurnSpeed = 180.0f;
  fastTurnSpeed = 360.0f;
  slowTurnRate = 0.1f;
  fastTurnRate = 0.2f;
  speedBlend = 0.0f;
  blendTime = 0;
  camera->Enter();
}

// Moves the blend towards the vehicle camera's speed fraction and derives both turning limits from
// it: with Reset's values a blend of 0.5 gives a speed of 270 and a rate of 0.15. The fraction is
// read before UpdateAsCalculator, so it is the one left by earlier work.
void FollowCameraVehicle::UpdateBlend(float timeFactor) {
  speedBlend += (camera->outSpeedFraction - speedBlend) * std::fmin(0.9f * timeFactor, 1.0f);
  turnSpeed = slowTurnSpeed * (1.0f - speedBlend) + fastTurnSpeed * speedBlend;
  turnRate = slowTurnRate * (1.0f - speedBlend) + fastTurnRate * speedBlend;
  camera->UpdateAsCalculator(timeFactor);
}

// The base.

CEntity* FollowCameraBase::Followed() const { return TheCamera.GetTarget(); }

// The controller's Process does the cast once for its three runs. A separate flag marks it as held
// because null is a valid answer: the followed entity may not be physical.
const CPhysical* FollowCameraBase::FollowedPhysical() const {
  return followedPhysicalHeld ? followedPhysical : dynamic_cast<const CPhysical*>(Followed());
}

// Sweeps start at or near the followed entity, so it and whatever carries it must be left out or
// they would stop the sweep at once.
void FollowCameraBase::FillIgnore(CameraIgnoreList* ignore) const {
  CEntity* e = Followed();
  ignore->Add(e);
  CameraPedState ped;
  if (ReadCameraPed(e, &ped)) {
    ignore->Add(ped.attachedTo);
    ignore->Add(ped.vehicle);
  }
}

// The order is a priority: a ped both crouching and attacking gets the crouching height. Anything
// that is not a ped uses the standing height.
float FollowCameraBase::GetStateHeight() const {
  CameraPedState ped;
  if (!ReadCameraPed(Followed(), &ped)) return working.F(kFsHeightStanding);
  if (ped.lowStance) return working.F(kFsHeightLowStance);
  if (ped.crouching) return working.F(kFsHeightCrouching);
  if (ped.attacking) return working.F(kFsHeightAttacking);
  return working.F(kFsHeightStanding);
}

// Finds the point the orbit centres on. The position source depends on what the ped is doing, and
// the stance then lowers the result. Without a followed entity the last focus point is kept.
CVector FollowCameraBase::ComputeFocusPoint() {
  CEntity* e = Followed();
  if (!e) return focusPoint;
  CVector at = e->GetPosition();
  CameraPedState ped;
  if (!ReadCameraPed(e, &ped)) return at;
  const CVector rootAt =
      ped.attachedTo ? ped.attachedTo->GetPosition() + CVector(0.0f, 0.0f, 0.4f) : ped.rootPosition;
  // An animated root can travel away from the entity's origin, so here the whole point follows it;
  // the next case takes just its height.
  if (ped.animatedRoot) {
    at = rootAt + CVector(0.0f, 0.0f, working.F(kFsRootHeight));
  } else if (ped.rootHeight || ped.inWater) {
    at.z = rootAt.z + 0.4f + working.F(kFsRootHeight);
  } else if (ped.climbing) {
    at.z += working.F(kFsFocusHeight);
  } else {
    // Looks for ground with a sphere swept from 0.5 above the origin to 1.5 below it. With the
    // origin at 10, a radius of 0.2 and a hit at 0.7 of the way, the ground is 10.5 - 1.4 - 0.2 =
    // 8.9.
    const float r = working.F(kFsRadius);
    const CVector from = at + CVector(0.0f, 0.0f, 0.5f), to = at - CVector(0.0f, 0.0f, 1.5f);
    CameraIgnoreList ignore;
    FillIgnore(&ignore);
    float f = 1.0f;
    if (CameraSweepSphere(from, to, r, ignore, &f)) {
      // The ground under the swept sphere.
      const float ground = from.z + (to.z - from.z) * f - r;
      // Ground found above the origin, such as a step beside the ped, must not lift the focus.
      at.z = std::fmin(at.z, ground);
    } else {
      // Nothing underfoot: the focus hangs 1.5 below the origin, as if ground were at the end of
      // the sweep.
      at.z -= 1.5f;
    }
    at.z += working.F(kFsFocusHeight);
  }
  if (ped.lowStance)
    at.z -= 0.67f;
  else if (ped.crouching)
    at.z -= 0.9f;
  else if (CPreferences::s_record.wideDisplay && !vehicle.vehicleMode && !ped.inWater &&
           !fightShotOn)
    at.z -= 0.3f;
  return at;
}

float FollowCameraBase::GetFocusAboveGround() const {
  const CEntity* e = Followed();
  return e ? std::fmax(e->GetPosition().z - smoothedFocus.z, 0.0f) : 0.0f;
}

void FollowCameraBase::SetPullback(float amplitude, float duration, bool loop) {
  pullback.active = 1;
  pullback.loop = loop;
  pullback.rising = 1;
  pullback.start = static_cast<float>(Now()) / 1000.0f;
  pullback.duration = duration;
  pullback.amplitude = amplitude;
  pullback.value = 0.0f;
}

// The direction arrives in the followed entity's frame and is turned into world space once, so the
// entity turning later does not swing the track. Without an entity it is taken as a world
// direction. Process clamps radians with the two ranges, so they are in radians.
void FollowCameraBase::SetLookAtTrack(float duration, const CVector& direction, float headingRange,
                                      float elevationRange, bool flip) {
  lookAtTrack.active = 1;
  lookAtTrack.start = static_cast<float>(Now()) / 1000.0f;
  lookAtTrack.duration = duration;
  const CEntity* e = Followed();
  lookAtTrack.direction = e ? TransformDirection(e->GetMatrix(), direction) : direction;
  lookAtTrack.headingRange = headingRange;
  lookAtTrack.elevationRange = elevationRange;
  lookAtTrack.flip = flip;
}

// A hard cut. Targets, smoothed values and final values are set to the same two points, so no
// easing or blend carries motion over from the old place. A new piece of smoothed position state
// needs resetting here too, or the camera will glide in after a cut.
void FollowCameraBase::PlaceAt(const CVector& pivotAt, const CVector& cameraAt, bool test) {
  CVector camera = cameraAt;
  if (test) {
    CameraIgnoreList ignore;
    FillIgnore(&ignore);
    float f = 1.0f;
    // The sweep runs outwards from the pivot, so a wall between the two stops the camera on the
    // pivot's side of it.
    if (CameraSweepSphere(pivotAt, camera, working.F(kFsRadius), ignore, &f))
      camera = pivotAt + f * (camera - pivotAt);
  }
  vehicle.camera->InitFromDefaults();
  vehicleRamp = 0.0f;
  vehicleContactTime = Now();
  fightRecord.framingActive = 0;
  fightRecord.heightOffset = fightRecord.verticalCorrection = 0.0f;
  fightRecord.replacementInForce = 0;
  fightRecord.SelectShot();
  fightBlend = 0.0f;
  blending = 0;
  pivot = pivotAt;
  cameraPosition = camera;
  lastFocus = pivotAt;
  movementWeight.SetNow(0.0f);
  pulledIn = 1.0f;
  pulledInTime = Now();
  // ResolveCollision measures motion from this point; left at the old place, the cut would count
  // as movement.
  lastOrbitPosition = camera;
  autoFollowHeld = 1;
  // The length is taken before normalising, which changes the vector in place. A camera straight
  // above the pivot has no horizontal direction, so the previous orbit direction stays.
  CVector flat = Horizontal(camera - pivotAt);
  distance = flat.Magnitude();
  if (flat.NormaliseWithLength() > 0.0f) orbitDirection = flat;
  if (distance < 0.0001f) distance = 0.0001f;
  heightOffset = camera.z - pivotAt.z;
  smoothedCamera = camera;
  smoothedPivot = smoothedLookAt = pivotAt;
  finalCamera = camera;
  finalLookAt = pivotAt;
  focusPoint = smoothedFocus = pivotAt;
  pivotTarget = pivotAt;
  desiredCamera = camera;
  verticalSmoothing = 0.2f;
  horizontalSmoothing = 0.5f;
  lookOverHeight = working.F(kFsLookOverHeight);
  // Remembered contacts belong to the old place and would make the new one look hemmed in.
  contactMemoryCount = 0;
  obstructionLevel = 0.0f;
  contactCount = 0;
  pullback.active = 0;
  lookAtTrack.active = 0;
  TheCamera.SetFocusEntity(nullptr);
  TheCamera.stickScheme = 1;
  TheCamera.stickSpeedX = PlayerButesF32(kPlayerButesStickSpeedX);
  TheCamera.stickSpeedY = PlayerButesF32(kPlayerButesStickSpeedY);
  TheCamera.stickDeadX = working.F(kFsDeadZoneX);
  TheCamera.stickDeadY = working.F(kFsDeadZoneY);
}

// Puts the camera against the given direction at the stance's height. The distance has its own
// value during a look back and another for the cut that ends one, which the controller marks with
// replacing.
void FollowCameraBase::PlaceBehind(const CVector& pivotAt, const CVector& direction) {
  focusPoint = smoothedFocus = pivotAt;
  const float d = lookBackActive ? working.F(kFsLookBackDistance)
                                 : (replacing ? working.F(kFsAfterLookBackDistance)
                                              : working.F(kFsPlaceDistance));
  const float h = GetStateHeight();
  PlaceAt(pivotAt, pivotAt - d * direction + CVector(0.0f, 0.0f, h), true);
}

void FollowCameraBase::UpdateNearPeds() {
  // One scan covers the frame, so the later substeps skip it.
  if (substep != 0) return;
  const float radius = working.F(kFsNearPedRadius);
  if (!(radius > 0.0f)) return;
  const uint32_t now = Now();
  // The signed difference keeps this test right when the millisecond counter wraps.
  if (nearPed && static_cast<int32_t>(now - nearPedExpiry) > 0) nearPed = 0;
  if (static_cast<int32_t>(now - nextNearPedScan) < 0) return;
  nextNearPedScan = now + 200;
  CEntity* followed = Followed();
  float best = radius;
  bool found = false;
  for (int32_t i = 0, n = svc::Peds().PedPoolSize(); i < n; ++i) {
    CEntity* p = svc::Peds().PedPoolAt(i);
    if (!p || p == followed || p == CameraPlayer()) continue;
    // Measured to the middle of the ped's height.
    const CVector at = p->GetPosition() + CVector(0.0f, 0.0f, 0.5f * p->GetHeight());
    const float d = (at - cameraPosition).Magnitude();
    if (d < best) {
      best = d;
      found = true;
    }
  }
  if (found) {
    nearPed = 1;
    // The flag outlives the sighting by the hold time, so a ped hovering at the edge of the radius
    // does not make the camera bob. The distance stays as last measured until another scan finds
    // someone.
    nearPedExpiry = now + static_cast<uint32_t>(working.F(kFsNearPedHold) * 1000.0f);
    nearPedDistance = best;
  }
}

// One substep: advance the tracks, choose the desired orbit, then resolve it against the world.
// The order matters, as ResolveCollision starts from the desiredCamera and pivotTarget that
// UpdateOrbit leaves.
void FollowCameraBase::Process() {
  pullback.Update();
  if (lookAtTrack.active) {
    const float now = static_cast<float>(Now()) / 1000.0f;
    if (now - lookAtTrack.start > lookAtTrack.duration) {
      lookAtTrack.active = 0;
    } else {
      CVector v = cameraPosition - pivot;
      const float length = v.Magnitude();
      CVector dir = lookAtTrack.direction;
      // With flip set, the direction and its opposite are equally good, and the one on the
      // camera's present side is used.
      if (lookAtTrack.flip && DotProduct(dir, v) < 0.0f) dir = -dir;
      // The goal keeps the camera's own angle when that lies within range of the track direction,
      // else the nearest edge. A camera 50 degrees off with a range of 30 is sent to 30.
      const float hd = Clamp(AngleDifference(HeadingOf(dir), HeadingOf(v)),
                             -lookAtTrack.headingRange, lookAtTrack.headingRange);
      const float ed = Clamp(AngleDifference(GetElevationAngle(dir), GetElevationAngle(v)),
                             -lookAtTrack.elevationRange, lookAtTrack.elevationRange);
      const float h = HeadingOf(dir) + hd, e = GetElevationAngle(dir) + ed;
      lookAtTrackPoint = pivot + length * CVector(-std::sin(h) * std::cos(e),
                                                  std::cos(h) * std::cos(e), std::sin(e));
    }
  }
  UpdateNearPeds();
  UpdateOrbit();
  ResolveCollision();
  if (vehicle.vehicleMode) {
    // The vehicle camera learns where collision left this one, so both work from the same
    // distance.
    vehicle.camera->SetDistanceAndHeight(smoothedCamera, smoothedPivot, distance, contactCount > 0);
    if (contactCount > 0) vehicleContactTime = Now();
  }
  finalCamera = smoothedCamera;
  finalLookAt = smoothedLookAt;
}

// Chooses this substep's orbit: smooths the focus, derives the pivot, then settles direction,
// height and distance in turn and builds desiredCamera from them. The fight framing is mixed in
// last, so it can override what the earlier steps chose.
void FollowCameraBase::UpdateOrbit() {
  const float tf = timeFactor;
  const bool vehicleMode = vehicle.vehicleMode != 0;
  if (vehicleMode) {
    vehicle.UpdateBlend(tf);
    if (working.B(kFsFightLookAtXY)) focusPoint = vehicle.camera->outLookAt;
  }
  CEntity* followed = Followed();
  CameraPedState ped;
  const bool isPed = ReadCameraPed(followed, &ped);
  // Outside vehicles, fight framing is wanted when the shot demands it, when an attacker is being
  // tracked and both sticks rest, or when the ped has a target and the target input is held.
  lockWanted = !vehicleMode && (working.B(kFsAlwaysFight) ||
                                (working.B(kFsTrackAttacker) && TheCamera.focusEntity.Get() &&
                                 std::fabs(turn) <= 0.001f && std::fabs(pitch) <= 0.001f) ||
                                (isPed && ped.target && CameraTargetInputHeld()));
  if (lockWanted) {
    fightRecord.inCamera = cameraPosition;
    fightRecord.inLookAt = lookAtPoint;
    fightRecord.inFocus = updateFocusPoint;
    fightRecord.inTimeFactor = timeFactor;
    fightRecord.Update();
    const uint32_t now = Now();
    // A new placement is considered when the view has not been clear for 250 ms or the tracked
    // attacker is behind an obstruction.
    const bool look = now - fightRecord.lastClearViewTime > 250 ||
                      (TheCamera.focusEntity.Get() && obstructionLevel > 0.1f);
    // The camera must also be well off its framing, nearly still, 500 ms into the blend and 2
    // seconds past the last replacement. These gates stop it hopping between placements.
    if (look && (fightRecord.framedCamera - cameraPosition).Magnitude() > 0.3f &&
        TheCamera.cameraVelocity.Magnitude() < 0.275f && fightBlend != 0.0f &&
        now - blendTime > 500 && now - fightRecord.replacementTime > 2000 &&
        working.B(kFsFightReplace))
      fightRecord.FindClearPlacement();
    if (fightRecord.replacementInForce) autoFollowHeld = 1;
  } else {
    fightRecord.replacementInForce = 0;
  }
  // The blend runs on clock time rather than timeFactor, so one update a frame is enough.
  if (substep == 0) UpdateFightBlend(lockWanted);
  const float wanted = vehicleMode ? 1.0f : (lockWanted ? 0.1f : 0.5f);
  const float stepH = 0.2f * tf;
  // The smoothing itself changes gradually, so entering or leaving a lock does not jerk the focus.
  if (horizontalSmoothing < wanted)
    horizontalSmoothing = std::fmin(horizontalSmoothing + stepH, wanted);
  else
    horizontalSmoothing = std::fmax(horizontalSmoothing - stepH, wanted);
  verticalSmoothing = vehicleMode ? 0.75f : 0.2f;
  // The pulled-in amount is held for 50 ms after the last contact and then fades, which bridges
  // brief gaps between contacts.
  if (Now() - pulledInTime > 50) pulledIn = std::fmax(pulledIn - 2.0f * tf, 0.0f);
  const float hs = lookBackActive ? 1.0f : horizontalSmoothing;
  const float vs = lookBackActive ? 1.0f : verticalSmoothing;
  smoothedFocus.x += (focusPoint.x - smoothedFocus.x) * hs;
  smoothedFocus.y += (focusPoint.y - smoothedFocus.y) * hs;
  smoothedFocus.z += (focusPoint.z - smoothedFocus.z) * vs;

  // Movement of the focus drives a weight that scales the automatic turning and height return, so
  // a camera behind a player standing still is left where the stick put it.
  const bool moved = (focusPoint - lastFocus).Magnitude() > 0.01f;
  lastFocus = focusPoint;
  if (moved && movementWeight.Get() != 1.0f && !movementWeight.IsRising())
    movementWeight.Start(1.0f, 30, true);
  else if (!moved && movementWeight.Get() != 0.0f && !movementWeight.IsMoving())
    movementWeight.Start(0.0f, 30, true);
  movementWeight.Update();
  const float weight = movementWeight.Get();

  // Pivot: the smoothed focus, within the lag and the dead band.
  pivotTarget = smoothedFocus;
  // The pivot trails the focus by at most the lag: with a lag of 0.5 and the focus 2 away, the
  // pivot moves 1.5. Within the lag it does not move, so small steps leave the view steady.
  const float lag = working.F(kFsPivotLag);
  if (lag > 0.0f) {
    CVector d = Horizontal(smoothedFocus - pivot);
    const float dl = d.Magnitude();
    if (dl > lag) {
      d = (1.0f / dl) * d;
      pivotTarget.x = smoothedFocus.x - d.x * lag;
      pivotTarget.y = smoothedFocus.y - d.y * lag;
    } else {
      pivotTarget.x = pivot.x;
      pivotTarget.y = pivot.y;
    }
  }
  // The same idea for height: with a band of 0.2 a rise of 0.5 moves the pivot by 0.3, and a rise
  // of 0.1 is ignored.
  const float band = working.F(kFsPivotDeadBand);
  if (band > 0.0f) {
    const float dz = smoothedFocus.z - pivot.z;
    pivotTarget.z = std::fabs(dz) <= band ? pivot.z : smoothedFocus.z - (dz > 0.0f ? band : -band);
  }

  // Turn.
  const bool stickTurns = std::fabs(turn) > 0.0001f && (!lockWanted || working.B(kFsLockTurn));
  // The stick or the fight framing steers in this branch. A lock that does not let the stick turn
  // clears the input, and the framing mixed in at the end swings the orbit.
  if (!vehicleMode && !lookBackActive && !lookAtTrack.active && (lockWanted || stickTurns)) {
    if (stickTurns) {
      orbitDirection = TurnZ(orbitDirection, turn * kDegToRad);
    } else {
      turn = 0.0f;
    }
  } else {
    CVector want;
    float rate = 0.0f, maxSpeed = -1.0f;
    const bool reversed = ped.onSkateboard && ped.reversedStance;
    // With nobody followed, the facing is chosen so that the automatic turn below finds the orbit
    // already in place.
    CVector facing = followed ? Forward(followed) : -orbitDirection;
    if (reversed) facing = -facing;
    if (lookAtTrack.active) {
      want = lookAtTrackPoint - pivotTarget;
      rate = working.F(kFsModeTurnRate);
      maxSpeed = working.F(kFsModeMaxTurn);
    } else if (vehicleMode) {
      want = vehicle.camera->outCamera - vehicle.camera->outLookAt;
      // The vehicle camera may have no offset to give yet, so the camera falls back to a place
      // behind the vehicle or the ped.
      if (want.MagnitudeSqr() == 0.0f)
        want = isPed && ped.vehicle ? -Forward(ped.vehicle) : -facing;
      rate = vehicle.turnRate;
      maxSpeed = vehicle.turnSpeed;
    } else if (lookBackActive) {
      // The orbit direction points from the pivot to the camera, so matching the facing puts the
      // camera in front, looking back past the player.
      want = facing;
      rate = working.F(kFsModeTurnRate);
    } else {
      want = -facing;
      rate = weight * working.F(kFsAutoTurnRate);
      maxSpeed = weight * working.F(kFsAutoMaxTurn);
      // In these poses the facing is a poor guide to where the player wants to look, so the
      // automatic turn stops.
      if (ped.hanging || ped.climbing || ped.grabbed || ped.lowStance) rate = 0.0f;
    }
    float applied =
        AngleDifference(g_orbitHeading.Of(orbitDirection), g_wantHeading.Of(want)) * rate;
    // A negative limit means none, as in a look back. Otherwise a heading 90 degrees off at rate
    // 0.1 asks for 9 degrees, and a limit of 180 with a time factor of 0.02 allows 3.6.
    if (maxSpeed >= 0.0f) {
      const float limit = maxSpeed * kDegToRad * tf;
      applied = Clamp(applied, -limit, limit);
    }
    // Stored in degrees like the stick's turn, since the code below and ResolveCollision read it
    // without caring who turned.
    turn = applied / kDegToRad;
    orbitDirection = TurnZ(orbitDirection, applied);
  }
  orbitDirection.z = 0.0f;
  // The mix or a zero input could leave no direction; the code below divides the world by it, so a
  // fixed one stands in.
  if (orbitDirection.NormaliseWithLength() == 0.0f) orbitDirection = CVector(0.0f, -1.0f, 0.0f);
  if (std::fabs(turn) > 0.01f && smoothedTurn == 0.0f && pulledIn == 0.0f) autoFollowHeld = 0;

  // Height.
  float dz = pitch;
  if (vehicleMode && working.B(kFsVehiclePitch))
    dz = (vehicle.camera->outCamera.z - cameraPosition.z) * 0.3f;
  if (nearPed) {
    const float radius = working.F(kFsNearPedRadius), cap = working.F(kFsNearPedMaxHeight);
    // The closer the ped, the higher the camera climbs: halfway inside the radius gives half the
    // gain. Over the last 0.3 below the cap the climb fades, so it settles there instead of
    // stopping dead.
    float gain = (radius - nearPedDistance) / radius * working.F(kFsNearPedGain);
    const float window = std::fmin(cap, 0.3f);
    const float room = cap - (heightOffset + dz + gain);
    if (window > 0.0f && room < window) gain *= std::fmax(room, 0.0f) / window;
    gain = std::fmin(gain, std::fmax(cap - heightOffset - dz, 0.0f));
    if (gain > 0.0f) dz += gain;
  }
  const float lo = working.F(kFsMinHeight), hi = working.F(kFsMaxHeight);
  // Movement slows as it nears the limit it is heading for: with 0.1 of room and a softness of
  // 0.5, a fifth of the step is left. Moving away from a limit is measured against the other one.
  const float room = dz < 0.0f ? heightOffset - lo : hi - heightOffset;
  const float softness = working.F(kFsHeightSoftness);
  const float scale = softness > 0.0f ? Clamp(room / softness, 0.0f, 1.0f) : 1.0f;
  dz *= scale;
  // Drifts back to the stance's height, but not against the stick, a nearby ped's lift or a
  // standing player.
  if (std::fabs(pitch) < 0.0001f && !nearPed && weight != 0.0f &&
      (!working.B(kFsVehiclePitch) || !(vehicleMode || lockWanted)))
    dz += (GetStateHeight() - heightOffset) * working.F(kFsHeightReturn) * weight;
  const float after = heightOffset + dz;
  // A height already outside the limits, after a change of shot for instance, is drawn back by a
  // share per substep rather than snapped.
  const float pull = std::fmin(CFrameTimer::m_timeStep * 0.05f, 1.0f);
  if (after < lo) dz += (lo - after) * pull;
  if (after > hi) dz -= (after - hi) * pull;

  // Distance.
  const float d = Horizontal(cameraPosition - pivotTarget).Magnitude();
  if (!vehicleMode && !lookAtTrack.active) {
    const float dmin = working.F(kFsMinDistance), dmax = working.F(kFsMaxDistance);
    const float range = working.F(kFsCorrectionRange);
    float gap = 0.0f;
    if (d < dmin) gap = dmin - d;
    if (d > dmax) gap = dmax - d;
    // A gap small against the range is closed gently: with a minimum of 2, a distance of 1.5 and a
    // range of 1, half of the 0.5 is made up. The correction fades out as the fight framing takes
    // over.
    if (gap != 0.0f) {
      const float g = std::fabs(gap);
      distance += (1.0f - fightBlend) * (range > 0.0f ? std::fmin(g / range, 1.0f) : 1.0f) * gap;
    }
    if (distance > dmax) distance -= (distance - dmax) * working.F(kFsPullRate) * weight * tf;
  } else if (vehicleMode && !lookAtTrack.active && working.B(kFsVehicleDistance)) {
    const float g = std::fmin(150.0f * tf, 1.0f);
    // After a contact the vehicle distance waits 300 ms and then returns slowly, while a new
    // contact cuts the ramp eight times faster. This keeps the camera from being pushed straight
    // back into the wall.
    if (Now() - vehicleContactTime > 300)
      vehicleRamp = std::fmin(vehicleRamp + 0.5f * tf, 1.0f);
    else
      vehicleRamp = std::fmax(vehicleRamp - 4.0f * tf, 0.0f);
    distance += weight * g * (vehicle.camera->outDistance - distance) * vehicleRamp;
  }
  // Back away from a camera that came too close.
  const float nearDistance = working.F(kFsNearDistance);
  if ((!autoFollowHeld || vehicleMode) && smoothedTurn == 0.0f && d < nearDistance &&
      pulledIn == 0.0f && nearDistance > 0.0f) {
    const float k = (nearDistance - d) / nearDistance * working.F(kFsBackAwayRate);
    distance += k * (1.0f - fightBlend) * d;
    heightOffset += (GetStateHeight() - heightOffset) * std::fmin(k * tf, 1.0f);
  }
  // Keeps the camera off the player's back: the push is full at 0.75 or nearer and fades to
  // nothing at 1.
  if (playerFlag && distance < 1.0f)
    distance += std::fmin((1.0f - std::fmax((distance - 0.75f) / 0.25f, 0.0f)) * 2.5f * tf, 1.0f);
  if (lookAtTrack.active) {
    const float t = Horizontal(lookAtTrackPoint - focusPoint).Magnitude();
    // The track may lengthen the orbit but does not shorten it.
    if (t > distance + 0.01f) distance += (t - distance) * std::fmin(2.5f * tf, 1.0f);
  }
  heightOffset += dz;
  distance = std::fmax(distance, 0.0001f);
  desiredCamera = pivotTarget + distance * orbitDirection + CVector(0.0f, 0.0f, heightOffset);
  lookAtPoint = focusPoint;
  if (fightBlend == 0.0f) return;
  const CVector& framedLook = fightRecord.framedLookAt;
  const CVector& framed = fightRecord.framedCamera;
  if (working.B(kFsFightLookAtXY)) {
    lookAtPoint.x += (framedLook.x - lookAtPoint.x) * fightBlend;
    lookAtPoint.y += (framedLook.y - lookAtPoint.y) * fightBlend;
    if (working.B(kFsFightLookAtZ)) lookAtPoint.z += (framedLook.z - lookAtPoint.z) * fightBlend;
  }
  // A replacement is approached in a straight line, and the orbit values are then derived from the
  // moved point; without that the next substep would start from the old orbit.
  if (fightRecord.replacementInForce) {
    const float f = std::fmin(3.0f * fightBlend * tf, 1.0f);
    desiredCamera += f * (framed - desiredCamera);
    CVector flat = Horizontal(desiredCamera - pivotTarget);
    distance = std::fmax(flat.Magnitude(), 0.0001f);
    if (flat.NormaliseWithLength() > 0.0f) orbitDirection = flat;
    heightOffset = desiredCamera.z - pivotTarget.z;
    return;
  }
  // Catch up with the framing faster while the fighters move.
  const uint32_t now = Now();
  float speed = 0.0f;
  if (const CPhysical* physical = FollowedPhysical()) speed += physical->moveSpeed.Magnitude();
  if (const auto* opponent = dynamic_cast<const CPhysical*>(FollowCameraFight::Opponent()))
    speed += opponent->moveSpeed.Magnitude();
  // Holds the peak of the fighters' combined speed for a second before letting it fall, so a short
  // pause between blows does not slow the catch-up.
  if (speed > focusSpeed) {
    focusSpeed = speed;
    focusSpeedTime = now;
  } else if (now - focusSpeedTime > 1000) {
    focusSpeed = std::fmax(focusSpeed - 1.0f * tf, 0.0f);
  }
  catchUpRate += ((focusSpeed > 0.05f ? 12.0f : 3.0f) - catchUpRate) * 0.1f;
  // Height, distance and direction are eased separately, so the camera swings round the pivot
  // instead of cutting across the fighters.
  const float f = std::fmin(catchUpRate * fightBlend * tf, 1.0f);
  CVector u = Horizontal(framed - pivotTarget);
  u.NormaliseWithLength();
  heightOffset += f * (framed.z - pivotTarget.z - heightOffset);
  distance += f * (DotProduct(framed - pivotTarget, u) - distance);
  distance = std::fmax(distance, 0.0001f);
  orbitDirection += f * (u - orbitDirection);
  // Mixing opposite directions can cancel to nothing; the framed direction is then taken outright.
  if (orbitDirection.NormaliseWithLength() == 0.0f) orbitDirection = u;
  desiredCamera = pivotTarget + distance * orbitDirection + CVector(0.0f, 0.0f, heightOffset);
}

// Runs fightBlend between 0 and 1, taking 400 ms in and 600 ms out. At rest it is exactly 0 or 1,
// which the comparisons here and in UpdateOrbit rely on. Losing the lock during a blend in does
// not reverse it: the blend completes and the next call starts the way out.
void FollowCameraBase::UpdateFightBlend(bool wanted) {
  const uint32_t now = Now();
  if (!blending && wanted != (fightBlend == 1.0f)) {
    fightBlendStart = now;
    fightBlendDuration = wanted ? 400 : 600;
    blending = 1;
    blendingIn = wanted;
    fightBlend = wanted ? 0.0f : 1.0f;
    if (wanted) {
      catchUpRate = 3.0f;
      blendTime = fightBlendStart;
      focusSpeed = 0.0f;
      focusSpeedTime = now;
    }
  } else if (blending && !blendingIn && wanted) {
    // The lock returned during the way out. The start is back-dated so that the value carries on
    // without a jump: 150 ms into 600 the blend stands at 0.75, so the new start lies 300 ms back
    // out of 400.
    const float c =
        Clamp(static_cast<float>(now - fightBlendStart) / static_cast<float>(fightBlendDuration),
              0.0f, 1.0f);
    fightBlendDuration = 400;
    blendingIn = 1;
    fightBlendStart = now - static_cast<uint32_t>(std::lround((1.0f - c) * 400.0f));
    blendTime = fightBlendStart;
  }
  if (!blending) return;
  float c = fightBlendDuration > 0 ? Clamp(static_cast<float>(now - fightBlendStart) /
                                               static_cast<float>(fightBlendDuration),
                                           0.0f, 1.0f)
                                   : 1.0f;
  if (!blendingIn) c = 1.0f - c;
  fightBlend = Ease(c);
  if (!blendingIn && c <= 0.0f) {
    blending = 0;
    fightBlend = 0.0f;
    fightRecord.replacementInForce = 0;
  } else if (blendingIn && c >= 1.0f) {
    blending = 0;
    fightBlend = 1.0f;
  }
}

// Pushes the desired position out of the world, judges how hemmed in the camera is, and writes
// direction, height and distance back into the orbit. The smoothed points that Process publishes
// are eased towards the result at the end.
void FollowCameraBase::ResolveCollision() {
  cameraPosition = desiredCamera;
  pivot = pivotTarget;
  // Capped at 0.05 in length, so a large jump does not swamp the slow-down worked out from it
  // below.
  CVector motion = desiredCamera - lastOrbitPosition;
  if (motion.Magnitude() > 0.05f) {
    motion.Normalise();
    motion *= 0.05f;
  }
  if (pullback.active || pullback.value != 0.0f) pivot += pullback.value * (cameraPosition - pivot);

  const float r = working.F(kFsRadius);
  CameraIgnoreList ignore;
  FillIgnore(&ignore);
  CameraContact* const found = probeFound;
  int32_t entityContacts = 0;
  // A copy, since the loops below move cameraPosition while the contacts still refer to the place
  // that was queried.
  const CVector queryAt = cameraPosition;
  const int32_t n =
      CameraSphereContacts(queryAt, r, ignore, found, kCameraContactMax, &entityContacts);
  CVector* const normals = probeNormals;
  float pushes[kCameraContactMax];
  int32_t listed = 0;
  float opposition = 0.0f, largest = 0.0f, behind = 0.0f;
  // The list holds world contacts first and entity contacts last. The entity ones push the camera
  // further down but do not count as walls closing in.
  for (int32_t i = 0; i < n - entityContacts; ++i) {
    const CameraContact& c = found[i];
    if (c.model == kSeeThroughModelA || c.model == kSeeThroughModelB) continue;
    if (std::fabs(c.separation) >= 0.0001f) {
      // The push restores the full radius: with a radius of 0.3 and a separation of 0.1 it is 0.2
      // along the normal.
      const float p = r - c.separation;
      cameraPosition += p * c.normal;
      auto compare = [&](const CVector& n2, float p2) {
        // Normals that face each other mean the camera is squeezed: two opposite walls give 1, a
        // single wall gives 0. The previous substep's contacts are compared as well, because a
        // camera in a narrow gap may touch the two sides in turn.
        const float o = -DotProduct(n2, c.normal);
        if (o > 0.0f) {
          opposition = std::fmax(opposition, o);
          largest = std::fmax(largest, std::fmax(p, p2));
        }
      };
      for (int32_t k = 0; k < listed; ++k) compare(normals[k], pushes[k]);
      for (int32_t k = 0; k < contactMemoryCount; ++k) compare(contactNormals[k], contactPushes[k]);
      normals[listed] = c.normal;
      pushes[listed] = p;
      ++listed;
    } else {
      // The centre lies on the surface: push out of the plane when deeper
      // than any such contact so far.
      const float e = -DotProduct(cameraPosition - c.point, c.normal);
      if (e > behind) {
        cameraPosition += (e - behind + 0.05f) * c.normal;
        behind = e;
      }
    }
  }
  for (int32_t i = n - entityContacts; i < n; ++i)
    cameraPosition += (r - found[i].separation) * found[i].normal;
  contactCount = n;
  for (int32_t k = 0; k < listed; ++k) {
    contactNormals[k] = normals[k];
    contactPushes[k] = pushes[k];
  }
  contactMemoryCount = listed;
  lastOrbitPosition = cameraPosition;

  const float level =
      opposition > 0.0f && r > 0.0f ? (0.1f + 0.9f * largest) / r * opposition : 0.0f;
  // Obstruction rises at once and falls by 0.3 a substep, so it outlasts a momentary loss of
  // contact.
  obstructionLevel = std::fmax(obstructionLevel - 0.3f, 0.0f);
  if (level > obstructionLevel) obstructionLevel = level;

  // Feed the result back into the orbit.
  const CVector orbitBefore = orbitDirection;
  CVector flat = Horizontal(cameraPosition - pivot);
  const float h = flat.Magnitude();
  // Below this length the horizontal offset is too short to give a steady heading, so the old
  // direction stays.
  if (h > 0.03f) orbitDirection = (1.0f / h) * flat;

  // Smoothed turn: how far collision turned the orbit while the stick turns.
  const float difference =
      h > 0.0f ? AngleDifference(g_turnedHeading.Of(orbitBefore), g_resolvedHeading.Of(flat))
               : 0.0f;
  // Measures how far collision keeps turning the orbit while a turn is held. It starts with the
  // second substep of the turn and is averaged, so one odd contact counts for little.
  if (std::fabs(turn) >= 0.01f) {
    if (++turnHeldUpdates >= 2) smoothedTurn = 0.5f * smoothedTurn + 0.5f * 50.0f * difference;
  } else {
    turnHeldUpdates = 0;
    smoothedTurn = 0.0f;
  }
  turnInputCopy = turn;
  const CPhysical* physical = FollowedPhysical();
  if (physical) {
    const float step = CFrameTimer::m_timeStep > 0.0f ? CFrameTimer::m_timeStep : 1.0f;
    const float speed = physical->moveSpeed.Magnitude() / step;
    // A moving player slides along walls anyway, so the effect shrinks with speed and is gone at
    // 0.1.
    smoothedTurn *= Clamp(1.0f - speed / 0.1f, 0.0f, 1.0f);
  }
  // Collision working against the turn does not count as a fast turn.
  if ((turn > 0.1f && smoothedTurn < 0.0f) || (turn < -0.1f && smoothedTurn > 0.0f))
    smoothedTurn = 0.0f;

  const float lo = working.F(kFsMinHeight), hi = working.F(kFsMaxHeight);
  const float vpush = cameraPosition.z - desiredCamera.z;
  if (std::fabs(vpush) > 0.001f) {
    const float nh = heightOffset + vpush;
    // A vertical push is kept in the orbit if it leaves the height within the shot's limits;
    // otherwise it affects this substep's position alone.
    if (nh >= lo && nh <= hi) heightOffset = nh;
  }
  float c = 0.0f;
  // A camera pushed inwards shortens the orbit itself, so it does not press into the wall again
  // next time. A shortfall of 0.1 or more counts as fully pulled in.
  if (h < distance - 0.001f) {
    const float shortfall = distance - h;
    distance = h;
    c = std::fmin(shortfall / 0.1f, 1.0f);
  }
  if (obstructionLevel > 0.0f) c = 1.0f;
  if (c > pulledIn) {
    pulledIn = c;
    pulledInTime = Now();
  }
  if (pulledIn != 0.0f) autoFollowHeld = 1;
  // Close to the pivot there is little left to pull in: at 0.5 the obstruction is halved, and at
  // 0.25 or less it is dropped.
  if (h < 0.75f) obstructionLevel *= std::fmax(h - 0.25f, 0.0f) * 2.0f;
  if (obstructionLevel > 0.0f) {
    // Draws the camera towards the pivot by the same share in distance and height, so it slides in
    // along its own line of view.
    const float k = std::fmin(
        std::pow(obstructionLevel, working.F(kFsWallPullExponent)) * working.F(kFsWallPullFactor),
        1.0f);
    distance -= k * distance;
    heightOffset -= k * heightOffset;
  }
  const float threshold = working.F(kFsFastTurnThreshold);
  // Only the part of the turn above the threshold pulls in: with a threshold of 0.5, a smoothed
  // turn of 0.75 gives half the pull. For the player it fades out between 1.75 and 1.25 from the
  // pivot.
  if (std::fabs(smoothedTurn) > threshold && threshold < 1.0f) {
    float f = (std::fabs(smoothedTurn) - threshold) / (1.0f - threshold);
    if (playerFlag && h < 1.75f) f *= std::fmax((h - 1.25f) / 0.5f, 0.0f);
    f = Clamp(f, 0.0f, 1.0f);
    const float pullIn = working.F(kFsFastTurnPull) * f;
    distance -= pullIn * h;
    heightOffset -= pullIn * (cameraPosition.z - pivot.z);
  }
  distance = std::fmax(distance, 0.0001f);

  const float tf = timeFactor;
  float a = std::fmin(tf * working.F(kFsTargetRate), 1.0f);
  float b = std::fmin(tf * working.F(kFsCameraRate), 1.0f);
  if (lookBackActive) a = b = std::fmin(60.0f * tf, 1.0f);
  const float o = pulledIn + obstructionLevel + static_cast<float>(contactCount);
  // Near obstacles both rates are cut to hide the jitter of contacts. The cut weakens as the
  // player's squared speed nears 0.2, so a runner is not left behind, and the floor of 0.05 keeps
  // the camera moving.
  if (working.B(kFsObstructionSlow) && o > 0.0f) {
    // How far the camera moved towards the player this substep.
    CVector toPivot = pivot - cameraPosition;
    toPivot.NormaliseWithLength();
    const float towards = std::fmax(DotProduct(motion, toPivot), 0.0f);
    const float g = towards * towards + 0.4f;
    float hspeed = 0.0f;
    if (physical) hspeed = Horizontal(physical->moveSpeed).MagnitudeSqr();
    const float s = (0.2f - hspeed) / 0.2f;
    a *= Clamp(1.0f - working.F(kFsObstructionTarget) * 0.1f * g * s * o, 0.05f, 1.0f);
    b *= Clamp(1.0f - working.F(kFsObstructionCamera) * 0.1f * g * s * o, 0.05f, 1.0f);
  }
  smoothedPivot += a * (pivot - smoothedPivot);
  smoothedCamera += b * (cameraPosition - smoothedCamera);
  smoothedLookAt += a * (lookAtPoint - smoothedLookAt);
}

// The controller.

FollowCameraController3::FollowCameraController3() {
  movementWeight.Init();
  verticalSmoothing = 0.2f;
  horizontalSmoothing = 0.5f;
}

void FollowCameraController3::Choose(const char* name, bool alsoFight) {
  // A failed lookup clears hasTarget, and callers then leave working as it is, so the former shot
  // stays in use.
  hasTarget = FollowCam3Butes::Find(name, &target);
  if (alsoFight) {
    fightShot = target;
    hasFight = hasTarget;
  }
  ++shotChanges;
}

void FollowCameraController3::Enter() {
  replacing = 0;
  shotLocked = 0;
  crouch = vehicleShot = waterShot = skateboardShot = 0;
  // Set to the opposite of the area the camera is in, so that SelectShot below sees a change and
  // loads the area's shots.
  interiorShots = CameraAreaIsExterior() ? 1 : 0;
  // SelectShot branches on the vehicle mode, so this has to come first here and wherever the two
  // are called together.
  UpdateVehicleMode();
  SelectShot();
  fightRecord.ClearShot();
  vehicle.Reset();
  ResolveCrosshair();
}

void FollowCameraController3::ResolveCrosshair() {
  const LaidOutButes* player = CameraPlayerButes();
  const char* name = player ? player->Name(kPlayerButesCrosshair) : nullptr;
  crosshair = name ? FindCameraCrosshair(name) : nullptr;
}

void FollowCameraController3::ShowLockOnCrosshair() {
  CEntity* followed = Followed();
  if (TheCamera.blend.active || !followed) return;
  CameraPedState ped;
  ReadCameraPed(followed, &ped);
  if (!(CameraTargetInputHeld() || ped.lockedOn) || !svc::Weapons().CameraTarget(followed)) return;
  CameraCrosshair c;
  c.record = crosshair;
  c.atPoint = true;
  float lock = 0.0f;
  if (!svc::Weapons().TargetAimPoint(followed, c.point, lock)) return;
  const float size = crosshair ? crosshair->F32(28) : 1.0f;
  // The marker closes in as the lock builds: twice its size at lock 0, its own size at lock 1.
  c.size = size * (2.0f - lock);
  if (crosshair) {
    c.image = crosshair->I32(64);
    for (int32_t i = 0; i < 5; ++i) c.values[i] = static_cast<float>(crosshair->I32(32 + 4 * i));
  }
  svc::Weapons().ShowCrosshair(c);
}

void FollowCameraController3::Leave() {
  hasTarget = hasFight = false;
  vehicle.camera->Leave();
}

// Chooses the shot before placing, because the distance, height and radius of the placement come
// from it.
void FollowCameraController3::InitWith(const CVector& direction) {
  CEntity* e = Followed();
  if (!e) return;
  UpdateVehicleMode();
  SelectShot();
  turn = 0.0f;
  CVector d = direction;
  if (d.NormaliseWithLength() == 0.0f) d = CVector(0.0f, 1.0f, 0.0f);
  PlaceBehind(ComputeFocusPoint(), d);
  // Lets ScanForFight run on the next Process instead of waiting out its interval.
  nextFightScan = static_cast<float>(Now());
  UpdateFieldOfView(1.0f);
  smoothedTurn = 0.0f;
}

void FollowCameraController3::InitFromDefaults() {
  CEntity* e = Followed();
  if (!e) return;
  CVector d = Forward(e);
  CameraPedState ped;
  if (ReadCameraPed(e, &ped) && ped.onSkateboard && ped.reversedStance) d = -d;
  InitWith(d);
}

void FollowCameraController3::ResetWithDirection(float x, float y, float z) {
  InitWith(CVector(x, y, z));
}

// Takes over the view as it stands: unlike the other placements it neither picks a shot nor snaps
// the field of view, so the change from the previous camera does not show.
void FollowCameraController3::InitFromCurrentView() {
  turn = 0.0f;
  PlaceAt(TheCamera.lookAtTarget, TheCamera.GetCameraTransform().position, true);
  nextFightScan = static_cast<float>(Now());
  smoothedTurn = 0.0f;
}

void FollowCameraController3::ResetToPosition(float x, float y, float z, bool test) {
  if (!Followed()) return;
  UpdateVehicleMode();
  SelectShot();
  turn = 0.0f;
  PlaceAt(ComputeFocusPoint(), CVector(x, y, z), test);
  nextFightScan = static_cast<float>(Now());
  UpdateFieldOfView(1.0f);
  smoothedTurn = 0.0f;
}

// The order is a priority: vehicle, skateboard, water, then crouching and the area. The flags
// record which shot is loaded, so a lookup happens on a change and not on each call. A locked shot
// bypasses all of it.
void FollowCameraController3::SelectShot() {
  if (shotLocked) return;
  if (vehicle.vehicleMode) {
    if (!vehicleShot) {
      Choose("Vehicle", true);
      interiorShots = 0;
      skateboardShot = 0;
      vehicleShot = 1;
      if (hasTarget) working = target;
    }
    return;
  }
  const bool exterior = CameraAreaIsExterior();
  if (vehicleShot) {
    // On leaving the vehicle the flag is set to the wrong area on purpose, which makes the area
    // test at the end load the right shots. The skateboard and water cases do the same.
    interiorShots = exterior ? 1 : 0;
    vehicleShot = 0;
  }
  CameraPedState ped;
  const bool isPed = ReadCameraPed(Followed(), &ped);
  if (isPed && ped.onSkateboard) {
    const uint8_t inside = exterior ? 0 : 1;
    if (!(skateboardShot && interiorShots == inside)) {
      Choose(exterior ? "SkateboardOutside" : "Skateboard", true);
      interiorShots = inside;
      vehicleShot = 0;
      crouch = 0;
      skateboardShot = 1;
      if (hasTarget) working = target;
    }
    return;
  }
  if (skateboardShot) {
    interiorShots = exterior ? 1 : 0;
    skateboardShot = 0;
  }
  if (isPed && ped.inWater) {
    if (!waterShot) {
      Choose("Water", true);
      waterShot = 1;
      if (hasTarget) working = target;
    }
    return;
  }
  if (waterShot) {
    interiorShots = exterior ? 1 : 0;
    waterShot = 0;
  } else if (!crouch && isPed && ped.crouching) {
    Choose(interiorShots ? "Crouch" : "CrouchOutside", false);
    crouch = 1;
    if (hasTarget) working = target;
  } else if (crouch && !(isPed && ped.crouching)) {
    Choose(interiorShots ? "Regular" : "RegularOutside", false);
    crouch = 0;
    if (hasTarget) working = target;
  }
  if (exterior && interiorShots != 0) {
    Choose(crouch ? "CrouchOutside" : "RegularOutside", false);
    // Crouching has no fight shot of its own, so the area's one is looked up separately.
    hasFight = FollowCam3Butes::Find("FightOutside", &fightShot);
    interiorShots = 0;
    // Full weight, so a new area's shot applies at once, flags included, instead of over several
    // frames.
    BlendShot(1.0f);
  } else if (!exterior && interiorShots != 1) {
    Choose(crouch ? "Crouch" : "Regular", false);
    hasFight = FollowCam3Butes::Find("Fight", &fightShot);
    interiorShots = 1;
    BlendShot(1.0f);
  }
}

// A weight of 0 stands for the usual step of 0.1. Called once a frame by Process, it closes a
// tenth of the remaining gap each time, about a third after four calls.
void FollowCameraController3::BlendShot(float f) {
  if (shotLocked || vehicle.vehicleMode) return;
  if (f == 0.0f) f = 0.1f;
  const bool useFight = fightShotOn && hasFight;
  if (!useFight && !hasTarget) return;
  FollowCam3Butes::Lerp(working, working, useFight ? fightShot : target, 1.0f - f, f);
}

// A known shot is copied into working and locked, which keeps SelectShot and BlendShot from
// replacing it. An unknown key or 0 unlocks and returns to automatic choice, but just the unknown
// key reports failure.
bool FollowCameraController3::SetButesKey(HashID shot) {
  if (shot != 0) {
    FollowCam3Butes found;
    if (!FollowCam3Butes::FindKey(shot, &found)) {
      shotLocked = 0;
      UpdateVehicleMode();
      SelectShot();
      return false;
    }
    working = found;
    shotLocked = 1;
    UpdateVehicleMode();
    SelectShot();
    return true;
  }
  shotLocked = 0;
  UpdateVehicleMode();
  SelectShot();
  BlendShot(1.0f);
  return true;
}

void FollowCameraController3::ScanForFight() {
  CEntity* followed = Followed();
  if (!followed || !followed->IsPed()) return;
  const float now = static_cast<float>(Now());
  if (now < nextFightScan) return;
  // Runs about three times a second, since it walks the whole ped pool. The results are cleared
  // first, so an attacker who has left drops out at the next scan.
  nextFightScan = now + 300.0f;
  fightShotOn = 0;
  TheCamera.SetFocusEntity(nullptr);
  const CVector at = followed->GetPosition();
  const CVector camera = TheCamera.GetCameraTransform().position;
  // The distances here are squared: tracking needs the camera within 1.5 of the player, the
  // tracked ped must be within 2.5 and a fight counts within 20.
  const bool tracking =
      working.B(kFsTrackAttacker) && Horizontal(at - camera).MagnitudeSqr() < 2.25f;
  float nearest = 6.25f;
  for (int32_t i = 0, n = svc::Peds().PedPoolSize(); i < n; ++i) {
    CEntity* p = svc::Peds().PedPoolAt(i);
    CameraPedState other;
    if (!p || p == followed || !ReadCameraPedTargeting(p, followed, &other)) continue;
    if (!other.inCombat) continue;
    const float d2 = (p->GetPosition() - at).MagnitudeSqr();
    if (d2 >= 400.0f) continue;
    fightShotOn = 1;
    // Without tracking, one fighting ped settles the question; otherwise the loop goes on to find
    // the nearest.
    if (!tracking) break;
    if (d2 < nearest) {
      nearest = d2;
      TheCamera.SetFocusEntity(p);
    }
  }
  CameraPedState ped;
  if (ReadCameraPed(followed, &ped) && ped.attacking) fightShotOn = 1;
}

void FollowCameraController3::UpdateVehicleMode() {
  CameraPedState ped;
  const bool inVehicle =
      ReadCameraPed(Followed(), &ped) && ped.vehicle && (ped.vehicleIsBike || ped.seated);
  if (inVehicle && !vehicle.vehicleMode) {
    vehicle.vehicleMode = 1;
    // Done once on the way in, so the vehicle camera starts from the present view rather than from
    // wherever it last was.
    vehicle.camera->InitFromCurrentView();
  } else if (!inVehicle) {
    vehicle.vehicleMode = 0;
  }
}

void FollowCameraController3::ReadInput() {
  turn = pitch = 0.0f;
  lookBack = 0;
  CEntity* followed = Followed();
  CameraPedState ped;
  const bool isPed = ReadCameraPed(followed, &ped);
  playerFlag = ped.playerFlag;
  const float step = CFrameTimer::m_timeStep;
  if (!TheCamera.letterboxMode && UserInputManager::IsPlayerInputAllowed()) {
    turn = working.F(kFsTurnFactor) * TheCamera.GetStickX() * step;
    // Turning speeds up to 1.6 times as the camera closes in and looks over the ped.
    turn *= lookOverWeight * 0.6f + 1.0f;
    pitch = working.F(kFsPitchFactor) * -TheCamera.GetStickY() * step;
    const bool held = GetPadButtonValue(kCamInputLookBack, kPrimaryPad) != 0.0f;
    // Looking back is refused while the ped is attached to something or a second target is set.
    // During it pitch is ignored and the turn is reversed, because the camera faces the other way.
    if (held && !(isPed && ped.attachedTo) && !TheCamera.secondTarget.Get()) {
      pitch = 0.0f;
      lookBack = 1;
      turn = -turn;
    } else if (vehicle.vehicleMode && vehicle.camera->outLookBack) {
      pitch = 0.0f;
      lookBack = 1;
      turn = -turn;
    }
  }
  timeFactor = step / 50.0f;
  updateFocusPoint = ComputeFocusPoint();
}

void FollowCameraController3::UpdateFieldOfView(float x) {
  if (TheCamera.fovOverride) return;
  const bool vehicleMode = vehicle.vehicleMode != 0;
  const float target = vehicleMode ? vehicle.camera->outFieldOfView : working.F(kFsFieldOfView);
  // A weight of 0 means ease at the shot's own rate; the placements pass 1 to snap.
  if (x == 0.0f)
    x = std::fmin(working.F(kFsFovRate) * timeFactor * (vehicleMode ? 30.0f : 1.0f), 1.0f);
  TheCamera.fieldOfView = TheCamera.GetCurrentFOV() * (1.0f - x) + target * x;
  TheCamera.zoomMode = 0;
}

CVector FollowCameraController3::GetAimDirection() const {
  CVector d = finalLookAt - finalCamera;
  if (d.NormaliseWithLength() == 0.0f) d = -orbitDirection;
  // Reversed during a look back, so the aim stays ahead of the player although the camera looks
  // behind.
  return lookBackActive ? -d : d;
}

// Returns how far to lift the view so it clears the ped's head, and how strongly this applies. The
// weight grows as the camera comes nearer: with start 2 and end 1, a distance of 1.5 gives 0.5.
float FollowCameraController3::GetLookOverOffset(const CEntity* e, float* weight) {
  *weight = 0.0f;
  if (!e) return 0.0f;
  CameraPedState ped;
  const bool isPed = ReadCameraPed(e, &ped);
  const CVector at = e->GetPosition();
  float head = at.z + 0.16f * e->GetHeight();
  if (isPed && ped.headHeight > head) head = ped.headHeight;
  const float h = head + 0.05f;
  // The stored height may rise freely within its bounds but is held between the head and 0.4 above
  // it, measured from the look-at point.
  lookOverHeight =
      std::fmin(std::fmax(h - finalLookAt.z, lookOverHeight), h + 0.4f - finalLookAt.z);
  const float start = working.F(kFsLookOverStart), end = working.F(kFsLookOverEnd);
  const float d = Horizontal(at - finalCamera).Magnitude();
  float w = start != end ? Clamp((start - d) / (start - end), 0.0f, 1.0f) : 0.0f;
  w = Ease(w);
  *weight = w;
  float k = isPed ? ped.headFactor : 1.0f;
  if (TheCamera.focusEntity.Get()) k += 0.1f;
  return w * (lookOverHeight * k + finalLookAt.z) + (1.0f - w) * finalCamera.z - finalCamera.z;
}

// Works on the final points alone. They are overwritten from the smoothed ones in the next
// substep, so the shift does not build up from frame to frame.
void FollowCameraController3::ApplyLookOver() {
  float w = 0.0f;
  const float offset = GetLookOverOffset(Followed(), &w);
  lookOverWeight = w;
  finalCamera.z += offset;
  finalLookAt.z += offset;
  // Close to the ped the aim moves towards a point just in front of the
  // camera, so the camera looks over the ped rather than down at it.
  const CVector side = finalCamera - 0.3f * orbitDirection;
  finalLookAt += fightBlend * (side - finalLookAt);
  finalLookAt += w * (side - finalLookAt);
  if (working.B(kFsFadePlayer)) {
    CEntity* player = CameraPlayer();
    if (player) {
      const float range = working.F(kFsFadeRange);
      // The distance is squared, so the fade start and range are in squared units too. With both
      // at 1, a squared distance of 1.5 gives a fade of 0.5 and an alpha of 127.
      const float d2 = Horizontal(player->GetPosition() - finalCamera).MagnitudeSqr();
      const float f =
          range > 0.0f ? Clamp(range - (d2 - working.F(kFsFadeStart)), 0.0f, range) / range : 0.0f;
      svc::Peds().SetCameraPedAlpha(player, static_cast<int32_t>(255.0f * (1.0f - f)));
    }
  }
}

void FollowCameraController3::Process() {
  if (!Followed()) return;
  const CameraPedReadScope heldRead(Followed());
  const CameraContactsScope heldContacts;
  UpdateVehicleMode();
  SelectShot();
  ScanForFight();
  BlendShot(0.0f);
  ReadInput();
  // Starting or ending a look back is a cut, not a swing. The flag is changed before the placement
  // because PlaceBehind reads it, together with replacing, to pick the distance.
  if (lookBack && !lookBackActive) {
    lookBackActive = 1;
    replacing = 1;
    InitFromDefaults();
    replacing = 0;
  } else if (!lookBack && lookBackActive) {
    lookBackActive = 0;
    replacing = 1;
    InitFromDefaults();
    replacing = 0;
  }
  ShowLockOnCrosshair();
  // Remembered after any cut above, so the velocities published below do not include the jump.
  const CVector rememberedCamera = finalCamera, rememberedLookAt = finalLookAt;
  const CVector from = lastFocus, to = updateFocusPoint;
  const float fullTurn = turn, fullPitch = pitch, fullFactor = timeFactor;
  followedPhysical = dynamic_cast<const CPhysical*>(Followed());
  followedPhysicalHeld = true;
  // Three short steps make collision and easing steadier than one long one. The focus moves a
  // third of the way each time and the inputs are split to match, so the totals stay the same.
  for (int32_t i = 0; i < 3; ++i) {
    focusPoint = from + (static_cast<float>(i + 1) / 3.0f) * (to - from);
    turn = fullTurn / 3.0f;
    pitch = fullPitch / 3.0f;
    timeFactor = fullFactor / 3.0f;
    substep = i;
    FollowCameraBase::Process();
  }
  followedPhysicalHeld = false;
  followedPhysical = nullptr;
  // UpdateFieldOfView below needs the whole frame's factor, not the last third.
  timeFactor = fullFactor;
  substep = 0;
  ApplyLookOver();
  TheCamera.SetLookAt(finalCamera, finalLookAt);
  TheCamera.SetCameraVelocity(finalCamera - rememberedCamera);
  TheCamera.targetVelocity = finalLookAt - rememberedLookAt;
  TheCamera.lookAtTarget = finalLookAt;
  UpdateFieldOfView(0.0f);
}

// Each angle is stored as a symmetric range about the direction, with the start time in seconds.
void FollowCameraController3::SetSafeZone(float first, float second, bool flag,
                                          const CVector& worldDirection, float angle1,
                                          float angle2) {
  safeZone.first = first;
  safeZone.second = second;
  safeZone.flag = flag ? 1 : 0;
  safeZone.direction = worldDirection;
  safeZone.range1[0] = -angle1;
  safeZone.range1[1] = angle1;
  safeZone.range2[0] = -angle2;
  safeZone.range2[1] = angle2;
  safeZone.time = static_cast<float>(CFrameTimer::m_gameTimeMs) * 0.001f;
}

void FollowCameraController3::SetStartPointPullback(float first, float second, bool flag) {
  startPointPullback.first = first;
  startPointPullback.second = second;
  startPointPullback.flag = flag ? 1 : 0;
  startPointPullback.time = static_cast<float>(CFrameTimer::m_gameTimeMs) * 0.001f;
}
