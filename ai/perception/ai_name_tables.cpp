/*
 * Translates between the names used in data and the numbers used in code. For the fixed tables, a
 * name's place is its number, and two templates do the work: NameOf goes from number to name and
 * NumberOf searches the other way. Global statistics and crimes have no table here and are passed
 * on to the unlock and punishment code.
 */
#include "ai/perception/ai_name_tables.h"

#include "gameplay/punishment_system.h"
#include "gameplay/unlocks.h"

#include <cstring>
#include <strings.h>

namespace {

// The order is the numbering, so inserting or moving a name renumbers all that follow. Each table
// counts for itself: "JOCK" is 2 here, 1 among the gangs and 6 among the clothing styles.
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
constexpr const char* kPOIUsers[] = {
    "MaleOnly", "FemaleOnly",          "MissionOnly",           "AmbientOnly",
    "Everyone", "MaleOnly_Restricted", "FemaleOnly_Restricted", "Player_Restricted"};
constexpr const char* kAttitudes[] = {"Abhor", "Averse", "Dispassionate", "Dig", "Adore"};
constexpr const char* kClothingStyles[] = {"CASUAL",  "STREET",  "UNIFORM", "NERD",
                                           "PREP",    "GREASER", "JOCK",    "DROPOUT",
                                           "GIMMICK", "MASCOT",  "TATTOO"};
constexpr const char* kLikes[] = {"LIKE", "NEUTRAL", "DISLIKE"};

// Stops the build if a place type is added or dropped without this count being changed too. It
// checks the number of names, not their order.
static_assert(sizeof(kPOITypes) / sizeof(*kPOITypes) == 16);

// N is taken from the array itself, so the bound follows the table. The cast lets one comparison
// catch both ends: -1 becomes 4294967295, fails i < N and gives "INVALID".
template <size_t N>
const char* NameOf(const char* const (&table)[N], int32_t index) {
  const uint32_t i = static_cast<uint32_t>(index);
  return i < N ? table[i] : "INVALID";
}

// Compares from the start and returns the first match; a null or unknown name gives -1. Case
// counts unless ignoreCase is set, so "Striker" is 1 among the fight styles and "striker" is -1.
// "INVALID" is in none of the tables, so NameOf's fallback does not convert back to a number.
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
// The global statistics are the unlock sets; the crimes are the school rules' crime types.
int32_t GetGlobalStatFromName(const char* name) { return CUnlocks::NameIndex(name); }
int32_t GetCrimeFromName(const char* name) { return CPunishmentSystem::FindCrimeType(name); }
int32_t GetPOIUserFromName(const char* name) { return NumberOf(kPOIUsers, name); }
int32_t GetAttitudeFromName(const char* name) { return NumberOf(kAttitudes, name); }
int32_t GetClothingStyleFromName(const char* name) { return NumberOf(kClothingStyles, name); }
// The one lookup here that passes ignoreCase: "like", "Like" and "LIKE" all give 0.
int32_t GetLikeFromName(const char* name) { return NumberOf(kLikes, name, true); }
