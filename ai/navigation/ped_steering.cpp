/*
 * Turns the direction a ped wants to walk into one that passes what stands or moves in the way.
 * Steer resets one shared pass record, then lets obstacles, doors, peds and vehicles widen a
 * blocked cone around the wanted heading; all but the doors also charge costs to the left or right
 * side. ChooseSide then picks an edge of that cone, checks it on the walkable mesh, and writes
 * back the direction, or stops the ped. The two scans fill the obstacle and door lists that Steer
 * reads, so they have to run before it for those to count. Because the pass is shared, two peds
 * cannot be steered at the same time.
 */
#include "ai/navigation/ped_steering.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ai/navigation/dynamic_obstacles.h"
#include "ai/navigation/ped_navigator.h"
#include "ai/navigation/walkable_mesh_service.h"
#include "ai/navigation/walkable_walks.h"
#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "peds/ped.h"
#include "platform/crand.h"
#include "world/entities/door_manager.h"
#include "world/entities/physical.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"

namespace {
uint32_t g_sideChoicesMade = 0;

constexpr float kNearby = 10.0f;
constexpr float kNearbyHeight = 2.5f;
constexpr float kCloseDistance = 2.0f;
constexpr float kStandDistance = 1.5f;
constexpr uint32_t kSideHoldMs = 1000;

// Scratch state for the ped being steered. The geometry helpers read position, segment and radius
// from here rather than from arguments, so these must be set before any of them is called.
SteeringPass g_pass;

float FlatLength(const CVector& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float FlatDistance(const CVector& a, const CVector& b) { return FlatLength(b - a); }
float FlatDot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y; }
CVector Flat(const CVector& v) { return CVector(v.x, v.y, 0.0f); }
CVector FlatUnit(const CVector& v) {
  const float l = FlatLength(v);
  // A zero-length vector gives zero instead of a division by zero; dot products with it then come
  // out as 0, which the side tests count as left.
  return l > 0.0f ? CVector(v.x / l, v.y / l, 0.0f) : CVector(0.0f, 0.0f, 0.0f);
}
// The right-hand normal of a direction in the plane.
CVector RightNormal(const CVector& d) { return CVector(d.y, -d.x, 0.0f); }

// x-y distance from a point to the pass's current path segment.
float DistanceToSegment(const CVector& c) {
  const SteeringPass& s = g_pass;
  const float len2 = s.segment.x * s.segment.x + s.segment.y * s.segment.y;
  const CVector rel = Flat(c - s.segmentStart);
  if (len2 <= 0.0f) return FlatLength(rel);
  // Clamping keeps the foot of the perpendicular on the segment, so a point past either end is
  // measured to that end. With a segment from (0,0) to (4,0), the point (6,0) is 2 away, not 0.
  const float t = std::clamp(FlatDot(rel, s.segment) / len2, 0.0f, 1.0f);
  return FlatLength(CVector(rel.x - s.segment.x * t, rel.y - s.segment.y * t, 0.0f));
}

bool IsPhysicalEntity(const CEntity* e) {
  return e && (e->IsPed() || e->IsVehicle() || e->IsObject());
}

float EntitySpeed(CEntity* e) {
  if (!IsPhysicalEntity(e)) return 0.0f;
  // The factor must match the one in EntityVelocity, since PredictCollision divides a length built
  // from that velocity by this speed. The vertical part counts here too.
  return static_cast<CPhysical*>(e)->moveSpeed.Magnitude() * 50.0f;
}

CVector EntityVelocity(CEntity* e) {
  if (!IsPhysicalEntity(e)) return CVector(0.0f, 0.0f, 0.0f);
  const CVector& v = static_cast<CPhysical*>(e)->moveSpeed;
  return CVector(v.x * 50.0f, v.y * 50.0f, v.z * 50.0f);
}

float FacingHeading(const CPed* ped) {
  CVector f;
  ped->GetForward(f);
  return steering::HeadingOf(f);
}

// The contact parameter of the current pass with a convex outline, or -1.
float OutlineContact(const float* xs, const float* ys, int32_t count) {
  float best = -1.0f;
  for (int32_t i = 0; i < count; ++i) {
    const CVector e0(xs[i], ys[i], 0.0f);
    const CVector e1(xs[(i + 1) % count], ys[(i + 1) % count], 0.0f);
    // Only edges that face the ped.
    if (FlatDot(RightNormal(e1 - e0), e0 - g_pass.position) >= 0.0f) continue;
    const float h = steering::EdgeContactTime(e0, e1);
    if (h < 0.0f) continue;
    if (best < 0.0f || h < best) best = h;
    // Contact values are never negative here, so nothing can beat 0 and the remaining edges need
    // no test.
    if (best == 0.0f) break;
  }
  return best;
}

bool ObstacleStandsInTheWay(const DynamicObstacle& o) {
  const SteeringPass& s = g_pass;
  // Range is measured to the entity's own position, while the path test below uses the outline's
  // centre; the two may differ.
  if (FlatDistance(o.entity->GetPosition(), s.position) >= kNearby) return false;
  if (!(s.position.z > o.zLow && s.position.z < o.zHigh)) return false;
  return DistanceToSegment(CVector(o.centre[0], o.centre[1], 0.0f)) < o.radius + s.radius;
}

void ObstaclePass(PedSteering& st) {
  SteeringPass& s = g_pass;
  // One bit per obstacle group already counted: group 3 sets the value 8. Ids of 64 and above do
  // not fit the mask, so those obstacles are handled singly.
  uint64_t handledGroups = 0;
  const float pathLength = FlatLength(s.segment);
  const CVector along = FlatUnit(s.segment);
  for (int32_t i = 0; i < st.obstacleCount; ++i) {
    DynamicObstacle* o = st.nearbyObstacles[i];
    if (!o || !o->entity || o->entity == st.ignored) continue;
    const bool grouped = o->groupId != kNoObstacleGroup && o->groupId < 64;
    if (grouped && (handledGroups >> o->groupId & 1)) continue;
    if (!ObstacleStandsInTheWay(*o)) continue;
    if (OutlineContact(o->cornerX, o->cornerY, static_cast<int32_t>(o->cornerCount)) < 0.0f)
      continue;
    steering::AddSideCost(CVector(o->centre[0], o->centre[1], 0.0f), o->radius);
    steering::AddPolygon(o->cornerX, o->cornerY, static_cast<int32_t>(o->cornerCount));
    st.flags |= PedSteering::kFlagObstacle;
    if (!grouped) continue;
    // The whole cluster counts; the obstacle itself closes the ring.
    DynamicObstacle* m = o->nextInGroup ? o->nextInGroup : o;
    // Once one member blocks the way, the others are added without a test of their own. The guard
    // ends the walk even if the links never lead back to the starting obstacle.
    for (int32_t guard = 0; guard < kObstaclePoolSize; ++guard) {
      steering::AddSideCost(CVector(m->centre[0], m->centre[1], 0.0f), m->radius);
      const CVector rel(m->centre[0] - s.position.x, m->centre[1] - s.position.y, 0.0f);
      // A member whose centre lies past the target along the path still weighs on the side costs
      // but does not widen the cone.
      if (FlatDot(rel, along) < pathLength)
        steering::AddPolygon(m->cornerX, m->cornerY, static_cast<int32_t>(m->cornerCount));
      if (m == o || !m->nextInGroup) break;
      m = m->nextInGroup;
    }
    handledGroups |= uint64_t{1} << o->groupId;
  }
}

// Doors add their usage quads' cones; no side cost.
void DoorPass(PedSteering& st) {
  const SteeringPass& s = g_pass;
  for (int32_t i = 0; i < st.doorCount; ++i) {
    CEntity* door = st.nearbyDoors[i].Get();
    if (!door || door == st.ignored) continue;
    if ((door->GetPosition() - s.position).Magnitude() >= kNearby) continue;
    for (int32_t box = 0; box < 8; ++box) {
      const DoorUsagePoint* u =
          CDoorManager::GetUsagePoint(door, box, static_cast<int32_t>(CFrameTimer::m_frameCounter));
      // Usage points are asked for by rising index, and the first null ends the door's list.
      if (!u) break;
      if (DistanceToSegment(CVector(u->centreX, u->centreY, 0.0f)) >= u->halfLength + s.radius)
        continue;
      const float xs[4] = {u->corners[0], u->corners[2], u->corners[4], u->corners[6]};
      const float ys[4] = {u->corners[1], u->corners[3], u->corners[5], u->corners[7]};
      if (OutlineContact(xs, ys, 4) < 0.0f) continue;
      steering::AddPolygon(xs, ys, 4);
      st.flags |= PedSteering::kFlagDoor;
    }
  }
}

// The relative path of a moving other, as seen from the ped.
struct Motion {
  CVector at;
  // For a ped this is the way to its expected point, for a vehicle its velocity. Dividing the
  // length by the speed gives the time the motion covers, which for a vehicle on level ground is
  // 1.
  CVector motion;  // predicted point minus position, flat
  float speed = 0.0f;
  float radius = 0.0f;
};

// False when the two never meet within the horizon; otherwise the cost is
// added and `contact` is the time of contact.
bool PredictCollision(const Motion& other, bool moving, float& contact, float& horizon, float& a) {
  SteeringPass& s = g_pass;
  const float m = FlatLength(other.motion);
  const float still = moving ? 0.05f : 0.0f;
  a = other.speed > still ? m / other.speed : FLT_MAX;
  // Both movements are cut to the time they share. With the target 6 away at speed 2 (time 3) and
  // the other covering 4 at speed 2 (time 2), the horizon is 2 and the ped's own part is 4 of its
  // 6 units.
  horizon = std::min({a, s.timeToTarget, 10.0f});
  const CVector mine = s.timeToTarget < FLT_MAX ? s.toTarget * (horizon / s.timeToTarget)
                                                : CVector(0.0f, 0.0f, 0.0f);
  const CVector theirs =
      a < FLT_MAX && a > 0.0f ? other.motion * (horizon / a) : CVector(0.0f, 0.0f, 0.0f);
  // Works in the other's frame: it stands still while the ped moves along the difference of the
  // two motions. This overwrites the pass's segment, so callers save it first and restore it after
  // adding the cost.
  s.segmentStart = s.position;
  s.segment = Flat(mine - theirs);
  if (FlatLength(s.segment) <= 1e-6f) return false;
  if (moving && DistanceToSegment(other.at) > other.radius + s.radius) return false;
  const float t = steering::PathContactTime(other.at, s.radius + other.radius);
  if (t < 0.0f) return false;
  // The contact is a fraction of the relative segment; multiplying by the horizon makes it a time.
  contact = t * horizon;
  return true;
}

// Has to run while the pass still holds the relative segment from PredictCollision, because left
// and right are judged against that. The cost goes to the side the other is on, making that side
// less attractive.
void AddCollisionCost(const Motion& other, float contact) {
  SteeringPass& s = g_pass;
  const float side = FlatDot(other.at - s.segmentStart, FlatUnit(RightNormal(s.segment)));
  const float cost = steering::CollisionCost(contact, side, other.speed);
  (side > 0.0f ? s.rightCost : s.leftCost) += cost;
}

void AvoidPed(PedSteering& st, CPed* q) {
  SteeringPass& s = g_pass;
  Motion other;
  other.at = q->GetPosition();
  CVector predicted = other.at;
  // A player has no planned route to read, so a point 3 ahead of the facing stands in for it, and
  // players more than 5 away are ignored. Other peds are expected at their steer target or,
  // without a navigator, at their destination if they want to move.
  if (q->IsPlayer()) {
    if (FlatDistance(other.at, s.position) > 5.0f) return;
    CVector f;
    q->GetForward(f);
    predicted = other.at + f * 3.0f;
  } else if (PedNavigator* nav = FindPedNavigator(q)) {
    CVector t;
    if (nav->GetSteerTarget(t)) predicted = t;
  } else if (q->navigator.desiredSpeed > 0.0f) {
    predicted = q->navigator.destination;
  }
  other.motion = Flat(predicted - other.at);
  CEntity* bike = q->IsInVehicle() && q->vehicle->IsBike() ? q->vehicle : nullptr;
  other.speed = EntitySpeed(bike ? bike : q);
  other.radius = q->GetRadius();
  const CVector saveStart = s.segmentStart, saveSegment = s.segment;
  float contact = 0.0f, horizon = 0.0f, a = 0.0f;
  if (PredictCollision(other, bike != nullptr, contact, horizon, a)) {
    AddCollisionCost(other, contact);
    if (bike) {
      st.flags |= PedSteering::kFlagVehicle;
      steering::AddCircle(other.at, other.radius);
    } else {
      st.flags |= PedSteering::kFlagPed;
      // A walking ped is placed where it will be at contact, but at most 0.1 of time ahead: at
      // speed 2 the circle shifts by no more than 0.2. A bike's circle stays at its present place.
      const CVector ahead =
          other.at + FlatUnit(other.motion) * (std::min(contact, 0.1f) * other.speed);
      steering::AddCircle(ahead, other.radius);
    }
  }
  s.segmentStart = saveStart;
  s.segment = saveSegment;
  // PedPass appends the ped just before calling here, so if it was stored it is the last entry.
  // Removing it leaves the close list to peds behind the way to the target, which
  // WidenForClosePeds handles.
  if (s.closeCount > 0 && s.closePeds[s.closeCount - 1] == q) --s.closeCount;
}

void AvoidVehicle(PedSteering& st, CEntity* v) {
  SteeringPass& s = g_pass;
  Motion other;
  other.at = v->GetPosition();
  other.speed = EntitySpeed(v);
  other.radius = v->GetRadius();
  other.motion = Flat(EntityVelocity(v));
  const CVector saveStart = s.segmentStart, saveSegment = s.segment;
  float contact = 0.0f, horizon = 0.0f, a = 0.0f;
  if (PredictCollision(other, true, contact, horizon, a)) {
    AddCollisionCost(other, contact);
    // Unlike a ped's, a vehicle's circle moves the full way to the contact: speed 8 and contact
    // 0.5 put it 4 ahead.
    const CVector moved = other.at + FlatUnit(other.motion) * (other.speed * contact);
    steering::AddCircle(moved, other.radius);
    st.flags |= PedSteering::kFlagVehicle;
  }
  s.segmentStart = saveStart;
  s.segment = saveSegment;
}

// False when a ped driving a car is near: avoidance is off for the frame.
bool PedPass(PedSteering& st) {
  SteeringPass& s = g_pass;
  CPed* self = st.ped;
  for (int32_t i = 0; i < self->nearbyCount && i < kNearbyPedMax; ++i) {
    CEntity* e = self->nearbyPeds[i].Get();
    if (!e || e == st.ignored || e == self->AsEntity()) continue;
    auto* q = static_cast<CPed*>(e);
    const CVector o = q->GetPosition();
    const float d = FlatDistance(o, s.position);
    if (d >= kNearby || std::fabs(o.z - s.position.z) >= kNearbyHeight) continue;
    if (q->IsInVehicle() && !q->vehicle->IsBike()) return false;
    if (d < kCloseDistance && !q->IsInVehicle()) {
      if (s.closeCount < 4) s.closePeds[s.closeCount++] = q;
      // Tracked even when the close list is full, since ChooseSide decides from this distance
      // whether a stopped ped must stand still.
      if (d < s.nearestClose) {
        s.nearestClose = d;
        st.nearestClosePed.Set(q->AsEntity());
      }
    }
    if (FlatDot(o - s.position, s.toTarget) >= 0.0f) AvoidPed(st, q);
  }
  return true;
}

void VehiclePass(PedSteering& st) {
  SteeringPass& s = g_pass;
  CPool* pool = CPools::GetVehiclePool();
  for (int32_t i = 0; pool && i < pool->GetCapacity(); ++i) {
    auto* v = static_cast<CEntity*>(pool->GetAt(i));
    if (!v || v == st.ignored) continue;
    const CVector o = v->GetPosition();
    const float dx = o.x - s.position.x, dy = o.y - s.position.y;
    if (dx * dx + dy * dy >= kNearby * kNearby) continue;
    if (std::fabs(o.z - s.position.z) >= kNearbyHeight) continue;
    AvoidVehicle(st, v);
  }
}

// The cone's two edges are the paths the ped might take. A close ped whose body would touch either
// one is added to the cone, pushing that edge further out. The edges are computed once, so circles
// added in the loop do not change what later peds are tested against.
void WidenForClosePeds() {
  SteeringPass& s = g_pass;
  const CVector left = s.position + HeadingToForward(s.heading + s.maxAngle) * s.maxDistance;
  const CVector right = s.position + HeadingToForward(s.heading + s.minAngle) * s.minDistance;
  auto nearSegment = [&](const CVector& end, const CVector& c) {
    const CVector d = Flat(end - s.position);
    const float len2 = FlatDot(d, d);
    const CVector rel = Flat(c - s.position);
    const float t = len2 > 0.0f ? std::clamp(FlatDot(rel, d) / len2, 0.0f, 1.0f) : 0.0f;
    return FlatLength(rel - d * t);
  };
  for (int32_t i = 0; i < s.closeCount; ++i) {
    CPed* q = s.closePeds[i];
    const CVector c = q->GetPosition();
    const float reach = s.radius + q->GetRadius();
    if (nearSegment(left, c) < reach || nearSegment(right, c) < reach)
      steering::AddCircle(c, q->GetRadius());
  }
}

bool ClearanceAlong(const WalkableLocation* location, const CVector& direction, float distance) {
  // Without a mesh location there is nothing to check against and the way counts as open, whereas
  // a location that is no longer valid counts as closed.
  if (!location) return true;
  if (!IsLocationValid(*location)) return false;
  // Looks 0.3 beyond the distance of the corner or tangent point, so that there is room to walk on
  // past it.
  const CVector to = g_pass.position + direction * (distance + 0.3f);
  return WalkTowardPoint(*location, to, 0, nullptr, 0, true, nullptr);
}

bool Locked(uint32_t until, uint32_t now) { return now < until; }

void ChooseSide(PedSteering& st, const WalkableLocation* location, bool option, CVector& out) {
  SteeringPass& s = g_pass;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  bool stop = false;
  const bool bothLocked = Locked(st.leftLockedUntil, now) && Locked(st.rightLockedUntil, now);
  // The cone grows outward from 0, so an edge still at 0 means the wanted heading is not enclosed.
  // A cone from 0.1 to 0.5, for instance, leaves the minimum at 0, and the ped keeps its
  // direction.
  if (s.maxAngle == 0.0f || s.minAngle == 0.0f) {
    if (!bothLocked) {
      st.flags &= ~PedSteering::kFlagStop;
      st.resetSmoothing = 1;
    }
  } else {
    s.leftCost += std::fabs(s.maxAngle);
    s.rightCost += std::fabs(s.minAngle);
    const float v = AngleDifference(s.heading, FacingHeading(st.ped));
    // Adds the turn from the present facing to the detour itself. With edges at 0.6 and -0.3 and
    // the ped facing 0.2 left of the wanted heading, left gains 0.6 + 1.5 * 0.4 = 1.2 and right
    // gains 0.3 + 1.5 * 0.5 = 1.05.
    s.leftCost += 1.5f * std::fabs(WrapAngle(s.maxAngle - v));
    s.rightCost += 1.5f * std::fabs(WrapAngle(s.minAngle - v));
    if (bothLocked) {
      st.flags |= PedSteering::kFlagStop;
    } else {
      st.flags &= ~PedSteering::kFlagStop;
      // How far the costs must differ to reconsider the side before the hold time is over. At
      // speed 2 a difference above 1 is enough; a standing ped needs more than 200, which keeps it
      // from flickering between sides.
      const float hysteresis = s.speed == 0.0f ? 200.0f : 2.0f / s.speed;
      const bool right = (st.flags & PedSteering::kFlagRight) != 0;
      const bool leftOpen = !Locked(st.leftLockedUntil, now);
      const bool rightOpen = !Locked(st.rightLockedUntil, now);
      if (((right && leftOpen) || (!right && rightOpen)) &&
          (now - st.sideSwitchTime > kSideHoldMs ||
           std::fabs(s.rightCost - s.leftCost) > hysteresis)) {
        if (s.leftCost > s.rightCost && rightOpen) {
          st.flags |= PedSteering::kFlagRight;
        } else if (leftOpen) {
          st.flags &= ~PedSteering::kFlagRight;
        } else {
          stop = true;
        }
        // The hold restarts even if the same side was chosen again.
        st.sideSwitchTime = now;
        ++st.sideChoices;
        ++g_sideChoicesMade;
      }
      // After a stretch without avoidance the old smoothed heading is stale, so smoothing starts
      // afresh from where the ped faces.
      if (st.resetSmoothing) {
        st.turnRate = 0.0f;
        st.smoothedHeading = FacingHeading(st.ped);
        st.resetSmoothing = 0;
      }
      if (stop) {
        st.flags |= PedSteering::kFlagStop;
      } else {
        // The chosen side first; a side blocked on the mesh is refused for a while.
        for (int32_t attempt = 0; attempt < 2; ++attempt) {
          const bool tryRight = (st.flags & PedSteering::kFlagRight) != 0;
          const float edge = s.heading + (tryRight ? s.minAngle : s.maxAngle);
          const float reach = tryRight ? s.minDistance : s.maxDistance;
          uint32_t& lock = tryRight ? st.rightLockedUntil : st.leftLockedUntil;
          const CVector d = HeadingToForward(edge);
          if (!Locked(lock, now) && ClearanceAlong(location, d, reach)) {
            // Only avoidance involving peds turns gradually, and only when the caller asked for
            // it; otherwise the direction jumps straight to the cone's edge.
            if (option && (st.flags & PedSteering::kFlagPed)) {
              ApproachWithAcceleration(st.smoothedHeading, st.turnRate, edge, 50.0f, 0.01f,
                                       CFrameTimer::m_timeStep);
              out = HeadingToForward(st.smoothedHeading);
            } else {
              out = d;
            }
            break;
          }
          // A side already locked keeps its expiry, so repeated tries do not prolong it. A new
          // lock lasts 2000 plus a random part scaled to 1999, so sides refused in the same frame
          // tend to reopen at different times.
          if (!Locked(lock, now))
            lock = now + 2000u + static_cast<uint32_t>(plat::CRand() * 1999 / plat::kCRandMax);
          // Flips to the other side for the second attempt. If that fails too, both locks are set
          // and the stop flag ends the loop, so it finishes with either a direction or a stop.
          st.flags ^= PedSteering::kFlagRight;
          if (Locked(st.leftLockedUntil, now) && Locked(st.rightLockedUntil, now)) {
            st.flags |= PedSteering::kFlagStop;
            break;
          }
        }
      }
    }
  }
  if (st.flags & PedSteering::kFlagStop) {
    // With both sides refused, the ped stands only when another is within 1.5; otherwise it heads
    // straight for the target, not along the direction it was given.
    if (s.nearestClose < kStandDistance) {
      st.speed = 0.0f;
      st.blocked = 1;
    } else {
      out = FlatUnit(s.toTarget);
    }
  } else {
    st.blocked = 0;
  }
}

}  // namespace

