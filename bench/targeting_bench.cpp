// Targeting and projectiles. The player's targeting step at 50 frames a
// second, lock button held, over 8, 24 and 64 candidates (peds up to 16, the
// rest weak breakable crates) among 40 box buildings, its throttled gathers,
// rescores and sight rays included; beside it a plain loop that scores the
// same points by distance and angle with one line test each, every frame.
// Then 8, 16 and 32 projectiles in flight (the world's frame and the slots'
// step) beside a plain Euler loop over as many points. Both report heap
// allocations per frame, which should be zero once warm.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "acttree/nodes/butes_tree.h"
#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "app/game_wiring.h"
#include "peds/ped.h"
#include "peds/ped_stats.h"
#include "platform/call_record.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "tools/lib/object_data_writer.h"
#include "weapons/projectile.h"
#include "weapons/projectile_butes.h"
#include "weapons/projectile_slots.h"
#include "weapons/targeting_system.h"
#include "world/collision/col_model.h"
#include "world/entities/building.h"
#include "world/entities/object.h"
#include "world/entities/object_data.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/entities/world_collision.h"
#include "world/models/model_info.h"
#include "world/region/world_provider.h"

// Shared with the world benchmarks: new-expressions so far.
uint64_t BenchNewCount();

namespace {

constexpr int32_t kBoxModel = 11202;
constexpr int32_t kCrateModel = 11203;
constexpr int32_t kBallModel = 11204;
constexpr float kPi = 3.14159265f;
constexpr uint32_t kLineFlags = 0x4B;  // what the targeting's sight rays test against

CColModel* BoxModel(const CVector& mn, const CVector& mx) {
  auto* m = new CColModel;
  m->data = new CColData;
  m->hasParts = 1;
  m->SetBoundingBox(mn, mx);
  m->boundingSphere.Set(0.5f * (mx - mn).Magnitude(), 0.5f * (mn + mx));
  m->data->boxes = static_cast<CColBox*>(MemAllocate(sizeof(CColBox)));
  new (m->data->boxes) CColBox();
  m->data->boxes[0].Set(mn, mx);
  m->data->numBoxes = 1;
  return m;
}

void StartWorld() {
  WireGame();
  plat::SetLogMuted(true);
  plat::SetCallRecording(false);
  // Benchmarks run in any order: targeting systems another one's peds left
  // behind belong to a world that is gone, so they are forgotten untouched.
  if (!CPools::IsInitialised()) ReleaseTargetingSystems(true);
  CPools::Initialise();
  CMatrixLinkList::Init();
  InitSafeReferences();
  CModelInfo::Initialise();
  CWorld::Initialise();
  static WorldProvider world;
  ServiceSlot<WorldService>::Set(&world);
  CFrameTimer::m_timeStep = CFrameTimer::m_timeStepUnclamped = 1.0f;
  CFrameTimer::m_gameTimeMs = 1000;
  plat::CSRand(7);
  CModelInfo::AddSimpleModel(kBoxModel, "tgtbox")
      ->SetColModel(BoxModel(CVector(-1, -1, 0), CVector(1, 1, 4)), true);
  CModelInfo::AddSimpleModel(kCrateModel, "tgtcrate")
      ->SetColModel(BoxModel(CVector(-0.3f, -0.3f, 0), CVector(0.3f, 0.3f, 0.6f)), true);
  CModelInfo::AddSimpleModel(kBallModel, "tgtball")
      ->SetColModel(BoxModel(CVector(-0.1f, -0.1f, -0.1f), CVector(0.1f, 0.1f, 0.1f)), true);
  ObjectDataEntry crate;
  crate.model = "tgtcrate";
  crate.threshold = 100;
  crate.flag = 1;
  const std::string text = WriteObjectData({crate}, {});
  CObjectData::Read(reinterpret_cast<const uint8_t*>(text.data()),
                    static_cast<uint32_t>(text.size()));
  CObjectData::ResolveModelIndices();
}

void StopWorld() {
  ReleaseTargetingSystems(true);
  CObjectData::ResetState();
  CWorld::ShutDown();
  CModelInfo::ShutDown();
  CPools::ShutDown();
}

struct Scene {
  CPed* owner = nullptr;
  std::vector<CEntity*> entities;  // owned here
  std::vector<CEntity*> candidates;
};

// The owner at (10, 10) looking along +y; candidates on an arc ahead of it,
// 4 to 25 units out within 60 degrees of the aim, in the two sectors the
// breakables search scans.
Scene MakeScene(int32_t count) {
  StartWorld();
  Scene s;
  std::mt19937 rng(100);
  std::uniform_real_distribution<float> bx(1.0f, 49.0f), by(14.0f, 58.0f);
  for (int i = 0; i < 40; ++i) {
    auto* b = new CBuilding;
    b->SetModelIndexNoCreate(kBoxModel);
    b->SetPositionXYZ(bx(rng), by(rng), 0.0f);
    CWorld::Add(b);
    s.entities.push_back(b);
  }
  s.owner = new CPed(-1, kPedCreatedAmbient);
  s.owner->facts.Faction = kPedTypePlayer1;
  s.owner->SetPositionXYZ(10.0f, 10.0f, 1.0f);
  s.owner->SetHeading(0.0f);
  CWorld::Add(s.owner);
  std::uniform_real_distribution<float> distance(4.0f, 25.0f), angle(-kPi / 3.0f, kPi / 3.0f);
  for (int32_t i = 0; i < count; ++i) {
    const float d = distance(rng), a = angle(rng);
    const CVector at(10.0f - d * std::sin(a), 10.0f + d * std::cos(a), 0.0f);
    CEntity* e = nullptr;
    if (i < 16) {
      auto* p = new CPed(-1, kPedCreatedAmbient);
      if (!p) break;
      p->SetPositionXYZ(at.x, at.y, 1.0f);
      e = p;
    } else {
      auto* o = new CObject(kCrateModel, false);
      if (!o) break;
      o->SetPositionXYZ(at.x, at.y, at.z);
      e = o;
    }
    CWorld::Add(e);
    s.entities.push_back(e);
    s.candidates.push_back(e);
  }
  return s;
}

void FreeScene(Scene& s) {
  ReleaseTargetingSystems(true);
  for (CEntity* e : s.entities) {
    CWorld::Remove(e);
    delete e;
  }
  CWorld::Remove(s.owner);
  delete s.owner;
  StopWorld();
}

void BM_PlayerTargetingFrame(benchmark::State& state) {
  Scene s = MakeScene(static_cast<int32_t>(state.range(0)));
  TargetingSystem* t = TargetingSystemOf(s.owner);
  if (!t) {
    state.SkipWithError("no targeting system");
    FreeScene(s);
    return;
  }
  TargetWeaponInfo w;
  w.coneHalfAngle = 60.0f * kPi / 180.0f;
  w.coneYawRatio = 1.0f;
  w.distanceWeight = 1.0f;
  w.yawWeight = 1.0f;
  w.range = 30.0f;
  w.nearConeHalfAngle = 1.5f;
  w.nearConeYawRatio = 1.0f;
  w.nearRange = 2.0f;
  t->SetWeaponInfo(w);
  TargetingSystem::SetLockButtonOverride(1);
  auto step = [&] {
    CFrameTimer::m_gameTimeMs += 20;
    t->Update(false);
  };
  for (int i = 0; i < 100; ++i) step();  // warm: the candidate array has its room
  const uint64_t before = BenchNewCount();
  uint64_t frames = 0;
  for (auto _ : state) {
    step();
    ++frames;
  }
  state.counters["news_per_frame"] =
      frames ? static_cast<double>(BenchNewCount() - before) / static_cast<double>(frames) : 0.0;
  state.counters["candidates"] = t->CandidateCount();
  state.counters["locked"] = t->GetTarget() != nullptr;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.candidates.size()));
  TargetingSystem::SetLockButtonOverride(-1);
  FreeScene(s);
}
BENCHMARK(BM_PlayerTargetingFrame)->Arg(8)->Arg(24)->Arg(64);

