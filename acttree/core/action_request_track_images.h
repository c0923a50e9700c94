#pragma once
// The records of the tracks that press a ped's virtual buttons, ask its tree
// (or a conversation participant's) for a named node, record a button in the
// HUD's history, and top up a ped's health with the armour bonus.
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

struct DialogActionNodeRequestTrackImage {
  TrackBaseImage track;       // 0 (keep-node-alive 1)
  uint32_t node;              // 24: as ActionNodeRequest's, 24 to 36
  uint8_t retryUntilPlaying;  // 28
  uint8_t runWhilePlaying;    // 29
  uint8_t keepRunning;        // 30
  uint8_t pad;                // 31
  uint32_t context;           // 32 (run time)
  uint8_t playing;            // 36
  uint8_t pad2[3];            // 37
  int32_t participant;        // 40: 8 the ped, 9 its grapple partner, else a conversation index
  uint8_t dialogueReady;      // 44 (0 at Start)
  uint8_t pad3[3];            // 45
};
static_assert(sizeof(DialogActionNodeRequestTrackImage) == 48);
static_assert(offsetof(DialogActionNodeRequestTrackImage, playing) ==
              offsetof(ActionNodeRequestTrackImage, playing));
static_assert(offsetof(DialogActionNodeRequestTrackImage, dialogueReady) == 44);

struct ActionRegisterButtonHistoryTrackImage {
  TrackBaseImage track;  // 0 (keep-node-alive 1)
  uint8_t buttonValue;   // 24 (0)
  uint8_t pad[3];        // 25
  int32_t row;           // 28 (1)
  int32_t button;        // 32 (7)
  int32_t highlight;     // 36 (1)
  uint32_t context;      // 40 (run time)
  uint32_t cleared;      // 44: cleared at Start
  uint8_t recorded;      // 48 (0 at Start)
  uint8_t pad2[3];       // 49
};
static_assert(sizeof(ActionRegisterButtonHistoryTrackImage) == 52);
static_assert(offsetof(ActionRegisterButtonHistoryTrackImage, highlight) == 36);
static_assert(offsetof(ActionRegisterButtonHistoryTrackImage, recorded) == 48);

struct GiveArmorBonusTrackImage {
  TrackBaseImage track;  // 0 (keep-node-alive 0)
  uint32_t context;      // 24 (run time)
  float targetHealth;    // 28 (100; replaced at Start)
};
static_assert(sizeof(GiveArmorBonusTrackImage) == 32);
static_assert(offsetof(GiveArmorBonusTrackImage, targetHealth) == 28);
