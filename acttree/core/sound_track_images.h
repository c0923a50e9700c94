#pragma once
// Object images of the sound tracks. Templates patch these by byte offset, so
// every size and offset is part of the tree file format; the name is a text
// slot (Track::TextField), the context field only keeps its place.
#include <cstddef>
#include <cstdint>

#include "acttree/core/track.h"

struct SoundLoopTrackImage {
  TrackBaseImage track;  // 0
  float unused;          // 24 (1.0, not read)
  int32_t action;        // 28: 0 start, 1 stop, others nothing
  int32_t rolloff;       // 32 (1)
  uint8_t onProp;        // 36
  uint8_t onEntity;      // 37
  uint8_t owned;         // 38 (1): the context entity requests it
  uint8_t pad;           // 39
  uint32_t name;         // 40: text
  uint32_t context;      // 44 (run time)
};
static_assert(sizeof(SoundLoopTrackImage) == 48);
static_assert(offsetof(SoundLoopTrackImage, onEntity) == 37);
static_assert(offsetof(SoundLoopTrackImage, name) == 40);
