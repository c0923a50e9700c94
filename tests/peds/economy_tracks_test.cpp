/*
 * Runs tracks that change a ped's money, special meter, sprint energy, combo counter, punishment
 * points and the game's statistics, and reads the outcome back. The record tests check each
 * track's byte image and defaults. The fixture tests write settings into that image at the offsets
 * of its struct, start the track on the ped's first action context and, where it runs on, call
 * Update and End. Fake services answer who the player is and log prompts and statistic calls into
 * the file's globals, which SetUp empties before each test.
 */
#include "acttree/controller/economy_tracks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "tests/acttree/track_kind_support.h"
#include "tests/support/scoped_service.h"

namespace {
CEntity* g_player = nullptr;
std::vector<std::string> g_prompts;
std::vector<std::string> g_statCalls;

struct PlayerPeds : PedProvider {
  CEntity* PlayerPedEntity() override { return g_player; }
};
struct PromptHud : HudService {
  void ShowPromptText(const char* key) override { g_prompts.emplace_back(key); }
};
// Writes each call as operation, index and value, so one comparison of the list checks the values,
// their order and that no further call was made. std::to_string prints floats with six decimals,
// so 2.5 at index 12 is logged as "SetFloat 12 2.500000".
struct StatLog : GameplayService {
  void SetStatInt(int32_t i, int32_t v) override { Log("SetInt", i, std::to_string(v)); }
  void SetStatFloat(int32_t i, float v) override { Log("SetFloat", i, std::to_string(v)); }
  void AddStatInt(int32_t i, int32_t v) override { Log("AddInt", i, std::to_string(v)); }
  void AddStatFloat(int32_t i, float v) override { Log("AddFloat", i, std::to_string(v)); }
  static void Log(const char* op, int32_t i, const std::string& v) {
    g_statCalls.push_back(std::string(op) + " " + std::to_string(i) + " " + v);
  }
};

class EconomyTracksTest : public ::testing::Test {
 protected:
  PlayerPeds pedProvider_;
  PromptHud hud_;
  StatLog stats_;
  ScopedService<PedService> peds_{&pedProvider_};
  ScopedService<HudService> huds_{&hud_};
  ScopedService<GameplayService> gameplay_{&stats_};
  CPed ped;
  CPed other;
  // The frame clock is static and outlives the fixture. It is saved here, before SetUp moves it,
  // and put back in TearDown.
  uint32_t savedTime_ = CFrameTimer::m_gameTimeMs;
  float savedStep_ = CFrameTimer::m_timeStep;
  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
  void SetUp() override {
    g_player = nullptr;
    g_prompts.clear();
    g_statCalls.clear();
    CFrameTimer::m_gameTimeMs = 10000;
  }
  void TearDown() override {
    g_player = nullptr;
    CFrameTimer::m_gameTimeMs = savedTime_;
    CFrameTimer::m_timeStep = savedStep_;
  }
};

TEST(EconomyTrackRecords, MadeByNameAtTheirSizesWithTheirDefaults) {
  // A row gives the name, the record's size in bytes, then offset and default for its floats and
  // for its integers. AttributesForCash, for one, is 48 bytes with a price of 1.5 at 24, an amount
  // of 100 at 28 and a choice of 0 at 32.
  const TrackRecordCase cases[] = {
      {"AddMoney", 32, {{24, 1.0f}}, {}},
      {"SetPunishmentPoints", 32, {}, {{24, 0}}},
      {"SpecialIncreaseTrack", 32, {}, {{24, 0}}},
      {"SpecialPointsAddTrack", 32, {}, {{24, 0}}},
      {"ComboCounterAddTrack", 32, {{24, 0.0f}}, {}},
      {"ComboCounterSetTrack", 32, {{24, 0.0f}}, {}},
      {"TransferComboToSpecialTrack", 28, {}, {}},
      {"SpecialIncrementCharge", 36, {{24, 0.0f}}, {}},
      {"SprintIncrementCharge", 36, {{24, 0.0f}}, {}},
      {"SprintIncreaseTrack", 36, {}, {{24, 0}, {28, 0}}},
      {"AttributesForCash", 48, {{24, 1.5f}}, {{28, 100}, {32, 0}}},
  };
  for (const TrackRecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectTrackRecord(c);
  }
}

TEST(EconomyTrackRecords, StatisticsTracksKeepTheirNodeAliveAndStartAtTheirOwnValue) {
  struct Case {
    const char* name;
    bool isFloat;
    float value;
  };
  for (const Case& c : {Case{"StatSetAsInt", false, 0}, Case{"StatSetAsFloat", true, 0},
                        Case{"StatAddToInt", false, 1}, Case{"StatAddToFloat", true, 1}}) {
    SCOPED_TRACE(c.name);
    auto t = MadeTrack<StatSetTrack>(c.name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Image().Size(), 40u);
    EXPECT_EQ(t->Image().Get<uint8_t>(kTrackKeepAliveOffset), 1);
    // The value sits at byte 36 in either type, so it has to be read as the type the track uses:
    // the bits of 1.0f read as an integer give 1065353216. Setting tracks start from 0 and adding
    // tracks from 1.
    if (c.isFloat)
      EXPECT_FLOAT_EQ(t->Image().Get<float>(36), c.value);
    else
      EXPECT_EQ(t->Image().Get<int32_t>(36), static_cast<int32_t>(c.value));
  }
}

TEST_F(EconomyTracksTest, AddMoneyTruncatesToHundredthsBeforeAskingAndChargesANegativeAmount) {
  struct Case {
    float amount;
    uint32_t before, after;
  };
  const Case cases[] = {
      {-2.5f, 1000, 750}, {0.004f, 1000, 1000}, {1.0f, 1000, 1100}, {-50.0f, 1000, 0}};
  // The ped holds money in hundredths, so -2.5 takes 250 from 1000 and leaves 750, while 0.004 is
  // 0.4 of a hundredth and truncates to nothing. A charge of 50.00 against 10.00 stops at 0 rather
  // than wrapping the unsigned balance.
  for (const Case& c : cases) {
    ped.money = c.before;
    AddMoneyTrack t;
    t.Image().Set<float>(offsetof(FloatAmountTrackImage, amount), c.amount);
    t.Start(Context());
    EXPECT_EQ(ped.money, c.after) << c.amount;
  }
  AddMoneyTrack t;
  EXPECT_FALSE(t.Start(nullptr));  // no ped: nothing
}

TEST_F(EconomyTracksTest, PointsLevelsAndPunishmentGoToThePed) {
  SpecialIncreaseTrack points;
  points.Image().Set<int32_t>(offsetof(IntAmountTrackImage, amount), 50);
  points.Start(Context());
  EXPECT_FLOAT_EQ(ped.facts.SpecialMeter, 50.0f);

  SpecialPointsAddTrack levels;
  levels.Image().Set<int32_t>(offsetof(IntAmountTrackImage, amount), 9);
  levels.Start(Context());
  EXPECT_EQ(ped.facts.SpecialLevel, 5);  // held at the top level
  // Counted from the held 5, not from the 9 asked for: 5 - 2 = 3.
  levels.Image().Set<int32_t>(offsetof(IntAmountTrackImage, amount), -2);
  levels.Start(Context());
  EXPECT_EQ(ped.facts.SpecialLevel, 3);

  SetPunishmentPointsTrack punish;
  punish.Image().Set<int32_t>(offsetof(IntAmountTrackImage, amount), 40);
  punish.Start(Context());
  EXPECT_EQ(ped.punishmentPoints, 40);
  EXPECT_TRUE(punish.End());
}

TEST_F(EconomyTracksTest, ComboCounterAddsSetsAndCashesInAsSpecialPoints) {
  ComboCounterSetTrack set;
  set.Image().Set<float>(offsetof(FloatAmountTrackImage, amount), 30.0f);
  set.Start(Context());
  ComboCounterAddTrack add;
  add.Image().Set<float>(offsetof(FloatAmountTrackImage, amount), 12.5f);
  add.Start(Context());
  EXPECT_FLOAT_EQ(ped.comboCounter, 42.5f);
  // Moves the whole counter, 30 + 12.5 = 42.5, to the special meter and zeroes it, so a second
  // start cannot pay the same combo twice.
  TransferComboToSpecialTrack cash;
  cash.Start(Context());
  EXPECT_FLOAT_EQ(ped.facts.SpecialMeter, 42.5f);
  EXPECT_FLOAT_EQ(ped.comboCounter, 0.0f);
  cash.Start(Context());  // an empty counter adds nothing and stays empty
  EXPECT_FLOAT_EQ(ped.facts.SpecialMeter, 42.5f);
  EXPECT_FLOAT_EQ(ped.comboCounter, 0.0f);
}

TEST_F(EconomyTracksTest, ChargeRatesHoldWhileTheTrackRunsAndComeBackAtItsEnd) {
  // The two rates start out different, and both are read after a start, so a track that wrote the
  // wrong one would show.
  ped.specialRate = 0.25f;
  ped.sprintChargeRate = 1.0f;
  SpecialIncrementChargeTrack special;
  special.Image().Set<float>(offsetof(ChargeRateTrackImage, rate), 3.0f);
  special.Start(Context());
  EXPECT_FLOAT_EQ(ped.specialRate, 3.0f);
  EXPECT_FLOAT_EQ(ped.sprintChargeRate, 1.0f);
  EXPECT_TRUE(special.Update(1.0f));
  special.End();  // cut off early: the ped's rate still comes back
  EXPECT_FLOAT_EQ(ped.specialRate, 0.25f);

  SprintIncrementChargeTrack sprint;
  sprint.Image().Set<float>(offsetof(ChargeRateTrackImage, rate), 4.0f);
  sprint.Start(Context());
  EXPECT_FLOAT_EQ(ped.sprintChargeRate, 4.0f);
  EXPECT_FLOAT_EQ(ped.specialRate, 0.25f);
  sprint.End();
  EXPECT_FLOAT_EQ(ped.sprintChargeRate, 1.0f);
}

TEST_F(EconomyTracksTest, SprintIncreaseAddsOnceOrPerSecondWhileContinuous) {
  ped.energyCap = 1000;
  ped.facts.SprintEnergy = 100.0f;
  SprintIncreaseTrack once;
  once.Image().Set<int32_t>(offsetof(SprintIncreaseTrackImage, amount), 20);
  once.Start(Context());
  EXPECT_FLOAT_EQ(ped.facts.SprintEnergy, 120.0f);
  EXPECT_FALSE(once.Update(1.0f));  // not continuous: ends at its first update
  EXPECT_FLOAT_EQ(ped.facts.SprintEnergy, 120.0f);

  SprintIncreaseTrack steady;
  steady.Image().Set<int32_t>(offsetof(SprintIncreaseTrackImage, amount), 50);
  steady.Image().Set<uint8_t>(offsetof(SprintIncreaseTrackImage, continuous), 1);
  steady.Start(Context());
  EXPECT_FLOAT_EQ(ped.facts.SprintEnergy, 120.0f);
  CFrameTimer::m_timeStep = 2.0f;  // 40 ms
  // The amount is a rate per second here: 50 x 0.04 s = 2, on top of 120.
  EXPECT_TRUE(steady.Update(2.0f));
  EXPECT_NEAR(ped.facts.SprintEnergy, 122.0f, 1e-4f);
}

TEST_F(EconomyTracksTest, AttributesForCashBuysHealthOrPointsAndPromptsAShortPlayer) {
  ped.healthRegenCap = 500.0f;
  ped.facts.CurrentHealth = 50.0f;
  ped.money = 200;
  AttributesForCashTrack health;  // 1.50 for 100 health
  // The price is 150 hundredths, so 200 falls to 50 and health rises from 50 to 150. The 50 left
  // cannot pay for the later starts of this track.
  health.Start(Context());
  EXPECT_EQ(ped.money, 50u);
  EXPECT_FLOAT_EQ(ped.facts.CurrentHealth, 150.0f);
  EXPECT_FALSE(health.Update(1.0f));

  // Short of money, not the player: nothing at all.
  health.Start(Context());
  EXPECT_EQ(ped.money, 50u);
  EXPECT_FLOAT_EQ(ped.facts.CurrentHealth, 150.0f);
  EXPECT_FALSE(health.Update(1.0f));
  EXPECT_TRUE(g_prompts.empty());

  // Short of money, the player: the prompt for two seconds, nothing else.
  g_player = &ped;
  health.Start(Context());
  EXPECT_EQ(ped.money, 50u);
  EXPECT_FLOAT_EQ(ped.facts.CurrentHealth, 150.0f);
  EXPECT_TRUE(health.Update(1.0f));
  // The updates come 0, 1999 and 2000 ms after Start, then once more at 2000. The track still runs
  // on reaching two seconds and ends on the update after that.
  CFrameTimer::m_gameTimeMs += 1999;
  EXPECT_TRUE(health.Update(1.0f));
  CFrameTimer::m_gameTimeMs += 1;
  EXPECT_TRUE(health.Update(1.0f));  // shown once more, then cleared
  EXPECT_FALSE(health.Update(1.0f));
  EXPECT_EQ(g_prompts, (std::vector<std::string>{"CMN_STR_06", "CMN_STR_06", "CMN_STR_06"}));

  ped.money = 1000;
  AttributesForCashTrack special;
  special.Image().Set<int32_t>(offsetof(AttributesForCashTrackImage, what), 1);
  special.Image().Set<int32_t>(offsetof(AttributesForCashTrackImage, amount), 30);
  // Choice 1 buys special points, 30 of them, at the default price: 1000 - 150 = 850.
  special.Start(Context());
  EXPECT_EQ(ped.money, 850u);
  EXPECT_FLOAT_EQ(ped.facts.SpecialMeter, 30.0f);
  AttributesForCashTrack nothing;  // an unknown choice still takes the money
  nothing.Image().Set<int32_t>(offsetof(AttributesForCashTrackImage, what), 7);
  nothing.Start(Context());
  EXPECT_EQ(ped.money, 700u);
  EXPECT_FLOAT_EQ(ped.facts.CurrentHealth, 150.0f);
}

TEST_F(EconomyTracksTest, StatisticsTracksActOnlyWhenTheirConditionsHold) {
  // Start returns false whether or not the track acted, so the log is the one sign of which runs
  // did.
  auto run = [&](StatSetTrack& t, ActionContext* context) {
    t.Image().Set<int32_t>(offsetof(StatSetTrackImage, index), 12);
    EXPECT_FALSE(t.Start(context));
  };
  StatSetAsIntTrack setInt;
  setInt.Image().Set<int32_t>(offsetof(StatSetTrackImage, value), 7);
  run(setInt, Context());
  StatAddToFloatTrack addFloat;
  // No value is set, so the default of 1 is what gets added.
  run(addFloat, Context());
  StatAddToIntTrack onlyPlayer;
  onlyPlayer.Image().Set<uint8_t>(offsetof(StatSetTrackImage, onlyPlayer), 1);
  run(onlyPlayer, Context());  // not the player: nothing
  run(onlyPlayer, nullptr);    // no ped: nothing
  StatSetAsFloatTrack onlyTarget;
  onlyTarget.Image().Set<float>(offsetof(StatSetTrackImage, value), 2.5f);
  onlyTarget.Image().Set<uint8_t>(offsetof(StatSetTrackImage, onlyTargetIsPlayer), 1);
  run(onlyTarget, Context());  // no target: not the player
  run(onlyTarget, nullptr);    // no ped passes the target test
  g_player = &ped;
  run(onlyPlayer, Context());
  // Seven runs leave four entries; the three that failed their condition log nothing.
  EXPECT_EQ(g_statCalls, (std::vector<std::string>{"SetInt 12 7", "AddFloat 12 1.000000",
                                                   "SetFloat 12 2.500000", "AddInt 12 1"}));
}
}  // namespace
