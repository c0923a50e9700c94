#pragma once
// Object images of the fighting tracks: melee, targets and facing. Track
// templates patch them by offset, so every size and offset is file format.
// Pointer slots marked run time are kept in the C++ object; the image keeps
// their four bytes so later offsets stay where they are.
#include <cstddef>
#include <cstdint>

#include "acttree/core/kind_images.h"
#include "acttree/core/track.h"

struct AttackTrackImage {
  TrackBaseImage track;    // 0
  float attackDelayScale;  // 24
  float reach;             // 28: horizontal distance within which the ped fights
  uint8_t unused;          // 32
  uint8_t pad0[3];         // 33
  int32_t maxDelayMs;      // 36
  uint32_t context;        // 40 (run time)
  uint32_t target;         // 44 (run time)
  uint8_t outOfReach;      // 48 (run time)
  uint8_t pad1[3];         // 49
  uint32_t lastDodgeMs;    // 52 (run time)
  int32_t nextAttackMs;    // 56 (run time): 0 none, -1 at once
  int32_t lightCounter;    // 60 (run time)
};
static_assert(sizeof(AttackTrackImage) == 64);
static_assert(offsetof(AttackTrackImage, maxDelayMs) == 36);
static_assert(offsetof(AttackTrackImage, lightCounter) == 60);

struct BlockTrackImage {
  TrackBaseImage track;  // 0
  uint8_t stop;          // 24
  uint8_t pad[3];        // 25
  float maxHold;         // 28: seconds
  uint32_t context;      // 32 (run time)
  int32_t countdownMs;   // 36 (run time)
};
static_assert(sizeof(BlockTrackImage) == 40);

struct EvadeTrackImage {
  TrackBaseImage track;  // 0
  int32_t mode;          // 24: 0 one side, 1 the other, 2 back away
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(EvadeTrackImage) == 32);

struct ReleaseFightTokenTrackImage {
  TrackBaseImage track;  // 0
  uint32_t unused;       // 24
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(ReleaseFightTokenTrackImage) == 32);

struct EnableFightTokensTrackImage {
  TrackBaseImage track;  // 0
  uint32_t context;      // 24 (run time)
};
static_assert(sizeof(EnableFightTokensTrackImage) == 28);

struct DisableFightTokensTrackImage {
  TrackBaseImage track;  // 0
  float seconds;         // 24: <= 0 takes the attribute set's time
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(DisableFightTokensTrackImage) == 32);

struct ManageTargetsTrackImage {
  TrackBaseImage track;  // 0
  uint8_t targetPlayer;  // 24
  uint8_t pad[3];        // 25
  uint32_t context;      // 28 (run time)
  uint32_t threat;       // 32 (run time)
  int32_t cleared;       // 36 (run time)
};
static_assert(sizeof(ManageTargetsTrackImage) == 40);

struct SetTargetAsGrappleTargetTrackImage {
  TrackBaseImage track;           // 0
  uint8_t grappleKind;            // 24
  uint8_t queueOwnNode;           // 25: queue its tracks rather than play it
  uint8_t queueTargetNode;        // 26
  uint8_t pad;                    // 27
  NodeReferenceImage ownNode;     // 28: the node for the ped
  NodeReferenceImage targetNode;  // 44: the node for its target
  uint32_t context;               // 60 (run time)
};
static_assert(sizeof(SetTargetAsGrappleTargetTrackImage) == 64);
static_assert(offsetof(SetTargetAsGrappleTargetTrackImage, ownNode.pathText) == 36);
static_assert(offsetof(SetTargetAsGrappleTargetTrackImage, targetNode.pathText) == 52);

struct AttackPropTrackImage {
  TrackBaseImage track;  // 0
  uint32_t name;         // 24: key, not read
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(AttackPropTrackImage) == 32);

struct AttackVehicleTrackImage {
  TrackBaseImage track;  // 0
  float minSeconds;      // 24
  float maxSeconds;      // 28
  uint32_t name;         // 32: key, not read
  uint32_t context;      // 36 (run time)
};
static_assert(sizeof(AttackVehicleTrackImage) == 40);

