// The balance meter: the push at start, the run-away without input, growth and its cap, and
// the player's input pushing the position back.
#include "peds/balance_meter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "hud/hud_provider.h"
#include "peds/ped_provider.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "platform/crand.h"
#include "world/entities/pools.h"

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

// The HUD shows the player's meter as the balance tracks run it: the condition's ratio of its
// offset to half its width is the one the step gives.
TEST(BalanceMeter, TheHudReadsThePlayersMeterAsTheTrackStepsIt) {
  const uint32_t seed = plat::CRandState();
  CPools::Initialise();
  HudProvider hud;
  PedProvider peds;
  float offset = 0.0f, width = 0.0f;
  EXPECT_FALSE(hud.BalanceMeter(&offset, &width));
  auto* player = new CPlayerPed;
  PedServices().spawnedPlayer = player;
  PedBalanceSettings settings;
  settings.maxAngle = 0.6f;
  settings.tipGain = 0.02f;
  settings.pushRange = 0.5f;
  settings.recovery = 0.02f;
  settings.gainGrowth = 0.001f;
  settings.gainLimit = 0.05f;
  ASSERT_TRUE(peds.StartBalance(player, settings));
  float ratio = 0.0f;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(peds.StepBalance(player, 0.0f, false, &ratio));
  ASSERT_TRUE(hud.BalanceMeter(&offset, &width));
  EXPECT_FLOAT_EQ(width, 0.6f);
  EXPECT_NE(offset, 0.0f);
  EXPECT_FLOAT_EQ(offset / (width * 0.5f), ratio);
  PedServices().spawnedPlayer = nullptr;
  delete player;
  CPools::ShutDown();
  plat::CSRand(seed);
}
}  // namespace
