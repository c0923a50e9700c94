/*
 * Keeps a vehicle's place on a network of road nodes and links as progress along a timed curve,
 * which runs from a lane point on the current link to one on the next link. JoinRoadNetwork or
 * PlanRouteToCoords sets the first pair of nodes, SetLinksFromNodes derives the links from them,
 * and PlaceOnLink starts the curve. At each node AdvanceToNextNode lets the order choose a picker.
 * The picker shifts next into current, chooses a new next node and lane, and times the new curve.
 * Node and link facts are asked of svc::AI() each time and not kept here.
 */
#include "vehicles/road_driver.h"

#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "peds/player_vehicle.h"
#include "peds/ped_services.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "world/collision/col_model.h"
#include "world/collision/collision_tests.h"
#include "world/entities/world.h"
#include "vehicles/vehicle.h"

namespace {

CVector At(const RoadNodeFacts& n) { return CVector(n.x, n.y, n.z); }

constexpr float kLaneWidth = 5.0f;
constexpr float kAnyRouteLength = 999999.875f;
constexpr uint32_t kGroundFlags = 0x1;

// The output is reset before the lookup, so the many callers that ignore the result work on a
// default record and not on stale or uninitialised facts.
bool Node(int32_t index, RoadNodeFacts& out) {
  out = RoadNodeFacts();
  return index >= 0 && index <= kRoadMaxNode && svc::AI().RoadNodeRecord(index, out);
}

bool Link(int32_t index, RoadLinkFacts& out) {
  out = RoadLinkFacts();
  return index >= 0 && svc::AI().RoadLinkRecord(index, out);
}

// Every loop over a node's neighbours or links is bounded by this, so a count above 16 or below
// zero in a record cannot run an index out of that range.
int32_t Slots(const RoadNodeFacts& n) { return std::clamp(n.linkCount, 0, 16); }

// Lanes leaving `node` along the link, and lanes arriving at it.
int32_t LanesFrom(const RoadLinkFacts& l, int32_t node) {
  // `lanes` packs two three-bit counts. With lanes = 17, two lanes leave the lower node (17 >> 3
  // is 2) and one leaves the other end (17 & 7 is 1).
  return node == l.lowerNode ? (l.lanes >> 3) & 7 : l.lanes & 7;
}
int32_t LanesTowards(const RoadLinkFacts& l, int32_t node) {
  return node == l.lowerNode ? l.lanes & 7 : (l.lanes >> 3) & 7;
}

// The network keeps a link's direction from its lower end towards the other; a sign of -1
// travels that way.
CVector TravelDirection(const RoadLinkFacts& l, int32_t sign) {
  // Directions are stored in hundredths, so dirX = 100 with sign -1 gives x = 1.0, and sign 1
  // gives -1.0.
  const float s = -static_cast<float>(sign) * 0.01f;
  return CVector(static_cast<float>(l.dirX) * s, static_cast<float>(l.dirY) * s, 0.0f);
}

CVector LanePoint(const RoadLinkFacts& l, int32_t sign, int32_t lane, bool withMedian) {
  const CVector d = TravelDirection(l, sign);
  const float median = withMedian ? static_cast<float>(l.median) / 80.0f : 0.0f;
  // The offset goes to the right of travel and counts from the lane's centre. Without a median,
  // lane 0 lies 2.5 units to the right and lane 1 lies 7.5, so lane 0 is the leftmost. A median of
  // 80 adds one more lane width.
  const float k = (median + 0.5f + static_cast<float>(lane)) * kLaneWidth;
  return CVector(static_cast<float>(l.midX) * 0.125f + k * d.y,
                 static_cast<float>(l.midY) * 0.125f - k * d.x, 0.0f);
}

float Flat(const CVector& a, const CVector& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

CVector FlatUnit(const CVector& v) {
  CVector f(v.x, v.y, 0.0f);
  const float m = std::sqrt(f.x * f.x + f.y * f.y);
  return m > 0.0f ? CVector(f.x / m, f.y / m, 0.0f) : CVector();
}

// ms for `length` units at `speed`: whole ms a unit, times the length. A speed too small to
// time is held at a billion ms a unit rather than overflowing.
uint32_t TimeFor(float speed, float length) {
  // Whole milliseconds a unit are taken before the length is applied: speed 15 gives 66 ms a unit,
  // so 20 units take 1320 ms and not 1333.
  const float perUnit = speed > 0.0001f ? std::trunc(1000.0f / speed) : 1.0e9f;
  const float t = std::trunc(perUnit * length);
  // Written as a negated test so that a NaN also ends as 0. The cap below keeps the cast within 32
  // bits.
  if (!(t > 0.0f)) return 0;
  return t >= 4.0e9f ? 4000000000u : static_cast<uint32_t>(t);
}

int32_t SlotTo(const RoadNodeFacts& n, int32_t target, int32_t limit = 16) {
  for (int32_t i = 0; i < std::min(Slots(n), limit); ++i)
    if (n.neighbours[i] == target) return i;
  return -1;
}

}  // namespace

// --- Geometry ------------------------------------------------------------------------------------

float CurveLength(const CVector& a, const CVector& b, const CVector& dirA, const CVector& dirB) {
  // The straight distance, plus the sideways shift when both ends head nearly the same way. From
  // (0,0) to (5,30), both heading (0,1), the distance is about 30.4 and the shift 5, so the length
  // is about 35.4.
  float length = Flat(a, b);
  if (dirA.x * dirB.x + dirA.y * dirB.y > 0.9f) {
    const float dx = dirA.x, dy = dirA.y;
    length += std::fabs((dy * a.x - dx * a.y) - (dy * b.x - dx * b.y));
  }
  return length;
}

void CurvePointAndVelocity(const CVector& a, const CVector& b, const CVector& dirA,
                           const CVector& dirB, float t, uint32_t durationMs, CVector& point,
                           CVector& velocity) {
  const CVector dA = 0.5f * dirA, dB = 0.5f * dirB;
  const float g = Flat(a, b);
  const float u = 1.0f - t;
  // The end terms vanish at their own ends, so t = 0 gives exactly `a` and t = 1 exactly `b`. In
  // between, the two directions bend the line, by more the farther apart the points are.
  point = t * (b - u * g * dB) + u * (a + t * g * dA);
  point.z = 0.0f;
  // A duration of 0 counts as 1 ms, which keeps the division below finite.
  const float seconds = static_cast<float>(std::max<uint32_t>(durationMs, 1)) * 0.001f;
  velocity = (t * g * dB + u * g * dA) * (1.0f / seconds);
  velocity.z = 0.0f;
}

float ClampSpawnFraction(float fraction, float linkLength, float modelLength) {
  // Half the model plus one unit must fit at each end. A 4 unit model on a 40 unit link has m = 3,
  // so the fraction is held to 0.075-0.925. A link too short for that gets the middle, which also
  // keeps the clamp's lower bound from passing its upper one.
  const float m = modelLength / 2.0f + 1.0f;
  if (linkLength / 2.0f < m) return 0.5f;
  return std::clamp(fraction, m / linkLength, 1.0f - m / linkLength);
}

int32_t ClassifyTurn(const CVector& p, const CVector& j, const CVector& c) {
  const CVector u = FlatUnit(j - p), w = FlatUnit(c - j);
  if ((u.x == 0.0f && u.y == 0.0f) || (w.x == 0.0f && w.y == 0.0f)) return 0;
  // For unit vectors the cross product is the sine of the turn, positive to the left, and 0.77 is
  // the sine of about 50 degrees. A near reversal has a small sine too, so it counts as straight.
  // Coinciding points gave 0 above, which matches no turn mask.
  const float cross = u.x * w.y - u.y * w.x;
  if (cross > 0.77f) return kTurnLeft;
  if (cross < -0.77f) return kTurnRight;
  return kTurnStraight;
}

// --- The record ----------------------------------------------------------------------------------

void CRoadDriver::ResetOrderFromDriver(bool ambientDriver, uint32_t now) {
  order = ambientDriver ? 1 : 0;
  manoeuvre = 0;
  lastMoved = now;
  lastStuckCheck = now;
}

bool CRoadDriver::GetCurrentNode(RoadNodeFacts& out) const { return Node(currentNode, out); }
bool CRoadDriver::GetNextNode(RoadNodeFacts& out) const { return Node(nextNode, out); }
bool CRoadDriver::GetPrevNode(RoadNodeFacts& out) const { return Node(prevNode, out); }
bool CRoadDriver::GetCurrentLink(RoadLinkFacts& out) const { return Link(currentLink, out); }
bool CRoadDriver::GetNextLink(RoadLinkFacts& out) const { return Link(nextLink, out); }

void CRoadDriver::GetCurrentLanePoint(CVector& out) const {
  RoadLinkFacts l;
  Link(currentLink, l);
  out = LanePoint(l, currentSign, currentLane, true);
}

void CRoadDriver::GetNextLanePoint(CVector& out) const {
  RoadLinkFacts l;
  Link(nextLink, l);
  out = LanePoint(l, nextSign, nextLane, true);
}

void CRoadDriver::GetCurrentLinkDirection(float& x, float& y) const {
  RoadLinkFacts l;
  Link(currentLink, l);
  const CVector d = TravelDirection(l, currentSign);
  x = d.x;
  y = d.y;
}

void CRoadDriver::GetNextLinkDirection(float& x, float& y) const {
  RoadLinkFacts l;
  Link(nextLink, l);
  const CVector d = TravelDirection(l, nextSign);
  x = d.x;
  y = d.y;
}

uint32_t CRoadDriver::CurveDurationNow() const {
  RoadLinkFacts cur, next;
  Link(currentLink, cur);
  Link(nextLink, next);
  const float length = CurveLength(
      LanePoint(cur, currentSign, currentLane, true), LanePoint(next, nextSign, nextLane, true),
      TravelDirection(cur, currentSign), TravelDirection(next, nextSign));
  // At least 10 ms, so a very short curve never gets a zero duration.
  return std::max<uint32_t>(TimeFor(speed, length), 10);
}

// The result is not capped at 1: with start 1000 and duration 2000, time 4000 gives 1.5. A frozen
// curve ignores the time and answers with the stored progress.
float CRoadDriver::ProgressAt(uint32_t time) const {
  if (curveDuration == kCurveFrozen || curveStart == kCurveFrozen) return frozenProgress;
  if (time < curveStart || curveDuration == 0) return 0.0f;
  return static_cast<float>(time - curveStart) / static_cast<float>(curveDuration);
}

// Changes the speed without moving the vehicle along its curve. The progress is read under the old
// timing first, then the start is set back so that the new duration gives the same fraction. At T
// = 10000 with progress 0.25 and a new duration of 4000, the start becomes 9000.
void CRoadDriver::SetSpeed(float v) {
  const uint32_t T = CFrameTimer::m_previousGameTimeMs;
  const bool frozen = curveDuration == kCurveFrozen;
  const float p = ProgressAt(T);
  speed = v;
  if (v <= 0.0001f) {
    // An already frozen curve keeps the progress it was stopped with.
    if (!frozen) frozenProgress = p;
    speed = 0.0f;
    curveStart = curveDuration = kCurveFrozen;
    return;
  }
  // The timing uses the lanes without the median.
  RoadLinkFacts cur, next;
  Link(currentLink, cur);
  Link(nextLink, next);
  const float length = CurveLength(
      LanePoint(cur, currentSign, currentLane, false), LanePoint(next, nextSign, nextLane, false),
      TravelDirection(cur, currentSign), TravelDirection(next, nextSign));
  const uint32_t D = std::max<uint32_t>(TimeFor(speed, length), 10);
  const float done = static_cast<float>(D) * p;
  // The start would fall before time zero and wrap round as an unsigned number, so the curve is
  // frozen at its progress instead. `speed` keeps the new value.
  if (static_cast<float>(T) < done) {
    frozenProgress = p;
    curveStart = curveDuration = kCurveFrozen;
    return;
  }
  curveStart = T - static_cast<uint32_t>(done);
  curveDuration = D;
}

void CRoadDriver::Reseed(const CVehicle* vehicle) const {
  // Restarting the generator from the vehicle's own seed makes its choices at a node repeatable,
  // whatever other vehicles drew before. A seed of 0 leaves the shared sequence running.
  if (vehicle && vehicle->randomSeed != 0) plat::CSRand(vehicle->randomSeed);
}

namespace {
// One count for all vehicles, raised by each Shift.
uint32_t g_linksPassed = 0;
}  // namespace

uint32_t RoadLinksPassed() { return g_linksPassed; }
void ResetRoadLinksPassed() { g_linksPassed = 0; }

// Makes the next node, link, sign and lane the current ones. The next fields keep their old
// values, so the caller must follow with SetNextFrom, and must read anything it needs about the
// old pair beforehand.
void CRoadDriver::Shift() {
  ++g_linksPassed;
  prevNode = currentNode;
  currentNode = nextNode;
  // The overrun of the curve just ended carries into the next.
  if (curveStart != kCurveFrozen && curveDuration != kCurveFrozen) {
    // This needs the old duration, so it must run before the new curve is timed. Start 1000 and
    // duration 2000 give a new start of 3000, and at time 3100 the vehicle is already 100 ms into
    // the next curve.
    curveStart += curveDuration;
  } else {
    frozenProgress = std::max(0.0f, frozenProgress - 1.0f);
  }
  prevLink = currentLink;
  currentLink = nextLink;
  prevSign = currentSign;
  currentSign = nextSign;
  currentLane = nextLane;
}

// Call this after Shift, as link and sign are worked out from the new current node. If `node` is
// not among its neighbours, the next link stays as it was.
void CRoadDriver::SetNextFrom(int32_t node) {
  nextNode = node;
  RoadNodeFacts cur;
  if (Node(currentNode, cur)) {
    const int32_t slot = SlotTo(cur, node);
    if (slot >= 0) nextLink = cur.links[slot];
  }
  // The sign is -1 when going from a lower node index to a higher one, as TravelDirection expects.
  nextSign = currentNode < nextNode ? -1 : 1;
}

namespace {
void ClampLane(int8_t& lane, int32_t count, uint8_t flags) {
  int32_t n = lane;
  // The upper limit is applied before the lower one, so a count of 0 gives lane 0 and not -1.
  if (n > count - 1) n = count - 1;
  if (n < 0) n = 0;
  if (flags & kAutopilotLaneZero) n = 0;
  lane = static_cast<int8_t>(n);
}
}  // namespace

// Runs when the vehicle reaches its next node, whose speed class is taken before the picker
// replaces it. Orders without a case of their own cruise at random.
void CRoadDriver::AdvanceToNextNode(CVehicle* vehicle) {
  RoadNodeFacts next;
  if (Node(nextNode, next)) speedClass = next.speed;
  switch (order) {
    case 2:
    case 4: {
      float p[3] = {};
      FindPlayerCoors(p);
      PickNodeTowards(vehicle, p[0], p[1], FindPlayerVehicle());
      break;
    }
    case 8:
    case 12:
      PickNodeOnRoute(vehicle);
      break;
    case 14:
    case 16: {
      const CVector at = targetEntity ? targetEntity->GetPosition() : targetPoint;
      PickNodeTowards(vehicle, at.x, at.y, targetEntity);
      break;
    }
    case 26:
    case 27: {
      const CVector at = targetReference ? targetReference->GetPosition() : targetPoint;
      PickNodeTowards(vehicle, at.x, at.y, nullptr);
      break;
    }
    default:
      PickCruiseNode(vehicle);
      break;
  }
}

// Returns the node behind exit `slot` of junction `j`, or -1 when a vehicle from `p` may not take
// it. Going back, and links without a lane leaving `j`, are refused at every level. The limit on
// 0x10 nodes is dropped after level 0 and the turn mask after level 1.
int32_t CRoadDriver::TestJunctionExit(int32_t j, int32_t p, int32_t slot, int32_t mask,
                                      int32_t level) const {
  RoadNodeFacts jn, cn, pn;
  if (!Node(j, jn) || slot < 0 || slot >= Slots(jn)) return -1;
  const int32_t c = jn.neighbours[slot];
  if (c == p || !Node(c, cn)) return -1;
  RoadLinkFacts l;
  if (!Link(jn.links[slot], l) || LanesFrom(l, j) == 0) return -1;
  Node(p, pn);
  // Nodes with these flags may be entered only from a node that has one of them too, so a vehicle
  // already among them can carry on.
  if ((cn.flags & 0x60) && !(pn.flags & 0x60)) return -1;
  if ((flags & kAutopilotAvoidBetweenLevels) && (cn.flags & 0x80) && !(pn.flags & 0x80)) return -1;
  if (level == 0 && (cn.flags & 0x10) && !(pn.flags & 0x10)) return -1;
  if (level <= 1 && !(ClassifyTurn(At(pn), At(jn), At(cn)) & mask)) return -1;
  return c;
}

bool CRoadDriver::PickCruiseNode(CVehicle* vehicle) {
  Reseed(vehicle);
  // The lane the vehicle arrives in decides which turns it may make.
  RoadLinkFacts arriving;
  Link(nextLink, arriving);
  // This must be read before Shift, while nextLink is still the link being arrived on. With three
  // lanes, lane 0 may only turn left, lane 1 only go straight and lane 2 only turn right. With two
  // lanes each may also go straight, and a single lane may do all three.
  const int32_t towards = LanesTowards(arriving, nextNode);
  int32_t mask = 0;
  if (nextLane == 0) mask |= kTurnLeft;
  if (nextLane == towards - 1) mask |= kTurnRight;
  if (towards < 3 || mask == 0) mask |= kTurnStraight;

  Shift();
  const int32_t J = currentNode, P = prevNode;
  RoadNodeFacts jn, pn;
  Node(J, jn);
  Node(P, pn);
  const int32_t n = Slots(jn);
  int32_t found = -1;
  if (n > 1) {
    // The search starts at a random slot and wraps round, so each level tries every exit once in
    // the worst case.
    const int32_t r = plat::CRand() % n;
    const CVector in = FlatUnit(At(jn) - At(pn));
    for (int32_t level = 0; level < 4 && found < 0; ++level) {
      for (int32_t k = 0; k < n; ++k) {
        const int32_t c = TestJunctionExit(J, P, (r + k) % n, mask, level);
        if (c < 0) continue;
        found = c;
        RoadNodeFacts cn;
        Node(c, cn);
        const CVector out = FlatUnit(At(cn) - At(jn));
        // An exit that turns less than about 100 degrees ends the search. A sharper one is kept,
        // but the other slots are still tried, and a later acceptable exit replaces it. A further
        // level is tried only when this one found nothing.
        if (out.x * in.x + out.y * in.y > -0.173648f) break;
      }
    }
  }
  if (found < 0) {
    // A dead end: back the way it came, under physics for the turn.
    SetNextFrom(P);
    if (vehicle) vehicle->SetStatus(kStatusAISteered);
  } else {
    SetNextFrom(found);
  }
  RoadLinkFacts ahead;
  Link(nextLink, ahead);
  const int32_t count = nextSign > 0 ? ahead.lanes & 7 : (ahead.lanes >> 3) & 7;
  // Two bits must both be zero, about one draw in four, and the nodes must be 14 units apart
  // before the lane shifts by one. ClampLane then brings back a lane that left the road.
  if ((plat::CRand() & 0x600) == 0) {
    RoadNodeFacts nn;
    Node(nextNode, nn);
    if (Flat(At(jn), At(nn)) >= 14.0f)
      nextLane = static_cast<int8_t>(nextLane + (plat::CRand() >= 0x3FFF ? -1 : 1));
  }
  ClampLane(nextLane, count, flags);
  // A stopped vehicle stays frozen here. SetSpeed times the new curve once the vehicle gets a
  // speed again.
  if (curveDuration != kCurveFrozen) curveDuration = CurveDurationNow();
  return false;
}

bool CRoadDriver::PickNodeTowards(CVehicle* vehicle, float x, float y, CEntity* target) {
  (void)target;
  Reseed(vehicle);
  // Both are copied before Shift changes the fields they come from.
  const int32_t J = nextNode, P = currentNode;
  RoadNodeFacts jn;
  Node(J, jn);
  int32_t chosen = -1;
  int32_t planned[2] = {-1, -1};
  const int32_t got = std::clamp(svc::AI().PlanRoadRoute(At(jn), J, CVector(x, y, 0.0f), -1,
                                                         kAnyRouteLength, vehicle, planned, 2),
                                 0, 2);
  // The planner may answer with the junction itself first, so the first planned node that differs
  // from it is taken. With neither usable, the bearing search below decides.
  if ((got == 1 || got == 2) && planned[0] != J) {
    chosen = planned[0];
  } else if (got == 2 && planned[1] != J) {
    chosen = planned[1];
  }
  if (chosen < 0) {
    // The exit whose bearing lies nearest the bearing to the point.
    const CVector at = vehicle ? vehicle->GetPosition() : At(jn);
    const float want = AngleOfXY(x - at.x, y - at.y);
    float best = 1.0e9f;
    const int32_t n = Slots(jn);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t c = jn.neighbours[i];
      // Turning back is left out while there is another neighbour. At a dead end it is the only
      // choice.
      if (c == P && n >= 2) continue;
      RoadNodeFacts cn;
      if (!Node(c, cn)) continue;
      const float bearing = AngleOfXY(At(cn).x - At(jn).x, At(cn).y - At(jn).y);
      const float d = std::fabs(WrapAngle(bearing - want));
      if (d <= best) {
        best = d;
        chosen = c;
      }
    }
  }
  if (chosen < 0) chosen = P;
  Shift();
  SetNextFrom(chosen);
  RoadLinkFacts ahead;
  Link(nextLink, ahead);
  const int32_t count = nextSign > 0 ? (ahead.lanes >> 3) & 7 : ahead.lanes & 7;
  // Orders 2, 4, 14 and 16 keep their lane, with no random change. Of the orders AdvanceToNextNode
  // sends here, that leaves 26 and 27 to draw one.
  if (order != 2 && order != 4 && order != 14 && order != 16) {
    if (((plat::CRand() >> 9) & 3) == 0) {
      RoadLinkFacts behind;
      Link(currentLink, behind);
      const CVector a(static_cast<float>(behind.midX) * 0.125f,
                      static_cast<float>(behind.midY) * 0.125f, 0.0f);
      const CVector b(static_cast<float>(ahead.midX) * 0.125f,
                      static_cast<float>(ahead.midY) * 0.125f, 0.0f);
      if (Flat(a, b) > 7.0f)
        nextLane = static_cast<int8_t>(nextLane + (plat::CRand() < 0x3FFF ? 1 : -1));
    }
  }
  ClampLane(nextLane, count, flags);
  if (curveDuration != kCurveFrozen) curveDuration = CurveDurationNow();
  return false;
}

