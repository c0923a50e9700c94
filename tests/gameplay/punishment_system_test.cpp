/*
 * Checks the punishment system's lookup tables, thresholds, switches and point arithmetic by
 * calling them directly, with no fake services installed. The system is used through static calls
 * and its settings outlast a call, so the fixture resets all game state before and after each
 * test, and a test may leave thresholds or area factions changed. Several tests write through
 * CPunishmentSystem and read through GameplayProvider, or the other way round, which shows that
 * both work on the same state. LimitToCap and ResponseForPoints run over small case tables whose
 * failure text carries the input.
 */
#include "gameplay/punishment_system.h"

#include <gtest/gtest.h>

#include "app/game_state.h"
#include "gameplay/gameplay_provider.h"

namespace {

class PunishmentSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAllGameState(); }
  void TearDown() override { ResetAllGameState(); }
};

TEST_F(PunishmentSystemTest, TheCrimeTableMatchesItsKeysExactly) {
  EXPECT_STREQ(CPunishmentSystem::CrimeTypeKey(0), "CRIME_PEDATTACKSTUDENT");
  EXPECT_STREQ(CPunishmentSystem::CrimeTypeKey(19), "CRIME_SKIPPINGCLASS");
  EXPECT_STREQ(CPunishmentSystem::CrimeTypeKey(37), "CRIME_TRESPASSING");
  EXPECT_STREQ(CPunishmentSystem::CrimeTypeKey(45), "CRIME_WEAPONVIOLENCE");
  EXPECT_EQ(CPunishmentSystem::CrimeTypeKey(46), nullptr);
  EXPECT_EQ(CPunishmentSystem::CrimeTypeKey(-1), nullptr);
  // A round trip over the whole table: each key has to lead back to its own index. A key entered
  // twice would fail here, because the lookup can return just one of the two indices.
  for (int32_t i = 0; i < kCrimeTypeCount; ++i)
    EXPECT_EQ(CPunishmentSystem::FindCrimeType(CPunishmentSystem::CrimeTypeKey(i)), i);
  // The lookup is case-sensitive. The upper-case spelling of this key is a real entry, type 20 in
  // the next test.
  EXPECT_EQ(CPunishmentSystem::FindCrimeType("crime_curfew"), -1);
  EXPECT_EQ(CPunishmentSystem::FindCrimeType(nullptr), -1);
}

TEST_F(PunishmentSystemTest, AShownOffenceBecomesTheLastTypeAndUnknownKeysChangeNothing) {
  GameplayProvider provider;
  int32_t type = -1;
  ASSERT_TRUE(provider.CurrentPunishmentType(&type));
  EXPECT_EQ(type, kNoPunishmentType);
  provider.NoteOffenceShown("CRIME_CURFEW");
  provider.CurrentPunishmentType(&type);
  EXPECT_EQ(type, 20);
  provider.NoteOffenceShown("CRIME_UNHEARD_OF");
  // -1 is what a failed FindCrimeType returns, so writing it must leave the last type alone. Type
  // 20 has to survive both this and the unknown key above.
  CPunishmentSystem::SetLastPunishmentType(-1);
  provider.CurrentPunishmentType(&type);
  EXPECT_EQ(type, 20);
}

TEST_F(PunishmentSystemTest, ScriptsMoveOnlyTheUpperAlertLevels) {
  GameplayProvider provider;
  // The first argument has no effect: 50 is passed for level 1, which still reads 100 below, while
  // levels 2 and 3 take 150 and 250.
  CPunishmentSystem::SetAlertLevels(50, 150, 250);
  EXPECT_EQ(CPunishmentSystem::AlertLevel(1), 100);
  EXPECT_EQ(provider.TroubleHighThreshold(), 150);
  EXPECT_EQ(provider.TroubleMaximum(), 250);
  CPunishmentSystem::ResetAlertLevels();
  EXPECT_EQ(provider.TroubleLowThreshold(), 100);
  EXPECT_EQ(provider.TroubleHighThreshold(), 200);
  EXPECT_EQ(provider.TroubleMaximum(), 300);
  EXPECT_EQ(CPunishmentSystem::AlertLevel(4), 0);
}

