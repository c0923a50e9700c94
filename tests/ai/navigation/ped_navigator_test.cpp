/*
 * Checks how peds follow routes over small flat grid meshes, and how move orders and walkability
 * questions depend on whether such meshes exist. The fixture makes peds, gives them a navigator
 * with a target, and then plays the game loop by hand: advance the frame counter, update the
 * navigator, and move the ped along the direction and speed left in its action requests. Tests
 * read the navigator's plan count and route to tell a fresh plan from a kept one. The frame
 * counter and the walk clearance are global, so the fixture sets the first before each test and
 * restores the second after it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ai/ai_provider.h"
#include "ai/navigation/ped_navigator.h"
#include "ai/navigation/walkable_walks.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_mover.h"
#include "tests/ai/navigation/nav_mesh_support.h"
#include "tests/support/scoped_service.h"

namespace {

float FlatDistance(const CVector& a, const CVector& b) { return std::hypot(a.x - b.x, a.y - b.y); }

class NavigatorTest : public NavMeshTest {
 protected:
  void SetUp() override {
    NavMeshTest::SetUp();
    CFrameTimer::m_frameCounter = 100;
  }
  void TearDown() override {
    // Navigators are looked up by ped, so they go while the peds still exist.
    ReleaseAllPedNavigators();
    for (CPed* p : peds_) delete p;
    peds_.clear();
    SetWalkClearanceRadius(0.35f);
    NavMeshTest::TearDown();
  }
  CPed* MakePed(const CVector& at) {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    p->SetPositionXYZ(at.x, at.y, at.z);
    peds_.push_back(p);
    return p;
  }
  // A navigator with a move order's usual options.
  static PedNavigator* Order(CPed* p, const CVector& to) {
    PedNavigator* nav = GetPedNavigator(p);
    nav->speed = 1.0f;
    nav->walkFlags = 2;
    nav->clearanceAtEnd = 1;
    nav->ignoreTether = 1;
    nav->SetTarget(to, nullptr);
    return nav;
  }
  // Frames of walking: the ped steps along its motion input.
  static int32_t Walk(CPed* p, PedNavigator* nav, int32_t frames, float step = 0.1f) {
    // Returns the number of frames that moved the ped, so 0 means the first update already
    // refused. At the default step and an intention speed of 1, a frame covers 0.1 units.
    for (int32_t i = 0; i < frames; ++i) {
      ++CFrameTimer::m_frameCounter;
      if (!nav->Update()) return i;
      const PedActionRequests& r = *p->Requests();
      CVector at = p->GetPosition();
      at.x += r.IntentionDirection[0] * step * r.IntentionSpeed;
      at.y += r.IntentionDirection[1] * step * r.IntentionSpeed;
      p->SetPositionXYZ(at.x, at.y, at.z);
      // Heading 0 faces +y, hence the negated x: a step along +x gives atan2(-1, 0), a quarter
      // turn negative.
      p->SetHeading(std::atan2(-r.IntentionDirection[0], r.IntentionDirection[1]));
    }
    return frames;
  }
  std::vector<CPed*> peds_;
};

TEST_F(NavigatorTest, ATargetWithinTheArrivalRadiusPlansNothing) {
  AddMesh(40, Grid(6, 6, 1.0f, 1), CVector(0, 0, 0));
  CPed* p = MakePed({2.5f, 2.3f, 0});
  PedNavigator* nav = Order(p, {2.6f, 2.3f, 0});
  EXPECT_FALSE(nav->Update());
  EXPECT_EQ(nav->route.count, 0);
  EXPECT_EQ(nav->plans, 0);
}

TEST_F(NavigatorTest, WalksARouteAroundAWallToTheTarget) {
  std::vector<int32_t> wall;
  // Cells are numbered row by row, 12 to a row, so row 2 gives hole 30. Column 6 spans x from 6 to
  // 7, and only row 7, above y = 7, stays open.
  for (int32_t y = 0; y < 7; ++y) wall.push_back(y * 12 + 6);  // open only in the top row
  AddMesh(40, Grid(12, 8, 1.0f, 1, wall), CVector(0, 0, 0));
  CPed* p = MakePed({2.5f, 1.3f, 0});
  const CVector goal(9.5f, 1.3f, 0);
  PedNavigator* nav = Order(p, goal);
  ASSERT_TRUE(nav->Update());
  EXPECT_EQ(nav->plans, 1);
  // Start and goal are 7 apart in a straight line, so a length over 17 can only be a detour.
  EXPECT_GT(nav->lastRouteLength, 7.0f + 2 * 5.0f);
  EXPECT_GE(nav->route.count, 2);
  // It never stands in the wall and ends at the goal.
  float highest = 0;
  // The frame limit keeps a ped that never arrives from looping forever; a refused update ends the
  // walk early.
  for (int32_t i = 0; i < 2000 && FlatDistance(p->GetPosition(), goal) > 0.35f; ++i) {
    if (Walk(p, nav, 1) == 0) break;
    highest = std::max(highest, p->GetPosition().y);
    const CVector at = p->GetPosition();
    ASSERT_FALSE(at.x > 6.0f && at.x < 7.0f && at.y < 7.0f) << at.x << "," << at.y;
  }
  EXPECT_LT(FlatDistance(p->GetPosition(), goal), 0.4f);
  EXPECT_GT(highest, 7.0f);
}

TEST_F(NavigatorTest, ATargetSlidingAlongTheLineKeepsTheRoute) {
  AddMesh(40, Grid(12, 8, 1.0f, 1), CVector(0, 0, 0));
  CPed* p = MakePed({1.5f, 4.3f, 0});
  PedNavigator* nav = Order(p, {8.5f, 4.3f, 0});
  ASSERT_TRUE(nav->Update());
  ASSERT_EQ(nav->plans, 1);
  Walk(p, nav, 5);
  // The goal slides 0.5 further along the line already walked. The next update is expected to move
  // the route's goal, waypoint 0, and leave the plan count at 1.
  nav->SetTarget({9.0f, 4.3f, 0}, nullptr);
  EXPECT_EQ(nav->targetMoved, 1);
  Walk(p, nav, 1);
  EXPECT_EQ(nav->plans, 1);
  EXPECT_EQ(nav->route.waypoints[0].point.x, 9.0f);
}

TEST_F(NavigatorTest, OffTheMeshThePedDoesNotMove) {
  AddMesh(40, Grid(4, 4, 1.0f, 1), CVector(0, 0, 0));
  CPed* p = MakePed({30, 30, 0});
  PedNavigator* nav = Order(p, {1.5f, 1.5f, 0});
  EXPECT_FALSE(nav->Update());
}

TEST_F(NavigatorTest, MoveOrdersGoThroughTheNavigatorOnlyWhereMeshesAre) {
  ScopedProvider<AIService, AIProvider> ai;
  CPed* p = MakePed({1.5f, 1.3f, 0});
  PedMover mover(p);
  // No walkable mesh anywhere: straight at the destination.
  EXPECT_TRUE(mover.MoveTo({5.5f, 1.3f, 0}, 28, 0.7f, 0.3f, nullptr, 0));
  // Looking up does not create a navigator, so null shows the order bypassed it.
  EXPECT_EQ(FindPedNavigator(p), nullptr);
  EXPECT_NEAR(p->Requests()->IntentionDirection[0], 1.0f, 1e-5f);
  AddMesh(40, Grid(8, 4, 1.0f, 1), CVector(0, 0, 0));
  ++CFrameTimer::m_frameCounter;
  EXPECT_TRUE(mover.MoveTo({5.5f, 1.3f, 0}, 28, 0.7f, 0.3f, nullptr, 0));
  ASSERT_NE(FindPedNavigator(p), nullptr);
  EXPECT_EQ(FindPedNavigator(p)->plans, 1);
  EXPECT_EQ(p->Requests()->IntentionSpeed, 0.7f);
}

}  // namespace

namespace {
// The wander tracks' questions: with no mesh anywhere the answer is yes;
// where meshes are, the walk across them and the ped's place decide.
TEST_F(NavigatorTest, TheCirculatingTracksAskTheWalkableMeshes) {
  AIProvider ai;
  CPed* p = MakePed({1.5f, 1.3f, 0});
  EXPECT_TRUE(ai.CanWalkStraight(p, {1.5f, 1.3f, 0}, {30, 30, 0}, 0.3f));
  EXPECT_TRUE(ai.LocationValid(p, false));

  std::vector<int32_t> wall;
  for (int32_t y = 0; y < 8; ++y) wall.push_back(y * 12 + 6);  // a wall right across
  AddMesh(40, Grid(12, 8, 1.0f, 1, wall), CVector(0, 0, 0));
  GetPedNavigator(p)->walkFlags = 2;
  const struct {
    // With the wall closed in all 8 rows, the targets are on the ped's own side, beyond the wall,
    // and off the mesh.
    CVector to;
    bool walkable;
  } kWalks[] = {{{4.5f, 5.3f, 0}, true}, {{9.5f, 1.3f, 0}, false}, {{30, 30, 0}, false}};
  for (const auto& w : kWalks)
    EXPECT_EQ(ai.CanWalkStraight(p, {1.5f, 1.3f, 0}, w.to, 0.3f), w.walkable) << w.to.x;
  EXPECT_EQ(GetWalkClearanceRadius(), 0.35f) << "the clearance asked is given back";

  // The order of these three checks matters: passing false uses the place already stored, passing
  // true locates the ped first, and the last call then succeeds on that result.
  EXPECT_FALSE(ai.LocationValid(p, false)) << "not located yet";
  EXPECT_TRUE(ai.LocationValid(p, true));
  EXPECT_TRUE(ai.LocationValid(p, false));
  CPed* away = MakePed({30, 30, 0});
  GetPedNavigator(away);
  EXPECT_FALSE(ai.LocationValid(away, true));
}
}  // namespace
