/*
 * Stores, loads, saves, edits and evaluates arrays of animation keys, choosing the work for each
 * pair of content and key type from one table of function pointers. Loading reads just the fields
 * kept in the stream, so tangents, control rotations and cubic coefficients have to be filled
 * through FillDerived before curved keys are evaluated. Evaluation finds the two keys around a
 * time, starting from a hint the caller keeps, and hands them to the row's interpolation. Arrays
 * carry their own count in front of the first key, so they must be made and freed by functions of
 * the same row.
 */
#include "engine/animation/ni_animation_key.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <new>
#include <type_traits>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_stream.h"

namespace {

// The block keeps its count in the 32 bits just before the first key; the
// header is 16 bytes so the keys (some hold pointers) stay aligned.
constexpr size_t kHeader = 16;
// In files below this version each Euler key has one extra 32-bit word before its channels, which
// LoadEuler reads and drops.
constexpr uint32_t kEulerGateVersion = 0x0A010068;  // 10.1.0.104

// Allocates one raw block, writes the count into the four bytes before the first key and
// constructs each key in place. Zero keys give null rather than an empty block, so callers treat
// null as an empty array.
template <class K>
NiKey* NewKeys(uint32_t count) {
  if (count == 0) return nullptr;
  const uint64_t bytes = uint64_t(count) * sizeof(K) + kHeader;
  // A size that does not fit 32 bits becomes a request the allocator refuses.
  char* block = static_cast<char*>(
      NiMemObject::operator new[](bytes > 0xFFFFFFFFull ? size_t(-1) : size_t(bytes)));
  K* keys = reinterpret_cast<K*>(block + kHeader);
  reinterpret_cast<uint32_t*>(block + kHeader)[-1] = count;
  for (uint32_t i = 0; i < count; ++i) new (keys + i) K();
  return keys;
}

// Takes the count from the block, so the caller's own count is not needed. K must be the type the
// array was made with: it sets the step between keys, and the block's start is found by going back
// the same 16 bytes that NewKeys went forward.
template <class K>
void DeleteKeys(NiKey* keys) {
  if (!keys) return;
  const uint32_t count = NiKeyArrayCount(keys);
  K* typed = static_cast<K*>(keys);
  for (uint32_t i = 0; i < count; ++i) typed[i].~K();
  NiMemObject::operator delete[](reinterpret_cast<char*>(keys) - kHeader);
}

// Assigns the whole key, derived fields included, so a copy needs no FillDerived. Common puts this
// into a row; the Euler row replaces it, since its keys own further arrays.
template <class K>
void CopyRecord(NiKey* destination, const NiKey* source) {
  *static_cast<K*>(destination) = *static_cast<const K*>(source);
}

// --- Stream fields ---
void LoadFloat(NiStream& s, float& f) { NiLoadStreamValue(s, f); }
void LoadPoint(NiStream& s, NiPoint3& p) { NiLoadStreamValue(s, p); }
// Snapped as read too, so the sign pass below decides on the values a save
// writes and a saved file reads back to the same keys.
void LoadQuat(NiStream& s, NiQuaternion& q) {
  NiLoadStreamValue(s, q);
  q.Snap();
}
void LoadColor(NiStream& s, NiColorRGBA& c) { NiLoadStreamValue(s, c); }
void SavePoint(NiStream& s, const NiPoint3& p) { NiSaveStreamValue(s, p); }
// Keys' rotations are written snapped, tiny components made exactly 0.
void SaveQuat(NiStream& s, NiQuaternion& q) {
  // Snaps the caller's key itself and not a copy, so after a save the key in memory matches what
  // was written. This is why the rotation savers take their keys as non-const.
  q.Snap();
  NiSaveStreamValue(s, q);
}
void SaveColor(NiStream& s, const NiColorRGBA& c) { NiSaveStreamValue(s, c); }

// Reads `count` records of `recordBytes` each with `read`, refusing counts
// the input cannot hold before anything is allocated.
template <class K, class Read>
NiKey* LoadRecords(NiStream& stream, uint32_t count, uint32_t recordBytes, Read read) {
  // recordBytes is the size in the stream, not sizeof(K). A Bezier rotation record is 20 bytes,
  // five floats, although the key in memory also holds its intermediate rotation. An empty array
  // and a refused count both come back as null.
  if (count == 0 || !stream.CheckCount(count, recordBytes)) return nullptr;
  NiKey* keys = NewKeys<K>(count);
  K* typed = static_cast<K*>(keys);
  // Fills only what the record holds. For TCB keys the tangents are still missing at this point,
  // and position keys still lack their coefficients.
  for (uint32_t i = 0; i < count; ++i) read(stream, typed[i]);
  return keys;
}

// --- Derived fields ---

// Kochanek-Bartels tangents of float or point keys, with phantom neighbours
// mirrored at both ends.
template <class V>
void TcbTangents(const V& prev, const V& cur, const V& next, float dp, float dn, float T, float C,
                 float B, V& in, V& out) {
  // With tension, continuity and bias 0 and even spacing, both tangents are the mean of the two
  // differences: values 0, 2, 6 give g = 2, h = 4 and tangents of 3. Uneven spacing rescales them
  // to each segment's length: with dp = 1 and dn = 3 the factors are 0.5 and 1.5, giving 1.5 in
  // and 4.5 out, which is the same slope of 1.5 per time unit on both sides.
  const V g = cur - prev;
  const V h = next - cur;
  const float oneT = 1.0f - T;
  in = (g * (oneT * (1.0f - C) * (1.0f + B) * 0.5f) + h * (oneT * (1.0f + C) * (1.0f - B) * 0.5f)) *
       (2.0f * dp / (dp + dn));
  out =
      (g * (oneT * (1.0f + C) * (1.0f + B) * 0.5f) + h * (oneT * (1.0f - C) * (1.0f - B) * 0.5f)) *
      (2.0f * dn / (dp + dn));
}

// Value is typed on Base because the value is declared there: &NiTCBFloatKey::m_fValue is a
// pointer to a member of NiFloatKey, while the tangents belong to K. One body thus serves floats
// and points.
template <class K, class Base, class V, V Base::*Value, V K::*In, V K::*Out>
void FillTcb(NiKey* keys, uint32_t count, uint8_t stride) {
  // One key has no neighbour to take a tangent from; its tangents stay as they were, and
  // EvaluateKeys returns a lone key's value without using them.
  if (count < 2) return;
  for (uint32_t i = 0; i < count; ++i) {
    K* k = NiKeyAt<K>(keys, i, stride);
    const V cur = static_cast<Base*>(k)->*Value;
    V prev, next;
    float dp = 1.0f, dn = 1.0f;
    // The first key's missing neighbour is its next one mirrored: values 2 and 6 give prev = -2,
    // so both differences are 4 and the curve leaves straight towards the next key. The spacings
    // stay at 1 each at both ends, which makes the scale factors 1.
    if (i == 0) {
      next = NiKeyAt<Base>(keys, 1, stride)->*Value;
      prev = cur * 2.0f - next;
    } else if (i == count - 1) {
      prev = NiKeyAt<Base>(keys, i - 1, stride)->*Value;
      next = cur * 2.0f - prev;
    } else {
      const K* kp = NiKeyAt<K>(keys, i - 1, stride);
      const K* kn = NiKeyAt<K>(keys, i + 1, stride);
      prev = static_cast<const Base*>(kp)->*Value;
      next = static_cast<const Base*>(kn)->*Value;
      dp = k->m_fTime - kp->m_fTime;
      dn = kn->m_fTime - k->m_fTime;
    }
    TcbTangents(prev, cur, next, dp, dn, k->m_fTension, k->m_fContinuity, k->m_fBias, k->*In,
                k->*Out);
  }
}

// The cubic's coefficients of every segment, stored in its first key.
template <class K>
void FillPosCoefficients(NiKey* keys, uint32_t count, uint8_t stride) {
  // Written as i + 1 < count because count - 1 would wrap to a huge number for an empty array. The
  // last key starts no segment, so its coefficients are left alone.
  for (uint32_t i = 0; i + 1 < count; ++i) {
    K* k0 = NiKeyAt<K>(keys, i, stride);
    const K* k1 = NiKeyAt<K>(keys, i + 1, stride);
    const NiPoint3 d = k1->m_kValue - k0->m_kValue;
    const NiPoint3& o = k0->m_kOutTan;
    const NiPoint3& n = k1->m_kInTan;
    // The segment is value + out*t + A*t^2 + B*t^3, and the three terms add up to d at t = 1. For
    // d = 1 and zero tangents A = 3 and B = -2, so t = 0.5 gives 0.75 - 0.25 = 0.5.
    k0->m_kA = d * 3.0f - (o * 2.0f + n);
    k0->m_kB = (o + n) - d * 2.0f;
  }
}

void FillFloatTcb(NiKey* keys, uint32_t count, uint8_t stride) {
  FillTcb<NiTCBFloatKey, NiFloatKey, float, &NiTCBFloatKey::m_fValue, &NiTCBFloatKey::m_fInTan,
          &NiTCBFloatKey::m_fOutTan>(keys, count, stride);
}
// Bezier tangents come with the keys, so just the coefficients are derived; they have to be
// refilled whenever a value or a tangent changes.
void FillPosBez(NiKey* keys, uint32_t count, uint8_t stride) {
  FillPosCoefficients<NiBezPosKey>(keys, count, stride);
}
void FillPosTcb(NiKey* keys, uint32_t count, uint8_t stride) {
  FillTcb<NiTCBPosKey, NiPosKey, NiPoint3, &NiTCBPosKey::m_kValue, &NiTCBPosKey::m_kInTan,
          &NiTCBPosKey::m_kOutTan>(keys, count, stride);
  // Must follow the tangent pass: each segment's coefficients read the out tangent of its first
  // key and the in tangent of its second.
  FillPosCoefficients<NiTCBPosKey>(keys, count, stride);
}

// Neighbouring rotations on the same side, so interpolation takes the
// short way; w clamped against rounding past 1.
void FillRotSigns(NiKey* keys, uint32_t count, uint8_t stride) {
  // q and -q are the same rotation, so flipping a key changes nothing but the path between keys.
  // The pass has to run front to back, because each key is compared with a predecessor whose sign
  // is already settled.
  for (uint32_t i = 1; i < count; ++i) {
    const NiRotKey* prev = NiKeyAt<NiRotKey>(keys, i - 1, stride);
    NiRotKey* cur = NiKeyAt<NiRotKey>(keys, i, stride);
    if (NiQuaternion::Dot(cur->m_kValue, prev->m_kValue) < 0.0f) cur->m_kValue = -cur->m_kValue;
  }
  // A second loop, so that the first key, which the sign pass skips, is clamped too, even when it
  // is the only one.
  for (uint32_t i = 0; i < count; ++i) {
    NiRotKey* k = NiKeyAt<NiRotKey>(keys, i, stride);
    k->m_kValue.m_fW = std::clamp(k->m_kValue.m_fW, -1.0f, 1.0f);
  }
}

void FillRotBez(NiKey* keys, uint32_t count, uint8_t stride) {
  // Signs come first, since the intermediate rotations are built from the neighbours' values and
  // would otherwise describe the long way round.
  FillRotSigns(keys, count, stride);
  if (count < 2) return;
  for (uint32_t i = 0; i < count; ++i) {
    // At either end the key stands in for its missing neighbour: with three keys, key 0 uses 0, 0,
    // 1 and key 2 uses 1, 2, 2.
    const uint32_t p = i == 0 ? 0 : i - 1;
    const uint32_t r = i == count - 1 ? i : i + 1;
    NiBezRotKey* k = NiKeyAt<NiBezRotKey>(keys, i, stride);
    k->m_kIntermediate =
        NiQuaternion::Intermediate(NiKeyAt<NiRotKey>(keys, p, stride)->m_kValue, k->m_kValue,
                                   NiKeyAt<NiRotKey>(keys, r, stride)->m_kValue);
  }
}

void FillRotTcb(NiKey* keys, uint32_t count, uint8_t stride) {
  FillRotSigns(keys, count, stride);
  if (count < 2) return;
  for (uint32_t i = 0; i < count; ++i) {
    NiTCBRotKey* k = NiKeyAt<NiTCBRotKey>(keys, i, stride);
    const NiTCBRotKey* p = NiKeyAt<NiTCBRotKey>(keys, i == 0 ? 0 : i - 1, stride);
    const NiTCBRotKey* r = NiKeyAt<NiTCBRotKey>(keys, i == count - 1 ? i : i + 1, stride);
    const NiQuaternion& q = k->m_kValue;
    // L0 is the log of the turn from the previous key to this one and L1 that of the turn to the
    // next. Working with these relative turns lets them be weighted and added like vectors.
    const NiQuaternion L0 = NiQuaternion::Log(NiQuaternion::Conjugate(p->m_kValue) * q);
    const NiQuaternion L1 = NiQuaternion::Log(NiQuaternion::Conjugate(q) * r->m_kValue);
    // The weights are shares of the time between the two neighbours: keys at 0, 1 and 4 give sum =
    // 4, kp = 0.25 and kn = 0.75. Times must rise from key to key, or sum can become 0.
    const float sum = r->m_fTime - p->m_fTime;
    const float kp = (k->m_fTime - p->m_fTime) / sum;
    const float kn = (r->m_fTime - k->m_fTime) / sum;
    const float oneT = 1.0f - k->m_fTension;
    const float C = k->m_fContinuity, B = k->m_fBias;
    // For an inner key with even spacing and all three parameters 0, outgoing and incoming both
    // come to (L0 - L1) / 2, so the two control rotations agree and the motion passes the key
    // smoothly. Tension, continuity and bias pull them apart or change their size.
    const NiQuaternion outgoing = L1 * (kp * oneT * (1.0f - C) * (1.0f - B)) +
                                  L0 * (kp * oneT * (1.0f + C) * (1.0f + B)) - L1;
    const NiQuaternion incoming = L0 - (L0 * (kn * oneT * (1.0f - C) * (1.0f + B)) +
                                        L1 * (kn * oneT * (1.0f + C) * (1.0f - B)));
    // m_kA steers the segment that starts at this key and m_kB the one that ends here;
    // InterpRotTcb therefore reads m_kA from its first key and m_kB from its second.
    k->m_kA = q * NiQuaternion::Exp(outgoing * 0.5f);
    k->m_kB = q * NiQuaternion::Exp(incoming * 0.5f);
  }
}

void FillRotEuler(NiKey* keys, uint32_t count, uint8_t stride) {
  for (uint32_t i = 0; i < count; ++i) {
    NiEulerRotKey* k = NiKeyAt<NiEulerRotKey>(keys, i, stride);
    for (int c = 0; c < 3; ++c) {
      // Each channel is a float key array with a type of its own, so its derived fields are left
      // to that type's float row. Channels without keys have nothing to fill.
      if (!k->m_auiNumKeys[c]) continue;
      const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::FLOAT, k->m_aeType[c]);
      if (row.FillDerived) row.FillDerived(k->m_apkKeys[c], k->m_auiNumKeys[c], k->m_aucKeySize[c]);
    }
  }
}

