// The sound commands whose owners exist: the fade switches, the listener's
// focus, the scripts' pause and 2D loop, and closer sounds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/core/frame_timer.h"
#include "audio/audio_manager.h"
#include "audio/emitter_queue.h"
#include "audio/positional_loops.h"
#include "audio/sfx_item.h"
#include "audio/volume_rules.h"
#include "platform/clock_control.h"
#include "script/script_command_handlers.h"

namespace {

// Runs the sound commands on a bare Lua state and checks the switches, queue entries, emitters and
// loop slots they change. The audio state belongs to the process, not to the Lua state, so the
// fixture saves the five fade switches and puts them back, while other tests clear the emitters or
// loops they are about to use. The derived fixture also starts the audio manager, whose queue the
// 2D loop needs.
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
  // A flag of -1 calls the command with an empty stack, which is how the tests reach its default;
  // 0 or 1 is pushed as a boolean.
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
  // Without an argument the switch goes on. This command governs switches 2, 3 and 4, the music
  // command 1 and the cutscene command 0, so the other two stay off here.
  Run(ScriptCmd_SoundFadeWithCamera);
  for (int s : {2, 3, 4}) EXPECT_TRUE(GetAudioFadeWithCamera(s)) << s;
  EXPECT_FALSE(GetAudioFadeWithCamera(1));
  Run(ScriptCmd_MusicFadeWithCamera);
  EXPECT_TRUE(GetAudioFadeWithCamera(1));
  EXPECT_FALSE(GetAudioFadeWithCamera(0));
}

