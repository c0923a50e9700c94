// Software skinning of 10,000 vertices with four weights each over 30 bones,
// beside a plain loop doing the same arithmetic on flat arrays (the floor for
// any skinning), and the skin partition build at three mesh sizes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/ni_init.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_tri_shape.h"
#include "platform/log.h"

namespace {

// The engine benchmark and the plain loop both take their sizes from these constants and build
// matching weights, positions and normals, so a change to one side's data must be made on the
// other for the times to stay comparable. Vertex numbers are cast to uint16_t in the skin data and
// bone numbers to uint8_t in the plain loop, which caps them at 65,536 and 256.
constexpr uint32_t kVertices = 10000;
constexpr uint32_t kBones = 30;
constexpr uint32_t kWeights = 4;

// Must run before a benchmark makes its engine objects. The NiIsInitialised check lets several
// benchmarks in one process call it without a second NiInit.
void StartEngine() {
  plat::SetLogMuted(true);
  if (!NiIsInitialised()) NiInit(nullptr);
}

// Vertex v is moved by bones v, v+7, v+14 and v+21 (mod 30) with weights
// 0.4, 0.3, 0.2, 0.1.
NiPointer<NiSkinData> MakeSkinData(uint32_t vertices) {
  NiPointer<NiSkinData> skin = new NiSkinData;
  skin->SetBoneCount(kBones);
  // NiSkinData takes its weights per bone, so the per-vertex rule is turned round here: vertex 25
  // goes into the lists of bones 25, 2, 9 and 16. The offsets 0, 7, 14 and 21 stay below kBones,
  // so a vertex meets four different bones and no list holds it twice.
  std::vector<std::vector<NiSkinData::BoneVertData>> per(kBones);
  const float w[kWeights] = {0.4f, 0.3f, 0.2f, 0.1f};
  for (uint32_t v = 0; v < vertices; ++v)
    for (uint32_t k = 0; k < kWeights; ++k)
      per[(v + 7 * k) % kBones].push_back({uint16_t(v), w[k]});
  for (uint32_t b = 0; b < kBones; ++b) skin->SetBoneWeights(b, per[b]);
  return skin;
}

struct SkinnedRig {
  NiPointer<NiNode> root = new NiNode;
  NiPointer<NiSkinInstance> instance;
  std::vector<NiPoint3> positions, normals;