// --- Interpolation ---

template <class K, class V>
void InterpLinear(float t, NiKey* a, NiKey* b, void* out) {
  *static_cast<V*>(out) =
      static_cast<K*>(a)->m_kValue * (1.0f - t) + static_cast<K*>(b)->m_kValue * t;
}
// Float keys need their own version because the value member has another name than in the other
// contents, which share InterpLinear.
void InterpFloatLinear(float t, NiKey* a, NiKey* b, void* out) {
  *static_cast<float*>(out) = static_cast<NiFloatKey*>(a)->m_fValue * (1.0f - t) +
                              static_cast<NiFloatKey*>(b)->m_fValue * t;
}
void InterpColorLinear(float t, NiKey* a, NiKey* b, void* out) {
  const NiColorRGBA& p = static_cast<NiColorKey*>(a)->m_kValue;
  const NiColorRGBA& q = static_cast<NiColorKey*>(b)->m_kValue;
  const float s = 1.0f - t;
  *static_cast<NiColorRGBA*>(out) = {p.r * s + q.r * t, p.g * s + q.g * t, p.b * s + q.b * t,
                                     p.a * s + q.a * t};
}
// Holds the first key's value over the whole segment and jumps at t = 1. With keys at 0 and 1,
// time 0.99 still gives the first value and time 1 the second, since EvaluateKeys reports a time
// exactly on the later key as t = 1.
template <class K, class V, V K::*Value>
void InterpStep(float t, NiKey* a, NiKey* b, void* out) {
  *static_cast<V*>(out) = t < 1.0f ? static_cast<K*>(a)->*Value : static_cast<K*>(b)->*Value;
}
// Kept apart from InterpStep because the key stores a byte while the output is a bool, so the
// types do not match.
void InterpBoolStep(float t, NiKey* a, NiKey* b, void* out) {
  const uint8_t v =
      t < 1.0f ? static_cast<NiBoolKey*>(a)->m_ucValue : static_cast<NiBoolKey*>(b)->m_ucValue;
  *static_cast<bool*>(out) = v != 0;
}
// Used by the rows of type NONE, which write a fixed neutral value for their content: a zero
// point, the identity rotation, black with alpha 1, or false.
template <class V>
void InterpDefault(float, NiKey*, NiKey*, void* out);
template <>
void InterpDefault<NiPoint3>(float, NiKey*, NiKey*, void* out) {
  *static_cast<NiPoint3*>(out) = NiPoint3(0, 0, 0);
}
template <>
void InterpDefault<NiQuaternion>(float, NiKey*, NiKey*, void* out) {
  *static_cast<NiQuaternion*>(out) = NiQuaternion(1, 0, 0, 0);
}
template <>
void InterpDefault<NiColorRGBA>(float, NiKey*, NiKey*, void* out) {
  *static_cast<NiColorRGBA*>(out) = NiColorRGBA{0, 0, 0, 1};
}
template <>
void InterpDefault<bool>(float, NiKey*, NiKey*, void* out) {
  *static_cast<bool*>(out) = false;
}
// Writes nothing: the caller's output keeps what it held.
void InterpNothing(float, NiKey*, NiKey*, void*) {}

template <class K>
float HermiteFloat(float t, NiKey* a, NiKey* b) {
  const K* k0 = static_cast<K*>(a);
  const K* k1 = static_cast<K*>(b);
  // The same cubic that positions keep as coefficients, worked out anew at each call, so float
  // keys need none stored. From 0 to 10 with zero tangents, t = 0.25 gives 0.0625 * (30 - 5) =
  // 1.5625. Tangents count per whole segment, not per unit of time.
  const float d = k1->m_fValue - k0->m_fValue;
  const float o = k0->m_fOutTan;
  const float i = k1->m_fInTan;
  return k0->m_fValue + t * (o + t * ((3.0f * d - (i + 2.0f * o)) + t * (o + i - 2.0f * d)));
}
template <class K>
void InterpFloatCubic(float t, NiKey* a, NiKey* b, void* out) {
  *static_cast<float*>(out) = HermiteFloat<K>(t, a, b);
}
template <class K>
void InterpPosCubic(float t, NiKey* a, NiKey*, void* out) {
  // Reads the first key alone: the second key's share is already in m_kA and m_kB. After moving a
  // key, its own and the previous key's coefficients are stale until FillDerived runs again.
  const K* k0 = static_cast<K*>(a);
  *static_cast<NiPoint3*>(out) = k0->m_kValue + (k0->m_kOutTan + (k0->m_kA + k0->m_kB * t) * t) * t;
}
void InterpRotLinear(float t, NiKey* a, NiKey* b, void* out) {
  *static_cast<NiQuaternion*>(out) = NiQuaternion::Slerp(t, static_cast<NiRotKey*>(a)->m_kValue,
                                                         static_cast<NiRotKey*>(b)->m_kValue);
}
void InterpRotBez(float t, NiKey* a, NiKey* b, void* out) {
  // The first key's intermediate and the second key's serve as the inner control rotations. They
  // come from FillRotBez, which has to have run on these keys.
  const NiBezRotKey* k0 = static_cast<NiBezRotKey*>(a);
  const NiBezRotKey* k1 = static_cast<NiBezRotKey*>(b);
  *static_cast<NiQuaternion*>(out) =
      NiQuaternion::Squad(t, k0->m_kValue, k0->m_kIntermediate, k1->m_kIntermediate, k1->m_kValue);
}
void InterpRotTcb(float t, NiKey* a, NiKey* b, void* out) {
  const NiTCBRotKey* k0 = static_cast<NiTCBRotKey*>(a);
  const NiTCBRotKey* k1 = static_cast<NiTCBRotKey*>(b);
  *static_cast<NiQuaternion*>(out) =
      NiQuaternion::Squad(t, k0->m_kValue, k0->m_kA, k1->m_kB, k1->m_kValue);
}
// Called with the raw time: the channels are evaluated there.
void InterpRotEuler(float time, NiKey* a, NiKey*, void* out) {
  NiEulerRotKey* k = static_cast<NiEulerRotKey*>(a);
  float angle[3];
  for (int c = 0; c < 3; ++c) {
    // Each channel searches with its own hint, which lives in the key and is updated here, so
    // evaluating an Euler key writes to it. A channel without keys counts as an angle of 0.
    angle[c] = k->m_auiNumKeys[c]
                   ? NiFloatKey::Evaluate(time, k->m_apkKeys[c], k->m_aeType[c], k->m_auiNumKeys[c],
                                          k->m_auiLastIdx[c], k->m_aucKeySize[c])
                   : 0.0f;
  }
  // Half angles, because the result is the quaternion product z * y * x written out: the turn
  // about x is applied first, then y, then z. A quarter turn about x alone gives w = x = 0.7071
  // and y = z = 0.
  const float cx = std::cos(angle[0] * 0.5f), sx = std::sin(angle[0] * 0.5f);
  const float cy = std::cos(angle[1] * 0.5f), sy = std::sin(angle[1] * 0.5f);
  const float cz = std::cos(angle[2] * 0.5f), sz = std::sin(angle[2] * 0.5f);
  *static_cast<NiQuaternion*>(out) =
      NiQuaternion(cz * cy * cx + sz * sy * sx, cz * cy * sx - sz * sy * cx,
                   cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz);
}

