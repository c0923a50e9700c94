/*
 * Lays out, byte for byte, the parameter records of action-tree conditions: a 4-byte base for the
 * dispatch slot, then the kind's own fields from offset 4. Text and keys are 32-bit words rather
 * than pointers, so a record has the same size in 32-bit and 64-bit builds. Some records also hold
 * caches or counters that change while the tree runs, so an image is not purely constant data.
 * Static assertions stop the build when a size or a checked offset moves. A ConditionFlagTest
 * reads its index from an image by raw offset, so moving such a field means changing its
 * indexOffset too.
 */
#pragma once
// Object images of the state, timing, player, world, mode and audio
// conditions. Offsets count from the dispatch slot; each is file format.
#include <cstddef>
#include <cstdint>

#include "acttree/core/track.h"

// A name key (or any one 32-bit word) after the slot.
struct ConditionKeyImage {
  // The asserted total of 8 leaves exactly 4 bytes for the base beside one 32-bit word. If
  // ConditionBaseImage grew by a word, this and the other size assertions would fail together.
  ConditionBaseImage base;  // 0
  uint32_t key;             // 4
};
static_assert(sizeof(ConditionKeyImage) == 8);

struct ConditionHitTimeImage {
  ConditionBaseImage base;  // 0
  float time;               // 4
  // Comparison codes are listed in condition_list.h. A code outside 0 to 5 compares false instead
  // of falling back to equality, and float equality there allows a difference of 0.00001.
  int32_t compareOp;        // 8
  uint8_t useSecondTimer;   // 12
  // The flag ends at 13 and the 4-byte members round the size up to 16. The compiler would add
  // these three bytes anyway; naming them keeps the whole file layout visible.
  uint8_t pad[3];
};
static_assert(sizeof(ConditionHitTimeImage) == 16);
static_assert(offsetof(ConditionHitTimeImage, useSecondTimer) == 12);

// The two words carry no meaning of their own here; the condition that reads the record decides
// what they name. Both are uint32_t, so a swap would pass the size check.
struct ConditionTwoKeysImage {
  ConditionBaseImage base;  // 0
  uint32_t first;           // 4
  uint32_t second;          // 8
};
static_assert(sizeof(ConditionTwoKeysImage) == 12);

struct ConditionItemCountImage {
  ConditionBaseImage base;  // 0
  uint32_t itemKey;         // 4
  int32_t compareOp;        // 8
  int32_t count;            // 12
};
static_assert(sizeof(ConditionItemCountImage) == 16);

// The value is an int or a float by kind.
struct ConditionStatImage {
  ConditionBaseImage base;  // 0
  // The same 32 bits serve both types, so the reader must settle the kind first and then copy the
  // bits, not convert the number. A float 1.0 is stored as 0x3F800000, which read as an integer is
  // 1065353216.
  uint32_t value;           // 4
  int32_t statIndex;        // 8
  int32_t compareOp;        // 12
};
static_assert(sizeof(ConditionStatImage) == 16);

struct ConditionScriptSaveDataImage {
  ConditionBaseImage base;  // 0
  int32_t slot;             // 4
  int32_t compareOp;        // 8
  // The value follows the comparison code here, but comes before it in ConditionStatImage and
  // ConditionMissionSuccessCountImage. All are 32-bit words, so no size check notices if one order
  // is used for another.
  int32_t value;            // 12
};
static_assert(sizeof(ConditionScriptSaveDataImage) == 16);

struct ConditionSeasonImage {
  ConditionBaseImage base;  // 0
  uint8_t outdoorsOnly;     // 4
  // The flag takes byte 4, and an int32_t must start on a multiple of 4, so bytes 5 to 7 are
  // skipped and the season lands at 8.
  uint8_t pad[3];
  int32_t season;  // 8
};
static_assert(sizeof(ConditionSeasonImage) == 12);
// The size alone would not catch a reordering: with the season moved ahead of the flag the record
// is still 12 bytes, but the season would be read from 4.
static_assert(offsetof(ConditionSeasonImage, season) == 8);

