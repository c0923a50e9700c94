/*
 * Drives WanderTrack and RideAroundTrack over a fake path network of four nodes, then checks which
 * nodes a track picks and what movement it orders. The tracks reach the world through AIService
 * and PedService, so the fakes answer from file-level globals that a test sets beforehand, and
 * they record searches, moves and notifications in others. SetUp rebuilds the nodes and clears
 * those globals, so a node handle has to be taken after it. A test calls Start with the ped's
 * first action context before it asks for nodes, points or updates.
 */
#include "acttree/controller/wander_tracks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"

namespace {

// A straight sidewalk of nodes 0..3 along x, 20 units apart, and a road node.
struct FakeNode {
  PathNodeView view;
  std::vector<int32_t> links;
};
std::vector<FakeNode> g_nodes;
int32_t g_coneSearches = 0;
int32_t g_searches = 0;
CVector g_heading;
const void* g_resume = nullptr;
uint16_t g_random = 0;
bool g_bike = false;
int32_t g_notified = 0;
struct Move {
  CVector point;
  uint32_t flags;
  float speed, radius;
};
std::vector<Move> g_moves;

// A handle is the address of an element of g_nodes, so it stays valid while the vector is neither
// grown nor cleared. Tests change nodes in place for that reason.
const void* Handle(int32_t i) { return &g_nodes[static_cast<size_t>(i)]; }
// Pointer subtraction turns a handle back into its index. A null handle has no index, so tests
// that could get one assert on it first.
int32_t Index(const void* n) {
  return static_cast<int32_t>(static_cast<const FakeNode*>(n) - g_nodes.data());
}

// The nodes above as the path network, their searches counted.
struct FakePathNetwork : AIService {
  bool PathNode(const void* n, PathNodeView& out) override {
    out = static_cast<const FakeNode*>(n)->view;
    return true;
  }
  const void* FindNearestPathNode(const CVector& at, bool sidewalk, float range,
                                  const CVector* cone, float) override {
    ++g_searches;
    if (cone) ++g_coneSearches;
    // A cone search finds nothing here, which forces the caller on to its fallback and lets a test
    // count how many cones were tried.
    if (cone) return nullptr;
    int32_t best = -1;
    float bestD = range;
    for (int32_t i = 0; i < static_cast<int32_t>(g_nodes.size()); ++i) {
      // A node is skipped when its road flag equals the sidewalk request: a sidewalk search passes
      // over road nodes, and a road search passes over the others.
      if (g_nodes[static_cast<size_t>(i)].view.road == sidewalk) continue;
      const float d = (g_nodes[static_cast<size_t>(i)].view.position - at).Magnitude();
      // The strict comparison leaves out a node exactly at the range and lets the lower index win
      // a tie. From x = 10, nodes 0 and 1 are both 10 away, so node 0 is chosen.
      if (d < bestD) {
        bestD = d;
        best = i;
      }
    }
    return best >= 0 ? Handle(best) : nullptr;
  }
  int32_t PathNodeLinkCount(const void* n) override {
    return static_cast<int32_t>(static_cast<const FakeNode*>(n)->links.size());
  }
  const void* PathNodeLink(const void* n, int32_t i) override {
    return Handle(static_cast<const FakeNode*>(n)->links[static_cast<size_t>(i)]);
  }
  const void* ChooseNextPathNode(CPed*, const void* n, const void* previous) override {
    for (int32_t l : static_cast<const FakeNode*>(n)->links)
      if (Handle(l) != previous) return Handle(l);
    // Reached at a dead end, where the one link leads back: arriving at node 0 from node 1 returns
    // node 1, so the walk turns round.
    return previous;
  }
};

// The wanderer's movement orders, wander record and statistics.
struct FakeWanderPeds : PedProvider {
  bool MoveTo(CPed*, const CVector& p, uint32_t flags, float speed, float radius) override {
    g_moves.push_back({p, flags, speed, radius});
    return true;
  }
  CVector* WanderHeading(CPed*) override { return &g_heading; }
  const void** WanderResumeNode(CPed*) override { return &g_resume; }
  uint16_t PedRandomNumber(CPed*) override { return g_random; }
  bool RidesBike(CPed*) override { return g_bike; }
  void VehicleNotify(CPed*) override { ++g_notified; }
  bool PedStat(CPed*, int32_t i, int32_t& out) override {
    // Statistic 24 reads 50 and the others read 0, and the call succeeds for any index.
    out = i == 24 ? 50 : 0;
    return true;
  }
};

class WanderTrackTest : public ::testing::Test {
 protected:
  // The fakes are declared before the ScopedService members that point at them. Members are
  // destroyed in reverse order, so the fakes outlive those pointers.
  FakePathNetwork paths_;
  FakeWanderPeds wanderer_;
  ScopedService<AIService> ai_{&paths_};
  ScopedService<PedService> peds_{&wanderer_};
  CPed ped;

