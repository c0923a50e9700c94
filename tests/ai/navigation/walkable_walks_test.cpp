#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/navigation/walkable_walks.h"
#include "tests/ai/navigation/nav_mesh_support.h"

namespace {

class WalksTest : public NavMeshTest {
 protected:
  void SetUp() override {
    NavMeshTest::SetUp();
    SetWalkClearanceRadius(0.35f);
  }
  void TearDown() override {
    SetWalkClearanceRadius(0.35f);
    NavMeshTest::TearDown();
  }
};

struct CrossCase {
  const char* name;
  CVector a0, a1, b0, b1;
  bool crosses;
};

class Intersect2DCases : public ::testing::TestWithParam<CrossCase> {};

TEST_P(Intersect2DCases, StrictBounds) {
  const CrossCase& c = GetParam();
  float t = -1;
  CVector p;
  EXPECT_EQ(col_line::Intersect2D(CColLine(c.a0, c.a1), CColLine(c.b0, c.b1), &t, &p), c.crosses);
  if (c.crosses) {
    EXPECT_GT(t, 0.0f);
    EXPECT_LT(t, 1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Segments, Intersect2DCases,
    ::testing::Values(
        CrossCase{"Cross", {0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, true},
        CrossCase{"TouchAtEnd", {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 0, 0}, false},
        CrossCase{"Parallel", {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, false},
        CrossCase{"ShortOfIt", {0, 0, 0}, {0.9f, 0.9f, 5}, {0, 2, 0}, {2, 0, 0}, false},
        CrossCase{"HeightIgnored", {0, 0, 9}, {2, 2, -9}, {0, 2, 0}, {2, 0, 0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColLineOps, ProjectionLookAheadAndClosest) {
  const CColLine l({0, 0, 0}, {4, 0, 0});
  float t = 0;
  EXPECT_EQ(col_line::ProjectPoint(l, CVector(1, 3, 0), &t).x, 1.0f);
  EXPECT_EQ(t, 0.25f);
  EXPECT_EQ(col_line::ProjectPoint(l, CVector(-1, 3, 0), &t).x, 0.0f);
  EXPECT_EQ(col_line::ProjectPoint(l, CVector(9, 3, 0), &t).x, 4.0f);
  EXPECT_EQ(col_line::DistanceToPoint2D(CColLine({1, 1, 0}, {1, 1, 0}), CVector(4, 5, 7)), 5.0f);
  // Look-ahead: 3-4-5 triangle.
  EXPECT_NEAR(col_line::LookAheadPoint(l, CVector(0, 3, 0), 5.0f, &t).x, 4.0f, 1e-5f);
  EXPECT_NEAR(
      col_line::LookAheadPoint(CColLine({0, 0, 0}, {10, 0, 0}), CVector(1, 3, 0), 5.0f, &t).x, 5.0f,
      1e-5f);
  const CColLine cross({0, -1, 0}, {0, 1, 0});
  EXPECT_NEAR(col_line::ClosestPointToLine(l, cross, 0.0f).x, 0.0f, 1e-6f);
  EXPECT_NEAR(col_line::ClosestPointToLine(l, cross, 1.0f).x, 1.0f, 1e-6f);
  EXPECT_EQ(col_line::ClosestPointToLine(l, cross, 3.0f).x, 2.0f);  // midpoint
}

TEST_F(WalksTest, WalksAcrossTheMeshAndNotAcrossAHole) {
  AddMesh(40, Grid(6, 6, 1.0f, 1, {2 * 6 + 3}), CVector(0, 0, 0));
  EXPECT_TRUE(
      WalkBetweenLocations(Locate({0.6f, 0.4f, 0}), Locate({5.4f, 1.3f, 0}), 0, 0, true, nullptr));
  // Straight through the missing cell (3, 2).
  EXPECT_FALSE(
      WalkBetweenLocations(Locate({0.5f, 2.5f, 0}), Locate({5.5f, 2.5f, 0}), 0, 0, false, nullptr));
}

TEST_F(WalksTest, ALinePassingABorderCornerIsRefusedUnlessTheRadiusIsZero) {
  // Cell (2, 1) is missing: its corner (2, 1) is a border vertex.
  AddMesh(40, Grid(4, 3, 1.0f, 1, {1 * 4 + 2}), CVector(0, 0, 0));
  const WalkableLocation a = Locate({0.5f, 0.9f, 0}), b = Locate({3.5f, 0.9f, 0});
  EXPECT_FALSE(WalkBetweenLocations(a, b, 0, 0, false, nullptr));
  ScopedWalkClearance bare(0.0f);
  EXPECT_TRUE(WalkBetweenLocations(a, b, 0, 0, false, nullptr));
}

TEST_F(WalksTest, WalkingAroundVertices) {
  AddMesh(40, Grid(4, 4, 1.0f, 1), CVector(0, 0, 0));
  // Edge 0 of the upper triangle of a cell starts at the cell's corner.
  const WalkableLocation inner = Locate({1.3f, 1.6f, 0});
  EXPECT_TRUE(WalkAroundVertex(inner, 0, -1, nullptr, nullptr, 0, 0));
  EXPECT_FALSE(IsBorderVertex(inner, 0, -1, 0, 0));
  const WalkableLocation corner = Locate({0.2f, 0.6f, 0});
  EXPECT_TRUE(IsBorderVertex(corner, 0, -1, 0, 0));
}

TEST_F(WalksTest, ClearanceNearAndFarFromTheBorder) {
  AddMesh(40, Grid(4, 4, 1.0f, 1), CVector(0, 0, 0));
  EXPECT_TRUE(HasClearance(Locate({2.0f, 2.2f, 0}), {2.0f, 2.2f, 0}, -1, 0, 0));
  EXPECT_TRUE(HasClearance(Locate({1.5f, 1.7f, 0}), {1.5f, 1.7f, 0}, -1, 0, 0));
  EXPECT_FALSE(HasClearance(Locate({0.2f, 2.2f, 0}), {0.2f, 2.2f, 0}, -1, 0, 0));
  ScopedWalkClearance bare(0.0f);
  EXPECT_TRUE(HasClearance(Locate({0.2f, 2.2f, 0}), {0.2f, 2.2f, 0}, -1, 0, 0));
}

struct ClassCase {
  const char* name;
  uint8_t slopeClass;  // of the rising triangle
  uint8_t flags;
  bool intoSlope;      // flat -> slope across the slope's low edge
  bool downFromSlope;  // slope -> flat across its low edge
  bool acrossSlope;    // slope -> its neighbour in the same cell (not its low edge)
};

class ClassRules : public WalksTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(ClassRules, EnteringAndLeavingClassTriangles) {
  const ClassCase& c = GetParam();
  ColFileModel m = MakeWalkableGrid(2, 1, 1.0f);
  m.vertices[2].z = m.vertices[5].z = 1.0f;  // the far column rises
  m.faces[2].surface = c.slopeClass;         // faces: cell 0 up, down; cell 1 up, down
  BuildColAdjacency(m, 1);
  FitColBounds(m);
  AddMesh(40, m, CVector(0, 0, 0));
  const WalkableLocation flat = Locate({0.8f, 0.3f, 0.0f});   // cell 0, lower triangle
  const WalkableLocation slope = Locate({1.2f, 0.7f, 0.3f});  // cell 1, upper triangle
  ASSERT_EQ(slope.triangle, 2);
  WalkableLocation n;
  EXPECT_EQ(StepToNeighbour(flat, 1, c.flags, 0, n), c.intoSlope);
  EXPECT_EQ(StepToNeighbour(slope, 0, c.flags, 0, n), c.downFromSlope);
  EXPECT_EQ(StepToNeighbour(slope, 2, c.flags, 0, n), c.acrossSlope);
}

INSTANTIATE_TEST_SUITE_P(Classes, ClassRules,
                         ::testing::Values(ClassCase{"Ordinary", 0, 0, true, true, true},
                                           ClassCase{"ClimbWithoutFlag", kWalkClassClimb, 0, false,
                                                     true, true},
                                           ClassCase{"ClimbWithFlag", kWalkClassClimb,
                                                     kWalkClimbAllowed, true, true, true},
                                           ClassCase{"Drop", kWalkClassDrop, 0, false, true, true},
                                           ClassCase{"DropDownOnly", kWalkClassDrop,
                                                     kWalkDropDownOnly, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WalksTest, StayingOnASurfaceClass) {
  ColFileModel m = MakeWalkableGrid(3, 1, 1.0f);
  m.faces[2].surface = m.faces[3].surface = 9;  // the middle cell is class 9
  BuildColAdjacency(m, 1);
  AddMesh(40, m, CVector(0, 0, 0));
  const WalkableLocation outside = Locate({0.8f, 0.3f, 0}), inside = Locate({1.3f, 0.7f, 0});
  WalkableLocation n;
  EXPECT_TRUE(StepToNeighbour(outside, 1, kWalkStayOnClass, 9, n));  // may enter
  EXPECT_FALSE(StepToNeighbour(inside, 0, kWalkStayOnClass, 9, n));  // may not leave
  EXPECT_TRUE(StepToNeighbour(inside, 0, 0, 9, n));
}

TEST_F(WalksTest, WalkTowardAPointInsideTheStartTriangle) {
  AddMesh(40, Grid(2, 2, 1.0f, 1), CVector(0, 0, 0));
  const WalkableLocation a = Locate({1.6f, 0.2f, 0});
  WalkableLocation end;
  ASSERT_TRUE(WalkTowardPoint(a, {1.8f, 0.3f, 0}, 0, &end, 0, false, nullptr));
  EXPECT_EQ(end.triangle, a.triangle);
  EXPECT_EQ(end.point.x, 1.8f);
  ASSERT_TRUE(WalkTowardPoint(a, {0.3f, 1.6f, 0}, 0, &end, 0, false, nullptr));
  EXPECT_EQ(end.triangle, Locate({0.3f, 1.6f, 0}).triangle);
  EXPECT_FALSE(WalkTowardPoint(a, {5.0f, 0.5f, 0}, 0, &end, 0, false, nullptr));  // off the mesh
}

TEST_F(WalksTest, CanWalkStraightReportsAnObstacleOnTheLine) {
  AddMesh(40, Grid(8, 4, 1.0f, 1), CVector(0, 0, 0));
  BoxModel(60, CVector(-0.4f, -0.4f, 0), CVector(0.4f, 0.4f, 1));
  CObject* crate = Object(60, CVector(4.0f, 2.0f, 0.0f));
  AddEntityObstacle(crate);
  ASSERT_EQ(ObstacleCount(), 1);
  bool crosses = false;
  EXPECT_TRUE(CanWalkStraight({1.3f, 2.1f, 0}, {6.7f, 2.1f, 0}, &crosses, 0, 0));
  EXPECT_TRUE(crosses);
  EXPECT_TRUE(CanWalkStraight({1.3f, 0.9f, 0}, {6.7f, 0.9f, 0}, &crosses, 0, 0));
  EXPECT_FALSE(crosses);
  EXPECT_FALSE(CanWalkStraight({1.3f, 2.1f, 0}, {12, 2.1f, 0}, &crosses, 0, 0));
}

// A walk takes each owner's placement once and must take it again where it
// crosses onto another mesh: the far mesh's triangles stand 4 units on.
TEST_F(WalksTest, AWalkAcrossTwoMeshesPlacesEachMeshsTrianglesByItsOwnOwner) {
  ColFileModel a = Grid(4, 2, 1.0f, 1), b = Grid(4, 2, 1.0f, 2);
  ASSERT_EQ(LinkColAdjacency(a, CVector(0, 0, 0), b, CVector(4, 0, 0)), 2);
  AddMesh(40, a, CVector(0, 0, 0));
  AddMesh(41, b, CVector(4, 0, 0));
  const WalkableLocation from = Locate({0.5f, 0.6f, 0}), to = Locate({7.3f, 1.4f, 0});
  ASSERT_NE(from.mesh, to.mesh);
  EXPECT_TRUE(WalkBetweenLocations(from, to, 0, 0, true, nullptr));
  EXPECT_TRUE(WalkBetweenLocations(to, from, 0, 0, true, nullptr));
  WalkableLocation end;
  ASSERT_TRUE(WalkTowardPoint(from, to.point, 0, &end, 0, true, nullptr));
  EXPECT_EQ(end.mesh, to.mesh);
  EXPECT_EQ(end.triangle, to.triangle);
  // Clearance around a point beside the seam looks into both meshes.
  EXPECT_TRUE(HasClearance(Locate({4.1f, 1.0f, 0}), {4.1f, 1.0f, 0}, -1, 0, 0));
  EXPECT_FALSE(HasClearance(Locate({4.1f, 1.8f, 0}), {4.1f, 1.8f, 0}, -1, 0, 0));
}

// With its owner taken away a mesh's triangles stay where its model puts
// them, but no step leaves one: every step asks for the mesh's owner.
TEST_F(WalksTest, AMeshWithoutAnOwnerAnswersFromOneTriangleAndTakesNoStep) {
  CColModel* mesh = AddMesh(40, Grid(4, 4, 1.0f, 1), CVector(0, 0, 0));
  ScopedWalkClearance small(0.1f);
  // Farther than 0.1 from every edge of its cell, either way the cell is cut.
  const WalkableLocation clear = Locate({1.25f, 1.5f, 0}), beside = Locate({1.3f, 1.5f, 0});
  const WalkableLocation byEdge = Locate({1.05f, 1.5f, 0}), far = Locate({2.5f, 1.5f, 0});
  ASSERT_EQ(beside.triangle, clear.triangle);
  ASSERT_TRUE(HasClearance(byEdge, byEdge.point, -1, 0, 0));
  ASSERT_TRUE(WalkBetweenLocations(clear, far, 0, 0, true, nullptr));
  CEntity* const owner = mesh->entity;
  mesh->entity = nullptr;
  EXPECT_TRUE(HasClearance(clear, clear.point, -1, 0, 0));
  EXPECT_FALSE(HasClearance(byEdge, byEdge.point, -1, 0, 0));
  EXPECT_TRUE(WalkBetweenLocations(clear, beside, 0, 0, true, nullptr));
  EXPECT_FALSE(WalkBetweenLocations(clear, far, 0, 0, false, nullptr));
  WalkableLocation end;
  EXPECT_TRUE(WalkTowardPoint(clear, beside.point, 0, &end, 0, true, nullptr));
  EXPECT_EQ(end.triangle, clear.triangle);
  EXPECT_FALSE(WalkTowardPoint(clear, far.point, 0, &end, 0, false, nullptr));
  mesh->entity = owner;
}

TEST_F(WalksTest, MalformedAdjacencyEndsTheWalk) {
  // Every edge of every triangle names triangle 0: rings never close and
  // walks would go on for ever.
  ColFileModel m = Grid(3, 3, 1.0f, 1);
  for (CColWalkableRecord& r : m.walkable) r = CColWalkableRecord{{0, 0, 0}};
  AddMesh(40, m, CVector(0, 0, 0));
  const WalkableLocation a = Locate({0.5f, 0.2f, 0}), b = Locate({2.5f, 2.8f, 0});
  EXPECT_FALSE(WalkBetweenLocations(a, b, 0, 0, true, nullptr));
  EXPECT_FALSE(HasClearance(b, b.point, -1, 0, 0));
  WalkableLocation end;
  WalkTowardPoint(a, b.point, 0, &end, 0, true, nullptr);
}

// The walks as each single step answers them on its own: every exit edge and
// every ring found afresh, nothing kept from one triangle to the next.
bool PlainClearance(const WalkableLocation& l, const CVector& p, int32_t c, uint8_t flags,
                    uint8_t cls, int32_t depth) {
  const float r = GetWalkClearanceRadius();
  if (r <= 0.00001f) return true;
  // No owner needed: the triangle alone answers while no step is taken, and
  // every step asks for its mesh's owner.
  if (!l.mesh || !WalkableTriangleInRange(*l.mesh, l.triangle) || depth > 24) return false;
  const int32_t v = c >= 0 ? (c + 2) % 3 : -1;
  CVector corners[3];
  TriangleWorld(*l.mesh, l.triangle, corners);
  for (int32_t i = 0; i < 3; ++i) {
    if (i == c) continue;
    const int32_t j = (i + 1) % 3;
    const CColLine edge(corners[i], corners[j]);
    const float u = col_line::DistanceToPoint2D(edge, p);
    if (!(r > u)) continue;
    const float length = col_line::GetLength(edge);
    const float h = length > 0.0f ? std::sqrt(r * r - u * u) / length : 1e30f;
    float t = 0.0f;
    col_line::ProjectPoint(edge, p, &t);
    if ((c < 0 || v == i) && h > t && IsBorderVertex(l, i, -1, flags, cls)) return false;
    if ((c < 0 || v == j) && h > 1.0f - t && IsBorderVertex(l, i, +1, flags, cls)) return false;
    const CVector d = edge.end - edge.start;
    const bool inner = (edge.start.x - p.x) * -d.y + (edge.start.y - p.y) * d.x > 0.0f;
    if (c < 0 || inner) {
      WalkableLocation n;
      if (!StepToNeighbour(l, i, flags, cls, n)) return false;
      const int32_t back = CWalkableMeshQueryService::GetEdgeToward(n, l);
      if (back < 0 || !PlainClearance(n, p, back, flags, cls, depth + 1)) return false;
    }
  }
  return true;
}

bool PlainWalkBetween(const WalkableLocation& from, const WalkableLocation& to, uint8_t flags,
                      uint8_t cls, bool clearanceAtEnd) {
  if (clearanceAtEnd && !PlainClearance(to, to.point, -1, flags, cls, 0)) return false;
  if (IsTriangleBlocked(*to.mesh, to.triangle)) return false;
  if (cls != 0 && TriangleWalkClass(*to.mesh, to.triangle) != cls) return false;
  CColLine segment(from.point, to.point + (to.point - from.point));
  WalkableLocation current = from;
  int32_t entry = -1;
  for (int32_t steps = 0; steps < 4096; ++steps) {
    if (current.mesh == to.mesh && current.triangle == to.triangle) return true;
    CVector crossing;
    bool blocked = false;
    const int32_t x = FindExitEdge(current, segment, entry, crossing, blocked, flags, cls);
    WalkableLocation n;
    if (x < 0 || !StepToNeighbour(current, x, flags, cls, n)) return false;
    entry = CWalkableMeshQueryService::GetEdgeToward(n, current);
    current = WalkableLocation{n.mesh, n.triangle, crossing};
    segment.start = crossing;
  }
  return false;
}

// Points from a fixed seed, x and y in [0.1, 0.1 + span]; one draw a
// statement, as the order of a call's arguments is the compiler's.
auto PointsFrom(uint32_t seed, float span) {
  return [seed, span]() mutable {
    const auto next = [&] {
      seed = seed * 1103515245u + 12345u;
      return 0.1f + span * static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    const float x = next();
    return CVector(x, next(), 0.0f);
  };
}

// Every walk from `from` to `to` and the clearance at both ends, each asked of
// the walks and of the plain reference; nothing when a point is off the mesh.
void WalksAsPlain(const CVector& from, const CVector& to, const std::string& label, int32_t* walked,
                  int32_t* refused) {
  WalkableLocation a, b;
  MeshLocateHint ha, hb;
  if (!CWalkableMeshQueryService::LocateWalkableExact(from, a, &ha) ||
      !CWalkableMeshQueryService::LocateWalkableExact(to, b, &hb))
    return;
  for (const uint8_t flags : {uint8_t{0}, kWalkStayOnClass}) {
    for (const uint8_t cls : {uint8_t{0}, uint8_t{2}}) {
      for (const bool clearance : {false, true}) {
        const bool plain = PlainWalkBetween(a, b, flags, cls, clearance);
        EXPECT_EQ(WalkBetweenLocations(a, b, flags, cls, clearance, nullptr), plain)
            << label << " flags " << int{flags} << " class " << int{cls} << " clearance "
            << clearance;
        (plain ? *walked : *refused) += 1;
      }
      for (const WalkableLocation* end : {&a, &b})
        EXPECT_EQ(HasClearance(*end, end->point, -1, flags, cls),
                  PlainClearance(*end, end->point, -1, flags, cls, 0))
            << label;
    }
  }
}

TEST_F(WalksTest, WalksKeepingRingsAnswerAsEachStepOnItsOwn) {
  // An uneven grid with holes, blocked triangles and a strip of another
  // class, so that rings close, meet borders and refuse steps one way only.
  ColFileModel m = MakeWalkableGrid(8, 8, 1.0f, 0.0f, {9, 21, 22, 45});
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    CVector& v = m.vertices[i];
    if (v.x > 0.0f && v.x < 8.0f) v.x += 0.3f * std::sin(1.7f * static_cast<float>(i));
    if (v.y > 0.0f && v.y < 8.0f) v.y += 0.3f * std::cos(2.3f * static_cast<float>(i));
  }
  for (size_t f = 0; f < m.faces.size(); ++f)
    if (f % 16 < 4) m.faces[f].surface = 2;
  BuildColAdjacency(m, 1);
  CColModel* mesh = AddMesh(40, m, CVector(0, 0, 0));
  for (int32_t t : {30, 57, 88}) mesh->data->triangles[t].flags |= kTriangleBlocked;

  auto point = PointsFrom(12345, 7.8f);
  int32_t walked = 0, refused = 0;
  for (int32_t i = 0; i < 400; ++i) {
    const CVector pa = point();
    const CVector pb = point();
    WalksAsPlain(pa, pb, std::to_string(i), &walked, &refused);
  }
  EXPECT_GT(walked, 100);
  EXPECT_GT(refused, 100);
}

TEST_F(WalksTest, ARingBlockedBetweenTwoWalksIsSeenByTheSecond) {
  // The line passes close to the corner (2, 1) of four whole cells.
  CColModel* mesh = AddMesh(40, Grid(4, 3, 1.0f, 1), CVector(0, 0, 0));
  const WalkableLocation a = Locate({0.5f, 0.9f, 0}), b = Locate({3.5f, 0.9f, 0});
  EXPECT_TRUE(WalkBetweenLocations(a, b, 0, 0, false, nullptr));
  // Cell (2, 1) above the line goes: its corner is on the border now.
  const WalkableLocation above = Locate({2.5f, 1.5f, 0});
  mesh->data->triangles[above.triangle].flags |= kTriangleBlocked;
  EXPECT_FALSE(WalkBetweenLocations(a, b, 0, 0, false, nullptr));
  mesh->data->triangles[above.triangle].flags &= static_cast<uint8_t>(~kTriangleBlocked);
  EXPECT_TRUE(WalkBetweenLocations(a, b, 0, 0, false, nullptr));
}

TEST_F(WalksTest, ARingWithAStepTakenAwayBetweenTwoWalksIsSeenByTheSecond) {
  CColModel* mesh = AddMesh(40, Grid(4, 3, 1.0f, 1), CVector(0, 0, 0));
  const WalkableLocation a = Locate({0.5f, 0.9f, 0}), b = Locate({3.5f, 0.9f, 0});
  // Twice: the second walk asks the rings the first answered from its own last ring.
  EXPECT_TRUE(WalkBetweenLocations(a, b, 0, 0, false, nullptr));
  EXPECT_TRUE(WalkBetweenLocations(a, b, 0, 0, false, nullptr));
  // The triangle above the line by the corner (2, 1) names no neighbours now.
  CColWalkableRecord& above = mesh->data->walkable[Locate({2.5f, 1.2f, 0}).triangle];
  const CColWalkableRecord kept = above;
  above = CColWalkableRecord{{kNoNeighbour, kNoNeighbour, kNoNeighbour}};
  EXPECT_FALSE(WalkBetweenLocations(a, b, 0, 0, false, nullptr));
  above = kept;
  EXPECT_TRUE(WalkBetweenLocations(a, b, 0, 0, false, nullptr));
}

// Rings are kept from one walk to the next. Whatever is written to the mesh
// in between (a step's record, a triangle's flags or class, the mesh's key or
// owner, the mesh itself replaced), the walks answer as the plain steps do.
TEST_F(WalksTest, RingsKeptAcrossWalksFollowEveryChangeToTheMesh) {
  ColFileModel m = MakeWalkableGrid(6, 6, 1.0f, 0.0f, {14});
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    CVector& v = m.vertices[i];
    if (v.x > 0.0f && v.x < 6.0f) v.x += 0.25f * std::sin(1.3f * static_cast<float>(i));
    if (v.y > 0.0f && v.y < 6.0f) v.y += 0.25f * std::cos(2.1f * static_cast<float>(i));
  }
  BuildColAdjacency(m, 1);
  CColModel* mesh = AddMesh(40, m, CVector(0, 0, 0));

  std::vector<std::pair<CVector, CVector>> lines;
  auto point = PointsFrom(777, 5.8f);
  for (int32_t i = 0; i < 120; ++i) {
    const CVector a = point();
    lines.emplace_back(a, point());
  }
  // Lines that pass close by the inner vertices, whose rings the walks ask.
  for (int32_t k = 1; k < 6; ++k) {
    for (const float side : {-0.1f, 0.1f}) {
      const float at = static_cast<float>(k) + side;
      lines.emplace_back(CVector(0.3f, at, 0.0f), CVector(5.7f, at, 0.0f));
      lines.emplace_back(CVector(at, 5.7f, 0.0f), CVector(at, 0.3f, 0.0f));
    }
  }
  int32_t walked = 0, refused = 0;
  const auto agree = [&](const char* stage, size_t from = 0) {
    // Twice: the second round finds every ring the first one kept.
    for (int32_t round = 0; round < 2; ++round)
      for (size_t i = from; i < lines.size(); ++i)
        WalksAsPlain(lines[i].first, lines[i].second, stage + (" " + std::to_string(i)), &walked,
                     &refused);
  };
  agree("as made");
  // Each triangle blocked in turn, and one step of each taken away, asked by
  // the lines by the vertices.
  for (int32_t t = 0; t < mesh->data->numTriangles; ++t) {
    mesh->data->triangles[t].flags |= kTriangleBlocked;
    agree("one blocked", 120);
    mesh->data->triangles[t].flags &= static_cast<uint8_t>(~kTriangleBlocked);
    agree("none blocked", 120);
    uint32_t& word = mesh->data->walkable[t].words[t % 3];
    const uint32_t was = word;
    word = kNoNeighbour;
    agree("one step gone", 120);
    word = was;
  }
  const int32_t middle = Locate({2.5f, 3.5f, 0}).triangle;
  mesh->data->triangles[middle].flags |= kTriangleBlocked;
  agree("blocked");
  mesh->data->triangles[middle].flags &= static_cast<uint8_t>(~kTriangleBlocked);
  agree("unblocked");
  const int32_t other = Locate({3.5f, 2.5f, 0}).triangle;
  const CColWalkableRecord kept = mesh->data->walkable[other];
  mesh->data->walkable[other].words[1] = kNoNeighbour;
  agree("a step removed");
  mesh->data->walkable[other] = kept;
  agree("the step back");
  mesh->data->triangles[other].surface = 2;
  agree("another class");
  mesh->data->triangles[other].surface = kWalkClassClimb;
  agree("a climb");
  // A drop triangle refuses a step in across its low edge: level, it has none.
  mesh->data->triangles[other].surface = kWalkClassDrop;
  agree("a level drop");
  CColVertex& raised = mesh->data->vertices[mesh->data->triangles[other].a];
  raised.z = static_cast<int16_t>(raised.z + 128);
  agree("a sloping drop");
  raised.z = static_cast<int16_t>(raised.z - 128);
  mesh->data->triangles[other].surface = 0;
  CEntity* const owner = mesh->entity;
  mesh->entity = nullptr;
  agree("no owner");
  mesh->entity = owner;
  agree("the owner back");
  mesh->walkableKey = 7;
  agree("another key");
  mesh->walkableKey = 1;
  agree("the key back");
  // Another mesh in its place, with a hole elsewhere.
  CWalkableMeshQueryService::UnregisterWalkableMesh(mesh);
  ColFileModel holed = MakeWalkableGrid(6, 6, 1.0f, 0.0f, {20});
  BuildColAdjacency(holed, 1);
  AddMesh(40, holed, CVector(0, 0, 0));
  agree("replaced");
  EXPECT_GT(walked, 200);
}

struct OwnerCase {
  const char* name;
  CVector at;
  float heading;  // NaN: never turned
};

class ExitCrossings : public WalksTest, public ::testing::WithParamInterface<OwnerCase> {};

// The crossing a walk finds lies, bit for bit, on the edge of the triangle's
// corners as TriangleWorld places them, whether the owner is turned or only
// moved.
TEST_P(ExitCrossings, LieOnTheCornersTriangleWorldGives) {
  const OwnerCase& c = GetParam();
  CColModel* mesh = AddMesh(40, Grid(3, 3, 1.25f, 1), c.at);
  if (!std::isnan(c.heading)) static_cast<CBuilding*>(mesh->entity)->SetHeading(c.heading);
  EXPECT_EQ(MeshMatrix(*mesh).right.x == 1.0f, std::isnan(c.heading) || c.heading == 0.0f);
  ScopedWalkClearance bare(0.0f);
  int32_t checked = 0;
  for (int32_t t = 0; t < mesh->data->numTriangles; ++t) {
    CVector corners[3];
    TriangleWorld(*mesh, t, corners);
    const CVector centre = (corners[0] + corners[1] + corners[2]) * (1.0f / 3.0f);
    for (const CVector& away : {CVector(9.1f, 2.3f, 0), CVector(-3.7f, 8.9f, 0)}) {
      const CColLine segment(centre, centre + away);
      int32_t expectedEdge = -1;
      CVector expected;
      for (int32_t i = 0; i < 3 && expectedEdge < 0; ++i)
        if (col_line::Intersect2D(CColLine(corners[i], corners[(i + 1) % 3]), segment, nullptr,
                                  &expected))
          expectedEdge = i;
      CVector crossing;
      bool blocked = true;
      const int32_t edge =
          FindExitEdge(WalkableLocation{mesh, t, centre}, segment, -1, crossing, blocked, 0, 0);
      ASSERT_EQ(edge, expectedEdge) << t;
      EXPECT_FALSE(blocked);
      if (edge < 0) continue;
      EXPECT_EQ(crossing.x, expected.x) << t;
      EXPECT_EQ(crossing.y, expected.y) << t;
      EXPECT_EQ(crossing.z, expected.z) << t;
      ++checked;
    }
  }
  EXPECT_GT(checked, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, ExitCrossings,
    ::testing::Values(OwnerCase{"Moved", {-10.37f, 4.61f, 2.05f}, std::nanf("")},
                      OwnerCase{"TurnedToZero", {3.3f, -7.9f, -0.6f}, 0.0f},
                      OwnerCase{"TurnedBack", {3.3f, -7.9f, -0.6f}, -0.0f},
                      OwnerCase{"Turned", {0.7f, 1.9f, 0.25f}, 0.6435f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
