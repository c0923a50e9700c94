// The world scan: one frame's scan from a camera at the world's centre over
// the 36 x 36 sectors, with buildings spread evenly over the whole grid,
// against a plain loop that tests every entity's sphere against the same
// view frustum. The scan only walks the sectors the view covers, so it
// should grow with what is in view while the plain loop grows with the
// world. The building pool holds 2,250 entities, so the largest size is
// 2,000; the "classified" counter shows each entity is classified once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "app/game_wiring.h"
#include "platform/call_record.h"
#include "platform/log.h"
#include "render/objects/rw_objects.h"
#include "render/world_render_lists.h"
#include "services/camera_service.h"
#include "world/entities/building.h"
#include "world/entities/occlusion.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/simple_model_info.h"

namespace {

constexpr int32_t kScanModel = 50;
constexpr float kFar = 300.0f;
constexpr float kWindowX = 0.7f, kWindowY = 0.525f;

// The camera at the origin looking along +y; a sphere is in view when it is
// not wholly outside any of the five planes (near, far and the four sides).
bool SphereInView(const CVector& c, float r) {
  if (c.y + r < 0.1f || c.y - r > kFar) return false;
  const float sx = 1.0f / std::sqrt(1.0f + kWindowX * kWindowX);
  const float sz = 1.0f / std::sqrt(1.0f + kWindowY * kWindowY);
  if ((c.x - kWindowX * c.y) * sx > r || (-c.x - kWindowX * c.y) * sx > r) return false;
  if ((c.z - kWindowY * c.y) * sz > r || (-c.z - kWindowY * c.y) * sz > r) return false;
  return true;
}

struct ScanCamera : CameraService {
  bool OcclusionView(OcclusionCamera& out) override {
    out = OcclusionCamera{};
    return true;
  }
  bool IsSphereVisible(const CVector& centre, float radius) override {
    return SphereInView(centre, radius);
  }
};
ScanCamera g_scanCamera;

std::vector<CVector> SpreadPositions(int32_t count) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> xy(-899.0f, 899.0f);
  std::vector<CVector> out;
  for (int32_t i = 0; i < count; ++i) out.emplace_back(xy(rng), xy(rng), 0.0f);
  return out;
}

void SetUpWorld(int32_t count) {
  WireGame();
  plat::SetLogMuted(true);
  plat::SetCallRecording(false);
  ServiceSlot<CameraService>::Set(&g_scanCamera);
  CPools::Initialise();
  CMatrixLinkList::Init();
  InitSafeReferences();
  CModelInfo::Initialise();
  CWorld::Initialise();
  COcclusion::Init();
  CSimpleModelInfo* model = CModelInfo::AddSimpleModel(kScanModel, "scanbox");
  model->flags |= kModelFlagSharedInstance;  // no render object made per entity
  model->SetAtomic(RwMeshInstance::Create("scanbox"));
  model->SetLodDistance(400.0f);
  model->visibilityByte = 255;
  for (const CVector& at : SpreadPositions(count)) {
    auto* b = new CBuilding;
    if (!b) break;
    b->SetModelIndex(kScanModel, true);
    b->SetPositionXYZ(at.x, at.y, at.z);
    CWorld::Add(b);
  }
  CWorldRenderLists::InitSortedLists();
}

void TearDownWorld(CameraService* saved) {
  CWorldRenderLists::Reset();
  CWorld::ShutDown();
  CModelInfo::ShutDown();
  CPools::ShutDown();
  ServiceSlot<CameraService>::Set(saved);
}

void BM_WorldScan(benchmark::State& state) {
  CameraService* saved = &svc::Camera();
  SetUpWorld(static_cast<int32_t>(state.range(0)));
  WorldScanCamera camera;
  camera.farClip = kFar;
  camera.windowX = kWindowX;
  camera.windowY = kWindowY;
  for (auto _ : state) {
    CWorldRenderLists::BuildForCamera(camera);
    benchmark::DoNotOptimize(CWorldRenderLists::GetVisibleCount());
  }
  state.counters["visible"] = CWorldRenderLists::GetVisibleCount();
  state.counters["classified"] = CWorldRenderLists::GetClassifiedCount();
  TearDownWorld(saved);
}
BENCHMARK(BM_WorldScan)->Arg(20)->Arg(200)->Arg(2000);

// Peer: every entity's sphere tested against the frustum, the list filled.
void BM_EverySphereAgainstTheFrustumPeer(benchmark::State& state) {
  const std::vector<CVector> positions = SpreadPositions(static_cast<int32_t>(state.range(0)));
  std::vector<const CVector*> visible;
  visible.reserve(positions.size());
  for (auto _ : state) {
    visible.clear();
    for (const CVector& p : positions)
      if (SphereInView(p, 1.0f)) visible.push_back(&p);
    benchmark::DoNotOptimize(visible.data());
  }
  state.counters["visible"] = static_cast<double>(visible.size());
}
BENCHMARK(BM_EverySphereAgainstTheFrustumPeer)->Arg(20)->Arg(200)->Arg(2000);

}  // namespace
