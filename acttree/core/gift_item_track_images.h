#pragma once
// The records of the gift, item, save and mission tracks.
#include <cstdint>

#include "acttree/core/track.h"

struct GiveItemToPlayerTrackImage {
  TrackBaseImage track;  // 0 (start time 0)
  uint32_t model;        // 24: HashID of the model's name (none)
  int32_t count;         // 28 (1): weapons only
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(GiveItemToPlayerTrackImage) == 36);

// A word and the context: the item paid by "RemoveItem".
struct GiftWordTrackImage {
  TrackBaseImage track;  // 0
  int32_t value;         // 24 (0)
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(GiftWordTrackImage) == 32);

struct SetCanAcceptGiftTrackImage {
  TrackBaseImage track;  // 0
  uint8_t asks;          // 24 (1): the ped asks for a gift
  uint8_t pad[3];        // 25
  int32_t item;          // 28 (0): 0 keeps the ped's own
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(SetCanAcceptGiftTrackImage) == 36);

struct EndMissionTrackImage {
  TrackBaseImage track;  // 0 (keep-node-alive 1)
  uint8_t primary;       // 24 (0)
  uint8_t secondary;     // 25 (0)
  uint8_t unused;        // 26: not read
  uint8_t pad;           // 27
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(EndMissionTrackImage) == 32);

struct NotifyOnMissionCriticalTrackImage {
  TrackBaseImage track;  // 0 (keep-node-alive 1)
  uint8_t onlyMode1;     // 24 (0): only in mission-critical mode 1
  uint8_t pad[3];        // 25
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(NotifyOnMissionCriticalTrackImage) == 32);
