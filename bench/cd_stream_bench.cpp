// Streaming reader throughput for runs of 64 KB to 1 MB, threaded and
// synchronous, against plain pread of the same file. The two-channel run is
// how the game drives the reader: while one channel's data is used the other
// is being read, so the reader thread always has the next request.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/cd_stream.h"
#include "app/core/memory_heap.h"
#include "platform/paths_control.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace {

constexpr uint32_t kImageSectors = 16 * 1024;  // 32 MB, stays in the page cache

// Never destroyed, so the exit handler can still remove the folder.
const std::string& BenchRoot() {
  static const std::string* root = [] {
    char tmpl[] = "/tmp/cd_stream_bench_XXXXXX";
    const char* made = mkdtemp(tmpl);
    std::string dir = made ? made : "/tmp";
    std::filesystem::create_directories(dir + "/Stream");
    std::vector<uint8_t> sector(kCdSectorSize);
    if (FILE* f = std::fopen((dir + "/Stream/world.img").c_str(), "wb")) {
      for (uint32_t s = 0; s < kImageSectors; ++s) {
        for (size_t i = 0; i < sector.size(); ++i) sector[i] = static_cast<uint8_t>(s + i);
        std::fwrite(sector.data(), 1, sector.size(), f);
      }
      std::fclose(f);
    }
    auto* kept = new std::string(dir);
    std::atexit([] { std::filesystem::remove_all(BenchRoot()); });
    return kept;
  }();
  return *root;
}

struct AlignedBuffer {
  explicit AlignedBuffer(size_t size) : p(MemAllocateAligned(size, 512)) {}
  ~AlignedBuffer() { MemFreeAligned(p); }
  void* p;
};

void RunReader(benchmark::State& state, CdStreamMode mode) {
  plat::SetLogMuted(true);
  plat::SetDataRoot(BenchRoot());
  const uint32_t sectors = static_cast<uint32_t>(state.range(0) / kCdSectorSize);
  if (!CdStreamInit(5, mode) || !CdStreamAddImage("Stream\\world.img")) {
    state.SkipWithError("reader did not start");
    return;
  }
  AlignedBuffer buffer(static_cast<size_t>(sectors) * kCdSectorSize);
  uint32_t first = 0;
  for (auto _ : state) {
    if (first + sectors > kImageSectors) first = 0;
    if (!CdStreamReadFromFirstImage(0, buffer.p, first, sectors) ||
        CdStreamSync(0) != kCdStatusIdle) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.p);
    first += sectors;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  CdStreamShutdown();
}

void BM_CdStreamThreaded(benchmark::State& state) { RunReader(state, CdStreamMode::Threaded); }

// Both channels queued; each step waits for the older one and hands it the
// next run, so one run finishes per step and another is always in flight.
void BM_CdStreamTwoChannels(benchmark::State& state) {
  plat::SetLogMuted(true);
  plat::SetDataRoot(BenchRoot());
  const uint32_t sectors = static_cast<uint32_t>(state.range(0) / kCdSectorSize);
  if (!CdStreamInit(5, CdStreamMode::Threaded) || !CdStreamAddImage("Stream\\world.img")) {
    state.SkipWithError("reader did not start");
    return;
  }
  AlignedBuffer buffers[2] = {AlignedBuffer(size_t{sectors} * kCdSectorSize),
                              AlignedBuffer(size_t{sectors} * kCdSectorSize)};
  uint32_t next = 0;
  auto queue = [&](int channel) {
    if (next + sectors > kImageSectors) next = 0;
    const bool ok = CdStreamReadFromFirstImage(channel, buffers[channel].p, next, sectors);
    next += sectors;
    return ok;
  };
  bool ok = queue(0) && queue(1);
  int channel = 0;
  for (auto _ : state) {
    if (!ok || CdStreamSync(channel) != kCdStatusIdle) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(buffers[channel].p);
    ok = queue(channel);
    channel ^= 1;
  }
  CdStreamSync(0);
  CdStreamSync(1);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  CdStreamShutdown();
}
void BM_CdStreamSynchronous(benchmark::State& state) {
  RunReader(state, CdStreamMode::Synchronous);
}

