// A controller manager playing 8 sequences at once on a 60-node graph,
// beside a plain loop over the same interpolators:
//   NiControllerManager::Update (each sequence's time mapping and blend
//   entries) then the multi-target controller's blend of the 8 values per
//   node, written into the nodes
//   vs a loop that updates the 480 interpolators itself, averages the 8
//   values per node with equal weights and writes them.
// 30 linear keys per channel, the time advancing a thirtieth of a second per
// frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/ni_controller_manager.h"
#include "engine/animation/ni_controller_sequence.h"
#include "engine/animation/ni_transform_controller.h"
#include "engine/animation/ni_transform_interpolator.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_node.h"

namespace {

constexpr uint32_t kKeys = 30;
constexpr uint32_t kNodes = 60;
constexpr uint32_t kSequences = 8;
constexpr float kFrame = 1.0f / 30.0f;

NiTransformData* MakeData(uint32_t seed) {
  const NiKeyOperations& pos = NiKeyOperationTable::Row(NiKeyContent::POS, NiKeyType::LINEAR);
  const NiKeyOperations& rot = NiKeyOperationTable::Row(NiKeyContent::ROT, NiKeyType::LINEAR);
  NiKey* p = pos.NewArray(kKeys);
  NiKey* r = rot.NewArray(kKeys);
  for (uint32_t i = 0; i < kKeys; ++i) {
    const float t = float(i);
    const float a = 0.1f * float(i + seed % 7);
    static_cast<NiPosKey*>(p)[i].m_fTime = t;
    static_cast<NiPosKey*>(p)[i].m_kValue = NiPoint3(t, float(seed % 13), -t);
    static_cast<NiRotKey*>(r)[i].m_fTime = t;
    static_cast<NiRotKey*>(r)[i].m_kValue = NiQuaternion(std::cos(a), 0, 0, std::sin(a));
  }
  rot.FillDerived(r, kKeys, rot.KeySize);
  auto* data = new NiTransformData;
  data->ReplacePosKeys(p, kKeys, NiKeyType::LINEAR);
  data->ReplaceRotKeys(r, kKeys, NiKeyType::LINEAR);
  return data;
}

struct Scene {
  NiPointer<NiNode> root;
  std::vector<NiNode*> nodes;
  NiControllerManager* manager = nullptr;
  std::vector<NiPointer<NiControllerSequence>> sequences;
  // [sequence][node], the same objects the sequences hold.
  std::vector<std::vector<NiTransformInterpolator*>> interpolators;

  Scene() {
    if (!NiIsInitialised()) NiInit(nullptr);
    root = new NiNode;
    root->SetName("root");
    NiNode* parent = root;
    for (uint32_t i = 0; i < kNodes; ++i) {
      auto* n = new NiNode;
      n->SetName(("node" + std::to_string(i)).c_str());
      // A few short chains under the root, like limbs.
      (i % 6 == 0 ? root.Get() : parent)->AttachChild(n);
      parent = n;
      nodes.push_back(n);
    }
    manager = new NiControllerManager(root);
    interpolators.resize(kSequences);
    for (uint32_t s = 0; s < kSequences; ++s) {
      NiPointer<NiControllerSequence> seq =
          new NiControllerSequence(NiFixedString(("clip" + std::to_string(s)).c_str()), kNodes, 4);
      seq->SetKeyTimes(0, float(kKeys - 1));
      for (uint32_t i = 0; i < kNodes; ++i) {
        auto* interp = new NiTransformInterpolator(MakeData(s * kNodes + i));
        NiControllerSequence::ItemTag tag;
        tag.m_kAVObjectName = nodes[i]->GetName();
        tag.m_kCtlrType = "NiTransformController";
        seq->AddInterpolator(interp, tag);
        interpolators[s].push_back(interp);
      }
      manager->AddSequence(seq);
      seq->Activate(0, true, 1.0f, 0.0f, nullptr, false);
      sequences.push_back(seq);
    }
  }
};

void BM_ControllerManagerEightSequences(benchmark::State& state) {
  Scene scene;
  NiTimeController* multi = scene.manager->GetNext();
  float time = 0.0f;
  for (auto _ : state) {
    time += kFrame;
    scene.manager->Update(time);
    multi->Update(time);
    benchmark::DoNotOptimize(scene.nodes.back()->GetTranslate());
  }
  state.SetItemsProcessed(state.iterations() * kNodes * kSequences);
}
BENCHMARK(BM_ControllerManagerEightSequences);

void BM_PlainInterpolationLoopEightSequences(benchmark::State& state) {
  Scene scene;
  float time = 0.0f;
  const float span = float(kKeys - 1);
  for (auto _ : state) {
    time += kFrame;
    const float key = std::fmod(time, span);
    for (uint32_t i = 0; i < kNodes; ++i) {
      NiPoint3 translate(0, 0, 0);
      NiQuaternion rotate(0, 0, 0, 0);
      for (uint32_t s = 0; s < kSequences; ++s) {
        NiQuatTransform v;
        scene.interpolators[s][i]->UpdateTransform(key, nullptr, v);
        translate += v.m_kTranslate * (1.0f / kSequences);
        NiQuaternion r = v.m_kRotate;
        if (NiQuaternion::Dot(r, rotate) < 0.0f) r = -r;
        rotate = rotate + r * (1.0f / kSequences);
      }
      rotate.Normalize();
      NiApplyTransformValue(scene.nodes[i], NiQuatTransform(translate, rotate, 1.0f));
    }
    benchmark::DoNotOptimize(scene.nodes.back()->GetTranslate());
  }
  state.SetItemsProcessed(state.iterations() * kNodes * kSequences);
}
BENCHMARK(BM_PlainInterpolationLoopEightSequences);

}  // namespace
