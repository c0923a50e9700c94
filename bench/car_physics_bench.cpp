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

#include <cmath>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "app/game_wiring.h"
#include "bench/bumpy_terrain.h"
#include "platform/call_record.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "services/action_tree_service.h"
#include "services/audio_service.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "services/weapon_service.h"
#include "tools/lib/col_file_writer.h"
#include "peds/ped.h"
#include "vehicles/automobile.h"
#include "vehicles/handling_manager.h"
#include "world/collision/col_model.h"
#include "world/entities/building.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/queries/col_file.h"
#include "world/region/world_provider.h"

#if GAME_BENCH_BULLET
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#endif

uint64_t BenchNewCount();

namespace {

constexpr int32_t kTerrainModel = 11201;
constexpr int32_t kCarModel = 11202;

struct CarScene {
  std::vector<CVector> vertices;
  std::vector<ColFileFace> faces;
  std::vector<CAutomobile*> cars;
};
CarScene g_cars;

CColModel* ReadTerrain(const ColFileModel& m) {
  const std::vector<uint8_t> chunk = WriteColChunk(m);
  const size_t offset = kColChunkHeaderSize + 4 + kColChunkNameSize + 4;
  auto* model = new CColModel;
  if (!ReadCollisionBody(chunk.data() + offset, *model,
                         static_cast<uint32_t>(chunk.size() - offset), m.versionA, m.versionB)) {
    delete model;
    return nullptr;
  }
  return model;
}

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

void SetUpCarWorld(int32_t count) {
  WireGame();
  plat::SetLogMuted(true);
  plat::SetCallRecording(false);
  CPools::Initialise();
  CMatrixLinkList::Init();
  InitSafeReferences();
  CModelInfo::Initialise();
  CWorld::Initialise();
  static WorldProvider world;
  ServiceSlot<WorldService>::Set(&world);
  ServiceSlot<PedService>::Set(nullptr);
  ServiceSlot<VehicleService>::Set(nullptr);
  ServiceSlot<WeaponService>::Set(nullptr);
  ServiceSlot<ActionTreeService>::Set(nullptr);
  ServiceSlot<EffectService>::Set(nullptr);
  ServiceSlot<AudioService>::Set(nullptr);
  ServiceSlot<MinigameService>::Set(nullptr);
  ServiceSlot<GameplayService>::Set(nullptr);
  CFrameTimer::m_timeStep = CFrameTimer::m_timeStepUnclamped = 1.0f;
  plat::CSRand(7);
  ResetHandlingManager();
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
  ColFileModel m = MakeBumpyTerrain(0);
  FitColBounds(m);
  AttachColTree(m, kColTreeLeafDefault);
  g_cars.faces = m.faces;
  g_cars.vertices = StoredVertices(m);
  CModelInfo::AddSimpleModel(kTerrainModel, "bterrain")->SetColModel(ReadTerrain(m), true);
  CModelInfo::AddSimpleModel(kCarModel, "bcar")->SetColModel(CarModel(), true);
  auto* t = new CBuilding;
  t->SetModelIndexNoCreate(kTerrainModel);
  t->SetPositionXYZ(0, 0, 0);
  CWorld::Add(t);
  g_cars.cars.clear();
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
    g_cars.cars.push_back(c);
  }
}

void TearDownCarWorld() {
  for (CAutomobile* c : g_cars.cars) {
    CWorld::Remove(c);
    delete c;
  }
  g_cars.cars.clear();
  CWorld::ShutDown();
  CModelInfo::ShutDown();
  CPools::ShutDown();
}

void BM_CarStep(benchmark::State& state) {
  SetUpCarWorld(static_cast<int32_t>(state.range(0)));
  uint64_t steps = 0;
  uint64_t news = 0;
  const uint64_t linesBefore = CAutomobile::sLineTests;
  for (auto _ : state) {
    const uint64_t before = BenchNewCount();
    for (CAutomobile* c : g_cars.cars) {
      // The driver's pedals hold for the step.
      c->gasPedal = 0.5f;
      c->ProcessControl();
    }
    for (CAutomobile* c : g_cars.cars) c->ProcessCollision(0);
    news += BenchNewCount() - before;
    ++steps;
  }
  const double cars = static_cast<double>(g_cars.cars.size());
  state.counters["cars"] = cars;
  state.counters["news_per_step"] = steps ? static_cast<double>(news) / steps : 0.0;
  state.counters["line_tests_per_car"] =
      steps && cars > 0.0
          ? static_cast<double>(CAutomobile::sLineTests - linesBefore) / (steps * cars)
          : 0.0;
  TearDownCarWorld();
}
BENCHMARK(BM_CarStep)->Arg(1)->Arg(4)->Arg(15);

