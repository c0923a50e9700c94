// The game-wide switches the mission commands flip, through the wired hooks
// to their owners: the transitions' two permissions and the frame lock.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
#include <lauxlib.h>
}

#include "app/game_state.h"
#include "render/render_provider.h"
#include "render/render_services.h"
#include "script/mission_commands.h"
#include "script/script_command_handlers.h"
#include "tests/support/scoped_service.h"
#include "world/region/area_transitions.h"

namespace {

// Runs one set of checks over a table of switches, each row pairing a script command with the
// function that reads its effect back and the value expected after a reset. The switches belong to
// the area transitions and to the renderer, not to the Lua state, so both owners are reset around
// each test. A new switch needs a row here and, if its owner is another one, a reset in
// ResetSwitchOwners.
struct SwitchCase {
  const char* name;
  int (*command)(lua_State*);
  bool (*read)();
  bool initially;
};

const SwitchCase kSwitches[] = {
    {"AllowAreaTransitions", ScriptCmd_AllowAreaTransitions, AreaTransitionManager::IsEnabled,
     true},
    {"MissionAllowAmbientTransitions", ScriptCmd_MissionAllowAmbientTransitions,
     AreAmbientTransitionsAllowed, true},
    {"LockFPS30", ScriptCmd_LockFPS30, IsFPS30Locked, false},
};

void ResetSwitchOwners() {
  ResetAreaState();
  ResetRenderState();
}

class MissionSwitchCommandsTest : public ::testing::Test {
 protected:
  // As a member it is in place before SetUp runs and remains until after TearDown, so both resets
  // happen with the render service installed.
  ScopedProvider<RenderService, RenderProvider> render_;
  void SetUp() override {
    ResetSwitchOwners();
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    ResetSwitchOwners();
  }
  void Set(const SwitchCase& c, bool on) {
    lua_settop(L, 0);
    lua_pushboolean(L, on);
    EXPECT_EQ(c.command(L), 0) << c.name << " gives no result";
  }
  lua_State* L = nullptr;
};

TEST_F(MissionSwitchCommandsTest, EachSwitchTurnsOffAndOnAgain) {
  for (const SwitchCase& c : kSwitches) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.read(), c.initially);
    // Flipped away from its starting value first, so a command that did nothing would be caught
    // for the switch that starts off as well as for those that start on.
    Set(c, !c.initially);
    EXPECT_EQ(c.read(), !c.initially);
    Set(c, c.initially);
    EXPECT_EQ(c.read(), c.initially);
    // A missing argument reads as false.
    lua_settop(L, 0);
    c.command(L);
    EXPECT_FALSE(c.read());
  }
}

TEST_F(MissionSwitchCommandsTest, ResetsPutTheSwitchesBack) {
  // Leaves both transition permissions off and the frame lock on, the opposite of a fresh start,
  // so whatever the next reset touches will show.
  for (const SwitchCase& c : kSwitches) Set(c, !c.initially);
  // The manager's reset enables its update again and keeps the ambient
  // permission; the frame lock is untouched by it.
  AreaTransitionManager::Reset();
  EXPECT_TRUE(AreaTransitionManager::IsEnabled());
  EXPECT_FALSE(AreAmbientTransitionsAllowed());
  EXPECT_TRUE(IsFPS30Locked());
  ResetSwitchOwners();
  for (const SwitchCase& c : kSwitches) EXPECT_EQ(c.read(), c.initially) << c.name;
}

TEST_F(MissionSwitchCommandsTest, TheTransitionPermissionsAreGameStateAndTheLockIsNot) {
  // Taken after SetUp's resets, so it stands for all switches at their starting values.
  const uint64_t start = HashAllGameState();
  for (const SwitchCase& c : kSwitches) {
    SCOPED_TRACE(c.name);
    Set(c, !c.initially);
    // The lock is the one row whose change must leave the hash as it was.
    const bool gameState = c.command != ScriptCmd_LockFPS30;
    EXPECT_EQ(HashAllGameState() != start, gameState);
    Set(c, c.initially);
    // The hash has to follow the present value and not the fact that something was written, so
    // setting a switch back restores it exactly.
    EXPECT_EQ(HashAllGameState(), start);
  }
}

}  // namespace
