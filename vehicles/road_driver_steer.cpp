// The autopilot under physics: timed manoeuvres, the controls each order asks for, steering at a
// point with the speed law, the road-following aim point and the headings blocked by obstacles.
#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_vehicle.h"
#include "services/ai_service.h"
#include "services/gameplay_service.h"
#include "peds/player_ped.h"
#include "vehicles/road_driver.h"
#include "vehicles/vehicle.h"
#include "world/collision/col_model.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"

namespace {

// Both the size of g_near and the limit passed to the range scan, so the two have to change
// together.
constexpr int32_t kScanMax = 128;
// Scratch buffer filled afresh by each obstacle scan; its entries mean nothing once
// AvoidObstacleHeading returns.
CEntity* g_near[kScanMax];

float Heading(const CVector& v) { return AngleOfXY(v.x, v.y); }
float Bearing(const CVector& from, float x, float y) { return AngleOfXY(x - from.x, y - from.y); }
float FlatLength(const CVector& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float FlatDistance(const CVector& a, float x, float y) {
  const float dx = x - a.x, dy = y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}
// A zero-length vector gives the fallback instead of dividing by zero, so a standing vehicle
// yields a zero direction by default.
CVector FlatUnit(const CVector& v, const CVector& fallback = CVector()) {
  const float m = FlatLength(v);
  return m > 0.0f ? CVector(v.x / m, v.y / m, 0.0f) : fallback;
}
// Used as a half-width measured from the model origin. An entity without a collision model counts
// as having no width.
float MaxX(const CEntity* e) {
  const CColModel* col = e ? e->GetColModel() : nullptr;
  return col ? col->boundingMax.x : 0.0f;
}
float MaxY(const CEntity* e) {
  const CColModel* col = e ? e->GetColModel() : nullptr;
  return col ? col->boundingMax.y : 0.0f;
}
CVector PlayerAt() {
  float p[3] = {};
  FindPlayerCoors(p);
  return CVector(p[0], p[1], p[2]);
}

// Widens [lo, hi] by an obstacle at heading a with half-width h when it overlaps an end.
void Widen(float a, float h, float& lo, float& hi) {
  // Both ends are tested against the same obstacle. With lo = hi = 0, a = 0.1 and h = 0.3 the
  // range becomes -0.2 to 0.4. The new end lies h away from a, so apart from rounding the strict
  // comparison does not move it again for that obstacle.
  if (std::fabs(WrapAngle(a - lo)) < h) {
    lo = a - h;
    while (lo < -kPi) lo += 2.0f * kPi;
  }
  if (std::fabs(WrapAngle(a - hi)) < h) {
    hi = a + h;
    while (hi > kPi) hi -= 2.0f * kPi;
  }
}

}  // namespace

// Full speed up to inner, then a straight fall to floor at outer. With 0.4, 1.2 and floor 0.4, an
// angle of 0.8 gives g = 0.4, half the span, and so 1 - 0.5 * 0.6 = 0.7.
float SteerSpeedFactor(float a, float inner, float outer, float floor) {
  a = WrapAngle(a);
  const float g = std::max(0.0f, std::fabs(a) - inner);
  if (outer - inner < g) return floor;
  return 1.0f - g / (outer - inner) * (1.0f - floor);
}

void SteerTowardsPoint(CVehicle* v, CEntity* avoid, float x, float y, AutopilotControls& c) {
  CRoadDriver& ap = v->autopilot;
  const CMatrix& m = v->GetMatrix();
  const float C = Heading(m.forward);
  const float bearing = Bearing(m.position, x, y);
  float D = bearing;
  // Manner 2 alone dodges obstacles; the other manners steer straight at the bearing.
  if (ap.drivingManner == 2) D = ap.AvoidObstacleHeading(v, avoid, D, C);
  const float F = WrapAngle(D - C);
  // A fast vehicle more than 0.7 rad off its heading pulls the handbrake to swing round.
  c.handbrake = v->moveSpeed.Magnitude() > 0.3f && std::fabs(F) > 0.7f;
  // The slowdown uses the raw bearing, not the dodged heading, so swerving round an obstacle does
  // not itself cost speed.
  float f = SteerSpeedFactor(bearing - C, 0.4f, 1.2f, 0.4f);
  if ((ap.drivingManner == 0 || ap.drivingManner == 1 || ap.drivingManner == 5) &&
      svc::Gameplay().StopSignCheckVehicle(v)) {
    // Refreshing the stamp keeps a wait at the sign from counting as time without movement.
    ap.lastMoved = CFrameTimer::m_gameTimeMs;
    f = 0.0f;
  }
  // The factor 30 brings moveSpeed to the scale of cruiseSpeed, so the two can be subtracted
  // below.
  const float speed = v->moveSpeed.Magnitude() * 30.0f;
  // X is the missing speed. Cruise 20 with factor 0.7 at speed 10 leaves 4 and gives gas 0.4;
  // being 8 too fast gives brake 0.4, and the brake is capped at 0.5 from 10 upwards.
  const float X = static_cast<float>(ap.cruiseSpeed) * f - speed;
  if (X <= 0.0f) {
    c.gas = 0.0f;
    c.brake = std::min(-X / 20.0f, 0.5f);
  } else if (speed < 25.0f) {
    c.gas = std::min(X / 10.0f, 1.0f);
    c.brake = 0.0f;
  } else {
    // From 25 upwards any shortfall gets full gas, since the proportional rule would give little
    // power close to the target speed.
    c.gas = 1.0f;
    c.brake = 0.0f;
  }
  c.steer = std::clamp(F, -0.5f, 0.5f);
}

void SteerAlongVelocity(CVehicle* v, float x, float y, float vx, float vy, AutopilotControls& c) {
  CRoadDriver& ap = v->autopilot;
  // The change outlasts this call. It turns on obstacle dodging in SteerTowardsPoint and leaves
  // out its stop sign check.
  ap.drivingManner = 2;
  const float l = std::sqrt(vx * vx + vy * vy);
  // Leads the target by its velocity times 30, with the velocity capped at 0.13, so the lead is at
  // most 3.9 units. A speed of 0.26 gives k = 15 and that same 3.9.
  const float k = (l > 0.13f ? 0.13f / l : 1.0f) * 30.0f;
  const float px = x + vx * k, py = y + vy * k;
  SteerTowardsPoint(v, nullptr, px, py, c);
  // Within 3 units of the aim point the chase turns into waiting: 17 becomes 18, anything else 6.
  // WaitForTarget switches back beyond 10 units, and the gap between the limits stops the order
  // flickering.
  if (FlatDistance(v->GetPosition(), px, py) < 3.0f) ap.order = ap.order == 17 ? 18 : 6;
}

void CRoadDriver::WaitForTarget(CVehicle* v, float x, float y, AutopilotControls& c) {
  c.steer = 0.0f;
  c.gas = 0.0f;
  c.brake = 1.0f;
  c.handbrake = true;
  if (FlatDistance(v->GetPosition(), x, y) > 10.0f) order = order == 18 ? 17 : 5;
}

// Adjusts speed alone, with the wheel straight, so that the vehicle meets the player where the
// player's path crosses its own line of travel.
void CRoadDriver::EscortPlayer(CVehicle* v, AutopilotControls& c) {
  c.steer = 0.0f;
  c.handbrake = false;
  CEntity* pv = FindPlayerVehicle();
  CVector V = FindPlayerSpeed();
  // The small push along the player vehicle's nose gives a stationary one a direction too.
  if (pv) V = V + 0.1f * FlatUnit(pv->GetMatrix().forward);
  const CMatrix& m = v->GetMatrix();
  const CVector nR = FlatUnit(m.right), nF = FlatUnit(m.forward);
  const CVector d = PlayerAt() - m.position;
  float mm = DotProduct(nR, V);
  // Movement parallel to our heading never crosses our line; the small value avoids dividing by
  // zero.
  if (mm == 0.0f) mm = 0.01f;
  // The time at which the player's sideways offset reaches zero. A negative result means the
  // crossing lies in the past, and the vehicle coasts.
  const float tau = -DotProduct(nR, d) / mm;
  if (tau < 0.0f) {
    c.gas = 0.0f;
    c.brake = 0.0f;
    return;
  }
  const float u = DotProduct(v->moveSpeed, nF);
  // The player's forward position at time tau less the distance we cover by then: positive means
  // we would arrive behind, negative ahead.
  const float g = tau * DotProduct(nF, V) + DotProduct(nF, d) - u * tau;
  if (g > 0.0f) {
    c.gas = std::min(1.0f, 0.1f * g);
    c.brake = 0.0f;
  } else if (u <= 0.0f) {
    // Too far ahead and not rolling forward, so negative gas backs the vehicle up; g = -4 gives
    // -0.4.
    c.gas = std::max(-1.0f, 0.1f * g);
    c.brake = 0.0f;
  } else {
    c.gas = 0.0f;
    c.brake = std::min(1.0f, -0.1f * g);
    c.handbrake = c.brake > 0.95f;
  }
}

// Grows a blocked range of headings around the wanted heading D and returns the end that suits the
// present heading C better. It reads order and targetEntity so that a pursued target is not
// treated as an obstacle.
float CRoadDriver::AvoidObstacleHeading(CVehicle* v, CEntity* avoid, float D, float C) {
  const CVector at = v->GetPosition();
  // The search box grows with speed, from 12 units each way at rest to 24 at a flat speed of 0.4
  // or more.
  const float k = std::min(2.0f, FlatLength(v->moveSpeed) / 0.4f + 1.0f);
  const float half = 12.0f * k;
  int32_t n = 0;
  // The radius reaches the corners of the square box; the coordinate test in the loop then drops
  // what lies outside the square.
  CWorld::FindEntitiesInRange(at, half * 1.4142136f, true, &n, kScanMax, g_near,
                              kWorldListVehicles | kWorldListPeds | kWorldListObjects);
  n = std::min(n, kScanMax);
  const int32_t stopSign = CModelInfo::GetModelIndexByName("stop_sign");
  const float ownMaxX = MaxX(v);
  const CPed* driver = v->GetDriver();
  const CEntity* playerVehicle = order == 3 ? FindPlayerVehicle() : nullptr;
  const CEntity* playerPed = order == 3 ? static_cast<const CEntity*>(FindPlayerPed()) : nullptr;
  float lo = D, hi = D;
  // Widening one end can bring it up against an obstacle already passed over, so the list is
  // repeated until neither end moves. The round limit guarantees an end.
  for (int32_t round = 0; round < 64; ++round) {
    const float lo0 = lo, hi0 = hi;
    for (int32_t i = 0; i < n; ++i) {
      CEntity* e = g_near[i];
      if (e == v || !e->IsCollidable()) continue;
      CVector p = e->GetPosition();
      if (p.x < at.x - half || p.x > at.x + half || p.y < at.y - half || p.y > at.y + half)
        continue;
      const float dz = std::fabs(p.z - at.z);
      if (e->IsVehicle()) {
        if (dz >= 4.0f || e == playerVehicle || (order == 15 && e == targetEntity)) continue;
        const auto* o = static_cast<const CVehicle*>(e);
        const float dist = FlatDistance(at, p.x, p.y);
        if (dist < 1.0f) continue;
        // Equal or parting velocities make the product zero or negative, so vehicles that we are
        // not gaining on are left out.
        const CVector rel = v->moveSpeed - o->moveSpeed;
        const float closing =
            DotProduct(rel, p - at) * 110.0f - v->GetBoundRadius() - o->GetBoundRadius();
        if (closing < dist) continue;
        const float a = Bearing(at, p.x, p.y);
        const float oh = Heading(o->GetMatrix().forward);
        const float mul = v->GetVehicleType() == 7 || o->GetVehicleType() == 7 ? 1.25f : 3.4f;
        // Half the angle covered by the other vehicle's width across our line of sight plus a
        // margin for our own. Seen from straight behind with both MaxX 1, mul 3.4 and dist 10, it
        // is (2 + 3.4) / 10 * 0.5 = 0.27.
        const float h = (2.0f * (std::fabs(std::cos(a - oh)) * MaxX(o) +
                                 std::fabs(std::sin(a - oh)) * MaxY(o)) +
                         ownMaxX * mul) /
                        dist * 0.5f;
        Widen(a, h, lo, hi);
      } else if (e->IsPed()) {
        if (dz >= 4.0f || e == driver || e == playerPed) continue;
        const float dist = FlatDistance(at, p.x, p.y);
        if (dist <= 0.0f) continue;
        // The same half-angle with a fixed body width of 0.8: ownMaxX 1 at distance 8 gives 3.2 /
        // 8 * 0.5 = 0.2.
        Widen(Bearing(at, p.x, p.y), (ownMaxX * 2.4f + 0.8f) / dist * 0.5f, lo, hi);
      } else if (e->IsObject()) {
        if (dz >= 8.0f || stopSign < 0 || e->modelIndex != stopSign) continue;
        const CMatrix& om = e->GetMatrix();
        // A sign that has been knocked over no longer blocks the way.
        if (om.up.z <= 0.9f) continue;
        // The obstacle point is shifted from the model origin along the sign's own axes, so it
        // turns with the sign.
        p = p + 0.147f * om.forward + 2.957f * om.right;
        const float dist = FlatDistance(at, p.x, p.y);
        if (dist <= 0.0f) continue;
        Widen(Bearing(at, p.x, p.y), (ownMaxX * 2.4f + 0.3f) / dist * 0.5f, lo, hi);
      }
    }
    (void)avoid;
    if (lo == lo0 && hi == hi0) break;
  }
  // M lies halfway along the shorter turn from D to C, so the choice weighs the goal against the
  // turning needed.
  float M = D + WrapAngle(C - D) / 2.0f;
  M = WrapAngle(M);
  const float eLo = std::fabs(WrapAngle(lo - M)), eHi = std::fabs(WrapAngle(hi - M));
  if (eLo > kPi / 2.0f && eHi > kPi / 2.0f) return M;
  // Near ties go to hi, which keeps the side from flipping between steps. With nothing in the way
  // lo and hi both still equal D, so D comes back unchanged.
  if (std::fabs(eLo - eHi) < 0.08f) return hi;
  return eLo < eHi ? lo : hi;
}

// Drives towards the current lane point, moving on to the next node once that point is reached or
// passed. Some branches leave c.brake as the caller set it, and order 26 depends on that.
void CRoadDriver::FollowRoadPhysics(CVehicle* v, AutopilotControls& c) {
  const CMatrix& m = v->GetMatrix();
  const CVector at = m.position;
  CVector A, B;
  GetCurrentLanePoint(A);
  GetNextLanePoint(B);
  float w = FlatDistance(at, A.x, A.y);
  const float E = FlatDistance(A, B.x, B.y);
  const CVector AB(B.x - A.x, B.y - A.y, 0.0f);
  // Divided by w * E, this is the cosine of the angle between the line from A to the vehicle and
  // the link onwards; above 0.7 the vehicle is already well past A.
  const float s = (at.x - A.x) * AB.x + (at.y - A.y) * AB.y;
  if (w < 5.0f || (s > 0.0f && w < 8.0f) || (w * E > 0.0f && s / (w * E) > 0.7f) ||
      currentLink == nextLink) {
    const bool failed = [&] {
      RoadNodeFacts nf;
      // The speed class is read from the next node before advancing, because afterwards the next
      // node is a different one.
      if (GetNextNode(nf)) speedClass = nf.speed;
      if (order == 8 || order == 12) return PickNodeOnRoute(v);
      AdvanceToNextNode(v);
      return false;
    }();
    if (failed) {
      RoadNodeFacts N;
      GetNextNode(N);
      const CVector n(N.x, N.y, N.z);
      // The route has no further step. If the next node is farther from the target than we are,
      // the order becomes 9 or 13, which head directly for targetPoint from the following call.
      if ((targetPoint - n).MagnitudeSqr() > (targetPoint - at).MagnitudeSqr()) {
        order = order == 8 ? 9 : 13;
        return;
      }
      SteerTowardsPoint(v, nullptr, n.x, n.y, c);
      return;
    }
    // Advancing changed the current lane point, so the old A and w no longer apply.
    GetCurrentLanePoint(A);
    w = FlatDistance(at, A.x, A.y);
  }
  float dx = 0.0f, dy = 0.0f;
  GetCurrentLinkDirection(dx, dy);
  CVector Q = A;
  // Aiming short of A along the link brings the vehicle into line with the lane before it arrives.
  // The pull-back shrinks with distance: a factor of 8 at w = 20, 2 at w = 5.
  if (w < 40.0f) Q = A - CVector(dx, dy, 0.0f) * (w * 0.4f);
  const float C = Heading(m.forward);
  float D = Bearing(at, Q.x, Q.y);
  if (drivingManner == 2) D = AvoidObstacleHeading(v, nullptr, D, C);
  c.steer = WrapAngle(D - C);
  // Fast vehicles get a smaller steering range, so a sudden change of aim does not throw them
  // about.
  if (v->moveSpeed.Magnitude() > 0.45f) c.steer = std::clamp(c.steer, -0.2f, 0.2f);
  const float u = DotProduct(v->moveSpeed, m.forward) * 30.0f;
  float t = 1.0f;
  if (drivingManner >= 0 && drivingManner <= 5 && drivingManner != 2 && drivingManner != 3)
    t = cruiseSpeed != 0 ? GetDesiredSpeed(v) / static_cast<float>(cruiseSpeed) : 0.0f;
  if ((drivingManner == 0 || drivingManner == 1 || drivingManner == 5) &&
      svc::Gameplay().StopSignCheckVehicle(v)) {
    lastMoved = CFrameTimer::m_gameTimeMs;
    t = 0.0f;
  }
  const float a = SteerSpeedFactor(Bearing(at, A.x, A.y) - C, 0.4f, 1.2f, 0.4f);
  float b = 1.0f;
  if (!(w > 40.0f || cruiseSpeed < 12)) {
    float nx = 0.0f, ny = 0.0f;
    GetNextLinkDirection(nx, ny);
    const float y = SteerSpeedFactor(AngleOfXY(dx, dy) - AngleOfXY(nx, ny), 0.1f, 1.2f, 0.4f);
    // The slowdown for the coming bend fades in over the last 40 units. A bend of 0.65 rad gives y
    // = 0.7, so b is 0.85 at w = 20 and 0.7 on reaching A.
    b = 1.0f - (1.0f - y) * (1.0f - w / 40.0f);
  }
  const float target = static_cast<float>(cruiseSpeed) * std::min({a, b, t});
  const float R = target - u;
  // With almost no speed wanted, this holds the vehicle on full brake; the proportional brake
  // below would fade to nothing at standstill.
  if (target < 0.05f && R < 0.03f) {
    c.brake = 1.0f;
    c.gas = 0.0f;
  } else if (R <= 0.0f) {
    c.gas = 0.0f;
    c.brake = std::min(0.5f, -R / 20.0f);
  } else if (u < 2.0f) {
    // Twice the gain used at speed, to get moving: a shortfall of 3 gives 0.75 here and 0.375
    // below.
    c.gas = std::min(1.0f, R * 0.25f);
  } else {
    c.gas = std::min(1.0f, R * 0.125f);
  }
  c.handbrake = false;
}

void CRoadDriver::ComputeControls(CVehicle* v, AutopilotControls& c) {
  const CVector player = PlayerAt();
  switch (order) {
    case 0:
    case 10:
    case 11:
      c = AutopilotControls{0.0f, 0.0f, 0.5f, true};
      return;
    case 3: {
      CEntity* pv = FindPlayerVehicle();
      CVector target = player;
      // The seed's low byte gives each vehicle a lasting habit: odd ones press in from the side
      // when facing the player's way, even ones aim up to 0.8 units to the left or right of the
      // player.
      const uint8_t rnd = static_cast<uint8_t>(v->randomSeed & 0xff);
      const CMatrix& m = v->GetMatrix();
      if (pv) {
        const CMatrix& pm = pv->GetMatrix();
        if ((rnd & 1) && DotProduct(m.forward, pm.forward) > 0.5f) {
          const float k = (MaxX(v) + MaxX(pv)) * 0.35f;
          const bool right = DotProduct(m.right, player - m.position) > 0.0f;
          target = target + (right ? k : -k) * pm.right;
          const float gap =
              (static_cast<CPhysical*>(pv)->moveSpeed - v->moveSpeed).Magnitude() * 12.0f + 2.0f;
          if (FlatDistance(m.position, target.x, target.y) < gap && manoeuvre == 0) {
            // Takes effect on the next step, since ProcessControlInputs has already chosen this
            // step's branch. The check for manoeuvre 0 keeps a running swerve from being
            // restarted.
            manoeuvre = right ? 7 : 6;
            manoeuvreEnd = CFrameTimer::m_gameTimeMs + 200;
          }
        } else if (!(rnd & 1)) {
          target = target + (static_cast<float>(rnd) - 128.0f) * 0.00625f * pm.right;
        }
      }
      SteerTowardsPoint(v, pv, target.x, target.y, c);
      return;
    }
    case 5: {
      const CVector s = FindPlayerSpeed();
      SteerAlongVelocity(v, player.x, player.y, s.x, s.y, c);
      return;
    }
    case 6:
      WaitForTarget(v, player.x, player.y, c);
      return;
    case 7:
      return;
    case 9:
    case 13:
    case 19:
      SteerTowardsPoint(v, nullptr, targetPoint.x, targetPoint.y, c);
      return;
    case 15:
      if (targetEntity) {
        const CVector p = targetEntity->GetPosition();
        SteerTowardsPoint(v, targetEntity, p.x, p.y, c);
      }
      return;
    case 17:
      if (targetEntity) {
        const CVector p = targetEntity->GetPosition();
        // A target that is not physical has no speed to lead by, so the aim point is its own
        // position.
        const CVector s = targetEntity->IsA(CPhysical::TypeId())
                              ? static_cast<CPhysical*>(targetEntity)->moveSpeed
                              : CVector();
        SteerAlongVelocity(v, p.x, p.y, s.x, s.y, c);
      }
      return;
    case 18:
      if (targetEntity) {
        const CVector p = targetEntity->GetPosition();
        WaitForTarget(v, p.x, p.y, c);
      }
      return;
    case 20:
      SteerTowardsPoint(v, nullptr, player.x, player.y, c);
      return;
    case 21:
      EscortPlayer(v, c);
      return;
    case 22:
    case 23:
      FollowPathPhysics(v, c);
      return;
    case 24:
      if (targetEntity && targetEntity->IsA(CPhysical::TypeId())) {
        const auto* t = static_cast<CPhysical*>(targetEntity);
        const CMatrix& tm = t->GetMatrix();
        // Aims 30 velocity steps ahead of the target and beside it, on the side we are already on,
        // so the vehicle draws level without crossing the target's path.
        CVector p = t->GetPosition() + t->moveSpeed * 30.0f;
        const float w = MaxX(v) + MaxX(t) + 0.1f;
        const bool ourSide = DotProduct(tm.right, v->GetPosition() - t->GetPosition()) > 0.0f;
        p = p + (ourSide ? w : -w) * tm.right;
        SteerTowardsPoint(v, targetEntity, p.x, p.y, c);
      }
      return;
    case 25:
      if (targetEntity) {
        const bool right =
            DotProduct(v->GetMatrix().right, targetEntity->GetPosition() - v->GetPosition()) > 0.0f;
        // The opposite pairing to order 3: a target on the right takes 6 here, where order 3 takes
        // 7.
        manoeuvre = right ? 6 : 7;
        manoeuvreEnd = CFrameTimer::m_gameTimeMs + 100;
      }
      return;
    case 26: {
      FollowRoadPhysics(v, c);
      if (targetReference) {
        RoadNodeFacts cur;
        GetCurrentNode(cur);
        const CVector at = v->GetPosition();
        const CVector tr = targetReference->GetPosition() - at;
        const CVector cn(cur.x - at.x, cur.y - at.y, 0.0f);
        if (tr.x * tr.x + tr.y * tr.y < cn.x * cn.x + cn.y * cn.y) {
          lastMoved = CFrameTimer::m_gameTimeMs;
          c.gas = 0.0f;
          c.brake = 1.0f;
        }
      }
      const float kept = c.brake;
      // A marker that FollowRoadPhysics never writes itself. If it survives the second pass, that
      // pass left the brake alone and the first pass's value, including a stop for
      // targetReference, is put back.
      c.brake = -1.0f;
      RoadNodeFacts cur;
      GetCurrentNode(cur);
      targetPoint = CVector(cur.x, cur.y, cur.z);
      FollowRoadPhysics(v, c);
      if (c.brake < 0.0f) c.brake = kept;
      return;
    }
    case 27: {
      RoadNodeFacts cur;
      GetCurrentNode(cur);
      targetPoint = CVector(cur.x, cur.y, cur.z);
      FollowRoadPhysics(v, c);
      return;
    }
    case 28:
      c.steer = v->steerAngle;
      c.gas = v->gasPedal;
      c.brake = v->brakePedal;
      return;
    default:
      if (order >= 29) return;
      if (flags & kAutopilotStraightAhead) {
        c = AutopilotControls{0.0f, 1.0f, 0.0f, false};
        return;
      }
      FollowRoadPhysics(v, c);
      return;
  }
}

// Turns the current manoeuvre or order into steering, pedals and handbrake. Timed manoeuvres take
// precedence; 0, 11 and unlisted values fall through to ComputeControls.
void CRoadDriver::ProcessControlInputs(CVehicle* v) {
  if (!v) return;
  AutopilotControls c;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  switch (manoeuvre) {
    case 1:
      c = {0.0f, 0.0f, 0.2f, false};
      break;
    case 2: {
      ComputeControls(v, c);
      const bool reversing = DotProduct(v->moveSpeed, v->GetMatrix().forward) <= 0.04f;
      // Brakes until forward speed drops to 0.04, then backs up. The steering is negated because a
      // reversing vehicle turns its nose the other way.
      c = {-c.steer, reversing ? -0.5f : 0.0f, reversing ? 0.0f : 0.5f, false};
      break;
    }
    case 3:
      c = {1.0f, 0.0f, 0.0f, true};
      break;
    case 4:
      c = {-1.0f, 0.0f, 0.0f, true};
      break;
    case 5:
      c = {0.0f, 0.0f, 0.0f, true};
      break;
    case 6:
      c = {1.0f, 1.0f, 0.0f, false};
      break;
    case 7:
      c = {-1.0f, 1.0f, 0.0f, false};
      break;
    case 8:
      c = {0.0f, 0.5f, 0.0f, false};
      break;
    case 9:
    case 10: {
      // Steers one way, then the opposite way during the last second, which straightens the
      // vehicle up after a sidestep. Manoeuvre 10 mirrors 9.
      const bool late = now + 1000 > manoeuvreEnd;
      float s = late ? 0.15f : -0.15f;
      if (manoeuvre == 10) s = -s;
      c = {s, drivingManner == 3 ? 0.5f : 0.0f, 0.001f, false};
      break;
    }
    case 12:
      c = {0.0f, 0.0f, 1.0f, true};
      break;
    default:
      ComputeControls(v, c);
      break;
  }
  // Checked after the controls are chosen, so an expiring manoeuvre still rules this step. 0 and
  // 11 have no time limit.
  if (manoeuvre != 0 && manoeuvre != 11 && now > manoeuvreEnd) manoeuvre = 0;
  v->SetSteerAngle(c.steer);
  v->gasPedal = v->throttleScale * c.gas;
  v->brakePedal = c.brake;
  v->SetHandbrake(c.handbrake);
}
