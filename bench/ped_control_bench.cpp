// Peds: one frame of 6, 12 and 24 peds (24 fills the pool) each running its
// control step, its tree with the walking node's locomotion track and its
// move (heap allocations per frame, which should be zero once warm), beside
// one world process frame of the same number of plain physicals.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "acttree/conditions/condition_hooks.h"
#include "acttree/registered_kinds.h"
#include "acttree/core/registry.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/action_tree_loader.h"
#include "acttree/nodes/compressed_tree.h"
#include "app/core/frame_timer.h"
#include "app/game_wiring.h"
#include "peds/ped.h"
#include "peds/ped_control.h"
#include "platform/call_record.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "services/ai_service.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/act_tree_writer.h"
#include "world/entities/object.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"

// Shared with the world and action-controller benchmarks: new-expressions
// so far, an empty world, the action trees' registries.
uint64_t BenchNewCount();
void StartBenchWorld();
void StartBenchActionTrees();

namespace {

ActionNode* WalkingTree() {
  static ActionNode* root = [] {
    StartBenchActionTrees();
    plat::SetCallRecording(false);
    ActTreeWriter w;
    const int walk =
        w.AddTemplate("Locomotion", {ActPatch::F32(24, 0.2f), ActPatch::F32(28, 0.0f),
                                     ActPatch::F32(32, 0.0f), ActPatch::F32(36, 1.0f)});
    w.SetRoot(ActNodeSpec::Bank("BenchLoco").Add(ActNodeSpec::Leaf("Walk").Plays(walk)));
    static std::vector<uint8_t> bytes = w.Build();
    return static_cast<ActionNode*>(
        LoadActionTreeFromBuffer(static_cast<uint32_t>(bytes.size()), bytes.data(), nullptr));
  }();
  return root;
}

void SetUp() {
  WireGame();
  StartBenchWorld();
}

void TearDown() {
  CWorld::ShutDown();
  CPools::ShutDown();
}

float Rand(float lo, float hi) {
  return lo + (hi - lo) * static_cast<float>(plat::CRand()) / 32767.0f;
}

void BM_PedsFrame(benchmark::State& state) {
  SetUp();
  ActionNode* root = WalkingTree();
  if (!root) {
    state.SkipWithError("walking tree refused");
    TearDown();
    return;
  }
  std::vector<CPed*> peds;
  for (int64_t i = 0; i < state.range(0); ++i) {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    if (!p) break;
    p->stats[20] = 100;
    // A metre above sea level: at or below it, out of doors, a ped is in
    // the sea and every frame asks for its swimming banks.
    p->SetPositionXYZ(Rand(-20.0f, 20.0f), Rand(-20.0f, 20.0f), 1.0f);
    p->physFlagsA = 0;
    p->actionTree.PedActionControllers::Bind(p, root, nullptr, nullptr);
    p->actionTree.treeBank = root;
    p->actionTree.RestartControllers();
    peds.push_back(p);
  }
  // The AI's place: each ped walks a slow circle, its heading turning a
  // little every frame.
  struct CirclingAI : AIService {
    void StepAIState(CPed* p) override {
      const float a = static_cast<float>(CFrameTimer::m_frameCounter) * 0.01f +
                      static_cast<float>(p->GetHandle());
      PedActionRequests& r = p->actionTree.requests;
      r.IntentionDirection[0] = std::cos(a);
      r.IntentionDirection[1] = std::sin(a);
      r.IntentionSpeed = 1.0f;
    }
  };
  auto circling = std::make_unique<CirclingAI>();
  auto guard = std::make_unique<ScopedService<AIService>>(circling.get());
  uint32_t frame = 1;
  auto step = [&] {
    CFrameTimer::m_frameCounter = frame++;
    CFrameTimer::m_gameTimeMs += 20;
    for (CPed* p : peds) {
      p->SetPedFlag(kPedFlagNavigateEveryFrame, 1);
      p->ProcessControl();
      p->ProcessCollision(1);
    }
  };
  for (int i = 0; i < 64; ++i) step();  // warm up
  const uint64_t before = BenchNewCount();
  uint64_t frames = 0;
  for (auto _ : state) {
    step();
    ++frames;
  }
  state.counters["news_per_frame"] =
      frames ? static_cast<double>(BenchNewCount() - before) / static_cast<double>(frames) : 0.0;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(peds.size()));
  for (CPed* p : peds) delete p;
  guard.reset();
  TearDown();
}
BENCHMARK(BM_PedsFrame)->Arg(6)->Arg(12)->Arg(24);

// Peer: the world's process over the same number of plain physicals.
void BM_PlainPhysicalsWorldFrame(benchmark::State& state) {
  SetUp();
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto* o = new CObject;
    if (!o) break;
    o->SetPositionXYZ(Rand(-20.0f, 20.0f), Rand(-20.0f, 20.0f), 0.0f);
    o->physFlagsA = 0;
    o->mass = o->turnMass = 1.0f;
    o->moveSpeed = CVector(Rand(-0.1f, 0.1f), Rand(-0.1f, 0.1f), 0.0f);
    o->SetFlag(kEfNoRest, true);
    CWorld::Add(o);
  }
  uint32_t frame = 1;
  for (auto _ : state) {
    CFrameTimer::m_frameCounter = frame++;
    CWorld::Process();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  TearDown();
}
BENCHMARK(BM_PlainPhysicalsWorldFrame)->Arg(6)->Arg(12)->Arg(24);

}  // namespace
