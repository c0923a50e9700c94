/*
 * Follows effects through the global g_effectManager, from creation through stepping, fading and
 * sleep to their end. A TestProxy stands for the owner: it receives a handle when an effect is
 * admitted, and its bound and unbound counters show what it was told. The handle leads to a
 * running instance or, while the effect sleeps, to a dormant record, so tests check which one is
 * there. Time moves through Frame and Steps; tests that count steps from a known start call
 * ResetTimers first. The last test also watches the allocation counter while effects run and draw.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/ni_fixed_string.h"
#include "fx/particle_renderer.h"
#include "platform/call_record.h"
#include "render/im3d.h"
#include "tests/fx/fx_fixture.h"

namespace {

class EffectManagerTest : public FxTest {
 protected:
  // Creates effect `id` at `at` through the proxy.
  static void Create(TestProxy& proxy, EffectId id, const CVector& at = CVector(0.0f, 5.0f, 0.0f)) {
    // The manager is given the proxy's address, so the proxy must stay where it is while its
    // effect lives. The position follows separately and decides detail and fading.
    g_effectManager.CreateEffect(&id, &proxy, 0);
    proxy.SetPosition(at);
  }
  // Runs the distance pass now, as the frame's draw does every 0.2 s.
  static void DistancePass() {
    // The two draws lie 250 ms apart, longer than the 0.2 s between passes, so the second one is
    // due for a pass whatever the timer held before.
    CFrameTimer::m_gameTimeMs += 1;
    g_effectManager.Render(0);
    CFrameTimer::m_gameTimeMs += 250;
    g_effectManager.Render(0);
  }
};

TEST_F(EffectManagerTest, StepsRunAtThirtyAHertzAtMostTwoAFrame) {
  ASSERT_TRUE(Load({Simple("A", 0.0f, 100.0f)}));
  TestProxy proxy;
  Create(proxy, 0);
  EffectInstance* instance = Running(proxy);
  ASSERT_NE(instance, nullptr);
  // Drops time left over from creation; the sums below count from zero.
  g_effectManager.ResetTimers();
  auto stepped = [&](uint32_t ms) {
    // The flag is cleared by hand before the frame, so finding it set afterwards means that this
    // frame ran a step.
    instance->flags = static_cast<uint16_t>(instance->flags & ~kInstanceStepped);
    Frame(ms);
    return instance->Has(kInstanceStepped);
  };
  EXPECT_FALSE(stepped(20));  // 0.02 s: nothing
  EXPECT_TRUE(stepped(30));   // 0.05 s since the last step: one, 0.0167 s carried
  EXPECT_FALSE(stepped(16));  // 0.0327 s: still short of a step
  EXPECT_TRUE(stepped(1));
  // 0.5 s: two steps and nothing carried, so 0.02 s later there is no step.
  Frame(500);
  EXPECT_FALSE(stepped(20));
}

TEST_F(EffectManagerTest, TheBudgetRefusesLowImportanceFirst) {
  tools::FxEffect low = Simple("Low", 0.0f, 100.0f);
  low.importance = 2;
  tools::FxEffect high = Simple("High", 0.0f, 100.0f);
  high.importance = 4;
  ASSERT_TRUE(Load({low, high}));
  // The proxies are held by pointer because the vector moves its elements as it grows, and the
  // manager keeps using the addresses it was given.
  std::vector<std::unique_ptr<TestProxy>> proxies;
  auto create = [&](EffectId id) {
    proxies.push_back(std::make_unique<TestProxy>());
    Create(*proxies.back(), id);
    return proxies.back()->GetHandle() != nullptr;
  };
  // Importance 4 fills the first 33 places, so the next two low requests fall on either side of
  // the limit for importance 2.
  for (int i = 0; i < 33; ++i) ASSERT_TRUE(create(1));
  EXPECT_TRUE(create(0));  // 33 live: admitted
  EXPECT_EQ(g_effectManager.LiveCount(), 34);
  EXPECT_FALSE(create(0));  // 34 live: refused
  while (g_effectManager.LiveCount() < 55) ASSERT_TRUE(create(1));
  EXPECT_FALSE(create(1));  // the instance pool is empty
  // A refused proxy is not told of any binding.
  EXPECT_EQ(proxies.back()->bound, 0);
}

// The id for no effect takes neither a handle nor a handle record from the element store.
TEST_F(EffectManagerTest, ANoEffectIdChangesNothing) {
  ASSERT_TRUE(Load({Simple("A", 1.0f)}));
  TestProxy proxy;
  const EffectId none = kNoEffect;
  g_effectManager.CreateEffect(&none, &proxy, 0);
  EXPECT_EQ(proxy.GetHandle(), nullptr);
  EXPECT_EQ(g_effectManager.HandleCount(), 0);
  EXPECT_EQ(g_effectElementStore.UsedCount(static_cast<int>(FxElementKind::EffectHandle)), 0);
}

TEST_F(EffectManagerTest, BeyondTheFadeDistanceHidesAtOnceAndFadesBackIn) {
  tools::FxEffect e = Simple("Far", 0.0f, 100.0f);
  e.fadeDistance = 50.0f;
  ASSERT_TRUE(Load({e}));
  TestProxy proxy;
  Create(proxy, 0, CVector(0.0f, 60.0f, 0.0f));
  EffectInstance* instance = Running(proxy);
  ASSERT_NE(instance, nullptr);  // a finite effect stays awake
  EXPECT_TRUE(instance->Has(kInstanceFadedOut));
  EXPECT_FLOAT_EQ(instance->fade, 0.0f);
  // Inside F but outside the fade-in distance 47.5 it stays hidden.
  proxy.SetPosition(CVector(0.0f, 48.0f, 0.0f));
  EXPECT_TRUE(instance->Has(kInstanceFadingOut));
  proxy.SetPosition(CVector(0.0f, 47.0f, 0.0f));
  EXPECT_FALSE(instance->Has(kInstanceFadedOut));
  // The fade rises by a tenth a step: short of 1 after nine steps, full after ten, a third of a
  // second.
  Steps(9);
  EXPECT_LT(instance->fade, 1.0f);
  Steps(1);
  EXPECT_FLOAT_EQ(instance->fade, 1.0f);
}

// Detail runs in a straight line from 1 at the high distance to 0 at the low one and is held at
// those ends. At 25 it is (30 - 25) / (30 - 10) = 0.25.
TEST_F(EffectManagerTest, DetailFallsBetweenTheDistances) {
  tools::FxEffect e = Simple("Detail", 0.0f, 100.0f);
  e.highDetailDistance = 10.0f;
  e.lowDetailDistance = 30.0f;
  ASSERT_TRUE(Load({e}));
  TestProxy proxy;
  const struct {
    float d, detail;
  } cases[] = {{5.0f, 1.0f}, {20.0f, 0.5f}, {25.0f, 0.25f}, {40.0f, 0.0f}};
  Create(proxy, 0);
  for (const auto& c : cases) {
    proxy.SetPosition(CVector(0.0f, c.d, 0.0f));
    EXPECT_NEAR(Running(proxy)->detail, c.detail, 1e-5f) << c.d;
  }
}

TEST_F(EffectManagerTest, EndlessEffectsSleepWhenHiddenAndWakeFadingIn) {
  // The very long duration is what makes this effect count as endless; the other one, at 100 s, is
  // finite and keeps its instance when hidden.
  tools::FxEffect endless = Simple("Endless", 0.0f, 500000.0f);
  endless.fadeDistance = 50.0f;
  tools::FxEffect finite = Simple("Finite", 0.0f, 100.0f);
  finite.fadeDistance = 50.0f;
  ASSERT_TRUE(Load({endless, finite}));
  TestProxy sleeper, waker;
  Create(sleeper, 0);
  Create(waker, 1);
  sleeper.SetPosition(CVector(0.0f, 80.0f, 0.0f));
  waker.SetPosition(CVector(0.0f, 80.0f, 0.0f));
  ASSERT_NE(sleeper.GetHandle(), nullptr);
  // Sleep gives up the instance but keeps the handle, so the proxy stays bound and the effect
  // leaves the live count.
  EXPECT_EQ(sleeper.GetHandle()->instance, nullptr);
  EXPECT_NE(sleeper.GetHandle()->dormant, nullptr);
  EXPECT_NE(Running(waker), nullptr);  // finite: never sleeps
  EXPECT_EQ(g_effectManager.LiveCount(), 1);
  // The camera comes back: the next distance pass wakes it, fading in.
  sleeper.GetHandle()->dormant->position = CVector(0.0f, 20.0f, 0.0f);
  DistancePass();
  ASSERT_NE(Running(sleeper), nullptr);
  EXPECT_FLOAT_EQ(Running(sleeper)->fade, 0.0f);
  EXPECT_FLOAT_EQ(Running(sleeper)->placement.translation.y, 20.0f);
  EXPECT_EQ(g_effectManager.LiveCount(), 2);
}

TEST_F(EffectManagerTest, SlowKillEndsAfterItsStepsAndIsOnlyShortened) {
  ASSERT_TRUE(Load({Simple("A", 0.0f, 100.0f)}));
  const struct {
    float first, second;
    int steps;
  } cases[] = {{1.0f, 5.0f, 30}, {0.0f, 0.0f, 1}, {5.0f, 1.0f, 30}};
  for (const auto& c : cases) {
    TestProxy proxy;
    Create(proxy, 0);
    g_effectManager.ResetTimers();
    proxy.SlowKill(c.first);
    proxy.SlowKill(c.second);
    int steps = 0;
    float fadeBeforeEnd = 1.0f;
    // The limit of 400 turns a kill that never finishes into a failed check instead of an endless
    // loop.
    while (proxy.GetHandle() && steps < 400) {
      fadeBeforeEnd = Running(proxy)->fade;
      Steps(1);
      ++steps;
    }
    EXPECT_EQ(steps, c.steps) << c.first << " then " << c.second;
    EXPECT_EQ(proxy.unbound, 1);
    // Read before the last step. A fade spread over the whole second would stand at 1/30 here, so
    // 0.1 shows that it falls only near the end.
    if (c.steps == 30) EXPECT_NEAR(fadeBeforeEnd, 0.1f, 1e-5f);
  }
}

TEST_F(EffectManagerTest, FinishedPrimitivesEndTheEffectAndTellTheProxy) {
  ASSERT_TRUE(Load({Simple("Short", 30.0f, 0.5f)}));
  TestProxy proxy;
  Create(proxy, 0);
  EXPECT_EQ(proxy.bound, 1);
  // Half a second is 15 steps: after 14 the effect still runs, and after 17 it must be gone.
  Steps(14);
  EXPECT_NE(proxy.GetHandle(), nullptr);
  EXPECT_GT(LiveParticleCount(), 0);
  Steps(3);
  EXPECT_EQ(proxy.GetHandle(), nullptr);
  EXPECT_EQ(proxy.unbound, 1);
  EXPECT_EQ(g_effectManager.HandleCount(), 0);
  EXPECT_EQ(LiveParticleCount(), 0);
  // Each kind of element must be back in the store, or repeated effects would use it up.
  for (int kind = 0; kind < kFxElementKindCount; ++kind)
    EXPECT_EQ(g_effectElementStore.UsedCount(kind), 0) << kind;
}

TEST_F(EffectManagerTest, KillAllTellsEveryProxy) {
  ASSERT_TRUE(Load({Simple("A", 30.0f, 100.0f)}));
  TestProxy a, b;
  Create(a, 0);
  Create(b, 0);
  Steps(5);
  g_effectManager.KillAll();
  EXPECT_EQ(a.unbound + b.unbound, 2);
  EXPECT_EQ(g_effectManager.LiveCount(), 0);
  EXPECT_EQ(LiveParticleCount(), 0);
}

TEST_F(EffectManagerTest, RunningEffectsAllocateNothing) {
  // The string table is shared, so the test creates one only if none exists and later destroys
  // only its own.
  const bool ownTable = NiFixedStringTable::Get() == nullptr;
  if (ownTable) NiFixedStringTable::Create();
  ASSERT_TRUE(Load({Simple("A", 30.0f, 100.0f), Simple("B", 60.0f, 0.5f)}));
  TestProxy a, b;
  Create(a, 0);
  const uint64_t before = g_testAllocations;
  g_countAllocations = true;
  // Counted on purpose: creating an effect must not allocate either. B lasts 0.5 s, so its natural
  // end also falls within these 60 steps.
  Create(b, 1);
  Steps(60);
  // The first draw warms the immediate-mode layer's pooled objects and
  // material names (held in the engine's string table, as in the game); a
  // later frame's draw reuses them. The test's call recorder keeps names and
  // is not the game's.
  plat::SetCallRecording(false);
  g_countAllocations = false;
  g_effectManager.Render(0);
  RwIm3DResetFrame();
  g_countAllocations = true;
  Steps(2);
  g_effectManager.Render(0);
  RwIm3DResetFrame();
  // Counting stops before the recorder is switched on again, so its own allocations stay out of
  // the total.
  g_countAllocations = false;
  plat::SetCallRecording(true);
  EXPECT_GT(g_particleRenderer.BatchesSent(), 1u);
  g_countAllocations = true;
  b.KillEffect();
  g_effectManager.KillAll();
  g_countAllocations = false;
  EXPECT_EQ(g_testAllocations - before, 0u);
  // The drawing layer holds names from the string table, so it shuts down while the table still
  // exists.
  RwIm3DShutdown();
  if (ownTable) NiFixedStringTable::Destroy();
}

}  // namespace