// Follows the stored route and plans a new one from the next node when it is empty. Returns true
// when no onward node could be planned. Nothing has been shifted then, so nodes, links and timing
// stay as they were.
bool CRoadDriver::PickNodeOnRoute(CVehicle* vehicle) {
  Reseed(vehicle);
  if (routeCount == 0) {
    int32_t planned[kRoadRouteMax];
    const CVector from = vehicle ? vehicle->GetPosition() : CVector();
    const int32_t got =
        std::clamp(svc::AI().PlanRoadRoute(from, nextNode, targetPoint, -1, kAnyRouteLength,
                                           vehicle, planned, kRoadRouteMax),
                   0, kRoadRouteMax);
    if (got < 2) return true;
    // The first planned node is dropped: a plan of four nodes stores three.
    for (int32_t i = 1; i < got; ++i) route[i - 1] = static_cast<int16_t>(planned[i]);
    routeCount = static_cast<uint16_t>(got - 1);
  }
  Shift();
  const int32_t chosen = route[0];
  PopRouteNode();
  SetNextFrom(chosen);
  RoadLinkFacts ahead;
  Link(nextLink, ahead);
  const int32_t count = nextSign > 0 ? (ahead.lanes >> 3) & 7 : ahead.lanes & 7;
  if (((plat::CRand() >> 9) & 3) == 0) {
    CVector a, b;
    GetCurrentLanePoint(a);
    GetNextLanePoint(b);
    if (Flat(a, b) > 7.0f)
      nextLane = static_cast<int8_t>(nextLane + (plat::CRand() < 0x3FFF ? 1 : -1));
  }
  ClampLane(nextLane, count, flags);
  if (curveDuration != kCurveFrozen) curveDuration = CurveDurationNow();
  return false;
}

