#pragma once
// The record of the track that hands the player an item or a weapon by its
// model's name.
#include <cstdint>

#include "acttree/core/track.h"

struct GiveItemToPlayerTrackImage {
  TrackBaseImage track;  // 0 (start time 0)
  uint32_t model;        // 24: HashID of the model's name (none)
  int32_t count;         // 28 (1): weapons only
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(GiveItemToPlayerTrackImage) == 36);
