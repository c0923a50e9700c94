#pragma once
// Object images of the money, meter, combo, statistics and action-timer
// tracks: the track base, then each kind's parameters and run-time words by
// offset.
#include <cstdint>

#include "acttree/core/kind_images.h"

// One float parameter: money in whole units or a combo amount.
struct FloatAmountTrackImage {
  TrackBaseImage track;  // 0
  float amount;          // 24
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(FloatAmountTrackImage) == 32);

// One integer parameter: punishment points, special points or levels.
struct IntAmountTrackImage {
  TrackBaseImage track;  // 0
  int32_t amount;        // 24
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(IntAmountTrackImage) == 32);

// A meter fill rate held while the track runs.
struct ChargeRateTrackImage {
  TrackBaseImage track;  // 0
  float rate;            // 24
  uint32_t context;      // 28 (run time)
  float saved;           // 32 (run time): the ped's rate before Start
};
static_assert(sizeof(ChargeRateTrackImage) == 36);

struct SprintIncreaseTrackImage {
  TrackBaseImage track;  // 0
  int32_t amount;        // 24: energy once, or per second when continuous
  uint8_t continuous;    // 28
  uint8_t pad29[3];      // 29
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(SprintIncreaseTrackImage) == 36);

struct AttributesForCashTrackImage {
  TrackBaseImage track;  // 0
  float price;           // 24: whole units
  int32_t amount;        // 28: bought
  int32_t what;          // 32: 0 health, 1 special points
  uint32_t context;      // 36 (run time)
  uint8_t prompting;     // 40 (run time): the not-enough-money prompt shows
  uint8_t pad41[3];      // 41
  uint32_t promptEndMs;  // 44 (run time): game time the prompt stops
};
static_assert(sizeof(AttributesForCashTrackImage) == 48);

struct StatSetTrackImage {
  TrackBaseImage track;        // 0
  uint8_t onlyPlayer;          // 24: only when the entity is the player
  uint8_t onlyTargetIsPlayer;  // 25: only when the entity's target is the player
  uint8_t pad26[2];            // 26
  uint32_t context;            // 28 (run time)
  int32_t index;               // 32
  uint32_t value;              // 36: an integer or a float's bits
};
static_assert(sizeof(StatSetTrackImage) == 40);

struct SetActionTimerTrackImage {
  TrackBaseImage track;  // 0
  float seconds;         // 24
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(SetActionTimerTrackImage) == 32);
