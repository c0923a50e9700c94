// Software skinning with four weights a vertex at three mesh sizes, beside a
// plain loop of 3x4 matrix-vector products over flat arrays (the peer); and
// culling of level-of-detail and billboard nodes at three leaf counts, beside
// culling the same leaves under plain nodes (the peer). A mesh holds at most
// 65,535 vertices (16-bit indices), so 100,000 are two meshes of 50,000.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/ni_billboard_node.h"
#include "engine/core/ni_camera.h"
#include "engine/core/ni_culling_process.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_lod_node.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_tri_shape.h"
#include "platform/log.h"

namespace {

// Builds its scenes outside the timed loops, then times two engine paths over them. The skinning
// half poses bone nodes under one root and gives each mesh a skin instance that refers to them;
// the plain loop takes its angles, places and weights from the same helper functions, so both
// sides blend the same influences. The culling half hangs one small shape under each holder node
// and walks the tree from a fixed camera. In both halves root->Update must come after the tree is
// built and before timing, since it works out the world transforms that skinning and culling read.
constexpr uint32_t kBones = 30;
constexpr uint32_t kWeights = 4;
constexpr uint32_t kMeshVertices = 50000;
// The weights add up to 1, so a skinned vertex is a weighted average of its four bone results and
// isn't scaled.
constexpr float kWeight[kWeights] = {0.4f, 0.3f, 0.2f, 0.1f};

void StartEngine() {
  plat::SetLogMuted(true);
  // The library may enter a benchmark function several times in one process, so the engine is
  // started on the first call and left running.
  if (!NiIsInitialised()) NiInit(nullptr);
}

// Bone b sits at (b, b mod 3 / 2, 0) turned 0.05 b about z; vertex v follows
// bones v, v+7, v+14, v+21 (mod 30).
float BoneAngle(uint32_t b) { return 0.05f * float(b); }
NiPoint3 BonePlace(uint32_t b) { return {float(b), 0.5f * float(b % 3), 0.0f}; }
// Vertex 25 with k = 2 gives (25 + 14) % 30 = 9. The offsets 0, 7, 14 and 21 stay below 30, so a
// vertex never gets the same bone twice.
uint32_t BoneOf(uint32_t v, uint32_t k) { return (v + 7 * k) % kBones; }
// Vertices lie in rows of 100 at z = 1: vertex 250 is at (50, 2, 1).
NiPoint3 Position(uint32_t v) { return {float(v % 100), float(v / 100), 1.0f}; }

struct Mesh {
  NiPointer<NiSkinInstance> skin;
  std::vector<NiPoint3> positions, outP;
};

void BM_SkinVertices(benchmark::State& state) {
  StartEngine();
  const uint32_t total = uint32_t(state.range(0));
  NiPointer<NiNode> root = new NiNode;
  std::vector<NiNode*> bones;
  for (uint32_t b = 0; b < kBones; ++b) {
    auto* bone = new NiNode;
    bone->SetTranslate(BonePlace(b));
    NiMatrix3 r;
    r.MakeZRotation(BoneAngle(b));
    bone->SetRotate(r);
    root->AttachChild(bone);
    // These are plain pointers; the root, which the bones were just attached to, keeps them alive.
    bones.push_back(bone);
  }
  root->Update(0.0f);
  std::vector<Mesh> meshes;
  // A total of 100,000 gives two meshes, starting at 0 and 50,000; a total of 1,000 gives one mesh
  // of 1,000.
  for (uint32_t first = 0; first < total; first += kMeshVertices) {
    const uint32_t n = std::min(kMeshVertices, total - first);
    NiPointer<NiSkinData> data = new NiSkinData;
    data->SetBoneCount(kBones);
    // Skin data takes its weights bone by bone, so the vertex loop is turned round here: vertex 0
    // adds one entry each to bones 0, 7, 14 and 21. Vertex numbers restart at 0 in each mesh and
    // stay below 50,000, which keeps the 16-bit cast exact.
    std::vector<std::vector<NiSkinData::BoneVertData>> per(kBones);
    for (uint32_t v = 0; v < n; ++v)
      for (uint32_t k = 0; k < kWeights; ++k)
        per[BoneOf(v, k)].push_back({uint16_t(v), kWeight[k]});
    for (uint32_t b = 0; b < kBones; ++b) data->SetBoneWeights(b, per[b]);
    Mesh m;
    m.skin = new NiSkinInstance(data, root);
    for (uint32_t b = 0; b < kBones; ++b) m.skin->SetBone(b, bones[b]);
    for (uint32_t v = 0; v < n; ++v) m.positions.push_back(Position(v));
    // SkinVertices writes through a bare pointer, so the output needs its full size before the
    // timed loop.
    m.outP.resize(n);
    meshes.push_back(std::move(m));
  }
  for (auto _ : state)
    for (Mesh& m : meshes) {
      m.skin->SkinVertices(m.positions.data(), nullptr, uint32_t(m.positions.size()), m.outP.data(),
                           nullptr, nullptr, nullptr, sizeof(NiPoint3));
      benchmark::DoNotOptimize(m.outP.data());
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * total);
}
BENCHMARK(BM_SkinVertices)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The peer: the same weights and bones as flat arrays, one 3x4 product each.
void BM_PlainMatrixVectorLoop(benchmark::State& state) {
  const uint32_t total = uint32_t(state.range(0));
  struct Mat {
    float m[3][4];
  };
  std::vector<Mat> mats(kBones);
  for (uint32_t b = 0; b < kBones; ++b) {
    const float c = std::cos(BoneAngle(b)), s = std::sin(BoneAngle(b));
    const NiPoint3 t = BonePlace(b);
    // Each row holds three rotation terms and then the translation, so a product needs no separate
    // add step for the bone's place.
    mats[b] = {{{c, s, 0, t.x}, {-s, c, 0, t.y}, {0, 0, 1, t.z}}};
  }
  std::vector<float> pos(3 * size_t(total)), out(3 * size_t(total));
  for (uint32_t v = 0; v < total; ++v) {
    // The modulo restarts the pattern where the second mesh would start. Vertex 50,000 must act as
    // vertex 0; unwrapped it would begin at bone 20 instead of bone 0.
    const NiPoint3 p = Position(v % kMeshVertices);
    pos[3 * v] = p.x, pos[3 * v + 1] = p.y, pos[3 * v + 2] = p.z;
  }
  for (auto _ : state) {
    for (uint32_t v = 0; v < total; ++v) {
      float p[3] = {0, 0, 0};
      const float* sp = &pos[3 * size_t(v)];
      for (uint32_t k = 0; k < kWeights; ++k) {
        const Mat& m = mats[BoneOf(v % kMeshVertices, k)];
        for (int r = 0; r < 3; ++r)
          p[r] +=
              kWeight[k] * (m.m[r][0] * sp[0] + m.m[r][1] * sp[1] + m.m[r][2] * sp[2] + m.m[r][3]);
      }
      std::copy(p, p + 3, &out[3 * size_t(v)]);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * total);
}
BENCHMARK(BM_PlainMatrixVectorLoop)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

// Each call makes its own triangle data, so no two leaves share geometry. The buffers come from
// NiMemAlloc because they are handed over to the data object, and they aren't freed here.
NiTriShape* MakeLeafShape() {
  auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 3));
  v[0] = NiPoint3(0, 0, 0);
  v[1] = NiPoint3(0.2f, 0, 0);
  v[2] = NiPoint3(0, 0.2f, 0);
  auto* list = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * 3));
  list[0] = 0, list[1] = 1, list[2] = 2;
  auto* data = new NiTriShapeData;
  data->Replace(3, v, nullptr, nullptr, nullptr, 0, 0);
  data->ReplaceTriangles(1, list);
  return new NiTriShape(data);
}