// The same candidates, every frame: distance and angle from the aim, and one
// line test from the eye to each.
void BM_PlainScoringFrame(benchmark::State& state) {
  Scene s = MakeScene(static_cast<int32_t>(state.range(0)));
  const CVector eye = s.owner->GetPosition() + CVector(0.0f, 0.0f, 1.2f);
  const CVector aim(0.0f, 1.0f, 0.0f);
  CColContact contact;
  CEntity* hit = nullptr;
  CEntity* best = nullptr;
  const uint64_t before = BenchNewCount();
  uint64_t frames = 0;
  for (auto _ : state) {
    float bestScore = -1e11f;
    for (CEntity* e : s.candidates) {
      const CVector d = e->GetPosition() - eye;
      const float distance = d.Magnitude();
      const float cosine = distance > 0.0f ? (d.x * aim.x + d.y * aim.y) / distance : 1.0f;
      const float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, cosine)));
      CWorld::ms_ignoredEntity = e;
      const bool blocked = CWorld::FindFirstLineHit(eye, e->GetPosition() + CVector(0, 0, 0.5f),
                                                    contact, hit, kLineFlags, false, 0);
      CWorld::ms_ignoredEntity = nullptr;
      const float score = blocked ? -1e11f : -distance - 5.0f * angle;
      if (score > bestScore) {
        bestScore = score;
        best = e;
      }
    }
    benchmark::DoNotOptimize(best);
    ++frames;
  }
  contact.Clear();
  state.counters["news_per_frame"] =
      frames ? static_cast<double>(BenchNewCount() - before) / static_cast<double>(frames) : 0.0;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.candidates.size()));
  FreeScene(s);
}
BENCHMARK(BM_PlainScoringFrame)->Arg(8)->Arg(24)->Arg(64);