struct ConditionClothingImage {
  ConditionBaseImage base;  // 0
  int32_t bodySlot;         // 4
  uint32_t pieceKey;        // 8
  uint32_t outfitKey;       // 12
};
static_assert(sizeof(ConditionClothingImage) == 16);

struct ConditionClothingStyleImage {
  ConditionBaseImage base;  // 0
  int32_t style;            // 4
  int32_t bodySlot;         // 8
  uint8_t anySlot;          // 12
  uint8_t pad[3];
};
static_assert(sizeof(ConditionClothingStyleImage) == 16);

// The comparison code first, then the value.
struct ConditionOpThenIntImage {
  // The same offsets as ConditionTwoIntsImage, but with fixed roles: the word at 4 is the code and
  // the word at 8 the operand.
  ConditionBaseImage base;  // 0
  int32_t compareOp;        // 4
  int32_t value;            // 8
};
static_assert(sizeof(ConditionOpThenIntImage) == 12);

struct ConditionMissionSuccessCountImage {
  ConditionBaseImage base;  // 0
  int32_t count;            // 4
  int32_t compareOp;        // 8
  uint32_t missionKey;      // 12
  // The result is kept in the record beside its key, so a missionKey changed after the lookup
  // needs this set back to -2. The not-yet value differs between records (-1 in
  // ConditionNearPointImage, -1000 in ConditionWeaponNameImage), so one shared reset value would
  // be wrong.
  int32_t cachedMission;    // 16: -2 = not looked up yet
};
static_assert(sizeof(ConditionMissionSuccessCountImage) == 20);

struct ConditionSecondaryMissionImage {
  ConditionBaseImage base;  // 0
  int32_t expected;         // 4
  uint8_t ask;              // 8
  uint8_t pad[3];
};
static_assert(sizeof(ConditionSecondaryMissionImage) == 12);

struct ConditionTwoBytesImage {
  ConditionBaseImage base;  // 0
  uint8_t first;            // 4
  uint8_t second;           // 5
  uint8_t pad[2];
};
static_assert(sizeof(ConditionTwoBytesImage) == 8);

struct ConditionFrontEndActiveImage {
  ConditionBaseImage base;  // 0
  // Two separate bytes rather than one choice, so a record can hold both flags or neither, and a
  // reader has four combinations to handle.
  uint8_t whenActive;       // 4
  uint8_t whenInactive;     // 5
  uint8_t pad[2];
  float seconds;  // 8
};
static_assert(sizeof(ConditionFrontEndActiveImage) == 12);
static_assert(offsetof(ConditionFrontEndActiveImage, seconds) == 8);

struct ConditionSoundBankImage {
  ConditionBaseImage base;  // 0
  // A 32-bit slot, not a pointer. An 8-byte pointer would have to start at 8, pushing the counter
  // from 8 to 16 and the record from 12 bytes to 24.
  uint32_t bankName;        // 4: text slot
  // The count lives in the record and not in the evaluation context, so whatever evaluates this
  // same record advances the same count.
  int32_t counter;          // 8: evaluations since the last forced pass
};
static_assert(sizeof(ConditionSoundBankImage) == 12);

// The record shared by the playing-node tests.
struct ConditionIsPlayingImage {
  // Several tests read this one layout, so a field changed for one of them changes the data the
  // others see.
  ConditionBaseImage base;  // 0
  uint32_t nodeKey;         // 4
  uint8_t ancestors;        // 8
  uint8_t pad[3];
};
static_assert(sizeof(ConditionIsPlayingImage) == 12);

struct ConditionRandomImage {
  ConditionBaseImage base;     // 0
  float threshold;             // 4
  int32_t compareOp;           // 8
  uint8_t notUnderController;  // 12
  uint8_t redraw;              // 13
  uint8_t useContextRandom;    // 14
  // Three flags at 12, 13 and 14 leave one byte before the next word, which puts randomIndex at
  // 16. A fourth flag could take this byte without moving anything.
  uint8_t pad;                 // 15
  int32_t randomIndex;         // 16
};
static_assert(sizeof(ConditionRandomImage) == 20);
static_assert(offsetof(ConditionRandomImage, randomIndex) == 16);

