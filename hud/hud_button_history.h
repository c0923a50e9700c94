#pragma once
// The button history and button sequences (kind 21). With no sequence it
// shows two lines of button icons: line 0 what scripts and tracks add, line
// 1 the player's own presses. With a sequence it judges the pad against up
// to nine steps (pressed, held or charged, each within its time) and tells
// the script of a correct button, a pass and a failure.
#include <cstdint>
#include <vector>

#include "hud/hud_component.h"

class NiTexture;

struct ButtonHistoryEntry {
  int32_t action = -1;
  uint32_t expiry = 0;  // game ms; 0 never
  uint8_t held = 0;
};

struct ButtonHistoryLine {
  int32_t capacity = 0;
  float displayTime = 0.0f;  // seconds; 0 keeps entries until overwritten
  std::vector<ButtonHistoryEntry> entries;
  int32_t start = 0, next = 0;
};

struct ButtonSequenceStep {
  int32_t action = -1;
  uint8_t hold = 0;
  uint8_t chargeText = 0;
  uint8_t done = 0;
  int32_t stepTime = 0;    // ms
  int32_t chargeMin = -1;  // ms; -1 no charge
  int32_t chargeMax = -1;
  bool IsCharge() const { return chargeMin >= 0; }
};

// What the component reports to the script.
enum ButtonHistoryCallback : int32_t {
  kButtonHistoryCorrect = 0,
  kButtonHistoryPassed = 1,
  kButtonHistoryFailed = 2,
};

class HUDButtonHistory final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 32;
  static constexpr int kCapacity = 9;
  static constexpr int kActions = 25;
  static constexpr int kSeparator = 24;
  static constexpr int kInputs = 24;
  static constexpr int kLocalTextSize = 32;
  static constexpr int32_t kDefaultStepMs = 750;

  HUDButtonHistory();
  void LoadBinary(HtbArchive& archive) override;
  void Reset() override;
  void Render() override;

  // Lines other than 0 and 1 are ignored.
  void SetTimeDisplayed(int line, float seconds);
  void SetNumButtonsDisplayed(int line, int count);
  void ClearLine(int line);
  void AddButton(int line, int action, bool held);
  // The entry i places after the line's start; false for a bad line or an
  // empty line.
  bool GetFromHistory(int line, int i, int32_t* action, bool* held) const;
  void IgnoreController(bool ignore);
  void ClearSequence();
  void SetSequenceTime(float seconds);
  // False when the sequence is full.
  bool AddStep(int action, bool hold, int32_t stepMs, int32_t chargeMinMs, int32_t chargeMaxMs);
  void AddChargeText(int step);
  void IgnoreAction(int action);
  void SetLocalText(const char* key);
  // The action-tree track's input: its action and value.
  void RegisterActionTreeInput(int32_t action, int32_t value);

  // The pressed state of the 24 judged inputs this frame (buttons 0-15, the
  // four axes up 16-19 and down 20-23).
  void ReadInputs(bool pressed[kInputs]) const;
  void JudgeInput();
  void JudgeActionTreeInput();
  void ResetProgress();
  void RefreshIcons();

  // Where the icons come from: the current device's button pictures, or a
  // test's.
  static NiTexture* (*s_iconSource)(int action);

  int32_t x = 0, y = 0;
  int32_t iconWidth = 0, iconHeight = 0, spacing = 0;
  int32_t capacity = kCapacity;
  float defaultDisplayTime = 0.0f;
  ButtonHistoryLine lines[2];
  bool controllerIgnored = false;
  int32_t currentStep = 0;
  ButtonSequenceStep steps[kCapacity + 1];
  int32_t stepCount = 0;
  ButtonSequenceStep heldSteps[kCapacity];
  int32_t heldCount = 0;
  int32_t ignoreList[kCapacity] = {};
  int32_t ignoreCount = 0;
  uint32_t stepStart = 0;
  int32_t stepTime = 0;
  bool inChargeWindow = false;
  int32_t actionTreeAction = -1, actionTreeValue = 0;
  bool actionTreeInput = false;
  int32_t sequenceTimeLimit = -1;
  uint32_t judgedAt = 0;
  uint32_t sequenceStart = 0;
  int32_t reportedButton = -1;
  uint32_t actionMask = 0;
  bool wrong = false;
  bool changed = false;
  bool failureReported = false;
  bool timedOut = false;
  char localText[kLocalTextSize] = {};
  NiTexture* icons[kActions] = {};
  // Callbacks made since start-up (the run's summary and the tests).
  int32_t callbacksMade[3] = {};

 private:
  void RenderHistory();
  void RenderSequence();
  void MaintainLine(ButtonHistoryLine& line, uint32_t now);
  void Report(ButtonHistoryCallback kind, int32_t button, bool timedOut);
};