// Derives next link and sign from the two nodes, then guesses the link the vehicle came along: the
// one nearest its position, leaving out the way ahead. With a single neighbour that link serves as
// both. When nothing fits, the current link and sign are kept.
int32_t CRoadDriver::SetLinksFromNodes(const CVehicle* vehicle) {
  RoadNodeFacts cur;
  if (!Node(currentNode, cur)) return currentSign;
  const int32_t ahead = SlotTo(cur, nextNode, 12);
  if (ahead >= 0) nextLink = cur.links[ahead];
  nextSign = currentNode < nextNode ? -1 : 1;
  const int32_t n = Slots(cur);
  int32_t behind = -1;
  if (n == 1) {
    behind = 0;
  } else {
    const CVector at = vehicle ? vehicle->GetPosition() : At(cur);
    float best = kAnyRouteLength;
    for (int32_t i = 0; i < n; ++i) {
      if (cur.neighbours[i] == nextNode) continue;
      RoadNodeFacts other;
      if (!Node(cur.neighbours[i], other)) continue;
      const float d = PointSegmentDistanceSqr(At(cur), At(other), at);
      if (d < best) {
        best = d;
        behind = i;
      }
    }
  }
  if (behind >= 0) {
    currentLink = cur.links[behind];
    currentSign = cur.neighbours[behind] < currentNode ? -1 : 1;
  }
  return currentSign;
}