struct ConditionWeightedRandomImage {
  ConditionBaseImage base;     // 0
  float weight;                // 4
  // Derived at set-up, not a free parameter: a weight changed afterwards has no effect on this
  // value until it is prepared again.
  float threshold;             // 8: prepared when the tree is set up
  uint8_t notUnderController;  // 12
  uint8_t needsAttackRights;   // 13
  uint8_t pad[2];
};
static_assert(sizeof(ConditionWeightedRandomImage) == 16);

struct ConditionTimerImage {
  ConditionBaseImage base;  // 0
  float seconds;            // 4
  uint8_t reset;            // 8
  uint8_t pad[3];
  // Here the flag comes at 8 and the code at 12; ConditionHitTimeImage has them the other way
  // round. Both records are 16 bytes, so reading one as the other passes the size checks but mixes
  // up the fields.
  int32_t compareOp;  // 12
};
static_assert(sizeof(ConditionTimerImage) == 16);
static_assert(offsetof(ConditionTimerImage, compareOp) == 12);

struct ConditionStatChanceImage {
  ConditionBaseImage base;     // 0
  float threshold;             // 4
  uint8_t chanceMode;          // 8
  uint8_t notUnderController;  // 9
  uint8_t pad[2];
  int32_t statIndex;         // 12
  // At 16 here but at 14 in ConditionRandomImage, and randomIndex is at 20 instead of 16, so the
  // two random records cannot share code that reads by offset.
  uint8_t useContextRandom;  // 16
  // The second gap of this record: the flag ends at 17 and the index needs 20. The first gap,
  // after the two flags at 8 and 9, runs from 10 to 12.
  uint8_t pad2[3];
  int32_t randomIndex;  // 20
};
static_assert(sizeof(ConditionStatChanceImage) == 24);
static_assert(offsetof(ConditionStatChanceImage, randomIndex) == 20);

struct ConditionOpinionImage {
  ConditionBaseImage base;  // 0
  int32_t opinion;          // 4: 0 like, 1 neutral, 2 dislike
  uint8_t majority;         // 8
  uint8_t pad[3];
};
static_assert(sizeof(ConditionOpinionImage) == 12);

// --- Vehicle, spatial, identity, perception and focus conditions ---

struct ConditionFloatImage {
  ConditionBaseImage base;  // 0
  float value;              // 4
};
static_assert(sizeof(ConditionFloatImage) == 8);

struct ConditionByteImage {
  ConditionBaseImage base;  // 0
  // Read this as a single byte. A 32-bit read at 4 takes in the padding as well and gives the same
  // number only on a little-endian machine with the padding at zero.
  uint8_t value;            // 4
  uint8_t pad[3];
};
static_assert(sizeof(ConditionByteImage) == 8);

struct ConditionTwoIntsImage {
  ConditionBaseImage base;  // 0
  int32_t first;            // 4
  int32_t second;           // 8
};
static_assert(sizeof(ConditionTwoIntsImage) == 12);

struct ConditionTargetVehicleImage {
  ConditionBaseImage base;  // 0
  float radius;             // 4
  uint8_t allowTaken;       // 8
  uint8_t wideSearch;       // 9
  uint8_t claim;            // 10
  uint8_t grappleRider;     // 11
  uint8_t rejectMission;    // 12
  uint8_t pad[3];
};
static_assert(sizeof(ConditionTargetVehicleImage) == 16);
// Checks the last flag of the run. A flag inserted before it with the padding shortened to match
// would keep the size at 16, but it would move this one to 13 and fail here. Two flags swapped
// earlier in the run still go unnoticed.
static_assert(offsetof(ConditionTargetVehicleImage, rejectMission) == 12);

// The first ten bytes match ConditionTargetVehicleImage, so radius, allowTaken and wideSearch can
// be read the same way from both. Past that they part: byte 10 is a flag there and padding here,
// and this record ends at 12.
struct ConditionTargetVehicleCarImage {
  ConditionBaseImage base;  // 0
  float radius;             // 4
  uint8_t allowTaken;       // 8
  uint8_t wideSearch;       // 9
  uint8_t pad[2];
};
static_assert(sizeof(ConditionTargetVehicleCarImage) == 12);

