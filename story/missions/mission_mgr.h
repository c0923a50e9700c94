// Stands in for the mission manager until it is built: keeps the missions a
// test names, their statuses (which the save block carries) and the two
// mission slots; builds, steps, resets and shuts the school period schedule
// down as the manager will; records loading, the update, the restart, the
// tutorial step and shutdown.
#pragma once
#include <cstdint>

#include "app/core/name_hash.h"
#include "story/missions/mission_data.h"
#include "story/missions/mission_slot.h"

// Per mission: how often it was started and passed, and its status bits.
struct CMissionStatus {
  uint16_t attempts = 0;
  uint16_t passes = 0;
  uint8_t flags = 0;
};
constexpr uint8_t kMissionAvailable = 1u << 0;
// The most missions a table holds: the save section's room.
constexpr int32_t kMissionTableCapacity = 510;

class CMissionMgr {
 public:
  static void Load(const char* bankName, const char* fileName);
  static int FindMission(HashID key);  // -1 when absent
  static CMissionData* GetMissionData(int index);
  static int32_t GetNumMissions();
  static CMissionStatus* GetMissionStatus(int index);
  // In the tree's "Debug" group: left out of saves.
  static bool IsDebugMission(int index);
  // The mission save section: the statuses, guarded by the table's name hash.
  static void WriteSaveData(uint8_t* section);
  static void ReadSaveData(const uint8_t* section);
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
