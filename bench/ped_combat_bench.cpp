// A fight around one target: N attackers (6, 12, 23; the ped pool holds 24
// with the target) leave and join the target's combat zones and the target
// hands out its fight tokens, once a frame; beside it the same joins and
// leaves as a plain scan of an array of attacker ids. Then N line-of-fire
// tests a frame from the attackers to the target, each past its 16 nearest
// peds and through the world's line test, beside N bare
// CWorld::FindFirstLineHit queries between the same points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "ai/perception/ped_ai.h"
#include "ai/perception/ped_combat.h"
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
#include "world/entities/world_collision.h"
#include "world/models/model_info.h"
#include "world/region/world_provider.h"

namespace {

constexpr int32_t kBoxModel = 11103;
constexpr float kPi = 3.14159265f;
constexpr uint32_t kLineFlags = 283;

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

struct Fight {
  CPed* target = nullptr;
  std::vector<CPed*> attackers;
};

Fight SetUp(int32_t count) {
  WireGame();
  plat::SetLogMuted(true);
  plat::SetCallRecording(false);
  CPools::Initialise();
  CMatrixLinkList::Init();
  InitSafeReferences();
  CModelInfo::Initialise();
  CWorld::Initialise();
  static WorldProvider world;
  ServiceSlot<WorldService>::Set(&world);
  CFrameTimer::m_timeStep = CFrameTimer::m_timeStepUnclamped = 1.0f;
  CFrameTimer::m_gameTimeMs = 10000;
  plat::CSRand(7);
  CModelInfo::AddSimpleModel(kBoxModel, "fightbox")
      ->SetColModel(BoxModel(CVector(-0.5f, -0.5f, 0), CVector(0.5f, 0.5f, 3)), true);
  // A few posts around the ring that some lines pass near.
  for (int i = 0; i < 8; ++i) {
    auto* b = new CBuilding;
    b->SetModelIndexNoCreate(kBoxModel);
    const float a = 2.0f * kPi * static_cast<float>(i) / 8.0f + 0.2f;
    b->SetPositionXYZ(6.0f * std::cos(a), 6.0f * std::sin(a), 0.0f);
    CWorld::Add(b);
  }
  Fight f;
  f.target = new CPed(-1, kPedCreatedAmbient);
  f.target->SetPositionXYZ(0, 0, 1);
  GetPedAI(f.target);
  for (int32_t i = 0; i < count; ++i) {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    if (!p) break;
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(count);
    const float r = 0.8f + 3.0f * static_cast<float>(i % 4) / 3.0f;
    p->SetPositionXYZ(r * std::cos(a), r * std::sin(a), 1.0f);
    p->SetHeading(a + kPi / 2.0f);
    GetPedAI(p);
    f.attackers.push_back(p);
  }
  // Each attacker's nearby list: the others nearest to it, at most 16.
  for (CPed* p : f.attackers) {
    std::vector<CPed*> others(f.attackers);
    others.erase(std::remove(others.begin(), others.end(), p), others.end());
    std::sort(others.begin(), others.end(), [&](CPed* a, CPed* b) {
      return (a->GetPosition() - p->GetPosition()).MagnitudeSqr() <
             (b->GetPosition() - p->GetPosition()).MagnitudeSqr();
    });
    p->nearbyCount = 0;
    for (CPed* o : others)
      if (p->nearbyCount < kNearbyPedMax) p->nearbyPeds[p->nearbyCount++].Set(o);
  }
  return f;
}

void TearDown(Fight& f) {
  for (CPed* p : f.attackers)
    for (SafeEntityRef& r : p->nearbyPeds) r.Set(nullptr);
  ReleaseAllPedAI();
  for (CPed* p : f.attackers) delete p;
  delete f.target;
  CWorld::ShutDown();
  CModelInfo::ShutDown();
  CPools::ShutDown();
}

void BM_CombatZonesAndTokens(benchmark::State& state) {
  Fight f = SetUp(static_cast<int32_t>(state.range(0)));
  CPedCombat* target = GetPedCombat(f.target);
  std::vector<CPedCombat*> combats;
  for (CPed* p : f.attackers) combats.push_back(GetPedCombat(p));
  int64_t joined = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < combats.size(); ++i) {
      combats[i]->LeaveZones(f.target, CPedCombat::kNoZone);
      joined += combats[i]->JoinCombatZone(f.target, static_cast<int32_t>(i % 3), false) ? 1 : 0;
    }
    target->Update();
    for (CPed* p : f.attackers) joined += target->HoldsToken(p) ? 1 : 0;
  }
  benchmark::DoNotOptimize(joined);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.attackers.size()));
  TearDown(f);
}
BENCHMARK(BM_CombatZonesAndTokens)->Arg(6)->Arg(12)->Arg(23);

// The peer: the same leaves and joins as removals from and insertions into
// flat arrays of ids with a capacity each, and one pass over them a frame.
void BM_PlainArrayScan(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  int32_t zones[3][10];
  int32_t counts[3] = {0, 0, 0};
  const int32_t capacity[3] = {2, 2, 3};
  int64_t joined = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t z = 0; z < 3; ++z)
        for (int32_t k = 0; k < counts[z]; ++k)
          if (zones[z][k] == i) zones[z][k--] = zones[z][--counts[z]];
      const int32_t z = i % 3;
      if (counts[z] < capacity[z]) {
        zones[z][counts[z]++] = i;
        ++joined;
      }
    }
    for (int32_t z = 0; z < 3; ++z)
      for (int32_t k = 0; k < counts[z]; ++k) joined += zones[z][k] & 1;
  }
  benchmark::DoNotOptimize(joined);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainArrayScan)->Arg(6)->Arg(12)->Arg(23);

void BM_LineOfFireFrame(benchmark::State& state) {
  Fight f = SetUp(static_cast<int32_t>(state.range(0)));
  std::vector<CPedCombat*> combats;
  for (CPed* p : f.attackers) combats.push_back(GetPedCombat(p));
  int64_t clear = 0;
  for (auto _ : state)
    for (CPedCombat* c : combats) clear += c->IsLineOfFireClearFromPed(f.target, 0) ? 1 : 0;
  benchmark::DoNotOptimize(clear);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.attackers.size()));
  TearDown(f);
}
BENCHMARK(BM_LineOfFireFrame)->Arg(6)->Arg(12)->Arg(23);

void BM_BareLineFrame(benchmark::State& state) {
  Fight f = SetUp(static_cast<int32_t>(state.range(0)));
  const CVector aim(0, 0, 1.5f);
  CColContact contact;
  CEntity* hit = nullptr;
  int64_t clear = 0;
  for (auto _ : state)
    for (CPed* p : f.attackers)
      clear += CWorld::FindFirstLineHit(p->GetPosition() + aim, f.target->GetPosition() + aim,
                                        contact, hit, kLineFlags, false, 0)
                   ? 0
                   : 1;
  contact.Clear();
  benchmark::DoNotOptimize(clear);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.attackers.size()));
  TearDown(f);
}
BENCHMARK(BM_BareLineFrame)->Arg(6)->Arg(12)->Arg(23);

}  // namespace
