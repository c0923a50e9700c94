// Saving and loading whole save blocks. Peers: the same bytes written with
// one plain write() into a file (no temporary, no flush, no rename), and one
// memcpy for the in-memory compose and check. Sizes: how many slot files are
// written per iteration, so the per-file cost shows.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_state.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/paths_control.h"
#include "story/save/save_block.h"
#include "story/save/save_block_file.h"

namespace {

// Every benchmark that uses game state or disk builds a SaveFolder first, which points the
// platform's save folder at a new temporary one and resets game state, so neither comes from an
// earlier run. Blocks are composed from global game state into a buffer of kSaveBlockSize bytes
// and distributed back into it, with or without a trip through a file. The peers move the same
// number of bytes with none of that work. All report iterations times files times block size, so a
// benchmark and its peer can be compared directly.
struct SaveFolder {
  std::string path;
  SaveFolder() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zgame_save_bench_XXXXXX";
    path = mkdtemp(tmpl);
    plat::SetSaveFolder(path);
    plat::SetLogMuted(true);
    ResetAllGameState();
  }
  ~SaveFolder() {
    plat::SetSaveFolder("");
    // With an error code, remove_all reports file errors here instead of throwing, and a throw out
    // of a destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

void BM_SaveBlockComposeAndDistribute(benchmark::State& state) {
  SaveFolder folder;
  std::vector<uint8_t> block(kSaveBlockSize);
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i) {
      ComposeSaveBlock(block.data());
      benchmark::DoNotOptimize(DistributeSaveBlock(block.data()));
    }
  }
  // A compose and distribute pair counts the block once, though both halves go over it.
  state.SetBytesProcessed(state.iterations() * state.range(0) * int64_t{kSaveBlockSize});
}
BENCHMARK(BM_SaveBlockComposeAndDistribute)->Arg(1)->Arg(6)->Arg(24);

void BM_MemcpyBlockPeer(benchmark::State& state) {
  std::vector<uint8_t> from(kSaveBlockSize, 1), to(kSaveBlockSize);
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i) {
      std::memcpy(to.data(), from.data(), kSaveBlockSize);
      benchmark::DoNotOptimize(to.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * int64_t{kSaveBlockSize});
}
BENCHMARK(BM_MemcpyBlockPeer)->Arg(1)->Arg(6)->Arg(24);

void BM_SaveBlockWriteAndReadFiles(benchmark::State& state) {
  SaveFolder folder;
  std::vector<uint8_t> block(kSaveBlockSize), loaded(kSaveBlockSize);
  ComposeSaveBlock(block.data());
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i) {
      // The index restarts at 0 each iteration, so from the second iteration on the writes meet
      // files that already exist.
      const std::string name = "ZelkoFile" + std::to_string(i);
      ComposeSaveBlock(block.data());
      benchmark::DoNotOptimize(WriteSaveBlockFile(name, block.data()));
      benchmark::DoNotOptimize(ReadSaveBlockFile(name, loaded.data()));
      benchmark::DoNotOptimize(DistributeSaveBlock(loaded.data()));
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * int64_t{kSaveBlockSize});
}
BENCHMARK(BM_SaveBlockWriteAndReadFiles)->Arg(1)->Arg(6)->Arg(24)->Unit(benchmark::kMicrosecond);

void BM_PlainFileWritePeer(benchmark::State& state) {
  SaveFolder folder;
  std::vector<uint8_t> block(kSaveBlockSize, 1);
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i) {
      // open() knows nothing of the platform's save folder, so the path is spelled out in full.
      const std::string name = folder.path + "/Plain" + std::to_string(i);
      const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      benchmark::DoNotOptimize(write(fd, block.data(), block.size()));
      close(fd);
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * int64_t{kSaveBlockSize});
}
BENCHMARK(BM_PlainFileWritePeer)->Arg(1)->Arg(6)->Arg(24)->Unit(benchmark::kMicrosecond);

}  // namespace
