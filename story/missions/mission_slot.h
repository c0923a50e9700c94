#pragma once
// A running-mission slot: fades out, sets the mission up, fades in, runs its
// script's "main", and once the script reports the outcome shows it, offers
// a retry where the record allows, cleans up, applies the outcome to the
// mission's status and the clock, and returns to idle.
#include <cstdint>

class CMissionController;
class NiTexture;

// An item's icon found in a running mission's texture dictionary.
struct MissionItemTexture {
  int32_t item = -1;
  uint32_t key = 0;  // the item's name key
  NiTexture* texture = nullptr;
};

enum MissionSlotState : int32_t {
  kSlotIdle = 0,
  kSlotStarting = 1,
  kSlotSetUp = 2,
  kSlotFadingIn = 3,
  kSlotRunning = 4,
  kSlotOutcome = 5,
  kSlotRetryQuestion = 6,
  kSlotRestarting = 7,
  kSlotEnding = 8,
  kSlotEndingMain = 9,
  kSlotCleaningUp = 10,
  kSlotDone = 11,
  kSlotEnded = 12,
};

class CMissionSlot {
 public:
  // Pad buttons of the retry and exit questions.
  static constexpr int32_t kButtonYes = 7;
  static constexpr int32_t kButtonNo = 8;

  void Clear();
  // 0 when refused, -1 when the mission has no controller entry, 1 started.
  int32_t StartInSlot(int32_t index);
  void Update();
  void Setup();
  void RunMain();
  void TerminateMain();
  void RunCleanup();
  void Finish();
  bool Fail(bool debug, bool busted, bool dead, bool fadeOut, bool showMessage, const char* text,
            bool passedOut);
  void Succeed(bool debug, bool fadeOut);
  void AbandonFor(int32_t index);
  void AskToLeaveFor(int32_t index);
  void DrawQuestion();
  void AdvanceClockToNextPeriod();

  // The shell's view of a slot: active (state neither 0, 1 nor 11); stop
  // for a restart (the script's main ends and the slot empties); fail.
  static bool IsActive(const CMissionSlot* slot) { return slot && slot->Runs(true); }
  static void Stop(CMissionSlot* slot);
  static bool Fail(CMissionSlot* slot, int debug, int busted, int dead, int fadeOut,
                   int showMessage, const char* text, int passedOut);

  bool IsSecondary() const;
  // Holds a mission whose state is not idle, done or (`activeOnly`) starting.
  bool Runs(bool activeOnly = false) const;

  int32_t mission = -1;
  CMissionController* controller = nullptr;
  int32_t state = kSlotIdle;
  bool passed = false;
  bool fromRestart = false;
  bool endedByDebug = false;
  bool busted = false;
  bool dead = false;
  bool passedOut = false;
  bool noFadeInAtStart = false;
  bool noFadeInAtEnd = false;
  bool alreadyFaded = false;
  bool quietEnd = false;
  bool suspended = false;
  int32_t pendingMission = -1;
  bool leaveConfirmed = false;
  bool exitQuestionOpen = false;
  bool concurrentAllowed = false;
  bool suppressTitle = false;
  int32_t lastPassed = -1;
  int32_t waitFrames = 0;
  int32_t textureDictionary = -1;
  static constexpr int32_t kItemTextureCapacity = 10;
  MissionItemTexture itemTextures[kItemTextureCapacity];
  int32_t itemTextureCount = 0;

 private:
  void ShowTitle();
  void Aftermath();
  void UpdateExitQuestion();
  void MoveHiddenPlayerOut();
  void LookUpItemTextures();
  void ReleaseTextures();
};

// The slot's question, drawn with the frame's 2D overlays.
void RenderMissionSlotOverlay(CMissionSlot* slot);
