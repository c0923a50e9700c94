// The enumeration tables: their sizes, names and both look-ups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/core/enum_names.h"

namespace {

// The walk from index to name and back also proves that no name occurs twice in a table: a look-up
// by name can give only one index for two equal entries, so the check would fail at the other one.
TEST(EnumNames, EveryTableHasItsSizeAndEndsOnItsLastName) {
  struct Case {
    EnumTable table;
    int32_t size;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {EnumTable::kPickupKinds, 8, "Weapon", "SpeedUp"},
      {EnumTable::kRhythmCommands, 5, "COMMAND_LEFT", "MAX"},
      {EnumTable::kAreaKinds, 7, "Outdoor", "None"},
      {EnumTable::kUpgrades, 72, "UP_HOBO1", "UP_REMVOED016"},
      {EnumTable::kUpgradeHeadings, 11, "UH_HOBO", "UH_ENGLISH"},
      {EnumTable::kCollectibleKinds, 7, "Gnome", "Artifact"},
      {EnumTable::kHorizontalAlignment, 3, "Left", "Right"},
      {EnumTable::kVerticalAlignment, 3, "Top", "Bottom"},
      {EnumTable::kTextStyles, 8, "SubtitleSmall", "Help_C"},
      {EnumTable::kControllerButtons, 25, "DPadL", "Extra"},
  };
  for (const Case& c : cases) {
    int32_t count = 0;
    const char* const* names = EnumNames(c.table, &count);
    // Stops the test here on null, because the lines below read through the pointer.
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(count, c.size);
    EXPECT_STREQ(names[0], c.first);
    EXPECT_STREQ(names[count - 1], c.last);
    // Both look-ups agree on every member; past the end is "INVALID".
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(EnumIndexOfName(c.table, names[i]), i) << names[i];
      EXPECT_STREQ(EnumNameOfIndex(c.table, static_cast<uint32_t>(i)), names[i]);
    }
    EXPECT_STREQ(EnumNameOfIndex(c.table, static_cast<uint32_t>(c.size)), "INVALID");
    // The cast turns -1 into 4294967295, so a negative index is out of range at the top end.
    EXPECT_STREQ(EnumNameOfIndex(c.table, static_cast<uint32_t>(-1)), "INVALID");
  }
}

// A miss is -1, whether the text differs in case, is only the start of a member ("Weap" of
// "Weapon"), is null or is 65536 characters long.
TEST(EnumNames, NamesMatchInFullAndInTheirCase) {
  EXPECT_EQ(EnumIndexOfName(EnumTable::kPickupKinds, "weapon"), -1);
  EXPECT_EQ(EnumIndexOfName(EnumTable::kPickupKinds, "Weap"), -1);
  EXPECT_EQ(EnumIndexOfName(EnumTable::kPickupKinds, "HealthUp"), 5);
  EXPECT_EQ(EnumIndexOfName(EnumTable::kPickupKinds, nullptr), -1);
  EXPECT_EQ(EnumIndexOfName(EnumTable::kPickupKinds, std::string(65536, 'W').c_str()), -1);
  // Two tables share the text "Center", so the table argument decides which one is searched.
  EXPECT_EQ(EnumIndexOfName(EnumTable::kHorizontalAlignment, "Center"), 1);
  EXPECT_EQ(EnumIndexOfName(EnumTable::kVerticalAlignment, "Center"), 1);
  EXPECT_EQ(EnumIndexOfName(EnumTable::kAreaKinds, "Ring_Only"), 5);
}

// The indices sit on both sides of group borders, such as 5 and 6, because one name added or
// dropped shifts the index of every later name. Index 72 is one past the last of the 72 upgrades.
TEST(EnumNames, TheUpgradesRunInTheirGroups) {
  const struct {
    uint32_t index;
    const char* name;
  } cases[] = {{5, "UP_HOBO6"},       {6, "UP_GYM1"},        {11, "UP_REMOVED001"},
               {21, "UP_REMOVED011"}, {22, "UP_CHEM1"},      {36, "UP_PHOTOGRAPHY5"},
               {66, "UP_ENGLISH5"},   {67, "UP_REMVOED012"}, {72, "INVALID"}};
  for (const auto& c : cases) EXPECT_STREQ(EnumNameOfIndex(EnumTable::kUpgrades, c.index), c.name);
  EXPECT_STREQ(EnumNameOfIndex(EnumTable::kUpgradeHeadings, 11), "INVALID");
  EXPECT_STREQ(EnumNameOfIndex(EnumTable::kTextStyles, 8), "INVALID");
  EXPECT_STREQ(EnumNameOfIndex(EnumTable::kControllerButtons, 25), "INVALID");
  // A table number that names no table gives null or -1, not a neighbouring table's data.
  EXPECT_EQ(EnumNames(static_cast<EnumTable>(10), nullptr), nullptr);
  EXPECT_EQ(EnumIndexOfName(static_cast<EnumTable>(-1), "Left"), -1);
}

}  // namespace
