// Ped sight per frame: N peds in a ring (6, 12, 24: the ped pool holds 24)
// each asking CPedVision::CanSee about every other one, their sight caches
// aged once a frame, among 40 box buildings; beside it the same N x (N - 1)
// bare CWorld::FindFirstLineHit queries between the same eye points, which
// is what sight would cost without its cache and view cone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <new>
#include <random>
#include <vector>

#include "ai/perception/ped_ai.h"
#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "app/game_wiring.h"
#include "peds/ped.h"
#include "platform/call_record.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "world/collision/col_model.h"
#include "world/entities/building.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/entities/world_collision.h"
#include "world/region/world_provider.h"

namespace {

// Builds one repeatable scene of buildings with a ring of peds facing inwards, then times sight
// questions over it in two ways. Both benchmarks call SetUp with the ped count, work on the list
// it returns and hand that list to TearDown. Fixed seeds give them the same buildings and ring, so
// their times can be compared. The counts are reported as pairs of peds, so time per item stays
// comparable between ring sizes.
constexpr int32_t kBoxModel = 11102;
constexpr float kPi = 3.14159265f;

// The sphere encloses the box: its centre is the midpoint and its radius half the diagonal. For
// (-1, -1, 0) to (1, 1, 4) that is centre (0, 0, 2) and radius about 2.45.
CColModel* BoxModel(const CVector& mn, const CVector& mx) {
  auto* m = new CColModel;
  m->data = new CColData;
  m->hasParts = 1;
  m->SetBoundingBox(mn, mx);
  m->boundingSphere.Set(0.5f * (mx - mn).Magnitude(), 0.5f * (mn + mx));
  m->data->boxes = static_cast<CColBox*>(MemAllocate(sizeof(CColBox)));
  // MemAllocate gives raw memory, so the box must be constructed in place before Set is called on
  // it.
  new (m->data->boxes) CColBox();
  m->data->boxes[0].Set(mn, mx);
  m->data->numBoxes = 1;
  return m;
}

struct SightScene {
  std::vector<CPed*> peds;
};

SightScene SetUp(int32_t count) {
  WireGame();
  plat::SetLogMuted(true);
  plat::SetCallRecording(false);
  CPools::Initialise();
  CMatrixLinkList::Init();
  InitSafeReferences();
  CModelInfo::Initialise();
  CWorld::Initialise();
  // The real collision models answer the entities.
  static WorldProvider world;
  // The slot is given the provider's address, so the provider is static and outlives this
  // function.
  ServiceSlot<WorldService>::Set(&world);
  CFrameTimer::m_timeStep = CFrameTimer::m_timeStepUnclamped = 1.0f;
  plat::CSRand(7);
  CModelInfo::AddSimpleModel(kBoxModel, "sightbox")
      ->SetColModel(BoxModel(CVector(-1, -1, 0), CVector(1, 1, 4)), true);
  std::mt19937 rng(100);
  std::uniform_real_distribution<float> xy(-30.0f, 30.0f);
  for (int i = 0; i < 40; ++i) {
    auto* b = new CBuilding;
    b->SetModelIndexNoCreate(kBoxModel);
    b->SetPositionXYZ(xy(rng), xy(rng), 0.0f);
    CWorld::Add(b);
  }
  SightScene scene;
  for (int32_t i = 0; i < count; ++i) {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    if (!p) break;
    // With 6 peds, ped 1 stands at 60 degrees, about (10, 17.3).
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(count);
    p->SetPositionXYZ(20.0f * std::cos(a), 20.0f * std::sin(a), 1.0f);
    // Facing the ring's centre, with a wide view that takes in most of it.
    p->SetHeading(a + kPi / 2.0f);
    p->coneAngle = 170.0f * kPi / 180.0f;
    // More than the ring's diameter of 40, the greatest distance between two peds.
    p->visionRange = 45.0f;
    GetPedAI(p);
    scene.peds.push_back(p);
  }
  return scene;
}

// The AI records go while their peds still exist, and the peds go before the pools shut down.
void TearDown(SightScene& scene) {
  ReleaseAllPedAI();
  for (CPed* p : scene.peds) delete p;
  CWorld::ShutDown();
  CModelInfo::ShutDown();
  CPools::ShutDown();
}

void BM_PedSightFrame(benchmark::State& state) {
  SightScene scene = SetUp(static_cast<int32_t>(state.range(0)));
  std::vector<PedAI*> ais;
  for (CPed* p : scene.peds) ais.push_back(GetPedAI(p));
  int64_t seen = 0;
  for (auto _ : state) {
    for (PedAI* ai : ais) {
      // One iteration stands for one frame, so each cache ages once, ahead of its ped's questions.
      ai->vision.AgeCache();
      for (CPed* other : scene.peds) seen += ai->vision.CanSee(other) ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(seen);
  const int64_t n = static_cast<int64_t>(scene.peds.size());
  state.SetItemsProcessed(state.iterations() * n * (n - 1));
  TearDown(scene);
}
BENCHMARK(BM_PedSightFrame)->Arg(6)->Arg(12)->Arg(24);

void BM_BareRayFrame(benchmark::State& state) {
  SightScene scene = SetUp(static_cast<int32_t>(state.range(0)));
  CColContact contact;
  CEntity* hit = nullptr;
  int64_t clear = 0;
  for (auto _ : state) {
    for (CPed* a : scene.peds)
      for (CPed* b : scene.peds) {
        if (a == b) continue;
        // Counts the lines with nothing in the way; 24 peds make 24 x 23 = 552 queries per
        // iteration.
        clear += CWorld::FindFirstLineHit(a->GetPosition(), b->GetPosition(), contact, hit,
                                          kSightLineFlags, false, 0)
                     ? 0
                     : 1;
      }
  }
  contact.Clear();
  benchmark::DoNotOptimize(clear);
  const int64_t n = static_cast<int64_t>(scene.peds.size());
  state.SetItemsProcessed(state.iterations() * n * (n - 1));
  TearDown(scene);
}
BENCHMARK(BM_BareRayFrame)->Arg(6)->Arg(12)->Arg(24);

}  // namespace
