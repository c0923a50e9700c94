// Bounding-sphere merging and the vector kernels beside the plain loops a
// caller would write for the same job.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/ni_bound.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_transform.h"

namespace {

// A benchmark gets the engine initialised by holding one of these as a local static, since the
// constructor runs NiInit.
struct Engine {
  Engine() { NiInit(nullptr); }
};

// Fills a 100 by 80 by 60 box with spheres whose radii cycle through 0.5 to 4.5. The values depend
// on the index alone, so the engine merge and its peer see identical input.
std::vector<NiBound> Spheres(size_t n) {
  std::vector<NiBound> v(n);
  for (size_t i = 0; i < n; ++i) {
    const float f = float(i);
    v[i] = NiBound(
        {std::fmod(f * 7.3f, 100.0f), std::fmod(f * 3.1f, 80.0f), std::fmod(f * 1.7f, 60.0f)},
        0.5f + std::fmod(f, 5.0f));
  }
  return v;
}

// y runs from 1 to 5 and is never zero, so each vector has a length to divide by when it is
// unitized.
std::vector<NiPoint3> Points(size_t n) {
  std::vector<NiPoint3> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = {float(i % 17) - 8.0f, float(i % 5) + 1.0f, float(i % 11)};
  return v;
}

void BM_MergeSpheres(benchmark::State& state) {
  const std::vector<NiBound> spheres = Spheres(size_t(state.range(0)));
  for (auto _ : state) {
    // Restarting from the first sphere gives each iteration the whole merge sequence again; a
    // total carried over would already enclose the set.
    NiBound total = spheres[0];
    for (size_t i = 1; i < spheres.size(); ++i) total.Merge(spheres[i]);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MergeSpheres)->Arg(100)->Arg(1000)->Arg(10000);

// The peer: the textbook enclosing-sphere merge written inline.
void BM_PlainLoopMergeSpheres(benchmark::State& state) {
  const std::vector<NiBound> spheres = Spheres(size_t(state.range(0)));
  for (auto _ : state) {
    float cx = spheres[0].m_kCenter.x, cy = spheres[0].m_kCenter.y, cz = spheres[0].m_kCenter.z;
    float r = spheres[0].m_fRadius;
    for (size_t i = 1; i < spheres.size(); ++i) {
      const NiBound& o = spheres[i];
      const float dx = o.m_kCenter.x - cx, dy = o.m_kCenter.y - cy, dz = o.m_kCenter.z - cz;
      const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
      // The running sphere already holds the other one, so nothing changes.
      if (d + o.m_fRadius <= r) continue;
      // The other sphere holds the running one and replaces it. Together the two tests also catch
      // d = 0, because one radius is then at least the other, so the division below never gets a
      // zero distance.
      if (d + r <= o.m_fRadius) {
        cx = o.m_kCenter.x, cy = o.m_kCenter.y, cz = o.m_kCenter.z, r = o.m_fRadius;
        continue;
      }
      // The new diameter spans both far edges, and the centre slides towards the other sphere by
      // the growth in radius. For spheres 0 and 1, d is about 8.11 with radii 0.5 and 1.5, so nr
      // is about 5.06 and k about 0.56.
      const float nr = 0.5f * (d + r + o.m_fRadius);
      const float k = (nr - r) / d;
      cx += dx * k, cy += dy * k, cz += dz * k, r = nr;
    }
    benchmark::DoNotOptimize(cx + cy + cz + r);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainLoopMergeSpheres)->Arg(100)->Arg(1000)->Arg(10000);

void BM_UnitizeFast(benchmark::State& state) {
  static Engine engine;
  const std::vector<NiPoint3> source = Points(size_t(state.range(0)));
  std::vector<NiPoint3> v = source;
  for (auto _ : state) {
    // Unitizing works in place, so each pass needs the raw vectors back. The copy is inside the
    // timed loop here and in the peer, and it reuses v's storage because the sizes match.
    v = source;
    for (NiPoint3& p : v) NiPoint3::UnitizeFast(p);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnitizeFast)->Arg(64)->Arg(1024)->Arg(16384);

// The peer: a library square root per vector.
void BM_PlainLoopUnitize(benchmark::State& state) {
  const std::vector<NiPoint3> source = Points(size_t(state.range(0)));
  std::vector<NiPoint3> v = source;
  for (auto _ : state) {
    v = source;
    for (NiPoint3& p : v) {
      const float l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
      const float k = l > 0.0f ? 1.0f / l : 0.0f;
      p.x *= k, p.y *= k, p.z *= k;
    }
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainLoopUnitize)->Arg(64)->Arg(1024)->Arg(16384);

// The rotation's last three arguments form a unit vector, as 0.36 + 0.64 = 1. Both transform
// benchmarks use this one placement.
NiTransform Placement() {
  NiTransform t;
  t.m_Rotate.MakeRotation(0.7f, 0.0f, 0.6f, 0.8f);
  t.m_Translate = {1, -2, 3};
  t.m_fScale = 1.5f;
  return t;
}

void BM_TransformPoints(benchmark::State& state) {
  static Engine engine;
  const std::vector<NiPoint3> in = Points(size_t(state.range(0)));
  std::vector<NiPoint3> out(in.size());
  const NiTransform t = Placement();
  for (auto _ : state) {
    // The count is passed in 16 bits, which the largest size, 16384, fits; a size above 65535
    // would wrap.
    NiTransform::TransformPoints(uint16_t(in.size()), in.data(), out.data(), t);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TransformPoints)->Arg(64)->Arg(1024)->Arg(16384);

// The peer: the transform applied point by point in a plain loop.
void BM_PlainLoopTransformPoints(benchmark::State& state) {
  const std::vector<NiPoint3> in = Points(size_t(state.range(0)));
  std::vector<NiPoint3> out(in.size());
  const NiTransform t = Placement();
  for (auto _ : state) {
    for (size_t i = 0; i < in.size(); ++i) out[i] = t * in[i];
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainLoopTransformPoints)->Arg(64)->Arg(1024)->Arg(16384);

}  // namespace
