/*
 * Checks how interpolators turn key arrays into values, on small curves whose results can be
 * worked out by hand. The helpers allocate keys through the operation table and hand them to a
 * data object, which an interpolator then samples. The tests take such interpolators through
 * updates, folding to a constant, time range queries, cloning, and saving and loading. The value
 * -FLT_MAX runs through them as the mark for no value and for no time cached yet.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "engine/animation/ni_key_interpolators.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_stream.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"

namespace {

using C = NiKeyContent;
using T = NiKeyType;

// The key type is chosen at run time, so the table row supplies both the allocator and the stride.
// Indexing the array as plain NiFloatKey would land between keys whenever the row's KeySize is
// larger than that struct. The result is a raw pointer that the tests pass on to an interpolator.
NiFloatData* FloatData(T type, std::vector<std::pair<float, float>> values) {
  const NiKeyOperations& row = NiKeyOperationTable::Row(C::FLOAT, type);
  NiKey* keys = row.NewArray(uint32_t(values.size()));
  for (uint32_t i = 0; i < values.size(); ++i) {
    NiFloatKey* k = NiKeyAt<NiFloatKey>(keys, i, row.KeySize);
    k->m_fTime = values[i].first;
    k->m_fValue = values[i].second;
  }
  // Runs after the loop because it is given the finished array as a whole. A row may have no such
  // function, hence the test before the call.
  if (row.FillDerived) row.FillDerived(keys, uint32_t(values.size()), row.KeySize);
  auto* data = new NiFloatData;
  data->ReplaceKeys(keys, uint32_t(values.size()), type);
  return data;
}

// Bool keys are made as STEP here, so the element type is fixed and ordinary array indexing does
// the work of the stride.
NiBoolData* BoolData(std::vector<std::pair<float, bool>> values) {
  NiKey* keys = NiKeyOperationTable::Row(C::BOOL, T::STEP).NewArray(uint32_t(values.size()));
  for (uint32_t i = 0; i < values.size(); ++i) {
    static_cast<NiBoolKey*>(keys)[i].m_fTime = values[i].first;
    static_cast<NiBoolKey*>(keys)[i].m_ucValue = values[i].second;
  }
  auto* data = new NiBoolData;
  data->ReplaceKeys(keys, uint32_t(values.size()), T::STEP);
  return data;
}

class KeyInterpolatorTest : public EngineTest {};

TEST_F(KeyInterpolatorTest, FloatUpdatesFromKeysAndCachesTheTime) {
  NiPointer<NiFloatInterpolator> interp =
      new NiFloatInterpolator(FloatData(T::LINEAR, {{0, 0}, {2, 10}}));
  EXPECT_TRUE(interp->ProducesFloat());
  EXPECT_FALSE(interp->ProducesPoint3());
  EXPECT_EQ(interp->GetChannelKeyCount(0), 2u);
  // The content type is the same for channel 7 as for the float curve itself, although the key
  // count above was asked of channel 0.
  EXPECT_EQ(interp->GetChannelKeyContent(7), C::FLOAT);
  EXPECT_FALSE(interp->IsChannelConstant(0));
  // The line from (0, 0) to (2, 10) rises 5 per unit, so 0.5 gives 2.5. The times jump to the last
  // key and then run backwards, so a search that only moves forward from its previous key would
  // fail here.
  const std::pair<float, float> cases[] = {{0.5f, 2.5f}, {2, 10}, {1, 5}, {0, 0}};
  for (const auto& [time, expected] : cases) {
    SCOPED_TRACE(time);
    float value = -1;
    EXPECT_TRUE(interp->UpdateFloat(time, nullptr, value));
    EXPECT_FLOAT_EQ(value, expected);
    EXPECT_EQ(interp->GetLastTime(), time);
  }
  // A constant set now is not seen until another time is asked.
  interp->SetConstantValue(42);
  EXPECT_TRUE(interp->IsChannelConstant(0));
  float value = -1;
  // The last case above left the cached time at 0, so this asks for the same time again, while 3
  // below is a new time.
  EXPECT_TRUE(interp->UpdateFloat(0, nullptr, value));
  EXPECT_EQ(value, 42.0f);  // the cached value is the member, now the constant
  EXPECT_TRUE(interp->UpdateFloat(3, nullptr, value));
  EXPECT_EQ(value, 42.0f);
}

// A failed float update leaves the caller's variable at 3, but a failed bool update writes false
// into it.
TEST_F(KeyInterpolatorTest, NoValueAnswersFalse) {
  NiPointer<NiFloatInterpolator> empty = new NiFloatInterpolator;
  float value = 3;
  EXPECT_FALSE(empty->UpdateFloat(1, nullptr, value));
  EXPECT_EQ(value, 3.0f);
  // Both keys hold -FLT_MAX, so sampling finds the no-value mark although the data has keys.
  NiPointer<NiFloatInterpolator> marker =
      new NiFloatInterpolator(FloatData(T::STEP, {{0, -FLT_MAX}, {1, -FLT_MAX}}));
  EXPECT_FALSE(marker->UpdateFloat(0.5f, nullptr, value));
  // The failed update did not store 0.5, so a later call at that time is not taken for a repeat.
  EXPECT_EQ(marker->GetLastTime(), -FLT_MAX);
  NiPointer<NiBoolInterpolator> none = new NiBoolInterpolator;
  bool b = true;
  EXPECT_FALSE(none->UpdateBool(0, nullptr, b));
  EXPECT_FALSE(b);
}

TEST_F(KeyInterpolatorTest, ConstantKeysFold) {
  struct Case {
    const char* name;
    T type;
    std::vector<std::pair<float, float>> keys;
    bool folds;
  };
  // Folding drops the data and keeps the shared value, 4, as the pose. Two bezier keys stay even
  // when equal, since their tangents can bend the curve between them, while a single one has
  // nothing to bend towards.
  const Case cases[] = {
      {"equal linear keys", T::LINEAR, {{0, 4}, {1, 4}}, true},
      {"equal step keys", T::STEP, {{0, 4}, {1, 4}, {2, 4}}, true},
      {"one bezier key", T::BEZIER, {{0, 4}}, true},
      {"equal bezier keys", T::BEZIER, {{0, 4}, {1, 4}}, false},
      {"different linear keys", T::LINEAR, {{0, 4}, {1, 5}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NiPointer<NiFloatInterpolator> interp = new NiFloatInterpolator(FloatData(c.type, c.keys));
    interp->FoldConstantKeys();
    EXPECT_EQ(interp->GetData() == nullptr, c.folds);
    if (c.folds) {
      EXPECT_EQ(interp->GetPoseValue(), 4.0f);
    }
  }
  NiPointer<NiFloatInterpolator> emptyData = new NiFloatInterpolator(new NiFloatData);
  // The constant 1 makes the end result telling: folding data without keys leaves -FLT_MAX, not an
  // earlier value.
  emptyData->SetConstantValue(1);
  emptyData->SetData(new NiFloatData);
  emptyData->FoldConstantKeys();
  EXPECT_EQ(emptyData->GetData(), nullptr);
  EXPECT_EQ(emptyData->GetPoseValue(), -FLT_MAX);

  // One Euler rotation key never folds.
  auto* rot = new NiRotData;
  // An EULER key holds separate key arrays for three axes, so a count of one says nothing about
  // whether the rotation changes.
  rot->ReplaceKeys(NiKeyOperationTable::Row(C::ROT, T::EULER).NewArray(1), 1, T::EULER);
  NiPointer<NiQuaternionInterpolator> euler = new NiQuaternionInterpolator(rot);
  euler->FoldConstantKeys();
  EXPECT_NE(euler->GetData(), nullptr);
}

TEST_F(KeyInterpolatorTest, TimelineCatchesAPulseBetweenUpdates) {
  NiPointer<NiBoolData> data = BoolData({{0, false}, {1, true}, {1.1f, false}});
  NiPointer<NiBoolInterpolator> plain = new NiBoolInterpolator(data);
  NiPointer<NiBoolTimelineInterpolator> timeline = new NiBoolTimelineInterpolator(data);
  struct Step {
    float time;
    bool plain, timeline;
  };
  // The curve is true from 1 up to 1.1. The step from 0.5 to 1.5 jumps over it: sampling at 1.5
  // gives false, but the timeline reports the true key it passed. From 1.5 to 1.6 no key is
  // passed, and going back to 1.05 lands inside the pulse for both.
  const Step steps[] = {
      {0.5f, false, false}, {1.5f, false, true}, {1.6f, false, false}, {1.05f, true, true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.time);
    // Each output starts as the opposite of the expected answer, so an update that writes nothing
    // cannot pass.
    bool a = !s.plain, b = !s.timeline;
    EXPECT_TRUE(plain->UpdateBool(s.time, nullptr, a));
    EXPECT_TRUE(timeline->UpdateBool(s.time, nullptr, b));
    EXPECT_EQ(a, s.plain);
    EXPECT_EQ(b, s.timeline);
  }
}

TEST_F(KeyInterpolatorTest, RotationRangeCoversEulerAxes) {
  NiKey* keys = NiKeyOperationTable::Row(C::ROT, T::EULER).NewArray(1);
  // Only the times are filled in, because the range query is all this test asks of the axes.
  auto axis = [](float a, float b) {
    NiKey* k = NiKeyOperationTable::Row(C::FLOAT, T::LINEAR).NewArray(2);
    static_cast<NiFloatKey*>(k)[0].m_fTime = a;
    static_cast<NiFloatKey*>(k)[1].m_fTime = b;
    return k;
  };
  const uint32_t counts[3] = {2, 0, 2};
  NiKey* const arrays[3] = {axis(1, 3), nullptr, axis(0.5f, 2)};
  const T types[3] = {T::LINEAR, T::NONE, T::LINEAR};
  static_cast<NiEulerRotKey*>(keys)->SetEulerChannels(counts, arrays, types);
  auto* rot = new NiRotData;
  rot->ReplaceKeys(keys, 1, T::EULER);
  NiPointer<NiQuaternionInterpolator> interp = new NiQuaternionInterpolator(rot);
  float begin = -1, end = -1;
  // The range runs from the earliest start to the latest end: min(1, 0.5) is 0.5 and max(3, 2) is
  // 3. The middle axis has no keys and must not pull the start down to 0.
  interp->GetKeyTimeRange(begin, end);
  EXPECT_EQ(begin, 0.5f);
  EXPECT_EQ(end, 3.0f);
  NiPointer<NiQuaternionInterpolator> none = new NiQuaternionInterpolator;
  // Without data the outputs are still written, replacing the 0.5 and 3 left from above.
  none->GetKeyTimeRange(begin, end);
  EXPECT_EQ(begin, 0.0f);
  EXPECT_EQ(end, 0.0f);
}

TEST_F(KeyInterpolatorTest, ClonesShareDataAndRangeClonesCopyIt) {
  NiPointer<NiFloatInterpolator> interp =
      new NiFloatInterpolator(FloatData(T::LINEAR, {{0, 0}, {1, 10}, {2, 20}, {3, 30}}));
  float value = 0;
  // Moves the cached time to 2.5, so that the -FLT_MAX found in the clone shows the cache is not
  // carried over.
  interp->UpdateFloat(2.5f, nullptr, value);
  NiPointer<NiObject> clone = interp->Clone();
  auto* copy = static_cast<NiFloatInterpolator*>(clone.Get());
  EXPECT_EQ(copy->GetData(), interp->GetData());
  EXPECT_EQ(copy->GetLastTime(), -FLT_MAX);
  EXPECT_TRUE(copy->IsEqualTo(interp));

  // Keys at 1 and 2 lie in the range and are moved back by its start, giving times 0 and 1. The
  // change of times is why this clone needs data of its own.
  NiPointer<NiInterpolator> ranged = interp->CloneForTimeRange(1, 2);
  auto* part = static_cast<NiFloatInterpolator*>(ranged.Get());
  ASSERT_NE(part->GetData(), nullptr);
  EXPECT_NE(part->GetData(), interp->GetData());
  EXPECT_EQ(part->GetChannelKeyCount(0), 2u);
  float begin = -1, end = -1;
  part->GetKeyTimeRange(begin, end);
  EXPECT_EQ(begin, 0.0f);
  EXPECT_EQ(end, 1.0f);
}

TEST_F(KeyInterpolatorTest, EveryClassSavesAndLoadsBackEqual) {
  NiRegisterKeyDataLoaders();
  NiRegisterKeyInterpolatorLoaders();
  auto* color = new NiColorData;
  NiKey* ck = NiKeyOperationTable::Row(C::COLOR, T::LINEAR).NewArray(1);
  color->ReplaceKeys(ck, 1, T::LINEAR);
  // The list mixes interpolators that hold keys with ones that hold a constant alone, so both
  // kinds of record are written and read.
  std::vector<NiPointer<NiInterpolator>> all = {
      new NiFloatInterpolator(FloatData(T::TCB, {{0, 1}, {1, 2}})),
      new NiFloatInterpolator(2.5f),
      new NiPoint3Interpolator(NiPoint3(1, 2, 3)),
      new NiQuaternionInterpolator(NiQuaternion(0.6f, 0.8f, 0, 0)),
      new NiColorInterpolator(color),
      new NiBoolInterpolator(true),
      new NiBoolTimelineInterpolator(BoolData({{0, true}})),
  };
  for (const NiPointer<NiInterpolator>& interp : all) {
    SCOPED_TRACE(interp->GetClassRecord()->GetName());
    NiPointer<NiObject> loaded = LoadScene(SaveScene(interp));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsEqualTo(interp));
  }
}

}  // namespace
