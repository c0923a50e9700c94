/*
 * Builds small collision models in code, loads them through ReadModel, then sends lines and moving
 * spheres through them to pin down the answers. The queries that report a contact take a fraction
 * that is both limit and result: a hit lowers it, and a later query given the same variable can
 * only answer with something nearer. Tests therefore set it back to 1 for a fresh query, or carry
 * it over to compare two models. The last test runs the same lines through both forms of the tree
 * walk and demands identical results.
 */
#include "world/collision/col_model_queries.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/world/collision/col_test_support.h"
#include "world/collision/col_tree.h"

namespace {

// A flat quad of two triangles at z = 0 over [0,4] x [0,4], facing up.
ColFileModel Floor(uint8_t surface) {
  ColFileModel f;
  f.tag = kColTagCol3;
  f.versionA = 2;
  f.vertices = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
  // The vertex order makes (c - a) x (b - a) point up: for the first face that is (4,0,0) x
  // (4,4,0) = (0,0,16).
  f.faces = {{0, 2, 1, surface}, {0, 3, 2, surface}};
  FitColBounds(f);
  // All vertices lie at z = 0, so the height range is set by hand, after the fit so that the fit
  // cannot overwrite it.
  f.boxMin.z = -0.5f;
  f.boxMax.z = 0.5f;
  return f;
}

// Places a model by translation alone. The rotation stays as the default constructor leaves it,
// which these tests rely on being the identity.
CMatrix At(CVector p) {
  CMatrix m;
  m.position = p;
  return m;
}

TEST(LineOfSight, SurfaceFiltersChooseWhatTheLineSees) {
  ColModelPtr glass = ReadModel(Floor(kSurfaceGlass));
  ASSERT_TRUE(glass);
  // (2, 1) lies inside the first triangle, clear of the diagonal that both triangles share.
  const CColLine down({2, 1, 3}, {2, 1, -3});
  const CMatrix m;
  EXPECT_TRUE(TestLineOfSightModel(down, m, *glass, 0, false));
  EXPECT_FALSE(TestLineOfSightModel(down, m, *glass, kColIgnoreSeeThrough, false));
  // Glass counts as see-through but not as shoot-through, so this filter still finds it.
  EXPECT_TRUE(TestLineOfSightModel(down, m, *glass, kColIgnoreShootThrough, false));

  ColFileModel boxOnly;
  boxOnly.tag = kColTagColl;
  CColBox b;
  b.Set({-1, -1, -1}, {1, 1, 1}, kSurfaceInvisible);
  boxOnly.boxes = {b};
  FitColBounds(boxOnly);
  ColModelPtr invisible = ReadModel(boxOnly);
  // Enters the box at x = -1, which is 4 of the 10 units along, hence the fraction 0.4 below.
  const CColLine through({-5, 0, 0}, {5, 0, 0});
  EXPECT_TRUE(TestLineOfSightModel(through, m, *invisible, 0, false));
  EXPECT_FALSE(TestLineOfSightModel(through, m, *invisible, 0, true));
  CColContact c;
  float f = 1.0f;
  // With the last argument true, the invisible surface is skipped. The next call reuses f, so this
  // miss must not lower it, or the hit at 0.4 could be refused.
  EXPECT_FALSE(ProcessLineOfSightModel(through, m, *invisible, c, f, 0, true));
  EXPECT_TRUE(ProcessLineOfSightModel(through, m, *invisible, c, f, 0, false));
  EXPECT_FLOAT_EQ(f, 0.4f);
}

TEST(LineOfSight, WalkableModelsAnswerOnlyToTheirFlag) {
  ColFileModel f = Floor(3);
  CColSphere s;
  // The sphere's top is at z = 1.5, where the line would arrive at (3 - 1.5) / 6 = 0.25, ahead of
  // the floor at 0.5.
  s.Set(0.5f, {2, 2, 1});
  f.spheres = {s};
  f.walkableKey = 7;
  // One entry for each of the floor's two faces.
  f.walkable.resize(2);
  ColModelPtr walk = ReadModel(f);
  ASSERT_TRUE(walk);
  ASSERT_NE(walk->data->walkable, nullptr);
  EXPECT_EQ(walk->walkableKey, 7);
  const CColLine down({2, 2, 3}, {2, 2, -3});
  const CMatrix m;
  // Without kColWalkableOnly the model gives no answer, although the line runs straight through
  // its floor.
  EXPECT_FALSE(TestLineOfSightModel(down, m, *walk, 0, false));
  CColContact c;
  float fr = 1.0f;
  ASSERT_TRUE(ProcessLineOfSightModel(down, m, *walk, c, fr, kColWalkableOnly, false));
  // Only triangles count: the sphere above the floor is passed over.
  EXPECT_NEAR(c.point.z, 0.0f, 1e-5f);
}

TEST(LineOfSight, TwoModelsKeepTheNearerHitWhicheverComesFirst) {
  ColModelPtr floor = ReadModel(Floor(1));
  const CMatrix near = At({0, 0, 1}), far = At({0, 0, -1});
  const CColLine down({2, 2, 5}, {2, 2, -5});
  for (bool nearFirst : {true, false}) {
    CColContact c;
    float f = 1.0f;
    // f and c are carried from this call into the next. The line meets the near floor at (5 - 1) /
    // 10 = 0.4 and the far one at 0.6, so the second call must leave both alone when near came
    // first and replace both when far did.
    ProcessLineOfSightModel(down, nearFirst ? near : far, *floor, c, f, 0, false);
    ProcessLineOfSightModel(down, nearFirst ? far : near, *floor, c, f, 0, false);
    EXPECT_NEAR(f, 0.4f, 1e-6f);
    EXPECT_NEAR(c.point.z, 1.0f, 1e-5f);
    EXPECT_NEAR(c.normal.z, 1.0f, 1e-5f);
  }
}

TEST(LineOfSight, TriangleRecordIsHandedBackAndTheVerticalProbeFollowsIt) {
  ColFileModel f = Floor(5);
  CColBox b;
  b.Set({1, 1, 0.5f}, {3, 3, 1.5f}, 2);
  f.boxes = {b};
  // The added box rises to z = 1.5, above the bounds Floor set, so they are fitted again.
  FitColBounds(f);
  ColModelPtr model = ReadModel(f);
  const CMatrix m = At({10, 0, 0});
  // Nearest hit is the box: the record comes back not valid.
  CColTriangleHit hit;
  // Filled in like an earlier result, so the checks below show that the query itself clears the
  // record.
  hit.index = 5;
  hit.valid = 1;
  CColContact c;
  float fr = 1.0f;
  // In model space the line stands at (2, 2) and meets the top of the box at (5 - 1.5) / 10 =
  // 0.35, before the floor at 0.5.
  ASSERT_TRUE(ProcessLineOfSightModelWithTriangle(CColLine({12, 2, 5}, {12, 2, -5}), m, *model, c,
                                                  fr, 0, kColPartBoxes | kColPartTriangles, &hit));
  EXPECT_EQ(hit.valid, 0);
  EXPECT_EQ(hit.index, -1);
  // Triangles only: the floor's triangle, in world space.
  fr = 1.0f;
  // Without the reset, fr would still be 0.35 and shut out the floor at 0.5.
  ASSERT_TRUE(ProcessLineOfSightModelWithTriangle(CColLine({11, 3, 5}, {11, 3, -5}), m, *model, c,
                                                  fr, 0, kColPartTriangles, &hit));
  EXPECT_EQ(hit.valid, 1);
  EXPECT_GE(hit.index, 0);
  EXPECT_EQ(hit.surfaceB, 5);
  EXPECT_NEAR(hit.planeConstant, 0.0f, 1e-5f);
  // Model x runs from 0 to 4, so 10 or more shows that the placement was applied to the vertices.
  EXPECT_GE(hit.vertices[0].x, 10.0f);
  // Follow the ground: an edge counts as inside, a miss clears the record.
  CVector ground;
  EXPECT_TRUE(hit.ProbeVertical({11, 3, 2}, -2, ground));
  EXPECT_NEAR(ground.z, 0.0f, 1e-5f);
  EXPECT_TRUE(hit.ProbeVertical({10, 2, 2}, -2, ground));  // on the x = 0 edge
  // Set by hand so that the 0 checked after the probe can only come from the miss.
  hit.valid = 1;
  EXPECT_FALSE(hit.ProbeVertical({30, 30, 2}, -2, ground));
  EXPECT_EQ(hit.valid, 0);
  // The same spot succeeded above. It fails now because a cleared record stays unusable until a
  // query fills it again.
  EXPECT_FALSE(hit.ProbeVertical({11, 3, 2}, -2, ground));
}

TEST(SweepModel, ASphereAlreadyTouchingAModelSphereGivesFractionZero) {
  ColFileModel f;
  f.tag = kColTagColl;
  CColSphere s;
  s.Set(1.0f, {0, 0, 0}, 4, 2);
  f.spheres = {s};
  FitColBounds(f);
  ColModelPtr model = ReadModel(f);
  CColContact c;
  float fr = 1.0f;
  // The centres are 0.5 apart and the radii add up to 1.5. The sphere first moves toward the model
  // sphere's centre, which matters because overlapping spheres that move apart give no contact.
  ASSERT_TRUE(SweepSphereModel({0.5f, 0, 0}, {-5, 0, 0}, 0.5f, At({0, 0, 0}), *model, c, fr, 0,
                               kColPartSpheres, false));
  EXPECT_EQ(fr, 0.0f);
  EXPECT_EQ(c.depth, 0.0f);
  EXPECT_EQ(c.surfaceB, 4);
  EXPECT_EQ(c.partIndex, 0);
}

TEST(SweepModel, DownOntoAFloorThroughTheTree) {
  std::vector<CVector> verts;
  std::vector<ColFileFace> faces;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Taken before the insert, so it is the index of the cell's first corner. Cells share no
      // vertices: 64 cells give 256 vertices and 128 triangles.
      const uint16_t base = static_cast<uint16_t>(verts.size());
      verts.insert(verts.end(), {{float(x), float(y), 0},
                                 {float(x + 1), float(y), 0},
                                 {float(x + 1), float(y + 1), 0},
                                 {float(x), float(y + 1), 0}});
      faces.push_back({base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 1), 1});
      faces.push_back({base, static_cast<uint16_t>(base + 3), static_cast<uint16_t>(base + 2), 1});
    }
  ColFileModel f = MeshModel(verts, faces, true);
  ColModelPtr model = ReadModel(f);
  // Without a tree the sweep could still pass, but the tree walk would go untested.
  ASSERT_NE(model->data->tree, nullptr);
  CColContact c;
  float fr = 1.0f;
  ASSERT_TRUE(SweepSphereModel({4.5f, 4.5f, 3}, {4.5f, 4.5f, -1}, 0.5f, At({0, 0, 0}), *model, c,
                               fr, 0, kColPartTriangles, false));
  // The centre stops one radius above the floor, at z = 0.5, after 2.5 of 4 units. fr keeps this
  // 0.625 for the final sweep, where a floor one unit lower would be reached only at 3.5 / 4 =
  // 0.875.
  EXPECT_NEAR(fr, 2.5f / 4.0f, 1e-5f);
  EXPECT_NEAR(c.normal.z, 1.0f, 1e-5f);
  EXPECT_EQ(c.surfaceB, 1);
  // The yes/no form stops at its first triangle and leaves the tree idle.
  EXPECT_TRUE(TestLineOfSightModel(CColLine({4.5f, 4.5f, 3}, {4.5f, 4.5f, -1}), At({0, 0, 0}),
                                   *model, 0, false));
  // NextTriangle is called without a tree object, so the walk's state is shared. A walk left half
  // done could hand its remaining triangles to the next query.
  EXPECT_EQ(CColTree::NextTriangle(), kColTreeNoTriangle);
  // A farther model does not replace the nearer contact.
  EXPECT_FALSE(SweepSphereModel({4.5f, 4.5f, 3}, {4.5f, 4.5f, -1}, 0.5f, At({0, 0, -1}), *model, c,
                                fr, 0, kColPartTriangles, false));
}

