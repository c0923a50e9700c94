// The autopilot on a small road network of the test's own: lanes and turns at a crossroads,
// dead ends, timing, joining the network, planned routes and spawn places.
#include "vehicles/road_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "app/core/frame_timer.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "tests/support/scoped_service.h"
#include "tests/vehicles/test_vehicle.h"

namespace {

// Answers the autopilot's road queries from plain vectors. A node's index is the order it was
// added in, and that order matters: link direction, lane counts and travel signs are all told from
// the lower-indexed end.
class FakeRoads : public AIService {
 public:
  struct Node {
    CVector p;
    uint8_t flags = 0;
    std::vector<std::pair<int32_t, int32_t>> slots;  // neighbour, link
  };
  std::vector<Node> nodes;
  std::vector<RoadLinkFacts> links;
  std::vector<int32_t> route;  // what a route plan answers

  int32_t Add(float x, float y, uint8_t flags = 0) {
    nodes.push_back({CVector(x, y, 0.0f), flags, {}});
    return static_cast<int32_t>(nodes.size()) - 1;
  }
  // Lanes towards the lower-indexed end and away from it.
  int32_t Connect(int32_t a, int32_t b, int32_t towardsLower, int32_t awayFromLower,
                  uint8_t median = 0) {
    // The order of the arguments does not matter, since the ends are sorted by index here and the
    // direction below runs from the lower to the higher.
    const int32_t lo = std::min(a, b), hi = std::max(a, b);
    const CVector pa = nodes[lo].p, pb = nodes[hi].p;
    RoadLinkFacts l;
    l.lowerNode = lo;
    // Midpoints are kept in eighths of a unit: a link from (0, 0) to (0, -50) has midY -25 * 8 =
    // -200.
    l.midX = static_cast<int16_t>((pa.x + pb.x) / 2.0f * 8.0f);
    l.midY = static_cast<int16_t>((pa.y + pb.y) / 2.0f * 8.0f);
    CVector d = pb - pa;
    const float m = std::sqrt(d.x * d.x + d.y * d.y);
    // The unit direction is scaled by 100 to fit a signed byte, so due north is (0, 100). The two
    // nodes must lie apart, as their distance is the divisor.
    l.dirX = static_cast<int8_t>(static_cast<int32_t>(d.x / m * 100.0f));
    l.dirY = static_cast<int8_t>(static_cast<int32_t>(d.y / m * 100.0f));
    // The low three bits count the lanes towards the lower end and the next three those away from
    // it: 2 and 2 give 2 + 16 = 18. A count above 7 would spill over.
    l.lanes = static_cast<uint8_t>(towardsLower | (awayFromLower << 3));
    l.median = median;
    links.push_back(l);
    const int32_t id = static_cast<int32_t>(links.size()) - 1;
    nodes[a].slots.push_back({b, id});
    nodes[b].slots.push_back({a, id});
    return id;
  }
  bool RoadNodeRecord(int32_t i, RoadNodeFacts& out) override {
    if (i < 0 || i >= static_cast<int32_t>(nodes.size())) return false;
    const Node& n = nodes[i];
    out.x = n.p.x;
    out.y = n.p.y;
    out.z = n.p.z;
    out.linkCount = static_cast<int32_t>(n.slots.size());
    // The link count shares the byte with the flags, so a node's own flags must keep clear of the
    // low bits: 0x10 on an arm with one link reads 0x11.
    out.flags = static_cast<uint8_t>(n.flags | out.linkCount);
    for (int32_t k = 0; k < out.linkCount; ++k) {
      out.neighbours[k] = n.slots[k].first;
      out.links[k] = n.slots[k].second;
    }
    return true;
  }
  bool RoadLinkRecord(int32_t i, RoadLinkFacts& out) override {
    if (i < 0 || i >= static_cast<int32_t>(links.size())) return false;
    out = links[i];
    return true;
  }
  // Picks the nearest node in a straight line and ignores the direction. A tie goes to the lower
  // index, and an empty network gives -1.
  int32_t FindRoadNodeForVehicle(const CVector& at, const CVector&) override {
    int32_t best = -1;
    float d = 1e9f;
    for (int32_t i = 0; i < static_cast<int32_t>(nodes.size()); ++i) {
      const CVector v = nodes[i].p - at;
      if (v.Magnitude() < d) {
        d = v.Magnitude();
        best = i;
      }
    }
    return best;
  }
  int32_t PlanRoadRoute(const CVector&, int32_t, const CVector&, int32_t, float, CEntity*,
                        int32_t* out, int32_t maxNodes) override {
    // Hands out the prepared route whatever the ends asked for, cut to the room the caller has.
    const int32_t n = std::min<int32_t>(maxNodes, static_cast<int32_t>(route.size()));
    for (int32_t i = 0; i < n; ++i) out[i] = route[i];
    return n;
  }
};

// A crossroads J with arms west, north and east, and the road south through P to S.
class RoadDriverTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    // Both clocks stand at the same fixed time, which the curve starts in the tests are reckoned
    // from.
    CFrameTimer::m_gameTimeMs = 100000;
    CFrameTimer::m_previousGameTimeMs = 100000;
    v_ = Make(kVehicleKindCar);
    ASSERT_NE(v_, nullptr);
  }
  void Build(int32_t lanes, uint8_t armFlags = 0) {
    // The order of these calls fixes the indices J 0, P 1, W 2, N 3, E 4 and S 5, which some tests
    // use as bare numbers. The lane count given applies to the road from P to J alone.
    J = roads_.Add(0, 0);
    P = roads_.Add(0, -50);
    W = roads_.Add(-50, 0, armFlags);
    N = roads_.Add(0, 50, armFlags);
    E = roads_.Add(50, 0, armFlags);
    S = roads_.Add(0, -100);
    sp_ = roads_.Connect(S, P, 2, 2);
    pj_ = roads_.Connect(P, J, lanes, lanes);
    roads_.Connect(J, W, 2, 2);
    jn_ = roads_.Connect(J, N, 2, 2);
    je_ = roads_.Connect(J, E, 2, 2);
  }
  // Driving north from P towards J in `lane`.
  void Approach(int32_t lane) {
    CRoadDriver& a = v_->autopilot;
    a = CRoadDriver(100000);
    a.prevNode = S;
    a.currentNode = P;
    a.nextNode = J;
    a.currentLink = sp_;
    a.nextLink = pj_;
    // Sign 1 means travel towards the lower index, which holds for both S (5) to P (1) and P (1)
    // to J (0).
    a.currentSign = 1;
    a.nextSign = 1;
    a.nextLane = static_cast<int8_t>(lane);
    // The curve ends at 99000 + 1000 = 100000, exactly the fixture's present time, so the next
    // node is due.
    a.curveStart = 99000;
    a.curveDuration = 1000;
  }
  void Place(float x, float y, float fx, float fy) {
    CMatrix m;
    m.SetIdentity();
    m.forward = CVector(fx, fy, 0.0f);
    // Right is forward turned a quarter clockwise: facing north (0, 1) gives (1, 0). The forward
    // given must have unit length.
    m.right = CVector(fy, -fx, 0.0f);
    m.position = CVector(x, y, 0.0f);
    v_->SetMatrix(m, true);
  }

  FakeRoads roads_;
  ScopedService<AIService> guard_{&roads_};
  TestVehicle* v_ = nullptr;
  int32_t J = 0, P = 0, W = 0, N = 0, E = 0, S = 0;
  int32_t sp_ = 0, pj_ = 0, jn_ = 0, je_ = 0;
};

