#pragma once
// Object images of the tracks through which a ped fires and throws. Tree
// data patches the parameters at these offsets.
#include <cstddef>
#include <cstdint>

#include "acttree/core/hash_id.h"
#include "acttree/core/track.h"

struct WeaponFireTrackImage {
  TrackBaseImage track;    // 0
  float aimSide;           // 24: sideways, a fraction of the horizontal distance
  float aimAlong;          // 28: along the line of fire, a fraction of it
  float aimUp;             // 32: world units
  float aimAhead;          // 36: along the target's facing
  float carried;           // 40: carried, read by nothing
  float fixedPower;        // 44: -1 = from the attributes
  uint8_t restoreTree;     // 48
  uint8_t usePropTarget;   // 49
  uint8_t clearWhenEmpty;  // 50
  uint8_t pad51;           // 51
  float chargeScale;       // 52: used when above 0
  HashID projectileButes;  // 56: 0 = the ammunition model's
  uint32_t context;        // 60 (run time)
  uint32_t ped;            // 64 (run time)
  float charge;            // 68 (run time): 0..1
  uint32_t butes;          // 72 (run time)
};
static_assert(sizeof(WeaponFireTrackImage) == 76);

struct WeaponFireSpecificOrientationTrackImage {
  WeaponFireTrackImage fire;  // 0
  float yawOffset;            // 76: degrees added to the ped's heading
  float pitch;                // 80: degrees, clamped to +-90
  float speed;                // 84: world units per time step
};
static_assert(sizeof(WeaponFireSpecificOrientationTrackImage) == 88);

struct WeaponFireAmmoTrackImage {
  TrackBaseImage track;  // 0
  HashID ammoName;       // 24: the ammunition's model name
  uint32_t unused;       // 28: stays 0
};
static_assert(sizeof(WeaponFireAmmoTrackImage) == 32);

struct WeaponFireFrisbeeTrackImage {
  TrackBaseImage track;  // 0
  float forward;         // 24
  float right;           // 28
  float up;              // 32
  float firstAngle;      // 36: degrees
  float secondAngle;     // 40: degrees
  uint32_t context;      // 44 (run time)
};
static_assert(sizeof(WeaponFireFrisbeeTrackImage) == 48);

// The offset, rotation and launch-offset tracks: one vector.
struct WeaponFireVectorTrackImage {
  TrackBaseImage track;  // 0
  float x;               // 24
  float y;               // 28
  float z;               // 32
  uint32_t context;      // 36 (run time)
};
static_assert(sizeof(WeaponFireVectorTrackImage) == 40);

struct PropWeaponFireTrackImage {
  TrackBaseImage track;    // 0
  float unused24;          // 24
  float unused28;          // 28
  HashID projectileButes;  // 32
  HashID socket;           // 36
  HashID ammoModel;        // 40
  uint32_t context;        // 44 (run time)
  uint32_t butes;          // 48 (run time)
};
static_assert(sizeof(PropWeaponFireTrackImage) == 52);

// --- The weapon's state, the targeting, impulses and effects -------------------

struct WeaponImpulseTrackImage {
  TrackBaseImage track;  // 0
  float speed;           // 24: world units per time step
  float angle;           // 28: degrees above the horizontal
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(WeaponImpulseTrackImage) == 36);

struct WeaponTargetImpulseTrackImage {
  WeaponImpulseTrackImage impulse;  // 0
  uint32_t unread36;                // 36
  uint32_t unread40;                // 40
};
static_assert(sizeof(WeaponTargetImpulseTrackImage) == 44);

struct WeaponMinigameImpulseTrackImage {
  WeaponImpulseTrackImage impulse;  // 0
  float carried[5];                 // 36: carried, read by nothing
  float charge;                     // 56 (run time)
};
static_assert(sizeof(WeaponMinigameImpulseTrackImage) == 60);

