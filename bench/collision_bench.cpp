// Collision queries against a 10,000-triangle mesh, each beside Bullet on
// the same (quantised) triangles:
//   rays through the tree          vs btBvhTriangleMeshShape::performRaycast
//   straight-down probes likewise (the tree's vertical-line walk)
//   sphere contacts via the tree   vs processAllTriangles + SphereTriangleDetector
//   swept spheres on front faces   vs btBvhTriangleMeshShape::performConvexcast
// and the tree's own sphere and line queries against testing every triangle;
// the body's read with its vertical-line grid, and the grid alone.
// BM_RayAgreement reports how often the two ray answers differ.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench/bumpy_terrain.h"
#include "tools/lib/col_file_writer.h"
#include "world/queries/col_file.h"
#include "world/collision/col_model_queries.h"
#include "world/collision/col_tree.h"
#include "world/collision/collision_tests.h"

#if GAME_BENCH_BULLET
#include <BulletCollision/CollisionDispatch/SphereTriangleDetector.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#endif

namespace {

// Scene makes this many queries of each kind, and most loops here step through them with q++ %
// kQueries, so query 1024 is query 0 again. Paired benchmarks start at 0 and walk the same array,
// so both sides get the same queries in the same order.
constexpr int kQueries = 1024;

// A rolling height field of 50 x 100 quads (10,000 triangles) over 200 x 200
// units, facing up; vertices as the game decodes them.
struct Scene {
  // Held here, not made with new: a model made with new comes from the pools
  // when they exist, and other benchmarks shut the pools down.
  CColModel held;
  // Aims at this object's own `held`, so a copied Scene would still point into the one it was
  // copied from. GetScene hands out a reference for that reason to hold.
  CColModel* model = &held;
  std::vector<CVector> vertices;   // decoded
  std::vector<ColFileFace> faces;  // in the model's (tree) order
  std::vector<CColLine> rays;
  std::vector<CSphere> spheres;
  std::vector<CColLine> sweeps;  // downward moves
  std::vector<CColLine> drops;   // straight down, as ground probes ask

