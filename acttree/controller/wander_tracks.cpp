/*
 * Steers a ped from node to node over the path network. CirculateTrack holds the link being
 * travelled, from m_from to m_to: Start and Update find the first node, Update asks for a steering
 * point on that link and hands it to IssueMove, and arrival moves the pair on by one node. The
 * derived tracks supply the speed, the point used at a node and the move order itself. A wandering
 * ped also writes its heading and next node back to the ped service, where a later PickNodes finds
 * them.
 */
#include "acttree/controller/wander_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "acttree/nodes/action_context.h"
#include "acttree/controller/ped_hooks.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kAnyDistance = 999999.875f;
constexpr float kClearance = 0.3f;

bool View(const void* node, PathNodeView& out) { return node && svc::AI().PathNode(node, out); }

CVector Flat(CVector v) {
  v.z = 0.0f;
  return v;
}

CVector Unit(CVector v) {
  if (v.MagnitudeSqr() > 0.0f) v.Normalise();
  return v;
}
}  // namespace

CirculateTrack::CirculateTrack(uint32_t size) : Track(size) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

CPed* CirculateTrack::Ped() const { return m_context ? m_context->Ped : nullptr; }

CVector CirculateTrack::PedPosition() const {
  CEntity* e = Ped() ? svc::Peds().PedEntity(Ped()) : nullptr;
  return e ? e->GetPosition() : CVector();
}

void CirculateTrack::Fail() {
  ObjectImage& i = Image();
  i.Set<uint8_t>(offsetof(CirculateTrackImage, failures),
                 static_cast<uint8_t>(i.Get<uint8_t>(offsetof(CirculateTrackImage, failures)) + 1));
}

void CirculateTrack::SetNextNode(const void* node) {
  m_from = m_to;
  m_to = node;
}

// Finds the node to walk to, then a node behind the ped to form a link. The node saved by an
// earlier walk comes first; failing that, a search along the heading within 30 units, a wider one
// within 70, and last the nearest at any distance. False means a node was found but could not be
// reached; true with m_to still null means there was none to use.
bool CirculateTrack::PickNodes() {
  CPed* ped = Ped();
  const CVector p = PedPosition();
  const bool sidewalk = UsesSidewalkNodes();
  CVector* heading = ped ? svc::Peds().WanderHeading(ped) : nullptr;
  const void** resume = ped ? svc::Peds().WanderResumeNode(ped) : nullptr;
  const void* node = resume ? *resume : nullptr;
  if (!node) {
    const CVector* cone = heading && heading->MagnitudeSqr() > 0.0f ? heading : nullptr;
    if (cone) node = svc::AI().FindNearestPathNode(p, sidewalk, 30.0f, cone, 0.7853982f);
    if (!node && cone) node = svc::AI().FindNearestPathNode(p, sidewalk, 70.0f, cone, 2.0943952f);
    if (!node) node = svc::AI().FindNearestPathNode(p, sidewalk, kAnyDistance, nullptr, 0.0f);
  }
  if (node) {
    auto reachable = [&](const void* n) {
      PathNodeView v;
      return View(n, v) && svc::AI().CanWalkStraight(ped, p, v.position, kClearance);
    };
    // Points the heading away from the unreachable node and forgets the saved one, so the next
    // search looks the other way.
    auto turnAway = [&](const void* n) {
      PathNodeView v;
      if (heading && View(n, v)) *heading = Unit(Flat(p - v.position));
      if (resume) *resume = nullptr;
      Fail();
      return false;
    };
    if (!reachable(node)) {
      if (sidewalk) return turnAway(node);
      const void* walkway = svc::AI().FindNearestPathNode(p, true, kAnyDistance, nullptr, 0.0f);
      if (walkway && !reachable(walkway)) return turnAway(walkway);
      node = walkway;
    }
    if (node) {
      SetNextNode(node);
      ClearFailures();
    }
  }
  if (m_from || !m_to) return true;
  // The from-node: the to-node's link that points most towards the ped.
  PathNodeView to;
  View(m_to, to);
  const CVector toPed = Unit(p - to.position);
  // A link leading from the to-node straight at the ped scores 1, one at right angles 0. With no
  // usable link m_from stays null and the ped heads straight for m_to.
  float best = -1.0f;
  const int32_t links = svc::AI().PathNodeLinkCount(m_to);
  for (int32_t i = 0; i < links; ++i) {
    const void* n = svc::AI().PathNodeLink(m_to, i);
    PathNodeView v;
    if (!View(n, v)) continue;
    const float d = DotProduct(Unit(v.position - to.position), toPed);
    if (d > best) {
      best = d;
      m_from = n;
    }
  }
  return true;
}

