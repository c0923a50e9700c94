// One frame of the world's fixed sounds: the emitter queue stepping the
// current area's sound points (8, 32 and 128 of them round the listener,
// every one in range, in its hours and weather, so each is tested and
// offered to the 25 emitters, which wait on a bank that never loads: no
// sound engine is needed). Reference: a plain loop over the same points
// computing what each frame must at least compute for them, the distance
// attenuation from the curve table and the pan angle. Vehicle sounds: a pool
// of 8, 32 and 128 driven cars and ridden bikes round the listener walked for
// their banks and the seven records of each manager stepped (no sound engine:
// the loops are asked for and refused), beside the same plain loop over the
// vehicles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/core/name_hash.h"
#include "audio/audio_manager.h"
#include "audio/bike_sounds.h"
#include "audio/car_sounds.h"
#include "audio/emitter_queue.h"
#include "audio/vehicle_banks.h"
#include "audio/volume_rules.h"
#include "gameplay/game_clock.h"
#include "services/shell_service.h"
#include "services/vehicle_service.h"
#include "tests/support/scoped_service.h"
#include "world/region/dat_manager.h"
#include "world/entities/entity.h"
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

// The peer of a sound frame: each point's volume on a curve and its pan, nothing else.
void PlainVolumeAndPan(benchmark::State& state, int32_t curve) {
  const int n = static_cast<int>(state.range(0));
  VolumeTable::Init();
  std::vector<CVector> points;
  for (int i = 0; i < n; ++i) points.push_back(PointAt(i, n));
  const CVector listener(0.0f, 0.0f, 1.0f);
  std::vector<int32_t> volume(static_cast<size_t>(n)), pan(static_cast<size_t>(n));
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      const CVector d = points[static_cast<size_t>(i)] - listener;
      volume[static_cast<size_t>(i)] = VolumeTable::GetVolume(d.Magnitude(), curve);
      pan[static_cast<size_t>(i)] =
          static_cast<int32_t>(std::atan2(d.y, d.x) * 57.29578f + 360.0f) % 360;
    }
    benchmark::DoNotOptimize(volume.data());
    benchmark::DoNotOptimize(pan.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_EmitterPlainLoop(benchmark::State& state) { PlainVolumeAndPan(state, kCurve); }
BENCHMARK(BM_EmitterPlainLoop)->Arg(8)->Arg(32)->Arg(128);

class BenchVehicle : public CEntity {
 public:
  BenchVehicle() { SetType(kEntityTypeVehicle); }
  void SetupLighting() override {}
};

struct BenchPool : VehicleService {
  std::vector<std::unique_ptr<BenchVehicle>> vehicles;
  std::unordered_map<const CEntity*, VehicleSoundFacts> facts;
  int32_t VehicleSlotCount() override { return static_cast<int32_t>(vehicles.size()); }
  CEntity* VehicleInSlot(int32_t slot) override {
    return vehicles[static_cast<size_t>(slot)].get();
  }
  bool SoundFacts(CEntity* v, VehicleSoundFacts& out) override {
    const auto it = facts.find(v);
    if (it == facts.end()) return false;
    out = it->second;
    return true;
  }
};

void BM_VehicleSoundsFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ResetAudioManagerState();
  VolumeTable::Init();
  BenchPool pool;
  BenchVehicle driver;
  for (int i = 0; i < n; ++i) {
    pool.vehicles.push_back(std::make_unique<BenchVehicle>());
    BenchVehicle* v = pool.vehicles.back().get();
    const CVector at = PointAt(i, n);
    v->SetPositionXYZ(at.x, at.y, at.z);
    VehicleSoundFacts f;
    f.bike = i % 2 == 1;
    f.type = f.bike ? 13 : 1;
    f.driver = &driver;
    f.driverPresent = true;
    f.forwardSpeed = f.speed2D = 0.1f;
    f.movedDistance = 0.1f;
    f.wheelsOnGround = 2;
    pool.facts[v] = f;
  }
  ScopedService<VehicleService> guard{&pool};
  for (auto _ : state) {
    VehicleBanks::Update();
    BikeSoundManager::Get().Update();
    CarSoundManager::Get().Update();
    benchmark::DoNotOptimize(CarSoundManager::Get().Attached());
  }
  state.SetItemsProcessed(state.iterations() * n);
  ResetAudioManagerState();
}
BENCHMARK(BM_VehicleSoundsFrame)->Arg(8)->Arg(32)->Arg(128);

void BM_VehicleSoundsPlainLoop(benchmark::State& state) { PlainVolumeAndPan(state, 2); }
BENCHMARK(BM_VehicleSoundsPlainLoop)->Arg(8)->Arg(32)->Arg(128);

}  // namespace
