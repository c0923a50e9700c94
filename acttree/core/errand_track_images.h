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

// PropSetUsageState: the usage state asked of the targeted prop.
struct PropSetUsageStateTrackImage {
  TrackBaseImage track;  // 0
  int32_t state;         // 24
  uint8_t passedOn;      // 28: carried, the prop does not read it
  uint8_t pad29[3];      // 29
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(PropSetUsageStateTrackImage) == 36);

struct MoveObjectiveTrackImage {
  TrackBaseImage track;      // 0
  uint32_t context;          // 24 (run time)
  uint8_t roadSteering[16];  // 28: the bike's road-steering state, zero at construction
};
static_assert(sizeof(MoveObjectiveTrackImage) == 44);

struct AttackObjectiveTrackImage {
  TrackBaseImage track;   // 0
  uint8_t unused24;       // 24: kept, not read
  uint8_t attackPlayer;   // 25
  uint8_t attackOption;   // 26
  uint8_t append;         // 27: 0 = at the front of the queue
  uint8_t inferredFlags;  // 28
  uint8_t pad29[3];       // 29
  uint32_t context;       // 32 (run time)
};
static_assert(sizeof(AttackObjectiveTrackImage) == 36);

struct AttackPropObjectiveTrackImage {
  TrackBaseImage track;  // 0
  uint8_t skipReach;     // 24
  uint8_t pad25[3];      // 25
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(AttackPropObjectiveTrackImage) == 32);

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

// --- Points of interest ------------------------------------------------------

struct MoveToPOITrackImage {
  TrackBaseImage track;   // 0
  uint8_t turnOnArrival;  // 24: turn to the point's heading
  uint8_t pad25[3];       // 25
  uint32_t context;       // 28 (run time)
  uint8_t arrived;        // 32 (run time)
  uint8_t pad33[3];       // 33
};
static_assert(sizeof(MoveToPOITrackImage) == 36);

struct SitDownTrackImage {
  TrackBaseImage track;  // 0
  float shortest;        // 24: seconds
  float longest;         // 28
  uint32_t context;      // 32 (run time)
  float seated;          // 36: the chosen seated time (run time)
};
static_assert(sizeof(SitDownTrackImage) == 40);

struct SpectatorTrackImage {
  TrackBaseImage track;  // 0
  float shortest;        // 24: seconds
  float longest;         // 28
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(SpectatorTrackImage) == 36);

struct HangOutTrackImage {
  TrackBaseImage track;  // 0
  float shortest;        // 24: seconds
  float longest;         // 28
  uint8_t endedItself;   // 32 (run time)
  uint8_t pad33[3];      // 33
  uint32_t context;      // 36 (run time)
};
static_assert(sizeof(HangOutTrackImage) == 40);

struct GenerateDynamicPOITrackImage {
  TrackBaseImage track;  // 0
  float radius;          // 24
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(GenerateDynamicPOITrackImage) == 32);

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

// --- Path following -----------------------------------------------------------

// The place on the path while the track runs; the objective holds it between runs.
struct PathTrackImage {
  TrackBaseImage track;   // 0
  uint32_t context;       // 24 (run time)
  uint32_t resumeMs;      // 28: game time to go on at; 0 not waiting
  int32_t current;        // 32
  int32_t previous;       // 36: -1 none
  int32_t path;           // 40: -1 none
  int32_t actionIndex;    // 44: the current point's next action
  int32_t mode;           // 48: 0 once, 1 loop, 2 back and forth, 3 hold
  int32_t step;           // 52: back and forth, +1 or -1
  float words[3];         // 56: carried to and from the objective
  int32_t corner;         // 68: -1 none
  float cornerPoint[3];   // 72
  float cornerNormal[3];  // 84
};
static_assert(sizeof(PathTrackImage) == 96);

struct FollowPathTrackImage {
  PathTrackImage path;     // 0
  uint8_t carried;         // 96: kept, not read
  uint8_t pad97[3];        // 97
  int32_t actionsPending;  // 100
};
static_assert(sizeof(FollowPathTrackImage) == 104);

// --- Small AI and utility tracks -------------------------------------------------

// NeverOffscreen, SetStationary: one byte.
struct ByteParamTrackImage {
  TrackBaseImage track;  // 0
  uint8_t value;         // 24
  uint8_t pad25[3];      // 25
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(ByteParamTrackImage) == 32);

struct TetherToTargetTrackImage {
  TrackBaseImage track;  // 0
  float radius;          // 24
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(TetherToTargetTrackImage) == 32);

struct ChangeDayTrackImage {
  TrackBaseImage track;  // 0
  int32_t day;           // 24
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(ChangeDayTrackImage) == 32);

// Print and Trace: a byte and a name each, neither used.
struct PrintTrackImage {
  TrackBaseImage track;  // 0
  uint32_t first;        // 24
  uint32_t second;       // 28
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(PrintTrackImage) == 36);

struct SetHealthTrackImage {
  TrackBaseImage track;  // 0
  uint8_t set;           // 24
  uint8_t add;           // 25
  uint8_t reduce;        // 26
  uint8_t pad27;         // 27
  float amount;          // 28
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(SetHealthTrackImage) == 36);

// --- Ball games -----------------------------------------------------------------

// PlayCatch, PassBall, ReceiveBall and Slinger objectives: a duration in ms (-1 none).
struct BallObjectiveTrackImage {
  TrackBaseImage track;  // 0
  int32_t value;         // 24
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(BallObjectiveTrackImage) == 32);