TEST_F(RoadDriverTest, TheArrivingLaneDecidesTheTurns) {
  struct Case {
    int32_t lanes, lane;
    std::set<int32_t> exits;  // 2 west, 3 north, 4 east
  };
  // Of two lanes the left one may turn left or go straight and the right one may turn right or go
  // straight. Three lanes have one exit each, and a single lane has them all.
  const Case cases[] = {
      {2, 0, {2, 3}}, {2, 1, {4, 3}}, {3, 0, {2}}, {3, 1, {3}}, {3, 2, {4}}, {1, 0, {2, 3, 4}},
  };
  for (const Case& c : cases) {
    // Emptied by assignment, so the object guard_ has registered stays the same one and the node
    // indices start from 0 again.
    roads_ = FakeRoads();
    Build(c.lanes);
    std::set<int32_t> chosen;
    // The exit is drawn at random; sixty seeds let each permitted one turn up, and comparing whole
    // sets catches both a barred exit and a missing one.
    for (uint32_t seed = 1; seed <= 60; ++seed) {
      // Needed for each seed, because a pick moves the record one node on.
      Approach(c.lane);
      plat::CSRand(seed);
      EXPECT_FALSE(v_->autopilot.PickCruiseNode(v_));
      chosen.insert(v_->autopilot.nextNode);
      EXPECT_EQ(v_->autopilot.prevNode, P);
      EXPECT_EQ(v_->autopilot.currentNode, J);
      EXPECT_EQ(v_->autopilot.currentLink, pj_);
    }
    EXPECT_EQ(chosen, c.exits) << c.lanes << " lanes, lane " << c.lane;
  }
}

