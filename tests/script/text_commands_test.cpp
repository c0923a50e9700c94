// Printing a text key in each style, and clearing what was printed.
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "camera/camera_manager.h"
#include "hud/hud_generic_text.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_script_text.h"
#include "script/text_commands.h"
#include "tests/support/case_names.h"

namespace {

// Builds the HUD afresh for each test, because the components fetched below belong to HUDManager
// and hold the printed text. The letterbox mode is reset on both sides, as it decides where a
// print without a style goes.
class TextCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HUDManager::Initialise();
    TheCamera.letterboxMode = 0;
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    TheCamera.letterboxMode = 0;
    HUDManager::Shutdown();
  }
  // Prints KEY for 3 seconds, with the style when one is given.
  void Print(int style, bool withStyle) {
    // Key, seconds and style are read by position. Leaving the style out is a case of its own and
    // not the same as passing 0.
    lua_settop(L, 0);
    lua_pushstring(L, "KEY");
    lua_pushnumber(L, 3);
    if (withStyle) lua_pushnumber(L, style);
    EXPECT_EQ(ScriptCmd_TextPrintBig(L), 0);
  }
  static HUDScriptText* Big() { return HUDManager::Get<HUDScriptText>(kHudBigScriptText); }
  static HUDScriptText* Small() { return HUDManager::Get<HUDScriptText>(kHudSmallScriptText); }
  static HUDGenericText* Lines() { return HUDManager::Get<HUDGenericText>(kHudGenericText); }
  // A missing component counts as not showing. The key is wrapped in a std::string so that the
  // characters are compared, not the pointers.
  static bool Shows(HUDScriptText* t) {
    return t && t->IsShowing() && std::string(t->GetKey()) == "KEY";
  }
  lua_State* L = nullptr;
};

// One print and the single place where its text must turn up.
struct StyleCase {
  std::string name;
  int style;
  bool withStyle;
  bool widescreen;
  int expect;  // 0 generic lines, 1 big, 2 small, 3 prompt, -1 nothing
};

class TextStyleTest : public TextCommandsTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(TextStyleTest, TheStylePicksTheComponent) {
  const StyleCase& c = GetParam();
  ASSERT_NE(Big(), nullptr);
  ASSERT_NE(Small(), nullptr);
  ASSERT_NE(Lines(), nullptr);
  // Must be set before the print, which looks at the mode when it chooses the component.
  TheCamera.letterboxMode = c.widescreen ? 1 : 0;
  Print(c.style, c.withStyle);
  // All four places are checked for every style, so a text that also appears in a second place
  // fails. For style 9 all four have to stay empty.
  EXPECT_EQ(Shows(Big()), c.expect == 1);
  EXPECT_EQ(Shows(Small()), c.expect == 2);
  EXPECT_EQ(Lines()->Line(0).text[0] != 0, c.expect == 0);
  EXPECT_EQ(std::string(HUDManager::GetPromptKey() ? HUDManager::GetPromptKey() : "") == "KEY",
            c.expect == 3);
}

void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

// The last two rows differ only in the letterbox: without a style the text goes to the generic
// lines, or to the small text when the letterbox is on. An explicit 0 is tested only with it off.
INSTANTIATE_TEST_SUITE_P(Styles, TextStyleTest,
                         ::testing::Values(StyleCase{"generic", 0, true, false, 0},
                                           StyleCase{"big", 1, true, false, 1},
                                           StyleCase{"small", 2, true, false, 2},
                                           StyleCase{"prompt", 3, true, false, 3},
                                           StyleCase{"unknown", 9, true, false, -1},
                                           StyleCase{"none", 0, false, false, 0},
                                           StyleCase{"none in widescreen", 0, false, true, 2}),
                         CaseName());

TEST_F(TextCommandsTest, ClearEmptiesTheLinesAndBothScriptTexts) {
  // Three styles are printed first so that each place being cleared has held something.
  Print(0, true);
  Print(1, true);
  Print(2, true);
  lua_settop(L, 0);
  ScriptCmd_TextClear(L);
  EXPECT_FALSE(Big()->IsShowing());
  EXPECT_FALSE(Small()->IsShowing());
  EXPECT_EQ(Lines()->Line(0).text[0], 0);
}

TEST_F(TextCommandsTest, AMissingKeyPrintsNothing) {
  lua_settop(L, 0);
  // A table is neither a string nor a number, so Lua gives no text for it. The style is 1, which
  // makes the big text the place where a wrongly accepted key would show.
  lua_newtable(L);
  lua_pushnumber(L, 3);
  lua_pushnumber(L, 1);
  ScriptCmd_TextPrintBig(L);
  EXPECT_FALSE(Big()->IsShowing());
}

}  // namespace