struct WeaponFXTrackImage {
  TrackBaseImage track;  // 0
  uint8_t killOnEnd;     // 24
  uint8_t fadeOnEnd;     // 25
  uint8_t clearFirst;    // 26
  uint8_t cameraFlag;    // 27: the player's only
  uint8_t secondFlag;    // 28
  uint8_t pad29[3];      // 29
  uint32_t effect;       // 32: the effect's name (a text slot)
  HashID socket;         // 36
  uint32_t context;      // 40 (run time)
  int32_t slot;          // 44 (run time): -1 none
};
static_assert(sizeof(WeaponFXTrackImage) == 48);

struct WeaponScaleTrackImage {
  TrackBaseImage track;  // 0
  float startScale[3];   // 24
  float endScale[3];     // 36
  float rate[3];         // 48 (run time): per second
  uint32_t weapon;       // 60 (run time)
};
static_assert(sizeof(WeaponScaleTrackImage) == 64);

struct SetWeaponInfoTrackImage {
  TrackBaseImage track;  // 0
  float angle1;          // 24: degrees
  float value1;          // 28
  float angle2;          // 32: degrees
  float value2;          // 36
  float value3;          // 40
  float range;           // 44
  float angle3;          // 48: degrees
  float value4;          // 52
  float value5;          // 56
  float value6;          // 60
  float minAimDistance;  // 64
  HashID ammoName;       // 68
  uint8_t slotFlag;      // 72
  uint8_t targetFlag;    // 73
  uint8_t pad74[2];      // 74
  uint32_t context;      // 76 (run time)
};
static_assert(sizeof(SetWeaponInfoTrackImage) == 80);

struct SetWeaponFlagsTrackImage {
  TrackBaseImage track;  // 0
  uint8_t value;         // 24
  uint8_t pad25[3];      // 25
  int32_t index;         // 28
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(SetWeaponFlagsTrackImage) == 36);

// AmmoChange (a count) and WeaponSetCharge (a charge): one word, then the context.
struct WeaponWordTrackImage {
  TrackBaseImage track;  // 0
  uint32_t word;         // 24
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(WeaponWordTrackImage) == 32);

// PropStartLife and ProjectilePickup: the context only.
struct WeaponContextTrackImage {
  TrackBaseImage track;  // 0
  uint32_t context;      // 24 (run time)
};
static_assert(sizeof(WeaponContextTrackImage) == 28);

// SelectBestDirTossTarget: the byte and a spare word; TargetLock and
// WeaponPlayerFireAutoTarget: the byte, then the context.
struct WeaponByteTrackImage {
  TrackBaseImage track;  // 0
  uint8_t value;         // 24
  uint8_t pad25[3];      // 25
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(WeaponByteTrackImage) == 32);

struct WeaponSpareByteTrackImage {
  TrackBaseImage track;  // 0
  uint8_t value;         // 24
  uint8_t pad25[3];      // 25
};
static_assert(sizeof(WeaponSpareByteTrackImage) == 28);

struct WeaponSprayTrackImage {
  TrackBaseImage track;  // 0
  float range;           // 24
  float strength;        // 28
  uint8_t cleared;       // 32: cleared, read by nothing
  uint8_t pad33[3];      // 33
  uint32_t context;      // 36 (run time)
};
static_assert(sizeof(WeaponSprayTrackImage) == 40);

// --- Ammunition shown, dice, prompts and the data-only tracks ------------------

struct AmmoAttachmentTrackImage {
  TrackBaseImage track;  // 0
  int32_t slots;         // 24
  uint32_t prefix;       // 28: the weapon's socket-name prefix (a text slot)
  HashID ammoSocket;     // 32: the ammunition model's socket fixed to the weapon's
  uint8_t firstSlot;     // 36
  uint8_t pad37[3];      // 37
  uint32_t context;      // 40 (run time)
  uint32_t spare[2];     // 44
};
static_assert(sizeof(AmmoAttachmentTrackImage) == 52);

