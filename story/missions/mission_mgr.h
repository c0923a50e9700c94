// Stands in for the mission manager until it is built: keeps the missions a
// test names and the two mission slots; records loading, the update, the
// restart, the tutorial step and shutdown.
#pragma once
#include <cstdint>

#include "app/core/name_hash.h"
#include "story/missions/mission_data.h"
#include "story/missions/mission_slot.h"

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

// No missions, both slots idle.
void ResetMissionMgrState();
