#pragma once
// The player's upgrades and unlock flags: which of the player slot's 29
// script-saved values a name stands for, and the table "Config\Dat2\Unlock.dat"
// that gives each upgrade its amount (one "name value" a line, "#" comments).
// The values themselves are the player slot's, saved with it. Main thread only.
#include <cstdint>

constexpr int32_t kUnlockSetCount = 29;
// An entry's name holds 23 characters and its terminator.
constexpr int32_t kUnlockNameLength = 23;
constexpr const char* kUnlockFile = "Config\\Dat2\\Unlock.dat";
// The script-saved values the unlocks name.
constexpr int32_t kUnlockUpgradeHealth = 18;
constexpr int32_t kUnlockYearbookFirst = 20;
constexpr int32_t kUnlockGirlfriendFlags = 27;

struct UnlockEntry {
  char name[kUnlockNameLength + 1];
  int32_t value;
};

class CUnlocks {
 public:
  // Makes the table from the file unless it exists (a missing file gives an
  // empty table).
  static void Create();
  static void Destroy();
  static bool Exists();
  // Builds the table from text (what Create does with the file's bytes);
  // names over 23 characters are cut, with one log line.
  static void ReadTable(const char* text, uint32_t size);
  static int32_t EntryCount();
  // Null outside the table.
  static const UnlockEntry* Entry(int32_t index);

  // The script-saved value a name stands for; -1 for a name outside the 29.
  static int32_t NameIndex(const char* name);
  static const char* SetName(int32_t index);

  // Sets the name's value to 1 for every entry of that name; the health
  // upgrade also grows the player's maximum health by the entry's amount.
  static void UnlockUpgrade(const char* name);
  // Whether the first entry of the name has its value set; false for a name
  // without an entry or outside the 29.
  static bool HasUpgrade(const char* name);
  // The first non-zero word is ORed into value 20, 21 or 22; false for none.
  static bool UnlockYearbookPhoto(uint32_t bits1, uint32_t bits2, uint32_t bits3);
  // ORs the bits into value 27; false for 0.
  static bool RegisterGirlfriend(uint32_t bits);

  static uint64_t HashState(uint64_t hash);
};

// The table gone, as at program start.
void ResetUnlocksState();
