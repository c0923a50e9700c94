// The ambient traffic manager's step and the autopilots of 15 vehicles driving a ring road of 16,
// 128 and 1,024 nodes without physics (order step and curve following, a frame each), beside a
// plain loop moving the same 15 points along the same polyline by the same distance. Each reports
// heap allocations per frame (new-expressions once warm).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/frame_timer.h"
#include "services/ai_service.h"
#include "tests/support/scoped_service.h"
#include "vehicles/ambient_vehicles.h"
#include "vehicles/road_driver.h"
#include "vehicles/vehicle.h"
#include "world/entities/pools.h"

// Used as a running total: each benchmark reads it before and after a frame and adds up the
// differences.
uint64_t BenchNewCount();

namespace {

constexpr int32_t kVehicles = 15;
// Measured along the arc. The straight chord is a little shorter, about 19.87 on the ring of 16
// nodes.
constexpr float kSpacing = 20.0f;

// A ring of nodes on a circle, one lane each way between neighbours.
class RingRoads : public AIService {
 public:
  // The radius follows from the node count, so node spacing stays the same and only the size of
  // the ring grows: about 51 units for 16 nodes and 3,259 for 1,024.
  explicit RingRoads(int32_t n) : n_(n) {
    const float r = kSpacing * static_cast<float>(n) / (2.0f * 3.14159265f);
    for (int32_t i = 0; i < n; ++i) {
      const float a = 2.0f * 3.14159265f * static_cast<float>(i) / static_cast<float>(n);
      points_.push_back(CVector(r * std::cos(a), r * std::sin(a), 0.0f));
    }
  }
  // Slot 0 is the previous node and slot 1 the next, each with the link that leads there. Node 0
  // of 16 has neighbour 15 over link 15 and neighbour 1 over link 0, which must agree with the
  // numbering in RoadLinkRecord.
  bool RoadNodeRecord(int32_t i, RoadNodeFacts& out) override {
    if (i < 0 || i >= n_) return false;
    out.x = points_[i].x;
    out.y = points_[i].y;
    out.z = 0.0f;
    out.linkCount = 2;
    out.flags = 2;
    out.density = 3;
    out.neighbours[0] = (i + n_ - 1) % n_;
    out.links[0] = (i + n_ - 1) % n_;
    out.neighbours[1] = (i + 1) % n_;
    out.links[1] = i;
    return true;
  }
  // Link i joins node i and node i + 1.
  bool RoadLinkRecord(int32_t i, RoadLinkFacts& out) override {
    if (i < 0 || i >= n_) return false;
    const int32_t j = (i + 1) % n_;
    // The direction runs from the lower node to the higher. This matters for the closing link:
    // link 15 of 16 joins nodes 15 and 0, so it is recorded from 0 to 15.
    const int32_t lo = std::min(i, j), hi = std::max(i, j);
    const CVector a = points_[lo], b = points_[hi];
    out.lowerNode = lo;
    // Sum times 4 is the midpoint in eighths of a unit. The ring of 1,024 reaches about 26,076,
    // inside int16_t; a ring beyond roughly 1,286 nodes would not fit.
    out.midX = static_cast<int16_t>((a.x + b.x) * 4.0f);
    out.midY = static_cast<int16_t>((a.y + b.y) * 4.0f);
    const CVector d = b - a;
    const float m = std::sqrt(d.x * d.x + d.y * d.y);
    // A unit direction scaled by 100 stays within int8_t. The length is zero if both ends are the
    // same node, so the ring needs at least two.
    out.dirX = static_cast<int8_t>(d.x / m * 100.0f);
    out.dirY = static_cast<int8_t>(d.y / m * 100.0f);
    out.lanes = 1 | (1 << 3);
    return true;
  }
  const std::vector<CVector>& Points() const { return points_; }

