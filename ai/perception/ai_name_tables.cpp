#include "ai/perception/ai_name_tables.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr const char* kFactions[] = {"PREFECT",  "NERD",    "JOCK",    "DROPOUT", "GREASER",
                                     "PREPPY",   "STUDENT", "COP",     "TEACHER", "TOWNPERSON",
                                     "SHOPKEEP", "ZELKO",   "DEFAULT", "PLAYER1", "PLAYER2"};
constexpr const char* kGangs[] = {"NERD", "JOCK", "DROPOUT", "GREASER", "PREPPY", "ZELKO"};
constexpr const char* kFightStyles[] = {"Generic", "Striker", "Grappler", "Ranged", "Melee"};
constexpr const char* kPedSizes[] = {"Small", "Medium", "Large", "Fat", "Huge"};
constexpr const char* kPOITypes[] = {
    "Sitting_Spot", "Spectator",     "Hang_Out", "Scenario",      "Brawl",          "Couple",
    "Harassment",   "Wall",          "Dorm",     "Back_Alley",    "School_Grounds", "Bathroom",
    "Vandalism",    "Sitting_Event", "Store",    "Specific_Event"};
constexpr const char* kPOISexes[] = {"Both", "Male", "Female"};
constexpr const char* kFeetSync[] = {"FeetSync", "FeetSyncTop", "FeetSyncBottom", "FeetSyncLeft",
                                     "FeetSyncRight"};
constexpr const char* kGlobalStats[] = {"NUM_TIME_SLEPT_ON_STREET",
                                        "CARNIVAL_TICKET_BOUGHT",
                                        "SprayItHistory",
                                        "NumTimesBusted",
                                        "WeaponTaken",
                                        "AmmoAmountTaken",
                                        "ClassSkipped1",
                                        "ClassSkipped2",
                                        "ClassSkipped3",
                                        "ClassSkipped4",
                                        "ClassSkipped5",
                                        "CarnPosterCar",
                                        "CarnPosterBand",
                                        "CarnVespa",
                                        "PunishmentMission",
                                        "HalloweenObjsCreated",
                                        "DormVentDestroyed",
                                        "ChristmasObjsCreated",
                                        "UpgradeHealth",
                                        "UpgradeCamera",
                                        "YrBookPicFlags1",
                                        "YrBookPicFlags2",
                                        "YrBookPicFlags3",
                                        "RichAreaRaceEntered",
                                        "PreviousNumTimesBusted",
                                        "ChemistrySet",
                                        "PlayerWentToBed",
                                        "GirlfriendFlags",
                                        "LAST_STORY_MISSION_COMPLETED"};
constexpr const char* kCrimes[] = {"CRIME_PEDATTACKSTUDENT", "CRIME_PEDATTACKGIRL",
                                   "CRIME_PEDATTACKADULT",   "CRIME_PEDATTACKAUTHORITY",
                                   "CRIME_PEDATTACKSMALL",   "CRIME_PROPBROKEN",
                                   "CRIME_TAUNTAUTHORITY",   "CRIME_INTAUTHORITY",
                                   "CRIME_INTSTUDENT",       "CRIME_INTGIRLS",
                                   "CRIME_INTADULTS",        "CRIME_INTSMALL",
                                   "CRIME_FIREALARM",        "CRIME_DAMAGEVEHICLE",
                                   "CRIME_TAGGING",          "CRIME_TATTLER",
                                   "CRIME_LOCKPICKING",      "CRIME_GLASSBROKEN",
                                   "CRIME_GIRLSDORM",        "CRIME_SKIPPINGCLASS",
                                   "CRIME_CURFEW",           "CRIME_OUTTOOLATE",
                                   "CRIME_STEALTH",          "CRIME_FIGHT",
                                   "CRIME_YELLFORHELP",      "CRIME_PRANK",
                                   "CRIME_ZELKOING",         "CRIME_ZELKOINGGIRLS",
                                   "CRIME_ZELKOINGADULTS",   "CRIME_ZELKOINGAUTHORITY",
                                   "CRIME_ZELKOINGSMALL",    "CRIME_BIKESTOLEN",
                                   "CRIME_WEAPONCARRIED",    "CRIME_WEAPONFIRED",
                                   "CRIME_DEMERITADDED",     "CRIME_AUTHORITYKO",
                                   "CRIME_ESCAPE",           "CRIME_TRESPASSING",
                                   "CRIME_OBSTRUCTING",      "CRIME_BREAK_AND_ENTER",
                                   "CRIME_MISCONDUCT",       "CRIME_PEDATTACKELDERLY",
                                   "CRIME_NOHELMET",         "CRIME_DRESSCODE",
                                   "CRIME_LATEFORCLASS",     "CRIME_WEAPONVIOLENCE"};
constexpr const char* kPOIUsers[] = {
    "MaleOnly", "FemaleOnly",          "MissionOnly",           "AmbientOnly",
    "Everyone", "MaleOnly_Restricted", "FemaleOnly_Restricted", "Player_Restricted"};
constexpr const char* kAttitudes[] = {"Abhor", "Averse", "Dispassionate", "Dig", "Adore"};
constexpr const char* kClothingStyles[] = {"CASUAL",  "STREET",  "UNIFORM", "NERD",
                                           "PREP",    "GREASER", "JOCK",    "DROPOUT",
                                           "GIMMICK", "MASCOT",  "TATTOO"};
constexpr const char* kLikes[] = {"LIKE", "NEUTRAL", "DISLIKE"};

static_assert(sizeof(kGlobalStats) / sizeof(*kGlobalStats) == 29);
static_assert(sizeof(kCrimes) / sizeof(*kCrimes) == 46);
static_assert(sizeof(kPOITypes) / sizeof(*kPOITypes) == 16);

template <size_t N>
const char* NameOf(const char* const (&table)[N], int32_t index) {
  const uint32_t i = static_cast<uint32_t>(index);
  return i < N ? table[i] : "INVALID";
}

template <size_t N>
int32_t NumberOf(const char* const (&table)[N], const char* name, bool ignoreCase = false) {
  if (!name) return -1;
  for (size_t i = 0; i < N; ++i)
    if ((ignoreCase ? strcasecmp(table[i], name) : std::strcmp(table[i], name)) == 0)
      return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

const char* GetFactionName(int32_t index) { return NameOf(kFactions, index); }
int32_t GetFactionFromName(const char* name) { return NumberOf(kFactions, name); }
const char* GetGangName(int32_t index) { return NameOf(kGangs, index); }
int32_t GetFightStyleFromName(const char* name) { return NumberOf(kFightStyles, name); }
int32_t GetPedSizeFromName(const char* name) { return NumberOf(kPedSizes, name); }
int32_t GetPOITypeFromName(const char* name) { return NumberOf(kPOITypes, name); }
int32_t GetPOISexFromName(const char* name) { return NumberOf(kPOISexes, name); }
const char* GetFeetSyncName(int32_t index) { return NameOf(kFeetSync, index); }
int32_t GetGlobalStatFromName(const char* name) { return NumberOf(kGlobalStats, name); }
int32_t GetCrimeFromName(const char* name) { return NumberOf(kCrimes, name); }
int32_t GetPOIUserFromName(const char* name) { return NumberOf(kPOIUsers, name); }
int32_t GetAttitudeFromName(const char* name) { return NumberOf(kAttitudes, name); }
int32_t GetClothingStyleFromName(const char* name) { return NumberOf(kClothingStyles, name); }
int32_t GetLikeFromName(const char* name) { return NumberOf(kLikes, name, true); }
