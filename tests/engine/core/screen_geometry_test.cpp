// Screen-space geometry as scene files carry it: the data's element records,
// the element pool's blocks, the polygon's record and links, and the
// screen-space camera's lists.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_screen_geometry.h"
#include "engine/core/ni_screen_polygon.h"
#include "engine/core/ni_screen_space_camera.h"
#include "engine/core/ni_stream.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"

namespace {

class ScreenGeometryTest : public EngineTest {};

// An element of v vertices with positions and one texture set.
NiScreenGeometryElement* Element(uint16_t v, float base) {
  // The element comes from the pool, not from new, while its arrays are allocated with new[]. The
  // tests hand the result to SetElement and do not give it back themselves.
  NiScreenGeometryElement* e = NiScreenGeometryElementPool::Take();
  e->m_usVertices = v;
  e->m_usTextureSets = 1;
  e->m_pfPositions = new float[size_t(v) * 2];
  e->m_pfTextures = new float[size_t(v) * 2];
  // Runs over two floats per vertex: 2 vertices with base 9 give positions 9, 10, 11, 12 and
  // texture coordinates 0, 0.5, 1, 1.5, which the saving test below spells out by hand.
  for (uint16_t i = 0; i < v * 2; ++i) {
    e->m_pfPositions[i] = base + i;
    e->m_pfTextures[i] = 0.5f * i;
  }
  return e;
}

TEST_F(ScreenGeometryTest, AnEmptySlotLoadsAndSavesAsALoneZero) {
  NiPointer<NiScreenGeometryData> data = new NiScreenGeometryData;
  data->SetPixelAccurate(true);
  data->SetElement(0, Element(3, 1.0f));
  // Slot 1 is skipped on purpose: the size then counts slots up to the highest one used, 3, while
  // the count takes only the filled ones, 2.
  data->SetElement(2, Element(2, 9.0f));
  EXPECT_EQ(data->GetElementSize(), 3u);
  EXPECT_EQ(data->GetElementCount(), 2u);
  const std::vector<uint8_t> bytes = SaveScene(data);
  // The last record by hand: 2 vertices, positions, no colours, one set.
  std::vector<uint8_t> tail = {2, 0, 1};
  for (float f : {9.0f, 10.0f, 11.0f, 12.0f}) {
    uint8_t b[4];
    // Copies the float's bytes in the machine's own order, which matches the file's low-byte-first
    // order on a little-endian machine.
    std::memcpy(b, &f, 4);
    tail.insert(tail.end(), b, b + 4);
  }
  // One zero byte says there are no colours, then 1 as a 16-bit number of texture sets.
  tail.insert(tail.end(), {0, 1, 0});
  for (float f : {0.0f, 0.5f, 1.0f, 1.5f}) {
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    tail.insert(tail.end(), b, b + 4);
  }
  // The file ends with its top-object list, a 32-bit count and one 32-bit index, so the data's
  // record ends 8 bytes before the end.
  const size_t footer = 8;
  ASSERT_GE(bytes.size(), tail.size() + footer);
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - footer - tail.size(), bytes.end() - footer), tail);
  // Before it: the empty slot as a lone 16-bit 0.
  EXPECT_EQ(bytes[bytes.size() - footer - tail.size() - 1], 0);
  EXPECT_EQ(bytes[bytes.size() - footer - tail.size() - 2], 0);

  NiPointer<NiObject> loaded = LoadScene(bytes);
  auto* again = NiDynamicCast<NiScreenGeometryData>(loaded);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetElementSize(), 3u);
  EXPECT_EQ(again->GetElementCount(), 2u);
  // The gap must come back as a null slot at its old index; closing it up would shift element 2 to
  // slot 1.
  EXPECT_EQ(again->GetElement(1), nullptr);
  EXPECT_TRUE(again->IsEqualTo(data));
  again->SetPixelAccurate(false);
  EXPECT_FALSE(again->IsEqualTo(data)) << "the pixel-accurate flag counts";
}

TEST_F(ScreenGeometryTest, TheElementPoolGrowsByDoublingBlocks) {
  // The engine's start made the pool empty: the ninth element needs a block of 16.
  ASSERT_EQ(NiScreenGeometryElementPool::BlockCount(), 0u);
  std::vector<NiScreenGeometryElement*> taken;
  // Eight elements use up the first block of 8 exactly, so no second block exists yet.
  for (int i = 0; i < 8; ++i) taken.push_back(NiScreenGeometryElementPool::Take());
  EXPECT_EQ(NiScreenGeometryElementPool::BlockCount(), 1u);
  EXPECT_EQ(NiScreenGeometryElementPool::BlockSize(0), 8u);
  taken.push_back(NiScreenGeometryElementPool::Take());
  EXPECT_EQ(NiScreenGeometryElementPool::BlockCount(), 2u);
  EXPECT_EQ(NiScreenGeometryElementPool::BlockSize(1), 16u);
  // The new block has 16 elements and the ninth Take used one of them, which leaves 15.
  EXPECT_EQ(NiScreenGeometryElementPool::FreeCount(), 15u);
  for (NiScreenGeometryElement* e : taken) NiScreenGeometryElementPool::Give(e);
  // Giving elements back frees no block: 8 + 16 = 24 are all ready for use again.
  EXPECT_EQ(NiScreenGeometryElementPool::FreeCount(), 24u);
}

