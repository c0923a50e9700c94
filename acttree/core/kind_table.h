#pragma once
// The one table of registered track, condition and attribute-set kinds. The
// registry, the image layout checks and the tree writer all read it.
//
// A row: registered name, class, image struct, object size in bytes. The
// object image (dispatch slot first) is what tree files store for a condition
// and what track templates patch by offset, so each size and field offset is
// part of the file format.
#include <cstddef>
#include <cstdint>

#include "acttree/core/track.h"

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
  TrackBaseImage track;       // 0
  NodeReferenceImage reference;  // 24
  uint32_t context;           // 40 (run time)
};
static_assert(sizeof(SequenceTrackImage) == 44);
static_assert(offsetof(SequenceTrackImage, reference) == 24);
static_assert(offsetof(SequenceTrackImage, reference.pathText) == 32);
static_assert(offsetof(SequenceTrackImage, context) == 40);

struct ConditionPrintImage {
  ConditionBaseImage base;  // 0
  uint32_t text;            // 4: name key of a text
};
static_assert(sizeof(ConditionPrintImage) == 8);
static_assert(offsetof(ConditionPrintImage, text) == 4);

// Tracks, in registration order.
#define ACT_TRACK_KINDS(X) X(Sequence, SequenceTrack, SequenceTrackImage, 44)

// Attribute sets, registered after the tracks into the same registry.
#define ACT_BUTES_KINDS(X)

// Conditions, in registration order.
#define ACT_CONDITION_KINDS(X)                        \
  X(NOT, ConditionNOT, ConditionBaseImage, 4)         \
  X(OR, ConditionOR, ConditionBaseImage, 4)           \
  X(False, ConditionFalse, ConditionBaseImage, 4)     \
  X(Print, ConditionPrint, ConditionPrintImage, 8)

#define ACT_KIND_SIZE_CHECK(name, cls, image, size) \
  static_assert(sizeof(image) == (size), #cls " image size");
ACT_TRACK_KINDS(ACT_KIND_SIZE_CHECK)
ACT_BUTES_KINDS(ACT_KIND_SIZE_CHECK)
ACT_CONDITION_KINDS(ACT_KIND_SIZE_CHECK)
#undef ACT_KIND_SIZE_CHECK

enum class ActKindFamily : uint8_t { Track, Butes, Condition };

struct ActKindInfo {
  ActKindFamily family;
  const char* name;       // registered name
  const char* className;
  uint32_t objectSize;
};

#define ACT_KIND_INFO_TRACK(name, cls, image, size) {ActKindFamily::Track, #name, #cls, size},
#define ACT_KIND_INFO_BUTES(name, cls, image, size) {ActKindFamily::Butes, #name, #cls, size},
#define ACT_KIND_INFO_CONDITION(name, cls, image, size) \
  {ActKindFamily::Condition, #name, #cls, size},
inline constexpr ActKindInfo kActKinds[] = {
    ACT_TRACK_KINDS(ACT_KIND_INFO_TRACK) ACT_BUTES_KINDS(ACT_KIND_INFO_BUTES)
        ACT_CONDITION_KINDS(ACT_KIND_INFO_CONDITION)};
#undef ACT_KIND_INFO_TRACK
#undef ACT_KIND_INFO_BUTES
#undef ACT_KIND_INFO_CONDITION

// The row of a registered name within a family; null when none.
const ActKindInfo* FindActKind(ActKindFamily family, const char* name);
