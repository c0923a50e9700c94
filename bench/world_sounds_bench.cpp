// One frame of the world's fixed sounds: the emitter queue stepping the
// current area's sound points (8, 32 and 128 of them round the listener,
// every one in range, in its hours and weather, so each is tested and
// offered to the 25 emitters, which wait on a bank that never loads: no
// sound engine is needed). Reference: a plain loop over the same points
// computing what each frame must at least compute for them, the distance
// attenuation from the curve table and the pan angle. Vehicle sounds are not
// built yet, so only emitters are measured.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "app/core/name_hash.h"
#include "audio/audio_manager.h"
#include "audio/emitter_queue.h"
#include "audio/volume_rules.h"
#include "gameplay/game_clock.h"
#include "services/shell_service.h"
#include "tests/support/scoped_service.h"
#include "world/region/dat_manager.h"
#include "world/region/point_lists.h"

namespace {

struct MainMapShell : ShellService {
  const char* AreaName(int32_t code) override { return code == 0 ? "MainMap" : ""; }
};

constexpr int32_t kCurve = 5;  // carries 67 units

CVector PointAt(int i, int n) {
  const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
  const float r = 5.0f + static_cast<float>(i % 7) * 6.0f;
  return CVector(r * std::cos(a), r * std::sin(a), 1.0f);
}

void BM_EmitterQueueFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  MainMapShell shell;
  ScopedService<ShellService> guard{&shell};
  ResetAudioManagerState();
  VolumeTable::Init();
  CGameClock::SetTime(12, 0);
  DATManager::Initialise();
  auto* list = new PointList(-1);
  list->nameKey = ComputeNameHash("SP_MainMap");
  const int32_t index = cSNDAudioManager::AddSoundIdToTable(cSNDAudioManager::GetSoundId("Hum"));
  for (int i = 0; i < n; ++i) {
    Point* p = list->AppendPoint();
    if (!p) break;
    p->position = PointAt(i, n);
    p->sound = static_cast<uint32_t>(index);  // bank 0: none loaded, so the emitters wait
    p->soundKind = kCurve;
    p->labelKey = static_cast<HashID>(i + 1);
  }
  EmitterQueue& q = Emitters();
  q.Construct();
  for (auto _ : state) {
    q.Update();
    benchmark::DoNotOptimize(q.Sounding());
  }
  state.SetItemsProcessed(state.iterations() * n);
  q.Destroy();
  DATManager::Shutdown();
  ResetAudioManagerState();
}
BENCHMARK(BM_EmitterQueueFrame)->Arg(8)->Arg(32)->Arg(128);

void BM_EmitterPlainLoop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  VolumeTable::Init();
  std::vector<CVector> points;
  for (int i = 0; i < n; ++i) points.push_back(PointAt(i, n));
  const CVector listener(0.0f, 0.0f, 1.0f);
  std::vector<int32_t> volume(static_cast<size_t>(n)), pan(static_cast<size_t>(n));
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      const CVector d = points[static_cast<size_t>(i)] - listener;
      volume[static_cast<size_t>(i)] = VolumeTable::GetVolume(d.Magnitude(), kCurve);
      pan[static_cast<size_t>(i)] =
          static_cast<int32_t>(std::atan2(d.y, d.x) * 57.29578f + 360.0f) % 360;
    }
    benchmark::DoNotOptimize(volume.data());
    benchmark::DoNotOptimize(pan.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_EmitterPlainLoop)->Arg(8)->Arg(32)->Arg(128);

}  // namespace
