#pragma once
// Animation key data: the block head, the six key formats and their
// decoding, the per-joint key chains and their search by time, a joint's
// translation at a key and the turn-curve search over the mover joint.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "anim/am_model.h"
#include "app/core/vector.h"

struct AM_Animation;
struct AM_Hierarchy;
struct AM_KeyFormat;

constexpr uint32_t kMaxPoseJoints = 64;
constexpr uint32_t kKeyDataVersion = 256;
constexpr uint32_t kKeyDataHeadInFile = 20;
constexpr uint32_t kKeyDataHeadInMemory = 24;
constexpr int32_t kFirstKeyFormat = 999;
constexpr int32_t kLastKeyFormat = 1004;

// In memory the keys follow this 24-byte head (the pointer fields are kept
// as 32-bit words so the head keeps its size; the records are found through
// the registry by code and the keys right after the head).
struct AM_KeyData {
  uint32_t format;  // the format code (the registry record is looked up by it)
  uint32_t keyCount;
  uint32_t word1;
  uint32_t word2;
  uint32_t keysOffset;  // always 24
  uint32_t customData;
  const uint8_t* Keys() const {
    return reinterpret_cast<const uint8_t*>(this) + kKeyDataHeadInMemory;
  }
  uint8_t* Keys() { return reinterpret_cast<uint8_t*>(this) + kKeyDataHeadInMemory; }
};
static_assert(sizeof(AM_KeyData) == kKeyDataHeadInMemory);

// Bytes per key of a format, 0 for an unknown code.
uint32_t KeySize(uint32_t format);
// Bytes per separate translation record, 0 for formats without them.
uint32_t TranslationRecordSize(uint32_t format);

// One decoded key.
struct AM_DecodedKey {
  uint32_t previous = 0;
  float time = 0.0f;
  AM_Quat rotation;
  CVector translation;  // formats 999, 1003, 1004
};
// Decodes key `key` of a block of that format (bytes at `keys`).
AM_DecodedKey DecodeKey(uint32_t format, const uint8_t* keys, uint32_t key);
// Format 999, the plain float keys most animations carry: a key's 32 bytes
// are its previous index and 16-bit time, then its rotation (w, x, y, z) and
// translation as floats. Read in place for the samplers' loops.
inline void ReadFloatKey(const uint8_t* keys, uint32_t key, uint16_t raw[2], float f[7]) {
  const uint8_t* k = keys + static_cast<size_t>(key) * 32;
  std::memcpy(raw, k, 2 * sizeof(uint16_t));
  std::memcpy(f, k + 4, 7 * sizeof(float));
}
inline float FloatKeyTime(uint16_t raw) { return static_cast<float>(raw) * (1.0f / 65535.0f); }
// DecodeKey's own reading of a float key, inline.
inline AM_DecodedKey DecodeFloatKey(const uint8_t* keys, uint32_t key) {
  uint16_t raw[2];
  float f[7];
  ReadFloatKey(keys, key, raw, f);
  AM_DecodedKey d;
  d.previous = raw[0];
  d.time = FloatKeyTime(raw[1]);
  d.rotation = AM_Quat{f[0], f[1], f[2], f[3]};
  d.translation = CVector(f[4], f[5], f[6]);
  return d;
}
// The raw previous index and 16-bit or 9-bit time of a key.
uint32_t KeyPrevious(uint32_t format, const uint8_t* keyBytes);
uint32_t KeyTimeRaw(uint32_t format, const uint8_t* keyBytes);
bool IsPackedFormat(uint32_t format);
// One separate translation record.
CVector DecodeTranslationRecord(uint32_t format, const uint8_t* record, uint32_t* keyOut);

int32_t FindKeyIndex(const AM_Animation* animation, int32_t joint, float fraction);
float GetJointTranslationAtKey(const AM_Hierarchy* hierarchy, int32_t animIndex, int32_t joint,
                               CVector* translation, int32_t key);
// Heading in degrees [0, 360) of a rotation, about z.
float KeyHeading(const AM_Quat& rotation);
float ComputeTurnTime(const AM_Animation* animation, float angle, float time, float limitTime,
                      float* headingNow, float* headingStart, float* headingLimit);
