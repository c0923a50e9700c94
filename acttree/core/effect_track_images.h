#pragma once
// Object images of the tracks that spawn effects where a short ray meets the
// world: dust at the ceiling, decals and impacts on the ground or a wall.
// Names are text slots of the tree data.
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