struct RandomDiceRollTrackImage {
  TrackBaseImage track;  // 0
  int32_t entry;         // 24: dice value 0-3
};
static_assert(sizeof(RandomDiceRollTrackImage) == 28);

struct PropUseTextTrackImage {
  TrackBaseImage track;  // 0
  HashID text;           // 24: the prompt's text key
  uint32_t spare;        // 28
};
static_assert(sizeof(PropUseTextTrackImage) == 32);

struct MissionVehicleTriggerTrackImage {
  TrackBaseImage track;    // 0
  uint32_t pointList;      // 24: text
  uint32_t model;          // 28: text, the vehicle model's name
  int32_t markerKind;      // 32
  uint8_t showBlip;        // 36 (1)
  uint8_t option;          // 37 (1)
  uint8_t pad0[2];         // 38
  int32_t sprite;          // 40 (3)
  uint8_t startCondition;  // 44 (1)
  uint8_t pad1[3];         // 45
  uint32_t prompt;         // 48: text
  uint32_t reserved;       // 52
  uint32_t working[3];     // 56 (run time): zero at construction
};
static_assert(sizeof(MissionVehicleTriggerTrackImage) == 68);

struct MissionDoorLockTrackImage {
  TrackBaseImage track;  // 0
  uint8_t lock;          // 24: the state the door takes while the node runs
  uint8_t restore;       // 25: the opposite state at the end
  uint8_t pad0[2];       // 26
  int32_t markerKind;    // 28 (-1)
  uint8_t show;          // 32 (1): a blip and marker
  uint8_t option;        // 33 (1)
  uint8_t pad1[2];       // 34
  int32_t blipIcon;      // 36 (-1)
  HashID door;           // 40: the door trigger's name key
};
static_assert(sizeof(MissionDoorLockTrackImage) == 44);

// TutorialPause (its byte at 24 cleared) and TutorialStart (a name key at 24).
struct TutorialTrackImage {
  TrackBaseImage track;  // 0
  uint32_t word;         // 24
  uint32_t spare;        // 28
};
static_assert(sizeof(TutorialTrackImage) == 32);

struct MissionCharTriggerTrackImage {
  TrackBaseImage track;      // 0
  uint32_t model;            // 24: text, the ped model's name
  uint32_t pointList;        // 28: text
  uint32_t treeFile;         // 32: text, the conversation's
  uint32_t nodePath;         // 36: text, the conversation's
  float radius;              // 40 (5)
  uint8_t strict;            // 44 (1)
  uint8_t movePeds;          // 45 (1)
  uint8_t pad0[2];           // 46
  int32_t attitudeValue;     // 48
  int32_t attitudeOperator;  // 52 (5)
  int32_t blipIcon;          // 56; -1 no blip at once
  uint8_t blipOption;        // 60
  uint8_t needsGift;         // 61
  uint8_t pad1[2];           // 62
  uint32_t giftPrompt;       // 64: text
  uint32_t noGiftPrompt;     // 68: text
  int32_t giftKind;          // 72
  int32_t weaponModel;       // 76 (-1)
  uint32_t pedNode;          // 80: text, the node the ped keeps playing
};
static_assert(sizeof(MissionCharTriggerTrackImage) == 84);
static_assert(offsetof(MissionCharTriggerTrackImage, giftKind) == 72);

struct TutorialShowMessageTrackImage {
  TrackBaseImage track;    // 0
  uint32_t key;            // 24: text
  uint8_t evenWhenHidden;  // 28
  uint8_t pad[3];          // 29
  uint32_t context;        // 32 (run time)
};
static_assert(sizeof(TutorialShowMessageTrackImage) == 36);
static_assert(offsetof(TutorialShowMessageTrackImage, evenWhenHidden) == 28);

struct TutorialCompleteActiveTrackImage {
  TrackBaseImage track;  // 0
  uint32_t spare;        // 24
};
static_assert(sizeof(TutorialCompleteActiveTrackImage) == 28);
