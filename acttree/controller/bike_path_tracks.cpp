/*
 * Rides a bike along a scripted path while keeping an eye on a pursuer. Each Update first records
 * the next point in the ped's order, then tests for arrival and advances, and last calls
 * IssueMove, which picks a steering point and a speed from the pursuer's place and velocity and
 * the ped's statistics and hands both to MoveTo. The walk along the points is kept by the base
 * track, and OnPathEnd takes the matching objective off the ped.
 */
#include "acttree/controller/bike_path_tracks.h"

#include <algorithm>

#include "acttree/nodes/action_context.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"
#include "world/entities/physical.h"
#include "world/entities/world.h"

namespace {
constexpr int32_t kFleeOnPathKind = 13;
constexpr uint32_t kLineOption = 1;
constexpr uint32_t kRideFlags = 0xC010;
constexpr uint32_t kCutInFlags = 0xC000;
constexpr float kArrival = 0.3f;

CVector Unit(CVector v) {
  if (v.MagnitudeSqr() > 0.0f) v.Normalise();
  return v;
}

float FlatLength(const CVector& v) { return CVector(v.x, v.y, 0.0f).Magnitude(); }

bool Clear(const CVector& from, const CVector& to) {
  return CWorld::IsLineOfSightClear(from, to, kLineOption);
}

// An entity's velocity: a ped's is its vehicle's while it rides one.
CVector VelocityOf(CEntity* e) {
  if (CPed* p = svc::Peds().PedOf(e))
    if (CEntity* v = svc::Peds().RiddenVehicle(p)) e = v;
  // The flag guards the cast, and a null entity is ruled out before it.
  return e && e->GetFlag(kEfPhysical) ? static_cast<CPhysical*>(e)->moveSpeed : CVector();
}

// The value starts at 0, so a statistic the service does not fill in reads as 0.
float Stat(CPed* ped, int32_t n) {
  int32_t v = 0;
  svc::Peds().PedStat(ped, n, v);
  return static_cast<float>(v);
}
}  // namespace

bool FleeOnPathOnBikeTrack::Start(ActionContext* context) { return LoadPlace(context); }

// Another objective may have become current meanwhile, so only one of the flee kind is removed.
void FleeOnPathOnBikeTrack::OnPathEnd() {
  CPed* ped = Ped();
  int32_t kind = -1;
  if (ped && svc::AI().CurrentObjective(ped, &kind, nullptr) && kind == kFleeOnPathKind)
    svc::AI().RemoveCurrentObjective(ped);
}

bool FleeOnPathOnBikeTrack::Update(float) {
  CPed* ped = Ped();
  if (!ped || !HasPath()) return false;
  const float d = DistanceToCurrent();
  // The order keeps the point the rider heads for next.
  int32_t kind = -1;
  FollowPathFacts order;
  if (svc::AI().CurrentObjective(ped, &kind, nullptr) && kind == kFleeOnPathKind &&
      svc::AI().FollowPathOrder(ped, &order) && order.kind == kFleeOnPathKind) {
    // The last point has no successor and names itself: of 5 points, current 2 stores 3 and
    // current 4 stores 4.
    order.point = Current() < PointCount() - 1 ? Current() + 1 : Current();
    svc::AI().StoreFollowPathOrder(ped, order);
  }
  if (ReachTest(d)) {
    // ReachPoint needs the index of the point just reached, so it must run before Advance changes
    // it.
    ReachPoint(Current());
    if (!Advance()) return false;
  }
  return IssueMove();
}

