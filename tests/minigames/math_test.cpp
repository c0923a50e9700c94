#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/core/controller_settings.h"
#include "app/core/preferences.h"
#include "minigames/classes/class_math.h"
#include "minigames/framework/minigame_factory.h"
#include "services/audio_service.h"
#include "tests/minigames/minigame_fixture.h"
#include "tests/support/scoped_service.h"

namespace {

class MathTest : public MinigameTest {
 protected:
  // A lesson under way without its opening dialog: a four-answer equation
  // whose right answer is the third.
  static void Pose(ClassMath& m) {
    const char* answers[] = {"1", "2", "4", "8"};
    ASSERT_TRUE(m.PoseQuestion(kMathEquation, "2+2", 4, 3, answers, nullptr));
    m.active = 1;
    m.timeLeft = 100.0f;
  }
  // The cursor where its pick point (5 right, 40 up of it) is on answer i.
  static void PointAt(ClassMath& m, int32_t i) {
    m.cursorX = m.answerX[i] - 5.0f;
    m.cursorY = m.answerY[i] + 40.0f;
  }
  static void Frame(ClassMath& m, std::initializer_list<int> buttons) {
    MinigameTest::Hold(buttons);
    m.Update();
  }
};

TEST_F(MathTest, ThreeOfFourGivesSeventyFive) {
  ClassMath m;
  Pose(m);
  m.SetNumQuestions(4);
  m.correctAnswers = 3;
  EXPECT_EQ(m.ScorePercentage(), 75);
  EXPECT_LT(m.ScorePercentage(), m.passPercentage);  // the default pass mark is 100
}

TEST_F(MathTest, PicksWithinTheDelayCountOnce) {
  ClassMath m;
  Pose(m);
  PointAt(m, 2);
  Frame(m, {7});
  EXPECT_EQ(m.correctAnswers, 1);
  EXPECT_TRUE(m.answerValid);
  EXPECT_EQ(m.selectDelay, 280);  // 300 ms, less the pick's own frame
  Frame(m, {});
  Frame(m, {7});  // 20 ms later: ignored
  EXPECT_EQ(m.correctAnswers, 1);
  for (int i = 0; i < 15; ++i) Frame(m, {});
  EXPECT_EQ(m.selectDelay, 0);
  Frame(m, {12});  // the second pick button, after the delay
  EXPECT_EQ(m.correctAnswers, 2);

  PointAt(m, 0);
  for (int i = 0; i < 16; ++i) Frame(m, {});
  m.answerValid = false;
  Frame(m, {7});
  EXPECT_TRUE(m.answerInvalid);
  EXPECT_FALSE(m.answerValid);
  EXPECT_EQ(m.correctAnswers, 2);
}

TEST_F(MathTest, APickOnNoAnswerSetsNoFlagButStartsTheDelay) {
  ClassMath m;
  Pose(m);
  m.cursorX = -200.0f;
  m.cursorY = 150.0f;
  Frame(m, {7});
  EXPECT_FALSE(m.answerGiven);
  EXPECT_FALSE(m.answerValid || m.answerInvalid);
  EXPECT_EQ(m.selectDelay, 280);
}

TEST_F(MathTest, TheClockRunningOutEndsWithoutSuccess) {
  ClassMath m;
  Pose(m);
  m.timeLeft = 0.03f;
  Frame(m, {});
  Frame(m, {});
  EXPECT_FALSE(m.active);
  EXPECT_FALSE(m.success);
  EXPECT_FLOAT_EQ(m.timeLeft, 0.0f);
}

TEST_F(MathTest, TheLastReachedScoreMessageShows) {
  ClassMath m;
  m.AddScoreMessage(0.0f, "LOW");
  m.AddScoreMessage(50.0f, "MID");
  m.AddScoreMessage(80.0f, "HIGH");
  m.SetNumQuestions(100);
  m.correctAnswers = 79;
  EXPECT_STREQ(m.ChosenScoreMessage(), "MID");
  m.correctAnswers = 80;
  EXPECT_STREQ(m.ChosenScoreMessage(), "HIGH");
}

TEST_F(MathTest, SlotsByCountAndTheJapaneseColumn) {
  struct Case {
    int32_t n;
    float x1, y1;
  };
  for (const Case c : {Case{3, 220, -40}, Case{4, 220, -70}, Case{5, 220, -80}}) {
    ClassMath m;
    std::vector<const char*> answers(size_t(c.n), "x");
    ASSERT_TRUE(m.PoseQuestion(kMathHighest, nullptr, c.n, 1, answers.data(), nullptr));
    EXPECT_FLOAT_EQ(m.answerX[1], c.x1) << c.n;
    EXPECT_FLOAT_EQ(m.answerY[1], c.y1) << c.n;
  }
  CPreferences::s_record.textLanguage = kLanguageJapanese;
  ClassMath m;
  const char* answers[] = {"a", "b", "c"};
  m.PoseQuestion(kMathHighest, nullptr, 3, 1, answers, nullptr);
  EXPECT_FLOAT_EQ(m.answerX[1], 200.0f);
  CPreferences::s_record.textLanguage = kLanguageEnglishUS;
}

TEST_F(MathTest, OutsideValuesAreCutOrRefused) {
  ClassMath m;
  const char* answers[] = {"a", "b", "c", "d", "e", "f", "g"};
  EXPECT_FALSE(m.PoseQuestion(kMathHighest, nullptr, 0, 1, answers, nullptr));
  EXPECT_TRUE(m.PoseQuestion(kMathHighest, nullptr, 7, 1, answers, nullptr));
  EXPECT_EQ(m.answerCount, 5);
  const int32_t pictures[] = {4, 60, -1};
  m.PoseQuestion(2, nullptr, 3, 1, nullptr, pictures);
  EXPECT_EQ(m.answerTexture[0], 4);
  EXPECT_EQ(m.answerTexture[1], -1);
  EXPECT_EQ(m.answerTexture[2], -1);
  const char* longText = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  m.PoseQuestion(kMathEquation, longText, 3, 1, answers, nullptr);
  EXPECT_EQ(std::char_traits<char16_t>::length(m.questionText), 32u);
  m.SetNumQuestions(0);
  EXPECT_EQ(m.numQuestions, 1);
  m.SetShapes(12, 2);
  EXPECT_EQ(m.shapeCount, 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_LE(m.shapeX[i], -55.0f + 8.0f);
    EXPECT_GE(m.shapeY[i], 70.0f - 8.0f);
  }
}

TEST_F(MathTest, MadeByItsNameAndNotActiveUntilStarted) {
  ASSERT_TRUE(CreateMinigameOfKind(FindMinigameKind("MATH")));
  ASSERT_NE(GetCurrentMinigame(), nullptr);
  EXPECT_EQ(GetCurrentMinigame()->kind, kMinigameMath);
  EXPECT_FALSE(GetCurrentMinigame()->active);
  StartCurrentMinigame();
  EXPECT_TRUE(GetCurrentMinigame()->active);
  EXPECT_TRUE(GetCurrentMinigame()->dialog.open);
  DestroyCurrentMinigame(false);
  EXPECT_FALSE(CreateMinigameOfKind(FindMinigameKind("math")));
}

// The music heard under the lesson: held while the exit question is up, the pause byte
// cleared as the dialog closes, and resumed as play goes on.
class StreamAudio : public AudioService {
 public:
  bool FirstStreamCanPause() override { return !paused; }
  bool FirstStreamPaused() override { return paused; }
  void PauseFirstStream() override { paused = true; }
  void ResumeFirstStream() override {
    paused = false;
    ++resumes;
  }
  void ClearAudioPauseFlag() override { ++flagClears; }
  bool paused = false;
  int resumes = 0, flagClears = 0;
};

TEST_F(MathTest, TheExitQuestionHoldsTheStream) {
  StreamAudio audio;
  ScopedService<AudioService> guard{&audio};
  ClassMath m;
  Pose(m);
  m.dialog.Open(1, "EXIT_QUESTION", "EXIT_BUTTONS", 7, 8);
  Frame(m, {});
  EXPECT_TRUE(audio.paused);
  Frame(m, {8});  // "no": the question closes, the lesson goes on
  EXPECT_FALSE(m.dialog.open);
  EXPECT_EQ(audio.flagClears, 1);
  Frame(m, {});
  EXPECT_FALSE(audio.paused);
  EXPECT_EQ(audio.resumes, 1);
  m.dialog.Open(2, "MGMA_INFO", "MGMA_FOOTER", 7, -1);
  Frame(m, {});
  EXPECT_FALSE(audio.paused);  // the information box leaves the music alone
  Frame(m, {7});
  EXPECT_FALSE(m.dialog.open);
}

// The lesson raises the mouse's sensitivity to 1.6 from its start; it comes back as the lesson
// ends, as it goes while still running, and as it goes after ending itself.
TEST_F(MathTest, TheLessonRaisesTheSensitivityUntilItEndsOrGoes) {
  for (const char* how : {"ended", "destroyed running", "destroyed after its own end"}) {
    SCOPED_TRACE(how);
    CControllerSettings::s_mouseSensitivity = 1.0f;
    {
      ClassMath m;
      m.Start();
      m.Start();  // a second start raises it once
      EXPECT_FLOAT_EQ(CControllerSettings::s_mouseSensitivity, 1.6f);
      if (std::strcmp(how, "ended") == 0) {
        m.End();
        EXPECT_FLOAT_EQ(CControllerSettings::s_mouseSensitivity, 1.0f);
      } else if (std::strcmp(how, "destroyed after its own end") == 0) {
        m.active = 0;
      }
    }
    EXPECT_FLOAT_EQ(CControllerSettings::s_mouseSensitivity, 1.0f);
  }
}

}  // namespace
