#pragma once
// The images of the social and emotion tracks: the track part, the
// parameters, the context last.
#include <cstddef>
#include <cstdint>

#include "acttree/core/track.h"

// An emotion (0 Aggressive .. 8 VFriendly) or a wait in milliseconds.
struct SocialIntTrackImage {
  TrackBaseImage track;  // 0
  int32_t value;         // 24
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(SocialIntTrackImage) == 32);

struct SetWantsToSocializeWithTargetTrackImage {
  TrackBaseImage track;  // 0
  uint8_t stopCurrent;   // 24
  uint8_t pad0[3];
  int32_t response;  // 28: the social action it answers with; 25 none
  uint8_t hostile;   // 32
  uint8_t pad1[3];
  uint32_t context;  // 36 (run time)
};
static_assert(sizeof(SetWantsToSocializeWithTargetTrackImage) == 40);
static_assert(offsetof(SetWantsToSocializeWithTargetTrackImage, response) == 28);

// The stimulus, warning, punishment and attitude tracks.
struct CreateStimulusTrackImage {
  TrackBaseImage track;  // 0
  int32_t type;          // 24
  uint8_t aimAtSomeone;  // 28
  uint8_t pad[3];
  uint32_t context;  // 32 (run time)
};
static_assert(sizeof(CreateStimulusTrackImage) == 36);

struct WarnTargetTrackImage {
  TrackBaseImage track;    // 0
  uint8_t warnBystanders;  // 24
  uint8_t pad[3];
  float radius;      // 28
  uint32_t context;  // 32 (run time)
};
static_assert(sizeof(WarnTargetTrackImage) == 36);

// Points, or the named "PunishmentButes" set under "Punishment" (0 none).
struct PunishmentPointsTrackImage {
  TrackBaseImage track;  // 0
  int32_t points;        // 24
  uint32_t punishment;   // 28
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(PunishmentPointsTrackImage) == 36);

// The player's exchange: with its partner at the node's end, then a stimulus (86 none).
struct PlayerSocializingTrackImage {
  TrackBaseImage track;  // 0
  uint8_t withPartner;   // 24
  uint8_t pad[3];
  int32_t stimulus;  // 28
  uint32_t context;  // 32 (run time)
  uint32_t partner;  // 36 (run time)
};
static_assert(sizeof(PlayerSocializingTrackImage) == 40);

// The ally tracks: the force a target recruits with, and an ally state or morale.
struct RecruitAllySelfTrackImage {
  TrackBaseImage track;  // 0
  uint8_t force;         // 24
  uint8_t pad[3];
  uint32_t context;  // 28 (run time)
};
static_assert(sizeof(RecruitAllySelfTrackImage) == 32);

struct AllyValueTrackImage {
  TrackBaseImage track;  // 0
  int32_t value;         // 24
};
static_assert(sizeof(AllyValueTrackImage) == 28);
