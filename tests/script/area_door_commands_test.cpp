// The area door commands on the door table (a name with no door prop).
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/core/name_hash.h"
#include "script/script_command_handlers.h"
#include "world/entities/door_manager.h"

namespace {

// Each test gets a new Lua state and an empty door table. The table is static and would otherwise
// carry doors from one test to the next, so it is reset on both sides.
class AreaDoorCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CDoorManager::ResetState();
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    CDoorManager::ResetState();
  }
  void Set(int (*command)(lua_State*), const char* name, bool on) {
    // Drops the results of the call before, so the name is argument 1 and the flag argument 2.
    lua_settop(L, 0);
    lua_pushstring(L, name);
    lua_pushboolean(L, on);
    command(L);
  }
  bool Ask(int (*command)(lua_State*), const char* name) {
    lua_settop(L, 0);
    lua_pushstring(L, name);
    EXPECT_EQ(command(L), 1);
    return lua_toboolean(L, -1) != 0;
  }
  lua_State* L = nullptr;
};

TEST_F(AreaDoorCommandsTest, ANameWithoutADoorPropUsesTheDoorTable) {
  EXPECT_FALSE(Ask(ScriptCmd_AreaIsDoorOpen, "YardDoor"));
  Set(ScriptCmd_AreaSetDoorLocked, "YardDoor", true);
  EXPECT_TRUE(Ask(ScriptCmd_AreaIsDoorLocked, "YardDoor"));
  // The table knows a door by the hash of its name, so scripts and engine code reach the same
  // entry.
  EXPECT_TRUE(CDoorManager::IsDoorLocked(ComputeNameHash("YardDoor")));
  // The door is already locked here, and the lock does not keep the command from opening it.
  Set(ScriptCmd_AreaSetDoorOpen, "YardDoor", true);
  Set(ScriptCmd_AreaSetDoorLockedToPeds, "YardDoor", true);
  EXPECT_TRUE(Ask(ScriptCmd_AreaIsDoorOpen, "YardDoor"));
  EXPECT_TRUE(Ask(ScriptCmd_AreaIsDoorLockedToPeds, "YardDoor"));
  // Three settings on one name share one entry.
  EXPECT_EQ(CDoorManager::GetDoorCount(), 1);
}

TEST_F(AreaDoorCommandsTest, ANumberSelectsOnlyATriggersDoorProp) {
  lua_settop(L, 0);
  lua_pushnumber(L, 3);
  lua_pushboolean(L, 1);
  ScriptCmd_AreaSetDoorOpen(L);
  EXPECT_EQ(CDoorManager::GetDoorCount(), 0);
  lua_settop(L, 0);
  lua_pushnumber(L, -1);
  // A query that finds no door still returns one value, false.
  EXPECT_EQ(ScriptCmd_AreaIsDoorOpen(L), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
}

}  // namespace
