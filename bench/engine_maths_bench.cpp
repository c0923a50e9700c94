// Hot paths of the engine's value maths, each beside a plain reference:
//   NiMatrix3 product          vs a plain triple loop over float[3][3]
//   NiTransform compose        vs the same formula on plain arrays
//   NiTransform invert         vs NiMatrix3::Inverse (general cofactor inverse)
//   NiQuaternion fast slerp    vs exact slerp (acos and sines)
//   table-driven UnitizeVectors vs 1 / std::sqrt per vector
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/ni_quaternion.h"
#include "engine/core/ni_transform.h"

namespace {

// Times the engine's matrix, transform, quaternion and vector unitizing code, each next to a
// reference. The two sides of a pair share their fixed angles or points, made by the helpers
// before the timed loop so that set-up stays out of the result. The plain matrix and compose
// references first copy theirs into float arrays. The unitizing pair works in place, so it
// restores its input inside the loop.
NiMatrix3 SomeRotation(float angle) {
  NiMatrix3 m;
  // The axis has unit length: 4 + 1 + 4 = 9, and its root, 3, is divided out.
  m.MakeRotation(angle, NiPoint3(2, -1, 2) * (1.0f / 3.0f));
  return m;
}

NiTransform SomeTransform(float angle, float scale) {
  NiTransform t;
  t.m_Rotate = SomeRotation(angle);
  t.m_Translate = {angle, 2.0f, -3.0f};
  t.m_fScale = scale;
  return t;
}

void BM_NiMatrix3Multiply(benchmark::State& state) {
  NiMatrix3 a = SomeRotation(0.4f), b = SomeRotation(1.3f);
  for (auto _ : state) {
    // Makes the compiler assume the inputs may have changed, so it can't work out the product once
    // and reuse it; the call on c keeps the unused result from being dropped.
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    NiMatrix3 c = a * b;
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_NiMatrix3Multiply);

void BM_Plain3x3LoopReference(benchmark::State& state) {
  float a[3][3], b[3][3];
  const NiMatrix3 ma = SomeRotation(0.4f), mb = SomeRotation(1.3f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = ma.m[i][j], b[i][j] = mb.m[i][j];
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    float c[3][3] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_Plain3x3LoopReference);

void BM_NiTransformCompose(benchmark::State& state) {
  NiTransform parent = SomeTransform(0.4f, 2.0f), child = SomeTransform(1.3f, 0.5f);
  for (auto _ : state) {
    benchmark::DoNotOptimize(parent);
    benchmark::DoNotOptimize(child);
    NiTransform world = parent * child;
    benchmark::DoNotOptimize(world);
  }
}
BENCHMARK(BM_NiTransformCompose);

void BM_PlainComposeReference(benchmark::State& state) {
  struct Plain {
    float r[3][3], t[3], s;
  } p{}, c{};
  const NiTransform np = SomeTransform(0.4f, 2.0f), nc = SomeTransform(1.3f, 0.5f);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) p.r[i][j] = np.m_Rotate.m[i][j], c.r[i][j] = nc.m_Rotate.m[i][j];
    p.t[i] = (&np.m_Translate.x)[i], c.t[i] = (&nc.m_Translate.x)[i];
  }
  p.s = np.m_fScale, c.s = nc.m_fScale;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(c);
    Plain w{};
    w.s = p.s * c.s;
    for (int i = 0; i < 3; ++i) {
      // Row i of the parent's rotation times the child's translation. The parent's scale is
      // applied afterwards and stays out of w.r: if rt were 1.5 for i = 1, w.t[1] would be 2 + 2 *
      // 1.5 = 5.
      float rt = 0.0f;
      for (int k = 0; k < 3; ++k) {
        rt += p.r[i][k] * c.t[k];
        for (int j = 0; j < 3; ++j) w.r[i][j] += p.r[i][k] * c.r[k][j];
      }
      w.t[i] = p.t[i] + p.s * rt;
    }
    benchmark::DoNotOptimize(w);
  }
}
BENCHMARK(BM_PlainComposeReference);

void BM_NiTransformInvert(benchmark::State& state) {
  NiTransform t = SomeTransform(0.4f, 2.0f), inverse;
  for (auto _ : state) {
    benchmark::DoNotOptimize(t);
    t.Invert(inverse);
    benchmark::DoNotOptimize(inverse);
  }
}
BENCHMARK(BM_NiTransformInvert);

