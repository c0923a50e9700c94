// The thrown ball's step (sweep, bounce, roll) for 1, 8 and 32 balls over the demo's
// dodgeball court, a 20 x 20 unit floor of 800 triangles round the court's 10 x 10, beside
// Bullet's swept sphere over the same triangles for the same moves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <new>
#include <random>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "minigames/dodgeball/dodgeball_ball.h"
#include "platform/call_record.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "services/service_slot.h"
#include "services/world_service.h"
#include "tools/lib/col_file_writer.h"
#include "world/collision/col_model.h"
#include "world/entities/building.h"
#include "world/entities/object.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/queries/col_file.h"
#include "world/region/world_provider.h"

#if GAME_BENCH_BULLET
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#endif

namespace {

constexpr int32_t kCourtModel = 30;
constexpr int32_t kBallModel = 31;
constexpr float kBallRadius = 0.15f;
constexpr float kHalf = 10.0f;

// Builds a flat grid at height 0 from -10 to 10 in x and y: 21 x 21 = 441 vertices one unit apart,
// and 20 x 20 cells of two triangles each, 800 in all.
ColFileModel CourtFloor() {
  ColFileModel m;
  m.tag = kColTagCol3;
  m.versionA = 4;
  m.versionB = 1;
  m.name = "court";
  const int n = 20;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      m.vertices.push_back({-kHalf + i * (2 * kHalf / n), -kHalf + j * (2 * kHalf / n), 0.0f});
  // Vertices were pushed row by row, so (i, j) is number j * 21 + i: (0, 1) is 21 and the last,
  // (20, 20), is 440, well within 16 bits.
  const auto at = [&](int i, int j) { return static_cast<uint16_t>(j * (n + 1) + i); };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Both triangles share the cell's diagonal and wind the same way, clockwise seen from above;
      // the first cell gives 0, 22, 1 and 0, 21, 22. Turning one round would make its normal
      // oppose its neighbour's.
      m.faces.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j), 0});
      m.faces.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1), 0});
    }
  FitColBounds(m);
  AttachColTree(m);
  return m;
}

// The floor's model is held here: one made with new would come from the pools.
CColModel g_court;
CColModel g_ball;
// The floor's triangles kept apart from g_court, for the Bullet mesh to be built from.
std::vector<CVector> g_vertices;
std::vector<ColFileFace> g_faces;

// Made once: the models outlive every benchmark's world.
void BuildModels() {
  // Later worlds reuse the models, and a second run would append the floor's vertices to
  // g_vertices again.
  static bool built = false;
  if (built) return;
  built = true;
  const ColFileModel floor = CourtFloor();
  for (const CVector& p : floor.vertices) {
    CColVertex q;
    // Passing each point through CColVertex gives Bullet the coordinates as the game's vertex type
    // returns them, with any rounding that brings.
    q.Set(p);
    g_vertices.push_back(q.Get());
  }
  g_faces = floor.faces;
  const std::vector<uint8_t> chunk = WriteColChunk(floor);
  // The pointer and the size both skip the same 36 bytes at the front of the chunk, so the two
  // must change together.
  ReadCollisionBody(chunk.data() + 36, g_court, static_cast<uint32_t>(chunk.size() - 36),
                    floor.versionA, floor.versionB);
  g_ball.data = new CColData;
  g_ball.hasParts = 1;
  g_ball.data->spheres = static_cast<CColSphere*>(MemAllocate(sizeof(CColSphere)));
  // MemAllocate returns raw memory, so the sphere is constructed in place before Set is called on
  // it.
  new (g_ball.data->spheres) CColSphere;
  g_ball.data->spheres[0].Set(kBallRadius, CVector());
  g_ball.data->numSpheres = 1;
  // The bounding sphere and box both fit the single collision sphere exactly; a change of radius
  // has to reach all three, which kBallRadius sees to.
  g_ball.boundingSphere.Set(kBallRadius, CVector());
  g_ball.SetBoundingBox(CVector(-kBallRadius, -kBallRadius, -kBallRadius),
                        CVector(kBallRadius, kBallRadius, kBallRadius));
}