// Projectiles lobbed over open ground, away from the buildings; each one is
// sent back up when it falls below 20, so all stay in flight.
void BM_ProjectilesInFlight(benchmark::State& state) {
  StartWorld();
  CProjectileSlots::ResetState();
  auto butes = std::make_unique<ProjectileButes>();
  butes->Image().Set<float>(projectile_fields::kTrailWidth, 0.0f);
  butes->Image().Set<int32_t>(projectile_fields::kDefaultFuse, 0);
  const int32_t n = static_cast<int32_t>(state.range(0));
  std::vector<CProjectile*> flying;
  for (int32_t i = 0; i < n; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
    CProjectile* p = CProjectileSlots::AddProjectile(
        nullptr, kBallModel,
        CVector(-400.0f + 3.0f * std::cos(a), -400.0f + 3.0f * std::sin(a), 30.0f),
        CVector(0.05f * std::cos(a), 0.05f * std::sin(a), 0.3f), butes.get(), 1.0f, 0.0f, 0, 0,
        CVector(), CVector(), nullptr, false);
    if (p) flying.push_back(p);
  }
  auto step = [&] {
    CFrameTimer::m_gameTimeMs += 20;
    CWorld::Process();
    CProjectileSlots::Update();
    for (CProjectile* p : flying)
      if (p->GetPosition().z < 20.0f) p->moveSpeed.z = 0.3f;
  };
  for (int i = 0; i < 50; ++i) step();
  const uint64_t before = BenchNewCount();
  uint64_t frames = 0;
  for (auto _ : state) {
    step();
    ++frames;
  }
  state.counters["news_per_frame"] =
      frames ? static_cast<double>(BenchNewCount() - before) / static_cast<double>(frames) : 0.0;
  state.counters["flying"] = static_cast<double>(flying.size());
  state.SetItemsProcessed(state.iterations() * n);
  CProjectileSlots::RemoveAll();
  CProjectileSlots::ResetState();
  butes.reset();
  StopWorld();
}
BENCHMARK(BM_ProjectilesInFlight)->Arg(8)->Arg(16)->Arg(32);

// The same flight as bare points: gravity, then the move.
void BM_PlainEulerPoints(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  std::vector<CVector> at(static_cast<size_t>(n)), v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
    at[static_cast<size_t>(i)] = CVector(3.0f * std::cos(a), 3.0f * std::sin(a), 30.0f);
    v[static_cast<size_t>(i)] = CVector(0.05f * std::cos(a), 0.05f * std::sin(a), 0.3f);
  }
  for (auto _ : state) {
    for (size_t i = 0; i < at.size(); ++i) {
      v[i].z -= 0.008f;
      at[i] = at[i] + v[i];
      if (at[i].z < 20.0f) v[i].z = 0.3f;
    }
    benchmark::DoNotOptimize(at.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainEulerPoints)->Arg(8)->Arg(16)->Arg(32);

}  // namespace
