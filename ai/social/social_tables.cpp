/*
 * Turns moods, factions and past actions into emotions and reactions through fixed tables. Two
 * numbers, aggression and liking, make up a mood: the faction tables give values for them by pair
 * of factions, the shift tables give changes by action and repeat count, and the emotion grid maps
 * the pair to one of nine emotions. That emotion, with a table number and a rolled column, then
 * selects an action from the reaction tables. The functions keep no state, and out-of-range input
 * gets a neutral answer or is clamped, so callers need not check it first.
 */
#include "ai/social/social_tables.h"

#include <algorithm>

namespace social {

namespace {
// The position is the emotion's number, as used in the grid's cells and the rows of the reaction
// tables; reordering the names alone would mislabel them.
const char* const kEmotionNames[kEmotionCount] = {"Aggressive",  "Annoyed",  "Unfriendly",
                                                  "Dismissive",  "VScared",  "Scared",
                                                  "Intimidated", "Friendly", "VFriendly"};

// The position is the action's number. The shift tables have their rows in this order, and the
// cells of the reaction tables hold these numbers.
const char* const kActionNames[kSocialActionCount] = {
    "AngryShove", "BringItOn",       "SmoothTalk",   "DismissArmShrug", "Follow",
    "Give",       "HumiliateAttack", "InsultLevel1", "InsultLevel3",    "Laugh",
    "ReactCower", "ReactDontHurt",   "ReactAngry",   "StopHand",        "Wave",
    "Praise",     "ChitChat",        "Extort",       "Greeting",        "Flee",
    "Tattle",     "LostTemper",      "Apology",      "AcceptApology",   "WantGift",
    "None"};

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); }
// Factions and actions come in as plain integers, so the lookups below pass these tests before
// they index a table.
bool InFaction(int32_t f) { return f >= 0 && f < kSocialFactionCount; }
bool InAction(int32_t a) { return a >= 0 && a < kSocialActionCount; }
}  // namespace

// clang-format off
const int8_t kEmotionGrid[kMoodSpan][kMoodSpan] = {
    // liking: -5 -4 -3 -2 -1  0  1  2  3  4  5
    {4, 4, 4, 4, 4, 4, 4, 4, 6, 7, 8},  // aggression -5
    {4, 4, 4, 4, 4, 4, 5, 6, 6, 7, 8},  // -4
    {4, 4, 4, 4, 5, 5, 6, 6, 6, 7, 8},  // -3
    {5, 5, 5, 6, 6, 6, 6, 7, 7, 8, 8},  // -2
    {6, 6, 6, 6, 6, 6, 7, 7, 7, 8, 8},  // -1
    {1, 1, 2, 2, 3, 3, 3, 7, 7, 8, 8},  // 0
    {0, 0, 1, 1, 2, 3, 7, 7, 7, 8, 8},  // 1
    {0, 0, 0, 1, 1, 2, 3, 7, 7, 8, 8},  // 2
    {0, 0, 0, 0, 1, 1, 2, 3, 7, 7, 8},  // 3
    {0, 0, 0, 0, 0, 1, 1, 2, 3, 7, 8},  // 4
    {0, 0, 0, 0, 0, 0, 1, 2, 3, 7, 8},  // 5
};

