// The minigame commands as scripts call them: by name, with indices out of
// range, and the lesson commands only on their own kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "minigames/classes/class_biology.h"
#include "minigames/classes/class_chem.h"
#include "minigames/classes/class_english.h"
#include "minigames/classes/class_geography.h"
#include "minigames/classes/class_math.h"
#include "minigames/classes/class_music.h"
#include "audio/audio_manager.h"
#include "minigames/framework/grades_screen.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_factory.h"
#include "script/script_command_handlers.h"
#include "tests/minigames/minigame_fixture.h"

namespace {

using Command = int (*)(lua_State*);

// Calls the handlers directly on the fixture's Lua state. Arguments are written as strings, and
// each test then looks at the returned value or at the current game object.
class MinigameCommandsTest : public MinigameLuaTest {
 protected:
  // Runs a command with its arguments (strings or numbers); the top result.
  double Call(Command command, std::vector<std::string> args) {
    // Emptying the stack puts the first argument at index 1 and keeps results of an earlier call
    // from passing as arguments.
    lua_settop(L, 0);
    for (const std::string& a : args) {
      char* end = nullptr;
      const double v = std::strtod(a.c_str(), &end);
      // Text counts as a number only if strtod consumes all of it: "12" is pushed as a number,
      // while "3+4" stops at the plus sign and stays a string. The empty string needs its own
      // check, because there too the end pointer rests on the terminator.
      if (!a.empty() && end && *end == 0)
        lua_pushnumber(L, v);
      else if (a == "true" || a == "false")
        lua_pushboolean(L, a == "true");
      else
        lua_pushstring(L, a.c_str());
    }
    const int n = command(L);
    // A handler with no results reads as 0.0, the same as one returning 0 or false, so an expected
    // 0.0 covers both cases.
    if (n == 0) return 0.0;
    return lua_isboolean(L, -1) ? double(lua_toboolean(L, -1)) : lua_tonumber(L, -1);
  }
};

TEST_F(MinigameCommandsTest, CreateStartAndDestroyByName) {
  // Names match by exact case: the lower-case one creates nothing, so no game is ready.
  Call(ScriptCmd_MinigameCreate, {"english", "true"});
  EXPECT_EQ(Call(ScriptCmd_MinigameIsReady, {}), 0.0);
  Call(ScriptCmd_MinigameCreate, {"ENGLISH", "false"});
  EXPECT_EQ(Call(ScriptCmd_MinigameIsReady, {}), 1.0);
  EXPECT_EQ(Call(ScriptCmd_MinigameIsActive, {}), 0.0);
  Call(ScriptCmd_MinigameStart, {});
  EXPECT_EQ(Call(ScriptCmd_MinigameIsActive, {}), 1.0);
  Call(ScriptCmd_ClassEnglishSetTimer, {"5", "2"});
  // The cast is unchecked and relies on the ENGLISH game created above still being the current
  // one.
  auto* e = static_cast<ClassEnglish*>(GetCurrentMinigame());
  EXPECT_FLOAT_EQ(e->timeLeft, 5.0f);
  EXPECT_FLOAT_EQ(e->bonusTime, 2.0f);
  Call(ScriptCmd_ClassEnglishSetLevel, {"9"});
  EXPECT_EQ(e->level, 4);
  // Chemistry's commands leave another kind alone.
  Call(ScriptCmd_ClassChemSetPixPerSec, {"7"});
  Call(ScriptCmd_ClassChemAddAction, {"0", "1", "1", "1"});
  Call(ScriptCmd_MinigameDestroy, {});
  EXPECT_EQ(GetCurrentMinigame(), nullptr);
}

TEST_F(MinigameCommandsTest, HighScoreIndicesAreBounded) {
  // The first index picks the table and 12 lies outside, which gives -1. Reading an entry outside
  // a table, such as 7 below, gives 0 instead.
  EXPECT_EQ(Call(ScriptCmd_MinigameSetHighScoreFromASCII, {"12", "5", "ABCD"}), -1.0);
  EXPECT_EQ(Call(ScriptCmd_MinigameGetHighScore, {"0", "7"}), 0.0);
  EXPECT_EQ(Call(ScriptCmd_MinigameGetHighScore, {"0", "0"}), 1010.0);
  EXPECT_EQ(Call(ScriptCmd_MinigameSetHighScoreFromASCII, {"3", "-1", "ZQXY"}), 0.0);
  EXPECT_EQ(Call(ScriptCmd_MinigameIsHighScore, {"1", "29"}), 0.0);
  EXPECT_EQ(Call(ScriptCmd_MinigameHasTopScore, {"1", "ARCADE_KEB"}), 0.0);
  // The 0.0 alone would also come from a handler without a result. The top-score query going from
  // 0 before this call to 1 after it shows that 400 went in at the top.
  EXPECT_EQ(Call(ScriptCmd_MinigameSetHighScoreFromID, {"1", "400", "ARCADE_KEB"}), 0.0);
  EXPECT_EQ(Call(ScriptCmd_MinigameHasTopScore, {"1", "ARCADE_KEB"}), 1.0);
}

TEST_F(MinigameCommandsTest, GradesWithTwoArgumentsHaveNoTitle) {
  Call(ScriptCmd_MinigameSetGrades, {"2", "1"});
  EXPECT_EQ(Call(ScriptCmd_MinigameIsShowingGrades, {}), 1.0);
  // The missing title is stored as an empty string, not as null.
  EXPECT_STREQ(GetGradesScreen().titleKey, "");
  Call(ScriptCmd_MinigameSetGrades, {"40", "1"});
  EXPECT_EQ(GetGradesScreen().subject, 2);
}

TEST_F(MinigameCommandsTest, ChemSequenceOutsideIsRefused) {
  Call(ScriptCmd_MinigameCreate, {"CHEM", "true"});
  auto* c = static_cast<ClassChem*>(GetCurrentMinigame());
  ASSERT_NE(c, nullptr);
  Call(ScriptCmd_ClassChemAddAction, {"9", "0", "1", "1"});
  Call(ScriptCmd_ClassChemStartSeq, {"-3"});
  // -1 means no sequence is running, and the refused start leaves it so.
  EXPECT_EQ(c->currentSequence, -1);
  Call(ScriptCmd_ClassChemSetGameType, {"shop"});
  EXPECT_EQ(c->chemGameType, kChemGameShop);
  EXPECT_EQ(Call(ScriptCmd_ClassChemGetLastAction, {}), -1.0);
  Call(ScriptCmd_MinigameDestroy, {"false"});
}

// A maths question as the class script poses it; the shared level and score-message
// commands reach the maths lesson, and the maths commands leave another kind alone.
TEST_F(MinigameCommandsTest, MathQuestionsAndTheSharedCommands) {
  Call(ScriptCmd_MinigameCreate, {"MATH", "false"});
  auto* m = static_cast<ClassMath*>(GetCurrentMinigame());
  ASSERT_NE(m, nullptr);
  // The arguments are the equation, the number of answers, the right answer counted from one, then
  // the answers. The right answer 2 is stored as index 1, which holds "7". The answers arrive as
  // Lua numbers and are kept as text.
  Call(ScriptCmd_ClassMathSetEquation, {"3+4", "3", "2", "6", "7", "8"});
  EXPECT_TRUE(m->isEquation);
  EXPECT_EQ(m->answerCount, 3);
  EXPECT_EQ(m->correctAnswer, 1);
  EXPECT_EQ(m->answerText[1][0], u'7');
  Call(ScriptCmd_ClassMathSetDifference, {"4", "2", "22", "30"});
  EXPECT_EQ(m->answerTexture[0], 22);
  EXPECT_EQ(m->answerTexture[1], 30);
  Call(ScriptCmd_ClassMathSetSquares, {"5", "3", "1", "5", "4", "6"});
  EXPECT_EQ(m->shapeCount, 5);
  EXPECT_EQ(m->pictureTexture, 3);
  Call(ScriptCmd_ClassMathSetLevel, {"9"});
  EXPECT_EQ(m->level, 4);
  Call(ScriptCmd_ClassMathSetScoreMsg, {"50", "MID"});
  EXPECT_EQ(m->scoreMessageCount, 1);
  Call(ScriptCmd_ClassMathSetNumQuestions, {"4"});
  // Three right out of the four questions set above give 3 / 4 = 75 percent.
  m->correctAnswers = 3;
  EXPECT_EQ(Call(ScriptCmd_ClassMathGetScorePercentage, {}), 75.0);
  Call(ScriptCmd_ClassMathFinished, {});
  EXPECT_FALSE(m->active);
  // The object behind m is gone after this, so the English part below fetches its own pointer.
  DestroyCurrentMinigame(false);

  Call(ScriptCmd_MinigameCreate, {"ENGLISH", "false"});
  auto* e = static_cast<ClassEnglish*>(GetCurrentMinigame());
  ASSERT_NE(e, nullptr);
  Call(ScriptCmd_ClassMathSetTimer, {"99"});
  EXPECT_NE(e->timeLeft, 99.0f);
  EXPECT_EQ(Call(ScriptCmd_ClassMathValidAnswer, {}), 0.0);
  DestroyCurrentMinigame(false);
}

TEST_F(MinigameCommandsTest, MusicCommandsActOnlyOnTheMusicLesson) {
  // Outside the lesson: no winner, nothing loaded.
  Call(ScriptCmd_ClassMusicSetPlayers, {"2"});
  EXPECT_EQ(Call(ScriptCmd_ClassMusicGetWinner, {}), 0.0);
  Call(ScriptCmd_MinigameCreate, {"MUSIC", "false"});
  auto* m = static_cast<ClassMusic*>(GetCurrentMinigame());
  ASSERT_NE(m, nullptr);
  Call(ScriptCmd_ClassMusicSetPlayers, {"3"});
  EXPECT_EQ(m->mode, 3);
  Call(ScriptCmd_ClassMusicSetPlayers, {"4"});
  EXPECT_EQ(m->mode, 3) << "no such mode";
  // Two arguments: the fades are 500 and 1,000 ms.
  Call(ScriptCmd_ClassMusicSetSong, {"demo_song", "0.5"});
  EXPECT_EQ(cSNDAudioManager::MusicPlayer().Pending().fadeIn, 500);
  EXPECT_EQ(cSNDAudioManager::MusicPlayer().Pending().fadeOut, 1000);
  Call(ScriptCmd_ClassMusicStartSeq, {"1"});
  EXPECT_FALSE(m->running) << "the lesson has not started";
  // Set by hand, so the sequence can start without the rest of the lesson's own start.
  m->active = 1;
  Call(ScriptCmd_ClassMusicStartSeq, {"3"});
  EXPECT_TRUE(m->running);
  // Scripts count the difficulty from one, so 3 is stored as 2.
  EXPECT_EQ(m->players[1].difficulty, 2);
  // The fraction tells cutting from rounding: 7.8 comes back as 7, where rounding would give 8.
  m->players[0].score = 7.8f;
  m->result = 0;
  // Called without the helper, which hands back only the top result. With no arguments on the
  // stack, the two results sit at indices 1 and 2.
  lua_settop(L, 0);
  ASSERT_EQ(ScriptCmd_ClassMusicGetWinner(L), 2);
  EXPECT_EQ(lua_tonumber(L, 1), 0.0);
  EXPECT_EQ(lua_tonumber(L, 2), 7.0);
  DestroyCurrentMinigame(false);
}

TEST_F(MinigameCommandsTest, GeographyCommandsActOnlyOnTheGeographyLesson) {
  Call(ScriptCmd_ClassGeographySetLevel, {"2"});
  EXPECT_EQ(Call(ScriptCmd_ClassGeographyGetScorePercentage, {}), 0.0);
  Call(ScriptCmd_MinigameCreate, {"GEOGRAPHY", "false"});
  auto* g = static_cast<ClassGeography*>(GetCurrentMinigame());
  ASSERT_NE(g, nullptr);
  Call(ScriptCmd_ClassGeographySetLevel, {"2"});
  // The script's level counts from one and the stored one from zero.
  EXPECT_EQ(g->level, 1);
  g->score = 3 * kGeoFlagScore;
  // Three flags' worth of score reads 1875, or 625 a flag, so the percentage is not capped at 100.
  EXPECT_EQ(Call(ScriptCmd_ClassGeographyGetScorePercentage, {}), 1875.0);
  Call(ScriptCmd_ClassGeographySetTimer, {"40", "3"});
  // 40 - 50 would be -10, but the clock stops at zero. The extra time is left as it was.
  Call(ScriptCmd_ClassGeographySubtractTime, {"50"});
  EXPECT_EQ(g->timeLeft, 0.0f);
  EXPECT_EQ(g->timerExtra, 3.0f);
  g->validOperation = true;
  EXPECT_EQ(Call(ScriptCmd_ClassGeographyValidOperation, {}), 1.0);
  // Reading the flag clears it, so a script sees each valid operation once.
  EXPECT_EQ(Call(ScriptCmd_ClassGeographyValidOperation, {}), 0.0);
  Call(ScriptCmd_ClassGeographySuccess, {});
  EXPECT_TRUE(g->success);
  EXPECT_FALSE(g->active);
  DestroyCurrentMinigame(false);
}

TEST_F(MinigameCommandsTest, BiologyCommandsClampTheAnimalAndPollTheFlags) {
  Call(ScriptCmd_ClassBiologySetAnimal, {"3"});  // no lesson: nothing happens
  EXPECT_EQ(Call(ScriptCmd_ClassBiologyIsBadMove, {}), 0.0);
  Call(ScriptCmd_MinigameCreate, {"BIOLOGY", "false"});
  auto* b = static_cast<ClassBiology*>(GetCurrentMinigame());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->kind, kMinigameBiology);
  // The animal is used as given, not counted from one, and held within 0 to 7: -3 becomes 0 and 12
  // becomes 7.
  Call(ScriptCmd_ClassBiologySetAnimal, {"-3"});
  EXPECT_EQ(b->animal, 0);
  Call(ScriptCmd_ClassBiologySetAnimal, {"12"});
  EXPECT_EQ(b->animal, 7);
  // The animal is chosen before the start; with animal 7 the lesson then has 17 stages.
  Call(ScriptCmd_MinigameStart, {});
  EXPECT_EQ(b->stageCount, 17);
  EXPECT_EQ(Call(ScriptCmd_ClassBiologyGetScorePercentage, {}), 0.0);
  EXPECT_EQ(Call(ScriptCmd_ClassBiologyValidOperation, {}), 0.0);
  EXPECT_EQ(Call(ScriptCmd_ClassBiologyInvalidOperation, {}), 0.0);
  Call(ScriptCmd_ClassBiologySetTimer, {"40", "3"});
  Call(ScriptCmd_ClassBiologySubtractTime, {"15"});
  EXPECT_FLOAT_EQ(b->timeLeft, 25.0f);
  EXPECT_FLOAT_EQ(b->timerExtra, 3.0f);
  Call(ScriptCmd_ClassBiologySetGameType, {"2"});
  EXPECT_EQ(b->gameType, 1);
  // Both flags are raised together to show that each reset clears only its own: the gross-out flag
  // still reads 1 after the bad move is reset.
  b->badMove = b->grossOut = true;
  EXPECT_EQ(Call(ScriptCmd_ClassBiologyIsBadMove, {}), 1.0);
  EXPECT_EQ(Call(ScriptCmd_ClassBiologyIsBadMove, {}), 1.0);  // read, not cleared
  Call(ScriptCmd_ClassBiologyResetBadMove, {});
  EXPECT_EQ(Call(ScriptCmd_ClassBiologyIsBadMove, {}), 0.0);
  EXPECT_EQ(Call(ScriptCmd_ClassBiologyIsGrossOut, {}), 1.0);
  Call(ScriptCmd_ClassBiologyResetGrossOut, {});
  EXPECT_FALSE(b->grossOut);
  Call(ScriptCmd_ClassBiologySuccess, {});
  EXPECT_TRUE(b->success);
  DestroyCurrentMinigame(false);
}

}  // namespace
