/*
 * Exercises the player slot, a single process-wide record of money, curfew state, unlocks, grades
 * and vehicle stunts. Fake services supply the clock and the vehicle; a test sets them, advances
 * the slot by a number of milliseconds and reads the record back. Some tests go through the whole
 * frame update, others call one step of it directly to keep the remaining steps out. Because the
 * record outlives each test, the fixture empties it before and after. Stunts and overturned cars
 * are run from tables of named cases.
 */
#include "peds/player_slot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/gameplay_provider.h"
#include "peds/ped_provider.h"
#include "peds/player_ped.h"
#include "services/action_tree_service.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "services/vehicle_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"

namespace {

// The time of day the slot sees. Tests turn it by hand, and it does not advance with the
// milliseconds given to an update.
int32_t g_hours = 12;
int32_t g_minutes = 0;
int32_t g_clockMoves = 0;
int32_t g_lastStat = -1;
int32_t g_travelSteps = 0;

// The clock and the statistics the slot and the player ped read.
struct FakeClock : GameplayService {
  int32_t ClockHour() override { return g_hours; }
  int32_t ClockMinute() override { return g_minutes; }
  // Only counts the request; the fake clock stays where the test put it.
  void AdvanceClockTo2am() override { ++g_clockMoves; }
  void IncrementStat(int32_t stat, float) override { g_lastStat = stat; }
  void StepTravelStats() override { ++g_travelSteps; }
};

class PlayerSlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    g_hours = 12;
    g_minutes = 0;
    g_clockMoves = 0;
    g_lastStat = -1;
    g_travelSteps = 0;
    CPlayerSlot::Get() = CPlayerSlot::Record{};
  }
  // Tests that make no player leave the pointer null, which delete accepts. The delete has to come
  // before the pools are shut down.
  void TearDown() override {
    delete player;
    CPlayerSlot::Get() = CPlayerSlot::Record{};
    CPools::ShutDown();
  }
  FakeClock clock_;
  ScopedService<GameplayService> clockGuard_{&clock_};
  // No vehicle service is present by default, so a frame update has no vehicle to read unless a
  // test registers one.
  ScopedService<VehicleService> noVehicles_;
  CPlayerPed* player = nullptr;
};

TEST_F(PlayerSlotTest, RestartEmptiesTheSlotAndANewPlayerTakesIt) {
  player = CPlayerPed::Create();
  ASSERT_NE(player, nullptr);
  // The clear resets the record in place, so this reference stays valid across it and across the
  // change of player.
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

  // The clear restores starting values, which are not all zero: the factor returns to 1, cleared3
  // to 3 and the wake time to -1. The pending reward is left alone.
  CPlayerSlot::Clear();
  EXPECT_EQ(s.ped, nullptr);
  EXPECT_EQ(s.money, 0);
  EXPECT_FLOAT_EQ(s.zoneFactor, 1.0f);
  EXPECT_EQ(s.cleared3, 3);
  EXPECT_EQ(s.wakeTime, -1);
  // Of the three bits set in 0x07 only 0x04 is kept.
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
  // Deleting the player that holds the slot must empty it, or the record would point at a freed
  // ped. The fixture's pointer is cleared too, so that TearDown does not delete the ped again.
  CPlayerPed* gone = player;
  delete gone;
  player = nullptr;
  EXPECT_EQ(s.ped, nullptr);
}

// Unlock sets run from 0 to 28. A read outside gives -1, which differs from the 0 of an empty set,
// and a write outside is dropped.
TEST_F(PlayerSlotTest, RangesRefuseOutsideIndices) {
  EXPECT_EQ(CPlayerSlot::GetUnlockSet(29), -1);
  EXPECT_EQ(CPlayerSlot::GetUnlockSet(-1), -1);
  CPlayerSlot::SetUnlockSet(29, 5);
  CPlayerSlot::SetUnlockSet(28, 5);
  EXPECT_EQ(CPlayerSlot::GetUnlockSet(28), 5);
  // The stored counter and the unlock set of the same index read the same value.
  EXPECT_EQ(CPlayerSlot::GetStoredCounter(28), 5);
  CPlayerSlot::SetMiniObjectiveComplete(24, true);
  EXPECT_FALSE(CPlayerSlot::IsMiniObjectiveComplete(24));
}

