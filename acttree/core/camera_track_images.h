#pragma once
// The records of the camera tracks that shake the camera, limit where it may
// look, tune the follow camera and run the photo camera's iris and zoom.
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

struct CameraIrisControlTrackImage {
  TrackBaseImage track;  // 0 (start 0, end -1)
  uint8_t takePhoto;     // 24 (1): at End
  uint8_t interactive;   // 25 (1): the player moves the iris
  uint8_t pad[2];        // 26
  float smallest;        // 28 (0)
  float largest;         // 32 (1)
  float speed;           // 36 (0.01): a step each update
  uint32_t context;      // 40 (run time)
  float direction;       // 44: -1 closing, 1 opening, 2 opened once
  float savedTimeScale;  // 48
};
static_assert(sizeof(CameraIrisControlTrackImage) == 52);
static_assert(offsetof(CameraIrisControlTrackImage, direction) == 44);

struct CameraZoomControlTrackImage {
  TrackBaseImage track;  // 0 (start 0, end -1)
  float zoomTime;        // 24 (1): seconds
  float base;            // 28 (2): field of view = base one x base ^ level
  float steps;           // 32 (2)
  uint8_t analog;        // 36 (0)
  uint8_t pad[3];        // 37
  float rate;            // 40 (0.1): of the analog zoom
  int32_t viewfinder;    // 44 (1): the viewfinder's mode
  float zoomSpeed;       // 48 (0.1): handed to the zoom
  int32_t zoomFlags;     // 52 (128)
  float unused1;         // 56 (0.02): not read
  int32_t unused2;       // 60 (1000): not read
  uint8_t zoomMode;      // 64 (1): the manager's zoom-mode byte
  uint8_t pad2[3];       // 65
  uint32_t context;      // 68 (run time)
  int32_t cleared;       // 72: cleared at Start
  uint32_t sound;        // 76: the looping zoom sound's handle
};
static_assert(sizeof(CameraZoomControlTrackImage) == 80);
static_assert(offsetof(CameraZoomControlTrackImage, zoomMode) == 64);

struct CameraFreezeTrackImage {
  TrackBaseImage track;  // 0
  uint8_t unused;        // 24: set to 0, not read
  uint8_t pad[3];        // 25
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(CameraFreezeTrackImage) == 32);

struct CameraShotTrackImage {
  TrackBaseImage track;  // 0
  uint32_t shot;         // 24: HashID of the camera settings (none)
  uint8_t reset;         // 28 (0): the active controller reset afterwards
  uint8_t pad[3];        // 29
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(CameraShotTrackImage) == 36);
static_assert(offsetof(CameraShotTrackImage, reset) == 28);
