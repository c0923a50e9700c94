// The arcade commands as scripts call them: only on a current arcade game,
// on layers and live sprites that exist, with the engine's units; and
// script functions the engine calls back, one of which replaces itself.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "minigames/arcade/mg_arcade.h"
#include "minigames/framework/minigame_factory.h"
#include "peds/player_slot.h"
#include "platform/log.h"
#include "script/script_binding.h"
#include "script/lua_script.h"
#include "script/script_command_handlers.h"
#include "script/script_mgr.h"
#include "tests/minigames/minigame_fixture.h"
#include "tools/lib/script_archive_writer.h"

namespace {

using Command = int (*)(lua_State*);

// Calls the command handlers directly as C functions on the fixture's Lua state, so arguments and
// results go through the Lua stack just as in a script call.
class ArcadeCommandsTest : public MinigameLuaTest {
 protected:
  // Runs a command with number arguments; its results, in order.
  std::vector<double> Call(Command command, std::vector<double> args) {
    // The stack is emptied first because handlers read their arguments from index 1; leftovers
    // from the last call would be taken as arguments.
    lua_settop(L, 0);
    for (double a : args) lua_pushnumber(L, a);
    const int before = lua_gettop(L);
    const int n = command(L);
    // Lua takes as many results as the handler says it returns, so that number must match what was
    // really pushed.
    EXPECT_EQ(lua_gettop(L) - before, n);
    std::vector<double> out;
    // Counts from -n up to -1 to keep the results in the order pushed. Booleans are turned into 0
    // or 1 here because lua_tonumber gives 0 for both true and false.
    for (int i = n; i > 0; --i)
      out.push_back(lua_isboolean(L, -i) ? double(lua_toboolean(L, -i)) : lua_tonumber(L, -i));
    return out;
  }
  double One(Command command, std::vector<double> args) {
    const std::vector<double> r = Call(command, args);
    // The odd value marks a missing result, so it cannot be mistaken for the -1 that commands
    // return on failure.
    return r.empty() ? -12345.0 : r[0];
  }
  MGArcade* StartArcade() {
    EXPECT_TRUE(CreateMinigameOfKind(kMinigameArcade));
    StartCurrentMinigame();
    // The cast relies on the kind requested above; the current game must be an arcade one.
    return static_cast<MGArcade*>(GetCurrentMinigame());
  }
};

TEST_F(ArcadeCommandsTest, WithoutAnArcadeGameNothingIsWritten) {
  EXPECT_EQ(One(ScriptCmd_MGArcade_CreateLayer, {320, 240}), -1.0);
  // A game of another kind is current now, so the commands must check the kind and not just that a
  // game exists.
  ASSERT_TRUE(CreateMinigameOfKind(kMinigameEnglish));
  EXPECT_EQ(One(ScriptCmd_MGArcade_CreateLayer, {320, 240}), -1.0);
  EXPECT_EQ(One(ScriptCmd_MGArcade_GetDialogActive, {}), 0.0);
  // Two numbers come back even on failure, so a script that assigns both x and y gets values for
  // each.
  EXPECT_EQ(Call(ScriptCmd_MGArcade_Sprite_GetPos, {0, 0}), (std::vector<double>{0, 0}));
  Call(ScriptCmd_MGArcade_SetRasteryEffect, {1});
  const auto lines = plat::RecentLogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("MGArcade_SetRasteryEffect: no arcade game is current"),
            std::string::npos);
}

