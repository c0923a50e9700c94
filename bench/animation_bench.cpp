// Transform interpolators updated once per frame, beside a plain loop over
// the same keys:
//   NiTransformInterpolator::UpdateTransform (linear translation, rotation
//   and scale keys through the key table and the search hints)
//   vs a loop that keeps its own index per array and blends the neighbours.
// At 100, 1,000 and 10,000 interpolators, 30 keys per channel, the time
// advancing a thirtieth of a second per frame and wrapping.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/animation/ni_transform_interpolator.h"
#include "engine/core/ni_init.h"

namespace {

constexpr uint32_t kKeys = 30;
constexpr float kFrame = 1.0f / 30.0f;

NiTransformData* MakeData(uint32_t seed) {
  const NiKeyOperations& pos = NiKeyOperationTable::Row(NiKeyContent::POS, NiKeyType::LINEAR);
  const NiKeyOperations& rot = NiKeyOperationTable::Row(NiKeyContent::ROT, NiKeyType::LINEAR);
  const NiKeyOperations& scl = NiKeyOperationTable::Row(NiKeyContent::FLOAT, NiKeyType::LINEAR);
  NiKey* p = pos.NewArray(kKeys);
  NiKey* r = rot.NewArray(kKeys);
  NiKey* s = scl.NewArray(kKeys);
  for (uint32_t i = 0; i < kKeys; ++i) {
    const float t = float(i);
    const float a = 0.1f * float(i + seed % 7);
    static_cast<NiPosKey*>(p)[i].m_fTime = t;
    static_cast<NiPosKey*>(p)[i].m_kValue = NiPoint3(t, float(seed % 13), -t);
    static_cast<NiRotKey*>(r)[i].m_fTime = t;
    static_cast<NiRotKey*>(r)[i].m_kValue = NiQuaternion(std::cos(a), 0, 0, std::sin(a));
    static_cast<NiFloatKey*>(s)[i].m_fTime = t;
    static_cast<NiFloatKey*>(s)[i].m_fValue = 1.0f + 0.01f * t;
  }
  rot.FillDerived(r, kKeys, rot.KeySize);
  auto* data = new NiTransformData;
  data->ReplacePosKeys(p, kKeys, NiKeyType::LINEAR);
  data->ReplaceRotKeys(r, kKeys, NiKeyType::LINEAR);
  data->ReplaceScaleKeys(s, kKeys, NiKeyType::LINEAR);
  return data;
}

struct Scene {
  std::vector<NiPointer<NiTransformInterpolator>> interpolators;
  explicit Scene(int64_t count) {
    if (!NiIsInitialised()) NiInit(nullptr);
    for (int64_t i = 0; i < count; ++i)
      interpolators.push_back(new NiTransformInterpolator(MakeData(uint32_t(i))));
  }
};

float NextTime(float time) {
  time += kFrame;
  return time > float(kKeys - 1) ? 0.0f : time;
}

void BM_TransformInterpolatorsPerFrame(benchmark::State& state) {
  Scene scene(state.range(0));
  float time = 0.0f;
  for (auto _ : state) {
    time = NextTime(time);
    for (auto& interp : scene.interpolators) {
      NiQuatTransform out;
      interp->UpdateTransform(time, nullptr, out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TransformInterpolatorsPerFrame)->Arg(100)->Arg(1000)->Arg(10000);

// The same keys and times, each array walked by its own index and its
// neighbours blended directly (the same fast slerp).
void BM_PlainKeyLoopPerFrame(benchmark::State& state) {
  Scene scene(state.range(0));
  struct Hints {
    uint32_t p = 0, r = 0, s = 0;
  };
  std::vector<Hints> hints(scene.interpolators.size());
  float time = 0.0f;
  for (auto _ : state) {
    time = NextTime(time);
    for (size_t n = 0; n < scene.interpolators.size(); ++n) {
      NiTransformData* d = scene.interpolators[n]->GetData();
      Hints& h = hints[n];
      auto step = [time](const NiKey* keys, uint32_t stride, uint32_t& i) {
        auto at = [&](uint32_t k) {
          return reinterpret_cast<const NiKey*>(reinterpret_cast<const char*>(keys) + k * stride);
        };
        if (at(i)->m_fTime > time) i = 0;
        while (i + 2 < kKeys && at(i + 1)->m_fTime < time) ++i;
        return (time - at(i)->m_fTime) / (at(i + 1)->m_fTime - at(i)->m_fTime);
      };
      const auto* p = static_cast<const NiPosKey*>(d->GetPosKeys());
      const auto* r = static_cast<const NiRotKey*>(d->GetRotKeys());
      const auto* s = static_cast<const NiFloatKey*>(d->GetScaleKeys());
      const float tp = step(p, sizeof(NiPosKey), h.p);
      const float tr = step(r, sizeof(NiRotKey), h.r);
      const float ts = step(s, sizeof(NiFloatKey), h.s);
      NiQuatTransform out;
      out.m_kTranslate = p[h.p].m_kValue * (1 - tp) + p[h.p + 1].m_kValue * tp;
      out.m_kRotate = NiQuaternion::Slerp(tr, r[h.r].m_kValue, r[h.r + 1].m_kValue);
      out.m_fScale = s[h.s].m_fValue * (1 - ts) + s[h.s + 1].m_fValue * ts;
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainKeyLoopPerFrame)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
