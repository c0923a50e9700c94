#include "peds/player_slot.h"

#include <gtest/gtest.h>

#include "peds/player_ped.h"
#include "world/entities/pools.h"

namespace {

int32_t g_hours = 12;
int32_t g_minutes = 0;
int32_t g_clockMoves = 0;
int32_t g_lastStat = -1;

class PlayerSlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    g_hours = 12;
    g_minutes = 0;
    g_clockMoves = 0;
    g_lastStat = -1;
    PlayerSlotHooks h;
    h.hours = [] { return g_hours; };
    h.minutes = [] { return g_minutes; };
    SetPlayerSlotHooks(h);
    PlayerPedHooks p;
    p.hours = [] { return g_hours; };
    p.minutes = [] { return g_minutes; };
    p.advanceClockTo2am = [] { ++g_clockMoves; };
    p.incrementStat = [](int32_t stat) { g_lastStat = stat; };
    SetPlayerPedHooks(p);
    CPlayerSlot::Get() = CPlayerSlot::Record{};
  }
  void TearDown() override {
    delete player;
    CPlayerSlot::Get() = CPlayerSlot::Record{};
    SetPlayerSlotHooks(PlayerSlotHooks{});
    SetPlayerPedHooks(PlayerPedHooks{});
    CPools::ShutDown();
  }
  CPlayerPed* player = nullptr;
};

TEST_F(PlayerSlotTest, RestartEmptiesTheSlotAndANewPlayerTakesIt) {
  player = CPlayerPed::Create();
  ASSERT_NE(player, nullptr);
  CPlayerSlot::Record& s = CPlayerSlot::Get();
  EXPECT_EQ(s.ped, player);
  s.money = 500;
  s.zoneFactor = 1.3f;
  s.cleared3 = 0;
  s.wakeTime = 40;
  s.stateFlags = 0x07;
  s.physicalState = 2;
  s.pendingReward = 9;
  s.pendingRewardIsOutfit = 1;
  CPlayerSlot::SetUnlockSet(20, 0x10);
  CPlayerSlot::SetClassGrade(3, 5);
  CPlayerSlot::SetMiniObjectiveComplete(11, true);
  CPlayerSlot::SetErrandAttempts(7, 2);
  CPlayerSlot::SetFactionRespect(4, 60);
  CPlayerSlot::SetRespawnKind(7);
  CPlayerSlot::SetStatusFlag(3, true);

  CPlayerSlot::Clear();
  EXPECT_EQ(s.ped, nullptr);
  EXPECT_EQ(s.money, 0);
  EXPECT_FLOAT_EQ(s.zoneFactor, 1.0f);
  EXPECT_EQ(s.cleared3, 3);
  EXPECT_EQ(s.wakeTime, -1);
  EXPECT_EQ(s.stateFlags, 0x04);  // sleeping outlives the clear
  EXPECT_EQ(s.physicalState, 0);
  EXPECT_EQ(s.pendingReward, 9);
  EXPECT_EQ(s.pendingRewardIsOutfit, 1);
  EXPECT_EQ(CPlayerSlot::GetUnlockSet(20), 0);
  EXPECT_EQ(s.classGrades[3], 0);
  EXPECT_FALSE(CPlayerSlot::IsMiniObjectiveComplete(11));
  EXPECT_EQ(CPlayerSlot::GetErrandAttempts(7), 0);
  EXPECT_EQ(CPlayerSlot::GetFactionRespect(4), 0);
  EXPECT_EQ(CPlayerSlot::GetRespawnKind(), 0);
  EXPECT_FALSE(CPlayerSlot::IsStatusFlagSet(3));

  // The old player goes and the new one takes the slot.
  delete player;
  player = CPlayerPed::Create();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(s.ped, player);
  CPlayerPed* gone = player;
  delete gone;
  player = nullptr;
  EXPECT_EQ(s.ped, nullptr);
}

TEST_F(PlayerSlotTest, RangesRefuseOutsideIndices) {
  EXPECT_EQ(CPlayerSlot::GetUnlockSet(29), -1);
  EXPECT_EQ(CPlayerSlot::GetUnlockSet(-1), -1);
  CPlayerSlot::SetUnlockSet(29, 5);
  CPlayerSlot::SetUnlockSet(28, 5);
  EXPECT_EQ(CPlayerSlot::GetUnlockSet(28), 5);
  EXPECT_EQ(CPlayerSlot::GetStoredCounter(28), 5);
  CPlayerSlot::SetMiniObjectiveComplete(24, true);
  EXPECT_FALSE(CPlayerSlot::IsMiniObjectiveComplete(24));
}

