// GSA scene files: loading files of 100, 1,000 and 10,000 crate entities
// (two components each) into scenes, beside the XML library parsing the
// same text alone (through the XML cursor, the one place that holds it).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/ni_init.h"
#include "engine/entity/ni_entity_library.h"
#include "engine/entity/ni_gsa_streaming.h"
#include "engine/entity/ni_xml_cursor.h"
#include "platform/log.h"
#include "platform/paths_control.h"
#include "tools/lib/demo_gsa.h"

namespace {

struct GsaFiles {
  std::string root;
  GsaFiles() {
    plat::SetLogMuted(true);
    NiRegisterEntityLibrary();
    NiInit(nullptr);
    char tmpl[] = "/tmp/zgame_gsa_bench_XXXXXX";
    if (mkdtemp(tmpl)) root = tmpl;
    // The files outlive every benchmark; their folder goes as the run ends.
    static std::string made;
    made = root;
    std::atexit([] {
      std::error_code ec;
      if (!made.empty()) std::filesystem::remove_all(made, ec);
    });
    std::filesystem::create_directories(root + "/scenes");
    for (uint32_t n : {100u, 1000u, 10000u})
      std::ofstream(root + "/scenes/" + Name(n), std::ios::binary)
          << WriteGsaFile(ManyCratesGsaFile(n));
  }
  static std::string Name(uint32_t n) { return "crates" + std::to_string(n) + ".gsa"; }
};

GsaFiles& TheFiles() {
  static GsaFiles* files = new GsaFiles;  // lives for the whole run
  if (!NiIsInitialised()) NiInit(nullptr);
  plat::SetDataRoot(files->root);
  return *files;
}

void BM_GsaLoad(benchmark::State& state) {
  GsaFiles& files = TheFiles();
  const uint32_t n = uint32_t(state.range(0));
  const std::string name = "scenes\\" + GsaFiles::Name(n);
  NiPointer<NiGSAStreaming> gsa = new NiGSAStreaming;
  for (auto _ : state) {
    const bool ok = gsa->Load(name.c_str());
    if (!ok || gsa->GetSceneAt(0)->GetEntityCount() != n) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(ok);
  }
  (void)files;
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_GsaLoad)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_XmlParseOnly(benchmark::State& state) {
  GsaFiles& files = TheFiles();
  const uint32_t n = uint32_t(state.range(0));
  std::ifstream in(files.root + "/scenes/" + GsaFiles::Name(n), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state) {
    NiXmlCursor cursor;
    cursor.Create("peer.gsa");
    const bool ok = cursor.Parse(text.data(), text.size());
    if (!ok) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_XmlParseOnly)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
