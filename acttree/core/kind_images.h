#pragma once
// Object images of the kinds that have classes of their own. The image
// (dispatch slot first) is what tree files store for a condition and what
// track templates patch by offset, so every size and offset is file format.
#include <cstddef>
#include <cstdint>

#include "acttree/core/track.h"

// A track whose only field is its context (fight, riding and physical-state kinds share it).
struct ContextTrackImage {
  TrackBaseImage track;  // 0
  uint32_t context;      // 24 (run time)
};
static_assert(sizeof(ContextTrackImage) == 28);

// An embedded node reference: dispatch slot, parent node (run time), path
// text slot, target node (run time).
struct NodeReferenceImage {
  uint32_t dispatch;
  uint32_t parent;
  uint32_t pathText;
  uint32_t target;
};
static_assert(sizeof(NodeReferenceImage) == 16);

struct SequenceTrackImage {
  TrackBaseImage track;          // 0
  NodeReferenceImage reference;  // 24
  uint32_t context;              // 40 (run time)
};
static_assert(sizeof(SequenceTrackImage) == 44);
static_assert(offsetof(SequenceTrackImage, reference) == 24);
static_assert(offsetof(SequenceTrackImage, reference.pathText) == 32);
static_assert(offsetof(SequenceTrackImage, context) == 40);

struct ExecuteTrackImage {
  TrackBaseImage track;          // 0
  NodeReferenceImage reference;  // 24
  uint32_t context;              // 40 (run time)
  uint32_t chosen;               // 44 (run time)
  uint8_t started;               // 48 (run time)
  uint8_t holds;                 // 49 (run time)
  uint8_t pad[2];
};
static_assert(sizeof(ExecuteTrackImage) == 52);
static_assert(offsetof(ExecuteTrackImage, holds) == 49);

// The nested context and controller of a spawn live in the C++ object; their
// 144 bytes of the image are kept so template offsets stay where they are.
struct SpawnTrackImage {
  TrackBaseImage track;          // 0
  NodeReferenceImage reference;  // 24
  uint8_t updateAtStart;         // 40
  uint8_t repeat;                // 41
  uint8_t transparent;           // 42
  uint8_t pad;                   // 43
  uint8_t nested[144];           // 44 (run time)
};
static_assert(sizeof(SpawnTrackImage) == 188);
static_assert(offsetof(SpawnTrackImage, transparent) == 42);

// A mission's description: never played, read by the mission code.
struct MissionDataImage {
  TrackBaseImage track;         // 0
  uint32_t name;                // 24: text slot
  uint32_t script;              // 28: text slot
  uint32_t title;               // 32: text slot
  uint8_t showTitle;            // 36
  uint8_t hidden;               // 37
  uint8_t forceNight;           // 38
  uint8_t pad0;                 // 39
  int32_t kind;                 // 40
  uint8_t repeatable;           // 44
  uint8_t restartable;          // 45
  uint8_t stopClock;            // 46
  uint8_t nextPeriodAtEnd;      // 47
  uint8_t setTimeAtEnd;         // 48
  uint8_t endHour;              // 49
  uint8_t endMinute;            // 50
  uint8_t startsAutomatically;  // 51
  uint8_t noFade;               // 52
  uint8_t simpleFade;           // 53
  uint8_t alliesAllowed;        // 54
  uint8_t pad1;                 // 55
  int32_t endMinutes;           // 56
  uint8_t introPlayed;          // 60: carried; the shell marks the first mission's intro here
  uint8_t pad2[3];              // 61
  int32_t spareValue;           // 64: carried
  uint32_t spareText;           // 68: text slot, carried
  uint8_t radarCategory;        // 72
  uint8_t textureDictionary;    // 73
  uint8_t countsForCompletion;  // 74
  uint8_t pad3;                 // 75
};
static_assert(sizeof(MissionDataImage) == 76);
static_assert(offsetof(MissionDataImage, kind) == 40);
static_assert(offsetof(MissionDataImage, endMinutes) == 56);
static_assert(offsetof(MissionDataImage, spareText) == 68);
static_assert(offsetof(MissionDataImage, countsForCompletion) == 74);

// An animation track: parameters, then its working fields (run time).
struct AnimationTrackImage {
  TrackBaseImage track;   // 0
  uint32_t animKey;       // 24
  uint32_t blendProfile;  // 28: name text slot
  int32_t mode;           // 32: 0 once, 1 hold the last frame, 2 loop
  int32_t channel;        // 36
  float startTime;        // 40
  float endTime;          // 44: negative = the animation's end
  float speed;            // 48
  float blendIn;          // 52: 0 cut in, negative the animation's default
  float blendOut;         // 56
  uint8_t markEntity;     // 60
  uint8_t matchSpeed;     // 61
  uint8_t pad62[2];       // 62
  uint32_t context;       // 64 (run time)
  uint8_t playing;        // 68 (run time)
  uint8_t pad69[3];       // 69
  int32_t animIndex;      // 72 (run time)
  uint32_t model;         // 76 (run time)
  uint8_t savedFlag;      // 80 (run time)
  uint8_t pad81[3];       // 81
  float rate;             // 84 (run time)
};
static_assert(sizeof(AnimationTrackImage) == 88);
static_assert(offsetof(AnimationTrackImage, blendOut) == 56);
static_assert(offsetof(AnimationTrackImage, matchSpeed) == 61);
static_assert(offsetof(AnimationTrackImage, animIndex) == 72);
static_assert(offsetof(AnimationTrackImage, rate) == 84);

struct AnimationParametricTrackImage {
  AnimationTrackImage anim;  // 0
  float inputLow;            // 88
  float inputHigh;           // 92
};
static_assert(sizeof(AnimationParametricTrackImage) == 96);

// A prop's own animations, the model hung on one of its sockets and the held
// weapon's: the animation track's block, then each one's names.
struct PropAnimationTrackImage {
  AnimationTrackImage anim;  // 0
  uint32_t animName;         // 88: text slot, relative to the prop's animation group
  uint8_t cutsceneSync;      // 92
  uint8_t pad93[3];          // 93
  uint32_t effectProxy[2];   // 96: run-time
};
static_assert(sizeof(PropAnimationTrackImage) == 104);

