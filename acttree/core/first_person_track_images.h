#pragma once
// The records of the two tracks that run while the player aims through the
// first-person camera: the view's weapon placement, look and crosshair, and
// the held weapon drawn again with its own clip planes.
#include <cstddef>
#include <cstdint>

#include "acttree/core/track.h"

struct UpdateFirstPersonTrackImage {
  TrackBaseImage track;    // 0 (start time -1)
  float offset[3];         // 24 (0): the weapon's offset in the view
  float distance;          // 36 (1)
  uint32_t socket;         // 40 (0): HashID of the weapon model's socket
  uint8_t flagBit1;        // 44 (1)
  uint8_t flagBit0;        // 45 (1)
  uint8_t pad[2];          // 46
  float lookScale;         // 48 (5): pad only
  float lookValue2;        // 52 (3)
  float lookValue3;        // 56 (0)
  float lookValue4;        // 60 (-1)
  float lookDamping;       // 64 (0.004)
  float targetLookFactor;  // 68 (0.4): while a target is under the crosshair
  uint32_t targetSet;      // 72: HashID of the crosshair set with a target
  uint32_t noTargetSet;    // 76: without one (none: the first)
  uint8_t leaveWeapon;     // 80 (0): no socket change, no weapon view
  uint8_t pad2[3];         // 81
  uint32_t context;        // 84 (run time)
  uint32_t ped;            // 88: the player; 0 when the track did not take over
  int32_t socketIndex;     // 92: -1 none
  int32_t weaponModel;     // 96: the model the track started with
  uint32_t targetButes;    // 100
  uint32_t noTargetButes;  // 104
};
static_assert(sizeof(UpdateFirstPersonTrackImage) == 108);
static_assert(offsetof(UpdateFirstPersonTrackImage, socket) == 40);
static_assert(offsetof(UpdateFirstPersonTrackImage, lookScale) == 48);
static_assert(offsetof(UpdateFirstPersonTrackImage, targetSet) == 72);
static_assert(offsetof(UpdateFirstPersonTrackImage, leaveWeapon) == 80);
static_assert(offsetof(UpdateFirstPersonTrackImage, socketIndex) == 92);

struct RenderFirstPersonTrackImage {
  TrackBaseImage track;  // 0 (start time -1)
  float nearClip;        // 24 (0.2)
  float farClip;         // 28 (175)
  float thirdDistance;   // 32 (6)
  uint32_t context;      // 36 (run time)
};
static_assert(sizeof(RenderFirstPersonTrackImage) == 40);
static_assert(offsetof(RenderFirstPersonTrackImage, thirdDistance) == 32);
