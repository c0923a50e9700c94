// Pose sampling and propagation of animated instances, beside a plain loop:
//   AM_Manager::Animate (track advance, key seek over the chained keys,
//   interpolation into the pose buffer, transforms and the local-to-world
//   pass over the joints)
//   vs a loop that keeps its own key index per joint in float arrays,
//   blends the neighbours and composes each joint with its parent.
// A 30-joint hierarchy, 30 keys per joint (format 999), at 1, 50 and 200
// instances, each a thirtieth of a second apart and looping.
// BM_AnimateBlendedWithIK: 50 instances each with two blended layers, a
// two-bone IK effector on each foot and one attachment, beside the same
// plain loop at 50.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "anim/am_manager.h"
#include "app/core/file_buffer.h"
#include "tools/lib/anim_writers.h"

namespace {

constexpr int kJoints = 30;
constexpr int kKeys = 30;
constexpr float kFrame = 1.0f / 30.0f;
constexpr float kDuration = 2.0f;

std::array<float, 4> Rotation(int j, int k) {
  const float a = 0.05f * static_cast<float>(k + j);
  return {std::cos(a), 0.0f, std::sin(a) * 0.6f, std::sin(a) * 0.8f};
}
std::array<float, 3> Translation(int j, int k) {
  return {0.1f * static_cast<float>(k), 0.2f, 0.05f * static_cast<float>(j)};
}

struct AnimScene {
  AM_Hierarchy* hierarchy = nullptr;
  AM_Model* model = nullptr;
  std::vector<uint32_t> keyMemory;
  std::vector<std::unique_ptr<AM_RenObj>> instances;

  explicit AnimScene(int64_t count) {
    ResetAnimationState();
    AM_Manager::Initialise();
    hierarchy = AM_Manager::TakeHierarchy();
    hierarchy->jointCount = kJoints;
    hierarchy->jointSockets = new AM_Socket[kJoints];
    hierarchy->restTranslations = new CVector[kJoints]();
    hierarchy->animations = new AM_Animation[1]();
    hierarchy->animationCount = 1;
    hierarchy->groups = new AM_AnimGroup[1]();
    hierarchy->groupCount = 1;
    hierarchy->groups[0].flags = kGroupKept | kGroupResident;
    // Two legs: joints 10-11-12 and 20-21-22.
    hierarchy->chains = new AM_IKChainRecord[2]();
    hierarchy->chainCount = 2;
    for (int i = 0; i < 2; ++i) {
      hierarchy->chains[i].upperJoint = 10 + 10 * i;
      hierarchy->chains[i].middleJoint = 11 + 10 * i;
      hierarchy->chains[i].maxReach = 1.0f;
    }
    KeyBlockSpec spec;
    spec.keys = ChainedKeys(kJoints, kKeys, Rotation, Translation);
    const std::vector<uint8_t> bytes = WriteKeyBlock(spec);
    keyMemory.assign(KeyBlockMemorySize(spec) / 4 + 1, 0);
    AM_Animation& a = hierarchy->animations[0];
    a.hierarchy = hierarchy;
    a.ownIndex = 0;
    a.duration = kDuration;
    a.dataSize = KeyBlockMemorySize(spec);
    CDataBlock block{const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())};
    CDataStream* stream =
        CDataStream::Open(CDataStream::kKindMemory, CDataStream::kModeRead, &block);
    a.keyData = ReadKeyData(stream, a, reinterpret_cast<uint8_t*>(keyMemory.data()), a.dataSize);
    CDataStream::Close(stream);
    model = AM_Manager::TakeModel();
    model->hierarchy = hierarchy;
    for (int64_t i = 0; i < count; ++i) {
      instances.push_back(std::make_unique<AM_RenObj>());
      AM_RenObj* r = instances.back().get();
      AM_Manager::CreateRenObj(r, 0, model, true, false);
      AM_Manager::PlayAnim(r, 0, 0, 0x3, 1.0f, 0.0f);
      r->channels[0]->layers[0].time = kFrame * static_cast<float>(i % 60);
    }
  }
  ~AnimScene() {
    for (auto& r : instances) AM_Manager::ReleaseRenObj(r.get(), false);
    hierarchy->animations[0].keyData = nullptr;
    ResetAnimationState();
  }
};

