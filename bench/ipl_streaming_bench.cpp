// Region streaming and IPL placement. One CStreaming::Update frame with the
// camera circling through a full world (p50/p99 per frame), against a flat
// scan of the same entities testing the same distance; and one time slice of
// an IPL placing 1,000 instances from its kept bytes, against the reader
// alone walking the same bytes with a loader that keeps nothing.
//
// The fixed pools bound the placed world: 2,250 buildings and 300 dummies
// (2,550 entities) are all the building and dummy pools hold, so the frame
// runs with every slot of both pools in use rather than 5,000 entities.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "app/core/cd_stream.h"
#include "app/core/frame_timer.h"
#include "app/demo_providers.h"
#include "app/game_wiring.h"
#include "camera/camera_provider.h"
#include "platform/call_record.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "render/render_services.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/ipb_writer.h"
#include "world/collision/col_model.h"
#include "world/entities/building.h"
#include "world/entities/dummy.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/region/ipl_file.h"
#include "world/region/ipl_store.h"
#include "world/models/model_info.h"
#include "world/models/simple_model_info.h"
#include "world/streaming/streaming.h"

namespace {

constexpr int32_t kFirstModel = 600;
constexpr int32_t kModels = 20;
CVector g_camera;

// Streaming follows the bench's camera path; the player stands where the camera does.
struct BenchCamera : CameraProvider {
  bool Position(CVector& out) override {
    out = g_camera;
    return true;
  }
};
struct BenchPlayer : DemoPedProvider {
  bool PlayerPosition(CVector& out) override {
    out = g_camera;
    return true;
  }
};
BenchCamera g_benchCamera;
BenchPlayer g_benchPlayer;
std::optional<ScopedService<CameraService>> g_cameraGuard;
std::optional<ScopedService<PedService>> g_playerGuard;

float Rand(float lo, float hi) {
  return lo + (hi - lo) * static_cast<float>(plat::CRand()) / 32767.0f;
}

void SetUpWorld() {
  WireGame();
  plat::SetLogMuted(true);
  plat::SetCallRecording(false);
  ResetRenderState();
  CStreaming::ResetState();
  // Fresh pools before the models' collision, which they hold: another
  // benchmark may have left its own.
  CPools::ShutDown();
  CPools::Initialise();
  CModelInfo::Initialise();
  for (int32_t i = 0; i < kModels; ++i) {
    CSimpleModelInfo* m =
        CModelInfo::AddSimpleModel(kFirstModel + i, ("bench" + std::to_string(i)).c_str());
    auto* col = new CColModel;
    col->SetBoundingBox(CVector(-1, -1, 0), CVector(1, 1, 2));
    col->boundingSphere.Set(1.5f, CVector());
    m->SetColModel(col, true);
    m->SetTexDictionary("bench_tx");
    m->lodDistance = 100.0f;
  }
  CStreaming::AddIdRange(kFirstModel, kModels);
  CStreaming::Init();
  CMatrixLinkList::Init();
  InitSafeReferences();
  CWorld::Initialise();
  CIplStoreI::Initialise();
  plat::CSRand(11);
  g_cameraGuard.emplace(&g_benchCamera);
  g_playerGuard.emplace(&g_benchPlayer);
}

void TearDownWorld() {
  g_playerGuard.reset();
  g_cameraGuard.reset();
  CIplStoreI::ResetState();
  CWorld::ShutDown();
  CStreaming::Shutdown();
  CStreaming::ResetState();
  // The models' collision lives in the pools.
  CModelInfo::ShutDown();
  CPools::ShutDown();
}

std::vector<CVector> PlaceEverything() {
  std::vector<CVector> at;
  for (;;) {
    auto* b = new CBuilding;
    if (!b) break;
    b->SetModelIndexNoCreate(kFirstModel + static_cast<int32_t>(at.size() % kModels));
    b->SetPositionXYZ(Rand(-850, 850), Rand(-850, 850), 0);
    CWorld::Add(b);
    at.push_back(b->GetPosition());
  }
  for (;;) {
    auto* d = new CDummyObject;
    if (!d) break;
    d->SetModelIndexNoCreate(kFirstModel + static_cast<int32_t>(at.size() % kModels));
    d->SetPositionXYZ(Rand(-850, 850), Rand(-850, 850), 0);
    CWorld::Add(d);
    at.push_back(d->GetPosition());
  }
  return at;
}

CVector CameraAt(uint32_t frame) {
  const float a = static_cast<float>(frame) * 0.01f;
  return CVector(600.0f * std::cos(a), 600.0f * std::sin(a), 10.0f);
}

void Report(benchmark::State& state, std::vector<double>& micros) {
  std::sort(micros.begin(), micros.end());
  if (micros.empty()) return;
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void BM_StreamingUpdateFullWorld(benchmark::State& state) {
  SetUpWorld();
  const std::vector<CVector> placed = PlaceEverything();
  state.counters["entities"] = static_cast<double>(placed.size());
  uint32_t frame = 0;
  std::vector<double> micros;
  micros.reserve(1 << 16);
  for (auto _ : state) {
    g_camera = CameraAt(frame++);
    const auto t0 = std::chrono::steady_clock::now();
    CStreaming::Update();
    const auto t1 = std::chrono::steady_clock::now();
    if (micros.size() < micros.capacity())
      micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  Report(state, micros);
  TearDownWorld();
}
BENCHMARK(BM_StreamingUpdateFullWorld)->Unit(benchmark::kMicrosecond);

// The peer: every entity's distance to the camera against the draw distance.
void BM_FlatDistanceScan(benchmark::State& state) {
  SetUpWorld();
  const std::vector<CVector> placed = PlaceEverything();
  TearDownWorld();
  uint32_t frame = 0;
  for (auto _ : state) {
    const CVector c = CameraAt(frame++);
    int32_t near = 0;
    for (const CVector& p : placed) {
      const float dx = p.x - c.x, dy = p.y - c.y;
      near += dx * dx + dy * dy < 10000.0f;
    }
    benchmark::DoNotOptimize(near);
  }
}
BENCHMARK(BM_FlatDistanceScan)->Unit(benchmark::kMicrosecond);

std::vector<uint8_t> BigPlacement(int32_t count) {
  IpbWriter w;
  w.BeginSection("inst");
  for (int32_t i = 0; i < count; ++i) {
    IpbInstance r;
    r.modelIndex = kFirstModel + i % kModels;
    r.x = Rand(-200, 200), r.y = Rand(-200, 200);
    w.Instance(r);
  }
  w.EndSection();
  return w.Bytes();
}

void BM_IplTimeSlice(benchmark::State& state) {
  SetUpWorld();
  const std::vector<uint8_t> bytes = BigPlacement(1000);
  const int32_t slot = CIplStoreI::AddIplSlot("bench");
  CIplStoreI::LoadIpl(slot, bytes.data(), static_cast<uint32_t>(bytes.size()), true);
  for (auto _ : state) {
    const bool done = CIplStoreI::LoadIpl(slot, nullptr, 0, false);
    state.PauseTiming();
    if (done || CIplStoreI::GetSlot(slot)->loaded) CIplStoreI::RemoveIpl(slot);
    state.ResumeTiming();
  }
  TearDownWorld();
}
BENCHMARK(BM_IplTimeSlice)->Unit(benchmark::kMicrosecond);

class NoLoader : public IplFileFormat::IplLoader {};

void BM_IplReaderAlone(benchmark::State& state) {
  SetUpWorld();
  const std::vector<uint8_t> bytes = BigPlacement(1000);
  TearDownWorld();
  for (auto _ : state) {
    NoLoader loader;
    IplLoadContext ctx;
    ctx.wholeLoad = true;
    benchmark::DoNotOptimize(ReadBinaryIpl(loader, bytes.data(), bytes.size(), ctx));
  }
}
BENCHMARK(BM_IplReaderAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
