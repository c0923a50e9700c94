// World queries and the collision step over a 10,000-triangle terrain placed
// as a building across 16 sectors (plus 40 box buildings for the step):
//   IsLineOfSightClear, FindFirstLineHit, TestVerticalLine per query, each
//     beside Bullet's ray test (btBvhTriangleMeshShape::performRaycast) on the
//     same terrain triangles (these query worlds hold no box buildings, so
//     both sides ray the terrain alone);
//   one CWorld::Process frame with 275 falling and sliding objects and as
//     many peds as the ped pool holds (the fixed pools cannot hold 400
//     physicals) against that static collision: p50/p99 per frame and
//     new-expressions per frame (should be zero once warm); the peer is
//     BM_WorldProcess in world_bench.cpp, the same frame without collision.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/demo_providers.h"
#include "app/game_wiring.h"
#include "platform/call_record.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "bench/bumpy_terrain.h"
#include "tools/lib/col_file_writer.h"
#include "world/queries/col_file.h"
#include "world/collision/col_model.h"
#include "world/entities/world_collision.h"
#include "world/entities/building.h"
#include "world/entities/object.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/region/world_provider.h"
#include "services/action_tree_service.h"
#include "services/audio_service.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "services/weapon_service.h"

#if GAME_BENCH_BULLET
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#endif

// Times world queries and whole frames against a scene that is rebuilt on each call of a
// benchmark. SetUpQueryWorld starts the pools, models and world, places the terrain, and fills
// g_scene with the rays, points and triangles that the query loops and the Bullet runs then read,
// so both sides answer the same questions. Set-up and TearDownQueryWorld stay outside the timed
// loops. The frame benchmark adds moving bodies, runs warm-up frames, then takes the difference of
// two BenchNewCount readings; that counter is defined in world_bench.cpp, so the two must be
// linked together.
uint64_t BenchNewCount();