SteeringPass& CurrentSteeringPass() { return g_pass; }
uint32_t SteeringSideChoicesMade() { return g_sideChoicesMade; }
void ResetSteeringSideChoices() { g_sideChoicesMade = 0; }

namespace steering {

// Heading 0 is +y and grows counter-clockwise: (-1,0) gives a quarter turn. Positive relative
// angles are therefore to the left, which is why maxAngle is the left edge and minAngle the right.
float HeadingOf(const CVector& v) { return std::atan2(-v.x, v.y); }

// Angles are kept relative to the wanted heading, and the distance is stored with the edge because
// ChooseSide uses it as the length of its mesh check.
void AddConeAngle(float heading, float distance) {
  SteeringPass& s = g_pass;
  const float r = AngleDifference(s.heading, heading);
  if (r < s.minAngle) {
    s.minAngle = r;
    s.minDistance = distance;
  }
  if (r > s.maxAngle) {
    s.maxAngle = r;
    s.maxDistance = distance;
  }
}

void AddCircle(const CVector& centre, float otherRadius) {
  const SteeringPass& s = g_pass;
  const float d = FlatDistance(s.position, centre);
  const float r = s.radius + otherRadius;
  // The half angle between the tangents to a circle of both radii together. With combined radius 1
  // at distance 2 it is 30 degrees and the tangent length is 1.73. When the circles overlap, a
  // quarter turn to each side is blocked.
  const float half = r > d ? kHalfPi : std::asin(r / d);
  const float g = HeadingOf(centre - s.position);
  AddConeAngle(g - half, std::cos(half) * d);
  AddConeAngle(g + half, std::cos(half) * d);
}

void AddPolygon(const float* xs, const float* ys, int32_t count) {
  const SteeringPass& s = g_pass;
  float most = 0.0f, least = 0.0f, mostDistance = 0.0f, leastDistance = 0.0f;
  bool anyMost = false, anyLeast = false;
  for (int32_t i = 0; i < count; ++i) {
    const CVector k(xs[i], ys[i], 0.0f);
    const float d = FlatDistance(s.position, k);
    const float half = s.radius > d ? kHalfPi : std::asin(s.radius / d);
    const float hk = HeadingOf(k - s.position);
    const float left = AngleDifference(s.heading, hk + half);
    const float right = AngleDifference(s.heading, hk - half);
    // Only a left bound above 0 and a right bound below 0 are kept. An outline wholly to the left
    // thus leaves the right edge alone and does not by itself enclose the wanted heading.
    if (left > 0.0f && (!anyMost || left > most)) {
      most = left;
      mostDistance = d;
      anyMost = true;
    }
    if (right < 0.0f && (!anyLeast || right < least)) {
      least = right;
      leastDistance = d;
      anyLeast = true;
    }
  }
  if (anyMost) AddConeAngle(s.heading + most, mostDistance);
  if (anyLeast) AddConeAngle(s.heading + least, leastDistance);
}

void AddSideCost(const CVector& other, float extra) {
  SteeringPass& s = g_pass;
  // Measured against the way to the target, so the pass's segment must not be a relative one here.
  // An obstacle 1.5 to the right with radius 1 adds 2.5 to the right cost.
  const float side = FlatDot(other - s.position, FlatUnit(RightNormal(s.segment)));
  (side > 0.0f ? s.rightCost : s.leftCost) += std::fabs(side) + extra;
}

float CollisionCost(float time, float side, float otherSpeed) {
  // The floors keep the result finite and nonzero: the time term never exceeds 4, even at
  // immediate contact. Time 0.5, side 0.5 and speed 2 give 1 + 1 + 0.8 = 2.8.
  return 0.5f * std::max(otherSpeed, 0.05f) + 2.0f * std::fabs(side) + 0.4f / std::max(time, 0.1f);
}

float PathContactTime(const CVector& centre, float radius) {
  const SteeringPass& s = g_pass;
  const float length = FlatLength(s.segment);
  if (length <= 0.0f) return -1.0f;
  const float d = DistanceToSegment(centre);
  if (d > radius) return -1.0f;
  const CVector rel = Flat(centre - s.segmentStart);
  const float t = FlatDot(rel, s.segment) / (length * length);
  float result;
  if (t < 1.0f) {
    // Steps back from the foot of the perpendicular by half the chord. On a segment of length 4, a
    // centre 3 along and 0.6 off with radius 1 gives 0.75 - 0.8 / 4 = 0.55. A centre behind the
    // start comes out negative and becomes 0, already touching.
    result = t - std::sqrt(std::fabs(radius * radius - d * d)) / length;
  } else {
    const CVector u = s.segment * (1.0f / length);
    // Past the end, d is the distance to the end point, not to the line, so the perpendicular
    // offset has to be computed separately.
    const float perp = rel.x * u.y - u.x * rel.y;
    const float along = FlatDot(rel, u);
    result = (along - std::sqrt(std::fabs(radius * radius - perp * perp))) / length;
  }
  return std::max(result, 0.0f);
}

float EdgeContactTime(const CVector& e0, const CVector& e1) {
  const SteeringPass& s = g_pass;
  const CVector d = Flat(s.segment);
  const float length = FlatLength(d);
  const CVector e = Flat(e1 - e0);
  const float edgeLength = FlatLength(e);
  if (length <= 0.0f || edgeLength <= 0.0f) return -1.0f;
  const float cross = d.x * e.y - d.y * e.x;
  if (cross == 0.0f) return -1.0f;
  const CVector q = Flat(e0 - s.segmentStart);
  const float t = (q.x * e.y - q.y * e.x) / cross;
  if (t < 0.0f) return -1.0f;
  const float sine = std::fabs(cross) / (length * edgeLength);
  // Pulls the crossing point back until the ped's circle just touches the edge's line. Over a path
  // of 10 with the edge 5 ahead and radius 0.5, a square hit gives 0.45; at 30 degrees the retreat
  // doubles to 1 and gives 0.4.
  float h = (t * length - s.radius / sine) / length;
  if (h > 1.0f) return -1.0f;
  const CVector centre(s.segmentStart.x + d.x * h, s.segmentStart.y + d.y * h, 0.0f);
  const float u = FlatDot(centre - Flat(e0), e) / (edgeLength * edgeLength);
  if (u > -0.001f && u < 1.001f) return std::max(h, 0.0f);
  // The circle touches the line outside the edge itself, so the nearer corner is tested as a point
  // instead.
  const CVector v = u < 0.0f ? Flat(e0) : Flat(e1);
  const float beyond = (u < 0.0f ? -u : u - 1.0f) * edgeLength;
  if (beyond > s.radius) return -1.0f;
  const CVector unit = d * (1.0f / length);
  const CVector rel = v - Flat(s.segmentStart);
  const float off = std::fabs(rel.x * unit.y - rel.y * unit.x);
  if (off > s.radius) return -1.0f;
  h = (FlatDot(rel, unit) - std::sqrt(s.radius * s.radius - off * off)) / length;
  if (h > 1.0f) return -1.0f;
  return std::max(h, 0.0f);
}

}  // namespace steering

