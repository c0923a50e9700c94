// The music lesson's frame: two players judging and dropping 64, 320 and 640
// notes, a note every frame, played until every note has fallen past the
// line, beside a plain loop sorting the same times into the same zones; and
// the chart reader beside a memcpy of the same records with their times
// byte-swapped.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "minigames/classes/class_music.h"
#include "tools/lib/music_chart_writer.h"

namespace {

constexpr float kFrame = 0.02f;
// A note reaches the line 2 s after its chart time and is gone 0.3 s later.
constexpr float kTail = 2.4f;

std::vector<uint8_t> MakeChart(int32_t notes) {
  std::vector<MusicChartRecordSpec> records;
  const char* const commands[] = {"COMMAND_LEFT", "COMMAND_RIGHT", "COMMAND_DOWN"};
  for (int32_t i = 0; i < notes; ++i)
    records.push_back({commands[i % 3], "note", 1.0f + kFrame * float(i)});
  return EncodeMusicChart(records);
}

void BM_MusicLessonFrames(benchmark::State& state) {
  const int32_t notes = int32_t(state.range(0));
  const std::vector<uint8_t> chart = MakeChart(notes);
  auto m = std::make_unique<ClassMusic>();
  m->active = 1;
  m->SetPlayers(2);
  int64_t frames = 0;
  for (auto _ : state) {
    for (MusicPlayer& p : m->players) {
      p.noteCount = 0;
      AppendMusicChart(chart.data(), chart.size(), p);
    }
    m->StartSequence(1);
    m->songReady = m->songStarted = true;
    m->frameTime = kFrame;
    const float end = kFrame * float(notes) + kTail;
    while (m->songTime < end) {
      m->songTime += kFrame;
      for (int32_t p = 0; p < 2; ++p) m->JudgePlayer(p);
      for (int32_t p = 0; p < 2; ++p) m->MoveNotes(p, false);
      ++frames;
    }
    benchmark::DoNotOptimize(m->players[0].score);
  }
  m->running = false;
  state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MusicLessonFrames)->Arg(64)->Arg(320)->Arg(640);

// The same frames as a plain loop: each frame every note of the two lanes in
// the 17-note window is sorted by its distance from the line.
void BM_MusicPlainZoneLoop(benchmark::State& state) {
  const int32_t notes = int32_t(state.range(0));
  std::vector<float> times(static_cast<size_t>(notes));
  for (int32_t i = 0; i < notes; ++i) times[size_t(i)] = kFrame * float(i);
  std::vector<int32_t> zones(size_t(notes) * 2);
  const float m = 180.0f * kFrame;
  for (auto _ : state) {
    int32_t current[2] = {0, 0};
    const float end = kFrame * float(notes) + kTail;
    for (float song = 0.0f; song < end; song += kFrame) {
      for (int32_t p = 0; p < 2; ++p) {
        const int32_t first = current[p] > 0 ? current[p] - 1 : 0;
        const int32_t last = current[p] + 15 < notes ? current[p] + 15 : notes - 1;
        for (int32_t i = first; i <= last; ++i) {
          if (times[size_t(i)] > song) continue;
          const float d = (song - times[size_t(i)]) * 180.0f - 360.0f;
          int32_t& z = zones[size_t(p) * size_t(notes) + size_t(i)];
          z = d < -7 * m ? 1 : (d < -4 * m || (d > 4 * m && d < 7 * m)) ? 2 : d <= 4 * m ? 3 : 6;
          if (z == 6 && i == current[p]) ++current[p];
        }
      }
    }
    benchmark::DoNotOptimize(zones.data());
  }
}
BENCHMARK(BM_MusicPlainZoneLoop)->Arg(64)->Arg(320)->Arg(640);

void BM_MusicChartRead(benchmark::State& state) {
  const std::vector<uint8_t> chart = MakeChart(int32_t(state.range(0)));
  auto player = std::make_unique<MusicPlayer>();
  for (auto _ : state) {
    player->noteCount = 0;
    benchmark::DoNotOptimize(AppendMusicChart(chart.data(), chart.size(), *player));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chart.size()));
}
BENCHMARK(BM_MusicChartRead)->Arg(64)->Arg(320)->Arg(640);

void BM_MusicChartMemcpySwap(benchmark::State& state) {
  const std::vector<uint8_t> chart = MakeChart(int32_t(state.range(0)));
  const size_t records = size_t(state.range(0));
  std::vector<uint8_t> out(chart.size());
  for (auto _ : state) {
    std::memcpy(out.data(), chart.data(), chart.size());
    for (size_t r = 0; r < records; ++r) {
      uint8_t* t = out.data() + 4 + r * kMusicChartRecordSize + 32;
      uint32_t v;
      std::memcpy(&v, t, 4);
      v = __builtin_bswap32(v);
      std::memcpy(t, &v, 4);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chart.size()));
}
BENCHMARK(BM_MusicChartMemcpySwap)->Arg(64)->Arg(320)->Arg(640);

}  // namespace