void BM_AnimateInstances(benchmark::State& state) {
  AnimScene scene(state.range(0));
  for (auto _ : state) {
    AM_Manager::ClearFrameFlags();
    for (auto& r : scene.instances) AM_Manager::Animate(r.get(), kFrame, true);
    benchmark::DoNotOptimize(scene.instances[0]->poseHierarchy->joints[kJoints - 1]);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimateInstances)->Arg(1)->Arg(50)->Arg(200);

// Layer 1 plays the same animation half a second on, mixed in at half.
struct RiggedScene : AnimScene {
  std::vector<AM_IKEffector*> feet;
  std::vector<NiTransform> held;
  explicit RiggedScene(int64_t count) : AnimScene(count), held(static_cast<size_t>(count)) {
    for (size_t i = 0; i < instances.size(); ++i) {
      AM_RenObj* r = instances[i].get();
      AM_AnimTrack* t = r->channels[0];
      AM_Manager::PlayAnimOnLayer(r, 0, t, 0x3, 0.5f, 1, 1.0f, 0.0f);
      t->layers[1].time = t->layers[0].time + 0.5f;
      for (int32_t c = 0; c < 2; ++c) {
        AM_IKEffector* e = nullptr;
        AM_Manager::CreateIKEffector(r, c, &e);
        e->flags = kEffectorActive;
        e->targetPosition = CVector(0.3f * static_cast<float>(c), 0.2f, 0.0f);
        feet.push_back(e);
      }
      AM_Attachment* a = nullptr;
      AM_Manager::AttachModel(r, 5, nullptr, &a, nullptr, nullptr, &held[i]);
    }
  }
};

void BM_AnimateBlendedWithIK(benchmark::State& state) {
  RiggedScene scene(state.range(0));
  for (auto _ : state) {
    AM_Manager::ClearFrameFlags();
    for (size_t i = 0; i < scene.instances.size(); ++i) {
      AM_RenObj* r = scene.instances[i].get();
      AM_Manager::Animate(r, kFrame, true);
      r->SolveIK(scene.feet[2 * i], kFrame);
      r->SolveIK(scene.feet[2 * i + 1], kFrame);
      FlushJointChanges(r, kFrame);
    }
    benchmark::DoNotOptimize(scene.held.back());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimateBlendedWithIK)->Arg(1)->Arg(50)->Arg(100);

// The same keys as plain arrays: per joint, times, rotations and
// translations, an index that follows the time, and a parent index.
struct PlainScene {
  std::vector<float> times, rotations, translations;
  std::vector<int> parents;
  std::vector<float> clock;
  std::vector<int> cursor;
  std::vector<NiTransform> out;
  explicit PlainScene(int64_t count) {
    for (int j = 0; j < kJoints; ++j) {
      parents.push_back(j - 1);  // a chain, as the instances' joints
      for (int k = 0; k < kKeys; ++k) {
        times.push_back(kDuration * static_cast<float>(k) / static_cast<float>(kKeys - 1));
        for (float v : Rotation(j, k)) rotations.push_back(v);
        for (float v : Translation(j, k)) translations.push_back(v);
      }
    }
    for (int64_t i = 0; i < count; ++i) clock.push_back(kFrame * static_cast<float>(i % 60));
    cursor.assign(static_cast<size_t>(count * kJoints), 0);
    out.resize(static_cast<size_t>(count * kJoints));
  }
};

void BM_PlainLoopInstances(benchmark::State& state) {
  PlainScene s(state.range(0));
  for (auto _ : state) {
    for (size_t i = 0; i < s.clock.size(); ++i) {
      float& t = s.clock[i];
      t += kFrame;
      if (t > kDuration) t -= kDuration;
      for (int j = 0; j < kJoints; ++j) {
        int& c = s.cursor[i * kJoints + static_cast<size_t>(j)];
        const float* times = &s.times[static_cast<size_t>(j * kKeys)];
        if (times[c] > t) c = 0;
        while (c + 2 < kKeys && times[c + 1] <= t) ++c;
        const float u = (t - times[c]) / (times[c + 1] - times[c]);
        AM_InterpKey a, b, k;
        const float* r = &s.rotations[static_cast<size_t>((j * kKeys + c) * 4)];
        const float* p = &s.translations[static_cast<size_t>((j * kKeys + c) * 3)];
        for (int q = 0; q < 4; ++q) {
          a.rotation[q] = r[q];
          b.rotation[q] = r[q + 4];
        }
        for (int q = 0; q < 3; ++q) {
          a.translation[q] = p[q];
          b.translation[q] = p[q + 3];
        }
        BlendInterpKeys(k, a, b, u);
        NiTransform local;
        ApplyInterpKey(k, local);
        const int parent = s.parents[static_cast<size_t>(j)];
        NiTransform& o = s.out[i * kJoints + static_cast<size_t>(j)];
        o = parent < 0
                ? local
                : NiTransform::Compose(s.out[i * kJoints + static_cast<size_t>(parent)], local);
      }
    }
    benchmark::DoNotOptimize(s.out.back());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainLoopInstances)->Arg(1)->Arg(50)->Arg(200);

}  // namespace
