#pragma once
// Object images of the physical-state, balance, beam, rail and spine tracks,
// and of the riding tracks. Parameters sit at fixed byte offsets: tree data
// patches them there.
#include <cstddef>
#include <cstdint>

#include "acttree/core/kind_images.h"
#include "acttree/core/track.h"

// --- Physical state ---------------------------------------------------------

struct AddForceTrackImage {
  TrackBaseImage track;  // 0
  float impulse[3];      // 24
  uint8_t worldSpace;    // 36: 0 = in the entity's own axes
  uint8_t pad37[3];      // 37
  uint32_t context;      // 40 (run time)
};
static_assert(sizeof(AddForceTrackImage) == 44);

struct AddTurnForceTrackImage {
  TrackBaseImage track;  // 0
  float impulse[3];      // 24: own axes
  float point[3];        // 36: own axes, rotation only
  uint32_t context;      // 48 (run time)
};
static_assert(sizeof(AddTurnForceTrackImage) == 52);

struct GravityTrackImage {
  TrackBaseImage track;  // 0
  uint8_t affected;      // 24
  uint8_t pad25[3];      // 25
  float gravity;         // 28: per time step
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(GravityTrackImage) == 36);

struct SetPosRotTrackImage {
  TrackBaseImage track;  // 0
  float position[3];     // 24: world
  float heading;         // 36: degrees
  uint32_t context;      // 40 (run time)
};
static_assert(sizeof(SetPosRotTrackImage) == 44);

struct OrientOffSetTrackImage {
  TrackBaseImage track;  // 0
  float angle;           // 24: added to the facing
  uint8_t pad28[32];     // 28
  uint32_t context;      // 60 (run time)
  float facing;          // 64 (run time): before the turn
};
static_assert(sizeof(OrientOffSetTrackImage) == 68);
static_assert(offsetof(OrientOffSetTrackImage, context) == 60);

struct SetMotionIntentionTrackImage {
  TrackBaseImage track;  // 0
  float angle;           // 24: relative to the facing
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(SetMotionIntentionTrackImage) == 32);

struct TargetGrappleReleaseTrackImage {
  TrackBaseImage track;    // 0
  uint8_t releasePartner;  // 24
  uint8_t pad25[3];        // 25
  uint32_t context;        // 28 (run time)
};
static_assert(sizeof(TargetGrappleReleaseTrackImage) == 32);

struct StruggleButtonOnTrackImage {
  TrackBaseImage track;  // 0
  uint8_t flagA;         // 24
  uint8_t flagB;         // 25
  uint8_t flagC;         // 26
  uint8_t pad27;         // 27
  uint32_t text;         // 28: name, "NONE" by default
  int32_t button;        // 32
  int32_t displayMode;   // 36
  uint32_t context;      // 40 (run time)
};
static_assert(sizeof(StruggleButtonOnTrackImage) == 44);

struct StruggleButtonOffTrackImage {
  TrackBaseImage track;  // 0
  uint8_t keepRunning;   // 24
  uint8_t pad25[3];      // 25
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(StruggleButtonOffTrackImage) == 32);

// --- Balance, beam, rail and spine -------------------------------------------

struct BalanceMeterTrackImage {
  TrackBaseImage track;  // 0
  float maxAngle;        // 24: degrees
  float tipGain;         // 28
  float pushRange;       // 32
  float recovery;        // 36
  float gainGrowth;      // 40: per time step
  float gainLimit;       // 44
  int32_t inputMode;     // 48: 0 pad control 16, 1 pad control 17 negated
  uint8_t writeValue;    // 52: to the context's parametric value
  uint8_t unmirrored;    // 53
  uint8_t pad54[2];      // 54
  uint32_t context;      // 56 (run time)
};
static_assert(sizeof(BalanceMeterTrackImage) == 60);

struct BeamMoveToSafePosTrackImage {
  TrackBaseImage track;    // 0
  uint8_t instant;         // 24
  uint8_t pad25[3];        // 25
  float start;             // 28: seconds of node time; negative: never
  float duration;          // 32
  uint32_t context;        // 36 (run time)
  float startPosition[3];  // 40 (run time)
  float safePosition[3];   // 52 (run time)
  float time;              // 64 (run time): into the move
  float current[3];        // 68 (run time)
};
static_assert(sizeof(BeamMoveToSafePosTrackImage) == 80);