// Moves the link on by one node, leaving both nodes as they were on failure. A refused first
// choice is passed in the from-node's place for the second.
bool CirculateTrack::AdvanceNode() {
  CPed* ped = Ped();
  const void* next = svc::AI().ChooseNextPathNode(ped, m_to, m_from);
  if (!svc::AI().LocationValid(ped, false) && !svc::AI().LocationValid(ped, true)) return false;
  const CVector p = PedPosition();
  auto walkable = [&](const void* n) {
    PathNodeView v;
    return View(n, v) && svc::AI().CanWalkStraight(ped, p, v.position, kClearance);
  };
  if (!walkable(next)) {
    next = svc::AI().ChooseNextPathNode(ped, m_to, next);
    if (!walkable(next)) {
      Fail();
      return false;
    }
  }
  ClearFailures();
  SetNextNode(next);
  return true;
}

void CirculateTrack::GetNodePoint(CVector& out, const void* node) const {
  PathNodeView v;
  View(node, v);
  NodePoint(out, node, v);
}

// Steers for the point where a circle of radius ahead round the ped meets the link in front of it.
// When that point passes the end, the track moves on to the next node, while out keeps the old end
// for this update.
bool CirculateTrack::GetSteerPoint(CVector& out) {
  PathNodeView to;
  View(m_to, to);
  CVector p1;
  NodePoint(p1, m_to, to);
  const float w1 = to.width * 0.1f;
  const CVector ped = PedPosition();
  if (!m_from) {
    out = p1;
    if (Flat(p1 - ped).Magnitude() < Radius() + w1) return AdvanceNode();
    return true;
  }
  PathNodeView from;
  View(m_from, from);
  CVector p2;
  NodePoint(p2, m_from, from);
  const float w2 = from.width * 0.1f;
  const bool bike = svc::Peds().RidesBike(Ped());
  // With both widths 10, radius 3 and speed 0.3 on foot this is 1 + 4 + 0.9 = 5.9 units; speed
  // counts four times as much on a bike.
  const float ahead = (w1 + w2) * 0.5f + (Radius() + 1.0f) + GetMoveSpeed() * (bike ? 12.0f : 3.0f);
  const CVector seg = Flat(p1 - p2);
  const float len = seg.Magnitude();
  float t = len > 0.0f ? DotProduct(Flat(ped - p2), seg) / (len * len) : 1.0f;
  if (t >= 1.0f) {
    out = p1;
  } else {
    const CVector onLine = p2 + (p1 - p2) * t;
    const float h = Flat(ped - onLine).Magnitude();
    if (h > ahead) {
      out = onLine;
    } else {
      // By Pythagoras, ahead 5 and h 3 put the point 4 units past the ped's nearest point on the
      // link, which adds 0.2 to t on a link 20 long. The length is not zero here, because a zero
      // length has set t to 1.
      t += std::sqrt(ahead * ahead - h * h) / len;
      out = t >= 1.0f ? p1 : (t <= 0.0f ? p2 : p2 + (p1 - p2) * t);
    }
  }
  if (t >= 1.0f) return AdvanceNode();
  return true;
}

