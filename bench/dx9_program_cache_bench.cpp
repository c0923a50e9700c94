// The renderer's program cache at 100, 1,000 and 10,000 programs: looking a
// program up by name against a plain hash map from names to programs, and
// saving and loading the cache file (each loaded program made again on the
// recording device) against a plain write and read of the same bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ni_init.h"
#include "engine/dx9/ni_d3d_shader_program_factory.h"
#include "engine/dx9/ni_dx9_gpu_program_cache.h"
#include "engine/dx9/ni_dx9_library.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu.h"
#include "platform/log.h"
#include "platform/paths_control.h"

namespace {

std::unique_ptr<plat::gpu::System> LoadRecording() { return plat::gpu::CreateRecordingSystem(); }

constexpr const char* kSource =
    "float4 Tint;\nfloat4x4 World;\n"
    "float4 Main(float4 p : POSITION) : POSITION { return mul(p, World) * Tint; }\n";

struct Setup {
  std::string root;
  std::vector<uint8_t> code;  // one program's compiled code
};

// The engine, a renderer on the recording device, the shader system and a
// data root of its own, made once for the process.
const Setup& Start() {
  static Setup setup = [] {
    Setup s;
    plat::SetLogMuted(true);
    if (!NiIsInitialised()) NiInit(nullptr);
    NiDX9Renderer::SetSystemLoader(&LoadRecording);
    NiDX9Renderer* r = NiDX9Renderer::GetCurrent();
    if (!r) {
      r = NiDX9Renderer::Create(320, 240, 0, 1, 1);
      if (r) r->IncRefCount();
    }
    NiDX9LibraryInit();
    NiDX9AttachShaderSystem(r);
    char tmpl[] = "/tmp/zgame_bench_cache_XXXXXX";
    if (mkdtemp(tmpl)) s.root = tmpl;
    plat::SetDataRoot(s.root);
    std::vector<uint8_t> blob;
    std::string errors;
    if (r && r->GetD3DDevice()->CompileProgram({kSource, "Main", "vs_2_0"}, &blob, &errors) ==
                 plat::gpu::Result::kOk)
      s.code = NiD3DHLSLCode::Wrap(kSource, blob);
    return s;
  }();
  return setup;
}

// The start-up, with the data root put back: benchmarks run interleaved with
// others that point it elsewhere.
const Setup& Begin() {
  const Setup& s = Start();
  plat::SetDataRoot(s.root);
  return s;
}

std::string ProgramName(uint32_t i) { return "Program" + std::to_string(i); }

// A cache filled with n programs of the same code, each using two inputs.
class BenchCache : public NiDX9GPUProgramCache {
 public:
  BenchCache()
      : NiDX9GPUProgramCache(1, "Caches", PROGRAM_VERTEX, "vs_2_0", "Bench", false, false, false,
                             false) {}
  void Fill(uint32_t n, const std::vector<uint8_t>& code) {
    auto* creator =
        dynamic_cast<NiD3DHLSLProgramCreator*>(NiD3DShaderProgramFactory::FindCreator("hlsl"));
    for (uint32_t i = 0; i < n && creator; ++i) {
      NiMaterialResourceSet inputs;
      for (const char* v : {"Tint", "World"}) {
        NiMaterialResourcePtr r = new NiMaterialResource;
        r->m_akText[3] = v;
        inputs.push_back(r);
      }
      const std::string name = ProgramName(i);
      NiGPUProgramPtr p = creator->CreateVertexShaderFromCode(code.data(), uint32_t(code.size()),
                                                              name.c_str(), "Main", "vs_2_0");
      CacheProgram(name.c_str(), p, inputs);
    }
  }
};

std::string CachePath() { return Start().root + "/Caches/Bench_vs_2_0_DX9.cache"; }

// The cache file's size, 0 when it is not there.
int64_t CacheFileSize() {
  std::error_code error;
  const auto size = std::filesystem::file_size(CachePath(), error);
  return error ? 0 : int64_t(size);
}

void BM_CacheLookup(benchmark::State& state) {
  const Setup& s = Start();
  const uint32_t n = uint32_t(state.range(0));
  NiPointer<BenchCache> cache = new BenchCache;
  cache->Fill(n, s.code);
  std::vector<NiFixedString> names;
  for (uint32_t i = 0; i < n; ++i) names.emplace_back(ProgramName(i).c_str());
  NiMaterialResourceSet got;
  got.reserve(4);
  uint32_t i = 0;
  for (auto _ : state) {
    got.clear();
    bool failed = false;
    benchmark::DoNotOptimize(cache->RetrieveProgram(names[i], got, failed));
    i = i + 1 == n ? 0 : i + 1;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_CacheLookup)->Arg(100)->Arg(1000)->Arg(10000);

// Peer: a name-to-program hash map with the resources beside each program.
void BM_HashMapLookup(benchmark::State& state) {
  const uint32_t n = uint32_t(state.range(0));
  struct Entry {
    void* program;
    std::vector<int> resources;
  };
  std::unordered_map<std::string, Entry> map;
  std::vector<std::string> names;
  for (uint32_t i = 0; i < n; ++i) {
    names.push_back(ProgramName(i));
    map[names.back()] = Entry{&map, {1, 2}};
  }
  std::vector<int> got;
  got.reserve(4);
  uint32_t i = 0;
  for (auto _ : state) {
    got.clear();
    auto it = map.find(names[i]);
    got.insert(got.end(), it->second.resources.begin(), it->second.resources.end());
    benchmark::DoNotOptimize(it->second.program);
    i = i + 1 == n ? 0 : i + 1;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_HashMapLookup)->Arg(100)->Arg(1000)->Arg(10000);

void BM_CacheSave(benchmark::State& state) {
  const Setup& s = Begin();
  NiPointer<BenchCache> cache = new BenchCache;
  cache->Fill(uint32_t(state.range(0)), s.code);
  for (auto _ : state)
    if (!cache->Save()) state.SkipWithError("save failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * CacheFileSize());
}
BENCHMARK(BM_CacheSave)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_CacheLoad(benchmark::State& state) {
  const Setup& s = Begin();
  {
    NiPointer<BenchCache> cache = new BenchCache;
    cache->Fill(uint32_t(state.range(0)), s.code);
    cache->Save();
  }
  for (auto _ : state) {
    NiPointer<BenchCache> cache = new BenchCache;
    if (!cache->Load() || cache->GetProgramCount() != uint32_t(state.range(0)))
      state.SkipWithError("load failed");
    state.PauseTiming();
    cache = nullptr;  // releasing the programs is not part of the load
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * CacheFileSize());
}
BENCHMARK(BM_CacheLoad)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Peers: the same number of bytes written to and read from a plain file.
std::vector<char> CacheSizedBytes(uint32_t programs) {
  const Setup& s = Begin();
  {
    NiPointer<BenchCache> cache = new BenchCache;
    cache->Fill(programs, s.code);
    cache->Save();
  }
  return std::vector<char>(size_t(CacheFileSize()), 'x');
}

void BM_PlainFileWrite(benchmark::State& state) {
  const std::vector<char> bytes = CacheSizedBytes(uint32_t(state.range(0)));
  const std::string path = Start().root + "/plain.bin";
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
      state.SkipWithError("open failed");
      break;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_PlainFileWrite)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PlainFileRead(benchmark::State& state) {
  const std::vector<char> bytes = CacheSizedBytes(uint32_t(state.range(0)));
  const std::string path = Start().root + "/plain.bin";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::vector<char> in(bytes.size());
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
      state.SkipWithError("open failed");
      break;
    }
    benchmark::DoNotOptimize(std::fread(in.data(), 1, in.size(), f));
    std::fclose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_PlainFileRead)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