// --- Position derivatives ---
template <class K>
void FirstCubic(float t, const NiKey* a, const NiKey*, NiPoint3& out) {
  // Derivative of the stored cubic by t, where t runs from 0 to 1 over the segment. It is not a
  // speed per unit of time; that would need a division by the segment's length.
  const K* k = static_cast<const K*>(a);
  out = k->m_kOutTan + (k->m_kA * 2.0f + k->m_kB * (3.0f * t)) * t;
}
template <class K>
void SecondCubic(float t, const NiKey* a, const NiKey*, NiPoint3& out) {
  const K* k = static_cast<const K*>(a);
  out = k->m_kA * 2.0f + k->m_kB * (6.0f * t);
}
void FirstLinear(float, const NiKey* a, const NiKey* b, NiPoint3& out) {
  out = static_cast<const NiPosKey*>(b)->m_kValue - static_cast<const NiPosKey*>(a)->m_kValue;
}
void FirstStep(float, const NiKey* a, const NiKey* b, NiPoint3& out) {
  out = static_cast<const NiPosKey*>(a)->m_kValue - static_cast<const NiPosKey*>(b)->m_kValue;
}
void DerivZero(float, const NiKey*, const NiKey*, NiPoint3& out) { out = NiPoint3(0, 0, 0); }
float CurvatureZero(NiKey*, uint32_t) { return 0.0f; }

// --- Equality ---
bool EqFloat(const NiKey& a, const NiKey& b) {
  const auto& x = static_cast<const NiFloatKey&>(a);
  const auto& y = static_cast<const NiFloatKey&>(b);
  return x.m_fTime == y.m_fTime && x.m_fValue == y.m_fValue;
}
bool EqFloatBez(const NiKey& a, const NiKey& b) {
  const auto& x = static_cast<const NiBezFloatKey&>(a);
  const auto& y = static_cast<const NiBezFloatKey&>(b);
  return EqFloat(a, b) && x.m_fInTan == y.m_fInTan && x.m_fOutTan == y.m_fOutTan;
}
// Includes the derived tangents: a TCB key whose tangents were not filled yet compares unequal to
// the same key after FillDerived.
bool EqFloatTcb(const NiKey& a, const NiKey& b) {
  const auto& x = static_cast<const NiTCBFloatKey&>(a);
  const auto& y = static_cast<const NiTCBFloatKey&>(b);
  return EqFloat(a, b) && x.m_fTension == y.m_fTension && x.m_fContinuity == y.m_fContinuity &&
         x.m_fBias == y.m_fBias && x.m_fInTan == y.m_fInTan && x.m_fOutTan == y.m_fOutTan;
}
bool EqPos(const NiKey& a, const NiKey& b) {
  const auto& x = static_cast<const NiPosKey&>(a);
  const auto& y = static_cast<const NiPosKey&>(b);
  return x.m_fTime == y.m_fTime && x.m_kValue == y.m_kValue;
}
bool EqPosBez(const NiKey& a, const NiKey& b) {
  const auto& x = static_cast<const NiBezPosKey&>(a);
  const auto& y = static_cast<const NiBezPosKey&>(b);
  return EqPos(a, b) && x.m_kInTan == y.m_kInTan && x.m_kOutTan == y.m_kOutTan;
}
// The coefficients take part here, and they depend on the following key as well. Two keys with
// equal settings can thus differ because the segments they start differ.
bool EqPosTcb(const NiKey& a, const NiKey& b) {
  const auto& x = static_cast<const NiTCBPosKey&>(a);
  const auto& y = static_cast<const NiTCBPosKey&>(b);
  return EqPos(a, b) && x.m_fTension == y.m_fTension && x.m_fContinuity == y.m_fContinuity &&
         x.m_fBias == y.m_fBias && x.m_kInTan == y.m_kInTan && x.m_kOutTan == y.m_kOutTan &&
         x.m_kA == y.m_kA && x.m_kB == y.m_kB;
}
bool EqRot(const NiKey& a, const NiKey& b) {
  const auto& x = static_cast<const NiRotKey&>(a);
  const auto& y = static_cast<const NiRotKey&>(b);
  return x.m_fTime == y.m_fTime && x.m_kValue == y.m_kValue;
}
bool EqRotBez(const NiKey& a, const NiKey& b) {
  return EqRot(a, b) && static_cast<const NiBezRotKey&>(a).m_kIntermediate ==
                            static_cast<const NiBezRotKey&>(b).m_kIntermediate;
}
bool EqRotTcb(const NiKey& a, const NiKey& b) {
  const auto& x = static_cast<const NiTCBRotKey&>(a);
  const auto& y = static_cast<const NiTCBRotKey&>(b);
  return EqRot(a, b) && x.m_fTension == y.m_fTension && x.m_fContinuity == y.m_fContinuity &&
         x.m_fBias == y.m_fBias && x.m_kA == y.m_kA && x.m_kB == y.m_kB;
}
// Compares the channels key by key and leaves out the key's own time, which evaluation does not
// use either, as the channels carry their own times.
bool EqRotEuler(const NiKey& a, const NiKey& b) {
  const auto& x = static_cast<const NiEulerRotKey&>(a);
  const auto& y = static_cast<const NiEulerRotKey&>(b);
  for (int c = 0; c < 3; ++c) {
    if (x.m_auiNumKeys[c] != y.m_auiNumKeys[c] || x.m_aeType[c] != y.m_aeType[c] ||
        x.m_aucKeySize[c] != y.m_aucKeySize[c])
      return false;
    const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::FLOAT, x.m_aeType[c]);
    for (uint32_t i = 0; i < x.m_auiNumKeys[c]; ++i) {
      // A float row without a comparison cannot prove keys equal, so a channel of such a type that
      // holds keys makes the result false.
      if (!row.IsKeyEqual) return false;
      if (!row.IsKeyEqual(*NiKeyAt<NiKey>(x.m_apkKeys[c], i, x.m_aucKeySize[c]),
                          *NiKeyAt<NiKey>(y.m_apkKeys[c], i, y.m_aucKeySize[c])))
        return false;
    }
  }
  return true;
}
bool EqColor(const NiKey& a, const NiKey& b) {
  const auto& x = static_cast<const NiColorKey&>(a);
  const auto& y = static_cast<const NiColorKey&>(b);
  return x.m_fTime == y.m_fTime && x.m_kValue == y.m_kValue;
}
bool EqBool(const NiKey& a, const NiKey& b) {
  const auto& x = static_cast<const NiBoolKey&>(a);
  const auto& y = static_cast<const NiBoolKey&>(b);
  return x.m_fTime == y.m_fTime && x.m_ucValue == y.m_ucValue;
}