TEST_F(ArcadeCommandsTest, BadLayersAndSpritesAreRefused) {
  MGArcade* a = StartArcade();
  ASSERT_NE(a, nullptr);
  const double layer = One(ScriptCmd_MGArcade_CreateLayer, {320, 240});
  ASSERT_EQ(layer, 0.0);
  ASSERT_EQ(One(ScriptCmd_MGArcade_Layer_AddSprite, {layer}), 0.0);
  // A layer nobody made, an index past the live ones, the array's end, below it.
  Call(ScriptCmd_MGArcade_Layer_SetPos, {3, 10, 10});
  for (double sprite : {1.0, 5.0, 200.0, -1.0}) {
    Call(ScriptCmd_MGArcade_Sprite_SetPos, {layer, sprite, 7, 7});
    // Reading is refused as well as writing: -1 stands for no texture.
    EXPECT_EQ(One(ScriptCmd_MGArcade_Sprite_GetTexture, {layer, sprite}), -1.0);
  }
  EXPECT_EQ(One(ScriptCmd_MGArcade_Layer_AddSprite, {9}), -1.0);
  MGArcadeLayer* l = a->screen.FindLayer(0);
  ASSERT_NE(l, nullptr);
  EXPECT_FLOAT_EQ(l->posX, 0.0f);
  EXPECT_EQ(l->count, 1);
  // Walks the whole sprite array, beyond the single live entry, so a stray write into an unused
  // slot would be noticed too.
  for (const MGArcadeSprite& s : l->sprites) EXPECT_FLOAT_EQ(s.posX, 0.0f);
  // The same command with a valid index does write, which shows that the refusals above came from
  // the indices.
  Call(ScriptCmd_MGArcade_Sprite_SetPos, {layer, 0, 7, 8});
  EXPECT_EQ(Call(ScriptCmd_MGArcade_Sprite_GetPos, {layer, 0}), (std::vector<double>{7, 8}));
}

TEST_F(ArcadeCommandsTest, LayersAreCentredOnTheirPosition) {
  MGArcade* a = StartArcade();
  EXPECT_EQ(One(ScriptCmd_MGArcade_CreateLayer, {320, 240}), 0.0);
  // Layer numbers count up from 0 in order of creation.
  EXPECT_EQ(One(ScriptCmd_MGArcade_CreateLayer, {100, 50}), 1.0);
  const MGArcadeLayer* l = a->screen.FindLayer(1);
  ASSERT_NE(l, nullptr);
  // The offset is minus half the size, so 100 by 50 gives -50 and -25 and the layer's position is
  // its middle.
  EXPECT_FLOAT_EQ(l->offsetX, -50.0f);
  EXPECT_FLOAT_EQ(l->offsetY, -25.0f);
  EXPECT_FLOAT_EQ(l->width, 100.0f);
  Call(ScriptCmd_MGArcade_Layer_SetCol, {1, 300, 2, 3, 4});
  EXPECT_EQ(l->colour, (CColourRGBA{44, 2, 3, 4}));  // components keep their low byte
  // No function was passed when the layer was made, so there is nothing to call back.
  EXPECT_FALSE(l->update.IsSet());
}

