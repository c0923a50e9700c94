// The HUD commands on the screen as a whole.
#include <gtest/gtest.h>

#include <memory>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "script/script_command_handlers.h"
#include "services/shell_service.h"
#include "tests/support/scoped_service.h"

namespace {

// Checks the commands that act on the whole screen, using a fake shell that writes the last
// request it got into this variable: 1 for on, 0 for off, and -1 while it has not been called. The
// fake is installed only inside the test that needs it, through a scoped guard.
int g_display = -1;

struct FakeShell : ShellService {
  void SetInputIgnoredDisplay(bool on) override { g_display = on ? 1 : 0; }
};

class HudScreenCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_display = -1;
    L = luaL_newstate();
  }
  void TearDown() override { lua_close(L); }
  int Run(int (*command)(lua_State*), double a, bool b) {
    lua_settop(L, 0);
    lua_pushnumber(L, a);
    lua_pushboolean(L, b);
    return command(L);
  }
  lua_State* L = nullptr;
};

TEST_F(HudScreenCommandsTest, InputIgnoredDisplayGoesToTheShell) {
  FakeShell shell;
  auto guard = std::make_unique<ScopedService<ShellService>>(&shell);
  lua_settop(L, 0);
  lua_pushboolean(L, 1);
  EXPECT_EQ(ScriptCmd_HUDSetEnableInputIgnoredDisplay(L), 0);
  EXPECT_EQ(g_display, 1);
  lua_settop(L, 0);
  // Lua itself counts the number 0 as true, so the command has to treat numbers separately for
  // this to switch the display off.
  lua_pushnumber(L, 0);
  ScriptCmd_HUDSetEnableInputIgnoredDisplay(L);
  EXPECT_EQ(g_display, 0);
  // The fake is withdrawn before the empty guard takes its place, which is why the first guard
  // sits in a pointer.
  guard.reset();
  ScopedService<ShellService> none;
  lua_settop(L, 0);
  lua_pushboolean(L, 1);
  ScriptCmd_HUDSetEnableInputIgnoredDisplay(L);  // no shell: nothing
  // Still 0 from the earlier call although on was asked for, so the fake was not reached.
  EXPECT_EQ(g_display, 0);
}

TEST_F(HudScreenCommandsTest, ScreenFadeValueHasNoEffect) {
  EXPECT_EQ(Run(ScriptCmd_SetScreenFadeValue, 128, true), 0);
  EXPECT_EQ(lua_gettop(L), 2) << "reads its arguments, pushes nothing";
  EXPECT_EQ(g_display, -1);
}

}  // namespace
