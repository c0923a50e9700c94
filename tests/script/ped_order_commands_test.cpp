// The ped order, target, focus and attitude commands on real peds.
#include <cmath>
#include <limits>
#include <vector>

#include "ai/objectives/combat_objectives.h"
#include "ai/paths/attitude_manager.h"
#include "peds/ped_tree.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"
#include "script/script_command_handlers.h"
#include "tests/script/ped_command_support.h"

namespace {

// Runs the ped order, target, ignore-list, faction, attitude, sleep and prop-attack commands on
// real peds and checks what they leave behind. SetUp makes two peds by handle and resolves the
// first; a test then puts arguments on the Lua stack, calls a command, and reads the ped, its
// objective queue, its AI state or the value on top of the stack. A later call often repeats a
// command with a bad argument, so the value set before it must still stand. Sleep and attitudes
// are shared by all peds, so they are put back after each test.
class PedOrderTest : public PedCommandTest {
 protected:
  void SetUp() override {
    PedCommandTest::SetUp();
    ped_ = HandledPed({0, 0, 0});
    other_ = HandledPed({3, 0, 0});
    p_ = PedOf(ped_);
    ASSERT_NE(p_, nullptr);
  }
  // Global sleep and the attitude manager are reached through static calls, so a value left by one
  // test would carry into the next. Shutdown runs after each test here, including those that make
  // no Initialise call themselves.
  void TearDown() override {
    PedActionTree::SetGlobalSleep(false);
    CAttitudeManager::Shutdown();
    PedCommandTest::TearDown();
  }
  // The index is checked before the item is read and the kind before the cast, so nullptr means
  // either a queue that is too short or another kind of order in that place.
  static AttackPedObjective* AttackAt(CPed* p, uint32_t i) {
    ObjectiveQueue& q = QueueOf(p);
    return i < q.count && q.items[i]->kind == kObjectiveAttackPed
               ? static_cast<AttackPedObjective*>(q.items[i])
               : nullptr;
  }
  // Call takes numbers, so a command that tells booleans from numbers needs its arguments pushed
  // by hand. Clearing the stack first puts a, b, c and d at indexes 1 to 4, with no earlier result
  // in front of them.
  void CallBools(int (*command)(lua_State*), double a, double b, bool c, bool d) {
    lua_settop(L, 0);
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    lua_pushboolean(L, c);
    lua_pushboolean(L, d);
    command(L);
  }
  int32_t ped_ = -1, other_ = -1;
  CPed* p_ = nullptr;
};

// The queue grows as [player], then [player, other_], and the front flag makes it [third, player,
// other_]. That is why index 0 is read again after the last order.
TEST_F(PedOrderTest, AttackLevelsAndWhereTheOrderGoes) {
  // (ped, 0) attacks the player at level 2, at the back.
  Call(ScriptCmd_PedAttack, {double(ped_), 0});
  ASSERT_NE(AttackAt(p_, 0), nullptr);
  EXPECT_EQ(AttackAt(p_, 0)->target.Get(), player_);
  EXPECT_EQ(AttackAt(p_, 0)->attackLevel, 2);
  // The two flags: (false, true) is level 0, still at the back.
  CallBools(ScriptCmd_PedAttack, double(ped_), double(other_), false, true);
  ASSERT_NE(AttackAt(p_, 1), nullptr);
  EXPECT_EQ(AttackAt(p_, 1)->attackLevel, 0);
  // A numeric level with the front flag goes first.
  const int32_t third = HandledPed({5, 0, 0});
  lua_settop(L, 0);
  lua_pushnumber(L, ped_);
  lua_pushnumber(L, third);
  lua_pushnumber(L, 5);
  lua_pushboolean(L, 1);
  ScriptCmd_PedAttack(L);
  ASSERT_NE(AttackAt(p_, 0), nullptr);
  EXPECT_EQ(AttackAt(p_, 0)->attackLevel, 5);
  EXPECT_EQ(AttackAt(p_, 0)->target.Get(), PedOf(third));
  // A target that does not resolve orders nothing.
  const uint32_t before = QueueOf(p_).count;
  // The count is compared with the one taken just before, so neither an added nor a dropped order
  // goes unnoticed.
  Call(ScriptCmd_PedAttack, {double(ped_), double(third + 1)});
  EXPECT_EQ(QueueOf(p_).count, before);
  Call(ScriptCmd_PedClearObjectives, {double(ped_)});
  EXPECT_EQ(QueueOf(p_).count, 0u);
}

TEST_F(PedOrderTest, LockingATargetAndClearingIt) {
  Call(ScriptCmd_PedLockTarget, {double(ped_), double(other_)});
  EXPECT_EQ(p_->GetTarget(), PedOf(other_));
  ASSERT_EQ(Call(ScriptCmd_PedGetTargetPed, {double(ped_)}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), other_);
  // A target handle of -1 unlocks: the pointer becomes null and the query answers -1, which a
  // script can tell from a real handle.
  Call(ScriptCmd_PedLockTarget, {double(ped_), -1, 3});
  EXPECT_EQ(p_->GetTarget(), nullptr);
  Call(ScriptCmd_PedGetTargetPed, {double(ped_)});
  EXPECT_EQ(lua_tonumber(L, -1), -1);
  // A ped that does not resolve gives no result at all, unlike a ped without a target, which gives
  // -1.
  EXPECT_EQ(Call(ScriptCmd_PedGetTargetPed, {double(other_ + 1)}), 0);
}

TEST_F(PedOrderTest, TheIgnoreListHoldsEachPedOnceAndNeverOverflows) {
  PedAI* ai = GetPedAI(p_);
  ASSERT_NE(ai, nullptr);
  Call(ScriptCmd_PedAddPedToIgnoreList, {double(ped_), double(other_)});
  Call(ScriptCmd_PedAddPedToIgnoreList, {double(ped_), double(other_)});
  EXPECT_EQ(ai->state.ignoreCount, 1);
  // A full list takes no more.
  while (ai->state.ignoreCount < CPedAIState::kIgnoreMax)
    ai->state.ignoreList[ai->state.ignoreCount++].Set(player_);
  // A new ped is needed here. other_ and player_ are already in the list, so their refusal could
  // come from the duplicate check instead of the full one.
  const int32_t third = HandledPed({5, 0, 0});
  Call(ScriptCmd_PedAddPedToIgnoreList, {double(ped_), double(third)});
  EXPECT_EQ(ai->state.ignoreCount, CPedAIState::kIgnoreMax);
  EXPECT_FALSE(ai->state.IsIgnored(PedOf(third)));
  // The second add of other_ took no slot, so one removal is enough to forget it.
  Call(ScriptCmd_PedRemovePedFromIgnoreList, {double(ped_), double(other_)});
  EXPECT_FALSE(ai->state.IsIgnored(PedOf(other_)));
}

TEST_F(PedOrderTest, FactionsAndAttitudesStayInsideTheirTables) {
  CAttitudeManager::Initialise();
  Call(ScriptCmd_PedSetFaction, {double(ped_), 4});
  EXPECT_EQ(p_->facts.Faction, 4);
  // Faction 4 was stored first, so reading 4 afterwards shows that these values are dropped and
  // not clamped; a clamped -1, for example, would have left another number.
  for (double refused : {13.0, 15.0, -1.0}) Call(ScriptCmd_PedSetFaction, {double(ped_), refused});
  ASSERT_EQ(Call(ScriptCmd_PedGetFaction, {double(ped_)}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 4);
  Call(ScriptCmd_PedGetFaction, {double(other_ + 1)});
  EXPECT_EQ(lua_tonumber(L, -1), -1);
  // The player's faction always answers 2.
  Call(ScriptCmd_PedGetTypeToTypeAttitude, {13, 2});
  EXPECT_EQ(lua_tonumber(L, -1), 2);
  Call(ScriptCmd_PedGetTypeToTypeAttitude, {3, 4});
  // The starting attitude is read and kept instead of being written into the test, so the reset is
  // held to whatever the tables began with.
  const double fixed = lua_tonumber(L, -1);
  Call(ScriptCmd_PedSetTypeToTypeAttitude, {3, 4, 0});
  Call(ScriptCmd_PedGetTypeToTypeAttitude, {3, 4});
  EXPECT_EQ(lua_tonumber(L, -1), 0);
  Call(ScriptCmd_PedSetTypeToTypeAttitude, {3, 4, 9});  // no such level
  Call(ScriptCmd_PedGetTypeToTypeAttitude, {3, 4});
  EXPECT_EQ(lua_tonumber(L, -1), 0);
  Call(ScriptCmd_PedResetTypeAttitudesToDefault, {});
  Call(ScriptCmd_PedGetTypeToTypeAttitude, {3, 4});
  EXPECT_EQ(lua_tonumber(L, -1), fixed);
  // Both indexes lie outside the tables; the answer is the neutral 2 and not a read past their
  // ends.
  Call(ScriptCmd_PedGetTypeToTypeAttitude, {99, -4});
  EXPECT_EQ(lua_tonumber(L, -1), 2);
}

TEST_F(PedOrderTest, SleepRestsTheTaskController) {
  lua_settop(L, 0);
  lua_pushnumber(L, ped_);
  lua_pushboolean(L, 1);
  ScriptCmd_PedSetAsleep(L);
  EXPECT_EQ(p_->asleep, 1);
  lua_settop(L, 0);
  lua_pushboolean(L, 1);
  ScriptCmd_PedSetGlobalSleep(L);
  EXPECT_TRUE(PedActionTree::GlobalSleep());
  ASSERT_EQ(PedOf(ped_), p_);
  Call(ScriptCmd_PedSetMinEngage, {double(ped_), 4.5});
  EXPECT_FLOAT_EQ(p_->minEngageDistance, 4.5f);
  // NaN must not reach the stored distance, since comparisons with it are false; the earlier 4.5
  // stays.
  Call(ScriptCmd_PedSetMinEngage, {double(ped_), std::numeric_limits<double>::quiet_NaN()});
  EXPECT_FLOAT_EQ(p_->minEngageDistance, 4.5f);
}

// Offsets that are not finite order nothing; finite ones order a
// break-prop objective.
TEST_F(PedOrderTest, PropOrdersRefuseEndlessOffsets) {
  auto* trigger = new Trigger(-1);
  ASSERT_NE(trigger, nullptr);
  trigger->linkedEntity = PedOf(other_);
  // The commands name a trigger by its pool index, so the pointer has to be turned into one first.
  const double index = DATManager::TriggerPool()->GetIndex(trigger);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The offset starts at args[2] for the first command and at args[4] for the second, which is why
  // the failure message prints both, with 0 for lists too short to have the latter.
  struct Case {
    int (*command)(lua_State*);
    std::vector<double> args;
    bool orders;
  } cases[] = {
      {ScriptCmd_PedAttackPropOffset, {double(ped_), index, 1.0, 0.5}, true},
      {ScriptCmd_PedAttackPropOffset, {double(ped_), index, inf, 0.0}, false},
      {ScriptCmd_PedAttackPropOffset, {double(ped_), index, 0.0, -inf}, false},
      {ScriptCmd_PedAttackPropOffset, {double(ped_), index, nan, 0.0}, false},
      {ScriptCmd_PedAttackPropOffset, {double(ped_), -1, 1.0, 0.5}, false},
      {ScriptCmd_PedAttackProp, {double(ped_), index, 3, 0, 1, 2, 3}, true},
      {ScriptCmd_PedAttackProp, {double(ped_), index, 3, 0, inf, 2, 3}, false},
      {ScriptCmd_PedAttackProp, {double(ped_), index, 3, 0, 1, nan, 3}, false},
      {ScriptCmd_PedAttackProp, {double(ped_), index + 1, 3}, false},
  };
  for (const Case& c : cases) {
    // Emptying the queue first means that Last can return just what this case ordered, or null if
    // it ordered nothing.
    Call(ScriptCmd_PedClearObjectives, {double(ped_)});
    Call(c.command, c.args);
    Objective* order = Last(p_);
    EXPECT_EQ(order != nullptr && order->kind == kObjectiveBreakProp, c.orders)
        << c.args[2] << " " << (c.args.size() > 4 ? c.args[4] : 0.0);
    if (order && order->kind == kObjectiveBreakProp) {
      const CVector& o = static_cast<BreakPropObjective*>(order)->offset;
      EXPECT_TRUE(std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.z));
    }
  }
  // The order of the last accepted case must not still be queued when the trigger and its link to
  // the ped go away.
  Call(ScriptCmd_PedClearObjectives, {double(ped_)});
  trigger->linkedEntity = nullptr;
  delete trigger;
}

}  // namespace
