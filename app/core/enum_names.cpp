/*
 * Translates between small integer values and their text names, in both directions, through
 * constant tables. Every lookup goes through Table, which turns the enumerator into a row of
 * kTables or null; each public function then maps null to its own failure value: a null list with
 * count 0, -1, or "INVALID". A name's position in its array is its value, so inserting, removing
 * or reordering strings renumbers the names after that point. Nothing here changes at run time, so
 * the calls need no set order.
 */
#include "app/core/enum_names.h"

#include "app/core/general_maths.h"

namespace {
// The declared count fixes the array's size. Too many strings will not compile, but too few leave
// null pointers at the tail, so a count and its list must change together.
const char* const kPickupKinds[kEnumPickupKindCount] = {
    "Weapon", "Ammo", "MissionItem", "Gift", "SpecialItem", "HealthUp", "SpecialUp", "SpeedUp"};
// "MAX" is an ordinary entry to the lookups: index 4 gives "MAX".
const char* const kRhythmCommands[kEnumRhythmCommandCount] = {"COMMAND_LEFT", "COMMAND_RIGHT",
                                                              "COMMAND_DOWN", "COMMAND_END", "MAX"};
const char* const kAreaKinds[kEnumAreaKindCount] = {"Outdoor",
                                                    "Indoor_FirstFloor",
                                                    "Indoor_SecondFloor",
                                                    "Indoor_ThirdFloor",
                                                    "Indoor_MultiFloor",
                                                    "Ring_Only",
                                                    "None"};
// The removed entries keep their misspelt tail, as the text keys do.
const char* const kUpgrades[kEnumUpgradeCount] = {
    "UP_HOBO1",        "UP_HOBO2",        "UP_HOBO3",        "UP_HOBO4",        "UP_HOBO5",
    "UP_HOBO6",        "UP_GYM1",         "UP_GYM2",         "UP_GYM3",         "UP_GYM4",
    "UP_GYM5",         "UP_REMOVED001",   "UP_REMOVED002",   "UP_REMOVED003",   "UP_REMOVED004",
    "UP_REMOVED005",   "UP_REMOVED006",   "UP_REMOVED007",   "UP_REMOVED008",   "UP_REMOVED009",
    "UP_REMOVED010",   "UP_REMOVED011",   "UP_CHEM1",        "UP_CHEM2",        "UP_CHEM3",
    "UP_CHEM4",        "UP_CHEM5",        "UP_ART1",         "UP_ART2",         "UP_ART3",
    "UP_ART4",         "UP_ART5",         "UP_PHOTOGRAPHY1", "UP_PHOTOGRAPHY2", "UP_PHOTOGRAPHY3",
    "UP_PHOTOGRAPHY4", "UP_PHOTOGRAPHY5", "UP_SHOP1",        "UP_SHOP2",        "UP_SHOP3",
    "UP_SHOP4",        "UP_SHOP5",        "UP_BIOLOGY1",     "UP_BIOLOGY2",     "UP_BIOLOGY3",
    "UP_BIOLOGY4",     "UP_BIOLOGY5",     "UP_GEOGRAPHY1",   "UP_GEOGRAPHY2",   "UP_GEOGRAPHY3",
    "UP_GEOGRAPHY4",   "UP_GEOGRAPHY5",   "UP_MATH1",        "UP_MATH2",        "UP_MATH3",
    "UP_MATH4",        "UP_MATH5",        "UP_MUSIC1",       "UP_MUSIC2",       "UP_MUSIC3",
    "UP_MUSIC4",       "UP_MUSIC5",       "UP_ENGLISH1",     "UP_ENGLISH2",     "UP_ENGLISH3",
    "UP_ENGLISH4",     "UP_ENGLISH5",     "UP_REMVOED012",   "UP_REMVOED013",   "UP_REMVOED014",
    "UP_REMVOED015",   "UP_REMVOED016"};
const char* const kUpgradeHeadings[kEnumUpgradeHeadingCount] = {
    "UH_HOBO",    "UH_GYM",       "UH_CHEM", "UH_ART",   "UH_PHOTOGRAPHY", "UH_SHOP",
    "UH_BIOLOGY", "UH_GEOGRAPHY", "UH_MATH", "UH_MUSIC", "UH_ENGLISH"};
const char* const kCollectibleKinds[kEnumCollectibleKindCount] = {
    "Gnome", "Radio", "RubberBand", "GG_Card", "Pumpkin", "Tombstone", "Artifact"};
const char* const kHorizontal[kEnumAlignmentCount] = {"Left", "Center", "Right"};
// "Center" is index 1 in both alignment tables, but the outer names belong to one table each.
const char* const kVertical[kEnumAlignmentCount] = {"Top", "Center", "Bottom"};
const char* const kTextStyles[kEnumTextStyleCount] = {"SubtitleSmall", "SubtitleLarge", "Tutorial",
                                                      "Help",          "MissionTitle",  "Ambient",
                                                      "Help_R",        "Help_C"};
// The stick directions are not grouped by stick: lAnalogL and lAnalogU are 16 and 17, while
// lAnalogR and lAnalogD are 20 and 21.
const char* const kButtons[kEnumControllerButtonCount] = {
    "DPadL",    "DPadR",    "DPadU",    "DPadD",    "Select",   "Start",    "Square",
    "X",        "Circle",   "Triangle", "L1",       "L2",       "R1",       "R2",
    "L3",       "R3",       "lAnalogL", "lAnalogU", "rAnalogL", "rAnalogU", "lAnalogR",
    "lAnalogD", "rAnalogR", "rAnalogD", "Extra"};

struct TableEntry {
  const char* const* names;
  int32_t count;
};
// The rows must stay in the order of EnumTable, since the enumerator is used directly as the
// index. Swapping the two alignment rows would still compile and keep the right counts.
const TableEntry kTables[kEnumTableCount] = {
    {kPickupKinds, kEnumPickupKindCount},
    {kRhythmCommands, kEnumRhythmCommandCount},
    {kAreaKinds, kEnumAreaKindCount},
    {kUpgrades, kEnumUpgradeCount},
    {kUpgradeHeadings, kEnumUpgradeHeadingCount},
    {kCollectibleKinds, kEnumCollectibleKindCount},
    {kHorizontal, kEnumAlignmentCount},
    {kVertical, kEnumAlignmentCount},
    {kTextStyles, kEnumTextStyleCount},
    {kButtons, kEnumControllerButtonCount},
};

const TableEntry* Table(EnumTable table) {
  // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295 and fails the
  // test just as 10 does.
  const auto i = static_cast<uint32_t>(table);
  return i < static_cast<uint32_t>(kEnumTableCount) ? &kTables[i] : nullptr;
}
}  // namespace

const char* const* EnumNames(EnumTable table, int32_t* count) {
  const TableEntry* t = Table(table);
  // The count is written for an unknown table too, so a loop over it runs zero times and never
  // touches the null list.
  if (count) *count = t ? t->count : 0;
  return t ? t->names : nullptr;
}

int32_t EnumIndexOfName(EnumTable table, const char* name) {
  const TableEntry* t = Table(table);
  // An unknown table gives the same -1 as an unknown name, so a caller cannot tell the two apart.
  return t ? FindStringInTable(t->names, t->count, name, -1, false) : -1;
}

const char* EnumNameOfIndex(EnumTable table, uint32_t index) {
  const TableEntry* t = Table(table);
  // For an alignment table of 3 names, index 2 is the last one accepted; 3, or a -1 converted to
  // unsigned, gives "INVALID".
  return t && index < static_cast<uint32_t>(t->count) ? t->names[index] : "INVALID";
}
