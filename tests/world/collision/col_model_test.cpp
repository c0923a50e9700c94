/*
 * Checks the loaded collision model itself: surface name lookup, vertices stored as 16-bit steps
 * of 1/128, bounds of the part below a height, and pooled allocation. World-space vertex access
 * goes through the entity set on the model and a globally installed function that supplies its
 * matrix, so the fixture installs that function before each of its tests and removes it
 * afterwards.
 */
#include "world/collision/col_model.h"

#include <gtest/gtest.h>

#include "tests/world/collision/col_test_support.h"
#include "world/entities/pools.h"

namespace {

// Its address is passed off as a CEntity and cast back in MatrixOf, so it works only while nothing
// else reads through that pointer.
struct FakeEntity {
  CMatrix matrix;
};
const CMatrix* MatrixOf(const CEntity* e) {
  return &reinterpret_cast<const FakeEntity*>(e)->matrix;
}

class ColModelTest : public ::testing::Test {
 protected:
  void SetUp() override { SetColModelEntityMatrixQuery(MatrixOf); }
  void TearDown() override { SetColModelEntityMatrixQuery(nullptr); }
};

TEST(Surfaces, NamesAreFoundExactlyAndCaseSensitively) {
  EXPECT_EQ(GetSurfaceId("GLASS"), 15);
  EXPECT_EQ(GetSurfaceId("glass"), -1);
  EXPECT_EQ(GetSurfaceId("MIRROR"), 66);
  EXPECT_EQ(GetSurfaceId("DEFAULT"), 0);
  EXPECT_EQ(GetSurfaceId("PED"), 26);
  EXPECT_EQ(GetSurfaceId("CAR_PANEL"), 18);
  EXPECT_EQ(GetSurfaceId("INVISIBLE"), 65);
  // One past MIRROR, the id 67 has no name and yields null.
  EXPECT_EQ(GetSurfaceName(67), nullptr);
}

TEST_F(ColModelTest, AVertexWrittenInWorldSpaceComesBackTowardTheOrigin) {
  ColFileModel f = MeshModel({{1, 1, 1}, {2, 1, 1}, {1, 2, 1}}, {{0, 1, 2, 0}}, false);
  ColModelPtr model = ReadModel(f);
  ASSERT_TRUE(model);
  FakeEntity entity;
  entity.matrix.SetRotationZ(0.7f);
  entity.matrix.position = CVector(100, -50, 3);
  model->SetEntity(reinterpret_cast<CEntity*>(&entity));
  // These values fall between storage steps. 1.2345 * 128 = 158.016 is kept as 158 and reads back
  // as 1.234375, while -0.004 * 128 = -0.512 becomes 0.
  const CVector local[] = {{1.2345f, -3.3333f, 0.0101f}, {-100.001f, 50.5f, -0.004f}};
  for (const CVector& l : local) {
    model->SetVertexWorld(0, TransformPoint(entity.matrix, l));
    const CVector back = model->GetVertex(0);
    for (int k = 0; k < 3; ++k) {
      const float want = k == 0 ? l.x : (k == 1 ? l.y : l.z);
      const float got = k == 0 ? back.x : (k == 1 ? back.y : back.z);
      // Truncation loses less than one step of 1/128; the extra 1e-4 covers rounding in the trip
      // through the matrix.
      EXPECT_LT(std::fabs(got - want), 1.0f / 128.0f + 1e-4f);
      EXPECT_LE(std::fabs(got), std::fabs(want) + 1e-4f);  // truncated toward the origin
    }
    const CVector world = model->GetVertexWorld(0);
    EXPECT_NEAR((world - TransformPoint(entity.matrix, back)).Magnitude(), 0.0f, 1e-4f);
  }
  CVector p, q;
  // Edge 2 wraps round, from the triangle's third vertex to its first. The model has one triangle,
  // so indices 1 and -1 below are refused.
  ASSERT_TRUE(model->GetTriangleEdgeWorld(0, 2, p, q));
  EXPECT_NEAR((p - model->GetVertexWorld(2)).Magnitude(), 0.0f, 1e-4f);
  EXPECT_NEAR((q - model->GetVertexWorld(0)).Magnitude(), 0.0f, 1e-4f);
  EXPECT_FALSE(model->GetTriangleEdgeWorld(1, 0, p, q));
  EXPECT_FALSE(model->GetTriangleEdgeWorld(-1, 0, p, q));
  // entity is declared after model and so is destroyed first; clearing the pointer keeps the model
  // from outliving what it points to.
  model->entity = nullptr;
}

TEST(ColVertex, OutOfRangeCoordinatesAreClampedNotWrapped) {
  CColVertex v;
  v.Set({300.0f, -300.0f, 255.99f});
  // 300 * 128 = 38400 does not fit in 16 bits and stops at the limit, while 255.99 * 128 =
  // 32766.72 still fits and is truncated to 32766.
  EXPECT_EQ(v.x, 32767);
  EXPECT_EQ(v.y, -32768);
  EXPECT_EQ(v.z, static_cast<int16_t>(255.99f * 128));
}

TEST(BoundsBelowHeight, Cases) {
  CVector mn, mx;
  {
    CColData only;
    only.vertices = static_cast<CColVertex*>(MemAllocate(sizeof(CColVertex)));
    // A vertex that no face uses does not count: the result is false, yet mn still receives its
    // start value.
    EXPECT_FALSE(only.GetBoundsBelowHeight(0, mn, mx));
    EXPECT_EQ(mn.x, 1e11f);
  }
  ColFileModel f;
  f.tag = kColTagColl;
  CColSphere s;
  s.Set(1.0f, {0, 0, 2});  // bottom exactly at h = 1: out
  f.spheres.push_back(s);
  f.vertices = {{5, 5, 1}, {6, 5, 3}, {5, 6, 3}};  // edge a-b starts exactly at h: in
  f.faces = {{0, 1, 2, 0}};
  ColModelPtr model = ReadModel(f);
  ASSERT_TRUE(model);
  ASSERT_TRUE(model->data->GetBoundsBelowHeight(1.0f, mn, mx));
  EXPECT_FLOAT_EQ(mn.x, 5.0f);
  EXPECT_FLOAT_EQ(mn.z, 1.0f);
  EXPECT_FLOAT_EQ(mx.z, 3.0f);  // h is not strictly inside the edge: no cut
  // Both edges from (5, 5, 1) climb to z = 3, so h = 2 cuts them halfway, at (5.5, 5, 2) and (5,
  // 5.5, 2).
  ASSERT_TRUE(model->data->GetBoundsBelowHeight(2.0f, mn, mx));
  EXPECT_FLOAT_EQ(mn.x, -1.0f);  // the sphere now counts
  EXPECT_FLOAT_EQ(mx.x, 5.5f);   // edges cut along their diagonal at h
  EXPECT_FLOAT_EQ(mx.y, 5.5f);
  // Everything above: true with the start values.
  ASSERT_TRUE(model->data->GetBoundsBelowHeight(0.5f, mn, mx));
  EXPECT_EQ(mn.x, 1e11f);
  EXPECT_EQ(mx.x, -1e11f);
}

TEST(ColModelRecord, ThePoolServesRecordsAndTakesThemBack) {
  // Has to precede the new below, which takes its record from this pool; the delete must likewise
  // come before ShutDown.
  CPools::Initialise();
  CColModel* model = new CColModel;
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->data, nullptr);
  EXPECT_EQ(model->colSlot, 0);
  EXPECT_TRUE(CPools::GetColModelPool()->Contains(model));
  EXPECT_EQ(CPools::GetColModelPool()->GetNoOfUsedSpaces(), 1);
  delete model;
  EXPECT_EQ(CPools::GetColModelPool()->GetNoOfUsedSpaces(), 0);
  CPools::ShutDown();
}

}  // namespace
