// Feeding streams: 1, 4 and 16 streams, each a one-second tone in a
// playlist file, have their wave banks opened from the file, their cues
// prepared and played, and one second rendered through the sound engine's
// OpenAL loopback output. Reference: memcpy of the same samples (the floor
// of moving the bytes at all).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/streams/playlist_table.h"
#include "platform/overlapped_file.h"
#include "platform/clock.h"
#include "platform/clock_control.h"
#include "platform/disk_file.h"
#include "platform/sound_engine.h"
#include "platform/sound_engine_control.h"
#include "tools/lib/playlist_writer.h"

namespace snd = plat::sound;

namespace {

constexpr uint32_t kRate = 22050;
constexpr int kSteps = 30;  // a game frame each
constexpr int kMaxStreams = 16;

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

struct Playlist {
  std::string path;
  Bytes bytes;
};

const Playlist& TheFile() {
  static const Playlist p = [] {
    std::vector<PlaylistStream> streams;
    for (int i = 0; i < kMaxStreams; ++i)
      streams.push_back({"Feed" + std::to_string(i), SineTone(200.0 + 31.0 * i, 1.0, kRate, 0.2),
                         kRate, false, 0});
    Playlist out{std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                     "/stream_feed_bench.bin",
                 WritePlaylist(streams)};
    plat::WriteFileAtomic(out.path, out.bytes.data(), out.bytes.size());
    return out;
  }();
  return p;
}

void BM_StreamFeedLoopback(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  if (!snd::UseLoopbackOutput(2, static_cast<int>(kRate))) {
    state.SkipWithError("no OpenAL loopback device");
    return;
  }
  const Playlist& file = TheFile();
  const int32_t handle = plat::OpenOverlappedFile(file.path);
  plat::clock::SetMode(plat::clock::Mode::Fake);
  plat::clock::Reset();
  snd::Engine* engine = nullptr;
  snd::CreateEngine(0, &engine);
  const uint8_t settings[1] = {1};
  snd::EngineSettings s;
  s.globalSettings = settings;
  s.globalSettingsSize = 1;
  engine->Initialise(s);
  std::vector<float> out(kRate * 2);
  for (auto _ : state) {
    std::vector<snd::WaveBank*> waves;
    std::vector<snd::SoundBank*> sounds;
    for (int i = 0; i < count; ++i) {
      const uint8_t* entry = file.bytes.data() + kPlaylistIndexHeaderSize + 12 * i;
      const uint32_t header = ReadU32(entry + 4);
      snd::StreamingWaveBankParams params;
      params.file = handle;
      params.offset = header + kStreamHeaderSize;
      params.packetSize = 9;
      snd::WaveBank* wb = nullptr;
      snd::SoundBank* sb = nullptr;
      engine->CreateStreamingWaveBank(params, &wb);
      const uint8_t* h = file.bytes.data() + header;
      engine->CreateSoundBank(h, ReadU32(h + kStreamHeaderSize - 4), 0, 0, &sb);
      waves.push_back(wb);
      sounds.push_back(sb);
    }
    std::vector<snd::Cue*> cues(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) sounds[static_cast<size_t>(i)]->Prepare(0, 0, 0, &cues[i]);
    engine->DoWork();
    for (snd::Cue* c : cues) c->Play();
    // The device takes each stream's packets as they are read, so the second
    // is rendered a frame's worth at a time as the clock moves.
    for (int step = 0; step < kSteps; ++step) {
      plat::clock::AdvanceMs(1000.0 / kSteps);
      engine->DoWork();
      snd::RenderLoopback(engine, out.data() + 2 * (kRate / kSteps) * step, kRate / kSteps);
    }
    benchmark::DoNotOptimize(out.data());
    for (snd::SoundBank* sb : sounds) sb->Destroy();
    for (snd::WaveBank* wb : waves) wb->Destroy();
  }
  state.SetBytesProcessed(state.iterations() * count * kRate * 2);
  engine->Release();
  plat::CloseOverlappedFile(handle);
  snd::UseRecordingOutput();
  plat::clock::SetMode(plat::clock::Mode::Real);
}
BENCHMARK(BM_StreamFeedLoopback)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_StreamFeedMemcpy(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Playlist& file = TheFile();
  std::vector<uint8_t> out(kRate * 2);
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      const uint8_t* entry = file.bytes.data() + kPlaylistIndexHeaderSize + 12 * i;
      const uint8_t* waves = file.bytes.data() + ReadU32(entry + 4) + kStreamHeaderSize;
      // The wave's samples follow the bank's one-entry table.
      std::memcpy(out.data(), waves + ReadU32(waves + 40), out.size());
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * count * kRate * 2);
}
BENCHMARK(BM_StreamFeedMemcpy)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
