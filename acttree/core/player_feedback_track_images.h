#pragma once
// The records of the tracks that talk to the player through the pad and the
// HUD's fade and money displays.
#include <cstddef>
#include <cstdint>

#include "acttree/core/track.h"

struct VibrationTrackImage {
  TrackBaseImage track;  // 0
  int32_t mode;          // 24: 0 first motor, 1 and 2 second motor, 3 stop (0)
  uint8_t playerOnly;    // 28 (1)
  uint8_t pad[3];        // 29
  int32_t strength;      // 32: 0..255 (128)
  uint32_t context;      // 36 (run time)
  float timeLeft;        // 40 (run time): seconds
};
static_assert(sizeof(VibrationTrackImage) == 44);
static_assert(offsetof(VibrationTrackImage, strength) == 32);
static_assert(offsetof(VibrationTrackImage, timeLeft) == 40);

struct HudScreenFadeTrackImage {
  TrackBaseImage track;  // 0
  uint8_t fadeBack;      // 24 (1)
  uint8_t second;        // 25 (1): the fade call's second argument
  uint8_t pad[2];        // 26
  int32_t alpha;         // 28 (255)
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(HudScreenFadeTrackImage) == 36);
static_assert(offsetof(HudScreenFadeTrackImage, alpha) == 28);

struct HudFlashMoneyTrackImage {
  TrackBaseImage track;  // 0
  uint32_t context;      // 24 (run time)
};
static_assert(sizeof(HudFlashMoneyTrackImage) == 28);