void PedSteering::ScanNearbyObstacles() {
  // Copies the live obstacles into a local list so that both overloads share one selection.
  DynamicObstacle* live[kObstaclePoolSize];
  int32_t n = 0;
  for (int32_t i = 0; i < ObstacleCount() && n < kObstaclePoolSize; ++i) live[n++] = GetObstacle(i);
  ScanNearbyObstacles(live, n);
}

void PedSteering::ScanNearbyObstacles(DynamicObstacle* const* candidates, int32_t count) {
  obstacleCount = 0;
  float kept[kMaxObstacles] = {};
  const CVector p = ped->GetPosition();
  for (int32_t i = 0; i < count; ++i) {
    DynamicObstacle* o = candidates[i];
    if (!o || !o->entity) continue;
    const CVector e = o->entity->GetPosition();
    const float dx = e.x - p.x, dy = e.y - p.y, dz = e.z - p.z;
    // Height counts double, so the reach is 20 on the level but only about 14 straight up or down.
    const float d2 = dx * dx + dy * dy + 2.0f * dz * dz;
    if (d2 >= 400.0f) continue;
    if (obstacleCount < kMaxObstacles) {
      kept[obstacleCount] = d2;
      nearbyObstacles[obstacleCount++] = o;
      continue;
    }
    // The list is full, so a nearer candidate replaces the farthest kept. The result is the
    // nearest kMaxObstacles, in no particular order.
    int32_t farthest = 0;
    for (int32_t k = 1; k < kMaxObstacles; ++k)
      if (kept[k] > kept[farthest]) farthest = k;
    if (d2 < kept[farthest]) {
      kept[farthest] = d2;
      nearbyObstacles[farthest] = o;
    }
  }
}