TEST_F(RoadDriverTest, AJunctionOfDeadEndsIsStillEntered) {
  // The three arms all carry the flag, so the only other way from J would be back to P.
  Build(1, 0x10);
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    Approach(0);
    v_->SetStatus(kStatusAIRoads);
    plat::CSRand(seed);
    v_->autopilot.PickCruiseNode(v_);
    EXPECT_NE(v_->autopilot.nextNode, P);
    EXPECT_EQ(v_->GetStatus(), kStatusAIRoads);
  }
}

TEST_F(RoadDriverTest, AnEndOfTheRoadTurnsBackUnderPhysics) {
  const int32_t a = roads_.Add(0, 0), b = roads_.Add(0, 40), c = roads_.Add(0, -40);
  const int32_t ca = roads_.Connect(c, a, 1, 1), ab = roads_.Connect(a, b, 1, 1);
  CRoadDriver& d = v_->autopilot;
  d.prevNode = c;
  d.currentNode = a;
  // b has a single link, so past it the only way is back to a.
  d.nextNode = b;
  d.currentLink = ca;
  d.nextLink = ab;
  d.nextSign = -1;
  v_->SetStatus(kStatusAIRoads);
  d.PickCruiseNode(v_);
  EXPECT_EQ(d.currentNode, b);
  EXPECT_EQ(d.nextNode, a);
  EXPECT_EQ(d.nextLink, ab);
  EXPECT_EQ(d.nextSign, 1);  // back from the higher index
  // Turning round takes the car off the road status, unlike the junction of dead ends, where the
  // status is kept.
  EXPECT_EQ(v_->GetStatus(), kStatusAISteered);
}

TEST_F(RoadDriverTest, StoppingAndStartingKeepsTheProgress) {
  Build(2);
  CRoadDriver& a = v_->autopilot;
  a.currentNode = J;
  a.nextNode = N;
  a.currentLink = pj_;
  a.currentSign = 1;
  a.nextLink = jn_;
  a.nextSign = -1;
  // At time 100000 the car is 1000 ms into a curve of 2000, which gives the 0.5 kept below.
  a.curveStart = 99000;
  a.curveDuration = 2000;
  a.SetSpeed(0.0f);
  EXPECT_EQ(a.speed, 0.0f);
  EXPECT_EQ(a.curveStart, kCurveFrozen);
  EXPECT_EQ(a.curveDuration, kCurveFrozen);
  EXPECT_FLOAT_EQ(a.frozenProgress, 0.5f);
  // The curve times now hold the frozen mark, so progress must not be worked out from them a
  // second time.
  a.SetSpeed(0.0f);  // stays where it stopped
  EXPECT_FLOAT_EQ(a.frozenProgress, 0.5f);
  a.SetSpeed(10.0f);
  ASSERT_NE(a.curveDuration, kCurveFrozen);
  EXPECT_GE(a.curveDuration, 10u);
  // The start is a whole millisecond, so progress may be off by one millisecond's share of the
  // curve.
  EXPECT_NEAR(a.ProgressAt(100000), 0.5f, 1.0f / static_cast<float>(a.curveDuration));

  // Too early in the game for the progress made: it stays frozen where it was.
  CFrameTimer::m_previousGameTimeMs = 10;
  // Half a curve before time 10 would lie below zero, which the unsigned start cannot hold. Only
  // the previous frame's clock is put back, so that is the one the restart reckons from.
  a.curveStart = a.curveDuration = kCurveFrozen;
  a.frozenProgress = 0.5f;
  a.SetSpeed(10.0f);
  EXPECT_EQ(a.curveDuration, kCurveFrozen);
  EXPECT_NEAR(a.frozenProgress, 0.5f, 0.01f);
}

TEST_F(RoadDriverTest, AnOverrunCarriesIntoTheNextCurve) {
  Build(1);
  Approach(0);
  CRoadDriver& a = v_->autopilot;
  a.AdvanceToNextNode(v_);  // order 0: cruising
  // The new curve starts where the old one ended, 99000 + 1000.
  EXPECT_EQ(a.curveStart, 100000u);
  EXPECT_EQ(a.curveDuration, a.CurveDurationNow());
  EXPECT_EQ(a.currentNode, J);
  // A long frame: 0.3 of the new curve is already driven.
  a.curveStart = 98000;
  a.curveDuration = 1000;
  // The next curve starts at 98000 + 1000 = 99000, so by 99300 it has run 300 ms. This time serves
  // the sum alone and is not given to the driver.
  const uint32_t now = 99300;
  a.AdvanceToNextNode(v_);
  EXPECT_EQ(now - a.curveStart, 300u);
}

