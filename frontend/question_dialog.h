#pragma once
// The modal yes/no box the missions ask through (their exit question): the
// game's timer paused while it is open, answered by a select or a back
// button. No one at the pads must not hold the game for ever: a question
// left unanswered for kQuestionTimeoutFrames steps takes the lower answer,
// as the back button would.
#include <cstdint>

constexpr int32_t kQuestionTimeoutFrames = 900;
// Answers: 0 none yet, 1 the lower choice (NO, back), 2 the upper (YES).
constexpr int32_t kQuestionNoAnswer = 0;
constexpr int32_t kQuestionLower = 1;
constexpr int32_t kQuestionUpper = 2;

class CQuestionDialog {
 public:
  static constexpr int kKeySize = 32;
  // A back button of -1 makes a one-button box.
  void Open(int32_t style, const char* titleKey, const char* textKey, int32_t selectButton,
            int32_t backButton);
  // One step: the answer given this step, or 0.
  int32_t Update();
  void Render();
  void Close();

  int32_t style = 0;
  int32_t selectButton = -1;
  int32_t backButton = -1;
  int32_t selection = kQuestionLower;
  char titleKey[kKeySize] = {};
  char textKey[kKeySize] = {};
  uint8_t open = 0;
  uint8_t answerPending = 0;
  int32_t answer = kQuestionNoAnswer;
  // The owner that asked (the missions' slot), only compared.
  const void* owner = nullptr;
  int32_t stepsWaiting = 0;
  // Questions answered by their time-out rather than a button.
  uint32_t timedOut = 0;

 private:
  int32_t Answer(int32_t value);
};

CQuestionDialog& TheQuestionDialog();
void ResetQuestionDialogState();
