/*
 * Checks the curves that drive effect values over time, then the time stamps and the element store
 * that effects draw on. A test describes a curve, Curve writes and loads it as an effect's rate
 * and returns its runtime form, and Evaluate1 reads that at chosen times. The runtime form keeps
 * state between reads, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include "tests/fx/fx_fixture.h"

namespace {

using tools::FxValue;
using Key = FxValue::Key;

// Loads one effect whose system rate is the given curve and hands back the
// runtime field of that curve, instantiated.
class InterpolatorTest : public FxTest {
 protected:
  // Each call loads afresh and resets the element store, so a value returned earlier must not be
  // evaluated after the next call.
  ValueOverTime Curve(const FxValue& value) {
    tools::FxEffect e = Simple("Curve", 0.0f);
    e.systems[0].rate = value;
    EXPECT_TRUE(Load({e}));
    const auto* ps = static_cast<const ParticleSystemDefinition*>(
        g_effectDefinitionManager.GetDefinition(0)->primitives);
    ValueOverTime runtime = 0;
    EXPECT_TRUE(value_over_time::Instantiate(&runtime, ps->rate));
    return runtime;
  }
};

TEST_F(InterpolatorTest, ASingleKeyHoldsEverywhere) {
  ValueOverTime v = Curve(FxValue::Curve({Key{2.0f, {7.0f}}}));
  for (float t : {-1.0f, 2.0f, 50.0f})
    EXPECT_FLOAT_EQ(value_over_time::Evaluate1(&v, t), 7.0f) << t;
}

TEST_F(InterpolatorTest, SegmentsInterpolateForwardAndBack) {
  ValueOverTime v =
      Curve(FxValue::Curve({Key{0.0f, {0.0f}}, Key{1.0f, {10.0f}}, Key{3.0f, {0.0f}}}));
  // The times jump back as well as forward on one runtime value. At 2.0, halfway from 10 at t = 1
  // to 0 at t = 3, the result is 5; times outside the keys hold the end values.
  const struct {
    float t, want;
  } cases[] = {{0.5f, 5.0f}, {0.75f, 7.5f}, {2.0f, 5.0f}, {2.5f, 2.5f},
               {9.0f, 0.0f}, {-2.0f, 0.0f}, {0.25f, 2.5f}};
  for (const auto& c : cases)
    EXPECT_NEAR(value_over_time::Evaluate1(&v, c.t), c.want, 1e-5f) << c.t;
}

TEST_F(InterpolatorTest, LoopsRepeatTheirSpanThenStartAgain) {
  FxValue looped = FxValue::Curve(
      {Key{0.0f, {0.0f}}, Key{1.0f, {10.0f}}, Key{2.0f, {20.0f}}, Key{3.0f, {30.0f}}});
  looped.loopCount = 2;
  looped.loopStart = 1;
  looped.loopLength = 2;
  ValueOverTime v = Curve(looped);
  // From key 1 (t = 1) to key 3 (t = 3), twice: 4.5 reads as 2.5, 6.0 as 1.0.
  EXPECT_NEAR(value_over_time::Evaluate1(&v, 4.5f), 25.0f, 1e-4f);
  // Two passes of 2 seconds from t = 1 end at 5, where the curve starts again from 0, so 6.0 reads
  // as 1.0.
  EXPECT_NEAR(value_over_time::Evaluate1(&v, 6.0f), 10.0f, 1e-4f);
  looped.loopCount = 0;
  looped.loopForever = true;
  ValueOverTime forever = Curve(looped);
  // Without an end the span keeps repeating: 1000.5 - 1 = 999.5, which leaves 1.5 after whole
  // spans of 2, so it reads as 2.5.
  EXPECT_NEAR(value_over_time::Evaluate1(&forever, 1000.5f), 25.0f, 1e-3f);
}

TEST_F(InterpolatorTest, KeyTimesOnlyCurvesGiveValuesOnCrossings) {
  FxValue once = FxValue::Curve({Key{0.0f, {0.0f}}, Key{1.0f, {4.0f}}, Key{2.0f, {8.0f}}});
  once.valuesAtKeysOnly = true;
  ValueOverTime v = Curve(once);
  int nonZero = 0;
  // 75 frames at 30 a second reach 2.5 seconds, past the last key at 2. Between crossings the
  // result is 0.
  for (int frame = 1; frame <= 75; ++frame)
    if (value_over_time::Evaluate1(&v, static_cast<float>(frame) / 30.0f) != 0.0f) ++nonZero;
  EXPECT_EQ(nonZero, 3);  // entering segment 0, entering segment 1, reaching the last key
}

TEST_F(InterpolatorTest, AnEmptyPoolFailsTheStart) {
  tools::FxEffect e = Simple("Curve", 0.0f);
  e.systems[0].rate = FxValue::Curve({Key{0.0f, {1.0f}}, Key{1.0f, {2.0f}}});
  ASSERT_TRUE(Load({e}));
  // The pool is drained after the load, because loading resets the store.
  while (g_effectElementStore.Take(0)) {
  }
  TestProxy proxy;
  const EffectId id = 0;
  g_effectManager.CreateEffect(&id, &proxy, 0);
  EXPECT_EQ(proxy.GetHandle(), nullptr);
  EXPECT_EQ(g_effectManager.LiveCount(), 0);
  // A failed start must give back the elements it had already taken.
  EXPECT_EQ(g_effectElementStore.UsedCount(static_cast<int>(FxElementKind::ParticleSystem)), 0);
  EXPECT_EQ(g_effectElementStore.UsedCount(static_cast<int>(FxElementKind::AngleEmitter)), 0);
}

TEST_F(InterpolatorTest, TimeStampsCountFromNowAndRewind) {
  CTimeStamp stamp;
  EXPECT_FLOAT_EQ(stamp.stamp, -1.0f);
  stamp.SetNow();
  EXPECT_FLOAT_EQ(stamp.Elapsed(), 0.0f);
  stamp.Rewind(0.5f);
  EXPECT_FLOAT_EQ(stamp.Elapsed(), 0.5f);
  // The 250 ms of game time add to the 0.5 rewound, giving 0.75.
  CFrameTimer::m_gameTimeMs += 250;
  EXPECT_NEAR(stamp.Elapsed(), 0.75f, 1e-4f);
}

TEST_F(InterpolatorTest, ElementStoreHandsBackWhatWasReturned) {
  g_effectElementStore.Reset();
  const int kind = static_cast<int>(FxElementKind::EffectInstance);
  void* first = g_effectElementStore.Take(kind);
  EXPECT_EQ(g_effectElementStore.IndexOf(first, kind), 54);  // highest index first
  void* second = g_effectElementStore.Take(kind);
  g_effectElementStore.Return(first);
  // The element returned last is handed out first.
  EXPECT_EQ(g_effectElementStore.Take(kind), first);
  EXPECT_EQ(g_effectElementStore.KindOf(second), kind);
  int local = 0;
  EXPECT_EQ(g_effectElementStore.KindOf(&local), kFxNoKind);
  g_effectElementStore.Return(&local);  // ignored
  // Of 55 elements two are still out, the first having been taken again, and the foreign address
  // added none.
  EXPECT_EQ(g_effectElementStore.FreeCount(kind), 53);
}

}  // namespace
