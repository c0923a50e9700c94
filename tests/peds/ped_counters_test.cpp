/*
 * Checks the counters a ped carries: money, special points, punishment points, gift wishes and
 * health. The tests call the setters and adders directly, without a control step, and move the
 * game clock by hand where a delay matters. Two fakes stand behind the fixture: one logs each
 * statistic that is counted, the other supplies the punishment settings and decides whether a ped
 * is seen. The gift requirement table and the alert levels are global, so they are reset around
 * their use.
 */
#include "peds/ped_counters.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "peds/ped_services_state.h"
#include "peds/ped_stats.h"
#include "services/ai_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "story/missions/gift_requirements.h"
#include "tests/support/case_names.h"
#include "gameplay/punishment_system.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"

namespace {

// Keeps the calls in order with their amounts, so a test can tell a count of zero from no count at
// all.
struct StatLog : GameplayService {
  void IncrementStat(int32_t stat, float amount) override { counts.push_back({stat, amount}); }
  struct Entry {
    int32_t stat;
    float amount;
  };
  std::vector<Entry> counts;
};

// Tests change butes and sees between calls; the new values apply from the next question on.
struct PunishAI : AIService {
  PedPunishmentButes butes;
  bool sees = false;
  void PunishmentButes(const CPed*, PedPunishmentButes& out) override { out = butes; }
  bool CanSee(CPed*, CEntity*) override { return sees; }
};

class PedCountersTest : public ::testing::Test {
 protected:
  // The gift table is emptied here as well as in TearDown, so entries added by a test get indices
  // from 0.
  void SetUp() override {
    CPools::Initialise();
    CGiftRequirementTable::Reset();
    savedTime = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs = 100000;
  }
  void TearDown() override {
    for (CPed* p : made) delete p;
    CGiftRequirementTable::Reset();
    CFrameTimer::m_gameTimeMs = savedTime;
    CPools::ShutDown();
  }
  // The fixture deletes the ped. The default faction 1 is not the player's, so its earnings and
  // punishments are not logged.
  CPed* Make(int32_t faction = 1) {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    made.push_back(p);
    p->facts.Faction = faction;
    return p;
  }
  uint32_t savedTime = 0;
  std::vector<CPed*> made;
  StatLog stats;
  PunishAI ai;
  // The guards are declared after the fakes they point to, so they are destroyed before them.
  ScopedService<GameplayService> statGuard{&stats};
  ScopedService<AIService> aiGuard{&ai};
  ScopedService<PedService> noPeds_;
  ScopedService<WorldService> noWorld_;
};

// Amounts are cut down to a multiple of 25: 1234 becomes 1225, and adding 24 gives 1249, which
// falls back to 1225. That add still logs a count, with nothing gained.
TEST_F(PedCountersTest, MoneyKeepsStepsOf25AndSaturates) {
  CPed* p = Make(kPedTypePlayer1);
  p->SetMoney(1234);
  EXPECT_EQ(p->money, 1225u);
  p->AddMoney(24);
  EXPECT_EQ(p->money, 1225u);
  ASSERT_EQ(stats.counts.size(), 2u);  // the rise, then the zero add
  EXPECT_EQ(stats.counts[0].stat, 0);
  EXPECT_FLOAT_EQ(stats.counts[0].amount, 1225.0f);
  stats.counts.clear();
  // Once a sum reaches the limit the balance is capped and no earnings are logged, although the
  // balance did rise.
  p->AddMoney(kPedMoneyLimit);
  EXPECT_EQ(p->money, kPedMoneyLimit);
  EXPECT_TRUE(stats.counts.empty());
  // In 32 bits this sum would wrap to 16 below the limit, which would then be cut down to a lower
  // step and fail the check.
  p->AddMoney(0xFFFFFFF0u);  // a sum past 32 bits saturates too
  EXPECT_EQ(p->money, kPedMoneyLimit);
  p->SetMoney(kPedMoneyLimit + 100);
  EXPECT_EQ(p->money, kPedMoneyLimit);
  EXPECT_TRUE(stats.counts.empty());
  p->SetMoney(500);
  p->SpendMoney(149);  // 125 of it
  EXPECT_EQ(p->money, 375u);
  EXPECT_TRUE(p->HasMoney(375));
  EXPECT_FALSE(p->HasMoney(376));
  // Spending more than the balance leaves 0; an unsigned subtraction would otherwise wrap to a
  // huge amount.
  p->SpendMoney(1000);
  EXPECT_EQ(p->money, 0u);
}

TEST_F(PedCountersTest, OnlyThePlayerCountsEarnings) {
  CPed* p = Make(1);
  p->SetMoney(1000);
  p->AddMoney(100);
  EXPECT_TRUE(stats.counts.empty());
  EXPECT_EQ(p->money, 1100u);
}

struct MoneyShown : HudService {
  int refreshed = 0;
  void RefreshMoneyDisplay() override { ++refreshed; }
};

// The player's money display is refreshed whenever the player's money is
// set, capped or not; another ped's never.
TEST_F(PedCountersTest, SettingThePlayersMoneyRefreshesItsDisplay) {
  MoneyShown hud;
  ScopedService<HudService> hudGuard{&hud};
  // This ped has the player's faction but is not the spawned player, so the display must stay
  // untouched: earnings go by faction, the display by identity.
  CPed* other = Make(kPedTypePlayer1);
  other->SetMoney(100);
  EXPECT_EQ(hud.refreshed, 0);
  CPlayerPed* player = new CPlayerPed;
  ASSERT_NE(player, nullptr);
  // The display check compares against this pointer, so it has to be set before the first
  // SetMoney. Deleting the player clears it again.
  PedServices().spawnedPlayer = player;
  player->SetMoney(100);
  player->SetMoney(kPedMoneyLimit + 25);
  // The balance is already at the limit, and this add brings no third refresh.
  player->AddMoney(25);
  EXPECT_EQ(hud.refreshed, 2);
  delete player;
  EXPECT_EQ(PedServices().spawnedPlayer, nullptr);
}

struct SpecialCase {
  const char* name;
  int32_t set;
  int32_t level;
  float points;
};
class SpecialPointsTest : public PedCountersTest,
                          public ::testing::WithParamInterface<SpecialCase> {};

// The total is split by 200 points a level: 400 gives level 2 with nothing left. Levels stop at 5
// but the remainder is kept, so 1450, seven levels and 50 points, becomes level 5 with 50. A
// negative total is not split and stays on the meter at level 0.
TEST_P(SpecialPointsTest, SetSplitsLevelAndPoints) {
  CPed* p = Make();
  p->SetSpecialPoints(GetParam().set);
  EXPECT_EQ(p->facts.SpecialLevel, GetParam().level);
  EXPECT_FLOAT_EQ(p->facts.SpecialMeter, GetParam().points);
}
INSTANTIATE_TEST_SUITE_P(Cases, SpecialPointsTest,
                         ::testing::Values(SpecialCase{"FiveAndFifty", 1450, 5, 50.0f},
                                           SpecialCase{"NegativeStays", -10, 0, -10.0f},
                                           SpecialCase{"TwoExact", 400, 2, 0.0f},
                                           SpecialCase{"Small", 199, 0, 199.0f}),
                         CaseName());

// SetSpecialPoints lets the meter go negative but the next add does not: -10 + 5 is still below
// zero, so the meter becomes 0 and the level stays 0.
TEST_F(PedCountersTest, NegativeMeterClampsOnTheNextGain) {
  CPed* p = Make();
  p->SetSpecialPoints(-10);
  p->AddSpecialPoints(5.0f, false);
  EXPECT_FLOAT_EQ(p->facts.SpecialMeter, 0.0f);
  EXPECT_EQ(p->facts.SpecialLevel, 0);
}

// 600 points are level 3 with an empty meter. A loss of 200 is a whole level, yet it costs two, so
// the result is level 1 where plain rounding down would give 2.
TEST_F(PedCountersTest, NegativeLevelsRoundDown) {
  // -150 is one level down and -200 two.
  for (const auto& [loss, level] : {std::pair{-150.0f, 2}, std::pair{-200.0f, 1}}) {
    CPed* p = Make();
    p->SetSpecialPoints(600);
    p->AddSpecialPoints(loss, false);
    EXPECT_EQ(p->facts.SpecialLevel, level) << loss;
  }
}

// The first gain passes 200 and sets the due time to 103000. The gain at 102000 must not push it
// back, or it would be 105000 and the one at 103500 would still wait. By then the meter holds 250
// + 10 + 100 = 360, which turns into one level and 160 points.
TEST_F(PedCountersTest, DelayedGainWaitsThreeSeconds) {
  CPed* p = Make();
  p->SetSpecialPoints(400);
  p->AddSpecialPoints(250.0f, true);
  EXPECT_EQ(p->facts.SpecialLevel, 2);
  EXPECT_FLOAT_EQ(p->facts.SpecialMeter, 250.0f);
  EXPECT_EQ(p->specialPendingTime, 103000u);
  CFrameTimer::m_gameTimeMs = 102000;
  p->AddSpecialPoints(10.0f, true);
  EXPECT_EQ(p->facts.SpecialLevel, 2);
  CFrameTimer::m_gameTimeMs = 103500;
  p->AddSpecialPoints(100.0f, true);
  EXPECT_EQ(p->facts.SpecialLevel, 3);
  EXPECT_FLOAT_EQ(p->facts.SpecialMeter, 160.0f);
  EXPECT_EQ(p->specialPendingTime, 0u);
}

// The level is clamped at both ends: 9 is stored as 5, and 5 - 7 comes back as 0. At level 5 any
// gain shows as 199, however small.
TEST_F(PedCountersTest, TopLevelPinsThePoints) {
  CPed* p = Make();
  p->SetSpecialLevel(9);
  EXPECT_EQ(p->facts.SpecialLevel, 5);
  p->AddSpecialPoints(3.0f, false);
  EXPECT_FLOAT_EQ(p->facts.SpecialMeter, 199.0f);
  EXPECT_EQ(p->AddSpecialLevel(-7), 0);
}

// The delay is 5 seconds up to and including the second alert level and 30 seconds above it, so 20
// and 21 fall on different sides.
TEST_F(PedCountersTest, PunishmentDecayDelayFollowsTheSecondAlertLevel) {
  CPunishmentSystem::SetAlertLevels(5, 20, 40);  // the first is kept: 100
  CPed* p = Make();
  p->SetPunishmentPoints(20);
  EXPECT_EQ(p->punishmentDecayTime, 105000u);
  p->SetPunishmentPoints(21);
  EXPECT_EQ(p->punishmentDecayTime, 130000u);
  // The levels are global and would carry over into later tests. With the defaults back, even 150
  // points get the short delay.
  CPunishmentSystem::ResetAlertLevels();
  p->SetPunishmentPoints(150);
  EXPECT_EQ(p->punishmentDecayTime, 105000u);
  p->SetPunishmentPoints(-4);
  EXPECT_EQ(p->punishmentPoints, 0);
}

// Decay needs the delay to be over and no authority watching. Being seen holds both the points and
// the seen flag; once unseen, one call takes off 3 and clears the flag.
TEST_F(PedCountersTest, PunishmentDecaysUnlessAnAuthoritySees) {
  ai.butes.decayAmount = 3;
  CPed* p = Make();
  // An authority has to exist in the pool, or there would be nobody for the CanSee answer to apply
  // to.
  CPed* teacher = Make(kPedTypeTeacher);
  (void)teacher;
  p->SetPunishmentPoints(10);
  p->UpdatePunishment();
  EXPECT_EQ(p->punishmentPoints, 10);  // still delayed
  CFrameTimer::m_gameTimeMs = 106000;
  p->SetPedFlag(kPedFlagSeenPunishable, 1);
  ai.sees = true;
  p->UpdatePunishment();
  EXPECT_EQ(p->punishmentPoints, 10);
  EXPECT_EQ(p->GetPedFlag(kPedFlagSeenPunishable), 1);
  ai.sees = false;
  p->UpdatePunishment();
  EXPECT_EQ(p->punishmentPoints, 7);
  EXPECT_EQ(p->GetPedFlag(kPedFlagSeenPunishable), 0);
  // No time passes between these calls, so each one decays again: 7, 4, 1 and then 0, never below.
  for (int i = 0; i < 5; ++i) p->UpdatePunishment();
  EXPECT_EQ(p->punishmentPoints, 0);
}

// With a limit of 2, the third small offence clears the warning and sets the offence count back to
// 0. The punishment points are kept and add up to 15.
TEST_F(PedCountersTest, OffencesWhileWarnedClearTheWarning) {
  ai.butes.warnedOffenceLimit = 2;
  ai.butes.offenceResetThreshold = 50;
  CPed* p = Make();
  p->SetPedFlag(kPedFlagWarned, 1);
  p->AddPunishmentPoints(5);
  p->AddPunishmentPoints(5);
  EXPECT_EQ(p->GetPedFlag(kPedFlagWarned), 1);
  p->AddPunishmentPoints(5);
  EXPECT_EQ(p->GetPedFlag(kPedFlagWarned), 0);
  EXPECT_EQ(p->minorOffenceCount, 0);
  EXPECT_EQ(p->punishmentPoints, 15);
  p->SetPedFlag(kPedFlagWarned, 1);
  // A single large offence clears the warning at once, without waiting for the count to pass the
  // limit.
  p->AddPunishmentPoints(60);
  EXPECT_EQ(p->GetPedFlag(kPedFlagWarned), 0);
  p->AddPunishmentPoints(-500);
  EXPECT_EQ(p->punishmentPoints, 0);
}

// Statistic 154 grows only with points gained; taking the same points away logs nothing.
TEST_F(PedCountersTest, PlayerPunishmentIsCounted) {
  CPed* p = Make(kPedTypePlayer1);
  p->AddPunishmentPoints(7);
  ASSERT_EQ(stats.counts.size(), 1u);
  EXPECT_EQ(stats.counts[0].stat, 154);
  p->AddPunishmentPoints(-7);
  EXPECT_EQ(stats.counts.size(), 1u);
}

// Entries are numbered in the order they are added: 0 wishes for gift 5, 1 for gift 22, and 2
// keeps the default fields. Each ped refers to its entry by that index.
TEST_F(PedCountersTest, GiftWishesFollowTheEntryAndMissions) {
  GiftRequirement plain;
  plain.giftType = 5;
  GiftRequirement late;
  late.giftType = 22;
  GiftRequirement open;
  ASSERT_TRUE(CGiftRequirementTable::Add(plain));
  ASSERT_TRUE(CGiftRequirementTable::Add(late));
  ASSERT_TRUE(CGiftRequirementTable::Add(open));
  CPed* p = Make();
  EXPECT_FALSE(p->CanReceiveGift());  // no entry
  p->SetGiftRequirement(0);
  EXPECT_TRUE(p->CanReceiveGift());
  EXPECT_EQ(p->GetDesiredGift(), 5);
  p->socialGroup = -1;
  p->SetGiftRequirement(1);
  EXPECT_TRUE(p->CanReceiveGift());  // no mission runs here
  EXPECT_EQ(p->GetDesiredGift(), 22);
  p->SetGiftReceived();
  EXPECT_FALSE(p->CanReceiveGift());

  CPed* q = Make();
  q->SetGiftRequirement(2);
  EXPECT_EQ(CGiftRequirementTable::UseCount(2), 1);
  EXPECT_TRUE(q->IsGiftRequirementOpen());
  // The use count stays at 1 because it counts peds holding an entry, not calls.
  q->SetGiftRequirement(2);  // already has an entry: counted once
  EXPECT_EQ(CGiftRequirementTable::UseCount(2), 1);
  // A gift set on the ped itself takes the place of the one in its entry.
  q->SetRequiredGift(9);
  EXPECT_EQ(q->GetDesiredGift(), 9);
  EXPECT_TRUE(q->CanReceiveGift());
  q->createdBy = kPedCreatedMission;
  EXPECT_FALSE(q->IsGiftRequirementOpen());
}

// The cap limits what is added but never lowers health: 120 stays 120 under a cap of 100. A dead
// ped gains nothing, even with health left.
TEST_F(PedCountersTest, AddHealthStopsAtTheMaximum) {
  CPed* p = Make();
  p->healthRegenCap = 100.0f;
  p->facts.CurrentHealth = 90.0f;
  p->AddHealth(30.0f);
  EXPECT_FLOAT_EQ(p->GetHealth(), 100.0f);
  p->facts.CurrentHealth = 120.0f;
  p->AddHealth(5.0f);
  EXPECT_FLOAT_EQ(p->GetHealth(), 120.0f);
  p->facts.CurrentHealth = 10.0f;
  p->isDead = 1;
  p->AddHealth(5.0f);
  EXPECT_FLOAT_EQ(p->GetHealth(), 10.0f);
}

}  // namespace
