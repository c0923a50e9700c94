#pragma once
// Which conditional placed entities exist, decided from the mission
// statuses; and the few frames the peds are held still while the world
// around the player loads after such a change. One global; main thread.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/vector.h"

class PersistentEntities {
 public:
  static constexpr int kLoadedKeys = 4;
  static constexpr int kHoldFrames = 4;

  static bool IsConditionMet(int32_t kind, HashID key);
  static void AddLoadedKey(HashID key);
  static void RemoveLoadedKey(HashID key);
  // A null name clears the override.
  static void SetOverride(const char* name, int32_t kind);
  static void EnsureSpecialEntitiesInMemory();
  static void Update();
  static void RestartReset();

  static int32_t HoldFrames();
  static int32_t LoadedKeyCount();
};

void ResetPersistentEntitiesState();
