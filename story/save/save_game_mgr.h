// Stands in for the save manager until it is built: keeps whether it exists
// and whether a loaded save block waits; records its set-up and its step.
#pragma once
#include <cstdint>

class CSaveGameMgr {
 public:
  static void Initialise();
  static void Process();
  static bool Exists();
  // A loaded save block waits to be handed to its owners.
  static uint8_t s_saveBlockLoaded;
  // The target of loads: one whole save block.
  static uint8_t* GetSaveBlock();
};

// No manager, no loaded block.
void ResetSaveGameMgrState();