// --- Euler keys' arrays, copies and records ---
void DeleteEuler(NiKey* keys) {
  if (!keys) return;
  const uint32_t count = NiKeyArrayCount(keys);
  // The channels belong to the keys: clearing here means no path frees the
  // array and leaks its channels.
  for (uint32_t i = 0; i < count; ++i) static_cast<NiEulerRotKey*>(keys)[i].ClearEulerChannels();
  DeleteKeys<NiEulerRotKey>(keys);
}
void CopyEuler(NiKey* destination, const NiKey* source) {
  NiEulerRotKey* d = static_cast<NiEulerRotKey*>(destination);
  const NiEulerRotKey* s = static_cast<const NiEulerRotKey*>(source);
  // Frees the destination's old channels before the new ones are written, as overwriting the
  // pointers would lose them. Source and destination must be two different keys, or the source
  // would be emptied here.
  d->ClearEulerChannels();
  for (int c = 0; c < 3; ++c) {
    d->m_auiNumKeys[c] = s->m_auiNumKeys[c];
    d->m_aeType[c] = s->m_aeType[c];
    d->m_aucKeySize[c] = s->m_aucKeySize[c];
    if (!s->m_auiNumKeys[c]) continue;
    const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::FLOAT, s->m_aeType[c]);
    // A type whose row makes no arrays gives null, and the count is then set back to 0 so that no
    // channel claims keys it does not have.
    d->m_apkKeys[c] = row.NewArray ? row.NewArray(s->m_auiNumKeys[c]) : nullptr;
    if (!d->m_apkKeys[c]) {
      d->m_auiNumKeys[c] = 0;
      continue;
    }
    // The row's CopyKey copies whole float keys, tangents included, so the new channel can be
    // evaluated without another FillDerived.
    for (uint32_t i = 0; i < s->m_auiNumKeys[c]; ++i)
      row.CopyKey(NiKeyAt<NiKey>(d->m_apkKeys[c], i, row.KeySize),
                  NiKeyAt<NiKey>(s->m_apkKeys[c], i, row.KeySize));
  }
}
NiKey* LoadEuler(NiStream& stream, uint32_t count) {
  // 12 bytes is the smallest an Euler key can take in the stream: three 32-bit channel counts, all
  // 0. Channels with keys take more and are checked by their own loaders.
  if (count == 0 || !stream.CheckCount(count, 12)) return nullptr;
  NiKey* keys = NewKeys<NiEulerRotKey>(count);
  for (uint32_t i = 0; i < count; ++i) {
    NiEulerRotKey& k = static_cast<NiEulerRotKey*>(keys)[i];
    if (stream.GetFileVersion() < kEulerGateVersion) {
      uint32_t ignored = 0;
      stream.LoadValue(ignored);
    }
    for (int c = 0; c < 3; ++c) {
      uint32_t n = 0;
      stream.LoadValue(n);
      if (!n) continue;
      uint32_t type = 0;
      stream.LoadValue(type);
      // The type is checked before it is turned into an enum value. An unknown one gets a TEXT
      // row, which BuildTable leaves empty, so it has no loader and ends in the same failure as a
      // type without keys.
      const NiKeyOperations& row =
          type < NI_KEY_TYPE_COUNT ? NiKeyOperationTable::Row(NiKeyContent::FLOAT, NiKeyType(type))
                                   : NiKeyOperationTable::Row(NiKeyContent::TEXT, NiKeyType::NONE);
      NiKey* channel = row.LoadKeys && row.KeySize ? row.LoadKeys(stream, n) : nullptr;
      if (!channel) {
        stream.MarkCorrupt("an Euler rotation channel has no float keys of a known type");
        // Returns the array built so far, not null, so that channels already loaded still have an
        // owner that can free them. Count, type and pointer are set only after a channel loaded,
        // so the failed one leaves no half-set state.
        return keys;
      }
      k.m_auiNumKeys[c] = n;
      k.m_aeType[c] = NiKeyType(type);
      k.m_aucKeySize[c] = row.KeySize;
      k.m_apkKeys[c] = channel;
    }
  }
  return keys;
}
void SaveEuler(NiStream& stream, NiKey* keys, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    NiEulerRotKey& k = static_cast<NiEulerRotKey*>(keys)[i];
    for (int c = 0; c < 3; ++c) {
      stream.SaveValue(k.m_auiNumKeys[c]);
      if (!k.m_auiNumKeys[c]) continue;
      stream.SaveValue(static_cast<uint32_t>(k.m_aeType[c]));
      const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::FLOAT, k.m_aeType[c]);
      if (row.SaveKeys) row.SaveKeys(stream, k.m_apkKeys[c], k.m_auiNumKeys[c]);
    }
  }
}

// --- Insertion ---

// The index of the first key later than `time`, or -1 when a key sits
// exactly there (or its time does not compare).
int64_t InsertPosition(NiKey* keys, uint32_t count, uint8_t stride, float time) {
  // For keys at 0, 1 and 2, time 1.5 gives 2, time 5 gives 3 (append) and time 1 gives -1. A time
  // that is not a number fails both comparisons and also gives -1. The 64-bit result leaves room
  // for -1 beside every 32-bit index.
  for (uint32_t i = 0; i < count; ++i) {
    const float k = NiKeyAt<NiKey>(keys, i, stride)->m_fTime;
    if (k > time) return i;
    if (!(k < time)) return -1;
  }
  return count;
}

template <class K>
void SetInsertedValue(K& key, NiKeyType type, NiKey* keys, uint32_t count, float time) {
  // Evaluates the old array, so a key inserted within the range starts on the existing curve.
  // Outside the range the clamped form gives the nearest end key's value, and an empty array gives
  // the content's default.
  constexpr uint8_t stride = sizeof(K);
  if constexpr (std::is_base_of_v<NiFloatKey, K>)
    key.m_fValue = NiFloatKey::EvaluateClamped(time, keys, type, count, stride);
  else if constexpr (std::is_base_of_v<NiPosKey, K>)
    key.m_kValue = NiPosKey::EvaluateClamped(time, keys, type, count, stride);
  else if constexpr (std::is_base_of_v<NiRotKey, K>)
    key.m_kValue = NiRotKey::EvaluateClamped(time, keys, type, count, stride);
  else if constexpr (std::is_base_of_v<NiColorKey, K>)
    key.m_kValue = NiColorKey::EvaluateClamped(time, keys, type, count, stride);
  else
    key.m_ucValue = NiBoolKey::EvaluateClamped(time, keys, type, count, stride) ? 1 : 0;
}

// Splits a Hermite segment at the new key without changing its shape.
template <class K, class V>
void SplitBezier(K* p, K* key, K* n, float time) {
  // s is where the new key falls within the old segment. The span must not be 0, which holds here
  // because the new time lies strictly between its neighbours.
  const float span = n->m_fTime - p->m_fTime;
  const float s = (time - p->m_fTime) / span;
  V value, fo, ni;
  if constexpr (std::is_same_v<V, float>) {
    value = n->m_fValue - p->m_fValue;
    fo = p->m_fOutTan;
    ni = n->m_fInTan;
  } else {
    value = n->m_kValue - p->m_kValue;
    fo = p->m_kOutTan;
    ni = n->m_kInTan;
  }
  // The slope is the cubic's derivative at s divided by span, hence per unit of time. From 0 to 10
  // over 4 time units with zero tangents, a key at time 1 has s = 0.25 and slope 45 * 0.25 / 4 =
  // 2.8125.
  const V D = value;
  const V slope =
      (fo + ((fo - D * 2.0f + ni) * (3.0f * s) + (D * 3.0f - fo * 2.0f - ni) * 2.0f) * s) *
      (1.0f / span);
  if constexpr (std::is_same_v<V, float>) {
    // Tangents are measured per segment, so the slope is multiplied by each new segment's length:
    // 2.8125 * 1 in and 2.8125 * 3 = 8.4375 out in the example above. The outer tangents shrink in
    // the same proportion, by s and by 1 - s.
    key->m_fInTan = slope * (time - p->m_fTime);
    key->m_fOutTan = slope * (n->m_fTime - time);
    p->m_fOutTan = fo * s;
    n->m_fInTan = ni * ((n->m_fTime - time) / span);
  } else {
    key->m_kInTan = slope * (time - p->m_fTime);
    key->m_kOutTan = slope * (n->m_fTime - time);
    p->m_kOutTan = fo * s;
    n->m_kInTan = ni * ((n->m_fTime - time) / span);
  }
}

template <class K, NiKeyContent Content, NiKeyType Type>
bool InsertKeyOf(float time, NiKey** keysRef, uint32_t* countRef) {
  NiKey* keys = *keysRef;
  const uint32_t count = *countRef;
  constexpr uint8_t stride = sizeof(K);
  const int64_t found = InsertPosition(keys, count, stride, time);
  // Refused before anything is allocated: a key at that time exists already, and the caller's
  // pointer and count stay as they were.
  if (found < 0) return false;
  const uint32_t pos = uint32_t(found);
  NiKey* grown = NewKeys<K>(count + 1);
  K* out = static_cast<K*>(grown);
  const K* in = static_cast<const K*>(keys);
  // Keys before the new place keep their index and the later ones move up by one, which leaves a
  // gap at pos for the new key.
  for (uint32_t i = 0; i < pos; ++i) out[i] = in[i];
  for (uint32_t i = pos; i < count; ++i) out[i + 1] = in[i];
  K& key = out[pos];
  // Needs the old array with its derived fields filled, which is why that array is freed further
  // down and not right after the copy.
  SetInsertedValue(key, Type, keys, count, time);
  key.m_fTime = time;
  if constexpr (std::is_same_v<K, NiBezFloatKey> || std::is_same_v<K, NiBezPosKey>) {
    using V = std::conditional_t<std::is_same_v<K, NiBezFloatKey>, float, NiPoint3>;
    // A new first or last key has no old segment to split, so it keeps the tangents its
    // constructor gave it.
    if (pos != 0 && pos != count) SplitBezier<K, V>(&out[pos - 1], &key, &out[pos + 1], time);
  }
  const NiKeyOperations& row = NiKeyOperationTable::Row(Content, Type);
  // Runs after the split, because position coefficients are computed from the tangents just
  // changed. TCB tangents and rotation controls depend on neighbours, which the new key altered;
  // unlike a split Bezier segment, a TCB curve can therefore change shape.
  if constexpr (Type == NiKeyType::TCB || Type == NiKeyType::BEZIER ||
                Content == NiKeyContent::ROT) {
    if (row.FillDerived) row.FillDerived(grown, count + 1, stride);
  }
  // The old array is freed here, so other pointers into it become invalid; the caller's pointer
  // and count are replaced below.
  DeleteKeys<K>(keys);
  *keysRef = grown;
  *countRef = count + 1;
  return true;
}

bool InsertEuler(float time, NiKey** keysRef, uint32_t* countRef) {
  // With no key at all, a single new Euler key is created first, as channels need a key to belong
  // to. The result still reports just whether a channel gained a key.
  if (!*keysRef || !*countRef) {
    NiKeyOperationTable::Row(NiKeyContent::ROT, NiKeyType::EULER).DeleteArray(*keysRef);
    *keysRef = NewKeys<NiEulerRotKey>(1);
    *countRef = 1;
  }
  NiEulerRotKey* k = static_cast<NiEulerRotKey*>(*keysRef);
  bool any = false;
  for (int c = 0; c < 3; ++c) {
    // Empty channels stay empty, since they have no key type to insert with. For the others the
    // row's InsertKey swaps the array and count in place.
    if (!k->m_auiNumKeys[c]) continue;
    const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::FLOAT, k->m_aeType[c]);
    if (row.InsertKey && row.InsertKey(time, &k->m_apkKeys[c], &k->m_auiNumKeys[c])) any = true;
    // The inserted key can shift the indices behind it, so the channel's stored hint starts again
    // from the first key.
    k->m_auiLastIdx[c] = 0;
  }
  return any;
}

