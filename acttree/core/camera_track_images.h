#pragma once
// The records of the camera tracks that shake the camera, limit where it may
// look and tune the follow camera.
#include <cstddef>
#include <cstdint>

#include "acttree/core/track.h"

struct CameraShakeTrackImage {
  TrackBaseImage track;  // 0 (keep-node-alive 1)
  uint8_t own;           // 24 (1): the record holds the frame, offsets replaced
  uint8_t pad[3];        // 25
  float frequency;       // 28 (20): cycles a second
  float phase;           // 32 (0): degrees
  float fadeIn;          // 36 (0.1): seconds
  float fadeOut;         // 40 (0.3)
  float spread;          // 44 (0.05): random spread
  float clip;            // 48 (1): below 1 the wave is squared off
  float translation[3];  // 52 (0.1 each)
  float rotation[3];     // 64 (5 each): degrees
  uint32_t context;      // 76 (run time)
  uint32_t startMs;      // 80
  uint32_t rampStartMs;  // 84
  uint8_t fadingIn;      // 88
  uint8_t pad2[3];       // 89
};
static_assert(sizeof(CameraShakeTrackImage) == 92);
static_assert(offsetof(CameraShakeTrackImage, translation) == 52);
static_assert(offsetof(CameraShakeTrackImage, fadingIn) == 88);

struct CameraSetLimitTrackImage {
  TrackBaseImage track;   // 0 (start time 0)
  float aMin, aMax;       // 24, 28 (-20, 20): degrees
  float bMin, bMax;       // 32, 36 (-45, 45)
  float centre[3];        // 40 (0, 0, 0)
  uint8_t faceAway;       // 52 (0): away from the prop in use
  uint8_t pad[3];         // 53
  uint32_t context;       // 56 (run time)
  uint8_t followsSkitch;  // 60: the limit follows a skitch vehicle
  uint8_t pad2[3];        // 61
};
static_assert(sizeof(CameraSetLimitTrackImage) == 64);
static_assert(offsetof(CameraSetLimitTrackImage, faceAway) == 52);
static_assert(offsetof(CameraSetLimitTrackImage, followsSkitch) == 60);

struct CameraSetSafeZoneTrackImage {
  TrackBaseImage track;  // 0 (start time 0)
  float first;           // 24 (1)
  float second;          // 28 (3)
  uint8_t flag;          // 32 (1)
  uint8_t pad[3];        // 33
  float direction[3];    // 36 (0, 1, 0): in the player's axes
  float angle1;          // 48 (30): degrees
  float angle2;          // 52 (45)
};
static_assert(sizeof(CameraSetSafeZoneTrackImage) == 56);
static_assert(offsetof(CameraSetSafeZoneTrackImage, angle2) == 52);

struct CameraSetStartPointPullbackTrackImage {
  TrackBaseImage track;  // 0 (start time 0)
  float first;           // 24 (1)
  float second;          // 28 (0.5)
  uint8_t flag;          // 32 (1)
  uint8_t pad[3];        // 33
};
static_assert(sizeof(CameraSetStartPointPullbackTrackImage) == 36);