struct PropParametricTrackImage {
  AnimationParametricTrackImage parametric;  // 0
  uint32_t animName;                         // 96: text slot
};
static_assert(sizeof(PropParametricTrackImage) == 100);

struct PropHungAnimationTrackImage {
  AnimationTrackImage anim;  // 0
  uint32_t socket;           // 88: name key
  uint32_t animName;         // 92: text slot
  uint8_t cutsceneSync;      // 96
  uint8_t pad97[3];          // 97
  uint32_t propModel;        // 100: run-time
  int32_t socketIndex;       // 104: run-time, -1 none
  uint32_t effectProxy[2];   // 108: run-time
};
static_assert(sizeof(PropHungAnimationTrackImage) == 116);

struct WeaponAnimationTrackImage {
  AnimationTrackImage anim;  // 0
  uint8_t entries[16][24];   // 88: run-time entity references first in each
  uint8_t block[24];         // 472
};
static_assert(sizeof(WeaponAnimationTrackImage) == 496);

struct PropAnimHangTrackImage {
  TrackBaseImage track;      // 0
  uint32_t model;            // 24: name key of the prop-anim model made
  uint32_t propSocket;       // 28: name key
  uint32_t childSocket;      // 32: name key
  uint32_t context;          // 36: run-time
  uint32_t propModel;        // 40: run-time
  int32_t propSocketIndex;   // 44: run-time, -1 none
  int32_t childSocketIndex;  // 48: run-time, -1 none
};
static_assert(sizeof(PropAnimHangTrackImage) == 52);

struct PropAnimUnhangTrackImage {
  TrackBaseImage track;  // 0
  uint32_t socket;       // 24: name key
  uint32_t context;      // 28: run-time
  uint32_t propModel;    // 32: run-time
  int32_t socketIndex;   // 36: run-time, -1 none
};
static_assert(sizeof(PropAnimUnhangTrackImage) == 40);

struct AnimationReverseParametricTrackImage {
  AnimationTrackImage anim;  // 0
  float outputStart;         // 88
  float outputEnd;           // 92
  float rangeStart;          // 96
  float rangeEnd;            // 100: negative = the duration
};
static_assert(sizeof(AnimationReverseParametricTrackImage) == 104);

struct DialogAnimationTrackImage {
  AnimationTrackImage anim;  // 0
  int32_t modelSource;       // 88: 0..7 cast member, 8 own, 9 grapple partner
  uint8_t noWait;            // 92
  uint8_t preparePaused;     // 93
  uint8_t started;           // 94 (run time)
  uint8_t pad95;             // 95
};
static_assert(sizeof(DialogAnimationTrackImage) == 96);

struct AnimationGroupReleaseTrackImage {
  TrackBaseImage track;  // 0
  uint32_t groupName;    // 24: name text slot
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(AnimationGroupReleaseTrackImage) == 32);

// Maps the ridden vehicle's steering angle to the parametric value.
struct AnimationDriverSteerTrackImage {
  TrackBaseImage track;  // 0
  float outputLow;       // 24
  float outputHigh;      // 28
  float inputLow;        // 32
  float inputHigh;       // 36
  uint32_t context;      // 40 (run time)
};
static_assert(sizeof(AnimationDriverSteerTrackImage) == 44);

// Hands the ped's parametric value to its grapple partner.
struct AnimationDriverTargetSyncTrackImage {
  TrackBaseImage track;  // 0
  uint32_t context;      // 24 (run time)
};
static_assert(sizeof(AnimationDriverTargetSyncTrackImage) == 28);

// A stick axis or the offset camera's input as the parametric value.
struct ParametricAnimationControllerTrackImage {
  TrackBaseImage track;  // 0
  uint8_t readLeft;      // 24
  uint8_t readRight;     // 25
  uint8_t wrap;          // 26
  uint8_t axisX;         // 27
  uint8_t absolute;      // 28
  uint8_t camera;        // 29
  uint8_t pad30[2];      // 30
  float rate;            // 32
  float minimum;         // 36: absolute mode, the value at -1
  float maximum;         // 40: absolute mode, the span
  float start;           // 44
  float value;           // 48 (run time)
  uint32_t context;      // 52 (run time)
};
static_assert(sizeof(ParametricAnimationControllerTrackImage) == 56);

// A meter filled by mashing a button, rotating a stick or drawing a tag.
struct StruggleMeterTrackImage {
  TrackBaseImage track;  // 0
  float rangeA;          // 24: also the start value unless useStart
  float rangeB;          // 28
  uint8_t useStart;      // 32
  uint8_t pad33[3];      // 33
  float start;           // 36
  int32_t input;         // 40: 0..37 a request slot, 38-41 stick turns, 42+ the tag drawing
  float gain;            // 44
  float decay;           // 48: per frame without input
  float minVelocity;     // 52
  float maxVelocity;     // 56
  float bottomFloor;     // 60: the velocity's floor at the bottom of the range
  uint32_t context;      // 64 (run time)
  float rangeMax;        // 68 (run time)
  float rangeMin;        // 72 (run time)
  float velocity;        // 76 (run time)
  uint8_t rotating;      // 80 (run time)
  uint8_t pad81[3];      // 81
  float stickAngle;      // 84 (run time)
  float lastStickAngle;  // 88 (run time)
  float turnSpeed;       // 92 (run time)
  float turnTime;        // 96 (run time)
  float turns;           // 100 (run time)
  float turnAngle;       // 104 (run time)
};
static_assert(sizeof(StruggleMeterTrackImage) == 108);
static_assert(offsetof(StruggleMeterTrackImage, input) == 40);
static_assert(offsetof(StruggleMeterTrackImage, velocity) == 76);

// Plays a turn animation until the ped faces where it moves.
struct TurnDriverTrackImage {
  TrackBaseImage track;  // 0
  uint8_t direct;        // 24: the turn-matched time itself as the output
  uint8_t setStart;      // 25: the value starts at the output's low end
  uint8_t pad26[2];      // 26
  int32_t channel;       // 28
  float outputLow;       // 32
  float outputHigh;      // 36
  float timeLow;         // 40
  float timeHigh;        // 44: negative, the duration
  float rate;            // 48
  uint32_t context;      // 52 (run time)
  uint8_t started;       // 56 (run time): the track's time is set
  uint8_t pad57[3];      // 57
};
static_assert(sizeof(TurnDriverTrackImage) == 60);
static_assert(offsetof(TurnDriverTrackImage, channel) == 28);

