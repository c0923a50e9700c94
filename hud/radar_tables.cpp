/*
 * Holds the radar's constant look and legend data, with two small lookups beside it. Rows are
 * found by position, so their order is part of the data: a blip's icon number picks a row of the
 * icon table, and that row's legend number picks a row of the legend table. Area turns are kept
 * privately and found by a linear walk, while area type names are resolved through the shared enum
 * name table.
 */
#include "hud/radar_tables.h"

#include "app/core/enum_names.h"

#include <cstring>

// clang-format off
const RadarIconInfo kRadarIcons[kRadarIconCount] = {
    {"MI_mission",       0, 7, 215, 180,   3, true,  false, true},
    {"MI_missionamb",    0, 7,   3, 157, 215, true,  false, true},
    {"",                -1, 4, 128, 128, 128, true,  false, false},
    {"MI_Missionact",    0, 5, 237, 199,   3, true,  false, true},
    {"MI_punish",        2, 3,  57, 181,  74, true,  false, false},
    {"MI_NextClass",     1, 6, 231, 123,  16, true,  false, true},
    {"MI_NextClassdone", 1, 1, 123, 123, 123, true,  false, true},
    {"",                -1, 1,   0, 174, 239, true,  false, true},
    {"MI_save",          9, 2, 168, 132,  96, true,  false, true},
    {"MI_bikerack",      9, 1, 225, 203, 145, true,  false, false},
    {"MI_generalstore",  3, 0, 242, 101,  34, false, false, false},
    {"MI_bikestore",     3, 0, 206, 223, 224, false, false, false},
    {"MI_fireworks",     3, 0,  51,  51,  51, false, false, false},
    {"MI_barber",        3, 0, 107, 177, 196, false, false, false},
    {"MI_cloth",         3, 0, 109, 207, 246, false, false, false},
    {"MI_prank",         3, 0, 197, 175, 110, false, false, false},
    {"MI_bike",          3, 0, 206, 223, 224, true,  false, false},
    {"",                 0, 7, 215, 180,   3, true,  false, true},
    {"MI_sleep",         9, 2, 243, 243, 169, true,  false, true},
    {"MI_errand",        2, 5, 255, 255, 255, true,  false, false},
    {"MI_racing",        0, 5, 255, 179,   0, true,  false, false},
    {"MI_boxing",        0, 5, 237,  28,  36, true,  false, false},
    {"MI_tattoo",        3, 0, 153, 189, 199, false, false, false},
    {"MI_hobo",          0, 5, 245, 208,   0, true,  false, true},
    {"MI_Vendetta",      0, 5, 173,  15,   6, true,  false, true},
    {"MI_Missionsec",    0, 5, 208, 176,  10, true,  false, true},
    {"MI_enemy",         0, 7, 211,  44,   7, true,  false, false},
    {"",                -1, 4,  24,  13, 255, true,  false, false},
    {"MI_bus",           4, 3, 253, 202,   0, false, false, false},
    {"MI_mission",       0, 7, 215, 180,   3, true,  true,  true},
    {"MI_missionamb",    0, 7,   3, 157, 215, true,  true,  true},
    {"MI_Missionact",    0, 5, 237, 199,   3, true,  true,  true},
    {"MI_Missionsec",    0, 5, 208, 176,  10, true,  true,  true},
    {"MI_Vendetta",      0, 5, 173,  15,   6, true,  true,  true},
    {"MI_enemy",         0, 7, 211,  44,   7, true,  true,  false},
    {"radio",            5, 2, 168, 132,  96, true,  false, true},
    {"rubberband",       6, 2, 168, 132,  96, true,  false, true},
    {"gngcard",          7, 2, 168, 132,  96, true,  false, true},
    {"gnome01",          8, 2, 168, 132,  96, true,  false, true},
};

// Row positions are the legend numbers used in the icon table: the shop icons carry 3 for
// MAP_SHOPS and MI_save carries 9 for MAP_SAVES. Moving a row here means renumbering the icons.
// The four collectible rows, 5 to 8, start neither shown nor available.
const RadarLegendCategory kRadarLegendDefaults[kRadarLegendCount] = {
    {"MAP_TASKS", 1, 1},       {"MAP_CLASSES", 1, 1},     {"MAP_JOBS", 1, 1},
    {"MAP_SHOPS", 1, 1},       {"MAP_BUSSTOPS", 1, 1},    {"MAP_TRANSISTORS", 0, 0},
    {"MAP_RUBBERBANDS", 0, 0}, {"MAP_GG", 0, 0},          {"MAP_GNOMES", 0, 0},
    {"MAP_SAVES", 1, 1},
};
// clang-format on

namespace {
constexpr float kPi = 3.14159265f;
// One area's fixed turn, in radians; a negative value turns the opposite way.
struct AreaTurn {
  int32_t code;
  float radians;
};
// Ends at code -1; the first entry for a code wins.
constexpr AreaTurn kAreaTurns[] = {
    {20, kPi / 4}, {56, -kPi / 2}, {39, kPi},         {38, kPi},     {33, kPi},
    {34, kPi},     {30, -kPi / 2}, {29, kPi / 2},     {27, kPi / 2}, {26, kPi},
    {32, kPi / 2}, {18, -kPi / 2}, {13, -kPi / 2},    {14, kPi},     {35, kPi},
    {9, kPi / 2},  {8, -kPi / 2},  {23, kPi},         {2, -kPi / 2}, {62, 0.0f},
    {61, kPi},     {57, kPi / 2},  {55, 3 * kPi / 4}, {54, kPi},     {50, -3 * kPi / 4},
    {-1, 0.0f}};
}  // namespace

float RadarAreaRotation(int32_t areaCode) {
  for (const AreaTurn* t = kAreaTurns; t->code != -1; ++t)
    if (t->code == areaCode) return t->radians;
  // An unlisted code gets the same 0 as area 62, which is listed with no turn, so a caller can't
  // tell the two apart. Asking for -1 also ends here, since the loop stops before comparing the
  // end mark.
  return 0.0f;
}

// The index found is used directly as a RadarAreaType, so the names in kAreaKinds must stand in
// the order of that enum.
int32_t RadarAreaTypeFromName(const char* name) {
  return EnumIndexOfName(EnumTable::kAreaKinds, name);
}
