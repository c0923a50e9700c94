// The lamps' light on the ground: kept for one frame within reach of the camera, drawn where
// the ground below is found.
#include "render/ground_lights.h"

#include <gtest/gtest.h>

#include "render/im3d.h"
#include "render/point_lights.h"
#include "tests/world/entities/world_col_support.h"
#include "world/entities/world.h"

namespace {

const CVector kUp(0, 0, 1), kRight(1, 0, 0), kForward(0, 1, 0);

TEST(GroundLightStoreTest, ThirtyTwoAFrameAndOnlyWithinSixtyOfTheCamera) {
  CGroundLights::Clear();
  // No main camera: it stands at the origin.
  EXPECT_FALSE(CGroundLights::Add(CVector(0, 61, 0), kUp, kRight, kForward, 4));
  EXPECT_FALSE(CGroundLights::Add(CVector(NAN, 0, 0), kUp, kRight, kForward, 4));
  for (int i = 0; i < 32; ++i)
    ASSERT_TRUE(CGroundLights::Add(CVector(0, 59, 0), kUp, kRight, kForward, 4)) << i;
  EXPECT_FALSE(CGroundLights::Add(CVector(0, 1, 0), kUp, kRight, kForward, 4));
  EXPECT_EQ(CGroundLights::Count(), 32);
  CGroundLights::Clear();
}

TEST(GroundLightStoreTest, RedLightsAreRedAndSmallerAndEachLightTypeWider) {
  uint8_t white[3], red[3];
  CGroundLights::GlowColour(4, white);
  CGroundLights::GlowColour(8 + 1, red);
  EXPECT_GT(white[1], 0);
  EXPECT_GT(red[0], 0);
  EXPECT_EQ(red[1], 0);
  EXPECT_EQ(red[2], 0);
  EXPECT_LT(CGroundLights::GlowSize(8), CGroundLights::GlowSize(4));
  EXPECT_LT(CGroundLights::GlowSize(4), CGroundLights::GlowSize(4 + 2));
}

class GroundLightDrawTest : public WorldColTest {
 protected:
  void SetUp() override {
    WorldColTest::SetUp();
    CPointLights::ResetGroundCache();
    CGroundLights::Clear();
    BoxModel(51, CVector(-10, -10, -1), CVector(10, 10, 0));
    ground_ = Building(51, CVector(0, 0, 0));
  }
  void TearDown() override {
    // The draw's immediate-mode buffers go with the test.
    RwIm3DShutdown();
    CGroundLights::Clear();
    CPointLights::ResetGroundCache();
    WorldColTest::TearDown();
  }
  CBuilding* ground_ = nullptr;
};

// A lamp over the ground lights it; one past the ground's edge lights nothing; the frame's
// lights are forgotten once drawn.
TEST_F(GroundLightDrawTest, ALightIsDrawnWhereItsGroundIsFoundThenForgotten) {
  ASSERT_TRUE(CGroundLights::Add(CVector(1, 2, 0.6f), kUp, kRight, kForward, 4));
  ASSERT_TRUE(CGroundLights::Add(CVector(30, 2, 0.6f), kUp, kRight, kForward, 8));
  ASSERT_TRUE(CGroundLights::Add(CVector(-2, 1, 0.6f), kUp, CVector(0, 0, 0), kForward, 8));
  const uint64_t before = CGroundLights::Drawn();
  EXPECT_EQ(CGroundLights::Render(), 2);
  EXPECT_EQ(CGroundLights::Drawn() - before, 2u);
  EXPECT_EQ(CGroundLights::Count(), 0);
  EXPECT_EQ(CGroundLights::Render(), 0);
}

}  // namespace