// Watches the parametric value for jumps and settling.
struct ParametricTrackerTrackImage {
  TrackBaseImage track;  // 0
  float jump;            // 24
  float settle;          // 28
  uint32_t context;      // 32 (run time)
  uint8_t tracking;      // 36 (run time)
  uint8_t pad37[3];      // 37
  float last;            // 40 (run time)
  float average;         // 44 (run time)
};
static_assert(sizeof(ParametricTrackerTrackImage) == 48);

// The offset camera's or the head tracking's value on one axis as the
// parametric value.
struct AxisParametricTrackImage {
  TrackBaseImage track;  // 0
  int32_t horizontal;    // 24: 1 horizontal, 0 vertical
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(AxisParametricTrackImage) == 32);

// Aims a held launcher at the target, leading it.
struct AIAimParametricTrackImage {
  TrackBaseImage track;  // 0
  uint8_t horizontal;    // 24: 1 around the used prop, 0 up and down
  uint8_t pad25[3];      // 25
  float outputLow;       // 28
  float outputHigh;      // 32
  float angleLow;        // 36: degrees
  float angleHigh;       // 40: degrees; below angleLow the output runs backwards
  float lead;            // 44
  uint32_t projectile;   // 48: HashID of the projectile set
  float initial;         // 52
  uint32_t propSocket;   // 56: HashID
  int32_t fromJoint;     // 60: 0 the ped's position
  int32_t toJoint;       // 64: 0 the target's position
  uint32_t context;      // 68 (run time)
  uint32_t butes;        // 72 (run time)
  float last;            // 76 (run time)
};
static_assert(sizeof(AIAimParametricTrackImage) == 80);
static_assert(offsetof(AIAimParametricTrackImage, toJoint) == 64);

// The charge and rate of fire of the spud cannon the ped uses.
struct SpudCannonFireTrackImage {
  TrackBaseImage track;  // 0
  float charge;          // 24: at the start, and the most
  int32_t interval;      // 28: ms between shots
  float perShot;         // 32
  uint32_t pad36;        // 36
  float current;         // 40 (run time)
  float maximum;         // 44 (run time)
  uint32_t lastShot;     // 48 (run time): ms
  uint8_t firedLast;     // 52 (run time)
  uint8_t empty;         // 53 (run time)
  uint8_t fireLoop;      // 54 (run time)
  uint8_t dryLoop;       // 55 (run time)
  uint8_t misfireLoop;   // 56 (run time)
  uint8_t pad57[3];      // 57
  uint32_t context;      // 60 (run time)
};
static_assert(sizeof(SpudCannonFireTrackImage) == 64);
static_assert(offsetof(SpudCannonFireTrackImage, fireLoop) == 54);

// A car door that follows the parametric value.
struct AnimationDoorControlTrackImage {
  TrackBaseImage track;  // 0
  int32_t door;          // 24: 0..5
  float closedValue;     // 28: the value with the door at one end
  float openValue;       // 32: at the other
  uint32_t context;      // 36 (run time)
};
static_assert(sizeof(AnimationDoorControlTrackImage) == 40);

// Buoyancy in place of gravity while the node plays.
struct LocomotionLiquidTrackImage {
  TrackBaseImage track;  // 0
  float depthLimit;      // 24
  float unused28;        // 28
  float depthScale;      // 32
  float damping;         // 36
  uint32_t context;      // 40 (run time)
};
static_assert(sizeof(LocomotionLiquidTrackImage) == 44);

// The step-cycle phase the next cycle starts at.
struct LocomotionCycleTrackImage {
  TrackBaseImage track;  // 0
  float phase;           // 24
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(LocomotionCycleTrackImage) == 32);

// Scales the locomotion's desired speed and the speed input each frame.
struct LocomotionRetardTrackImage {
  TrackBaseImage track;  // 0
  float factor;          // 24
  uint8_t scaleDesired;  // 28
  uint8_t scaleInput;    // 29
  uint8_t pad30[2];      // 30
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(LocomotionRetardTrackImage) == 36);
static_assert(offsetof(LocomotionRetardTrackImage, scaleInput) == 29);

// Slides the ped down a slope while the node plays.
struct LocomotionSlideTrackImage {
  TrackBaseImage track;  // 0
  float acceleration;    // 24
  float maximum;         // 28
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(LocomotionSlideTrackImage) == 36);

// A ballistic jump, steered in the air; times and speeds in time steps.
struct LocomotionJumpTrackImage {
  TrackBaseImage track;  // 0
  float height;          // 24
  float distance;        // 28
  float airDistance;     // 32
  float airResponse;     // 36
  float airTurnRate;     // 40: board jumps, the lean torque
  uint8_t board;         // 44
  uint8_t pad45[3];      // 45
  uint32_t context;      // 48 (run time)
  uint8_t launched;      // 52 (run time)
  uint8_t pad53[3];      // 53
  float gravity;         // 56 (run time): the ped's own
  float airSpeed;        // 60 (run time)
  float launch[3];       // 64 (run time)
  float flightTime;      // 76 (run time)
  float elapsed;         // 80 (run time)
};
static_assert(sizeof(LocomotionJumpTrackImage) == 84);
static_assert(offsetof(LocomotionJumpTrackImage, board) == 44);
static_assert(offsetof(LocomotionJumpTrackImage, launch) == 64);

struct LocomotionEventTrackImage {
  TrackBaseImage track;    // 0
  uint32_t leftSound;      // 24: name text slot; none = "Walk"
  float leftUnused;        // 28
  int32_t leftVariation;   // 32
  uint32_t rightSound;     // 36: name text slot; none = "Walk"
  float rightUnused;       // 40
  int32_t rightVariation;  // 44
  uint32_t pad48;          // 48
  uint32_t context;        // 52 (run time)
  float lastFoot;          // 56 (run time): -1 left, 1 right
};
static_assert(sizeof(LocomotionEventTrackImage) == 60);

// A kind whose class is still to come: its image as far as its size is known.
template <uint32_t N>
struct PendingTrackImage {
  TrackBaseImage track;
  uint8_t rest[N - sizeof(TrackBaseImage)];
};
template <>
struct PendingTrackImage<24> {
  TrackBaseImage track;
};