  void SetUp() override {
    g_nodes.clear();
    for (int32_t i = 0; i < 4; ++i) {
      FakeNode n;
      n.view.position = CVector(20.0f * static_cast<float>(i), 0.0f, 0.0f);
      n.view.width = 20.0f;  // 2 units
      if (i > 0) n.links.push_back(i - 1);
      if (i < 3) n.links.push_back(i + 1);
      g_nodes.push_back(n);
    }
    g_coneSearches = g_searches = g_notified = 0;
    g_heading = CVector();
    g_resume = nullptr;
    g_random = 0;
    g_bike = false;
    g_moves.clear();
    // Halfway between nodes 0 and 1, so a plain nearest search is a tie that falls to node 0.
    ped.SetPositionXYZ(10.0f, 0.0f, 0.0f);
  }
  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
};

TEST_F(WanderTrackTest, ZeroHeadingSearchesThePlainNearestNode) {
  WanderTrack t;
  EXPECT_TRUE(t.KeepAlive());
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_EQ(g_coneSearches, 0);
  EXPECT_EQ(g_searches, 1);
  ASSERT_NE(t.ToNode(), nullptr);
  EXPECT_EQ(Index(t.ToNode()), 0);
  // The from-node is the to-node's link towards the ped.
  EXPECT_EQ(Index(t.FromNode()), 1);
  // With a heading the cones are tried first.
  g_heading = CVector(1.0f, 0.0f, 0.0f);
  // The cone count is still 0 from the first start, so the totals below belong to the second
  // track: two cones that fail, then one plain search, three in all.
  g_searches = 0;
  WanderTrack u;
  u.Start(Context());
  EXPECT_EQ(g_coneSearches, 2);
  EXPECT_EQ(g_searches, 3);
}

TEST_F(WanderTrackTest, ResumeNodeSkipsTheSearch) {
  // The search would have chosen node 0, so arriving at node 2 shows that the stored node was
  // used.
  g_resume = Handle(2);
  WanderTrack t;
  t.Start(Context());
  EXPECT_EQ(g_searches, 0);
  EXPECT_EQ(Index(t.ToNode()), 2);
}

TEST_F(WanderTrackTest, EachPedKeepsItsOwnLineWithinTheWidth) {
  WanderTrack t;
  t.Start(Context());
  CVector a, b;
  g_random = 0x40C0;
  t.GetNodePoint(a, Handle(1));
  g_random = 0xFF10;
  t.GetNodePoint(b, Handle(1));
  // Two different ped numbers must give clearly separate points at the same node, while the loop
  // below holds both within 2 units of node 1's centre at x = 20.
  EXPECT_GT((a - b).Magnitude(), 0.1f);
  for (const CVector& p : {a, b})
    EXPECT_LE((p - CVector(20.0f, 0.0f, 0.0f)).Magnitude(), 2.0f + 1e-5f);
}

TEST_F(WanderTrackTest, ANodePointFollowsThePedsNumberAsItChanges) {
  WanderTrack t, fresh;
  t.Start(Context());
  fresh.Start(Context());
  CVector first, other, again, unasked;
  g_random = 0x40C0;
  t.GetNodePoint(first, Handle(1));
  g_random = 0xFF10;
  t.GetNodePoint(other, Handle(1));
  g_random = 0x40C0;
  t.GetNodePoint(again, Handle(1));
  // This track has not been asked about any other number, so a match with the first result shows
  // that a point depends on the current number and not on earlier calls.
  fresh.GetNodePoint(unasked, Handle(1));
  // The comparisons are bitwise: a repeated number must reproduce the very same floats, not merely
  // close ones.
  EXPECT_NE(std::memcmp(&first, &other, sizeof(CVector)), 0);
  EXPECT_EQ(std::memcmp(&first, &again, sizeof(CVector)), 0);
  EXPECT_EQ(std::memcmp(&first, &unasked, sizeof(CVector)), 0);
}

TEST_F(WanderTrackTest, LookAheadGrowsOnABike) {
  struct Case {
    bool bike;
    // The expected steer point is 10 + 4 + 0.3 * 3 = 14.9 on foot and 10 + 4 + 0.3 * 12 = 17.6 on
    // a bike, so k is 3 or 12.
    float x;
  };
  // Ahead = (0 + 0) * 0.5 + (3 + 1) + 0.3 * k, from the ped at x = 10 between nodes 0 and 1.
  for (const Case c : {Case{false, 14.9f}, Case{true, 17.6f}}) {
    // With no width the node points lie on the line itself, so the ped's number cannot shift the
    // steer point.
    for (FakeNode& n : g_nodes) n.view.width = 0.0f;
    g_bike = c.bike;
    // Resuming at node 1 makes node 0 the from-node, so the track runs towards larger x and the
    // look-ahead adds to the ped's 10.
    g_resume = Handle(1);
    WanderTrack t;
    t.Start(Context());
    ASSERT_EQ(Index(t.FromNode()), 0);
    CVector steer;
    EXPECT_TRUE(t.GetSteerPoint(steer));
    EXPECT_NEAR(steer.x, c.x, 1e-4f) << (c.bike ? "bike" : "foot");
  }
}

TEST_F(WanderTrackTest, WalkEndNodeEndsTheTrack) {
  // Node 0 is the one the search picks from x = 10, so the track's target carries the flag from
  // the start. The first update then returns false and notifies once.
  g_nodes[0].view.flags = 0x20;
  WanderTrack t;
  t.Start(Context());
  EXPECT_FALSE(t.Update(0.02f));
  EXPECT_EQ(g_notified, 1);
}

TEST_F(WanderTrackTest, WanderMovesAndRemembersWhereItWent) {
  WanderTrack t;
  t.Start(Context());
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_FALSE(g_moves.empty());
  EXPECT_EQ(g_moves.back().flags, 0x21Cu);
  EXPECT_FLOAT_EQ(g_moves.back().speed, 0.3f);
  EXPECT_FLOAT_EQ(g_moves.back().radius, 0.3f);
  // The target is written back to the ped's resume slot, which is where a later Start looks before
  // it searches.
  EXPECT_EQ(g_resume, t.ToNode());
}

TEST_F(WanderTrackTest, RiderWithoutTargetKeepsItsLane) {
  // The default nodes are sidewalk nodes, which a road search would skip, so they all become road
  // nodes before the rider starts.
  for (FakeNode& n : g_nodes) n.view.road = true;
  RideAroundTrack t;
  EXPECT_EQ(t.Image().Size(), 52u);
  g_resume = Handle(1);  // cleared by the rider's start
  t.Start(Context());
  EXPECT_EQ(g_resume, nullptr);
  ASSERT_NE(t.ToNode(), nullptr);
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_FALSE(g_moves.empty());
  EXPECT_EQ(g_moves.back().flags, 0x1018u);
  EXPECT_FLOAT_EQ(g_moves.back().radius, 1.5f);
  EXPECT_FLOAT_EQ(g_moves.back().speed, 0.5f);
}

}  // namespace
