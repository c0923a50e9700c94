#pragma once
// Object images of the tracks that move props between the world, a ped's
// hand and its other sockets. Tree data patches the parameters at these
// offsets; the context words are filled at run time.
#include <cstddef>
#include <cstdint>

#include "acttree/core/hash_id.h"
#include "acttree/core/track.h"

// PropPickup and PropGetDesired: the context only.
struct PropContextTrackImage {
  TrackBaseImage track;  // 0
  uint32_t context;      // 24 (run time)
};
static_assert(sizeof(PropContextTrackImage) == 28);

struct PropAttachTrackImage {
  TrackBaseImage track;     // 0
  HashID pedSocket;         // 24
  HashID propSocket;        // 28
  uint8_t useButesSockets;  // 32
  uint8_t playSound;        // 33
  uint8_t setTree;          // 34: default 1
  uint8_t pad35;            // 35
  uint32_t context;         // 36 (run time)
};
static_assert(sizeof(PropAttachTrackImage) == 40);

struct PropAttachExTrackImage {
  TrackBaseImage track;     // 0
  HashID model;             // 24
  HashID pedSocket;         // 28
  HashID propSocket;        // 32
  uint8_t useButesSockets;  // 36
  uint8_t findByModel;      // 37
  uint8_t playSound;        // 38
  uint8_t pad39;            // 39
  uint32_t context;         // 40 (run time)
};
static_assert(sizeof(PropAttachExTrackImage) == 44);

struct PropSetSocketTrackImage {
  TrackBaseImage track;     // 0
  HashID pedSocket;         // 24
  HashID propSocket;        // 28
  uint8_t useButesSockets;  // 32
  uint8_t pad33[3];         // 33
  uint32_t context;         // 36 (run time)
};
static_assert(sizeof(PropSetSocketTrackImage) == 40);

struct PropDetachTrackImage {
  TrackBaseImage track;  // 0
  HashID carried;        // 24: carried, read by nothing
  uint8_t restoreTree;   // 28: default 1
  uint8_t pad29[3];      // 29
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(PropDetachTrackImage) == 36);

// PropDetachEx (pedSocket), PropRemoveAttachment (socket) and
// PropSetInTransition (model): one key, then the context.
struct PropKeyTrackImage {
  TrackBaseImage track;  // 0
  HashID key;            // 24
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(PropKeyTrackImage) == 32);

struct PropAttachToPropTrackImage {
  TrackBaseImage track;    // 0
  HashID model;            // 24
  HashID holderSocket;     // 28
  HashID ownSocket;        // 32
  HashID projectileButes;  // 36
  uint32_t butes;          // 40 (run time)
  uint32_t context;        // 44 (run time)
};
static_assert(sizeof(PropAttachToPropTrackImage) == 48);

struct PropScatterAttachmentTrackImage {
  TrackBaseImage track;    // 0
  uint8_t heldProp;        // 24
  uint8_t pad25[3];        // 25
  HashID socket;           // 28
  float aimSide;           // 32
  float aimAlong;          // 36
  float chargeScale;       // 40: default -1
  HashID projectileButes;  // 44
  float charge;            // 48 (run time)
  float distance;          // 52 (run time)
  uint32_t butes;          // 56 (run time)
  uint32_t context;        // 60 (run time)
};
static_assert(sizeof(PropScatterAttachmentTrackImage) == 64);

struct PropSetDesiredTrackImage {
  TrackBaseImage track;        // 0
  HashID model;                // 24
  uint8_t fromTarget;          // 28
  uint8_t updateHud;           // 29
  uint8_t fromGrapplePartner;  // 30
  uint8_t pad31;               // 31
  uint32_t context;            // 32 (run time)
};
static_assert(sizeof(PropSetDesiredTrackImage) == 36);

struct PropSpawnTrackImage {
  TrackBaseImage track;  // 0
  HashID socket;         // 24: default the key of "NONE"
  HashID pickupData;     // 28
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(PropSpawnTrackImage) == 36);

// The prop-state tracks.
struct PropFlagsTrackImage {
  TrackBaseImage track;  // 0
  uint8_t value;         // 24: default 1
  uint8_t pad25[3];      // 25
  int32_t index;         // 28: default 4
};
static_assert(sizeof(PropFlagsTrackImage) == 32);

// The node reference at 24 is not read.
struct PropGeometryTrackImage {
  TrackBaseImage track;  // 0
  uint8_t nodeRef[16];   // 24
  uint8_t hidden;        // 40
  uint8_t findNearest;   // 41
  uint8_t pad42[2];      // 42
  HashID model;          // 44
  HashID socket;         // 48
  uint8_t enable;        // 52
  uint8_t pad53[3];      // 53
  uint32_t context;      // 56 (run time)
};
static_assert(sizeof(PropGeometryTrackImage) == 60);

// A tag being sprayed: its two colours are red, green, blue and alpha bytes.
struct PropTaggedTrackImage {
  TrackBaseImage track;  // 0
  HashID tagName;        // 24
  int32_t style;         // 28: 0, 1 or 2
  uint8_t colourA[4];    // 32 (run time)
  uint8_t colourB[4];    // 36 (run time)
  uint32_t pad40;        // 40
  uint32_t context;      // 44 (run time)
  HashID tagKey;         // 48 (run time)
  uint8_t alpha;         // 52 (run time)
  uint8_t pad53[3];      // 53
};
static_assert(sizeof(PropTaggedTrackImage) == 56);

// PropAlterObstacle: obstacle (default 1), then the context.
struct PropByteTrackImage {
  TrackBaseImage track;  // 0
  uint8_t value;         // 24
  uint8_t pad25[3];      // 25
  uint32_t context;      // 28 (run time)
};
static_assert(sizeof(PropByteTrackImage) == 32);

// PropTransferOwnership: partnerOnly.
struct PropOneByteTrackImage {
  TrackBaseImage track;  // 0
  uint8_t value;         // 24
  uint8_t pad25[3];      // 25
};
static_assert(sizeof(PropOneByteTrackImage) == 28);

// PropAttemptDoorTransition, PropSaveLockerState and PropTagCompleted.
struct PropBareTrackImage {
  TrackBaseImage track;  // 0
};
static_assert(sizeof(PropBareTrackImage) == 24);

struct PropSetTargetSocketTrackImage {
  TrackBaseImage track;  // 0
  HashID socket;         // 24
};
static_assert(sizeof(PropSetTargetSocketTrackImage) == 28);

struct PropRotateProxyTrackImage {
  TrackBaseImage track;  // 0
  float headingOffset;   // 24: default pi
  uint8_t freeSpace;     // 28
  uint8_t pad29[3];      // 29
  uint32_t context;      // 32 (run time)
};
static_assert(sizeof(PropRotateProxyTrackImage) == 36);

struct PropTagEffectTrackImage {
  TrackBaseImage track;  // 0
  int32_t kind;          // 24: default 1
  float rate;            // 28 (run time)
  float value;           // 32 (run time)
  uint32_t context;      // 36 (run time)
};
static_assert(sizeof(PropTagEffectTrackImage) == 40);

struct PropEffectTrackImage {
  TrackBaseImage track;  // 0
  HashID socket;         // 24
  uint32_t effect;       // 28: name text slot
  uint8_t follow;        // 32
  uint8_t pad33[3];      // 33
  uint32_t context;      // 36 (run time)
  uint8_t proxy[8];      // 40 (run time): the effect's location proxy
};
static_assert(sizeof(PropEffectTrackImage) == 48);