 private:
  int32_t n_;
  std::vector<CVector> points_;
};

// The overrides are empty, so placing the car or applying controls to it does nothing and the
// measurement stays with the autopilot.
class BenchVehicle : public CVehicle {
 public:
  BenchVehicle() : CVehicle(-1, kCreatedByAmbient) { Initialise(this); }
  void RemoveReferencesTo(CEntity*) override {}
  void PlaceAt(float, float, float, float) override {}
  void ApplyAIControls(float, float, float) override {}
};

void BM_TrafficStep(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  RingRoads roads(n);
  // Declared after the ring, so the guard ends before the ring it points to is destroyed.
  ScopedService<AIService> guard(&roads);
  CPools::Initialise();
  CAmbientVehicles::Initialise();
  CFrameTimer::m_gameTimeMs = CFrameTimer::m_previousGameTimeMs = 100000;
  CFrameTimer::m_timeStep = 1.0f;
  std::vector<BenchVehicle*> cars;
  for (int32_t i = 0; i < kVehicles; ++i) {
    auto* v = new BenchVehicle();
    if (!v) break;
    v->SetStatus(kStatusAIRoads);
    CRoadDriver& a = v->autopilot;
    // Integer division spreads the cars round the ring: car 1 starts at node 1, 8 or 68 for the
    // three sizes. With 15 nodes or more, no two cars share a start.
    a.currentNode = (i * n / kVehicles) % n;
    a.nextNode = (a.currentNode + 1) % n;
    a.cruiseSpeed = 8;
    a.speed = 8.0f;
    a.order = kOrderCruise;
    a.drivingManner = 2;
    // The links are derived from the two nodes, so both nodes are set first, and the car is placed
    // on the link after that.
    a.SetLinksFromNodes(v);
    a.PlaceOnLink(v, 0.5f, 0.0f, true);
    cars.push_back(v);
  }
  uint64_t frames = 0, news = 0;
  for (auto _ : state) {
    const uint64_t before = BenchNewCount();
    // The clock is moved by hand. The old time is saved before 20 ms is added, so the frame's two
    // times differ by exactly 20.
    CFrameTimer::m_previousGameTimeMs = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs += 20;
    ++CFrameTimer::m_frameCounter;
    CAmbientVehicles::Get()->Update();
    for (BenchVehicle* v : cars) {
      v->autopilot.UpdateOrder(v);
      v->autopilot.FollowRoadSimple(v);
    }
    news += BenchNewCount() - before;
    ++frames;
  }
  state.counters["nodes"] = n;
  state.counters["news_per_frame"] = frames ? static_cast<double>(news) / frames : 0.0;
  // The cars go while the manager and the pools still stand.
  for (BenchVehicle* v : cars) delete v;
  CAmbientVehicles::Shutdown();
  CPools::ShutDown();
}
BENCHMARK(BM_TrafficStep)->Arg(16)->Arg(128)->Arg(1024);

// The peer: the same 15 points moved along the same polyline by 8 units a second.
void BM_TrafficStep_PlainLoop(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  RingRoads roads(n);
  const std::vector<CVector>& p = roads.Points();
  struct Mover {
    int32_t segment;
    float along;
    CVector at;
  };
  std::vector<Mover> movers;
  // The movers start at the same nodes as the cars, half way along a segment. The vector is filled
  // before timing and does not grow in the loop.
  for (int32_t i = 0; i < kVehicles; ++i) movers.push_back({(i * n / kVehicles) % n, 0.5f, {}});
  uint64_t frames = 0, news = 0;
  for (auto _ : state) {
    const uint64_t before = BenchNewCount();
    for (Mover& m : movers) {
      // 8 units a second for 0.02 s is 0.16 units, or 0.008 of a 20-unit segment. A mover starting
      // at 0.5 crosses into the next segment after about 63 frames.
      m.along += 8.0f * 0.02f / kSpacing;
      while (m.along >= 1.0f) {
        m.along -= 1.0f;
        m.segment = (m.segment + 1) % n;
      }
      const CVector& a = p[m.segment];
      const CVector& b = p[(m.segment + 1) % n];
      m.at = a + (b - a) * m.along;
    }
    benchmark::DoNotOptimize(movers.data());
    news += BenchNewCount() - before;
    ++frames;
  }
  state.counters["nodes"] = n;
  state.counters["news_per_frame"] = frames ? static_cast<double>(news) / frames : 0.0;
}
BENCHMARK(BM_TrafficStep_PlainLoop)->Arg(16)->Arg(128)->Arg(1024);

}  // namespace