bool FleeOnPathOnBikeTrack::IssueMove() {
  CPed* ped = Ped();
  CEntity* me = ped ? svc::Peds().PedEntity(ped) : nullptr;
  if (!me || !HasPath()) return false;
  const float a = Stat(ped, 27), b = Stat(ped, 28), c = Stat(ped, 29);
  // These statistics are in hundredths: 120 becomes a speed of 1.2. The three above are used
  // unscaled, as distances to compare with D.
  const float sp24 = Stat(ped, 24) / 100.0f, sp25 = Stat(ped, 25) / 100.0f;
  const float sp26 = Stat(ped, 26) / 100.0f, sp35 = Stat(ped, 35) / 100.0f;
  const float sp37 = Stat(ped, 37) / 100.0f;
  const float S = Stat(ped, 14);
  CEntity* pursuer = svc::AI().Focus(ped);
  const CVector P = me->GetPosition();
  CheckCorner();
  // Nobody to escape from: ride on at the rider's own pace.
  if (!pursuer) return svc::Peds().MoveTo(ped, SteerPoint(sp35), kRideFlags, sp35, kArrival);
  const CVector T = pursuer->GetPosition();
  const CVector R = pursuer->GetMatrix().right;
  const CVector V = VelocityOf(pursuer);
  const CVector t = T - P;
  const float D = FlatLength(t);
  const bool behind = DotProduct(me->GetMatrix().forward, t) < 0.0f;
  const CVector myRight = me->GetMatrix().right;

  // A timid rider gives way to a pursuer closing in from the side.
  if (S < 51.0f && D < 3.5f && V.MagnitudeSqr() > 0.01f) {
    CVector Q = SteerPoint(sp35);
    const float side = DotProduct(Unit(t), Unit(Q - P));
    // t points from the rider to the pursuer, so a negative product with V means it is closing in.
    // The 0.8 limits leave out a pursuer within about 37 degrees of straight ahead or straight
    // behind.
    if (DotProduct(V, Q - P) > 0.0f && DotProduct(V, t) < 0.0f && side > -0.8f && side < 0.8f) {
      const float E = (Q - P).Magnitude();
      CVector alt = Q;
      if (DotProduct(myRight, t) > 0.0f && Clear(P, P - 2.0f * myRight)) {
        alt.x -= 0.3f * E * R.x;
        alt.y -= 0.3f * E * R.y;
      } else if (Clear(P, P + 2.0f * myRight)) {
        alt.x += 0.3f * E * R.x;
        alt.y += 0.3f * E * R.y;
      }
      // The sidestep is taken only if it turns the rider less than about 23 degrees (cosine 0.92)
      // and the first 3 units are clear. A shift of 0.3 E square to the course turns about 17
      // degrees, cosine 0.96, and passes.
      if (E > 6.0f && DotProduct(Unit(Q - P), Unit(alt - P)) > 0.92f &&
          Clear(P, P + 3.0f * Unit(alt - P)))
        Q = alt;
      return svc::Peds().MoveTo(ped, Q, kRideFlags, sp35, kArrival);
    }
  }
  // A bold one cuts in ahead of a pursuer riding the same way.
  if (S > 74.0f && t.MagnitudeSqr() < 25.0f) {
    CVector Q = SteerPoint(1.2f);
    if (DotProduct(Unit(V), Unit(Q - P)) > 0.707f && DotProduct(Unit(t), Unit(Q - P)) > -0.1f) {
      // With the pursuer on the right the shift is to its left, so a rider facing the same way
      // cuts in from its own side.
      const float shift = DotProduct(myRight, t) > 0.0f ? -0.75f : 0.75f;
      CVector alt = T + 30.0f * V;
      alt.x += shift * R.x;
      alt.y += shift * R.y;
      if ((Q - P).MagnitudeSqr() > 36.0f && DotProduct(Unit(Q - P), Unit(alt - P)) > 0.92f &&
          Clear(P, P + 3.0f * Unit(alt - P)))
        Q = alt;
      return svc::Peds().MoveTo(ped, Q, kCutInFlags, sp25, 1.2f);
    }
  }
  // Otherwise the pace follows the distance to the pursuer.
  float speed = sp35;
  if (behind) {
    // With a = 5 and c = 15, a distance of 10 gives a speed halfway between sp24 and sp26. The 0.5
    // margin keeps c - a from being a tiny or negative divisor.
    if (D > c) {
      speed = sp26;
    } else if (D > a && c > a + 0.5f) {
      const float x = std::clamp((D - a) / (c - a), 0.0f, 1.0f);
      speed = sp24 - (sp24 - sp26) * x;
    } else {
      // Adding 0.1 keeps the division valid when a is 0.
      const float x = std::clamp(D / (a + 0.1f), 0.0f, 1.0f);
      speed = sp35 - (sp35 - sp24) * x;
    }
  } else if (D > b && b > 0.0f) {
    // With b = 10 the speed starts to move from sp35 at 10, is halfway to sp37 at 15 and reaches
    // it at 20.
    speed = sp35 + std::clamp((D - b) / b, 0.0f, 1.0f) * (sp37 - sp35);
  }
  return svc::Peds().MoveTo(ped, SteerPoint(speed), kRideFlags, speed, kArrival);
}