TEST_F(PlayerSlotTest, MoneyDisplayStepsByDifference) {
  // The step grows with the size of the difference and ignores its sign: up to 50 it is 1, above
  // 50 it is 42, above 1000 it is 123, above 10000 it is 1234 and above 100000 it is 12345.
  const int32_t cases[][2] = {{51, 42},   {50, 1},       {-51, 42},       {1001, 123},
                              {1000, 42}, {10001, 1234}, {100001, 12345}, {1, 1}};
  for (const auto& c : cases) EXPECT_EQ(CPlayerSlot::MoneyDisplayStep(c[0]), c[1]) << c[0];
  CPlayerSlot::Record& s = CPlayerSlot::Get();
  s.money = 51;
  CPlayerSlot::Update(33, 1.0f);
  // The display starts at 0 and is 51 behind, so one frame moves it by 42 and not all the way.
  EXPECT_EQ(s.displayedMoney, 42);
  s.money = 2000000000;
  CPlayerSlot::Update(33, 1.0f);
  // The update caps the real amount too, not just the displayed one.
  EXPECT_EQ(s.money, CPlayerSlot::kMoneyLimit);
}

TEST_F(PlayerSlotTest, RefreshLowersTheCurfewOncePerForcedPeriod) {
  CPlayerSlot::SetPhysicalState(2);
  // At 3 the refresh does nothing and leaves no mark, so a later call at 23 can still lower the
  // state.
  g_hours = 3;
  EXPECT_FALSE(CPlayerSlot::RefreshPhysicalState());
  EXPECT_EQ(CPlayerSlot::GetPhysicalState(), 2);
  EXPECT_EQ(CPlayerSlot::Get().refreshLevel, 0);
  g_hours = 23;
  EXPECT_TRUE(CPlayerSlot::RefreshPhysicalState());
  EXPECT_EQ(CPlayerSlot::GetPhysicalState(), 1);
  // The mark left by the first call blocks this one; without it the state would drop a level on
  // every call.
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
  // Tiredness starts at 1:00 and exhaustion at 1:31, with 1:30 still tired. The state is set to 0
  // before each case, so the last one shows that 3:01 does not raise it.
  const Case cases[] = {{0, 59, 0}, {1, 0, 1}, {1, 30, 1}, {1, 31, 2}, {3, 1, 0}};
  for (const Case& c : cases) {
    CPlayerSlot::SetPhysicalState(0);
    g_hours = c.h;
    g_minutes = c.m;
    CPlayerSlot::UpdatePhysicalState(33);
    EXPECT_EQ(CPlayerSlot::GetPhysicalState(), c.state) << c.h << ":" << c.m;
  }
}

// Each frame the slot tells the screen whether the worn-out player blurs:
// exhausted after half past one, not at noon.
TEST_F(PlayerSlotTest, EachFrameTheScreenHearsTheCurfewBlur) {
  struct BlurRecorder : EffectService {
    int32_t calls = 0;
    // The call count is checked next to these values, since the starting value of true would by
    // itself satisfy the first check.
    bool on = true;
    float factor = -1.0f;
    void SetPlayerBlur(bool o, float f) override {
      ++calls;
      on = o;
      factor = f;
    }
  } effects;
  ScopedService<EffectService> guard{&effects};
  player = CPlayerPed::Create();
  g_hours = 1;
  g_minutes = 40;
  CPlayerSlot::Update(33, 1.0f);
  EXPECT_EQ(CPlayerSlot::GetPhysicalState(), 2);
  EXPECT_EQ(effects.calls, 1);
  EXPECT_TRUE(effects.on);
  EXPECT_FLOAT_EQ(effects.factor, 0.5f);
  CPlayerSlot::SetPhysicalState(0);
  g_hours = 12;
  g_minutes = 0;
  CPlayerSlot::Update(33, 1.0f);
  // The effect is told on the quiet frame as well; without that call an earlier blur would stay
  // on.
  EXPECT_EQ(effects.calls, 2);
  EXPECT_FALSE(effects.on);
}

