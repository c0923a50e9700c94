#include <gtest/gtest.h>

#include <cmath>

#include "ai/navigation/walkable_mesh_service.h"
#include "tools/lib/col_file_writer.h"
#include "world/collision/col_model_queries.h"
#include "world/collision/col_tree.h"
#include "world/collision/collision_tests.h"
#include "tests/ai/navigation/nav_mesh_support.h"

namespace {

using Service = CWalkableMeshQueryService;

TEST_F(NavMeshTest, LocatesThePointOnTheTriangleBelow) {
  CColModel* m = AddMesh(40, Grid(4, 4, 1.0f, 1), CVector(10, 20, 2));
  EXPECT_EQ(Service::RegisteredCount(), 1);
  WalkableLocation l;
  MeshLocateHint hint;
  ASSERT_TRUE(Service::LocateWalkableExact(CVector(11.25f, 20.75f, 3.0f), l, &hint));
  EXPECT_EQ(l.mesh, m);
  EXPECT_EQ(l.point.z, 3.0f);
  EXPECT_TRUE(IsLocationValid(l));
  EXPECT_EQ(hint.owner, m->entity);
  EXPECT_EQ(hint.triangle, l.triangle);
  // The triangle really lies under the point.
  CVector closest;
  EXPECT_EQ(ClosestPointOnTriangle2D(*m, l.triangle, CVector(1.25f, 0.75f, 0), closest), 0.0f);
}

struct LocateCase {
  const char* name;
  CVector point;
  bool exact;
  bool withFallback;
  bool snapped;
};

class LocateCases : public NavMeshTest, public ::testing::WithParamInterface<LocateCase> {};

TEST_P(LocateCases, DepthAndFallback) {
  AddMesh(40, Grid(4, 4, 1.0f, 1), CVector(0, 0, 0));
  const LocateCase& c = GetParam();
  WalkableLocation l;
  MeshLocateHint hint;
  EXPECT_EQ(Service::LocateWalkableExact(c.point, l, &hint), c.exact);
  if (!c.exact) EXPECT_EQ(hint.owner, nullptr);
  bool snapped = false;
  hint = MeshLocateHint{};
  EXPECT_EQ(Service::LocateWalkable(c.point, l, &hint, &snapped), c.withFallback);
  if (c.withFallback) EXPECT_EQ(snapped, c.snapped);
  if (c.snapped && c.withFallback) {
    // The snapped point is on the mesh, just inside its border.
    EXPECT_LT(l.point.x, 4.0f);
    EXPECT_NEAR(l.point.z, 0.0f, 0.01f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Points, LocateCases,
    ::testing::Values(LocateCase{"OnTheSurface", {1.5f, 1.2f, 0.0f}, true, true, false},
                      LocateCase{"JustAboveDepth", {1.5f, 1.2f, 3.4f}, true, true, false},
                      LocateCase{"HighAbove", {1.5f, 1.2f, 20.0f}, false, true, true},
                      LocateCase{"BesideTheBorder", {5.5f, 1.2f, 0.5f}, false, true, true},
                      LocateCase{"FarBeside", {7.0f, 1.2f, 0.5f}, false, false, false},
                      LocateCase{"Below", {1.5f, 1.2f, -1.0f}, false, false, false},
                      LocateCase{"TooHigh", {1.5f, 1.2f, 60.0f}, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavMeshTest, OverlappingMeshesPreferTheHintThenRegistrationOrder) {
  CColModel* low = AddMesh(40, Grid(2, 2, 1.0f, 1), CVector(0, 0, 0));
  CColModel* high = AddMesh(41, Grid(2, 2, 1.0f, 2), CVector(0, 0, 1));
  WalkableLocation l;
  MeshLocateHint hint;
  ASSERT_TRUE(Service::LocateOnWalkableMesh(CVector(0.5f, 0.5f, 1.2f), l, 3.5f, &hint, nullptr, 0));
  EXPECT_EQ(l.mesh, low);  // first registered with a hit, though lower
  hint = MeshLocateHint{high->entity, -1};
  ASSERT_TRUE(Service::LocateOnWalkableMesh(CVector(0.5f, 0.5f, 1.2f), l, 3.5f, &hint, nullptr, 0));
  EXPECT_EQ(l.mesh, high);
}

TEST_F(NavMeshTest, ConnectivityFollowsTheGraphAndIsCached) {
  ColFileModel a = Grid(2, 2, 1.0f, 1), b = Grid(2, 2, 1.0f, 2), c = Grid(2, 2, 1.0f, 3);
  EXPECT_EQ(LinkColAdjacency(a, CVector(0, 0, 0), b, CVector(2, 0, 0)), 2);
  AddMesh(40, a, CVector(0, 0, 0));
  AddMesh(41, b, CVector(2, 0, 0));
  AddMesh(42, c, CVector(10, 0, 0));
  EXPECT_EQ(Service::GraphEdgeCount(), 2);  // one per linked triangle pair, mirrors dropped
  EXPECT_TRUE(Service::AreMeshesConnected(40, 41));
  EXPECT_TRUE(Service::AreMeshesConnected(41, 40));
  EXPECT_FALSE(Service::AreMeshesConnected(40, 42));
  EXPECT_TRUE(Service::AreMeshesConnected(42, 42));
  EXPECT_EQ(Service::CacheCount(), 2);
  for (int32_t i = 0; i < 20; ++i) Service::AreMeshesConnected(100 + i, 200);
  EXPECT_EQ(Service::CacheCount(), 16);
  // A registration empties the cache.
  AddMesh(43, Grid(1, 1, 1.0f, 4), CVector(20, 0, 0));
  EXPECT_EQ(Service::CacheCount(), 0);
}

// A search that finds nothing marks the edges it walked; the next search of
// another pair must walk them again.
TEST_F(NavMeshTest, AFailedSearchLeavesTheGraphWhole) {
  ColFileModel a = Grid(2, 2, 1.0f, 1), b = Grid(2, 2, 1.0f, 2), c = Grid(2, 2, 1.0f, 3);
  LinkColAdjacency(a, CVector(0, 0, 0), b, CVector(2, 0, 0));
  AddMesh(40, a, CVector(0, 0, 0));
  AddMesh(41, b, CVector(2, 0, 0));
  AddMesh(42, c, CVector(10, 0, 0));
  EXPECT_FALSE(Service::AreMeshesConnected(40, 42));
  EXPECT_FALSE(Service::AreMeshesConnected(41, 42));
  EXPECT_TRUE(Service::AreMeshesConnected(41, 40));
  EXPECT_TRUE(Service::AreMeshesConnected(40, 41));
}

// A stitch that moves the older mesh's border across a small gap onto the
// newer one's: its collision tree answers for the moved vertices as a fresh
// one would.
TEST_F(NavMeshTest, AStitchedMeshsCollisionTreeFollowsItsMovedVertices) {
  Put("Config/MeshLink.dat", WriteMeshLinkText({{12, 0, 0}, {12, 1, 0}}));
  Service::Initialize();
  ColFileModel withTree = MakeWalkableGrid(2, 1, 1.0f, 0.0f, {});
  ASSERT_TRUE(AttachColTree(withTree, 1));
  BuildColAdjacency(withTree, 1);
  CColModel* b = AddMesh(40, withTree, CVector(10, 0, 0));
  AddMesh(41, Grid(2, 1, 1.0f, 2), CVector(12.05f, 0, 0));
  ASSERT_EQ(Service::EdgeLinkCount(), 1);
  ASSERT_TRUE(b->data->tree && b->data->tree->lanes);
  const CColData& data = *b->data;
  int32_t moved = 0;
  for (int32_t v = 0; v < data.vertexCount; ++v) {
    const float x = b->GetVertexWorld(v).x;
    if (std::fabs(x - 12.05f) < 1e-2f) ++moved;
    EXPECT_TRUE(std::fabs(x - 12.05f) < 1e-2f || x < 11.1f) << x << ": vertices off the edge stay";
  }
  ASSERT_EQ(moved, 2) << "the stitched edge lies on the newer mesh's border";
  for (int32_t k = 0; k < data.numTriangles; ++k) {
    CLineTriangleLane lane;
    MakeLineTriangleLane(data.vertices, data.triangles[k], lane);
    EXPECT_EQ(std::memcmp(&lane, &data.tree->lanes[k], sizeof lane), 0) << k;
  }
  EXPECT_EQ(data.tree->grid, nullptr) << "the vertical cells no longer hold";
  // Straight down onto the moved triangles, the gap the stitch closed (past
  // the model's first box) among them: the model's box and the tree's find
  // their floor, through the decoded boxes and through the plane bytes.
  const CMatrix at(b->entity->GetMatrix());
  for (const CVector p :
       {CVector(11.95f, 0.9f, 0), CVector(11.6f, 0.2f, 0), CVector(12.03f, 0.5f, 0)}) {
    const CColLine down(p + CVector(0, 0, 5), p - CVector(0, 0, 5));
    CColContact contact;
    float fraction = 1.0f;
    EXPECT_TRUE(ProcessLineOfSightModel(down, at, *b, contact, fraction, kColWalkableOnly, false))
        << p.x;
    EXPECT_NEAR(fraction, 0.5f, 1e-3f) << p.x;
    const CVector local = p - CVector(10, 0, 0);
    const CColLine localDown(local + CVector(0, 0, 5), local - CVector(0, 0, 5));
    bool met = false;
    for (uint16_t t = CColTree::StartLineQuery(data.tree, localDown); t != kColTreeNoTriangle;
         t = CColTree::NextTriangle()) {
      CColContact c;
      float f = 1.0f;
      met |= ProcessLineTriangle(localDown, data.vertices, data.triangles[t], c, f);
    }
    EXPECT_TRUE(met) << p.x;
  }
}

// A straight-down cast over a mesh with a collision tree takes the same
// triangle through the decoded boxes as through the plane bytes, ties at
// shared corners and a second layer above the first included.
TEST_F(NavMeshTest, ACastDownFindsThroughTheBoxesWhatTheTreesNodesFind) {
  ColFileModel m = MakeWalkableGrid(12, 12, 1.0f, 0.0f, {17, 40, 41});
  for (size_t i = 0; i < m.vertices.size(); ++i)
    m.vertices[i].z = 0.25f * std::sin(0.9f * static_cast<float>(i));
  // A lifted copy of the first rows overlaps them, so the nearer hit matters.
  const size_t lower = m.vertices.size(), lowerFaces = m.faces.size();
  for (size_t i = 0; i < 3 * 13; ++i)
    m.vertices.push_back(m.vertices[i] + CVector(0.0f, 0.0f, 0.75f));
  for (size_t f = 0; f < lowerFaces; ++f) {
    const ColFileFace& face = m.faces[f];
    if (face.a < 3 * 13 && face.b < 3 * 13 && face.c < 3 * 13)
      m.faces.push_back(ColFileFace{static_cast<uint16_t>(face.a + lower),
                                    static_cast<uint16_t>(face.b + lower),
                                    static_cast<uint16_t>(face.c + lower), 0});
  }
  FitColBounds(m);
  ASSERT_TRUE(AttachColTree(m, 2));
  BuildColAdjacency(m, 1);
  CColModel* mesh = AddMesh(40, m, CVector(3.0f, -2.0f, 1.0f));
  CColTree& tree = *mesh->data->tree;
  ASSERT_NE(tree.boxes, nullptr);
  const auto cast = [&](float x, float y, float top, MeshLocateHint& hint, bool plain) {
    CColTreeBoxes* boxes = tree.boxes;
    if (plain) tree.boxes = nullptr;  // the query then decodes the planes
    const bool hit = Service::CastDownToWalkableMesh(x, y, top, 3.0f, &hint);
    tree.boxes = boxes;
    return hit;
  };
  uint32_t seed = 777;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
  };
  int32_t hits = 0, misses = 0;
  for (int32_t i = 0; i < 3000; ++i) {
    // Every fourth point on a corner or an edge, where equal hits meet.
    float x = 3.0f - 0.5f + 13.0f * next(), y = -2.0f - 0.5f + 13.0f * next();
    if (i % 4 == 0) x = std::round(x * 2.0f) * 0.5f;
    if (i % 4 <= 1) y = std::round(y * 2.0f) * 0.5f;
    const float top = 1.0f + 2.5f * next() - 0.5f;
    // No hint, and a hint whose triangle the cast may miss.
    for (const int32_t hinted : {-1, static_cast<int32_t>(next() * 200.0f)}) {
      MeshLocateHint viaBoxes, viaNodes;
      if (hinted >= 0) viaBoxes = viaNodes = MeshLocateHint{mesh->entity, hinted};
      const bool a = cast(x, y, top, viaBoxes, false), b = cast(x, y, top, viaNodes, true);
      ASSERT_EQ(a, b) << x << "," << y << "," << top;
      EXPECT_EQ(viaBoxes.owner, viaNodes.owner);
      EXPECT_EQ(viaBoxes.triangle, viaNodes.triangle) << x << "," << y << "," << top;
      ++(a ? hits : misses);
    }
  }
  EXPECT_GT(hits, 1000);
  EXPECT_GT(misses, 500);
}

TEST_F(NavMeshTest, LinkPointsStitchMeshesAsTheyRegister) {
  Put("Config/MeshLink.dat",
      WriteMeshLinkText({{12, 0, 0}, {12, 1, 0}}) + "\n# another comment\n\n");
  Service::Initialize();
  EXPECT_EQ(Service::LinkPointCount(), 2);
  ColFileModel left = Grid(2, 1, 1.0f, 1), right = Grid(2, 1, 1.0f, 2);
  CColModel* a = AddMesh(40, left, CVector(10, 0, 0));
  EXPECT_EQ(Service::EdgeLinkCount(), 0);  // the partner is not there yet
  CColModel* b = AddMesh(41, right, CVector(12, 0, 0));
  ASSERT_EQ(Service::EdgeLinkCount(), 1);
  EXPECT_TRUE(Service::AreMeshesConnected(40, 41));
  // The new mesh names the older one across the stitched edge and back.
  int32_t fromB = -1, fromA = -1;
  for (int32_t t = 0; t < b->data->numTriangles; ++t)
    for (int32_t e = 0; e < 3; ++e)
      if ((TriangleAdjacency(*b, t, e) >> 16) == 1) fromB = t;
  for (int32_t t = 0; t < a->data->numTriangles; ++t)
    for (int32_t e = 0; e < 3; ++e)
      if ((TriangleAdjacency(*a, t, e) >> 16) == 2) fromA = t;
  EXPECT_GE(fromB, 0);
  EXPECT_GE(fromA, 0);
  // The older mesh's stitched vertices were given in world space and land in
  // its own placed frame: its stitched edge lies on the shared border.
  ASSERT_GE(fromA, 0);
  const CColTriangle& stitched = a->data->triangles[fromA];
  int32_t onBorder = 0;
  for (uint16_t v : {stitched.a, stitched.b, stitched.c}) {
    const CVector w = TransformPoint(CMatrix(a->entity->GetMatrix()), a->GetVertex(v));
    if (std::fabs(w.x - 12.0f) < 1e-4f) ++onBorder;
  }
  EXPECT_EQ(onBorder, 2);
  // Leaving again: the neighbour's edge is a border once more.
  Service::UnregisterWalkableMesh(b);
  EXPECT_EQ(Service::EdgeLinkCount(), 0);
  EXPECT_EQ(Service::GraphEdgeCount(), 0);
  for (int32_t e = 0; e < 3; ++e) EXPECT_NE(TriangleAdjacency(*a, fromA, e) >> 16, 2u);
  Service::RegisterWalkableMesh(b);
  EXPECT_EQ(Service::EdgeLinkCount(), 1);
}

TEST_F(NavMeshTest, LinkPointFileReading) {
  const std::string text = "# comment\n\n1 2 3\n  4.5 5 6\nnot a point\n7 8 9";
  EXPECT_EQ(Service::LoadMeshLinksFromText(text.data(), text.size()), 3);
  EXPECT_EQ(Service::LinkPoint(1).x, 4.5f);
  Service::Reset();
  std::string many;
  for (int32_t i = 0; i < 30; ++i) many += std::to_string(i) + " 0 0\n";
  EXPECT_EQ(Service::LoadMeshLinksFromText(many.data(), many.size()), kMaxMeshLinkPoints);
  EXPECT_TRUE(LogMentions("MeshLink.dat"));
  Service::Reset();
  Service::Initialize();  // no file: no points
  EXPECT_EQ(Service::LinkPointCount(), 0);
}

TEST_F(NavMeshTest, PathabilityBlocksTrianglesInARadius) {
  AddMesh(40, Grid(6, 6, 1.0f, 1), CVector(0, 0, 0));
  const CVector centre(3, 3, 1);
  EXPECT_TRUE(Service::IsOnPathableMesh(CVector(3.2f, 3.1f, 0.2f), true, nullptr));
  Service::SetPathableInRadius(centre, 0.6f, 2.0f, false);
  EXPECT_FALSE(Service::IsOnPathableMesh(CVector(3.2f, 3.1f, 0.2f), true, nullptr));
  EXPECT_TRUE(Service::IsOnPathableMesh(CVector(3.2f, 3.1f, 0.2f), false, nullptr));
  EXPECT_TRUE(Service::IsOnPathableMesh(CVector(0.5f, 0.5f, 0.2f), true, nullptr));
  // Too low a height reaches nothing.
  Service::SetPathableInRadius(centre, 0.6f, 0.5f, true);
  EXPECT_FALSE(Service::IsOnPathableMesh(CVector(3.2f, 3.1f, 0.2f), true, nullptr));
  Service::SetPathableInRadius(centre, 0.6f, 2.0f, true);
  EXPECT_TRUE(Service::IsOnPathableMesh(CVector(3.2f, 3.1f, 0.2f), true, nullptr));
}

TEST_F(NavMeshTest, EdgeDistancesAndEdgeLookups) {
  CColModel* m = AddMesh(40, Grid(2, 2, 2.0f, 1), CVector(0, 0, 0));
  const WalkableLocation l = Locate(CVector(0.5f, 1.5f, 0));
  // Inside: the distance to the nearest edge, not 0.
  EXPECT_NEAR(Service::DistanceToTriangleEdges(*m, l.triangle, CVector(0.5f, 1.5f, 0)), 0.5f,
              1e-5f);
  CVector s, e;
  const int32_t edge = Service::NearestTriangleEdge(l, &s, &e);
  ASSERT_GE(edge, 0);
  EXPECT_EQ(s.x, 0.0f);
  EXPECT_EQ(e.x, 0.0f);
  // Each interior edge names its neighbour, which names it back.
  const WalkableLocation other = Locate(CVector(1.5f, 0.5f, 0));
  const int32_t toward = Service::GetEdgeToward(l, other);
  ASSERT_GE(toward, 0);
  EXPECT_GE(Service::GetEdgeToward(other, l), 0);
  EXPECT_EQ(Service::GetEdgeToward(l, Locate(CVector(3.5f, 3.5f, 0))), -1);
  // An owner-less mesh is far from everything.
  m->entity = nullptr;
  EXPECT_EQ(Service::DistanceToTriangleEdges(*m, 0, CVector()), 1e12f);
}

TEST_F(NavMeshTest, UnregisteringClearsStaleHints) {
  CColModel* m = AddMesh(40, Grid(2, 2, 1.0f, 1), CVector(0, 0, 0));
  MeshLocateHint hint;
  ASSERT_TRUE(Service::CastDownToWalkableMesh(0.5f, 0.5f, 1.0f, 2.0f, &hint));
  Service::UnregisterWalkableMesh(m);
  EXPECT_EQ(Service::RegisteredCount(), 0);
  EXPECT_FALSE(Service::CastDownToWalkableMesh(0.5f, 0.5f, 1.0f, 2.0f, &hint));
  EXPECT_EQ(hint.owner, nullptr);
  EXPECT_EQ(hint.triangle, -1);
}

}  // namespace
