/*
 * Tests a player against the segments of a rail and records the outcome in a PlayerRailState. One
 * test sweeps a short probe ahead of the player, the other a short upright line through the
 * player's position; both walk the rail segment by segment and measure with the same closest-point
 * routine. The grab test also derives an attach point, a heading and a matrix, and passes the
 * matrix to an optional callback. The state outlives each call, so a result stays until a later
 * test or ClearRailState changes it.
 */
#include "world/entities/rail_prop.h"

#include <algorithm>
#include <cmath>

#include "app/core/general_maths.h"
#include "world/entities/entity.h"
#include "world/entities/rail.h"

namespace {
float Dist(const CVector& a, const CVector& b) { return (a - b).Magnitude(); }

// Walks each segment (a point and the one after it) of the rail in order.
template <typename F>
void ForEachSegment(RailPointList* rail, F&& f) {
  // GetNextPoint takes no position, so the place in the chain is not kept here: f must not start
  // another walk of the same rail. The step cap ends the loop even if the chain runs in a circle.
  RailPoint* c = rail->GetFirstPoint();
  for (int32_t steps = 0; c && steps < kRailPointPoolSize; ++steps) {
    RailPoint* q = rail->GetNextPoint();
    if (!q) break;
    f(c, q);
    c = q;
  }
}

// Leaves both vectors untouched when the rail has no points.
void LastPoint(RailPointList* rail, CVector& first, CVector& last) {
  int32_t steps = 0;
  bool any = false;
  for (RailPoint* p = rail->GetFirstPoint(); p && steps <= kRailPointPoolSize;
       p = rail->GetNextPoint(), ++steps) {
    if (!any) first = p->AsVector();
    any = true;
    last = p->AsVector();
  }
}
}  // namespace

void ClosestPointsOfSegments(const CVector& a0, const CVector& a1, const CVector& b0,
                             const CVector& b1, CVector& onA, CVector& onB) {
  const CVector d1 = a1 - a0;
  const CVector d2 = b1 - b0;
  const CVector r = a0 - b0;
  const float a = d1.Dot(d1);
  const float e = d2.Dot(d2);
  const float f = d2.Dot(r);
  float s = 0.0f, t = 0.0f;
  constexpr float kTiny = 1e-12f;
  if (a <= kTiny && e <= kTiny) {
    onA = a0;
    onB = b0;
    return;
  }
  // A is a mere point here, so s stays 0 and that point is projected onto B.
  if (a <= kTiny) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = d1.Dot(r);
    if (e <= kTiny) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      // s is solved for the infinite lines and clamped, then t follows from s. When t leaves 0..1
      // it is clamped too, and s is worked out again for that end of B. With A from (0,0,0) to
      // (2,0,0) and B from (3,1,0) to (3,3,0), s comes to 1.5 and is held to 1, t to -0.5 and is
      // held to 0, giving (2,0,0) and (3,1,0).
      const float b = d1.Dot(d2);
      const float denom = a * e - b * b;
      // Near-parallel segments make denom vanish; s then starts at 0 to avoid the division.
      s = denom > kTiny ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  onA = a0 + d1 * s;
  onB = b0 + d2 * t;
}

void UpdateRailApproach(CEntity* prop, RailPointList* rail, const RailPlayer& player,
                        PlayerRailState& state) {
  if (!prop || !rail || player.playingJump) return;
  const CVector probeStart = player.position + player.grabOffset * 0.65f;
  const CVector probeEnd = probeStart + player.forward * 0.3f;
  if (Dist(player.position, prop->GetPosition()) >= rail->GetRadius()) return;
  ForEachSegment(rail, [&](RailPoint* c, RailPoint* q) {
    CVector onProbe, onRail;
    ClosestPointsOfSegments(probeStart, probeEnd, c->AsVector(), q->AsVector(), onProbe, onRail);
    // The walk goes on after a hit, so of several segments in reach the last in chain order is
    // kept.
    if (Dist(onProbe, onRail) < 0.75f) {
      state.approach = true;
      state.grabPosition = onRail;
      state.grabDirection = q->AsVector() - c->AsVector();
      state.railProp = prop;
      state.segmentStart = c;
    }
  });
  CVector first, last;
  LastPoint(rail, first, last);
  // A point too close to either end of the rail withdraws the approach; the margin is wider at the
  // first point.
  if (Dist(state.grabPosition, last) < 0.1f || Dist(state.grabPosition, first) < 0.25f) {
    state.approach = false;
    state.railProp = nullptr;
    state.segmentStart = nullptr;
  }
}

