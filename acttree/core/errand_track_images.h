#pragma once
// Object images of the tracks through which a ped carries out its orders:
// the objective tracks first. Parameters sit at fixed byte offsets: tree
// data patches them there.
#include <cstddef>
#include <cstdint>

#include "acttree/core/kind_images.h"
#include "acttree/core/track.h"

// --- Objectives -------------------------------------------------------------

struct FleeObjectiveTrackImage {
  TrackBaseImage track;    // 0
  uint8_t append;          // 24: 0 = at the front of the queue
  uint8_t fleeProjectile;  // 25
  uint8_t pad26[2];        // 26
  uint32_t context;        // 28 (run time)
};
static_assert(sizeof(FleeObjectiveTrackImage) == 32);

// ClearCurrentObjective and RemoveObjective: an objective kind.
struct ObjectiveKindTrackImage {
  TrackBaseImage track;  // 0
  int32_t kind;          // 24
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(ObjectiveKindTrackImage) == 32);

struct MoveObjectiveTrackImage {
  TrackBaseImage track;      // 0
  uint32_t context;          // 24 (run time)
  uint8_t roadSteering[16];  // 28: the bike's road-steering state, zero at construction
};
static_assert(sizeof(MoveObjectiveTrackImage) == 44);

// --- Flee and stimulus reactions ---------------------------------------------

struct FleeTrackImage {
  TrackBaseImage track;    // 0
  float nearDistance;      // 24
  float farDistance;       // 28
  uint8_t fleeTarget;      // 32
  uint8_t broadcastStuck;  // 33
  uint8_t pad34[2];        // 34
  uint32_t context;        // 36 (run time)
  uint32_t fledEntity;     // 40: registered reference (run time)
  float fledPoint[3];      // 44
  uint8_t firstFrame;      // 56
  uint8_t pad57[3];        // 57
};
static_assert(sizeof(FleeTrackImage) == 60);

struct MoveToStimulusTrackImage {
  TrackBaseImage track;  // 0
  float arrivalRadius;   // 24
  float speed;           // 28
  uint8_t respect;       // 32: a more important current stimulus keeps its objective
  uint8_t pad33[3];      // 33
  uint32_t unused[3];    // 36
  uint32_t context;      // 48 (run time)
};
static_assert(sizeof(MoveToStimulusTrackImage) == 52);

struct MoveAwayFromStimulusTrackImage {
  TrackBaseImage track;  // 0
  float safeDistance;    // 24
  float speed;           // 28
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(MoveAwayFromStimulusTrackImage) == 36);

struct InvestigateAreaTrackImage {
  TrackBaseImage track;  // 0
  uint32_t pad24;        // 24
  float arrivalRadius;   // 28
  float speed;           // 32
  float waitMs;          // 36
  int32_t spotSource;    // 40: 0 the player, 1 where the ped last heard something
  uint32_t context;      // 44 (run time)
  int32_t state;         // 48: 0 start, 1 walking, 2 waiting
  float waitEndsMs;      // 52
  float spot[3];         // 56
};
static_assert(sizeof(InvestigateAreaTrackImage) == 68);

struct MoveToCurrentPlayerPositionTrackImage {
  TrackBaseImage track;  // 0
  float carried;         // 24: kept, not read
  float speed;           // 28
  uint32_t unused[3];    // 32
  uint32_t context;      // 44 (run time)
};
static_assert(sizeof(MoveToCurrentPlayerPositionTrackImage) == 48);

// --- Flags ------------------------------------------------------------------

struct PedFlagsTrackImage {
  TrackBaseImage track;  // 0
  uint8_t value;         // 24: 1 sets the flag, 0 clears it
  uint8_t pad25[3];      // 25
  int32_t flag;          // 28
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(PedFlagsTrackImage) == 36);

// Entity and vehicle flags share the ped flag record's layout.
using EntityFlagsTrackImage = PedFlagsTrackImage;

struct AttackTimerResetTrackImage {
  TrackBaseImage track;  // 0
  float seconds;         // 24: how far back the last attack moves
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(AttackTimerResetTrackImage) == 32);
