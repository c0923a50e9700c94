/*
 * Covers the surface data parser, the sphere probe that collects contacts from the world, and the
 * key made from two collision models. The probe tests place box buildings through the fixture,
 * call Set with a sphere, a mask and a result array, and then Run.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/world/entities/world_col_support.h"
#include "world/entities/sphere_probe.h"
#include "world/collision/surface_data.h"

namespace {

// The first line with content gives the number of property lines, and the class values follow
// those. Each nonzero field sets the bit of its position, even 2 or -1, so fields 0, 3 and 5 give
// 1 + 8 + 32 = 41.
TEST(SurfaceData, CountsOnlyLinesWithContent) {
  const std::string text =
      "   # a comment after spaces\n"
      "      \n"
      "2\n"
      "1 0 0 2 0 -1\n"
      "\t0 0 0 0 0 0\n"
      "5\n"
      "  7\n";
  SurfaceDataMgr m;
  m.Load(text.data(), static_cast<uint32_t>(text.size()));
  ASSERT_EQ(m.properties.size(), 2u);
  EXPECT_EQ(m.properties[0], 41);  // bits 0, 3 and 5
  EXPECT_EQ(m.properties[1], 0);
  EXPECT_EQ(m.classes[0], 5);
  EXPECT_EQ(m.classes[1], 7);
  EXPECT_EQ(m.classes[2], 0);  // fewer than 67 class lines: the rest stay 0
  EXPECT_TRUE(m.loaded);
}

// A negative count, or one far beyond the lines present, yields no properties, and the data still
// counts as loaded.
TEST(SurfaceData, BadCountsAndEmptyFilesAreSafe) {
  for (const std::string& text :
       {std::string(), std::string("-5\n3\n"), std::string("999999999\n1\n")}) {
    SurfaceDataMgr m;
    m.Load(text.data(), static_cast<uint32_t>(text.size()));
    EXPECT_TRUE(m.properties.empty());
    EXPECT_TRUE(m.loaded);
  }
  // More class lines than surfaces: reading stops after 67.
  std::string many = "0\n";
  for (int i = 0; i < 80; ++i) many += std::to_string(i) + "\n";
  SurfaceDataMgr m;
  m.Load(many.data(), static_cast<uint32_t>(many.size()));
  EXPECT_EQ(m.classes[66], 66);
}

class SphereProbeTest : public WorldColTest {
 protected:
  void SetUp() override {
    WorldColTest::SetUp();
    InitSphereProbe();
  }
  void TearDown() override {
    ShutdownSphereProbe();
    WorldColTest::TearDown();
  }
};

// The floor's top is at z = 1. A sphere of radius 0.5 at 1.2 reaches down to 0.7 and touches it;
// at 3.0 it stops at 2.5.
TEST_F(SphereProbeTest, FindsWhatTheSphereTouchesOnce) {
  // A floor over four sectors is tested once per run.
  BoxModel(30, CVector(-20, -20, -1), CVector(20, 20, 1));
  CBuilding* floor = Building(30, CVector(0, 0, 0));
  CColContact results[32];
  CSphereProbe probe;
  probe.Set(CVector(0, 0, 1.2f), 0.5f, 0x1, results, 32);
  const int32_t n = probe.Run();
  ASSERT_GE(n, 1);
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(results[i].entity, floor);
  probe.Set(CVector(0, 0, 3.0f), 0.5f, 0x1, results, 32);
  EXPECT_EQ(probe.Run(), 0);
  probe.Set(CVector(0, 0, 1.2f), 0.5f, 0x8, results, 32);
  EXPECT_EQ(probe.Run(), 0);
  // Mask 0x8 leaves buildings out of Run, but TestEntity ignores the mask. Its single test gives
  // the same n, so the first Run did not test the floor once per sector.
  EXPECT_EQ(probe.TestEntity(floor), n);
}

// The sphere's rectangle reaches x = 1099, beyond the edge at 900, and must still find the
// building near the corner.
TEST_F(SphereProbeTest, RectanglePastTheWorldEdgeIsClamped) {
  BoxModel(30, CVector(-20, -20, -1), CVector(20, 20, 1));
  Building(30, CVector(885, 885, 0));
  CColContact results[32];
  CSphereProbe probe;
  probe.Set(CVector(899, 899, 1.2f), 200.0f, 0x1, results, 32);
  EXPECT_GE(probe.Run(), 1);
}

// The same model twice leaves the key alone. Another model's key is added from bit 16 up: 7 + 3 *
// 65536 = 196615.
TEST(WalkableKey, ComposesTheOtherModelsKey) {
  CColModel a, b;
  b.walkableKey = 3;
  EXPECT_EQ(ComposeWalkableKey(&a, &a, 7u), 7u);
  EXPECT_EQ(ComposeWalkableKey(&a, &b, 7u), 7u + (3u << 16));
}

}  // namespace