// The row is the faction that feels, the column the one it feels about, and the two directions
// differ: NERD towards JOCK is -3, JOCK towards NERD is 4.
const int8_t kFactionAggression[kSocialFactionCount][kSocialFactionCount] = {
    { 0,  2,  2,  2,  2,  2,  2, -1, -1,  0,  0,  2,  1,  2,  0},  // PREFECT
    {-3,  1, -3, -2, -2, -1,  0, -1, -1,  0,  0, -3, -1, -2,  0},  // NERD
    {-1,  4,  1,  1,  1,  1,  2, -1,  0,  0,  0,  1,  1,  2,  0},  // JOCK
    { 0,  3,  2,  0,  1,  2,  1,  0,  1,  0,  0,  1,  1,  1,  0},  // DROPOUT
    {-1,  2,  1,  0,  0,  1,  1, -1,  0,  0,  0,  0,  1,  1,  0},  // GREASER
    {-1,  2,  0,  1,  1,  0,  1, -1,  0,  0,  0,  0,  1,  1,  0},  // PREPPY
    {-2,  0, -1, -1,  0, -1,  0, -1, -1,  0,  0, -2,  0, -1,  0},  // STUDENT
    { 0,  0,  1,  2,  1,  0,  0,  0,  0,  0,  0,  1,  1,  1,  0},  // COP
    { 0,  0,  0,  1,  0,  0,  0, -1,  0,  0,  0,  0,  0,  1,  0},  // TEACHER
    { 0,  1,  1,  1,  1,  1,  1, -1,  0,  0,  0,  1,  1,  1,  0},  // TOWNPERSON
    { 0,  1,  1,  1,  1,  1,  1, -1,  0,  0,  0,  1,  1,  1,  0},  // SHOPKEEP
    {-1,  4, -1,  0,  0,  0,  2, -1, -1, -1,  0,  0,  1,  1,  0},  // ZELKO
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // DEFAULT
    { 0,  1,  0,  0,  0,  0,  1,  0,  0,  0,  0,  0,  0,  0,  0},  // PLAYER1
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // PLAYER2
};

