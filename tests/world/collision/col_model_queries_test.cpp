#include "world/collision/col_model_queries.h"

#include <gtest/gtest.h>

#include "tests/world/collision/col_test_support.h"
#include "world/collision/col_tree.h"

namespace {

// A flat quad of two triangles at z = 0 over [0,4] x [0,4], facing up.
ColFileModel Floor(uint8_t surface) {
  ColFileModel f;
  f.tag = kColTagCol3;
  f.versionA = 2;
  f.vertices = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
  f.faces = {{0, 2, 1, surface}, {0, 3, 2, surface}};
  FitColBounds(f);
  f.boxMin.z = -0.5f;
  f.boxMax.z = 0.5f;
  return f;
}

CMatrix At(CVector p) {
  CMatrix m;
  m.position = p;
  return m;
}

TEST(LineOfSight, SurfaceFiltersChooseWhatTheLineSees) {
  ColModelPtr glass = ReadModel(Floor(kSurfaceGlass));
  ASSERT_TRUE(glass);
  const CColLine down({2, 1, 3}, {2, 1, -3});
  const CMatrix m;
  EXPECT_TRUE(TestLineOfSightModel(down, m, *glass, 0, false));
  EXPECT_FALSE(TestLineOfSightModel(down, m, *glass, kColIgnoreSeeThrough, false));
  EXPECT_TRUE(TestLineOfSightModel(down, m, *glass, kColIgnoreShootThrough, false));

  ColFileModel boxOnly;
  boxOnly.tag = kColTagColl;
  CColBox b;
  b.Set({-1, -1, -1}, {1, 1, 1}, kSurfaceInvisible);
  boxOnly.boxes = {b};
  FitColBounds(boxOnly);
  ColModelPtr invisible = ReadModel(boxOnly);
  const CColLine through({-5, 0, 0}, {5, 0, 0});
  EXPECT_TRUE(TestLineOfSightModel(through, m, *invisible, 0, false));
  EXPECT_FALSE(TestLineOfSightModel(through, m, *invisible, 0, true));
  CColContact c;
  float f = 1.0f;
  EXPECT_FALSE(ProcessLineOfSightModel(through, m, *invisible, c, f, 0, true));
  EXPECT_TRUE(ProcessLineOfSightModel(through, m, *invisible, c, f, 0, false));
  EXPECT_FLOAT_EQ(f, 0.4f);
}

TEST(LineOfSight, WalkableModelsAnswerOnlyToTheirFlag) {
  ColFileModel f = Floor(3);
  CColSphere s;
  s.Set(0.5f, {2, 2, 1});
  f.spheres = {s};
  f.walkableKey = 7;
  f.walkable.resize(2);
  ColModelPtr walk = ReadModel(f);
  ASSERT_TRUE(walk);
  ASSERT_NE(walk->data->walkable, nullptr);
  EXPECT_EQ(walk->walkableKey, 7);
  const CColLine down({2, 2, 3}, {2, 2, -3});
  const CMatrix m;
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
  FitColBounds(f);
  ColModelPtr model = ReadModel(f);
  const CMatrix m = At({10, 0, 0});
  // Nearest hit is the box: the record comes back not valid.
  CColTriangleHit hit;
  hit.index = 5;
  hit.valid = 1;
  CColContact c;
  float fr = 1.0f;
  ASSERT_TRUE(ProcessLineOfSightModelWithTriangle(CColLine({12, 2, 5}, {12, 2, -5}), m, *model, c,
                                                  fr, 0, kColPartBoxes | kColPartTriangles, &hit));
  EXPECT_EQ(hit.valid, 0);
  EXPECT_EQ(hit.index, -1);
  // Triangles only: the floor's triangle, in world space.
  fr = 1.0f;
  ASSERT_TRUE(ProcessLineOfSightModelWithTriangle(CColLine({11, 3, 5}, {11, 3, -5}), m, *model, c,
                                                  fr, 0, kColPartTriangles, &hit));
  EXPECT_EQ(hit.valid, 1);
  EXPECT_GE(hit.index, 0);
  EXPECT_EQ(hit.surfaceB, 5);
  EXPECT_NEAR(hit.planeConstant, 0.0f, 1e-5f);
  EXPECT_GE(hit.vertices[0].x, 10.0f);
  // Follow the ground: an edge counts as inside, a miss clears the record.
  CVector ground;
  EXPECT_TRUE(hit.ProbeVertical({11, 3, 2}, -2, ground));
  EXPECT_NEAR(ground.z, 0.0f, 1e-5f);
  EXPECT_TRUE(hit.ProbeVertical({10, 2, 2}, -2, ground));  // on the x = 0 edge
  hit.valid = 1;
  EXPECT_FALSE(hit.ProbeVertical({30, 30, 2}, -2, ground));
  EXPECT_EQ(hit.valid, 0);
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
  ASSERT_NE(model->data->tree, nullptr);
  CColContact c;
  float fr = 1.0f;
  ASSERT_TRUE(SweepSphereModel({4.5f, 4.5f, 3}, {4.5f, 4.5f, -1}, 0.5f, At({0, 0, 0}), *model, c,
                               fr, 0, kColPartTriangles, false));
  EXPECT_NEAR(fr, 2.5f / 4.0f, 1e-5f);
  EXPECT_NEAR(c.normal.z, 1.0f, 1e-5f);
  EXPECT_EQ(c.surfaceB, 1);
  // The yes/no form stops at its first triangle and leaves the tree idle.
  EXPECT_TRUE(TestLineOfSightModel(CColLine({4.5f, 4.5f, 3}, {4.5f, 4.5f, -1}), At({0, 0, 0}),
                                   *model, 0, false));
  EXPECT_EQ(CColTree::NextTriangle(), kColTreeNoTriangle);
  // A farther model does not replace the nearer contact.
  EXPECT_FALSE(SweepSphereModel({4.5f, 4.5f, 3}, {4.5f, 4.5f, -1}, 0.5f, At({0, 0, -1}), *model, c,
                                fr, 0, kColPartTriangles, false));
}

}  // namespace
