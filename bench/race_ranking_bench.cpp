// The race's ranking of 2, 8 and 16 racers spread over two laps of a
// 40-node course with a checkpoint every fourth node, the last order reversed
// before each ranking, beside std::sort of the same racers by precomputed
// (lap, checkpoint, distance) keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ai/paths/path_manager.h"
#include "minigames/sports/race.h"
#include "peds/ped.h"
#include "platform/crand.h"

namespace {

constexpr int32_t kNodes = 40;
constexpr int32_t kMaxRacers = 16;

// A ring of nodes 10 units apart round a circle.
int32_t MakeCourse() {
  PathManager::Delete();
  PathManager::Create();
  PathManager* m = PathManager::Get();
  if (!m->AddPlacementPath(3, ComputeNameHash("bench_course"), 1, 255)) return -1;
  const float radius = 10.0f * kNodes / 6.2831853f;
  for (int32_t i = 0; i < kNodes; ++i) {
    PathPoint pt;
    const float a = 6.2831853f * float(i) / float(kNodes);
    pt.position = CVector(radius * std::cos(a), radius * std::sin(a), 0.0f);
    pt.unid = i;
    if (!m->AddPlacementPoint(pt)) return -1;
  }
  return m->FindPathIndexByName("bench_course");
}

struct Spot {
  CVector at;
  CRaceProgress progress;
};

std::vector<Spot> Spots(int32_t n, int32_t path) {
  std::vector<Spot> spots;
  plat::CSRand(3);
  PathManager* m = PathManager::Get();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t node = plat::CRand() % kNodes;
    const PathPoint* p = m->GetPath(path)->GetPoint(node);
    const CVector at = p->position + CVector(float(plat::CRand() % 7) - 3.0f, 0.0f, 0.0f);
    spots.push_back({at, {node, plat::CRand() % 2, 0, -1}});
  }
  return spots;
}

void BM_RaceRankRacers(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  const int32_t path = MakeCourse();
  if (path < 0) {
    state.SkipWithError("no course");
    PathManager::Delete();
    return;
  }
  std::vector<Spot> spots = Spots(n, path);
  {
    CPed peds[kMaxRacers];
    auto race = std::make_unique<CRace>();
    race->SetupRace(path, 3, n - 1, false);
    for (int32_t c = 3; c < kNodes; c += 4) race->AddCheckpoints(c);
    for (int32_t i = 0; i < n; ++i) {
      peds[i].SetPosition(spots[size_t(i)].at);
      race->AddRacer(&peds[i]);
      race->Racers().back().progress = spots[size_t(i)].progress;
    }
    for (auto _ : state) {
      // The order the last ranking left, reversed: the sort has work to do.
      std::vector<CRaceRacer>& racers = race->Racers();
      std::reverse(racers.begin(), racers.end());
      race->RankRacers();
      benchmark::DoNotOptimize(race->GetRacerAt(0));
    }
  }
  PathManager::Delete();
}
BENCHMARK(BM_RaceRankRacers)->Arg(2)->Arg(8)->Arg(16);

// The same order by std::sort on keys worked out beforehand.
void BM_RaceRankPlainSort(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  struct Key {
    int32_t lap, checkpoint;
    float distance;
  };
  std::vector<Key> keys;
  plat::CSRand(3);
  for (int32_t i = 0; i < n; ++i)
    keys.push_back({plat::CRand() % 2, (plat::CRand() % kNodes) | 3, float(plat::CRand() % 100)});
  std::vector<Key> work;
  for (auto _ : state) {
    work.assign(keys.rbegin(), keys.rend());
    std::sort(work.begin(), work.end(), [](const Key& a, const Key& b) {
      if (a.lap != b.lap) return a.lap > b.lap;
      if (a.checkpoint != b.checkpoint) return a.checkpoint > b.checkpoint;
      return a.distance < b.distance;
    });
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(BM_RaceRankPlainSort)->Arg(2)->Arg(8)->Arg(16);

}  // namespace
