// Ped bodies: the pose step of 6, 12 and 24 peds (24 fills the pool) on the
// demo ped's nine-joint skeleton, each with all seven channels playing,
// three walking cycles blended (two layers of channel 0 and channel 1), and
// then its six body-part spheres read off the posed joints through the ped's
// own matrix (heap allocations per frame, which should be zero once warm),
// beside a plain loop of the same joint matrix products: each joint composed
// with its parent from fixed local transforms, and the six part centres put
// through a matrix.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "anim/am_manager.h"
#include "app/core/file_buffer.h"
#include "app/core/matrix.h"
#include "peds/ped.h"
#include "platform/call_record.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/anim_writers.h"
#include "world/entities/pools.h"

// Shared with the other benchmarks: new-expressions so far.
uint64_t BenchNewCount();

namespace {

constexpr int kJoints = 9;
constexpr int kKeys = 5;
constexpr int kAnimations = 4;  // a still pose and three walking cycles
constexpr int kParts = 6;
constexpr float kFrame = 1.0f / 30.0f;
constexpr float kCycle = 1.0f;
// The demo ped's joints on their parents: root, hips, both legs, spine,
// both arms, neck and head, each after its parent.
constexpr std::array<float, 3> kRest[kJoints] = {
    {0.0f, 0.0f, 0.0f},  {0.0f, 0.0f, 0.9f},  {-0.1f, 0.0f, 0.0f},
    {0.1f, 0.0f, 0.0f},  {0.0f, 0.0f, 0.45f}, {-0.25f, 0.0f, 0.3f},
    {0.25f, 0.0f, 0.3f}, {0.0f, 0.0f, 0.35f}, {0.0f, 0.0f, 0.1f}};
constexpr int kParent[kJoints] = {-1, 0, 1, 1, 1, 4, 4, 4, 7};
// The default body parts' joints.
constexpr int kPartJoint[kParts] = {2, 3, 4, 5, 6, 8};

float Phase(int key) { return std::sin(6.2831853f * static_cast<float>(key) / (kKeys - 1)); }

// Animation 0 stands; 1..3 swing the legs about x, y and x the other way.
std::array<float, 4> Rotation(int anim, int joint, int key) {
  const float swing = joint == 2 ? 1.0f : joint == 3 ? -1.0f : 0.0f;
  const float half = anim == 0 ? 0.0f : 0.3f * swing * Phase(key) * (anim == 3 ? -1.0f : 1.0f);
  return {std::cos(half), anim == 2 ? 0.0f : std::sin(half), anim == 2 ? std::sin(half) : 0.0f,
          0.0f};
}

struct BodyScene {
  AM_Hierarchy* hierarchy = nullptr;
  AM_Model* model = nullptr;
  std::vector<std::vector<uint32_t>> keyMemory;
  std::vector<CPed*> peds;
  ScopedService<AIService> noAi;
  ScopedService<PedService> noPeds;

