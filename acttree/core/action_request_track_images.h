#pragma once
// The records of the tracks that press a ped's virtual buttons and ask its
// tree for a named node.
#include <cstddef>
#include <cstdint>

#include "acttree/core/track.h"

struct ActionRequestTrackImage {
  TrackBaseImage track;  // 0 (keep-node-alive 1)
  int32_t slot;          // 24: the request slot (0)
  int32_t kind;          // 28: 1 pressed, 2 held, 3 released (1)
  uint8_t keepRunning;   // 32 (0): the request is repeated every update
  uint8_t pad[3];        // 33
  uint32_t context;      // 36 (run time)
  uint32_t cleared;      // 40: cleared at Start
};
static_assert(sizeof(ActionRequestTrackImage) == 44);
static_assert(offsetof(ActionRequestTrackImage, keepRunning) == 32);
static_assert(offsetof(ActionRequestTrackImage, cleared) == 40);

struct ActionNodeRequestTrackImage {
  TrackBaseImage track;       // 0 (keep-node-alive 1)
  uint32_t node;              // 24: HashID of the node's name (none)
  uint8_t retryUntilPlaying;  // 28 (0)
  uint8_t runWhilePlaying;    // 29 (0)
  uint8_t keepRunning;        // 30 (0): afterwards
  uint8_t pad;                // 31
  uint32_t context;           // 32 (run time)
  uint8_t playing;            // 36 (0 at Start)
  uint8_t pad2[3];            // 37
};
static_assert(sizeof(ActionNodeRequestTrackImage) == 40);
static_assert(offsetof(ActionNodeRequestTrackImage, playing) == 36);