// The collapse's fall plays for the time its node asks before the pass-out comes.
TEST_F(PlayerSlotTest, TheCollapseWaitsForItsFallBeforeThePassOut) {
  struct Falls : ActionTreeService {
    int32_t collapses = 0, passOuts = 0;
    // The returned 1400 ms is taken off the running timer to make room for the fall. After 2100 ms
    // the timer goes back to about 700; 600 more gives 1300, still under 2000, and another 800
    // gives 2100, which brings the pass-out.
    int32_t CurfewCollapse(CPlayerPed*) override { return ++collapses, 1400; }
    void CurfewPassOut(CPlayerPed*) override { ++passOuts; }
  } trees;
  ScopedService<ActionTreeService> guard{&trees};
  player = CPlayerPed::Create();
  ASSERT_NE(player, nullptr);
  g_hours = 1;
  g_minutes = 40;
  CPlayerSlot::Update(33, 1.0f);  // exhausted: its timer starts
  ASSERT_EQ(CPlayerSlot::GetPhysicalState(), 2);
  CPlayerSlot::Update(2100, 1.0f);  // past the 2 s period: the collapse, 1.4 s back
  EXPECT_EQ(trees.collapses, 1);
  CPlayerSlot::Update(600, 1.0f);  // 1.3 s of 2: still falling
  EXPECT_EQ(trees.passOuts, 0);
  EXPECT_EQ(g_clockMoves, 0);
  CPlayerSlot::Update(800, 1.0f);  // 2.1 s: passed out, the clock at 02:00
  // The timer passed its period a second time, yet the collapse is not started again.
  EXPECT_EQ(trees.collapses, 1);
  EXPECT_EQ(trees.passOuts, 1);
  EXPECT_EQ(g_clockMoves, 1);
}

TEST_F(PlayerSlotTest, KnockOutMovesTheClockOnlyLateAtNight) {
  struct Case {
    int32_t h, m, moves;
  };
  // The clock moves from 1:25 on and still at 3:00, but not at 1:24, in the morning or before
  // midnight.
  const Case cases[] = {{3, 0, 1}, {1, 30, 1}, {1, 25, 1}, {1, 24, 0}, {8, 0, 0}, {23, 0, 0}};
  for (const Case& c : cases) {
    // A new ped for each case keeps the count at 1. The knock-out itself is recorded whether or
    // not the clock moves.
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
  // Points below the minimum are raised to it: 10 becomes 40.
  p.UpdatePunishment();
  EXPECT_EQ(p.punishmentPoints, 40);
  // The minimum is cleared with the points, otherwise the next update would raise them again.
  p.ClearPunishment();
  EXPECT_EQ(p.punishmentPoints, 0);
  EXPECT_EQ(p.minPunishmentPoints, 0);
  for (int32_t i = 0; i < CPlayerPed::kRomanceCandidates; ++i) EXPECT_EQ(p.romanceMasks[i], 1 << i);
}

struct StuntPhase {
  int frames;
  // A bike uses the first two entries: the first in the air is a wheelie, the second a stoppie. A
  // car uses all four, as the pairs 0-1 and 2-3.
  float contact[4];  // 1.0 in the air
  float block;
};

struct StuntCase {
  const char* name;
  int32_t vehicleClass;
  std::vector<StuntPhase> phases;
  // This is 0 once the stunt has ended, whether or not it was long enough to be kept.
  uint32_t time;      // the running stunt afterwards
  uint32_t bestTime;  // the stunt kept as the best
  float bestDistance;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const StuntCase& c, std::ostream* os) { *os << c.name; }

class PlayerSlotStuntTest : public PlayerSlotTest,
                            public ::testing::WithParamInterface<StuntCase> {};

// Frames of 100 ms covering 1 unit each.
TEST_P(PlayerSlotStuntTest, RunsBridgesAndRecords) {
  const StuntCase& c = GetParam();
  PlayerVehicleState v;
  v.vehicleClass = c.vehicleClass;
  v.frameDistance = 1.0f;
  for (const StuntPhase& p : c.phases) {
    for (int i = 0; i < 4; ++i) v.wheelContact[i] = p.contact[i];
    v.stuntBlock = p.block;
    // The vehicle state is held for the whole phase, so 50 frames make 5000 ms and 50 units.
    for (int f = 0; f < p.frames; ++f) CPlayerSlot::UpdateStunts(100, &v);
  }
  const CPlayerSlot::Record& s = CPlayerSlot::Get();
  const bool bike = c.vehicleClass == 1;
  // The first phase decides which stunt's fields are read, so a case must open with its stunt.
  const bool stoppie = bike && c.phases[0].contact[1] == 1.0f;
  const uint32_t time = bike ? (stoppie ? s.stoppieTime : s.wheelieTime) : s.twoWheelTime;
  const uint32_t best =
      bike ? (stoppie ? s.bestStoppieTime : s.bestWheelieTime) : s.bestTwoWheelTime;
  const float bestDistance =
      bike ? (stoppie ? s.bestStoppieDistance : s.bestWheelieDistance) : s.bestTwoWheelDistance;
  EXPECT_EQ(time, c.time);
  EXPECT_EQ(best, c.bestTime);
  EXPECT_FLOAT_EQ(bestDistance, c.bestDistance);
}

constexpr float kUp = 1.0f;
// Any value below 1 counts as touching the ground.
constexpr float kDown = 0.5f;

// A wheelie is kept from 5000 ms, while a stoppie of 2000 ms is enough. A break shorter than the
// grace does not end the stunt and adds no time: 30 + 30 frames give 6000 with the 2 between them
// left out. A best is written only when the stunt ends, so cases that stop while it is running
// expect a best of 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerSlotStuntTest,
    ::testing::Values(
        // Six frames on both wheels: five fill the grace, the sixth ends it.
        StuntCase{"WheelieOf4900IsNotKept",
                  1,
                  {{49, {kUp, kDown, 0, 0}, 0.0f}, {6, {kDown, kDown, 0, 0}, 0.0f}},
                  0,
                  0,
                  0.0f},
        StuntCase{"WheelieOf5000IsKept",
                  1,
                  {{50, {kUp, kDown, 0, 0}, 0.0f}, {6, {kDown, kDown, 0, 0}, 0.0f}},
                  0,
                  5000,
                  50.0f},
        StuntCase{"AShortBreakKeepsTheWheelie",
                  1,
                  {{30, {kUp, kDown, 0, 0}, 0.0f},
                   {2, {kDown, kDown, 0, 0}, 0.0f},
                   {30, {kUp, kDown, 0, 0}, 0.0f}},
                  6000,
                  0,
                  0.0f},
        StuntCase{"StoppieOf2000IsKept",
                  1,
                  {{20, {kDown, kUp, 0, 0}, 0.0f}, {6, {kDown, kDown, 0, 0}, 0.0f}},
                  0,
                  2000,
                  20.0f},
        StuntCase{"BlockedWheelieNeverRuns", 1, {{60, {kUp, kDown, 0, 0}, 0.25f}}, 0, 0, 0.0f},
        StuntCase{"CarOnItsLeftWheels",
                  0,
                  {{25, {kDown, kDown, kUp, kUp}, 0.0f}, {6, {kDown, kDown, kDown, kDown}, 0.0f}},
                  0,
                  2500,
                  25.0f},
        StuntCase{"CarOnItsOtherPair", 0, {{12, {kUp, kUp, kDown, kDown}, 0.0f}}, 1200, 0, 0.0f},
        StuntCase{"CarAirborneIsNoStunt", 0, {{30, {kUp, kUp, kUp, kUp}, 0.0f}}, 0, 0, 0.0f},
        StuntCase{"CarTwoWheelsOf1900IsNotKept",
                  0,
                  {{19, {kDown, kDown, kUp, kUp}, 0.0f}, {6, {kDown, kDown, kDown, kDown}, 0.0f}},
                  0,
                  0,
                  0.0f}),
    [](const ::testing::TestParamInfo<StuntCase>& i) { return std::string(i.param.name); });

