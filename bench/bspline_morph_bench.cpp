// B-spline channels and the geometry morpher, each beside a peer doing the
// same job:
//   NiBSplineFloatInterpolator (full and compact control points) sampling a
//   curve at 1,000, 10,000 and 100,000 times vs NiFloatInterpolator over
//   linear keys on the same curve at the same times;
//   NiGeomMorpherController blending five targets of 1k, 10k and 65,535
//   vertices (a geometry's most) at the draw vs a plain weighted-sum loop over the same arrays.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/animation/ni_bspline_interpolators.h"
#include "engine/animation/ni_geom_morpher_controller.h"
#include "engine/animation/ni_key_interpolators.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_tri_shape.h"

namespace {

// Sets the number of spline control points and of linear keys alike, so the interpolators are
// built from equally many values.
constexpr uint32_t kControlPoints = 32;
constexpr float kDuration = 10.0f;

// Several benchmarks call this, and each may run more than once in a process, so the check keeps
// NiInit from being repeated.
void Start() {
  if (!NiIsInitialised()) NiInit(nullptr);
}

// Over 0 to kDuration the result stays between about -1.8 and 5.0, inside the half range of 6 that
// the compact points are packed with.
float Curve(float x) { return std::sin(x) * 3.0f + 0.25f * x; }

// Holds three interpolators built from the same 32 samples of Curve. The linear keys pass through
// the samples, while the splines use them as control points and are only pulled towards them, so
// the results are close but not equal.
struct Curves {
  NiPointer<NiBSplineFloatInterpolator> spline;
  NiPointer<NiBSplineCompFloatInterpolator> compact;
  NiPointer<NiFloatInterpolator> keys;
  Curves() {
    Start();
    NiPointer<NiBSplineData> data = new NiBSplineData;
    NiPointer<NiBSplineBasisData> basis = new NiBSplineBasisData(kControlPoints);
    std::vector<float> points(kControlPoints);
    std::vector<int16_t> packed(kControlPoints);
    for (uint32_t i = 0; i < kControlPoints; ++i) {
      points[i] = Curve(kDuration * float(i) / float(kControlPoints - 1));
      // Scales -6..6 onto the signed 16-bit range. The last point, Curve(10), is about 0.868 and
      // packs to 4740.
      packed[i] = int16_t(std::lround(points[i] / 6.0f * 32767.0f));
    }
    const uint32_t handle = data->InsertControlPoints(points.data(), kControlPoints);
    const uint32_t compactHandle = data->InsertCompactControlPoints(packed.data(), kControlPoints);
    spline = new NiBSplineFloatInterpolator(data, handle, basis);
    spline->SetTimeRange(0.0f, kDuration);
    compact = new NiBSplineCompFloatInterpolator(data, compactHandle, basis);
    compact->SetTimeRange(0.0f, kDuration);
    // Must match the packing above: offset 0 and half range 6 turn 4740 back into about 0.868.
    // Changing one without the other rescales the compact curve.
    compact->SetOffsetAndHalfRange(0, 0.0f, 6.0f);
    const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::FLOAT, NiKeyType::LINEAR);
    NiKey* k = row.NewArray(kControlPoints);
    for (uint32_t i = 0; i < kControlPoints; ++i) {
      // Keys are reached through the row's KeySize as the stride, because k is a pointer to the
      // base key type.
      auto* key = NiKeyAt<NiFloatKey>(k, i, row.KeySize);
      key->m_fTime = kDuration * float(i) / float(kControlPoints - 1);
      key->m_fValue = points[i];
    }
    keys = new NiFloatInterpolator;
    keys->ReplaceKeys(k, kControlPoints, NiKeyType::LINEAR);
  }
};