namespace {

// A power of two, so the running index q++ % kQueries stays in step even if q itself wraps round.
constexpr int kQueries = 1024;
constexpr int32_t kTerrainModel = 11001;
constexpr int32_t kBoxModel = 11002;
constexpr int32_t kBallModel = 11003;

class BenchPed : public CPhysical {
 public:
  BenchPed() { SetType(kEntityTypePed); }
  // Being noexcept matters: a null result then makes the new-expression skip the constructor and
  // yield null, which the spawn loop tests to learn that no more peds fit. A slot smaller than the
  // object is refused rather than overrun. Peds made here bypass the global operator new, so they
  // do not add to BenchNewCount.
  static void* operator new(size_t size) noexcept {
    CPool* pool = CPools::GetPedPool();
    return pool && size <= static_cast<size_t>(pool->GetObjectSize()) ? pool->New() : nullptr;
  }
  static void operator delete(void* p) {
    if (p && CPools::GetPedPool()) CPools::GetPedPool()->Delete(p);
  }
};

// Shared by the benchmarks and refilled by each SetUpQueryWorld. The faces hold indices into
// vertices, so the two must come from the same terrain model; rays and points hold kQueries
// entries each.
struct QueryScene {
  std::vector<CVector> vertices;
  std::vector<ColFileFace> faces;
  std::vector<CColLine> rays;
  std::vector<CVector> points;
  bool built = false;
};
QueryScene g_scene;

// Sends the terrain through the file format: it is written as a chunk, and the body reader is then
// started past the header, the name and two 4-byte fields, with the size reduced by the same
// offset. A failed read deletes the half-built model and returns null.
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

// Takes raw storage and constructs each element in place, so the array must not be released with
// delete[].
template <typename T>
T* Parts(int32_t n) {
  T* p = static_cast<T*>(MemAllocate(sizeof(T) * static_cast<size_t>(n)));
  for (int32_t i = 0; i < n; ++i) new (p + i) T();
  return p;
}

// Builds a model with a single box or sphere part. The bounding sphere has half the box's diagonal
// as radius: for (-2,-2,0) to (2,2,8) that is half of sqrt(96), about 4.9, around (0,0,4).
CColModel* SimpleModel(bool box, const CVector& mn, const CVector& mx) {
  auto* m = new CColModel;
  m->data = new CColData;
  m->hasParts = 1;
  m->SetBoundingBox(mn, mx);
  m->boundingSphere.Set(0.5f * (mx - mn).Magnitude(), 0.5f * (mn + mx));
  if (box) {
    m->data->boxes = Parts<CColBox>(1);
    m->data->boxes[0].Set(mn, mx);
    m->data->numBoxes = 1;
  } else {
    m->data->spheres = Parts<CColSphere>(1);
    // The part's radius comes from the x extent alone, so the bounds should be a cube. For the 0.4
    // ball it is 0.4, while the bounding sphere, which reaches the corners, has about 0.69.
    m->data->spheres[0].Set(0.5f * (mx.x - mn.x), 0.5f * (mn + mx));
    m->data->numSpheres = 1;
  }
  return m;
}

// The random generators are seeded afresh here, so repeated calls produce the same scene. The
// pools must be up before the first building is created, and the models registered before an
// entity names them.
void SetUpQueryWorld(bool boxes) {
  WireGame();
  plat::SetLogMuted(true);
  plat::SetCallRecording(false);
  CPools::Initialise();
  CMatrixLinkList::Init();
  InitSafeReferences();
  CModelInfo::Initialise();
  CWorld::Initialise();
  // No player: the queries meet no player ped.
  static struct NoPlayerPeds : DemoPedProvider {
    CEntity* PlayerPedEntity() override { return nullptr; }
  } peds;
  ServiceSlot<PedService>::Set(&peds);
  // The real collision models answer the entities.
  static WorldProvider world;
  // Static because the slot is given its address, and the provider has to outlive this function.
  ServiceSlot<WorldService>::Set(&world);
  // The owners above the world's collision answer none.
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
  ColFileModel m = MakeBumpyTerrain(0);
  FitColBounds(m);
  AttachColTree(m, kColTreeLeafDefault);
  // Kept for the Bullet runs, which build their mesh from these triangles.
  g_scene.faces = m.faces;
  g_scene.vertices = StoredVertices(m);
  CModelInfo::AddSimpleModel(kTerrainModel, "bterrain")->SetColModel(ReadTerrain(m), true);
  CModelInfo::AddSimpleModel(kBoxModel, "bbox")
      ->SetColModel(SimpleModel(true, CVector(-2, -2, 0), CVector(2, 2, 8)), true);
  CModelInfo::AddSimpleModel(kBallModel, "bball")
      ->SetColModel(SimpleModel(false, CVector(-0.4f, -0.4f, -0.4f), CVector(0.4f, 0.4f, 0.4f)),
                    true);
  auto* t = new CBuilding;
  t->SetModelIndexNoCreate(kTerrainModel);
  t->SetPositionXYZ(0, 0, 0);
  CWorld::Add(t);
  std::mt19937 rng(100);
  std::uniform_real_distribution<float> xy(-95.0f, 95.0f);
  for (int i = 0; i < 40; ++i) {
    const CVector at(xy(rng), xy(rng), 0.0f);
    if (!boxes) continue;  // the same draws either way, so the queries stay put
    auto* b = new CBuilding;
    b->SetModelIndexNoCreate(kBoxModel);
    b->SetPositionXYZ(at.x, at.y, at.z);
    CWorld::Add(b);
  }
  g_scene.rays.clear();
  g_scene.points.clear();
  std::uniform_real_distribution<float> h(-5.0f, 10.0f);
  for (int i = 0; i < kQueries; ++i) {
    g_scene.rays.push_back(
        CColLine(CVector(xy(rng), xy(rng), h(rng)), CVector(xy(rng), xy(rng), h(rng))));
    // The vertical probes start at z = 20 and are cast down to -20.
    g_scene.points.push_back(CVector(xy(rng), xy(rng), 20.0f));
  }
}

// Shuts down in the reverse order of set-up: world, then models, then pools.
void TearDownQueryWorld() {
  CWorld::ShutDown();
  CModelInfo::ShutDown();
  CPools::ShutDown();
}

void BM_IsLineOfSightClear(benchmark::State& state) {
  SetUpQueryWorld(false);
  size_t q = 0;
  for (auto _ : state) {
    const CColLine& r = g_scene.rays[q++ % kQueries];
    benchmark::DoNotOptimize(CWorld::IsLineOfSightClear(r.start, r.end, 0x1));
  }
  TearDownQueryWorld();
}
BENCHMARK(BM_IsLineOfSightClear);

void BM_FindFirstLineHit(benchmark::State& state) {
  SetUpQueryWorld(false);
  size_t q = 0;
  CColContact c;
  CEntity* e = nullptr;
  for (auto _ : state) {
    const CColLine& r = g_scene.rays[q++ % kQueries];
    benchmark::DoNotOptimize(CWorld::FindFirstLineHit(r.start, r.end, c, e, 0x1, false, 0));
  }
  // The contact lives until the function returns, which is after the teardown, so it is emptied
  // while the world still exists.
  c.Clear();
  TearDownQueryWorld();
}
BENCHMARK(BM_FindFirstLineHit);

void BM_TestVerticalLine(benchmark::State& state) {
  SetUpQueryWorld(false);
  size_t q = 0;
  CColContact c;
  CEntity* e = nullptr;
  for (auto _ : state) {
    const CVector& p = g_scene.points[q++ % kQueries];
    benchmark::DoNotOptimize(CWorld::TestVerticalLine(p, -20.0f, c, e, 0x1, nullptr));
  }
  c.Clear();
  TearDownQueryWorld();
}
BENCHMARK(BM_TestVerticalLine);

#if GAME_BENCH_BULLET
btVector3 Bt(const CVector& v) { return btVector3(v.x, v.y, v.z); }

struct ClosestRay : btTriangleRaycastCallback {
  ClosestRay(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to) {}
  // Bullet stores the returned value as the new limit, so returning the smallest fraction drops
  // farther triangles. Hits at 0.6 and then 0.3 leave 0.3; a ray that hits nothing keeps the
  // initial 1.
  btScalar reportHit(const btVector3&, btScalar fraction, int, int) override {
    if (fraction < m_hitFraction) m_hitFraction = fraction;
    return m_hitFraction;
  }
};

// Bullet's ray test on the terrain's triangles: the same rays (first hit),
// then the same vertical probes.
void BM_RayTest_Bullet(benchmark::State& state) {
  SetUpQueryWorld(false);
  btTriangleMesh mesh;
  for (const ColFileFace& f : g_scene.faces)
    mesh.addTriangle(Bt(g_scene.vertices[f.a]), Bt(g_scene.vertices[f.b]),
                     Bt(g_scene.vertices[f.c]), false);
  // The tree is built in this constructor, so the mesh must already be full. The shape refers to
  // the mesh without copying it; declaring the mesh first makes it outlive the shape.
  btBvhTriangleMeshShape shape(&mesh, true);
  const bool vertical = state.range(0) == 1;
  size_t q = 0;
  for (auto _ : state) {
    CVector a, b;
    if (vertical) {
      a = g_scene.points[q++ % kQueries];
      b = CVector(a.x, a.y, -20.0f);
    } else {
      const CColLine& r = g_scene.rays[q++ % kQueries];
      a = r.start;
      b = r.end;
    }
    // A new callback for each ray, because the hit fraction of the last one would cut the next one
    // short.
    ClosestRay cb(Bt(a), Bt(b));
    shape.performRaycast(&cb, cb.m_from, cb.m_to);
    benchmark::DoNotOptimize(cb.m_hitFraction);
  }
  TearDownQueryWorld();
}
BENCHMARK(BM_RayTest_Bullet)->Arg(0)->Arg(1);
#endif

// Every one of the 1,024 queries once an iteration, so instruction counts
// (callgrind) cover the same queries whatever the iteration count: 0 line
// of sight, 1 first line hit, 2 vertical line, 3 and 4 Bullet's rays and
// vertical probes.
void BM_LineQueriesAll(benchmark::State& state) {
  SetUpQueryWorld(false);
  const int64_t kind = state.range(0);
#if GAME_BENCH_BULLET
  btTriangleMesh mesh;
  for (const ColFileFace& f : g_scene.faces)
    mesh.addTriangle(Bt(g_scene.vertices[f.a]), Bt(g_scene.vertices[f.b]),
                     Bt(g_scene.vertices[f.c]), false);
  btBvhTriangleMeshShape shape(&mesh, true);
#endif
  CColContact c;
  CEntity* e = nullptr;
  // One iteration is 1,024 queries, so a reported 512 microseconds means 0.5 per query.
  for (auto _ : state) {
    for (int q = 0; q < kQueries; ++q) {
      const CColLine& r = g_scene.rays[static_cast<size_t>(q)];
      const CVector& p = g_scene.points[static_cast<size_t>(q)];
      switch (kind) {
        case 0:
          benchmark::DoNotOptimize(CWorld::IsLineOfSightClear(r.start, r.end, 0x1));
          break;
        case 1:
          benchmark::DoNotOptimize(CWorld::FindFirstLineHit(r.start, r.end, c, e, 0x1, false, 0));
          break;
        case 2:
          benchmark::DoNotOptimize(CWorld::TestVerticalLine(p, -20.0f, c, e, 0x1, nullptr));
          break;
#if GAME_BENCH_BULLET
        default: {
          const CVector a = kind == 3 ? r.start : p;
          const CVector b = kind == 3 ? r.end : CVector(p.x, p.y, -20.0f);
          ClosestRay cb(Bt(a), Bt(b));
          shape.performRaycast(&cb, cb.m_from, cb.m_to);
          benchmark::DoNotOptimize(cb.m_hitFraction);
          break;
        }
#else
        // Without Bullet, kinds 3 and 4 still run but time an empty loop.
        default:
          break;
#endif
      }
    }
  }
  c.Clear();
  TearDownQueryWorld();
}
BENCHMARK(BM_LineQueriesAll)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// A ball that lands dead (the object layer's contact response in brief).
class BenchBall : public CObject {
 public:
  // The base runs first, so the resting flag tested here is the one it leaves behind. The turn at
  // 90 takes its sign from the position instead of negating the speed: at x = 91 a speed of 0.2
  // becomes -0.2 and stays so on later passes, even while the ball is still outside.
  void ProcessCollision(int32_t pass) override {
    CObject::ProcessCollision(pass);
    if (physFlagsB & kPhysBResting) moveSpeed.z = 0.0f;
    // Keep them moving so the frame stays busy.
    const CVector& p = GetPosition();
    if (std::abs(p.x) > 90.0f)
      moveSpeed.x = p.x > 0 ? -std::abs(moveSpeed.x) : std::abs(moveSpeed.x);
    if (std::abs(p.y) > 90.0f)
      moveSpeed.y = p.y > 0 ? -std::abs(moveSpeed.y) : std::abs(moveSpeed.y);
  }
  void ProcessControl() override {
    CObject::ProcessControl();
    // Cleared after the base call, so the count cannot build up from frame to frame.
    restCounter = 0;
  }
};

void BM_WorldProcessAgainstCollision(benchmark::State& state) {
  SetUpQueryWorld(true);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> xy(-90.0f, 90.0f), v(-0.3f, 0.3f);
  int made = 0;
  // 400 is only an upper limit: the first 275 are balls, the rest peds, and the first failed
  // allocation ends the loop. The number really made is reported as "bodies".
  for (int i = 0; i < 400; ++i) {
    CPhysical* p =
        i < 275 ? static_cast<CPhysical*>(new BenchBall) : static_cast<CPhysical*>(new BenchPed);
    if (!p) break;
    ++made;
    p->SetModelIndexNoCreate(kBallModel);
    p->AllocateMatrix();
    p->SetPositionXYZ(xy(rng), xy(rng), 6.0f);
    p->SetFlag(kEfCollidable, true);
    p->mass = p->turnMass = 5.0f;
    p->moveSpeed = CVector(v(rng), v(rng), -0.01f);
    CWorld::Add(p);
  }
  // The counter moves on before every frame: warm-up uses 1 to 64, and the timed loop continues
  // from 65.
  uint32_t frame = 1;
  for (int i = 0; i < 64; ++i) {
    CFrameTimer::m_frameCounter = frame++;
    CWorld::Process();
  }
  std::vector<double> micros;
  // Reserved before the first count is read, so this allocation is not charged to the frames. The
  // capacity test in the loop keeps the vector from growing; frames beyond its capacity are left
  // out of the percentiles but still count in news_per_frame.
  micros.reserve(1 << 16);
  const uint64_t newsBefore = BenchNewCount();
  uint64_t frames = 0;
  for (auto _ : state) {
    CFrameTimer::m_frameCounter = frame++;
    const auto t0 = std::chrono::steady_clock::now();
    CWorld::Process();
    const auto t1 = std::chrono::steady_clock::now();
    if (micros.size() < micros.capacity())
      micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    ++frames;
  }
  const uint64_t news = BenchNewCount() - newsBefore;
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    // With 1,000 sorted samples these are entries 500 and 990.
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  }
  state.counters["bodies"] = made;
  // Counted once after the timed loop, so it shows the length of the moving list at the end of the
  // run, not an average.
  int32_t moving = 0;
  for (PtrNode* n = CWorld::ms_movingList; n; n = GetNextPtrNode(n)) ++moving;
  state.counters["moving"] = moving;
  state.counters["news_per_frame"] = frames ? static_cast<double>(news) / frames : 0.0;
  TearDownQueryWorld();
}
BENCHMARK(BM_WorldProcessAgainstCollision)->Unit(benchmark::kMicrosecond);

}  // namespace