TEST_F(PlayerSlotTest, MoneyDisplayStepsByDifference) {
  const int32_t cases[][2] = {{51, 42},   {50, 1},       {-51, 42},       {1001, 123},
                              {1000, 42}, {10001, 1234}, {100001, 12345}, {1, 1}};
  for (const auto& c : cases) EXPECT_EQ(CPlayerSlot::MoneyDisplayStep(c[0]), c[1]) << c[0];
  CPlayerSlot::Record& s = CPlayerSlot::Get();
  s.money = 51;
  CPlayerSlot::Update(33, 1.0f);
  EXPECT_EQ(s.displayedMoney, 42);
  s.money = 2000000000;
  CPlayerSlot::Update(33, 1.0f);
  EXPECT_EQ(s.money, CPlayerSlot::kMoneyLimit);
}

TEST_F(PlayerSlotTest, RefreshLowersTheCurfewOncePerForcedPeriod) {
  CPlayerSlot::SetPhysicalState(2);
  g_hours = 3;
  EXPECT_FALSE(CPlayerSlot::RefreshPhysicalState());
  EXPECT_EQ(CPlayerSlot::GetPhysicalState(), 2);
  EXPECT_EQ(CPlayerSlot::Get().refreshLevel, 0);
  g_hours = 23;
  EXPECT_TRUE(CPlayerSlot::RefreshPhysicalState());
  EXPECT_EQ(CPlayerSlot::GetPhysicalState(), 1);
  EXPECT_FALSE(CPlayerSlot::RefreshPhysicalState());
  EXPECT_EQ(CPlayerSlot::GetPhysicalState(), 1);
  EXPECT_EQ(CPlayerSlot::Get().refreshLevel, 2);
  // A new state clears the mark, so the next refresh counts again.
  CPlayerSlot::SetPhysicalState(2);
  EXPECT_TRUE(CPlayerSlot::RefreshPhysicalState());
}

TEST_F(PlayerSlotTest, CurfewFollowsTheClock) {
  player = CPlayerPed::Create();
  struct Case {
    int32_t h, m, state;
  };
  const Case cases[] = {{0, 59, 0}, {1, 0, 1}, {1, 30, 1}, {1, 31, 2}, {3, 1, 0}};
  for (const Case& c : cases) {
    CPlayerSlot::SetPhysicalState(0);
    g_hours = c.h;
    g_minutes = c.m;
    CPlayerSlot::UpdatePhysicalState(33);
    EXPECT_EQ(CPlayerSlot::GetPhysicalState(), c.state) << c.h << ":" << c.m;
  }
}

TEST_F(PlayerSlotTest, KnockOutMovesTheClockOnlyLateAtNight) {
  struct Case {
    int32_t h, m, moves;
  };
  const Case cases[] = {{3, 0, 1}, {1, 30, 1}, {1, 25, 1}, {1, 24, 0}, {8, 0, 0}, {23, 0, 0}};
  for (const Case& c : cases) {
    CPlayerPed p;
    g_hours = c.h;
    g_minutes = c.m;
    g_clockMoves = 0;
    p.SetDeadByKnockOut(true);
    EXPECT_EQ(g_clockMoves, c.moves) << c.h << ":" << c.m;
    EXPECT_EQ(p.timesBusted, 1);
    EXPECT_EQ(p.isDead, 1);
  }
}

TEST_F(PlayerSlotTest, PunishmentComesBackUpToItsMinimum) {
  CPlayerPed p;
  p.minPunishmentPoints = 40;
  p.punishmentPoints = 10;
  p.UpdatePunishment();
  EXPECT_EQ(p.punishmentPoints, 40);
  p.ClearPunishment();
  EXPECT_EQ(p.punishmentPoints, 0);
  EXPECT_EQ(p.minPunishmentPoints, 0);
  for (int32_t i = 0; i < CPlayerPed::kRomanceCandidates; ++i) EXPECT_EQ(p.romanceMasks[i], 1 << i);
}

}  // namespace
