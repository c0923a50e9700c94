#include "render/world_markers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "render/im3d.h"
#include "render/im3d_scratch.h"
#include "tests/support/engine_scope.h"

namespace {

class WorldMarkersTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RwIm3DShutdown();
    CWorldMarkers::Reset();
  }
  void TearDown() override {
    CWorldMarkers::Reset();
    ResetIm3DScratch();
    RwIm3DShutdown();
    EngineTest::TearDown();
  }
  // An arrow along the world's axes; without a camera it is measured from
  // the origin.
  static MarkerArrow Arrow(uint8_t kind, float y) {
    MarkerArrow a;
    a.kind = kind;
    a.position = CVector(0.0f, y, 0.0f);
    a.axes[0] = CVector(1, 0, 0);
    a.axes[1] = CVector(0, 1, 0);
    a.axes[2] = CVector(0, 0, 1);
    a.red = 10, a.green = 20, a.blue = 30;
    return a;
  }
};

TEST_F(WorldMarkersTest, ThirtyTwoArrowsWithinSixtyAreQueued) {
  EXPECT_FALSE(CWorldMarkers::AddArrow(Arrow(1, 61.0f)));
  for (int i = 0; i < CWorldMarkers::kArrowCapacity; ++i)
    ASSERT_TRUE(CWorldMarkers::AddArrow(Arrow(1, 5.0f)));
  EXPECT_FALSE(CWorldMarkers::AddArrow(Arrow(1, 5.0f)));
  EXPECT_EQ(CWorldMarkers::GetArrowCount(), 32);
}

// Each kind's shape in one batch: hexagons of 6 corners and 4 triangles,
// boxes of 8 and 12; an unknown kind draws nothing; the queue is emptied.
TEST_F(WorldMarkersTest, ArrowsAreDrawnAsOneBatchByKind) {
  struct Case {
    uint8_t kind;
    uint32_t vertices, indices;
  };
  for (const Case& c : {Case{1, 6, 12}, Case{12, 6, 12}, Case{5, 8, 36}, Case{13, 0, 0}}) {
    RwIm3DShutdown();
    ASSERT_TRUE(CWorldMarkers::AddArrow(Arrow(c.kind, 10.0f)));
    CWorldMarkers::Render(true);
    EXPECT_EQ(CWorldMarkers::GetArrowCount(), 0);
    const RwIm3DCounts counts = RwIm3DGetFrameCounts();
    EXPECT_EQ(counts.triShapes, c.vertices ? 1u : 0u) << int(c.kind);
    if (!c.vertices) continue;
    const NiGeometryData* data = RwIm3DGetTriShape(0)->GetModelData();
    EXPECT_EQ(data->GetVertexCount(), c.vertices) << int(c.kind);
    EXPECT_EQ(static_cast<const NiTriShapeData*>(data)->GetTriListLength(), c.indices);
    if (c.kind == 1) EXPECT_NEAR(data->GetVertices()[2].y, 10.162f, 1e-4f);
    if (c.kind == 12) EXPECT_NEAR(data->GetColors()[0].r, 10.0f / 255.0f, 1e-3f);
  }
}

// Full alpha up to 45, fading out by 60; boxes fade in nearer than 40.
TEST_F(WorldMarkersTest, ArrowsFadeByTheirDistance) {
  struct Case {
    uint8_t kind;
    float distance;
    float alpha;
  };
  for (const Case& c : {Case{1, 30.0f, 255.0f}, Case{1, 52.5f, 127.5f}, Case{5, 20.0f, 64.5f}}) {
    RwIm3DShutdown();
    ASSERT_TRUE(CWorldMarkers::AddArrow(Arrow(c.kind, c.distance)));
    CWorldMarkers::Render(true);
    ASSERT_EQ(RwIm3DGetFrameCounts().triShapes, 1u);
    const float a = RwIm3DGetTriShape(0)->GetModelData()->GetColors()[0].a;
    EXPECT_NEAR(a * 128.0f, std::min(c.alpha, 128.0f), 1.5f) << c.distance;
  }
}

}  // namespace