struct ConditionRelativePositionImage {
  ConditionBaseImage base;  // 0
  int32_t selectorA;        // 4
  // The relation stands between its two operands, so the words read in order as A, relation, B.
  // All three are int32_t, and the size check cannot tell them apart.
  int32_t relation;         // 8
  int32_t selectorB;        // 12
};
static_assert(sizeof(ConditionRelativePositionImage) == 16);

struct ConditionTargetRelativePositionImage {
  ConditionBaseImage base;  // 0
  float range;              // 4
  float bearing;            // 8
  float tolerance;          // 12
  uint8_t grapple;          // 16
  uint8_t pad[3];
  int32_t kind;  // 20
};
static_assert(sizeof(ConditionTargetRelativePositionImage) == 24);
// The grapple byte ends at 17 and three bytes of padding bring the next word to 20. This keeps
// kind after the flag, since the total stays 24 in either order.
static_assert(offsetof(ConditionTargetRelativePositionImage, kind) == 20);

struct ConditionThreeFloatsImage {
  ConditionBaseImage base;  // 0
  float first;              // 4
  float second;             // 8
  float third;              // 12
};
static_assert(sizeof(ConditionThreeFloatsImage) == 16);

struct ConditionRelativeOrientationImage {
  ConditionBaseImage base;   // 0
  uint8_t useGrappleTarget;  // 4
  uint8_t pad[3];
  float facing;     // 8
  float tolerance;  // 12
};
static_assert(sizeof(ConditionRelativeOrientationImage) == 16);
static_assert(offsetof(ConditionRelativeOrientationImage, facing) == 8);

struct ConditionInsideBoxImage {
  ConditionBaseImage base;  // 0
  // The bounds go in pairs by axis, not as a minimum corner followed by a maximum corner. The
  // second float is maxX and not minY, so the six floats cannot be read as two three-part vectors.
  float minX, maxX;         // 4, 8
  float minY, maxY;         // 12, 16
  float minZ, maxZ;         // 20, 24
  int32_t kind;             // 28
};
static_assert(sizeof(ConditionInsideBoxImage) == 32);
static_assert(offsetof(ConditionInsideBoxImage, kind) == 28);

struct ConditionNearPointImage {
  ConditionBaseImage base;  // 0
  uint32_t listName;        // 4: text slot
  float radius;             // 8
  // Belongs to the list name in the same record: once it is set, a changed name would go on using
  // the old index until this is -1 again.
  int32_t cachedIndex;      // 12: -1 = not looked up
};
static_assert(sizeof(ConditionNearPointImage) == 16);

struct ConditionIntFloatImage {
  ConditionBaseImage base;  // 0
  int32_t value;            // 4
  float amount;             // 8
};
static_assert(sizeof(ConditionIntFloatImage) == 12);

struct ConditionStimulusImage {
  ConditionBaseImage base;  // 0
  int32_t type;             // 4
  float delay;              // 8
  float spread;             // 12
};
static_assert(sizeof(ConditionStimulusImage) == 16);

struct ConditionFactionScanImage {
  ConditionBaseImage base;   // 0
  int32_t attitude;          // 4
  int32_t compareOp;         // 8
  // Four flags fill the last word exactly, with no padding to spare. A fifth would grow the record
  // to 20 bytes and stop the build.
  uint8_t mustSee;           // 12
  uint8_t playerFirst;       // 13
  uint8_t playerFollower;    // 14
  uint8_t freeAttackRights;  // 15
};
static_assert(sizeof(ConditionFactionScanImage) == 16);

struct ConditionTargetByTypeImage {
  ConditionBaseImage base;  // 0
  int32_t kind;             // 4
  uint8_t setTarget;        // 8
  uint8_t pad[3];
};
static_assert(sizeof(ConditionTargetByTypeImage) == 12);

struct ConditionTargetPedImage {
  ConditionBaseImage base;  // 0
  uint32_t modelName;       // 4: text slot
  float radius;             // 8
  uint8_t unread;           // 12
  uint8_t pad[3];
};
static_assert(sizeof(ConditionTargetPedImage) == 16);