TEST_F(ScreenGeometryTest, APolygonSavesTwelveLinksWithEmptySlotsAsNone) {
  NiPointer<NiScreenPolygon> polygon = new NiScreenPolygon;
  auto* corners = new NiPoint3[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // The null argument leaves out the texture coordinates, and the loaded polygon must report that
  // array as null while the zeroed colours, though all zero, still count as present.
  polygon->SetArrays(3, corners, nullptr, new NiColorF[3]());
  NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
  polygon->GetPropertyState()->SetProperty(alpha);
  const std::vector<uint8_t> bytes = SaveScene(polygon);
  NiPointer<NiObject> loaded = LoadScene(bytes);
  auto* again = NiDynamicCast<NiScreenPolygon>(loaded);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetVertexCount(), 3u);
  EXPECT_EQ(again->GetVertices()[1], NiPoint3(1, 0, 0));
  EXPECT_EQ(again->GetTextures(), nullptr);
  ASSERT_NE(again->GetColors(), nullptr);
  int filled = 0;
  for (int i = 0; i < NiProperty::MAX_TYPES; ++i)
    filled += (*again->GetPropertyState())[i] != nullptr;
  EXPECT_EQ(filled, 1) << "the other eleven saved as no link";
  // The slots are indexed by property type, so the loaded property must sit in the slot of its own
  // type and not merely somewhere in the list.
  EXPECT_NE(NiDynamicCast<NiAlphaProperty>((*again->GetPropertyState())[alpha->Type()]), nullptr);
  // The very same property objects decide equality.
  EXPECT_FALSE(again->IsEqualTo(polygon));
  NiPointer<NiObject> clone = polygon->Clone();
  auto* copy = NiDynamicCast<NiScreenPolygon>(clone);
  ASSERT_NE(copy, nullptr);
  // The clone compares equal because it shares the original's property object, whereas loading
  // made a new one.
  EXPECT_TRUE(copy->IsEqualTo(polygon));
}

TEST_F(ScreenGeometryTest, AScreenSpaceCameraIsOrthographicAndClonesItsLists) {
  NiPointer<NiScreenSpaceCamera> camera = new NiScreenSpaceCamera;
  EXPECT_TRUE(camera->GetViewFrustum().m_bOrtho);
  EXPECT_TRUE(camera->GetList(0).slots.empty());
  EXPECT_TRUE(camera->GetList(1).slots.empty());
  NiPointer<NiNode> held = new NiNode;
  // Setting slot 3 of an empty list stretches it to 4 slots, with 0 to 2 left null.
  camera->GetList(0).SetAt(3, held);
  NiPointer<NiObject> clone = camera->Clone();
  auto* copy = NiDynamicCast<NiScreenSpaceCamera>(clone);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetList(0).slots.size(), 4u);
  EXPECT_EQ(copy->GetList(0).slots[2], nullptr);
  ASSERT_NE(copy->GetList(0).slots[3], nullptr);
  EXPECT_NE(copy->GetList(0).slots[3].Get(), held.Get()) << "a clone, not the same node";
  // The room allocated and the slots in use are separate numbers: the clone has room for 5 but
  // holds 4.
  EXPECT_EQ(copy->GetList(0).allocated, 5u);
  // Files carry only the camera: the lists come back empty.
  NiPointer<NiObject> loaded = LoadScene(SaveScene(camera));
  auto* again = NiDynamicCast<NiScreenSpaceCamera>(loaded);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->GetList(0).slots.empty());
  EXPECT_TRUE(again->GetViewFrustum().m_bOrtho);
}

TEST_F(ScreenGeometryTest, ACutRecordIsRefused) {
  NiPointer<NiScreenGeometryData> data = new NiScreenGeometryData;
  data->SetElement(0, Element(4, 0.0f));
  std::vector<uint8_t> bytes = SaveScene(data);
  // The last 8 bytes are the top-object list, so the cut also takes 12 bytes, three floats, out of
  // the element's texture coordinates. The record still claims 4 vertices, and the load must give
  // null, not a partly filled object.
  bytes.resize(bytes.size() - 20);
  EXPECT_EQ(LoadScene(bytes), nullptr);
}

}  // namespace
