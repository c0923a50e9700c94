// Action controllers. Selecting the playable node of a 100-node bank whose
// nodes carry four cheap flag conditions each (the last node passes), against
// a hand-written loop over the same 400 flag reads; the same with node-time,
// action-state and player conditions beside its hand loop; and a steady-state frame
// of 72 controllers with five running tracks each (no allocation once the
// nodes play), against a plain loop of the same 360 virtual track updates.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "acttree/conditions/condition_hooks.h"
#include "acttree/controller/action_controller.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/registered_kinds.h"
#include "acttree/core/registry.h"
#include "acttree/core/track_memory.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/compressed_tree.h"
#include "app/core/memory_heap.h"
#include "app/game_wiring.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "platform/log.h"
#include "services/ped_service.h"
#include "tools/lib/act_tree_writer.h"

// The action trees' registries and the Global bank, once per program; the
// ped benchmark starts them too.
void StartBenchActionTrees() {
  static const bool once = [] {
    WireGame();
    plat::SetLogMuted(true);
    gUnnamedNodeKey = ComputeNameHash("ActionNode");
    if (gTrackRegistry.Count() == 0) RegisterTrackTypes();
    if (gConditionRegistry.Count() == 0) RegisterConditionTypes();
    if (!gGlobalBank) {
      gGlobalBank = new ActionNodeBank;
      gGlobalBank->MarkHeapNode();
      gGlobalBank->SetName(ComputeNameHash("Global"));
    }
    InitialisePathKeys();
    return true;
  }();
  (void)once;
}

