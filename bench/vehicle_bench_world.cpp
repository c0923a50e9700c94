/*
 * Builds one small game world around a bumpy terrain and runs two reference workloads beside it.
 * The set-up starts the engine's parts, passes the terrain through the collision file format and
 * keeps a copy of its triangles. The Bullet run builds its ground from that copy and asks the game
 * world for ground heights, so it needs the set-up first and must end before the tear-down. The
 * Euler run uses neither. Both runs count heap allocations per step as the difference between two
 * counter readings.
 */
#include "bench/vehicle_bench_world.h"

#include "app/core/frame_timer.h"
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

// Holds the triangles for the caller's reference, which therefore outlives SetUpVehicleBenchWorld.
// The next set-up overwrites them.
VehicleBenchTerrain g_terrain;

// Writes the model as a file chunk and reads it back, so the benchmark world holds what the
// collision reader makes of it. Returns a new model, or null if the read fails.
CColModel* ReadTerrain(const ColFileModel& m) {
  const std::vector<uint8_t> chunk = WriteColChunk(m);
  // The reader wants the body alone, so the header, the name and the 4 bytes on either side of the
  // name are skipped, and the size passed is reduced by the same amount.
  const size_t offset = kColChunkHeaderSize + 4 + kColChunkNameSize + 4;
  auto* model = new CColModel;
  if (!ReadCollisionBody(chunk.data() + offset, *model,
                         static_cast<uint32_t>(chunk.size() - offset), m.versionA, m.versionB)) {
    delete model;
    return nullptr;
  }
  return model;
}

}  // namespace

const VehicleBenchTerrain& SetUpVehicleBenchWorld(int32_t terrainModel) {
  WireGame();
  plat::SetLogMuted(true);
  plat::SetCallRecording(false);
  // The pools start first because the later parts take their objects from them;
  // TearDownVehicleBenchWorld ends them last.
  CPools::Initialise();
  CMatrixLinkList::Init();
  InitSafeReferences();
  CModelInfo::Initialise();
  CWorld::Initialise();
  // Static because the service slot keeps a pointer to it after this function returns.
  static WorldProvider world;
  ServiceSlot<WorldService>::Set(&world);
  // The slots are cleared after WireGame, so null stands whatever the wiring put there.
  ServiceSlot<PedService>::Set(nullptr);
  ServiceSlot<VehicleService>::Set(nullptr);
  ServiceSlot<WeaponService>::Set(nullptr);
  ServiceSlot<ActionTreeService>::Set(nullptr);
  ServiceSlot<EffectService>::Set(nullptr);
  ServiceSlot<AudioService>::Set(nullptr);
  ServiceSlot<MinigameService>::Set(nullptr);
  ServiceSlot<GameplayService>::Set(nullptr);
  CFrameTimer::m_timeStep = CFrameTimer::m_timeStepUnclamped = 1.0f;
  // A fixed seed makes the game's random numbers repeat from run to run.
  plat::CSRand(7);
  ResetHandlingManager();
  ColFileModel m = MakeBumpyTerrain(0);
  FitColBounds(m);
  AttachColTree(m, kColTreeLeafDefault);
  // Copied once the tree is attached, so any change that step makes to the faces reaches Bullet's
  // mesh too.
  g_terrain.faces = m.faces;
  g_terrain.vertices = StoredVertices(m);
  // The model must be registered before the building below can take its index.
  CModelInfo::AddSimpleModel(terrainModel, "bterrain")->SetColModel(ReadTerrain(m), true);
  auto* t = new CBuilding;
  t->SetModelIndexNoCreate(terrainModel);
  t->SetPositionXYZ(0, 0, 0);
  CWorld::Add(t);
  return g_terrain;
}

void TearDownVehicleBenchWorld() {
  CWorld::ShutDown();
  CModelInfo::ShutDown();
  CPools::ShutDown();
}