TEST_F(ArcadeCommandsTest, SpriteUnitsAndTheirEdgeCases) {
  MGArcade* a = StartArcade();
  One(ScriptCmd_MGArcade_CreateLayer, {640, 480});
  One(ScriptCmd_MGArcade_Layer_AddSprite, {0});
  MGArcadeSprite& s = a->screen.FindLayer(0)->sprites[0];
  Call(ScriptCmd_MGArcade_Sprite_SetRot, {0, 0, 270});
  // Scripts give degrees and the sprite keeps radians, wrapped to the short way round: 270 becomes
  // -90, or about -1.5708.
  EXPECT_NEAR(s.rotation, -1.5707963f, 1e-5f);
  EXPECT_NEAR(One(ScriptCmd_MGArcade_Sprite_GetRot, {0, 0}), -90.0, 1e-3);
  Call(ScriptCmd_MGArcade_Sprite_SetRotAcc, {0, 0, 540});  // the speed is not wrapped
  // The value given to SetRotAcc is read back through GetRotSpeed.
  EXPECT_NEAR(One(ScriptCmd_MGArcade_Sprite_GetRotSpeed, {0, 0}), 540.0, 1e-3);
  EXPECT_EQ(One(ScriptCmd_MGArcade_Sprite_AddTextParam, {0, 0, 5}), 0.0);
  EXPECT_EQ(One(ScriptCmd_MGArcade_Sprite_AddTextParam, {0, 0, 6}), 1.0);
  // A sprite has room for two text parameters. Adding returns the new index, or -1 once both are
  // taken.
  EXPECT_EQ(One(ScriptCmd_MGArcade_Sprite_AddTextParam, {0, 0, 7}), -1.0);
  Call(ScriptCmd_MGArcade_Sprite_SetTextParam, {0, 0, 1, 9});
  // Index 2 is past the last parameter, so the call is ignored; the one before it changes index 1
  // from 6 to 9.
  Call(ScriptCmd_MGArcade_Sprite_SetTextParam, {0, 0, 2, 11});
  EXPECT_EQ(s.textParamCount, 2);
  EXPECT_FLOAT_EQ(s.textParams[0], 5.0f);
  EXPECT_FLOAT_EQ(s.textParams[1], 9.0f);
  // Setting the size also sets the collision box and centres the sprite: 20 by 10 gives an x
  // offset of -10 and a collision height of 10.
  Call(ScriptCmd_MGArcade_Sprite_SetSize, {0, 0, 20, 10});
  EXPECT_FLOAT_EQ(s.offsetX, -10.0f);
  EXPECT_FLOAT_EQ(s.collY, 10.0f);
  // With a single size given, the height goes back to 0, which marks the collision shape as a
  // circle.
  Call(ScriptCmd_MGArcade_Sprite_SetCollSize, {0, 0, 12});
  EXPECT_FLOAT_EQ(s.collX, 12.0f);
  EXPECT_FLOAT_EQ(s.collY, 0.0f);  // a circle again
  Call(ScriptCmd_MGArcade_Sprite_SetTextToScoreName, {0, 0, 2, 0, 1});
  EXPECT_EQ(s.scoreGame, 2);
  EXPECT_EQ(s.scoreChar, 1);
  EXPECT_TRUE(s.IsText());
  Call(ScriptCmd_MGArcade_Sprite_SetVisible, {0, 0, 1});
  EXPECT_EQ(s.visible, 1);
}

TEST_F(ArcadeCommandsTest, DrawTextAlwaysGivesBothParameters) {
  MGArcade* a = StartArcade();
  lua_settop(L, 0);
  lua_pushnumber(L, 10);
  lua_pushnumber(L, -20);
  // The key is a string, so the arguments are pushed by hand; Call passes numbers only.
  lua_pushstring(L, "ZED");
  ScriptCmd_MGArcade_DrawText(L);
  ASSERT_EQ(a->screen.textCount, 1);
  // The script gave no parameters, yet the text entry holds two, both 0, instead of whatever the
  // slot held before.
  EXPECT_EQ(a->screen.texts[0].paramCount, 2);
  EXPECT_FLOAT_EQ(a->screen.texts[0].params[0], 0.0f);
  EXPECT_FLOAT_EQ(a->screen.texts[0].params[1], 0.0f);
  EXPECT_FLOAT_EQ(a->screen.texts[0].y, -20.0f);
  EXPECT_STREQ(a->screen.texts[0].key, "ZED");
}

TEST_F(ArcadeCommandsTest, MathsAndGeometry) {
  MGArcade* a = StartArcade();
  One(ScriptCmd_MGArcade_CreateLayer, {640, 480});
  One(ScriptCmd_MGArcade_Layer_AddSprite, {0});
  One(ScriptCmd_MGArcade_Layer_AddSprite, {0});
  // The sign is dropped before the root is taken, so -16 gives 4 and not NaN.
  EXPECT_NEAR(One(ScriptCmd_MGArcade_Sqrt, {-16}), 4.0, 1e-6);
  EXPECT_NEAR(One(ScriptCmd_MGArcade_Cos, {0}), 1.0, 1e-6);
  // Both sprites still lie at the origin. With a distance of 0 there is no direction to divide
  // out, so the fixed answer (1, 0) is given.
  EXPECT_EQ(Call(ScriptCmd_MGArcade_GetOrientationBetweenSprites, {0, 0, 0, 1}),
            (std::vector<double>{1, 0}));
  a->screen.FindLayer(0)->sprites[1].posX = 3.0f;
  a->screen.FindLayer(0)->sprites[1].posY = -4.0f;
  // The offsets 3 and -4 give a distance of 5, and dividing by it gives the direction (0.6, -0.8)
  // from the first sprite to the second.
  EXPECT_NEAR(One(ScriptCmd_MGArcade_GetDistanceBetweenSprites, {0, 0, 0, 1}), 5.0, 1e-6);
  const std::vector<double> dir =
      Call(ScriptCmd_MGArcade_GetOrientationBetweenSprites, {0, 0, 0, 1});
  ASSERT_EQ(dir.size(), 2u);
  EXPECT_NEAR(dir[0], 0.6, 1e-6);
  EXPECT_NEAR(dir[1], -0.8, 1e-6);
}

