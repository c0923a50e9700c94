// The balance meter: the push at start, the run-away without input, growth and its cap, and
// the player's input pushing the position back.
#include "peds/balance_meter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/crand.h"

namespace {

CBalanceMeter Armed(float push, float gainGrowth) {
  CBalanceMeter m;
  m.gain = 0.02f;
  m.limit = 0.5f;
  m.pushRange = push;
  m.initialGain = 0.02f;
  m.maximumGain = 0.05f;
  m.gainGrowth = gainGrowth;
  m.spare = 9.0f;
  m.Start();
  return m;
}

TEST(BalanceMeter, WithoutPushItStaysBalanced) {
  CBalanceMeter m = Armed(0.0f, 0.001f);
  EXPECT_FLOAT_EQ(m.rate, 0.0f);
  EXPECT_FLOAT_EQ(m.spare, 0.0f);
  EXPECT_FLOAT_EQ(m.startGain, 0.02f);
  for (int i = 0; i < 100; ++i) m.Update(0.0f, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(m.position, 0.0f);
  EXPECT_FLOAT_EQ(m.gain, 0.05f);  // grown to its cap
}

TEST(BalanceMeter, APushRunsAwayFasterAndFaster) {
  plat::CSRand(7);
  CBalanceMeter m = Armed(1.0f, 0.0f);
  ASSERT_NE(m.rate, 0.0f);
  float last = 0.0f, lastStep = 0.0f;
  int steps = 0;
  while (std::fabs(m.position) < 0.5f * m.limit && steps < 1000) {
    m.Update(0.0f, 1.0f, 1.0f);
    const float step = std::fabs(m.position - last);
    EXPECT_GE(step, lastStep);
    last = m.position;
    lastStep = step;
    ++steps;
  }
  EXPECT_LT(steps, 1000);
  EXPECT_FLOAT_EQ(m.gain, 0.02f);  // no growth: the gain stays
}

TEST(BalanceMeter, InputPushesBackAndAZeroStepMovesNothing) {
  CBalanceMeter m = Armed(0.0f, 0.0f);
  m.rate = 0.01f;
  m.Update(-1.0f, 1.0f, 1.0f);
  // position = gain x control x input x dt + rate x dt = -0.02 + (0.01 + tan(0) x gain)
  EXPECT_FLOAT_EQ(m.position, -0.01f);
  EXPECT_FLOAT_EQ(m.rate, -0.01f);
  m.Update(1.0f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(m.position, -0.01f);
  EXPECT_FLOAT_EQ(m.rate, -0.01f);
}

}  // namespace
