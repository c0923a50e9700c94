/*
 * Checks how a raw condition becomes a state's debounced value. The tests move the global frame
 * clock by hand and pass the same MusicState to successive evaluations, because the running delay,
 * the last intensity and the target level live in that state. The flags on InteractiveMusic (skip,
 * reevaluate, forcedType) change how a condition is taken. Further tests cover the packed four-bit
 * counters and the chase conditions that read them from the situation.
 */
#include <gtest/gtest.h>

#include "app/core/frame_timer.h"
#include "audio/streams/interactive_music.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"

namespace {

MusicState State(uint8_t type, uint16_t onDelay = 1000, uint16_t offDelay = 2000) {
  MusicState s;
  s.type = type;
  // Equal minimum and maximum leave no range to draw from, so the tests can name the exact
  // millisecond of a change.
  s.trueDelayMin = s.trueDelayMax = onDelay;
  s.falseDelayMin = s.falseDelayMax = offDelay;
  return s;
}

class MusicConditionsTest : public ::testing::Test {
 protected:
  InteractiveMusic music_;
  void SetUp() override { CFrameTimer::m_gameTimeMs = 100000; }
  static void After(uint32_t ms) { CFrameTimer::m_gameTimeMs += ms; }
};

TEST_F(MusicConditionsTest, AChangeTakesEffectOnlyAfterItsDelay) {
  MusicState s = State(0);
  EXPECT_FALSE(music_.EvaluateCondition(s, true, 0.0f)) << "the delay starts";
  After(999);
  EXPECT_FALSE(music_.EvaluateCondition(s, true, 0.0f));
  // The delay began at 100000, so 100999 is still too early and 101000 is enough: the boundary
  // itself counts as elapsed.
  After(1);
  EXPECT_TRUE(music_.EvaluateCondition(s, true, 0.0f));
  // Turning false waits the off delay.
  EXPECT_TRUE(music_.EvaluateCondition(s, false, 0.0f));
  After(1999);
  EXPECT_TRUE(music_.EvaluateCondition(s, false, 0.0f));
  After(1);
  EXPECT_FALSE(music_.EvaluateCondition(s, false, 0.0f));
}

TEST_F(MusicConditionsTest, AFlipBackWithinTheDelayNeverTakesEffectAndClearsTheTimer) {
  MusicState s = State(0);
  EXPECT_FALSE(music_.EvaluateCondition(s, true, 0.0f));
  After(500);
  EXPECT_FALSE(music_.EvaluateCondition(s, false, 0.0f));
  EXPECT_EQ(s.debounce, 0);
  // Five steps of 400 ms pass the 1000 ms on delay, so a timer left over from the short true phase
  // would have run out here.
  for (int i = 0; i < 5; ++i) {
    After(400);
    EXPECT_FALSE(music_.EvaluateCondition(s, false, 0.0f));
  }
}

TEST_F(MusicConditionsTest, SkippedDecisionsAndReEvaluationTakeConditionsAtOnce) {
  // The delays are 1000 and 2000 ms and the clock stands still, so both immediate changes must
  // come from the flags.
  MusicState s = State(0);
  music_.skip = 2;
  EXPECT_TRUE(music_.EvaluateCondition(s, true, 0.0f));
  music_.skip = 0;
  music_.reevaluate = true;
  EXPECT_FALSE(music_.EvaluateCondition(s, false, 0.0f));
  EXPECT_EQ(s.debounce, 0);
}

TEST_F(MusicConditionsTest, AForcedScriptedTypeMakesEveryOtherConditionFalse) {
  music_.forcedType = kMusicScriptedType;
  music_.scriptedStream = true;
  for (uint8_t type = 0; type < kMusicTypes; ++type) {
    MusicState s = State(type, 0, 0);
    const bool value = music_.EvaluateState(s);
    if (type == 30) continue;  // bypasses the debouncer: no state is current
    EXPECT_EQ(value, type == kMusicScriptedType) << int{type};
    // The raw value is recorded as 1 even for types whose result is false, so lastRaw can't be
    // read as the returned value.
    EXPECT_EQ(s.lastRaw, 1) << int{type};
  }
}

TEST_F(MusicConditionsTest, TheIntensityPicksTheTargetLevel) {
  // The levels split the range in thirds: 0.4 * 3 is 1.2, giving level 1, and 0.6667 * 3 is just
  // over 2, giving level 2. An intensity of 1.0 would compute to 3 and has to stay at 2, the last
  // of three levels.
  const std::pair<float, int> cases[] = {{0.0f, 0}, {0.33f, 0}, {0.4f, 1}, {0.6667f, 2}, {1.0f, 2}};
  for (const auto& [x, level] : cases) {
    MusicState s = State(0);
    music_.EvaluateCondition(s, true, x);
    EXPECT_EQ(s.targetLevel, level) << x;
  }
  // A false condition keeps the last intensity and so the last level.
  MusicState s = State(0);
  music_.EvaluateCondition(s, true, 1.0f);
  music_.EvaluateCondition(s, false, 0.0f);
  EXPECT_EQ(s.targetLevel, 2);
}

// Two counters share a byte, and the flag picks the high one. Low wraps from 15 to 0 without a
// carry, so 0x30 comes back unchanged; high goes from 3 through 13 steps to 16, which is 0.
TEST(MusicNibbles, SixteenIncrementsWrapOneCounterToZero) {
  uint8_t b = 0x30;
  for (int i = 0; i < 16; ++i) MusicNibbleIncrement(b, false);
  EXPECT_EQ(b, 0x30);
  for (int i = 0; i < 13; ++i) MusicNibbleIncrement(b, true);
  EXPECT_EQ(MusicNibble(b, true), 0);
  EXPECT_EQ(MusicNibble(b, false), 0);
  MusicNibbleIncrement(b, false);
  EXPECT_EQ(b, 0x01);
}

TEST(MusicConditionTable, EveryTypeHasItsCondition) {
  for (int32_t type = 0; type < kMusicTypes; ++type) EXPECT_NE(MusicConditionOf(type), nullptr);
  EXPECT_EQ(MusicConditionOf(-1), nullptr);
  EXPECT_EQ(MusicConditionOf(kMusicTypes), nullptr);
  EXPECT_EQ(MusicConditionOf(17), MusicConditionOf(24));
  EXPECT_EQ(MusicConditionOf(10), MusicConditionOf(16));
}

class PlayerOnly : public PedService {
 public:
  // This address has no object behind it. The conditions may test the pointer against null but
  // must not follow it.
  CEntity* player = reinterpret_cast<CEntity*>(0x1000);
  CEntity* PlayerPedEntity() override { return player; }
};

TEST_F(MusicConditionsTest, AttackersThatStayFarForFiveSecondsEndTheChases) {
  PlayerOnly peds;
  ScopedService<PedService> guard(&peds);
  MusicSituation& v = music_.situation;
  MusicNibbleIncrement(v.totals[2], false);      // one attacker
  MusicNibbleIncrement(v.faction[2][2], false);  // a jock
  MusicNibbleIncrement(v.faction[2][0], false);
  v.lastClose = static_cast<int32_t>(CFrameTimer::m_gameTimeMs);
  music_.skip = 1;  // no delays
  MusicState jocks = State(12);
  EXPECT_TRUE(music_.EvaluateState(jocks));
  After(5001);
  EXPECT_FALSE(music_.EvaluateState(jocks));
  // An authority attacker makes it the authority chase instead.
  v.lastClose = static_cast<int32_t>(CFrameTimer::m_gameTimeMs);
  MusicNibbleIncrement(v.faction[0][0], false);
  MusicState authority = State(23);
  EXPECT_TRUE(music_.EvaluateState(authority));
  EXPECT_FLOAT_EQ(authority.intensity, 1.0f);
  jocks.lastRaw = 0;
  EXPECT_FALSE(music_.EvaluateState(jocks)) << "as many authority attackers as attackers";
}

}  // namespace