// A grid of shared edges and vertices (so lines meet several triangles at one
// fraction) plus loose random triangles, tiny leaves for a deep tree.
ColModelPtr DifferentialMesh() {
  std::mt19937 rng(29);
  std::vector<CVector> vertices;
  std::vector<ColFileFace> faces;
  for (int y = 0; y <= 12; ++y)
    for (int x = 0; x <= 12; ++x)
      vertices.push_back(CVector(static_cast<float>(x) - 6.0f, static_cast<float>(y) - 6.0f,
                                 0.25f * static_cast<float>((x * 7 + y * 3) % 5)));
  for (uint16_t y = 0; y < 12; ++y)
    for (uint16_t x = 0; x < 12; ++x) {
      // Rows are 13 vertices wide, so a + 1 is the next in x, a + 13 the next in y and a + 14 the
      // opposite corner. For x = 2, y = 1 that is 15, 16, 28 and 29.
      const uint16_t a = static_cast<uint16_t>(y * 13 + x);
      faces.push_back({a, static_cast<uint16_t>(a + 14), static_cast<uint16_t>(a + 1), 1});
      faces.push_back({a, static_cast<uint16_t>(a + 13), static_cast<uint16_t>(a + 14), 2});
    }
  // Added after the grid, because the grid's indices count from vertex 0.
  RandomMesh(rng, 300, 6.0f, vertices, faces);
  return ReadModel(MeshModel(vertices, faces, true, 2));
}

