// The world: one CWorld::Process frame with 50, 200 and 275 drifting
// physicals (275 fills the object pool; the fixed pools hold at most 379
// physicals of all kinds, so 400 cannot exist) (p50/p99 per frame and heap allocations per frame,
// which should be zero once warm), against a flat array of the same bodies integrated without any
// lists; Add/Remove of a building over 1, 4 and 25 sectors against the bare PtrNode New/Delete it
// needs; UpdateSectorLists staying put and crossing a border against the sector-range computation
// alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/game_wiring.h"
#include "platform/call_record.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "world/entities/building.h"
#include "world/entities/object.h"
#include "world/entities/placeable.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/sectors.h"
#include "world/collision/col_model.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"

// Counts every new-expression of the benchmark program.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<uint64_t> g_newCount{0};
}  // namespace
// An empty world with its pools at a step of 1.0 and a fixed random seed;
// the ped benchmark starts from it too.
void StartBenchWorld() {
  CPools::Initialise();
  CMatrixLinkList::Init();
  InitSafeReferences();
  CWorld::Initialise();
  CFrameTimer::m_timeStep = CFrameTimer::m_timeStepUnclamped = 1.0f;
  plat::CSRand(7);
}

// New-expressions so far, for the other world benchmarks.
uint64_t BenchNewCount() { return g_newCount.load(); }
void* operator new(size_t size) {
  g_newCount.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The library's nothrow forms must come from the same heap as the plain delete.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  g_newCount.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// Model 1: a unit sphere; model 2: a 2 x 2 box; model 3: a 200 x 200 box.
// Bounds only (no parts): the collision step finds nothing to hit.
void SetUpWorld() {
  WireGame();
  static bool done = false;
  if (!done) {
    done = true;
    plat::SetLogMuted(true);
    plat::SetCallRecording(false);
    CModelInfo::Initialise();
    const float half[3] = {1.0f, 1.0f, 100.0f};
    for (int i = 0; i < 3; ++i) {
      CSimpleModelInfo* m = CModelInfo::AddSimpleModel(i + 1, i == 0 ? "s" : i == 1 ? "b" : "big");
      auto* col = new CColModel;
      col->SetBoundingBox(CVector(-half[i], -half[i], 0.0f), CVector(half[i], half[i], 2.0f));
      col->boundingSphere.Set(half[i], CVector());
      m->SetColModel(col, false);
    }
  }
  StartBenchWorld();
}

void TearDownWorld() {
  CWorld::ShutDown();
  CPools::ShutDown();
}

// A drifting prop that turns back at the edge of a 600-unit square.
class Drifter : public CObject {
 public:
  void ProcessControl() override {
    const CVector& p = GetPosition();
    if (std::abs(p.x) > 300.0f)
      moveSpeed.x = p.x > 0 ? -std::abs(moveSpeed.x) : std::abs(moveSpeed.x);
    if (std::abs(p.y) > 300.0f)
      moveSpeed.y = p.y > 0 ? -std::abs(moveSpeed.y) : std::abs(moveSpeed.y);
    CObject::ProcessControl();
  }
};

float Rand(float lo, float hi) {
  return lo + (hi - lo) * static_cast<float>(plat::CRand()) / 32767.0f;
}

void BM_WorldProcess(benchmark::State& state) {
  SetUpWorld();
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto* d = new Drifter;
    if (!d) {
      state.SkipWithError("object pool full");
      break;
    }
    d->SetModelIndexNoCreate(1);
    d->SetPositionXYZ(Rand(-300.0f, 300.0f), Rand(-300.0f, 300.0f), 0.0f);
    d->physFlagsA = 0;
    d->mass = d->turnMass = 1.0f;
    d->moveSpeed = CVector(Rand(-0.5f, 0.5f), Rand(-0.5f, 0.5f), 0.0f);
    d->turnSpeed = CVector(0.0f, 0.0f, 0.01f);
    CWorld::Add(d);
  }
  uint32_t frame = 1;
  for (int i = 0; i < 64; ++i) {  // warm up
    CFrameTimer::m_frameCounter = frame++;
    CWorld::Process();
  }
  std::vector<double> micros;
  micros.reserve(1 << 16);
  const uint64_t newsBefore = g_newCount.load();
  uint64_t frames = 0;
  for (auto _ : state) {
    CFrameTimer::m_frameCounter = frame++;
    const auto t0 = std::chrono::steady_clock::now();
    CWorld::Process();
    const auto t1 = std::chrono::steady_clock::now();
    if (micros.size() < micros.capacity())
      micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    ++frames;
  }
  const uint64_t news = g_newCount.load() - newsBefore;
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  }
  state.counters["news_per_frame"] = frames ? static_cast<double>(news) / frames : 0.0;
  state.SetItemsProcessed(state.iterations() * n);
  TearDownWorld();
}
BENCHMARK(BM_WorldProcess)->Arg(50)->Arg(200)->Arg(275);

