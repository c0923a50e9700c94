#pragma once
// Keep-ups (kind 17): up to five sequences of timed stick prompts; one runs
// at a time, each prompt shown near the bottom of the screen and checked in
// its window, with the script called back for every prompt made or missed.
// The game keeps no score.
#include <cstdint>

#include "minigames/framework/minigame.h"

struct KeepUpsEntry {
  int32_t code = 0;
  float start = 0.0f;
  float end = 0.0f;
};

// A script function the game calls with an entry's index and lets go of.
struct KeepUpsCallback {
  void (*call)(void* data, int32_t index) = nullptr;
  void (*release)(void* data) = nullptr;
  void* data = nullptr;
  void Release() {
    if (release) release(data);
    *this = KeepUpsCallback{};
  }
};

// What the screen shows of the prompts this frame, for the drawing and its tests.
struct KeepUpsPromptView {
  enum Overlay : int32_t { kNone = 0, kGlow = 5, kFail = 7 };
  // -1 for none.
  int32_t code = -1;
  uint8_t alpha = 0;
  bool made = false;
  Overlay overlay = kNone;
  // The previous prompt fading out.
  int32_t previousCode = -1;
  uint8_t previousAlpha = 0;
  Overlay previousOverlay = kNone;
};

class MGKeepUps final : public Minigame {
 public:
  static constexpr int32_t kSequences = 5;
  static constexpr int32_t kEntries = 30;

  MGKeepUps();
  ~MGKeepUps() override;
  void Update() override;
  void Render() override;
  void Start() override;
  void End() override;

  void AddAction(int32_t sequence, int32_t code, float start, float duration);
  void StartSequence(int32_t sequence);
  // The code the player is to make now (or just made), -1 for none.
  int32_t GetPromptCode() const;
  void SetFuncs(const KeepUpsCallback& hit, const KeepUpsCallback& miss);
  static bool CheckPromptInput(int32_t code);
  // The prompts as Render draws them; consumes the miss as the drawing does.
  KeepUpsPromptView TakePromptView();

  KeepUpsEntry sequences[kSequences][kEntries];
  int32_t entryCount[kSequences] = {};
  KeepUpsCallback onHit, onMiss;
  int32_t currentSequence = -1;
  int32_t currentEntry = -1;
  uint8_t inputHeld = 0;
  uint8_t missed = 0;
  float feedbackTime = 0.0f;
  uint8_t missPending = 0;
  uint8_t hitPending = 0;
  float entryTime = 0.0f;
  float inputTime = 0.0f;
  float speedScale = 1.0f;
  // The entry whose miss is still to be reported.
  int32_t missedEntry = -1;
};

MGKeepUps* CurrentKeepUps();
Minigame* MakeKeepUps();