// Reference: the same runs with pread on the calling thread, one after
// another: what a reader that never waits for its caller can reach.
void BM_RawPread(benchmark::State& state) {
  const std::string path = BenchRoot() + "/Stream/world.img";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    state.SkipWithError("cannot open the image");
    return;
  }
  const size_t bytes = static_cast<size_t>(state.range(0));
  AlignedBuffer buffer(bytes);
  uint64_t offset = 0;
  for (auto _ : state) {
    if (offset + bytes > uint64_t{kImageSectors} * kCdSectorSize) offset = 0;
    if (pread(fd, buffer.p, bytes, static_cast<off_t>(offset)) != static_cast<ssize_t>(bytes)) {
      state.SkipWithError("pread failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.p);
    offset += bytes;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  close(fd);
}

// The two-channel reader and pread side by side in one run: each iteration
// reads a block of runs through the reader, then the next block with pread,
// so load on a shared machine falls on both alike. Each half reads runs the
// other has not just read: pread over the runs the reader had just copied
// found them in the core's caches (about twice as fast as fresh ones) once
// the reading thread was the caller's own. Each half is timed from
// its first run's end to its last's: the reader is busy then, as streaming
// keeps it, and the idle reader's wake-up is counted apart. `ratio` is the
// busy reader's throughput over pread's, `overhead_ns` what the reader adds
// to a run, `start_ns` how much longer the first run of a block takes than a
// pread of it (the reader had gone to sleep while pread ran).
void BM_CdStreamTwoChannelsBesidePread(benchmark::State& state) {
  plat::SetLogMuted(true);
  plat::SetDataRoot(BenchRoot());
  const size_t bytes = static_cast<size_t>(state.range(0));
  const uint32_t sectors = static_cast<uint32_t>(bytes / kCdSectorSize);
  const std::string path = BenchRoot() + "/Stream/world.img";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || !CdStreamInit(5, CdStreamMode::Threaded) ||
      !CdStreamAddImage("Stream\\world.img")) {
    state.SkipWithError("reader did not start");
    if (fd >= 0) close(fd);
    return;
  }
  // About 4 MB a block, at least 8 runs: long enough to time, short enough
  // that both halves see the same machine.
  const int runs = static_cast<int>(std::max<size_t>(8, (size_t{4} << 20) / bytes));
  AlignedBuffer buffers[2] = {AlignedBuffer(bytes), AlignedBuffer(bytes)};
  using Clock = std::chrono::steady_clock;
  Clock::duration readerTime{}, preadTime{}, readerStart{}, preadStart{};
  uint32_t next = 0;
  bool ok = true;
  auto queue = [&](int channel) {
    if (next + sectors > kImageSectors) next = 0;
    ok = ok && CdStreamReadFromFirstImage(channel, buffers[channel].p, next, sectors);
    next += sectors;
  };
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    Clock::time_point t1 = t0;
    queue(0);
    queue(1);
    for (int i = 0; i < runs && ok; ++i) {
      const int channel = i & 1;
      ok = CdStreamSync(channel) == kCdStatusIdle;
      benchmark::DoNotOptimize(buffers[channel].p);
      if (i == 0) t1 = Clock::now();
      if (i + 2 < runs) queue(channel);
    }
    const Clock::time_point t2 = Clock::now();
    Clock::time_point t3 = t2;
    uint64_t offset = uint64_t{next} * kCdSectorSize;
    for (int i = 0; i < runs && ok; ++i) {
      if (offset + bytes > uint64_t{kImageSectors} * kCdSectorSize) offset = 0;
      ok = pread(fd, buffers[i & 1].p, bytes, static_cast<off_t>(offset)) ==
           static_cast<ssize_t>(bytes);
      benchmark::DoNotOptimize(buffers[i & 1].p);
      if (i == 0) t3 = Clock::now();
      offset += bytes;
    }
    const Clock::time_point t4 = Clock::now();
    next = static_cast<uint32_t>(offset / kCdSectorSize);
    if (!ok) {
      state.SkipWithError("read failed");
      break;
    }
    readerStart += t1 - t0;
    readerTime += t2 - t1;
    preadStart += t3 - t2;
    preadTime += t4 - t3;
  }
  CdStreamSync(0);
  CdStreamSync(1);
  using Ns = std::chrono::duration<double, std::nano>;
  const double blocks = double(state.iterations());
  const double busyRuns = blocks * (runs - 1);
  const double readerNs = Ns(readerTime).count();
  const double preadNs = Ns(preadTime).count();
  if (readerNs > 0 && busyRuns > 0) {
    state.counters["ratio"] = preadNs / readerNs;
    state.counters["overhead_ns"] = (readerNs - preadNs) / busyRuns;
    state.counters["start_ns"] = (Ns(readerStart).count() - Ns(preadStart).count()) / blocks;
    state.counters["reader_MBps"] = busyRuns * double(bytes) / readerNs * 1e3;
    state.counters["pread_MBps"] = busyRuns * double(bytes) / preadNs * 1e3;
  }
  CdStreamShutdown();
  close(fd);
}

}  // namespace

// Wall time: the threaded reader's work is on another thread.
BENCHMARK(BM_CdStreamThreaded)->RangeMultiplier(2)->Range(64 << 10, 1 << 20)->UseRealTime();
BENCHMARK(BM_CdStreamTwoChannels)->RangeMultiplier(2)->Range(64 << 10, 1 << 20)->UseRealTime();
BENCHMARK(BM_CdStreamSynchronous)->RangeMultiplier(2)->Range(64 << 10, 1 << 20)->UseRealTime();
BENCHMARK(BM_RawPread)->RangeMultiplier(2)->Range(64 << 10, 1 << 20)->UseRealTime();
BENCHMARK(BM_CdStreamTwoChannelsBesidePread)
    ->RangeMultiplier(2)
    ->Range(64 << 10, 1 << 20)
    ->UseRealTime();
