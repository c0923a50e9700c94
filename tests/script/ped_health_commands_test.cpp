// The health, damage, special, money, flag and health-bar commands on real
// peds.
#include <cmath>
#include <limits>

#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_secondary_bar.h"
#include "script/script_command_handlers.h"
#include "tests/script/ped_command_support.h"
#include "weapons/targeting_system.h"

namespace {

// Drives the ped commands through a Lua state and checks both sides of them: the ped's own fields
// and the values left on the Lua stack. Each test starts from a newly made ped with 100 health,
// known to the scripts by its handle and to the test by its pointer. A handler returns its count
// of Lua results, which is how a test tells an answer of false from no answer at all. The last two
// tests also run a HUD manager, because the health-bar commands change its secondary bar.
class PedHealthTest : public PedCommandTest {
 protected:
  void SetUp() override {
    PedCommandTest::SetUp();
    ped_ = HandledPed({0, 0, 0});
    p_ = PedOf(ped_);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use p_
    // without checking it again.
    ASSERT_NE(p_, nullptr);
  }
  // Reads the top of the stack, so it has to follow a command that pushed a result; a value that
  // is no number reads as 0.
  float Number() const { return static_cast<float>(lua_tonumber(L, -1)); }
  int32_t ped_ = -1;
  CPed* p_ = nullptr;
};

TEST_F(PedHealthTest, SettingHealthAboveTheMaximumRaisesIt) {
  Call(ScriptCmd_PedSetHealth, {double(ped_), 150});
  EXPECT_FLOAT_EQ(p_->GetHealth(), 150.0f);
  EXPECT_FLOAT_EQ(p_->facts.MaxHealth, 150.0f);
  // Health of 100 lies above the coming maximum of 50, so a clamp to the new maximum would show up
  // as 50.
  Call(ScriptCmd_PedSetHealth, {double(ped_), 100});
  Call(ScriptCmd_PedSetMaxHealth, {double(ped_), 50});
  EXPECT_FLOAT_EQ(p_->GetHealth(), 100.0f);  // the maximum alone changes
  ASSERT_EQ(Call(ScriptCmd_PedGetMaxHealth, {double(ped_)}), 1);
  EXPECT_FLOAT_EQ(Number(), 50.0f);
  // The floor holds against a lower value.
  Call(ScriptCmd_PedSetMinHealth, {double(ped_), 20});
  Call(ScriptCmd_PedSetHealth, {double(ped_), 5});
  EXPECT_FLOAT_EQ(p_->GetHealth(), 20.0f);
}

TEST_F(PedHealthTest, PunishmentPointsAreSetAndNeverBelowZero) {
  Call(ScriptCmd_PedSetPunishmentPoints, {double(ped_), 40});
  EXPECT_EQ(p_->punishmentPoints, 40);
  Call(ScriptCmd_PedSetPunishmentPoints, {double(ped_), -5});
  EXPECT_EQ(p_->punishmentPoints, 0);
  // The 12 goes in first so that the 0 expected below cannot be left over from the negative call.
  Call(ScriptCmd_PedSetPunishmentPoints, {double(ped_), 12});
  Call(ScriptCmd_PedSetPunishmentPoints, {double(ped_)});
  EXPECT_EQ(p_->punishmentPoints, 0) << "the points default to 0";
}

TEST_F(PedHealthTest, NonFiniteValuesChangeNothing) {
  // 1e300 is finite as a double but far above the largest float, about 3.4e38, so a test for
  // finiteness made on the double alone would let it through.
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), 1e300};
  for (double v : bad) {
    Call(ScriptCmd_PedSetHealth, {double(ped_), v});
    Call(ScriptCmd_PedSetMaxHealth, {double(ped_), v});
    Call(ScriptCmd_PedApplyDamage, {double(ped_), v});
  }
  EXPECT_FLOAT_EQ(p_->GetHealth(), 100.0f);
  EXPECT_FLOAT_EQ(p_->facts.MaxHealth, 100.0f);
  // lua_tonumber turns a word such as this into 0, so health staying at 100 shows that the command
  // does not take the text for a zero.
  lua_settop(L, 0);
  lua_pushnumber(L, ped_);
  lua_pushstring(L, "lots");
  ScriptCmd_PedSetHealth(L);
  EXPECT_FLOAT_EQ(p_->GetHealth(), 100.0f);
}

