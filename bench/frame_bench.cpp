// The headless run as `HEADLESS=1 make run` plays it: the game program over the demo
// data tree for 300 and 30,000 frames, each run in a child process of its
// own, so no other benchmark's state reaches it and it reaches none.
// Reference: the same program asked for one frame (start-up and shutdown).
// Each run also reports its summary's count of the main thread's allocator
// calls per steady frame, and the long run what it allocates once the demo's
// timeline has played (none: only the timeline's one-off loads allocate).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/log.h"
#include "tools/lib/demo_data.h"

extern char** environ;

namespace {

// Never destroyed, so the exit handler can still remove the folder.
const std::string& DemoRoot() {
  static const std::string* root = [] {
    char tmpl[] = "/tmp/frame_bench_XXXXXX";
    const char* made = mkdtemp(tmpl);
    auto* dir = new std::string(made ? made : "");
    if (!dir->empty()) {
      plat::SetLogMuted(true);
      if (!BuildDemoDataTree(*dir)) dir->clear();
      std::atexit([] {
        if (!DemoRoot().empty()) std::filesystem::remove_all(DemoRoot());
      });
    }
    return dir;
  }();
  return *root;
}

// The game program beside this one.
std::string GamePath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : (self.parent_path() / "game").string();
}

// Runs the game; its standard output goes to `out` (a file path). Frames 0:
// the demo's own timeline.
bool RunGame(const std::string& game, uint32_t frames, const std::string& out) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "GAME_DATA_ROOT=", 15) == 0 || std::strncmp(*e, "GAME_FRAMES=", 12) == 0 ||
        std::strncmp(*e, "HEADLESS=", 9) == 0)
      continue;
    env.emplace_back(*e);
  }
  env.push_back("GAME_DATA_ROOT=" + DemoRoot());
  if (frames) env.push_back("GAME_FRAMES=" + std::to_string(frames));
  // The recording device, as `HEADLESS=1 make run` and CI play it: without
  // it a machine with no display draws every frame through software GL.
  env.push_back("HEADLESS=1");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = game;
  char* argv[] = {path.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A number field of the summary (" allocs=", " frames="); -1 when the line
// has none.
double SummaryField(const std::string& out, const std::string& field) {
  std::ifstream in(out);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  const size_t at = last.find(field);
  return at == std::string::npos ? -1.0 : std::strtod(last.c_str() + at + field.size(), nullptr);
}

// The summary's "allocs=" field: the main thread's allocator calls per
// steady frame (past the first 100).
double SteadyAllocations(const std::string& out) { return SummaryField(out, " allocs="); }

// Allocator calls per frame after the demo's timeline has played (its
// one-off loads are over; the free-roaming yard goes on): what a long session
// allocates once warm. The summary counts them whole; the timeline's length
// comes from a run of the timeline alone.
double AllocationsPastTimeline(const std::string& game, const std::string& longOut,
                               uint32_t frames) {
  const std::string out = DemoRoot() + "/timeline_output.txt";
  if (!RunGame(game, 0, out)) return -1.0;
  const double timeline = SummaryField(out, " frames=");
  const double past = SummaryField(longOut, " pastallocs=");
  if (timeline < 1 || timeline >= frames || past < 0) return -1.0;
  return past / (frames - timeline);
}

void BM_HeadlessRun(benchmark::State& state) {
  const uint32_t frames = static_cast<uint32_t>(state.range(0));
  const std::string game = GamePath();
  if (DemoRoot().empty() || game.empty() || access(game.c_str(), X_OK) != 0) {
    state.SkipWithError("no demo data or no game program");
    return;
  }
  const std::string out = DemoRoot() + "/run_output.txt";
  for (auto _ : state) {
    if (!RunGame(game, frames, out)) {
      state.SkipWithError("the game run failed");
      break;
    }
  }
  state.counters["steady_allocs_per_frame"] = SteadyAllocations(out);
  if (frames >= 10000)
    state.counters["allocs_per_frame_past_timeline"] = AllocationsPastTimeline(game, out, frames);
  state.counters["frames"] = frames;
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessRun)
    ->Arg(1)
    ->Arg(300)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