// Laid out as the aggression table, and no more symmetric: STUDENT towards PREPPY is 2, PREPPY
// towards STUDENT is 0.
const int8_t kFactionLiking[kSocialFactionCount][kSocialFactionCount] = {
    { 2,  0, -1, -3, -2,  0,  0,  2,  3,  0,  0, -2,  0, -2,  0},  // PREFECT
    { 0,  2, -3, -2, -2, -1,  1,  1,  2,  1,  1, -2,  1,  0,  0},  // NERD
    {-1, -3,  2,  0, -1,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // JOCK
    {-2, -2, -2,  2,  1, -2, -1, -2, -2,  0, -1,  0,  0,  0,  0},  // DROPOUT
    { 0,  0,  0,  0,  3,  0,  0, -1,  0,  0, -1,  0,  0,  0,  0},  // GREASER
    { 1, -2,  0, -1,  0,  2,  0,  0,  1,  0,  0,  0,  0,  0,  0},  // PREPPY
    { 0, -1,  1, -1,  0,  2,  1,  0,  1,  0,  0, -2,  0,  0,  0},  // STUDENT
    { 1,  1,  1, -1,  0,  1,  1,  2,  2,  2,  2,  1,  1,  0,  0},  // COP
    { 1,  0,  0, -1,  0,  1,  0,  1,  2,  1,  1,  0,  0, -1,  0},  // TEACHER
    { 0,  0,  0, -1, -1,  0,  0,  1,  1,  1,  1,  0,  0,  0,  0},  // TOWNPERSON
    { 0,  0,  0, -1, -1,  1,  0,  1,  1,  1,  1,  0,  0,  0,  0},  // SHOPKEEP
    {-1, -1,  1,  0,  0,  0, -1,  0, -1,  0,  0,  0, -1,  0,  0},  // ZELKO
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // DEFAULT
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // PLAYER1
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // PLAYER2
};

// The column is how often the action has been counted, from one; the last column also serves
// higher counts. Positive numbers raise aggression, as with HumiliateAttack from 1 to 5, and
// negative ones such as those of Apology calm it.
const int8_t kAggressionShift[kSocialActionCount][kShiftColumns] = {
    { 1,  2,  3,  3,  4},  // AngryShove
    { 1,  1,  2,  2,  2},  // BringItOn
    { 0,  0,  0,  0,  0},  // SmoothTalk
    { 1,  1,  2,  2,  2},  // DismissArmShrug
    { 0,  0,  0,  0,  0},  // Follow
    { 0,  0,  0,  0,  0},  // Give
    { 1,  2,  3,  4,  5},  // HumiliateAttack
    { 1,  1,  2,  2,  2},  // InsultLevel1
    { 5,  5,  5,  5,  5},  // InsultLevel3
    { 1,  2,  2,  2,  3},  // Laugh
    {-1, -1, -1, -1, -1},  // ReactCower
    { 0, -1, -1, -1, -1},  // ReactDontHurt
    { 1,  1,  1,  1,  1},  // ReactAngry
    {-1, -1, -2, -2, -2},  // StopHand
    {-1,  0,  0,  0,  0},  // Wave
    { 0,  0,  0,  0,  0},  // Praise
    { 0,  0,  0,  0,  0},  // ChitChat
    { 1,  2,  2,  2,  3},  // Extort
    { 0,  0,  0,  0,  0},  // Greeting
    {-1, -1, -1, -1, -1},  // Flee
    { 1,  1,  2,  2,  3},  // Tattle
    { 2,  2,  2,  2,  2},  // LostTemper
    {-1, -2, -2, -2, -2},  // Apology
    {-1, -1, -1, -1, -1},  // AcceptApology
    { 0,  0,  0,  0,  0},  // WantGift
    { 0,  0,  0,  0,  0},  // None
};

// Rows and columns as in the aggression shifts, so both tables must keep the same action order.
// One action can move both values: a first Apology gives -1 aggression and 1 liking.
const int8_t kLikingShift[kSocialActionCount][kShiftColumns] = {
    {-2, -3, -3, -3, -3},  // AngryShove
    {-2, -2, -2, -2, -2},  // BringItOn
    { 4,  4,  4,  4,  4},  // SmoothTalk
    {-1, -1, -2, -2, -2},  // DismissArmShrug
    { 1,  1,  1,  1,  1},  // Follow
    { 1,  1,  1,  1,  1},  // Give
    {-2, -3, -3, -3, -3},  // HumiliateAttack
    {-1, -2, -2, -2, -2},  // InsultLevel1
    { 1,  1,  1,  1,  1},  // InsultLevel3
    {-1, -1, -1, -1, -1},  // Laugh
    { 1,  1,  0,  0,  0},  // ReactCower
    { 1,  0,  0,  0,  0},  // ReactDontHurt
    {-1, -1, -2, -2, -2},  // ReactAngry
    { 0,  0,  0,  0,  0},  // StopHand
    { 1,  1,  1,  1,  1},  // Wave
    { 2,  2,  1,  1,  1},  // Praise
    { 1,  1,  1,  1,  1},  // ChitChat
    {-1, -1, -2, -2, -2},  // Extort
    { 0,  0,  0,  0,  0},  // Greeting
    { 0,  0,  0,  0,  0},  // Flee
    {-1, -1, -2, -2, -3},  // Tattle
    {-2, -2, -2, -2, -2},  // LostTemper
    { 1,  2,  2,  2,  2},  // Apology
    { 1,  1,  1,  1,  1},  // AcceptApology
    { 0,  0,  0,  0,  0},  // WantGift
    { 0,  0,  0,  0,  0},  // None
};

// One entry per faction in the order of the faction tables' rows: NERD has the highest, 7.
const int8_t kTemperThreshold[kSocialFactionCount] = {3, 7, 3, 3, 3, 4, 5, 3, 3, 3, 3, 3, 4, 3, 0};

// Indexed by table, emotion and column; a cell is an action number. Repeating an action over
// several columns makes it answer to more rolls: in the first table, Aggressive gives AngryShove
// for columns 0 to 2, BringItOn for 3 and 4, and InsultLevel1 for 5 to 9. Changing one row
// therefore shifts how likely its actions are.
const int8_t kReactionTables[kReactionTableCount][kEmotionCount][kReactionColumns] = {
    {
        { 0,  0,  0,  1,  1,  7,  7,  7,  7,  7},  // Aggressive
        { 0,  0,  1,  1,  7,  7,  7,  7,  7,  7},  // Annoyed
        { 1,  1,  7,  7,  7,  7,  7,  9,  9,  9},  // Unfriendly
        { 7,  7,  9,  9,  3,  3,  3,  3,  3,  3},  // Dismissive
        {10, 11, 11, 11, 11, 11, 11, 11, 11, 11},  // VScared
        {11, 11, 11, 11, 11, 13, 13, 13, 13, 13},  // Scared
        {13, 13, 13, 13, 13, 13, 13, 13, 13, 13},  // Intimidated
        {16, 16, 16, 16, 16, 15, 15, 15, 15, 15},  // Friendly
        {16, 16, 16, 16, 15, 15, 15, 15, 15, 15},  // VFriendly
    },
    {
        { 0,  0,  0,  0,  0,  0,  0,  1,  1,  7},
        { 0,  0,  0,  0,  0,  1,  1,  1,  7,  7},
        { 0,  1,  1,  1,  1,  7,  7,  7,  9,  9},
        { 1,  1,  7,  7,  7,  9,  9,  9,  3,  3},
        {10, 10, 10, 10, 11, 11, 11, 11, 11, 11},
        {10, 11, 11, 11, 11, 11, 11, 13, 13, 13},
        {11, 11, 11, 11, 13, 13, 13, 13, 13, 13},
        {13, 13, 13, 13, 13, 13, 13, 13, 13, 13},
        {13, 13, 13, 13, 13, 13, 13, 13, 13, 13},
    },
    {
        { 0,  0,  1,  1,  1,  1,  7,  7,  7,  7},
        { 0,  1,  1,  1,  7,  7,  7,  7,  7,  7},
        { 0,  1,  1,  1,  7,  7,  7,  7,  9,  9},
        { 1,  1,  7,  7,  7,  9,  9,  9,  3,  3},
        {11, 11, 11, 11, 11, 11, 11, 11, 13, 13},
        {13, 13, 13, 13, 13, 13, 13, 13, 13, 13},
        {13, 13, 13, 13, 13, 13, 13, 13, 13, 13},
        {13, 13, 13, 13, 13,  3,  3,  3,  3,  3},
        {13, 13, 13, 13, 13,  3,  3,  3,  3,  3},
    },
};
// clang-format on

const char* EmotionName(int32_t emotion) {
  return emotion >= 0 && emotion < kEmotionCount ? kEmotionNames[emotion] : "INVALID";
}

// Moods beyond the grid count as its edge, so accumulated shifts need no clamping beforehand.
// Aggression 0 with liking 2 reads 7, Friendly; aggression 7 with liking -9 is taken as 5 and -5
// and reads 0, Aggressive.
int32_t EmotionFromMood(int32_t aggression, int32_t liking) {
  return kEmotionGrid[Clamp(aggression, kMoodMin, kMoodMax) - kMoodMin]
                     [Clamp(liking, kMoodMin, kMoodMax) - kMoodMin];
}

// Goes the other way from EmotionFromMood: it tries every grid cell holding the emotion and
// returns the one closest to the given mood. From 0, 0 the nearest VFriendly cell is aggression 0,
// liking 4, at a squared distance of 16. If no cell holds the emotion it returns false and leaves
// the outputs untouched. Either output may be null.
bool NearestMoodOf(int32_t emotion, int32_t aggression, int32_t liking, int32_t* outAggression,
                   int32_t* outLiking) {
  int32_t best = -1;
  for (int32_t a = kMoodMin; a <= kMoodMax; ++a)
    for (int32_t l = kMoodMin; l <= kMoodMax; ++l) {
      if (kEmotionGrid[a - kMoodMin][l - kMoodMin] != emotion) continue;
      // The squared distance orders the cells as the true distance would, and stays in whole
      // numbers.
      const int32_t d = (a - aggression) * (a - aggression) + (l - liking) * (l - liking);
      // An equal distance does not replace the best, so a tie goes to the cell with the lower
      // aggression, then the lower liking.
      if (best >= 0 && d >= best) continue;
      best = d;
      if (outAggression) *outAggression = a;
      if (outLiking) *outLiking = l;
    }
  return best >= 0;
}

// A faction outside the table on either side gives 0, the same as a neutral pair.
int32_t FactionAggression(int32_t feeling, int32_t other) {
  return InFaction(feeling) && InFaction(other) ? kFactionAggression[feeling][other] : 0;
}
int32_t FactionLiking(int32_t feeling, int32_t other) {
  return InFaction(feeling) && InFaction(other) ? kFactionLiking[feeling][other] : 0;
}

const char* SocialActionName(int32_t action) {
  return InAction(action) ? kActionNames[action] : "INVALID";
}

// Counts start at one, and a count below that means no change. AngryShove gives 2 on its second
// count and 4 on its ninth, since counts past the last column use that column.
int32_t AggressionShift(int32_t action, int32_t count) {
  if (!InAction(action) || count < 1) return 0;
  return kAggressionShift[action][std::min(count, kShiftColumns) - 1];
}
int32_t LikingShift(int32_t action, int32_t count) {
  if (!InAction(action) || count < 1) return 0;
  return kLikingShift[action][std::min(count, kShiftColumns) - 1];
}

// The groups here and below overlap, so one action can pass several tests: BringItOn is hostile
// and rude, DismissArmShrug is rude and mild. Others, such as SmoothTalk, are in none of the four.
bool IsHostileAction(int32_t a) {
  return a == kAngryShove || a == kBringItOn || a == kHumiliateAttack || a == kInsultLevel1 ||
         a == kInsultLevel3 || a == kExtort || a == kLostTemper;
}
bool IsRudeAction(int32_t a) {
  return a == kBringItOn || a == kDismissArmShrug || a == kInsultLevel1 || a == kInsultLevel3 ||
         a == kLaugh;
}
// The three physical actions are hostile ones too; an action added here belongs in IsHostileAction
// as well if that is to stay true.
bool IsPhysicalAction(int32_t a) {
  return a == kAngryShove || a == kHumiliateAttack || a == kLostTemper;
}
// Laugh and DismissArmShrug are also rude, so mild does not rule out rude. AcceptApology counts as
// mild but Apology itself does not.
bool IsMildAction(int32_t a) {
  return a == kDismissArmShrug || a == kLaugh || a == kWave || a == kPraise || a == kChitChat ||
         a == kGreeting || a == kAcceptApology || a == kWantGift;
}

// An unknown faction gives 0, which is also the last faction's own entry, so the result does not
// tell the two apart.
int32_t TemperThreshold(int32_t faction) {
  return InFaction(faction) ? kTemperThreshold[faction] : 0;
}

// Spreads a roll from 0 to 32767 over the columns from lower up to but not including upper. For 2
// and 8, a roll of 16384 gives 2 + 16384 * 5 / 32767, cut down to 2 + 2 = 4. As the division drops
// the remainder, the top column, 7, comes up only at 32767.
int32_t ReactionColumn(int32_t lower, int32_t upper, int32_t r) {
  const int32_t column =
      lower + static_cast<int32_t>(static_cast<int64_t>(r) * (upper - lower - 1) / 32767);
  // Keeps the column inside the table even when the bounds reach past it or upper is not above
  // lower.
  return Clamp(column, 0, kReactionColumns - 1);
}

// Checks the three indices before the read and answers kNoAction for a bad one. Table 1 with
// Dismissive, 3, and column 8 gives action 3, DismissArmShrug.
int32_t ReactionAction(int32_t table, int32_t emotion, int32_t column) {
  if (table < 0 || table >= kReactionTableCount || emotion < 0 || emotion >= kEmotionCount ||
      column < 0 || column >= kReactionColumns)
    return kNoAction;
  return kReactionTables[table][emotion][column];
}

}  // namespace social
