/*
 * Exercises the static table in CLeafEffectAreas that gives leaf effects to positions near the
 * camera. The fixture resets the game state, then puts fakes in the gameplay, effect and camera
 * slots, so season, effect calls and camera position are under the test's control. A test adds
 * positions, picks an area with SetArea, and reads back each position's state word, the proxies
 * and the two call counters. The order matters: the fakes go in after the reset, and positions
 * added after SetArea wait for a later refresh. The last test runs without the fakes and takes the
 * season from the chapter data.
 */
#include "world/region/leaf_effect_areas.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/core/frame_timer.h"
#include "app/game_state.h"
#include "gameplay/chapter_info.h"
#include "services/camera_service.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "tests/support/scoped_service.h"

namespace {

int32_t g_season = 1;
int g_kills = 0;
int g_creations = 0;

struct FakeSeason : GameplayService {
  int32_t Season() override { return g_season; }
};
struct CountingEffects : EffectService {
  void KillLeafProxy(int32_t) override { ++g_kills; }
  // Counts the call and reports success, since the count is at least 1 after the increment.
  bool CreateLeafProxy(int32_t) override { return ++g_creations > 0; }
};
struct CameraAtOrigin : CameraService {
  bool Position(CVector& out) override {
    out = CVector(0, 0, 0);
    return true;
  }
};

class LeafEffectAreasTest : public ::testing::Test {
 protected:
  // Swapped in after the state reset, which registers the game's own.
  FakeSeason season_;
  CountingEffects effects_;
  CameraAtOrigin camera_;
  // Built from whatever service the slots hold before SetUp resets anything. Members are destroyed
  // in reverse order, so these three outlive the optional guards below.
  ScopedService<GameplayService> gameplayBefore_{&ServiceSlot<GameplayService>::Get()};
  ScopedService<EffectService> effectsBefore_{&ServiceSlot<EffectService>::Get()};
  ScopedService<CameraService> cameraBefore_{&ServiceSlot<CameraService>::Get()};
  // Optional, so that construction can wait until SetUp has run the reset.
  std::optional<ScopedService<GameplayService>> gameplayGuard_;
  std::optional<ScopedService<EffectService>> effectsGuard_;
  std::optional<ScopedService<CameraService>> cameraGuard_;
  void SetUp() override {
    ResetAllGameState();
    g_season = 1;
    g_kills = 0;
    g_creations = 0;
    gameplayGuard_.emplace(&season_);
    effectsGuard_.emplace(&effects_);
    cameraGuard_.emplace(&camera_);
  }
  // The guards end in reverse order of their start, while the fakes they point to still exist, and
  // the reset then runs without the fakes in the slots.
  void TearDown() override {
    cameraGuard_.reset();
    effectsGuard_.reset();
    gameplayGuard_.reset();
    ResetAllGameState();
  }
};

TEST_F(LeafEffectAreasTest, TheSamePositionTwiceInOneAreaIsKeptOnce) {
  EXPECT_TRUE(CLeafEffectAreas::AddPosition(CVector(1, 2, 3), 4));
  EXPECT_TRUE(CLeafEffectAreas::AddPosition(CVector(1, 2, 3), 4));
  EXPECT_EQ(CLeafEffectAreas::GetPositionCount(), 1);
  // The area is part of what makes an entry a duplicate: the same point under area 5 takes a
  // second entry.
  EXPECT_TRUE(CLeafEffectAreas::AddPosition(CVector(1, 2, 3), 5));
  EXPECT_EQ(CLeafEffectAreas::GetPositionCount(), 2);
  EXPECT_FALSE(CLeafEffectAreas::AddPosition(CVector(1, 2, 3), 64));
}

TEST_F(LeafEffectAreasTest, TheFirstTwentyNearPositionsGetProxiesTheRestWait) {
  // Added first, so it holds index 0 and the near positions hold 1 to 25.
  CLeafEffectAreas::AddPosition(CVector(100, 0, 0), 2);  // far
  for (int i = 0; i < 25; ++i) CLeafEffectAreas::AddPosition(CVector(float(i), 1, 0), 2);
  CLeafEffectAreas::SetArea(2);
  EXPECT_EQ(CLeafEffectAreas::GetCurrentArea(), 2);
  EXPECT_EQ(CLeafEffectAreas::GetPosition(0).state & 1, 0);
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(CLeafEffectAreas::GetPosition(i).state & 1, 1) << i;
  for (int i = 21; i <= 25; ++i) EXPECT_EQ(CLeafEffectAreas::GetPosition(i).state & 1, 0) << i;
  for (int a = 0; a < CLeafEffectAreas::kProxyCount; ++a) {
    EXPECT_TRUE(CLeafEffectAreas::GetProxy(a).active);
    // Bit 0 says that the position has a proxy and the bits above it hold the proxy's index.
    // Position 1 gets proxy 0 and state 1, position 2 gets proxy 1 and state 3.
    EXPECT_EQ(CLeafEffectAreas::GetPosition(a + 1).state >> 1, a);
  }
}

TEST_F(LeafEffectAreasTest, OutsideSeasonOneSetAreaOnlyResets) {
  CLeafEffectAreas::AddPosition(CVector(1, 1, 0), 2);
  CLeafEffectAreas::SetArea(2);
  ASSERT_EQ(CLeafEffectAreas::GetPosition(0).state & 1, 1);
  // Area 3 is asked for out of season, so the proxy of area 2 goes and the current area ends as
  // -1, not 3.
  g_season = 0;
  CLeafEffectAreas::SetArea(3);
  EXPECT_EQ(CLeafEffectAreas::GetCurrentArea(), -1);
  EXPECT_EQ(CLeafEffectAreas::GetPosition(0).state & 1, 0);
  EXPECT_FALSE(CLeafEffectAreas::GetProxy(0).active);
}

TEST_F(LeafEffectAreasTest, UpdateRefreshesAtMostEveryHalfSecond) {
  CLeafEffectAreas::AddPosition(CVector(1, 1, 0), 2);
  // Set before SetArea, so that its refresh counts from 1000. At 1400 only 400 ms have passed and
  // the second position still waits; at 1600 it gets its proxy.
  CFrameTimer::m_gameTimeMs = 1000;
  CLeafEffectAreas::SetArea(2);
  CLeafEffectAreas::AddPosition(CVector(2, 1, 0), 2);
  CFrameTimer::m_gameTimeMs = 1400;
  CLeafEffectAreas::Update();
  EXPECT_EQ(CLeafEffectAreas::GetPosition(1).state & 1, 0);
  CFrameTimer::m_gameTimeMs = 1600;
  CLeafEffectAreas::Update();
  EXPECT_EQ(CLeafEffectAreas::GetPosition(1).state & 1, 1);
}

TEST_F(LeafEffectAreasTest, TheTableRefusesThe301stPosition) {
  for (int i = 0; i < CLeafEffectAreas::kMaxPositions; ++i)
    ASSERT_TRUE(CLeafEffectAreas::AddPosition(CVector(float(i), 0, 0), 1));
  // The x of -1 matches no stored point, so the refusal comes from the full table and not from the
  // duplicate rule.
  EXPECT_FALSE(CLeafEffectAreas::AddPosition(CVector(-1, 0, 0), 1));
  EXPECT_EQ(CLeafEffectAreas::GetPositionCount(), CLeafEffectAreas::kMaxPositions);
}

TEST_F(LeafEffectAreasTest, AKilledProxyMakesItsEffectAgain) {
  CLeafEffectAreas::AddPosition(CVector(1, 1, 0), 2);
  CLeafEffectAreas::AddPosition(CVector(2, 1, 0), 3);
  CLeafEffectAreas::SetArea(2);
  EXPECT_EQ(g_creations, 1);
  CLeafEffectAreas::SetArea(3);  // the reset kills proxy 0's effect
  EXPECT_EQ(g_kills, 1);
  EXPECT_EQ(g_creations, 2);
  EXPECT_TRUE(CLeafEffectAreas::GetProxy(0).created);
  CLeafEffectAreas::Refresh();  // placed again on the same spot: no new effect
  EXPECT_EQ(g_creations, 2);
}

TEST(LeafEffectSeasonTest, TheChaptersSeasonDecidesWhetherLeavesFall) {
  // Puts back the gameplay slot at the end, as each pass of the loop registers services anew.
  ScopedService<GameplayService> season{&ServiceSlot<GameplayService>::Get()};
  for (int32_t chapterSeason : {0, 1, 2}) {
    ResetAllGameState();  // wires the game's own hooks
    CChapterInfo::s_season = chapterSeason;
    CLeafEffectAreas::AddPosition(CVector(1, 1, 0), 2);
    CLeafEffectAreas::SetArea(2);
    EXPECT_EQ(CLeafEffectAreas::GetCurrentArea(), chapterSeason == 1 ? 2 : -1) << chapterSeason;
  }
  ResetAllGameState();
}

}  // namespace
