/*
 * Checks how loud the player is and how that alertness rises and fades. Noise is worked out from
 * speed, gait, hiding and a factor for the surface; alertness is raised by an amount divided by a
 * scale and then decays with each update. The scale, rates and surface factors come from an
 * attribute tree, with built-in values when none is built. Alertness, the tree and the frame step
 * are global, so the fixtures put them back after each test.
 */
#include "ai/paths/player_noise.h"

#include <gtest/gtest.h>

#include "acttree/nodes/butes_tree.h"
#include "app/core/frame_timer.h"
#include "tests/acttree/act_test_support.h"

namespace {

class PlayerNoiseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlayerAlertness();
    // The decay test changes the global frame step, which later tests would otherwise inherit.
    savedStep_ = CFrameTimer::m_timeStep;
  }
  void TearDown() override {
    ResetPlayerAlertness();
    CFrameTimer::m_timeStep = savedStep_;
  }
  float savedStep_ = 1.0f;
};

struct NoiseCase {
  const char* name;
  float speed;
  bool sneaking, hidden;
  float factor, want;
};

TEST_F(PlayerNoiseTest, FollowsTheGaitAndTheSurface) {
  const PlayerAwarenessValues v;  // walking 0.4..1.0, sneaking 0.2 / 0.4
  // Walking noise grows in a straight line from 0.4 to 1.0 at speed 1.49 and is not capped there:
  // a run at 2.98 gives 0.4 + 1.2 = 1.6. Sneaking has two fixed levels instead. Below speed 0.1 a
  // walker is silent, and a hidden player is silent at speed 2. The surface factor multiplies the
  // result.
  const NoiseCase cases[] = {
      {"still on stone", 0.0f, false, false, 4.0f, 0.0f},
      {"still on grass", 0.09f, false, false, 1.0f, 0.0f},
      {"still sneaking", 0.05f, true, false, 3.0f, 0.0f},
      {"slow walk", 0.1f, false, false, 1.0f, 0.4f + 0.6f * 0.1f / 1.49f},
      {"full walk", 1.49f, false, false, 2.5f, 1.0f * 2.5f},
      {"slow sneak", 0.3f, true, false, 2.0f, 0.2f * 2.0f},
      {"fast sneak", 0.5f, true, false, 2.0f, 0.4f * 2.0f},
      {"run", 2.98f, false, false, 1.0f, 0.4f + 0.6f * 2.0f},
      {"hidden", 2.0f, false, true, 3.0f, 0.0f},
  };
  for (const NoiseCase& c : cases) {
    PlayerMoveFacts m;
    m.desiredSpeed = c.speed;
    m.sneaking = c.sneaking;
    m.hidden = c.hidden;
    EXPECT_FLOAT_EQ(PlayerNoiseFor(m, v, c.factor), c.want) << c.name;
  }
}

TEST_F(PlayerNoiseTest, AlertnessRisesOnlyAboveItself) {
  // Scale 5: an amount of 2.5 is half alert.
  RaiseAlertness(2.5f);
  EXPECT_FLOAT_EQ(GetAlertness(), 0.5f);
  RaiseAlertness(2.0f);  // below 0.5 x 5: unchanged
  EXPECT_FLOAT_EQ(GetAlertness(), 0.5f);
  // 4.0 / 5 = 0.8 replaces the 0.5; the two are not added.
  RaiseAlertness(4.0f);
  EXPECT_FLOAT_EQ(GetAlertness(), 0.8f);
  RaiseAlertness(50.0f);  // never above 1
  EXPECT_FLOAT_EQ(GetAlertness(), 1.0f);
}

TEST_F(PlayerNoiseTest, AlertnessDecaysAtItsPeriod) {
  // Rate 0.3 over a period of 3: 0.002 a frame of step 1, 0.004 of step 2.
  struct DecayCase {
    float step;
    int frames;
    float want;
  };
  // Each case starts at 0.5. Fifty frames take off 0.1 at step 1 and 0.2 at step 2; 400 frames
  // would take 0.8, so the value stops at 0.
  const DecayCase cases[] = {{1.0f, 50, 0.4f}, {2.0f, 50, 0.3f}, {1.0f, 400, 0.0f}};
  for (const DecayCase& c : cases) {
    ResetPlayerAlertness();
    RaiseAlertness(2.5f);
    CFrameTimer::m_timeStep = c.step;
    // No player: the decay alone moves it, and the noise stays 0.
    for (int i = 0; i < c.frames; ++i) UpdatePlayerAlertness();
    EXPECT_NEAR(GetAlertness(), c.want, 1e-4f) << c.step << " x " << c.frames;
    EXPECT_EQ(GetPlayerNoise(), 0.0f);
  }
}

TEST_F(PlayerNoiseTest, SurfacesWithoutTheirSetCarryPlainly) {
  // No attribute tree is built here: every surface has the factor 1.
  EXPECT_EQ(SurfaceSoundRange(0), 1.0f);
  EXPECT_EQ(SurfaceSoundRange(22), 1.0f);
  EXPECT_EQ(SurfaceSoundRange(66), 1.0f);
}

// The demo's sets: the surface factors and the awareness values read back.
class PlayerNoiseButesTest : public ActTreeTest {
 protected:
  void TearDown() override {
    ResetPlayerAlertness();
    // A tree left standing would change the factors for tests that count on there being none.
    ResetButesTree();
    ActTreeTest::TearDown();
  }
};

TEST_F(PlayerNoiseButesTest, TheDefaultSetsGiveFactorsAndValues) {
  ActTreeWriter w;
  ActNodeSpec globals = ActNodeSpec::Playable("Globals");
  // Factors are four bytes apart, so the patch at 24 + 28 = 52 changes surface 7 alone.
  globals.Plays(w.AddTemplate("SurfaceSoundRangeButes", {ActPatch::F32(24 + 4 * 7, 0.5f)}));
  globals.Plays(w.AddTemplate("PlayerAwarenessButes", {ActPatch::F32(32, 10.0f)}));
  w.SetRoot(ActNodeSpec::Bank("GlobalsBank").Add(std::move(globals)));
  ASSERT_NE(Load(w.Build()), nullptr);
  BuildGlobalButes();

  struct SurfaceCase {
    int32_t surface;
    float want;
  };
  // Surfaces -3 and 66 lie outside the table and get the same 2.0 as surface 0, while 65 still has
  // its own value.
  const SurfaceCase surfaces[] = {{0, 2.0f},  {-3, 2.0f}, {66, 2.0f}, {7, 0.5f},
                                  {22, 4.0f}, {45, 2.5f}, {65, 1.0f}, {4, 3.0f}};
  for (const SurfaceCase& c : surfaces)
    EXPECT_FLOAT_EQ(SurfaceSoundRange(c.surface), c.want) << c.surface;

  const PlayerAwarenessValues v = ReadPlayerAwareness();
  EXPECT_FLOAT_EQ(v.alertnessScale, 10.0f);
  EXPECT_FLOAT_EQ(v.decayRate, 0.3f);
  EXPECT_EQ(v.combatCheckFrames, 15);
  EXPECT_FLOAT_EQ(v.walkMax, 1.0f);
  // The scale of the set: 2.5 is a quarter now.
  RaiseAlertness(2.5f);
  EXPECT_FLOAT_EQ(GetAlertness(), 0.25f);
}

}  // namespace