// Speed is changed before position, in units per step. From 1.5 high, a body has fallen 0.008 * 19
// * 20 / 2 = 1.52 after 19 steps and is clamped there. It then sinks and is clamped again on each
// later step, so the work per step hardly changes.
void StepEulerFloor(benchmark::State& state) {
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

#if GAME_BENCH_BULLET
namespace {
btVector3 Bt(const CVector& v) { return btVector3(v.x, v.y, v.z); }
}  // namespace

void StepBulletRaycastVehicles(benchmark::State& state, const VehicleBenchTerrain& terrain,
                               const BulletVehicleShape& shape) {
  const int64_t n = state.range(0);
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, 0, -9.81f));
  btTriangleMesh mesh;
  for (const ColFileFace& f : terrain.faces)
    mesh.addTriangle(Bt(terrain.vertices[f.a]), Bt(terrain.vertices[f.b]),
                     Bt(terrain.vertices[f.c]), false);
  // The shape refers to the mesh and does not copy it, so the mesh is declared first and outlives
  // it.
  btBvhTriangleMeshShape ground(&mesh, true);
  // Zero mass makes the body static in Bullet.
  btRigidBody groundBody(0.0f, nullptr, &ground);
  world.addRigidBody(&groundBody);
  btBoxShape chassis(Bt(shape.chassisHalfExtents));
  btVector3 inertia(0, 0, 0);
  // Without this the inertia would stay zero, and Bullet would give the chassis no rotation. All
  // vehicles share the one box and its inertia.
  chassis.calculateLocalInertia(shape.mass, inertia);
  btDefaultVehicleRaycaster raycaster(&world);
  btRaycastVehicle::btVehicleTuning tuning;
  std::vector<btRigidBody*> bodies;
  std::vector<btRaycastVehicle*> vehicles;
  for (int64_t i = 0; i < n; ++i) {
    // Vehicles stand 8 apart from -60, so sixteen of them would end at x = 60.
    const float x = -60.0f + 8.0f * static_cast<float>(i);
    btTransform at;
    at.setIdentity();
    at.setOrigin(btVector3(x, 0.0f, 1.5f + CWorld::GetGroundHeight(x, 0.0f, 0x1)));
    auto* body = new btRigidBody(shape.mass, nullptr, &chassis, inertia);
    body->setWorldTransform(at);
    // A body that fell asleep would drop out of the simulation and make later steps cheaper.
    body->setActivationState(DISABLE_DEACTIVATION);
    // 6 units a second is 0.2 per 1/30 s step, the forward speed used in StepEulerFloor.
    body->setLinearVelocity(btVector3(0.0f, 6.0f, 0.0f));
    world.addRigidBody(body);
    auto* v = new btRaycastVehicle(tuning, body, &raycaster);
    // Axis indices for right, up and forward: x, z and y, matching the downward gravity on z and
    // the wheels' directions below.
    v->setCoordinateSystem(0, 2, 1);
    for (const CVector& w : shape.wheels)
      v->addWheel(Bt(w), btVector3(0, 0, -1), btVector3(1, 0, 0), shape.suspensionRestLength,
                  shape.wheelRadius, tuning, w.y > 0.0f);
    world.addVehicle(v);
    bodies.push_back(body);
    vehicles.push_back(v);
  }
  uint64_t steps = 0;
  uint64_t news = 0;
  for (auto _ : state) {
    const uint64_t before = BenchNewCount();
    // With 0 as the substep limit, Bullet takes one step of exactly the length given and does not
    // split it into fixed substeps.
    world.stepSimulation(1.0f / 30.0f, 0);
    news += BenchNewCount() - before;
    ++steps;
  }
  state.counters["news_per_step"] = steps ? static_cast<double>(news) / steps : 0.0;
  for (size_t i = 0; i < vehicles.size(); ++i) {
    // The world holds plain pointers and frees neither object, so each vehicle and then its body
    // is taken out before being deleted.
    world.removeVehicle(vehicles[i]);
    world.removeRigidBody(bodies[i]);
    delete vehicles[i];
    delete bodies[i];
  }
  // The ground body was declared after the world and is destroyed before it, so it must be removed
  // here.
  world.removeRigidBody(&groundBody);
}
#endif