// Largest sampled curvature over every segment, 21 samples each.
template <class K>
float MaxCurvatureOf(NiKey* keys, uint32_t count) {
  float best = 0.0f;
  for (uint32_t i = 0; i + 1 < count; ++i) {
    const NiKey* k0 = &static_cast<K*>(keys)[i];
    const NiKey* k1 = &static_cast<K*>(keys)[i + 1];
    // Samples t = 0, 0.05 and so on up to 1, both ends included. The result is thus the largest
    // sample, and a sharper peak between two samples is missed.
    for (int j = 0; j <= 20; ++j) {
      const float t = float(j) / 20.0f;
      NiPoint3 d1, d2;
      FirstCubic<K>(t, k0, k1, d1);
      SecondCubic<K>(t, k0, k1, d2);
      const float k = d1.Cross(d2).Length() / d1.SqrLength();
      // Where the first derivative is zero, k is 0 / 0 and not a number; this comparison is then
      // false, so such samples drop out.
      if (k > best) best = k;
    }
  }
  return best;
}

// --- Table ---

template <class K>
void Common(NiKeyOperations& r) {
  // Sets just the memory side of a row. Functions that are not assigned afterwards stay null, and
  // callers test for that, as with FillDerived in the colour rows.
  r.NewArray = NewKeys<K>;
  r.DeleteArray = DeleteKeys<K>;
  r.CopyKey = CopyRecord<K>;
  r.KeySize = sizeof(K);
}

void FillNothing(NiKey*, uint32_t, uint8_t) {}
NiKey* NewNothing(uint32_t) { return nullptr; }
void DeleteNothing(NiKey*) {}
void CopyNothing(NiKey*, const NiKey*) {}
void SaveNothing(NiStream&, NiKey*, uint32_t) {}
NiKey* LoadNothing(NiStream&, uint32_t) { return nullptr; }

template <class K>
void NoneRow(NiKeyOperations& r) {
  // InsertKey stays null here, which is how NiInsertKeysAtRangeEnds knows to leave such keys
  // alone. Rows call this helper first and assign their own functions after it, since it would
  // overwrite them.
  r.FillDerived = FillNothing;
  r.NewArray = NewNothing;
  r.LoadKeys = LoadNothing;
  r.SaveKeys = SaveNothing;
  r.CopyKey = CopyNothing;
  r.DeleteArray = DeleteNothing;
  r.KeySize = sizeof(K);
}

