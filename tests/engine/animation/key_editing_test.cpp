/*
 * Checks the operations that edit key arrays in place or copy parts of them, and the curve
 * measures for position keys. Every test takes a row of NiKeyOperationTable for one content and
 * type, makes its arrays with that row and frees them with it. Insertion may replace the array and
 * raise the count, which is why both are passed by address and must be read again afterwards.
 */
#include <gtest/gtest.h>
#include <vector>

#include "engine/animation/ni_animation_key.h"

namespace {

using C = NiKeyContent;
using T = NiKeyType;

template <class K>
K* Keys(NiKey* keys) {
  return static_cast<K*>(keys);
}

// Each call makes a new array, which the caller must free with the Bezier float row.
NiKey* BezierCurve() {
  // (0, 0) leaving with slope 2, (2, 4) arriving with slope 1.
  NiKey* keys = NiKeyOperationTable::Row(C::FLOAT, T::BEZIER).NewArray(2);
  auto* k = Keys<NiBezFloatKey>(keys);
  k[0].m_fTime = 0;
  k[0].m_fValue = 0;
  k[0].m_fOutTan = 2;
  k[1].m_fTime = 2;
  k[1].m_fValue = 4;
  k[1].m_fInTan = 1;
  return keys;
}

TEST(KeyEditing, InsertingAtAnExistingTimeIsRefused) {
  NiKey* keys = BezierCurve();
  uint32_t count = 2;
  NiKey* before = keys;
  EXPECT_FALSE(NiKeyOperationTable::Row(C::FLOAT, T::BEZIER).InsertKey(2.0f, &keys, &count));
  // A refused insertion leaves the array pointer and the count as they were, so the caller can go
  // on using both.
  EXPECT_EQ(keys, before);
  EXPECT_EQ(count, 2u);
  NiKeyOperationTable::Row(C::FLOAT, T::BEZIER).DeleteArray(keys);
}

TEST(KeyEditing, SplittingABezierCurveKeepsItsShape) {
  NiKey* original = BezierCurve();
  NiKey* edited = BezierCurve();
  uint32_t count = 2;
  const NiKeyOperations& row = NiKeyOperationTable::Row(C::FLOAT, T::BEZIER);
  ASSERT_TRUE(row.InsertKey(0.5f, &edited, &count));
  ASSERT_EQ(count, 3u);
  EXPECT_FLOAT_EQ(Keys<NiBezFloatKey>(edited)[1].m_fTime, 0.5f);
  // The times take in both ends, the new key at 0.5, and points on either side of it, so both
  // halves of the split segment are compared with the uncut curve.
  for (float time : {0.0f, 0.25f, 0.5f, 0.9f, 1.3f, 2.0f}) {
    SCOPED_TRACE(time);
    // Evaluate takes this index by reference, so each array gets its own; an index left by the
    // three-key array need not fit the two-key one.
    uint32_t h0 = 0, h1 = 0;
    EXPECT_NEAR(NiFloatKey::Evaluate(time, edited, T::BEZIER, 3, h1, sizeof(NiBezFloatKey)),
                NiFloatKey::Evaluate(time, original, T::BEZIER, 2, h0, sizeof(NiBezFloatKey)),
                1e-5f);
  }
  row.DeleteArray(original);
  row.DeleteArray(edited);
}

TEST(KeyEditing, InsertedValuesComeFromClampedEvaluation) {
  struct Case {
    const char* name;
    uint32_t keys;  // linear keys (1, 10), (2, 20) when 2
    float time;
    float expected;
    uint32_t position;
  };
  // Outside the keys the nearest end value is repeated: 10 at time 0 and 20 at time 5. Halfway
  // between the keys, 1.5 gives 15. An empty array has nothing to evaluate, so its first key gets
  // 0.
  const Case cases[] = {
      {"before the first key", 2, 0.0f, 10.0f, 0},
      {"between keys", 2, 1.5f, 15.0f, 1},
      {"after the last key", 2, 5.0f, 20.0f, 2},
      {"into an empty array", 0, 1.0f, 0.0f, 0},
  };
  const NiKeyOperations& row = NiKeyOperationTable::Row(C::FLOAT, T::LINEAR);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty case starts from a null pointer, so InsertKey has to make the array itself.
    NiKey* keys = c.keys ? row.NewArray(c.keys) : nullptr;
    for (uint32_t i = 0; i < c.keys; ++i) {
      Keys<NiFloatKey>(keys)[i].m_fTime = float(i + 1);
      Keys<NiFloatKey>(keys)[i].m_fValue = 10.0f * float(i + 1);
    }
    uint32_t count = c.keys;
    ASSERT_TRUE(row.InsertKey(c.time, &keys, &count));
    EXPECT_EQ(count, c.keys + 1);
    // The array carries its own count, which has to stay in step with the caller's.
    EXPECT_EQ(NiKeyArrayCount(keys), c.keys + 1);
    EXPECT_EQ(Keys<NiFloatKey>(keys)[c.position].m_fTime, c.time);
    EXPECT_FLOAT_EQ(Keys<NiFloatKey>(keys)[c.position].m_fValue, c.expected);
    row.DeleteArray(keys);
  }
}

