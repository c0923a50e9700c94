#include "app/game_logic.h"

#include <gtest/gtest.h>

#include "app/game_loop.h"
#include "app/game_state.h"
#include "camera/camera_manager.h"
#include "story/missions/mission_mgr.h"
#include "tests/support/log_lines.h"
#include "tests/support/scoped_hooks.h"
#include "world/region/area_transitions.h"

namespace {

int32_t g_hour = 12;

class GameLogicTest : public ::testing::Test {
 protected:
  ScopedHooks<GameLogicGameplayHooks> gameLogicHooks_;
  void SetUp() override {
    ResetAllGameState();
    g_hour = 12;
    GameLogicGameplayHooks gameplay;
    gameplay.clockHour = [] { return g_hour; };
    // One zone holds everything: the school.
    gameplay.inZone = [](int32_t zone, const CVector&) { return zone == 5; };
    SetGameLogicGameplayHooks(gameplay);
    g_GameLogic.Init();
  }
  void TearDown() override { ResetAllGameState(); }
  static bool Add(int32_t list, CVector at, int32_t first = 0, int32_t end = 24, int32_t area = 0) {
    return g_GameLogic.AddRestartPoint(list, at, 90.0f, area, first, end, CVector(), 0.0f, -1);
  }
};

TEST_F(GameLogicTest, ASixtyFirstPointIsIgnored) {
  for (int i = 0; i < kRestartPointCount; ++i)
    EXPECT_TRUE(Add(kRestartKnockOut, CVector(float(i), 0, 0)));
  EXPECT_FALSE(Add(kRestartKnockOut, CVector(-5, 0, 0)));
  for (const RestartPoint& r : g_GameLogic.lists[kRestartKnockOut]) EXPECT_NE(r.position.x, -5.0f);
}

TEST_F(GameLogicTest, HourWindowsWrapOverMidnight) {
  Add(kRestartKnockOut, CVector(1, 2, 3), 22, 6);
  struct Case {
    int32_t hour;
    int32_t found;
  } cases[] = {{23, 0}, {5, 0}, {6, -1}, {12, -1}, {22, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(g_GameLogic.FindRestartPoint(kRestartKnockOut, c.hour, CVector()), c.found) << c.hour;
}

TEST_F(GameLogicTest, InteriorPointsOfTheCurrentAreaComeFirst) {
  Add(kRestartArrest, CVector(1, 0, 0));
  g_GameLogic.AddInteriorRestartPoint(kRestartArrest, 9, CVector(2, 0, 0), 0.0f, 9, 0, 24,
                                      CVector(), 0.0f, -1);
  EXPECT_EQ(g_GameLogic.FindRestartPoint(kRestartArrest, 12, CVector()), 0);
  SwitchCurrentArea(9);
  EXPECT_EQ(g_GameLogic.FindRestartPoint(kRestartArrest, 12, CVector()), 1);
}

TEST_F(GameLogicTest, RemovingAPointNeverAddedChangesNothing) {
  Add(kRestartAsleep, CVector(1, 2, 3));
  g_GameLogic.RemoveRestartPoint(kRestartAsleep, CVector(7, 7, 7));
  EXPECT_TRUE(g_GameLogic.lists[kRestartAsleep][0].IsUsed());
  g_GameLogic.RemoveRestartPoint(kRestartAsleep, CVector(1, 2, 3));
  EXPECT_FALSE(g_GameLogic.lists[kRestartAsleep][0].IsUsed());
  EXPECT_EQ(g_GameLogic.lists[kRestartAsleep][0].endHour, 24);
}

TEST_F(GameLogicTest, NegativeAreaCodesAreRefused) {
  EXPECT_FALSE(Add(kRestartKnockOut, CVector(1, 1, 1), 0, 24, -3));
  EXPECT_FALSE(g_GameLogic.SetMissionOverride(true, CVector(), 0.0f, -1));
  EXPECT_FALSE(
      g_GameLogic.SetDefaultPoint(kRestartArrest, CVector(), 0.0f, -2, 0, 24, CVector(), 0.0f, -1));
  EXPECT_FALSE(g_GameLogic.lists[kRestartKnockOut][0].IsUsed());
  EXPECT_TRUE(LogMentions("refused"));
}

TEST_F(GameLogicTest, KnockedOutTheGameWaitsForBlackThenMovesThePlayerToThePoint) {
  Add(kRestartKnockOut, CVector(10, 20, 30));
  EXPECT_EQ(g_GameLogic.OnPlayerDown(false, false, false), 0);
  EXPECT_EQ(g_RestartReason, kRestartKnockedOut);
  EXPECT_TRUE(g_GameLogic.waiting);
  TheCamera.fadeState = 2;  // still fading
  g_GameLogic.Update();
  EXPECT_EQ(g_RestartReason, kRestartKnockedOut);
  TheCamera.UpdateFade();
  ASSERT_EQ(TheCamera.GetFadeState(), 1);
  g_GameLogic.Update();
  EXPECT_EQ(g_RestartReason, kRestartNone);
  EXPECT_FALSE(g_GameLogic.waiting);
  EXPECT_TRUE(ShouldMovePlayer());
  EXPECT_EQ(g_nShouldMovePlayerMode, 1);
  EXPECT_FLOAT_EQ(g_PlayerMoveRequest.position.y, 20.0f);
  EXPECT_NEAR(g_PlayerMoveRequest.heading, 1.5707964f, 1e-6f);
}

TEST_F(GameLogicTest, AnAlternativeAreaGivesTheAlternativePlace) {
  g_GameLogic.AddRestartPoint(kRestartArrest, CVector(1, 1, 1), 0.0f, 0, 0, 24, CVector(5, 6, 7),
                              180.0f, 14);
  g_RestartReason = kRestartArrested;
  const CGameLogic::Placement p = g_GameLogic.ChoosePlacement(kRestartArrested);
  EXPECT_EQ(p.area, 14);
  EXPECT_FLOAT_EQ(p.position.x, 5.0f);
}

TEST_F(GameLogicTest, ArrestedDuringAMissionFailsItAndRestartsNobody) {
  CMissionMgr::GetPrimarySlot()->active = 1;
  g_GameLogic.OnPlayerDown(true, false, false);
  EXPECT_FALSE(CMissionSlot::IsActive(CMissionMgr::GetPrimarySlot()));
  EXPECT_EQ(g_RestartReason, kRestartNone);
  EXPECT_FALSE(g_GameLogic.waiting);
}

TEST_F(GameLogicTest, WakeUpFlagFollowsTheReasonAndTheEarlyClockJumps) {
  int jumps = 0;
  static int* s_jumps = nullptr;
  s_jumps = &jumps;
  GameLogicGameplayHooks gameplay = GetGameLogicGameplayHooks();
  gameplay.setClockTo8 = [] { ++*s_jumps; };
  SetGameLogicGameplayHooks(gameplay);
  g_hour = 3;
  g_RestartReason = kRestartStay;
  g_GameLogic.Update();
  EXPECT_TRUE(g_GameLogic.wakeUpInBed);
  EXPECT_EQ(jumps, 1);
  g_RestartReason = kRestartNone;
  g_GameLogic.Update();
  EXPECT_FALSE(g_GameLogic.wakeUpInBed);
}

TEST(AreaNameTest, NamesCodesAndExteriors) {
  EXPECT_STREQ(GetAreaName(0), "MainMap");
  EXPECT_STREQ(GetAreaName(63), "X_Library2");
  EXPECT_STREQ(GetAreaName(64), "INVALID");
  EXPECT_STREQ(GetAreaName(-1), "INVALID");
  EXPECT_EQ(GetAreaCodeFromName("Hair_Salon"), 46);
  EXPECT_EQ(GetAreaCodeFromName("hair_salon"), -1);
  EXPECT_EQ(GetAreaCodeFromName(nullptr), -1);
  EXPECT_TRUE(IsExteriorArea(42));
  EXPECT_FALSE(IsExteriorArea(14));
}

}  // namespace