// A script of our own: compiled here, run by the script manager.
std::vector<uint8_t> Compile(const char* source) {
  // Compiles in a separate Lua state, so nothing is left behind in the state under test. A syntax
  // error gives an empty result, which the caller must check.
  lua_State* S = luaL_newstate();
  std::vector<uint8_t> bytes;
  if (luaL_loadstring(S, source) == 0)
    lua_dump(
        S,
        [](lua_State*, const void* p, size_t n, void* out) {
          auto* v = static_cast<std::vector<uint8_t>*>(out);
          // Lua may hand over the bytecode in several pieces, so each one is appended; returning 0
          // tells it to go on.
          v->insert(v->end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
          return 0;
        },
        &bytes);
  lua_close(S);
  return bytes;
}

// Each call adds to one of the player's stored counters: 1 the sprite's
// first function, 2 the one it put in its place (plus its sprite index + 10
// in 5), 3 the layer's, 4 the screen's (plus dt in ms in 6).
constexpr const char* kCabinet = R"(
local function bump(n, by)
  PlayerSetScriptSavedData(n, PlayerGetScriptSavedData(n) + (by or 1))
end
function gamemain() while true do Wait(1000000) end end
function setup()
  MinigameCreate("ARCADE", true)
  local layer = MGArcade_CreateLayer(320, 240, 0, function(dt, id) bump(3) end)
  MGArcade_Layer_AddSprite(layer, function(dt, l, i)
    bump(1)
    MGArcade_Sprite_SetUpdateFunc(l, i, function(dt2, l2, i2)
      bump(2)
      bump(5, i2 + 10)
    end)
  end)
  MGArcade_InitScreen(1, 2, 3, -1, -1, function(dt)
    bump(4)
    bump(6, math.floor(dt * 1000 + 0.5))
  end)
end
)";

TEST_F(ArcadeCommandsTest, ScriptFunctionsAreCalledBackAndMayReplaceThemselves) {
  const std::vector<uint8_t> util = CompiledScriptBytes("util");
  const std::vector<uint8_t> main = Compile(kCabinet);
  ASSERT_FALSE(util.empty());
  ASSERT_FALSE(main.empty());
  // The util script goes into the archive beside the test's own script, and both must be written
  // before the script manager starts up.
  ASSERT_TRUE(WriteScriptArchive(root_, {{"util.lur", util}, {"main.lur", main}}));
  CScriptMgr::Initialise();
  CLuaScript* script = CScriptMgr::FindScript("main.lua");
  ASSERT_NE(script, nullptr);
  CScriptMgr::SetCurrentScript(script);
  // The script's setup creates the arcade game and registers its functions, so StartArcade is not
  // used here.
  script->CallFunction("setup", 0, 0, false);
  auto* a = static_cast<MGArcade*>(GetCurrentMinigame());
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->kind, kMinigameArcade);
  a->Update();
  a->Update();
  // The first update runs the sprite's first function, which replaces itself; the second runs the
  // replacement, so counters 1 and 2 each end at 1. The layer and screen functions run both times.
  // Counter 5 is sprite index 0 plus 10, and counter 6 is two steps of 20 ms.
  const int32_t expected[] = {1, 1, 2, 2, 10, 40};
  for (int n = 1; n <= 6; ++n)
    EXPECT_EQ(CPlayerSlot::GetStoredCounter(n), expected[n - 1]) << "counter " << n;
  DestroyCurrentMinigame(false);
  // Destroying the game must release all its script functions, including the one that was replaced
  // while it was running.
  EXPECT_EQ(CountLiveCallbacks(), 0);
}
}  // namespace
