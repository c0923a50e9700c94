// The sound commands whose owners exist: the fade switches, the listener's
// focus and the scripts' pause.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "audio/volume_rules.h"
#include "script/script_command_handlers.h"

namespace {

class SoundCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int s = 0; s < 5; ++s) saved_[s] = GetAudioFadeWithCamera(s);
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    for (int s = 0; s < 5; ++s) SetAudioFadeWithCamera(s, saved_[s]);
  }
  void Run(int (*command)(lua_State*), int flag = -1) {
    lua_settop(L, 0);
    if (flag >= 0) lua_pushboolean(L, flag);
    command(L);
  }
  lua_State* L = nullptr;
  bool saved_[5] = {};
};

TEST_F(SoundCommandsTest, FadeSwitchesFollowTheirCommandsAndDefaultToOn) {
  Run(ScriptCmd_SoundFadeWithCamera, 0);
  Run(ScriptCmd_MusicFadeWithCamera, 0);
  Run(ScriptCmd_CutsceneFadeWithCamera, 0);
  for (int s = 0; s < 5; ++s) EXPECT_FALSE(GetAudioFadeWithCamera(s)) << s;
  Run(ScriptCmd_SoundFadeWithCamera);
  for (int s : {2, 3, 4}) EXPECT_TRUE(GetAudioFadeWithCamera(s)) << s;
  EXPECT_FALSE(GetAudioFadeWithCamera(1));
  Run(ScriptCmd_MusicFadeWithCamera);
  EXPECT_TRUE(GetAudioFadeWithCamera(1));
  EXPECT_FALSE(GetAudioFadeWithCamera(0));
}

TEST_F(SoundCommandsTest, EffectsWithoutACueOrABankAreRefusedQuietly) {
  lua_settop(L, 0);
  EXPECT_EQ(ScriptCmd_SoundPlay2D(L), 0);
  lua_pushnumber(L, 1);
  lua_pushnumber(L, 2);
  lua_pushnumber(L, 3);
  EXPECT_EQ(ScriptCmd_SoundPlay3D(L), 0);
  lua_settop(L, 0);
  lua_pushstring(L, "NoSuch.bnk");
  EXPECT_EQ(ScriptCmd_SoundLoadBank(L), 0);
  EXPECT_EQ(ScriptCmd_SoundUnLoadBank(L), 0);
}

}  // namespace