TEST(KeyEditing, CopyKeyRangeShiftsTheKeysInside) {
  struct Case {
    const char* name;
    float start, end;
    std::vector<float> times;
  };
  // Times are shifted by the start of the range. From 1 to 2 the keys at 1 and 1.5 become 0 and
  // 0.5; with a start of -1 all times move up by 1, so 0, 1, 1.5 and 3 become 1, 2, 2.5 and 4.
  const Case cases[] = {
      {"middle", 1, 2, {0, 0.5f}},
      {"everything", -1, 9, {1, 2, 2.5f, 4}},
      {"nothing", 3.5f, 3.9f, {}},
      {"start after end", 2, 1, {}},
  };
  const NiKeyOperations& row = NiKeyOperationTable::Row(C::POS, T::LINEAR);
  NiKey* keys = row.NewArray(4);
  const float times[] = {0, 1, 1.5f, 3};
  for (int i = 0; i < 4; ++i) {
    Keys<NiPosKey>(keys)[i].m_fTime = times[i];
    Keys<NiPosKey>(keys)[i].m_kValue = NiPoint3(float(i), 0, 0);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NiKey* out = nullptr;
    // A stale 99 shows that the count is written even when no key is inside the range; the array
    // pointer then stays null.
    uint32_t count = 99;
    NiCopyKeyRange(C::POS, T::LINEAR, keys, 4, c.start, c.end, out, count);
    ASSERT_EQ(count, c.times.size());
    EXPECT_EQ(out == nullptr, c.times.empty());
    for (uint32_t i = 0; i < count; ++i) EXPECT_FLOAT_EQ(Keys<NiPosKey>(out)[i].m_fTime, c.times[i]);
    row.DeleteArray(out);
  }
  row.DeleteArray(keys);
}

TEST(KeyEditing, RangeEndsGetKeys) {
  struct Case {
    const char* name;
    float keyTime;
    uint32_t expected;
  };
  // The range is 0 to 1. A lone key at 0 already holds for the whole range, so no end key is
  // added. A key at 0.5 gets one on each side, and a key at 1 only needs the start.
  const Case cases[] = {
      {"lone key at start", 0, 1}, {"lone key elsewhere", 0.5f, 3}, {"lone key at end", 1, 2}};
  const NiKeyOperations& row = NiKeyOperationTable::Row(C::ROT, T::LINEAR);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NiKey* keys = row.NewArray(1);
    Keys<NiRotKey>(keys)[0].m_fTime = c.keyTime;
    Keys<NiRotKey>(keys)[0].m_kValue = NiQuaternion(1, 0, 0, 0);
    uint32_t count = 1;
    NiInsertKeysAtRangeEnds(C::ROT, T::LINEAR, &keys, &count, 0, 1);
    EXPECT_EQ(count, c.expected);
    EXPECT_EQ(Keys<NiRotKey>(keys)[count - 1].m_kValue, NiQuaternion(1, 0, 0, 0));
    row.DeleteArray(keys);
  }
}