// What the three line queries say about one line. The fractions start at 1 because they are passed
// in as the limit.
struct LineAnswer {
  bool test = false, hit = false, withTriangle = false;
  float fraction = 1.0f, fractionWithTriangle = 1.0f;
  CVector point, normal;
  uint8_t surface = 0;
  int32_t triangle = -1;
};

LineAnswer Answer(const CColLine& line, const CColModel& model) {
  // Must equal the offset the test adds to its lines. Each query below has its own fraction and
  // contact, so none can limit another.
  const CMatrix at = At(CVector(3.0f, -2.0f, 1.0f));
  LineAnswer a;
  a.test = TestLineOfSightModel(line, at, model, 0, false);
  CColContact c;
  a.hit = ProcessLineOfSightModel(line, at, model, c, a.fraction, 0, false);
  a.point = c.point;
  a.normal = c.normal;
  a.surface = c.surfaceB;
  CColContact c2;
  CColTriangleHit tri;
  a.withTriangle = ProcessLineOfSightModelWithTriangle(line, at, model, c2, a.fractionWithTriangle,
                                                       0, kColPartTriangles, &tri);
  // An invalid record becomes -1, so a leftover index is never compared.
  a.triangle = tri.valid ? tri.index : -1;
  return a;
}

// The walk over boxes decoded at load must give exactly what the walk over
// the plane bytes gives: same answer, fraction, point, normal and triangle.
TEST(LineOfSight, DecodedTreeBoxesAnswerExactlyAsThePlaneBytesDo) {
  ColModelPtr model = DifferentialMesh();
  ASSERT_TRUE(model && model->data && model->data->tree);
  CColTree& tree = *model->data->tree;
  // Were this null, both runs would take the same walk and the comparison would prove nothing.
  ASSERT_NE(tree.boxes, nullptr);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> pos(-8.0f, 8.0f), z(-3.0f, 4.0f);
  std::uniform_int_distribution<int> grid(-6, 6);
  const CVector offset(3.0f, -2.0f, 1.0f);
  int hits = 0;
  for (int q = 0; q < 3000; ++q) {
    CColLine line;
    switch (q % 4) {
      case 0:  // anywhere
        line = CColLine(CVector(pos(rng), pos(rng), z(rng)), CVector(pos(rng), pos(rng), z(rng)));
        break;
      case 1: {  // vertical
        const CVector p(pos(rng), pos(rng), 5.0f);
        line = CColLine(p, CVector(p.x, p.y, -3.0f));
        break;
      }
      case 2: {  // vertical through a shared grid vertex
        // Whole numbers from -6 to 6 are exactly the grid's vertex positions, and the whole-number
        // offset keeps them exact.
        const CVector p(static_cast<float>(grid(rng)), static_cast<float>(grid(rng)), 5.0f);
        line = CColLine(p, CVector(p.x, p.y, -3.0f));
        break;
      }
      default: {  // along an axis, across the grid lines
        const float y = static_cast<float>(grid(rng)), h = z(rng);
        line = CColLine(CVector(-8.0f, y, h), CVector(8.0f, y, h - 0.5f));
        break;
      }
    }
    line.start += offset;
    line.end += offset;
    const LineAnswer decoded = Answer(line, *model);
    CColTreeBoxes* boxes = tree.boxes;
    // With no decoded boxes the walk falls back to the plane bytes. The pointer goes back before
    // the first ASSERT, which would return from the test and leave the tree without it.
    tree.boxes = nullptr;
    const LineAnswer bytes = Answer(line, *model);
    tree.boxes = boxes;
    hits += decoded.hit;
    ASSERT_EQ(decoded.test, bytes.test) << q;
    ASSERT_EQ(decoded.hit, bytes.hit) << q;
    ASSERT_EQ(decoded.withTriangle, bytes.withTriangle) << q;
    ASSERT_EQ(decoded.fraction, bytes.fraction) << q;
    ASSERT_EQ(decoded.fractionWithTriangle, bytes.fractionWithTriangle) << q;
    ASSERT_EQ(decoded.triangle, bytes.triangle) << q;
    ASSERT_EQ(decoded.surface, bytes.surface) << q;
    for (int k = 0; k < 3; ++k) {
      // Steps from x to y and z, so it relies on the three floats lying next to each other.
      ASSERT_EQ((&decoded.point.x)[k], (&bytes.point.x)[k]) << q;
      ASSERT_EQ((&decoded.normal.x)[k], (&bytes.normal.x)[k]) << q;
    }
  }
  // Guards against a run in which both walks agree merely because the lines miss.
  EXPECT_GT(hits, 1000);
}

}  // namespace
