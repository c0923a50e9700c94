#pragma once
// The object images of the dodgeball node types, as the trees address them:
// a track's own fields from byte 24 (templates patch them by offset), a
// condition's parameters from byte 4 of its stored record. Every offset and
// size here is the tree files' format.
#include <cstdint>

#include "acttree/core/track.h"

#pragma pack(push, 1)
// The AI tracks' common part: context, personality, difficulty, player index.
struct DbAITrackImage {
  TrackBaseImage track;
  uint32_t context, personality, difficulty;
  int32_t playerIndex;
};
static_assert(sizeof(DbAITrackImage) == 40);

struct DbLeadAIImage {
  DbAITrackImage ai;
  int32_t action, choice, mode;
  uint32_t actionTime;
  float targetPoint[3];
  uint32_t lastPick, timerA, timerB;
  uint32_t spare;
};
struct DbMoveValueAIImage {
  DbAITrackImage ai;
  float moveValue;
  uint32_t spare[2];
};
struct DbSidelineLeadAIImage {
  DbAITrackImage ai;
  float moveValue;
  int32_t throwKind;
  uint32_t throwTime;
  uint32_t spare[3];
};
struct DbSidelineAIImage {
  DbAITrackImage ai;
  float moveValue, moveValueMin, moveValueMax;
  uint32_t holdTime;
  uint32_t spare[2];
};
struct DbFaceLeadImage {
  DbAITrackImage ai;
  uint8_t endWhenFacing, pad[3];
  int32_t leadIndex;
  uint32_t spare;
};
struct DbCatchBallImage {
  DbAITrackImage ai;
  uint8_t endWhenHeld, pad[3];
  float reachXY, angle, minSpeed;
  int32_t speedOperator;
  uint32_t spare;
};
struct DbPlainAIImage {
  DbAITrackImage ai;
  uint32_t spare;
};

struct DbFlagTrackImage {  // SetPedFlag, TargetSetPedFlag
  TrackBaseImage track;
  int32_t bit;
  uint8_t value, reapply, undo, pad;
  uint32_t context;
};
struct DbPathImage {  // SetPath
  TrackBaseImage track;
  int32_t startKind, endKind;
  uint32_t context;
};
struct DbFollowPathImage {
  TrackBaseImage track;
  float arrival;
  uint8_t unused[2], pad[2];
  uint32_t context;
};
struct DbChangePlayerImage {
  TrackBaseImage track;
  uint8_t keepLock, passMode, switchNow, stay;
  uint32_t context;
  int32_t team, from, to;
};
struct DbTargetImage {
  TrackBaseImage track;
  int32_t kind;
  uint8_t unused, keepLock, singleUpdate, pad;
  uint32_t context;
};
struct DbGameFlagTrackImage {
  TrackBaseImage track;
  int32_t bit;
  uint8_t value, pad[3];
  uint32_t context;
};
struct DbWordTrackImage {  // GameIdle, Reset, SetTurn, PedSetDuck, SetMessage
  TrackBaseImage track;
  uint32_t word;
  uint32_t context;
};
struct DbGameTimerImage {
  TrackBaseImage track;
  uint32_t format;
  float limit;
  uint8_t countDown, integerFormat, clear, pad;
  uint32_t context;
  uint32_t startTime;
  int32_t pausedElapsed;
  char16_t text[100];
};
struct DbLocationCollisionImage {
  TrackBaseImage track;
  float uMin, vMin, uMax, vMax;
  uint8_t slide, keepInside, unused, pad;
  uint32_t context;
};
struct DbCameraViewImage {
  TrackBaseImage track;
  uint8_t view[8];
  uint8_t restore, pad[3];
  uint32_t context;
  uint32_t saved;
};
struct DbBallLocationCollisionImage {
  TrackBaseImage track;
  float uMin, vMin, uMax, vMax;
  float floor;
  uint8_t unused, pad[3];
  uint32_t context;
};
struct DbPickupBallImage {
  TrackBaseImage track;
  int32_t bone;
  float forward, up, headingLimit, pitchLimit, reach, elevation, maxSpeed;
  float teammateChance, otherChance;
  uint8_t towardOnly, unused, pad[2];
  uint32_t context;
};
struct DbPedMarkerImage {
  TrackBaseImage track;
  int32_t reticle, red, green, blue;
  float spin, size, height;
  uint32_t context;
  uint32_t spare;
};

// Conditions: the dispatch slot, then the parameters.
struct DbCondFlagImage {  // PedFlag, GameFlag, PedInArea, BallState
  uint32_t dispatch;
  int32_t number;
  uint8_t wanted, unused, pad[2];
};
struct DbCondBaseImage {
  uint32_t dispatch;
};
struct DbCondAreaImage {  // BallLocation, PedLocation
  uint32_t dispatch;
  float uMin, vMin, uMax, vMax;
  uint8_t wanted, unused, pad[2];
};
struct DbCondTextImage {
  uint32_t dispatch;
  uint32_t text;
};
struct DbCondFloatOpImage {  // AttackerDist, AttackTime
  uint32_t dispatch;
  float value;
  int32_t op;
};
struct DbCondPlayersInImage {
  uint32_t dispatch;
  int32_t count, team, op;
};
struct DbCondFloatImage {  // CanPickup
  uint32_t dispatch;
  float value;
};
struct DbCondByteImage {  // CanPathTo
  uint32_t dispatch;
  uint8_t unused, pad[3];
};
struct DbCondIntOpImage {  // BallCount
  uint32_t dispatch;
  int32_t count, op;
};
#pragma pack(pop)
