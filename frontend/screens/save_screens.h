#pragma once
// The screens that load and save through the save manager, ask yes/no
// before restarting or leaving to the title, quit, warn before a reload and
// show one message in a frame of their own.
#include <cstdint>

#include "frontend/front_end_layout.h"
#include "frontend/front_end_screen.h"

enum FEYesNo : int32_t { kAnswerYes = 0, kAnswerNo = 1 };

// The layout and yes/no answer the question screens share.
class FEDialogScreen : public FrontEndScreen {
 public:
  void Load(Archive& archive) override;

  FETextStyle highlighted;
  FETextStyle unhighlighted;
  FEPosInfo warningPos;
  int32_t choice = kAnswerNo;

 protected:
  // Up picks "YES", down "NO"; true when the answer changed.
  bool MoveAnswer();
  // The retry question's step: Back, or "NO", leaves the screen; true when
  // "YES" was taken (the manager is acknowledged and the caller starts
  // again).
  bool StepRetryQuestion();
  // "YES" and "NO" under a question whose last line ended at `bottom`.
  void DrawAnswers(float bottom);
  void DrawHeader(const char* key);
  bool forceHighlightShadow_ = false;
};

// The slot list the load and save screens share.
class FESlotScreen : public FEDialogScreen {
 public:
  void Load(Archive& archive) override;
  void DrawSlotList();
  // The question centred at x 320 at the warning height; its bottom.
  float DrawQuestion(const char* key);
  // The manager's message at the warning position, the retry question under it.
  void DrawRetry(float gap);
  // The choice goes back to "NO" whenever the manager's state changes.
  void TrackState(int32_t state);
  void StepSlot();

  FETextStyle warningStyle;
  int32_t tableX = 0, tableRightX = 0, tableY = 0, tableSpacing = 0;
  int32_t slot = 0;
  int32_t subState = 0;
  int32_t lastState = -1;
};

class FELoad final : public FESlotScreen {
 public:
  FELoad() { forceHighlightShadow_ = true; }
  void Open() override;
  void Close() override;
  bool Update() override;
  void Render() override;
  uint8_t listShown = 0;
  uint8_t loadFinished = 0;
};

class FESave final : public FESlotScreen {
 public:
  void Open() override;
  void Close() override;
  bool Update() override;
  void Render() override;
  uint8_t firstFrame = 0;
  float percentComplete = 0.0f;

 private:
  void CloseSave();
};

// "Restart" and "ExitGameToMenu": one question, "YES" restarts.
class FEConfirmScreen : public FEDialogScreen {
 public:
  FEConfirmScreen(const char* header, const char* question, bool toTitle)
      : header_(header), question_(question), toTitle_(toTitle) {
    forceHighlightShadow_ = true;
  }
  void Open() override { choice = kAnswerNo; }
  bool Update() override;
  void Render() override;

 private:
  const char* header_;
  const char* question_;
  bool toTitle_;
};
class FERestart final : public FEConfirmScreen {
 public:
  FERestart() : FEConfirmScreen("FEM_RESTART_HEADER", "MEM_RSTRT", false) {}
};
class FEExitGameToMenu final : public FEConfirmScreen {
 public:
  FEExitGameToMenu() : FEConfirmScreen("FEM_EXIT_HEADER", "MEM_EXIT", true) {}
};

class FEQuitGame final : public FrontEndScreen {
 public:
  void Open() override;
};

class FEWarnReload final : public FrontEndScreen {
 public:
  void Open() override;
  // True once "X" goes down on any pad.
  bool Update() override;
  void Render() override;
};

class FEMessage final : public FrontEndScreen {
 public:
  void Render() override;
  char message[256] = {};
  uint8_t blackBackground = 0;
};
// The message the message screen shows; longer names are cut at 255.
void SetFrontEndMessage(const char* name, bool blackBackground);

// The built screens take their places in the front end's factory.
void InstallFrontEndScreens();
