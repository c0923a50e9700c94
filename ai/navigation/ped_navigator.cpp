/*
 * Turns a ped's navigation order into a walking direction and speed, written to the ped's action
 * requests. NavigateOrder copies the order into the navigator kept for the ped's pool slot and
 * calls Update, which brings the route up to date in Step, steers toward the next point, sets the
 * speed and deals with climbs and doors. Routes are stored goal first: waypoint 0 is the
 * destination and the last one is the next to walk to, so progress pops from the end. Step has to
 * locate the ped on the mesh before the route helpers run, because they read currentLocation.
 */
#include "ai/navigation/ped_navigator.h"

#include <algorithm>
#include <cmath>

#include "ai/navigation/walkable_walks.h"
#include "app/core/frame_timer.h"
#include "app/core/slot_record.h"
#include "peds/ped.h"
#include "peds/ped_mover.h"
#include "world/entities/door_manager.h"
#include "world/entities/pools.h"

namespace {

constexpr int32_t kCheckEveryFrames = 32;
constexpr float kCornerLimit = 0.5235988f;  // 30 degrees
// The reconnect's own short search, when the straight walk back fails.
constexpr int32_t kReconnectDepth = 8;

// Rebuilt in place for the slot's next ped.
struct Held {
  SlotRecord<PedNavigator> navigator;
  uint8_t slotStatus = 0;
  SlotRecord<PedSteering> steering;
  uint8_t steeringStatus = 0;
};

// Does no range check; callers pass a slot from SlotOf or a loop bound by kPedPoolSize.
Held& Slot(int32_t i) {
  static Held records[kPedPoolSize];
  return records[i];
}

int32_t SlotOf(const CPed* ped) {
  CPool* pool = CPools::GetPedPool();
  const int32_t slot = ped && pool ? pool->GetIndex(ped) : -1;
  return slot >= 0 && slot < kPedPoolSize ? slot : -1;
}

// The address alone is not enough, since a later ped in the same slot has the same address. The
// stored slot status has to match too, or the record counts as stale.
bool StillHolds(const Held& h, int32_t slot) {
  CPool* pool = CPools::GetPedPool();
  return h.navigator && pool && slot < pool->GetSize() && !pool->IsFreeSlot(slot) &&
         pool->GetStatus(slot) == h.slotStatus &&
         pool->GetSlotAddress(slot) == static_cast<void*>(h.navigator->ped);
}

int32_t Frame() { return static_cast<int32_t>(CFrameTimer::m_frameCounter); }

bool IsZero(const CVector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

float FlatDistance(const CVector& a, const CVector& b) { return std::hypot(a.x - b.x, a.y - b.y); }

CVector Unit2D(const CVector& v) {
  const float l = std::hypot(v.x, v.y);
  return l > 0.0f ? CVector(v.x / l, v.y / l, 0.0f) : CVector();
}

// Zero points along +y and angles grow counterclockwise: from the origin, (0,1) gives 0 and (-1,0)
// gives a quarter turn. The other atan2 calls in this code use the same convention, so their
// results can be compared.
float HeadingOf(const CVector& from, const CVector& to) {
  return std::atan2(-(to.x - from.x), to.y - from.y);
}

float WrapAngle(float a) {
  constexpr float kPiF = 3.14159265f;
  while (a > kPiF) a -= 2.0f * kPiF;
  while (a < -kPiF) a += 2.0f * kPiF;
  return a;
}

// The climb action's request slot.
constexpr int32_t kClimbRequest = 4;
constexpr float kDoorReach = 2.1f;

// Where a ped uses a door: its first usage quad's centre, else the door itself.
CVector DoorUsePoint(CEntity* door) {
  const DoorUsagePoint* u =
      CDoorManager::GetUsagePoint(door, 0, static_cast<int32_t>(CFrameTimer::m_frameCounter));
  return u ? CVector(u->centreX, u->centreY, door->GetPosition().z) : door->GetPosition();
}

// Movement and facing get the same direction, so the ped turns toward where it walks.
void SetMotion(CPed* ped, const CVector& direction, float speed) {
  PedActionRequests& r = *ped->Requests();
  r.IntentionDirection[0] = r.FaceDirection[0] = direction.x;
  r.IntentionDirection[1] = r.FaceDirection[1] = direction.y;
  r.IntentionDirection[2] = r.FaceDirection[2] = direction.z;
  r.IntentionSpeed = speed;
}

}  // namespace

PedNavigator::PedNavigator(CPed* owner) : ped(owner), steering(owner) {}

// Does not plan by itself. Without a route it flags an update if the point is beyond the arrival
// radius; with one it compares against the target last planned for, and Step then tries to bend
// the route before planning anew. A null hint keeps the previous one.
void PedNavigator::SetTarget(const CVector& point, const MeshLocateHint* hint) {
  if (hint) targetHint = *hint;
  target = point;
  if (fleeMode) {
    fleeMode = 0;
    ClearRoute();
  }
  if (route.count == 0) {
    if (FlatDistance(ped->GetPosition(), target) > arrivalRadius) {
      plannedTarget = target;
      needsUpdate = 1;
    }
  } else if (target.x != plannedTarget.x || target.y != plannedTarget.y ||
             target.z != plannedTarget.z) {
    targetMoved = 1;
  }
}

// Just the switch into fleeing drops the route. Later calls update the threat and distances but
// leave the current route in use, so they take effect at the next replan.
void PedNavigator::StartFlee(const CVector& from, float safe, float flee) {
  if (!fleeMode) ClearRoute();
  threat = from;
  safeDistance = safe;
  fleeDistance = flee;
  fleeMode = 1;
}

void PedNavigator::Stop() {
  fleeMode = 0;
  target = plannedTarget = CVector();
  arrivalRadius = 0.3f;
  lookAhead = 0.0f;
  targetMoved = 0;
  lastStepFrame = 0;
  ignoreTether = 0;
  useRoute = 1;
  steeringOption = 0;
  ClearRoute();
}

// The climb and the steer point are derived from the route, so they must go with it. Clearing
// retryCount lets RetargetRoute extend the next route once again.
void PedNavigator::ClearRoute() {
  route.Reset();
  retryCount = 0;
  climbLocation = WalkableLocation{};
  climbReady = 0;
  steerPoint = CVector();
}

bool PedNavigator::UpdatePedLocation() {
  bool snapped = false;
  return CWalkableMeshQueryService::LocateWalkable(ped->GetPosition(), currentLocation,
                                                   &locationHint, &snapped);
}

// A nonzero steer point overrides the rest; the zero vector stands for none. When routing without
// a route the result is false although out holds the target, and Step takes that false as the cue
// to plan.
bool PedNavigator::GetSteerTarget(CVector& out) const {
  if (!IsZero(steerPoint)) {
    out = steerPoint;
    return true;
  }
  if (useRoute) {
    if (route.count == 0) {
      out = target;
      return false;
    }
    const WalkableLocation& last = route.waypoints[route.count - 1];
    out = last.mesh ? last.point : currentLocation.point;
    return true;
  }
  out = target;
  return FlatDistance(ped->GetPosition(), target) > arrivalRadius;
}

bool PedNavigator::GetNextWaypointPoint(CVector& out) {
  const WalkableLocation* n = route.NextToLast();
  if (!n) return false;
  out = n->point;
  return true;
}

void PedNavigator::RefreshSteerPoint() {
  // A waypoint inside or against a nearby obstacle is headed for from outside it.
  steerPoint = CVector();
  if (!useRoute || route.count == 0) return;
  const WalkableLocation& last = route.waypoints[route.count - 1];
  if (!last.mesh) return;
  CVector pushed = last.point;
  if (steering.PushPointOutOfObstacles(pushed, ped->GetRadius())) steerPoint = pushed;
}

// Sixty percent of the distance with a floor of 2: 10 units give 6, while 3 give 1.8 and are
// raised to 2. CutCorner stays idle until the ped is this close to the next waypoint.
void PedNavigator::SetLookAheadDistance(const CVector& point, const CVector& from) {
  lookAhead = std::max(2.0f, 0.6f * FlatDistance(point, from));
}

// Drops the next waypoint as long as the ped can walk straight to the one after it, which removes
// needless corners. The goal itself is not dropped, because the loop needs two waypoints.
bool PedNavigator::SkipReachableWaypoints() {
  bool popped = false;
  while (WalkableLocation* n = route.NextToLast()) {
    if (!IsLocationValid(*n)) break;
    // The route is about to enter the wanted surface class from outside it, so the waypoint
    // leading there is kept. Returning true without a pop also stops CutCorner from moving that
    // waypoint.
    if ((walkFlags & kWalkStayOnClass) &&
        TriangleWalkClass(*n->mesh, n->triangle) == surfaceClass &&
        TriangleWalkClass(*currentLocation.mesh, currentLocation.triangle) != surfaceClass)
      return true;
    WalkableLocation climb;
    if (!WalkBetweenLocations(currentLocation, *n, walkFlags, surfaceClass, clearanceAtEnd != 0,
                              &climb))
      break;
    route.PopLast();
    if (walkFlags & kWalkClimbAllowed) climbLocation = climb;
    popped = true;
  }
  if (popped || route.count == 1) RefreshSteerPoint();
  return popped;
}

void PedNavigator::AfterReplan() {
  const CVector from = currentLocation.point;
  SkipReachableWaypoints();
  CVector s;
  if (GetSteerTarget(s)) SetLookAheadDistance(from, s);
}

// Plans from the ped's position, away from the threat when fleeing and to the target otherwise.
// False means either that no route was found or that the ped is already there.
bool PedNavigator::Replan() {
  ClearRoute();
  bool ok = false;
  WalkableLocation* climbOut = (walkFlags & kWalkClimbAllowed) ? &climbLocation : nullptr;
  const CVector at = ped->GetPosition();
  if (fleeMode) {
    plannedTarget = CVector();
    ok = RoutePlanner::PlanFleeRoute(&route, at, threat, safeDistance, fleeDistance, walkFlags,
                                     climbOut);
  } else {
    plannedTarget = target;
    // The height check keeps a target directly above or below, such as on another floor, from
    // counting as reached.
    if (FlatDistance(at, plannedTarget) < arrivalRadius &&
        std::fabs(at.z - plannedTarget.z) < 3.5f) {
      targetMoved = 0;
      return false;
    }
    ok = RoutePlanner::PlanRouteFromPoint(&route, at, target, walkFlags, &locationHint,
                                          kPlannerDefaultDepth, surfaceClass, clearanceAtEnd != 0,
                                          climbOut);
  }
  if (ok) {
    ++plans;
    lastRouteLength = route.Length() + (route.count ? (route.Last()->point - at).Magnitude() : 0);
    AfterReplan();
    // SkipReachableWaypoints refreshes the steer point just when it popped something or a single
    // waypoint is left, so a route with its corners intact needs this call.
    RefreshSteerPoint();
    lastCheckFrame = Frame();
  }
  targetMoved = 0;
  return ok;
}

// True means the next waypoint is done with: the ped is close to it, or has gone past so that it
// and the one after lie in opposing directions. In both cases the following waypoint must be
// reachable in a straight walk, otherwise popping would send the ped across a gap. Corners use a
// radius of at least 0.35; the goal uses the arrival radius as given.
bool PedNavigator::CheckProgress() {
  CVector s;
  if (!GetSteerTarget(s)) return false;
  const CVector p = ped->GetPosition();
  WalkableLocation* n = route.NextToLast();
  const float radius = n ? std::max(arrivalRadius, 0.35f) : arrivalRadius;
  const auto nextReachable = [&] {
    return !n || !IsLocationValid(*n) ||
           WalkBetweenLocations(currentLocation, *n, walkFlags, surfaceClass, false, nullptr);
  };
  if (FlatDistance(s, p) < radius) return nextReachable();
  if (n) {
    const CVector toN = Unit2D(n->point - p), toS = Unit2D(s - p);
    if (toN.x * toS.x + toN.y * toS.y < 0.0f) return nextReachable();
  }
  return false;
}

void PedNavigator::AdvanceWaypoint() {
  lastCheckFrame = Frame();
  route.PopLast();
  // The next waypoint on a climb triangle, entered across its low edge from
  // walkable ground, is the climb ahead.
  const WalkableLocation* w = route.Last();
  // There are three outcomes: the climb is cleared when the waypoint does not start one, set when
  // the nearest edge is the low one, and otherwise left as it was.
  if (!(walkFlags & kWalkClimbAllowed) || !w || !IsLocationValid(*w) ||
      TriangleWalkClass(*w->mesh, w->triangle) != kWalkClassClimb ||
      (IsLocationValid(currentLocation) &&
       TriangleWalkClass(*currentLocation.mesh, currentLocation.triangle) == kWalkClassClimb)) {
    climbLocation = WalkableLocation{};
  } else if (IsLowEdge(*w, CWalkableMeshQueryService::NearestTriangleEdge(*w, nullptr, nullptr))) {
    climbLocation = *w;
  }
  // Running out of a partial route means the planner stopped short of the goal, so planning goes
  // on from here. After any other route the goal is reached and the navigator resets.
  if (route.count == 0) {
    if (route.state == kRoutePartial) {
      Replan();
    } else {
      Stop();
    }
  }
  RefreshSteerPoint();
}

// Rounds off the next corner once the ped is within the look-ahead distance. If the corner cannot
// be skipped, it is slid along the leg behind it.
void PedNavigator::CutCorner() {
  if (route.count < 2) return;
  const CVector c = currentLocation.point;
  if (!(FlatDistance(c, route.Last()->point) < lookAhead)) return;
  if (SkipReachableWaypoints()) {
    SetLookAheadDistance(c, route.Last()->point);
    return;
  }
  if (route.count < 2) return;
  const WalkableLocation l = *route.Last();
  const WalkableLocation n = *route.NextToLast();
  const float m = FlatDistance(l.point, n.point);
  if (m > 0.5f) {
    const float toL = HeadingOf(c, l.point);
    WalkableLocation best;
    bool accepted = false;
    // Tries points at 0.5, 1, 2 and so on along the leg; for a leg of 3 it stops after 2. The last
    // one that stays within the angle limit and can be walked to replaces the corner.
    for (float t = 0.5f; t < m; t *= 2.0f) {
      const CVector v = l.point + (n.point - l.point) * (t / m);
      if (!(std::fabs(WrapAngle(HeadingOf(c, v) - toL)) < kCornerLimit)) break;
      WalkableLocation end;
      if (!WalkTowardPoint(currentLocation, v, walkFlags, &end, surfaceClass,
                           (walkFlags & kWalkClimbAllowed) != 0, nullptr))
        break;
      best = end;
      accepted = true;
    }
    if (accepted) *route.Last() = best;
  }
  SetLookAheadDistance(c, route.Last()->point);
}

// Checks that the ped can still get to its next waypoint, first in a straight line, then by a
// short search. Because the near end of the route is its last entry, the detour is appended. False
// makes Step replan from scratch.
bool PedNavigator::ReconnectToRoute() {
  lastCheckFrame = Frame();
  WalkableLocation* l = route.Last();
  if (!l || !IsLocationValid(*l)) return false;
  if (surfaceClass != 0 &&
      TriangleWalkClass(*currentLocation.mesh, currentLocation.triangle) != surfaceClass)
    return false;
  WalkableLocation* climbOut = (walkFlags & kWalkClimbAllowed) ? &climbLocation : nullptr;
  if (WalkBetweenLocations(currentLocation, *l, walkFlags, surfaceClass, false, climbOut))
    return true;
  NavRoute& scratch = RoutePlanner::ScratchRoute();
  if (!RoutePlanner::PlanRouteBetweenLocations(&scratch, currentLocation, *l, walkFlags,
                                               kReconnectDepth, surfaceClass, true, nullptr) ||
      scratch.state != kRouteComplete)
    return false;
  route.Append(scratch);
  AfterReplan();
  return true;
}

// Moves the goal end of the route to the new target without a full plan. It tries to walk there
// from two waypoints before the goal, then from one before, then from the old goal itself; the
// ped's location stands in where the route is too short.
bool PedNavigator::RetargetRoute() {
  targetMoved = 0;
  if (route.count == 0) return false;
  WalkableLocation r;
  bool snapped = false;
  if (!CWalkableMeshQueryService::LocateOnWalkableMesh(target, r, 3.5f, &targetHint, &snapped,
                                                       50.0f))
    return false;
  WalkableLocation& w0 = route.waypoints[0];
  const WalkableLocation w1 = route.count >= 2 ? route.waypoints[1] : currentLocation;
  // The target was off the mesh and was moved onto it. If that lands in the triangle just before
  // the goal, the old goal is good enough and becomes the target.
  if (snapped) {
    if (r.mesh == w1.mesh && r.triangle == w1.triangle) {
      target = w0.point;
      return true;
    }
    return false;
  }
  const bool clearance = clearanceAtEnd != 0;
  if (route.count >= 2) {
    const WalkableLocation w2 = route.count >= 3 ? route.waypoints[2] : currentLocation;
    WalkableLocation climb;
    if (WalkBetweenLocations(w2, r, walkFlags, surfaceClass, clearance, &climb)) {
      const bool onlyTwo = route.count == 2;
      // The old goal is removed and the waypoint before it is overwritten, so goal, w1, w2 becomes
      // r, w2. With two waypoints just r is left, and the ped now heads for it directly, hence the
      // new climb and steer point.
      route.RemoveFirst();
      route.waypoints[0] = r;
      if (onlyTwo) {
        if (walkFlags & kWalkClimbAllowed) climbLocation = climb;
        retryCount = 0;
        RefreshSteerPoint();
      }
      return true;
    }
  }
  if (WalkBetweenLocations(w1, r, walkFlags, surfaceClass, clearance, nullptr)) {
    const bool few = route.count < 2;
    route.waypoints[0] = r;
    if (few) SetLookAheadDistance(currentLocation.point, r.point);
    RefreshSteerPoint();
    return true;
  }
  // The old goal becomes a corner and the new one goes in front of it. This is allowed once per
  // planned route, so that a target that keeps moving does not grow a trail of corners.
  if (retryCount == 0 && IsLocationValid(w0) &&
      WalkBetweenLocations(w0, r, walkFlags, surfaceClass, clearance, nullptr) &&
      route.InsertFirst(r)) {
    retryCount = 1;
    return true;
  }
  return false;
}

// Brings the location, route and next waypoint up to date, at most once per frame unless the
// target changed. A target outside the tether also returns true, but sets outsideTether, which
// UpdateMovement treats as no movement.
bool PedNavigator::Step() {
  if (!needsUpdate && !targetMoved && lastStepFrame == Frame()) return true;
  SetWalkClearanceRadius(ped->GetRadius());
  if (!UpdatePedLocation()) return false;
  outsideTether = 0;
  if (!ignoreTether && !ped->tether.Contains(target, 0.1f)) {
    outsideTether = 1;
    return true;
  }
  if (useRoute) {
    CVector s;
    if (!GetSteerTarget(s) && !Replan()) return false;
    if (Frame() - lastCheckFrame > kCheckEveryFrames) {
      bool reconnected;
      {
        // The reconnect is tested with zero clearance, so a ped pressed against an edge does not
        // count as cut off. The scope ends before SkipReachableWaypoints, which needs the ped's
        // real radius again.
        ScopedWalkClearance bare(0.0f);
        reconnected = ReconnectToRoute();
      }
      if (reconnected) {
        SkipReachableWaypoints();
      } else if (!Replan()) {
        return false;
      }
    }
    // A replan in the check above has already cleared this flag, so the same target is not planned
    // for twice.
    if (targetMoved) {
      if (RetargetRoute()) {
        plannedTarget = target;
      } else if (!Replan()) {
        return false;
      }
    }
    if (CheckProgress()) {
      AdvanceWaypoint();
      AfterReplan();
    } else {
      CutCorner();
    }
  }
  lastStepFrame = Frame();
  needsUpdate = 0;
  return true;
}

// ApproachClimb comes before Steer because it may replace both the direction and the point to head
// for, and may set the speed to zero.
bool PedNavigator::UpdateMovement(CVector& direction) {
  if (!Step() || outsideTether) return false;
  CVector s;
  if (!GetSteerTarget(s)) return false;
  direction = s - ped->GetPosition();
  direction.Normalise();
  if ((walkFlags & kWalkClimbAllowed) && IsLocationValid(climbLocation))
    ApproachClimb(direction, s);
  // The ped's update keeps both lists; a navigator made since its last scan looks once.
  if (steering.obstacleCount == 0) steering.ScanNearbyObstacles();
  steering.Steer(s, direction, useRoute ? &currentLocation : nullptr, speed, steeringOption != 0);
  // An avoidance that just ended may have left the route: check it next step.
  if ((steering.flags & PedSteering::kFlagWasAvoiding) &&
      !(steering.flags & PedSteering::kAvoidingMask))
    lastCheckFrame = Frame() - kCheckEveryFrames - 1;
  return true;
}

// Full speed holds until the last waypoint is less than 3 away. From there the speed is scaled by
// how well the ped faces its direction, and again over the last 0.3: speed 2 at 60 degrees off
// gives 1, and 0.5 at a distance of 0.15. The floor of 0.1 keeps the ped from stalling short of
// the goal.
float PedNavigator::ComputeSpeed(const CVector& direction) {
  CVector s;
  if (outsideTether || !GetSteerTarget(s)) return 0.0f;
  const float speed = steering.speed;
  if (speed < 0.1f) return 0.0f;
  const float d = FlatDistance(s, ped->GetPosition());
  if (route.NextToLast() || d >= 3.0f) return speed;
  CVector forward;
  ped->GetForward(forward);
  const float cosine = std::max(
      0.0f, Unit2D(forward).x * Unit2D(direction).x + Unit2D(forward).y * Unit2D(direction).y);
  float v = speed * cosine;
  if (d < 0.3f) v *= d / 0.3f;
  return std::max(v, 0.1f);
}

// False leaves the motion requests unwritten; it covers arrival as well as a failed plan or a
// target outside the tether.
bool PedNavigator::Update() {
  CVector direction;
  if (!UpdateMovement(direction)) return false;
  float v = ComputeSpeed(direction);
  if ((walkFlags & kWalkClimbAllowed) && IsLocationValid(climbLocation) && climbReady) {
    ped->Requests()->SetActionRequest(kClimbRequest, 1, 0.0f);
    // Cleared so that the climb is requested once per approach. The speed is raised because
    // ApproachClimb may have stopped the ped at the edge.
    climbReady = 0;
    preciseApproach = 0;
    v = std::max(v, 0.1f);
  }
  UpdateDoors(v);
  SetMotion(ped, direction, v);
  return true;
}

// Lines the ped up with the edge it is to climb. Here n points into the climb triangle, d is the
// distance still to go along n, and t is the ped's place along the edge, from 0 at a to 1 at b.
void PedNavigator::ApproachClimb(CVector& direction, CVector& steerTarget) {
  CVector a, b;
  if (CWalkableMeshQueryService::NearestTriangleEdge(climbLocation, &a, &b) < 0) return;
  const CVector p = ped->GetPosition();
  const CVector along = Unit2D(b - a);
  const float length = FlatDistance(a, b);
  if (length <= 0.0f) return;
  // The edge normal into the climb triangle: from the ped's side toward the edge.
  CVector corners[3];
  TriangleWorld(*climbLocation.mesh, climbLocation.triangle, corners);
  const CVector centroid = (corners[0] + corners[1] + corners[2]) * (1.0f / 3.0f);
  CVector n(-along.y, along.x, 0.0f);
  if (n.x * (centroid.x - a.x) + n.y * (centroid.y - a.y) < 0.0f) n = CVector(along.y, -along.x, 0);
  const float d = n.x * (a.x - p.x) + n.y * (a.y - p.y);
  const float t = ((p.x - a.x) * along.x + (p.y - a.y) * along.y) / length;
  // The ped is on or beyond the edge line, so the approach is over.
  if (d <= 0.0f) {
    climbLocation = WalkableLocation{};
    climbReady = 0;
    preciseApproach = 0;
    return;
  }
  constexpr float kInset = 0.35f, kBack = 0.4f;
  const float wanted = std::atan2(-direction.x, direction.y);
  // Far enough from both ends, the ped walks square to the edge. An edge shorter than 0.7 has no
  // such stretch.
  if (t * length >= kInset && (1.0f - t) * length >= kInset) {
    preciseApproach = 1;
    direction = n;
  } else {
    const CVector back = n * -kBack;
    bool chosen = false;
    float heading = 0.0f, travel = 0.0f;
    const bool nearEnd = t > 0.5f;
    const CVector vertex = nearEnd ? b : a;
    const CVector q = vertex + back;
    const float m = FlatDistance(q, p);
    const float slideSign = nearEnd ? -1.0f : 1.0f;  // toward the other end
    const float slideTravel = kInset - (nearEnd ? (1.0f - t) : t) * length;
    // Close in, the ped sidesteps along the edge until it is 0.35 from the end: at t 0.1 on an
    // edge of length 2 it is 0.2 in and moves 0.15 more.
    if (d <= kBack || m <= kInset) {
      heading = std::atan2(-along.x * slideSign, along.y * slideSign);
      travel = slideTravel;
      chosen = true;
    } else {
      // From further off, the heading is a tangent to a circle of radius 0.35 around q, used if
      // the wanted heading is turned past it. The branch above has taken m up to 0.35, so the asin
      // argument stays below 1.
      const float tangent = nearEnd ? HeadingOf(p, q) - std::asin(kInset / m)
                                    : HeadingOf(p, q) + std::asin(kInset / m);
      const float diff = WrapAngle(wanted - tangent);
      if (nearEnd ? diff > 0.0f : diff < 0.0f) {
        heading = tangent;
        travel = m;
        chosen = true;
      }
    }
    if (chosen) {
      direction = CVector(-std::sin(heading), std::cos(heading), 0.0f);
      steerTarget = p + direction * travel;
      steerPoint = steerTarget;
      return;
    }
  }
  // Within 0.4 of the edge the ped stops and turns on the spot. The climb is ready once it is
  // within 2.5 and faces the edge to within 22.5 degrees.
  if (d < kBack) speed = 0.0f;
  CVector forward;
  ped->GetForward(forward);
  const float facing = std::atan2(-forward.x, forward.y);
  if (d < 2.5f && std::fabs(WrapAngle(facing - std::atan2(-n.x, n.y))) < 0.3926991f) climbReady = 1;
}

// Doors already held are handled first, as that may free a slot; the search for new ones runs just
// when the ped's frame slice is due.
void PedNavigator::UpdateDoors(float speedNow) {
  if (speedNow == 0.0f || ped->IsPlayerType()) return;
  for (int32_t i = 0; i < 2; ++i)
    if (doorSlots[i].Get()) HandleDoor(i);
  if ((doorSlots[0].Get() && doorSlots[1].Get()) || !ped->IsFrameSliceDue(2)) return;
  CVector s;
  if (!GetSteerTarget(s)) return;
  const CVector p = ped->GetPosition();
  CVector forward;
  ped->GetForward(forward);
  const CVector f2 = Unit2D(forward);
  auto faces = [&p, &f2](const CVector& point) {
    const CVector to = Unit2D(point - p);
    return f2.x * to.x + f2.y * to.y >= 0.75f;
  };
  for (int32_t i = 0; i < steering.doorCount; ++i) {
    CEntity* door = steering.nearbyDoors[i].Get();
    if (!door || door == doorSlots[0].Get() || door == doorSlots[1].Get()) continue;
    const CVector at = door->GetPosition();
    CVector df;
    door->GetForward(df);
    const CVector f = Unit2D(df);
    const float targetSide = f.x * (s.x - at.x) + f.y * (s.y - at.y);
    const float pedSide = f.x * (p.x - at.x) + f.y * (p.y - at.y);
    // With the ped and its steer target on the same side of the door's plane, the way does not
    // lead through it.
    if ((targetSide > 0.0f && pedSide > 0.0f) || (targetSide < 0.0f && pedSide < 0.0f)) continue;
    const CVector use = DoorUsePoint(door);
    if (faces(use) && (p - at).Magnitude() < kDoorReach) {
      SafeEntityRef& slot = doorSlots[0].Get() ? doorSlots[1] : doorSlots[0];
      slot.Set(door);
      if (doorSlots[0].Get() && doorSlots[1].Get()) break;
    } else if (faces(at) && (p - at).Magnitude() < kDoorReach) {
      if (!doorSlots[0].Get()) doorSlots[0].Set(door);
      break;
    }
  }
}

// A held door gets the ped registered as its user on each call, and is let go once both the door
// and its use point are out of reach.
void PedNavigator::HandleDoor(int32_t slot) {
  CEntity* door = doorSlots[slot].Get();
  if (!door) return;
  const CVector p = ped->GetPosition();
  if ((p - door->GetPosition()).Magnitude() < kDoorReach ||
      (p - DoorUsePoint(door)).Magnitude() < kDoorReach)
    CDoorManager::AddDoorUser(ped->AsEntity(), door);
  else
    doorSlots[slot].Set(nullptr);
}

// --- Per-ped records ---------------------------------------------------------------

PedNavigator* GetPedNavigator(CPed* ped) {
  const int32_t slot = SlotOf(ped);
  if (slot < 0) return nullptr;
  Held& held = Slot(slot);
  if (held.navigator && held.navigator->ped == ped && StillHolds(held, slot))
    return held.navigator.get();
  PedNavigator* nav = held.navigator.Make(ped);
  held.slotStatus = CPools::GetPedPool()->GetStatus(slot);
  return nav;
}

PedNavigator* FindPedNavigator(const CPed* ped) {
  const int32_t slot = SlotOf(ped);
  if (slot < 0) return nullptr;
  Held& held = Slot(slot);
  return held.navigator && held.navigator->ped == ped && StillHolds(held, slot)
             ? held.navigator.get()
             : nullptr;
}

void ReleaseAllPedNavigators() {
  for (int32_t i = 0; i < kPedPoolSize; ++i) {
    Slot(i).navigator.Reset();
    Slot(i).steering.Reset();
  }
}

// The navigator's own steering takes precedence; the separate record serves peds that have no
// navigator.
PedSteering* FindPedSteering(const CPed* ped) {
  if (PedNavigator* nav = FindPedNavigator(ped)) return &nav->steering;
  const int32_t slot = SlotOf(ped);
  if (slot < 0) return nullptr;
  Held& held = Slot(slot);
  CPool* pool = CPools::GetPedPool();
  return held.steering && held.steering->ped == ped && pool->GetStatus(slot) == held.steeringStatus
             ? held.steering.get()
             : nullptr;
}

PedSteering* GetPedSteering(CPed* ped) {
  if (PedSteering* s = FindPedSteering(ped)) return s;
  if (PedNavigator* nav = FindPedNavigator(ped)) return &nav->steering;
  const int32_t slot = SlotOf(ped);
  if (slot < 0) return nullptr;
  Held& held = Slot(slot);
  PedSteering* steering = held.steering.Make(ped);
  held.steeringStatus = CPools::GetPedPool()->GetStatus(slot);
  return steering;
}

namespace {

// Walks without a route, straight to the destination or straight away from it. Arrival writes
// speed zero and still returns true, unlike the routed path. Steer leaves its adjusted speed in
// the steering record, which is why it is read back.
bool StraightAt(CPed* ped) {
  PedNavigatorOrder& n = ped->navigator;
  const CVector& at = ped->GetPosition();
  const CVector d = Unit2D(n.fleeing ? at - n.destination : n.destination - at);
  const float distance = FlatDistance(at, n.destination);
  const bool arrived = n.fleeing ? distance >= n.fleeFarDistance : distance < n.arrivalRadius;
  if (arrived) {
    SetMotion(ped, d, 0.0f);
    return true;
  }
  CVector direction = d;
  float speed = n.desiredSpeed;
  if (PedSteering* st = GetPedSteering(ped)) {
    if (st->obstacleCount == 0) st->ScanNearbyObstacles();
    const CVector goal = n.fleeing ? at + d * n.fleeFarDistance : n.destination;
    st->Steer(goal, direction, nullptr, speed, n.steerOption != 0);
    speed = st->speed;
  }
  SetMotion(ped, direction, speed);
  return true;
}

}  // namespace

// The settings are copied on each call and before SetTarget, which reads the arrival radius. This
// also restores what Stop or ApproachClimb changed, such as a speed of zero.
bool NavigateOrder(CPed* ped) {
  if (!ped) return false;
  PedNavigatorOrder& order = ped->navigator;
  // If the tracked entity is gone, its last known position remains the destination.
  if (order.trackTargetEntity && !order.fleeing)
    if (CEntity* t = order.targetEntity.Get()) order.destination = t->GetPosition();
  if (CWalkableMeshQueryService::RegisteredCount() == 0) return StraightAt(ped);
  PedNavigator* nav = GetPedNavigator(ped);
  if (!nav) return StraightAt(ped);
  nav->arrivalRadius = order.arrivalRadius;
  nav->speed = order.desiredSpeed;
  nav->ignoreTether = order.ignoreTether;
  nav->steeringOption = order.steerOption;
  nav->useRoute = order.trackTargetEntity;
  if (order.fleeing) {
    nav->clearanceAtEnd = 0;
    nav->surfaceClass = 0;
    // Fleeing passes on just the two lowest route flags, and has no surface class or end
    // clearance.
    nav->walkFlags = static_cast<uint8_t>(order.routeOptionFlags & 3);
    nav->StartFlee(order.destination, order.fleeNearDistance, order.fleeFarDistance);
  } else {
    nav->clearanceAtEnd = order.routeKeepOption;
    nav->surfaceClass = order.routeAreaCode;
    nav->walkFlags = order.routeOptionFlags;
    nav->SetTarget(order.destination, nullptr);
  }
  return nav->Update();
}
