// Stands in for missions, cutscenes and the save manager until they are
// built: records each call from start-up, the frame, restart and shutdown.
#pragma once
#include <cstdint>
#include <vector>

#include "app/core/name_hash.h"

struct CMissionData {
  HashID key = 0;
  uint8_t introPlayed = 0;
};

class CMissionSlot {
 public:
  static bool IsActive(const CMissionSlot* slot);
  static void Stop(CMissionSlot* slot);
  static bool Fail(CMissionSlot* slot, int a, int busted, int previouslyBusted, int d,
                   int reportBusted, const void* none, int asleep);
  uint8_t active = 0;
};

class CMissionMgr {
 public:
  static void Load(const char* bankName, const char* fileName);
  static int FindMission(HashID key);  // -1 when absent
  static CMissionData* GetMissionData(int index);
  static CMissionSlot* GetPrimarySlot();
  static CMissionSlot* GetSecondarySlot();
  static void Update();
  static void RestartReset();
  static void Shutdown();
  static void TutorialStep();
  // Set by the tutorial while it holds the game.
  static uint8_t s_tutorialPause;
};

void RenderMissionSlotOverlay(CMissionSlot* slot);

class PersistentEntities {
 public:
  static void Update();
  static void RestartReset();
};

class CGameCompletionMgr {
 public:
  static void Initialise();
};
void ReleaseCompletionRecords();

class CCutsceneMgr {
 public:
  static void Reset();
  static void Update();
  static void Shutdown();
  static void RenderOverlay();
  static bool IsLoading();
  static void RemoveEverythingBecauseCutsceneDoesntFitInMemory();
  // Cutscene data is loaded; while it is, the front end runs only when the
  // cutscene allows it and the car generators may be held.
  static uint8_t s_dataLoaded;
  static uint8_t s_allowsFrontEnd;
  static uint8_t s_forbidsCarGenerators;
};
void ClearCutsceneBank();
void UpdateLipSync();
void ReleaseLipSyncSlots();

class CSaveGameMgr {
 public:
  static void Initialise();
  static void Process();
  static bool Exists();
  // A loaded save block waits to be handed to its owners.
  static uint8_t s_saveBlockLoaded;
  static const void* GetSaveBlock();
};
void DistributeSaveBlock(const void* block);

void ResetStoryState();