struct ConditionVehicleInRangeImage {
  ConditionBaseImage base;  // 0
  float radius;             // 4
  uint8_t acceptCars;       // 8
  uint8_t acceptBikes;      // 9
  uint8_t setTarget;        // 10
  uint8_t pad;
};
static_assert(sizeof(ConditionVehicleInRangeImage) == 12);

// --- Other-entity groups and target tests ---

struct ConditionTargetGroupImage {
  ConditionBaseImage base;  // 0
  uint32_t list;            // 4
  // The grapple flag comes after the list word here, at 8, but first in
  // ConditionTargetRelativeHeightImage, at 4.
  uint8_t useGrapple;       // 8
  uint8_t pad[3];
};
static_assert(sizeof(ConditionTargetGroupImage) == 12);
static_assert(offsetof(ConditionTargetGroupImage, useGrapple) == 8);

struct ConditionTargetRelativeHeightImage {
  ConditionBaseImage base;  // 0
  uint8_t useGrapple;       // 4
  uint8_t pad[3];
  float lowFraction;   // 8
  float highFraction;  // 12
};
static_assert(sizeof(ConditionTargetRelativeHeightImage) == 16);
static_assert(offsetof(ConditionTargetRelativeHeightImage, highFraction) == 12);

struct ConditionTwoFloatsImage {
  ConditionBaseImage base;  // 0
  float first;              // 4
  float second;             // 8
};
static_assert(sizeof(ConditionTwoFloatsImage) == 12);

// --- Combat and threat conditions ---

struct ConditionAttackPhaseImage {
  ConditionBaseImage base;  // 0
  int32_t phase;            // 4
  float minRemaining;       // 8: seconds
};
static_assert(sizeof(ConditionAttackPhaseImage) == 12);
// A condition record read by offset: the dispatch slot, then N - 4 bytes of
// parameters.
template <uint32_t N>
struct ConditionRecordImage {
  ConditionBaseImage base;
  // Record offsets count from the base, so subtract 4 to index this array: in
  // ConditionRecordImage<12> it has 8 bytes, and the word at offset 8 starts at params[4]. N must
  // be above 4, as 4 gives an array of no elements and less wraps round to a huge unsigned bound.
  // No assertion ties sizeof to N, and an N that is not a multiple of the base's alignment is
  // rounded up. Copy wider values out of the bytes rather than casting the pointer.
  uint8_t params[N - sizeof(ConditionBaseImage)];
};

// --- Perception, ally, gift and conversation conditions ---

struct ConditionIntByteImage {
  ConditionBaseImage base;  // 0
  int32_t value;            // 4
  // ConditionKeyByteImage has the same offsets and differs only in its word being unsigned, which
  // matters when that word is compared or widened.
  uint8_t flag;             // 8
  uint8_t pad[3];
};
static_assert(sizeof(ConditionIntByteImage) == 12);
static_assert(offsetof(ConditionIntByteImage, flag) == 8);

// --- Resource, node, speech and timer conditions ---

struct ConditionAnimGroupLoadedImage {
  ConditionBaseImage base;  // 0
  uint32_t groupName;       // 4: a name text of the tree
  uint8_t request;          // 8
  uint8_t pad[3];
  // The request byte ends at 9, so the float has to wait for the next multiple of 4, which is 12.
  float releaseSeconds;  // 12
};
static_assert(sizeof(ConditionAnimGroupLoadedImage) == 16);
static_assert(offsetof(ConditionAnimGroupLoadedImage, releaseSeconds) == 12);

struct ConditionSpeechPreloadedImage {
  ConditionBaseImage base;  // 0
  int32_t event;            // 4
  int32_t line;             // 8: -1 any
  uint8_t thisPedOnly;      // 12
  uint8_t pad[3];
};
static_assert(sizeof(ConditionSpeechPreloadedImage) == 16);

// --- Ped state, ally and perception conditions ---

