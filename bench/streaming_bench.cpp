// Streaming: the id look-up on random ids (against a hash map of the same
// ids) and on cache hits, synchronous loading of 500 / 2,000 / 8,000 small
// items against plain pread of the same bytes, the directory load at the same
// sizes against a plain parse of the same directory, and the per-frame update
// with many requests pending (its p99 matters: above 4 ms the game reduces
// that frame's population work).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/game_wiring.h"
#include "render/objects/txd_store.h"
#include "app/core/cd_stream.h"
#include "app/core/memory_heap.h"
#include "platform/paths_control.h"
#include "platform/call_record.h"
#include "platform/clock.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "render/render_services.h"
#include "tools/lib/img_archive_writer.h"
#include "app/core/archive_dir.h"
#include "engine/core/ni_init.h"
#include "tools/lib/texture_dictionary_writer.h"
#include "world/models/model_info.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_kinds.h"

namespace {

constexpr int kItems = 2000;  // the per-frame update's archive

// Model ranges as the definition files leave them: blocks with gaps.
void AddGameLikeRanges() {
  for (int block = 0; block < 60; ++block)
    CStreaming::AddIdRange(static_cast<uint16_t>(block * 200), 80);
  CStreaming::AddIdRange(kStreamFirstTxd, static_cast<uint16_t>(kStreamIdEnd - kStreamFirstTxd));
}

void BM_GetInfoIndexRandom(benchmark::State& state) {
  CStreaming::ResetState();
  AddGameLikeRanges();
  std::vector<int32_t> ids(4096);
  uint32_t x = 12345;
  for (int32_t& id : ids) {
    x = x * 1103515245u + 12345u;
    id = static_cast<int32_t>((x >> 8) % kStreamIdEnd);
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CStreaming::GetInfoIndex(ids[i]));
    i = (i + 1) & (ids.size() - 1);
  }
  CStreaming::ResetState();
}
BENCHMARK(BM_GetInfoIndexRandom);

// Reference: the same random ids looked up in a hash map from id to record.
void BM_GetInfoIndexHashMapReference(benchmark::State& state) {
  CStreaming::ResetState();
  AddGameLikeRanges();
  std::unordered_map<int32_t, int32_t> records;
  for (int32_t id = 0; id < kStreamIdEnd; ++id) {
    const int32_t index = CStreaming::GetInfoIndex(id);
    if (index >= 0) records.emplace(id, index);
  }
  std::vector<int32_t> ids(4096);
  uint32_t x = 12345;
  for (int32_t& id : ids) {
    x = x * 1103515245u + 12345u;
    id = static_cast<int32_t>((x >> 8) % kStreamIdEnd);
  }
  size_t i = 0;
  for (auto _ : state) {
    const auto it = records.find(ids[i]);
    benchmark::DoNotOptimize(it == records.end() ? -1 : it->second);
    i = (i + 1) & (ids.size() - 1);
  }
  CStreaming::ResetState();
}
BENCHMARK(BM_GetInfoIndexHashMapReference);

void BM_GetInfoIndexCacheHit(benchmark::State& state) {
  CStreaming::ResetState();
  AddGameLikeRanges();
  const int32_t id = 12345;
  for (auto _ : state) benchmark::DoNotOptimize(CStreaming::GetInfoIndex(id));
  CStreaming::ResetState();
}
BENCHMARK(BM_GetInfoIndexCacheHit);

// An archive of `items` one-sector dictionaries (each of one small texture)
// with an unread item between each two, so every read takes a single item.
// One folder per size.
std::map<int, std::string>& Roots() {
  static auto* roots = new std::map<int, std::string>();
  return *roots;
}

const std::string& BenchRoot(int items) {
  auto it = Roots().find(items);
  if (it != Roots().end()) return it->second;
  if (Roots().empty()) {
    std::atexit([] {
      for (const auto& entry : Roots()) std::filesystem::remove_all(entry.second);
    });
  }
  char tmpl[] = "/tmp/streaming_bench_XXXXXX";
  const char* made = mkdtemp(tmpl);
  std::string dir = made ? made : "/tmp";
  ImgArchiveWriter writer;
  // Real dictionaries of one small texture, as the loader reads them (it
  // refuses filler); the items between are never read.
  if (!NiIsInitialised()) NiInit(nullptr);
  const std::vector<uint8_t> dictionary = BuildTextureDictionaryBytes({{"t"}});
  const std::vector<uint8_t> filler(kImgSectorSize, 0x5A);
  for (int i = 0; i < items; ++i) {
    writer.AddItem("t" + std::to_string(i) + ".nft", dictionary);
    writer.AddItem("g" + std::to_string(i % 500) + ".col", filler);
  }
  writer.WriteFiles(dir + "/Stream/world.dir", dir + "/Stream/world.img");
  return Roots().emplace(items, dir).first->second;
}

bool StartStreaming(CdStreamMode mode, int items) {
  WireGame();
  plat::SetLogMuted(true);
  plat::SetCallRecording(false);
  RecordMainThreadId();
  plat::SetDataRoot(BenchRoot(items));
  CdStreamShutdown();
  CStreaming::ResetState();
  ResetStreamedKindHandlers();
  ResetRenderState();
  ResetTxdStoreState();
  if (!CdStreamInit(2, mode) || !CdStreamAddImage("Stream/world.img")) return false;
  CStreaming::Init();
  return CStreaming::GetInfo(kStreamFirstTxd + items - 1)->size == 1;
}