// The facing tracks: every one keeps its context at 24.
struct FaceTargetTrackImage {
  TrackBaseImage track;    // 0
  uint32_t context;        // 24 (run time)
  uint8_t stopWhenFacing;  // 28
  uint8_t pad0[3];         // 29
  int32_t targetKind;      // 32: 0 the ped's target
  uint8_t keepRunning;     // 36: with no entity
  uint8_t pad1[3];         // 37
  float headingOffset;     // 40: degrees
  float tolerance;         // 44: degrees
  uint8_t playerNoTurn;    // 48: the player does not turn while moving
  uint8_t pad2[3];         // 49
};
static_assert(sizeof(FaceTargetTrackImage) == 52);
static_assert(offsetof(FaceTargetTrackImage, playerNoTurn) == 48);

struct LookAroundTrackImage {
  TrackBaseImage track;  // 0
  uint32_t context;      // 24 (run time)
  float elapsed;         // 28 (run time): seconds
};
static_assert(sizeof(LookAroundTrackImage) == 32);

struct FaceVehicleForEntryTrackImage {
  TrackBaseImage track;    // 0
  uint32_t context;        // 24 (run time)
  int32_t seat;            // 28
  uint8_t stopWhenFacing;  // 32
  uint8_t pad[3];          // 33
};
static_assert(sizeof(FaceVehicleForEntryTrackImage) == 36);

struct AttackMyLeadersTargetTrackImage {
  TrackBaseImage track;  // 0
  uint8_t unused;        // 24: not read
  uint8_t urgent;        // 25
  uint8_t append;        // 26: behind the queue, else at its front
  uint8_t pad;           // 27
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(AttackMyLeadersTargetTrackImage) == 32);
static_assert(offsetof(AttackMyLeadersTargetTrackImage, append) == 26);

// The target-relative locomotion tracks.
struct KeepDistanceLocoTrackImage {
  TrackBaseImage track;  // 0
  float nearDistance;    // 24: carried, not read
  float farDistance;     // 28: carried, not read
  uint32_t context;      // 32 (run time)
  uint8_t lastOrderOk;   // 36 (run time)
  uint8_t cleared;       // 37 (run time)
  uint8_t pad[2];        // 38
};
static_assert(sizeof(KeepDistanceLocoTrackImage) == 40);

struct CircleAroundTargetLocoTrackImage {
  TrackBaseImage track;  // 0
  float radius;          // 24
  float speed;           // 28
  uint8_t clockwise;     // 32: 1 turns the bearing up, 0 down
  uint8_t pad[3];        // 33
  uint32_t context;      // 36 (run time)
};
static_assert(sizeof(CircleAroundTargetLocoTrackImage) == 40);

struct PursuitLocoTrackImage {
  TrackBaseImage track;  // 0
  uint8_t pursuePlayer;  // 24: the player becomes the target
  uint8_t pad0[3];       // 25
  float speed;           // 28
  float arrivalRadius;   // 32
  uint32_t context;      // 36 (run time)
  uint32_t pursued;      // 40 (run time)
  float cleared44;       // 44 (run time, cleared at start)
  uint8_t cleared48;     // 48
  uint8_t pad1[3];       // 49
  float cleared52[3];    // 52
  float cleared64;       // 64
  uint32_t startMs;      // 68 (run time)
};
static_assert(sizeof(PursuitLocoTrackImage) == 72);
static_assert(offsetof(PursuitLocoTrackImage, startMs) == 68);

struct ChaseLocoTrackImage {
  TrackBaseImage track;     // 0
  float stopWhileStopped;   // 24
  float stopWhileChasing;   // 28
  uint8_t strafeWhenStill;  // 32
  uint8_t pad0[3];          // 33
  uint32_t context;         // 36 (run time)
  uint8_t stopped;          // 40 (run time)
  uint8_t lastOrderOk;      // 41 (run time)
  uint8_t pad1[2];          // 42
};
static_assert(sizeof(ChaseLocoTrackImage) == 44);

struct GuardLocoTrackImage {
  TrackBaseImage track;   // 0
  float innerRadius;      // 24
  float outerRadius;      // 28
  float shortOfIntruder;  // 32
  float arrivalDistance;  // 36
  float orderRadius;      // 40
  float speedScale;       // 44
  uint32_t context;       // 48 (run time)
  uint8_t lastOrderOk;    // 52 (run time)
  uint8_t atPost;         // 53 (run time)
  uint8_t pad[2];         // 54
};
static_assert(sizeof(GuardLocoTrackImage) == 56);

