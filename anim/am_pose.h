#pragma once
// The key-format registry, reading and writing key data, and pose sampling:
// finding each joint's pair of keys around a time, interpolating the pairs
// into rotations and translations, and copying and blending poses.
#include <cstdint>

#include "anim/am_keys.h"
#include "app/core/vector.h"

class CDataStream;
class NiTransform;
struct AM_Animation;
struct AM_JointWeightSet;
struct AM_Model;

// One joint's interpolated key: the pair it came from (key indices into the
// block, so the record keeps its 36 bytes), rotation w, x, y, z and
// translation.
struct AM_InterpKey {
  uint32_t firstKey = 0;
  uint32_t secondKey = 0;
  float rotation[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  float translation[3] = {0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(AM_InterpKey) == 36);

using AM_ApplyFn = void (*)(const AM_InterpKey& key, NiTransform& out);
using AM_BlendFn = void (*)(AM_InterpKey& out, const AM_InterpKey& a, const AM_InterpKey& b,
                            float w);
using AM_InterpolateFn = void (*)(AM_InterpKey& out, const uint8_t* keys, uint32_t first,
                                  uint32_t second, float t);
using AM_AddFn = void (*)(AM_InterpKey& out, const AM_InterpKey& a, const AM_InterpKey& b);
using AM_StreamReadFn = AM_KeyData* (*)(CDataStream* stream, AM_KeyData* block);
using AM_StreamWriteFn = bool (*)(const AM_KeyData* block, CDataStream* stream);
using AM_StreamSizeFn = uint32_t (*)(const AM_KeyData* block);

struct AM_KeyFormat {
  int32_t code = 0;
  int32_t interpKeySize = 36;
  int32_t animKeySize = 36;
  AM_ApplyFn apply = nullptr;
  AM_BlendFn blend = nullptr;
  AM_InterpolateFn interpolate = nullptr;
  AM_AddFn add = nullptr;
  void* multiplyReciprocal = nullptr;
  AM_StreamReadFn read = nullptr;
  AM_StreamWriteFn write = nullptr;
  AM_StreamSizeFn size = nullptr;
  int32_t customDataSize = 0;
};

constexpr int32_t kMaxKeyFormats = 16;
// False when the registry is full or already holds that code.
bool RegisterKeyFormat(const AM_KeyFormat& format);
const AM_KeyFormat* FindKeyFormat(int32_t code);
void ClearKeyFormats();
// Registers 999..1004 in order (the manager's start-up).
void RegisterAnimKeyFormats();

struct AM_PoseBuffer {
  const AM_KeyData* block = nullptr;
  float time = 0.0f;
  int32_t interpKeySize = 36;
  uint32_t jointCount = kMaxPoseJoints;
  AM_ApplyFn apply = nullptr;
  AM_BlendFn blend = nullptr;
  AM_InterpolateFn interpolate = nullptr;
  AM_AddFn add = nullptr;
  AM_InterpKey keys[kMaxPoseJoints];
};

// The animation being sampled or read; the format callbacks read it.
void SetCurrentAnimation(const AM_Animation* animation);

// The bytes of keys and translation records of a block of the current
// animation (the file form after the 20-byte head).
uint32_t KeyDataBodySize(uint32_t format, uint32_t keyCount, const AM_Animation& animation);
// Reads one block in file form into `memory` (at most `capacity` bytes,
// the animation's data size): null, with one log line, for a wrong version,
// an unknown format, a block larger than the room or a short read.
AM_KeyData* ReadKeyData(CDataStream* stream, const AM_Animation& animation, uint8_t* memory,
                        uint32_t capacity);
// Writes a block back in file form; false on a short write.
bool WriteKeyData(const AM_KeyData* block, const AM_Animation& animation, CDataStream* stream);

// The sampling operations are AM_Manager's (anim/am_manager.h).

// The frame layer's shared callbacks: a key to a transform, the blend of two
// keys (lerp and slerp with the 0.999 threshold), and their composition.
void ApplyInterpKey(const AM_InterpKey& key, NiTransform& out);
void BlendInterpKeys(AM_InterpKey& out, const AM_InterpKey& a, const AM_InterpKey& b, float w);
void AddInterpKeys(AM_InterpKey& out, const AM_InterpKey& a, const AM_InterpKey& b);