  SkinnedRig() {
    NiPointer<NiSkinData> skin = MakeSkinData(kVertices);
    instance = new NiSkinInstance(skin, root);
    for (uint32_t b = 0; b < kBones; ++b) {
      auto* bone = new NiNode;
      bone->SetTranslate({float(b), 0.5f * float(b % 3), 0});
      NiMatrix3 r;
      r.MakeZRotation(0.05f * float(b));
      bone->SetRotate(r);
      root->AttachChild(bone);
      instance->SetBone(b, bone);
    }
    // Runs after all the bones are attached and placed, so their world transforms are current
    // before skinning. The benchmark moves no bone afterwards, so once is enough.
    root->Update(0.0f);
    for (uint32_t v = 0; v < kVertices; ++v) {
      // Vertex 1234 lands at (34, 12, 1). The shared normal has unit length, as 0.36 + 0.64 = 1.
      positions.emplace_back(float(v % 100), float(v / 100), 1.0f);
      normals.emplace_back(0.0f, 0.6f, 0.8f);
    }
  }
};

void BM_SkinTenThousandVertices(benchmark::State& state) {
  StartEngine();
  SkinnedRig rig;
  std::vector<NiPoint3> outP(kVertices), outN(kVertices);
  for (auto _ : state) {
    // Results go to separate arrays, so each iteration skins the same rest positions and not the
    // last output.
    rig.instance->SkinVertices(rig.positions.data(), rig.normals.data(), kVertices, outP.data(),
                               outN.data(), nullptr, nullptr, sizeof(NiPoint3));
    benchmark::DoNotOptimize(outP.data());
  }
}
BENCHMARK(BM_SkinTenThousandVertices)->Unit(benchmark::kMicrosecond);

// The same work on plain arrays: per vertex four (bone, weight) pairs and a
// 3x4 matrix per bone, then a plain normalisation.
void BM_PlainSkinLoop(benchmark::State& state) {
  struct Mat {
    float m[3][4];
  };
  std::vector<Mat> mats(kBones);
  for (uint32_t b = 0; b < kBones; ++b) {
    const float c = std::cos(0.05f * float(b)), s = std::sin(0.05f * float(b));
    // Same angle and offset per bone as in SkinnedRig, with the translation in the fourth column:
    // bone 29 turns by 1.45 radians and sits at (29, 1, 0).
    mats[b] = {{{c, s, 0, float(b)}, {-s, c, 0, 0.5f * float(b % 3)}, {0, 0, 1, 0}}};
  }
  std::vector<uint8_t> bones(kVertices * kWeights);
  std::vector<float> weights(kVertices * kWeights);
  const float w[kWeights] = {0.4f, 0.3f, 0.2f, 0.1f};
  for (uint32_t v = 0; v < kVertices; ++v)
    for (uint32_t k = 0; k < kWeights; ++k) {
      bones[v * kWeights + k] = uint8_t((v + 7 * k) % kBones);
      weights[v * kWeights + k] = w[k];
    }
  std::vector<float> pos(kVertices * 3), nrm(kVertices * 3), outP(kVertices * 3),
      outN(kVertices * 3);
  for (uint32_t v = 0; v < kVertices; ++v) {
    pos[3 * v] = float(v % 100), pos[3 * v + 1] = float(v / 100), pos[3 * v + 2] = 1.0f;
    nrm[3 * v] = 0.0f, nrm[3 * v + 1] = 0.6f, nrm[3 * v + 2] = 0.8f;
  }
  for (auto _ : state) {
    for (uint32_t v = 0; v < kVertices; ++v) {
      float p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
      const float* sp = &pos[3 * v];
      const float* sn = &nrm[3 * v];
      for (uint32_t k = 0; k < kWeights; ++k) {
        const Mat& m = mats[bones[v * kWeights + k]];
        const float wt = weights[v * kWeights + k];
        for (int r = 0; r < 3; ++r) {
          p[r] += wt * (m.m[r][0] * sp[0] + m.m[r][1] * sp[1] + m.m[r][2] * sp[2] + m.m[r][3]);
          // Leaves out the translation column, since a normal is a direction and must not be
          // shifted.
          n[r] += wt * (m.m[r][0] * sn[0] + m.m[r][1] * sn[1] + m.m[r][2] * sn[2]);
        }
      }
      // A weighted sum of unit normals turned by different bones comes out shorter than 1, so it
      // is scaled back; a zero sum stays zero instead of dividing by zero.
      const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      const float inv = len > 0 ? 1.0f / len : 0.0f;
      for (int r = 0; r < 3; ++r) {
        outP[3 * v + r] = p[r];
        outN[3 * v + r] = n[r] * inv;
      }
    }
    benchmark::DoNotOptimize(outP.data());
  }
}
BENCHMARK(BM_PlainSkinLoop)->Unit(benchmark::kMicrosecond);

// A grid of quads with `side` x `side` vertices, the skin above over it.
void BM_SkinPartitionBuild(benchmark::State& state) {
  StartEngine();
  // Vertex and triangle counts are narrowed to 16 bits below. The triangles set the limit: side
  // 182 gives 65,522 of them, side 183 would overflow.
  const uint32_t side = uint32_t(state.range(0));
  const uint32_t vertices = side * side;
  auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * vertices));
  for (uint32_t i = 0; i < vertices; ++i) v[i] = NiPoint3(float(i % side), float(i / side), 0);
  const uint32_t quads = (side - 1) * (side - 1);
  auto* list = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * 6 * quads));
  uint32_t at = 0;
  for (uint32_t y = 0; y + 1 < side; ++y)
    for (uint32_t x = 0; x + 1 < side; ++x) {
      const uint16_t a = uint16_t(y * side + x), b = uint16_t(a + 1), c = uint16_t(a + side),
                     d = uint16_t(c + 1);
      // Two triangles share the edge b-c. With side 16 the first quad has a=0, b=1, c=16, d=17 and
      // writes 0,16,1 and 1,16,17.
      for (uint16_t i : {a, c, b, b, c, d}) list[at++] = i;
    }
  NiPointer<NiTriShapeData> mesh = new NiTriShapeData;
  mesh->Replace(uint16_t(vertices), v, nullptr, nullptr, nullptr, 0, 0);
  mesh->ReplaceTriangles(uint16_t(2 * quads), list);
  NiPointer<NiSkinData> skin = MakeSkinData(vertices);
  for (auto _ : state) {
    // A new partition object each round makes every build start from nothing; its release is timed
    // too.
    NiPointer<NiSkinPartition> partition = new NiSkinPartition;
    const bool ok = partition->MakePartitions(*mesh, *skin, 20, 4, false);
    benchmark::DoNotOptimize(ok);
  }
}
// The sides give 256, 2,304 and 10,000 vertices with 450, 4,418 and 19,602 triangles.
BENCHMARK(BM_SkinPartitionBuild)->Arg(16)->Arg(48)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