struct BeamOrientToSafeHeadingTrackImage {
  TrackBaseImage track;  // 0
  uint8_t instant;       // 24
  uint8_t pad25[3];      // 25
  float start;           // 28
  float duration;        // 32
  uint32_t context;      // 36 (run time)
  float startHeading;    // 40 (run time)
  float safeHeading;     // 44 (run time)
  float time;            // 48 (run time)
  float current;         // 52 (run time)
};
static_assert(sizeof(BeamOrientToSafeHeadingTrackImage) == 56);

struct RailDriverTrackImage {
  TrackBaseImage track;  // 0
  float speed;           // 24: units per second
  uint32_t context;      // 28 (run time)
  uint32_t point;        // 32 (run time): pool index + 1 of the current rail point
  uint32_t prop;         // 36 (run time)
  uint8_t heightOn;      // 40 (run time)
  uint8_t pad41[3];      // 41
  int32_t onRail;        // 44 (run time)
  uint8_t pad48[16];     // 48
  float placed[3];       // 64 (run time)
};
static_assert(sizeof(RailDriverTrackImage) == 76);
static_assert(offsetof(RailDriverTrackImage, placed) == 64);

struct SpineControlTrackImage {
  TrackBaseImage track;     // 0
  uint32_t weightButes;     // 24: name key of the "SpineControlWeightButes" set; 0 the default
  uint8_t lookWithCamera;   // 28
  uint8_t lookAlongMotion;  // 29
  uint8_t counterTurnArms;  // 30
  uint8_t targetNeedsView;  // 31
  int32_t bone;             // 32: of a ped target; 0 its position
  uint32_t context;         // 36 (run time)
};
static_assert(sizeof(SpineControlTrackImage) == 40);

struct SpineControlDisableTrackImage {
  TrackBaseImage track;  // 0
  float fadeTime;        // 24: seconds
  uint32_t context;      // 28 (run time)
  uint32_t startMs;      // 32 (run time): game time at Start
};
static_assert(sizeof(SpineControlDisableTrackImage) == 36);

struct SpineControlSetTargetTrackImage {
  TrackBaseImage track;  // 0
  int32_t kind;          // 24: for the ped's target query
  uint8_t follow;        // 28: query again every Update
  uint8_t pad29[3];      // 29
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(SpineControlSetTargetTrackImage) == 36);

// --- Bike riding ----------------------------------------------------------------

struct PedalTrackImage {
  TrackBaseImage track;  // 0
  float unused24;        // 24
  float unused28;        // 28
  float forwardCone;     // 32: half-angle, radians
  float backwardCone;    // 36
  float againstSpeed;    // 40: moveSpeed above which pedalling against the motion brakes
  float topSpeedFactor;  // 44: x maxSpeed; below 0.001 the brake is held
  uint8_t automatic;     // 48
  uint8_t pad49[3];      // 49
  uint32_t context;      // 52 (run time)
};
static_assert(sizeof(PedalTrackImage) == 56);

struct SteerTrackImage {
  TrackBaseImage track;  // 0
  float unused[3];       // 24
  uint32_t context;      // 36 (run time)
};
static_assert(sizeof(SteerTrackImage) == 40);

// Coast (allowed speed above the forward speed, top-speed factor) and SpeedUp
// (unused, speed factor): two floats and the context.
struct TwoFloatTrackImage {
  TrackBaseImage track;  // 0
  float first;           // 24
  float second;          // 28
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(TwoFloatTrackImage) == 36);

// Sprint (boost), Brake (strength), SetDesiredSpeed (speed), Hop (strength).
struct OneFloatTrackImage {
  TrackBaseImage track;  // 0
  float value;           // 24
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(OneFloatTrackImage) == 32);

struct FreezeBikeTrackImage {
  TrackBaseImage track;  // 0
  uint32_t context;      // 24 (run time)
  uint32_t bike;         // 28 (run time)
};
static_assert(sizeof(FreezeBikeTrackImage) == 32);

struct BlendBikeToPosTrackImage {
  TrackBaseImage track;    // 0
  int32_t frames;          // 24: 0 = jump at Start
  float target[3];         // 28: world
  float headingChange;     // 40: radians over the blend
  uint32_t context;        // 44 (run time)
  int32_t framesDone;      // 48 (run time)
  float startPosition[3];  // 52 (run time)
  uint32_t bike;           // 64 (run time)
};
static_assert(sizeof(BlendBikeToPosTrackImage) == 68);

