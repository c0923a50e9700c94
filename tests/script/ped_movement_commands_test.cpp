// The movement, facing, position and tether commands on real peds.
#include <cmath>

#include "tests/script/ped_command_support.h"
#include "tests/support/case_names.h"

namespace {

class PedMovementTest : public PedCommandTest {};

struct SpeedCase {
  const char* name;
  int32_t code;  // -2: left out
  float speed;
};

class MoveToPointSpeed : public PedMovementTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(MoveToPointSpeed, CodesPickTheSpeed) {
  const SpeedCase& c = GetParam();
  const int32_t ped = HandledPed({0, 0, 0});
  const int32_t list = List({{5, 6, 0}});
  lua_settop(L, 0);
  lua_pushnumber(L, ped);
  if (c.code == -2)
    lua_pushnil(L);
  else
    lua_pushnumber(L, c.code);
  lua_pushnumber(L, list);
  EXPECT_EQ(ScriptCmd_PedMoveToPoint(L), 0);
  auto* order = static_cast<MoveToPosObjective*>(Last(PedOf(ped)));
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->kind, kObjectiveMoveToPos);
  EXPECT_EQ(order->speed, c.speed);
}

// A nil code reads as 0 (a wrongly typed argument), like code 0.
INSTANTIATE_TEST_SUITE_P(PedMovement, MoveToPointSpeed,
                         ::testing::Values(SpeedCase{"Zero", 0, 0.3f}, SpeedCase{"One", 1, 0.7f},
                                           SpeedCase{"Two", 2, 1.1f}, SpeedCase{"Three", 3, 1.5f},
                                           SpeedCase{"Four", 4, -1.0f},
                                           SpeedCase{"Unknown", 9, 0.7f},
                                           SpeedCase{"MinusOne", -1, 0.7f},
                                           SpeedCase{"Nil", -2, 0.3f}),
                         CaseName());

TEST_F(PedMovementTest, MoveToPointTakesTheNthPointOnTheGround) {
  const int32_t ped = HandledPed({0, 0, 0});
  const int32_t list = List({{1, 1, 3}, {2, 2, 3}, {3, 3, 3}, {60, 60, 7}});
  struct Case {
    int32_t n;
    CVector at;
  } cases[] = {{0, {1, 1, 0}}, {1, {1, 1, 0}}, {3, {3, 3, 0}}, {9, {60, 60, 7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Call(ScriptCmd_PedMoveToPoint, {double(ped), 1, double(list), double(c.n)});
    auto* order = static_cast<MoveToPosObjective*>(Last(PedOf(ped)));
    ASSERT_NE(order, nullptr);
    // Off the floor no ground is found: the point keeps its height.
    EXPECT_NEAR(order->target.x, c.at.x, 1e-5f);
    EXPECT_NEAR(order->target.y, c.at.y, 1e-5f);
    EXPECT_NEAR(order->target.z, c.at.z, 1e-4f);
    EXPECT_EQ(order->moveRadius, 0.3f);
    EXPECT_EQ(order->finishWhenAmbient, 0);
    EXPECT_EQ(order->extraMoveFlag, 0);
  }
  EXPECT_EQ(QueueOf(PedOf(ped)).count, 4u);
}

TEST_F(PedMovementTest, MoveToPointReadsRadiusAndFlags) {
  const int32_t ped = HandledPed({0, 0, 0});
  const int32_t list = List({{1, 1, 0}});
  lua_settop(L, 0);
  for (double a : {double(ped), 0.0, double(list), 1.0}) lua_pushnumber(L, a);
  lua_pushnil(L);  // no callback
  lua_pushnumber(L, 2.5);
  lua_pushboolean(L, 1);
  lua_pushnumber(L, 1);
  ScriptCmd_PedMoveToPoint(L);
  auto* order = static_cast<MoveToPosObjective*>(Last(PedOf(ped)));
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->moveRadius, 2.5f);
  EXPECT_EQ(order->finishWhenAmbient, 1);
  EXPECT_EQ(order->MoveFlags(), 28u + 0x20000u);
  EXPECT_EQ(order->arrivalCallback.callback, nullptr);
}

TEST_F(PedMovementTest, MoveToPointWithoutPedOrListQueuesNothing) {
  const int32_t ped = HandledPed({0, 0, 0});
  const int32_t empty = List({});
  const int32_t list = List({{1, 1, 0}});
  Call(ScriptCmd_PedMoveToPoint, {-1, 1, double(list)});
  Call(ScriptCmd_PedMoveToPoint, {double(ped + 256), 1, double(list)});  // another serial
  Call(ScriptCmd_PedMoveToPoint, {double(ped), 1, double(empty)});
  Call(ScriptCmd_PedMoveToPoint, {double(ped), 1, 799});
  Call(ScriptCmd_PedMoveToPoint, {double(ped), 1, -1});
  EXPECT_EQ(QueueOf(PedOf(ped)).count, 0u);
  EXPECT_EQ(LiveObjectiveCount(), 1);  // the default
}

TEST_F(PedMovementTest, MoveToPointHoldsItsCallbackUntilTheOrderGoes) {
  const int32_t ped = HandledPed({0, 0, 0});
  const int32_t list = List({{1, 1, 0}});
  lua_settop(L, 0);
  for (double a : {double(ped), 1.0, double(list), 1.0}) lua_pushnumber(L, a);
  luaL_dostring(L, "return function() end");
  ScriptCmd_PedMoveToPoint(L);
  auto* order = static_cast<MoveToPosObjective*>(Last(PedOf(ped)));
  ASSERT_NE(order, nullptr);
  EXPECT_TRUE(GetObjectiveScriptHooks().isLive(order->arrivalCallback));
  EXPECT_EQ(CountLiveCallbacks(), 1);
  // The script letting go first leaves the order an empty slot.
  ReleaseAllCallbacks();
  EXPECT_FALSE(GetObjectiveScriptHooks().isLive(order->arrivalCallback));
  QueueOf(PedOf(ped)).Clear();
  EXPECT_EQ(CountLiveCallbacks(), 0);
  // An order that goes first releases its callback.
  lua_settop(L, 0);
  for (double a : {double(ped), 1.0, double(list), 1.0}) lua_pushnumber(L, a);
  luaL_dostring(L, "return function() end");
  ScriptCmd_PedMoveToPoint(L);
  EXPECT_EQ(CountLiveCallbacks(), 1);
  QueueOf(PedOf(ped)).Clear();
  EXPECT_EQ(CountLiveCallbacks(), 0);
}

}  // namespace
