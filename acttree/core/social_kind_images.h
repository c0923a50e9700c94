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

// A conversation participant's status and mood, as the conversation conditions test them.
struct PedSetConversationStanceTrackImage {
  TrackBaseImage track;  // 0
  int32_t participant;   // 24
  int32_t status;        // 28
  int32_t mood;          // 32: 2 by default
  uint32_t context;      // 36 (run time)
};
static_assert(sizeof(PedSetConversationStanceTrackImage) == 40);

// Registers the ped's model as the player's sweetheart, or takes it off.
struct RegisterAsGirlfriendTrackImage {
  TrackBaseImage track;  // 0
  uint8_t unregister;    // 24
  uint8_t pad[3];
  uint32_t context;  // 28 (run time)
};
static_assert(sizeof(RegisterAsGirlfriendTrackImage) == 32);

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

// The speech tracks.
struct SpeechTrackImage {
  TrackBaseImage track;  // 0
  int32_t event;         // 24
  uint8_t byLine;        // 28: say line [32]
  uint8_t pad0[3];
  int32_t line;        // 32
  int32_t priority;    // 36
  int32_t followUp;    // 40: 0 none, 1 release the speaker, 2 stop its speech
  float holdSeconds;   // 44
  uint8_t positional;  // 48
  uint8_t pad1[3];
  float position[3];     // 52
  uint8_t skipMaySpeak;  // 64
  uint8_t pad2[3];
  uint32_t name;     // 68 (not read)
  uint32_t context;  // 72 (run time)
};
static_assert(sizeof(SpeechTrackImage) == 76);
static_assert(offsetof(SpeechTrackImage, skipMaySpeak) == 64);

struct RemoveAllQueuedSpeechTrackImage {
  TrackBaseImage track;  // 0
  uint8_t stopCurrent;   // 24
  uint8_t pad[3];
  uint32_t context;  // 28 (run time)
};
static_assert(sizeof(RemoveAllQueuedSpeechTrackImage) == 32);

struct SocialSpeechEventTrackImage {
  TrackBaseImage track;  // 0
  int32_t event;         // 24
  uint8_t byLine;        // 28
  uint8_t pad0[3];
  int32_t line;       // 32
  uint32_t subtitle;  // 36: text key
  int32_t hudLine;    // 40
  int32_t action;     // 44: for the script hook; 25 the ped's current one
  uint32_t name;      // 48 (not read)
  uint8_t handled;    // 52 (run time)
  uint8_t pad1[3];
  uint32_t context;  // 56 (run time)
};
static_assert(sizeof(SocialSpeechEventTrackImage) == 60);
static_assert(offsetof(SocialSpeechEventTrackImage, handled) == 52);

struct SpeechPriorityFilterTrackImage {
  TrackBaseImage track;  // 0
  int32_t priority;      // 24
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(SpeechPriorityFilterTrackImage) == 32);
