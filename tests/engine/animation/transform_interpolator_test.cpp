/*
 * Checks how a transform interpolator evaluates, folds, measures, clones and streams its key data.
 * Small builders allocate key arrays through the key operation table, write times and values, and
 * hand bare pointers to a NiTransformData that the interpolator then holds. The tests keep the raw
 * data pointer and swap key arrays under the live interpolator, so later evaluations see the new
 * keys without any rebuild. That pointer stays usable until folding makes the interpolator let go
 * of the data.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "engine/animation/ni_transform_interpolator.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_stream.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

using C = NiKeyContent;
using T = NiKeyType;

// Steps through the array by the row's KeySize instead of sizeof(NiPosKey), because the size of a
// position key follows from its type. No derived values are filled in, which suits the linear keys
// its callers ask for.
NiKey* PosKeys(T type, std::vector<std::pair<float, NiPoint3>> values) {
  const NiKeyOperations& row = NiKeyOperationTable::Row(C::POS, type);
  NiKey* keys = row.NewArray(uint32_t(values.size()));
  for (uint32_t i = 0; i < values.size(); ++i) {
    NiKeyAt<NiPosKey>(keys, i, row.KeySize)->m_fTime = values[i].first;
    NiKeyAt<NiPosKey>(keys, i, row.KeySize)->m_kValue = values[i].second;
  }
  return keys;
}
NiKey* RotKeys(std::vector<std::pair<float, NiQuaternion>> values) {
  const NiKeyOperations& row = NiKeyOperationTable::Row(C::ROT, T::LINEAR);
  NiKey* keys = row.NewArray(uint32_t(values.size()));
  for (uint32_t i = 0; i < values.size(); ++i) {
    static_cast<NiRotKey*>(keys)[i].m_fTime = values[i].first;
    static_cast<NiRotKey*>(keys)[i].m_kValue = values[i].second;
  }
  // Derived values are computed from the finished keys, so this has to follow the loop that writes
  // times and values.
  row.FillDerived(keys, uint32_t(values.size()), row.KeySize);
  return keys;
}
NiKey* FloatKeys(std::vector<std::pair<float, float>> values) {
  NiKey* keys = NiKeyOperationTable::Row(C::FLOAT, T::LINEAR).NewArray(uint32_t(values.size()));
  for (uint32_t i = 0; i < values.size(); ++i) {
    static_cast<NiFloatKey*>(keys)[i].m_fTime = values[i].first;
    static_cast<NiFloatKey*>(keys)[i].m_fValue = values[i].second;
  }
  return keys;
}

// A quarter turn about Z with w first: the half angle is 45 degrees, and its cosine and sine are
// both 0.70710678.
const NiQuaternion kQuarterZ(0.70710678f, 0, 0, 0.70710678f);

class TransformInterpolatorTest : public EngineTest {};

TEST_F(TransformInterpolatorTest, OnlyKeyedPartsAreSet) {
  auto* data = new NiTransformData;
  data->ReplaceRotKeys(RotKeys({{0, NiQuaternion(1, 0, 0, 0)}, {1, kQuarterZ}}), 2, T::LINEAR);
  NiPointer<NiTransformInterpolator> interp = new NiTransformInterpolator(data);
  NiQuatTransform out;
  // Time 1 is the time of the last key, so the result is that key's rotation. The parts without
  // keys come back marked invalid, which tells a caller to leave them alone.
  ASSERT_TRUE(interp->UpdateTransform(1, nullptr, out));
  EXPECT_TRUE(out.IsRotateValid());
  EXPECT_FALSE(out.IsTranslateValid());
  EXPECT_FALSE(out.IsScaleValid());
  EXPECT_NEAR(out.m_kRotate.m_fZ, kQuarterZ.m_fZ, 1e-3f);
  EXPECT_FALSE(interp->IsChannelConstant(0));

  NiPointer<NiTransformInterpolator> empty = new NiTransformInterpolator;
  EXPECT_FALSE(empty->UpdateTransform(0, nullptr, out));
  EXPECT_EQ(empty->GetChannelKeyContent(3), NiKeyContent(6));

  data->ReplacePosKeys(PosKeys(T::LINEAR, {{0, {0, 0, 0}}, {2, {2, 4, 6}}}), 2, T::LINEAR);
  data->ReplaceScaleKeys(FloatKeys({{0, 1}, {2, 3}}), 2, T::LINEAR);
  // Time 0.5 lies a quarter of the way from 0 to 2: (2, 4, 6) * 0.25 gives (0.5, 1, 1.5), and the
  // scale is 1 + 0.25 * 2 = 1.5.
  ASSERT_TRUE(interp->UpdateTransform(0.5f, nullptr, out));
  EXPECT_EQ(out.m_kTranslate, NiPoint3(0.5f, 1, 1.5f));
  EXPECT_FLOAT_EQ(out.m_fScale, 1.5f);
}

TEST_F(TransformInterpolatorTest, FoldingKeepsVaryingChannels) {
  auto* data = new NiTransformData;
  data->ReplacePosKeys(PosKeys(T::LINEAR, {{0, {1, 2, 3}}, {1, {1, 2, 3}}}), 2, T::LINEAR);
  data->ReplaceRotKeys(RotKeys({{0, NiQuaternion(1, 0, 0, 0)}, {1, kQuarterZ}}), 2, T::LINEAR);
  NiPointer<NiTransformInterpolator> interp = new NiTransformInterpolator(data);
  // The two position keys hold the same value, so they fold into the pose and are dropped. The
  // rotation differs between its keys and keeps both of them, which is why the data survives.
  interp->FoldConstantKeys();
  ASSERT_NE(interp->GetData(), nullptr);
  EXPECT_EQ(interp->GetData()->GetNumPosKeys(), 0u);
  EXPECT_EQ(interp->GetData()->GetNumRotKeys(), 2u);
  EXPECT_EQ(interp->GetPoseValue().m_kTranslate, NiPoint3(1, 2, 3));
  EXPECT_TRUE(interp->IsChannelConstant(0));
  EXPECT_FALSE(interp->GetPoseValue().IsScaleValid());

  // Only a valid scale: the scale keys go, the others stay.
  data->ReplaceScaleKeys(FloatKeys({{0, 1}, {1, 2}}), 2, T::LINEAR);
  NiQuatTransform parts;
  parts.m_fScale = 4;
  interp->SetConstantParts(parts);
  EXPECT_EQ(data->GetNumScaleKeys(), 0u);
  EXPECT_EQ(data->GetNumRotKeys(), 2u);
  EXPECT_EQ(interp->GetPoseValue().m_fScale, 4.0f);

  // Every channel folded: the data goes.
  data->ReplaceRotKeys(RotKeys({{0, kQuarterZ}}), 1, T::LINEAR);
  // A single rotation key counts as constant and moves into the pose beside the scale of 4 set
  // earlier. The raw data pointer is not used after this call, because the interpolator no longer
  // holds the data.
  interp->FoldConstantKeys();
  EXPECT_EQ(interp->GetData(), nullptr);
  EXPECT_EQ(interp->GetPoseValue().m_kRotate, kQuarterZ);
  EXPECT_EQ(interp->GetPoseValue().m_fScale, 4.0f);
}

TEST_F(TransformInterpolatorTest, TimeRangeCoversEulerAxes) {
  NiKey* euler = NiKeyOperationTable::Row(C::ROT, T::EULER).NewArray(1);
  // Count, array and type must agree per axis: the middle axis has no keys, so it carries 0,
  // nullptr and NONE.
  const uint32_t counts[3] = {2, 0, 2};
  NiKey* const arrays[3] = {FloatKeys({{0, 0}, {2, 1}}), nullptr, FloatKeys({{1, 0}, {3, 1}})};
  const T types[3] = {T::LINEAR, T::NONE, T::LINEAR};
  static_cast<NiEulerRotKey*>(euler)->SetEulerChannels(counts, arrays, types);
  auto* data = new NiTransformData;
  data->ReplaceRotKeys(euler, 1, T::EULER);
  data->ReplaceScaleKeys(FloatKeys({{0.5f, 1}}), 1, T::LINEAR);
  NiPointer<NiTransformInterpolator> interp = new NiTransformInterpolator(data);
  float begin = -1, end = -1;
  // The axes span 0 to 2 and 1 to 3, and the scale key sits at 0.5, so the union is 0 to 3.
  interp->GetKeyTimeRange(begin, end);
  EXPECT_EQ(begin, 0.0f);
  EXPECT_EQ(end, 3.0f);
  // The clone's keys are shifted to start at zero: the range 1 to 2 becomes 0 to 1.
  NiPointer<NiInterpolator> part = interp->CloneForTimeRange(1, 2);
  part->GetKeyTimeRange(begin, end);
  EXPECT_EQ(begin, 0.0f);
  EXPECT_EQ(end, 1.0f);
}

TEST_F(TransformInterpolatorTest, RecordsLoadAndSave) {
  NiRegisterKeyDataLoaders();
  NiRegisterTransformInterpolatorLoader();
  // An old pose whose rotation-valid byte is 0.
  NifFileSpec spec;
  spec.version = NifVersion(10, 1, 0, 109);
  spec.headerLine = "Zuridoze File Format, Version 10.1.0.109";
  spec.classes = {"NiTransformInterpolator"};
  NifBytes body;
  // After the leading integer come translation (1, 2, 3), rotation (1, 0, 0, 0), scale 2 and one
  // validity byte for each in that order. The middle byte is 0, so the rotation must load as
  // invalid although a proper quaternion is stored.
  body.U32(0).F32(1).F32(2).F32(3).F32(1).F32(0).F32(0).F32(0).F32(2).U8(1).U8(0).U8(1);
  body.U32(kNifNullLink);
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  const std::vector<uint8_t> bytes = BuildNifFile(spec);
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  auto* loaded = static_cast<NiTransformInterpolator*>(in.GetObjectAt(0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_FALSE(loaded->GetPoseValue().IsRotateValid());
  EXPECT_EQ(loaded->GetPoseValue().m_kTranslate, NiPoint3(1, 2, 3));

  auto* data = new NiTransformData;
  data->ReplacePosKeys(PosKeys(T::LINEAR, {{0, {0, 0, 0}}, {2, {2, 4, 6}}}), 2, T::LINEAR);
  NiPointer<NiTransformInterpolator> interp = new NiTransformInterpolator(data);
  NiPointer<NiObject> again = LoadScene(SaveScene(interp));
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->IsEqualTo(interp));
}

}  // namespace