// Returns 0 without a vehicle or a road node near it, 1 when no neighbour has a lane leading to
// that node, and 2 once joined. On 0 and 1 the nodes and links are left at zero. The curve timing
// is not touched.
int32_t CRoadDriver::JoinRoadNetwork(CVehicle* vehicle, bool* reversed) {
  currentNode = nextNode = prevNode = 0;
  currentLink = nextLink = prevLink = 0;
  if (!vehicle) return 0;
  const CVector at = vehicle->GetPosition();
  CVector forward;
  vehicle->GetForward(forward);
  const int32_t R = svc::AI().FindRoadNodeForVehicle(at, forward);
  RoadNodeFacts rn;
  if (!Node(R, rn)) return 0;
  int32_t N = -1, slot = -1;
  float best = 0.0f;
  for (int32_t i = 0; i < Slots(rn); ++i) {
    RoadNodeFacts nn;
    RoadLinkFacts l;
    if (!Node(rn.neighbours[i], nn) || !Link(rn.links[i], l)) continue;
    if (LanesFrom(l, rn.neighbours[i]) == 0) continue;
    const float dx = At(nn).x - at.x, dy = At(nn).y - at.y;
    const float d = dx * dx + dy * dy;
    if (N < 0 || d < best) {
      best = d;
      N = rn.neighbours[i];
      slot = i;
    }
  }
  if (N < 0) return 1;
  RoadLinkFacts l;
  Link(rn.links[slot], l);
  RoadNodeFacts nn;
  Node(N, nn);
  bool towardsR = true;
  // Lanes from N to R are certain by now. Only if lanes run the other way as well does the
  // vehicle's heading choose the direction.
  if (LanesFrom(l, R) != 0) {
    CVector f = FlatUnit(forward);
    if (f.x == 0.0f && f.y == 0.0f) f = CVector(1.0f, 0.0f, 0.0f);
    const CVector nr = At(rn) - At(nn);
    towardsR = f.x * nr.x + f.y * nr.y > 0.0f;
  }
  if (towardsR) {
    currentNode = N;
    nextNode = R;
  } else {
    currentNode = R;
    nextNode = N;
    // Only ever set to true, so the caller must clear it beforehand.
    if (reversed) *reversed = true;
  }
  prevNode = 0;
  routeCount = 0;
  SetLinksFromNodes(vehicle);
  currentLane = nextLane = 0;
  return 2;
}

