#pragma once
// The maths lesson: a multiple-choice quiz the class script drives. The
// script poses one question at a time (an equation, or one of twelve kinds
// with text or picture answers); the player points at an answer on the
// blackboard and picks it; the game judges the pick and counts the right
// ones against the number of questions the script announced.
#include <cstdint>

#include "minigames/classes/class_english.h"
#include "minigames/framework/minigame.h"

constexpr int32_t kMathSlots = 9;
constexpr int32_t kMathMaxAnswers = 5;
constexpr int32_t kMathMaxShapes = 9;
constexpr int32_t kMathMaxTitles = 14;
constexpr int32_t kMathTextLength = 32;
constexpr int32_t kMathTextureCount = 51;
constexpr int32_t kMathScoreMessages = 10;
// Question kinds: -1 an equation, then highest, lowest, fastest, slowest,
// tallest, shortest, fattest, thinnest, difference, triangles, circles, squares.
constexpr int32_t kMathEquation = -1;
constexpr int32_t kMathHighest = 0;
constexpr int32_t kMathDifference = 8;
constexpr int32_t kMathTriangles = 9;
constexpr int32_t kMathCircles = 10;
constexpr int32_t kMathSquares = 11;

// Widens an ASCII or UTF-8 script text into `out` of kMathTextLength + 1,
// cut at 32 characters; bytes past 0x7F become '?'.
void WidenMathText(const char* text, char16_t* out);

class ClassMath : public Minigame {
 public:
  ClassMath();
  ~ClassMath() override;
  void Update() override;
  void Render() override;
  void Start() override;
  void End() override;

  // Poses a question: its kind, the number of answers n (cut to 5; fewer
  // than 1 is refused), the right one from 1, and the answers as texts or
  // texture numbers (0-50; others draw nothing). False when refused.
  bool PoseQuestion(int32_t questionKind, const char* equation, int32_t n, int32_t right,
                    const char* const* texts, const int32_t* answerTextures);
  // Circles or squares: the count (cut to 9) and fresh jittered positions.
  void SetShapes(int32_t count, int32_t texture);
  // The pick at the cursor, judged.
  void Judge();
  int32_t ScorePercentage() const;
  // The last stored message whose threshold the percentage reaches; null for none.
  const char* ChosenScoreMessage() const;
  void AddScoreMessage(float threshold, const char* key);
  void SetTrigger(float seconds, const MinigameCallback& callback);
  void SetNumQuestions(int32_t count);
  // Where an answer's slot takes the pick point (cursor + (5, -40)); -1 for none.
  int32_t AnswerAtCursor() const;

  int32_t level = 0;
  int32_t scoreMessageCount = 0;
  EnglishScoreMessage scoreMessages[kMathScoreMessages];
  int32_t numQuestions = 1;
  int32_t correctAnswers = 0;
  MinigameCallback trigger;
  float timerExtra = 0.0f;
  int32_t passPercentage = 100;
  bool isEquation = false;
  int32_t questionKind = kMathEquation;
  int32_t titleCount = 0;
  char16_t titles[kMathMaxTitles][kMathTextLength + 1] = {};
  char16_t questionText[kMathTextLength + 1] = {};
  int32_t pictureTexture = -1;
  int32_t shapeCount = 0;
  float shapeX[kMathMaxShapes] = {}, shapeY[kMathMaxShapes] = {};
  int32_t answerCount = 0;
  int32_t hoveredAnswer = -1;
  int32_t correctAnswer = 0;
  float answerX[kMathSlots] = {}, answerY[kMathSlots] = {};
  int32_t answerTexture[kMathSlots] = {};
  char16_t answerText[kMathSlots][kMathTextLength + 1] = {};
  int32_t selectDelay = 0;
  bool answerGiven = false, answerValid = false, answerInvalid = false;
  float cursorX = 0.0f, cursorY = 0.0f;
  int32_t cursorTexture = 1;

 private:
  void ReleaseTrigger();
  void LoadTitles();
  void LayOutAnswers(int32_t n);
  void MoveCursor();
  // The mouse's stick clamp back on and its sensitivity restored, once.
  void RestoreMouse();
  bool stickClampOff_ = false;
};
