// The camera manager's frame with the follow camera against the world's
// collision: a ped walking a circle among 10, 100 and 1,000 box buildings
// in the sectors under it, each frame one manager update (three orbit and
// collision substeps: a focus sweep, a sphere-contact query each). Its peer
// is one world line query a frame (CWorld::FindFirstLineHit from the camera
// to the ped) in the same world.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "app/core/frame_timer.h"
#include "app/demo_providers.h"
#include "app/game_wiring.h"
#include "camera/camera_manager.h"
#include "camera/camera_world.h"
#include "platform/call_record.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "world/collision/col_model.h"
#include "world/entities/building.h"
#include "world/entities/physical.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/entities/sphere_probe.h"
#include "world/entities/world_collision.h"
#include "world/region/world_provider.h"

namespace {

constexpr int32_t kCamBoxModel = 11101;

class WalkerPed : public CPhysical {
 public:
  WalkerPed() { SetType(kEntityTypePed); }
  static void* operator new(size_t size) noexcept {
    CPool* pool = CPools::GetPedPool();
    return pool && size <= static_cast<size_t>(pool->GetObjectSize()) ? pool->New() : nullptr;
  }
  static void operator delete(void* p) {
    if (p && CPools::GetPedPool()) CPools::GetPedPool()->Delete(p);
  }
};

WalkerPed* g_walker = nullptr;

CColModel* BoxModel(const CVector& mn, const CVector& mx) {
  auto* m = new CColModel;
  m->data = new CColData;
  m->hasParts = 1;
  m->SetBoundingBox(mn, mx);
  m->boundingSphere.Set(0.5f * (mx - mn).Magnitude(), 0.5f * (mn + mx));
  m->data->boxes = static_cast<CColBox*>(MemAllocate(sizeof(CColBox)));
  new (m->data->boxes) CColBox();
  m->data->boxes[0].Set(mn, mx);
  m->data->numBoxes = 1;
  return m;
}

void SetUpCameraWorld(int32_t boxes) {
  WireGame();
  plat::SetLogMuted(true);
  plat::SetCallRecording(false);
  CPools::Initialise();
  CMatrixLinkList::Init();
  InitSafeReferences();
  CModelInfo::Initialise();
  CWorld::Initialise();
  InitSphereProbe();
  // The walker is the player and the only ped the cameras read; it is in no
  // sector, so the queries never meet it.
  static struct WalkerPeds : DemoPedProvider {
    CEntity* PlayerPedEntity() override { return g_walker; }
    bool ReadCameraPedState(const CEntity* e, CameraPedState& out) override {
      if (e != g_walker) return false;
      out = CameraPedState{};
      return true;
    }
    void SetHeadingNow(CEntity*, float) override {}
    int32_t PedPoolSize() override { return 0; }
  } walkerPeds;
  ServiceSlot<PedService>::Set(&walkerPeds);
  // The real collision models answer the entities.
  static WorldProvider world;
  ServiceSlot<WorldService>::Set(&world);
  CFrameTimer::m_timeStep = CFrameTimer::m_timeStepUnclamped = 1.0f;
  CFrameTimer::m_gameTimeMs = 1000;
  plat::CSRand(7);
  CModelInfo::AddSimpleModel(kCamBoxModel, "cambox")
      ->SetColModel(BoxModel(CVector(-0.5f, -0.5f, 0.0f), CVector(0.5f, 0.5f, 3.0f)), true);
  // The ground, one wide flat box.
  CModelInfo::AddSimpleModel(kCamBoxModel + 1, "camground")
      ->SetColModel(BoxModel(CVector(-24.0f, -24.0f, -1.0f), CVector(24.0f, 24.0f, 0.0f)), true);
  auto* ground = new CBuilding;
  ground->SetModelIndexNoCreate(kCamBoxModel + 1);
  ground->SetPositionXYZ(25.0f, 25.0f, 0.0f);
  CWorld::Add(ground);
  // Posts scattered over the ground, none on the walking circle itself.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> xy(2.0f, 48.0f);
  for (int32_t i = 0; i < boxes;) {
    const float x = xy(rng), y = xy(rng);
    const float r = std::hypot(x - 25.0f, y - 25.0f);
    if (std::fabs(r - 10.0f) < 1.0f) continue;
    auto* b = new CBuilding;
    if (!b) break;
    b->SetModelIndexNoCreate(kCamBoxModel);
    b->SetPositionXYZ(x, y, 0.0f);
    CWorld::Add(b);
    ++i;
  }
  g_walker = new WalkerPed;
  g_walker->SetPositionXYZ(35.0f, 25.0f, 1.0f);
  ConstructCameraManager();
  TheCamera.Reset();
}

void TearDownCameraWorld() {
  ResetCameraState();
  delete g_walker;
  g_walker = nullptr;
  CWorld::ShutDown();
  CModelInfo::ShutDown();
  // The probe's model sits in the collision-model pool: free it while the pool is there.
  ReleaseSphereProbeModel();
  CPools::ShutDown();
}

void StepWalker(uint32_t frame) {
  const float a = static_cast<float>(frame % 3600) * 0.0017453292f;
  g_walker->SetHeading(a);
  g_walker->SetPositionXYZ(25.0f + 10.0f * std::cos(a), 25.0f + 10.0f * std::sin(a), 1.0f);
  CFrameTimer::m_gameTimeMs += 20;
}

void BM_CameraManagerFrame(benchmark::State& state) {
  SetUpCameraWorld(static_cast<int32_t>(state.range(0)));
  uint32_t frame = 0;
  for (auto _ : state) {
    StepWalker(++frame);
    TheCamera.Process();
    benchmark::DoNotOptimize(TheCamera.position);
  }
  TearDownCameraWorld();
}
BENCHMARK(BM_CameraManagerFrame)->Arg(10)->Arg(100)->Arg(1000);

void BM_CameraRayQuery(benchmark::State& state) {
  SetUpCameraWorld(static_cast<int32_t>(state.range(0)));
  TheCamera.Process();
  uint32_t frame = 0;
  CColContact contact;
  CEntity* hit = nullptr;
  for (auto _ : state) {
    StepWalker(++frame);
    const CVector from = TheCamera.position;
    benchmark::DoNotOptimize(
        CWorld::FindFirstLineHit(from, g_walker->GetPosition(), contact, hit, 0x1, false, 0));
  }
  contact.Clear();
  TearDownCameraWorld();
}
BENCHMARK(BM_CameraRayQuery)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
