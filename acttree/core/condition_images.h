#pragma once
// Object images of the state, timing, player, world, mode and audio
// conditions. Offsets count from the dispatch slot; each is file format.
#include <cstddef>
#include <cstdint>

#include "acttree/core/track.h"

// A name key (or any one 32-bit word) after the slot.
struct ConditionKeyImage {
  ConditionBaseImage base;  // 0
  uint32_t key;             // 4
};
static_assert(sizeof(ConditionKeyImage) == 8);

struct ConditionHitTimeImage {
  ConditionBaseImage base;  // 0
  float time;               // 4
  int32_t compareOp;        // 8
  uint8_t useSecondTimer;   // 12
  uint8_t pad[3];
};
static_assert(sizeof(ConditionHitTimeImage) == 16);
static_assert(offsetof(ConditionHitTimeImage, useSecondTimer) == 12);

struct ConditionTwoKeysImage {
  ConditionBaseImage base;  // 0
  uint32_t first;           // 4
  uint32_t second;          // 8
};
static_assert(sizeof(ConditionTwoKeysImage) == 12);

struct ConditionItemCountImage {
  ConditionBaseImage base;  // 0
  uint32_t itemKey;         // 4
  int32_t compareOp;        // 8
  int32_t count;            // 12
};
static_assert(sizeof(ConditionItemCountImage) == 16);

// The value is an int or a float by kind.
struct ConditionStatImage {
  ConditionBaseImage base;  // 0
  uint32_t value;           // 4
  int32_t statIndex;        // 8
  int32_t compareOp;        // 12
};
static_assert(sizeof(ConditionStatImage) == 16);

struct ConditionScriptSaveDataImage {
  ConditionBaseImage base;  // 0
  int32_t slot;             // 4
  int32_t compareOp;        // 8
  int32_t value;            // 12
};
static_assert(sizeof(ConditionScriptSaveDataImage) == 16);

struct ConditionSeasonImage {
  ConditionBaseImage base;  // 0
  uint8_t outdoorsOnly;     // 4
  uint8_t pad[3];
  int32_t season;  // 8
};
static_assert(sizeof(ConditionSeasonImage) == 12);
static_assert(offsetof(ConditionSeasonImage, season) == 8);

struct ConditionClothingImage {
  ConditionBaseImage base;  // 0
  int32_t bodySlot;         // 4
  uint32_t pieceKey;        // 8
  uint32_t outfitKey;       // 12
};
static_assert(sizeof(ConditionClothingImage) == 16);

struct ConditionClothingStyleImage {
  ConditionBaseImage base;  // 0
  int32_t style;            // 4
  int32_t bodySlot;         // 8
  uint8_t anySlot;          // 12
  uint8_t pad[3];
};
static_assert(sizeof(ConditionClothingStyleImage) == 16);

// The comparison code first, then the value.
struct ConditionOpThenIntImage {
  ConditionBaseImage base;  // 0
  int32_t compareOp;        // 4
  int32_t value;            // 8
};
static_assert(sizeof(ConditionOpThenIntImage) == 12);

struct ConditionMissionSuccessCountImage {
  ConditionBaseImage base;  // 0
  int32_t count;            // 4
  int32_t compareOp;        // 8
  uint32_t missionKey;      // 12
  int32_t cachedMission;    // 16: -2 = not looked up yet
};
static_assert(sizeof(ConditionMissionSuccessCountImage) == 20);

struct ConditionSecondaryMissionImage {
  ConditionBaseImage base;  // 0
  int32_t expected;         // 4
  uint8_t ask;              // 8
  uint8_t pad[3];
};
static_assert(sizeof(ConditionSecondaryMissionImage) == 12);

struct ConditionTwoBytesImage {
  ConditionBaseImage base;  // 0
  uint8_t first;            // 4
  uint8_t second;           // 5
  uint8_t pad[2];
};
static_assert(sizeof(ConditionTwoBytesImage) == 8);

struct ConditionFrontEndActiveImage {
  ConditionBaseImage base;  // 0
  uint8_t whenActive;       // 4
  uint8_t whenInactive;     // 5
  uint8_t pad[2];
  float seconds;  // 8
};
static_assert(sizeof(ConditionFrontEndActiveImage) == 12);
static_assert(offsetof(ConditionFrontEndActiveImage, seconds) == 8);

struct ConditionSoundBankImage {
  ConditionBaseImage base;  // 0
  uint32_t bankName;        // 4: text slot
  int32_t counter;          // 8: evaluations since the last forced pass
};
static_assert(sizeof(ConditionSoundBankImage) == 12);

// The record shared by the playing-node tests.
struct ConditionIsPlayingImage {
  ConditionBaseImage base;  // 0
  uint32_t nodeKey;         // 4
  uint8_t ancestors;        // 8
  uint8_t pad[3];
};
static_assert(sizeof(ConditionIsPlayingImage) == 12);

struct ConditionRandomImage {
  ConditionBaseImage base;     // 0
  float threshold;             // 4
  int32_t compareOp;           // 8
  uint8_t notUnderController;  // 12
  uint8_t redraw;              // 13
  uint8_t useContextRandom;    // 14
  uint8_t pad;                 // 15
  int32_t randomIndex;         // 16
};
static_assert(sizeof(ConditionRandomImage) == 20);
static_assert(offsetof(ConditionRandomImage, randomIndex) == 16);

struct ConditionWeightedRandomImage {
  ConditionBaseImage base;     // 0
  float weight;                // 4
  float threshold;             // 8: prepared when the tree is set up
  uint8_t notUnderController;  // 12
  uint8_t needsAttackRights;   // 13
  uint8_t pad[2];
};
static_assert(sizeof(ConditionWeightedRandomImage) == 16);

struct ConditionTimerImage {
  ConditionBaseImage base;  // 0
  float seconds;            // 4
  uint8_t reset;            // 8
  uint8_t pad[3];
  int32_t compareOp;  // 12
};
static_assert(sizeof(ConditionTimerImage) == 16);
static_assert(offsetof(ConditionTimerImage, compareOp) == 12);

struct ConditionStatChanceImage {
  ConditionBaseImage base;     // 0
  float threshold;             // 4
  uint8_t chanceMode;          // 8
  uint8_t notUnderController;  // 9
  uint8_t pad[2];
  int32_t statIndex;         // 12
  uint8_t useContextRandom;  // 16
  uint8_t pad2[3];
  int32_t randomIndex;  // 20
};
static_assert(sizeof(ConditionStatChanceImage) == 24);
static_assert(offsetof(ConditionStatChanceImage, randomIndex) == 20);

struct ConditionOpinionImage {
  ConditionBaseImage base;  // 0
  int32_t opinion;          // 4: 0 like, 1 neutral, 2 dislike
  uint8_t majority;         // 8
  uint8_t pad[3];
};
static_assert(sizeof(ConditionOpinionImage) == 12);