// Inverts the 3x3 rotation alone; the scale and translation that Invert also handles have no
// counterpart here.
void BM_GeneralMatrixInverseReference(benchmark::State& state) {
  NiMatrix3 m = SomeRotation(0.4f), inverse;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m);
    benchmark::DoNotOptimize(m.Inverse(inverse));
    benchmark::DoNotOptimize(inverse);
  }
}
BENCHMARK(BM_GeneralMatrixInverseReference);

// Builds a quaternion, scalar part first, from half the angle: 0.4 about z gives roughly (0.980,
// 0, 0, 0.199). The axis may have any length but zero, which would divide by zero.
NiQuaternion AxisAngle(float angle, NiPoint3 axis) {
  axis *= 1.0f / axis.Length();
  const float s = std::sin(angle / 2);
  return {std::cos(angle / 2), axis.x * s, axis.y * s, axis.z * s};
}

void BM_NiQuaternionSlerp(benchmark::State& state) {
  const NiQuaternion p = AxisAngle(0.4f, {0, 0, 1}), q = AxisAngle(2.1f, {0.6f, 0, 0.8f});
  float t = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(t);
    NiQuaternion r = NiQuaternion::Slerp(t, p, q);
    benchmark::DoNotOptimize(r);
    // Sweeps t so the time covers the whole range; rounding can carry it past 1 by less than one
    // step before it returns to 0.
    t = t < 1.0f ? t + 0.01f : 0.0f;
  }
}
BENCHMARK(BM_NiQuaternionSlerp);

void BM_ExactSlerpReference(benchmark::State& state) {
  const NiQuaternion p = AxisAngle(0.4f, {0, 0, 1}), q = AxisAngle(2.1f, {0.6f, 0, 0.8f});
  float t = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(t);
    const float c = NiQuaternion::Dot(p, q);
    const float angle = std::acos(c);
    // Needs quaternions that are neither equal nor opposite, or the sine is zero. Here c is about
    // 0.63 and the angle about 0.90 radians, well clear of both.
    const float inv = 1.0f / std::sin(angle);
    NiQuaternion r = p * (std::sin((1.0f - t) * angle) * inv) + q * (std::sin(t * angle) * inv);
    benchmark::DoNotOptimize(r);
    t = t < 1.0f ? t + 0.01f : 0.0f;
  }
}
BENCHMARK(BM_ExactSlerpReference);

std::vector<NiPoint3> Normals(size_t count) {
  std::vector<NiPoint3> v(count);
  for (size_t i = 0; i < count; ++i) {
    const float f = static_cast<float>(i);
    // y starts at 2.5 and grows with i, so no vector is zero: i = 10 gives (-4, 2.6, -7).
    v[i] = {0.3f * f - 7.0f, 2.5f + 0.01f * f, -0.7f * f};
  }
  return v;
}

void BM_UnitizeVectorsTable(benchmark::State& state) {
  const std::vector<NiPoint3> source = Normals(static_cast<size_t>(state.range(0)));
  std::vector<NiPoint3> v = source;
  for (auto _ : state) {
    // Without a fresh copy, later passes would get vectors already unitized. The copy is timed
    // here and in the reference alike.
    v = source;
    NiPoint3::UnitizeVectors(v.data(), v.size(), sizeof(NiPoint3));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UnitizeVectorsTable)->Arg(64)->Arg(4096);

void BM_SqrtUnitizeReference(benchmark::State& state) {
  const std::vector<NiPoint3> source = Normals(static_cast<size_t>(state.range(0)));
  std::vector<NiPoint3> v = source;
  for (auto _ : state) {
    v = source;
    for (NiPoint3& p : v) {
      const float q = p.SqrLength();
      // With q the squared length, (3, 4, 0) gives 25 and is scaled by 0.2 to (0.6, 0.8, 0). A
      // zero vector stays zero instead of dividing by zero.
      p = q == 0.0f ? NiPoint3() : p * (1.0f / std::sqrt(q));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SqrtUnitizeReference)->Arg(64)->Arg(4096);

}  // namespace
