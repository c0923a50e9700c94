#pragma once
// Stands in for the ped subsystem until it is built: records each call from
// start-up, the game update and shutdown, and the player's action requests
// that input sets or clears; no player unless a test makes one.
#include <cstdint>

class CPed {
 public:
  static void Initialise();
  static void ResetActionTree(CPed*);
  static void ResetActionState(CPed*);
};

class CPlayerPed : public CPed {
 public:
  static void FirstPersonUpdate(CPlayerPed*);
  uint8_t alpha = 255;
  uint8_t carriesHudItem = 0;
};

class CPlayerSlot {
 public:
  static void Clear();
  // The 29 counters scripts keep in the player slot (0-28); other numbers
  // change nothing and read -1.
  static void SetStoredCounter(int counter, int32_t value);
  static int32_t GetStoredCounter(int counter);
};

class CClothingManager {
 public:
  static void Reset();
  static void Update();
};

void CreatePedTypeData();
void LoadPedStats();
void ReleasePedTypeData();
void ReleasePedStatsBuffer();
void ShutdownClothing();

// The player, when one exists (none until the world can create peds).
CPlayerPed* FindPlayerPed();
// The player's (or the player's vehicle's) position as x, y, z; the origin
// while there is no player.
void FindPlayerCoors(float* xyz);

// Back to no player.
void ResetPedState();