struct WaitForTargetLocoTrackImage {
  TrackBaseImage track;  // 0
  uint32_t context;      // 24 (run time)
  uint32_t ped;          // 28 (run time)
  uint32_t threat;       // 32 (run time)
  float threatAt[3];     // 36 (run time)
  uint8_t spotChosen;    // 48 (run time)
  uint8_t pad[3];        // 49
  float spot[3];         // 52 (run time)
  float searchRadius;    // 64 (run time)
  float searchStep;      // 68 (run time)
};
static_assert(sizeof(WaitForTargetLocoTrackImage) == 72);
static_assert(offsetof(WaitForTargetLocoTrackImage, spot) == 52);

// The attack-rights tracks keep nothing beyond the base.
struct BareTrackImage {
  TrackBaseImage track;  // 0
};
static_assert(sizeof(BareTrackImage) == 24);

struct SetTargetSemaphoreTrackImage {
  TrackBaseImage track;  // 0
  float holdSeconds;     // 24
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(SetTargetSemaphoreTrackImage) == 32);

struct CombatLocoTrackImage {
  TrackBaseImage track;      // 0
  uint8_t opponentIsPlayer;  // 24
  uint8_t holdPosition;      // 25
  uint8_t pad0[2];           // 26
  uint32_t context;          // 28 (run time)
  uint32_t ped;              // 32 (run time)
  int32_t moveKind;          // 36 (run time)
  int32_t subState;          // 40 (run time): 0 choose, 1 walk, 2 at spot, 3 intercept
  float destination[3];      // 44 (run time)
  float fromOpponent[3];     // 56 (run time): destination less the opponent's position
  int32_t walkMs;            // 68 (run time)
  int32_t atSpotMs;          // 72 (run time)
  int32_t unseenMs;          // 76 (run time)
  int32_t noShotMs;          // 80 (run time)
  uint8_t shotClear;         // 84 (run time)
  uint8_t pad1[3];           // 85
  float interceptSpread;     // 88 (run time): written, not read
  uint32_t opponent;         // 92 (run time)
  float opponentAt[3];       // 96 (run time)
  float rangeMin;            // 108 (run time)
  float rangeMax;            // 112 (run time)
  float margin;              // 116 (run time)
  uint8_t due;               // 120 (run time)
  uint8_t force;             // 121 (run time)
  uint8_t ranged;            // 122 (run time)
  uint8_t pad2;              // 123
  float rangedReach;         // 124 (run time)
};
static_assert(sizeof(CombatLocoTrackImage) == 128);
static_assert(offsetof(CombatLocoTrackImage, opponentAt) == 96);
static_assert(offsetof(CombatLocoTrackImage, rangedReach) == 124);

struct CheerFightTrackImage {
  TrackBaseImage track;  // 0
  float ringRadius;      // 24
  float ringTolerance;   // 28
  float lowSpeed;        // 32
  float highSpeed;       // 36
  uint32_t context;      // 40 (run time)
  float centre[3];       // 44 (run time)
  int32_t state;         // 56 (run time): 0 standing, 1 moving to a spot
  uint8_t freeToMove;    // 60 (run time)
  uint8_t pad0[3];       // 61
  float radius;          // 64 (run time)
  float tolerance;       // 68 (run time)
  float walkSpeed;       // 72 (run time)
  float toCentre[3];     // 76 (run time)
  float centreDistance;  // 88 (run time)
  uint8_t moving;        // 92 (run time)
  uint8_t spotValid;     // 93 (run time)
  uint8_t pad1[2];       // 94
  float spot[3];         // 96 (run time)
  uint8_t timer[12];     // 108 (run time): the too-close countdown
};
static_assert(sizeof(CheerFightTrackImage) == 120);
static_assert(offsetof(CheerFightTrackImage, spot) == 96);

// The ranged combat and evasion tracks.
struct RangedWeaponFireTrackImage {
  TrackBaseImage track;     // 0
  float firstDelay;         // 24: seconds
  float holdTime;           // 28: seconds, the aim before each shot
  int32_t shots;            // 32
  float pause;              // 36: seconds after each shot
  uint8_t randomFirst;      // 40
  uint8_t randomHold;       // 41
  uint8_t randomPause;      // 42
  uint8_t pad0;             // 43
  int32_t fireSlot;         // 44: the fire button's request slot
  uint32_t context;         // 48 (run time)
  uint32_t nextEventMs;     // 52 (run time)
  uint8_t holding;          // 56 (run time)
  uint8_t released;         // 57 (run time)
  uint8_t pad1;             // 58
  uint8_t savedStationary;  // 59 (run time)
  int32_t shotsLeft;        // 60 (run time)
};
static_assert(sizeof(RangedWeaponFireTrackImage) == 64);
static_assert(offsetof(RangedWeaponFireTrackImage, fireSlot) == 44);
static_assert(offsetof(RangedWeaponFireTrackImage, shotsLeft) == 60);