// An attribute set laid out field by field (butes_sets.h): the track part,
// then the type's fields.
template <uint32_t N>
struct ButesImage {
  TrackBaseImage track;
  uint8_t fields[N - sizeof(TrackBaseImage)];
};

// Attribute sets: the track part, then the type's fields, patched by offset.
// Only the fields the sets read themselves are named; the rest belong to
// their readers.
struct ObjectButesImage {
  TrackBaseImage track;  // 0
  uint8_t fields[140];   // 24
};
static_assert(sizeof(ObjectButesImage) == 164);
namespace object_butes {
constexpr uint32_t kProjectileName = 80;     // name text
constexpr uint32_t kWeaponModelName = 84;    // name text
constexpr uint32_t kPickupName = 92;         // name text
constexpr uint32_t kProjectileCache = 128;   // 1 until bound
constexpr uint32_t kWeaponModelIndex = 132;  // -2 until bound, -1 for none
constexpr uint32_t kPickupCache = 136;       // 0 until bound
constexpr uint32_t kTreePath = 28;           // name text: the prop's own action-tree node path
constexpr uint32_t kAttachSound = 120;       // name text
constexpr uint32_t kPedSocket = 144;         // HashID: the ped socket the prop hangs from
constexpr uint32_t kPropSocket = 148;        // HashID: the prop's own attach socket
}  // namespace object_butes

struct ProjectileButesImage {
  TrackBaseImage track;  // 0
  uint8_t fields[320];   // 24
};
static_assert(sizeof(ProjectileButesImage) == 344);
namespace projectile_butes {
constexpr uint32_t kRed = 28, kGreen = 32, kBlue = 36, kAlpha = 40;  // i32 0-255
constexpr uint32_t kSecondEffectName = 84;
constexpr uint32_t kThirdEffectName = 88;
constexpr uint32_t kFirstEffectName = 164;
constexpr uint32_t kNameKeyName = 180;
constexpr uint32_t kSoundName = 184;
constexpr uint32_t kColour = 326;          // four bytes, alpha 0 until built
constexpr uint32_t kFirstEffectId = 330;   // u16, 0xFFFE until bound
constexpr uint32_t kNameKey = 332;         // 0 until bound
constexpr uint32_t kSecondEffectId = 336;  // u16, as the first
constexpr uint32_t kThirdEffectId = 338;   // u16, as the first
constexpr uint32_t kSoundId = 340;         // low byte 1 until bound
}  // namespace projectile_butes

// A name field that still holds its type's default: the program's own name
// stands there until the tree's data names another (or none).
constexpr uint32_t kDefaultNameSlot = 0xFFFFFFFFu;

struct TimePeriodButesImage {
  TrackBaseImage track;    // 0
  uint32_t name;           // 24: text
  uint32_t startFunction;  // 28: text, "F_Start" by default
  uint32_t endFunction;    // 32: text, "F_End" by default
  int32_t startHour;       // 36
  int32_t startMinute;     // 40
  int32_t endHour;         // 44: 24 by default
  int32_t endMinute;       // 48
  int32_t type;            // 52: 1 class, 3 curfew
};
static_assert(sizeof(TimePeriodButesImage) == 56);

struct TimeCycleButesImage {
  TrackBaseImage track;    // 0
  int32_t daysInCycle;     // 24: 5 by default
  uint32_t script;         // 28: text, "STimeCycle.lua" by default
  uint32_t attendedClass;  // 32: text, "F_AttendedClass" by default
  uint32_t missedClass;    // 36: text, "F_MissedClass" by default
  uint32_t missedCurfew;   // 40: text, "F_MissedCurfew" by default
};
static_assert(sizeof(TimeCycleButesImage) == 44);

// --- Conditions -------------------------------------------------------------------

struct ConditionPrintImage {
  ConditionBaseImage base;  // 0
  uint32_t text;            // 4: name key of a text
};
static_assert(sizeof(ConditionPrintImage) == 8);
static_assert(offsetof(ConditionPrintImage, text) == 4);

// A sub-list slot: the tree's condition-list index + 1, 0 = none.
struct ConditionGroupImage {
  ConditionBaseImage base;  // 0
  uint32_t list;            // 4
};
static_assert(sizeof(ConditionGroupImage) == 8);

struct ConditionActionRequestImage {
  ConditionBaseImage base;  // 0
  int32_t slot;             // 4: slot index, or the button for the button form
  int32_t pressTest;        // 8
  float threshold;          // 12
  int32_t compareOp;        // 16
  int32_t valueMode;        // 20
};
static_assert(sizeof(ConditionActionRequestImage) == 24);
static_assert(offsetof(ConditionActionRequestImage, valueMode) == 20);

struct ConditionControllerImage {
  ConditionBaseImage base;  // 0
  uint8_t second;           // 4
  uint8_t either;           // 5
  uint8_t pad[2];
};
static_assert(sizeof(ConditionControllerImage) == 8);

struct ConditionMotionIntentionImage {
  ConditionBaseImage base;  // 0
  float offsetAngle;        // 4
  float halfAngle;          // 8
};
static_assert(sizeof(ConditionMotionIntentionImage) == 12);

struct ConditionFloatCompareImage {
  ConditionBaseImage base;  // 0
  float threshold;          // 4
  int32_t compareOp;        // 8
};
static_assert(sizeof(ConditionFloatCompareImage) == 12);

struct ConditionIntCompareImage {
  ConditionBaseImage base;  // 0
  int32_t threshold;        // 4
  int32_t compareOp;        // 8
};
static_assert(sizeof(ConditionIntCompareImage) == 12);

struct ConditionIntImage {
  ConditionBaseImage base;  // 0
  int32_t value;            // 4
};
static_assert(sizeof(ConditionIntImage) == 8);

struct ConditionSetPedFlagsImage {
  ConditionBaseImage base;  // 0
  uint8_t value;            // 4
  uint8_t pad[3];
  int32_t flag;  // 8
};
static_assert(sizeof(ConditionSetPedFlagsImage) == 12);
static_assert(offsetof(ConditionSetPedFlagsImage, flag) == 8);

