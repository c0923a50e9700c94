// The back-to-front accumulator sorting and drawing a pass of geometry,
// beside std::sort of the same depths; strip normals beside the triangle-list
// normals of the same mesh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/ni_alpha_accumulator.h"
#include "engine/core/ni_camera.h"
#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_tri_strips.h"

namespace {

// Initialisation sits in a constructor so that a function-local static can trigger it when a
// fixture is first built, before any engine object is created.
struct Engine {
  Engine() { NiInit(nullptr); }
};

// n small shapes scattered in depth in front of a camera at the origin.
struct Pass {
  explicit Pass(size_t n) : visible(uint32_t(n), 1) {
    static Engine engine;
    renderer = new NiHeadlessRenderer;
    renderer->SetRecording(false);
    camera = new NiCamera;
    camera->Update(0.0f);
    // All n shapes share this one triangle, so memory for geometry stays constant and the pass
    // size changes only the number of objects to sort and draw.
    auto* data = new NiTriShapeData;
    auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 3));
    v[0] = {0, 0, 0}, v[1] = {0, 1, 0}, v[2] = {0, 0, 1};
    data->Replace(3, v, nullptr, nullptr, nullptr, 0, 0);
    auto* list = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * 3));
    list[0] = 0, list[1] = 1, list[2] = 2;
    data->ReplaceTriangles(1, list);
    for (size_t i = 0; i < n; ++i) {
      NiTriShapePtr shape = new NiTriShape(data);
      // Depth runs along x. Steps of 37.7 wrap at 1000, so shape 26 sits at 980.2 and shape 27
      // back at about 17.9; registration order is therefore not depth order and the sort has work
      // to do.
      shape->SetTranslate({std::fmod(float(i) * 37.7f, 1000.0f), float(i % 13), 0});
      // The update has to come before the world bound is read below, because the bound's centre
      // supplies the depth for the std::sort peer.
      shape->Update(0.0f);
      shapes.push_back(shape);
      visible.Add(*shape);
      depths.push_back(shape->GetWorldBound().m_kCenter.x);
    }
  }
  NiPointer<NiHeadlessRenderer> renderer;
  NiCameraPtr camera;
  std::vector<NiTriShapePtr> shapes;
  NiVisibleArray visible;
  std::vector<float> depths;
};

