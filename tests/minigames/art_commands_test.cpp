// The art lesson's commands as scripts call them: the configuration they
// write, the kinds and indices they refuse, the pre-instance table, and
// nothing done while another kind of minigame is current.
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "minigames/classes/class_art.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_factory.h"
#include "script/script_command_handlers.h"
#include "tests/minigames/minigame_fixture.h"

namespace {

// Calls the command functions directly on the fixture's Lua state, without running a script, and
// compares what they return and what they leave in the lesson's configuration.
class ArtCommandsTest : public MinigameLuaTest {
 protected:
  // Runs a command on number arguments (and one optional string last); its top result.
  double Run(int (*command)(lua_State*), std::initializer_list<double> numbers,
             const char* text = nullptr) {
    // Clearing the stack puts the first argument at index 1, where a command expects it, and keeps
    // an earlier result from being read as this one's.
    lua_settop(L, 0);
    for (double v : numbers) lua_pushnumber(L, v);
    if (text) lua_pushstring(L, text);
    // A command returns how many results it pushed. The value -99 stands for none, which keeps
    // "returned nothing" apart from a returned 0.
    return command(L) ? lua_tonumber(L, -1) : -99.0;
  }
  MGClassArt* Create() {
    EXPECT_TRUE(CreateMinigameOfKind(kMinigameArt));
    return static_cast<MGClassArt*>(GetCurrentMinigame());
  }
};

TEST_F(ArtCommandsTest, NothingHappensWithoutTheArtLesson) {
  EXPECT_EQ(Run(ScriptCmd_MGCA_GetLives, {}), 0.0);
  EXPECT_EQ(Run(ScriptCmd_MGCA_GetFailureCode, {}), 0.0);
  EXPECT_EQ(Run(ScriptCmd_MGCA_SetLives, {5}), -99.0);
  // The math lesson is another class, so a command that skipped the kind check would write into an
  // object of the wrong type.
  ASSERT_TRUE(CreateMinigameOfKind(kMinigameMath));
  Run(ScriptCmd_MGCA_SetLives, {5});
  Run(ScriptCmd_MGCA_PreInstanceEnemy, {0, 1, 2, 3});
  EXPECT_EQ(Run(ScriptCmd_MGCA_GetLives, {}), 0.0);
}

TEST_F(ArtCommandsTest, SettersWriteTheConfigurationAndRefuseKindsOutsideTheirTables) {
  MGClassArt* m = Create();
  Run(ScriptCmd_MGCA_SetEnemySpeed, {3, 0.75});
  // Kinds 0 to 6 are valid, so 7 and -1 lie just outside. The value 9 serves as a marker that the
  // loop below looks for in the whole table.
  Run(ScriptCmd_MGCA_SetEnemySpeed, {7, 9.0});
  Run(ScriptCmd_MGCA_SetEnemySpeed, {-1, 9.0});
  EXPECT_FLOAT_EQ(m->config.enemySpeed[3], 0.75f);
  for (float s : m->config.enemySpeed) EXPECT_NE(s, 9.0f);
  Run(ScriptCmd_MGCA_SetPowerUpDuration, {2, 4.5});
  Run(ScriptCmd_MGCA_SetPowerUpDuration, {4, 1.0});
  EXPECT_FLOAT_EQ(m->config.powerUpDuration[2], 4.5f);
  // Entry 3 keeps its default of 10: the refused kind 4 was not clamped to the last entry.
  EXPECT_FLOAT_EQ(m->config.powerUpDuration[3], 10.0f);
  Run(ScriptCmd_MGCA_SetEnemyInstanceMax, {1, 2.5});
  EXPECT_EQ(m->config.enemyInstanceMax[1], 3u);  // rounded half away from zero
  Run(ScriptCmd_MGCA_SetEnemyInstanceMax, {1, -1});
  // The field is unsigned, so -1 ends up as the largest 32-bit value.
  EXPECT_EQ(m->config.enemyInstanceMax[1], 0xFFFFFFFFu);
  Run(ScriptCmd_MGCA_SetEnemyCompletionSpawnThreshold, {6, 40});
  EXPECT_EQ(m->config.enemyThreshold[6], 40u);
  Run(ScriptCmd_MGCA_SetPowerUpTotalMax, {4});
  EXPECT_EQ(m->config.powerUpTotalMax, 4u);
  Run(ScriptCmd_MGCA_SetCompletionThreshold, {75.5});
  EXPECT_FLOAT_EQ(m->config.completionThreshold, 75.5f);
  Run(ScriptCmd_MGCA_SetTextureBank, {1});
  EXPECT_EQ(m->config.picture, 1);
  Run(ScriptCmd_MGCA_SetDeckResolution, {30});
  EXPECT_EQ(m->config.resolution, 30u);
  Run(ScriptCmd_MGCA_SetSetPowerUpClearRadius, {0.25});
  EXPECT_FLOAT_EQ(m->config.clearRadius, 0.25f);
  // Remembers the next entry's pointer, to show that the two refused indices change nothing beside
  // entry 0.
  const char16_t* const killed = m->config.texts[1];
  Run(ScriptCmd_MGCA_SetLocaleStringKey, {0}, "ZED");
  // The configuration holds the looked-up text and not the key.
  EXPECT_EQ(std::u16string(m->config.texts[0]), u"ZEDD");
  Run(ScriptCmd_MGCA_SetLocaleStringKey, {18}, "ZED");
  Run(ScriptCmd_MGCA_SetLocaleStringKey, {-1}, "ZED");
  EXPECT_EQ(m->config.texts[1], killed);
}

TEST_F(ArtCommandsTest, PreInstancesTakeTheirValuesByKindAndStopAtEight) {
  MGClassArt* m = Create();
  // The kind decides how the values are stored: kind 0 takes whole numbers, while kinds 3 and 6
  // take two floats first. Reading a value through the other member would give nonsense.
  Run(ScriptCmd_MGCA_PreInstanceEnemy, {0, 10, 0, 1});
  Run(ScriptCmd_MGCA_PreInstanceEnemy, {3, 0.25, 0.5, 2});
  Run(ScriptCmd_MGCA_PreInstanceEnemy, {6, 0.4, 0.6});
  // Kind 2 is recorded with no values given.
  Run(ScriptCmd_MGCA_PreInstanceEnemy, {2});
  Run(ScriptCmd_MGCA_PreInstancePowerUp, {2, 0.7, 0.3, 1});
  ASSERT_EQ(m->config.preInstanceCount, 5u);
  const art::PreInstance* e = m->config.preInstances;
  EXPECT_EQ(e[0].isEnemy, 1);
  EXPECT_EQ(e[0].a1.i, 10);
  EXPECT_EQ(e[0].a3.i, 1);
  EXPECT_FLOAT_EQ(e[1].a1.f, 0.25f);
  EXPECT_EQ(e[1].a3.i, 2);
  EXPECT_FLOAT_EQ(e[2].a2.f, 0.6f);
  EXPECT_EQ(e[3].kind, 2);
  EXPECT_EQ(e[4].isEnemy, 0);
  EXPECT_FLOAT_EQ(e[4].a1.f, 0.7f);
  // Five entries are in, so three of these fit and the last two are dropped.
  for (int i = 0; i < 5; ++i) Run(ScriptCmd_MGCA_PreInstancePowerUp, {0, 1, 1, 5});
  EXPECT_EQ(m->config.preInstanceCount, 8u);
  // Kind 2 makes no object when play starts.
  m->Start();
  EXPECT_EQ(m->running.preInstanceCount, 8u);
}

TEST_F(ArtCommandsTest, LivesAreReadFromTheRunningGame) {
  MGClassArt* m = Create();
  // Start copies the configuration into the running game, so this has to come first to count.
  Run(ScriptCmd_MGCA_SetLives, {4});
  m->Start();
  EXPECT_EQ(Run(ScriptCmd_MGCA_GetLives, {}), 4.0);
  // Set during play, the 9 reaches only the configuration; the running game keeps its 4.
  Run(ScriptCmd_MGCA_SetLives, {9});
  EXPECT_EQ(Run(ScriptCmd_MGCA_GetLives, {}), 4.0);
  EXPECT_EQ(m->config.lives, 9);
  // With play switched off from outside, the next Update leaves failure code 3 for scripts to
  // read.
  m->active = 0;
  m->Update();
  EXPECT_EQ(Run(ScriptCmd_MGCA_GetFailureCode, {}), 3.0);
}

}  // namespace
