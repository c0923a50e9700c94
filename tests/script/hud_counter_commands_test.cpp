// The counter, paper route, monitor, inventory and photography commands with
// the arguments scripts may hand them: nil, NaN, huge numbers and wrong types.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "hud/hud_generic_counter.h"
#include "hud/hud_inventory.h"
#include "hud/hud_manager.h"
#include "hud/hud_photo.h"
#include "hud/hud_small_components.h"
#include "script/script_command_handlers.h"

namespace {

using Command = int (*)(lua_State*);

// Feeds commands raw doubles or nils and reads the outcome from the component, from the photo
// settings or from the Lua stack. The photo settings are not part of what HUDManager builds, so
// they are reset by hand on both sides of a test.
class HudCounterCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An earlier test of the program may have left the photo settings set.
    ThePhotoSettings() = PhotoSettings{};
    HUDManager::Initialise();
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    HUDManager::Shutdown();
    ThePhotoSettings() = PhotoSettings{};
  }
  // Runs the command with numbers (NaN allowed); returns its result count.
  int Call(Command command, std::vector<double> args) {
    // Earlier arguments and results must go first, or the command would take them for its own
    // leading arguments.
    lua_settop(L, 0);
    for (double a : args) lua_pushnumber(L, a);
    return command(L);
  }
  // Pushes real nils, which Lua tells apart from arguments that are absent; Call with an empty
  // list covers the absent case.
  int CallNil(Command command, int count) {
    lua_settop(L, 0);
    for (int i = 0; i < count; ++i) lua_pushnil(L);
    return command(L);
  }
  // Reads a value that is no number as 0, so it suits number results only.
  double Top() { return lua_tonumber(L, -1); }
  HUDGenericCounter* Counter() { return HUDManager::Get<HUDGenericCounter>(kHudGenericCounter); }
  lua_State* L = nullptr;
};

// NaN compares false with every number, so a clamp made of less-than and greater-than tests alone
// would let it through to the integer conversion.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(HudCounterCommandsTest, CounterNumbersArriveClampedOrZero) {
  Call(ScriptCmd_CounterSetMax, {1e30});
  EXPECT_EQ(Counter()->maximum, std::numeric_limits<int32_t>::max());
  Call(ScriptCmd_CounterSetCurrent, {kNaN});
  EXPECT_EQ(Counter()->current, 0);
  // Starts from the 0 that NaN left, so the huge step has to stop exactly at the maximum set
  // above, 2147483647.
  Call(ScriptCmd_CounterIncrementCurrent, {1e30});
  EXPECT_EQ(Counter()->current, Counter()->maximum) << "never past the maximum, no overflow";
  EXPECT_EQ(Call(ScriptCmd_CounterGetCurrent, {}), 1);
  // One case for each channel: -5 rises to 0, 1e30 falls to 255, NaN becomes 0 and 128 passes
  // unchanged.
  Call(ScriptCmd_CounterSetTextColour, {-5, 1e30, kNaN, 128});
  EXPECT_EQ(Counter()->textColour, (CColourRGBA{0, 255, 0, 128}));
  Call(ScriptCmd_CounterSetTextXYOffset, {kNaN, 1e30});
  EXPECT_TRUE(std::isfinite(Counter()->textOffset.y));
}

TEST_F(HudCounterCommandsTest, NilKeysAreRefusedSafely) {
  // Four nils go to each command, however many arguments it reads. For the commands outside the
  // counter, coming back without a crash is the whole check.
  for (Command c : {ScriptCmd_CounterSetText, ScriptCmd_CounterSetIcon, ScriptCmd_CounterEnableRoll,
                    ScriptCmd_ObjTimerSetText, ScriptCmd_MonitorSetText,
                    ScriptCmd_StruggleButtonSetText, ScriptCmd_PhotoSetValid})
    CallNil(c, 4);
  EXPECT_EQ(Counter()->textKey[0], 0);
  EXPECT_EQ(Counter()->icon, nullptr);
  // Lua turns a number into its text when a string is asked for, so this is a valid key and not a
  // refused one.
  Call(ScriptCmd_CounterSetText, {12345});
  EXPECT_STREQ(Counter()->textKey, "12345") << "a number is read as its text";
}

TEST_F(HudCounterCommandsTest, PaperRouteAndMonitorLinesOutOfRange) {
  auto* paper = HUDManager::Get<HUDNewspaper>(kHudNewspaper);
  Call(ScriptCmd_NewspaperSetDeliveredPapers, {1e30});
  // The count already stands at the largest int32_t, so adding one without a check would be signed
  // overflow.
  Call(ScriptCmd_NewspaperAddDeliverdPaper, {});
  EXPECT_EQ(paper->delivered, std::numeric_limits<int32_t>::max()) << "saturates";
  Call(ScriptCmd_NewspaperSetMaxPapers, {kNaN});
  EXPECT_EQ(Call(ScriptCmd_NewspaperGetMaxPapers, {}), 1);
  EXPECT_EQ(Top(), 0.0);
  lua_settop(L, 0);
  // Pushed by hand because Call takes numbers only. The line number is far outside the list, so
  // the loop below expects no line to have received the text.
  lua_pushnumber(L, 1e30);
  lua_pushstring(L, "HELLO");
  ScriptCmd_MonitorSetText(L);
  Call(ScriptCmd_MonitorSetGreyed, {kNaN, 1});
  auto* monitor = HUDManager::Get<HUDMonitor>(kHudMonitor);
  for (const MonitorLine& l : monitor->lines) EXPECT_EQ(l.key[0], 0);
  EXPECT_TRUE(monitor->lines[0].greyed) << "NaN reads as line 0";
}

TEST_F(HudCounterCommandsTest, InventoryAndPhotography) {
  auto* inventory = HUDManager::Get<HUDInventory>(kHudInventory);
  // The last two arguments are the old and the new count. Going from 1e30 to -1e30 is a loss and
  // adds no entry, while 0 to 3 below is a gain and adds one entry, not three.
  Call(ScriptCmd_HUDInventoryDisplayChange, {kNaN, 1e30, -1e30});
  EXPECT_EQ(inventory->count, 0) << "a loss is not noticed";
  Call(ScriptCmd_HUDInventoryDisplayChange, {1e30, 0, 3});
  EXPECT_EQ(inventory->count, 1);
  Call(ScriptCmd_HUDPhotographySetSaveLevel1, {1});
  EXPECT_EQ(ThePhotoSettings().AlbumCapacity(), 5);
  // Two results come back, so the taken flag is at -2, below the second one.
  EXPECT_EQ(Call(ScriptCmd_PhotoHasBeenTaken, {}), 2);
  EXPECT_FALSE(lua_toboolean(L, -2));
  // Set on the component directly, standing in for a picture being taken.
  HUDManager::Get<HUDPhoto>(kHudPhotography)->photoTaken = true;
  Call(ScriptCmd_PhotoHasBeenTaken, {});
  EXPECT_TRUE(lua_toboolean(L, -2));
  Call(ScriptCmd_PhotoHasBeenTaken, {});
  EXPECT_FALSE(lua_toboolean(L, -2)) << "asking clears it";
}

}  // namespace