struct ConditionHitByPedImage {
  ConditionBaseImage base;  // 0
  uint8_t onFoot;           // 4
  uint8_t inVehicle;        // 5
  uint8_t expected;         // 6
  uint8_t pad;
};
static_assert(sizeof(ConditionHitByPedImage) == 8);

struct ConditionHitFlagImage {
  ConditionBaseImage base;      // 0
  uint8_t newHitsOnly;          // 4
  uint8_t ignoreGrappleTarget;  // 5
  uint8_t pad[2];
  int32_t bit;  // 8
};
static_assert(sizeof(ConditionHitFlagImage) == 12);
static_assert(offsetof(ConditionHitFlagImage, bit) == 8);

// --- More node-reference tracks -------------------------------------------------------

struct PlayTrackImage {
  TrackBaseImage track;          // 0
  NodeReferenceImage reference;  // 24
  uint8_t merge;                 // 40
  uint8_t continuous;            // 41
  uint8_t pad[2];
  uint32_t context;  // 44 (run time)
};
static_assert(sizeof(PlayTrackImage) == 48);

struct OpportunityTrackImage {
  TrackBaseImage track;          // 0
  NodeReferenceImage reference;  // 24
  float expireTime;              // 40: -1 = never
  float switchTime;              // 44
  uint8_t allowCurrent;          // 48
  uint8_t pad[3];
  int32_t priority;        // 52
  int32_t interval;        // 56: frames
  uint32_t conditionList;  // 60: the tree's condition-list index + 1, 0 = none
  uint32_t context;        // 64 (run time)
  uint32_t chosen;         // 68 (run time)
  uint8_t taken;           // 72 (run time)
  uint8_t runByte;         // 73 (run time)
  uint8_t pad2[2];
};
static_assert(sizeof(OpportunityTrackImage) == 76);
static_assert(offsetof(OpportunityTrackImage, conditionList) == 60);

struct OpportunityStruggleTrackImage {
  OpportunityTrackImage base;  // 0
  uint8_t countingOff;         // 76
  uint8_t pad[3];
  int32_t slot;      // 80
  int32_t required;  // 84
  int32_t counted;   // 88 (run time)
};
static_assert(sizeof(OpportunityStruggleTrackImage) == 92);

struct OpportunityElseActionTrackImage {
  OpportunityTrackImage base;  // 0
  int32_t slot;                // 76
  int32_t kind;                // 80: 1 pressed, 2 held, 3 released
};
static_assert(sizeof(OpportunityElseActionTrackImage) == 84);

struct OpportunityRandomLatchTrackImage {
  OpportunityTrackImage base;  // 0
  float minimumSwitch;         // 76
  float maximumSwitch;         // 80
  float drawnSwitch;           // 84 (run time)
};
static_assert(sizeof(OpportunityRandomLatchTrackImage) == 88);

struct PlayOnTargetTrackImage {
  TrackBaseImage track;          // 0
  NodeReferenceImage reference;  // 24
  uint8_t merge;                 // 40
  uint8_t withSound;             // 41
  uint8_t pad[2];
  uint32_t context;  // 44 (run time)
};
static_assert(sizeof(PlayOnTargetTrackImage) == 48);

// No node reference: the node comes from the door the ped uses.
struct ExecuteDoorTrackImage {
  TrackBaseImage track;  // 0
  uint32_t context;      // 24 (run time)
  uint32_t chosen;       // 28 (run time)
  uint8_t started;       // 32 (run time)
  uint8_t holds;         // 33 (run time)
  uint8_t pad[2];
};
static_assert(sizeof(ExecuteDoorTrackImage) == 36);

struct NISobjectTrackImage {
  TrackBaseImage track;          // 0
  NodeReferenceImage reference;  // 24
  uint32_t objectName;           // 40: text slot
  uint8_t nested[144];           // 44 (run time)
};
static_assert(sizeof(NISobjectTrackImage) == 188);
static_assert(offsetof(NISobjectTrackImage, objectName) == 40);

// The locomotion track: intention mapping, the walking turn and the board
// model's tuning, then its working fields.
struct LocomotionTrackImage {
  TrackBaseImage track;      // 0
  float speedHigh;           // 24: desired speed at or above the upper input bound
  float speedLow;            // 28: desired speed at or below the lower input bound
  float inputLow;            // 32
  float inputHigh;           // 36
  uint8_t steer;             // 40
  uint8_t pad41[3];          // 41
  float maxTurnRate;         // 44: rad/s (board: steering smoothing base)
  float turnAcceleration;    // 48: rad/s^2
  float wallTurnRate;        // 52
  uint8_t faceTarget;        // 56
  uint8_t useFaceDirection;  // 57
  uint8_t backwards;         // 58
  uint8_t pad59;             // 59
  float backwardsCone;       // 60
  int32_t channel;           // 64
  float blendIn;             // 68
  float blendOut;            // 72
  uint8_t mode;              // 76: 1 = board
  uint8_t stanceSwitch;      // 77
  uint8_t pad78[2];          // 78
  float push;                // 80
  float brake;               // 84
  float drive;               // 88
  float frictionScale;       // 92
  float sideGrip;            // 96
  float contactMass;         // 100
  float contactInertia;      // 104
  float turnDamping;         // 108
  float leanScale;           // 112
  float referenceSpeed;      // 116
  float minPush;             // 120
  uint8_t mappingActive;     // 124 (run time)
  uint8_t pad125[3];         // 125
  uint32_t context;          // 128 (run time)
  uint32_t pad132;           // 132
  float angularVelocity;     // 136 (run time)
  float steeringInput;       // 140 (run time)
  float forwardSpeed;        // 144 (run time)
  float lean[3];             // 148 (run time)
  uint8_t mirrored;          // 160 (run time)
  uint8_t pad161[3];         // 161
};
static_assert(sizeof(LocomotionTrackImage) == 164);
static_assert(offsetof(LocomotionTrackImage, backwardsCone) == 60);
static_assert(offsetof(LocomotionTrackImage, mode) == 76);
static_assert(offsetof(LocomotionTrackImage, minPush) == 120);
static_assert(offsetof(LocomotionTrackImage, angularVelocity) == 136);
static_assert(offsetof(LocomotionTrackImage, lean) == 148);
static_assert(offsetof(LocomotionTrackImage, mirrored) == 160);
static_assert(offsetof(LocomotionTrackImage, channel) == 64);