// Returns false on success and true on failure, when the nodes and the route count are cleared but
// the new target point remains.
bool CRoadDriver::PlanRouteToCoords(CVehicle* vehicle, float x, float y, float z) {
  targetPoint = CVector(x, y, z);
  const CVector at = vehicle ? vehicle->GetPosition() : CVector();
  int32_t planned[kRoadRouteMax];
  int32_t got = std::clamp(svc::AI().PlanRoadRoute(at, -1, targetPoint, -1, kAnyRouteLength,
                                                   vehicle, planned, kRoadRouteMax),
                           0, kRoadRouteMax);
  got = std::clamp(svc::AI().TrimRoadRouteStart(at.x, at.y, planned, got), 0, got);
  RoadNodeFacts last;
  if (got > 1 && Node(planned[got - 1], last)) {
    const CVector toLast = At(last) - targetPoint, toUs = at - targetPoint;
    // A route ending farther from the target than the vehicle already stands is refused.
    if (DotProduct(toLast, toLast) <= DotProduct(toUs, toUs)) {
      for (int32_t i = 0; i < got; ++i) route[i] = static_cast<int16_t>(planned[i]);
      routeCount = static_cast<uint16_t>(got);
      prevNode = 0;
      // The first two nodes become the current pair and the rest stays queued, so a route of five
      // leaves three. Each is read before it is popped, as PopRouteNode overwrites it.
      currentNode = route[0];
      PopRouteNode();
      nextNode = route[0];
      PopRouteNode();
      SetLinksFromNodes(vehicle);
      currentLane = nextLane = 0;
      return false;
    }
  }
  routeCount = 0;
  currentNode = nextNode = prevNode = 0;
  return true;
}