void PedSteering::ScanNearbyDoors() {
  doorCount = 0;
  const CVector p = ped->GetPosition();
  CEntity* found[64];
  int32_t n = 0;
  CWorld::FindEntitiesInRange(p, 20.0f, false, &n, 64, found,
                              kWorldListBuildings | kWorldListObjects | kWorldListDummies);
  float kept[kMaxDoors] = {};
  for (int32_t i = 0; i < n; ++i) {
    CEntity* e = found[i];
    if (!e || !e->IsPropAnim() || !static_cast<CPropAnim*>(e)->IsDoorModel()) continue;
    const CVector d = e->GetPosition() - p;
    const float d2 = d.x * d.x + d.y * d.y + 2.0f * d.z * d.z;
    if (d2 >= 400.0f) continue;
    if (doorCount < kMaxDoors) {
      kept[doorCount] = d2;
      nearbyDoors[doorCount++].Set(e);
      continue;
    }
    int32_t farthest = 0;
    for (int32_t k = 1; k < kMaxDoors; ++k)
      if (kept[k] > kept[farthest]) farthest = k;
    if (d2 < kept[farthest]) {
      kept[farthest] = d2;
      nearbyDoors[farthest].Set(e);
    }
  }
  // Clears the slots past the count so that no reference from an earlier scan stays behind.
  for (int32_t k = doorCount; k < kMaxDoors; ++k) nearbyDoors[k].Set(nullptr);
}