// One locomotion cycle the node's motion track may play.
struct LocomotionAnimationNewTrackImage {
  TrackBaseImage track;  // 0
  uint32_t animation;    // 24: name key of the cycle
  float direction;       // 28: radians clockwise from the facing
  float syncTimes[4];    // 32: seconds; the first the left foot, the third the right
  uint32_t context;      // 48 (run time)
};
static_assert(sizeof(LocomotionAnimationNewTrackImage) == 52);
static_assert(offsetof(LocomotionAnimationNewTrackImage, syncTimes) == 32);

// One cycle on a channel of its own, synchronised to the locomotion's speed.
struct AnimationLocoSyncTrackImage {
  LocomotionAnimationNewTrackImage cycle;  // 0: the cycle entry
  uint32_t blendProfile;                   // 52: name
  int32_t channel;                         // 56
  float blendIn;                           // 60: 0 cuts in; negative: the default 0.5 s
  float blendOut;                          // 64: negative: the profile's own
  uint32_t motionTrack;                    // 68 (run time)
};
static_assert(sizeof(AnimationLocoSyncTrackImage) == 72);
static_assert(offsetof(AnimationLocoSyncTrackImage, channel) == 56);
static_assert(offsetof(AnimationLocoSyncTrackImage, blendOut) == 64);

// The motion-blur trail between two bones or sockets.
struct MotionBlurTrackImage {
  TrackBaseImage base;    // 0
  int32_t startBone;      // 24
  int32_t endBone;        // 28
  float colour[4];        // 32: red, green, blue, alpha in 0..1
  float trailLength;      // 48: a segment count once truncated
  float trailWidth;       // 52
  uint8_t attached;       // 56: 0 re-anchors the trail at the ped every update
  uint8_t pad57[3];       // 57
  uint32_t startSocket;   // 60: text slot
  uint32_t endSocket;     // 64: text slot
  uint32_t nameWords[2];  // 68
  uint32_t context;       // 76: run-time, kept by the track object
  int32_t runWords[2];    // 80: run-time
  int32_t trail;          // 88: run-time trail handle
};
static_assert(sizeof(MotionBlurTrackImage) == 92);
static_assert(offsetof(MotionBlurTrackImage, startSocket) == 60);
static_assert(offsetof(MotionBlurTrackImage, trail) == 88);

// The whole-body ghosting of the ped.
struct BodyMotionBlurTrackImage {
  TrackBaseImage base;   // 0
  int32_t joints[4];     // 24
  int32_t ghostCount;    // 40
  float interval;        // 44
  float firstOpacity;    // 48: percent
  float secondOpacity;   // 52: percent
  float extra;           // 56: passed on
  uint32_t reserved[4];  // 60
  uint32_t context;      // 76: run-time, kept by the track object
};
static_assert(sizeof(BodyMotionBlurTrackImage) == 80);
static_assert(offsetof(BodyMotionBlurTrackImage, extra) == 56);

// The melee hit detector. The hit list and the context are run-time records
// the track object keeps; their bytes here stay as the data gave them.
struct CollisionHitImage {
  uint32_t entity;  // run-time
  float age;
  float point[3];
  int32_t bodyPart;
};
static_assert(sizeof(CollisionHitImage) == 24);

struct CollisionTrackImage {
  TrackBaseImage base;          // 0
  float strikeStart;            // 24
  float strikeEnd;              // 28: negative = no end
  uint32_t hitSoundName;        // 32: text slot
  uint32_t hitSoundFlag;        // 36: low byte used
  uint32_t hitEffectName;       // 40: text slot
  uint32_t damageWord;          // 44: the victim's ninth damage argument
  float rehitWindow;            // 48
  float pedDamage;              // 52
  float damageFloat11;          // 56
  float damageFloat12;          // 60
  float hitValueB;              // 64
  float hitValueA;              // 68
  float spare72;                // 72
  float accessoryKnock;         // 76
  float objectDamage;           // 80
  float specialPoints;          // 84
  uint8_t damageByte13;         // 88
  uint8_t targetOnly;           // 89
  uint8_t pad90[2];             // 90
  float sweepRadius;            // 92
  NodeReferenceImage followUp;  // 96
  NodeReferenceImage reaction;  // 112
  CollisionHitImage hits[16];   // 128
  float previousBone[3];        // 512
  uint32_t context;             // 524: run-time
  int32_t bone;                 // 528
  uint8_t damageByte14;         // 532
  uint8_t grappleMode;          // 533
  uint8_t grappleKind;          // 534
  uint8_t queueFollowUp;        // 535
  uint8_t damageByte8;          // 536
  uint8_t damageByte15;         // 537
  uint8_t pad538[2];            // 538
};
static_assert(sizeof(CollisionTrackImage) == 540);
static_assert(offsetof(CollisionTrackImage, sweepRadius) == 92);
static_assert(offsetof(CollisionTrackImage, followUp.pathText) == 104);
static_assert(offsetof(CollisionTrackImage, reaction.pathText) == 120);
static_assert(offsetof(CollisionTrackImage, previousBone) == 512);
static_assert(offsetof(CollisionTrackImage, bone) == 528);
static_assert(offsetof(CollisionTrackImage, damageByte15) == 537);

// The swing of a held weapon and the swinging part of a prop: the melee
// detector's block to +128 with its names for it, then two sockets' paths.
struct SocketCollisionImage {
  TrackBaseImage base;          // 0
  float windowStart;            // 24
  float windowEnd;              // 28
  uint32_t hitSoundName;        // 32: text slot
  int32_t hitSoundFlag;         // 36
  uint32_t hitEffectName;       // 40: text slot
  uint32_t damageName;          // 44: text slot
  float hitMemory;              // 48: -1 = never again within the track
  float damage;                 // 52
  float damageParam1;           // 56
  float damageParam2;           // 60
  float pushTime;               // 64
  float pushDistance;           // 68
  float spare72;                // 72
  float knockOffChance;         // 76
  float objectDamage;           // 80
  float specialPoints;          // 84
  uint8_t damageFlag;           // 88
  uint8_t spare89;              // 89
  uint8_t pad90[2];             // 90
  float radius;                 // 92
  NodeReferenceImage followUp;  // 96
  NodeReferenceImage reaction;  // 112
  CollisionHitImage hits[16];   // 128: run-time
  float previousA[3];           // 512
  uint32_t context;             // 524: run-time
  uint32_t socketA;             // 528: a text slot (weapon), a name key (prop)
};
static_assert(sizeof(SocketCollisionImage) == 532);