void UpdateRailGrab(CEntity* prop, RailPointList* rail, const RailPlayer& player,
                    PlayerRailState& state, const RailGrabActions& actions) {
  if (!prop || !rail) return;
  auto mount = [&] {
    if (actions.mount) actions.mount(prop);
  };
  // A held rail skips all distance tests and mounts again on each call.
  if (state.railHold) {
    state.grab = true;
    state.probePoint = player.position;
    mount();
    return;
  }
  const CVector top = player.position + CVector(0.0f, 0.0f, 0.2f);
  const CVector bottom = player.position - CVector(0.0f, 0.0f, 0.2f);
  if (Dist(player.position, prop->GetPosition()) >= rail->GetRadius() ||
      std::fabs(player.position.z - prop->GetPosition().z) >= 0.5f)
    return;
  bool between = false, near = false;
  ForEachSegment(rail, [&](RailPoint* cp, RailPoint* qp) {
    const CVector c = cp->AsVector();
    const CVector q = qp->AsVector();
    CVector p, r;
    ClosestPointsOfSegments(top, bottom, c, q, p, r);
    const float length = Dist(c, q);
    // Both ends must lie within one segment length of p: on a segment of length 2, a point 0.1
    // beyond q is 2.1 from c and fails.
    if (Dist(p, c) <= length && Dist(p, q) <= length) between = true;
    if (Dist(r, p) < 0.35f) near = true;
    if (!(between && near)) return;
    if (actions.resetPedValue) actions.resetPedValue();
    // A grab already set, by an earlier segment or an earlier call, gives way only to a point no
    // farther from p than the stored attach point.
    if (state.grab && Dist(r, p) > Dist(state.attachPoint, p)) return;
    state.grab = true;
    // Keep 0.6 from the segment's ends.
    CVector attach = r;
    const bool nearerC = Dist(r, c) <= Dist(r, q);
    const CVector& end = nearerC ? c : q;
    const CVector& other = nearerC ? q : c;
    // On a segment from x = 0 to x = 3, a closest point at x = 0.2 is moved to x = 0.6.
    if (Dist(r, end) < 0.6f) {
      CVector towards = other - end;
      towards.Normalise();
      attach = end + towards * 0.6f;
    }
    state.attachPoint = attach;
    const float forwardHeading = GetHeadingFromTo(c, q);
    const float backHeading = GetHeadingFromTo(q, c);
    // The rail can be held facing either way along the segment; the direction needing the smaller
    // turn wins.
    const float dForward = std::fabs(AngleDifference(player.heading, forwardHeading));
    const float dBack = std::fabs(AngleDifference(player.heading, backHeading));
    state.heading = dForward < dBack ? forwardHeading : backHeading;
    state.probePoint = p;
    CMatrix m;
    m.SetRotationZ(state.heading);
    m.position = attach;  // SetTranslation would drop the turn
    if (actions.setAttachMatrix) actions.setAttachMatrix(m);
    mount();
  });
  // Reached only after a full walk; the distance return above leaves grab as it was.
  if (!(between && near)) state.grab = false;
}

// The stored positions, direction and heading keep their last values.
void ClearRailState(PlayerRailState& state, bool usesRailProp) {
  if (usesRailProp) return;
  state.approach = state.grab = state.railHold = false;
  state.railProp = nullptr;
  state.segmentStart = nullptr;
}
