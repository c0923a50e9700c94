/*
 * Checks cubic B-spline animation from the weights up. A basis turns a parameter in 0..1 into a
 * span of four control points and their weights; an interpolator scales its time range to that
 * parameter, finds the points through a handle into shared data and blends them. The tests pin the
 * weights, the caching of the last parameter, the 16-bit compact form and the saved bytes. The
 * rest covers cloning, channels that do not fit the data, and seed files that must save stably.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/animation/ni_bspline_data.h"
#include "engine/animation/ni_bspline_interpolators.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_stream.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_libraries.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/morph_bspline_writer.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

class BSplineTest : public EngineTest {};

// Expected result of one ComputeBasis call: n is the number of control points and first the index
// of the first of the four weighed. A negative values[0] marks a case whose weights are not
// listed; such a case still checks the span and that the weights sum to 1.
struct BasisCase {
  const char* name;
  uint32_t n;
  float t;
  int32_t first;
  float values[4];
};
void PrintTo(const BasisCase& c, std::ostream* os) { *os << c.name; }

class BSplineBasis : public BSplineTest, public ::testing::WithParamInterface<BasisCase> {};

// With n points there are n - 3 spans, and the span is the whole part of u = t * (n - 3), kept
// within 0..n - 4. Ten points at t 0.5 give u 3.5 and first 3; seven at 0.6 give 2.4 and 2. At t 1
// with ten points u is 7, past the last span, so span 6 answers with all weight on its fourth
// point.
TEST_P(BSplineBasis, WeighsTheFourControlPointsOfTheSpan) {
  const BasisCase& c = GetParam();
  NiPointer<NiBSplineBasisData> basis = new NiBSplineBasisData(c.n);
  int32_t first = -1;
  int32_t last = -1;
  basis->ComputeBasis(c.t, first, last);
  EXPECT_EQ(first, c.first);
  EXPECT_EQ(last, c.first + 3);
  float sum = 0.0f;
  for (int k = 0; k < 4; ++k) {
    if (c.values[0] >= 0.0f) EXPECT_NEAR(basis->GetValue(k), c.values[k], 1e-6f) << k;
    sum += basis->GetValue(k);
  }
  EXPECT_NEAR(sum, 1.0f, 1e-6f);
}
INSTANTIATE_TEST_SUITE_P(
    Spans, BSplineBasis,
    ::testing::Values(BasisCase{"FourPointsHalfway", 4, 0.5f, 0, {0.125f, 0.375f, 0.375f, 0.125f}},
                      BasisCase{"FourPointsStart", 4, 0.0f, 0, {1, 0, 0, 0}},
                      BasisCase{"FourPointsEnd", 4, 1.0f, 0, {0, 0, 0, 1}},
                      BasisCase{"TenPointsEnd", 10, 1.0f, 6, {0, 0, 0, 1}},
                      BasisCase{"TenPointsHalfway", 10, 0.5f, 3, {-1, 0, 0, 0}},
                      BasisCase{"SevenPointsInner", 7, 0.6f, 2, {-1, 0, 0, 0}},
                      BasisCase{"BeforeTheStartStaysOnTheFirstSpan", 6, -2.0f, 0, {-1, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Middle spans of a uniform cubic: 1/6, 4/6, 1/6, 0 at a knot.
TEST_F(BSplineTest, InnerKnotGivesTheUniformWeights) {
  NiPointer<NiBSplineBasisData> basis = new NiBSplineBasisData(10);
  int32_t first = 0;
  int32_t last = 0;
  basis->ComputeBasis(4.0f / 7.0f, first, last);  // u = 4
  EXPECT_EQ(first, 4);
  EXPECT_NEAR(basis->GetValue(0), 1.0f / 6.0f, 1e-5f);
  EXPECT_NEAR(basis->GetValue(1), 4.0f / 6.0f, 1e-5f);
  EXPECT_NEAR(basis->GetValue(2), 1.0f / 6.0f, 1e-5f);
  EXPECT_NEAR(basis->GetValue(3), 0.0f, 1e-5f);
}

TEST_F(BSplineTest, TheLastParameterIsCached) {
  NiPointer<NiBSplineBasisData> basis = new NiBSplineBasisData(4);
  int32_t first = 7;
  int32_t last = 7;
  // The weights are still zero because -1 matches the cache's starting value and nothing is
  // computed. The -2 of the span cases does not match, so it is computed on the first span and its
  // weights sum to 1.
  basis->ComputeBasis(-1.0f, first, last);  // a new basis answers its unset cache
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 3);
  EXPECT_EQ(basis->GetValue(0), 0.0f);
  basis->ComputeBasis(0.5f, first, last);
  // Setting the count leaves the cache as it is. With ten points t 0.5 belongs to span 3, so first
  // 0 and weight 0.375 can come only from the earlier call with four points.
  basis->SetNumControlPoints(10);  // would move the span if recomputed
  basis->ComputeBasis(0.5f, first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(basis->GetValue(1), 0.375f);
}

TEST_F(BSplineTest, CompactValuesSpanTheirRange) {
  const int16_t compact[3] = {32767, -32767, 0};
  float out[3];
  // A value becomes offset + compact / 32767 * half range: 10 + 4, 10 - 4 and 10 + 0.
  NiDecompressCompactFloats(compact, 3, 10.0f, 4.0f, out);
  EXPECT_EQ(out[0], 14.0f);
  EXPECT_EQ(out[1], 6.0f);
  EXPECT_EQ(out[2], 10.0f);
}

TEST_F(BSplineTest, DataCompareByCountsOnly) {
  NiPointer<NiBSplineData> a = new NiBSplineData;
  NiPointer<NiBSplineData> b = new NiBSplineData;
  const float one[2] = {1, 2};
  const float two[2] = {3, 4};
  a->InsertControlPoints(one, 2);
  b->InsertControlPoints(two, 2);
  EXPECT_TRUE(a->IsEqualTo(b));
  b->InsertControlPoints(two, 1);
  EXPECT_FALSE(a->IsEqualTo(b));
}

// The data and basis records byte by byte, and a compact float
// interpolator over them: times, links, value, handle, offset, half range.
TEST_F(BSplineTest, RecordsMatchHandWrittenBytes) {
  NiPointer<NiBSplineData> data = new NiBSplineData;
  const float f[2] = {1.5f, -2.0f};
  const int16_t s[4] = {1, -1, 32767, -32767};
  data->InsertControlPoints(f, 2);
  const uint32_t handle = data->InsertCompactControlPoints(s, 4);
  NiPointer<NiBSplineBasisData> basis = new NiBSplineBasisData(4);
  NiPointer<NiBSplineCompFloatInterpolator> interp =
      new NiBSplineCompFloatInterpolator(data, handle, basis);
  interp->SetTimeRange(0.0f, 2.0f);
  interp->SetOffsetAndHalfRange(0, 1.0f, 0.5f);

  NifFileSpec spec;
  spec.classes = {"NiBSplineCompFloatInterpolator", "NiBSplineData", "NiBSplineBasisData"};
  NifBytes i;
  // Links are object numbers in the file: 1 is the data and 2 the basis, matching their places in
  // spec.objects. The -FLT_MAX is the pose value of an interpolator that was given none.
  i.F32(0).F32(2).U32(1).U32(2).F32(-FLT_MAX).U32(0).F32(1.0f).F32(0.5f);
  NifBytes d;
  // A list is its count followed by its values. The compact ones are two's complement: 0xFFFF is
  // -1 and 0x8001 is -32767.
  d.U32(2).F32(1.5f).F32(-2.0f).U32(4).U16(1).U16(0xFFFF).U16(0x7FFF).U16(0x8001);
  NifBytes b;
  b.U32(4);
  spec.objects = {{0, i.Bytes()}, {1, d.Bytes()}, {2, b.Bytes()}};
  spec.top = {0};
  const std::vector<uint8_t> hand = BuildNifFile(spec);
  EXPECT_EQ(SaveScene(interp), hand);

  const uint32_t v = NifVersion(20, 3, 0, 9);
  EXPECT_EQ(WriteBSplineDataRecord({1.5f, -2.0f}, {1, -1, 32767, -32767}, v), d.Bytes());
  EXPECT_EQ(WriteBSplineBasisRecord(4, v), b.Bytes());
  BSplineInterpolatorSpec w{0, 2, 1, 2, {-FLT_MAX}, {0}, {1.0f, 0.5f}};
  EXPECT_EQ(WriteBSplineInterpolatorRecord(w, v), i.Bytes());

  NiPointer<NiObject> loaded = LoadScene(hand);
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->IsEqualTo(interp));
  float begin = -1.0f;
  float end = -1.0f;
  static_cast<NiInterpolator*>(loaded.Get())->GetKeyTimeRange(begin, end);
  EXPECT_EQ(begin, 0.0f);
  EXPECT_EQ(end, 2.0f);
  float value = 0.0f;
  // At the start of the range all weight is on the first control point, whose code is 1, so the
  // value is 1 + 0.5 * 1 / 32767.
  ASSERT_TRUE(static_cast<NiInterpolator*>(loaded.Get())->UpdateFloat(0.0f, nullptr, value));
  EXPECT_NEAR(value, 1.0f + 0.5f / 32767.0f, 1e-6f);
}

// Kinds 0 to 3 read float control points and 4 to 7, the default included, read compact ones, in
// the same order of value types; the test below relies on that split at 4. The transform handles
// are laid out for four control points: translation takes 4 * 3 values from 0, rotation 4 * 4 from
// 12 and scale 4 from 28, which fills the 32 values.
NiPointer<NiBSplineInterpolator> Make(int kind, NiBSplineData* data, NiBSplineBasisData* basis) {
  switch (kind) {
    case 0:
      return new NiBSplineFloatInterpolator(data, 0, basis);
    case 1:
      return new NiBSplinePoint3Interpolator(data, 0, basis);
    case 2:
      return new NiBSplineColorInterpolator(data, 0, basis);
    case 3:
      return new NiBSplineTransformInterpolator(data, 0, 12, 28, basis);
    case 4:
      return new NiBSplineCompFloatInterpolator(data, 0, basis);
    case 5:
      return new NiBSplineCompPoint3Interpolator(data, 0, basis);
    case 6:
      return new NiBSplineCompColorInterpolator(data, 0, basis);
    default:
      return new NiBSplineCompTransformInterpolator(data, 0, 12, 28, basis);
  }
}

TEST_F(BSplineTest, EveryClassRoundTripsClonesAndRefusesRanges) {
  NiPointer<NiBSplineData> data = new NiBSplineData;
  std::vector<float> f(32, 0.5f);
  std::vector<int16_t> s(32, 100);
  data->InsertControlPoints(f.data(), 32);
  data->InsertCompactControlPoints(s.data(), 32);
  NiPointer<NiBSplineBasisData> basis = new NiBSplineBasisData(4);
  for (int kind = 0; kind < 8; ++kind) {
    NiPointer<NiBSplineInterpolator> interp = Make(kind, data, basis);
    SCOPED_TRACE(interp->GetClassRecord()->GetName());
    interp->SetTimeRange(1.0f, 3.0f);
    EXPECT_EQ(interp->CloneForTimeRange(1.0f, 2.0f), nullptr);
    EXPECT_EQ(interp->UsesCompactControlPoints(), kind >= 4);
    // Four control points times the components per point times the bytes per component, 2 compact
    // or 4 float: a compact point3 channel takes 4 * 3 * 2 = 24 bytes.
    EXPECT_EQ(interp->GetAllocatedSize(0), 4 * interp->GetDimension(0) * (kind >= 4 ? 2 : 4));
    NiPointer<NiObject> loaded = LoadScene(SaveScene(interp));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsEqualTo(interp));
    NiPointer<NiObject> clone = interp->Clone();
    auto* c = static_cast<NiBSplineInterpolator*>(clone.Get());
    // The clone shares the control points but gets its own basis, since a basis holds the last
    // parameter and its weights, and two interpolators at different times would keep overwriting
    // them.
    EXPECT_EQ(c->GetData(), data.Get());
    EXPECT_NE(c->GetBasisData(), basis.Get());
    EXPECT_TRUE(c->IsEqualTo(interp));
  }
}

TEST_F(BSplineTest, NewInterpolatorsHaveNoRange) {
  NiPointer<NiBSplineFloatInterpolator> interp = new NiBSplineFloatInterpolator;
  float begin = 5.0f;
  float end = 5.0f;
  interp->GetKeyTimeRange(begin, end);
  EXPECT_EQ(begin, 0.0f);
  EXPECT_EQ(end, 0.0f);
}

TEST_F(BSplineTest, CompactPoint3AtFullRangeIsConstant) {
  NiPointer<NiBSplineData> data = new NiBSplineData;
  // Four points of three components, all at the full code, so they decode to 1 + 2 = 3. As the
  // weights sum to 1, the curve stays at 3 for the whole range.
  std::vector<int16_t> s(12, 32767);
  const uint32_t handle = data->InsertCompactControlPoints(s.data(), 12);
  NiPointer<NiBSplineCompPoint3Interpolator> interp =
      new NiBSplineCompPoint3Interpolator(data, handle, new NiBSplineBasisData(4));
  interp->SetTimeRange(0.0f, 1.0f);
  interp->SetOffsetAndHalfRange(0, 1.0f, 2.0f);
  for (float time : {0.0f, 0.3f, 1.0f}) {
    NiPoint3 p;
    ASSERT_TRUE(interp->UpdatePoint3(time, nullptr, p));
    EXPECT_NEAR(p.x, 3.0f, 1e-5f);
    EXPECT_NEAR(p.y, 3.0f, 1e-5f);
    EXPECT_NEAR(p.z, 3.0f, 1e-5f);
  }
}

TEST_F(BSplineTest, TransformOutputsWhatItHas) {
  NiPointer<NiBSplineData> data = new NiBSplineData;
  // Four quaternions in the order w, x, y, z: two identities, then two half turns about z. At time
  // 1 the last one has all the weight, so z is 1.
  const float rot[16] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
  const uint32_t handle = data->InsertControlPoints(rot, 16);
  NiPointer<NiBSplineBasisData> basis = new NiBSplineBasisData(4);
  NiPointer<NiBSplineTransformInterpolator> interp =
      new NiBSplineTransformInterpolator(data, NiBSplineInterpolator::INVALID_HANDLE, handle,
                                         NiBSplineInterpolator::INVALID_HANDLE, basis);
  interp->SetTimeRange(0.0f, 1.0f);
  NiQuatTransform out;
  ASSERT_TRUE(interp->UpdateTransform(1.0f, nullptr, out));
  EXPECT_FALSE(out.IsTranslateValid());
  EXPECT_FALSE(out.IsScaleValid());
  EXPECT_NEAR(out.m_kRotate.m_fZ, 1.0f, 1e-3f);  // a fast normalise
  EXPECT_EQ(interp->GetLastTime(), 1.0f);

  NiPointer<NiBSplineTransformInterpolator> none = new NiBSplineTransformInterpolator(
      data, NiBSplineInterpolator::INVALID_HANDLE, NiBSplineInterpolator::INVALID_HANDLE,
      NiBSplineInterpolator::INVALID_HANDLE, basis);
  none->SetTimeRange(0.0f, 1.0f);
  EXPECT_FALSE(none->UpdateTransform(0.5f, nullptr, out));
  EXPECT_EQ(none->GetLastTime(), -FLT_MAX);
  EXPECT_FALSE(none->GetChannelPosed(1));
}

TEST_F(BSplineTest, DifferentDataMakesInterpolatorsUnequal) {
  NiPointer<NiBSplineData> a = new NiBSplineData;
  NiPointer<NiBSplineData> b = new NiBSplineData;
  const float v[4] = {0, 1, 2, 3};
  a->InsertControlPoints(v, 4);
  b->InsertControlPoints(v, 3);
  NiPointer<NiBSplineBasisData> basis = new NiBSplineBasisData(4);
  NiPointer<NiBSplineFloatInterpolator> x = new NiBSplineFloatInterpolator(a, 0, basis);
  NiPointer<NiBSplineFloatInterpolator> y = new NiBSplineFloatInterpolator(b, 0, basis);
  EXPECT_FALSE(x->IsEqualTo(y));
}

// A file's handle may point past its control points, or its basis may be
// too short: the value stays the pose and nothing is read outside.
TEST_F(BSplineTest, ChannelsOutsideTheDataKeepThePose) {
  NiPointer<NiBSplineData> data = new NiBSplineData;
  const float v[4] = {0, 1, 2, 3};
  data->InsertControlPoints(v, 4);
  struct Case {
    uint32_t handle;
    uint32_t points;
  };
  // With four values in the data, these ask for values 2..5, for nine values, for a basis with
  // fewer than the four points a cubic weighs, and for values from 60000 on. The update still
  // returns true, and out changes from 7 to the invalid pose.
  for (const Case& c : {Case{2, 4}, Case{0, 9}, Case{0, 2}, Case{60000, 4}}) {
    NiPointer<NiBSplineFloatInterpolator> interp =
        new NiBSplineFloatInterpolator(data, c.handle, new NiBSplineBasisData(c.points));
    interp->SetTimeRange(0.0f, 1.0f);
    float out = 7.0f;
    EXPECT_TRUE(interp->UpdateFloat(1.0f, nullptr, out));
    EXPECT_EQ(out, NiInterpolator::INVALID_FLOAT);
  }
}

// A straight line of control points stays on the line; a cubic B-spline
// keeps its ends.
TEST_F(BSplineTest, CurvesStartAndEndOnTheirEndPoints) {
  NiPointer<NiBSplineData> data = new NiBSplineData;
  const float v[7] = {0, 1, 2, 3, 4, 5, 6};
  data->InsertControlPoints(v, 7);
  NiPointer<NiBSplineFloatInterpolator> interp =
      new NiBSplineFloatInterpolator(data, 0, new NiBSplineBasisData(7));
  interp->SetTimeRange(0.0f, 4.0f);
  float out = 0.0f;
  interp->UpdateFloat(0.0f, nullptr, out);
  EXPECT_NEAR(out, 0.0f, 1e-6f);
  interp->UpdateFloat(4.0f, nullptr, out);
  EXPECT_NEAR(out, 6.0f, 1e-5f);
  float previous = 0.0f;
  for (float time = 0.25f; time <= 4.0f; time += 0.25f) {
    interp->UpdateFloat(time, nullptr, out);
    EXPECT_GT(out, previous);
    previous = out;
  }
}

}  // namespace

namespace {

// The scene fuzz target's morph and B-spline seeds load, and a save of them
// reads back to the same bytes, as the fuzz target demands of every input.
TEST_F(BSplineTest, FuzzSeedsLoadAndSaveStably) {
  for (const char* name : {"morph_old_keys.nif", "morph_weights_in_targets.nif",
                           "morph_bspline_weights.nif", "bspline_interpolators.nif"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(GAME_TEST_SOURCE_DIR) + "/fuzz/seeds/nif_stream_fuzz/" + name,
                     std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    NiStream first;
    ASSERT_TRUE(first.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
    NiStream out;
    for (uint32_t i = 0; i < first.GetObjectCount(); ++i) out.InsertObject(first.GetObjectAt(i));
    uint8_t* saved = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(out.SaveToBuffer(saved, size));
    // The caller owns the saved buffer, so it is copied and released before the pointer is used
    // for the second save. The first save is not compared with the seed; the two saves must equal
    // each other.
    const std::vector<uint8_t> once(saved, saved + size);
    NiMemFree(saved);
    NiStream second;
    ASSERT_TRUE(second.LoadFromBuffer(once.data(), uint32_t(once.size())));
    NiStream again;
    for (uint32_t i = 0; i < second.GetObjectCount(); ++i)
      again.InsertObject(second.GetObjectAt(i));
    ASSERT_TRUE(again.SaveToBuffer(saved, size));
    EXPECT_EQ(std::vector<uint8_t>(saved, saved + size), once);
    NiMemFree(saved);
  }
}

}  // namespace

namespace {

// Every span of a long curve weighs its points as the recursion on the
// clamped knots does, whichever form computes them.
TEST_F(BSplineTest, EverySpanMatchesTheKnotRecursion) {
  static constexpr uint32_t n = 12;
  NiPointer<NiBSplineBasisData> basis = new NiBSplineBasisData(n);
  for (float t = 0.0f; t <= 1.0f; t += 1.0f / 64.0f) {
    int32_t first = 0;
    int32_t last = 0;
    basis->ComputeBasis(t, first, last);
    const float u = t * float(n - 3);
    // Cox-de Boor from degree 0 on the knots 0,0,0,0,1,...,n-3,n-3,n-3,n-3.
    auto knot = [](int j) { return float(std::clamp(j - 3, 0, int(n) - 3)); };
    std::vector<float> N(n + 3, 0.0f);
    // The starting interval comes from the basis's own span instead of from u. At t 0.5, u is 4.5,
    // first is 4 and span 7 covers knots 4 to 5. At t 1, u is 9, the very end of the last
    // interval, so a half-open search would find none.
    const int span = first + 3;
    N[size_t(span)] = 1.0f;
    for (int p = 1; p <= 3; ++p) {
      std::vector<float> next(n + 3, 0.0f);
      // There are n + 4 knots and a function of degree p spans p + 2 of them, so one fewer is left
      // at each degree; the bound also keeps i + 1 inside N.
      for (int i = 0; i + p + 1 < int(n) + 4; ++i) {
        float v = 0.0f;
        const float a = knot(i + p) - knot(i);
        const float b = knot(i + p + 1) - knot(i + 1);
        // Repeated knots at the ends make a or b zero; such a term counts as 0 instead of dividing
        // by zero.
        if (a > 0) v += (u - knot(i)) / a * N[size_t(i)];
        if (b > 0) v += (knot(i + p + 1) - u) / b * N[size_t(i + 1)];
        next[size_t(i)] = v;
      }
      N = next;
    }
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(basis->GetValue(k), N[size_t(first + k)], 1e-5f) << "t " << t << " k " << k;
  }
}

}  // namespace
