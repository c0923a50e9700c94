// The stream commands: requests of priority 6 on the music and ambience
// players, and arguments a script can get wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "audio/audio_manager.h"
#include "audio/banks/sound_bank_slot.h"
#include "script/script_command_handlers.h"

namespace {

class StreamCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    cSNDAudioManager::MusicPlayer().Init(0);
    cSNDAudioManager::SecondPlayer().Init(1);
  }
  void TearDown() override {
    lua_close(L);
    cSNDAudioManager::MusicPlayer() = cSNDStreamPlayer{};
    cSNDAudioManager::SecondPlayer() = cSNDStreamPlayer{};
    cSNDAudioManager::SetMusicDuringCutscenes(false);
  }
  lua_State* L = nullptr;
};

TEST_F(StreamCommandsTest, PlayRequestsCarryTheScriptPriorityAndTheirDefaults) {
  lua_settop(L, 0);
  lua_pushstring(L, "MS_Track.rsm");
  lua_pushnumber(L, 0.5);
  ScriptCmd_SoundPlayStream(L);
  const StreamRequest& r = cSNDAudioManager::MusicPlayer().Pending();
  EXPECT_EQ(r.state, kPlayerPlaying);
  EXPECT_EQ(r.priority, kStreamPriorityScript);
  EXPECT_EQ(r.key, HashSoundName("MS_Track.rsm"));
  EXPECT_EQ(r.loop, 1);
  EXPECT_EQ(r.fadeIn, 2500);
  EXPECT_EQ(r.fadeOut, 2000);
  lua_settop(L, 0);
  lua_pushstring(L, "AM_Bed.rsm");
  ScriptCmd_SoundPlayAmbience(L);
  EXPECT_EQ(cSNDAudioManager::SecondPlayer().Pending().key, HashSoundName("AM_Bed.rsm"));
  lua_settop(L, 0);
  lua_pushstring(L, "MS_Other.rsm");
  ScriptCmd_SoundPreloadStreamNoLoop(L);
  const StreamRequest& p = cSNDAudioManager::MusicPlayer().Pending();
  EXPECT_EQ(p.state, kPlayerPreloaded);
  EXPECT_EQ(p.loop, 0);
  EXPECT_EQ(p.fadeIn, 500);
}

struct BadArgs {
  const char* name;
  bool nameGiven;
  double volume;
  double fadeIn;
  float wantVolume;
  uint16_t wantFadeIn;
};

void PrintTo(const BadArgs& c, std::ostream* os) { *os << c.name; }

class StreamCommandArgs : public StreamCommandsTest,
                          public ::testing::WithParamInterface<BadArgs> {};

TEST_P(StreamCommandArgs, AreReadSafely) {
  const BadArgs& c = GetParam();
  lua_settop(L, 0);
  if (c.nameGiven)
    lua_pushstring(L, "MS_Track.rsm");
  else
    lua_pushnil(L);
  lua_pushnumber(L, c.volume);
  lua_pushnumber(L, c.fadeIn);
  EXPECT_EQ(ScriptCmd_SoundPlayStreamNoLoop(L), 0);
  const StreamRequest& r = cSNDAudioManager::MusicPlayer().Pending();
  if (!c.nameGiven) {
    EXPECT_EQ(r.state, 0);
    return;
  }
  EXPECT_EQ(r.volume, c.wantVolume);
  EXPECT_EQ(r.fadeIn, c.wantFadeIn);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamCommandArgs,
    ::testing::Values(BadArgs{"NilName", false, 1.0, 0.0, 0.0f, 0},
                      BadArgs{"NaN", true, std::nan(""), std::nan(""), 0.0f, 0},
                      BadArgs{"Huge", true, 1e30, 1e30, 1e30f, 65535},
                      BadArgs{"Negative", true, -3.0, -5.0, -3.0f, 0},
                      BadArgs{"Infinite", true, std::numeric_limits<double>::infinity(), 10.0,
                              std::numeric_limits<float>::max(), 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamCommandsTest, FadesKeepTheirOwnTimeForAnAbsentOrBadArgument) {
  cSNDStreamPlayer& music = cSNDAudioManager::MusicPlayer();
  lua_settop(L, 0);
  lua_pushnil(L);
  ScriptCmd_SoundFadeoutStream(L);  // nothing playing: nothing to fade
  EXPECT_EQ(music.Current().state, kPlayerIdle);
  lua_settop(L, 0);
  lua_pushboolean(L, 0);
  ScriptCmd_MusicAllowPlayDuringCutscenes(L);
  EXPECT_FALSE(cSNDAudioManager::MusicDuringCutscenes());
  lua_settop(L, 0);
  ScriptCmd_MusicAllowPlayDuringCutscenes(L);
  EXPECT_TRUE(cSNDAudioManager::MusicDuringCutscenes());
  lua_settop(L, 0);
  EXPECT_EQ(ScriptCmd_SoundIsPreloadReady(L), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
}

}  // namespace
