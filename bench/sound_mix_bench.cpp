// Mixing playing voices into one second of stereo audio at 48 kHz through
// the sound engine's OpenAL loopback output (each voice a looping tone with
// its own left and right levels). Reference: a plain loop that sums the same
// 16-bit voices, scaled by their two levels, into a float buffer (no
// resampling, no filtering: the floor of any mixer).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/sound_engine.h"
#include "platform/sound_engine_control.h"
#include "tools/lib/sound_bank_writer.h"

namespace snd = plat::sound;

namespace {

constexpr uint32_t kRate = 48000;
constexpr int kMaxVoices = 64;

std::vector<WaveSpec> Tones() {
  std::vector<WaveSpec> waves;
  for (int i = 0; i < kMaxVoices; ++i)
    waves.push_back({SineTone(200.0 + 37.0 * i, 1.0, kRate, 0.25), kRate});
  return waves;
}

void BM_SoundMixLoopback(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  if (!snd::UseLoopbackOutput(2, static_cast<int>(kRate))) {
    state.SkipWithError("no OpenAL loopback device");
    return;
  }
  const Bytes waves = WriteWaveBank("Tones", Tones());
  std::vector<CueSpec> cues;
  for (int i = 0; i < kMaxVoices; ++i)
    cues.push_back({"Tone" + std::to_string(i), static_cast<uint16_t>(i), snd::kLoopForever});
  const Bytes sounds = WriteEngineSoundBank("Tones", cues);
  snd::Engine* engine = nullptr;
  snd::CreateEngine(0, &engine);
  const uint8_t settings[1] = {1};
  snd::EngineSettings s;
  s.globalSettings = settings;
  s.globalSettingsSize = 1;
  engine->Initialise(s);
  snd::WaveBank* wb = nullptr;
  snd::SoundBank* sb = nullptr;
  engine->CreateInMemoryWaveBank(waves.data(), static_cast<uint32_t>(waves.size()), 0, 0, &wb);
  engine->CreateSoundBank(sounds.data(), static_cast<uint32_t>(sounds.size()), 0, 0, &sb);
  for (int i = 0; i < voices; ++i) {
    snd::Cue* cue = nullptr;
    sb->Prepare(static_cast<uint16_t>(i), 0, 0, &cue);
    const float m[4] = {0.3f + 0.01f * i, 0.0f, 0.7f - 0.01f * i, 0.0f};
    cue->SetMatrixCoefficients(2, 2, m);
    cue->Play();
  }
  std::vector<float> out(kRate * 2);
  for (auto _ : state) {
    snd::RenderLoopback(engine, out.data(), kRate);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * voices * kRate);
  engine->Release();
  snd::UseRecordingOutput();
}
BENCHMARK(BM_SoundMixLoopback)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_SoundMixPlainSum(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  const std::vector<WaveSpec> waves = Tones();
  std::vector<float> out(kRate * 2);
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0.0f);
    for (int v = 0; v < voices; ++v) {
      const float left = (0.3f + 0.01f * v) / 32768.0f, right = (0.7f - 0.01f * v) / 32768.0f;
      const int16_t* in = waves[static_cast<size_t>(v)].samples.data();
      for (uint32_t f = 0; f < kRate; ++f) {
        out[2 * f] += in[f] * left;
        out[2 * f + 1] += in[f] * right;
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * voices * kRate);
}
BENCHMARK(BM_SoundMixPlainSum)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
