#pragma once
// The fixed tables of the peds' social life: the nine emotions and the mood
// grid they are read from, how each faction feels about each other one, the
// social actions with what each does to a mood when repeated, the action
// sets the choices test, the factions' tempers and the three reaction tables
// a ped draws its next action from. Scripts and conditions pass emotions and
// actions by number, so the numbers are fixed.
#include <cstdint>

namespace social {

enum PedEmotion : int32_t {
  kAggressive = 0,
  kAnnoyed = 1,
  kUnfriendly = 2,
  kDismissive = 3,
  kVScared = 4,
  kScared = 5,
  kIntimidated = 6,
  kFriendly = 7,
  kVFriendly = 8,
};
constexpr int32_t kEmotionCount = 9;
// The emotion's own name ("Aggressive" .. "VFriendly"); "INVALID" outside 0..8.
const char* EmotionName(int32_t emotion);

// A mood is an aggression and a liking, each -5..5.
constexpr int32_t kMoodMin = -5;
constexpr int32_t kMoodMax = 5;
constexpr int32_t kMoodSpan = kMoodMax - kMoodMin + 1;
// Rows are aggression, columns liking, both from -5.
extern const int8_t kEmotionGrid[kMoodSpan][kMoodSpan];
// The grid's emotion; a mood outside -5..5 is clamped first.
int32_t EmotionFromMood(int32_t aggression, int32_t liking);
// The cell holding `emotion` nearest (squared grid distance) to the mood,
// scanning aggression then liking from -5, the first of equals winning;
// false when no cell holds it.
bool NearestMoodOf(int32_t emotion, int32_t aggression, int32_t liking, int32_t* outAggression,
                   int32_t* outLiking);

// Factions 0 PREFECT .. 14 PLAYER2: row the feeling ped, column the other.
constexpr int32_t kSocialFactionCount = 15;
constexpr int32_t kFactionTownperson = 9;
constexpr int32_t kFactionShopkeep = 10;
constexpr int32_t kFactionZelko = 11;
constexpr int32_t kFactionPlayer1 = 13;
extern const int8_t kFactionAggression[kSocialFactionCount][kSocialFactionCount];
extern const int8_t kFactionLiking[kSocialFactionCount][kSocialFactionCount];
// 0 for a faction outside 0..14.
int32_t FactionAggression(int32_t feeling, int32_t other);
int32_t FactionLiking(int32_t feeling, int32_t other);

enum SocialAction : int32_t {
  kAngryShove = 0,
  kBringItOn = 1,
  kSmoothTalk = 2,
  kDismissArmShrug = 3,
  kFollow = 4,
  kGive = 5,
  kHumiliateAttack = 6,
  kInsultLevel1 = 7,
  kInsultLevel3 = 8,
  kLaugh = 9,
  kReactCower = 10,
  kReactDontHurt = 11,
  kReactAngry = 12,
  kStopHand = 13,
  kWave = 14,
  kPraise = 15,
  kChitChat = 16,
  kExtort = 17,
  kGreeting = 18,
  kFlee = 19,
  kTattle = 20,
  kLostTemper = 21,
  kApology = 22,
  kAcceptApology = 23,
  kWantGift = 24,
  kNoAction = 25,
};
constexpr int32_t kSocialActionCount = 26;
const char* SocialActionName(int32_t action);

// What an action that has happened n times in an exchange adds to the mood:
// column min(n, 5) - 1. Aggression is multiplied by a respect sign where it
// is summed.
constexpr int32_t kShiftColumns = 5;
extern const int8_t kAggressionShift[kSocialActionCount][kShiftColumns];
extern const int8_t kLikingShift[kSocialActionCount][kShiftColumns];
// 0 for n below 1 or an action outside 0..25.
int32_t AggressionShift(int32_t action, int32_t count);
int32_t LikingShift(int32_t action, int32_t count);

bool IsHostileAction(int32_t action);
bool IsRudeAction(int32_t action);
bool IsPhysicalAction(int32_t action);
bool IsMildAction(int32_t action);

// How much ill feeling a faction bears before it loses its temper.
extern const int8_t kTemperThreshold[kSocialFactionCount];
int32_t TemperThreshold(int32_t faction);

// The three reaction tables: row the current emotion, ten columns of actions.
constexpr int32_t kReactionTableCount = 3;
constexpr int32_t kReactionColumns = 10;
extern const int8_t kReactionTables[kReactionTableCount][kEmotionCount][kReactionColumns];
// lower + r * (upper - lower - 1) / 32767 for a rand() value r, kept to the
// table's columns (a draw below 0 takes column 0).
int32_t ReactionColumn(int32_t lower, int32_t upper, int32_t r);
// The table's action for the emotion and column; `kNoAction` outside them.
int32_t ReactionAction(int32_t table, int32_t emotion, int32_t column);

}  // namespace social