// Reference: the same bodies as a flat array, integrated and damped alone.
void BM_FlatBodiesReference(benchmark::State& state) {
  struct Body {
    CVector p, v, w;
  };
  std::vector<Body> bodies(static_cast<size_t>(state.range(0)));
  for (Body& b : bodies)
    b = {{Rand(-300, 300), Rand(-300, 300), 0}, {Rand(-0.5f, 0.5f), 0.1f, 0}, {0, 0, 0.01f}};
  for (auto _ : state) {
    for (Body& b : bodies) {
      if (std::abs(b.p.x) > 300.0f) b.v.x = -b.v.x;
      if (std::abs(b.p.y) > 300.0f) b.v.y = -b.v.y;
      b.w *= 0.99f;
      b.p += b.v;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FlatBodiesReference)->Arg(50)->Arg(200)->Arg(275);

// Add and Remove of one building: model 1 at a sector's middle (1 sector),
// model 2 on a corner (4), model 3 (25).
void BM_AddRemoveBuilding(benchmark::State& state) {
  SetUpWorld();
  const int sectors = static_cast<int>(state.range(0));
  auto* b = new CBuilding;
  b->SetModelIndexNoCreate(sectors == 1 ? 1 : sectors == 4 ? 2 : 3);
  b->SetPositionXYZ(sectors == 4 ? 0.0f : 25.0f, sectors == 4 ? 0.0f : 25.0f, 0.0f);
  for (auto _ : state) {
    CWorld::Add(b);
    CWorld::Remove(b);
  }
  delete b;
  TearDownWorld();
}
BENCHMARK(BM_AddRemoveBuilding)->Arg(1)->Arg(4)->Arg(25);

// Reference: the node traffic alone.
void BM_PtrNodeTrafficReference(benchmark::State& state) {
  SetUpWorld();
  const int n = static_cast<int>(state.range(0));
  PtrNode* nodes[25];
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) nodes[i] = NewPtrNode();
    for (int i = 0; i < n; ++i) DeletePtrNode(nodes[i]);
  }
  TearDownWorld();
}
BENCHMARK(BM_PtrNodeTrafficReference)->Arg(1)->Arg(4)->Arg(25);

// UpdateSectorLists after a small move inside a sector (arg 0) or across a
// border (arg 1), with 100 other objects in the same sectors.
void BM_UpdateSectorLists(benchmark::State& state) {
  SetUpWorld();
  const bool crossing = state.range(0) != 0;
  for (int i = 0; i < 100; ++i) {
    auto* o = new CObject;
    o->SetModelIndexNoCreate(1);
    o->SetPositionXYZ(Rand(5.0f, 95.0f), Rand(5.0f, 45.0f), 0.0f);
    CWorld::Add(o);
  }
  auto* o = new CObject;
  o->SetModelIndexNoCreate(1);
  o->SetPositionXYZ(20.0f, 20.0f, 0.0f);
  CWorld::Add(o);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    o->SetPositionXYZ(crossing ? (flip ? 45.0f : 55.0f) : (flip ? 20.0f : 20.5f), 20.0f, 0.0f);
    o->UpdateSectorLists();
  }
  TearDownWorld();
}
BENCHMARK(BM_UpdateSectorLists)->Arg(0)->Arg(1);

// Reference: the bound rectangle and sector range alone.
void BM_SectorRangeReference(benchmark::State& state) {
  SetUpWorld();
  auto* o = new CObject;
  o->SetModelIndexNoCreate(1);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    o->SetPositionXYZ(flip ? 45.0f : 55.0f, 20.0f, 0.0f);
    CRect r;
    o->GetSweptBoundRect(r);
    SectorRange range;
    benchmark::DoNotOptimize(GetSectorRange(r, range));
  }
  delete o;
  TearDownWorld();
}
BENCHMARK(BM_SectorRangeReference);

}  // namespace