struct ConditionKeyByteImage {
  ConditionBaseImage base;  // 0
  uint32_t key;             // 4
  uint8_t flag;             // 8
  uint8_t pad[3];
};
static_assert(sizeof(ConditionKeyByteImage) == 12);

// One byte per avoidance kind 1..5.
struct ConditionAvoidingImage {
  ConditionBaseImage base;  // 0
  // Kind k is kinds[k - 1], at offset k + 3: kind 1 is byte 4 and kind 5 is byte 8. Kind 0 has no
  // byte here, and using it unchecked would index before the array.
  uint8_t kinds[5];         // 4
  uint8_t pad[3];
};
static_assert(sizeof(ConditionAvoidingImage) == 12);

// --- Ground, surface, motion and vehicle-control conditions ---

struct ConditionSweptSphereImage {
  ConditionBaseImage base;    // 0
  float radius;               // 4
  // Plain float arrays need only 4-byte alignment, which lets this start at 8 and the end point at
  // 20. A vector type aligned to 16 bytes would move it to 16 and break the layout.
  float start[3];             // 8: in the ped's frame
  float end[3];               // 20
  uint8_t includePeds;        // 32
  uint8_t skipDeadPeds;       // 33
  uint8_t ignoreBuildings;    // 34
  uint8_t objectsOnly;        // 35
  uint8_t skipMarkedObjects;  // 36
  uint8_t useWorldAnchor;     // 37
  // Six flags run from 32 to 37, and these two bytes bring endFraction to 40. Without them the
  // compiler would leave the same gap, but unnamed.
  uint8_t unread[2];          // 38
  float endFraction;          // 40
};
static_assert(sizeof(ConditionSweptSphereImage) == 44);
static_assert(offsetof(ConditionSweptSphereImage, includePeds) == 32);
static_assert(offsetof(ConditionSweptSphereImage, endFraction) == 40);

struct ConditionFindSurfaceImage {
  ConditionBaseImage base;  // 0
  float radius;             // 4
  uint8_t requireRoute;     // 8
  uint8_t pad[3];
  int32_t surface;  // 12
};
static_assert(sizeof(ConditionFindSurfaceImage) == 16);
static_assert(offsetof(ConditionFindSurfaceImage, surface) == 12);

struct ConditionPedVelocityImage {
  ConditionBaseImage base;  // 0
  float speed;              // 4
  int32_t compareOp;        // 8
  uint8_t horizontal;       // 12
  uint8_t threeD;           // 13
  uint8_t alongFacing;      // 14
  uint8_t pad;
};
static_assert(sizeof(ConditionPedVelocityImage) == 16);
// Pins the last of the three flags, so a byte added before it fails even if the total is kept at
// 16 by dropping the padding.
static_assert(offsetof(ConditionPedVelocityImage, alongFacing) == 14);

// --- Vehicle mounting and body-position conditions ---

struct ConditionHitOrientationImage {
  ConditionBaseImage base;  // 0
  // Both limits are in radians, while ConditionCatchProjectileImage keeps its angles in degrees,
  // so angle code moved between the two needs a conversion.
  float minAngle;           // 4: radians
  float maxAngle;           // 8
  uint8_t vertical;         // 12
  uint8_t bikeFrame;        // 13
  uint8_t pad[2];
};
static_assert(sizeof(ConditionHitOrientationImage) == 16);
static_assert(offsetof(ConditionHitOrientationImage, bikeFrame) == 13);

struct ConditionLedgeImage {
  ConditionBaseImage base;  // 0
  float height;             // 4
  int32_t compareOp;        // 8
  // Option i is byte 12 + i, so the test for climbable props only is options[3], at 15. The four
  // bytes fill the word and leave no padding.
  uint8_t options[4];       // 12: probe mode, probe option, no props, climbable props only
};
static_assert(sizeof(ConditionLedgeImage) == 16);
static_assert(offsetof(ConditionLedgeImage, options) == 12);

// --- Prop conditions ---