bool CirculateTrack::Start(ActionContext* context) {
  m_context = context;
  m_from = m_to = nullptr;
  ClearFailures();
  SetRadius(3.0f);
  PickNodes();
  return true;
}

bool CirculateTrack::Update(float) {
  CPed* ped = Ped();
  if (!m_to) {
    if (!svc::Peds().FrameSliceDue(ped, 8)) return true;
    if (!PickNodes()) {
      Fail();
      return true;
    }
  }
  if (!m_to) return false;
  PathNodeView to;
  View(m_to, to);
  if (to.flags & 0x60) {
    svc::Peds().VehicleNotify(ped);
    return false;
  }
  CVector steer;
  if (!GetSteerPoint(steer)) return false;
  if (IssueMove(steer)) return true;
  return AdvanceNode();
}

// --- WanderTrack ---

WanderTrack::WanderTrack() : CirculateTrack(sizeof(WanderTrackImage)) {}

bool WanderTrack::Start(ActionContext* context) {
  float speed = 0.3f;
  CPed* ped = context ? context->Ped : nullptr;
  if (!(ped && svc::AI().WanderObjectiveSpeed(ped, &speed))) speed = 0.3f;
  Image().Set<float>(offsetof(WanderTrackImage, moveSpeed), speed);
  CirculateTrack::Start(context);
  SetRadius(3.0f);
  return true;
}

float WanderTrack::GetMoveSpeed() const {
  return Image().Get<float>(offsetof(WanderTrackImage, moveSpeed));
}

void WanderTrack::NodePoint(CVector& out, const void*, const PathNodeView& v) const {
  // The ped's random number fixes its place in a disc round a node: the low byte gives the angle,
  // the high byte the radius, whose square root spreads peds evenly over the area. For 0x4080 the
  // angle is pi and the root about 0.5, so at width 10 the point lies 0.5 units to the -x side.
  // The values are kept until the number changes.
  const uint16_t r = svc::Peds().PedRandomNumber(Ped());
  if (!m_spreadKept || r != m_spreadNumber) {
    const float angle = static_cast<float>(r & 0xFF) / 256.0f * 2.0f * kPi;
    m_spreadRoot = std::sqrt(static_cast<float>(r >> 8) / 255.0f);
    m_spreadCos = std::cos(angle);
    m_spreadSin = std::sin(angle);
    m_spreadNumber = r;
    m_spreadKept = true;
  }
  const float radius = m_spreadRoot * v.width * 0.1f;
  out = CVector(v.position.x + radius * m_spreadCos, v.position.y + radius * m_spreadSin,
                v.position.z);
}

bool WanderTrack::IssueMove(const CVector& point) {
  CPed* ped = Ped();
  if (!svc::Peds().MoveTo(ped, point, 0x21C, GetMoveSpeed(), 0.3f)) return false;
  if (CVector* heading = svc::Peds().WanderHeading(ped))
    *heading = Unit(Flat(point - PedPosition()));
  if (const void** resume = svc::Peds().WanderResumeNode(ped)) *resume = m_to;
  return true;
}

// --- RideAroundTrack ---

RideAroundTrack::RideAroundTrack() : CirculateTrack(sizeof(RideAroundTrackImage)) {}

bool RideAroundTrack::Start(ActionContext* context) {
  CPed* ped = context ? context->Ped : nullptr;
  // Cleared before the base Start, whose PickNodes would otherwise take the saved node without a
  // search.
  if (const void** resume = ped ? svc::Peds().WanderResumeNode(ped) : nullptr) *resume = nullptr;
  m_beforeFrom = nullptr;
  CirculateTrack::Start(context);
  SetRadius(2.5f);
  return true;
}

float RideAroundTrack::GetMoveSpeed() const {
  return Image().Get<float>(offsetof(RideAroundTrackImage, moveSpeed));
}

void RideAroundTrack::SetNextNode(const void* node) {
  // Saved first, since the base call overwrites m_from.
  m_beforeFrom = m_from;
  CirculateTrack::SetNextNode(node);
}

