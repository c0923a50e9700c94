#pragma once
// The chemistry lesson (and the shop's "SHOP" game): timed sequences of
// actions (press a button, push a stick, turn a stick round, or rest), each
// to be performed inside its window. Every action is judged hit or failed,
// a running performance kept, and the script polls what just started,
// finished or failed.
#include <cstdint>

#include "minigames/framework/minigame.h"
#include "render/colour_rgba.h"

constexpr int32_t kChemSequences = 5;
constexpr int32_t kChemActionsPerSequence = 30;
constexpr int32_t kChemRest = 34;

enum ChemGameType : int32_t { kChemGameNone = 0, kChemGameChem = 1, kChemGameShop = 2 };

struct ChemAction {
  int32_t action = 0;
  float start = 0.0f;
  float end = 0.0f;
};

struct ChemStickTracker {
  bool engaged = false;
  float angle = 0.0f;
  float previousAngle = 0.0f;
  float engagedAngle = 0.0f;
  float angularSpeed = 0.0f;
  float timeEngaged = 0.0f;
  float revolutions = 0.0f;
  float accumulated = 0.0f;
  // One frame of the stick at (x, y) over dt seconds.
  void Step(float x, float y, float dt);
};

class ClassChem : public Minigame {
 public:
  ClassChem();
  ~ClassChem() override;
  void Update() override;
  void Render() override;
  void Start() override;
  void End() override;

  void SetGameType(const char* type);
  // False (nothing stored) for a sequence outside 0-4 or a full sequence.
  bool AddAction(int32_t sequence, int32_t action, float start, float duration);
  // False for a sequence outside 0-4 or a game not started.
  bool StartSequence(int32_t sequence);
  bool GetActionJustStarted(int32_t action);
  bool GetActionJustFinished(int32_t action);
  bool GetActionJustFailed(int32_t action);
  int32_t GetLastAction() const;
  void SetActiveActions(int32_t mode);

  bool IsActionInput(int32_t action) const;
  bool IsOtherInput(int32_t action) const;
  bool IsAnyInput() const;

  int32_t chemGameType = kChemGameNone;
  ChemAction actions[kChemSequences][kChemActionsPerSequence];
  int32_t actionCounts[kChemSequences] = {};
  int32_t currentSequence = -1;
  int32_t currentAction = 0;
  bool done = false;
  bool justStarted = false;
  bool failed = false;
  float failFlashTime = 0.0f;
  bool failReported = false;
  bool justFinished = false;
  float clock = 0.0f;
  float hitTime = 0.0f;
  float performance = 0.0f;
  float pulseScale = 1.0f;
  int32_t faceButtonsOn = 1, shoulderButtonsOn = 1, stickClicksOn = 1, dpadOn = 1, rotationsOn = 1,
          stickPushesOn = 0;
  bool timelineVisible = true;
  bool timelineOnly = false;
  float speedScale = 1.0f;
  float pixelsPerSecond = 128.0f;
  ChemStickTracker leftStick, rightStick;
  // Actions hit and failed since the start (the run's summary).
  int32_t hits = 0;
  int32_t failures = 0;

 private:
  void Fail();
  void DrawAction(int32_t action, float x, float y, CColourRGBA colour, float scale, bool overlay,
                  bool glow);
  void PulseStep();
  void RenderPrompt(float px, float py);
  void RenderTimeline();
  const ChemAction* Current() const;
  const ChemAction* Previous() const;
  bool keyMapInstalled_ = false;
};

// The display's values all chemistry games share: the pulse timer and the
// two spin angles.
void ResetChemDisplayState();