struct VehicleAnimationTrackImage {
  AnimationTrackImage anim;  // 0: the animation track's, speed at 48
  int32_t rateMode;          // 88: 0 fixed, 1 x forward speed, 2 x desired speed, 3 x both
  uint8_t riderToo;          // 92: the same rate on the rider's animation
  uint8_t pad93[3];          // 93
};
static_assert(sizeof(VehicleAnimationTrackImage) == 96);

// --- Bike chase, escape and follow ------------------------------------------------

struct FleeOnRoadOnBikeTrackImage {
  TrackBaseImage track;  // 0
  uint32_t context;      // 24 (run time)
  uint8_t cleared;       // 28 (run time): cleared at Start
  uint8_t pad29[3];      // 29
  int32_t currentNode;   // 32 (run time): road node index, -1 none
  int32_t previousNode;  // 36 (run time)
};
static_assert(sizeof(FleeOnRoadOnBikeTrackImage) == 40);

struct FollowOnBikeTrackImage {
  TrackBaseImage track;   // 0
  float carried;          // 24: not used
  float closeDistance;    // 28
  float lowestFullSpeed;  // 32: the target follower's floor of the full speed
  uint32_t context;       // 36 (run time)
};
static_assert(sizeof(FollowOnBikeTrackImage) == 40);

struct FollowFocusTrackImage {
  TrackBaseImage track;  // 0
  float stopDistance;    // 24
  float setOffExtra;     // 28: added while the ped stands
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(FollowFocusTrackImage) == 36);

struct RaceTrackImage {
  TrackBaseImage track;  // 0
  uint32_t unused;       // 24: not read
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(RaceTrackImage) == 32);

struct OnBikeDashTrackImage {
  TrackBaseImage track;  // 0
  float speed;           // 24
  float carried;         // 28: not used
  float windowStart;     // 32: game ms since Start
  float windowEnd;       // 36
  uint32_t context;      // 40 (run time)
  uint32_t startMs;      // 44 (run time)
};
static_assert(sizeof(OnBikeDashTrackImage) == 48);

// --- Boarding ----------------------------------------------------------------

struct GetOnVehicleTrackImage {
  TrackBaseImage track;  // 0
  int32_t seatChoice;    // 24: 0 driver, 1 passenger
  uint8_t pad28[4];      // 28
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(GetOnVehicleTrackImage) == 36);

struct GetOffVehicleTrackImage {
  TrackBaseImage track;    // 0
  uint8_t unused24;        // 24
  uint8_t halveBikeSpeed;  // 25: 0 marks the rider jumped off
  uint8_t unused26;        // 26
  uint8_t makeBikeStatic;  // 27
  uint8_t clearCollision;  // 28
  uint8_t setExitMarker;   // 29
  uint8_t pad30[2];        // 30
  int32_t exitState;       // 32: < 0 holds it at 3 or more while running
  uint8_t placeOnGround;   // 36
  uint8_t pad37[7];        // 37
  uint32_t context;        // 44 (run time)
  uint32_t vehicle;        // 48 (run time)
  int32_t seatLeft;        // 52 (run time): -1 none
};
static_assert(sizeof(GetOffVehicleTrackImage) == 56);
static_assert(offsetof(GetOffVehicleTrackImage, exitState) == 32);
static_assert(offsetof(GetOffVehicleTrackImage, context) == 44);

// The first-person passenger's get-on and get-off: the context only.
struct FPPassengerTrackImage {
  TrackBaseImage track;  // 0
  uint32_t context;      // 24 (run time)
};
static_assert(sizeof(FPPassengerTrackImage) == 28);

struct PickUpBikeTrackImage {
  TrackBaseImage track;  // 0
  uint8_t pad24[4];      // 24
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(PickUpBikeTrackImage) == 32);

struct VehicleFlagForActionTrackImage {
  TrackBaseImage track;  // 0
  int32_t which;         // 24: 1 the ped's vehicle, 2 its target vehicle, 3 its target's
  int32_t action;        // 28: 1 hold for the action, 2 done
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(VehicleFlagForActionTrackImage) == 36);
