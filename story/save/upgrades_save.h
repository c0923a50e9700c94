#pragma once
// The front end's upgrade unlock flags, one byte per upgrade index, kept here
// so the save block can write and restore them without the front end.
#include <cstdint>

constexpr int32_t kUpgradeCount = 72;

class CUpgradeFlags {
 public:
  static bool Get(int32_t index);  // false outside the table
  static void Set(int32_t index, bool unlocked);
  static void Clear();
};

// The save section's own bytes (148, at its place in the block).
void WriteUpgradesSaveData(uint8_t* section);
// The flags stay unchanged unless the header and the reserved run are sound.
void ReadUpgradesSaveData(const uint8_t* section);
