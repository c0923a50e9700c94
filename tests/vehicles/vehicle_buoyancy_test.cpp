// Buoyancy over the nine columns of a vehicle's box: dry, sunk, part sunk, the axis factors and
// the force's point.
#include "vehicles/vehicle_buoyancy.h"

#include <gtest/gtest.h>

#include "app/core/frame_timer.h"

namespace {

CMatrix At(float z) {
  CMatrix m;
  m.position = CVector(10.0f, 20.0f, z);
  return m;
}

struct Case {
  const char* what;
  float z;
  bool wet;
  float fraction;
};

TEST(VehicleBuoyancy, SubmergedFractionOfALevelBox) {
  const float saved = CFrameTimer::m_timeStep;
  CFrameTimer::m_timeStep = 1.5f;
  const CVector min(-1.0f, -2.0f, -1.0f), max(1.0f, 2.0f, 1.0f);
  const Case cases[] = {
      {"wholly above the water", 1.5f, false, 0.0f},
      {"bottom 0.5 under, height 2", 0.5f, true, 0.25f},
      {"half under", 0.0f, true, 0.5f},
      {"sunk past the top", -5.0f, true, 1.0f},
  };
  for (const Case& c : cases) {
    VehicleBuoyancy b;
    CVector point(7, 7, 7), force(7, 7, 7);
    EXPECT_EQ(b.ProcessBox(At(c.z), min, max, 3.0f, &point, &force), c.wet) << c.what;
    if (!c.wet) {
      EXPECT_FLOAT_EQ(force.z, 7.0f) << c.what;  // outputs untouched
      continue;
    }
    EXPECT_FLOAT_EQ(b.submergedVolume, c.fraction) << c.what;
    EXPECT_FLOAT_EQ(force.x, 0.0f) << c.what;
    EXPECT_FLOAT_EQ(force.z, c.fraction * 3.0f * 1.5f) << c.what;
    // A level box's columns are symmetric: the point lies on its axis, below its centre.
    EXPECT_NEAR(point.x, 0.0f, 1e-5f) << c.what;
    EXPECT_NEAR(point.y, 0.0f, 1e-5f) << c.what;
    EXPECT_LE(point.z, 0.0f) << c.what;
  }
  CFrameTimer::m_timeStep = saved;
}

TEST(VehicleBuoyancy, AxisFactorsFollowTheLongestStep) {
  struct FactorCase {
    CVector max;
    CVector factors;
  };
  const FactorCase cases[] = {
      {{2.0f, 2.0f, 1.0f}, {1.0f, 1.0f, 0.5f}},    // x and y tie: x wins
      {{1.0f, 4.0f, 2.0f}, {0.25f, 1.0f, 0.5f}},   // y longest
      {{1.0f, 1.0f, 4.0f}, {0.25f, 0.25f, 1.0f}},  // z longest
  };
  for (const FactorCase& c : cases) {
    VehicleBuoyancy b;
    b.PrepareForVehicle(At(0.0f), CVector(), c.max, 1.0f);
    EXPECT_FLOAT_EQ(b.axisFactors.x, c.factors.x);
    EXPECT_FLOAT_EQ(b.axisFactors.y, c.factors.y);
    EXPECT_FLOAT_EQ(b.axisFactors.z, c.factors.z);
  }
}

TEST(VehicleBuoyancy, ATiltedBoxHasAllNineColumnsCounted) {
  // Tilted about x: the front columns sink deeper than the rear ones.
  CMatrix m = At(0.0f);
  const float s = 0.5f, c = 0.8660254f;
  m.forward = CVector(0.0f, c, s);
  m.up = CVector(0.0f, -s, c);
  VehicleBuoyancy b;
  CVector point, force;
  ASSERT_TRUE(b.ProcessBox(m, CVector(-1, -2, -1), CVector(1, 2, 1), 1.0f, &point, &force));
  EXPECT_FLOAT_EQ(b.sampleCounter, 10.0f);  // nine samples taken
  EXPECT_LT(point.y, 0.0f);                 // the lower (rear) end carries more
}

}  // namespace