TEST_F(RoadDriverTest, LanesLieRightOfTheTravelFromTheMedian) {
  Build(2);
  roads_.links[je_].median = 40;
  CRoadDriver& a = v_->autopilot;
  a.nextLink = je_;
  a.nextSign = -1;  // from J (the lower index) east to E
  // The link's middle is (25, 0). Lane 0 lies 5 to the right of eastward travel and each further
  // lane another 5. The link has two lanes each way, so lane 2 shows that the index is not held to
  // the count.
  const float expect[3][2] = {{25.0f, -5.0f}, {25.0f, -10.0f}, {25.0f, -15.0f}};
  for (int32_t lane = 0; lane < 3; ++lane) {
    a.nextLane = static_cast<int8_t>(lane);
    CVector p;
    a.GetNextLanePoint(p);
    EXPECT_NEAR(p.x, expect[lane][0], 0.01f) << lane;
    EXPECT_NEAR(p.y, expect[lane][1], 0.01f) << lane;
  }
  float x = 0.0f, y = 0.0f;
  a.GetNextLinkDirection(x, y);
  EXPECT_NEAR(x, 1.0f, 0.01f);
  EXPECT_NEAR(y, 0.0f, 0.01f);
  a.nextSign = 1;  // westwards: lane 0 lies north
  a.nextLane = 0;
  CVector p;
  a.GetNextLanePoint(p);
  EXPECT_NEAR(p.y, 5.0f, 0.01f);
}

TEST(RoadGeometry, TurnsCurvesAndSpawnPlaces) {
  const CVector p(0, -10, 0), j(0, 0, 0);
  EXPECT_EQ(ClassifyTurn(p, j, CVector(-10, 0, 0)), kTurnLeft);
  EXPECT_EQ(ClassifyTurn(p, j, CVector(10, 0, 0)), kTurnRight);
  EXPECT_EQ(ClassifyTurn(p, j, CVector(1, 10, 0)), kTurnStraight);
  // With no distance between the first two points there is no direction to turn from, and the
  // answer is 0.
  EXPECT_EQ(ClassifyTurn(j, j, CVector(1, 10, 0)), 0);

  const CVector a(0, 0, 0), b(10, 10, 0), dA(0, 1, 0), dB(1, 0, 0);
  CVector point, velocity;
  CurvePointAndVelocity(a, b, dA, dB, 0.0f, 2000, point, velocity);
  EXPECT_NEAR(point.x, 0.0f, 1e-4f);
  EXPECT_NEAR(point.y, 0.0f, 1e-4f);
  // The ends are 14.14 apart and the curve takes 2 seconds, so the speed at both ends is 14.14 *
  // 0.5 / 2, about 3.54: along dA at the start and along dB at the end.
  const float g = std::sqrt(200.0f);
  EXPECT_NEAR(velocity.y, g * 0.5f / 2.0f, 1e-3f);
  CurvePointAndVelocity(a, b, dA, dB, 1.0f, 2000, point, velocity);
  EXPECT_NEAR(point.x, 10.0f, 1e-4f);
  EXPECT_NEAR(point.y, 10.0f, 1e-4f);
  EXPECT_NEAR(velocity.x, g * 0.5f / 2.0f, 1e-3f);
  // Parallel lanes add the sideways step to the length.
  EXPECT_NEAR(CurveLength(CVector(0, 0, 0), CVector(0, 10, 0), dA, dA), 10.0f, 1e-4f);
  EXPECT_NEAR(CurveLength(CVector(0, 0, 0), CVector(3, 4, 0), dA, dA), 5.0f + 3.0f, 1e-4f);
  EXPECT_NEAR(CurveLength(CVector(0, 0, 0), CVector(3, 4, 0), dA, dB), 5.0f, 1e-4f);

  struct Spawn {
    float fraction, link, model, expect;
  };
  // A model of 4 on a link of 10 is kept 3 from either end, hence 0.3 and 0.7. A link of 5 has no
  // room for that at both ends, so the middle is taken.
  const Spawn spawns[] = {
      {0.0f, 10.0f, 4.0f, 0.3f}, {1.0f, 10.0f, 4.0f, 0.7f},  {0.45f, 10.0f, 4.0f, 0.45f},
      {0.0f, 5.0f, 4.0f, 0.5f},  {0.9f, 100.0f, 4.0f, 0.9f},
  };
  for (const Spawn& s : spawns)
    EXPECT_NEAR(ClampSpawnFraction(s.fraction, s.link, s.model), s.expect, 1e-5f) << s.fraction;
}