void RideAroundTrack::NodePoint(CVector& out, const void* node, const PathNodeView& v) const {
  out = v.position;
  // The lane belongs to the link that leads into the node, so the from-node looks one node further
  // back.
  const void* partner = node == m_to ? m_from : (node == m_from ? m_beforeFrom : nullptr);
  PathNodeView pv;
  CVector lane;
  if (partner && View(partner, pv) && v.road && pv.road &&
      svc::AI().LaneOffset(partner, node, lane)) {
    out = out + lane;
  }
}

// Rides for the steering point, or reacts to a target ped not in an automobile. With a low stat 14
// it swerves aside from a close one moving its way; with a high one it speeds up by a fifth and
// aims ahead of it. The speed stat counts in hundredths: 50 gives 0.5, stored for the next
// look-ahead.
bool RideAroundTrack::IssueMove(const CVector& point) {
  CPed* ped = Ped();
  int32_t speedStat = 0;
  svc::Peds().PedStat(ped, 24, speedStat);
  const float speed = static_cast<float>(speedStat) * 0.01f;
  Image().Set<float>(offsetof(RideAroundTrackImage, moveSpeed), speed);
  CVector T = point;
  CVector L, R, V;
  bool inAutomobile = false;
  int32_t A = 2;
  const bool target = svc::Peds().TargetPed(ped, L, R, V, inAutomobile, A);
  if (target && !inAutomobile) {
    const CVector P = PedPosition();
    int32_t S = 0;
    svc::Peds().PedStat(ped, 14, S);
    CEntity* self = svc::Peds().PedEntity(ped);
    CVector pedRight(1.0f, 0.0f, 0.0f);
    if (self) pedRight = self->GetMatrix().right;
    const CVector toT = T - P, toL = L - P;
    const float cosTL = DotProduct(Unit(toT), Unit(toL));
    auto clear = [](const CVector& a, const CVector& b) {
      return svc::AI().LineOfSightClear(a, b);
    };
    if (((S < 26 && A <= 1) || (S < 11 && A == 2)) && toL.MagnitudeSqr() < 10.0f &&
        V.MagnitudeSqr() > 0.01f && DotProduct(V, toT) > 0.0f && DotProduct(V, toL) < 0.0f &&
        cosTL > -0.8f && cosTL < 0.8f) {
      const float D = toT.Magnitude();
      CVector alt = T;
      // The shift grows with distance: 10 units to the point gives 3 units sideways. Each side
      // needs 2 clear units, and the new point is taken only if the first 3 units towards it are
      // clear as well.
      if (DotProduct(pedRight, toL) > 0.0f && clear(P, P - 2.0f * pedRight)) {
        alt.x -= 0.3f * D * R.x;
        alt.y -= 0.3f * D * R.y;
      } else if (clear(P, P + 2.0f * pedRight)) {
        alt.x += 0.3f * D * R.x;
        alt.y += 0.3f * D * R.y;
      }
      if (clear(P, P + 3.0f * Unit(alt - P))) T = alt;
      return svc::Peds().MoveTo(ped, T, 0x1018, speed, 0.3f);
    }
    CVector player;
    svc::Peds().PlayerSpeed(player);
    if (((S > 74 && A <= 1) || (S > 89 && A == 2)) && toL.MagnitudeSqr() < 25.0f &&
        player.MagnitudeSqr() > 0.01f && DotProduct(Unit(player), Unit(toT)) > 0.707f &&
        cosTL > -0.1f) {
      T = L + 30.0f * V;
      const float side = DotProduct(pedRight, toL) > 0.0f ? -0.75f : 0.75f;
      T.x += side * R.x;
      T.y += side * R.y;
      return svc::Peds().MoveTo(ped, T, 8, speed * 1.2f, 1.5f);
    }
  }
  return svc::Peds().MoveTo(ped, T, 0x1018, speed, 1.5f);
}
