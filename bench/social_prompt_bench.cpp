// The social prompt's choice: the friendly and the hostile action for each
// of 4, 12 and 24 peds near the player (a mix that reaches the early, middle
// and last rules), against a plain loop over the same peds' distances.
#include <benchmark/benchmark.h>

#include <vector>

#include "hud/hud_social.h"

namespace {

struct Scene {
  SocialPromptPlayerFacts player;
  std::vector<SocialPromptTargetFacts> peds;
};

Scene MakeScene(int count) {
  Scene s;
  s.player.classGate = true;
  s.player.gateB = true;
  for (int i = 0; i < count; ++i) {
    SocialPromptTargetFacts t;
    t.position[0] = float(i % 5) * 0.7f;
    t.position[1] = 0.5f + float(i % 7) * 0.6f;
    t.forward[1] = -1.0f;
    t.free = i % 2 == 0;
    t.female = i % 3 == 0;
    t.statsClass = i % 4;
    t.emotion = i % 9;
    t.wantedItem = i % 6 == 0 ? 22 : 0;
    t.canReceiveGift = i % 6 == 0;
    t.giftState = i % 12 == 0 ? 1 : 0;
    t.refA = i % 5 == 1;
    t.refC = i % 5 == 1;
    s.peds.push_back(t);
  }
  return s;
}

float DistanceSq(const float* a, const float* b) {
  const float x = b[0] - a[0], y = b[1] - a[1], z = b[2] - a[2];
  return x * x + y * y + z * z;
}

void BM_SocialPromptChoice(benchmark::State& state) {
  const Scene s = MakeScene(int(state.range(0)));
  for (auto _ : state) {
    int sum = 0;
    for (const SocialPromptTargetFacts& t : s.peds) {
      const SocialChoice c =
          ChooseSocialActions(s.player, t, DistanceSq(s.player.position, t.position), false);
      sum += c.friendly + c.hostile;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SocialPromptChoice)->Arg(4)->Arg(12)->Arg(24);

void BM_SocialPromptDistanceLoop(benchmark::State& state) {
  const Scene s = MakeScene(int(state.range(0)));
  for (auto _ : state) {
    int near = 0;
    for (const SocialPromptTargetFacts& t : s.peds)
      near += DistanceSq(s.player.position, t.position) <= 36.0f ? 1 : 0;
    benchmark::DoNotOptimize(near);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SocialPromptDistanceLoop)->Arg(4)->Arg(12)->Arg(24);

}  // namespace
