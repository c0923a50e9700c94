// The bike's whole step (control step, then its collision pass) for 1, 4 and
// 15 bikes, riderless and ridden, on the shared 10,000-triangle terrain,
// placed as a building, beside two peers over the same triangles:
//   Bullet's btRaycastVehicle with two wheels under a box chassis, stepped
//     by its dynamics world (one 1/30 s step a frame);
//   a plain semi-implicit Euler integrator clamped to a flat floor, the floor
//     of what a step can cost.
// Each reports heap allocations per step (new-expressions once warm).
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
#include "vehicles/bike.h"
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

constexpr int32_t kTerrainModel = 11101;
constexpr int32_t kBikeModel = 11102;

struct BikeScene {
  std::vector<CVector> vertices;
  std::vector<ColFileFace> faces;
  std::vector<CBike*> bikes;
};
BikeScene g_bikes;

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

void SetUpBikeWorld(int32_t count) {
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
  ColFileModel m = MakeBumpyTerrain(0);
  FitColBounds(m);
  AttachColTree(m, kColTreeLeafDefault);
  g_bikes.faces = m.faces;
  g_bikes.vertices = StoredVertices(m);
  CModelInfo::AddSimpleModel(kTerrainModel, "bterrain")->SetColModel(ReadTerrain(m), true);
  CModelInfo::AddSimpleModel(kBikeModel, "bbike")->SetColModel(BikeModel(), true);
  auto* t = new CBuilding;
  t->SetModelIndexNoCreate(kTerrainModel);
  t->SetPositionXYZ(0, 0, 0);
  CWorld::Add(t);
  g_bikes.bikes.clear();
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
    g_bikes.bikes.push_back(b);
  }
}

void TearDownBikeWorld() {
  for (CBike* b : g_bikes.bikes) {
    CWorld::Remove(b);
    delete b;
  }
  g_bikes.bikes.clear();
  CWorld::ShutDown();
  CModelInfo::ShutDown();
  CPools::ShutDown();
}

void BM_BikeStep(benchmark::State& state) {
  SetUpBikeWorld(static_cast<int32_t>(state.range(0)));
  uint64_t steps = 0;
  uint64_t news = 0;
  for (auto _ : state) {
    const uint64_t before = BenchNewCount();
    for (CBike* b : g_bikes.bikes) b->ProcessControl();
    for (CBike* b : g_bikes.bikes) b->ProcessCollision(0);
    news += BenchNewCount() - before;
    ++steps;
  }
  state.counters["bikes"] = static_cast<double>(g_bikes.bikes.size());
  state.counters["news_per_step"] = steps ? static_cast<double>(news) / steps : 0.0;
  TearDownBikeWorld();
}
BENCHMARK(BM_BikeStep)->Arg(1)->Arg(4)->Arg(15);

// The same bikes each ridden by a ped that wants to go straight ahead at full
// pace: the rider's intent, steering and pedals join the step.
void BM_BikeStep_Ridden(benchmark::State& state) {
  SetUpBikeWorld(static_cast<int32_t>(state.range(0)));
  std::vector<CPed*> riders;
  for (CBike* b : g_bikes.bikes) {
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
    for (CBike* b : g_bikes.bikes) b->ProcessControl();
    for (CBike* b : g_bikes.bikes) b->ProcessCollision(0);
    news += BenchNewCount() - before;
    ++steps;
  }
  state.counters["bikes"] = static_cast<double>(g_bikes.bikes.size());
  state.counters["news_per_step"] = steps ? static_cast<double>(news) / steps : 0.0;
  // The riders leave their seats before the bikes go.
  for (CBike* b : g_bikes.bikes) b->RemoveDriver();
  for (CPed* p : riders) delete p;
  TearDownBikeWorld();
}
BENCHMARK(BM_BikeStep_Ridden)->Arg(1)->Arg(4)->Arg(15);

// The floor: each body falls and is clamped to a flat floor, nothing else.
void BM_BikeStep_Euler(benchmark::State& state) {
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
BENCHMARK(BM_BikeStep_Euler)->Arg(1)->Arg(4)->Arg(15);

#if GAME_BENCH_BULLET
btVector3 Bt(const CVector& v) { return btVector3(v.x, v.y, v.z); }

// Bullet's ray-cast vehicle with two wheels over the same triangles.
void BM_BikeStep_BulletRaycastVehicle(benchmark::State& state) {
  SetUpBikeWorld(0);
  const int64_t n = state.range(0);
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, 0, -9.81f));
  btTriangleMesh mesh;
  for (const ColFileFace& f : g_bikes.faces)
    mesh.addTriangle(Bt(g_bikes.vertices[f.a]), Bt(g_bikes.vertices[f.b]),
                     Bt(g_bikes.vertices[f.c]), false);
  btBvhTriangleMeshShape ground(&mesh, true);
  btRigidBody groundBody(0.0f, nullptr, &ground);
  world.addRigidBody(&groundBody);
  btBoxShape chassis(btVector3(0.3f, 0.9f, 0.3f));
  btVector3 inertia(0, 0, 0);
  chassis.calculateLocalInertia(80.0f, inertia);
  btDefaultVehicleRaycaster raycaster(&world);
  btRaycastVehicle::btVehicleTuning tuning;
  std::vector<btRigidBody*> bodies;
  std::vector<btRaycastVehicle*> vehicles;
  for (int64_t i = 0; i < n; ++i) {
    const float x = -60.0f + 8.0f * static_cast<float>(i);
    btTransform at;
    at.setIdentity();
    at.setOrigin(btVector3(x, 0.0f, 1.5f + CWorld::GetGroundHeight(x, 0.0f, 0x1)));
    auto* body = new btRigidBody(80.0f, nullptr, &chassis, inertia);
    body->setWorldTransform(at);
    body->setActivationState(DISABLE_DEACTIVATION);
    body->setLinearVelocity(btVector3(0.0f, 6.0f, 0.0f));
    world.addRigidBody(body);
    auto* v = new btRaycastVehicle(tuning, body, &raycaster);
    v->setCoordinateSystem(0, 2, 1);
    for (float y : {0.6f, -0.6f})
      v->addWheel(btVector3(0.0f, y, 0.0f), btVector3(0, 0, -1), btVector3(1, 0, 0), 0.2f, 0.5f,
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
  TearDownBikeWorld();
}
BENCHMARK(BM_BikeStep_BulletRaycastVehicle)->Arg(1)->Arg(4)->Arg(15);
#endif

}  // namespace
