// The social partner search: 24 peds (the pool's size) on a sidewalk, each
// looking over every other one for a partner within 4 units and, for each
// one in reach, working out its emotion towards it (the faction tables, the
// sexes, sizes, respect signs and limits); beside it the plain loop of the
// same distance tests, which is what the search costs without its moods.
#include <benchmark/benchmark.h>

#include <vector>

#include "ai/perception/ped_ai.h"
#include "ai/social/ped_emotions.h"
#include "ai/social/social_tables.h"
#include "app/core/frame_timer.h"
#include "app/game_wiring.h"
#include "peds/ped.h"
#include "platform/call_record.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"

namespace {

constexpr float kSearchRange = 4.0f;

struct SocialScene {
  std::vector<CPed*> peds;
};

SocialScene SetUp(int32_t count) {
  WireGame();
  plat::SetLogMuted(true);
  plat::SetCallRecording(false);
  CPools::Initialise();
  CMatrixLinkList::Init();
  InitSafeReferences();
  CModelInfo::Initialise();
  CWorld::Initialise();
  CFrameTimer::m_timeStep = CFrameTimer::m_timeStepUnclamped = 1.0f;
  plat::CSRand(11);
  SocialScene scene;
  for (int32_t i = 0; i < count; ++i) {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    if (!p) break;
    // Two rows along a sidewalk, 1.5 apart: each ped has a few within reach.
    p->SetPositionXYZ(1.5f * static_cast<float>(i / 2), 2.0f * static_cast<float>(i % 2), 1.0f);
    p->facts.Faction = i % 12;
    social::GetPedEmotions(p);
    scene.peds.push_back(p);
  }
  return scene;
}

void TearDown(SocialScene& scene) {
  social::ReleaseAllPedEmotions();
  ReleaseAllPedAI();
  for (CPed* p : scene.peds) delete p;
  CWorld::ShutDown();
  CModelInfo::ShutDown();
  CPools::ShutDown();
}

bool InReach(const CPed* a, const CPed* b) {
  const CVector d = a->GetPosition() - b->GetPosition();
  return d.x * d.x + d.y * d.y + d.z * d.z < kSearchRange * kSearchRange;
}

void BM_SocialPartnerSearch(benchmark::State& state) {
  SocialScene scene = SetUp(static_cast<int32_t>(state.range(0)));
  std::vector<social::CPedEmotions*> records;
  for (CPed* p : scene.peds) records.push_back(social::GetPedEmotions(p));
  int64_t friendly = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < scene.peds.size(); ++i)
      for (CPed* other : scene.peds) {
        if (other == scene.peds[i] || !InReach(scene.peds[i], other)) continue;
        friendly += records[i]->GetEmotionTowards(other) >= social::kFriendly ? 1 : 0;
      }
  }
  benchmark::DoNotOptimize(friendly);
  const int64_t n = static_cast<int64_t>(scene.peds.size());
  state.SetItemsProcessed(state.iterations() * n * (n - 1));
  TearDown(scene);
}
BENCHMARK(BM_SocialPartnerSearch)->Arg(24);

void BM_PlainDistanceLoop(benchmark::State& state) {
  SocialScene scene = SetUp(static_cast<int32_t>(state.range(0)));
  int64_t near = 0;
  for (auto _ : state) {
    for (CPed* a : scene.peds)
      for (CPed* b : scene.peds)
        if (a != b && InReach(a, b)) ++near;
  }
  benchmark::DoNotOptimize(near);
  const int64_t n = static_cast<int64_t>(scene.peds.size());
  state.SetItemsProcessed(state.iterations() * n * (n - 1));
  TearDown(scene);
}
BENCHMARK(BM_PlainDistanceLoop)->Arg(24);

}  // namespace
