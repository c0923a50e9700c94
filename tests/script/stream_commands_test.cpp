// The stream commands: requests of priority 6 on the music and ambience
// players, and arguments a script can get wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "audio/audio_manager.h"
#include "audio/banks/sound_bank_slot.h"
#include "audio/streams/interactive_music.h"
#include "script/script_command_handlers.h"

namespace {

// Runs each stream command as a plain C function on a bare Lua state whose stack the test fills by
// hand. The checks read the request left pending on a player, and no player update is run in
// between. Both players are reached through cSNDAudioManager and outlive the fixture, so they are
// initialised before a test and replaced with default ones after it.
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
    // The cutscene switch is static too. A test that leaves it on would otherwise pass that on to
    // the next.
    cSNDAudioManager::SetMusicDuringCutscenes(false);
  }
  lua_State* L = nullptr;
};

TEST_F(StreamCommandsTest, PlayRequestsCarryTheScriptPriorityAndTheirDefaults) {
  // Clearing the stack before each call keeps the name at index 1 and lets an omitted argument
  // really be absent.
  lua_settop(L, 0);
  lua_pushstring(L, "MS_Track.rsm");
  lua_pushnumber(L, 0.5);
  ScriptCmd_SoundPlayStream(L);
  const StreamRequest& r = cSNDAudioManager::MusicPlayer().Pending();
  EXPECT_EQ(r.state, kPlayerPlaying);
  EXPECT_EQ(r.priority, kStreamPriorityScript);
  EXPECT_EQ(r.key, HashSoundName("MS_Track.rsm"));
  EXPECT_EQ(r.loop, 1);
  // Only a name and a volume were pushed, so the loop and both fade times are the command's own
  // defaults in milliseconds. The preload further down is given a name alone and has a shorter
  // fade-in, 500.
  EXPECT_EQ(r.fadeIn, 2500);
  EXPECT_EQ(r.fadeOut, 2000);
  lua_settop(L, 0);
  lua_pushstring(L, "AM_Bed.rsm");
  ScriptCmd_SoundPlayAmbience(L);
  // The ambience command must land on the second player; the music player's request is checked
  // separately above and below.
  EXPECT_EQ(cSNDAudioManager::SecondPlayer().Pending().key, HashSoundName("AM_Bed.rsm"));
  lua_settop(L, 0);
  lua_pushstring(L, "MS_Other.rsm");
  ScriptCmd_SoundPreloadStreamNoLoop(L);
  const StreamRequest& p = cSNDAudioManager::MusicPlayer().Pending();
  EXPECT_EQ(p.state, kPlayerPreloaded);
  EXPECT_EQ(p.loop, 0);
  EXPECT_EQ(p.fadeIn, 500);
}

// One row of script arguments and what must remain of them in the request. With nameGiven false
// the wanted numbers are not looked at, because the test returns once it has seen that no request
// was made.
struct BadArgs {
  const char* name;
  bool nameGiven;
  double volume;
  double fadeIn;
  // A script number is a double but the request is compared as a float: 1e30 still fits and passes
  // unchanged, while infinity is held at the largest float. A negative volume is kept, and NaN
  // becomes 0.
  float wantVolume;
  // Sixteen bits wide, so a fade is clamped and does not wrap: 1e30 gives 65535, -5 gives 0, and
  // NaN gives 0.
  uint16_t wantFadeIn;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadArgs. Without it a failing case would be printed as raw bytes.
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
  // Without a name nothing may be requested: the state stays at 0 even though a volume and a fade
  // were supplied.
  if (!c.nameGiven) {
    EXPECT_EQ(r.state, 0);
    return;
  }
  EXPECT_EQ(r.volume, c.wantVolume);
  EXPECT_EQ(r.fadeIn, c.wantFadeIn);
}

// The name of each row becomes part of the test's name, so a new row needs a unique one made of
// letters, digits or underscores.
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
  // Called with no argument the switch goes on, whereas an explicit false turned it off just
  // above.
  ScriptCmd_MusicAllowPlayDuringCutscenes(L);
  EXPECT_TRUE(cSNDAudioManager::MusicDuringCutscenes());
  lua_settop(L, 0);
  // With nothing preloaded the command still returns one value, a false.
  EXPECT_EQ(ScriptCmd_SoundIsPreloadReady(L), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
}