TEST_F(PedHealthTest, UnresolvedPedsGetTheNeutralAnswers) {
  // The handle next to the real one, a negative one, and slot 23 with generation 0 (23 * 256):
  // none of them names a ped.
  for (double gone : {double(ped_ + 1), -1.0, 23.0 * 256.0}) {
    SCOPED_TRACE(gone);
    ASSERT_EQ(Call(ScriptCmd_PedGetHealth, {gone}), 1);
    EXPECT_FLOAT_EQ(Number(), -100.0f);
    ASSERT_EQ(Call(ScriptCmd_PedGetMaxHealth, {gone}), 1);
    EXPECT_FLOAT_EQ(Number(), -100.0f);
    ASSERT_EQ(Call(ScriptCmd_PedGetMoney, {gone}), 1);
    EXPECT_EQ(Number(), 0.0f);
    ASSERT_EQ(Call(ScriptCmd_PedIsDead, {gone}), 1);
    EXPECT_TRUE(lua_toboolean(L, -1));
    // From here on the commands push nothing for such a handle, where the getters above push a
    // fixed answer.
    EXPECT_EQ(Call(ScriptCmd_PedGetSpecial, {gone}), 0);
    EXPECT_EQ(Call(ScriptCmd_PedGetHitRecordDamage, {gone}), 0);
    EXPECT_EQ(Call(ScriptCmd_PedGetFlag, {gone, 8}), 0);
    EXPECT_EQ(Call(ScriptCmd_PedGetWhoHitMeLast, {gone}), 0);
    EXPECT_EQ(Call(ScriptCmd_PedGetVehicleWhoHitMeLast, {gone}), 0);
  }
  lua_settop(L, 0);
  lua_pushstring(L, "ped");
  ASSERT_EQ(ScriptCmd_PedIsDead(L), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
  // The live ped must answer false, or a command that called everyone dead would pass.
  ASSERT_EQ(Call(ScriptCmd_PedIsDead, {double(ped_)}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
}

// The cases fit 200 points to a level, with the rest on the meter: 450 is 2 * 200 + 50, giving
// level 2 and meter 50. 1300 is 6 * 200 + 100, so the meter reads 100 while the level is held at
// 5. Negative totals count as 0, even one too large for 32 bits.
TEST_F(PedHealthTest, TheSpecialMeterWrapsAndTheLevelStopsAtFive) {
  struct Case {
    double points;
    float meter;
    int32_t level;
  } cases[] = {{450, 50, 2}, {1300, 100, 5}, {0, 0, 0}, {-450, 0, 0}, {-1e12, 0, 0}};
  for (const Case& c : cases) {
    Call(ScriptCmd_PedSetSpecial, {double(ped_), c.points});
    EXPECT_FLOAT_EQ(p_->facts.SpecialMeter, c.meter);
    EXPECT_EQ(p_->facts.SpecialLevel, c.level);
    ASSERT_EQ(Call(ScriptCmd_PedGetSpecial, {double(ped_)}), 1);
    EXPECT_EQ(Number(), c.meter);
  }
}

TEST_F(PedHealthTest, MoneyIsKeptInStepsAndANegativeAmountIsRefused) {
  Call(ScriptCmd_PedSetMoney, {double(ped_), 1260});
  EXPECT_EQ(p_->money, 1250u);
  // A negative amount leaves the 1250 in place instead of emptying the purse, unlike punishment
  // points, which drop to 0.
  Call(ScriptCmd_PedSetMoney, {double(ped_), -5});
  EXPECT_EQ(p_->money, 1250u);
  // 5e9 does not fit in 32 bits, so it has to be limited while still a double.
  Call(ScriptCmd_PedSetMoney, {double(ped_), 5e9});
  EXPECT_EQ(p_->money, kPedMoneyLimit);
  ASSERT_EQ(Call(ScriptCmd_PedGetMoney, {double(ped_)}), 1);
  EXPECT_EQ(Number(), float(kPedMoneyLimit));
}

TEST_F(PedHealthTest, FlagsOutsideTheTableOrTheGuardedOneAreRefused) {
  struct Case {
    double index;
    bool set;  // the command changes the word
  } cases[] = {{5, true},    {136, true}, {12, false},  {137, false},
               {143, false}, {-1, false}, {1e10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Compared as a double before the cast, because converting 1e10 to int32_t is undefined.
    const bool inside = c.index >= 0 && c.index < kPedFlagCount;
    const int32_t n = inside ? static_cast<int32_t>(c.index) : -1;
    const int32_t before = inside ? p_->GetPedFlag(n) : 0;
    // Asks for the opposite of the present value, so an accepted command must change the flag and
    // a refused one leaves it as it was.
    Call(ScriptCmd_PedSetFlag, {double(ped_), c.index, before ? 0.0 : 1.0});
    if (inside) EXPECT_EQ(p_->GetPedFlag(n) != before, c.set);
    // For a live ped an index outside the table still gives one result, false; only the ped
    // failing to resolve gives none.
    ASSERT_EQ(Call(ScriptCmd_PedGetFlag, {double(ped_), c.index}), 1);
    EXPECT_EQ(lua_toboolean(L, -1) != 0, inside && p_->GetPedFlag(n) != 0);
  }
  // The entity's own words: inside their count only.
  Call(ScriptCmd_PedSetEntityFlag, {double(ped_), double(kEfIgnoredByTargetSystem), 1});
  EXPECT_TRUE(p_->GetFlag(kEfIgnoredByTargetSystem));
  Call(ScriptCmd_PedSetEntityFlag, {double(ped_), 63, 1});
  Call(ScriptCmd_PedSetEntityFlag, {double(ped_), -1, 1});
  // The command's sense is opposite to the flag's: making the ped targetable clears the mark that
  // hides it from targeting.
  Call(ScriptCmd_PedMakeTargetable, {double(ped_), 1});
  EXPECT_FALSE(p_->GetFlag(kEfIgnoredByTargetSystem));
}

TEST_F(PedHealthTest, InvulnerablePedsIgnoreScriptDamage) {
  Call(ScriptCmd_PedSetInvulnerable, {double(ped_), 1});
  Call(ScriptCmd_PedApplyDamage, {double(ped_), 40});
  EXPECT_FLOAT_EQ(p_->GetHealth(), 100.0f);
  Call(ScriptCmd_PedSetInvulnerable, {double(ped_), 0});
  Call(ScriptCmd_PedApplyDamage, {double(ped_), 40});
  EXPECT_FLOAT_EQ(p_->GetHealth(), 60.0f);
  // The hit record is a number of its own: it returns the 12.5 stored here, not the 40 of damage
  // just applied.
  Call(ScriptCmd_PedSetHitRecordDamage, {double(ped_), 12.5});
  ASSERT_EQ(Call(ScriptCmd_PedGetHitRecordDamage, {double(ped_)}), 1);
  EXPECT_FLOAT_EQ(Number(), 12.5f);
}

TEST_F(PedHealthTest, HitTimesAreReadModuloSixtyFiveThousand) {
  // A negative time means no hit, although it is smaller than the window asked for.
  p_->actionTree.actionState.HitTime = -1.0f;
  ASSERT_EQ(Call(ScriptCmd_PedIsHit, {double(ped_), 0, 70000}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  // HitTime is in seconds and the window in milliseconds. 70000 - 65536 leaves 4464, so 4.4 s
  // falls inside the window and 4.5 s outside.
  p_->actionTree.actionState.HitTime = 4.4f;
  Call(ScriptCmd_PedIsHit, {double(ped_), 0, 70000});  // 4,464 ms
  EXPECT_TRUE(lua_toboolean(L, -1));
  p_->actionTree.actionState.HitTime = 4.5f;
  Call(ScriptCmd_PedIsHit, {double(ped_), 0, 70000});
  EXPECT_FALSE(lua_toboolean(L, -1));
  // The attacker's handle, and nothing without one.
  p_->actionTree.actionState.Attacker = player_;
  ASSERT_EQ(Call(ScriptCmd_PedGetWhoHitMeLast, {double(ped_)}), 1);
  EXPECT_EQ(Number(), float(playerHandle_));
  EXPECT_EQ(Call(ScriptCmd_PedGetVehicleWhoHitMeLast, {double(ped_)}), 0);
  p_->actionTree.actionState.Attacker = nullptr;
  EXPECT_EQ(Call(ScriptCmd_PedGetWhoHitMeLast, {double(ped_)}), 0);
}

class PedHealthBarTest : public PedHealthTest {
 protected:
  void SetUp() override {
    PedHealthTest::SetUp();
    HUDManager::Initialise();
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the bar can refer to peds, so it goes before the base
    // fixture does.
    HUDManager::Shutdown();
    PedHealthTest::TearDown();
  }
  static HUDSecondaryHealthBar* Bar() {
    return HUDManager::Get<HUDSecondaryHealthBar>(kHudSecondaryBar);
  }
};

TEST_F(PedHealthBarTest, HidingMarksBothPedsWithoutTouchingTheBar) {
  ASSERT_NE(Bar(), nullptr);
  const int32_t other = HandledPed({2, 0, 0});
  // The zeros are numbers, which Lua itself counts as true, yet the command must read the second
  // one as a request to hide.
  Call(ScriptCmd_PedShowHealthBar, {double(ped_), 0, 0, 0, double(other)});
  EXPECT_EQ(p_->hideHealthBar, 1);
  EXPECT_EQ(PedOf(other)->hideHealthBar, 1);
  EXPECT_FALSE(Bar()->visible);
  EXPECT_EQ(Bar()->ped1.Get(), nullptr);
}

TEST_F(PedHealthBarTest, ShowingHandsThePedsToTheBar) {
  const int32_t other = HandledPed({2, 0, 0});
  // Marked hidden beforehand, so that showing the bar has something to clear.
  p_->hideHealthBar = 1;
  lua_settop(L, 0);
  lua_pushnumber(L, ped_);
  lua_pushboolean(L, 1);
  lua_pushstring(L, "BULLY");
  lua_pushboolean(L, 1);
  lua_pushnumber(L, other);
  ScriptCmd_PedShowHealthBar(L);
  HUDSecondaryHealthBar* bar = Bar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(p_->hideHealthBar, 0);
  EXPECT_TRUE(bar->visible);
  EXPECT_EQ(bar->ped1.Get(), p_);
  EXPECT_EQ(bar->ped2.Get(), PedOf(other));
  EXPECT_TRUE(bar->hasTitle1);
  EXPECT_FALSE(bar->hasTitle2);
  EXPECT_TRUE(bar->largeStyle);
  Call(ScriptCmd_PedHideHealthBar, {});
  EXPECT_FALSE(bar->visible);
  EXPECT_EQ(bar->ped1.Get(), nullptr);
  // The general bar.
  lua_settop(L, 0);
  // A maximum of 40 and then a value of 10 give the fraction 10 / 40 = 0.25.
  lua_pushnumber(L, 40);
  lua_pushstring(L, "TIME");
  ScriptCmd_ShowGeneralHealthBar(L);
  Call(ScriptCmd_SetGeneralHealthBar, {10});
  EXPECT_TRUE(bar->generalActive);
  EXPECT_FLOAT_EQ(bar->Fraction1(), 0.25f);
  Call(ScriptCmd_HideGeneralHealthBar, {});
  EXPECT_FALSE(bar->generalActive);
  Call(ScriptCmd_PedSetHealthBarQuiet, {});
  EXPECT_TRUE(bar->quiet);
}

}  // namespace