// The floor: each body falls and is clamped to a flat floor, nothing else.
void BM_CarStep_Euler(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::vector<CVector> position(static_cast<size_t>(n)), velocity(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    position[static_cast<size_t>(i)] = CVector(static_cast<float>(i), 0.0f, 1.5f);
    velocity[static_cast<size_t>(i)] = CVector(0.0f, 0.2f, 0.0f);
  }
  uint64_t steps = 0;
  uint64_t news = 0;
  for (auto _ : state) {
    const uint64_t before = BenchNewCount();
    for (size_t i = 0; i < position.size(); ++i) {
      velocity[i].z -= 0.008f;
      position[i] += velocity[i];
      if (position[i].z < 0.0f) {
        position[i].z = 0.0f;
        velocity[i].z = 0.0f;
      }
    }
    benchmark::DoNotOptimize(position.data());
    news += BenchNewCount() - before;
    ++steps;
  }
  state.counters["news_per_step"] = steps ? static_cast<double>(news) / steps : 0.0;
}
BENCHMARK(BM_CarStep_Euler)->Arg(1)->Arg(4)->Arg(15);

#if GAME_BENCH_BULLET
btVector3 Bt(const CVector& v) { return btVector3(v.x, v.y, v.z); }

// Bullet's ray-cast vehicle with four wheels over the same triangles.
void BM_CarStep_BulletRaycastVehicle(benchmark::State& state) {
  SetUpCarWorld(0);
  const int64_t n = state.range(0);
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, 0, -9.81f));
  btTriangleMesh mesh;
  for (const ColFileFace& f : g_cars.faces)
    mesh.addTriangle(Bt(g_cars.vertices[f.a]), Bt(g_cars.vertices[f.b]), Bt(g_cars.vertices[f.c]),
                     false);
  btBvhTriangleMeshShape ground(&mesh, true);
  btRigidBody groundBody(0.0f, nullptr, &ground);
  world.addRigidBody(&groundBody);
  btBoxShape chassis(btVector3(0.9f, 2.2f, 0.5f));
  btVector3 inertia(0, 0, 0);
  chassis.calculateLocalInertia(1500.0f, inertia);
  btDefaultVehicleRaycaster raycaster(&world);
  btRaycastVehicle::btVehicleTuning tuning;
  std::vector<btRigidBody*> bodies;
  std::vector<btRaycastVehicle*> vehicles;
  for (int64_t i = 0; i < n; ++i) {
    const float x = -60.0f + 8.0f * static_cast<float>(i);
    btTransform at;
    at.setIdentity();
    at.setOrigin(btVector3(x, 0.0f, 1.5f + CWorld::GetGroundHeight(x, 0.0f, 0x1)));
    auto* body = new btRigidBody(1500.0f, nullptr, &chassis, inertia);
    body->setWorldTransform(at);
    body->setActivationState(DISABLE_DEACTIVATION);
    body->setLinearVelocity(btVector3(0.0f, 6.0f, 0.0f));
    world.addRigidBody(body);
    auto* v = new btRaycastVehicle(tuning, body, &raycaster);
    v->setCoordinateSystem(0, 2, 1);
    for (float x : {0.8f, -0.8f})
      for (float y : {1.3f, -1.3f})
        v->addWheel(btVector3(x, y, 0.0f), btVector3(0, 0, -1), btVector3(1, 0, 0), 0.25f, 0.35f,
                    tuning, y > 0.0f);
    world.addVehicle(v);
    bodies.push_back(body);
    vehicles.push_back(v);
  }
  uint64_t steps = 0;
  uint64_t news = 0;
  for (auto _ : state) {
    const uint64_t before = BenchNewCount();
    world.stepSimulation(1.0f / 30.0f, 0);
    news += BenchNewCount() - before;
    ++steps;
  }
  state.counters["news_per_step"] = steps ? static_cast<double>(news) / steps : 0.0;
  for (size_t i = 0; i < vehicles.size(); ++i) {
    world.removeVehicle(vehicles[i]);
    world.removeRigidBody(bodies[i]);
    delete vehicles[i];
    delete bodies[i];
  }
  world.removeRigidBody(&groundBody);
  TearDownCarWorld();
}
BENCHMARK(BM_CarStep_BulletRaycastVehicle)->Arg(1)->Arg(4)->Arg(15);
#endif

}  // namespace
