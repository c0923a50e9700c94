/*
 * Turns movement requests into two sets of values on the ped: its navigator order, which holds
 * destination, speed and options, and its action requests, which hold the direction and speed
 * wanted now. MoveTo and MoveAwayFrom fill in the order and end in Steer, which follows a planned
 * route or heads straight for the goal. MoveToPed and MoveToEntity only work out a destination and
 * pass it on to MoveTo. Before MoveTo writes an order, MoveOutOfWay may take over the movement,
 * and a point the AI service excludes stops the ped and fails the order.
 */
#include "peds/ped_mover.h"

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_stats.h"
#include "services/ai_service.h"

#include <algorithm>
#include <cmath>

namespace {
CVector FlatUnit(const CVector& v) {
  CVector out{v.x, v.y, 0.0f};
  out.Normalise();
  return out;
}

float FlatDistance(const CVector& a, const CVector& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

void SetIntention(CPed* ped, const CVector& direction, const CVector& face, float speed) {
  PedActionRequests& r = *ped->Requests();
  r.IntentionDirection[0] = direction.x;
  r.IntentionDirection[1] = direction.y;
  r.IntentionDirection[2] = direction.z;
  r.FaceDirection[0] = face.x;
  r.FaceDirection[1] = face.y;
  r.FaceDirection[2] = face.z;
  r.IntentionSpeed = speed;
}

// The order's option bytes from its flag word.
void TakeOptions(PedNavigatorOrder& n, uint32_t flags) {
  n.ignoreTether = (flags & kMoveIgnoreTether) ? 1 : 0;
  n.trackTargetEntity = (flags & kMoveFixedPoint) ? 0 : 1;
  n.steerOption = (flags & kMoveSteerOption) ? 1 : 0;
}
}  // namespace

// The result can turn false only through SteerAlongRoute, which gets it by reference. In a vehicle
// that call is skipped, so steering straight reports success.
bool PedMover::Steer() {
  bool ok = true;
  // A rider keeps to the road, not to the walkable meshes a route is planned over (from the
  // saddle it stands on none of them): it steers straight at the destination.
  if (m_ped->IsInVehicle() || !svc::AI().SteerAlongRoute(m_ped, ok)) {
    // No navigator: straight at the destination (or away from the flee point).
    PedNavigatorOrder& n = m_ped->navigator;
    // A tracked target refreshes the destination at each call. When fleeing, the destination is
    // the point to get away from and must stay put.
    if (n.trackTargetEntity && !n.fleeing)
      if (CEntity* t = n.targetEntity.Get()) n.destination = t->GetPosition();
    const CVector& at = m_ped->GetPosition();
    CVector d = n.fleeing ? at - n.destination : n.destination - at;
    const float distance = FlatDistance(at, n.destination);
    const bool arrived = n.fleeing ? distance >= n.fleeFarDistance : distance < n.arrivalRadius;
    d = FlatUnit(d);
    // On arrival only the speed drops to zero; the direction is still written, so the ped goes on
    // facing the goal, or away from the point it fled.
    SetIntention(m_ped, d, d, arrived ? 0.0f : n.desiredSpeed);
  }
  if (!ok) Stop();
  return ok;
}

bool PedMover::MoveTo(const CVector& point, uint32_t flags, float speed, float arrivalRadius,
                      CEntity* target, int32_t areaCode) {
  // Stepping aside counts as success, but the new order isn't recorded: the navigator keeps its
  // earlier one, and the caller has to ask again.
  if (!(flags & kMoveNoStepAsideMask) && MoveOutOfWay(flags)) return true;
  if (svc::AI().IsExcludedFrom(m_ped, point)) {
    Stop();
    return false;
  }
  PedNavigatorOrder& n = m_ped->navigator;
  n.arrivalRadius = arrivalRadius;
  n.routeKeepOption = (flags & kMoveNoRouteKeep) ? 0 : 1;
  TakeOptions(n, flags);
  n.routeAreaCode = static_cast<uint8_t>(areaCode);
  if (n.targetEntity.Get() != target) n.targetEntity.Set(target);
  n.fleeing = false;
  n.destination = point;
  n.desiredSpeed = speed;
  // Bit 2 is set for each order, bit 1 on request and bit 4 for a nonzero area. An order with the
  // route option and area 3 therefore gives 7.
  n.routeOptionFlags =
      static_cast<uint8_t>(2 | ((flags & kMoveRouteOption) ? 1 : 0) | (areaCode != 0 ? 4 : 0));
  return Steer();
}

bool PedMover::MoveAwayFrom(const CVector& point, const CVector&, uint32_t flags, float speed,
                            float arrivalRadius, float fleeNearDistance, float fleeFarDistance) {
  if (svc::AI().IsExcludedFrom(m_ped, point)) {
    Stop();
    return false;
  }
  PedNavigatorOrder& n = m_ped->navigator;
  n.fleeing = true;
  n.destination = point;
  n.fleeNearDistance = fleeNearDistance;
  n.fleeFarDistance = fleeFarDistance;
  n.desiredSpeed = speed;
  n.routeAreaCode = 0;
  n.arrivalRadius = arrivalRadius;
  // Clears the target an earlier MoveTo may have left, so the order no longer refers to that
  // entity.
  n.targetEntity.Set(nullptr);
  n.routeKeepOption = 0;
  TakeOptions(n, flags);
  n.routeOptionFlags = static_cast<uint8_t>(2 | ((flags & kMoveRouteOption) ? 1 : 0));
  return Steer();
}

bool PedMover::MoveToPed(CPed* target, uint32_t flags, float speed, float arrivalRadius) {
  if (!target) return false;
  const PedActionRequests& theirs = *target->Requests();
  const float f = theirs.IntentionSpeed;
  // The gap still to close beyond the arrival radius; it is negative once the ped is inside it.
  const float d = FlatDistance(m_ped->GetPosition(), target->GetPosition()) - arrivalRadius;
  if (f >= 0.01f) {
    const CVector heading =
        FlatUnit(CVector(theirs.IntentionDirection[0], theirs.IntentionDirection[1], 0.0f));
    const CVector toTarget = FlatUnit(target->GetPosition() - m_ped->GetPosition());
    const float o = heading.Dot(toTarget);
    if (o > 0.0f) {
      flags |= kMovePredicted;
      // Matches the pace of a target that is moving away, plus a share of the gap. With f = 1, d =
      // 2, o = 1 and a requested speed of 1, s is 1.4 and the cap u is 1.25, so the ped moves at
      // 1.25. The floor of 0.01 keeps a negative gap from giving a backward speed.
      const float s = o * (f + 0.2f * d);
      const float u = std::max(speed, f + 0.25f);
      speed = s < 0.01f ? 0.01f : (s > u ? u : s);
      arrivalRadius = 0.7f;
    }
  }
  return MoveTo(target->GetPosition(), flags, speed, arrivalRadius, target, 0);
}

bool PedMover::MoveToEntity(CEntity* entity, uint32_t flags, float speed, float arrivalRadius) {
  if (!entity) return false;
  if (entity->IsPed()) return MoveToPed(static_cast<CPed*>(entity), flags, speed, arrivalRadius);
  return MoveTo(entity->GetPosition(), flags, speed, arrivalRadius, entity, 0);
}

void PedMover::Stop() { m_ped->Requests()->IntentionSpeed = 0.0f; }

bool PedMover::IsWithinRadius(const CVector& point, float radius) const {
  return FlatDistance(m_ped->GetPosition(), point) < radius;
}

CVector PedMover::OffsetTo(const CVector& point) const { return point - m_ped->GetPosition(); }

CVector PedMover::HeadingToForward(float heading) {
  return CVector(-std::sin(heading), std::cos(heading), 0.0f);
}

bool PedMover::IsRoutePartial() const { return svc::AI().IsRoutePartial(m_ped); }

bool PedMover::MoveOutOfWay(uint32_t flags) {
  // Cleared before any early return, so the flag reflects this call alone; only the smooth branch
  // below sets it again.
  m_ped->SetPedFlag(kPedFlagIsMovingOutOfWay, 0);
  if (m_ped->moveOutOfWayDisableCount > 0) return false;
  if (svc::AI().ReadyToBeKissed(m_ped)) return false;
  const CVector& at = m_ped->GetPosition();
  for (int32_t i = 0; i < m_ped->nearbyCount; ++i) {
    CPed* o = static_cast<CPed*>(m_ped->nearbyPeds[i].Get());
    if (!o) continue;
    const CVector between = at - o->GetPosition();
    const float d2 = between.MagnitudeSqr();
    // Together the tests leave peds within 1 unit on the flat and 3 units in all, so someone on
    // another floor doesn't count.
    if (d2 > 100.0f || FlatDistance(at, o->GetPosition()) > 1.0f || d2 > 9.0f) continue;
    const PedActionRequests& theirs = *o->Requests();
    float v = theirs.IntentionSpeed;
    if (v < 0.01f) continue;
    v = std::min(v, 0.44f);
    if (!ShouldGiveWay(o)) continue;
    const CVector away = FlatUnit(between);
    CVector p = at + 0.25f * away;
    svc::AI().ClampToTether(m_ped, &p, -0.3f);
    // Without a tether the step is 0.25 long. If the tether pulls the point back to almost nothing
    // there is no room this way, and the next neighbour is tried.
    const float k = FlatDistance(at, p);
    if (k < 0.01f) continue;
    const CVector dir = FlatUnit(p - at);
    const CVector theirHeading(theirs.IntentionDirection[0], theirs.IntentionDirection[1],
                               theirs.IntentionDirection[2]);
    PedActionRequests& mine = *m_ped->Requests();
    // Holds when the other ped is heading towards this one, within about 45 degrees for a unit
    // direction. The ped then moves aside at once but turns only a little each frame: at a time
    // step of 1, the facing is 93 percent its own forward and 7 percent the way it steps.
    if ((flags & kMoveSmoothStepAside) && away.Dot(theirHeading) > 0.707f) {
      const float t = CFrameTimer::m_timeStep * 0.07f;
      CVector forward;
      m_ped->GetForward(forward);
      SetIntention(m_ped, dir, forward * (1.0f - t) + away * t,
                   std::max({mine.IntentionSpeed, v, k}));
      m_ped->SetPedFlag(kPedFlagIsMovingOutOfWay, 1);
    } else {
      SetIntention(m_ped, dir, dir,
                   (flags & kMoveSmoothStepAside) ? std::max({mine.IntentionSpeed, v, k}) : k);
    }
    return true;
  }
  return false;
}

bool PedMover::ShouldGiveWay(CPed* other) const {
  if (!other) return false;
  if (svc::AI().KeepsWayFrom(m_ped, other)) return false;
  // A negative answer means the leader rule doesn't decide, and the ranks below do.
  if (const int32_t leader = svc::AI().LeaderGivesWay(m_ped, other); leader >= 0)
    return leader != 0;
  const int32_t mine = GetRightOfWayRank(m_ped), theirs = GetRightOfWayRank(other);
  if (mine != theirs) return mine < theirs;
  // Between equal ranks the lower salt yields, so two peds with different salts don't both step
  // aside or both stand firm at this step.
  return m_ped->salt < other->salt;
}

// The higher rank keeps its way. The order of the tests matters: an AI precedence of 120 outranks
// even the player, while a player with a precedence of 15 still gets 20.
int32_t PedMover::GetRightOfWayRank(CPed* ped) {
  const int32_t ai = svc::AI().MovePrecedence(ped);
  if (ai == 120) return 120;
  const int32_t type = ped->facts.Faction;
  if (type == kPedTypePlayer1) return 20;
  if (ai == 15) return 15;
  if (type == kPedTypePrefect || type == kPedTypeCop || type == kPedTypeTeacher) return 10;
  if (svc::AI().IsHuge(ped)) return 5;
  return 0;
}
