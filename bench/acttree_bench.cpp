// Action-tree loading: one 200 KB compressed tree built from memory, against
// a memcpy of the same bytes; and the start-up preload of a whole archive
// (one read of the image, every tree built from that copy), against a plain
// read of the same image.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "acttree/core/registry.h"
#include "acttree/registered_kinds.h"
#include "acttree/nodes/action_tree_loader.h"
#include "acttree/nodes/compressed_tree.h"
#include "app/game_wiring.h"
#include "platform/paths_control.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "tools/lib/act_tree_writer.h"
#include "tools/lib/img_archive_writer.h"

namespace {

// Banks of playables, each with two conditions and two templates (one on a
// base), until the file reaches about `bytes`.
std::vector<uint8_t> MakeTree(const std::string& name, size_t bytes) {
  ActTreeWriter w;
  const int print = w.AddCondition("Print", {1, 2, 3, 4});
  const int never = w.AddCondition("False");
  const int base = w.AddTemplate("Sequence", {ActPatch::F32(12, 0.5f), ActPatch::F32(16, 2.0f)});
  ActNodeSpec root = ActNodeSpec::Bank(name);
  const size_t perPlayable = 80;  // header and body bytes, roughly
  // The byte target becomes a count: 200 << 10 is 204,800 bytes, which over 80 gives 2,560
  // playables in 128 banks of 20. The estimate is rough, so the built tree only lands near the
  // target.
  const size_t playables = bytes / perPlayable;
  for (size_t b = 0; b * 20 < playables; ++b) {
    ActNodeSpec bank = ActNodeSpec::Bank("Bank" + std::to_string(b));
    // The second condition cuts the last bank short when the count isn't a multiple of 20, so
    // exactly `playables` leaves are made.
    for (size_t p = 0; p < 20 && b * 20 + p < playables; ++p) {
      // Every playable adds its own template on top of the shared `base`, so the template count
      // grows with the tree while the two conditions are reused by all leaves.
      const int own = w.AddTemplate(
          "", {ActPatch::U8(8, 1), ActPatch::Text(32, "../Next" + std::to_string(p))}, base);
      // Since p stays below 20, b * 100 + p never repeats across banks: bank 3, playable 7 gets
      // 307.
      bank.Add(ActNodeSpec::Leaf("")
                   .Raw(static_cast<HashID>(b * 100 + p))
                   .When(print)
                   .When(never)
                   .Plays(own)
                   .Plays(base));
    }
    root.Add(std::move(bank));
  }
  w.SetRoot(std::move(root));
  return w.Build();
}

void StartRegistries() {
  // The static's initialiser runs on the first call only, so each benchmark can call this freely
  // and the types are registered, and the global bank created, a single time.
  static const bool once = [] {
    WireGame();
    plat::SetLogMuted(true);
    gUnnamedNodeKey = ComputeNameHash("ActionNode");
    RegisterTrackTypes();
    RegisterConditionTypes();
    gGlobalBank = new ActionNodeBank;
    gGlobalBank->MarkHeapNode();
    gGlobalBank->SetName(ComputeNameHash("Global"));
    InitialisePathKeys();
    return true;
  }();
  (void)once;
}

const std::vector<uint8_t>& Tree200K() {
  // Built on first use and then shared, so the build and memcpy benchmarks work on identical
  // bytes. Both fetch it before their loops, which keeps its construction out of the timings.
  static const std::vector<uint8_t> bytes = MakeTree("Big", 200 << 10);
  return bytes;
}

void BM_ActTreeBuild200KB(benchmark::State& state) {
  StartRegistries();
  const std::vector<uint8_t>& bytes = Tree200K();
  for (auto _ : state) {
    ActionNodeBankWithCompressedData* root =
        BuildCompressedTreeFromBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!root) {
      state.SkipWithError("tree refused");
      break;
    }
    benchmark::DoNotOptimize(root);
    // The delete sits inside the timed loop, so the result covers building a tree and tearing it
    // down again.
    delete root;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// Reference: copying the same bytes.
void BM_ActTreeMemcpy200KB(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Tree200K();
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    // Together with the line above, this makes the compiler treat the copied bytes as observed;
    // otherwise it could drop the memcpy.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// An archive of 20 preload-list trees of about 100 KB each.
const std::string& ArchiveRoot() {
  // The string is deliberately left allocated, so the path is still readable when exit handlers
  // run.
  static const std::string* root = [] {
    char tmpl[] = "/tmp/acttree_bench_XXXXXX";
    const char* made = mkdtemp(tmpl);
    auto* kept = new std::string(made ? made : "/tmp");
    ImgArchiveWriter w;
    for (int i = 0; i < 20; ++i) {
      const std::string path = kActPreloadList[i];
      std::string file = path.substr(path.find_last_of('/') + 1);
      // The last four characters are taken to be the extension: a list entry "x/Foo.abc" becomes
      // item "Foo.cat" holding a tree named "Foo". An entry without a slash is used whole, because
      // npos + 1 wraps to 0.
      file.replace(file.size() - 4, 4, ".cat");
      w.AddItem(file, MakeTree(file.substr(0, file.size() - 4), 100 << 10));
    }
    w.WriteFiles(*kept + "/Act/Act.DIR", *kept + "/Act/Act.IMG");
    std::atexit([] { std::filesystem::remove_all(ArchiveRoot()); });
    return kept;
  }();
  return *root;
}

void BM_ActArchivePreload(benchmark::State& state) {
  StartRegistries();
  plat::SetDataRoot(ArchiveRoot());
  // The data root is set first and the directory read once, outside the loop, so iterations time
  // the preload alone.
  ReadActTreeDirectory();
  for (auto _ : state) {
    PreloadActionTrees();
    state.PauseTiming();
    // Twenty items were written, so twenty children are expected. The bank is emptied after each
    // pass to keep this count meaningful.
    if (gGlobalBank->GetChildCount() != 20) {
      state.SkipWithError("not every tree loaded");
      break;
    }
    // The flag is up only around the deletion and is lowered before the next preload starts.
    SetActionTreesTearingDown(true);
    gGlobalBank->DeleteChildren();
    SetActionTreesTearingDown(false);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations()) *
      static_cast<int64_t>(std::filesystem::file_size(ArchiveRoot() + "/Act/Act.IMG")));
}

// Reference: reading the same image into memory.
void BM_ActArchiveRead(benchmark::State& state) {
  const std::string path = ArchiveRoot() + "/Act/Act.IMG";
  const size_t size = std::filesystem::file_size(path);
  std::vector<uint8_t> buffer(size);
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    // A short read counts as failure just like a failed open. Opening, reading and closing are all
    // timed, while the buffer is allocated beforehand.
    if (!f || std::fread(buffer.data(), 1, size, f) != size) {
      if (f) std::fclose(f);
      state.SkipWithError("read failed");
      break;
    }
    std::fclose(f);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

}  // namespace

BENCHMARK(BM_ActTreeBuild200KB);
BENCHMARK(BM_ActTreeMemcpy200KB);
BENCHMARK(BM_ActArchivePreload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActArchiveRead)->Unit(benchmark::kMillisecond);