std::array<NiKeyOperations, NiKeyOperationTable::ROW_COUNT> BuildTable() {
  std::array<NiKeyOperations, NiKeyOperationTable::ROW_COUNT> t{};
  // Must use the same index formula as NiKeyOperationTable::Row. Pairs of content and type that
  // are not set below remain empty rows with null functions.
  auto row = [&t](NiKeyContent c, NiKeyType k) -> NiKeyOperations& {
    return t[uint32_t(c) * NI_KEY_TYPE_COUNT + uint32_t(k)];
  };
  using C = NiKeyContent;
  using T = NiKeyType;

  // Float.
  {
    NiKeyOperations& r = row(C::FLOAT, T::NONE);
    NoneRow<NiFloatKey>(r);
    r.IsKeyEqual = EqFloat;
    r.Interpolate = InterpNothing;
  }
  // Linear and step keys share one record and one key type and differ in interpolation alone.
  for (T type : {T::LINEAR, T::STEP}) {
    NiKeyOperations& r = row(C::FLOAT, type);
    Common<NiFloatKey>(r);
    r.FillDerived = FillNothing;
    r.IsKeyEqual = EqFloat;
    r.Interpolate = type == T::LINEAR ? InterpFloatLinear
                                      : InterpStep<NiFloatKey, float, &NiFloatKey::m_fValue>;
    r.LoadKeys = [](NiStream& s, uint32_t n) {
      // 8 bytes are two floats, time and value. The lambdas capture nothing, which lets them
      // convert to the plain function pointers of the row.
      return LoadRecords<NiFloatKey>(s, n, 8, [](NiStream& st, NiFloatKey& k) {
        LoadFloat(st, k.m_fTime);
        LoadFloat(st, k.m_fValue);
      });
    };
    r.SaveKeys = [](NiStream& s, NiKey* keys, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i) {
        const NiFloatKey& k = static_cast<NiFloatKey*>(keys)[i];
        s.SaveValue(k.m_fTime);
        s.SaveValue(k.m_fValue);
      }
    };
  }
  {
    NiKeyOperations& r = row(C::FLOAT, T::BEZIER);
    Common<NiBezFloatKey>(r);
    // Nothing to derive: the tangents are read from the stream, and HermiteFloat computes its
    // cubic at each call.
    r.FillDerived = FillNothing;
    r.IsKeyEqual = EqFloatBez;
    r.Interpolate = InterpFloatCubic<NiBezFloatKey>;
    r.LoadKeys = [](NiStream& s, uint32_t n) {
      return LoadRecords<NiBezFloatKey>(s, n, 16, [](NiStream& st, NiBezFloatKey& k) {
        LoadFloat(st, k.m_fTime);
        LoadFloat(st, k.m_fValue);
        LoadFloat(st, k.m_fInTan);
        LoadFloat(st, k.m_fOutTan);
      });
    };
    r.SaveKeys = [](NiStream& s, NiKey* keys, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i) {
        const NiBezFloatKey& k = static_cast<NiBezFloatKey*>(keys)[i];
        s.SaveValue(k.m_fTime);
        s.SaveValue(k.m_fValue);
        s.SaveValue(k.m_fInTan);
        s.SaveValue(k.m_fOutTan);
      }
    };
  }
  {
    NiKeyOperations& r = row(C::FLOAT, T::TCB);
    Common<NiTCBFloatKey>(r);
    r.FillDerived = FillFloatTcb;
    r.IsKeyEqual = EqFloatTcb;
    r.Interpolate = InterpFloatCubic<NiTCBFloatKey>;
    r.LoadKeys = [](NiStream& s, uint32_t n) {
      // 20 bytes are five floats. The tangents are not part of the record; FillFloatTcb rebuilds
      // them from the values, the times and these three parameters.
      return LoadRecords<NiTCBFloatKey>(s, n, 20, [](NiStream& st, NiTCBFloatKey& k) {
        LoadFloat(st, k.m_fTime);
        LoadFloat(st, k.m_fValue);
        LoadFloat(st, k.m_fTension);
        LoadFloat(st, k.m_fContinuity);
        LoadFloat(st, k.m_fBias);
      });
    };
    r.SaveKeys = [](NiStream& s, NiKey* keys, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i) {
        const NiTCBFloatKey& k = static_cast<NiTCBFloatKey*>(keys)[i];
        s.SaveValue(k.m_fTime);
        s.SaveValue(k.m_fValue);
        s.SaveValue(k.m_fTension);
        s.SaveValue(k.m_fContinuity);
        s.SaveValue(k.m_fBias);
      }
    };
  }

  // Position.
  {
    NiKeyOperations& r = row(C::POS, T::NONE);
    NoneRow<NiPosKey>(r);
    r.IsKeyEqual = EqPos;
    r.Interpolate = InterpDefault<NiPoint3>;
    r.FirstDerivative = DerivZero;
    r.SecondDerivative = DerivZero;
    r.MaxCurvature = CurvatureZero;
  }
  for (T type : {T::LINEAR, T::STEP}) {
    NiKeyOperations& r = row(C::POS, type);
    Common<NiPosKey>(r);
    r.FillDerived = FillNothing;
    r.IsKeyEqual = EqPos;
    r.Interpolate = type == T::LINEAR ? InterpLinear<NiPosKey, NiPoint3>
                                      : InterpStep<NiPosKey, NiPoint3, &NiPosKey::m_kValue>;
    r.FirstDerivative = type == T::LINEAR ? FirstLinear : FirstStep;
    r.SecondDerivative = DerivZero;
    r.MaxCurvature = CurvatureZero;
    r.LoadKeys = [](NiStream& s, uint32_t n) {
      return LoadRecords<NiPosKey>(s, n, 16, [](NiStream& st, NiPosKey& k) {
        LoadFloat(st, k.m_fTime);
        LoadPoint(st, k.m_kValue);
      });
    };
    r.SaveKeys = [](NiStream& s, NiKey* keys, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i) {
        const NiPosKey& k = static_cast<NiPosKey*>(keys)[i];
        s.SaveValue(k.m_fTime);
        SavePoint(s, k.m_kValue);
      }
    };
  }
  {
    NiKeyOperations& r = row(C::POS, T::BEZIER);
    Common<NiBezPosKey>(r);
    r.FillDerived = FillPosBez;
    r.IsKeyEqual = EqPosBez;
    r.Interpolate = InterpPosCubic<NiBezPosKey>;
    r.FirstDerivative = FirstCubic<NiBezPosKey>;
    r.SecondDerivative = SecondCubic<NiBezPosKey>;
    r.LoadKeys = [](NiStream& s, uint32_t n) {
      // 40 bytes are ten floats: the time and three points. Coefficients are neither read nor
      // written, because FillPosBez derives them.
      return LoadRecords<NiBezPosKey>(s, n, 40, [](NiStream& st, NiBezPosKey& k) {
        LoadFloat(st, k.m_fTime);
        LoadPoint(st, k.m_kValue);
        LoadPoint(st, k.m_kInTan);
        LoadPoint(st, k.m_kOutTan);
      });
    };
    r.SaveKeys = [](NiStream& s, NiKey* keys, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i) {
        const NiBezPosKey& k = static_cast<NiBezPosKey*>(keys)[i];
        s.SaveValue(k.m_fTime);
        SavePoint(s, k.m_kValue);
        SavePoint(s, k.m_kInTan);
        SavePoint(s, k.m_kOutTan);
      }
    };
  }
  {
    NiKeyOperations& r = row(C::POS, T::TCB);
    Common<NiTCBPosKey>(r);
    r.FillDerived = FillPosTcb;
    r.IsKeyEqual = EqPosTcb;
    r.Interpolate = InterpPosCubic<NiTCBPosKey>;
    r.FirstDerivative = FirstCubic<NiTCBPosKey>;
    r.SecondDerivative = SecondCubic<NiTCBPosKey>;
    r.LoadKeys = [](NiStream& s, uint32_t n) {
      return LoadRecords<NiTCBPosKey>(s, n, 28, [](NiStream& st, NiTCBPosKey& k) {
        LoadFloat(st, k.m_fTime);
        LoadPoint(st, k.m_kValue);
        LoadFloat(st, k.m_fTension);
        LoadFloat(st, k.m_fContinuity);
        LoadFloat(st, k.m_fBias);
      });
    };
    r.SaveKeys = [](NiStream& s, NiKey* keys, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i) {
        const NiTCBPosKey& k = static_cast<NiTCBPosKey*>(keys)[i];
        s.SaveValue(k.m_fTime);
        SavePoint(s, k.m_kValue);
        s.SaveValue(k.m_fTension);
        s.SaveValue(k.m_fContinuity);
        s.SaveValue(k.m_fBias);
      }
    };
  }

  // Rotation.
  {
    NiKeyOperations& r = row(C::ROT, T::NONE);
    NoneRow<NiRotKey>(r);
    r.FillDerived = FillRotSigns;
    r.IsKeyEqual = EqRot;
    r.Interpolate = InterpDefault<NiQuaternion>;
  }
  // Record functions shared by the linear and step rotation rows. Both work on plain NiRotKey, so
  // they must not be used for a row with a larger key, whose array step would differ.
  auto rotRecords = [](NiKeyOperations& r) {
    r.LoadKeys = [](NiStream& s, uint32_t n) {
      return LoadRecords<NiRotKey>(s, n, 20, [](NiStream& st, NiRotKey& k) {
        LoadFloat(st, k.m_fTime);
        LoadQuat(st, k.m_kValue);
      });
    };
    r.SaveKeys = [](NiStream& s, NiKey* keys, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i) {
        NiRotKey& k = static_cast<NiRotKey*>(keys)[i];
        s.SaveValue(k.m_fTime);
        SaveQuat(s, k.m_kValue);
      }
    };
  };
  for (T type : {T::LINEAR, T::STEP}) {
    NiKeyOperations& r = row(C::ROT, type);
    Common<NiRotKey>(r);
    r.FillDerived = FillRotSigns;
    r.IsKeyEqual = EqRot;
    r.Interpolate = type == T::LINEAR ? InterpRotLinear
                                      : InterpStep<NiRotKey, NiQuaternion, &NiRotKey::m_kValue>;
    rotRecords(r);
  }
  {
    NiKeyOperations& r = row(C::ROT, T::BEZIER);
    Common<NiBezRotKey>(r);
    r.FillDerived = FillRotBez;
    r.IsKeyEqual = EqRotBez;
    r.Interpolate = InterpRotBez;
    // Same record as the linear keys, read into the larger key.
    r.LoadKeys = [](NiStream& s, uint32_t n) {
      return LoadRecords<NiBezRotKey>(s, n, 20, [](NiStream& st, NiBezRotKey& k) {
        LoadFloat(st, k.m_fTime);
        LoadQuat(st, k.m_kValue);
      });
    };
    r.SaveKeys = [](NiStream& s, NiKey* keys, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i) {
        NiBezRotKey& k = static_cast<NiBezRotKey*>(keys)[i];
        s.SaveValue(k.m_fTime);
        SaveQuat(s, k.m_kValue);
      }
    };
  }
  {
    NiKeyOperations& r = row(C::ROT, T::TCB);
    Common<NiTCBRotKey>(r);
    r.FillDerived = FillRotTcb;
    r.IsKeyEqual = EqRotTcb;
    r.Interpolate = InterpRotTcb;
    r.LoadKeys = [](NiStream& s, uint32_t n) {
      // 32 bytes are eight floats: time, four quaternion components and three parameters. The
      // control rotations come from FillRotTcb.
      return LoadRecords<NiTCBRotKey>(s, n, 32, [](NiStream& st, NiTCBRotKey& k) {
        LoadFloat(st, k.m_fTime);
        LoadQuat(st, k.m_kValue);
        LoadFloat(st, k.m_fTension);
        LoadFloat(st, k.m_fContinuity);
        LoadFloat(st, k.m_fBias);
      });
    };
    r.SaveKeys = [](NiStream& s, NiKey* keys, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i) {
        NiTCBRotKey& k = static_cast<NiTCBRotKey*>(keys)[i];
        s.SaveValue(k.m_fTime);
        SaveQuat(s, k.m_kValue);
        s.SaveValue(k.m_fTension);
        s.SaveValue(k.m_fContinuity);
        s.SaveValue(k.m_fBias);
      }
    };
  }
  {
    NiKeyOperations& r = row(C::ROT, T::EULER);
    Common<NiEulerRotKey>(r);
    // These assignments have to follow Common, which sets the plain versions. With those, the
    // channel arrays would not be copied or cleared by the functions meant for them.
    r.DeleteArray = DeleteEuler;
    r.CopyKey = CopyEuler;
    r.FillDerived = FillRotEuler;
    r.IsKeyEqual = EqRotEuler;
    r.Interpolate = InterpRotEuler;
    r.LoadKeys = LoadEuler;
    r.SaveKeys = SaveEuler;
  }

  // Colour: no derived fields at all.
  {
    NiKeyOperations& r = row(C::COLOR, T::NONE);
    NoneRow<NiColorKey>(r);
    // Takes out the do-nothing function NoneRow has just set, so that every colour row agrees in
    // having no FillDerived.
    r.FillDerived = nullptr;
    r.IsKeyEqual = EqColor;
    r.Interpolate = InterpDefault<NiColorRGBA>;
  }
  for (T type : {T::LINEAR, T::STEP}) {
    NiKeyOperations& r = row(C::COLOR, type);
    Common<NiColorKey>(r);
    r.IsKeyEqual = EqColor;
    r.Interpolate = type == T::LINEAR ? InterpColorLinear
                                      : InterpStep<NiColorKey, NiColorRGBA, &NiColorKey::m_kValue>;
    r.LoadKeys = [](NiStream& s, uint32_t n) {
      return LoadRecords<NiColorKey>(s, n, 20, [](NiStream& st, NiColorKey& k) {
        LoadFloat(st, k.m_fTime);
        LoadColor(st, k.m_kValue);
      });
    };
    r.SaveKeys = [](NiStream& s, NiKey* keys, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i) {
        const NiColorKey& k = static_cast<NiColorKey*>(keys)[i];
        s.SaveValue(k.m_fTime);
        SaveColor(s, k.m_kValue);
      }
    };
  }

  // Boolean.
  {
    NiKeyOperations& r = row(C::BOOL, T::NONE);
    NoneRow<NiBoolKey>(r);
    r.IsKeyEqual = EqBool;
    r.Interpolate = InterpDefault<bool>;
  }
  {
    // Booleans can just step. The other curved and linear rows for them stay empty, and evaluating
    // such a type returns the default, false.
    NiKeyOperations& r = row(C::BOOL, T::STEP);
    Common<NiBoolKey>(r);
    r.FillDerived = FillNothing;
    r.IsKeyEqual = EqBool;
    r.Interpolate = InterpBoolStep;
    r.LoadKeys = [](NiStream& s, uint32_t n) {
      return LoadRecords<NiBoolKey>(s, n, 5, [](NiStream& st, NiBoolKey& k) {
        LoadFloat(st, k.m_fTime);
        uint8_t b = 0;
        st.LoadValue(b);
        // Any non-zero byte becomes 1, so EqBool can compare the stored bytes directly and a later
        // save writes 0 or 1.
        k.m_ucValue = b ? 1 : 0;
      });
    };
    r.SaveKeys = [](NiStream& s, NiKey* keys, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i) {
        const NiBoolKey& k = static_cast<NiBoolKey*>(keys)[i];
        s.SaveValue(k.m_fTime);
        s.SaveValue(k.m_ucValue);
      }
    };
  }
  // Insertion, every row but the empty ones.
  row(C::FLOAT, T::LINEAR).InsertKey = InsertKeyOf<NiFloatKey, C::FLOAT, T::LINEAR>;
  row(C::FLOAT, T::STEP).InsertKey = InsertKeyOf<NiFloatKey, C::FLOAT, T::STEP>;
  row(C::FLOAT, T::BEZIER).InsertKey = InsertKeyOf<NiBezFloatKey, C::FLOAT, T::BEZIER>;
  row(C::FLOAT, T::TCB).InsertKey = InsertKeyOf<NiTCBFloatKey, C::FLOAT, T::TCB>;
  row(C::POS, T::LINEAR).InsertKey = InsertKeyOf<NiPosKey, C::POS, T::LINEAR>;
  row(C::POS, T::STEP).InsertKey = InsertKeyOf<NiPosKey, C::POS, T::STEP>;
  row(C::POS, T::BEZIER).InsertKey = InsertKeyOf<NiBezPosKey, C::POS, T::BEZIER>;
  row(C::POS, T::TCB).InsertKey = InsertKeyOf<NiTCBPosKey, C::POS, T::TCB>;
  row(C::ROT, T::LINEAR).InsertKey = InsertKeyOf<NiRotKey, C::ROT, T::LINEAR>;
  row(C::ROT, T::STEP).InsertKey = InsertKeyOf<NiRotKey, C::ROT, T::STEP>;
  row(C::ROT, T::BEZIER).InsertKey = InsertKeyOf<NiBezRotKey, C::ROT, T::BEZIER>;
  row(C::ROT, T::TCB).InsertKey = InsertKeyOf<NiTCBRotKey, C::ROT, T::TCB>;
  // An Euler insertion goes into the channels and not into the outer array, hence its own function
  // instead of InsertKeyOf.
  row(C::ROT, T::EULER).InsertKey = InsertEuler;
  row(C::COLOR, T::LINEAR).InsertKey = InsertKeyOf<NiColorKey, C::COLOR, T::LINEAR>;
  row(C::COLOR, T::STEP).InsertKey = InsertKeyOf<NiColorKey, C::COLOR, T::STEP>;
  row(C::BOOL, T::STEP).InsertKey = InsertKeyOf<NiBoolKey, C::BOOL, T::STEP>;
  row(C::POS, T::BEZIER).MaxCurvature = MaxCurvatureOf<NiBezPosKey>;
  row(C::POS, T::TCB).MaxCurvature = MaxCurvatureOf<NiTCBPosKey>;
  return t;
}

