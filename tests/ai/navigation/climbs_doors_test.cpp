/*
 * Checks how a ped's navigator lines up with a climb and which doors it asks for. The climb tests
 * build a small walkable mesh, place a ped relative to the measured climb edge and pass a
 * direction and target through ApproachClimb, which may rewrite both. The door tests fill the
 * navigator's list of nearby doors by hand, run UpdateDoors over several frames and look at the
 * door slots. Navigators are looked up by ped, so the shared fixture releases them before it
 * deletes the peds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/navigation/ped_navigator.h"
#include "ai/navigation/walkable_walks.h"
#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "peds/ped.h"
#include "tests/ai/navigation/nav_mesh_support.h"
#include "world/entities/door_manager.h"

namespace {

class ClimbDoorTest : public NavMeshTest {
 protected:
  void SetUp() override {
    NavMeshTest::SetUp();
    // A fixed starting frame keeps anything that depends on the frame number the same from run to
    // run.
    CFrameTimer::m_frameCounter = 100;
    CDoorManager::ResetState();
  }
  // Order matters: navigators are tied to peds and go first, then the peds, and the mesh world
  // last.
  void TearDown() override {
    ReleaseAllPedNavigators();
    for (CPed* p : peds_) delete p;
    peds_.clear();
    CDoorManager::ResetState();
    NavMeshTest::TearDown();
  }
  // The fixture owns the ped and deletes it in TearDown, so tests must not.
  CPed* MakePed(const CVector& at, float heading) {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    p->SetPositionXYZ(at.x, at.y, at.z);
    p->SetHeading(heading);
    peds_.push_back(p);
    return p;
  }
  std::vector<CPed*> peds_;
};

// A row of 2 x 2 cells whose third cell is a climb; the climb location lies
// just inside one of its triangles, and the edge it meets is measured back.
struct ClimbEdge {
  WalkableLocation location;
  // Along and inward are flat unit vectors at right angles, with inward pointing from the edge
  // into the climb triangle.
  CVector start, along, inward;
  float length = 0.0f;
};

struct ClimbCase {
  const char* name;
  float t;         // where along the edge the ped stands (0 start, 1 end)
  float distance;  // how far back from the edge line
  // In radians; 0 means square to the edge.
  float facing;    // the ped's heading minus the heading into the edge
  // What ApproachClimb should leave behind: lined up with the edge, allowed to climb, speed cut to
  // 0, or sent sideways along the edge first.
  bool precise, ready, stands, slides;
};
// Lets the test framework print the case's name rather than the raw bytes of the struct.
void PrintTo(const ClimbCase& c, std::ostream* os) { *os << c.name; }

class ClimbApproachTest : public ClimbDoorTest, public ::testing::WithParamInterface<ClimbCase> {
 protected:
  ClimbEdge MakeClimb() {
    ColFileModel m = MakeWalkableGrid(4, 1, 2.0f);
    // Each cell has two triangles, so the third cell is faces 4 and 5.
    m.faces[4].surface = m.faces[5].surface = kWalkClassClimb;
    BuildColAdjacency(m, 1);
    FitColBounds(m);
    AddMesh(40, m, CVector(0, 0, 0));
    ClimbEdge e;
    e.location = Locate({4.05f, 1.0f, 0.0f});
    CVector a, b;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_GE(CWalkableMeshQueryService::NearestTriangleEdge(e.location, &a, &b), 0);
    e.start = a;
    e.length = std::hypot(b.x - a.x, b.y - a.y);
    e.along = CVector((b.x - a.x) / e.length, (b.y - a.y) / e.length, 0);
    CVector v[3];
    TriangleWorld(*e.location.mesh, e.location.triangle, v);
    const CVector c = (v[0] + v[1] + v[2]) * (1.0f / 3.0f);
    e.inward = CVector(-e.along.y, e.along.x, 0);
    // Turning the edge by 90 degrees may give either side, so the triangle's centre decides. For
    // an edge running up +y at x = 4 the turned vector is (-1, 0); the centre lies at a larger x,
    // the dot product is negative, and it flips to (1, 0).
    if (e.inward.x * (c.x - a.x) + e.inward.y * (c.y - a.y) < 0) e.inward = e.inward * -1.0f;
    return e;
  }
};

TEST_P(ClimbApproachTest, LinesUpSquareAndInsideTheEnds) {
  const ClimbCase& c = GetParam();
  const ClimbEdge e = MakeClimb();
  // The fraction sets the place along the edge, and the distance is then taken back out of the
  // climb, against inward.
  const CVector at = e.start + e.along * (c.t * e.length) - e.inward * c.distance;
  // Inverse of forward = (-sin h, cos h): an inward of (1, 0) gives atan2(-1, 0), a heading of
  // -pi/2.
  const float intoEdge = std::atan2(-e.inward.x, e.inward.y);
  CPed* p = MakePed(at, intoEdge + c.facing);
  PedNavigator* nav = GetPedNavigator(p);
  nav->walkFlags = kWalkClimbAllowed;
  nav->speed = 1.0f;
  nav->climbLocation = e.location;
  // Deliberately 0.6 rad off square, so a direction that was left alone cannot pass for one that
  // was lined up.
  CVector direction = HeadingToForward(intoEdge + 0.6f);
  CVector target = at + direction * 5.0f;
  nav->ApproachClimb(direction, target);
  EXPECT_EQ(nav->preciseApproach, c.precise ? 1 : 0);
  // Judged by the ped's heading, not by the direction passed in: 0.1 rad is about 6 degrees and
  // passes, 0.5 rad is about 29 and does not.
  EXPECT_EQ(nav->climbReady, c.ready ? 1 : 0);
  // Only the cases 0.3 from the line stop the ped; from 1.0 away it may be ready and still keep
  // walking.
  EXPECT_EQ(nav->speed, c.stands ? 0.0f : 1.0f);
  if (c.precise) {
    EXPECT_NEAR(direction.x, e.inward.x, 1e-5f);
    EXPECT_NEAR(direction.y, e.inward.y, 1e-5f);
  }
  if (c.slides) {
    // Along the edge away from the near end, just far enough to be 0.35 inside.
    const float sign = c.t > 0.5f ? -1.0f : 1.0f;
    EXPECT_NEAR(direction.x, e.along.x * sign, 1e-5f);
    EXPECT_NEAR(direction.y, e.along.y * sign, 1e-5f);
    // The distance to the nearer end is measured along the edge: with a length of 2 and t = 0.9 it
    // is 0.2, leaving 0.15 to travel.
    const float travel = 0.35f - (c.t > 0.5f ? 1.0f - c.t : c.t) * e.length;
    EXPECT_NEAR(std::hypot(target.x - at.x, target.y - at.y), travel, 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClimbApproachTest,
    ::testing::Values(ClimbCase{"MiddleFarBackFacing", 0.5f, 1.0f, 0.1f, true, true, false, false},
                      ClimbCase{"MiddleCloseFacing", 0.5f, 0.3f, 0.0f, true, true, true, false},
                      // More than 22.5 degrees off square: lined up but not ready yet.
                      ClimbCase{"MiddleCloseTurnedAway", 0.5f, 0.3f, 0.5f, true, false, true,
                                false},
                      // Out of reach to climb from.
                      ClimbCase{"MiddleTooFar", 0.5f, 3.0f, 0.0f, true, false, false, false},
                      // 0.2 from an end and close to the line: slides 0.15 along it first.
                      ClimbCase{"NearTheEnd", 0.9f, 0.3f, 0.0f, false, false, false, true},
                      ClimbCase{"NearTheStart", 0.1f, 0.3f, 0.0f, false, false, false, true}),
    [](const ::testing::TestParamInfo<ClimbCase>& info) { return std::string(info.param.name); });

TEST_F(ClimbApproachTest, PastTheEdgeLineTheClimbIsForgotten) {
  const ClimbEdge e = MakeClimb();
  // Halfway along but 0.2 beyond the line, on the climb's own side.
  const CVector at = e.start + e.along * e.length * 0.5f + e.inward * 0.2f;
  CPed* p = MakePed(at, 0.0f);
  PedNavigator* nav = GetPedNavigator(p);
  nav->climbLocation = e.location;
  // Both flags are set beforehand so that their clearing can be seen.
  nav->climbReady = 1;
  nav->preciseApproach = 1;
  CVector direction(0, 1, 0), target = at;
  nav->ApproachClimb(direction, target);
  EXPECT_EQ(nav->climbLocation.mesh, nullptr);
  EXPECT_EQ(nav->climbReady, 0);
  EXPECT_EQ(nav->preciseApproach, 0);
  // The direction passes through unchanged, as there is no longer an edge to line up with.
  EXPECT_EQ(direction.y, 1.0f);
}

// A door at (0, 5) facing +y; the ped at (0, 3.5) facing it.
struct DoorCase {
  const char* name;
  CVector target;
  float speed;
  bool player;
  bool registered;
};
void PrintTo(const DoorCase& c, std::ostream* os) { *os << c.name; }

class DoorWayTest : public ClimbDoorTest, public ::testing::WithParamInterface<DoorCase> {};

TEST_P(DoorWayTest, OnlyADoorBetweenThePedAndItsTargetIsAskedFor) {
  const DoorCase& c = GetParam();
  // A ped plays the door, since the nearby list takes any entity.
  CPed* door = MakePed({0, 5, 0}, 0.0f);
  CPed* p = MakePed({0, 3.5f, 0}, 0.0f);
  if (c.player) p->facts.Faction = kPedTypePlayer1;
  PedNavigator* nav = GetPedNavigator(p);
  // With the route switched off, the steer point alone is what the ped is heading for.
  nav->useRoute = 0;
  nav->steerPoint = c.target;
  nav->steering.nearbyDoors[0].Set(door->AsEntity());
  nav->steering.doorCount = 1;
  // The frame number moves on before each call, so the doors are looked at on four different
  // frames.
  for (int32_t frame = 0; frame < 4; ++frame) {
    ++CFrameTimer::m_frameCounter;
    nav->UpdateDoors(c.speed);
  }
  EXPECT_EQ(nav->doorSlots[0].Get() == door->AsEntity(), c.registered);
  // One door takes one slot; repeated updates must not enter it a second time.
  EXPECT_EQ(nav->doorSlots[1].Get(), nullptr);
  if (!c.registered) return;
  // Walked away past 2.1: the slot is let go on the next step.
  p->SetPositionXYZ(0, 2.5f, 0);
  // The ped is now 2.5 from the door instead of 1.5, while speed and target are unchanged, so
  // distance alone frees the slot.
  nav->UpdateDoors(c.speed);
  EXPECT_EQ(nav->doorSlots[0].Get(), nullptr);
}

// The door's line is y = 5: a target at y = 8 lies beyond it and one at y = 4 does not. A standing
// ped and the player get no slot even with the target beyond.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoorWayTest,
    ::testing::Values(DoorCase{"TargetBeyond", {0, 8, 0}, 1.0f, false, true},
                      DoorCase{"TargetOnThePedsSide", {1, 4, 0}, 1.0f, false, false},
                      DoorCase{"Standing", {0, 8, 0}, 0.0f, false, false},
                      DoorCase{"ThePlayer", {0, 8, 0}, 1.0f, true, false}),
    [](const ::testing::TestParamInfo<DoorCase>& info) { return std::string(info.param.name); });

}  // namespace