struct ConditionInteractivePropImage {
  ConditionBaseImage base;  // 0
  float range;              // 4
  uint32_t spawner;         // 8
  uint8_t scanA;            // 12
  uint8_t pad[3];
  float height;            // 16
  // Kept apart from scanA by the height, so the two cannot be read as one run of bytes. The four
  // flags from 20 to 23 fill their word, and another would make the record larger.
  uint8_t scanB;           // 20
  uint8_t accept1;         // 21
  uint8_t accept2;         // 22
  uint8_t allowGrappling;  // 23
};
static_assert(sizeof(ConditionInteractivePropImage) == 24);
static_assert(offsetof(ConditionInteractivePropImage, allowGrappling) == 23);

struct ConditionPropSocketImage {
  ConditionBaseImage base;  // 0
  float distance;           // 4
  uint8_t heightOnly;       // 8
  uint8_t pad[3];
  int32_t feetSyncIndex;   // 12
  uint32_t socket;         // 16
  uint8_t nearestOfThree;  // 20
  uint8_t pad2[3];
  // Three words from 24 to 35 in addition to the single socket at 16. The record takes 36 bytes
  // whatever nearestOfThree holds, so both parts have to be present in the data.
  uint32_t sockets[3];  // 24
};
static_assert(sizeof(ConditionPropSocketImage) == 36);
static_assert(offsetof(ConditionPropSocketImage, sockets) == 24);

struct ConditionNameImage12 {
  ConditionBaseImage base;  // 0
  uint32_t name;            // 4: a name text of the tree
  // Holds the last word of the record; without it the size would be 8 and the assertion would
  // fail.
  uint32_t unread;          // 8
};
static_assert(sizeof(ConditionNameImage12) == 12);

struct ConditionPropHeightImage {
  ConditionBaseImage base;  // 0
  int32_t compareOp;        // 4
  // The offsets match ConditionOpThenIntImage, but this word is a float. Read through that record,
  // 2.0 would come out as the integer 1073741824.
  float value;              // 8
  uint8_t modelHeight;      // 12
  uint8_t pad[3];
};
static_assert(sizeof(ConditionPropHeightImage) == 16);

struct ConditionPropClearanceImage {
  ConditionBaseImage base;  // 0
  uint32_t socket;          // 4
  float clearance;          // 8
};
static_assert(sizeof(ConditionPropClearanceImage) == 12);

struct ConditionProxyPropImage {
  ConditionBaseImage base;  // 0
  float range;              // 4
  uint8_t keep;             // 8
  uint8_t heightTest;       // 9
  uint8_t pad[2];
  float height;  // 12
};
static_assert(sizeof(ConditionProxyPropImage) == 16);

struct ConditionTargetPropImage {
  ConditionBaseImage base;  // 0
  float range;              // 4
  float searchHeight;       // 8
  uint8_t pickupsFirst;     // 12
  uint8_t carryTest;        // 13
  // The first of three gaps, each after a run of flags: 14 to 16 here, 33 to 36 before scanHeight,
  // and 42 to 44 at the end.
  uint8_t pad[2];
  uint32_t model;         // 16
  uint32_t socket;        // 20
  float projectileSpeed;  // 24
  uint32_t spawner;       // 28
  uint8_t scanA;          // 32
  uint8_t pad2[3];
  float scanHeight;      // 36
  uint8_t keep;          // 40
  uint8_t setEvaluated;  // 41
  uint8_t pad3[2];
};
static_assert(sizeof(ConditionTargetPropImage) == 44);
static_assert(offsetof(ConditionTargetPropImage, scanHeight) == 36);
// Together with the check on scanHeight this pins the tail, where a flag could be added into the
// padding without changing the total of 44.
static_assert(offsetof(ConditionTargetPropImage, setEvaluated) == 41);

// --- Weapon conditions ---

// A weapon named by the tree, what to expect, and the looked-up index
// (-1000 until the first evaluation).
struct ConditionWeaponNameImage {
  ConditionBaseImage base;  // 0
  uint32_t name;            // 4
  uint8_t expect;           // 8
  uint8_t pad[3];
  // Anything but -1000 counts as already looked up, so that value must be in place before the
  // first evaluation. A zeroed record would be taken to hold index 0.
  int32_t cache;  // 12
};
static_assert(sizeof(ConditionWeaponNameImage) == 16);