  explicit BodyScene(int64_t count) {
    plat::SetCallRecording(false);
    CPools::Initialise();
    ResetAnimationState();
    AM_Manager::Initialise();
    hierarchy = AM_Manager::TakeHierarchy();
    hierarchy->jointCount = kJoints;
    hierarchy->jointSockets = new AM_Socket[kJoints];
    hierarchy->restTranslations = new CVector[kJoints]();
    hierarchy->animations = new AM_Animation[kAnimations]();
    hierarchy->animationCount = kAnimations;
    hierarchy->groups = new AM_AnimGroup[1]();
    hierarchy->groupCount = 1;
    hierarchy->groups[0].flags = kGroupKept | kGroupResident;
    keyMemory.resize(kAnimations);
    for (int n = 0; n < kAnimations; ++n) {
      KeyBlockSpec spec;
      spec.keys = ChainedKeys(
          kJoints, kKeys, [n](int j, int k) { return Rotation(n, j, k); },
          [](int j, int) { return kRest[j]; });
      const std::vector<uint8_t> bytes = WriteKeyBlock(spec);
      keyMemory[n].assign(KeyBlockMemorySize(spec) / 4 + 1, 0);
      AM_Animation& a = hierarchy->animations[n];
      a.hierarchy = hierarchy;
      a.ownIndex = static_cast<uint16_t>(n);
      a.duration = kCycle;
      a.dataSize = KeyBlockMemorySize(spec);
      CDataBlock block{const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())};
      CDataStream* stream =
          CDataStream::Open(CDataStream::kKindMemory, CDataStream::kModeRead, &block);
      a.keyData =
          ReadKeyData(stream, a, reinterpret_cast<uint8_t*>(keyMemory[n].data()), a.dataSize);
      CDataStream::Close(stream);
    }
    model = AM_Manager::TakeModel();
    model->hierarchy = hierarchy;
    for (int64_t i = 0; i < count; ++i) {
      CPed* p = new CPed(-1, kPedCreatedAmbient);
      if (!p) break;
      p->SetPositionXYZ(static_cast<float>(i), 2.0f, 0.0f);
      AM_RenObj* r = &p->animInstance;
      AM_Manager::CreateRenObj(r, 0, model, true, false);
      for (int32_t c = 0; c < kRenObjChannels; ++c)
        AM_Manager::PlayAnim(r, c, c == 0 ? 1 : c == 1 ? 3 : 0, 0x3, 1.0f, 0.0f);
      AM_AnimTrack* walk = r->channels[0];
      if (walk) {
        AM_Manager::PlayAnimOnLayer(r, 2, walk, 0x3, 0.5f, 1, 1.0f, 0.0f);
        walk->layers[0].time = kFrame * static_cast<float>(i % 30);
        walk->layers[1].time = walk->layers[0].time;
      }
      for (int part = 0; part < kParts; ++part) p->bodyPartBones[part] = kPartJoint[part];
      peds.push_back(p);
    }
  }
  ~BodyScene() {
    for (CPed* p : peds) {
      AM_Manager::ReleaseRenObj(&p->animInstance, false);
      delete p;
    }
    for (int n = 0; n < kAnimations; ++n) hierarchy->animations[n].keyData = nullptr;
    ResetAnimationState();
    CPools::ShutDown();
  }
};

void BM_PedBodyPoseStep(benchmark::State& state) {
  BodyScene scene(state.range(0));
  if (scene.peds.empty() || !scene.peds[0]->animInstance.poseHierarchy) {
    state.SkipWithError("no posed ped");
    return;
  }
  CVector sum;
  auto step = [&] {
    AM_Manager::ClearFrameFlags();
    for (CPed* p : scene.peds) {
      AM_Manager::Animate(&p->animInstance, kFrame, true);
      for (int part = 0; part < kParts; ++part) {
        CVector centre;
        float radius = 0.0f;
        if (p->GetBodyPartSphere(part, centre, radius)) sum += centre;
      }
    }
  };
  for (int i = 0; i < 64; ++i) step();  // warm up
  const uint64_t before = BenchNewCount();
  uint64_t frames = 0;
  for (auto _ : state) {
    step();
    ++frames;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["news_per_frame"] =
      frames ? static_cast<double>(BenchNewCount() - before) / static_cast<double>(frames) : 0.0;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.peds.size()));
}
BENCHMARK(BM_PedBodyPoseStep)->Arg(6)->Arg(12)->Arg(24);

// Peer: per ped, each joint composed with its parent from fixed local
// transforms, and the six part joints put through the ped's matrix.
void BM_PlainJointProducts(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  std::vector<NiTransform> local(kJoints);
  for (int j = 0; j < kJoints; ++j) {
    local[j].m_Translate = NiPoint3(kRest[j][0], kRest[j][1], kRest[j][2]);
    local[j].m_Rotate.MakeRotation(0.1f * static_cast<float>(j), 1.0f, 0.0f, 0.0f);
  }
  std::vector<NiTransform> world(count * kJoints);
  std::vector<CMatrix> placement(count);
  for (size_t i = 0; i < count; ++i) placement[i].position = CVector(float(i), 2.0f, 0.0f);
  CVector sum;
  for (auto _ : state) {
    for (size_t i = 0; i < count; ++i) {
      NiTransform* w = &world[i * kJoints];
      for (int j = 0; j < kJoints; ++j)
        w[j] = kParent[j] < 0 ? local[j] : NiTransform::Compose(w[kParent[j]], local[j]);
      for (int part = 0; part < kParts; ++part) {
        const NiPoint3& t = w[kPartJoint[part]].m_Translate;
        sum += TransformPoint(placement[i], CVector(t.x, t.y, t.z));
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainJointProducts)->Arg(6)->Arg(12)->Arg(24);

}  // namespace
