// Steering for 24 walking peds (the whole ped pool) in a 40 x 40 yard among
// 50, 100 and 200 box obstacles: each ped scans for its nearest obstacles
// and steers past them and the other peds. Beside it the plain loop a
// steering pass replaces: every ped tests its distance to every obstacle and
// every other ped.
// And the named paths: a look-up by name over 50, 100 and 199 loaded paths
// beside a plain loop of string compares over the same names.
#include <benchmark/benchmark.h>
#include <strings.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/navigation/dynamic_obstacles.h"
#include "ai/navigation/ped_steering.h"
#include "ai/paths/path_manager.h"
#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "app/core/text_archive.h"
#include "app/game_wiring.h"
#include "peds/ped.h"
#include "platform/call_record.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "tools/lib/world_data_writer.h"
#include "world/entities/building.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"

namespace {

// Times two unrelated things, each beside a hand-written peer. For steering, SetUpYard fills a
// Yard with peds, box obstacles and one steering object per ped from a fixed seed, so the steering
// pass and the distance loop see the same layout; TearDownYard takes it all down again. For named
// paths, LoadNamedPaths writes paths out as text and loads them through the path manager, and the
// peer searches an equal list of names by itself. Setup stays outside the timed loops.
constexpr int32_t kPeds = 24;

// The list points into the obstacles vector, so that vector must not be resized once the list has
// been filled. SetUpYard therefore sizes it up front.
struct Yard {
  std::vector<CPed*> peds;
  std::vector<CBuilding*> props;
  std::vector<DynamicObstacle> obstacles;
  std::vector<DynamicObstacle*> list;
  std::vector<std::unique_ptr<PedSteering>> steering;
};

// A draw of 0 gives lo and a draw of kCRandMax gives hi.
float Random(float lo, float hi) {
  return lo + (hi - lo) * static_cast<float>(plat::CRand()) / static_cast<float>(plat::kCRandMax);
}

void SetUpYard(Yard& y, int32_t obstacles) {
  WireGame();
  plat::SetLogMuted(true);
  plat::SetCallRecording(false);
  CPools::Initialise();
  CMatrixLinkList::Init();
  InitSafeReferences();
  CModelInfo::Initialise();
  CWorld::Initialise();
  CFrameTimer::m_timeStep = CFrameTimer::m_timeStepUnclamped = 1.0f;
  CFrameTimer::m_gameTimeMs = 10000;
  // The fixed seed makes each call with the same obstacle count draw the same yard.
  plat::CSRand(7);
  y.obstacles.resize(static_cast<size_t>(obstacles));
  for (int32_t i = 0; i < obstacles; ++i) {
    const float x = Random(-20, 20), yy = Random(-20, 20), half = Random(0.3f, 0.8f);
    auto* b = new CBuilding;
    b->SetPositionXYZ(x, yy, 0.0f);
    y.props.push_back(b);
    DynamicObstacle& o = y.obstacles[static_cast<size_t>(i)];
    // The corners run anticlockwise from the low x, low y one; xs and ys must stay in step, since
    // entry k of both makes corner k.
    const float xs[4] = {x - half, x + half, x + half, x - half};
    const float ys[4] = {yy - half, yy - half, yy + half, yy + half};
    std::memcpy(o.cornerX, xs, sizeof xs);
    std::memcpy(o.cornerY, ys, sizeof ys);
    o.cornerCount = 4;
    o.centre[0] = x;
    o.centre[1] = yy;
    o.boxMin[0] = x - half;
    o.boxMin[1] = yy - half;
    o.boxMax[0] = x + half;
    o.boxMax[1] = yy + half;
    o.zLow = -1.0f;
    o.zHigh = 2.0f;
    // The factor is just above the square root of 2, so the circle reaches the corners: a half
    // side of 0.5 gives 0.70715 against a corner distance of 0.70711.
    o.radius = half * 1.4143f;
    o.entity = b;
    y.list.push_back(&o);
  }
  for (int32_t i = 0; i < kPeds; ++i) {
    auto* p = new CPed(-1, kPedCreatedAmbient);
    p->SetPositionXYZ(Random(-18, 18), Random(-18, 18), 0.0f);
    const float h = Random(-3.1f, 3.1f);
    p->SetHeading(h);
    const CVector f = HeadingToForward(h);
    // The velocity points along the heading, so the ped moves the way it faces.
    p->SetMoveSpeed(CVector(f.x * 0.024f, f.y * 0.024f, 0.0f));
    y.peds.push_back(p);
    y.steering.push_back(std::make_unique<PedSteering>(p));
  }
  // Each ped knows the eight nearest others, as its nearby list would.
  for (CPed* p : y.peds) {
    // The list is filled in creation order and stops at eight: ped 0 gets peds 1 to 8, ped 10 gets
    // peds 0 to 7.
    p->nearbyCount = 0;
    for (CPed* q : y.peds)
      if (q != p && p->nearbyCount < 8) p->nearbyPeds[p->nearbyCount++].Set(q->AsEntity());
  }
}

// The steering objects were built on ped pointers, so they go first. Peds and buildings are
// deleted one by one before the pools shut down.
void TearDownYard(Yard& y) {
  y.steering.clear();
  for (CPed* p : y.peds) delete p;
  for (CBuilding* b : y.props) delete b;
  CWorld::ShutDown();
  CModelInfo::ShutDown();
  CPools::ShutDown();
}

void BM_PedSteering(benchmark::State& state) {
  Yard y;
  SetUpYard(y, static_cast<int32_t>(state.range(0)));
  int64_t turned = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < y.peds.size(); ++i) {
      CPed* p = y.peds[i];
      PedSteering& s = *y.steering[i];
      // The scan comes first so that Steer works with this pass's obstacles.
      s.ScanNearbyObstacles(y.list.data(), static_cast<int32_t>(y.list.size()));
      CVector f;
      p->GetForward(f);
      CVector d = f;
      // The goal lies 8 units straight ahead. The direction starts as a copy of the forward
      // vector, so a changed x below means that Steer turned the ped.
      s.Steer(p->GetPosition() + f * 8.0f, d, nullptr, 1.2f, false);
      turned += d.x != f.x ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(turned);
  // An item is one ped's step, whatever the obstacle count, so time per item shows how the cost
  // grows with obstacles.
  state.SetItemsProcessed(state.iterations() * kPeds);
  TearDownYard(y);
}
BENCHMARK(BM_PedSteering)->Arg(50)->Arg(100)->Arg(200);

void BM_PairwiseDistancePeer(benchmark::State& state) {
  Yard y;
  SetUpYard(y, static_cast<int32_t>(state.range(0)));
  int64_t near = 0;
  for (auto _ : state) {
    for (CPed* p : y.peds) {
      const CVector at = p->GetPosition();
      for (const DynamicObstacle& o : y.obstacles) {
        const float dx = o.centre[0] - at.x, dy = o.centre[1] - at.y;
        // The reach is the obstacle's radius plus 0.35 plus 8: a radius of 0.707 counts up to
        // about 9.06 units.
        near += std::sqrt(dx * dx + dy * dy) < o.radius + 0.35f + 8.0f ? 1 : 0;
      }
      for (CPed* q : y.peds) {
        const CVector o = q->GetPosition();
        const float dx = o.x - at.x, dy = o.y - at.y;
        near += std::sqrt(dx * dx + dy * dy) < 10.0f ? 1 : 0;
      }
    }
  }
  benchmark::DoNotOptimize(near);
  state.SetItemsProcessed(state.iterations() * kPeds);
  TearDownYard(y);
}
BENCHMARK(BM_PairwiseDistancePeer)->Arg(50)->Arg(100)->Arg(200);

// --- Named paths ---------------------------------------------------------------------------

std::vector<std::string> LoadNamedPaths(int32_t count) {
  plat::SetLogMuted(true);
  // Starts from a new manager, so paths loaded by an earlier run are not searched as well.
  PathManager::Delete();
  PathManager::Create();
  DatFileSpec spec;
  std::vector<std::string> names;
  for (int32_t i = 0; i < count; ++i) {
    DatPathSpec p;
    p.name = "Patrol_Path_" + std::to_string(i);
    p.points.resize(2);
    spec.paths.push_back(p);
    names.push_back(p.name);
  }
  const std::string text = WriteDatText(spec);
  TextFileArchive a(text.data(), static_cast<uint32_t>(text.size()));
  int32_t n = 0;
  a.ReadInt(&n, "NPATHS");
  // The archive is read in order, so the other counts are read and dropped to bring it to the
  // paths themselves.
  for (const char* key : {"NPOINTS", "NTRIGGERS", "NPERIMETERS", "NPOIS"}) a.ReadInt(nullptr, key);
  PathManager::Get()->LoadPaths(a, n);
  return names;
}

void BM_PathLookupByName(benchmark::State& state) {
  const std::vector<std::string> names = LoadNamedPaths(static_cast<int32_t>(state.range(0)));
  PathManager* m = PathManager::Get();
  size_t i = 0;
  int64_t found = 0;
  for (auto _ : state) {
    found += m->FindPathIndexByName(names[i].c_str());
    // Asking for each name in turn averages the cost over early and late entries alike.
    i = (i + 1) % names.size();
  }
  benchmark::DoNotOptimize(found);
  PathManager::Delete();
}
BENCHMARK(BM_PathLookupByName)->Arg(50)->Arg(100)->Arg(199);

void BM_StringComparePeer(benchmark::State& state) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < state.range(0); ++i) names.push_back("Patrol_Path_" + std::to_string(i));
  size_t i = 0;
  int64_t found = 0;
  for (auto _ : state) {
    const char* want = names[i].c_str();
    int32_t at = -1;
    for (size_t k = 0; k < names.size(); ++k)
      if (strcasecmp(names[k].c_str(), want) == 0) {
        at = static_cast<int32_t>(k);
        break;
      }
    found += at;
    i = (i + 1) % names.size();
  }
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_StringComparePeer)->Arg(50)->Arg(100)->Arg(199);

}  // namespace