// Where a ball starts and how it moves; the Bullet benchmark also uses it as the ball's running
// state.
struct Launch {
  CVector at, velocity;
};
// The fixed seed gives the same launches for the same count in both benchmarks, and a smaller
// count is the beginning of a larger one. Balls start within 4 units of the centre, 0.5 to 2 above
// the floor, moving down at 0.1.
std::vector<Launch> Launches(int32_t count) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> xy(-4.0f, 4.0f), h(0.5f, 2.0f), v(-0.3f, 0.3f);
  std::vector<Launch> out;
  for (int32_t i = 0; i < count; ++i)
    out.push_back({CVector(xy(rng), xy(rng), h(rng)), CVector(v(rng), v(rng), -0.1f)});
  return out;
}

// A game world holding the court and the balls for one benchmark run. The constructor sets up the
// pools and model table before it makes entities, and the destructor takes the world, the models
// and the pools down in the opposite order.
struct BallWorld {
  std::vector<CObject*> balls;
  std::vector<Launch> launches;
  WorldProvider world;

  explicit BallWorld(int32_t count) {
    plat::SetLogMuted(true);
    plat::SetCallRecording(false);
    CPools::Initialise();
    CMatrixLinkList::Init();
    InitSafeReferences();
    CModelInfo::Initialise();
    CWorld::Initialise();
    // The slot holds a pointer to this object's own member, so the destructor clears it before
    // that member goes.
    ServiceSlot<WorldService>::Set(&world);
    // A step of exactly 1 lets the Bullet benchmark add velocities and gravity without a time
    // factor.
    CFrameTimer::m_timeStep = CFrameTimer::m_timeStepUnclamped = 1.0f;
    CFrameTimer::m_gameTimeMs = 1000;
    plat::CSRand(3);
    BuildModels();
    // The model table is set up afresh for each world, while the collision models it is given here
    // are the shared globals.
    CModelInfo::AddSimpleModel(kCourtModel, "court")->SetColModel(&g_court, false);
    CModelInfo::AddSimpleModel(kBallModel, "ball")->SetColModel(&g_ball, false);
    auto* ground = new CBuilding;
    ground->SetModelIndexNoCreate(kCourtModel);
    ground->SetPositionXYZ(0.0f, 0.0f, 0.0f);
    CWorld::Add(ground);
    launches = Launches(count);
    for (size_t i = 0; i < launches.size(); ++i) {
      auto* o = new CObject;
      o->SetModelIndexNoCreate(kBallModel);
      o->AllocateMatrix();
      o->SetFlag(kEfCollidable, true);
      o->objectKind = kObjectKindBall;
      o->physFlagsA = kPhysAGravity | kPhysANoGroundProbe;
      o->mass = o->turnMass = 1.0f;
      CWorld::Add(o);
      balls.push_back(o);
      Relaunch(i);
    }
  }
  ~BallWorld() {
    ServiceSlot<WorldService>::Set(nullptr);
    CWorld::ShutDown();
    CModelInfo::ShutDown();
    CPools::ShutDown();
  }
  // Puts ball i back to its stored launch. Rolling contact and the skip-collision flag are cleared
  // too, so that nothing from the previous flight carries over into the new one.
  void Relaunch(size_t i) {
    CObject* o = balls[i];
    o->SetPositionXYZ(launches[i].at.x, launches[i].at.y, launches[i].at.z);
    o->moveSpeed = launches[i].velocity;
    o->turnSpeed = CVector();
    o->physFlagsA = static_cast<uint8_t>(o->physFlagsA & ~kPhysARollingContact);
    o->SetFlag(kEfSkipCollisionOnce, false);
  }
};