namespace {

void StartTrees() { StartBenchActionTrees(); }

std::vector<uint8_t> FlagInt(int32_t flag) {
  std::vector<uint8_t> b(4);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(flag >> (8 * i));
  return b;
}

// Flags 1 to 3 are set, flag 4 is not: nodes 0..98 fail at their fourth
// condition, node 99 asks for flags 1, 2, 3 and 5 (set too) and passes.
ActionNodeBankWithCompressedData* BuildBank(std::vector<uint8_t>* bytes) {
  ActTreeWriter w;
  const int f1 = w.AddCondition("PedFlags", FlagInt(1));
  const int f2 = w.AddCondition("PedFlags", FlagInt(2));
  const int f3 = w.AddCondition("PedFlags", FlagInt(3));
  const int f4 = w.AddCondition("PedFlags", FlagInt(4));
  const int f5 = w.AddCondition("PedFlags", FlagInt(5));
  ActNodeSpec bank = ActNodeSpec::Bank("Bank100");
  for (int i = 0; i < 100; ++i)
    bank.Add(ActNodeSpec::Leaf("")
                 .Raw(static_cast<HashID>(i + 1))
                 .When(f1)
                 .When(f2)
                 .When(f3)
                 .When(i == 99 ? f5 : f4));
  w.SetRoot(std::move(bank));
  *bytes = w.Build();
  return BuildCompressedTreeFromBuffer(bytes->data(), static_cast<uint32_t>(bytes->size()));
}

void BM_SelectPlayableOver100Nodes(benchmark::State& state) {
  StartTrees();
  std::vector<uint8_t> bytes;
  ActionNodeBankWithCompressedData* root = BuildBank(&bytes);
  if (!root) {
    state.SkipWithError("tree refused");
    return;
  }
  CPed ped;
  ped.facts.PedFlags[1] = ped.facts.PedFlags[2] = ped.facts.PedFlags[3] = ped.facts.PedFlags[5] = 1;
  ActionContext context;
  context.Ped = &ped;
  for (auto _ : state) benchmark::DoNotOptimize(root->SelectPlayable(&context));
  if (root->SelectPlayable(&context) != root->GetChild(99)) state.SkipWithError("wrong choice");
  DestroyNode(root);
}
BENCHMARK(BM_SelectPlayableOver100Nodes);

void BM_PeerFlagLoop400(benchmark::State& state) {
  int32_t flags[144] = {};
  flags[1] = flags[2] = flags[3] = flags[5] = 1;
  int32_t wanted[100][4];
  for (int i = 0; i < 100; ++i) {
    wanted[i][0] = 1;
    wanted[i][1] = 2;
    wanted[i][2] = 3;
    wanted[i][3] = i == 99 ? 5 : 4;
  }
  benchmark::DoNotOptimize(&wanted);
  for (auto _ : state) {
    int chosen = -1;
    for (int i = 0; i < 100 && chosen < 0; ++i) {
      bool pass = true;
      for (int c = 0; c < 4 && pass; ++c) pass = flags[wanted[i][c]] != 0;
      if (pass) chosen = i;
    }
    benchmark::DoNotOptimize(chosen);
  }
}
BENCHMARK(BM_PeerFlagLoop400);

std::vector<uint8_t> Le(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> b;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return b;
}
uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

int32_t g_benchPhysicalState = 2;

// The same 100-node shape with node-time, action-state and player
// conditions: play time >= 0.5, damage pending <= 5, the player tired (a
// service answer), and a hit key that only node 99 asks for.
void BM_SelectPlayableOver100NodesOfStateConditions(benchmark::State& state) {
  StartTrees();
  struct BenchPlayer : PedProvider {
    int32_t PlayerPhysicalState() override { return g_benchPhysicalState; }
  } player;
  PedService* saved = &ServiceSlot<PedService>::Get();
  ServiceSlot<PedService>::Set(&player);
  ActTreeWriter w;
  const int playTime = w.AddCondition("ActionNodePlayTime", Le({FloatBits(0.5f), 5}));
  const int pending = w.AddCondition("DamagePending", Le({FloatBits(5.0f), 4}));
  const int tired = w.AddCondition("IsPlayerTired");
  const int otherKey = w.AddCondition("ConditionFlag", Le({0x77}));
  const int hitKey = w.AddCondition("ConditionFlag", Le({0x78}));
  ActNodeSpec bank = ActNodeSpec::Bank("Bank100");
  for (int i = 0; i < 100; ++i)
    bank.Add(ActNodeSpec::Leaf("")
                 .Raw(static_cast<HashID>(i + 1))
                 .When(playTime)
                 .When(pending)
                 .When(tired)
                 .When(i == 99 ? hitKey : otherKey));
  w.SetRoot(std::move(bank));
  const std::vector<uint8_t> bytes = w.Build();
  ActionNodeBankWithCompressedData* root =
      BuildCompressedTreeFromBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (!root) {
    ServiceSlot<PedService>::Set(saved);
    state.SkipWithError("tree refused");
    return;
  }
  ActionController controller;
  controller.Elapsed = 1.0f;
  PedActionState actionState;
  actionState.damagePending = 2.0f;
  actionState.hitKey = 0x78;
  ActionContext context;
  context.Controller = &controller;
  context.ActionState = &actionState;
  for (auto _ : state) benchmark::DoNotOptimize(root->SelectPlayable(&context));
  if (root->SelectPlayable(&context) != root->GetChild(99)) state.SkipWithError("wrong choice");
  DestroyNode(root);
  ServiceSlot<PedService>::Set(saved);
}
BENCHMARK(BM_SelectPlayableOver100NodesOfStateConditions);

struct PeerState {
  float elapsed = 1.0f;
  float damagePending = 2.0f;
  uint32_t hitKey = 0x78;
};

// The same 400 tests written by hand: three reads and one call per node.
void BM_PeerStateConditionLoop400(benchmark::State& state) {
  PeerState s;
  int32_t (*physical)() = [] { return g_benchPhysicalState; };
  uint32_t wanted[100];
  for (int i = 0; i < 100; ++i) wanted[i] = i == 99 ? 0x78 : 0x77;
  benchmark::DoNotOptimize(&wanted);
  benchmark::DoNotOptimize(&physical);
  // The state escapes too, so its reads stay in the loop as the tree's do
  // (after each call the compiler cannot know them unchanged); a state it
  // can see whole is folded away and the peer measures nothing.
  benchmark::DoNotOptimize(&s);
  for (auto _ : state) {
    int chosen = -1;
    for (int i = 0; i < 100 && chosen < 0; ++i) {
      if (!(s.elapsed >= 0.5f - 0.00001f)) continue;
      if (!(s.damagePending <= 5.0f + 0.00001f)) continue;
      if (physical() != 2) continue;
      if (wanted[i] != 0 && wanted[i] == s.hitKey) chosen = i;
    }
    benchmark::DoNotOptimize(chosen);
  }
}
BENCHMARK(BM_PeerStateConditionLoop400);

void BM_Update72ControllersOf5Tracks(benchmark::State& state) {
  StartTrees();
  ActTreeWriter w;
  const int keep = w.AddTemplate("Sequence", {ActPatch::U8(8, 1)});
  w.SetRoot(ActNodeSpec::Bank("Run").Add(
      ActNodeSpec::Leaf("Five").Plays(keep).Plays(keep).Plays(keep).Plays(keep).Plays(keep)));
  const std::vector<uint8_t> bytes = w.Build();
  ActionNodeBankWithCompressedData* root =
      BuildCompressedTreeFromBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (!root) {
    state.SkipWithError("tree refused");
    return;
  }
  std::vector<ActionContext> contexts(72);
  std::vector<std::unique_ptr<ActionController>> controllers;
  for (ActionContext& c : contexts) {
    controllers.push_back(std::make_unique<ActionController>());
    controllers.back()->BindContext(&c);
    controllers.back()->PlayNode(root->GetChild(0));
    controllers.back()->StartDueTracks(0.0f, false);
  }
  for (auto _ : state)
    for (auto& k : controllers) benchmark::DoNotOptimize(k->Update(1.0f / 30.0f));
  if (controllers[0]->ActiveTracks.count != 5) state.SkipWithError("tracks ended");
  controllers.clear();
  DestroyNode(root);
}
BENCHMARK(BM_Update72ControllersOf5Tracks);

// 72 controllers each playing a five-track node that ends within its frame:
// every frame makes and frees 360 tracks and their images. The counter is
// how many of those reach the heaps once the recycling cache is warm.
void BM_Play72NodesOf5TracksEachFrame(benchmark::State& state) {
  StartTrees();
  RecordMainThreadId();
  ActTreeWriter w;
  const int once = w.AddTemplate("Sequence", {});
  w.SetRoot(ActNodeSpec::Bank("Run").Add(
      ActNodeSpec::Leaf("Five").Plays(once).Plays(once).Plays(once).Plays(once).Plays(once)));
  const std::vector<uint8_t> bytes = w.Build();
  ActionNodeBankWithCompressedData* root =
      BuildCompressedTreeFromBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (!root) {
    state.SkipWithError("tree refused");
    return;
  }
  std::vector<ActionContext> contexts(72);
  std::vector<std::unique_ptr<ActionController>> controllers;
  for (ActionContext& c : contexts) {
    controllers.push_back(std::make_unique<ActionController>());
    controllers.back()->BindContext(&c);
  }
  auto frame = [&] {
    for (auto& k : controllers) {
      k->PlayNode(root->GetChild(0));
      benchmark::DoNotOptimize(k->Update(1.0f / 30.0f));
    }
  };
  frame();
  const uint64_t before = GetTrackMemoryAllocatorCalls();
  for (auto _ : state) frame();
  state.counters["allocator_calls_per_frame"] =
      static_cast<double>(GetTrackMemoryAllocatorCalls() - before) /
      static_cast<double>(state.iterations());
  controllers.clear();
  DestroyNode(root);
}
BENCHMARK(BM_Play72NodesOf5TracksEachFrame);

void BM_Peer360TrackUpdates(benchmark::State& state) {
  StartTrees();
  std::vector<std::unique_ptr<Track>> tracks;
  for (int i = 0; i < 360; ++i) tracks.push_back(std::make_unique<SequenceTrack>());
  for (auto _ : state)
    for (auto& t : tracks) benchmark::DoNotOptimize(t->Update(1.0f / 30.0f));
}
BENCHMARK(BM_Peer360TrackUpdates);

}  // namespace
