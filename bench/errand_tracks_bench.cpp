// The move-objective track for 8, 16 and 24 walking peds (24 is the whole
// ped pool): each ped's track reads its current move objective and hands it
// to the ped's movement order. Beside it the same peds given the same order
// straight, with no track and no objective queue: the bare navigator step.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "acttree/controller/objective_tracks.h"
#include "acttree/nodes/action_context.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/perception/ped_ai.h"
#include "app/core/frame_timer.h"
#include "app/game_wiring.h"
#include "peds/ped.h"
#include "peds/ped_mover.h"
#include "platform/call_record.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"

namespace {

constexpr uint32_t kMoveFlags = 0x1C;
// Speed and radius go both into the queued objective and into the direct MoveTo call, so the two
// benchmarks ask for the same walk.
constexpr float kSpeed = 0.4f;
constexpr float kRadius = 0.3f;

// Maps one CRand draw linearly onto lo..hi: for -18..18, a draw of 0 gives -18, one at half of
// kCRandMax about 0, and kCRandMax itself 18.
float Random(float lo, float hi) {
  return lo + (hi - lo) * static_cast<float>(plat::CRand()) / static_cast<float>(plat::kCRandMax);
}

// Parallel arrays: index i is the same ped throughout. Each track is started with a pointer into
// contexts, so that vector must not grow or shrink while tracks live.
struct Walkers {
  std::vector<CPed*> peds;
  std::vector<CVector> goals;
  std::vector<ActionContext> contexts;
  std::vector<std::unique_ptr<MoveObjectiveTrack>> tracks;
};

void SetUp(Walkers& w, int32_t count) {
  WireGame();
  plat::SetLogMuted(true);
  plat::SetCallRecording(false);
  CPools::Initialise();
  CMatrixLinkList::Init();
  InitSafeReferences();
  CModelInfo::Initialise();
  CWorld::Initialise();
  CFrameTimer::m_gameTimeMs = 10000;
  // A fixed seed, set again in each SetUp, gives both benchmarks the same starts and goals, so
  // their times compare like with like.
  plat::CSRand(7);
  // Sized in full before the loop because Start takes the address of an element; growing it per
  // ped could move the contexts and leave earlier tracks with dangling pointers.
  w.contexts.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    auto* p = new CPed(-1, kPedCreatedAmbient);
    p->SetPositionXYZ(Random(-18, 18), Random(-18, 18), 0.0f);
    const CVector goal(Random(-18, 18), Random(-18, 18), 0.0f);
    w.peds.push_back(p);
    w.goals.push_back(goal);
    GetPedAI(p)->queue.AddObjective(new MoveToPosObjective(p, goal, kSpeed, kRadius, false, false));
    ActionContext& c = w.contexts[static_cast<size_t>(i)];
    c.Ped = p;
    w.tracks.push_back(std::make_unique<MoveObjectiveTrack>());
    w.tracks.back()->Start(&c);
  }
}

void TearDown(Walkers& w) {
  // The tracks go first, while the contexts and peds they were started on still exist. The AI is
  // released before its peds are deleted, and the pools close last, in reverse of SetUp.
  w.tracks.clear();
  ReleaseAllPedAI();
  for (CPed* p : w.peds) delete p;
  CWorld::ShutDown();
  CModelInfo::ShutDown();
  CPools::ShutDown();
}

void BM_MoveObjectiveTrack(benchmark::State& state) {
  Walkers w;
  SetUp(w, static_cast<int32_t>(state.range(0)));
  int64_t moving = 0;
  for (auto _ : state)
    for (auto& t : w.tracks) moving += t->Update(0.033f) ? 1 : 0;
  benchmark::DoNotOptimize(moving);
  // One item is one ped stepped once, so the rates for 8, 16 and 24 peds compare directly.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  TearDown(w);
}
BENCHMARK(BM_MoveObjectiveTrack)->Arg(8)->Arg(16)->Arg(24);

void BM_BareNavigatorStepPeer(benchmark::State& state) {
  Walkers w;
  SetUp(w, static_cast<int32_t>(state.range(0)));
  int64_t moving = 0;
  for (auto _ : state)
    for (size_t i = 0; i < w.peds.size(); ++i)
      moving += PedMover(w.peds[i]).MoveTo(w.goals[i], kMoveFlags, kSpeed, kRadius, nullptr, 0);
  benchmark::DoNotOptimize(moving);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  TearDown(w);
}
BENCHMARK(BM_BareNavigatorStepPeer)->Arg(8)->Arg(16)->Arg(24);

}  // namespace
