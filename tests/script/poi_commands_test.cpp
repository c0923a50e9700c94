// The points-of-interest commands with the arguments scripts hand them: good
// store indices, the scripted POI's -2 and indices that name nothing.
#include <gtest/gtest.h>

#include <cfloat>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/game_state.h"
#include "gameplay/poi_manager.h"
#include "script/poi_commands.h"
#include "world/entities/poi_lists.h"
#include "world/entities/points_of_interest.h"

namespace {

using Command = int (*)(lua_State*);

// Each test starts from a reset game with one list and one point of interest, whose store index is
// kept in index_ because the commands take indices and not pointers.
class POICommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    L = luaL_newstate();
    CPOIManager::Create();
    CPOIStore::AddList(-1, ComputeNameHash("Yard"), 0, 0);
    CStaticPOI* poi = CPOIStore::AddPoi();
    ASSERT_NE(poi, nullptr);
    // These four values differ from one another and from the defaults expected for an unknown
    // index, so a getter that reads the wrong field or falls back to a default is noticed.
    poi->type = 4;
    poi->pedType = 2;
    poi->maximum = 3;
    poi->gender = 1;
    poi->nameKey = ComputeNameHash("Fight");
    poi->SetPositionXYZ(1, 2, 3);
    index_ = CPOIStore::IndexOf(poi);
  }
  void TearDown() override {
    lua_close(L);
    ResetAllGameState();
  }
  int Call(Command command, std::initializer_list<double> numbers) {
    lua_settop(L, 0);
    for (double n : numbers) lua_pushnumber(L, n);
    return command(L);
  }
  // EXPECT is used because the fatal ASSERT macros return without a value and so can't stand in a
  // function that returns one. After a wrong result count the read still takes place.
  double Number(Command command, std::initializer_list<double> numbers) {
    EXPECT_EQ(Call(command, numbers), 1);
    return lua_tonumber(L, -1);
  }
  bool Bool(Command command, std::initializer_list<double> numbers) {
    EXPECT_EQ(Call(command, numbers), 1);
    return lua_toboolean(L, -1) != 0;
  }
  lua_State* L = nullptr;
  int32_t index_ = -1;
};

TEST_F(POICommandsTest, TheFieldsReadBackAndANamelessIndexGivesTheDefaults) {
  const double i = index_;
  struct Case {
    Command command;
    double good, none;
  };
  // Each row pairs a getter with the value set in SetUp and the default for an index that names
  // nothing. 400 and -7 are tried, so both a too large and a negative index must give it.
  for (const Case& c :
       {Case{ScriptCmd_AreaPOIGetInterestType, 4, 15}, Case{ScriptCmd_AreaPOIGetFaction, 2, 12},
        Case{ScriptCmd_AreaPOIGetMaxNumber, 3, 0}, Case{ScriptCmd_AreaPOIGetGender, 1, 0}}) {
    EXPECT_EQ(Number(c.command, {i}), c.good);
    EXPECT_EQ(Number(c.command, {400}), c.none);
    EXPECT_EQ(Number(c.command, {-7}), c.none);
  }
  ASSERT_EQ(Call(ScriptCmd_AreaPOIGetPosition, {i}), 3);
  // The three results are pushed as x, y, z, so -2 from the top is y, which SetUp placed at 2.
  EXPECT_EQ(lua_tonumber(L, -2), 2.0);
  ASSERT_EQ(Call(ScriptCmd_POIGetPosXYZ, {400}), 3);
  // The top of the stack is z. An unknown index still pushes three results, and the float limit
  // converts to double exactly, so plain equality works.
  EXPECT_EQ(lua_tonumber(L, -1), static_cast<double>(FLT_MAX));

  lua_settop(L, 0);
  lua_pushnumber(L, i);
  // The point stores just a hash of its name, so the command has to match this string against the
  // key made from the same text in SetUp.
  lua_pushstring(L, "Fight");
  ASSERT_EQ(ScriptCmd_AreaPOICompareName(L), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
  lua_settop(L, 0);
  lua_pushnumber(L, i);
  lua_pushstring(L, "Dance");
  ScriptCmd_AreaPOICompareName(L);
  EXPECT_FALSE(lua_toboolean(L, -1));
}

TEST_F(POICommandsTest, ActivationAndTheManagersSwitches) {
  const double i = index_;
  // Nobody has activated the new point yet, so the two opposite questions must disagree: not
  // active, and deactivated.
  EXPECT_FALSE(Bool(ScriptCmd_AreaPOIGetActivation, {i}));
  EXPECT_TRUE(Bool(ScriptCmd_AreaPOIDeactivated, {i}));
  lua_settop(L, 0);
  lua_pushnumber(L, i);
  lua_pushboolean(L, 1);
  ScriptCmd_AreaPOISetActivation(L);
  EXPECT_TRUE(Bool(ScriptCmd_AreaPOIGetActivation, {i}));
  EXPECT_FALSE(Bool(ScriptCmd_AreaPOIDeactivated, {i}));
  // An index that names nothing also reads as deactivated, so a script asking this can't tell a
  // missing point from an inactive one.
  EXPECT_TRUE(Bool(ScriptCmd_AreaPOIDeactivated, {400}));

  CPOI* poi = CPOIManager::GetPOI(index_);
  // The second argument chooses the objective: 0 stores 9 and 1 stores 10.
  Call(ScriptCmd_POISetScriptedPedExitObjective, {i, 0});
  EXPECT_EQ(poi->exitObjective, 9);
  Call(ScriptCmd_POISetScriptedPedExitObjective, {i, 1});
  EXPECT_EQ(poi->exitObjective, 10);
  lua_settop(L, 0);
  lua_pushnumber(L, i);
  lua_pushboolean(L, 1);
  ScriptCmd_POISetDisablePedProduction(L);
  EXPECT_TRUE(poi->noProducedPeds);
  lua_settop(L, 0);
  lua_pushboolean(L, 0);
  ScriptCmd_POISetSystemEnabled(L);
  EXPECT_FALSE(CPOIManager::IsEnabled());

  EXPECT_TRUE(Bool(ScriptCmd_POIIsValid, {i}));
  EXPECT_FALSE(Bool(ScriptCmd_POIIsValid, {400}));
  EXPECT_FALSE(Bool(ScriptCmd_POIIsValid, {-2}));  // the scripted POI while nobody uses it
  // The in-use mark alone makes -2 valid, even though the system was switched off a few lines
  // above.
  CPOIManager::SetScriptedPOIInUse(true);
  EXPECT_TRUE(Bool(ScriptCmd_POIIsValid, {-2}));
  // With no player nothing is found to start.
  EXPECT_EQ(Number(ScriptCmd_AreaGetScriptedPOIPointToActivate, {}), -1.0);
}

}  // namespace
