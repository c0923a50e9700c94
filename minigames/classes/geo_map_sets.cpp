// The geography lesson's nine maps: each set's flags in tray order with the
// name key, the flag texture and the point on the map where it belongs.
#include <cstdint>

#include "minigames/classes/class_geography.h"

namespace {
// Points spread over the map between the timer line and the tray, for the
// maps whose pictures are the demo's own.
constexpr float SpreadX(int32_t k) { return -260.0f + 70.0f * float(k % 8) + 35.0f * float(k / 8); }
// Keeps the first eight points at y -150 to -102 and the next eight at -25 to 16, since the row
// step of 120 exceeds the 0 to 49 the remainder adds. The factor 37 staggers neighbours: k 0, 1, 2
// and 3 add 0, 37, 24 and 11. For k 9, 333 % 50 is 33, so y is -150 + 120 + 33 = 3, and SpreadX
// gives -260 + 70 + 35 = -155.
constexpr float SpreadY(int32_t k) {
  return -150.0f + 120.0f * float(k / 8) + float((k * 37) % 50);
}
// Expands to the braced initialiser of one GeoFlag, so spread rows and rows with a point of their
// own can stand in one table. With k 1 the point becomes -190, -113. The k is pasted in twice, so
// keep it a plain number.
#define SPREAD(key, texture, k) \
  { key, texture, SpreadX(k), SpreadY(k) }

// Northern countries have the lower y, Finland -175 against Greece 105, so y grows down the map; x
// grows eastwards, from Portugal at -210 to Ukraine at 150. A new row must follow the same axes.
constexpr GeoFlag kEurope[] = {
    {"MGGE_ITALY", "flag_ita", -10, 60},     {"MGGE_GERMANY", "flag_ger", -35, -25},
    {"MGGE_FRANCE", "flag_fra", -105, 25},   {"MGGE_UK", "flag_uk", -145, -50},
    {"MGGE_SWITZ", "flag_swi", -45, 27},     {"MGGE_SPAIN", "flag_spa", -165, 100},
    {"MGGE_PORTUGAL", "flag_por", -210, 90}, {"MGGE_DENMARK", "flag_den", -38, -95},
    {"MGGE_FINLAND", "flag_fin", 125, -175}, {"MGGE_SWEDEN", "flag_swe", 15, -125},
    {"MGGE_GREECE", "flag_gre", 85, 105},    {"MGGE_IRELAND", "flag_ire", -205, -53},
    {"MGGE_NORWAY", "flag_nor", -45, -165},  {"MGGE_POLAND", "flag_pol", 60, -40},
    {"MGGE_ROMANIA", "flag_rom", 117, 30},   {"MGGE_UKRAINE", "flag_ukr", 150, -15}};
// The k of each row equals its place in the table, which keeps two flags from sharing a point. A
// row inserted in the middle needs a free k, or the rows after it renumbered.
constexpr GeoFlag kUsa[] = {
    SPREAD("MGGE_ALABAMA", "flag_alab", 0),     SPREAD("MGGE_ARIZONA", "flag_ariz", 1),
    SPREAD("MGGE_CALIFORNIA", "flag_cali", 2),  SPREAD("MGGE_FLORIDA", "flag_flor", 3),
    SPREAD("MGGE_KANSAS", "flag_kans", 4),      SPREAD("MGGE_KENTUCKY", "flag_kent", 5),
    SPREAD("MGGE_LOUISIANA", "flag_loui", 6),   SPREAD("MGGE_MICHIGAN", "flag_mich", 7),
    SPREAD("MGGE_MINNESOTA", "flag_minn", 8),   SPREAD("MGGE_MONTANA", "flag_mont", 9),
    SPREAD("MGGE_N_CAROLINA", "flag_ncar", 10), SPREAD("MGGE_NEWYORK", "flag_ny", 11),
    SPREAD("MGGE_S_DAKOTA", "flag_sdac", 12),   SPREAD("MGGE_TEXAS", "flag_texa", 13),
    SPREAD("MGGE_UTAH", "flag_utah", 14)};
// Mongolia has its own point at -1.1, -154, so k 5 is left out and the next row goes on with 6.
// The spread would have put it at 90, -115.
constexpr GeoFlag kAsia[] = {
    SPREAD("MGGE_AFGHANISTAN", "flag_afgh", 0), SPREAD("MGGE_CHINA", "flag_chin", 1),
    SPREAD("MGGE_INDIA", "flag_indi", 2),       SPREAD("MGGE_JAPAN", "flag_japa", 3),
    SPREAD("MGGE_TAJIKISTAN", "flag_taji", 4),  {"MGGE_MONGOLIA", "flag_mong", -1.1f, -154},
    SPREAD("MGGE_MYANMAR", "flag_myan", 6),     SPREAD("MGGE_NEPAL", "flag_nepa", 7),
    SPREAD("MGGE_PAKISTAN", "flag_paki", 8),    SPREAD("MGGE_PHILIPINES", "flag_phil", 9),
    SPREAD("MGGE_KOREA", "flag_skor", 10),      SPREAD("MGGE_SRILLANKA", "flag_sril", 11),
    SPREAD("MGGE_TAIWAN", "flag_taiw", 12),     SPREAD("MGGE_THAILAND", "flag_thai", 13),
    SPREAD("MGGE_VIETNAM", "flag_viet", 14)};
// Sixteen flags fill both rows of spread points. A seventeenth, k 16, would open a third row at x
// -190, y 132.
constexpr GeoFlag kAfrica[] = {
    SPREAD("MGGE_CHAD", "flag_chad", 0),         SPREAD("MGGE_EGYPT", "flag_egyp", 1),
    SPREAD("MGGE_ETHIOPIA", "flag_ethi", 2),     SPREAD("MGGE_IRAN", "flag_iran", 3),
    SPREAD("MGGE_IRAQ", "flag_iraq", 4),         SPREAD("MGGE_QATAR", "flag_qata", 5),
    SPREAD("MGGE_JORDAN", "flag_jord", 6),       SPREAD("MGGE_LIBYA", "flag_liby", 7),
    SPREAD("MGGE_NIGER", "flag_nige", 8),        SPREAD("MGGE_OMAN", "flag_oman", 9),
    SPREAD("MGGE_SAUDIARABIA", "flag_saud", 10), SPREAD("MGGE_SUDAN", "flag_suda", 11),
    SPREAD("MGGE_SYRIA", "flag_syri", 12),       SPREAD("MGGE_TUNISIA", "flag_tuni", 13),
    SPREAD("MGGE_SOMALIA", "flag_soma", 14),     SPREAD("MGGE_YEMEN", "flag_yemn", 15)};
// The strings are identifiers and not text to show, so a spelling such as MGGE_COLUMBIA or
// flag_gyan has to stay: a changed one names a different key or texture.
constexpr GeoFlag kCentralAmerica[] = {
    SPREAD("MGGE_BOLIVIA", "flag_boli", 0),   SPREAD("MGGE_BRAZIL", "flag_braz", 1),
    SPREAD("MGGE_COLUMBIA", "flag_colo", 2),  SPREAD("MGGE_STKITTS", "flag_kine", 3),
    SPREAD("MGGE_ARUBA", "flag_arub", 4),     SPREAD("MGGE_MARTINIQUE", "flag_mart", 5),
    SPREAD("MGGE_ECUADOR", "flag_ecua", 6),   SPREAD("MGGE_ELSALVADOR", "flag_elsa", 7),
    SPREAD("MGGE_F_GUIANA", "flag_fgui", 8),  SPREAD("MGGE_GUYANA", "flag_gyan", 9),
    SPREAD("MGGE_JAMAICA", "flag_jama", 10),  SPREAD("MGGE_NICARAGUA", "flag_nica", 11),
    SPREAD("MGGE_PANAMA", "flag_pana", 12),   SPREAD("MGGE_PERU", "flag_peru", 13),
    SPREAD("MGGE_TRINIDAD", "flag_trin", 14), SPREAD("MGGE_VENEZUELA", "flag_vene", 15)};
// The first row has its own point, so the spread begins at k 1, and the point of k 0 at -260, -150
// stays free.
constexpr GeoFlag kCanada[] = {{"MGGE_BRITISHCOLUMBIA", "flag_bc", -223.44f, 3.79f},
                               SPREAD("MGGE_ALBERTA", "flag_albt", 1),
                               SPREAD("MGGE_SASKATCHEWAN", "flag_sask", 2),
                               SPREAD("MGGE_MANITOBA", "flag_mani", 3),
                               SPREAD("MGGE_ONTARIO", "flag_ont", 4),
                               SPREAD("MGGE_QUEBEC", "flag_qb", 5),
                               SPREAD("MGGE_NEWFOUNDLAND", "flag_nwfn", 6),
                               SPREAD("MGGE_NEWBRUNSWICK", "flag_newb", 7),
                               SPREAD("MGGE_NOVASCOTIA", "flag_nova", 8),
                               SPREAD("MGGE_PEI", "flag_pei", 9),
                               SPREAD("MGGE_NWT", "flag_nwt", 10),
                               SPREAD("MGGE_YUKON", "flag_yukn", 11),
                               SPREAD("MGGE_NUNAVUT", "flag_nuna", 12)};
constexpr GeoFlag kSouthernAfrica[] = {SPREAD("MGGE_ZAIRE", "flag_zai", 0),
                                       SPREAD("MGGE_ANGOLA", "flag_ang", 1),
                                       SPREAD("MGGE_SOUTH AFRICA", "flag_safr", 2),
                                       SPREAD("MGGE_MADAGASCAR", "flag_mad", 3),
                                       SPREAD("MGGE_TANZANIA", "flag_tan", 4),
                                       SPREAD("MGGE_ZAMBIA", "flag_zam", 5),
                                       SPREAD("MGGE_REPUBLIC OF THE CONGO", "flag_con", 6),
                                       SPREAD("MGGE_ZIMBABWE", "flag_zim", 7),
                                       SPREAD("MGGE_NIGERIA", "flag_nig", 8),
                                       SPREAD("MGGE_IVORY COAST", "flag_ivo", 9),
                                       SPREAD("MGGE_KENYA", "flag_ken", 10),
                                       SPREAD("MGGE_BOTSWANA", "flag_bot", 11),
                                       SPREAD("MGGE_NAMIBIA", "flag_nam", 12),
                                       SPREAD("MGGE_UGANDA", "flag_uga", 13),
                                       SPREAD("MGGE_MOZAMBIQUE", "flag_moz", 14)};
// The wide screen's points; a 4:3 screen takes 20 off every x.
constexpr GeoFlag kOceania[] = {{"MGGE_AUSTRALIA", "flag_aust", 24.73f, 19.13f},
                                {"MGGE_NEWZEALAND", "flag_newz", 245.9f, 103.57f},
                                {"MGGE_INDONESIA", "flag_indo", -59.12f, -111.63f},
                                {"MGGE_MALAYSIA", "flag_maly", -111.61f, -137.43f},
                                {"MGGE_NEWGUINEA", "flag_papu", 113.02f, -82.72f},
                                {"MGGE_SOLOMANS", "flag_solo", 178.25f, -74.18f},
                                {"MGGE_FIJI", "flag_fiji", 295.37f, -20.2f},
                                {"MGGE_NEWCALEDONIA", "flag_nwca", 220.51f, 1.34f}};
// New York and Michigan are in kUsa too, with the same key and texture but another point, since a
// point belongs to one map: New York is at -190, -113 here and at -15, -23 there.
constexpr GeoFlag kEasternUs[] = {
    SPREAD("MGGE_MAINE", "flag_main", 0),        SPREAD("MGGE_NEWYORK", "flag_ny", 1),
    SPREAD("MGGE_VERMONT", "flag_vt", 2),        SPREAD("MGGE_MICHIGAN", "flag_mich", 3),
    SPREAD("MGGE_OHIO", "flag_ohio", 4),         SPREAD("MGGE_INDIANA", "flag_ida", 5),
    SPREAD("MGGE_PENNSYLVANIA", "flag_penn", 6), SPREAD("MGGE_CONNECTICUT", "flag_ct", 7),
    SPREAD("MGGE_MARYLAND", "flag_mary", 8)};
#undef SPREAD

// By level, 1 to 9.
constexpr GeoMapSet kSets[kGeoSets] = {
    {0, 16, "MG_Geography_Europe", "europe", "flag_p_x", kEurope},
    {3, 15, "MG_Geography_Usa", "usa", "flag_x_p", kUsa},
    {1, 15, "MG_Geography_Asia", "asia", "flag_p_x", kAsia},
    {2, 16, "MG_Geography_Africa", "africa", "flag_p_x", kAfrica},
    {4, 16, "MG_Geography_Cename", "centamer", "flag_x_p", kCentralAmerica},
    {5, 13, "MG_Geography_Canada", "canada", "flag_p_x", kCanada},
    {6, 15, "MG_Geography_AfrSth", "bafr", "flag_x_p", kSouthernAfrica},
    {7, 8, "MG_Geography_Ocean", "ocamap", "flag_x_p", kOceania},
    {8, 9, "MG_Geography_EUs", "eastus", "flag_p_x", kEasternUs}};
// Compares the array sizes with literals and not with kSets itself, so a flag added to Canada
// needs three edits: the row, the 13 in kSets and the 13 here. A table changed alone stops the
// build. A count changed in kSets alone does not, and a loop going by flagCount would then leave
// flags out or run past the table.
static_assert(sizeof kEurope / sizeof kEurope[0] == 16 && sizeof kUsa / sizeof kUsa[0] == 15 &&
              sizeof kAsia / sizeof kAsia[0] == 15 && sizeof kAfrica / sizeof kAfrica[0] == 16 &&
              sizeof kCentralAmerica / sizeof kCentralAmerica[0] == 16 &&
              sizeof kCanada / sizeof kCanada[0] == 13 &&
              sizeof kSouthernAfrica / sizeof kSouthernAfrica[0] == 15 &&
              sizeof kOceania / sizeof kOceania[0] == 8 &&
              sizeof kEasternUs / sizeof kEasternUs[0] == 9);
}  // namespace

// Levels count from 1 and kSets from 0: level 2 gives kSets[1], the USA map. Level 0 or 10 gives
// null, which the caller has to check. The pointer leads into constant data that the caller must
// not free.
const GeoMapSet* GeoMapSetOfLevel(int32_t level) {
  return level >= 1 && level <= kGeoSets ? &kSets[level - 1] : nullptr;
}

// Takes the set number and not the level; the two differ, as number 3 is level 2. The count is
// three textures for each flag and one more for the set, so number 5, Canada with 13 flags, gives
// 40.
int32_t GeoSetTextureCount(int32_t setNumber) {
  // The numbers in kSets run 0, 3, 1, 2 and then 4 to 8, so the entry has to be searched for and
  // cannot be indexed.
  for (const GeoMapSet& s : kSets)
    if (s.setNumber == setNumber) return 3 * s.flagCount + 1;
  return 0;
}