  // The order matters: bounds and tree are attached first, then faces and decoded vertices are
  // copied out, and the same model goes through the chunk writer and the game's own reader. The
  // Bullet scene is later built from those copies, so both libraries test the same geometry.
  Scene() {
    ColFileModel m = MakeBumpyTerrain(1);
    FitColBounds(m);
    AttachColTree(m);
    faces = m.faces;
    vertices = StoredVertices(m);
    const std::vector<uint8_t> chunk = WriteColChunk(m);
    // The start of the body and its length both leave out the same 36 bytes. Changing one without
    // the other would make the reader run past the chunk or stop short of its end.
    ReadCollisionBody(chunk.data() + 36, *model, static_cast<uint32_t>(chunk.size() - 36),
                      m.versionA, m.versionB);

    // The fixed seed makes runs comparable with each other. All the query kinds draw from this one
    // generator in turn, so adding or removing a draw in the loop changes every query after it.
    std::mt19937 rng(100);
    std::uniform_real_distribution<float> xy(-95, 95), tilt(-20, 20), r(0.3f, 2.0f),
        bump(-0.5f, 0.5f);
    for (int q = 0; q < kQueries; ++q) {
      const CVector top(xy(rng), xy(rng), 20.0f);
      // Falls from z 20 to -20 and drifts up to 20 units sideways on each axis, so a crossing at z
      // 0 has fraction 0.5 whatever the tilt.
      rays.emplace_back(top, CVector(top.x + tilt(rng), top.y + tilt(rng), -20.0f));
      CSphere s;
      s.Set(r(rng), {xy(rng), xy(rng), bump(rng) * 4.0f});
      spheres.push_back(s);
      // Reuses the exact x and y of the start. Any difference between the two ends would make this
      // a sloped ray and miss the vertical-line path it is meant to measure.
      drops.emplace_back(top, CVector(top.x, top.y, -20.0f));
      // Drops 20 units while moving at most 20 * 0.2 = 4 units along x and none along y, so the
      // sweeps are steep but not vertical.
      sweeps.emplace_back(CVector(top.x, top.y, 10.0f),
                          CVector(top.x + tilt(rng) * 0.2f, top.y, -10.0f));
    }
  }
};

// Built on the first call and shared from then on. The query benchmarks call it before their
// timing loop, so building the mesh and the queries isn't counted in their results.
const Scene& GetScene() {
  static const Scene scene;
  return scene;
}

// The mesh's body read as a model loads it (tree, decoded boxes and the
// vertical lines' grid), and the grid's part of that alone.
void BM_ReadMeshBody(benchmark::State& state) {
  ColFileModel m = MakeBumpyTerrain(1);
  FitColBounds(m);
  AttachColTree(m);
  const std::vector<uint8_t> chunk = WriteColChunk(m);
  for (auto _ : state) {
    // A new model each time, so each read starts from an empty one. Its destructor runs inside the
    // loop, so releasing what was read is part of the measured time.
    CColModel model;
    benchmark::DoNotOptimize(ReadCollisionBody(chunk.data() + 36, model,
                                               static_cast<uint32_t>(chunk.size() - 36), m.versionA,
                                               m.versionB));
  }
  // What the tree keeps beside its nodes, in bytes.
  const CColTree& tree = *GetScene().model->data->tree;
  // Taken from the shared scene, which is built from the same terrain call as the chunk above.
  // Boxes and wide entries are counted at one per node, and an array the tree doesn't have reports
  // 0 bytes.
  const double nodes = tree.nodeCount;
  state.counters["nodes"] = nodes;
  state.counters["boxBytes"] = tree.boxes ? nodes * sizeof(CColTreeBoxes) : 0.0;
  state.counters["wideBytes"] = tree.wide ? nodes * sizeof(CColTreeWide) : 0.0;
}
BENCHMARK(BM_ReadMeshBody)->Unit(benchmark::kMicrosecond);

void BM_BuildVerticalGrid(benchmark::State& state) {
  const CColData& d = *GetScene().model->data;
  for (auto _ : state) {
    // Uses the boxes, vertices and triangles of the loaded model, which stay unchanged, so each
    // pass does the same work. The grid belongs to the caller and is freed in the loop, so the
    // time covers both building and freeing.
    CColVerticalGrid* grid = BuildVerticalGrid(d.tree->boxes, d.tree->nodeCount, d.vertices,
                                               d.vertexCount, d.triangles, d.numTriangles);
    benchmark::DoNotOptimize(grid);
    FreeVerticalGrid(grid);
  }
}
BENCHMARK(BM_BuildVerticalGrid)->Unit(benchmark::kMicrosecond);

void BM_RayMesh_Ours(benchmark::State& state) {
  const Scene& s = GetScene();
  const CMatrix identity;
  size_t q = 0;
  for (auto _ : state) {
    CColContact c;
    // The fraction and the contact are set up afresh for each ray, so no query starts from an
    // earlier ray's answer. 1 stands for the full length of the line.
    float f = 1.0f;
    benchmark::DoNotOptimize(
        ProcessLineOfSightModel(s.rays[q++ % kQueries], identity, *s.model, c, f, 0, false));
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_RayMesh_Ours);

// Straight down through the same mesh: the vertical-line path of the walk.
void BM_VerticalMesh_Ours(benchmark::State& state) {
  const Scene& s = GetScene();
  const CMatrix identity;
  size_t q = 0;
  for (auto _ : state) {
    CColContact c;
    float f = 1.0f;
    benchmark::DoNotOptimize(
        ProcessLineOfSightModel(s.drops[q++ % kQueries], identity, *s.model, c, f, 0, false));
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_VerticalMesh_Ours);

void BM_SphereMeshContacts_Ours(benchmark::State& state) {
  const Scene& s = GetScene();
  const CColData& d = *s.model->data;
  size_t q = 0;
  for (auto _ : state) {
    CColSphere sphere;
    // Assigns only the CSphere part, centre and radius; the rest of the CColSphere stays as
    // constructed.
    static_cast<CSphere&>(sphere) = s.spheres[q++ % kQueries];
    CColContact c;
    int contacts = 0;
    // NextTriangle takes no arguments, so the walk's state lives outside this loop. Finish one
    // query before starting another, and don't start one in the body. A query with no candidates
    // returns kColTreeNoTriangle at once and the body is skipped.
    for (uint16_t i = CColTree::StartSphereQuery(d.tree, sphere.centre, sphere.radius, false);
         i != kColTreeNoTriangle; i = CColTree::NextTriangle()) {
      float best = 1e24f;  // every touching triangle gives its contact
      contacts += ProcessSphereTriangle(sphere, d.vertices, d.triangles[i], c, best);
    }
    benchmark::DoNotOptimize(contacts);
  }
}
BENCHMARK(BM_SphereMeshContacts_Ours);

void BM_SweptSphere_Ours(benchmark::State& state) {
  const Scene& s = GetScene();
  const CMatrix identity;
  size_t q = 0;
  for (auto _ : state) {
    const CColLine& m = s.sweeps[q++ % kQueries];
    CColContact c;
    float f = 1.0f;
    // The radius 0.5 has to match the btSphereShape and the box in BM_SweptSphere_Bullet, or the
    // two sweeps no longer measure the same thing.
    benchmark::DoNotOptimize(
        SweepSphereModel(m.start, m.end, 0.5f, identity, *s.model, c, f, 0, 8, false));
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_SweptSphere_Ours);

void BM_TreeSphereQuery(benchmark::State& state) {
  const Scene& s = GetScene();
  const CColData& d = *s.model->data;
  size_t q = 0;
  int64_t candidates = 0;
  for (auto _ : state) {
    const CSphere& sphere = s.spheres[q++ % kQueries];
    int hits = 0;
    for (uint16_t i = CColTree::StartSphereQuery(d.tree, sphere.centre, sphere.radius, false);
         i != kColTreeNoTriangle; i = CColTree::NextTriangle()) {
      hits += SphereIntersectsTriangle(sphere, d.vertices, d.triangles[i]);
      ++candidates;
    }
    benchmark::DoNotOptimize(hits);
  }
  // Averaged over iterations: 3000 candidates in 1000 iterations shows as 3. Set against the
  // mesh's triangle count, it tells how many exact tests the tree saves.
  state.counters["candidates"] =
      benchmark::Counter(static_cast<double>(candidates), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TreeSphereQuery);

// Runs the same exact test on the same spheres as BM_TreeSphereQuery but without the tree, so the
// gap between the two times is what the tree gains after paying for its own walk.
void BM_EveryTriangleSphereQuery(benchmark::State& state) {
  const Scene& s = GetScene();
  const CColData& d = *s.model->data;
  size_t q = 0;
  for (auto _ : state) {
    const CSphere& sphere = s.spheres[q++ % kQueries];
    int hits = 0;
    for (int32_t i = 0; i < d.numTriangles; ++i)
      hits += SphereIntersectsTriangle(sphere, d.vertices, d.triangles[i]);
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_EveryTriangleSphereQuery);

void BM_TreeLineQuery(benchmark::State& state) {
  const Scene& s = GetScene();
  const CColData& d = *s.model->data;
  size_t q = 0;
  int64_t candidates = 0;
  for (auto _ : state) {
    const CColLine& line = s.rays[q++ % kQueries];
    int hits = 0;
    for (uint16_t i = CColTree::StartLineQuery(d.tree, line); i != kColTreeNoTriangle;
         i = CColTree::NextTriangle()) {
      hits += LineIntersectsTriangle(line, d.vertices, d.triangles[i]);
      ++candidates;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["candidates"] =
      benchmark::Counter(static_cast<double>(candidates), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TreeLineQuery);

void BM_EveryTriangleLineQuery(benchmark::State& state) {
  const Scene& s = GetScene();
  const CColData& d = *s.model->data;
  size_t q = 0;
  for (auto _ : state) {
    const CColLine& line = s.rays[q++ % kQueries];
    int hits = 0;
    for (int32_t i = 0; i < d.numTriangles; ++i)
      hits += LineIntersectsTriangle(line, d.vertices, d.triangles[i]);
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_EveryTriangleLineQuery);

#if GAME_BENCH_BULLET

btVector3 Bt(const CVector& v) { return btVector3(v.x, v.y, v.z); }

// The shape keeps a pointer to the mesh rather than a copy, so `mesh` must be declared first:
// members are destroyed in reverse order and the shape goes before what it points to.
struct BulletScene {
  btTriangleMesh mesh;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
  BulletScene() {
    const Scene& s = GetScene();
    for (const ColFileFace& f : s.faces)
      mesh.addTriangle(Bt(s.vertices[f.a]), Bt(s.vertices[f.b]), Bt(s.vertices[f.c]), false);
    shape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
  }
};
BulletScene& GetBullet() {
  static BulletScene scene;
  return scene;
}

struct ClosestRay : btTriangleRaycastCallback {
  int triangle = -1;
  ClosestRay(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to) {}
  // Keeps the nearest hit whatever order the triangles arrive in: fractions 0.6, 0.4 and 0.5 leave
  // 0.4. The returned value becomes the limit that later triangles have to beat.
  btScalar reportHit(const btVector3&, btScalar fraction, int, int index) override {
    if (fraction < m_hitFraction) {
      m_hitFraction = fraction;
      triangle = index;
    }
    return m_hitFraction;
  }
};

void BM_RayMesh_Bullet(benchmark::State& state) {
  const Scene& s = GetScene();
  BulletScene& b = GetBullet();
  size_t q = 0;
  for (auto _ : state) {
    const CColLine& r = s.rays[q++ % kQueries];
    ClosestRay cb(Bt(r.start), Bt(r.end));
    b.shape->performRaycast(&cb, cb.m_from, cb.m_to);
    benchmark::DoNotOptimize(cb.m_hitFraction);
  }
}
BENCHMARK(BM_RayMesh_Bullet);

void BM_VerticalMesh_Bullet(benchmark::State& state) {
  const Scene& s = GetScene();
  BulletScene& b = GetBullet();
  size_t q = 0;
  for (auto _ : state) {
    const CColLine& r = s.drops[q++ % kQueries];
    ClosestRay cb(Bt(r.start), Bt(r.end));
    b.shape->performRaycast(&cb, cb.m_from, cb.m_to);
    benchmark::DoNotOptimize(cb.m_hitFraction);
  }
}
BENCHMARK(BM_VerticalMesh_Bullet);

// Every ray once an iteration, a fixed count for instruction counting
// (callgrind): 0 ours, 1 Bullet's.
void BM_RayMeshAll(benchmark::State& state) {
  const Scene& s = GetScene();
  const CMatrix identity;
  // Bullet's scene is built only for argument 1, and before the loop, so its construction stays
  // out of the timed part. Ten iterations over 1024 rays give 10,240 rays for either side.
  BulletScene* b = state.range(0) == 1 ? &GetBullet() : nullptr;
  for (auto _ : state) {
    for (const CColLine& r : s.rays) {
      if (b) {
        ClosestRay cb(Bt(r.start), Bt(r.end));
        b->shape->performRaycast(&cb, cb.m_from, cb.m_to);
        benchmark::DoNotOptimize(cb.m_hitFraction);
      } else {
        CColContact c;
        float f = 1.0f;
        benchmark::DoNotOptimize(ProcessLineOfSightModel(r, identity, *s.model, c, f, 0, false));
        benchmark::DoNotOptimize(f);
      }
    }
  }
}
BENCHMARK(BM_RayMeshAll)->DenseRange(0, 1)->Iterations(10)->Unit(benchmark::kMicrosecond);

// Hit or miss and the fraction, ours against Bullet's; a disagreement is
// excused when the ray passes within 1e-4 of a triangle edge.
void BM_RayAgreement(benchmark::State& state) {
  const Scene& s = GetScene();
  BulletScene& b = GetBullet();
  const CMatrix identity;
  int disagree = 0, excused = 0, hits = 0;
  float worst = 0.0f;
  for (auto _ : state) {
    disagree = excused = hits = 0;
    worst = 0.0f;
    for (const CColLine& r : s.rays) {
      CColContact c;
      float f = 1.0f;
      const bool ours = ProcessLineOfSightModel(r, identity, *s.model, c, f, 0, false);
      ClosestRay cb(Bt(r.start), Bt(r.end));
      b.shape->performRaycast(&cb, cb.m_from, cb.m_to);
      // Bullet's callback starts at fraction 1 and only lowers it on a hit, so anything below 1 is
      // a hit.
      const bool theirs = cb.m_hitFraction < 1.0f;
      hits += ours;
      if (ours != theirs) {
        // Near an edge? Check the distance from the crossing to the nearest edge.
        bool nearEdge = false;
        // Uses the fraction of whichever side hit, as the other side's is still 1 and would give
        // the ray's end. With fraction 0.4 the point lies at z 20 - 40 * 0.4 = 4.
        const CVector p = r.start + (r.end - r.start) * (ours ? f : cb.m_hitFraction);
        for (const ColFileFace& face : s.faces) {
          const CVector v[3] = {s.vertices[face.a], s.vertices[face.b], s.vertices[face.c]};
          for (int e = 0; e < 3 && !nearEdge; ++e)
            nearEdge = PointSegmentDistance(v[e], v[(e + 1) % 3], p) < 1e-4f;
          if (nearEdge) break;
        }
        (nearEdge ? excused : disagree)++;
      } else if (ours) {
        // Compared only when both sides hit, since a miss has no fraction worth comparing.
        worst = std::fmax(worst, std::fabs(f - cb.m_hitFraction));
      }
    }
  }
  state.counters["hits"] = hits;
  state.counters["disagree"] = disagree;
  state.counters["edge_excused"] = excused;
  state.counters["max_fraction_diff"] = worst;
}
BENCHMARK(BM_RayAgreement)->Iterations(1);

// `sphere` and `centre` have no defaults, so the caller must set both before passing this to
// processAllTriangles. Contacts add up over all the triangles of one query.
struct SphereContacts : btTriangleCallback {
  btSphereShape* sphere;
  btVector3 centre;
  int contacts = 0;
  struct Count : btDiscreteCollisionDetectorInterface::Result {
    int n = 0;
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar) override { ++n; }
  };
  void processTriangle(btVector3* t, int, int) override {
    btTriangleShape tri(t[0], t[1], t[2]);
    SphereTriangleDetector det(sphere, &tri, 0.0f);
    btDiscreteCollisionDetectorInterface::ClosestPointInput in;
    // The triangle's corners are already in mesh space, so its transform is the identity and only
    // the sphere is moved to its place.
    in.m_transformA.setIdentity();
    in.m_transformA.setOrigin(centre);
    in.m_transformB.setIdentity();
    Count out;
    det.getClosestPoints(in, out, nullptr);
    contacts += out.n;
  }
};

void BM_SphereMeshContacts_Bullet(benchmark::State& state) {
  const Scene& s = GetScene();
  BulletScene& b = GetBullet();
  size_t q = 0;
  for (auto _ : state) {
    const CSphere& sp = s.spheres[q++ % kQueries];
    btSphereShape sphere(sp.radius);
    SphereContacts cb;
    cb.sphere = &sphere;
    cb.centre = Bt(sp.centre);
    const btVector3 r(sp.radius, sp.radius, sp.radius);
    // The box only picks candidates, and the detector decides on contact. A sphere at (10, 0, 1)
    // with radius 2 asks for x 8 to 12, y -2 to 2 and z -1 to 3.
    b.shape->processAllTriangles(&cb, cb.centre - r, cb.centre + r);
    benchmark::DoNotOptimize(cb.contacts);
  }
}
BENCHMARK(BM_SphereMeshContacts_Bullet);

struct ClosestCast : btTriangleConvexcastCallback {
  ClosestCast(const btConvexShape* shape, const btTransform& from, const btTransform& to)
      : btTriangleConvexcastCallback(shape, from, to, btTransform::getIdentity(), 0.0f) {}
  // Lowers the stored fraction only for a nearer hit, so it ends at the earliest touch along the
  // sweep, or stays at 1 when nothing is hit.
  btScalar reportHit(const btVector3&, const btVector3&, btScalar fraction, int, int) override {
    if (fraction < m_hitFraction) m_hitFraction = fraction;
    return m_hitFraction;
  }
};

void BM_SweptSphere_Bullet(benchmark::State& state) {
  const Scene& s = GetScene();
  BulletScene& b = GetBullet();
  btSphereShape sphere(0.5f);
  size_t q = 0;
  for (auto _ : state) {
    const CColLine& m = s.sweeps[q++ % kQueries];
    btTransform from, to;
    // A default btTransform is uninitialised, and setIdentity also zeroes the origin, so it has to
    // come before setOrigin.
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(Bt(m.start));
    to.setOrigin(Bt(m.end));
    ClosestCast cb(&sphere, from, to);
    const btVector3 r(0.5f, 0.5f, 0.5f);
    // The box around the moving centre must reach as far as the sphere's radius, or triangles the
    // sphere touches could be passed over.
    b.shape->performConvexcast(&cb, from.getOrigin(), to.getOrigin(), -r, r);
    benchmark::DoNotOptimize(cb.m_hitFraction);
  }
}
BENCHMARK(BM_SweptSphere_Bullet);

#endif

}  // namespace