// Walks the curve in ascending time and starts again at 0 on each iteration. With 1000 samples the
// step is 0.01 and the last time is 9.99, so the end of the range itself is not sampled.
template <class Interpolator>
void Sample(benchmark::State& state, Interpolator* interpolator) {
  const int64_t samples = state.range(0);
  const float step = kDuration / float(samples);
  for (auto _ : state) {
    float sum = 0.0f;
    for (int64_t i = 0; i < samples; ++i) {
      float v = 0.0f;
      interpolator->UpdateFloat(float(i) * step, nullptr, v);
      // Summing makes every sample count towards a used result, so the calls can't be dropped as
      // dead work.
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * samples);
}

// The curves are built before Sample enters the timed loop, and c keeps the interpolator alive
// while Sample uses the raw pointer.
void BM_BSplineSamples(benchmark::State& state) {
  Curves c;
  Sample(state, c.spline.Get());
}
void BM_BSplineCompactSamples(benchmark::State& state) {
  Curves c;
  Sample(state, c.compact.Get());
}
void BM_LinearKeySamples(benchmark::State& state) {
  Curves c;
  Sample(state, c.keys.Get());
}
BENCHMARK(BM_BSplineSamples)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_BSplineCompactSamples)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_LinearKeySamples)->Arg(1000)->Arg(10000)->Arg(100000);

constexpr uint32_t kTargets = 5;
// The weights add up to 1, so a coordinate that is equal in all five targets comes out of the
// blend unchanged.
const float kWeights[kTargets] = {0.4f, 0.3f, 0.15f, 0.1f, 0.05f};

// Targets differ only in y, which equals the target index. Vertex 8 therefore blends to x = 8, y =
// 0.3 + 0.3 + 0.3 + 0.2 = 1.1 and z = 0.5.
NiPointer<NiMorphData> MakeTargets(uint32_t vertices) {
  NiPointer<NiMorphData> data = new NiMorphData;
  data->SetTargets(kTargets, vertices);
  for (uint32_t t = 0; t < kTargets; ++t)
    for (uint32_t v = 0; v < vertices; ++v)
      data->GetTargetVerts(t)[v] = NiPoint3(float(v), float(t), float(v % 7) * 0.5f);
  return data;
}

void BM_MorphFiveTargetsAtDraw(benchmark::State& state) {
  Start();
  const uint32_t vertices = uint32_t(state.range(0));
  NiPointer<NiMorphData> data = MakeTargets(vertices);
  auto* positions = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * vertices));
  auto* shapeData = new NiTriShapeData;
  // The vertex count is narrowed to 16 bits, so sizes above 65535 would wrap.
  shapeData->Replace(uint16_t(vertices), positions, nullptr, nullptr, nullptr, 0, 0);
  NiPointer<NiTriShape> shape = new NiTriShape(shapeData);
  NiPointer<NiGeomMorpherController> controller = new NiGeomMorpherController(data);
  controller->SetTarget(shape);
  controller->SetAlwaysUpdate(true);
  for (uint16_t t = 0; t < kTargets; ++t)
    controller->SetInterpolator(new NiFloatInterpolator(kWeights[t]), t);
  float time = 0.0f;
  for (auto _ : state) {
    // Time moves on with each iteration while the weights stay constant. Update comes before
    // BeforeDraw so that the draw-time step follows an update for the current time.
    controller->Update(time += 0.01f);
    controller->BeforeDraw();
    benchmark::DoNotOptimize(positions[0]);
  }
  state.SetItemsProcessed(state.iterations() * shapeData->GetVertexCount());
}

void BM_PlainWeightedSum(benchmark::State& state) {
  Start();
  const uint32_t vertices = uint32_t(state.range(0));
  NiPointer<NiMorphData> data = MakeTargets(vertices);
  std::vector<NiPoint3> out(vertices);
  for (auto _ : state) {
    // The loops below accumulate, so the output has to be cleared first; otherwise y would grow by
    // 1.1 on each iteration.
    for (uint32_t v = 0; v < vertices; ++v) out[v] = NiPoint3(0, 0, 0);
    for (uint32_t t = 0; t < kTargets; ++t) {
      const NiPoint3* target = data->GetTargetVerts(t);
      const float w = kWeights[t];
      for (uint32_t v = 0; v < vertices; ++v) {
        out[v].x += w * target[v].x;
        out[v].y += w * target[v].y;
        out[v].z += w * target[v].z;
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * vertices);
}
// A geometry counts its vertices in 16 bits: the largest size is 65,535.
BENCHMARK(BM_MorphFiveTargetsAtDraw)->Arg(1000)->Arg(10000)->Arg(65535);
BENCHMARK(BM_PlainWeightedSum)->Arg(1000)->Arg(10000)->Arg(65535);

}  // namespace