TEST_F(PunishmentSystemTest, EachAreaHasItsDefaultPunishers) {
  EXPECT_EQ(CPunishmentSystem::AreaPedType(0), 7);
  EXPECT_EQ(CPunishmentSystem::AreaPedType(1), kNoPunishmentFaction);
  EXPECT_EQ(CPunishmentSystem::AreaPedType(2), 0);
  EXPECT_EQ(CPunishmentSystem::AreaPedType(19), 0);
  EXPECT_EQ(CPunishmentSystem::AreaPedType(20), kNoPunishmentFaction);
  EXPECT_EQ(CPunishmentSystem::AreaPedType(35), 8);
  EXPECT_EQ(CPunishmentSystem::AreaPedType(63), kNoPunishmentFaction);
  EXPECT_EQ(CPunishmentSystem::AreaPedType(64), kNoPunishmentFaction);
  CPunishmentSystem::SetAreaPedType(20, 8);
  CPunishmentSystem::SetAreaPedType(64, 8);
  // 15 is refused as a faction, so area 3 keeps its default 0, while area 20 did take its 8.
  CPunishmentSystem::SetAreaPedType(3, 15);
  EXPECT_EQ(CPunishmentSystem::AreaPedType(20), 8);
  EXPECT_EQ(CPunishmentSystem::AreaPedType(3), 0);
  CPunishmentSystem::ResetAreaPedTypes();
  EXPECT_EQ(CPunishmentSystem::AreaPedType(20), kNoPunishmentFaction);
}

TEST_F(PunishmentSystemTest, AResetPutsEverySwitchBack) {
  CPunishmentSystem::SetDisabled(true);
  CPunishmentSystem::SetRespondToPlayerOnly(true);
  CPunishmentSystem::SetHighRisk(true);
  CPunishmentSystem::SetClassSkipCount(4);
  CPunishmentSystem::SetLastPunishmentType(3);
  CPunishmentSystem::SetAlertLevels(0, 1, 2);
  // The setters above first moved these values off their defaults, so one that Reset missed would
  // show below. Level 2, for example, has to go from 1 back to 200.
  CPunishmentSystem::Reset();
  EXPECT_FALSE(CPunishmentSystem::IsDisabled());
  EXPECT_FALSE(CPunishmentSystem::RespondsToPlayerOnly());
  EXPECT_FALSE(CPunishmentSystem::IsHighRisk());
  EXPECT_EQ(CPunishmentSystem::ClassSkipCount(), 0);
  EXPECT_EQ(CPunishmentSystem::LastPunishmentType(), kNoPunishmentType);
  EXPECT_EQ(CPunishmentSystem::AlertLevel(2), 200);
  EXPECT_EQ(CPunishmentSystem::UpdateCursor(), 0);
}

TEST_F(PunishmentSystemTest, AChargeNeverLiftsPointsAboveTheCap) {
  struct Case {
    int32_t points, amount, cap, want;
  };
  // The result is the part of the amount that may still be added, not the new total: 95 with a cap
  // of 100 leaves 5. Points already past the cap give 0, not a negative charge, so 120 is not
  // pulled back to 100.
  const Case cases[] = {{0, 10, 100, 10},  {95, 10, 100, 5}, {100, 10, 100, 0},
                        {120, 10, 100, 0}, {0, 0, 100, 0},   {50, 50, 100, 50}};
  for (const Case& c : cases)
    EXPECT_EQ(CPunishmentSystem::LimitToCap(c.points, c.amount, c.cap), c.want)
        << c.points << "+" << c.amount << " cap " << c.cap;
}

TEST_F(PunishmentSystemTest, ThePursuitGrowsWithTheAlertLevels) {
  struct Case {
    int32_t points;
    bool pursue, mostWanted;
    int32_t responders, vehicles;
  };
  // The rows sit on the edges of the default levels 100, 200 and 300. Pursuit and most wanted need
  // points above their level, so 100 and 200 do not start them, whereas exactly 300 already brings
  // the second responder and the vehicle.
  const Case cases[] = {{100, false, false, 0, 0}, {101, true, false, 0, 0},
                        {200, true, false, 0, 0},  {201, true, true, 1, 0},
                        {300, true, true, 2, 1},   {999, true, true, 2, 1}};
  for (const Case& c : cases) {
    const PunishmentResponse r = CPunishmentSystem::ResponseForPoints(c.points);
    EXPECT_EQ(r.pursue, c.pursue) << c.points;
    EXPECT_EQ(r.mostWanted, c.mostWanted) << c.points;
    EXPECT_EQ(r.responders, c.responders) << c.points;
    EXPECT_EQ(r.vehicles, c.vehicles) << c.points;
  }
}

}  // namespace