TEST_F(PlayerSlotTest, LowGearAndTheOtherKindsCountersFollowTheVehicle) {
  CPlayerSlot::Record& s = CPlayerSlot::Get();
  PlayerVehicleState car;
  car.vehicleClass = 0;
  // Gear 2 still counts as low and adds 40 ms a frame; gear 3 clears the total at once.
  car.gear = 2;
  CPlayerSlot::UpdateStunts(40, &car);
  CPlayerSlot::UpdateStunts(40, &car);
  EXPECT_EQ(s.lowGearTime, 80u);
  car.gear = 3;
  CPlayerSlot::UpdateStunts(40, &car);
  EXPECT_EQ(s.lowGearTime, 0u);
  // On a bike the car's counters go each frame; off any vehicle all go.
  s.lowGearTime = 300;
  s.twoWheelTime = 700;
  PlayerVehicleState bike;
  bike.vehicleClass = 1;
  bike.wheelContact[0] = 1.0f;
  CPlayerSlot::UpdateStunts(40, &bike);
  EXPECT_EQ(s.lowGearTime, 0u);
  EXPECT_EQ(s.twoWheelTime, 0u);
  EXPECT_EQ(s.wheelieTime, 40u);
  s.stuntGraceTime = 200;
  // With no vehicle the running stunt and its grace are both dropped, so neither carries over to
  // the next ride.
  CPlayerSlot::UpdateStunts(40, nullptr);
  EXPECT_EQ(s.wheelieTime, 0u);
  EXPECT_EQ(s.stuntGraceTime, 0u);
}

