// The fight camera's step (springs and its capsule against the world) and
// the vehicle camera's step, each one manager update a frame over a rolling
// ground of the demo yard's 800 triangles and of 4 and 16 times as many
// over the same area, a post or two standing on it. The peer is one bare
// capsule query a frame (the world's capsule contacts from the look-at point
// to the camera) through the same world.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "app/core/frame_timer.h"
#include "app/demo_providers.h"
#include "app/game_wiring.h"
#include "camera/camera_manager.h"
#include "camera/camera_world.h"
#include "camera/fight_camera.h"
#include "camera/vehicle_camera.h"
#include "platform/call_record.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "tools/lib/col_file_writer.h"
#include "world/collision/col_model.h"
#include "world/entities/building.h"
#include "world/entities/capsule_query.h"
#include "world/entities/physical.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/sphere_probe.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/queries/col_file.h"
#include "world/region/world_provider.h"

namespace {

constexpr int32_t kGroundModel = 11201;
constexpr int32_t kPostModel = 11202;

// A bare physical entity of ped type, enough to give the cameras a position, heading and speed. It
// lives in the ped pool, so it can exist only between the pools' start and shutdown.
class BenchPed : public CPhysical {
 public:
  BenchPed() { SetType(kEntityTypePed); }
  // Returns null if there is no pool or an object would not fit its slot. Being noexcept, it makes
  // the new-expression yield null without running the constructor.
  static void* operator new(size_t size) noexcept {
    CPool* pool = CPools::GetPedPool();
    return pool && size <= static_cast<size_t>(pool->GetObjectSize()) ? pool->New() : nullptr;
  }
  static void operator delete(void* p) {
    if (p && CPools::GetPedPool()) CPools::GetPedPool()->Delete(p);
  }
};

// The ped provider in SetUp reads these on each call. SetUp fills them and TearDown sets them back
// to null.
BenchPed* g_player = nullptr;
BenchPed* g_opponent = nullptr;
BenchPed* g_ride = nullptr;  // stands in for the vehicle; in no sector
bool g_seated = false;

// A 20 x 20 unit ground of `cells` x `cells` quads, gently rolling.
CColModel* Ground(int32_t cells) {
  ColFileModel m;
  m.tag = kColTagCol3;
  m.versionA = 4;
  m.versionB = 1;
  m.name = "camground";
  // The area is fixed and only the mesh gets finer: 20, 40 and 80 cells give 800, 3,200 and 12,800
  // triangles.
  const float step = 20.0f / static_cast<float>(cells);
  for (int32_t j = 0; j <= cells; ++j)
    for (int32_t i = 0; i <= cells; ++i) {
      const float x = i * step, y = j * step;
      m.vertices.push_back({x, y, 0.3f * std::sin(x * 0.7f) * std::cos(y * 0.5f)});
    }
  // Row-major vertex index, with cells + 1 vertices in a row: for 20 cells, (1, 2) is 2 * 21 + 1 =
  // 43. It must fit uint16_t, which holds up to 255 cells.
  const auto at = [&](int32_t i, int32_t j) { return static_cast<uint16_t>(j * (cells + 1) + i); };
  for (int32_t j = 0; j < cells; ++j)
    for (int32_t i = 0; i < cells; ++i) {
      // The two triangles share the diagonal from (i, j) to (i + 1, j + 1), and both wind
      // clockwise seen from above. Keep the order the same if a corner changes.
      m.faces.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j), 0});
      m.faces.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1), 0});
    }
  // Bounds and tree are made before the chunk is written, so they go into it with the faces.
  FitColBounds(m);
  AttachColTree(m);
  const std::vector<uint8_t> chunk = WriteColChunk(m);
  auto* model = new CColModel;
  ReadCollisionBody(chunk.data() + 36, *model, static_cast<uint32_t>(chunk.size() - 36), m.versionA,
                    m.versionB);
  return model;
}

