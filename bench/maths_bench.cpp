// Hot paths of the maths library, each beside a plain reference:
//   name keys          vs std::hash<std::string_view> over the same bytes
//   CMatrix product    vs a general 4 x 4 product (Matrix44)
//   point transforms   vs memcpy of the same bytes
//   Slerp              vs normalised linear interpolation
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/catmull_rom.h"
#include "app/core/matrix.h"
#include "app/core/name_hash.h"
#include "app/core/quaternion.h"
#include "app/core/random_generator.h"

namespace {

// The seed is the length alone, so the two hash benchmarks work on the same string at a given
// size. Each draw is scaled by 52 and truncated to an offset from 'A': a draw of 0.5 adds 26 and
// gives '[', so the names hold some punctuation as well as letters.
std::string MakeName(size_t length) {
  std::string name;
  CRandomGenerator random(static_cast<uint32_t>(length));
  for (size_t i = 0; i < length; ++i)
    name.push_back(static_cast<char>('A' + static_cast<int>(random.NextFloat() * 52.0f)));
  return name;
}

void BM_ComputeNameHash(benchmark::State& state) {
  const std::string name = MakeName(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // The hash receives only this pointer, so it depends on the terminator that c_str supplies.
    // Passing p through DoNotOptimize in each pass keeps the compiler from working out the hash
    // once and reusing it.
    const char* p = name.c_str();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(ComputeNameHash(p));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ComputeNameHash)->Arg(8)->Arg(24)->Arg(64)->Arg(256)->Arg(5000);

void BM_StdHashReference(benchmark::State& state) {
  const std::string name = MakeName(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // The view carries its length, so the reference never has to look for the end of the name.
    std::string_view view(name);
    benchmark::DoNotOptimize(view);
    benchmark::DoNotOptimize(std::hash<std::string_view>{}(view));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StdHashReference)->Arg(8)->Arg(24)->Arg(64)->Arg(256)->Arg(5000);

void BM_MatrixMultiply(benchmark::State& state) {
  CMatrix a, b;
  a.SetEulerRotation(0.3f, 0.2f, 1.1f);
  a.position = {1, 2, 3};
  b.SetEulerRotation(-0.5f, 0.9f, 0.4f);
  b.position = {-4, 5, 6};
  for (auto _ : state) {
    // Both operands are made opaque in each pass; otherwise the product of two unchanging matrices
    // could be computed once, outside the loop.
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    CMatrix c = a * b;
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_MatrixMultiply);

void BM_Matrix44Reference(benchmark::State& state) {
  Matrix44 a, b;
  // All sixteen entries are filled, with no affine row or column to exploit. For i = 5, a gets 0.5
  // and b gets 0.2 * 11 = 2.2.
  for (int i = 0; i < 16; ++i) {
    a.m[i] = 0.1f * static_cast<float>(i);
    b.m[i] = 0.2f * static_cast<float>(16 - i);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    // The *= operator overwrites its left side, so a fresh copy of a is taken to give every pass
    // the same input. The copy is part of the measured time.
    Matrix44 c = a;
    c *= b;
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_Matrix44Reference);

void BM_TransformPointArray16(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  std::vector<CVector4> in(count);
  for (size_t i = 0; i < count; ++i) in[i] = CVector4(static_cast<float>(i), 1.0f, -2.0f, 0.0f);
  std::vector<CVector> out(count);
  CMatrix m;
  m.SetEulerRotation(0.3f, 0.2f, 1.1f);
  m.position = {1, 2, 3};
  for (auto _ : state) {
    TransformPointArray16(out.data(), count, m, in.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_TransformPointArray16)->Arg(64)->Arg(4096);

void BM_TransformPointArrayStride(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  // Point i starts at byte 28 * i and fills 12 bytes, leaving 16 untouched before the next. With
  // 64 points the buffer is 1,792 bytes and the last point starts at 1,764.
  constexpr size_t kStride = 28;  // points inside larger vertex records
  std::vector<unsigned char> in(count * kStride);
  for (size_t i = 0; i < count; ++i) {
    const float p[3] = {static_cast<float>(i), 1.0f, -2.0f};
    std::memcpy(&in[i * kStride], p, sizeof p);
  }
  std::vector<CVector> out(count);
  CMatrix m;
  m.SetEulerRotation(0.3f, 0.2f, 1.1f);
  for (auto _ : state) {
    TransformPointArray(out.data(), count, m, in.data(), kStride);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_TransformPointArrayStride)->Arg(64)->Arg(4096);

void BM_MemcpyReference(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  std::vector<CVector4> in(count);
  std::vector<CVector> out(count);
  for (auto _ : state) {
    // Only x, y and z are copied, 12 bytes per point, because each source element also carries a w
    // that the output has no use for. That is why this is a loop and not one block copy.
    for (size_t i = 0; i < count; ++i) std::memcpy(&out[i].x, &in[i].x, 3 * sizeof(float));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_MemcpyReference)->Arg(64)->Arg(4096);

void BM_SlerpTo(benchmark::State& state) {
  CQuaternion a, b, r;
  a.SetFromAxisAngle(CVector(0, 0, 1), 0.4f);
  // The axis is already unit length, since 0.36 + 0.64 = 1.
  b.SetFromAxisAngle(CVector(0.6f, 0, 0.8f), 2.1f);
  float t = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    r.SlerpTo(a, b, t);
    benchmark::DoNotOptimize(r);
    // The test comes before the step, so t climbs from 0 by 0.01, may pass 1 by less than one
    // step, and then restarts at 0. The timing is thus an average over the whole arc.
    t = t < 1.0f ? t + 0.01f : 0.0f;
  }
}
BENCHMARK(BM_SlerpTo);

void BM_NlerpReference(benchmark::State& state) {
  CQuaternion a, b, r;
  a.SetFromAxisAngle(CVector(0, 0, 1), 0.4f);
  b.SetFromAxisAngle(CVector(0.6f, 0, 0.8f), 2.1f);
  float t = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    const float s = QuaternionDot(a, b) < 0.0f ? -t : t;
    r = CQuaternion(a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z),
                    a.w + s * (b.w - a.w));
    // A straight blend of two unit quaternions cuts inside the unit sphere, so it must be scaled
    // back. Halfway between two perpendicular ones the length is about 0.71 and inv about 1.41.
    const float inv = 1.0f / std::sqrt(QuaternionDot(r, r));
    r = CQuaternion(r.x * inv, r.y * inv, r.z * inv, r.w * inv);
    benchmark::DoNotOptimize(r);
    t = t < 1.0f ? t + 0.01f : 0.0f;
  }
}
BENCHMARK(BM_NlerpReference);

}  // namespace
