/*
 * Checks the AI's name tables in both directions: a parameterised test turns text into numbers,
 * and a plain one turns numbers into text. The two meet in a round trip over the factions.
 */
#include "ai/perception/ai_name_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_names.h"

namespace {

// The lookup is a function pointer, so one test body serves all the tables; a row pairs it with
// the text to look up and the number wanted.
struct NumberCase {
  const char* name;
  int32_t (*lookup)(const char*);
  const char* text;
  int32_t want;
};

class AiNameToNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(AiNameToNumberTest, Looks) {
  const NumberCase& c = GetParam();
  EXPECT_EQ(c.lookup(c.text), c.want);
}

// A miss and a null name both give -1. Case counts for factions and attitudes ("nerd" and "abhor"
// miss), but not for likes, where "dislike" gives 2. A shortened name such as "LIK" is no match
// either.
INSTANTIATE_TEST_SUITE_P(
    Table, AiNameToNumberTest,
    ::testing::Values(NumberCase{"FactionFirst", GetFactionFromName, "PREFECT", 0},
                      NumberCase{"FactionPlayer", GetFactionFromName, "PLAYER1", 13},
                      NumberCase{"FactionLowerCaseMisses", GetFactionFromName, "nerd", -1},
                      NumberCase{"FactionNull", GetFactionFromName, nullptr, -1},
                      NumberCase{"FightStyle", GetFightStyleFromName, "Grappler", 2},
                      NumberCase{"PedSize", GetPedSizeFromName, "Huge", 4},
                      NumberCase{"POIType", GetPOITypeFromName, "Specific_Event", 15},
                      NumberCase{"POISex", GetPOISexFromName, "Female", 2},
                      NumberCase{"GlobalStatLast", GetGlobalStatFromName,
                                 "LAST_STORY_MISSION_COMPLETED", 28},
                      NumberCase{"GlobalStatMid", GetGlobalStatFromName, "YrBookPicFlags2", 21},
                      NumberCase{"CrimeLast", GetCrimeFromName, "CRIME_WEAPONVIOLENCE", 45},
                      NumberCase{"CrimeMid", GetCrimeFromName, "CRIME_BREAK_AND_ENTER", 39},
                      NumberCase{"POIUser", GetPOIUserFromName, "Player_Restricted", 7},
                      NumberCase{"Attitude", GetAttitudeFromName, "Dispassionate", 2},
                      NumberCase{"AttitudeCaseMatters", GetAttitudeFromName, "abhor", -1},
                      NumberCase{"ClothingStyle", GetClothingStyleFromName, "TATTOO", 10},
                      NumberCase{"LikeIgnoresCase", GetLikeFromName, "dislike", 2},
                      NumberCase{"LikeWholeNameOnly", GetLikeFromName, "LIK", -1}),
    CaseName());

// Numbers past either end read "INVALID" instead of failing. Gangs are numbered apart from
// factions: "ZELKO" is faction 11 but gang 5. The closing round trip also needs the faction names
// to be distinct, since two numbers sharing a name could not both read back.
TEST(AiNameTables, NumbersToNames) {
  EXPECT_STREQ(GetFactionName(11), "ZELKO");
  EXPECT_STREQ(GetFactionName(14), "PLAYER2");
  EXPECT_STREQ(GetFactionName(15), "INVALID");
  EXPECT_STREQ(GetFactionName(-1), "INVALID");
  EXPECT_STREQ(GetGangName(5), "ZELKO");
  EXPECT_STREQ(GetGangName(6), "INVALID");
  EXPECT_STREQ(GetFeetSyncName(4), "FeetSyncRight");
  EXPECT_STREQ(GetFeetSyncName(5), "INVALID");
  // Every faction name reads back as its number.
  for (int32_t i = 0; i < kFactionCount; ++i) EXPECT_EQ(GetFactionFromName(GetFactionName(i)), i);
}

}  // namespace
