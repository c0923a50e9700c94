// The car's whole step (physics step, then its collision pass) for 1, 4 and
// 15 cars on the shared 10,000-triangle terrain, placed as a building, beside
// two peers over the same triangles:
//   Bullet's btRaycastVehicle with four wheels under a box chassis, stepped
//     by its dynamics world (one 1/30 s step a frame);
//   a plain semi-implicit Euler integrator clamped to a flat floor, the floor
//     of what a step can cost.
// Each reports heap allocations per step (new-expressions once warm); the car
// also reports its suspension-line tests per car and step.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/core/memory_heap.h"
#include "bench/vehicle_bench_world.h"
#include "peds/ped.h"
#include "vehicles/automobile.h"
#include "vehicles/handling_manager.h"
#include "world/collision/col_model.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"

uint64_t BenchNewCount();

namespace {

constexpr int32_t kTerrainModel = 11201;
constexpr int32_t kCarModel = 11202;

std::vector<CAutomobile*> g_cars;

// The body over the four wheels.
CColModel* CarModel() {
  auto* m = new CColModel;
  m->data = new CColData;
  m->hasParts = 1;
  m->data->spheres = static_cast<CColSphere*>(MemAllocate(sizeof(CColSphere) * 4));
  for (int32_t i = 0; i < 4; ++i) new (m->data->spheres + i) CColSphere();
  const float ys[4] = {1.4f, 0.5f, -0.5f, -1.4f};
  for (int32_t i = 0; i < 4; ++i) m->data->spheres[i].Set(0.8f, CVector(0.0f, ys[i], 0.55f));
  m->data->numSpheres = 4;
  const CVector mn(-0.9f, -2.2f, -0.5f), mx(0.9f, 2.2f, 1.4f);
  m->SetBoundingBox(mn, mx);
  m->boundingSphere.Set(0.5f * (mx - mn).Magnitude(), 0.5f * (mn + mx));
  return m;
}

constexpr int32_t kCarHandlingId = 0;

const VehicleBenchTerrain& SetUpCarWorld(int32_t count) {
  const VehicleBenchTerrain& terrain = SetUpVehicleBenchWorld(kTerrainModel);
  gHandlingManager.tyreForceConstant = 0.9f;
  HandlingRecord& h = *gHandlingManager.GetRecord(kCarHandlingId);
  h.mass = 1500.0f;
  h.turnMass = 3000.0f;
  h.width = 1.9f;
  h.height = 1.4f;
  h.traction = 0.8f;
  h.traction11 = 0.5f;
  h.value9 = 1.0f;
  h.value18 = 0.5f;
  h.value21 = 1.5f;
  h.value22 = 0.2f;
  h.value28 = 0.5f;
  h.wheelTravelUpper = 0.1f;
  h.wheelTravelLower = -0.15f;
  h.gearTable.driveType = 'R';
  h.gearTable.gearCount = 1;
  h.gearTable.acceleration = 0.005f;
  h.gearTable.topSpeed = 0.8f;
  h.gearTable.SetUp();
  h.steeringLock = 35.0f;
  h.brakingDeceleration = 0.02f;
  h.buoyancyPercentage = 80;
  CModelInfo::AddSimpleModel(kCarModel, "bcar")->SetColModel(CarModel(), true);
  g_cars.clear();
  const CVector wheels[4] = {CVector(0.8f, 1.3f, 0.0f), CVector(0.8f, -1.3f, 0.0f),
                             CVector(-0.8f, 1.3f, 0.0f), CVector(-0.8f, -1.3f, 0.0f)};
  for (int32_t i = 0; i < count; ++i) {
    auto* c = new CAutomobile(-1, kCreatedByAmbient);
    if (!c) break;
    c->handling = &h;
    c->SetUpFromHandling();
    c->SetModelIndexNoCreate(kCarModel);
    c->SetupSuspensionLinesFrom(wheels, 0.7f);
    c->AllocateMatrix();
    const float x = -60.0f + 8.0f * static_cast<float>(i);
    c->SetPositionXYZ(x, 0.0f, 1.0f + CWorld::GetGroundHeight(x, 0.0f, 0x1));
    c->SetFlag(kEfUsesCollision, true);
    c->SetFlag(kEfCollidable, true);
    c->SetStatus(1);
    c->gasPedal = 0.5f;
    c->moveSpeed = CVector(0.0f, 0.2f, 0.0f);
    CWorld::Add(c);
    g_cars.push_back(c);
  }
  return terrain;
}

void TearDownCarWorld() {
  for (CAutomobile* c : g_cars) {
    CWorld::Remove(c);
    delete c;
  }
  g_cars.clear();
  TearDownVehicleBenchWorld();
}

void BM_CarStep(benchmark::State& state) {
  SetUpCarWorld(static_cast<int32_t>(state.range(0)));
  uint64_t steps = 0;
  uint64_t news = 0;
  const uint64_t linesBefore = CAutomobile::sLineTests;
  for (auto _ : state) {
    const uint64_t before = BenchNewCount();
    for (CAutomobile* c : g_cars) {
      // The driver's pedals hold for the step.
      c->gasPedal = 0.5f;
      c->ProcessControl();
    }
    for (CAutomobile* c : g_cars) c->ProcessCollision(0);
    news += BenchNewCount() - before;
    ++steps;
  }
  const double cars = static_cast<double>(g_cars.size());
  state.counters["cars"] = cars;
  state.counters["news_per_step"] = steps ? static_cast<double>(news) / steps : 0.0;
  state.counters["line_tests_per_car"] =
      steps && cars > 0.0
          ? static_cast<double>(CAutomobile::sLineTests - linesBefore) / (steps * cars)
          : 0.0;
  TearDownCarWorld();
}
BENCHMARK(BM_CarStep)->Arg(1)->Arg(4)->Arg(15);

void BM_CarStep_Euler(benchmark::State& state) { StepEulerFloor(state); }
BENCHMARK(BM_CarStep_Euler)->Arg(1)->Arg(4)->Arg(15);

#if GAME_BENCH_BULLET
// Bullet's ray-cast vehicle with four wheels over the same triangles.
void BM_CarStep_BulletRaycastVehicle(benchmark::State& state) {
  const VehicleBenchTerrain& terrain = SetUpCarWorld(0);
  BulletVehicleShape car;
  car.chassisHalfExtents = CVector(0.9f, 2.2f, 0.5f);
  car.mass = 1500.0f;
  for (float x : {0.8f, -0.8f})
    for (float y : {1.3f, -1.3f}) car.wheels.push_back(CVector(x, y, 0.0f));
  car.suspensionRestLength = 0.25f;
  car.wheelRadius = 0.35f;
  StepBulletRaycastVehicles(state, terrain, car);
  TearDownCarWorld();
}
BENCHMARK(BM_CarStep_BulletRaycastVehicle)->Arg(1)->Arg(4)->Arg(15);
#endif

}  // namespace
