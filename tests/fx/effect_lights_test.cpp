/*
 * Tests the small set of lights that may be active at once, and the light primitives that feed it.
 * The first group drives an EffectLightManager directly with hand-made instances: a full set of
 * five ranks lights by their effect's importance and then by detail, and keeps its slots packed.
 * The second group loads real effects and steps them, so a light enters and leaves the global
 * g_effectLightManager as its instance's detail changes. That manager outlives a test, so the
 * second fixture resets it.
 */
#include "fx/effect_lights.h"

#include <gtest/gtest.h>

#include "tests/fx/fx_fixture.h"

namespace {

// Five lights of importance-3 effects at details 0.5 to 0.9, and spares.
class EffectLightManagerTest : public ::testing::Test {
 protected:
  // Fills the manager with lights 0 to 4, each in the slot of its own number. Lights 5 to 7 have
  // owners of importance 3 too but stay outside, ready to be added by a test.
  void SetUp() override {
    manager.Reset();
    // Importance is kept from bit 4 up, so the three definitions get flags 16, 32 and 48.
    for (int i = 0; i < 3; ++i) definitions[i].flags = static_cast<uint8_t>((i + 1) << 4);
    for (int i = 0; i < 8; ++i) {
      instances[i].definition = &definitions[2];
      lights[i].owner = &instances[i];
    }
    for (int i = 0; i < 5; ++i) {
      instances[i].detail = 0.5f + 0.1f * static_cast<float>(i);
      manager.Add(&lights[i]);
    }
  }
  EffectLightManager manager;
  EffectDefinition definitions[3];  // importance 1, 2, 3
  EffectInstance instances[8];
  LightPrimitive lights[8];
};

TEST_F(EffectLightManagerTest, AStrongerLightDisplacesTheWeakestAndTakesTheLastSlot) {
  // 0.55 beats only light 0 at 0.5; the next weakest stands at 0.6.
  instances[5].detail = 0.55f;
  manager.Add(&lights[5]);
  EXPECT_EQ(manager.Count(), 5);
  EXPECT_FALSE(lights[0].Active());
  // The last slot's light moved into the weakest's slot, then the new one
  // was appended.
  EXPECT_EQ(manager.At(0), &lights[4]);
  EXPECT_EQ(lights[4].Slot(), 0);
  EXPECT_EQ(manager.At(4), &lights[5]);
  EXPECT_EQ(lights[5].Slot(), 4);
  EXPECT_TRUE(lights[5].Active());
}

// At equal importance the detail must be strictly greater, so 0.5 against 0.5 leaves the holder in
// place. Importance comes first: light 6 has more detail than the five holders, yet its importance
// of 2 loses to their 3.
TEST_F(EffectLightManagerTest, AnEqualDetailOrALowerImportanceIsRefused) {
  instances[5].detail = 0.5f;
  manager.Add(&lights[5]);
  EXPECT_FALSE(lights[5].Active());
  instances[6].definition = &definitions[1];
  instances[6].detail = 1.0f;
  manager.Add(&lights[6]);
  EXPECT_FALSE(lights[6].Active());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(manager.At(i), &lights[i]);
}

TEST_F(EffectLightManagerTest, AHigherImportanceDisplacesWhateverItsDetail) {
  // The definition changes after the light was added and still counts, so the manager reads the
  // owner when it compares and holds no copy from Add. Light 0 has less detail, 0.5, but
  // importance decides.
  instances[2].definition = &definitions[0];  // the weakest now, at 0.7
  instances[5].detail = 0.0f;
  manager.Add(&lights[5]);
  EXPECT_FALSE(lights[2].Active());
  EXPECT_TRUE(lights[5].Active());
}

// Closing the gap with the last light keeps slots 0 to Count() - 1 filled. Slot numbers are
// therefore not stable: light 4 goes from slot 4 to slot 1.
TEST_F(EffectLightManagerTest, RemovingMovesTheLastSlotsLightIntoTheGap) {
  manager.Remove(&lights[1]);
  EXPECT_EQ(manager.Count(), 4);
  EXPECT_FALSE(lights[1].Active());
  EXPECT_EQ(manager.At(1), &lights[4]);
  EXPECT_EQ(lights[4].Slot(), 1);
  // Removing an inactive light changes nothing.
  manager.Remove(&lights[1]);
  EXPECT_EQ(manager.Count(), 4);
}

TEST_F(EffectLightManagerTest, AddingAnActiveLightChangesNothing) {
  manager.Add(&lights[3]);
  EXPECT_EQ(manager.Count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(manager.At(i), &lights[i]);
    EXPECT_EQ(lights[i].Slot(), i);
  }
}

class LightPrimitiveTest : public FxTest {
 protected:
  void TearDown() override {
    FxTest::TearDown();
    // The manager is a global, so lights left in it would count in the next test.
    g_effectLightManager.Reset();
  }
};

TEST_F(LightPrimitiveTest, ALightShinesOnlyWhileItsEffectsDetailReachesItsMinimum) {
  tools::FxEffect e;
  e.name = "Lamp";
  tools::FxLight light;
  light.duration = 100.0f;
  light.colour = tools::FxValue::Const(0.0f, 1.0f, 1.0f);
  light.radius = 4.0f;
  light.minimumDetail = 0.5f;
  e.lights.push_back(light);
  ASSERT_TRUE(Load({e}));
  TestProxy proxy;
  const EffectId id = 0;
  g_effectManager.CreateEffect(&id, &proxy, 0);
  proxy.SetPosition(CVector(1.0f, 5.0f, 2.0f));
  EffectInstance* instance = Running(proxy);
  ASSERT_NE(instance, nullptr);
  // Set after SetPosition, which works out the detail from the distance and would overwrite it.
  instance->detail = 0.6f;
  Steps(1);
  EXPECT_EQ(g_effectLightManager.Count(), 1);
  Steps(1);
  ASSERT_EQ(g_effectPointLights.Count(), 1);
  const EffectPointLight& shone = g_effectPointLights.At(0);
  EXPECT_FLOAT_EQ(shone.position.y, 5.0f);
  EXPECT_FLOAT_EQ(shone.range, 4.0f);
  EXPECT_FLOAT_EQ(shone.green, 1.0f);
  EXPECT_FLOAT_EQ(shone.direction.z, 1.0f);
  // Falls below the light's minimum of 0.5, so the next step takes it out while the effect itself
  // runs on.
  instance->detail = 0.4f;
  Steps(1);
  EXPECT_EQ(g_effectLightManager.Count(), 0);
  // A light killed with its effect leaves the manager.
  instance->detail = 1.0f;
  Steps(1);
  EXPECT_EQ(g_effectLightManager.Count(), 1);
  proxy.KillEffect();
  EXPECT_EQ(g_effectLightManager.Count(), 0);
}

TEST_F(LightPrimitiveTest, AnIntensityOnlyLightKeepsItsRedAsIntensity) {
  tools::FxEffect e;
  e.name = "Glow";
  tools::FxLight light;
  light.duration = 100.0f;
  light.colour = tools::FxValue::Const(0.5f, 0.0f, 0.0f);
  light.intensityOnly = true;
  e.lights.push_back(light);
  ASSERT_TRUE(Load({e}));
  TestProxy proxy;
  const EffectId id = 0;
  g_effectManager.CreateEffect(&id, &proxy, 0);
  proxy.SetPosition(CVector(0.0f, 5.0f, 0.0f));
  ASSERT_NE(Running(proxy), nullptr);
  // Full detail rules out the minimum as the reason the light stays out of the manager.
  Running(proxy)->detail = 1.0f;
  Steps(1);
  auto* primitive = static_cast<LightPrimitive*>(Running(proxy)->primitives);
  // 0.5 * 255 is 127.5, and the fraction is dropped.
  EXPECT_EQ(primitive->intensity, 127);
  EXPECT_EQ(g_effectLightManager.Count(), 0);
}

}  // namespace