struct WeaponCollisionTrackImage {
  SocketCollisionImage common;  // 0
  uint32_t socketB;             // 532: text slot; none = socket A alone
  uint8_t spare536[4];          // 536
  uint8_t grapple;              // 540
  uint8_t queueFollowUp;        // 541
  uint8_t reactionFlag;         // 542
  uint8_t pad543;               // 543
  float previousB[3];           // 544
  uint8_t hitCounted;           // 556: run-time
  uint8_t pad557[3];            // 557
};
static_assert(sizeof(WeaponCollisionTrackImage) == 560);
static_assert(offsetof(WeaponCollisionTrackImage, grapple) == 540);
static_assert(offsetof(WeaponCollisionTrackImage, previousB) == 544);

struct PropCollisionTrackImage {
  SocketCollisionImage common;  // 0
  uint8_t pushAlongFacing;      // 532
  uint8_t spare533;             // 533
  uint8_t reactionFlag;         // 534
  uint8_t pad535;               // 535
};
static_assert(sizeof(PropCollisionTrackImage) == 536);

// The damage and health tracks and the scripted hit.
struct DamageTrackImage {
  TrackBaseImage track;  // 0
  float total;           // 24
  float playTimeMark;    // 28: negative = none
  int32_t hitSphere;     // 32: 1-based; 0 or less leaves the record alone
  uint32_t context;      // 36 (run time)
  float applied;         // 40 (run time)
  float elapsed;         // 44 (run time)
};
static_assert(sizeof(DamageTrackImage) == 48);

struct TargetDamageTrackImage {
  DamageTrackImage damage;  // 0
  uint32_t unused;          // 48
};
static_assert(sizeof(TargetDamageTrackImage) == 52);

struct FallingDamageTrackImage {
  TrackBaseImage track;    // 0
  uint8_t startFromZero;   // 24
  uint8_t pad[3];          // 25
  float fixedExtra;        // 28
  float maxDamage;         // 32: 0 or less = no limit
  float perHeight;         // 36
  int32_t mode;            // 40: 1 = no height term
  uint32_t context;        // 44 (run time)
  float base;              // 48 (run time)
  uint32_t unused[2];      // 52
  float startHeight;       // 60 (run time)
  float startPosition[3];  // 64 (run time)
};
static_assert(sizeof(FallingDamageTrackImage) == 76);
static_assert(offsetof(FallingDamageTrackImage, startHeight) == 60);

struct FallingDamageHandleTrackImage {
  TrackBaseImage track;  // 0
  float multiplier;      // 24
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(FallingDamageHandleTrackImage) == 32);

struct HandleDamageTrackImage {
  TrackBaseImage track;  // 0
  float multiplier;      // 24
  uint8_t playSound;     // 28
  uint8_t unused;        // 29
  uint8_t pad[2];        // 30
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(HandleDamageTrackImage) == 36);

struct DeathTrackImage {
  TrackBaseImage track;  // 0
  uint8_t cause;         // 24
  uint8_t pad[3];        // 25
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(DeathTrackImage) == 32);

struct UsePelvisForHealthMeterTrackImage {
  TrackBaseImage track;  // 0
  float startBlend;      // 24: seconds; negative = jump to 1
  float endBlend;        // 28: seconds; negative = stop
  int32_t mode;          // 32: 1 = Start only; 2 = End only
  uint32_t context;      // 36 (run time)
};
static_assert(sizeof(UsePelvisForHealthMeterTrackImage) == 40);

struct HitReactTrackImage {
  TrackBaseImage track;  // 0
  uint32_t damageName;   // 24: name text slot
  float damage;          // 28
  float param1;          // 32
  float param2;          // 36
  float pushTime;        // 40
  float pushDistance;    // 44
  uint8_t damageFlag;    // 48
  uint8_t pad[3];        // 49
  int32_t direction;     // 52: 0 none, 1 backward, 2 forward
  uint32_t unused;       // 56
  uint32_t context;      // 60 (run time)
};
static_assert(sizeof(HitReactTrackImage) == 64);

// Hit animation, facing and synchronisation tracks.
struct HitAnimationTrackImage {
  AnimationTrackImage anim;   // 0
  float rescalePoint;         // 88
  uint8_t rescale;            // 92
  uint8_t publish;            // 93
  uint8_t pad94[2];           // 94
  float publishReaction;      // 96
  float publishPushTime;      // 100
  float publishPushDistance;  // 104
  float reactionTime;         // 108 (run time)
  float rateAfter;            // 112 (run time)
  float pushRate;             // 116 (run time)
  float pushTime;             // 120 (run time)
  float pushLeft;             // 124 (run time)
};
static_assert(sizeof(HitAnimationTrackImage) == 128);
static_assert(offsetof(HitAnimationTrackImage, publishPushDistance) == 104);

// Joint drivers: an animation played into a joint constraint.
struct JointDriverTrackImage {
  AnimationTrackImage anim;   // 0
  int32_t target;             // 88: 0 self, 1 partner, 2 vehicle, 3 prop-anim, 4 none
  uint32_t targetJoint;       // 92: name text slot
  int32_t constrained;        // 96: 0 self, 1 partner, other none
  uint32_t constrainedJoint;  // 100: name text slot
  uint8_t scaleHeight;        // 104
  uint8_t pad105[3];          // 105
  uint32_t constrainedPed;    // 108 (run time)
  uint8_t attached;           // 112 (run time)
  uint8_t savedFlag;          // 113 (run time)
  uint8_t pad114[2];          // 114
  uint32_t constraint;        // 116 (run time)
  uint32_t targetEntity;      // 120 (run time)
};
static_assert(sizeof(JointDriverTrackImage) == 124);
static_assert(offsetof(JointDriverTrackImage, scaleHeight) == 104);
static_assert(offsetof(JointDriverTrackImage, savedFlag) == 113);

