// The object commands in a world with a floor: objects made for scripts,
// found, tested and deleted, and what scripts give that names nothing.
#include "script/object_commands.h"

#include "script/script_command_handlers.h"
#include "tests/script/ped_command_support.h"
#include "tests/script/world_command_support.h"
#include "world/entities/object.h"
#include "world/region/triggers.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {

// Makes crates through the script commands in a small world with a floor, then finds, tests,
// breaks and deletes them by the handles those commands return. The ped fixture underneath
// supplies the world, the player and the Lua state; this one adds a crate model and two helpers
// that check the result count before reading the result. Handles are also resolved to objects in
// C++, so a test can see the position and flags behind them.
class ObjectCommandsTest : public PedCommandTest {
 protected:
  using Command = int (*)(lua_State*);
  static constexpr int32_t kCrate = 41;
  void SetUp() override {
    PedCommandTest::SetUp();
    // A crate whose origin stands half a metre above its base.
    BoxModel(kCrate, CVector(-0.5f, -0.5f, -0.5f), CVector(0.5f, 0.5f, 0.5f));
    // Marked as loaded by hand, since no streaming runs here to bring the model in.
    if (CStreamingInfo* info = CStreaming::GetInfo(kCrate)) info->loadState = STREAMSTATE_LOADED;
  }
  // Arguments are the model and then x, y and z. The result is a handle, or -1 when nothing was
  // made.
  int32_t Make(const std::vector<double>& args) {
    EXPECT_EQ(Call(ScriptCmd_ObjectCreateXYZ, args), 1);
    return static_cast<int32_t>(lua_tonumber(L, -1));
  }
  bool Ask(Command c, const std::vector<double>& args) {
    EXPECT_EQ(Call(c, args), 1);
    return lua_toboolean(L, -1) != 0;
  }
};

TEST_F(ObjectCommandsTest, AnObjectStandsOnItsBaseAndOnTheGroundBelowTheSentinel) {
  const int32_t h = Make({kCrate, 2, 3, 4});
  CObject* o = GetObjectFromScriptHandleChecked(h);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->creatorKind, kObjectCreatorMission);
  // The given height is for the base: 4 plus the half metre from base to origin gives 4.5.
  EXPECT_FLOAT_EQ(o->GetPosition().z, 4.5f);
  // A height of -50 is not taken literally but asks for the ground: the floor at 0 plus half a
  // metre gives 0.5. The tolerance allows for the height being found by a query.
  const int32_t grounded = Make({kCrate, 1, 1, -50});
  ASSERT_NE(GetObjectFromScriptHandleChecked(grounded), nullptr);
  EXPECT_NEAR(GetObjectFromScriptHandleChecked(grounded)->GetPosition().z, 0.5f, 1e-3f);
  EXPECT_TRUE(Ask(ScriptCmd_ObjectIsModel, {double(h), kCrate}));
  EXPECT_FALSE(Ask(ScriptCmd_ObjectIsModel, {double(h), kCrate + 1}));
}

TEST_F(ObjectCommandsTest, WhatIsNoObjectModelOrNoPlaceMakesNothing) {
  // Either the model or the place is wrong, not both: where the place is bad the crate model is
  // used, so a refusal can only come from the coordinates.
  const std::vector<double> bad[] = {{-1, 0, 0, 0},        {99999, 0, 0, 0},
                                     {1e30, 0, 0, 0},      {kCrate, 1e30, 0, 0},
                                     {kCrate, 0, -1e9, 0}, {std::nan(""), 0, 0, 0}};
  for (const auto& args : bad) EXPECT_EQ(Make(args), -1);
  // A ped's model is no object's.
  EXPECT_EQ(Make({double(player_->modelIndex), 0, 0, 0}), -1);
}

TEST_F(ObjectCommandsTest, AStaleHandleReachesNothing) {
  const int32_t h = Make({kCrate, 2, 2, 0});
  Call(ScriptCmd_ObjectDelete, {double(h)});
  EXPECT_EQ(GetObjectFromScriptHandleChecked(h), nullptr);
  // The slot taken again under a new generation: the old handle stays dead.
  const int32_t again = Make({kCrate, 3, 3, 0});
  // A handle holds the slot above its low 8 bits and the generation within them. The same slot
  // with a different whole value means that only the generation has changed.
  ASSERT_EQ(again >> 8, h >> 8);
  ASSERT_NE(again, h);
  // Both calls carry the old handle while its slot holds a live crate, so going by slot alone
  // would break or delete the wrong object.
  Call(ScriptCmd_ObjectBreak, {double(h)});
  Call(ScriptCmd_ObjectDelete, {double(h)});
  EXPECT_NE(GetObjectFromScriptHandleChecked(again), nullptr);
  // False even though the object now in that slot is a crate, because the generation is compared
  // before the model.
  EXPECT_FALSE(Ask(ScriptCmd_ObjectIsModel, {double(h), kCrate}));
  EXPECT_FALSE(Ask(ScriptCmd_ObjectIsDestroyed, {double(h)}));
  // A ped handle is no object handle.
  EXPECT_FALSE(Ask(ScriptCmd_ObjectIsModel, {double(playerHandle_), kCrate}));
}

