#pragma once
// The records of the sound tracks: one-shot effects, loops, emitters, banks
// and streams, and the switches of the ambience, crowd and music.
#include <cstddef>
#include <cstdint>

#include "acttree/core/track.h"

struct SoundTrackImage {
  TrackBaseImage track;  // 0
  float volume;          // 24 (1): 0..1
  uint32_t name;         // 28: text slot of the sound (none)
  int32_t rolloff;       // 32 (1): the distance curve
  uint8_t pedMovement;   // 36 (0): through the ped's movement-sound path
  uint8_t playFlag;      // 37 (1)
  uint8_t pad[2];        // 38
  uint32_t context;      // 40 (run time)
};
static_assert(sizeof(SoundTrackImage) == 44);
static_assert(offsetof(SoundTrackImage, playFlag) == 37);

struct SoundRecycleTrackImage {
  SoundTrackImage sound;  // 0
  float triggerTime;      // 44 (0): seconds into the animation
  int32_t channel;        // 48 (0)
  uint32_t model;         // 52 (run time)
};
static_assert(sizeof(SoundRecycleTrackImage) == 56);

struct DialogSoundFXTrackImage {
  SoundTrackImage sound;  // 0
  float delay;            // 44 (0): seconds after the line is ready
  uint8_t waiting;        // 48: waiting for the dialogue
  uint8_t pad[3];         // 49
  uint32_t playMs;        // 52
};
static_assert(sizeof(DialogSoundFXTrackImage) == 56);

struct SoundParametricTrackImage {
  SoundTrackImage sound;  // 0 (rolloff, movement and play flag 0)
  float trigger;          // 44 (0)
  float scale;            // 48 (1): the trigger point is trigger / scale
  float previous;         // 52: the last parametric value (-1 at Start)
  float since;            // 56: seconds since the last play (0.5 at Start)
};
static_assert(sizeof(SoundParametricTrackImage) == 60);

struct SoundTrack2DImage {
  TrackBaseImage track;  // 0
  uint32_t name;         // 24 (none)
  uint32_t context;      // 28 (run time)
  uint8_t pad[8];        // 32
};
static_assert(sizeof(SoundTrack2DImage) == 40);

struct SoundLoopTrackImage {
  TrackBaseImage track;  // 0
  float unused;          // 24 (1): not read
  int32_t action;        // 28 (0): 0 start, 1 stop
  int32_t rolloff;       // 32 (1)
  uint8_t onProp;        // 36 (0)
  uint8_t onEntity;      // 37 (0)
  uint8_t owned;         // 38 (1): the context entity owns the loop
  uint8_t pad;           // 39
  uint32_t name;         // 40 (none)
  uint32_t context;      // 44 (run time)
};
static_assert(sizeof(SoundLoopTrackImage) == 48);
static_assert(offsetof(SoundLoopTrackImage, onEntity) == 37);
static_assert(offsetof(SoundLoopTrackImage, owned) == 38);
static_assert(offsetof(SoundLoopTrackImage, name) == 40);

// A name, a word and the context: the emitter switch (enable byte at 28) and
// the timed bank load (time at 28).
struct SoundNameWordTrackImage {
  TrackBaseImage track;  // 0
  uint32_t name;         // 24 (none)
  int32_t value;         // 28 (0)
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(SoundNameWordTrackImage) == 36);

struct SoundStreamTrackImage {
  TrackBaseImage track;  // 0
  int32_t action;        // 24 (0): 0 play, 1 stop the current stream
  float volume;          // 28 (0)
  uint8_t flag;          // 32 (0)
  uint8_t pad[3];        // 33
  int32_t number;        // 36 (6): 2 is the positional queue
  uint32_t name;         // 40 (none)
  uint32_t context;      // 44 (run time)
};
static_assert(sizeof(SoundStreamTrackImage) == 48);
static_assert(offsetof(SoundStreamTrackImage, name) == 40);

struct SoundPreloadStreamTrackImage {
  TrackBaseImage track;  // 0
  float volume;          // 24 (0)
  uint8_t flag;          // 28 (0)
  uint8_t pad[3];        // 29
  uint32_t name;         // 32 (none)
  uint8_t cutscene;      // 36 (0): played now on the cutscene channel
  uint8_t pad2[3];       // 37
  int32_t number;        // 40 (1): 2 is the positional queue
  uint32_t context;      // 44 (run time)
};
static_assert(sizeof(SoundPreloadStreamTrackImage) == 48);
static_assert(offsetof(SoundPreloadStreamTrackImage, number) == 40);

// A word and the context: the preloaded stream's number, or a word not read.
struct SoundWordTrackImage {
  TrackBaseImage track;  // 0
  int32_t value;         // 24 (0)
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(SoundWordTrackImage) == 32);

struct SoundFadeWithCameraTrackImage {
  TrackBaseImage track;  // 0
  uint8_t fade;          // 24 (1)
  uint8_t categories;    // 25 (0): categories 2, 3 and 4
  uint8_t first;         // 26 (0): category 1
  uint8_t pad;           // 27
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(SoundFadeWithCameraTrackImage) == 32);
