#pragma once
// The records of the tracks that show, hide and flash HUD components, flash
// radar blips, close the weapon wheel, set the tagging meter's shape, run
// an on-screen timer, place blips and markers and show a completion message.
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

struct AddRadarBlipTrackImage {
  TrackBaseImage track;  // 0
  uint8_t flag;          // 24 (0): of coordinate blips
  uint8_t pad[3];        // 25
  int32_t icon;          // 28 (2)
  int32_t display;       // 32 (1)
  int32_t kind;          // 36 (4)
  uint32_t trigger;      // 40: text slot of the trigger's name (kind 7; "NONE")
  uint32_t pointList;    // 44: of the point list's (kinds 4, 5, 8, 9, 10; "NONE")
  int32_t point;         // 48 (0): 1-based; 0 and 1 the first
  uint32_t context;      // 52 (run time)
  int32_t handle;        // 56: the blip, -1 none
};
static_assert(sizeof(AddRadarBlipTrackImage) == 60);
static_assert(offsetof(AddRadarBlipTrackImage, point) == 48);

struct SetOverheadIconTrackImage {
  TrackBaseImage track;  // 0
  int32_t kind;          // 24 (0): the marker kind
  uint8_t onTarget;      // 28 (0): on the ped's threat
  uint8_t pad[3];        // 29
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(SetOverheadIconTrackImage) == 36);

struct CompletionDisplayTrackImage {
  TrackBaseImage track;  // 0
  uint32_t title;        // 24: text slot (none)
  uint8_t passed;        // 28 (1)
  uint8_t pad[3];        // 29
  float reward;          // 32 (0): money
  uint32_t subtitle;     // 36: text slot (none)
  uint8_t uber;          // 40 (0)
  uint8_t pad2[3];       // 41
  uint32_t context;      // 44 (run time)
};
static_assert(sizeof(CompletionDisplayTrackImage) == 48);
static_assert(offsetof(CompletionDisplayTrackImage, uber) == 40);
