#pragma once
// An animated model's skeleton: its joints (nodes) in depth-first order, the
// joint transforms the animation system writes, and the key-frame
// interpolator made with it; plus the table of registered key-frame schemes
// and the standard rotation-and-translation key callbacks. Main thread only.
#include <cstdint>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_transform.h"

class RwTransformFrame;
struct KeyFrameInterpolator;

// Hierarchy flags.
constexpr int32_t kHierarchyArraysNotOwned = 1;  // not freed, not cloned with its frame
constexpr int32_t kHierarchyNoJointTransforms = 2;
// Node flags.
constexpr int32_t kNodeNoChildren = 1;
constexpr int32_t kNodeNotLastChild = 2;

// The render layer's skeleton shares its name with the animation system's
// hierarchy file record; its own namespace keeps the two types apart.
namespace rw {

struct AM_HierarchyNode {
  int32_t id = 0;
  int32_t index = 0;
  int32_t flags = 0;
  RwTransformFrame* frame = nullptr;
  NiFixedString name;
};

struct AM_Hierarchy {
  int32_t flags = 0;
  int32_t nodeCount = 0;
  NiTransform* jointTransforms = nullptr;  // one per node; null with flag 2
  AM_HierarchyNode* nodes = nullptr;       // the node table, parents before children
  RwTransformFrame* parentFrame = nullptr;
  AM_Hierarchy* self = nullptr;
  int32_t builderWord = 0;
  KeyFrameInterpolator* interpolator = nullptr;

  // nodeFlags and nodeIds may be null: those fields stay as constructed.
  static AM_Hierarchy* Create(int32_t nodeCount, const int32_t* nodeFlags, const int32_t* nodeIds,
                              int32_t flags, int32_t maxKeySize);
  static AM_Hierarchy* CloneWithNames(const AM_Hierarchy* hierarchy, int32_t flags,
                                      int32_t maxKeySize);
  // The copy a cloned frame takes; null for none or one with flag 1.
  static AM_Hierarchy* CloneForFrame(const AM_Hierarchy* hierarchy, RwTransformFrame* newFrame);
  static int32_t Destroy(AM_Hierarchy* hierarchy);
  static NiTransform* GetJointTransforms(const AM_Hierarchy* hierarchy) {
    return hierarchy->jointTransforms;
  }
  // Hierarchies alive now, for leak checks.
  static int32_t LiveCount();
};

}  // namespace rw
using rw::AM_HierarchyNode;

// A header the animation system fills, then nodeCount keys of currentKeySize
// bytes. Only the sizes, the count and the self link mean anything here.
struct KeyFrameInterpolator {
  void* animationLink = nullptr;
  int32_t reserved0[4] = {};
  float time = -1.0f;
  int32_t reserved1[2] = {};
  int32_t maxKeySize = 0;
  int32_t currentKeySize = 0;
  int32_t current = -1;
  int32_t nodeCount = 0;
  int32_t reserved2[2] = {};
  KeyFrameInterpolator* self = nullptr;
  int32_t reserved3[4] = {};
  uint8_t* keys = nullptr;  // nodeCount * currentKeySize bytes, zeroed

  static KeyFrameInterpolator* Create(int32_t nodeCount, int32_t keySize);
  static void Destroy(KeyFrameInterpolator* interpolator);
};

using KeyFrameApplyCallback = void (*)(NiTransform* transform, const void* key);
using KeyFrameInterpolateCallback = void (*)(void* out, const void* a, const void* b, float t);
using KeyFrameAddCallback = void (*)(void* out, const void* a, const void* b);
using KeyFrameOtherCallback = void (*)();

// One registered interpolation scheme; the words without a callback of this
// layer are the animation system's.
struct KeyFrameSchemeInfo {
  int32_t id = 0;
  int32_t keySize = 0;
  int32_t animationKeySize = 0;
  KeyFrameApplyCallback apply = nullptr;
  KeyFrameInterpolateCallback interpolate = nullptr;
  KeyFrameOtherCallback registrarCallback = nullptr;
  KeyFrameAddCallback add = nullptr;
  int32_t word7 = 0;
  KeyFrameOtherCallback registrarCallbacks[3] = {};
  int32_t word11 = 0;
};

namespace KeyFrameScheme {
constexpr int32_t kMaxSchemes = 16;
// 1, or 0 (nothing changed) when the table is full or the id is taken.
int32_t Register(const KeyFrameSchemeInfo& info);
const KeyFrameSchemeInfo* Find(int32_t id);
int32_t Reset();
int32_t Count();
}  // namespace KeyFrameScheme

// The standard rotation-and-translation key.
struct RwKeyFrame {
  int32_t animationWords[2] = {};
  float qw = 1.0f, qx = 0.0f, qy = 0.0f, qz = 0.0f;
  float tx = 0.0f, ty = 0.0f, tz = 0.0f;
};
static_assert(sizeof(RwKeyFrame) == 36);
constexpr int32_t kStandardKeySize = 36;

namespace KeyFrame {
// Rotation from the key's unit quaternion, translation from the key; the
// scale is left alone.
void Apply(NiTransform* transform, const void* key);
// Spherical along the shorter arc (linear when nearly equal), unnormalised.
void Interpolate(void* out, const void* a, const void* b, float t);
// Rotation a * b, translation a + b.
void Add(void* out, const void* a, const void* b);
}  // namespace KeyFrame
