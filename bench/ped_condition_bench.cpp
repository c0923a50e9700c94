// Ped conditions: selecting the playable node of a bank of 25, 100 or 400
// nodes whose nodes ask the ped's faction, the range to its target, the
// target's bearing and the type of its point of interest (only the last
// node's type matches), against a hand-written loop over the same tests.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "acttree/controller/action_controller.h"
#include "ai/ai_provider.h"
#include "acttree/registered_kinds.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/compressed_tree.h"
#include "app/core/general_maths.h"
#include "peds/ped.h"
#include "services/ai_service.h"
#include "tools/lib/act_tree_writer.h"

void StartBenchActionTrees();

namespace {
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> b;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return b;
}
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
int32_t g_poiType = 7;

// The AI as wired, every ped's point of interest of one type.
struct PoiAI : AIProvider {
  bool CurrentPOIType(CPed*, int32_t* t) override { return *t = g_poiType, true; }
};

void BM_SelectPlayableOverNodesOfPedConditions(benchmark::State& state) {
  StartBenchActionTrees();
  const int n = static_cast<int>(state.range(0));
  AIService* saved = &ServiceSlot<AIService>::Get();
  PoiAI ai;
  ServiceSlot<AIService>::Set(&ai);
  ActTreeWriter w;
  const int faction = w.AddCondition("PedType", Words({9}));
  const int range = w.AddCondition("RangeToTarget", Words({Bits(5.0f), 4}));
  const int ahead =
      w.AddCondition("TargetRelativePosition", Words({Bits(5.0f), 0, Bits(1.0f), 0, 0}));
  const int otherPoi = w.AddCondition("HavePOIOfType", Words({8}));
  const int poi = w.AddCondition("HavePOIOfType", Words({7}));
  ActNodeSpec bank = ActNodeSpec::Bank("PedBank");
  for (int i = 0; i < n; ++i)
    bank.Add(ActNodeSpec::Leaf("")
                 .Raw(static_cast<HashID>(i + 1))
                 .When(faction)
                 .When(range)
                 .When(ahead)
                 .When(i == n - 1 ? poi : otherPoi));
  w.SetRoot(std::move(bank));
  const std::vector<uint8_t> bytes = w.Build();
  ActionNodeBankWithCompressedData* root =
      BuildCompressedTreeFromBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
  CPed me, other;
  me.facts.Faction = 9;
  other.SetPositionXYZ(0.5f, 3.0f, 0.0f);
  // The target as the conditions read it: the one the ped holds.
  me.target = &other;
  me.heldTarget.Set(&other);
  ActionController controller;
  ActionContext context;
  context.Controller = &controller;
  context.Ped = &me;
  if (!root) {
    me.target = nullptr;
    me.heldTarget.Set(nullptr);
    ServiceSlot<AIService>::Set(saved);
    state.SkipWithError("tree refused");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(root->SelectPlayable(&context));
  if (root->SelectPlayable(&context) != root->GetChild(n - 1)) state.SkipWithError("wrong choice");
  me.target = nullptr;
  me.heldTarget.Set(nullptr);
  DestroyNode(root);
  ServiceSlot<AIService>::Set(saved);
}
BENCHMARK(BM_SelectPlayableOverNodesOfPedConditions)->Arg(25)->Arg(100)->Arg(400);

// The same tests by hand: a faction read, a flat distance, a bearing and a
// type compare per node.
void BM_PeerPedConditionLoop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<int32_t> wanted(static_cast<size_t>(n), 8);
  wanted.back() = 7;
  int32_t faction = 9;
  CVector me(0, 0, 0), them(0.5f, 3.0f, 0.0f), forward(0, 1, 0), right(1, 0, 0);
  int32_t (*poiType)() = [] { return g_poiType; };
  benchmark::DoNotOptimize(&poiType);
  benchmark::DoNotOptimize(&faction);
  for (auto _ : state) {
    int chosen = -1;
    for (int i = 0; i < n && chosen < 0; ++i) {
      if (faction != 9) continue;
      const float dx = them.x - me.x, dy = them.y - me.y;
      if (!(std::sqrt(dx * dx + dy * dy) <= 5.0f + 0.00001f)) continue;
      CVector u = them - me;
      if (u.Magnitude() > 5.0f) continue;
      u.Normalise();
      float b = SafeAcos(DotProduct(forward, u));
      if (DotProduct(right, u) < 0.0f) b = kTwoPi - b;
      if (std::fabs(AngleDifference(b, 0.0f)) > 1.0f) continue;
      if (poiType() == wanted[static_cast<size_t>(i)]) chosen = i;
    }
    benchmark::DoNotOptimize(chosen);
  }
}
BENCHMARK(BM_PeerPedConditionLoop)->Arg(25)->Arg(100)->Arg(400);
}  // namespace