struct ProjectileCoverTrackImage {
  TrackBaseImage track;     // 0
  int32_t fireSlot;         // 24: the fire button's request slot
  uint8_t inPlace;          // 28: take cover where the ped stands
  uint8_t pad0[3];          // 29
  uint32_t context;         // 32 (run time)
  uint32_t ped;             // 36 (run time)
  uint32_t objective;       // 40 (run time)
  uint32_t settings;        // 44 (run time)
  uint32_t coverPoint;      // 48 (run time)
  uint8_t repickTimer[12];  // 52 (run time)
  uint32_t threat;          // 64 (run time)
  int32_t coverKind;        // 68 (run time): 0 one spot, 1 a firing spot apart
  float coverAt[3];         // 72 (run time)
  float firingAt[3];        // 84 (run time)
  uint8_t leaveAtOnce;      // 96 (run time)
  uint8_t pad1[3];          // 97
  uint32_t threatRef;       // 100 (run time)
  int32_t subState;         // 104 (run time)
  uint8_t stateTimer[12];   // 108 (run time)
  uint8_t moving;           // 120 (run time)
  uint8_t armedRanged;      // 121 (run time)
  uint8_t pad2[2];          // 122
};
static_assert(sizeof(ProjectileCoverTrackImage) == 124);
static_assert(offsetof(ProjectileCoverTrackImage, coverAt) == 72);
static_assert(offsetof(ProjectileCoverTrackImage, subState) == 104);
static_assert(offsetof(ProjectileCoverTrackImage, armedRanged) == 121);

struct EvadeGrenadeTrackImage {
  TrackBaseImage track;     // 0
  uint8_t crouchWhenStuck;  // 24
  uint8_t pad0[3];          // 25
  uint32_t context;         // 28 (run time)
  uint8_t known;            // 32 (run time)
  uint8_t pad1[3];          // 33
  float position[3];        // 36 (run time)
  float blastRadius;        // 48 (run time)
  uint8_t firstUpdate;      // 52 (run time)
  uint8_t pad2[3];          // 53
  uint8_t timer[12];        // 56 (run time)
  float extraFlee;          // 68 (run time)
};
static_assert(sizeof(EvadeGrenadeTrackImage) == 72);
static_assert(offsetof(EvadeGrenadeTrackImage, extraFlee) == 68);

struct EvadeProjectileTrackImage {
  TrackBaseImage track;     // 0
  uint8_t crouchWhenStuck;  // 24
  uint8_t pad0[3];          // 25
  uint32_t context;         // 28 (run time)
  uint8_t known;            // 32 (run time)
  uint8_t pad1[3];          // 33
  float position[3];        // 36 (run time)
  float direction[3];       // 48 (run time): flat, unit
  float nearest[3];         // 60 (run time): the flight line's point nearest the ped
  uint8_t firstUpdate;      // 72 (run time)
  uint8_t pad2[3];          // 73
  uint8_t timer[12];        // 76 (run time)
  float drawn;              // 88 (run time): drawn at start, not read
};
static_assert(sizeof(EvadeProjectileTrackImage) == 92);
static_assert(offsetof(EvadeProjectileTrackImage, nearest) == 60);
static_assert(offsetof(EvadeProjectileTrackImage, drawn) == 88);

struct WrestleTrackImage {
  TrackBaseImage track;  // 0
  float backOff;         // 24: nearer than this the wrestler backs away
  float approach;        // 28: farther than this it closes in
  float speed;           // 32
  float clearRadius;     // 36: round the opponent
  float clearWeight;     // 40
  float edgeMargin;      // 44
  float edgeWeight;      // 48
  float cornerRadius;    // 52
  float cornerWeight;    // 56
  uint8_t unused;        // 60: not read
  uint8_t pad[3];        // 61
  uint32_t context;      // 64 (run time)
  float destination[3];  // 68 (run time)
  uint32_t pickMs;       // 80 (run time): when the destination was picked
};
static_assert(sizeof(WrestleTrackImage) == 84);
static_assert(offsetof(WrestleTrackImage, destination) == 68);