void StopStreaming() {
  CStreaming::Shutdown();
  CStreaming::ResetState();
  CdStreamShutdown();
  plat::SetCallRecording(true);
}

void RequestAll(int items) {
  for (int i = 0; i < items; ++i) CStreaming::RequestModel(kStreamFirstTxd + i, STREAMFLAGS_FORCE);
}

void RemoveAll(int items) {
  for (int i = 0; i < items; ++i) CStreaming::RemoveModel(kStreamFirstTxd + i);
}

void BM_LoadAllRequestedModels(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  if (!StartStreaming(CdStreamMode::Synchronous, items)) {
    state.SkipWithError("streaming did not start");
    return;
  }
  CStreaming::LoadAllRequestedModels(false);  // start-up's own requests
  for (auto _ : state) {
    state.PauseTiming();
    RemoveAll(items);
    RequestAll(items);
    state.ResumeTiming();
    CStreaming::LoadAllRequestedModels(false);
  }
  if (CStreaming::GetInfo(kStreamFirstTxd)->loadState != STREAMSTATE_LOADED)
    state.SkipWithError("items did not load");
  state.SetItemsProcessed(state.iterations() * items);
  StopStreaming();
}
BENCHMARK(BM_LoadAllRequestedModels)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The reference: the same sectors, one pread each.
void BM_PreadSameBytes(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  const std::string path = BenchRoot(items) + "/Stream/world.img";
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    state.SkipWithError("no archive");
    return;
  }
  std::vector<uint8_t> buffer(kImgSectorSize);
  for (auto _ : state) {
    for (int i = 0; i < items; ++i) {
      const off_t at = static_cast<off_t>(2 * i) * kImgSectorSize;
      benchmark::DoNotOptimize(pread(fd, buffer.data(), buffer.size(), at));
    }
  }
  close(fd);
  state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_PreadSameBytes)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The directory read into fresh records and slots: each dictionary's name is
// looked up in, then added to, the texture slots.
void BM_DirectoryLoad(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  plat::SetLogMuted(true);
  plat::SetCallRecording(false);
  plat::SetDataRoot(BenchRoot(items));
  CdStreamShutdown();
  for (auto _ : state) {
    state.PauseTiming();
    CStreaming::ResetState();
    ResetStreamedKindHandlers();
    ResetRenderState();
    ResetTxdStoreState();
    CStreaming::AddIdRange(static_cast<uint16_t>(kStreamFirstTxd),
                           static_cast<uint16_t>(kStreamIdEnd - kStreamFirstTxd));
    state.ResumeTiming();
    CStreaming::LoadCdDirectory("Stream/world.dir", 0);
  }
  if (CStreaming::GetInfo(kStreamFirstTxd + items - 1)->size != 1)
    state.SkipWithError("the directory did not load");
  state.SetItemsProcessed(state.iterations() * items * 2);
  CStreaming::ResetState();
  plat::SetCallRecording(true);
}
BENCHMARK(BM_DirectoryLoad)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The reference: the same directory read with one pread, each entry's
// lower-cased name put in a hash map with its place.
void BM_DirectoryParseReference(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  const std::string path = BenchRoot(items) + "/Stream/world.dir";
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    state.SkipWithError("no directory");
    return;
  }
  const off_t bytes = lseek(fd, 0, SEEK_END);
  std::vector<uint8_t> data(static_cast<size_t>(bytes));
  for (auto _ : state) {
    if (pread(fd, data.data(), data.size(), 0) != bytes) {
      state.SkipWithError("short read");
      break;
    }
    std::unordered_map<std::string, uint64_t> names;
    for (size_t at = 0; at + kDirEntrySize <= data.size(); at += kDirEntrySize) {
      const DirFileEntry entry = DecodeDirFileEntry(&data[at]);
      std::string name = DirEntryName(entry);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      names.emplace(std::move(name), (uint64_t{entry.sectorOffset} << 32) | entry.sectorCount);
    }
    benchmark::DoNotOptimize(names.size());
  }
  close(fd);
  state.SetItemsProcessed(state.iterations() * items * 2);
}
BENCHMARK(BM_DirectoryParseReference)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One frame's update with up to 2,000 requests pending, threaded reader.
void BM_StreamingUpdateManyPending(benchmark::State& state) {
  if (!StartStreaming(CdStreamMode::Threaded, kItems)) {
    state.SkipWithError("streaming did not start");
    return;
  }
  const plat::clock::Mode mode = plat::clock::GetMode();
  plat::clock::SetMode(plat::clock::Mode::Real);
  int64_t frequency = 1;
  plat::ReadCounterFrequency(&frequency);
  std::vector<double> micros;
  micros.reserve(1 << 16);
  RequestAll(kItems);
  for (auto _ : state) {
    if (CStreaming::GetRequestedCount() < kItems / 2) {
      state.PauseTiming();
      CStreaming::FlushChannels();
      RemoveAll(kItems);
      RequestAll(kItems);
      state.ResumeTiming();
    }
    int64_t before = 0, after = 0;
    plat::ReadCounter(&before);
    CStreaming::Update();
    plat::ReadCounter(&after);
    micros.push_back(static_cast<double>(after - before) * 1e6 / static_cast<double>(frequency));
  }
  CStreaming::FlushChannels();
  plat::clock::SetMode(mode);
  if (!micros.empty()) {
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["max_us"] = micros.back();
  }
  StopStreaming();
}
BENCHMARK(BM_StreamingUpdateManyPending)->UseRealTime();

}  // namespace