struct UpsideDownCase {
  const char* name;
  int32_t vehicleClass;  // -1: on foot
  bool flag10;
  float upZ, speed;
  // Starting from 3 separates adding from resetting: a car on its roof adds 2 and gives 5, one on
  // its side adds 1 and gives 4, and a reset gives 0.
  int32_t counter;  // from 3
};

void PrintTo(const UpsideDownCase& c, std::ostream* os) { *os << c.name; }

class PlayerSlotUpsideDownTest : public PlayerSlotTest,
                                 public ::testing::WithParamInterface<UpsideDownCase> {};

TEST_P(PlayerSlotUpsideDownTest, CountsOnlyAStillOverturnedCar) {
  const UpsideDownCase& c = GetParam();
  CPlayerSlot::Get().upsideDownCounter = 3;
  PlayerVehicleState v;
  v.vehicleClass = c.vehicleClass;
  v.flag10 = c.flag10;
  v.upZ = c.upZ;
  v.speed = c.speed;
  CPlayerSlot::UpdateUpsideDown(c.vehicleClass < 0 ? nullptr : &v);
  EXPECT_EQ(CPlayerSlot::Get().upsideDownCounter, c.counter);
}

// The speed limit lies between 0.04, which still counts as standing, and 0.05, which resets. The
// marked car, the bike and the player on foot reset the counter even with the roof down and no
// speed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerSlotUpsideDownTest,
    ::testing::Values(UpsideDownCase{"OnItsRoof", 0, false, -0.9f, 0.0f, 5},
                      UpsideDownCase{"OnItsSide", 0, false, -0.3f, 0.04f, 4},
                      UpsideDownCase{"StillRolling", 0, false, -0.9f, 0.05f, 0},
                      UpsideDownCase{"Upright", 0, false, 0.2f, 0.0f, 0},
                      UpsideDownCase{"MarkedCar", 0, true, -0.9f, 0.0f, 0},
                      UpsideDownCase{"Bike", 1, false, -0.9f, 0.0f, 0},
                      UpsideDownCase{"OnFoot", -1, false, -0.9f, 0.0f, 0}),
    [](const ::testing::TestParamInfo<UpsideDownCase>& i) { return std::string(i.param.name); });

// A car upside down in low gear.
struct FakeRide : VehicleService {
  // Returning true reports that there is a vehicle. Only three fields are written; the others keep
  // what the caller passed in.
  bool PlayerVehicle(PlayerVehicleState* v) override {
    v->vehicleClass = 0;
    v->gear = 1;
    v->upZ = -1.0f;
    return true;
  }
};

TEST_F(PlayerSlotTest, TheFrameReadsTheVehicleAndStepsTheTravelStatistics) {
  g_travelSteps = 0;
  FakeRide ride;
  ScopedService<VehicleService> rideGuard{&ride};
  // Low gear time grows every frame, 64 times 20 ms. The overturned check runs only on every 32nd
  // frame, so 64 frames hit it twice, and each hit adds 2.
  for (int i = 0; i < 64; ++i) CPlayerSlot::Update(20, 1.0f);
  EXPECT_EQ(g_travelSteps, 64);
  EXPECT_EQ(CPlayerSlot::Get().lowGearTime, 64u * 20u);
  EXPECT_EQ(CPlayerSlot::Get().upsideDownCounter, 4);  // twice, on the 32-frame marks
}

// The game-completion categories read the grades through the gameplay and ped services.
TEST_F(PlayerSlotTest, TheClassGradesReachTheGameplayServiceThroughThePeds) {
  // The grade travels from the slot through the ped service to the gameplay provider. That
  // provider is called directly because the fixture's fake clock holds the gameplay service.
  ScopedProvider<PedService, PedProvider> peds;
  GameplayProvider gameplay;
  CPlayerSlot::SetClassGrade(3, 4);
  CPlayerSlot::SetClassGrade(CPlayerSlot::kClassGrades - 1, 2);
  // The last valid class is one below the limit. The limit itself and -1 answer 0, the same as a
  // class with no grade.
  const std::pair<int32_t, int32_t> cases[] = {
      {3, 4}, {CPlayerSlot::kClassGrades - 1, 2}, {0, 0}, {-1, 0}, {CPlayerSlot::kClassGrades, 0}};
  for (const auto& [cls, grade] : cases) EXPECT_EQ(gameplay.ClassGrade(cls), grade) << cls;
}

}  // namespace
