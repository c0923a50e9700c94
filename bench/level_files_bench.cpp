// Parser throughput of the level-loading formats, in bytes per second on
// large generated files. References: memcpy of the same bytes (the floor for
// any reader walking them once) and, for the data lines, splitting the same
// text with memchr.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/core/memory_heap.h"
#include "app/game_state.h"
#include "platform/log.h"
#include "tools/lib/ide_archive_writer.h"
#include "tools/lib/ipb_writer.h"
#include "world/loading/file_loader.h"
#include "world/region/ipl_file.h"
#include "world/models/model_info.h"

namespace {

// Measures how fast the level parsers get through generated data held in memory, in input bytes
// per second. Builders make each input once before the timed loop, and a reference benchmark calls
// the same builder as its parser, so both walk identical bytes. The object block benchmark resets
// the game state before every pass with the clock stopped, while the others start each pass from a
// new context or cursor.
std::vector<uint8_t> IdeSections() {
  std::vector<IdeObjectRecord> records;
  for (int32_t i = 0; i < 4000; ++i) {
    IdeObjectRecord r;
    r.kind = static_cast<uint32_t>(i % 6);
    // Indices run from 100 to 100 + 3999 = 4099, the range passed to Objects below; changing the
    // record count means changing that range too.
    r.index = 100 + i;
    r.name = "bench_object_" + std::to_string(i);
    r.txd = "bench_txd_" + std::to_string(i % 50);
    r.distances = {100.0f, 200.0f, 300.0f};
    records.push_back(r);
  }
  IdeBlockWriter w;
  w.Objects(records, false, 100, 4099);
  return w.Sections();
}

void BM_IdeBlock(benchmark::State& state) {
  plat::SetLogMuted(true);
  RecordMainThreadId();
  const std::vector<uint8_t> bytes = IdeSections();
  for (auto _ : state) {
    // Every load has to start from the same empty state, and the reset that provides it is kept
    // off the clock.
    state.PauseTiming();
    ResetAllGameState();
    CModelInfo::Initialise();
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        CFileLoader::LoadIDEBlock(bytes.data(), static_cast<uint32_t>(bytes.size())));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  // Undoes the last pass's Initialise, since no further reset follows it.
  CModelInfo::ShutDown();
}
BENCHMARK(BM_IdeBlock)->Unit(benchmark::kMillisecond);

// Writes 50,000 instances, then 20,000 named props. Model indices wrap at 12,000, so they go round
// four times and 2,000 further.
std::vector<uint8_t> IpbFile() {
  IpbWriter w;
  w.BeginSection("inst");
  for (int32_t i = 0; i < 50000; ++i) {
    IpbInstance r;
    r.modelIndex = i % 12000;
    r.x = static_cast<float>(i);
    w.Instance(r);
  }
  w.EndSection();
  w.BeginSection("prop");
  for (int32_t i = 0; i < 20000; ++i) w.Prop("bench_prop_" + std::to_string(i));
  w.EndSection();
  return w.Bytes();
}

// Stands in for all three loader roles by returning itself whatever section is asked for, so
// instances reach LoadInstance. Summing x makes each record's data count as used at almost no
// cost.
struct Sink : IplFileFormat::IplLoader,
              IplFileFormat::SectionLoader,
              IplFileFormat::ObjectInstanceLoader {
  float sum = 0.0f;
  SectionLoader* GetSectionLoader(uint32_t) override { return this; }
  ObjectInstanceLoader* GetInstanceLoader(uint32_t) override { return this; }
  void LoadInstance(const IplFileFormat::Instance& r) override { sum += r.x; }
};

void BM_IpbWhole(benchmark::State& state) {
  const std::vector<uint8_t> bytes = IpbFile();
  Sink sink;
  for (auto _ : state) {
    IplLoadContext ctx;
    ctx.wholeLoad = true;
    benchmark::DoNotOptimize(ReadBinaryIpl(sink, bytes.data(), bytes.size(), ctx));
  }
  benchmark::DoNotOptimize(sink.sum);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_IpbWhole)->Unit(benchmark::kMillisecond);

void BM_IpbMemcpyReference(benchmark::State& state) {
  const std::vector<uint8_t> bytes = IpbFile();
  // Allocated once, so the loop times the copy alone.
  std::vector<uint8_t> out(bytes.size());
  for (auto _ : state) {
    std::memcpy(out.data(), bytes.data(), bytes.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_IpbMemcpyReference)->Unit(benchmark::kMillisecond);

// Lines are 38 to 42 bytes long, depending on the digits of the number, and include a comma and a
// CR LF ending.
std::string LevelText() {
  std::string text;
  for (int i = 0; i < 50000; ++i)
    text += "TEXDICTION TXD\\ls\\bench_" + std::to_string(i) + ".txd, extra\r\n";
  return text;
}

void BM_DataLinesFromBuffer(benchmark::State& state) {
  const std::string text = LevelText();
  for (auto _ : state) {
    const char* p = text.data();
    uint32_t left = static_cast<uint32_t>(text.size());
    size_t lines = 0;
    while (left > 0) {
      // The loop ends only when left reaches exactly 0, so each call must report at least one byte
      // used and no more than left, which is unsigned and would wrap.
      uint32_t used = 0;
      benchmark::DoNotOptimize(ReadDataLineFromBuffer(p, left, &used));
      p += used;
      left -= used;
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DataLinesFromBuffer)->Unit(benchmark::kMillisecond);

void BM_DataLinesMemchrReference(benchmark::State& state) {
  const std::string text = LevelText();
  for (auto _ : state) {
    const char* p = text.data();
    const char* end = p + text.size();
    size_t lines = 0;
    while (p < end) {
      const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
      // Without a further newline the rest counts as one last line: "a\nb" gives two.
      p = nl ? static_cast<const char*>(nl) + 1 : end;
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DataLinesMemchrReference)->Unit(benchmark::kMillisecond);

}  // namespace
