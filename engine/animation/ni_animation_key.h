#pragma once
// Animation keys: the records of every content and interpolation type, the
// process-wide operation table through which everything else handles them
// without knowing their layout, and the evaluation of a key array at a time.
//
// A key array is one block: its 32-bit count sits just before the first key,
// and the array is referred to by the address of that first key. Records of
// one array have equal size (the row's KeySize), which is the stride used
// everywhere.
#include <cstdint>

#include "engine/core/ni_point3.h"
#include "engine/core/ni_quaternion.h"
#include "engine/core/ni_renderer.h"

class NiStream;

using NiColorRGBA = NiColorA;

enum class NiKeyContent : uint32_t { FLOAT = 0, POS = 1, ROT = 2, COLOR = 3, TEXT = 4, BOOL = 5 };
enum class NiKeyType : uint32_t { NONE = 0, LINEAR = 1, BEZIER = 2, TCB = 3, EULER = 4, STEP = 5 };
inline constexpr uint32_t NI_KEY_CONTENT_COUNT = 6;
inline constexpr uint32_t NI_KEY_TYPE_COUNT = 6;

struct NiKey {
  float m_fTime = 0.0f;
};

// --- Float ---
struct NiFloatKey : NiKey {
  float m_fValue = 0.0f;

  static float Evaluate(float time, NiKey* keys, NiKeyType type, uint32_t count, uint32_t& lastIdx,
                        uint8_t stride);
  static float EvaluateClamped(float time, NiKey* keys, NiKeyType type, uint32_t count,
                               uint8_t stride);
};
struct NiBezFloatKey : NiFloatKey {
  float m_fInTan = 0.0f;
  float m_fOutTan = 0.0f;
};
struct NiTCBFloatKey : NiFloatKey {
  float m_fTension = 0.0f;
  float m_fContinuity = 0.0f;
  float m_fBias = 0.0f;
  float m_fInTan = 0.0f;   // derived
  float m_fOutTan = 0.0f;  // derived
};

// --- Position ---
struct NiPosKey : NiKey {
  NiPoint3 m_kValue;

  static NiPoint3 Evaluate(float time, NiKey* keys, NiKeyType type, uint32_t count,
                           uint32_t& lastIdx, uint8_t stride);
  static NiPoint3 EvaluateClamped(float time, NiKey* keys, NiKeyType type, uint32_t count,
                                  uint8_t stride);
  // The tangent, normal and binormal of a segment at normalised t.
  static void ComputeFrame(float t, const NiKey* key, const NiKey* next, NiKeyType type,
                           NiPoint3& tangent, NiPoint3& normal, NiPoint3& binormal,
                           float& curvature);
};
struct NiBezPosKey : NiPosKey {
  NiPoint3 m_kInTan;
  NiPoint3 m_kOutTan;
  NiPoint3 m_kA;  // derived
  NiPoint3 m_kB;  // derived
};
struct NiTCBPosKey : NiPosKey {
  float m_fTension = 0.0f;
  float m_fContinuity = 0.0f;
  float m_fBias = 0.0f;
  NiPoint3 m_kInTan;   // derived
  NiPoint3 m_kOutTan;  // derived
  NiPoint3 m_kA;       // derived
  NiPoint3 m_kB;       // derived
};

// --- Rotation ---
struct NiRotKey : NiKey {
  // New arrays start at (0, 0, 0, 0), not the identity.
  NiQuaternion m_kValue{0.0f, 0.0f, 0.0f, 0.0f};

  static NiQuaternion Evaluate(float time, NiKey* keys, NiKeyType type, uint32_t count,
                               uint32_t& lastIdx, uint8_t stride);
  static NiQuaternion EvaluateClamped(float time, NiKey* keys, NiKeyType type, uint32_t count,
                                      uint8_t stride);
};
struct NiBezRotKey : NiRotKey {
  NiQuaternion m_kIntermediate;  // derived
};
struct NiTCBRotKey : NiRotKey {
  float m_fTension = 0.0f;
  float m_fContinuity = 0.0f;
  float m_fBias = 0.0f;
  NiQuaternion m_kA;  // derived: outgoing control
  NiQuaternion m_kB;  // derived: incoming control
};
// Three float channels of Euler angles (X, Y, Z), owned by the key.
struct NiEulerRotKey : NiRotKey {
  uint32_t m_auiNumKeys[3] = {0, 0, 0};
  NiKeyType m_aeType[3] = {NiKeyType::NONE, NiKeyType::NONE, NiKeyType::NONE};
  uint8_t m_aucKeySize[3] = {0, 0, 0};
  NiKey* m_apkKeys[3] = {nullptr, nullptr, nullptr};
  uint32_t m_auiLastIdx[3] = {0, 0, 0};

