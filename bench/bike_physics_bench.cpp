// The bike's whole step (control step, then its collision pass) for 1, 4 and
// 15 bikes, riderless and ridden, on the shared 10,000-triangle terrain,
// placed as a building, beside two peers over the same triangles:
//   Bullet's btRaycastVehicle with two wheels under a box chassis, stepped
//     by its dynamics world (one 1/30 s step a frame);
//   a plain semi-implicit Euler integrator clamped to a flat floor, the floor
//     of what a step can cost.
// Each reports heap allocations per step (new-expressions once warm).
#include <benchmark/benchmark.h>

#include <vector>

#include "app/core/memory_heap.h"
#include "bench/vehicle_bench_world.h"
#include "peds/ped.h"
#include "vehicles/bike.h"
#include "vehicles/handling_manager.h"
#include "world/collision/col_model.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"

uint64_t BenchNewCount();

namespace {

constexpr int32_t kTerrainModel = 11101;
constexpr int32_t kBikeModel = 11102;

std::vector<CBike*> g_bikes;

// Both wheels and the frame between them.
CColModel* BikeModel() {
  auto* m = new CColModel;
  m->data = new CColData;
  m->hasParts = 1;
  m->data->spheres = static_cast<CColSphere*>(MemAllocate(sizeof(CColSphere) * 3));
  for (int32_t i = 0; i < 3; ++i) new (m->data->spheres + i) CColSphere();
  m->data->spheres[0].Set(0.22f, CVector(0.0f, 0.6f, 0.4f));
  m->data->spheres[1].Set(0.38f, CVector(0.0f, 0.0f, 0.6f));
  m->data->spheres[2].Set(0.22f, CVector(0.0f, -0.5f, 0.4f));
  m->data->numSpheres = 3;
  const CVector mn(-0.4f, -0.8f, -0.3f), mx(0.4f, 0.8f, 1.0f);
  m->SetBoundingBox(mn, mx);
  m->boundingSphere.Set(0.5f * (mx - mn).Magnitude(), 0.5f * (mn + mx));
  return m;
}

const VehicleBenchTerrain& SetUpBikeWorld(int32_t count) {
  const VehicleBenchTerrain& terrain = SetUpVehicleBenchWorld(kTerrainModel);
  HandlingRecord& h = *gHandlingManager.GetRecord(kFirstBikeHandlingId);
  h.mass = 80.0f;
  h.turnMass = 40.0f;
  h.traction = 1.2f;
  h.wheelTravelUpper = 0.1f;
  h.wheelTravelLower = -0.1f;
  h.value21 = 1.0f;
  h.gearTable.topSpeed = 0.4f;
  h.steeringLock = 40.0f;
  h.brakingDeceleration = 0.05f;
  h.buoyancyPercentage = 90;
  CModelInfo::AddSimpleModel(kBikeModel, "bbike")->SetColModel(BikeModel(), true);
  g_bikes.clear();
  for (int32_t i = 0; i < count; ++i) {
    auto* b = new CBike(-1, kCreatedByAmbient);
    if (!b) break;
    b->wheelModelPosition[0] = CVector(0.0f, 0.6f, 0.3f);
    b->wheelModelPosition[1] = CVector(0.0f, -0.6f, 0.3f);
    b->Initialise(kFirstBikeHandlingId);
    b->SetModelIndexNoCreate(kBikeModel);
    b->AllocateMatrix();
    const float x = -60.0f + 8.0f * static_cast<float>(i);
    b->SetPositionXYZ(x, 0.0f, 1.5f + CWorld::GetGroundHeight(x, 0.0f, 0x1));
    b->SetFlag(kEfUsesCollision, true);
    b->SetFlag(kEfCollidable, true);
    b->moveSpeed = CVector(0.0f, 0.2f, 0.0f);
    CWorld::Add(b);
    g_bikes.push_back(b);
  }
  return terrain;
}

void TearDownBikeWorld() {
  for (CBike* b : g_bikes) {
    CWorld::Remove(b);
    delete b;
  }
  g_bikes.clear();
  TearDownVehicleBenchWorld();
}

void BM_BikeStep(benchmark::State& state) {
  SetUpBikeWorld(static_cast<int32_t>(state.range(0)));
  uint64_t steps = 0;
  uint64_t news = 0;
  for (auto _ : state) {
    const uint64_t before = BenchNewCount();
    for (CBike* b : g_bikes) b->ProcessControl();
    for (CBike* b : g_bikes) b->ProcessCollision(0);
    news += BenchNewCount() - before;
    ++steps;
  }
  state.counters["bikes"] = static_cast<double>(g_bikes.size());
  state.counters["news_per_step"] = steps ? static_cast<double>(news) / steps : 0.0;
  TearDownBikeWorld();
}
BENCHMARK(BM_BikeStep)->Arg(1)->Arg(4)->Arg(15);

// The same bikes each ridden by a ped that wants to go straight ahead at full
// pace: the rider's intent, steering and pedals join the step.
void BM_BikeStep_Ridden(benchmark::State& state) {
  SetUpBikeWorld(static_cast<int32_t>(state.range(0)));
  std::vector<CPed*> riders;
  for (CBike* b : g_bikes) {
    auto* rider = new CPed(-1, kPedCreatedAmbient);
    if (!rider) break;
    PedActionRequests* r = rider->Requests();
    r->IntentionDirection[1] = 1.0f;
    r->IntentionSpeed = 1.0f;
    b->SetRider(rider);
    riders.push_back(rider);
  }
  uint64_t steps = 0;
  uint64_t news = 0;
  for (auto _ : state) {
    const uint64_t before = BenchNewCount();
    for (CBike* b : g_bikes) b->ProcessControl();
    for (CBike* b : g_bikes) b->ProcessCollision(0);
    news += BenchNewCount() - before;
    ++steps;
  }
  state.counters["bikes"] = static_cast<double>(g_bikes.size());
  state.counters["news_per_step"] = steps ? static_cast<double>(news) / steps : 0.0;
  // The riders leave their seats before the bikes go.
  for (CBike* b : g_bikes) b->RemoveDriver();
  for (CPed* p : riders) delete p;
  TearDownBikeWorld();
}
BENCHMARK(BM_BikeStep_Ridden)->Arg(1)->Arg(4)->Arg(15);

void BM_BikeStep_Euler(benchmark::State& state) { StepEulerFloor(state); }
BENCHMARK(BM_BikeStep_Euler)->Arg(1)->Arg(4)->Arg(15);

#if GAME_BENCH_BULLET
// Bullet's ray-cast vehicle with two wheels over the same triangles.
void BM_BikeStep_BulletRaycastVehicle(benchmark::State& state) {
  const VehicleBenchTerrain& terrain = SetUpBikeWorld(0);
  BulletVehicleShape bike;
  bike.chassisHalfExtents = CVector(0.3f, 0.9f, 0.3f);
  bike.mass = 80.0f;
  bike.wheels = {CVector(0.0f, 0.6f, 0.0f), CVector(0.0f, -0.6f, 0.0f)};
  bike.suspensionRestLength = 0.2f;
  bike.wheelRadius = 0.5f;
  StepBulletRaycastVehicles(state, terrain, bike);
  TearDownBikeWorld();
}
BENCHMARK(BM_BikeStep_BulletRaycastVehicle)->Arg(1)->Arg(4)->Arg(15);
#endif

}  // namespace