// A ball let go again once it rests or leaves the floor, so every step has work.
void BM_DodgeballBallStep(benchmark::State& state) {
  BallWorld w(static_cast<int32_t>(state.range(0)));
  int64_t steps = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < w.balls.size(); ++i) {
      CObject* o = w.balls[i];
      ProcessDodgeballBallCollision(o);
      const CVector& p = o->GetPosition();
      // The squared speed limit of 1e-6 means a speed under 0.001. The side limit is 9, one unit
      // inside the floor's edge, so a ball is relaunched before it can run off the triangles.
      if (o->moveSpeed.MagnitudeSqr() < 1e-6f || std::fabs(p.x) > kHalf - 1 ||
          std::fabs(p.y) > kHalf - 1 || p.z < 0.0f)
        w.Relaunch(i);
      // Counts balls, not loop passes, so the reported rate is per ball step and can be compared
      // across 1, 8 and 32 balls.
      ++steps;
    }
  }
  state.SetItemsProcessed(steps);
}
BENCHMARK(BM_DodgeballBallStep)->Arg(1)->Arg(8)->Arg(32);

#if GAME_BENCH_BULLET

btVector3 Bt(const CVector& v) { return btVector3(v.x, v.y, v.z); }

// Keeps the smallest hit fraction over all triangles reported. Bullet starts m_hitFraction at 1,
// so a value still at 1 after the cast means the sphere's path was clear.
struct ClosestCast : btTriangleConvexcastCallback {
  ClosestCast(const btConvexShape* shape, const btTransform& from, const btTransform& to)
      : btTriangleConvexcastCallback(shape, from, to, btTransform::getIdentity(), 0.0f) {}
  btScalar reportHit(const btVector3&, const btVector3&, btScalar fraction, int, int) override {
    if (fraction < m_hitFraction) m_hitFraction = fraction;
    return m_hitFraction;
  }
};

// The same balls' moves (one sweep a step, gravity and the floor's bounce by hand) through
// Bullet's swept sphere over the floor's triangles.
void BM_DodgeballBallStep_BulletSweep(benchmark::State& state) {
  BallWorld w(1);  // the floor's triangles, decoded as the game holds them
  btTriangleMesh mesh;
  for (const ColFileFace& f : g_faces)
    mesh.addTriangle(Bt(g_vertices[f.a]), Bt(g_vertices[f.b]), Bt(g_vertices[f.c]), false);
  // The tree is built from the mesh here, so the triangles have to be added first; the shape goes
  // on referring to the mesh, which must outlive it.
  btBvhTriangleMeshShape shape(&mesh, true);
  btSphereShape sphere(kBallRadius + 0.0001f);
  std::vector<Launch> balls = Launches(static_cast<int32_t>(state.range(0)));
  const std::vector<Launch> starts = balls;
  int64_t steps = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < balls.size(); ++i) {
      Launch& b = balls[i];
      CVector d = b.velocity;
      // Half of one step's gravity, as in v + a / 2 for a step of 1: a ball falling at 0.1 moves
      // 0.104 down, and its speed becomes 0.108 at the end of the step.
      d.z -= 0.5f * 0.008f;
      btTransform from, to;
      from.setIdentity();
      to.setIdentity();
      from.setOrigin(Bt(b.at));
      to.setOrigin(Bt(b.at + d));
      ClosestCast cb(&sphere, from, to);
      const btVector3 r(kBallRadius, kBallRadius, kBallRadius);
      shape.performConvexcast(&cb, from.getOrigin(), to.getOrigin(), -r, r);
      if (cb.m_hitFraction < 1.0f) {
        // On a hit the ball stops at the contact and the rest of the move is dropped: a fraction
        // of 0.25 moves it a quarter of d. The vertical speed turns round at 0.6 of its size, so
        // -0.1 becomes 0.06, then 0.052 after gravity.
        b.at += cb.m_hitFraction * d;
        b.velocity.z = -0.6f * b.velocity.z;
      } else {
        b.at += d;
      }
      b.velocity.z -= 0.008f;
      // The same limits as in the game's benchmark, so both sides let their balls go again by one
      // rule; copying the start restores position and velocity together.
      if (b.velocity.MagnitudeSqr() < 1e-6f || std::fabs(b.at.x) > kHalf - 1 ||
          std::fabs(b.at.y) > kHalf - 1 || b.at.z < 0.0f)
        b = starts[i];
      ++steps;
    }
  }
  state.SetItemsProcessed(steps);
}
BENCHMARK(BM_DodgeballBallStep_BulletSweep)->Arg(1)->Arg(8)->Arg(32);

#endif

}  // namespace