  // Frees the three arrays and zeroes each count and type.
  void ClearEulerChannels();
  // Clears, then takes the three channels (the key owns the arrays after).
  void SetEulerChannels(const uint32_t counts[3], NiKey* const arrays[3], const NiKeyType types[3]);
};

// --- Colour ---
struct NiColorKey : NiKey {
  NiColorRGBA m_kValue;

  static NiColorRGBA Evaluate(float time, NiKey* keys, NiKeyType type, uint32_t count,
                              uint32_t& lastIdx, uint8_t stride);
  static NiColorRGBA EvaluateClamped(float time, NiKey* keys, NiKeyType type, uint32_t count,
                                     uint8_t stride);
};

// --- Boolean ---
struct NiBoolKey : NiKey {
  uint8_t m_ucValue = 0;

  static bool Evaluate(float time, NiKey* keys, NiKeyType type, uint32_t count, uint32_t& lastIdx,
                       uint8_t stride);
  static bool EvaluateClamped(float time, NiKey* keys, NiKeyType type, uint32_t count,
                              uint8_t stride);
};

// One row of the operation table; absent operations are null.
struct NiKeyOperations {
  void (*FillDerived)(NiKey* keys, uint32_t count, uint8_t stride) = nullptr;
  bool (*InsertKey)(float time, NiKey** keys, uint32_t* count) = nullptr;
  void (*DeleteArray)(NiKey* keys) = nullptr;
  NiKey* (*NewArray)(uint32_t count) = nullptr;
  void (*CopyKey)(NiKey* destination, const NiKey* source) = nullptr;
  void (*SaveKeys)(NiStream& stream, NiKey* keys, uint32_t count) = nullptr;
  bool (*IsKeyEqual)(const NiKey& a, const NiKey& b) = nullptr;
  void (*SecondDerivative)(float t, const NiKey* key, const NiKey* next, NiPoint3& out) = nullptr;
  void (*FirstDerivative)(float t, const NiKey* key, const NiKey* next, NiPoint3& out) = nullptr;
  // Value at normalised t between two neighbours; `out` points at the
  // content's value type (bool for BOOL).
  void (*Interpolate)(float t, NiKey* key, NiKey* next, void* out) = nullptr;
  float (*MaxCurvature)(NiKey* keys, uint32_t count) = nullptr;
  NiKey* (*LoadKeys)(NiStream& stream, uint32_t count) = nullptr;
  uint8_t KeySize = 0;
};

class NiKeyOperationTable {
 public:
  static constexpr uint32_t ROW_COUNT = NI_KEY_CONTENT_COUNT * NI_KEY_TYPE_COUNT;
  // Row content x 6 + type; out-of-range pairs give an empty row. The table
  // is filled on first use and read-only afterwards.
  static const NiKeyOperations& Row(NiKeyContent content, NiKeyType type);
  static uint8_t KeySize(NiKeyContent content, NiKeyType type) {
    return Row(content, type).KeySize;
  }
};

// The count stored before an array's first key (0 for null).
uint32_t NiKeyArrayCount(const NiKey* keys);

template <class K>
inline K* NiKeyAt(NiKey* keys, uint32_t index, uint8_t stride) {
  return reinterpret_cast<K*>(reinterpret_cast<char*>(keys) + size_t(index) * stride);
}
template <class K>
inline const K* NiKeyAt(const NiKey* keys, uint32_t index, uint8_t stride) {
  return reinterpret_cast<const K*>(reinterpret_cast<const char*>(keys) + size_t(index) * stride);
}

// --- Key editing ---

// A new array of copies of the keys whose times lie in [start, end], times
// reduced by start; null and 0 when none does. Euler arrays copy by channel
// and always give one key.
void NiCopyKeyRange(NiKeyContent content, NiKeyType type, NiKey* keys, uint32_t count, float start,
                    float end, NiKey*& outKeys, uint32_t& outCount);
// Inserts keys at start and end (each refused when a key already sits
// there); a lone key at start is left alone.
void NiInsertKeysAtRangeEnds(NiKeyContent content, NiKeyType type, NiKey** keys, uint32_t* count,
                             float start, float end);
