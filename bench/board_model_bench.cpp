// The board model's frame for 6, 12 and 24 riders (24 is the whole ped
// pool), each pushing and carving on the ground, beside a plain loop of the
// same vector sums: a point mass pushed along its heading with drag.
// And the rail driver over a whole rail of 50, 100 and 200 points (200 is
// the rail point pool) in one update, beside a plain walk along the same
// polyline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "acttree/controller/balance_rail_tracks.h"
#include "acttree/controller/board_model.h"
#include "acttree/controller/locomotion_track.h"
#include "acttree/controller/ped_action_tree.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/rail.h"
#include "world/entities/rail_prop.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "platform/call_record.h"
#include "platform/log.h"

namespace {

struct Riders {
  std::deque<CPed> peds;
  std::vector<BoardRider> riders;
  std::vector<LocomotionTrackImage> records;
  std::vector<PedLocomotionEvents> blocks;
};

void SetUpRiders(Riders& r, int32_t n) {
  plat::SetLogMuted(true);
  plat::SetCallRecording(false);
  CFrameTimer::m_timeStep = 1.0f;
  LocomotionTrack track;
  LocomotionTrackImage record;
  std::memcpy(&record, track.Image().Data(), sizeof(record));
  record.mode = 1;
  r.peds.resize(static_cast<size_t>(n));
  r.riders.resize(static_cast<size_t>(n));
  r.records.assign(static_cast<size_t>(n), record);
  r.blocks.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    CPed& ped = r.peds[static_cast<size_t>(i)];
    ped.SetHeading(0.1f * static_cast<float>(i));
    ped.moveSpeed = CVector(0.01f, 0.08f, 0.0f);
    ped.requests.IntentionDirection[0] = 0.3f;
    ped.requests.IntentionDirection[1] = 0.95f;
    BoardRider& b = r.riders[static_cast<size_t>(i)];
    b.body = &ped;
    b.flags = ped.facts.PedFlags;
    b.kickTimer = &ped.kickTimer;
    b.lastKickMs = &ped.lastKickTime;
    b.heading = &ped.facts.Heading;
    b.onGround = true;
    b.moveDirection = ped.requests.IntentionDirection;
    b.moveSpeedInput = 0.8f;
  }
}

void BM_BoardModel(benchmark::State& state) {
  Riders r;
  const int32_t n = static_cast<int32_t>(state.range(0));
  SetUpRiders(r, n);
  const BoardInput input;
  for (auto _ : state) {
    for (int32_t i = 0; i < n; ++i) {
      const size_t k = static_cast<size_t>(i);
      BoardModelUpdate(r.records[k], r.riders[k], input, 1.0f, &r.blocks[k]);
      // Held near a steady speed so every frame does the same work.
      r.peds[k].moveSpeed = CVector(0.01f, 0.08f, 0.0f);
    }
    benchmark::DoNotOptimize(r.blocks.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BoardModel)->Arg(6)->Arg(12)->Arg(24);

// The peer: a point mass per rider pushed along its heading against drag,
// with the same published speed and direction.
void BM_BoardModelPeerPointMass(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  std::vector<CVector> velocity(static_cast<size_t>(n), CVector(0.01f, 0.08f, 0.0f));
  std::vector<CVector> heading(static_cast<size_t>(n));
  std::vector<PedLocomotionEvents> blocks(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    heading[static_cast<size_t>(i)] =
        CVector(-std::sin(0.1f * static_cast<float>(i)), std::cos(0.1f * static_cast<float>(i)), 0);
  for (auto _ : state) {
    for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
      CVector& v = velocity[k];
      v += 0.004f * heading[k];
      v = std::pow(0.95f, 1.0f) * v;
      blocks[k].desiredSpeed = std::sqrt(v.x * v.x + v.y * v.y) * 50.0f;
      CVector d = v;
      d.Normalise();
      blocks[k].desiredDirection[0] = d.x;
      blocks[k].desiredDirection[1] = d.y;
      blocks[k].desiredDirection[2] = d.z;
      v = CVector(0.01f, 0.08f, 0.0f);
    }
    benchmark::DoNotOptimize(blocks.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BoardModelPeerPointMass)->Arg(6)->Arg(12)->Arg(24);

PlayerRailState g_railState;

// The player's rail state is the bench's own.
struct RailPeds : PedProvider {
  PlayerRailState* RailStateOfPlayer() override { return &g_railState; }
};

// A zig-zag rail of n points one unit apart.
std::vector<CVector> RailPoints(int32_t n) {
  std::vector<CVector> points;
  for (int32_t i = 0; i < n; ++i)
    points.emplace_back(static_cast<float>(i) * 0.8f, (i & 1) ? 0.6f : 0.0f, 1.0f);
  return points;
}

void BM_RailDriverWholeRail(benchmark::State& state) {
  plat::SetLogMuted(true);
  plat::SetCallRecording(false);
  CPools::Initialise();
  CMatrixLinkList::Init();
  InitSafeReferences();
  CModelInfo::Initialise();
  CWorld::Initialise();
  RailPools::ShutDown();
  RailPools::Initialise();
  const int32_t n = static_cast<int32_t>(state.range(0));
  const std::vector<CVector> points = RailPoints(n);
  RailBuilder builder;
  for (size_t i = 0; i < points.size(); ++i)
    builder.AddRecord(i == 0 ? 0 : 1, points[i].x, points[i].y, points[i].z);
  auto* prop = new CPropAnim(kRailPropModel, nullptr);
  prop->railIndex = static_cast<uint8_t>(RailPools::NumberOf(builder.GetRail()));
  {
    RailPeds peds;
    ScopedService<PedService> guard{&peds};
    CPed ped;
    ped.facts.Faction = PedConditionFacts::kPlayerFaction;
    ActionContext* context = &ped.actionTree.contexts[0];
    for (auto _ : state) {
      g_railState.railProp = prop;
      g_railState.segmentStart = builder.GetRail()->GetFirstPoint();
      ped.SetPositionXYZ(0.0f, 0.0f, 0.8f);
      RailDriverTrack track;
      track.Start(context);
      benchmark::DoNotOptimize(track.Update(1000.0f));
    }
  }
  delete prop;
  RailPools::ShutDown();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RailDriverWholeRail)->Arg(50)->Arg(100)->Arg(200);

// The peer: the same polyline walked segment by segment to its end.
void BM_RailDriverPeerPolylineWalk(benchmark::State& state) {
  const std::vector<CVector> points = RailPoints(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    CVector at = points[0];
    float left = 1000.0f;
    float heading = 0.0f;
    for (size_t i = 1; i < points.size() && left > 0.0f; ++i) {
      CVector d = points[i] - at;
      const float len = d.Magnitude();
      d.Normalise();
      heading = std::atan2(-d.x, d.y);
      const float step = std::min(len, left);
      at = at + step * d;
      left -= step;
    }
    benchmark::DoNotOptimize(at);
    benchmark::DoNotOptimize(heading);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RailDriverPeerPolylineWalk)->Arg(50)->Arg(100)->Arg(200);

}  // namespace