void PedSteering::Steer(const CVector& target, CVector& direction, const WalkableLocation* location,
                        float speedIn, bool option) {
  const bool wasAvoiding = (flags & kAvoidingMask) != 0;
  // Only the chosen side and the stop carry over, giving ChooseSide its memory between calls; the
  // obstacle kinds are collected anew.
  flags = static_cast<uint8_t>((flags & (kFlagRight | kFlagStop)) |
                               (wasAvoiding ? kFlagWasAvoiding : 0));
  // Set before the passes because ChooseSide may lower it to 0; the caller's speed stands
  // otherwise.
  speed = speedIn;
  if (!ped) return;

  SteeringPass& s = g_pass;
  s = SteeringPass{};
  s.position = ped->GetPosition();
  s.wanted = direction;
  s.heading = steering::HeadingOf(direction);
  s.target = target;
  s.toTarget = Flat(target - s.position);
  CEntity* bike = ped->IsInVehicle() && ped->vehicle->IsBike() ? ped->vehicle : nullptr;
  if (bike) {
    // The floor gives a standing bike a finite time to its target, whereas a standing ped gets
    // FLT_MAX and is treated as not moving in PredictCollision.
    s.speed = std::max(0.5f, EntitySpeed(bike));
    s.radius = bike->GetRadius();
  } else {
    s.speed = EntitySpeed(ped);
    s.radius = ped->GetRadius();
  }
  s.timeToTarget = s.speed > 0.0f ? FlatLength(s.toTarget) / s.speed : FLT_MAX;
  s.nearestClose = FLT_MAX;
  s.segmentStart = s.position;
  s.segment = s.toTarget;
  nearestClosePed.Set(nullptr);

  ObstaclePass(*this);
  DoorPass(*this);
  if (!PedPass(*this)) return;  // a car close by: the wanted direction stands
  VehiclePass(*this);
  // Close peds can widen a cone that already encloses the wanted heading, but they do not start
  // one.
  if (s.maxAngle != 0.0f && s.minAngle != 0.0f) WidenForClosePeds();
  CVector out = direction;
  ChooseSide(*this, location, option, out);
  direction = out;
}