TEST_F(RoadDriverTest, JoiningTheNetworkFollowsTheHeading) {
  {
    // Kept to these braces, since the cases below need roads_ to answer again. With no network to
    // join, the result is 0.
    ScopedService<AIService> none;
    bool reversed = false;
    Place(0, -20, 0, 1);
    EXPECT_EQ(v_->autopilot.JoinRoadNetwork(v_, &reversed), 0);
  }
  Build(2);
  struct Case {
    float fy;
    int32_t current, next;
    bool reversed;
  };
  // Here 1 is P and 0 is J. J is the nearer node both times, 20 away against 30, so it is the
  // heading that decides which of the two is driven towards.
  const Case cases[] = {{1.0f, 1, 0, false}, {-1.0f, 0, 1, true}};
  for (const Case& c : cases) {
    Place(0, -20, 0, c.fy);
    bool reversed = false;
    CRoadDriver& a = v_->autopilot;
    EXPECT_EQ(a.JoinRoadNetwork(v_, &reversed), 2);
    EXPECT_EQ(a.currentNode, c.current);
    EXPECT_EQ(a.nextNode, c.next);
    EXPECT_EQ(reversed, c.reversed);
    EXPECT_EQ(a.nextLink, pj_);
    EXPECT_EQ(a.currentLane, 0);
  }
  // Facing north from P: the link behind P is the one from S.
  Place(0, -20, 0, 1);
  v_->autopilot.JoinRoadNetwork(v_, nullptr);
  // Works from the nodes the join has just set, so it must come after it.
  EXPECT_EQ(v_->autopilot.SetLinksFromNodes(v_), 1);
  EXPECT_EQ(v_->autopilot.currentLink, sp_);
}

TEST_F(RoadDriverTest, ARouteIsPlannedAndFollowed) {
  Build(2);
  Place(0, -60, 0, 1);
  CRoadDriver& a = v_->autopilot;
  // One node makes no stretch of road to drive, so the plan fails; true is the answer for failure
  // here.
  roads_.route = {P};
  EXPECT_TRUE(a.PlanRouteToCoords(v_, 0, 60, 0));
  EXPECT_EQ(a.routeCount, 0);
  roads_.route = {P, J, N};
  EXPECT_FALSE(a.PlanRouteToCoords(v_, 0, 60, 0));
  EXPECT_EQ(a.currentNode, P);
  EXPECT_EQ(a.nextNode, J);
  EXPECT_EQ(a.nextLink, pj_);
  ASSERT_EQ(a.routeCount, 1);
  // The first two nodes become the current and the next one, and only what lies beyond them is
  // kept in the route.
  EXPECT_EQ(a.route[0], N);
  // Under this order the advance takes its next node from the route, where order 0 would draw one
  // at random.
  a.order = 8;
  a.curveStart = 99000;
  a.curveDuration = 1000;
  a.AdvanceToNextNode(v_);
  EXPECT_EQ(a.currentNode, J);
  EXPECT_EQ(a.nextNode, N);
  EXPECT_EQ(a.nextLink, jn_);
  EXPECT_EQ(a.routeCount, 0);
  // Nothing left to plan: the record stays on its curve.
  roads_.route = {};
  EXPECT_TRUE(a.PickNodeOnRoute(v_));
  EXPECT_EQ(a.currentNode, J);
}

TEST_F(RoadDriverTest, WithoutARouteTheExitNearestTheTargetIsTaken) {
  Build(2);
  Place(0, -50, 0, 1);
  Approach(0);
  CRoadDriver& a = v_->autopilot;
  a.order = 14;
  // W is about 54 from this target and N about 104, so W wins.
  a.targetPoint = CVector(-100, 20, 0);
  a.AdvanceToNextNode(v_);
  EXPECT_EQ(a.nextNode, W);
  // Starts from a new driver, which is why the order and target are set again. Lane 0 of two could
  // not turn east when cruising; heading for a target, it may.
  Approach(0);
  a.order = 14;
  a.targetPoint = CVector(100, -10, 0);
  a.AdvanceToNextNode(v_);
  EXPECT_EQ(a.nextNode, E);
}

}  // namespace
