// The HUD commands on the components' shared states.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "hud/hud_component.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "script/script_command_handlers.h"

namespace {

// Calls the HUD script commands the way a script would, but straight from C++ on a bare Lua state,
// and checks what they did either by asking through another command or by reading the component
// itself. The components live in HUDManager, not in the Lua state, so SetUp builds both afresh and
// TearDown drops both. A test therefore sees one toggle's effect in a later question although the
// Lua stack is emptied in between.
class HudCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HUDManager::Initialise();
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    HUDManager::Shutdown();
  }
  void Toggle(int (*command)(lua_State*), int kind, bool on) {
    // Emptying the stack first makes the kind argument 1 and the flag argument 2, since results of
    // the previous command are still lying there.
    lua_settop(L, 0);
    lua_pushnumber(L, kind);
    lua_pushboolean(L, on);
    command(L);
  }
  bool Ask(int (*command)(lua_State*), int kind) {
    lua_settop(L, 0);
    lua_pushnumber(L, kind);
    // The count is checked before the top is read, because with no result pushed index -1 would be
    // the kind number itself, which Lua counts as true.
    EXPECT_EQ(command(L), 1);
    return lua_toboolean(L, -1) != 0;
  }
  void Run(int (*command)(lua_State*)) {
    lua_settop(L, 0);
    command(L);
  }
  static HUDComponent* Radar() { return HUDManager::GetComponent(kHudRadar); }
  lua_State* L = nullptr;
};

TEST_F(HudCommandsTest, SavedVisibilityComesBackAfterAScene) {
  // The two components start out different, one hidden and one shown, so that a restore which
  // merely showed or hid everything would fail.
  Toggle(ScriptCmd_ToggleHUDComponentVisibility, kHudRadar, false);
  Toggle(ScriptCmd_ToggleHUDComponentVisibility, kHudHealthMeter, true);
  Run(ScriptCmd_HUDSaveVisibility);
  EXPECT_FALSE(Ask(ScriptCmd_HUDComponentGetVisibility, kHudHealthMeter)) << "saving hides";
  // Changed after the save on purpose: the restore has to overwrite this with the saved hidden
  // state.
  Toggle(ScriptCmd_ToggleHUDComponentVisibility, kHudRadar, true);
  EXPECT_TRUE(Ask(ScriptCmd_HUDComponentGetVisibility, kHudRadar));
  Run(ScriptCmd_HUDRestoreVisibility);
  EXPECT_FALSE(Ask(ScriptCmd_HUDComponentGetVisibility, kHudRadar)) << "its saved state";
  EXPECT_TRUE(Ask(ScriptCmd_HUDComponentGetVisibility, kHudHealthMeter));
  Run(ScriptCmd_HUDClearAllElements);
  // All but the two that answer for themselves: the mission clock, which
  // cannot be hidden, and the clock warnings.
  EXPECT_EQ(HUDManager::CountVisibleComponents(), 2);
  EXPECT_TRUE(Ask(ScriptCmd_HUDComponentGetVisibility, kHudMissionTimer));
}

TEST_F(HudCommandsTest, LocksAndFlashesAndNumbersOutsideTheTable) {
  Toggle(ScriptCmd_ToggleHUDComponentLocked, kHudRadar, true);
  EXPECT_TRUE(Ask(ScriptCmd_HUDComponentGetLocked, kHudRadar));
  Toggle(ScriptCmd_ToggleHUDComponentFlashing, kHudRadar, true);
  EXPECT_TRUE(Ask(ScriptCmd_HUDComponentGetFlashing, kHudRadar));
  Toggle(ScriptCmd_ToggleHUDComponentFlashing, kHudRadar, false);
  // Read from the component directly, as the start time checked next to it has no command used
  // here.
  EXPECT_FALSE(Radar()->flashing);
  EXPECT_EQ(Radar()->flashStart, 0u) << "off: no start time";
  for (int kind : {-1, int(kHudKindCount), 1000}) {
    // Switched on first, so a false answer below shows that the number was refused and not just
    // that nothing had been set. The kinds tried are one below the table, the first past its end
    // and one far beyond.
    Toggle(ScriptCmd_ToggleHUDComponentVisibility, kind, true);
    EXPECT_FALSE(Ask(ScriptCmd_HUDComponentGetVisibility, kind)) << kind;
    EXPECT_FALSE(Ask(ScriptCmd_HUDComponentGetLocked, kind)) << kind;
  }
}

}  // namespace