enum class Holder { kPlain, kLOD, kBillboard };

// `leaves` boxes in front of a camera, each under its own node of the kind.
void CullLeaves(benchmark::State& state, Holder kind) {
  StartEngine();
  const uint32_t leaves = uint32_t(state.range(0));
  NiPointer<NiNode> root = new NiNode;
  for (uint32_t i = 0; i < leaves; ++i) {
    NiNode* holder = nullptr;
    if (kind == Holder::kLOD) {
      auto* lod = new NiLODNode;
      auto* data = new NiRangeLODData;
      data->SetNumRanges(1);
      // The single range covers every distance in this scene, so the one child stays selected and
      // the cost measured is that of choosing it.
      data->SetRange(0, 0.0f, 1.0e6f);
      lod->SetLODData(data);
      holder = lod;
    } else if (kind == Holder::kBillboard) {
      holder = new NiBillboardNode;
    } else {
      holder = new NiNode;
    }
    // Fills a grid 100 deep in x and 100 wide in y, with a new z layer every 10,000: leaf 12,345
    // sits at (55, -27, -4).
    holder->SetTranslate(
        {10.0f + float(i % 100), float((i / 100) % 100) - 50.0f, float(i / 10000) - 5.0f});
    holder->AttachChild(MakeLeafShape());
    // A node holds at most 65,535 children: a thousand holders a group.
    if (i % 1000 == 0) root->AttachChild(new NiNode);
    // Group i / 1000 was attached when i reached its first multiple, so it already exists: leaf
    // 2,500 goes under group 2. The cast holds because the root's children are all plain NiNodes
    // made in this loop.
    static_cast<NiNode*>(root->GetAt(i / 1000))->AttachChild(holder);
  }
  root->Update(0.0f);
  NiPointer<NiCamera> camera = new NiCamera;
  camera->SetViewFrustum(NiFrustum(-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1000.0f, false));
  camera->Update(0.0f);
  // Sized for the case where every leaf is visible.
  NiVisibleArray visible(leaves);
  NiCullingProcess process(&visible);
  for (auto _ : state) {
    // Without this, each pass would add to the shapes left by the one before, and the count would
    // keep growing.
    visible.RemoveAll();
    process.Process(camera, root, &visible);
    benchmark::DoNotOptimize(visible.GetCount());
  }
  // Counts the leaves placed in the scene, not those found visible.
  state.SetItemsProcessed(int64_t(state.iterations()) * leaves);
}

void BM_CullPlainNodes(benchmark::State& state) { CullLeaves(state, Holder::kPlain); }
void BM_CullLODNodes(benchmark::State& state) { CullLeaves(state, Holder::kLOD); }
void BM_CullBillboardNodes(benchmark::State& state) { CullLeaves(state, Holder::kBillboard); }
BENCHMARK(BM_CullPlainNodes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CullLODNodes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CullBillboardNodes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
