/*
 * Checks an interpolator that adds up motion between updates instead of returning the sampled
 * pose. The tests feed it walks along x whose position at a given time is known, call the update
 * with chosen times, and compare the accumulated x with sums worked out by hand. The state under
 * test is the last sample, the last time and the motion of one loop kept for an entry, plus one
 * accumulated transform for the whole blend. Since an update adds to what earlier ones left, the
 * order of calls decides the expected numbers. The last test covers the byte layout and cloning of
 * that state.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "engine/animation/ni_blend_accum_transform_interpolator.h"
#include "engine/animation/ni_transform_interpolator.h"
#include "engine/core/ni_stream.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

// A walk along x from 0 at time 0 to `distance` at time 1, upright, scale 1.
NiTransformData* Walk(float distance) {
  // Key arrays are untyped, so the row for linear position keys supplies both the allocation and
  // the stride. NiKeyAt has to be given row.KeySize to find key 1; the same row must serve for
  // both, or the writes would land at wrong offsets.
  const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::POS, NiKeyType::LINEAR);
  NiKey* keys = row.NewArray(2);
  NiKeyAt<NiPosKey>(keys, 0, row.KeySize)->m_fTime = 0;
  NiKeyAt<NiPosKey>(keys, 0, row.KeySize)->m_kValue = NiPoint3(0, 0, 0);
  NiKeyAt<NiPosKey>(keys, 1, row.KeySize)->m_fTime = 1;
  NiKeyAt<NiPosKey>(keys, 1, row.KeySize)->m_kValue = NiPoint3(distance, 0, 0);
  auto* data = new NiTransformData;
  data->ReplacePosKeys(keys, 2, NiKeyType::LINEAR);
  return data;
}

// The keys drive translation only. Rotation and scale come from the constant parts, so a sample
// has all three parts, while upright's own translation is left unset.
NiTransformInterpolator* Walker(float distance) {
  auto* interp = new NiTransformInterpolator(Walk(distance));
  NiQuatTransform upright;
  upright.m_kRotate = NiQuaternion(1, 0, 0, 0);
  upright.m_fScale = 1;
  interp->SetConstantParts(upright);
  return interp;
}

// Passing the time here is enough because the blends in these tests are built with managed set to
// false. A failed update is reported with its time, but the test goes on.
float UpdateX(NiBlendAccumTransformInterpolator* blend, float time) {
  NiQuatTransform out;
  EXPECT_TRUE(blend->UpdateTransform(time, nullptr, out)) << "at " << time;
  EXPECT_TRUE(out.IsTranslateValid());
  return out.m_kTranslate.x;
}

class BlendAccumTest : public EngineTest {};

// The first update only records a sample, so x stays 0. From 0.5 to 0.9 adds 0.4. Going back to
// 0.1 counts as a wrap: 0.1 - 0.9 plus one loop of 1 adds 0.2, giving 0.6, and 0.5 then adds
// another 0.4.
TEST_F(BlendAccumTest, SingleEntryAddsALoopAtEachWrap) {
  NiPointer<NiBlendAccumTransformInterpolator> blend =
      new NiBlendAccumTransformInterpolator(false, 0, 2);
  NiPointer<NiTransformInterpolator> walker = Walker(1);
  blend->AddInterpolator(walker, 1, 0, 1);
  struct Step {
    float time, x;
  } steps[] = {{0.5f, 0}, {0.9f, 0.4f}, {0.1f, 0.6f}, {0.5f, 1.0f}};
  for (const Step& s : steps) EXPECT_NEAR(UpdateX(blend, s.time), s.x, 1e-5f) << s.time;
  // The loop's motion was measured once: a longer walk now changes nothing.
  walker->ReplaceData(Walk(5));
  // Time falls from 0.5 to 0.2, another wrap. The new walk samples 5 * 0.2 = 1, the last sample
  // was 0.5 and the stored loop is still 1, so 1 - 0.5 + 1 = 1.5 goes on top of the accumulated
  // 1.0.
  EXPECT_NEAR(UpdateX(blend, 0.2f), 1.5f + 5 * 0.2f, 1e-5f);
  EXPECT_NEAR(blend->GetRecord(0)->m_kDeltaValue.m_kTranslate.x, 1.0f, 1e-6f);
}

TEST_F(BlendAccumTest, SecondEntryContinuesFromTheFirstsPose) {
  NiPointer<NiBlendAccumTransformInterpolator> blend =
      new NiBlendAccumTransformInterpolator(false, 0, 2);
  blend->AddInterpolator(Walker(1), 1, 0, 1);
  EXPECT_NEAR(UpdateX(blend, 0.5f), 0, 1e-6f);
  blend->AddInterpolator(Walker(2), 1, 0, 1);
  // The first entry's pose went into the accumulated transform.
  EXPECT_NEAR(blend->GetAccumulatedTransform().m_kTranslate.x, 0, 1e-6f);
  // Entry 0 moved 0.1, entry 1 starts where it is: half of 0.1 is added.
  EXPECT_NEAR(UpdateX(blend, 0.6f), 0.05f, 1e-6f);
  // Then 0.1 and 0.2 a step, blended half and half.
  EXPECT_NEAR(UpdateX(blend, 0.7f), 0.2f, 1e-6f);
}

TEST_F(BlendAccumTest, RemovingTheLastEntryKeepsItsPose) {
  NiPointer<NiBlendAccumTransformInterpolator> blend =
      new NiBlendAccumTransformInterpolator(false, 0, 2);
  blend->AddInterpolator(Walker(1), 1, 0, 1);
  UpdateX(blend, 0.5f);
  EXPECT_NEAR(UpdateX(blend, 0.9f), 0.4f, 1e-6f);
  NiQuatTransform current;
  ASSERT_TRUE(blend->GetCurrentTransform(current));
  EXPECT_NEAR(current.m_kTranslate.x, 0.4f, 1e-6f);
  // With no entry left to sample, the current transform must come from the accumulated state, so
  // the object doesn't jump back when its last animation is removed.
  blend->RemoveInterpolator(0);
  ASSERT_TRUE(blend->GetCurrentTransform(current));
  EXPECT_NEAR(current.m_kTranslate.x, 0.4f, 1e-6f);
}

TEST_F(BlendAccumTest, FirstBlendOfSeveralTakesTheAbsoluteSamples) {
  NiPointer<NiBlendAccumTransformInterpolator> blend =
      new NiBlendAccumTransformInterpolator(false, 0, 2);
  NiQuatTransform none;
  EXPECT_FALSE(blend->GetCurrentTransform(none));
  blend->AddInterpolator(Walker(1), 1, 0, 1);
  blend->AddInterpolator(Walker(2), 1, 0, 1);
  // Neither entry has an earlier sample and nothing is accumulated yet, so the samples themselves
  // are blended: (0.5 + 1.0) / 2 = 0.75. The next update is back to differences: 0.2 and 0.4
  // average to 0.3.
  EXPECT_NEAR(UpdateX(blend, 0.5f), 0.75f, 1e-6f);
  EXPECT_NEAR(blend->GetAccumulatedTransform().m_kTranslate.x, 0.75f, 1e-6f);
  EXPECT_NEAR(UpdateX(blend, 0.7f), 0.75f + 0.3f, 1e-6f);
}

TEST_F(BlendAccumTest, RecordMatchesTheHandWrittenBytes) {
  NiRegisterBlendAccumTransformInterpolatorLoader();
  // One stored transform is eight floats: translation, rotation with w first, then scale. Only x
  // varies, so it tells the three transforms in the record apart.
  auto transform = [](NifBytes& b, float x) {
    b.F32(x).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1);
  };
  NifFileSpec spec;
  spec.classes = {"NiBlendAccumTransformInterpolator"};
  NifBytes body;
  body.U8(0x01).U8(1).F32(0);  // managed: flags, size, threshold only
  transform(body, 2);          // last sample
  transform(body, 3);          // delta
  // Ones at indices 0, 4 and 8 make a 3x3 identity matrix.
  for (int i = 0; i < 9; ++i) body.F32(i % 4 == 0 ? 1.0f : 0.0f);
  transform(body, 4);  // accumulated
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  const std::vector<uint8_t> bytes = BuildNifFile(spec);
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  auto* loaded = NiDynamicCast<NiBlendAccumTransformInterpolator>(in.GetObjectAt(0));
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->GetRecord(0), nullptr);
  EXPECT_EQ(loaded->GetRecord(0)->m_kLastValue.m_kTranslate.x, 2.0f);
  EXPECT_EQ(loaded->GetRecord(0)->m_kDeltaValue.m_kTranslate.x, 3.0f);
  // The last time has no place in the record, so a loaded entry starts with the unset marker even
  // though its last sample is restored.
  EXPECT_EQ(loaded->GetRecord(0)->m_fLastTime, -FLT_MAX);
  EXPECT_EQ(loaded->GetAccumulatedTransform().m_kTranslate.x, 4.0f);
  EXPECT_EQ(SaveScene(loaded), bytes);

  NiPointer<NiObject> copy = loaded->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsEqualTo(loaded));
  auto* cloned = static_cast<NiBlendAccumTransformInterpolator*>(copy.Get());
  EXPECT_EQ(cloned->GetRecord(0)->m_kDeltaValue.m_kTranslate.x, 3.0f);
}

}  // namespace