TEST(KeyEditing, EulerChannelsTakeInsertionsAndRanges) {
  const NiKeyOperations& euler = NiKeyOperationTable::Row(C::ROT, T::EULER);
  const NiKeyOperations& flt = NiKeyOperationTable::Row(C::FLOAT, T::LINEAR);
  NiKey* channel = flt.NewArray(2);
  Keys<NiFloatKey>(channel)[1].m_fTime = 2;
  Keys<NiFloatKey>(channel)[1].m_fValue = 2;
  NiKey* keys = euler.NewArray(1);
  // Only the second axis has keys, at times 0 and 2.
  const uint32_t counts[3] = {0, 2, 0};
  NiKey* const arrays[3] = {nullptr, channel, nullptr};
  const NiKeyType types[3] = {T::NONE, T::LINEAR, T::NONE};
  Keys<NiEulerRotKey>(keys)->SetEulerChannels(counts, arrays, types);
  uint32_t count = 1;
  // The time goes into the channels and not into the single outer key: the second grows from 2 to
  // 3 keys, while an empty channel stays empty.
  EXPECT_TRUE(euler.InsertKey(1.0f, &keys, &count));
  EXPECT_EQ(Keys<NiEulerRotKey>(keys)->m_auiNumKeys[1], 3u);
  EXPECT_EQ(Keys<NiEulerRotKey>(keys)->m_auiNumKeys[0], 0u);

  NiKey* range = nullptr;
  uint32_t rangeCount = 0;
  // The channel now has keys at 0, 1 and 2. The range from 0.5 keeps the last two and shifts them
  // to 0.5 and 1.5, and the outer count stays 1.
  NiCopyKeyRange(C::ROT, T::EULER, keys, 1, 0.5f, 2.0f, range, rangeCount);
  EXPECT_EQ(rangeCount, 1u);
  EXPECT_EQ(Keys<NiEulerRotKey>(range)->m_auiNumKeys[1], 2u);
  EXPECT_FLOAT_EQ(Keys<NiFloatKey>(Keys<NiEulerRotKey>(range)->m_apkKeys[1])[0].m_fTime, 0.5f);
  euler.DeleteArray(range);
  euler.DeleteArray(keys);
}

TEST(KeyEditing, CurvatureAndFrame) {
  // Bezier from 0 to (1, 2, 0), both tangents (1, 0, 0): A = (0, 6, 0),
  // B = (0, -4, 0); the ends curve most, 12.
  const NiKeyOperations& bez = NiKeyOperationTable::Row(C::POS, T::BEZIER);
  NiKey* keys = bez.NewArray(2);
  auto* k = Keys<NiBezPosKey>(keys);
  k[1].m_fTime = 1;
  k[1].m_kValue = NiPoint3(1, 2, 0);
  k[0].m_kInTan = k[0].m_kOutTan = k[1].m_kInTan = k[1].m_kOutTan = NiPoint3(1, 0, 0);
  bez.FillDerived(keys, 2, bez.KeySize);
  // The second derivative 2A + 6Bt is (0, 12, 0) at the start and (0, -12, 0) at the end. The
  // tangent has length 1 at both, so the curvature there is 12.
  EXPECT_NEAR(bez.MaxCurvature(keys, 2), 12.0f, 1e-4f);
  // One key makes no segment, and linear segments are straight, so both of these give 0.
  EXPECT_EQ(bez.MaxCurvature(keys, 1), 0.0f);
  EXPECT_EQ(NiKeyOperationTable::Row(C::POS, T::LINEAR).MaxCurvature(keys, 2), 0.0f);
  bez.DeleteArray(keys);

  // A straight linear segment along z.
  NiPosKey a, b;
  b.m_kValue = NiPoint3(0, 0, 3);
  NiPoint3 tangent, normal, binormal;
  float curvature = -1;
  // The tangent is the direction (0, 0, 3) scaled to length 1. A straight line has no bend to pick
  // a normal from, so a fixed perpendicular is expected, with tangent x normal = binormal.
  NiPosKey::ComputeFrame(0.5f, &a, &b, T::LINEAR, tangent, normal, binormal, curvature);
  EXPECT_EQ(tangent, NiPoint3(0, 0, 1));
  EXPECT_EQ(normal, NiPoint3(0, -1, 0));
  EXPECT_EQ(binormal, NiPoint3(1, 0, 0));
  EXPECT_EQ(curvature, 0.0f);
}

}  // namespace