// The interactive music's commands reach the scripted state (type 27).
class InteractiveStreamCommandsTest : public StreamCommandsTest {
 protected:
  // A reference to the single shared instance, not a copy. That is why the fixture clears it both
  // before and after each test.
  InteractiveMusic& music_ = InteractiveMusic::Get();
  void SetUp() override {
    // The base goes first here and last in TearDown, so the players and the Lua state exist for as
    // long as the music is in use.
    StreamCommandsTest::SetUp();
    music_.Clear();
  }
  void TearDown() override {
    music_.Clear();
    StreamCommandsTest::TearDown();
  }
  // One scripted state (priority 8) whose three levels own track words 0-2.
  void Index() {
    // Init is handed a loader that fills the buffer and returns the size of the image: 16 bytes of
    // header, a 64-byte state record and 12 more bytes, 92 in all.
    ASSERT_TRUE(music_.Init([](const char*, uint8_t* b, uint32_t) {
      std::vector<uint8_t> img(16, 0);
      img[0] = 1;
      img[12] = 3;
      uint8_t r[64] = {};
      r[0] = kMusicScriptedType;
      r[1] = 8;
      // The level entries are 10 bytes apart from offset 32, so the track indices 0, 1 and 2 go to
      // bytes 36, 46 and 56 of the record.
      for (int i = 0; i < 3; ++i) {
        r[32 + i * 10 + 2] = 1;
        r[32 + i * 10 + 4] = static_cast<uint8_t>(i);
      }
      img.insert(img.end(), r, r + 64);
      img.resize(img.size() + 12, 0);
      std::copy(img.begin(), img.end(), b);
      return static_cast<int32_t>(img.size());
    }));
  }
};

TEST_F(InteractiveStreamCommandsTest, PlayLockSetIntensityAndStop) {
  Index();
  lua_settop(L, 0);
  lua_pushstring(L, "MS_Fight.rsm");
  lua_pushnumber(L, 0.5);
  ScriptCmd_SoundPlayInteractiveStreamLocked(L);
  // The played name replaces track word 0, the one owned by the first level. The high-intensity
  // command below writes word 2, owned by the last.
  EXPECT_EQ(music_.Config().tracks[0], HashSoundName("MS_Fight.rsm"));
  EXPECT_EQ(music_.forcedType, kMusicScriptedType);
  EXPECT_EQ(music_.Config().states[0].fadeInMs, 2500);
  EXPECT_EQ(music_.Config().states[0].fadeOutMs, 2000);
  EXPECT_TRUE(music_.scriptedStream);
  lua_settop(L, 0);
  lua_pushstring(L, "MS_High.rsm");
  lua_pushnumber(L, 1.0);
  ScriptCmd_SoundSetHighIntensityStream(L);
  EXPECT_EQ(music_.Config().tracks[2], HashSoundName("MS_High.rsm"));
  // The image gave this state priority 8, so the rise to 11 comes from the command.
  EXPECT_EQ(music_.Config().states[0].priority, 11) << "a high-intensity track raises the state";
  lua_settop(L, 0);
  ScriptCmd_SoundStopInteractiveStream(L);
  EXPECT_FALSE(music_.scriptedStream);
  // Stopping also has to lift the lock that the locked play put on the type.
  EXPECT_EQ(music_.forcedType, kMusicTypeNone);
}

TEST_F(InteractiveStreamCommandsTest, BadArgumentsAreRefusedOrMadeSafe) {
  Index();
  lua_settop(L, 0);
  lua_pushnil(L);
  ScriptCmd_SoundPlayInteractiveStream(L);
  EXPECT_FALSE(music_.scriptedStream) << "a nil name plays nothing";
  lua_settop(L, 0);
  lua_pushstring(L, "MS_Fight.rsm");
  lua_pushnumber(L, std::numeric_limits<double>::quiet_NaN());
  lua_pushnumber(L, 1e30);
  ScriptCmd_SoundPlayInteractiveStream(L);
  EXPECT_EQ(music_.Config().states[0].levels[0].volume, 0);
  EXPECT_EQ(music_.Config().states[0].fadeInMs, 65535);
  // Numbers outside the accepted range all read as no race, -1, whatever their size or sign; 6
  // below is kept as given.
  for (double race : {-3.0, 1e30, -1e30}) {
    lua_settop(L, 0);
    lua_pushnumber(L, race);
    ScriptCmd_SoundSetCurrentGoKartRace(L);
    EXPECT_EQ(music_.goKartRace, -1) << race;
  }
  lua_settop(L, 0);
  lua_pushnumber(L, 6);
  ScriptCmd_SoundSetCurrentGoKartRace(L);
  EXPECT_EQ(music_.goKartRace, 6);
  lua_settop(L, 0);
  lua_pushboolean(L, 0);
  ScriptCmd_SoundEnableInteractiveMusic(L);
  EXPECT_TRUE(music_.Disabled());
  lua_settop(L, 0);
  // As with the cutscene switch, an absent argument means on.
  ScriptCmd_SoundEnableInteractiveMusic(L);
  EXPECT_FALSE(music_.Disabled());
  EXPECT_EQ(music_.skip, 2);
}

}  // namespace