const NiKeyOperations kEmptyRow{};

// The search and interpolation shared by every content; `get` reads a key's
// own value. `linear`, where given, is the content's linear interpolation
// written out (the table's own, the same arithmetic), so the most common keys
// skip the table and its call through a pointer.
template <class V, class Get, class Linear = std::nullptr_t>
V EvaluateKeys(float time, NiKey* keys, NiKeyContent content, NiKeyType type, uint32_t count,
               uint32_t& hint, uint8_t stride, V value, Get get, Linear linear = nullptr) {
  constexpr bool kHasLinear = !std::is_same_v<Linear, std::nullptr_t>;
  const bool direct = kHasLinear && type == NiKeyType::LINEAR;
  // On the direct path the row stays null, which the next test allows for. The later uses of row
  // are reached only by other types, so they do not meet that null.
  const NiKeyOperations* row = direct ? nullptr : &NiKeyOperationTable::Row(content, type);
  if (!keys || count == 0 || (row && !row->Interpolate)) return value;
  // Has to come before the test for one key: a lone Euler key would otherwise return its stored
  // rotation instead of its channels. The first key is passed twice, along with the unscaled time,
  // and any further keys are ignored.
  if (content == NiKeyContent::ROT && type == NiKeyType::EULER) {
    row->Interpolate(time, keys, keys, &value);
    return value;
  }
  // A single key holds at every time, before it as well as after it, and the hint is left alone.
  if (count == 1) return get(keys);
  if constexpr (kHasLinear) {
    // Frame after frame the time mostly stays between the hinted key and the
    // next: the search below would end at once, so it is not entered.
    if (direct && hint < count - 1) {
      // The hint is below count - 1, so both keys exist. For keys at 0, 1 and 2 with hint 1, time
      // 1.5 gives t = 0.5 at once; time 2.5 fails the test and goes on to the search.
      NiKey* k0 = NiKeyAt<NiKey>(keys, hint, stride);
      NiKey* k1 = NiKeyAt<NiKey>(keys, hint + 1, stride);
      if (k0->m_fTime <= time && k1->m_fTime >= time)
        return linear((time - k0->m_fTime) / (k1->m_fTime - k0->m_fTime), k0, k1);
    }
  }
  // A hint past the last key cannot come from an earlier call.
  if (hint > count - 1 || NiKeyAt<NiKey>(keys, hint, stride)->m_fTime > time) hint = 0;
  // Starts behind the hinted key, so playing forward continues where the last call ended, while
  // going back restarts at key 0. A time before the first key still uses the first segment, with a
  // negative t: linear keys of 10 at time 1 and 20 at time 2 give 0 at time 0. The clamped form
  // avoids this.
  uint32_t found = hint + 1;
  // Unrolled by four while four keys remain; the same result as a plain scan.
  while (found + 3 < count) {
    // All four reads stay inside the array because found + 3 is below count. After a break the
    // plain loop below stops at once, as found already names the first key not earlier than the
    // time.
    if (NiKeyAt<NiKey>(keys, found, stride)->m_fTime >= time) break;
    if (NiKeyAt<NiKey>(keys, found + 1, stride)->m_fTime >= time) {
      found += 1;
      break;
    }
    if (NiKeyAt<NiKey>(keys, found + 2, stride)->m_fTime >= time) {
      found += 2;
      break;
    }
    if (NiKeyAt<NiKey>(keys, found + 3, stride)->m_fTime >= time) {
      found += 3;
      break;
    }
    found += 4;
  }
  while (found < count && !(NiKeyAt<NiKey>(keys, found, stride)->m_fTime >= time)) ++found;
  // Past the last key every key was passed: the hint rests on the last key,
  // whose value holds, rather than reading beyond the array.
  if (found >= count) {
    // With the hint on the last key, a later time reaches this point again without a search. A
    // time that is not a number passes every comparison above and ends here too.
    hint = count - 1;
    return get(NiKeyAt<NiKey>(keys, hint, stride));
  }
  // The segment's first key becomes the hint for the next call. A time exactly on a key belongs to
  // the segment that ends there, so t is 1 and step keys already show the new value.
  hint = found - 1;
  NiKey* k0 = NiKeyAt<NiKey>(keys, hint, stride);
  NiKey* k1 = NiKeyAt<NiKey>(keys, found, stride);
  const float t = (time - k0->m_fTime) / (k1->m_fTime - k0->m_fTime);
  if constexpr (kHasLinear) {
    if (direct) return linear(t, k0, k1);
  }
  row->Interpolate(t, k0, k1, &value);
  return value;
}

template <class V, class Get>
V EvaluateClampedKeys(float time, NiKey* keys, NiKeyContent content, NiKeyType type, uint32_t count,
                      uint8_t stride, V value, Get get) {
  if (!keys || count == 0) return value;
  // Euler keys skip the clamp, because the outer key's time says nothing about the range of its
  // channels.
  if (type != NiKeyType::EULER) {
    if (time < keys->m_fTime) return get(keys);
    NiKey* last = NiKeyAt<NiKey>(keys, count - 1, stride);
    if (time > last->m_fTime) return get(last);
  }
  // A fresh hint makes each clamped call search from the first key, so it suits single lookups
  // more than playback. No linear shortcut is passed, so the row does the interpolation.
  uint32_t hint = 0;
  return EvaluateKeys(time, keys, content, type, count, hint, stride, value, get);
}

// These getters read the value through the content's base key, so they fit each of its key types,
// whatever the array step.
float GetFloat(NiKey* k) { return static_cast<NiFloatKey*>(k)->m_fValue; }
NiPoint3 GetPos(NiKey* k) { return static_cast<NiPosKey*>(k)->m_kValue; }
NiQuaternion GetRot(NiKey* k) { return static_cast<NiRotKey*>(k)->m_kValue; }
NiColorRGBA GetColor(NiKey* k) { return static_cast<NiColorKey*>(k)->m_kValue; }
bool GetBool(NiKey* k) { return static_cast<NiBoolKey*>(k)->m_ucValue != 0; }

// The same colour that InterpDefault writes, used where evaluation returns before any
// interpolation.
const NiColorRGBA kDefaultColor{0, 0, 0, 1};

}  // namespace

const NiKeyOperations& NiKeyOperationTable::Row(NiKeyContent content, NiKeyType type) {
  // Built on the first call and shared from then on; C++ guarantees that this initialisation runs
  // once, even with several threads.
  static const std::array<NiKeyOperations, ROW_COUNT> table = BuildTable();
  const uint32_t c = uint32_t(content), k = uint32_t(type);
  // Values outside the enums get a row of null functions instead of an error, so callers test the
  // function they need.
  if (c >= NI_KEY_CONTENT_COUNT || k >= NI_KEY_TYPE_COUNT) return kEmptyRow;
  return table[c * NI_KEY_TYPE_COUNT + k];
}

uint32_t NiKeyArrayCount(const NiKey* keys) {
  // Reads the count NewKeys stored, so the pointer must be the start of such an array. A pointer
  // to a later key, or to memory from elsewhere, would read unrelated bytes. Null counts as 0.
  return keys ? reinterpret_cast<const uint32_t*>(keys)[-1] : 0;
}

void NiEulerRotKey::ClearEulerChannels() {
  for (int c = 0; c < 3; ++c) {
    if (m_apkKeys[c]) {
      // The type picks the function that frees the array, so it must still match the array here
      // and is reset afterwards.
      const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::FLOAT, m_aeType[c]);
      if (row.DeleteArray) row.DeleteArray(m_apkKeys[c]);
    }
    m_apkKeys[c] = nullptr;
    m_auiNumKeys[c] = 0;
    m_aeType[c] = NiKeyType::NONE;
  }
}

void NiEulerRotKey::SetEulerChannels(const uint32_t counts[3], NiKey* const arrays[3],
                                     const NiKeyType types[3]) {
  // Old channels are freed first, so the arrays passed in must not be the ones this key already
  // holds. From here on the key owns the new arrays and ClearEulerChannels will free them; they
  // have to come from their float row's NewArray.
  ClearEulerChannels();
  for (int c = 0; c < 3; ++c) {
    m_auiNumKeys[c] = counts[c];
    m_apkKeys[c] = arrays[c];
    m_aeType[c] = types[c];
    // The step is derived from the type and not passed in, so it agrees with how the array was
    // made. An empty channel gets 0.
    m_aucKeySize[c] = counts[c] ? NiKeyOperationTable::KeySize(NiKeyContent::FLOAT, types[c]) : 0;
    m_auiLastIdx[c] = 0;
  }
}