TEST_F(ObjectCommandsTest, FindInAreaAnswersFalseAloneOrTrueAndEveryHandle) {
  // With nothing found there is a single false and no handles, so a script must test the first
  // result before using the others.
  ASSERT_EQ(Call(ScriptCmd_ObjectFindInArea, {20, 20, 0, 2}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  // The second crate is 1 metre from the centre searched below, inside the radius of 2.
  const int32_t a = Make({kCrate, 20, 20, 0}), b = Make({kCrate, 21, 20, 0});
  // One true and two handles make three results, so the flag is at -3 and the handles follow in
  // the order the crates were made.
  ASSERT_EQ(Call(ScriptCmd_ObjectFindInArea, {20, 20, 0, 2}), 3);
  EXPECT_TRUE(lua_toboolean(L, -3));
  EXPECT_EQ(lua_tonumber(L, -2), a);
  EXPECT_EQ(lua_tonumber(L, -1), b);
  EXPECT_TRUE(Ask(ScriptCmd_ObjectIsInAreaXYZ, {double(a), 20, 20, 0, 2, 0}));
  EXPECT_FALSE(Ask(ScriptCmd_ObjectIsInAreaXYZ, {double(a), 40, 20, 0, 2, 0}));
  EXPECT_TRUE(Ask(ScriptCmd_ObjectIsInAreaObject, {double(a), double(b), 0, 2, 0}));
  // The crates are 1 metre apart, within 2; the 9 shifts the area away from the second crate, and
  // the first is then outside it.
  EXPECT_FALSE(Ask(ScriptCmd_ObjectIsInAreaObject, {double(a), double(b), 9, 2, 0}));
  // A deactivated object is not found.
  GetObjectFromScriptHandleChecked(a)->deactivated = 1;
  // The crate still exists and its handle still resolves, but the search passes over it, leaving
  // true and one handle.
  ASSERT_EQ(Call(ScriptCmd_ObjectFindInArea, {20, 20, 0, 2}), 2);
  EXPECT_EQ(lua_tonumber(L, -1), b);
}

TEST_F(ObjectCommandsTest, NameKeysIgnoreCaseAndFindTheirObject) {
  // Returns the key as the light userdata a script would hold: the value is the key itself, to be
  // handed back to other commands.
  auto key = [&](const char* name) {
    lua_settop(L, 0);
    lua_pushstring(L, name);
    EXPECT_EQ(ScriptCmd_ObjectNameToHashID(L), 1);
    return lua_touserdata(L, -1);
  };
  void* lower = key("abc");
  void* upper = key("ABC");
  lua_settop(L, 0);
  lua_pushlightuserdata(L, lower);
  lua_pushlightuserdata(L, upper);
  // Compared through the command and not in C++, as this is how scripts match keys.
  ASSERT_EQ(ScriptCmd_CompareHashIDs(L), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
  const int32_t h = Make({kCrate, 5, 5, 0});
  // The name is c followed by the model number, here c41.
  void* crate = key(("c" + std::to_string(kCrate)).c_str());
  lua_settop(L, 0);
  lua_pushlightuserdata(L, crate);
  ASSERT_EQ(ScriptCmd_ObjectHashIDToPoolIndex(L), 1);
  // A pool index is the handle without its generation, so it cannot tell a reused slot from the
  // old one.
  EXPECT_EQ(lua_tonumber(L, -1), h >> 8);
}

TEST_F(ObjectCommandsTest, VulnerabilityGoesByModel) {
  const int32_t h = Make({kCrate, 6, 6, 0});
  // The first argument is the model and not a handle, yet the crate already standing changes with
  // it.
  Call(ScriptCmd_ObjectToggleVulnerability, {kCrate, 0});
  EXPECT_TRUE(GetObjectFromScriptHandleChecked(h)->IsUnbreakable());
  Call(ScriptCmd_ObjectToggleVulnerability, {kCrate, 1});
  EXPECT_FALSE(GetObjectFromScriptHandleChecked(h)->IsUnbreakable());
}

TEST_F(ObjectCommandsTest, HostileArgumentsNeverFail) {
  for (Command c : {ScriptCmd_ObjectCreateXYZ,
                    ScriptCmd_ObjectCreatePoint,
                    ScriptCmd_ObjectDelete,
                    ScriptCmd_ObjectIsModel,
                    ScriptCmd_ObjectGetModelIndex,
                    ScriptCmd_ObjectDontCleanup,
                    ScriptCmd_SetBBallCollisionCallback,
                    ScriptCmd_ObjectBreak,
                    ScriptCmd_ObjectNameToHashID,
                    ScriptCmd_CompareHashIDs,
                    ScriptCmd_ObjectHashIDToPoolIndex,
                    ScriptCmd_ObjectMakeTargetable,
                    ScriptCmd_ObjectToggleVulnerability,
                    ScriptCmd_ObjectIsDestroyed,
                    ScriptCmd_ObjectNumProjectileImpacts,
                    ScriptCmd_ObjectTypeIsInTrigger,
                    ScriptCmd_ObjectRemovePickupsInTrigger,
                    ScriptCmd_ObjectTypeSetPickupListOverride,
                    ScriptCmd_ObjectIsInAreaXYZ,
                    ScriptCmd_ObjectIsInAreaObject,
                    ScriptCmd_ObjectFindInArea,
                    ScriptCmd_ObjectPedNoTarget})
    for (const auto& args : HostileArgLists()) {
      // The argument lists are not fitted to any one command, so each sees wrong types and counts.
      // The calls are not protected by Lua, so an error raised inside one would end the whole
      // program.
      PushScriptArgs(L, args);
      // The results themselves are not judged: a count that is not negative shows that the command
      // came back in order.
      EXPECT_GE(c(L), 0);
    }
}

}  // namespace