struct PassBallTrackImage {
  TrackBaseImage track;  // 0
  float holdSeconds;     // 24
  uint32_t context;      // 28 (run time)
  uint32_t releaseMs;    // 32 (run time)
};
static_assert(sizeof(PassBallTrackImage) == 36);

// --- Notify and stealth -------------------------------------------------------
// The notify tracks keep their context only (`ContextTrackImage`).

struct SetInStealthPropTrackImage {
  TrackBaseImage track;   // 0
  uint8_t inStealthProp;  // 24
  uint8_t pad25[3];       // 25
  uint32_t context;       // 28 (run time)
};
static_assert(sizeof(SetInStealthPropTrackImage) == 32);

// --- Seek and dock --------------------------------------------------------------

struct DockTrackImage {
  TrackBaseImage track;  // 0
  uint8_t hurry;         // 24
  uint8_t pad25[3];      // 25
  uint32_t context;      // 28 (run time)
  uint32_t assignment;   // 32 (run time): taken again every frame
  float speed;           // 36 (run time)
  uint8_t docked;        // 40 (run time)
  uint8_t pad41[3];      // 41
};
static_assert(sizeof(DockTrackImage) == 44);

// --- Tether, jump and rat locomotion ---------------------------------------------

struct TetherLocoTrackImage {
  TrackBaseImage track;      // 0
  uint8_t goToTarget;        // 24: to the target when the tether says so
  uint8_t pad25[3];          // 25
  float offsetX;             // 28: written into the area at Start
  float offsetY;             // 32
  float radiusOverride;      // 36: below 0 none
  float freeDistance;        // 40: no speed within it; the order's arrival radius
  uint8_t faceAnchor;        // 44: face the target or anchor while still
  uint8_t copyLeader;        // 45: take the leader's facing while still
  uint8_t noSmoothing;       // 46
  uint8_t catchUp;           // 47: add the anchor's own speed
  float catchUpGain;         // 48
  float catchUpMin;          // 52
  uint8_t stayPut;           // 56: while the anchor is out or a minigame runs
  uint8_t pad57[3];          // 57
  uint32_t context;          // 60 (run time)
  uint8_t ordered;           // 64: the last order succeeded
  uint8_t pad65[3];          // 65
  float ring[30];            // 68: the speeds of the last frames
  int32_t ringIndex;         // 188
  float lastDestination[3];  // 192
  float savedRadius;         // 204
};
static_assert(sizeof(TetherLocoTrackImage) == 208);

struct JumpLocoTrackImage {
  TrackBaseImage track;  // 0
  uint32_t context;      // 24 (run time)
  int32_t state;         // 28: 0 approach, 1 jumping, 2 landing
  int32_t attempts;      // 32
  uint8_t timerRunning;  // 36: the countdown (run time)
  uint8_t pad37[3];      // 37
  uint32_t timerStart;   // 40
  uint32_t timerMs;      // 44
};
static_assert(sizeof(JumpLocoTrackImage) == 48);

// The pickup and surface seekers keep their context only (`ContextTrackImage`).
struct SeekToSnowTrackImage {
  TrackBaseImage track;  // 0
  int32_t request;       // 24: the action request pressed at the point
  uint32_t context;      // 28 (run time)
  uint8_t timerRunning;  // 32: the countdown (run time)
  uint8_t pad33[3];      // 33
  uint32_t timerStart;   // 36
  uint32_t timerMs;      // 40
};
static_assert(sizeof(SeekToSnowTrackImage) == 44);

struct RatLocoTrackImage {
  TrackBaseImage track;    // 0
  float speed;             // 24
  float unused28;          // 28: carried, not read
  float alarmDistance;     // 32: the player this close sets it running
  float safeDistance;      // 36: and this far lets it roam again
  uint32_t context;        // 40 (run time)
  int32_t state;           // 44: 0 roam, 1 flee, 2 go to food, 3 pause
  uint8_t stateRunning;    // 48: the state's countdown
  uint8_t pad49[3];        // 49
  uint32_t stateStart;     // 52
  uint32_t stateMs;        // 56
  uint8_t hasDestination;  // 60
  uint8_t pad61[3];        // 61
  float destination[3];    // 64
  uint32_t animal;         // 76: its ped (run time)
  float position[3];       // 80: where it stands
  float player[3];         // 92: where the player stands
  float wobble;            // 104: the phase of its side-to-side scurry
  uint8_t foodRunning;     // 108: the cool-down before food is sought again
  uint8_t pad109[3];       // 109
  uint32_t foodStart;      // 112
  uint32_t foodMs;         // 116
};
static_assert(sizeof(RatLocoTrackImage) == 120);

struct SeekEntityPositionTrackImage {
  TrackBaseImage track;   // 0
  uint8_t restoreSpeed;   // 24: give the speed back when the track ends
  uint8_t snap;           // 25: placed on the spot on arrival
  uint8_t pad26[2];       // 26
  int32_t targetKind;     // 28
  float speed;            // 32
  float arrivalRadius;    // 36
  float nearDistance;     // 40
  float facingTolerance;  // 44: radians; below 0 no facing test
  uint32_t socket;        // 48: name key, 0 none
  uint32_t target;        // 52: registered reference (run time)
  uint32_t socketInUse;   // 56 (run time)
  uint32_t context;       // 60 (run time)
  uint8_t arrived;        // 64 (run time)
  uint8_t near;           // 65 (run time)
  uint8_t pad66[2];       // 66
  float savedSpeed;       // 68 (run time): -1 none
  uint32_t unused72[3];   // 72
};
static_assert(sizeof(SeekEntityPositionTrackImage) == 84);
