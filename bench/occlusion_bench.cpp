// Occlusion. One frame's occluder pass with all 350 records placed and 60 of
// them around the camera (the far scan, the near walk, up to 48 projections
// and the covered-occluder sweep), against a plain loop that only moves all
// 350 centres into camera space and onto the screen, the least a pass that
// looked at every occluder would do.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/game_wiring.h"
#include "platform/log.h"
#include "services/camera_service.h"
#include "world/entities/occlusion.h"

namespace {

OcclusionCamera g_camera;

struct BenchCamera : CameraService {
  bool OcclusionView(OcclusionCamera& out) override {
    out = g_camera;
    return true;
  }
};
BenchCamera g_benchCamera;

void PlaceOccluders() {
  WireGame();
  plat::SetLogMuted(true);
  ServiceSlot<CameraService>::Set(&g_benchCamera);
  COcclusion::Init();
  for (int32_t i = 0; i < COcclusion::kMaxOccluders; ++i) {
    const bool near = i < 60;
    const float x = near ? static_cast<float>(i % 12) * 12.0f - 66.0f : 1000.0f + i * 20.0f;
    const float y = near ? 30.0f + static_cast<float>(i / 12) * 25.0f : 1000.0f;
    COcclusion::AddOccluder(x, y, 5.0f, 8.0f, 6.0f, 10.0f, static_cast<float>(i * 17 % 360), 0);
  }
  for (int32_t frame = 0; frame < 40; ++frame) COcclusion::ProcessOccluders();
}

void BM_ProcessOccluders(benchmark::State& state) {
  CameraService* saved = &svc::Camera();
  PlaceOccluders();
  for (auto _ : state) {
    COcclusion::ProcessOccluders();
    benchmark::DoNotOptimize(COcclusion::GetActiveCount());
  }
  state.counters["active"] = COcclusion::GetActiveCount();
  ServiceSlot<CameraService>::Set(saved);
}
BENCHMARK(BM_ProcessOccluders);

void BM_ProjectEveryCentrePeer(benchmark::State& state) {
  CVector centres[COcclusion::kMaxOccluders];
  for (int32_t i = 0; i < COcclusion::kMaxOccluders; ++i)
    centres[i] = CVector(static_cast<float>(i % 12) * 12.0f - 66.0f,
                         30.0f + static_cast<float>(i / 12) * 25.0f, 5.0f);
  for (auto _ : state) {
    float sum = 0.0f;
    for (const CVector& c : centres) {
      const CVector d = c - g_camera.position;
      const float z = DotProduct(d, g_camera.forward);
      if (z > 0.25f)
        sum += DotProduct(d, g_camera.right) * 640.0f / z + DotProduct(d, g_camera.up) * 480.0f / z;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ProjectEveryCentrePeer);

}  // namespace