struct JointDriverParametricTrackImage {
  JointDriverTrackImage driver;  // 0
  float inputLow;                // 124
  float inputHigh;               // 128
};
static_assert(sizeof(JointDriverParametricTrackImage) == 132);

struct DialogJointDriverTrackImage {
  JointDriverTrackImage driver;  // 0
  uint8_t preparePaused;         // 124
  uint8_t started;               // 125 (run time)
  uint8_t pad126[2];             // 126
};
static_assert(sizeof(DialogJointDriverTrackImage) == 128);

struct TargetFaceTrackImage {
  TrackBaseImage track;   // 0
  float selectEnd;        // 24: negative = select always, never turn
  float turnTime;         // 28
  float turnAngle;        // 32
  float turnEnd;          // 36: negative = no end
  float freeAimCone;      // 40: degrees
  float weightOverride;   // 44: -1 = leave
  uint8_t freeAimAfter;   // 48
  uint8_t freeAimBefore;  // 49
  uint8_t noFaceTurn;     // 50
  uint8_t facingTarget;   // 51
  uint8_t aimFlagAtEnd;   // 52
  uint8_t resetIntent;    // 53
  uint8_t releaseTarget;  // 54
  uint8_t lookAt;         // 55
  uint32_t unused;        // 56
  uint32_t context;       // 60 (run time)
  uint32_t target;        // 64 (run time)
  float angularVelocity;  // 68 (run time)
  uint8_t freeAimUsed;    // 72 (run time)
  uint8_t pad73[3];       // 73
};
static_assert(sizeof(TargetFaceTrackImage) == 76);
static_assert(offsetof(TargetFaceTrackImage, lookAt) == 55);

struct TargetSyncTrackImage {
  TrackBaseImage track;  // 0
  float offset[3];       // 24
  float headingOffset;   // 36
  int32_t unused40;      // 40
  uint32_t socketKey;    // 44 (not read)
  float unused48;        // 48
  uint32_t context;      // 52 (run time)
};
static_assert(sizeof(TargetSyncTrackImage) == 56);

struct SyncTrackImage {
  TrackBaseImage track;  // 0
  float unused[3];       // 24
  float headingOffset;   // 36
  int32_t kind;          // 40
  uint32_t socket;       // 44: name key
  float approach;        // 48: 0 once, 1 every frame, between: gradually
  uint32_t context;      // 52 (run time)
  float startX;          // 56 (run time)
  float startY;          // 60 (run time)
  float progress;        // 64 (run time)
};
static_assert(sizeof(SyncTrackImage) == 68);

struct AttachIKTrackImage {
  TrackBaseImage track;  // 0
  int32_t target;        // 24: 0 self, 1 partner, 3 vehicle or prop, 4 foot placement
  uint32_t joint;        // 28: name text slot
  uint32_t context;      // 32 (run time)
  uint32_t effector;     // 36: name text slot
};
static_assert(sizeof(AttachIKTrackImage) == 40);

struct DetachIKTrackImage {
  TrackBaseImage track;  // 0
  uint32_t effector;     // 24: name text slot
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(DetachIKTrackImage) == 32);
static_assert(offsetof(HitReactTrackImage, direction) == 52);

// The pad's stick track and the idle track.
struct ControllerTrackImage {
  TrackBaseImage track;    // 0
  int32_t pad;             // 24
  uint8_t registerEntity;  // 28
  uint8_t pad29[3];        // 29
  uint32_t context;        // 32 (run time)
  uint8_t keepHeading;     // 36 (run time)
  uint8_t pad37[3];        // 37
  float lastStickX;        // 40 (run time)
  float lastStickY;        // 44 (run time)
  float modeStickX;        // 48 (run time)
  float modeStickY;        // 52 (run time)
  float headingOffset;     // 56 (run time)
  float lastHeading;       // 60 (run time)
  float turnRate;          // 64 (run time)
  float turnCorrection;    // 68 (run time)
};
static_assert(sizeof(ControllerTrackImage) == 72);

struct IdleTrackImage {
  TrackBaseImage track;  // 0
  uint32_t context;      // 24 (run time)
};
static_assert(sizeof(IdleTrackImage) == 28);

// The circulating tracks: the context, the from- and to-nodes (run-time
// handles), the arrival radius and the failure count.
struct CirculateTrackImage {
  TrackBaseImage track;  // 0
  uint32_t context;      // 24 (run time)
  uint32_t fromNode;     // 28 (run time)
  uint32_t toNode;       // 32 (run time)
  float arrivalRadius;   // 36 (run time)
  uint8_t failures;      // 40 (run time)
  uint8_t pad[3];        // 41
};
static_assert(sizeof(CirculateTrackImage) == 44);

struct WanderTrackImage {
  CirculateTrackImage circulate;  // 0
  float moveSpeed;                // 44 (run time)
};
static_assert(sizeof(WanderTrackImage) == 48);

struct RideAroundTrackImage {
  CirculateTrackImage circulate;  // 0
  uint32_t beforeFromNode;        // 44 (run time)
  float moveSpeed;                // 48 (run time)
};
static_assert(sizeof(RideAroundTrackImage) == 52);

// The camera tree's switching tracks.
struct SetCameraTrackImage {
  TrackBaseImage track;  // 0
  int32_t controller;    // 24: camera slot
  float blendTime;       // 28: seconds
  uint8_t startFresh;    // 32: the request's option byte
  uint8_t pad33[3];      // 33
  uint32_t context;      // 36 (run time)
};
static_assert(sizeof(SetCameraTrackImage) == 40);

struct CameraSetDesiredActiveTrackImage {
  TrackBaseImage track;  // 0
  uint32_t context;      // 24 (run time)
};
static_assert(sizeof(CameraSetDesiredActiveTrackImage) == 28);

struct CameraLockTrackImage {
  TrackBaseImage track;  // 0
  uint8_t lock;          // 24
  uint8_t pad25[3];      // 25
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(CameraLockTrackImage) == 32);

struct CameraFadeTrackImage {
  TrackBaseImage track;  // 0 (keeps its node alive)
  uint8_t toBlack;       // 24 (1): to black, or back to clear
  uint8_t pad25[3];      // 25
  float seconds;         // 28 (0.5)
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(CameraFadeTrackImage) == 36);
static_assert(offsetof(CameraFadeTrackImage, seconds) == 28);
