// Loading a one-file cutscene from the cutscene archive: its name table, its
// subtitle chunk and a camera path of 10, 100 and 1,000 position keys, read,
// checked and handed to the cutscene camera, then deleted again. Peer: one
// plain read of the same entry's bytes from the archive, the floor any load
// starts from.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/archive_dir.h"
#include "app/core/file_mgr.h"
#include "camera/cutscene_camera.h"
#include "platform/log.h"
#include "platform/paths_control.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "tools/lib/cutscene_camera_writer.h"
#include "tools/lib/cutscene_file_writer.h"
#include "tools/lib/img_archive_writer.h"

namespace {

// The key count is the only thing that tells the cutscenes apart: 100 gives bench_100, stored in
// the archive as bench_100.CUT and loaded as plain bench_100.
std::string Name(int64_t keys) { return "bench_" + std::to_string(keys); }

// The archive, written once, with a cutscene for each size.
const std::string& BenchRoot() {
  // The lambda runs on the first call only, so both benchmarks and all three sizes read the same
  // archive and its writing stays outside the timed loops.
  static const std::string root = [] {
    char tmpl[] = "/tmp/zgame_cutscene_bench_XXXXXX";
    // mkdtemp fills in the X characters in place, which is why tmpl is a writable array; on
    // failure the archive goes under /tmp itself.
    std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    ImgArchiveWriter archive;
    for (int64_t keys : {10, 100, 1000}) {
      CutsceneCameraBlock camera;
      // Keys lie 0.1 apart in time, so 10 keys run from 0 to 0.9. The remainders by 17 and 13 keep
      // neighbouring positions different, and a pair of x and y comes back only after 221 keys.
      for (int64_t i = 0; i < keys; ++i) {
        CutsceneVectorKey k;
        k.time = static_cast<float>(i) * 0.1f;
        k.value = CVector(static_cast<float>(i % 17), static_cast<float>(i % 13), 2.0f);
        camera.position.push_back(k);
      }
      CutsceneVectorKey t;
      camera.target = {t, t};
      // The second target key falls one step past the last position key, at 1.0 for 10 keys, so
      // the target track spans the whole position track.
      camera.target[1].time = static_cast<float>(keys) * 0.1f;
      const std::string subs = BuildCutsceneSubtitles({{0, 30, "SUB_A"}, {40, 90, "SUB_B"}});
      const std::vector<uint8_t> file =
          BuildCutsceneFile({"CS_PLAY", "f_CS_PLAY", "prop"},
                            {{"SUB", "s", std::vector<uint8_t>(subs.begin(), subs.end())},
                             {"DAT", "cam", [&] {
                                const std::string text = WriteCutsceneCameraBlock(camera);
                                return std::vector<uint8_t>(text.begin(), text.end());
                              }()}});
      archive.AddItem(Name(keys) + ".CUT", file);
    }
    std::filesystem::create_directories(dir + "/CUTS");
    archive.WriteFiles(dir + "/CUTS/CUTS.DIR", dir + "/CUTS/CUTS.IMG");
    return dir;
  }();
  return root;
}

void BM_CutsceneLoad(benchmark::State& state) {
  plat::SetLogMuted(true);
  plat::SetDataRoot(BenchRoot());
  CutsceneCameraController camera;
  CCutsceneMgr::Initialise();
  const std::string name = Name(state.range(0));
  for (auto _ : state) {
    // Load and delete are timed together, and the delete lets the next pass start from the same
    // state.
    CCutsceneMgr::LoadCutsceneData(name.c_str(), false);
    benchmark::DoNotOptimize(CCutsceneMgr::HasCameraPath());
    CCutsceneMgr::DeleteCutsceneData();
  }
  // Checked after the loop, so the check costs no measured time; it sees the state left by the
  // last delete.
  if (camera.positionTrack.size() != 0) state.SkipWithError("the path was not released");
  CCutsceneMgr::Shutdown();
  plat::SetDataRoot("");
}
BENCHMARK(BM_CutsceneLoad)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The directory is read and the entry found before the loop, so a pass times just the open, seek,
// read and close.
void BM_CutscenePlainRead(benchmark::State& state) {
  plat::SetLogMuted(true);
  plat::SetDataRoot(BenchRoot());
  const std::string entry = Name(state.range(0)) + ".CUT";
  CDirectory dir(kCutsceneDirectoryEntries);
  dir.ReadDirFile("CUTS\\CUTS.DIR");
  uint32_t offset = 0;
  uint32_t sectors = 0;
  dir.FindItem(entry.c_str(), &offset, &sectors);
  // The directory counts in sectors, so the buffer is the entry's size in whole sectors, allocated
  // once and reused by each pass.
  std::vector<uint8_t> bytes(size_t{sectors} * kArchiveSectorSize);
  for (auto _ : state) {
    FileHandle f = FileOpen("CUTS\\CUTS.IMG", "rb");
    FileSeek(f, int64_t{offset} * kArchiveSectorSize, SEEK_SET);
    benchmark::DoNotOptimize(FileRead(f, bytes.data(), static_cast<uint32_t>(bytes.size())));
    FileCloseIgnoringResult(f);
  }
  plat::SetDataRoot("");
}
BENCHMARK(BM_CutscenePlainRead)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
