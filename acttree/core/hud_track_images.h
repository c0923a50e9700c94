#pragma once
// The records of the tracks that show, hide and flash HUD components, flash
// radar blips, close the weapon wheel, set the tagging meter's shape and run
// an on-screen timer.
#include <cstddef>
#include <cstdint>

#include "acttree/core/track.h"

struct HudComponentVisibilityTrackImage {
  TrackBaseImage track;  // 0
  int32_t kind;          // 24 (0): the component
  uint8_t visible;       // 28 (1)
  uint8_t pad[3];        // 29
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(HudComponentVisibilityTrackImage) == 36);

struct HudComponentFlashingTrackImage {
  TrackBaseImage track;  // 0
  int32_t kind;          // 24 (0)
  uint8_t flash;         // 28 (1)
  uint8_t undo;          // 29 (0): the opposite at the end
  uint8_t pad[2];        // 30
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(HudComponentFlashingTrackImage) == 36);
static_assert(offsetof(HudComponentFlashingTrackImage, undo) == 29);

// HUDFlashBlip (icon, 8), WeaponWheelOff (select the highlighted weapon, 0)
// and HUDSetTagShape (shape, no default): one word and the context.
struct HudWordTrackImage {
  TrackBaseImage track;  // 0
  int32_t value;         // 24
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(HudWordTrackImage) == 32);

struct GameTimerTrackImage {
  TrackBaseImage track;  // 0 (keep-node-alive 1)
  uint32_t text;         // 24: text slot shown with the time (none)
  float duration;        // 28 (5): seconds
  uint8_t countDown;     // 32 (1)
  uint8_t wholeSeconds;  // 33 (0)
  uint8_t clear;         // 34 (1): the component cleared at Start and End
  uint8_t pad;           // 35
  uint32_t context;      // 36 (run time)
  uint32_t startMs;      // 40
};
static_assert(sizeof(GameTimerTrackImage) == 44);
static_assert(offsetof(GameTimerTrackImage, clear) == 34);
static_assert(offsetof(GameTimerTrackImage, startMs) == 40);
