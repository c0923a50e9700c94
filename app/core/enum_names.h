#pragma once
// The small enumerations whose members data files and screen layouts write
// by name: one constant table of names each, a member's value its position.
// Name to index compares case-sensitively and in full (-1 for a name not in
// the table); index to name takes the index as unsigned and gives "INVALID"
// past the last entry.
#include <cstdint>

enum class EnumTable : int32_t {
  kPickupKinds,
  kRhythmCommands,
  kAreaKinds,
  kUpgrades,
  kUpgradeHeadings,
  kCollectibleKinds,
  kHorizontalAlignment,
  kVerticalAlignment,
  kTextStyles,
  kControllerButtons,
};
constexpr int32_t kEnumTableCount = 10;

constexpr int32_t kEnumPickupKindCount = 8;
constexpr int32_t kEnumRhythmCommandCount = 5;
constexpr int32_t kEnumAreaKindCount = 7;
constexpr int32_t kEnumUpgradeCount = 72;
constexpr int32_t kEnumUpgradeHeadingCount = 11;
constexpr int32_t kEnumCollectibleKindCount = 7;
constexpr int32_t kEnumAlignmentCount = 3;
constexpr int32_t kEnumTextStyleCount = 8;
constexpr int32_t kEnumControllerButtonCount = 25;

// The table's names and their count.
const char* const* EnumNames(EnumTable table, int32_t* count);
int32_t EnumIndexOfName(EnumTable table, const char* name);
const char* EnumNameOfIndex(EnumTable table, uint32_t index);
