/*
 * Checks how blend interpolators mix several sources into one value, for floats, points, colours,
 * booleans, rotations and whole transforms. Sources are added with a weight, a priority and an
 * ease factor; these are normalised into shares, and an update samples the sources and combines
 * those that gave a value. A lone entry takes a shorter path that passes its value through. Blends
 * built as managed take their times from the entries instead of the update call, and neither save
 * nor clone their entries. The later tests cover slot bookkeeping, hand-built records, old and bad
 * files, and copies.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/ni_blend_interpolator.h"
#include "engine/animation/ni_key_interpolators.h"
#include "engine/animation/ni_transform_interpolator.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

constexpr float kNone = -FLT_MAX;  // an entry whose interpolator has no value

// The tables below fill this by position: value, weight, priority, ease. Swapping two fields would
// still compile and quietly change what the cases test.
struct Entry {
  float value;
  float weight;
  int8_t priority;
  float ease;
};

// The marker is compared exactly, which works because the tables pass the same constant through
// unchanged. A source built without a value makes its own update fail, which is how the tables
// produce failing entries.
NiInterpolator* FloatSource(float value) {
  return value == kNone ? new NiFloatInterpolator() : new NiFloatInterpolator(value);
}

class BlendTest : public EngineTest {};

// --- Normalised weights ---

struct WeightCase {
  // The length of want decides how many entries are checked, so it should match entries; a shorter
  // list would leave the remaining weights untested.
  const char* name;
  std::vector<Entry> entries;
  float threshold;
  bool onlyHighest;
  std::vector<float> want;
};

// GoogleTest finds this overload by argument type and prints the name; otherwise it would dump the
// raw bytes of the struct when a case fails.
void PrintTo(const WeightCase& c, std::ostream* os) { *os << c.name; }

class BlendWeights : public EngineTest, public ::testing::WithParamInterface<WeightCase> {};

// Weights are normalised by a direct call, with no update, so the source values play no part. The
// array starts with two slots, so cases with three entries also make it grow.
TEST_P(BlendWeights, NormaliseByPriorityEaseAndThreshold) {
  const WeightCase& c = GetParam();
  NiPointer<NiBlendFloatInterpolator> blend = new NiBlendFloatInterpolator(false, c.threshold, 2);
  blend->SetOnlyUseHighestWeight(c.onlyHighest);
  for (const Entry& e : c.entries)
    ASSERT_NE(blend->AddInterpolator(FloatSource(e.value), e.weight, e.priority, e.ease),
              NiBlendInterpolator::INVALID_INDEX);
  blend->NormalizeWeights();
  for (uint8_t i = 0; i < c.want.size(); ++i)
    EXPECT_NEAR(blend->GetNormalizedWeight(i), c.want[i], 1e-6f) << "entry " << int(i);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlendWeights,
    ::testing::Values(
        WeightCase{"EqualPriorityByWeight", {{1, 1, 0, 1}, {2, 3, 0, 1}}, 0, false, {0.25f, 0.75f}},
        WeightCase{"HigherPriorityEasesIn",
                   {{1, 1, 2, 0.25f}, {2, 1, 1, 1}},
                   0,
                   false,
                   {0.0625f / 0.8125f, 0.75f / 0.8125f}},
        WeightCase{"LowerPriorityFirstEasesIn",
                   {{1, 1, 1, 1}, {2, 1, 2, 0.25f}},
                   0,
                   false,
                   {0.75f / 0.8125f, 0.0625f / 0.8125f}},
        WeightCase{"FullEaseSilencesTheLower", {{1, 1, 2, 1}, {2, 1, 1, 1}}, 0, false, {1, 0}},
        WeightCase{"BothWeightsZero", {{1, 0, 0, 1}, {2, 0, 0, 1}}, 0, false, {0, 0}},
        WeightCase{"ThreeWeightsSumToZero",
                   {{1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}},
                   0,
                   false,
                   {0, 0, 0}},
        WeightCase{"ThirdPriorityGetsNothing",
                   {{1, 1, 1, 1}, {2, 1, 1, 1}, {3, 1, 0, 1}},
                   0,
                   false,
                   {0.5f, 0.5f, 0}},
        WeightCase{"EaseShareGoesToTheNextPriority",
                   {{1, 1, 2, 0.5f}, {2, 1, 1, 1}, {3, 1, 0, 1}},
                   0,
                   false,
                   {1.0f / 3, 2.0f / 3, 0}},
        WeightCase{"OnlyHighestTieGoesToTheFirst", {{1, 1, 0, 1}, {2, 1, 0, 1}}, 0, true, {1, 0}},
        WeightCase{
            "OnlyHighestOfThree", {{1, 1, 0, 1}, {2, 2, 0, 1}, {3, 2, 0, 1}}, 0, true, {0, 1, 0}},
        WeightCase{"ThresholdDropsTheFirst", {{1, 1, 0, 1}, {2, 3, 0, 1}}, 0.3f, false, {0, 1}},
        WeightCase{"ThresholdDropsTheSecond", {{1, 3, 0, 1}, {2, 1, 0, 1}}, 0.3f, false, {1, 0}},
        WeightCase{"ThresholdRescalesTheRest",
                   {{1, 1, 0, 1}, {2, 2, 0, 1}, {3, 2, 0, 1}},
                   0.3f,
                   false,
                   {0, 0.5f, 0.5f}}),
    [](const ::testing::TestParamInfo<WeightCase>& info) { return std::string(info.param.name); });

// --- Blended values ---

struct FloatCase {
  // When ok is false, want is ignored. The times list may stay empty for blends that aren't
  // managed, because they use the time given to the update.
  const char* name;
  bool managed;
  std::vector<Entry> entries;
  std::vector<float> times;  // entry times when managed
  bool ok;
  float want;
};

void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.name; }

class BlendFloats : public EngineTest, public ::testing::WithParamInterface<FloatCase> {};

TEST_P(BlendFloats, WeightedMean) {
  const FloatCase& c = GetParam();
  NiPointer<NiBlendFloatInterpolator> blend = new NiBlendFloatInterpolator(c.managed, 0, 2);
  // Priority 0 and ease 1 for all entries leave the weights as the only thing that decides the
  // shares.
  for (const Entry& e : c.entries) blend->AddInterpolator(FloatSource(e.value), e.weight, 0, 1);
  // Entry times are set by slot number, which works because slots are filled from 0 in the order
  // of adding.
  for (uint8_t i = 0; i < c.times.size(); ++i) blend->SetEntryTime(i, c.times[i]);
  // A start value that no case expects shows whether a successful update really wrote its result.
  float out = 123;
  EXPECT_EQ(blend->UpdateFloat(5, nullptr, out), c.ok);
  if (c.ok) {
    EXPECT_NEAR(out, c.want, 1e-5f);
    EXPECT_NEAR(blend->GetValue(), c.want, 1e-5f);
  }
  // The time of the update is recorded even when the blend fails, so this check stands outside the
  // branch.
  EXPECT_EQ(blend->GetLastTime(), 5.0f);
}

// A single entry ignores its weight: 7 at weight 0.1 is still 7. Several entries form a weighted
// mean: 10 * 0.25 + 20 * 0.75 = 17.5. An entry without a value, or a managed one without a time,
// is left out and the remaining shares are rescaled: 3 and 6 give 4.5, not 9 / 3 = 3. Only when no
// entry delivers does the update fail.
INSTANTIATE_TEST_SUITE_P(
    Table, BlendFloats,
    ::testing::Values(
        FloatCase{"Empty", false, {}, {}, false, 0},
        FloatCase{"SinglePassesThrough", false, {{7, 0.1f, 0, 1}}, {}, true, 7},
        FloatCase{"SingleWithoutValue", false, {{kNone, 1, 0, 1}}, {}, false, 0},
        FloatCase{"SingleManagedWithoutTime", true, {{7, 1, 0, 1}}, {kNone}, false, 0},
        FloatCase{"SingleManagedWithTime", true, {{7, 1, 0, 1}}, {2}, true, 7},
        FloatCase{"TwoByWeight", false, {{10, 1, 0, 1}, {20, 3, 0, 1}}, {}, true, 17.5f},
        FloatCase{"FailedEntryIsLeftOut",
                  false,
                  {{3, 1, 0, 1}, {kNone, 1, 0, 1}, {6, 1, 0, 1}},
                  {},
                  true,
                  4.5f},
        FloatCase{"ManagedEntryWithoutTimeIsLeftOut",
                  true,
                  {{10, 1, 0, 1}, {20, 1, 0, 1}},
                  {1, kNone},
                  true,
                  10},
        FloatCase{"AllFail", false, {{kNone, 1, 0, 1}, {kNone, 1, 0, 1}}, {}, false, 0}),
    [](const ::testing::TestParamInfo<FloatCase>& info) { return std::string(info.param.name); });

// A failed update overwrites both the output and the stored value with the marker, so a caller
// can't mistake an old number for a fresh one. The point and colour blends that follow are the
// successful counterpart.
TEST_F(BlendTest, FailedBlendsLeaveTheInvalidMarker) {
  NiPointer<NiBlendFloatInterpolator> f = new NiBlendFloatInterpolator(false, 0, 2);
  f->AddInterpolator(FloatSource(kNone), 1, 0, 1);
  f->AddInterpolator(FloatSource(kNone), 1, 0, 1);
  float out = 1;
  EXPECT_FALSE(f->UpdateFloat(0, nullptr, out));
  EXPECT_EQ(out, NiInterpolator::INVALID_FLOAT);
  EXPECT_EQ(f->GetValue(), NiInterpolator::INVALID_FLOAT);

  NiPointer<NiBlendPoint3Interpolator> p = new NiBlendPoint3Interpolator(false, 0, 2);
  p->AddInterpolator(new NiPoint3Interpolator(NiPoint3(2, 4, 6)), 1, 0, 1);
  p->AddInterpolator(new NiPoint3Interpolator(NiPoint3(4, 8, 12)), 1, 0, 1);
  NiPoint3 point;
  ASSERT_TRUE(p->UpdatePoint3(0, nullptr, point));
  EXPECT_EQ(point, NiPoint3(3, 6, 9));
  EXPECT_TRUE(p->GetValidValue());

  NiPointer<NiBlendColorInterpolator> c = new NiBlendColorInterpolator(false, 0, 2);
  // Weights 3 and 1 give shares 0.75 and 0.25. Alpha is mixed like the other channels, 1 * 0.75 +
  // 0 * 0.25, so it also ends at 0.75.
  c->AddInterpolator(new NiColorInterpolator(NiColorRGBA{1, 0, 0, 1}), 3, 0, 1);
  c->AddInterpolator(new NiColorInterpolator(NiColorRGBA{0, 1, 0, 0}), 1, 0, 1);
  NiColorRGBA colour;
  ASSERT_TRUE(c->UpdateColor(0, nullptr, colour));
  EXPECT_EQ(colour, (NiColorRGBA{0.75f, 0.25f, 0, 0.75f}));
}

// The share of the true entries is compared with one half, and a tie counts as true: 1 against 1
// is 0.5 and passes, 1 against 3 is 0.25 and does not.
TEST_F(BlendTest, BooleansVoteAtOneHalf) {
  struct Case {
    float trueWeight, falseWeight;
    bool want;
  } cases[] = {{1, 1, true}, {1, 3, false}, {3, 1, true}};
  for (const Case& c : cases) {
    NiPointer<NiBlendBoolInterpolator> blend = new NiBlendBoolInterpolator(false, 0, 2);
    blend->AddInterpolator(new NiBoolInterpolator(true), c.trueWeight, 0, 1);
    blend->AddInterpolator(new NiBoolInterpolator(false), c.falseWeight, 0, 1);
    // Starting from the opposite answer makes the check fail if the update leaves the output
    // untouched.
    bool out = !c.want;
    ASSERT_TRUE(blend->UpdateBool(0, nullptr, out));
    EXPECT_EQ(out, c.want) << c.trueWeight << " against " << c.falseWeight;
    EXPECT_EQ(blend->GetValue(), c.want ? 1 : 0);
  }
}

// A quaternion and its negative are the same rotation, yet adding them with equal weight would
// cancel to zero. The blend must therefore bring both to the same sign first. Half way from
// upright to a quarter turn is 45 degrees, so w is cos 22.5 and z is sin 22.5. A plain mean would
// give about 0.854 and 0.354, which is not of unit length.
TEST_F(BlendTest, RotationsBlendOnTheNearSide) {
  const NiQuaternion quarterZ(0.70710678f, 0, 0, 0.70710678f);
  struct Case {
    const char* name;
    NiQuaternion a, b;
    NiQuaternion want;
  } cases[] = {
      {"OppositeSignsAreOneRotation", quarterZ, -quarterZ, quarterZ},
      {"HalfWayAboutZ", NiQuaternion(1, 0, 0, 0), quarterZ,
       NiQuaternion(0.92387953f, 0, 0, 0.38268343f)},
  };
  for (const Case& c : cases) {
    NiPointer<NiBlendQuaternionInterpolator> blend = new NiBlendQuaternionInterpolator(false, 0, 2);
    blend->AddInterpolator(new NiQuaternionInterpolator(c.a), 1, 0, 1);
    blend->AddInterpolator(new NiQuaternionInterpolator(c.b), 1, 0, 1);
    NiQuaternion out;
    ASSERT_TRUE(blend->UpdateQuaternion(0, nullptr, out)) << c.name;
    // The inputs all have x and y at zero, so w and z carry the whole result.
    EXPECT_NEAR(out.m_fW, c.want.m_fW, 1e-5f) << c.name;
    EXPECT_NEAR(out.m_fZ, c.want.m_fZ, 1e-5f) << c.name;
  }
}

// Translation, rotation and scale are weighted separately, over the entries that have that part.
// Both sources have a translation, so 2 and 4 average to 3, but the lone scale of 2 stays 2
// instead of being halved by the missing one.
TEST_F(BlendTest, TransformPartsBlendOnTheirOwn) {
  NiPointer<NiBlendTransformInterpolator> blend = new NiBlendTransformInterpolator(false, 0, 2);
  NiQuatTransform a;
  a.m_kTranslate = NiPoint3(2, 0, 0);
  a.m_fScale = 2;
  NiQuatTransform b;
  b.m_kTranslate = NiPoint3(4, 0, 0);
  b.m_kRotate = NiQuaternion(1, 0, 0, 0);
  blend->AddInterpolator(new NiTransformInterpolator(a), 1, 0, 1);
  blend->AddInterpolator(new NiTransformInterpolator(b), 1, 0, 1);
  NiQuatTransform out;
  ASSERT_TRUE(blend->UpdateTransform(0, nullptr, out));
  EXPECT_EQ(out.m_kTranslate, NiPoint3(3, 0, 0));
  // Only b has a rotation and only a a scale: each stands alone.
  EXPECT_EQ(out.m_kRotate, NiQuaternion(1, 0, 0, 0));
  EXPECT_EQ(out.m_fScale, 2.0f);

  NiPointer<NiBlendTransformInterpolator> empty = new NiBlendTransformInterpolator(false, 0, 2);
  empty->AddInterpolator(new NiTransformInterpolator(), 1, 0, 1);
  // The output starts out fully valid, so the last check proves that a failed update clears all
  // parts and doesn't leave the caller's old transform in place.
  out = NiQuatTransform(NiPoint3(1, 1, 1), NiQuaternion(1, 0, 0, 0), 1);
  EXPECT_FALSE(empty->UpdateTransform(0, nullptr, out));
  EXPECT_TRUE(out.IsFullyInvalid());
}

// --- Entries ---

TEST_F(BlendTest, AddAndRemoveKeepTheSingleEntryAndPriorities) {
  // Slots keep their numbers when others are removed: after 0 and 2 are gone, b is still at 1.
  // Anyone holding an index from AddInterpolator depends on this.
  NiPointer<NiBlendFloatInterpolator> blend = new NiBlendFloatInterpolator(true, 0, 2);
  // Held here so that the sources outlive their removal and the pointers compared afterwards are
  // still alive.
  NiPointer<NiInterpolator> a = FloatSource(1), b = FloatSource(2), c = FloatSource(3);
  EXPECT_EQ(blend->AddInterpolator(a, 1, 5, 1), 0);
  EXPECT_EQ(blend->GetSingleIdx(), 0);
  EXPECT_EQ(blend->GetSingleInterpolator(), a.Get());
  EXPECT_EQ(blend->AddInterpolator(b, 1, 3, 1), 1);
  EXPECT_EQ(blend->GetSingleIdx(), NiBlendInterpolator::INVALID_INDEX);
  // A second entry ends the single state, so the cached single time goes back to the unset marker
  // together with the index.
  EXPECT_EQ(blend->GetSingleTime(), -FLT_MAX);
  EXPECT_EQ(blend->AddInterpolator(c, 1, 4, 1), 2);  // the array grew by two
  EXPECT_EQ(blend->GetArraySize(), 4);
  // The priorities are 5, 3 and 4, so the runner-up is the last one added, not the second.
  // Removing the 5 must bring the pair down to 4 and 3.
  EXPECT_EQ(blend->GetHighPriority(), 5);
  EXPECT_EQ(blend->GetNextHighPriority(), 4);

  blend->SetEntryTime(1, 0.5f);
  EXPECT_EQ(blend->RemoveInterpolator(0), a);
  EXPECT_EQ(blend->GetHighPriority(), 4);
  EXPECT_EQ(blend->GetNextHighPriority(), 3);
  EXPECT_EQ(blend->RemoveInterpolator(2), c);
  // One left: it becomes the single entry and brings its time.
  EXPECT_EQ(blend->GetSingleIdx(), 1);
  EXPECT_EQ(blend->GetSingleInterpolator(), b.Get());
  EXPECT_EQ(blend->GetSingleTime(), 0.5f);
  // While an entry is the single one its time exists twice, in the entry and in the cache, and
  // setting it has to change both.
  blend->SetEntryTime(1, 0.75f);
  EXPECT_EQ(blend->GetSingleTime(), 0.75f);
  EXPECT_EQ(blend->RemoveInterpolator(1), b);
  EXPECT_EQ(blend->GetInterpCount(), 0);
  EXPECT_EQ(blend->GetSingleIdx(), NiBlendInterpolator::INVALID_INDEX);
  EXPECT_EQ(blend->GetHighPriority(), NiBlendInterpolator::NO_PRIORITY);
}

TEST_F(BlendTest, RemovingTheFirstOfTwoSelectsTheOther) {
  NiPointer<NiBlendFloatInterpolator> blend = new NiBlendFloatInterpolator(true, 0, 2);
  blend->AddInterpolator(FloatSource(1), 1, 0, 1);
  blend->AddInterpolator(FloatSource(2), 1, 0, 1);
  blend->SetEntryTime(1, 4);
  blend->RemoveInterpolator(0);
  EXPECT_EQ(blend->GetSingleIdx(), 1);
  EXPECT_EQ(blend->GetSingleTime(), 4.0f);
  float out = 0;
  // The update is given the unset marker as its time and still succeeds, because a managed blend
  // reads the entry's own time, here 4.
  EXPECT_TRUE(blend->UpdateFloat(kNone, nullptr, out));
  EXPECT_EQ(out, 2.0f);
}

TEST_F(BlendTest, ArrayStopsShortOf255Entries) {
  // Starting from no slots, the array grows by two at a time up to 254. Another step would make
  // 256, which doesn't fit the single byte the record has for the size, and 255 is already the
  // invalid index.
  NiPointer<NiBlendFloatInterpolator> blend = new NiBlendFloatInterpolator(false, 0, 0);
  for (int i = 0; i < 254; ++i) ASSERT_EQ(blend->AddInterpolator(FloatSource(1), 1, 0, 1), i);
  // The smart pointer keeps the source alive while the blend turns it down and releases it at the
  // end of the test.
  NiPointer<NiInterpolator> refused = FloatSource(1);
  EXPECT_EQ(blend->AddInterpolator(refused, 1, 0, 1), NiBlendInterpolator::INVALID_INDEX);
  EXPECT_EQ(blend->GetArraySize(), 254);
  EXPECT_EQ(blend->GetInterpCount(), 254);
}

// Normalised weights are kept between updates, so a setter has to mark them stale. Equal weights
// give 4; weight 3 on the second gives 8 * 0.75 = 6; ease 0 takes the first out entirely, leaving
// 8.
TEST_F(BlendTest, WeightChangesMakeTheWeightsStale) {
  NiPointer<NiBlendFloatInterpolator> blend = new NiBlendFloatInterpolator(false, 0, 2);
  blend->AddInterpolator(FloatSource(0), 1, 0, 1);
  blend->AddInterpolator(FloatSource(8), 1, 0, 1);
  float out = 0;
  ASSERT_TRUE(blend->UpdateFloat(0, nullptr, out));
  EXPECT_EQ(out, 4.0f);
  blend->SetEntryWeight(1, 3);
  ASSERT_TRUE(blend->UpdateFloat(1, nullptr, out));
  EXPECT_EQ(out, 6.0f);
  blend->SetEntryEaseFactor(0, 0);
  ASSERT_TRUE(blend->UpdateFloat(2, nullptr, out));
  EXPECT_EQ(out, 8.0f);
}

// --- Records, clones, descriptions ---

std::vector<uint8_t> FloatBlendFile(uint8_t flags) {
  // Object 0 is the blend and object 1 its source. The flags byte is the only thing that varies,
  // so the same builder makes both the input and the expected output.
  NifFileSpec spec;
  spec.classes = {"NiBlendFloatInterpolator", "NiFloatInterpolator"};
  NifBytes blend;
  blend.U8(flags).U8(2).F32(0.1f);                     // flags, size, threshold
  // 0x80 read as a signed byte is -128, the value for no priority: with a single entry there is no
  // second highest.
  blend.U8(1).U8(0).U8(3).U8(0x80);                    // count, single, priorities
  blend.F32(2.5f).F32(kNone).F32(kNone).F32(kNone);    // single time, sums, ease
  blend.U32(1).F32(1).F32(1).U8(3).F32(1);             // entry 0
  blend.U32(kNifNullLink).F32(0).F32(0).U8(0).F32(0);  // entry 1
  // The single interpolator is stored as a link of its own and must name the same object as the
  // entry at the single index, here object 1. The value 42 differs from the source's 7 so that the
  // two can be told apart after loading.
  blend.U32(1).F32(42);                                // single interpolator, value
  NifBytes source;
  source.F32(7).U32(kNifNullLink);
  spec.objects = {{0, blend.Bytes()}, {1, source.Bytes()}};
  spec.top = {0};
  return BuildNifFile(spec);
}

TEST_F(BlendTest, RecordMatchesTheHandWrittenBytes) {
  // Both sets of loaders are needed, since the file contains a blend and the key interpolator it
  // links to.
  NiRegisterKeyInterpolatorLoaders();
  NiRegisterBlendInterpolatorLoaders();
  const std::vector<uint8_t> bytes = FloatBlendFile(0x04);
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  auto* loaded = NiDynamicCast<NiBlendFloatInterpolator>(in.GetObjectAt(0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetFlags(), 0);  // the stale bit is not kept
  EXPECT_EQ(loaded->GetSingleInterpolator(), loaded->GetInterpolator(0));
  EXPECT_EQ(loaded->GetSingleTime(), 2.5f);
  EXPECT_EQ(loaded->GetHighPriority(), 3);
  EXPECT_EQ(loaded->GetNextHighPriority(), -128);
  // Loading keeps the stored value as it is; only the update further down replaces 42 with the
  // source's 7.
  EXPECT_EQ(loaded->GetValue(), 42.0f);
  const std::vector<uint8_t> saved = SaveScene(loaded), want = FloatBlendFile(0);
  ASSERT_EQ(saved.size(), want.size());
  // Comparing byte by byte after the size check points at the offset of a mismatch, which a plain
  // vector comparison would bury.
  for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(saved[i], want[i]) << "byte " << i;
  // The single entry's value passes through into the value member.
  float out = 0;
  EXPECT_TRUE(loaded->UpdateFloat(0, nullptr, out));
  EXPECT_EQ(out, 7.0f);
  EXPECT_EQ(loaded->GetValue(), 7.0f);
}

// The older layout uses wider fields: 16-bit sizes and counts, 32-bit priorities, and separate
// bytes for the settings that newer records pack into flags. Loading has to narrow these to the
// members of today.
TEST_F(BlendTest, OldRecordsLoad) {
  NiRegisterKeyInterpolatorLoaders();
  NiRegisterBlendInterpolatorLoaders();
  NifFileSpec spec;
  spec.version = NifVersion(10, 1, 0, 108);
  spec.headerLine = "Zuridoze File Format, Version 10.1.0.108";
  spec.classes = {"NiBlendTransformInterpolator", "NiFloatInterpolator"};
  NifBytes blend;
  blend.U32(0);                                                 // group
  // The second number is deliberately unlike the first, so an array size of 2 afterwards shows
  // which of them was used.
  blend.U16(2).U16(9);                                          // size, ignored
  blend.U32(kNifNullLink).F32(0).F32(0).U32(0).F32(0);          // entry 0
  blend.U32(kNifNullLink).F32(0).F32(0).U32(0).F32(0);          // entry 1
  blend.U8(1).F32(0.2f).U8(1);                                  // managed, threshold, highest only
  blend.U16(0).U16(255).U32(kNifNullLink).F32(kNone);           // counts, single link and time
  // This is the lowest 32-bit integer. It must arrive as -128, the lowest signed byte; merely
  // cutting off the upper bits would give 0, a real priority.
  blend.U32(0x80000000u).U32(0x80000000u);                      // priorities
  for (int i = 0; i < 8; ++i) blend.F32(i == 3 ? 1.0f : 0.0f);  // discarded transform
  blend.U8(1).U8(1).U8(1);
  spec.objects = {{0, blend.Bytes()}};
  spec.top = {0};
  const std::vector<uint8_t> bytes = BuildNifFile(spec);
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  EXPECT_EQ(in.GetErrorCode(), 0u);
  auto* loaded = NiDynamicCast<NiBlendTransformInterpolator>(in.GetObjectAt(0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->GetManagerControlled());
  EXPECT_TRUE(loaded->GetOnlyUseHighestWeight());
  EXPECT_EQ(loaded->GetWeightThreshold(), 0.2f);
  EXPECT_EQ(loaded->GetArraySize(), 2);
  EXPECT_EQ(loaded->GetHighPriority(), -128);
}

// A blend that linked to itself would sample itself without end on update. The self link and the
// link past the object table are both dropped, while the load itself succeeds.
TEST_F(BlendTest, BadEntriesAreRefused) {
  NiRegisterKeyInterpolatorLoaders();
  NiRegisterBlendInterpolatorLoaders();
  NifFileSpec spec;
  spec.classes = {"NiBlendFloatInterpolator"};
  NifBytes blend;
  blend.U8(0).U8(2).F32(0);
  // The record claims two entries, so a count of 0 after loading shows that it is taken from the
  // links that were accepted and not from the file.
  blend.U8(2).U8(0).U8(0).U8(0).F32(0).F32(0).F32(0).F32(0);
  blend.U32(0).F32(1).F32(1).U8(0).F32(1);  // itself
  blend.U32(7).F32(1).F32(1).U8(0).F32(1);  // out of range
  blend.U32(0).F32(0);                      // single: itself
  spec.objects = {{0, blend.Bytes()}};
  spec.top = {0};
  const std::vector<uint8_t> bytes = BuildNifFile(spec);
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  auto* loaded = NiDynamicCast<NiBlendFloatInterpolator>(in.GetObjectAt(0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetInterpCount(), 0);
  EXPECT_EQ(loaded->GetSingleInterpolator(), nullptr);
  float out = 0;
  EXPECT_FALSE(loaded->UpdateFloat(0, nullptr, out));
}

// A managed blend stores its flags, size and threshold. It comes back with three empty slots,
// ready for whatever manages it to add entries again.
TEST_F(BlendTest, ManagedBlendsSaveOnlyTheirHead) {
  NiRegisterKeyInterpolatorLoaders();
  NiRegisterBlendInterpolatorLoaders();
  NiPointer<NiBlendPoint3Interpolator> managed = new NiBlendPoint3Interpolator(true, 0.25f, 3);
  managed->AddInterpolator(new NiPoint3Interpolator(NiPoint3(1, 2, 3)), 1, 0, 1);
  NiPointer<NiObject> back = LoadScene(SaveScene(managed));
  auto* loaded = NiDynamicCast<NiBlendPoint3Interpolator>(back.Get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetArraySize(), 3);
  EXPECT_EQ(loaded->GetWeightThreshold(), 0.25f);
  EXPECT_EQ(loaded->GetInterpCount(), 0);

  NiPointer<NiBlendPoint3Interpolator> own = new NiBlendPoint3Interpolator(false, 0, 2);
  // Different weights, priorities and eases make it likely that a swapped or lost field shows up
  // in the comparison after the round trip.
  own->AddInterpolator(new NiPoint3Interpolator(NiPoint3(1, 2, 3)), 1, 2, 0.5f);
  own->AddInterpolator(new NiPoint3Interpolator(NiPoint3(3, 2, 1)), 2, 1, 1);
  NiPoint3 out;
  // Updating before the save gives the blend a valid value, so the check after loading can show
  // that this state was stored too.
  ASSERT_TRUE(own->UpdatePoint3(0, nullptr, out));
  NiPointer<NiObject> again = LoadScene(SaveScene(own));
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->IsEqualTo(own));
  EXPECT_TRUE(static_cast<NiBlendPoint3Interpolator*>(again.Get())->GetValidValue());
}

// Sources of a blend that isn't managed are cloned with it. The copy's single interpolator has to
// point at the new source; keeping the old pointer would tie the copy to the original's animation.
TEST_F(BlendTest, ClonesCopyOwnEntriesButNotManagedOnes) {
  NiPointer<NiBlendFloatInterpolator> own = new NiBlendFloatInterpolator(false, 0, 2);
  own->AddInterpolator(FloatSource(4), 1, 0, 1);
  NiPointer<NiBlendFloatInterpolator> copy = NiDynamicCast<NiBlendFloatInterpolator>(own->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsEqualTo(own));
  EXPECT_NE(copy->GetInterpolator(0), own->GetInterpolator(0));
  EXPECT_EQ(copy->GetSingleInterpolator(), copy->GetInterpolator(0));

  NiPointer<NiBlendFloatInterpolator> managed = new NiBlendFloatInterpolator(true, 0.5f, 2);
  managed->AddInterpolator(FloatSource(4), 1, 0, 1);
  NiPointer<NiBlendFloatInterpolator> managedCopy =
      NiDynamicCast<NiBlendFloatInterpolator>(managed->Clone());
  ASSERT_NE(managedCopy, nullptr);
  // The entries are gone but the settings remain, the same split as when a managed blend is saved.
  EXPECT_EQ(managedCopy->GetInterpCount(), 0);
  EXPECT_EQ(managedCopy->GetInterpolator(0), nullptr);
  EXPECT_EQ(managedCopy->GetArraySize(), 2);
  EXPECT_EQ(managedCopy->GetWeightThreshold(), 0.5f);
}

TEST_F(BlendTest, DescriptionNamesTheBlendFields) {
  // Nothing has been added or updated, so the defaults show: 255 is the index for no single entry,
  // and a boolean value of 2 is neither false nor true, which marks it as not yet computed.
  NiPointer<NiBlendBoolInterpolator> blend = new NiBlendBoolInterpolator(true, 0, 2);
  NiViewerStringsArray lines;
  blend->AddDescriptionStrings(&lines);
  std::vector<std::string> got;
  // Copying the lines into strings makes the search compare text, not pointers. Neither their
  // order nor additional lines are checked.
  for (uint32_t i = 0; i < lines.GetSize(); ++i) got.emplace_back(lines.GetAt(i));
  for (const char* want :
       {"--- NiBlendInterpolator ---", "m_ucArraySize = 2", "ms_ucArrayGrowBy = 2",
        "ManagerControlled = true", "m_bOnlyUseHighestWeight = false", "m_ucSingleIdx = 255",
        "--- NiBlendBoolInterpolator ---", "m_bBoolValue = 2"})
    EXPECT_NE(std::find(got.begin(), got.end(), want), got.end()) << want;
}

}  // namespace
