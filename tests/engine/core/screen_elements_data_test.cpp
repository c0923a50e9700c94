/*
 * Drives a store of on-screen polygons through the handles its Insert returns: the setters and
 * getters take a handle plus a vertex or texture set index, and a refused call answers false or
 * -1. The tests cover clearing, per-polygon colours and texture coordinates, and the bound, which
 * goes stale on changes and is recomputed on request. Two tests save the object to bytes, check or
 * damage its record at offsets counted back from the end, and load it again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/ni_screen_elements_data.h"
#include "engine/core/ni_stream.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"

namespace {

class ScreenElementsDataTest : public EngineTest {};

TEST_F(ScreenElementsDataTest, ClearingStartsTheHandlesAgain) {
  NiPointer<NiScreenElementsData> data = new NiScreenElementsData(false, true, 1, 2, 1, 8, 4, 4, 2);
  EXPECT_EQ(data->Insert(4), 0);
  EXPECT_EQ(data->Insert(3), 1);
  // The first polygon after clearing gets handle 0 again, so a handle kept from before RemoveAll
  // would then name a different polygon.
  data->RemoveAll();
  EXPECT_EQ(data->GetPolygonCount(), 0u);
  EXPECT_EQ(data->GetVertexCount(), 0u);
  EXPECT_EQ(data->GetTriangleCount(), 0u);
  // Clearing marks the bound stale; it is not recomputed until UpdateBound is called.
  EXPECT_TRUE(data->BoundNeedsUpdate());
  EXPECT_EQ(data->Insert(4), 0);
  EXPECT_EQ(data->GetPolygonCapacity(), 2u);  // capacities never shrink
}

TEST_F(ScreenElementsDataTest, ColoursAndTexturesGoToThePolygonsVertices) {
  NiPointer<NiScreenElementsData> data = new NiScreenElementsData(false, true, 2, 2, 1, 8, 4, 4, 2);
  const int32_t tri = data->Insert(3);
  const int32_t quad = data->Insert(4);
  const NiColorF red{1, 0, 0, 1};
  EXPECT_TRUE(data->SetColors(quad, red));
  EXPECT_EQ(data->GetPolygonColors(quad)[3].r, 1.0f);
  // The triangle was inserted first and shares the colour array with the quad, so an offset that
  // started too early would show up here.
  EXPECT_EQ(data->GetPolygonColors(tri)[0].r, 0.0f);
  const NiPoint2 uv[3] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
  EXPECT_TRUE(data->SetTextures(tri, 1, uv));
  EXPECT_EQ(data->GetPolygonTextures(tri, 1)[2].y, 0.6f);
  // The arguments run handle, vertex within the polygon, texture set, value; the vertex is
  // relative to the quad and not to the whole array.
  EXPECT_TRUE(data->SetTexture(quad, 3, 0, NiPoint2{0.9f, 0.8f}));
  EXPECT_EQ(data->GetPolygonTextures(quad, 0)[3].x, 0.9f);
  // Refusals: a vertex or set the polygon does not have, no array, a bad handle.
  EXPECT_FALSE(data->SetTexture(quad, 4, 0, NiPoint2{}));
  EXPECT_FALSE(data->SetTexture(quad, 0, 2, NiPoint2{}));
  EXPECT_FALSE(data->SetTextures(tri, 0, nullptr));
  EXPECT_FALSE(data->SetColors(5, red));
  NiPointer<NiScreenElementsData> plain =
      new NiScreenElementsData(false, false, 0, 1, 1, 4, 4, 2, 2);
  // The handle from Insert is a good one here, so the refusal comes from the missing colour array
  // alone.
  EXPECT_FALSE(plain->SetColors(plain->Insert(4), red));
}

TEST_F(ScreenElementsDataTest, BoundCoversThePolygonsInUse) {
  NiPointer<NiScreenElementsData> data =
      new NiScreenElementsData(false, false, 0, 1, 1, 4, 4, 2, 2);
  ASSERT_TRUE(data->SetRectangle(data->Insert(4), 0, 0, 6, 8));
  data->UpdateBound();
  EXPECT_FALSE(data->BoundNeedsUpdate());
  // A rectangle at 0, 0 with width 6 and height 8 has its centre at 3, 4, and each corner lies
  // sqrt(9 + 16) = 5 away.
  EXPECT_EQ(data->GetBound().m_kCenter, NiPoint3(3, 4, 0));
  EXPECT_FLOAT_EQ(data->GetBound().m_fRadius, 5.0f);
}

// The record's own part follows the triangle data: capacity, the polygon
// records and indexer at capacity, then the six counts and steps.
TEST_F(ScreenElementsDataTest, RecordRoundTripsAndGrowsAfterLoading) {
  NiPointer<NiScreenElementsData> data = new NiScreenElementsData(true, true, 1, 2, 3, 6, 5, 2, 4);
  ASSERT_TRUE(data->SetRectangle(data->Insert(4), 1, 2, 3, 4));
  const std::vector<uint8_t> bytes = SaveScene(data);
  // All values are 16-bit, low byte first: capacity 2; the quad's record 4, 0, 2, 0 (vertices,
  // first vertex, triangles, first triangle); an empty record; the indexer 0 and 0xFFFF; then 3,
  // 1, 6, 5, 6, 12. The last two are index counts, three per triangle: a capacity of 2 triangles
  // gives 6 and a step of 4 gives 12.
  const uint8_t tail[] = {2, 0, 4, 0,    0,    0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0,
                          0, 0, 0, 0xFF, 0xFF, 3, 0, 1, 0, 6, 0, 5, 0, 6, 0, 12, 0};
  // The file ends with its top-object list (count and one index).
  const size_t footer = 8;
  ASSERT_GE(bytes.size(), sizeof(tail) + footer);
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - footer - sizeof(tail), bytes.end() - footer),
            std::vector<uint8_t>(tail, tail + sizeof(tail)));
  NiPointer<NiObject> loaded = LoadScene(bytes);
  auto* again = NiDynamicCast<NiScreenElementsData>(loaded);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->IsEqualTo(data));
  // Corner 2 is left plus width and top plus height: 1 + 3 and 2 + 4.
  EXPECT_EQ(again->GetPolygonVertices(0)[2], NiPoint3(4, 6, 0));
  // The loaded arrays take the capacities, so inserting writes inside them.
  EXPECT_EQ(again->Insert(3), 1);
  // Four and three vertices exceed the loaded capacity of 6, so the arrays had to grow; the next
  // check shows that the first polygon's positions survived the move.
  EXPECT_EQ(again->GetVertexCount(), 7u);
  EXPECT_EQ(again->GetPolygonVertices(0)[1], NiPoint3(1, 6, 0));
}

TEST_F(ScreenElementsDataTest, PolygonsOutsideTheArraysAreRefused) {
  NiPointer<NiScreenElementsData> data =
      new NiScreenElementsData(false, false, 0, 1, 1, 4, 4, 2, 2);
  data->Insert(4);
  std::vector<uint8_t> bytes = SaveScene(data);
  // The polygon's vertex count (the first of its record) claims 200 vertices.
  const size_t polygon = bytes.size() - 8 - (2 + 8 + 2 + 12) + 2;
  // Confirms that the offset really hits the vertex count before it is damaged; otherwise the load
  // could fail for some other reason.
  ASSERT_EQ(bytes[polygon], 4);
  bytes[polygon] = 200;
  EXPECT_EQ(LoadScene(bytes), nullptr);
  NiPointer<NiScreenElementsData> unloaded = new NiScreenElementsData;
  EXPECT_EQ(unloaded->Insert(4), -1);
}

}  // namespace