TEST_F(SoundCommandsTest, EffectsWithoutACueOrABankAreRefusedQuietly) {
  lua_settop(L, 0);
  // Zero is the number of Lua results: the refusal raises no error and hands nothing back to the
  // script.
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

TEST_F(SoundCommandsTest, MakeEverythingCloserDefaultsToOff) {
  Run(ScriptCmd_SoundMakeEverythingCloser, 1);
  EXPECT_TRUE(AreSoundsCloser());
  // Here a missing argument means off, the opposite of the fade commands, and the call also leaves
  // the shared switch off for later tests.
  Run(ScriptCmd_SoundMakeEverythingCloser);
  EXPECT_FALSE(AreSoundsCloser());
}

class SoundLoop2DTest : public SoundCommandsTest {
 protected:
  void SetUp() override {
    SoundCommandsTest::SetUp();
    // The platform clock is reset before the frame timer starts from it, and the audio manager
    // comes up last on a clean state.
    plat::clock::Reset();
    CFrameTimer::Initialise();
    ResetAudioManagerState();
    cSNDAudioManager::Initialise();
  }
  void TearDown() override {
    ResetAudioManagerState();
    SoundCommandsTest::TearDown();
  }
  void Loop(const char* cue, bool start) {
    lua_settop(L, 0);
    if (cue)
      lua_pushstring(L, cue);
    else
      lua_pushnil(L);
    lua_pushboolean(L, start);
    EXPECT_EQ(ScriptCmd_SoundLoopPlay2D(L), 0);
    // The command is followed by one manager update, so the queue count read next already reflects
    // the start or stop.
    cSNDAudioManager::Update();
  }
  static int32_t Playing() { return cSNDAudioManager::Queue()->Count(); }
};

TEST_F(SoundLoop2DTest, OneLoopAtATimeAndStopWhateverItsCue) {
  ASSERT_NE(cSNDAudioManager::Queue(), nullptr);
  const int32_t before = Playing();
  Loop("Rain_Loop", true);
  EXPECT_EQ(Playing(), before + 1);
  Loop("Wind_Loop", true);
  EXPECT_EQ(Playing(), before + 1) << "the new cue takes the old one's place";
  // Stopping ignores the cue: "Other" was never started, yet the loop playing "Wind_Loop" ends.
  Loop("Other", false);
  EXPECT_EQ(Playing(), before);
  Loop(nullptr, true);
  EXPECT_EQ(Playing(), before) << "no cue: nothing starts";
}

// The scripts' emitters: a call without a sound name or a place that is not
// a number starts nothing; NaN narrows to 0 as every float argument does, and
// a place 1e30 away is kept but never heard.
struct EmitterArgsCase {
  const char* name;
  std::vector<const char*> args;  // "n:<number>" or a string; "nil"
  bool started;
};
class EmitterCommandTest : public SoundCommandsTest,
                           public ::testing::WithParamInterface<EmitterArgsCase> {};
TEST_P(EmitterCommandTest, StartChecksItsArguments) {
  // The emitters are shared, so they are emptied first; the next one started then lands in script
  // slot 0.
  Emitters().Destroy();
  lua_settop(L, 0);
  // Strings with the "n:" prefix go through strtod, which also reads "nan" and "1e30". Without the
  // prefix a text such as "x" is pushed as a string, giving a place that is not a number.
  for (const char* a : GetParam().args) {
    const std::string s = a;
    if (s == "nil")
      lua_pushnil(L);
    else if (s.rfind("n:", 0) == 0)
      lua_pushnumber(L, std::strtod(s.c_str() + 2, nullptr));
    else
      lua_pushstring(L, a);
  }
  EXPECT_EQ(ScriptCmd_SoundEmitterStart(L), 0);
  EXPECT_EQ(Emitters().ScriptSlot(0).soundId != 0, GetParam().started);
  // The arguments are still on the stack from the start call, so the stop gets the very same place
  // and name.
  EXPECT_EQ(ScriptCmd_SoundEmitterStop(L), 0);
  EXPECT_EQ(Emitters().ScriptSlot(0).soundId, 0) << "the same arguments stop it";
  Emitters().Destroy();
}
INSTANTIATE_TEST_SUITE_P(
    Cases, EmitterCommandTest,
    ::testing::Values(EmitterArgsCase{"Plain", {"n:1", "n:2", "n:3", "MachineHum", "SMALL"}, true},
                      EmitterArgsCase{"NoCurve", {"n:1", "n:2", "n:3", "MachineHum"}, true},
                      EmitterArgsCase{"NilName", {"n:1", "n:2", "n:3", "nil"}, false},
                      EmitterArgsCase{"NoName", {"n:1", "n:2", "n:3"}, false},
                      EmitterArgsCase{"EmptyName", {"n:1", "n:2", "n:3", ""}, false},
                      EmitterArgsCase{"PlaceNotANumber", {"x", "n:2", "n:3", "MachineHum"}, false},
                      EmitterArgsCase{"NaNPlace", {"n:nan", "n:2", "n:3", "MachineHum"}, true},
                      EmitterArgsCase{"FarPlace", {"n:1e30", "n:2", "n:3", "MachineHum"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The loop commands: a cue that is no string, a place that is no number or
// a handle that names nothing takes no slot.
TEST_F(SoundCommandsTest, LoopCommandsRefuseWhatNamesNothing) {
  PositionalLoops::Get().StopAll();
  lua_settop(L, 0);
  lua_pushnumber(L, 1);
  lua_pushnumber(L, 2);
  lua_pushnumber(L, 3);
  lua_pushnil(L);
  EXPECT_EQ(ScriptCmd_SoundLoopPlay3D(L), 0);
  lua_settop(L, 0);
  lua_pushstring(L, "x");
  lua_pushnumber(L, 2);
  lua_pushnumber(L, 3);
  lua_pushstring(L, "Hum");
  EXPECT_EQ(ScriptCmd_SoundLoopPlay3D(L), 0);
  lua_settop(L, 0);
  // No ped or prop answers to 9999 here, so this call and the prop call below have a valid cue but
  // nothing to attach it to.
  lua_pushnumber(L, 9999);
  lua_pushstring(L, "Hum");
  lua_pushboolean(L, 1);
  EXPECT_EQ(ScriptCmd_SoundLoopPlayOnPed(L), 0);
  lua_settop(L, 0);
  lua_pushnumber(L, 9999);
  lua_pushnumber(L, 4);
  lua_pushstring(L, "Hum");
  lua_pushboolean(L, 1);
  EXPECT_EQ(ScriptCmd_SoundLoopPlayOnProp(L), 0);
  // A free slot has index -1, so this shows that none of the four refused calls left a slot half
  // taken.
  for (int i = 0; i < kPositionalLoopSlots; ++i)
    EXPECT_EQ(PositionalLoops::Get().Slot(i).index, -1) << i;
  lua_settop(L, 0);
  lua_pushnumber(L, 1);
  lua_pushnumber(L, 2);
  lua_pushnumber(L, 3);
  lua_pushstring(L, "Hum");
  EXPECT_EQ(ScriptCmd_SoundLoopPlay3D(L), 0);
  EXPECT_EQ(PositionalLoops::Get().Slot(0).index, 0) << "a good call takes the first slot";
  lua_settop(L, 0);
  // The stop is given the cue alone, without a place, and that is enough to free the slot.
  lua_pushstring(L, "Hum");
  EXPECT_EQ(ScriptCmd_SoundLoopStop3D(L), 0);
  EXPECT_EQ(PositionalLoops::Get().Slot(0).index, -1);
}

}  // namespace
