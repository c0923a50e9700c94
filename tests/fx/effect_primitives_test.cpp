/*
 * Tests heat haze sources on their own, then primitives running inside loaded effects. The haze
 * tests use a local table with a fixed number of slots and need no files. The others load an
 * effect, create it through a TestProxy and step it. A spawn primitive owns a proxy of its own,
 * through which it makes, remakes and lets go of a second effect, so the live count covers parent
 * and child. The last test empties an element pool to make a creation fail halfway.
 */
#include "fx/effect_primitives.h"

#include <gtest/gtest.h>

#include "tests/fx/fx_fixture.h"
#include "tests/support/case_names.h"

namespace {

struct HazeCase {
  const char* name;
  float intensity;
  int32_t particles;
};

class HeatHazeCountTest : public ::testing::TestWithParam<HazeCase> {};

// Add scales the direction to unit length, so (0, 0, 2) is stored with z at 1. The particle count
// depends on the intensity, and no particle is larger than the size passed in, 0.5.
TEST_P(HeatHazeCountTest, IntensityGivesTheSourcesParticles) {
  HeatHazeSources sources;
  const int32_t slot = sources.Add(CVector(1, 2, 3), CVector(0, 0, 2), 0.5f, GetParam().intensity);
  ASSERT_EQ(slot, 0);
  EXPECT_EQ(sources.At(slot).count, GetParam().particles);
  EXPECT_FLOAT_EQ(sources.At(slot).direction.z, 1.0f);
  for (int k = 0; k < sources.At(slot).count; ++k) EXPECT_LE(sources.At(slot).sizes[k], 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Table, HeatHazeCountTest,
                         ::testing::Values(HazeCase{"Faint", 0.1f, 4},
                                           HazeCase{"Middling", 0.3f, 6},
                                           HazeCase{"Full", 1.0f, 10}),
                         CaseName());

// A full table answers -1. Removing a slot twice frees it once: 9 stay in use, not 8, and the next
// Add gets the freed slot 3.
TEST(HeatHazeSourcesTest, TenSourcesAtMostAndAFreedSlotIsTakenAgain) {
  HeatHazeSources sources;
  for (int i = 0; i < HeatHazeSources::kSources; ++i)
    EXPECT_EQ(sources.Add(CVector(), CVector(0, 0, 1), 1.0f, 0.5f), i);
  EXPECT_EQ(sources.Add(CVector(), CVector(0, 0, 1), 1.0f, 0.5f), -1);
  sources.Remove(3);
  sources.Remove(3);
  EXPECT_EQ(sources.InUse(), 9);
  EXPECT_EQ(sources.Add(CVector(), CVector(0, 0, 1), 1.0f, 0.5f), 3);
  sources.Clear();
  EXPECT_EQ(sources.InUse(), 0);
}

class EffectPrimitivesTest : public FxTest {};

TEST_F(EffectPrimitivesTest, ASpawnedEffectIsMadeAgainAfterItsDelay) {
  tools::FxEffect child = Simple("Child", 0.0f, 0.2f);
  tools::FxEffect parent;
  parent.name = "Parent";
  tools::FxSpawn spawn;
  spawn.duration = 100.0f;
  spawn.offset = tools::FxValue::Const(0.0f, 0.0f, 2.0f);
  spawn.respawnDelay = 2.0f;
  spawn.effectName = "Child";
  parent.spawns.push_back(spawn);
  // Ids follow the order of loading, so the child is 0 and the parent 1.
  ASSERT_TRUE(Load({child, parent}));
  TestProxy proxy;
  const EffectId id = 1;
  g_effectManager.CreateEffect(&id, &proxy, 0);
  proxy.SetPosition(CVector(0.0f, 5.0f, 0.0f));
  Steps(1);
  EXPECT_EQ(g_effectManager.LiveCount(), 2);
  auto* spawned = static_cast<SpawnEffectPrimitive*>(Running(proxy)->primitives);
  ASSERT_NE(spawned->proxy.GetHandle(), nullptr);
  EffectInstance* made = spawned->proxy.GetHandle()->instance;
  ASSERT_NE(made, nullptr);
  // The child stands at the parent's position plus the offset: (0, 5, 0) plus (0, 0, 2).
  EXPECT_FLOAT_EQ(made->placement.translation.z, 2.0f);
  EXPECT_FLOAT_EQ(made->placement.translation.y, 5.0f);
  // The child ends after 0.2 s; within 2 s more it is made again.
  int remade = 0;
  bool ended = false;
  // 80 steps are about 2.67 s, enough for the child's 0.2 s and the 2 s delay, which need about
  // 66.
  for (int i = 0; i < 80; ++i) {
    Steps(1);
    // Without this flag the child's first life would pass for the remake.
    if (!spawned->proxy.GetHandle()) ended = true;
    if (ended && spawned->proxy.GetHandle()) {
      remade = i;
      break;
    }
  }
  EXPECT_TRUE(ended);
  EXPECT_GT(remade, 0);
  proxy.KillEffect();
  Steps(5);
  EXPECT_EQ(g_effectManager.LiveCount(), 0) << "the spawned effect fades out with its parent";
}

// A name that matches no loaded effect does no harm to the parent: it goes on running, and the
// live count stays at 1.
TEST_F(EffectPrimitivesTest, ASpawnedEffectOfNoNameIsNeverMade) {
  tools::FxEffect parent;
  parent.name = "Parent";
  tools::FxSpawn spawn;
  spawn.duration = 100.0f;
  spawn.effectName = "NoSuchEffect";
  parent.spawns.push_back(spawn);
  ASSERT_TRUE(Load({parent}));
  TestProxy proxy;
  const EffectId id = 0;
  g_effectManager.CreateEffect(&id, &proxy, 0);
  proxy.SetPosition(CVector(0.0f, 5.0f, 0.0f));
  Steps(10);
  EXPECT_EQ(g_effectManager.LiveCount(), 1);
}

// Creation is all or nothing: when the light cannot start, the particle system begun before it is
// given back and the proxy gets no handle.
TEST_F(EffectPrimitivesTest, AListWhoseSecondPrimitiveCannotStartLeavesNoneAlive) {
  tools::FxEffect e = Simple("Two", 10.0f, 100.0f);
  e.lights.push_back(tools::FxLight{});
  ASSERT_TRUE(Load({e}));
  // Every light record taken: the light cannot start.
  std::vector<void*> taken;
  // Take returns null once the pool is empty, which ends the loop.
  while (void* r = g_effectElementStore.Take(static_cast<int>(FxElementKind::Light)))
    taken.push_back(r);
  TestProxy proxy;
  const EffectId id = 0;
  g_effectManager.CreateEffect(&id, &proxy, 0);
  EXPECT_EQ(proxy.GetHandle(), nullptr);
  EXPECT_EQ(g_effectElementStore.UsedCount(static_cast<int>(FxElementKind::ParticleSystem)), 0);
  // The store is global, so the records go back for the tests that follow.
  for (void* r : taken) g_effectElementStore.Return(r);
}

}  // namespace