// Built directly in memory, with a single box and no file chunk. The box stands on z = 0, so a
// post placed at ground level rises 3 units.
CColModel* Post() {
  auto* m = new CColModel;
  m->data = new CColData;
  m->hasParts = 1;
  const CVector mn(-0.3f, -0.3f, 0.0f), mx(0.3f, 0.3f, 3.0f);
  m->SetBoundingBox(mn, mx);
  // The sphere encloses the box: its radius is half the diagonal, about 1.56, around a centre at
  // height 1.5.
  m->boundingSphere.Set(0.5f * (mx - mn).Magnitude(), 0.5f * (mn + mx));
  // MemAllocate hands back raw memory, so the box is constructed in place before it is set.
  m->data->boxes = static_cast<CColBox*>(MemAllocate(sizeof(CColBox)));
  new (m->data->boxes) CColBox();
  m->data->boxes[0].Set(mn, mx);
  m->data->numBoxes = 1;
  return m;
}

void SetUp(int32_t cells, bool seated) {
  WireGame();
  plat::SetLogMuted(true);
  plat::SetCallRecording(false);
  CPools::Initialise();
  CMatrixLinkList::Init();
  InitSafeReferences();
  CModelInfo::Initialise();
  CWorld::Initialise();
  InitSphereProbe();
  // Static, as the service slot keeps its address. It looks up the globals when called, so it can
  // be installed before the peds are made.
  static struct BenchPeds : DemoPedProvider {
    CEntity* PlayerPedEntity() override { return g_player; }
    bool ReadCameraPedState(const CEntity* e, CameraPedState& out) override {
      // Only the player has a state to report; for other entities the call fails and leaves the
      // output untouched.
      if (e != g_player) return false;
      out = CameraPedState{};
      out.vehicle = g_seated ? g_ride : nullptr;
      out.seated = g_seated;
      // When seated, the ride is reported as a bike.
      out.vehicleIsBike = g_seated;
      return true;
    }
    void SetHeadingNow(CEntity*, float) override {}
    int32_t PedPoolSize() override { return 0; }
  } peds;
  ServiceSlot<PedService>::Set(&peds);
  static WorldProvider world;
  ServiceSlot<WorldService>::Set(&world);
  CFrameTimer::m_timeStep = CFrameTimer::m_timeStepUnclamped = 1.0f;
  CFrameTimer::m_gameTimeMs = 1000;
  plat::CSRand(7);
  CModelInfo::AddSimpleModel(kGroundModel, "camground")->SetColModel(Ground(cells), true);
  CModelInfo::AddSimpleModel(kPostModel, "campost")->SetColModel(Post(), true);
  auto* ground = new CBuilding;
  ground->SetModelIndexNoCreate(kGroundModel);
  ground->SetPositionXYZ(0.0f, 0.0f, 0.0f);
  CWorld::Add(ground);
  // The posts stand about 4.2 and 3.6 units from the middle, next to the circle of radius 4 that
  // Step follows, so each lap passes close to both.
  for (const CVector& at : {CVector(7.0f, 7.0f, 0.0f), CVector(13.0f, 12.0f, 0.0f)}) {
    auto* post = new CBuilding;
    post->SetModelIndexNoCreate(kPostModel);
    post->SetPositionXYZ(at.x, at.y, at.z);
    CWorld::Add(post);
  }
  // None of the three is passed to CWorld::Add; Step moves them by setting their positions.
  g_player = new BenchPed;
  g_opponent = new BenchPed;
  g_ride = new BenchPed;
  g_seated = seated;
  g_player->SetPositionXYZ(10.0f, 10.0f, 1.0f);
  g_opponent->SetPositionXYZ(10.0f, 12.0f, 1.0f);
  // The camera comes last, when the services, the world and the peds it may ask for are in place.
  ConstructCameraManager();
  TheCamera.Reset();
}

void TearDown() {
  // Camera state is reset before the peds it may refer to are deleted. The peds go next, because
  // their operator delete returns memory to a pool that must still exist.
  ResetCameraState();
  delete g_player;
  delete g_opponent;
  delete g_ride;
  g_player = g_opponent = g_ride = nullptr;
  CWorld::ShutDown();
  CModelInfo::ShutDown();
  // The probe's model sits in the collision-model pool: free it while the pool is there.
  ReleaseSphereProbeModel();
  CPools::ShutDown();
}

