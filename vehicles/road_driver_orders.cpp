// The autopilot's orders: the switches between the road-following and the direct form of each
// order, the order setters, stuck recovery, letting the player pass, the speed multiplier, and
// managed paths followed by time (status 2) or by steering (status 3).
#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "peds/player_vehicle.h"
#include "services/ai_service.h"
#include "vehicles/road_driver.h"
#include "vehicles/vehicle.h"
#include "world/entities/safe_ref.h"

namespace {

float FlatDistance(const CVector& a, const CVector& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

CVector PlayerAt() {
  float p[3] = {};
  FindPlayerCoors(p);
  return CVector(p[0], p[1], p[2]);
}

// A null `other` touches nothing, so UpdateOrder can pass a player vehicle that isn't there.
bool Touching(const CVehicle* v, const CEntity* other) {
  if (!other) return false;
  for (const CEntity* e : v->touching)
    if (e == other) return true;
  return false;
}

void DriverLeaves(CVehicle* v) {
  if (CPed* d = v->GetDriver()) svc::AI().TellDriverToLeaveVehicle(d, v);
}

float SpeedOf(const CEntity* e) {
  return e && e->IsA(CPhysical::TypeId()) ? static_cast<const CPhysical*>(e)->moveSpeed.Magnitude()
                                          : 0.0f;
}

}  // namespace

// --- Setters ------------------------------------------------------------------------------------

float CRoadDriver::GoToCoords(CVehicle* v, const CVector& p) {
  if (!v) return 0.0f;
  // While such a trip is under way, a new point replaces the old one when it differs by more than
  // 2 units on an axis, so small shifts are ignored. The route is not replanned here; UpdateOrder
  // does that while order 9 is too far out.
  if (order == 8 || order == 9) {
    if (std::fabs(targetPoint.x - p.x) > 2.0f || std::fabs(targetPoint.y - p.y) > 2.0f)
      targetPoint = p;
  } else {
    drivingManner = 2;
    manoeuvre = 0;
    cruiseSpeed = 20;
    lastMoved = CFrameTimer::m_gameTimeMs;
    v->SetStatus(kStatusAISteered);
    order = PlanRouteToCoords(v, p.x, p.y, p.z) ? 9 : 8;
  }
  return FlatDistance(v->GetPosition(), p);
}

float CRoadDriver::GoToCoordsAndPark(CVehicle* v, const CVector& p) {
  const float d = GoToCoords(v, p);
  if (v) v->parkOnArrival = 1;
  // Set after GoToCoords, which would otherwise leave its own 20 on a newly started trip.
  cruiseSpeed = 10;
  return d;
}

void CRoadDriver::FollowEntity(CVehicle* v, CEntity* e, float d, float c) {
  if (!v) return;
  v->SetStatus(kStatusAISteered);
  order = d != 0.0f ? 26 : 3;
  drivingManner = 2;
  manoeuvre = 0;
  // Truncated and clamped first, because converting a float outside the int8_t range is undefined;
  // 200.7 becomes 127.
  cruiseSpeed = static_cast<int8_t>(std::clamp(std::trunc(c), -128.0f, 127.0f));
  followDistance = d;
  lastMoved = CFrameTimer::m_gameTimeMs;
  SetEntitySafeReference(&targetReference, e);
  JoinRoadNetwork(v, nullptr);
}

void CRoadDriver::PursueEntity(CVehicle* v, CEntity* e, float d, float c) {
  FollowEntity(v, e, d, c);
  if (v) order = 27;
}

// --- The order step ---------------------------------------------------------------------------

void CRoadDriver::UpdateOrder(CVehicle* v) {
  // Several orders come in pairs, one form following the road and the other heading straight for
  // the goal: 2/3, 4/5, 8/9, 12/13, 14/15 and 16/17. The switch picks the form by distance. The
  // steps after it free a stuck vehicle, set manoeuvre 1 on an overturned one, let the player by
  // and ease the speed multiplier. The overturned check replaces a manoeuvre already set; the
  // stuck and let-by steps need it to be 0.
  if (!v) return;
  const uint8_t status = v->GetStatus();
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  if (status == kStatusAbandoned || status == kStatusWrecked) {
    cruiseSpeed = 0;
    order = 0;
    return;
  }
  if (status != kStatusAIRoads && status != kStatusAISteered) return;
  const CVector at = v->GetPosition();
  const CVector P = PlayerAt();
  const float toPlayer = FlatDistance(at, P);
  // The direct form starts inside this distance and ends 5 units beyond it, so a vehicle near the
  // edge does not flip between the two. With arriveDistance 0 that is under 5 units and over 10.
  const float arrive = static_cast<float>(GetArriveDistance());
  const bool straight = (flags & kAutopilotStraightAhead) != 0;
  CEntity* playerVehicle = FindPlayerVehicle();
  switch (order) {
    case 2:
    case 4:
      if (arrive > toPlayer || straight) {
        order = order == 2 ? 3 : 5;
        if (v->HasSiren()) v->sirenOn = 1;
      }
      break;
    case 3:
    case 5:
      if (arrive + 5.0f < toPlayer && !straight) {
        if (!PlanRouteToCoords(v, P.x, P.y, P.z)) {
          order = order == 3 ? 2 : 4;
          v->sirenOn = 0;
          break;
        }
      }
      if (order == 3 && Touching(v, playerVehicle) && manoeuvre != 6 && manoeuvre != 7) {
        manoeuvre = 2;
        manoeuvreEnd = now + (SpeedOf(playerVehicle) < 0.05f ? 800 : 50);
      }
      break;
    case 8:
    case 12:
      if (FlatDistance(at, targetPoint) < arrive || straight) order = order == 8 ? 9 : 13;
      break;
    case 9:
    case 13: {
      const float d = FlatDistance(at, targetPoint);
      // Order 13 must get within 1 unit, order 9 within 3.
      if (d < (order == 13 ? 1.0f : 3.0f)) {
        order = 0;
        manoeuvre = 0;
        if (v->parkOnArrival) {
          DriverLeaves(v);
          // Cleared once used, so the next plain trip does not make the driver leave on arrival.
          v->parkOnArrival = 0;
        }
      } else if (d > arrive + 5.0f && !straight && CFrameTimer::m_frameCounter % 8 == 0) {
        // Reached on frames whose counter divides by eight, which spreads out the planning while
        // the vehicle is too far away for the direct form.
        manoeuvre = 0;
        const bool direct = PlanRouteToCoords(v, targetPoint.x, targetPoint.y, targetPoint.z);
        order = order == 9 ? (direct ? 9 : 8) : (direct ? 13 : 12);
      }
      break;
    }
    case 14:
    case 16:
      if (!targetEntity) {
        order = 0;
      } else if (FlatDistance(at, targetEntity->GetPosition()) < arrive || straight) {
        order = order == 14 ? 15 : 17;
        if (order == 17 && v->HasSiren()) v->sirenOn = 1;
      }
      break;
    case 15:
    case 17:
      if (!targetEntity) {
        order = 0;
      } else if (arrive + 5.0f < FlatDistance(at, targetEntity->GetPosition()) && !straight) {
        // Must come before the order changes, as the test reads the old one.
        if (order == 17) v->sirenOn = 0;
        order = order == 15 ? 14 : 16;
        JoinRoadNetwork(v, nullptr);
      } else if (order == 15 && Touching(v, targetEntity) && v->moveSpeed.Magnitude() < 0.04f) {
        manoeuvre = 2;
        manoeuvreEnd = now + 800;
      }
      break;
    case 19:
      if (FlatDistance(at, targetPoint) < 1.5f) order = 20;
      break;
    case 20:
      if (toPlayer < 13.0f) {
        DriverLeaves(v);
        cruiseSpeed = 0;
        order = 11;
      }
      break;
    case 21: {
      const CVector d = P - at;
      const float l = std::max(0.001f, d.Magnitude());
      const CVector n = d * (1.0f / l);
      // n points from the vehicle to the player, so the test is true when the player's velocity
      // away from the vehicle exceeds 0.1. Order 5 also resumes when the player is in no vehicle.
      if (!playerVehicle || DotProduct(FindPlayerSpeed(), n) > 0.1f) order = 5;
      break;
    }
    case 26:
    case 27:
      if (!targetReference) {
        order = 11;
        break;
      }
      if (order == 27 && targetReference->IsDestroyed()) break;
      if (FlatDistance(at, targetReference->GetPosition()) < followDistance + 2.0f) {
        const CVector s = targetReference->IsA(CPhysical::TypeId())
                              ? static_cast<CPhysical*>(targetReference)->moveSpeed
                              : CVector();
        // The cruise speed matches the target's velocity along this vehicle's own forward axis:
        // 0.5 that way gives 25, and a target coming the other way gives a negative speed.
        const float c = std::trunc(50.0f * DotProduct(s, v->GetMatrix().forward));
        cruiseSpeed = static_cast<int8_t>(std::clamp(c, -128.0f, 127.0f));
        if (order == 27) {
          if (pursuitFlags & 1) {
            manoeuvre = 5;
            manoeuvreEnd = now + 500;
            v->brakePedal = 1.0f;
          }
          if (v->moveSpeed.MagnitudeSqr() <= 0.5f) {
            order = 11;
            DriverLeaves(v);
          }
        }
      }
      break;
    default:
      break;
  }

  const CVector& ms = v->moveSpeed;
  const float flatSqr = ms.x * ms.x + ms.y * ms.y;
  // 0.000324 is 0.018 squared. Height is left out, so a vehicle that bounces in place does not
  // count as moving.
  if (flatSqr > 0.000324f) lastMoved = lastStuckCheck = now;

  if (status == kStatusAISteered && manoeuvre == 0 && order != 0 && order != 6 && order != 11 &&
      order != 24 && order != 28 && drivingManner != 5 && cruiseSpeed != 0 &&
      !(v->createdBy == kCreatedByAmbient && order == 1) &&
      !(v->createdBy != kCreatedByMission && (drivingManner == 0 || drivingManner == 4))) {
    // Without a collision in the last 500 ms the stamp is renewed, so the 2000 ms below build up
    // only while the vehicle stands still and keeps colliding.
    if (now - v->lastCollisionTime > 500) lastMoved = now;
    if (flatSqr < 0.000324f && now - lastMoved > 2000) {
      manoeuvre = 2;
      manoeuvreEnd = now + (order == 1 && v->createdBy != kCreatedByMission ? 700 : 1500);
      lastMoved = now;
      if (v->createdBy == kCreatedByAmbient && drivingManner < 2) drivingManner = 2;
      v->SoundHorn();
    }
  }

  // An up axis below -0.7 is a tilt of more than about 134 degrees. The end is renewed while the
  // tilt lasts.
  if (v->GetMatrix().up.z < -0.7f) {
    manoeuvre = 1;
    manoeuvreEnd = now + 1000;
  }

  if (manoeuvre == 0 && order >= 2 && order <= 5 && playerVehicle) {
    const CVector s = FindPlayerSpeed();
    const float ps = s.Magnitude();
    const CVector d = at - P;
    // The player is let by when faster than this vehicle, in a vehicle facing broadly the same
    // way, more than 12 units off and moving within 60 degrees of the line towards this one, since
    // the cosine must exceed 0.5.
    if (ps > v->moveSpeed.Magnitude() && ps > 0.1f &&
        DotProduct(v->GetMatrix().forward, playerVehicle->GetMatrix().forward) > 0.0f &&
        DotProduct(d, s) > ps * d.Magnitude() * 0.5f && toPlayer > 12.0f) {
      manoeuvre = 1;
      manoeuvreEnd = now + 500;
    }
  }

  float m = 1.0f;
  if (order == 1) {
    CPlayerPed* player = FindPlayerPed();
    const bool holding = player && player->GetPedFlag(kPedFlagSkitching);
    switch (speedClass) {
      case 1:
        m = holding ? 2.0f : 1.5f;
        break;
      case 2:
        m = holding ? 2.6f : 2.0f;
        break;
      case 3:
        m = holding ? 0.9f : 0.25f;
        break;
      default:
        m = holding ? 1.5f : 1.0f;
        break;
    }
  }
  // The multiplier moves by at most 0.09 per unit of time step: from 1 to 2 takes twelve calls at
  // a step of 1.
  const float step = CFrameTimer::m_timeStep * 0.09f;
  speedMultiplier += std::clamp(m - speedMultiplier, -step, step);
}

// --- Managed paths ---------------------------------------------------------------------------

namespace {
int32_t PathCount(int32_t id) { return svc::AI().ManagedPathPointCount(id); }
CVector PathAt(int32_t id, int32_t index) {
  CVector p;
  if (!svc::AI().ManagedPathPoint(id, index, p)) return CVector();
  return p;
}
// The leg's time in ms: at speed 10 a unit takes 100 ms, so 30 units take 3000. The cap of
// 4000000000 stays below kCurveFrozen, so a very long leg is not taken for a frozen one. The
// negated test also turns a NaN into 0.
uint32_t PathLegTime(float speed, const CVector& a, const CVector& b, const CVector& da,
                     const CVector& db) {
  const float perUnit = speed > 0.0001f ? std::trunc(1000.0f / speed) : 1.0e9f;
  const float t = std::trunc(perUnit * CurveLength(a, b, da, db));
  if (!(t > 0.0f)) return 0;
  return t >= 4.0e9f ? 4000000000u : static_cast<uint32_t>(t);
}
CVector Unit(float x, float y) {
  const float m = std::sqrt(x * x + y * y);
  return m > 0.0f ? CVector(x / m, y / m, 0.0f) : CVector();
}
}  // namespace

bool CRoadDriver::AdvancePathPoint() {
  const int32_t n = PathCount(pathId);
  if (n < 0) return false;
  ++pathPoint;
  return pathPoint < n;
}

void CRoadDriver::GetPathPoint(CVector& out) const { out = PathAt(pathId, pathPoint); }
void CRoadDriver::GetPrevPathPoint(CVector& out) const { out = PathAt(pathId, pathPoint - 1); }

// The leg that arrives at pathPoint. The first point has none, so the leg leaving it stands in;
// GetNextPathSegmentDirection does the reverse at the last point.
void CRoadDriver::GetPrevPathSegmentDirection(float& x, float& y) const {
  const CVector d = pathPoint <= 0 ? PathAt(pathId, 1) - PathAt(pathId, 0)
                                   : PathAt(pathId, pathPoint) - PathAt(pathId, pathPoint - 1);
  x = d.x;
  y = d.y;
}

void CRoadDriver::GetNextPathSegmentDirection(float& x, float& y) const {
  const int32_t n = PathCount(pathId);
  const CVector d = pathPoint + 1 >= n ? PathAt(pathId, pathPoint) - PathAt(pathId, pathPoint - 1)
                                       : PathAt(pathId, pathPoint + 1) - PathAt(pathId, pathPoint);
  x = d.x;
  y = d.y;
}

// `begin` sets up the first leg for following by time. Without it pathPoint stays 0, so a steered
// vehicle first drives to the path's first point.
void CRoadDriver::StartPath(int32_t id, bool begin, bool loop) {
  order = loop ? kOrderPathLoop : kOrderPathOnce;
  pathId = id;
  pathPoint = 0;
  if (!begin) return;
  pathPoint = 1;
  if (PathCount(id) > 1) {
    curveStart = CFrameTimer::m_gameTimeMs;
    float px, py, nx, ny;
    GetPrevPathSegmentDirection(px, py);
    GetNextPathSegmentDirection(nx, ny);
    curveDuration = PathLegTime(speed, PathAt(id, 0), PathAt(id, 1), Unit(px, py), Unit(nx, ny));
  } else {
    order = 0;
  }
}

void CRoadDriver::FollowPathSimple(CVehicle* v) {
  if (!v) return;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  if (order == 0 || order == 10 || order == 11) {
    v->SetSteerAngle(0.0f);
    v->gasPedal = 0.0f;
    v->SetHandbrake(true);
    v->brakePedal = 0.5f;
    v->moveSpeed = CVector();
    SetSpeed(0.0f);
    return;
  }
  if (curveStart == kCurveFrozen) {
    v->brakePedal = 0.01f;
    v->moveSpeed = CVector();
    return;
  }
  if (curveDuration != kCurveFrozen && now >= curveStart + curveDuration) {
    if (!AdvancePathPoint()) {
      if (order == kOrderPathLoop)
        StartPath(pathId, v->GetStatus() == kStatusAIRoads, true);
      else
        order = 0;
      return;
    }
    // Advanced by the old duration and not set to now, so lateness carries over: a leg begun at
    // 1000 for 500 ms and noticed at 1520 starts the next at 1500, already 20 ms in. It must come
    // before the new duration is stored.
    curveStart += curveDuration;
    float px, py, nx, ny;
    GetPrevPathSegmentDirection(px, py);
    GetNextPathSegmentDirection(nx, ny);
    CVector a, b;
    GetPrevPathPoint(a);
    GetPathPoint(b);
    curveDuration = PathLegTime(speed, a, b, Unit(px, py), Unit(nx, ny));
  }
  float px, py, nx, ny;
  GetPrevPathSegmentDirection(px, py);
  GetNextPathSegmentDirection(nx, ny);
  CVector a, b;
  GetPrevPathPoint(a);
  GetPathPoint(b);
  const float t = curveDuration ? static_cast<float>(static_cast<int32_t>(now - curveStart)) /
                                      static_cast<float>(curveDuration)
                                : 1.0f;
  CVector P, V;
  CurvePointAndVelocity(a, b, Unit(px, py), Unit(nx, ny), t, curveDuration, P, V);
  // PlaceAlongCurve does not read the target's height and probes for the ground instead, so this
  // value does not affect where the vehicle ends up.
  P.z = 15.0f;
  CEntity* hit = nullptr;
  const CVector old = v->moveSpeed;
  PlaceAlongCurve(v, P, &hit);
  V = V * (1.0f / 30.0f);
  v->brakePedal = old.MagnitudeSqr() - V.MagnitudeSqr() > 0.002f ? 0.5f : 0.0f;
  v->moveSpeed = V;
}

void CRoadDriver::FollowPathPhysics(CVehicle* v, AutopilotControls& c) {
  CVector p;
  GetPathPoint(p);
  // The reach grows with speed: 1.5 units at rest, 3.5 at a moveSpeed of 0.4, so a fast vehicle
  // turns for the next point sooner.
  const float r = 5.0f * v->moveSpeed.Magnitude() + 1.5f;
  if (FlatDistance(v->GetPosition(), p) < r) {
    if (!AdvancePathPoint()) {
      // A vehicle that is not in kStatusAIRoads passes `begin` as false and restarts the loop at
      // point 0. The controls stay as the caller gave them for this step.
      if (order == kOrderPathLoop)
        StartPath(pathId, v->GetStatus() == kStatusAIRoads, true);
      else
        order = 0;
      return;
    }
    GetPathPoint(p);
  }
  SteerTowardsPoint(v, nullptr, p.x, p.y, c);
}