// Float NONE arrays write nothing: the result is the default the output
// starts from.
float NiFloatKey::Evaluate(float time, NiKey* keys, NiKeyType type, uint32_t count,
                           uint32_t& lastIdx, uint8_t stride) {
  // lastIdx is the caller's hint and is updated here, so each animated track should keep its own.
  // The lambda calls the very function that the linear row holds, which keeps the shortcut and the
  // table in agreement.
  return EvaluateKeys(time, keys, NiKeyContent::FLOAT, type, count, lastIdx, stride, 0.0f, GetFloat,
                      [](float t, NiKey* a, NiKey* b) {
                        float v;
                        InterpFloatLinear(t, a, b, &v);
                        return v;
                      });
}
float NiFloatKey::EvaluateClamped(float time, NiKey* keys, NiKeyType type, uint32_t count,
                                  uint8_t stride) {
  return EvaluateClampedKeys(time, keys, NiKeyContent::FLOAT, type, count, stride, 0.0f, GetFloat);
}
NiPoint3 NiPosKey::Evaluate(float time, NiKey* keys, NiKeyType type, uint32_t count,
                            uint32_t& lastIdx, uint8_t stride) {
  return EvaluateKeys(time, keys, NiKeyContent::POS, type, count, lastIdx, stride,
                      NiPoint3(0, 0, 0), GetPos, [](float t, NiKey* a, NiKey* b) {
                        NiPoint3 v;
                        InterpLinear<NiPosKey, NiPoint3>(t, a, b, &v);
                        return v;
                      });
}
NiPoint3 NiPosKey::EvaluateClamped(float time, NiKey* keys, NiKeyType type, uint32_t count,
                                   uint8_t stride) {
  return EvaluateClampedKeys(time, keys, NiKeyContent::POS, type, count, stride, NiPoint3(0, 0, 0),
                             GetPos);
}
NiQuaternion NiRotKey::Evaluate(float time, NiKey* keys, NiKeyType type, uint32_t count,
                                uint32_t& lastIdx, uint8_t stride) {
  return EvaluateKeys(time, keys, NiKeyContent::ROT, type, count, lastIdx, stride,
                      NiQuaternion(1, 0, 0, 0), GetRot, [](float t, NiKey* a, NiKey* b) {
                        NiQuaternion v;
                        InterpRotLinear(t, a, b, &v);
                        return v;
                      });
}
NiQuaternion NiRotKey::EvaluateClamped(float time, NiKey* keys, NiKeyType type, uint32_t count,
                                       uint8_t stride) {
  return EvaluateClampedKeys(time, keys, NiKeyContent::ROT, type, count, stride,
                             NiQuaternion(1, 0, 0, 0), GetRot);
}
NiColorRGBA NiColorKey::Evaluate(float time, NiKey* keys, NiKeyType type, uint32_t count,
                                 uint32_t& lastIdx, uint8_t stride) {
  // No linear shortcut is passed for colours, so linear colour keys go through the table as well.
  return EvaluateKeys(time, keys, NiKeyContent::COLOR, type, count, lastIdx, stride, kDefaultColor,
                      GetColor);
}
NiColorRGBA NiColorKey::EvaluateClamped(float time, NiKey* keys, NiKeyType type, uint32_t count,
                                        uint8_t stride) {
  return EvaluateClampedKeys(time, keys, NiKeyContent::COLOR, type, count, stride, kDefaultColor,
                             GetColor);
}
bool NiBoolKey::Evaluate(float time, NiKey* keys, NiKeyType type, uint32_t count, uint32_t& lastIdx,
                         uint8_t stride) {
  return EvaluateKeys(time, keys, NiKeyContent::BOOL, type, count, lastIdx, stride, false, GetBool);
}
bool NiBoolKey::EvaluateClamped(float time, NiKey* keys, NiKeyType type, uint32_t count,
                                uint8_t stride) {
  return EvaluateClampedKeys(time, keys, NiKeyContent::BOOL, type, count, stride, false, GetBool);
}

void NiCopyKeyRange(NiKeyContent content, NiKeyType type, NiKey* keys, uint32_t count, float start,
                    float end, NiKey*& outKeys, uint32_t& outCount) {
  // The outputs are cleared before anything else, so an empty result reads as null and 0. An array
  // they held before is not freed here.
  outKeys = nullptr;
  outCount = 0;
  if (content == NiKeyContent::ROT && type == NiKeyType::EULER) {
    uint32_t counts[3] = {0, 0, 0};
    NiKey* arrays[3] = {nullptr, nullptr, nullptr};
    NiKeyType types[3] = {NiKeyType::NONE, NiKeyType::NONE, NiKeyType::NONE};
    if (keys && count) {
      NiEulerRotKey* source = static_cast<NiEulerRotKey*>(keys);
      for (int c = 0; c < 3; ++c) {
        types[c] = source->m_aeType[c];
        // Each channel is cut on its own, as its keys have their own times. The channel keeps its
        // type even if no key falls into the range.
        NiCopyKeyRange(NiKeyContent::FLOAT, source->m_aeType[c], source->m_apkKeys[c],
                       source->m_auiNumKeys[c], start, end, arrays[c], counts[c]);
      }
    }
    outKeys = NewKeys<NiEulerRotKey>(1);
    outCount = 1;
    // Hands the cut arrays to the new key, which owns them from now on. An Euler result therefore
    // has one key even when the input was empty.
    static_cast<NiEulerRotKey*>(outKeys)->SetEulerChannels(counts, arrays, types);
    return;
  }
  const NiKeyOperations& row = NiKeyOperationTable::Row(content, type);
  if (!keys || !count || !row.NewArray || !row.KeySize) return;
  // Keys must be sorted by time, since the loop stops at the first one past the end. Both limits
  // are inclusive: times 0, 1, 2, 3 with the range 1 to 2 give first = 1 and inside = 2.
  uint32_t first = 0, inside = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const float t = NiKeyAt<NiKey>(keys, i, row.KeySize)->m_fTime;
    if (t < start) {
      first = i + 1;
      continue;
    }
    if (t > end) break;
    ++inside;
  }
  if (!inside) return;
  outKeys = row.NewArray(inside);
  outCount = inside;
  for (uint32_t i = 0; i < inside; ++i) {
    NiKey* d = NiKeyAt<NiKey>(outKeys, i, row.KeySize);
    // Derived fields are copied, not computed anew, so the keys at the cut keep tangents shaped by
    // neighbours outside the range, and the segments keep their form.
    row.CopyKey(d, NiKeyAt<NiKey>(keys, first + i, row.KeySize));
    // Times are moved so that the range begins at 0: the keys at 1 and 2 of the example become 0
    // and 1.
    d->m_fTime -= start;
  }
}

void NiInsertKeysAtRangeEnds(NiKeyContent content, NiKeyType type, NiKey** keys, uint32_t* count,
                             float start, float end) {
  if (content == NiKeyContent::ROT && type == NiKeyType::EULER) {
    if (!*keys) return;
    for (uint32_t i = 0; i < *count; ++i) {
      NiEulerRotKey* k = static_cast<NiEulerRotKey*>(*keys) + i;
      for (int c = 0; c < 3; ++c) {
        if (!k->m_auiNumKeys[c]) continue;
        NiInsertKeysAtRangeEnds(NiKeyContent::FLOAT, k->m_aeType[c], &k->m_apkKeys[c],
                                &k->m_auiNumKeys[c], start, end);
        // Insertion can shift the keys, so the channel's hint goes back to the first one.
        k->m_auiLastIdx[c] = 0;
        k->m_aucKeySize[c] = NiKeyOperationTable::KeySize(NiKeyContent::FLOAT, k->m_aeType[c]);
      }
    }
    return;
  }
  const NiKeyOperations& row = NiKeyOperationTable::Row(content, type);
  if (!row.InsertKey) return;
  // A lone key at the start already holds for the whole range, so a second one would add nothing.
  if (*count == 1 && (*keys)->m_fTime == start) return;
  // The second call works on the array and count that the first one replaced. A refusal can be
  // ignored, because it means a key sits at that time already. Calling this before NiCopyKeyRange
  // on the same range gives the copy keys exactly at both ends.
  row.InsertKey(start, keys, count);
  row.InsertKey(end, keys, count);
}

// A segment without direction gives the zero tangent and curvature 0
// instead of dividing by its zero length.
void NiPosKey::ComputeFrame(float t, const NiKey* key, const NiKey* next, NiKeyType type,
                            NiPoint3& tangent, NiPoint3& normal, NiPoint3& binormal,
                            float& curvature) {
  const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::POS, type);
  NiPoint3 d1, d2;
  if (row.FirstDerivative) row.FirstDerivative(t, key, next, d1);
  if (row.SecondDerivative) row.SecondDerivative(t, key, next, d2);
  const float len = d1.Length();
  tangent = len > 0.0f ? d1 * (1.0f / len) : NiPoint3(0, 0, 0);
  const float sqr = d1.SqrLength();
  curvature = sqr > 0.0f ? d1.Cross(d2).Length() / sqr : 0.0f;
  if (std::fabs(curvature) > 1e-6f) {
    // This is the part of d2 at right angles to d1, scaled by the squared length to avoid a
    // division. For d1 = (2, 0, 0) and d2 = (1, 3, 0) it is (4, 12, 0) - (4, 0, 0) = (0, 12, 0).
    normal = d2 * sqr - d1 * d1.Dot(d2);
  } else {
    // A nearly straight path has no bend to take a normal from, so one at right angles to the
    // tangent is chosen. Swapping x and y fails for a tangent along z, where both are 0; that case
    // uses y and z instead, so (0, 0, 1) gives (0, -1, 0).
    curvature = 0.0f;
    normal = std::fabs(tangent.x) > 1e-6f || std::fabs(tangent.y) > 1e-6f
                 ? NiPoint3(tangent.y, -tangent.x, 0)
                 : NiPoint3(0, -tangent.z, tangent.y);
  }
  const float n = normal.Length();
  // A zero tangent leads to a zero normal here, and the cross product below then makes the
  // binormal zero too.
  normal = n > 1e-6f ? normal * (1.0f / n) : NiPoint3(0, 0, 0);
  binormal = tangent.Cross(normal);
}

void NiLoadStreamValue(NiStream& stream, float& value) { stream.LoadValue(value); }
void NiLoadStreamValue(NiStream& stream, NiPoint3& value) {
  stream.LoadValue(value.x);
  stream.LoadValue(value.y);
  stream.LoadValue(value.z);
}
// The stream holds w first, then x, y and z. The matching save function must keep this order, or
// files written by it would read back as other rotations.
void NiLoadStreamValue(NiStream& stream, NiQuaternion& value) {
  stream.LoadValue(value.m_fW);
  stream.LoadValue(value.m_fX);
  stream.LoadValue(value.m_fY);
  stream.LoadValue(value.m_fZ);
}
void NiLoadStreamValue(NiStream& stream, NiColorRGBA& value) {
  stream.LoadValue(value.r);
  stream.LoadValue(value.g);
  stream.LoadValue(value.b);
  stream.LoadValue(value.a);
}
void NiSaveStreamValue(NiStream& stream, const float& value) { stream.SaveValue(value); }
void NiSaveStreamValue(NiStream& stream, const NiPoint3& value) {
  stream.SaveValue(value.x);
  stream.SaveValue(value.y);
  stream.SaveValue(value.z);
}
// Writes the value as given; the snapping of key rotations happens in SaveQuat before this is
// called.
void NiSaveStreamValue(NiStream& stream, const NiQuaternion& value) {
  stream.SaveValue(value.m_fW);
  stream.SaveValue(value.m_fX);
  stream.SaveValue(value.m_fY);
  stream.SaveValue(value.m_fZ);
}
void NiSaveStreamValue(NiStream& stream, const NiColorRGBA& value) {
  stream.SaveValue(value.r);
  stream.SaveValue(value.g);
  stream.SaveValue(value.b);
  stream.SaveValue(value.a);
}