// The player circles the middle of the ground; the opponent keeps 2 ahead.
void Step(uint32_t frame) {
  // A tenth of a degree a frame, so a lap takes 3,600 frames. At frame 900 the angle is 90 degrees
  // and the player stands at (10, 14).
  const float a = static_cast<float>(frame % 3600) * 0.0017453292f;
  const CVector at(10.0f + 4.0f * std::cos(a), 10.0f + 4.0f * std::sin(a), 1.0f);
  g_player->SetHeading(a);
  g_player->SetPositionXYZ(at.x, at.y, at.z);
  // The speed points along the circle's tangent. Positions are set from the angle and are not
  // integrated from it.
  g_player->moveSpeed = CVector(-0.1f * std::sin(a), 0.1f * std::cos(a), 0.0f);
  g_ride->SetHeading(a);
  g_ride->SetPositionXYZ(at.x, at.y, at.z);
  g_ride->moveSpeed = g_player->moveSpeed;
  // Ahead means along the same tangent: at angle 0 the player is at (14, 10) and the opponent at
  // (14, 12).
  g_opponent->SetPositionXYZ(at.x - 2.0f * std::sin(a), at.y + 2.0f * std::cos(a), 1.0f);
  CFrameTimer::m_gameTimeMs += 20;
}

int32_t Cells(const benchmark::State& state) { return static_cast<int32_t>(state.range(0)); }

// Selects the camera and runs one frame outside the timed loop, so the first update after the
// switch is not measured.
void Activate(int32_t slot) {
  TheCamera.SetDesiredController(slot, 0, true, nullptr, 0);
  Step(0);
  TheCamera.Process();
}

void BM_FightCameraStep(benchmark::State& state) {
  SetUp(Cells(state), false);
  // Set before Activate, so the fight camera's first update already has its opponent.
  TheCamera.secondTarget.Set(g_opponent);
  Activate(kCameraSlotFight);
  uint32_t frame = 0;
  for (auto _ : state) {
    Step(++frame);
    TheCamera.Process();
    benchmark::DoNotOptimize(TheCamera.frame.position);
  }
  // Cleared before TearDown deletes the opponent it points to.
  TheCamera.secondTarget.Set(nullptr);
  TearDown();
}
BENCHMARK(BM_FightCameraStep)->Arg(20)->Arg(40)->Arg(80);

void BM_VehicleCameraStep(benchmark::State& state) {
  // Seated, so the provider names g_ride as the player's vehicle.
  SetUp(Cells(state), true);
  Activate(kCameraSlotVehicle);
  uint32_t frame = 0;
  for (auto _ : state) {
    Step(++frame);
    TheCamera.Process();
    benchmark::DoNotOptimize(TheCamera.frame.position);
  }
  TearDown();
}
BENCHMARK(BM_VehicleCameraStep)->Arg(20)->Arg(40)->Arg(80);

// The peer: one capsule from above the player back to where a camera would
// stand, against the same world.
void BM_BareCapsuleQuery(benchmark::State& state) {
  SetUp(Cells(state), false);
  uint32_t frame = 0;
  CColContact contacts[32];
  for (auto _ : state) {
    Step(++frame);
    // The capsule starts 1 unit above the player and ends 2.5 behind and 0.5 higher, with radius
    // 0.27. For a player at (14, 10, 1) facing +y, it runs from (14, 10, 2) to (14, 7.5, 2.5).
    const CVector look = g_player->GetPosition() + CVector(0.0f, 0.0f, 1.0f);
    CVector back;
    g_player->GetForward(back);
    CColCapsule capsule;
    capsule.Set(look, look - 2.5f * back + CVector(0.0f, 0.0f, 0.5f), 0.27f);
    // The limit of 32 must match the size of the contacts array, which is reused each frame.
    CapsuleQuery query(capsule, 0x89, contacts, 32);
    benchmark::DoNotOptimize(query.Run());
  }
  // Contacts are cleared while the world and pools they may refer to still stand.
  for (CColContact& c : contacts) c.Clear();
  TearDown();
}
BENCHMARK(BM_BareCapsuleQuery)->Arg(20)->Arg(40)->Arg(80);

}  // namespace