void CRoadDriver::PlaceOnLink(CVehicle* vehicle, float fraction, float height, bool useHeight) {
  if (!vehicle) return;
  RoadNodeFacts cur, next;
  Node(currentNode, cur);
  Node(nextNode, next);
  const float L = Flat(At(cur), At(next));
  const CColModel* col = vehicle->GetColModel();
  const float f =
      ClampSpawnFraction(fraction, L, col ? col->boundingMax.y - col->boundingMin.y : 0.0f);
  RoadLinkFacts behind, ahead;
  Link(currentLink, behind);
  Link(nextLink, ahead);
  const CVector a = LanePoint(behind, currentSign, currentLane, true);
  const CVector b = LanePoint(ahead, nextSign, nextLane, true);
  const CVector dA = TravelDirection(behind, currentSign), dB = TravelDirection(ahead, nextSign);
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  curveDuration = TimeFor(speed, CurveLength(a, b, dA, dB));
  // The curve starts half-way along the current link, so the current node lies near 0.5, which is
  // why the half is added. A fraction of 0.8 gives 1.3, and for a 2000 ms curve the start lies
  // 2600 ms back. The part above 1 is carried on by the next Shift.
  curveStart = now - static_cast<uint32_t>(static_cast<float>(curveDuration) * (f + 0.5f));
  const float t = curveDuration
                      ? static_cast<float>(now - curveStart) / static_cast<float>(curveDuration)
                      : f + 0.5f;
  CVector point, velocity;
  CurvePointAndVelocity(a, b, dA, dB, t, curveDuration, point, velocity);
  vehicle->SetMoveSpeed(velocity * (1.0f / 30.0f));

  CMatrix M;
  M.SetIdentity();
  M.forward = FlatUnit(At(next) - At(cur));
  M.right = CVector(M.forward.y, -M.forward.x, 0.0f);
  M.up = CVector(0.0f, 0.0f, 1.0f);
  const float z = useHeight ? height : vehicle->GetPosition().z;
  bool found = false;
  const float ground =
      CWorld::GetGroundHeightBelow(point.x, point.y, z + 2.0f, &found, kGroundFlags);
  const float lowest = col ? col->boundingMin.z : 0.0f;
  // Sets the bottom of the model on the ground: with a lowest point of -0.6 and ground at 10, the
  // origin goes to 10.6.
  M.position = CVector(point.x, point.y, (found ? ground : z) - lowest);
  vehicle->SetMatrix(M, true);
}

void CRoadDriver::PopRouteNode() {
  if (routeCount == 0) return;
  for (int32_t i = 1; i < routeCount && i < kRoadRouteMax; ++i) route[i - 1] = route[i];
  --routeCount;
}

uint64_t CRoadDriver::Hash(uint64_t h, uint64_t (*mix)(uint64_t, const void*, size_t)) const {
  // Fields are widened to 32 bits in a plain array, so no padding bytes enter the hash. Their
  // order is part of the result.
  const int32_t words[] = {currentNode,
                           nextNode,
                           prevNode,
                           static_cast<int32_t>(curveStart),
                           static_cast<int32_t>(curveDuration),
                           currentLink,
                           nextLink,
                           prevLink,
                           currentSign,
                           nextSign,
                           currentLane,
                           nextLane,
                           drivingManner,
                           order,
                           manoeuvre,
                           cruiseSpeed,
                           flags,
                           routeCount};
  h = mix(h, words, sizeof(words));
  const float values[] = {frozenProgress, speed, speedMultiplier};
  return mix(h, values, sizeof(values));
}