// Each obstacle is tested against the point as earlier ones left it. The return value tells
// whether it moved at all; its height is never changed.
bool PedSteering::PushPointOutOfObstacles(CVector& point, float radius) const {
  bool moved = false;
  for (int32_t i = 0; i < obstacleCount; ++i) {
    const DynamicObstacle* o = nearbyObstacles[i];
    if (!o || !o->entity || o->entity == ignored) continue;
    if (!(point.z > o->zLow && point.z < o->zHigh)) continue;
    if (FlatDistance(o->entity->GetPosition(), point) >= o->radius + radius) continue;
    const bool inside = PointInObstacle(*o, point, point.z, point.z);
    // The nearest edge and the distance to it.
    float best = FLT_MAX;
    CVector normal;
    const int32_t n = static_cast<int32_t>(o->cornerCount);
    for (int32_t k = 0; k < n; ++k) {
      const CVector a(o->cornerX[k], o->cornerY[k], 0.0f);
      const CVector b(o->cornerX[(k + 1) % n], o->cornerY[(k + 1) % n], 0.0f);
      const CVector e = b - a;
      const float len2 = FlatDot(e, e);
      const float t =
          len2 > 0.0f ? std::clamp(FlatDot(Flat(point) - a, e) / len2, 0.0f, 1.0f) : 0.0f;
      const float d = FlatLength(Flat(point) - (a + e * t));
      if (d < best) {
        best = d;
        normal = FlatUnit(RightNormal(e));
      }
    }
    if (best == FLT_MAX || (!inside && best >= radius)) continue;
    // Both cases end 0.05 outside the radius. With radius 0.3 and the edge 0.2 away, a point
    // inside moves 0.55 and a point outside, facing the edge, moves 0.15; either ends 0.35 from
    // it.
    const float push = (inside ? radius + best : radius - best) + 0.05f;
    point.x += normal.x * push;
    point.y += normal.y * push;
    moved = true;
  }
  return moved;
}
