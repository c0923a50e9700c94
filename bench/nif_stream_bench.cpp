// Scene-file streams and fixed strings. The file is a writer-made graph of
// 500 nodes and 500 shapes of 200 vertices each (about 5 MB). References:
// memcpy of the same bytes (the floor for any reader from memory), and
// inserting the same names into std::unordered_set<std::string>.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_object_net.h"
#include "engine/core/ni_standard_allocator.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"

namespace {

// Counts every request on the way to the default allocator.
class CountingAllocator : public NiStandardAllocator {
 public:
  // A running total that is never reset. Readers take the difference of two loads, and being
  // atomic it loses no increment if requests come from several threads.
  std::atomic<uint64_t> allocations{0};
  void* Allocate(size_t& size, size_t& alignment, NiMemEventType event, bool known,
                 const char* file, unsigned line, const char* function) override {
    ++allocations;
    return NiStandardAllocator::Allocate(size, alignment, event, known, file, line, function);
  }
};

// Bench-side stand-ins for nodes and triangle shapes: a name, children, and
// per-vertex position, normal and texture coordinate with a triangle list.
class BenchNode : public NiObjectNET {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  static NiObject* Create() { return new BenchNode; }
  NiVector<NiObjectPtr> children;
  // Loading takes two steps. This one only reads the children's link IDs, since a child may not
  // exist yet; LinkFromStream turns them into pointers later.
  void LoadFromStream(NiStream& s) override {
    NiObjectNET::LoadFromStream(s);
    s.ReadLinkIDList();
  }
  void LinkFromStream(NiStream& s) override {
    // The base class goes first here, as it does in loading and saving, so that links are taken
    // back in the order they were read.
    NiObjectNET::LinkFromStream(s);
    const uint32_t n = s.GetLinkIDCount();
    children.reserve(n);
    for (uint32_t i = 0; i < n; ++i) children.push_back(s.GetObjectFromLinkID());
  }
  bool RegisterForSave(NiStream& s) override {
    // When the base returns false the children are not walked and the result is passed up.
    // Children must not be null, because the loop calls through each one.
    if (!NiObjectNET::RegisterForSave(s)) return false;
    for (NiObjectPtr& c : children) c->RegisterForSave(s);
    return true;
  }
  void SaveToStream(NiStream& s) override {
    NiObjectNET::SaveToStream(s);
    // The count followed by one ID per child is the layout that ReadLinkIDList takes back in
    // LoadFromStream, so the two must change together.
    s.SaveValue(children.size());
    for (NiObjectPtr& c : children) s.SaveLinkID(c);
  }
};
// The same name string is given to RegisterLoader in Engine, beside the Create function that
// builds the object.
NiClassRecord BenchNode::ms_RTTI("BenchNode", &NiObjectNET::ms_RTTI);

constexpr uint32_t kVertexFloats = 11;
// 44 bytes per vertex. A shape of 200 vertices takes 8,800 bytes plus 1,800 for its 300 triangles,
// so 500 shapes make up about 5.3 million bytes of the file.
constexpr uint32_t kVertexBytes = kVertexFloats * 4;

class BenchShape : public NiObjectNET {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  static NiObject* Create() { return new BenchShape; }
  // The shape owns both arrays. They must come from NiMemAlloc, as they do in LoadFromStream and
  // in Engine, to match the frees here.
  ~BenchShape() override {
    NiMemFree(vertices);
    NiMemFree(triangles);
  }
  uint16_t vertexCount = 0, triangleCount = 0;
  float* vertices = nullptr;  // position, normal, colour (3 each) and uv: 11 floats
  uint16_t* triangles = nullptr;
  void LoadFromStream(NiStream& s) override {
    NiObjectNET::LoadFromStream(s);
    s.LoadValue(vertexCount);
    s.LoadValue(triangleCount);
    // The counts come from the file, so they are checked against their record sizes, 44 bytes a
    // vertex and 6 a triangle, before any memory is requested. On a refusal both pointers stay
    // null.
    if (!s.CheckCount(vertexCount, kVertexBytes) || !s.CheckCount(triangleCount, 6)) return;
    vertices = static_cast<float*>(NiMemAlloc(size_t(vertexCount) * kVertexBytes));
    triangles = static_cast<uint16_t*>(NiMemAlloc(size_t(triangleCount) * 6));
    s.LoadValues(vertices, vertexCount * kVertexFloats);
    s.LoadValues(triangles, triangleCount * 3u);
  }
  void SaveToStream(NiStream& s) override {
    NiObjectNET::SaveToStream(s);
    s.SaveValue(vertexCount);
    s.SaveValue(triangleCount);
    s.SaveValues(vertices, vertexCount * kVertexFloats);
    s.SaveValues(triangles, triangleCount * 3u);
  }
};
NiClassRecord BenchShape::ms_RTTI("BenchShape", &NiObjectNET::ms_RTTI);

// Holds the started engine, the graph and its saved bytes. The allocator is a member because the
// engine uses it through a pointer, so it has to outlive NiShutdown.
struct Engine {
  CountingAllocator allocator;
  NiInitOptions options;
  NiPointer<BenchNode> root;
  std::vector<uint8_t> file;
  Engine() {
    plat::SetLogMuted(true);
    options.allocator = &allocator;
    // Another benchmark may have started the engine first; the counting
    // allocator is only installed by a fresh start-up.
    if (NiIsInitialised()) NiShutdown();
    // Start-up precedes the first object, so that the graph's memory is requested through the
    // counting allocator.
    NiInit(&options);
    NiStream::RegisterLoader("BenchNode", &BenchNode::Create);
    NiStream::RegisterLoader("BenchShape", &BenchShape::Create);
    root = new BenchNode;
    root->SetName("root");
    for (int n = 0; n < 500; ++n) {
      auto* node = new BenchNode;
      node->SetName(("node" + std::to_string(n)).c_str());
      auto* shape = new BenchShape;
      shape->SetName(("shape" + std::to_string(n)).c_str());
      shape->vertexCount = 200;
      shape->triangleCount = 300;
      shape->vertices = static_cast<float*>(NiMemAlloc(200 * kVertexBytes));
      shape->triangles = static_cast<uint16_t*>(NiMemAlloc(300 * 6));
      for (int i = 0; i < 200 * int(kVertexFloats); ++i) shape->vertices[i] = float(i % 97) * 0.5f;
      // The remainder keeps every index below the shape's 200 vertices: entry 199 is 199 and entry
      // 200 is 0 again.
      for (int i = 0; i < 300 * 3; ++i) shape->triangles[i] = uint16_t(i % 200);
      // The raw pointers become owned only here, when the children lists take them as NiObjectPtr.
      node->children.push_back(shape);
      root->children.push_back(node);
    }
    NiStream s;
    // Inserting the root is enough, because RegisterForSave passes from each node to its children.
    s.InsertObject(root);
    uint8_t* buffer;
    uint32_t size;
    s.SaveToBuffer(buffer, size);
    // The caller has to free the buffer that SaveToBuffer returns, so the bytes are copied into
    // the vector first.
    file.assign(buffer, buffer + size);
    NiMemFree(buffer);
  }
  ~Engine() {
    // The graph is released while the engine is still running. Left to the member's own
    // destructor, it would be freed after NiShutdown.
    root = nullptr;
    NiShutdown();
  }
};

// The first caller builds the graph. The benchmarks call this ahead of their timing loops, so
// set-up is not measured.
Engine& TheEngine() {
  static Engine* e = new Engine;  // lives for the whole run
  return *e;
}

void BM_NifLoadFromMemory(benchmark::State& state) {
  Engine& e = TheEngine();
  uint64_t allocations = 0, objects = 0;
  for (auto _ : state) {
    // Taken before the stream is constructed, so the stream's own requests count too. Its
    // destructor runs at the end of each pass and is included in the time.
    const uint64_t before = e.allocator.allocations.load();
    NiStream s;
    bool ok = s.LoadFromBuffer(e.file.data(), uint32_t(e.file.size()));
    benchmark::DoNotOptimize(ok);
    allocations += e.allocator.allocations.load() - before;
    // One root, 500 nodes and 500 shapes.
    objects += 1001;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(e.file.size()));
  state.counters["allocs_per_object"] = double(allocations) / double(objects);
  state.counters["file_MB"] = double(e.file.size()) / (1 << 20);
}
BENCHMARK(BM_NifLoadFromMemory)->Unit(benchmark::kMillisecond);

void BM_NifSaveToMemory(benchmark::State& state) {
  Engine& e = TheEngine();
  for (auto _ : state) {
    NiStream s;
    s.InsertObject(e.root);
    uint8_t* buffer;
    uint32_t size;
    s.SaveToBuffer(buffer, size);
    benchmark::DoNotOptimize(buffer);
    NiMemFree(buffer);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(e.file.size()));
}
BENCHMARK(BM_NifSaveToMemory)->Unit(benchmark::kMillisecond);

void BM_MemcpySceneFile(benchmark::State& state) {
  Engine& e = TheEngine();
  std::vector<uint8_t> out(e.file.size());
  for (auto _ : state) {
    std::memcpy(out.data(), e.file.data(), e.file.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(e.file.size()));
}
BENCHMARK(BM_MemcpySceneFile)->Unit(benchmark::kMillisecond);

// The names share an 11-character prefix and differ only in the number, so comparisons have to
// reach the tail to tell them apart.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (int i = 0; i < 100000; ++i) names.push_back("Bip01 Bone " + std::to_string(i));
  return names;
}

void BM_InternFixedStrings(benchmark::State& state) {
  // Called for its side effect: the engine must be running before any fixed string is made.
  TheEngine();
  const std::vector<std::string> names = Names();
  for (auto _ : state) {
    std::vector<NiFixedString> held;
    // Reserving keeps vector growth out of the measurement. The strings are released when held
    // leaves scope, inside the timed pass.
    held.reserve(names.size());
    for (const std::string& n : names) held.emplace_back(n.c_str());
    benchmark::DoNotOptimize(held.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(names.size()));
}
BENCHMARK(BM_InternFixedStrings)->Unit(benchmark::kMillisecond);

void BM_InternUnorderedSet(benchmark::State& state) {
  const std::vector<std::string> names = Names();
  for (auto _ : state) {
    // The set starts empty and without a reserve, so rehashing as it grows is timed, as is its
    // destruction.
    std::unordered_set<std::string> set;
    for (const std::string& n : names) set.insert(n);
    benchmark::DoNotOptimize(set.size());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(names.size()));
}
BENCHMARK(BM_InternUnorderedSet)->Unit(benchmark::kMillisecond);

}  // namespace