void BM_BackToFrontSortAndDraw(benchmark::State& state) {
  Pass pass(size_t(state.range(0)));
  NiPointer<NiBackToFrontAccumulator> acc = new NiBackToFrontAccumulator;
  for (auto _ : state) {
    // One iteration is a whole pass: the camera is given first, then the objects are registered,
    // then the pass is finished. The same visible array is reused each time.
    acc->StartAccumulating(pass.camera);
    acc->RegisterObjectArray(pass.visible);
    acc->FinishAccumulating();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BackToFrontSortAndDraw)->Arg(1000)->Arg(10000)->Arg(100000);

// The peer: the same depths, copied with their objects and put in order
// by the standard library.
void BM_StdSortOfTheSameDepths(benchmark::State& state) {
  Pass pass(size_t(state.range(0)));
  std::vector<std::pair<float, NiGeometry*>> keyed(pass.depths.size());
  for (auto _ : state) {
    // Refilled every iteration because the sort leaves the array ordered; without this, later
    // iterations would sort already sorted input. The cost of the copy is part of the result.
    for (size_t i = 0; i < keyed.size(); ++i) keyed[i] = {pass.depths[i], pass.shapes[i].Get()};
    // Only depths are compared, so objects at equal depth may end up in either order.
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    benchmark::DoNotOptimize(keyed.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdSortOfTheSameDepths)->Arg(1000)->Arg(10000)->Arg(100000);

// A grid of about n vertices as one strip per pair of rows, and the same
// triangles as a list.
struct Mesh {
  explicit Mesh(size_t n) {
    static Engine engine;
    const uint16_t columns = 100;
    // At least two rows are needed to form a strip, so small n is rounded up to 200 vertices.
    // Otherwise n is rounded down to whole rows of 100: 30,000 gives 300 rows.
    const uint16_t rows = uint16_t(std::max<size_t>(2, n / columns));
    const uint16_t count = uint16_t(columns * rows);
    auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * count));
    for (uint16_t r = 0; r < rows; ++r)
      for (uint16_t c = 0; c < columns; ++c)
        v[r * columns + c] = {float(c), float(r), std::sin(float(c) * 0.3f) * float(r % 3)};
    std::vector<uint16_t> strip;
    // Each strip zigzags between row r and row r + 1, giving 200 indices for 100 columns.
    for (uint16_t r = 0; r + 1 < rows; ++r)
      for (uint16_t c = 0; c < columns; ++c)
        strip.insert(strip.end(), {uint16_t(r * columns + c), uint16_t((r + 1) * columns + c)});
    const uint16_t stripCount = uint16_t(rows - 1);
    auto* lengths = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * stripCount));
    std::fill(lengths, lengths + stripCount, uint16_t(2 * columns));
    auto* list = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * strip.size()));
    std::copy(strip.begin(), strip.end(), list);
    // A strip of 200 indices yields 198 triangles, so 300 rows make 299 * 198 = 59,202, which fits
    // 16 bits. At 332 rows the product would be 65,538 and wrap, so triangles run out of range
    // before vertices do.
    strips =
        new NiTriStripsData(count, v, nullptr, nullptr, nullptr, 0, 0,
                            uint16_t(stripCount * (2 * columns - 2)), stripCount, lengths, list);
    std::vector<uint16_t> triangles;
    for (uint16_t t = 0; t < strips->GetTriangleCount(); ++t) {
      uint16_t a, b, c;
      // The list is read back from the strips, so both meshes hold the same triangles in the same
      // order and with the same winding.
      strips->GetTriangleIndices(t, a, b, c);
      triangles.insert(triangles.end(), {a, b, c});
    }
    // The list mesh gets its own copy of the positions, so the two data objects never share a
    // vertex buffer.
    auto* copy = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * count));
    std::copy(v, v + count, copy);
    shape = new NiTriShapeData;
    shape->Replace(count, copy, nullptr, nullptr, nullptr, 0, 0);
    auto* tl = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * triangles.size()));
    std::copy(triangles.begin(), triangles.end(), tl);
    shape->ReplaceTriangles(uint16_t(triangles.size() / 3), tl);
  }
  NiPointer<NiTriStripsData> strips;
  NiPointer<NiTriShapeData> shape;
};

// Vertex and triangle counts are 16-bit: the largest mesh is 30,000
// vertices (about 59,000 triangles).
void BM_StripNormals(benchmark::State& state) {
  Mesh mesh(size_t(state.range(0)));
  for (auto _ : state) {
    mesh.strips->CalculateNormals();
    benchmark::DoNotOptimize(mesh.strips->GetNormals());
  }
  // Items are the vertices really built, not the requested n, so the rate stays right when n was
  // rounded to whole rows.
  state.SetItemsProcessed(state.iterations() * mesh.strips->GetVertexCount());
}
BENCHMARK(BM_StripNormals)->Arg(1000)->Arg(10000)->Arg(30000);

void BM_TriangleListNormals(benchmark::State& state) {
  Mesh mesh(size_t(state.range(0)));
  for (auto _ : state) {
    mesh.shape->CalculateNormals();
    benchmark::DoNotOptimize(mesh.shape->GetNormals());
  }
  state.SetItemsProcessed(state.iterations() * mesh.shape->GetVertexCount());
}
// The sizes match those of the strip benchmark, so the two results can be compared line by line.
BENCHMARK(BM_TriangleListNormals)->Arg(1000)->Arg(10000)->Arg(30000);

}  // namespace
