// The HUD commands on the screen as a whole.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "script/hud_screen_commands.h"
#include "script/script_command_handlers.h"

namespace {

int g_display = -1;

class HudScreenCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetHudScreenCommandHooks();
    g_display = -1;
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    SetHudScreenCommandHooks(saved_);
  }
  int Run(int (*command)(lua_State*), double a, bool b) {
    lua_settop(L, 0);
    lua_pushnumber(L, a);
    lua_pushboolean(L, b);
    return command(L);
  }
  HudScreenCommandHooks saved_;
  lua_State* L = nullptr;
};

TEST_F(HudScreenCommandsTest, InputIgnoredDisplayGoesToTheShell) {
  HudScreenCommandHooks h;
  h.setInputIgnoredDisplay = [](bool on) { g_display = on ? 1 : 0; };
  SetHudScreenCommandHooks(h);
  lua_settop(L, 0);
  lua_pushboolean(L, 1);
  EXPECT_EQ(ScriptCmd_HUDSetEnableInputIgnoredDisplay(L), 0);
  EXPECT_EQ(g_display, 1);
  lua_settop(L, 0);
  lua_pushnumber(L, 0);
  ScriptCmd_HUDSetEnableInputIgnoredDisplay(L);
  EXPECT_EQ(g_display, 0);
  SetHudScreenCommandHooks(HudScreenCommandHooks{});
  lua_settop(L, 0);
  lua_pushboolean(L, 1);
  ScriptCmd_HUDSetEnableInputIgnoredDisplay(L);  // no shell: nothing
  EXPECT_EQ(g_display, 0);
}

TEST_F(HudScreenCommandsTest, ScreenFadeValueHasNoEffect) {
  EXPECT_EQ(Run(ScriptCmd_SetScreenFadeValue, 128, true), 0);
  EXPECT_EQ(lua_gettop(L), 2) << "reads its arguments, pushes nothing";
  EXPECT_EQ(g_display, -1);
}

}  // namespace
