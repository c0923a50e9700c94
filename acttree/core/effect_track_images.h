#pragma once
// Object images of the tracks that spawn effects where a short ray meets the
// world (dust at the ceiling, decals and impacts on the ground or a wall) or
// on a model's sockets. Names are text slots of the tree data.
#include <cstdint>

#include "acttree/core/track.h"

struct FXCeilingTrackImage {
  TrackBaseImage track;  // 0
  uint32_t effect;       // 24: name text slot
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(FXCeilingTrackImage) == 32);

struct FXDecalTrackImage {
  TrackBaseImage track;  // 0
  uint32_t effect;       // 24: name text slot
  uint32_t socket;       // 28: name text slot
  float height;          // 32: not 0: cast forward from this height
  uint32_t context;      // 36 (run time)
};
static_assert(sizeof(FXDecalTrackImage) == 40);

struct GroundImpactTrackImage {
  TrackBaseImage track;  // 0
  uint32_t socket;       // 24: name text slot
  uint32_t effect;       // 28: name text slot
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(GroundImpactTrackImage) == 36);

struct WallImpactTrackImage {
  TrackBaseImage track;  // 0
  uint32_t socket;       // 24: name text slot
  uint32_t effect;       // 28: name text slot
  float reach;           // 32: below 0 the default reach
  uint32_t context;      // 36 (run time)
};
static_assert(sizeof(WallImpactTrackImage) == 40);

struct FXWaterRipplesTrackImage {
  TrackBaseImage track;  // 0
  uint32_t effect;       // 24: name text slot
  uint32_t socket;       // 28: name text slot
  uint32_t context;      // 32 (run time)
  uint16_t definition;   // 36 (run time): 0xFFFF none
  uint8_t pad38[2];      // 38
  uint8_t proxy[8];      // 40 (run time): the effect's location proxy
};
static_assert(sizeof(FXWaterRipplesTrackImage) == 48);

struct FXWeaponImpactTrackImage {
  TrackBaseImage track;  // 0
  uint32_t socket;       // 24: name text slot
  uint32_t effect;       // 28: name text slot
  float halfHeight;      // 32: of the vertical test, signed
  uint32_t context;      // 36 (run time)
  uint8_t proxy[8];      // 40 (run time): the effect's location proxy
};
static_assert(sizeof(FXWeaponImpactTrackImage) == 48);

// Effects hung on the sockets of a ped's model, by name, and taken off again.
struct AddAttachedEffectTrackImage {
  TrackBaseImage track;  // 0
  uint32_t effect;       // 24: name text slot
  uint32_t socket;       // 28: name text slot; none: near the pending hit's point
  int32_t surface;       // 32: 1 or more: only on that surface
  uint32_t context;      // 36 (run time)
};
static_assert(sizeof(AddAttachedEffectTrackImage) == 40);

// Whom: 8 the context's ped, 9 its grapple partner, else that conversation participant.
struct DialogAddAttachedEffectTrackImage {
  AddAttachedEffectTrackImage attach;  // 0
  int32_t whom;                        // 40
  uint8_t done;                        // 44 (run time)
  uint8_t pad45[3];                    // 45
};
static_assert(sizeof(DialogAddAttachedEffectTrackImage) == 48);

struct DetachEffectTrackImage {
  TrackBaseImage track;  // 0
  uint32_t effect;       // 24: name text slot
  uint32_t socket;       // 28: name text slot (needed)
  float fadeSeconds;     // 32: 0 kills at once
  uint8_t stopEmitting;  // 36: while fading
  uint8_t pad37[3];      // 37
};
static_assert(sizeof(DetachEffectTrackImage) == 40);

// Breath on a socket in the season and place asked for.
struct BreathTrackImage {
  TrackBaseImage track;  // 0
  uint32_t effect;       // 24: name text slot
  uint32_t socket;       // 28: name text slot
  int32_t season;        // 32: 0 any, else only in that season
  int32_t place;         // 36: 0 anywhere, 1 only inside, 2 only outside
  uint8_t retry;         // 40: try again each update while none runs
  uint8_t pad41[3];      // 41
  uint8_t proxy[16];     // 44 (run time): the attached effect
  uint32_t context;      // 60 (run time)
};
static_assert(sizeof(BreathTrackImage) == 64);

struct DialogFXDecalTrackImage {
  FXDecalTrackImage decal;  // 0
  int32_t whom;             // 40: as the dialog attach track's
  uint8_t done;             // 44 (run time)
  uint8_t pad45[3];         // 45
};
static_assert(sizeof(DialogFXDecalTrackImage) == 48);
