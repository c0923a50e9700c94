// Streaming: the id look-up on random ids and on cache hits, synchronous
// loading of 2,000 small items against plain pread of the same bytes, and
// the per-frame update with many requests pending (its p99 matters: above
// 4 ms the game reduces that frame's population work).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
#include "world/models/model_info.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_kinds.h"

namespace {

constexpr int kItems = 2000;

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

void BM_GetInfoIndexCacheHit(benchmark::State& state) {
  CStreaming::ResetState();
  AddGameLikeRanges();
  const int32_t id = 12345;
  for (auto _ : state) benchmark::DoNotOptimize(CStreaming::GetInfoIndex(id));
  CStreaming::ResetState();
}
BENCHMARK(BM_GetInfoIndexCacheHit);

// An archive of 2,000 one-sector dictionaries with an unread item between
// each two, so every read takes a single item.
const std::string& BenchRoot() {
  static const std::string* root = [] {
    char tmpl[] = "/tmp/streaming_bench_XXXXXX";
    const char* made = mkdtemp(tmpl);
    auto* dir = new std::string(made ? made : "/tmp");
    ImgArchiveWriter writer;
    std::vector<uint8_t> bytes(kImgSectorSize, 0x5A);
    for (int i = 0; i < kItems; ++i) {
      writer.AddItem("t" + std::to_string(i) + ".nft", bytes);
      writer.AddItem("g" + std::to_string(i % 500) + ".col", bytes);
    }
    writer.WriteFiles(*dir + "/Stream/world.dir", *dir + "/Stream/world.img");
    std::atexit([] { std::filesystem::remove_all(BenchRoot()); });
    return dir;
  }();
  return *root;
}

bool StartStreaming(CdStreamMode mode) {
  plat::SetLogMuted(true);
  plat::SetCallRecording(false);
  RecordMainThreadId();
  plat::SetDataRoot(BenchRoot());
  CdStreamShutdown();
  CStreaming::ResetState();
  ResetStreamedKindHandlers();
  ResetRenderState();
  if (!CdStreamInit(2, mode) || !CdStreamAddImage("Stream/world.img")) return false;
  CStreaming::Init();
  return CStreaming::GetInfo(kStreamFirstTxd + kItems - 1)->size == 1;
}

void StopStreaming() {
  CStreaming::Shutdown();
  CStreaming::ResetState();
  CdStreamShutdown();
  plat::SetCallRecording(true);
}

void RequestAll() {
  for (int i = 0; i < kItems; ++i) CStreaming::RequestModel(kStreamFirstTxd + i, STREAMFLAGS_FORCE);
}

void RemoveAll() {
  for (int i = 0; i < kItems; ++i) CStreaming::RemoveModel(kStreamFirstTxd + i);
}

void BM_LoadAllRequestedModels2000(benchmark::State& state) {
  if (!StartStreaming(CdStreamMode::Synchronous)) {
    state.SkipWithError("streaming did not start");
    return;
  }
  CStreaming::LoadAllRequestedModels(false);  // start-up's own requests
  for (auto _ : state) {
    state.PauseTiming();
    RemoveAll();
    RequestAll();
    state.ResumeTiming();
    CStreaming::LoadAllRequestedModels(false);
  }
  if (CStreaming::GetInfo(kStreamFirstTxd)->loadState != STREAMSTATE_LOADED)
    state.SkipWithError("items did not load");
  state.SetItemsProcessed(state.iterations() * kItems);
  StopStreaming();
}
BENCHMARK(BM_LoadAllRequestedModels2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same 2,000 sectors, one pread each.
void BM_PreadSameBytes2000(benchmark::State& state) {
  const std::string path = BenchRoot() + "/Stream/world.img";
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    state.SkipWithError("no archive");
    return;
  }
  std::vector<uint8_t> buffer(kImgSectorSize);
  for (auto _ : state) {
    for (int i = 0; i < kItems; ++i) {
      const off_t at = static_cast<off_t>(2 * i) * kImgSectorSize;
      benchmark::DoNotOptimize(pread(fd, buffer.data(), buffer.size(), at));
    }
  }
  close(fd);
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_PreadSameBytes2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame's update with up to 2,000 requests pending, threaded reader.
void BM_StreamingUpdateManyPending(benchmark::State& state) {
  if (!StartStreaming(CdStreamMode::Threaded)) {
    state.SkipWithError("streaming did not start");
    return;
  }
  const plat::clock::Mode mode = plat::clock::GetMode();
  plat::clock::SetMode(plat::clock::Mode::Real);
  int64_t frequency = 1;
  plat::ReadCounterFrequency(&frequency);
  std::vector<double> micros;
  micros.reserve(1 << 16);
  RequestAll();
  for (auto _ : state) {
    if (CStreaming::GetRequestedCount() < kItems / 2) {
      state.PauseTiming();
      CStreaming::FlushChannels();
      RemoveAll();
      RequestAll();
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