struct ConditionWeaponRequestImage {
  ConditionBaseImage base;  // 0
  uint32_t name;            // 4
  int32_t mode;             // 8
};
static_assert(sizeof(ConditionWeaponRequestImage) == 12);

struct ConditionWeaponCountImage {
  ConditionBaseImage base;  // 0
  uint32_t name;            // 4
  // A float, unlike the int32_t count of ConditionItemCountImage. Whole numbers stay exact in it
  // up to 16777216.
  float value;              // 8
  int32_t compareOp;        // 12
  uint8_t setDesired;       // 16
  uint8_t testAmmoWeapon;   // 17
  uint8_t pad[2];
};
static_assert(sizeof(ConditionWeaponCountImage) == 20);

struct ConditionWeaponEquipedImage {
  ConditionBaseImage base;  // 0
  uint32_t name;            // 4
  uint8_t nameRequired;     // 8
  uint8_t useLast;          // 9
  // More than alignment needs: the fields end at 10, and two bytes would round that to 12. The
  // other four belong to the 16-byte record, so shortening this array fails the assertion.
  uint8_t pad[6];
};
static_assert(sizeof(ConditionWeaponEquipedImage) == 16);

struct ConditionWeaponSocketImage {
  ConditionBaseImage base;  // 0
  uint8_t useAttribute;     // 4
  uint8_t pad[3];
  uint32_t socket;  // 8
  uint8_t useLast;  // 12
  // The second gap of the record: useLast ends at 13 and the size rounds up to 16, as the bytes
  // after useAttribute bring the socket to 8.
  uint8_t pad2[3];
};
static_assert(sizeof(ConditionWeaponSocketImage) == 16);

struct ConditionWeaponAmmoImage {
  ConditionBaseImage base;  // 0
  float value;              // 4
  int32_t compareOp;        // 8
  uint8_t focusWeapon;      // 12
  uint8_t pad[3];
};
static_assert(sizeof(ConditionWeaponAmmoImage) == 16);

// --- Hit, projectile and evaluated-entity conditions ---

struct ConditionCollisionWeaponImage {
  ConditionBaseImage base;  // 0
  int32_t type;             // 4
  uint8_t byName;           // 8
  uint8_t pad[3];
  uint32_t name;  // 12
  // At 16 here, at 12 in ConditionWeaponNameImage and at 8 in ConditionNameCacheImage, so code
  // that fills a cache needs the right record type, not a common offset.
  int32_t cache;  // 16
};
static_assert(sizeof(ConditionCollisionWeaponImage) == 20);

struct ConditionTargetProjectileImage {
  ConditionBaseImage base;  // 0
  float radius;             // 4
  uint32_t model;           // 8: a name text
  uint8_t thrownByTarget;   // 12
  uint8_t pad[3];
  float speedLimit;  // 16
};
static_assert(sizeof(ConditionTargetProjectileImage) == 20);

struct ConditionCatchProjectileImage {
  ConditionBaseImage base;  // 0
  int32_t handJoint;        // 4
  float offsetY;            // 8
  float offsetZ;            // 12
  // This angle and the two others of the record are in degrees, while the standard trigonometric
  // functions take radians: 90 here is about 1.5708 there.
  float horizontalDegrees;  // 16
  float verticalDegrees;    // 20
  float radius;             // 24
  float tiltDegrees;        // 28
  uint8_t approachingOnly;  // 32
  uint8_t searchAll;        // 33
  // Keeps byte 34 occupied between searchAll and the padding. The four bytes from 32 to 35 close
  // the record at 36.
  uint8_t reserved;         // 34
  uint8_t pad;
};
static_assert(sizeof(ConditionCatchProjectileImage) == 36);
static_assert(offsetof(ConditionCatchProjectileImage, searchAll) == 33);

// A name text and its looked-up model index.
struct ConditionNameCacheImage {
  ConditionBaseImage base;  // 0
  uint32_t name;            // 4
  // Goes with the name above it and has to be looked up again if that name changes.
  int32_t cache;            // 8
};
static_assert(sizeof(ConditionNameCacheImage) == 12);
