#include "render/im3d_scratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/ni_transform.h"
#include "render/im3d.h"
#include "render/objects/render_states.h"
#include "tests/support/engine_scope.h"

namespace {

class Im3DScratchTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RwIm3DShutdown();
    ResetIm3DScratch();
  }
  void TearDown() override {
    ResetIm3DScratch();
    RwIm3DEndBatch();
    RwIm3DShutdown();
    // The ring sector turns the texture off through the shared render
    // states; the next test starts from their reset.
    ResetRenderStatesState();
    EngineTest::TearDown();
  }
  // One triangle into the batch, its indices offset by its first vertex.
  static bool Triangle() {
    uint16_t* indices = nullptr;
    RwIm3DVertex* vertices = nullptr;
    uint32_t base = 0;
    if (!ReserveIm3DScratch(3, 3, &indices, &vertices, &base)) return false;
    for (uint32_t k = 0; k < 3; ++k) {
      vertices[k] = RwIm3DVertex{};
      vertices[k].x = static_cast<float>(k);
      indices[k] = static_cast<uint16_t>(base + k);
    }
    return true;
  }
  static std::vector<uint16_t> Triangles(const TriShape* shape) {
    auto* data = static_cast<const NiTriShapeData*>(shape->GetModelData());
    return std::vector<uint16_t>(data->GetTriList(), data->GetTriList() + data->GetTriListLength());
  }
};

TEST_F(Im3DScratchTest, ReservationsFollowOneAnotherAndAFlushDrawsThemAsOneList) {
  ASSERT_TRUE(Triangle());
  ASSERT_TRUE(Triangle());
  EXPECT_EQ(GetIm3DScratchVertexCount(), 6u);
  EXPECT_EQ(GetIm3DScratchIndexCount(), 6u);
  FlushIm3DScratch();
  EXPECT_EQ(GetIm3DScratchVertexCount(), 0u);
  ASSERT_EQ(RwIm3DGetFrameCounts().triShapes, 1u);
  EXPECT_EQ(Triangles(RwIm3DGetTriShape(0)), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
  // Nothing held: nothing drawn.
  FlushIm3DScratch();
  EXPECT_EQ(RwIm3DGetFrameCounts().triShapes, 1u);
}

TEST_F(Im3DScratchTest, ABatchThatWouldOverflowIsDrawnFirstAndTooLargeARequestRefused) {
  uint32_t base = 0;
  ASSERT_TRUE(ReserveIm3DScratch(0, kIm3DScratchVertices - 2, nullptr, nullptr, &base));
  EXPECT_EQ(base, 0u);
  ASSERT_TRUE(Triangle());  // passes the size: the held vertices are drawn first
  EXPECT_EQ(GetIm3DScratchVertexCount(), 3u);
  EXPECT_EQ(RwIm3DGetFrameCounts().triShapes, 0u) << "held vertices without indices draw nothing";
  EXPECT_FALSE(ReserveIm3DScratch(kIm3DScratchIndices + 1, 3, nullptr, nullptr, nullptr));
  EXPECT_FALSE(ReserveIm3DScratch(3, kIm3DScratchVertices + 1, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetIm3DScratchVertexCount(), 3u);
  ResetIm3DScratch();
  EXPECT_EQ(GetIm3DScratchIndexCount(), 0u);
}

// A quarter ring in four segments: five inner-outer pairs from angle 0 to
// 90 degrees, one strip of eight triangles; centred, the arc starts at
// (360 - 90) / 2 degrees.
TEST_F(Im3DScratchTest, TheRingSectorIsOneStripOfInnerAndOuterPairs) {
  struct Case {
    bool centred;
    float firstDegrees;
  };
  for (const Case& c : {Case{false, 0.0f}, Case{true, 135.0f}}) {
    RwIm3DShutdown();
    NiTransform t;
    t.MakeIdentity();
    DrawIm3DRingSector(&t, CColourRGBA(10, 20, 30, 128), 1.0f, 2.0f, 90.0f, 4, c.centred);
    EXPECT_EQ(GetIm3DScratchVertexCount(), 10u);
    EXPECT_EQ(GetIm3DScratchIndexCount(), 0u);
    ASSERT_EQ(RwIm3DGetFrameCounts().triShapes, 1u);
    const NiGeometryData* data = RwIm3DGetTriShape(0)->GetModelData();
    ASSERT_EQ(data->GetVertexCount(), 10u);
    EXPECT_EQ(data->GetTextureSets(), 0u) << "drawn untextured";
    const NiPoint3* v = data->GetVertices();
    const float a0 = c.firstDegrees * 3.14159265f / 180.0f;
    EXPECT_NEAR(v[0].x, std::cos(a0), 1e-5f);
    EXPECT_NEAR(v[1].y, 2.0f * std::sin(a0), 1e-5f);
    const float a4 = a0 + 3.14159265f / 2.0f;
    EXPECT_NEAR(v[9].x, 2.0f * std::cos(a4), 1e-5f);
    EXPECT_NEAR(v[8].y, std::sin(a4), 1e-5f);
    EXPECT_EQ(static_cast<const NiTriShapeData*>(data)->GetTriListLength(), 24u);
    // Red stays red once the bytes are read back in the vertex's order.
    EXPECT_NEAR(data->GetColors()[0].r, 10.0f / 255.0f, 1e-3f);
    EXPECT_NEAR(data->GetColors()[0].b, 30.0f / 255.0f, 1e-3f);
  }
  RwIm3DShutdown();
  DrawIm3DRingSector(nullptr, CColourRGBA(), 1.0f, 2.0f, 90.0f, 0, false);
  DrawIm3DRingSector(nullptr, CColourRGBA(), 1.0f, 2.0f, 90.0f, 2000, false);
  EXPECT_EQ(RwIm3DGetFrameCounts().triShapes, 0u);
}

}  // namespace
