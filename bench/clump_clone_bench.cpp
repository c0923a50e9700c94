// A ped model's clone made and let go of, as the population does every few
// frames: the kept clone put back in place against a new clone each time
// (the peer: the kept clones dropped after each release, so every clone is
// made anew and every release frees it), at three graph sizes.
#include <benchmark/benchmark.h>

#include "engine/core/ni_extra_data.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_value_extra_data.h"
#include "platform/log.h"
#include "render/objects/rw_objects.h"

namespace {

// A top frame with `shapes` child frames and one atomic whose graph is a
// root over `shapes` bones, each over a shape with two properties and the
// render layer's per-shape values.
RwClumpModel* PedLikeModel(int32_t shapes) {
  RwClumpModel* clump = RwClumpModel::Create("ped");
  auto* root = new NiNode;
  root->AddExtraData(NiFixedString("kind"), new NiStringExtraData(NiFixedString("civilian")));
  for (int32_t i = 0; i < shapes; ++i) {
    RwTransformFrame::AddChild(clump->frame, RwTransformFrame::Create("bone"));
    auto* bone = new NiNode;
    auto* shape = new NiTriShape(new NiTriShapeData);
    shape->AddProperty(new NiAlphaProperty);
    auto* texturing = new NiTexturingProperty;
    texturing->SetBaseMap(new NiTexturingProperty::Map);
    shape->AddProperty(texturing);
    shape->AddExtraData(NiFixedString("bAlphaBlending"), new NiBooleanExtraData(true));
    shape->AddExtraData(NiFixedString("fMaterialAlpha"), new NiFloatExtraData(1.0f));
    shape->AddExtraData(NiFixedString("iColorWriteEnable"), new NiIntegerExtraData(15));
    const float shadow[4] = {0.5f, 100.0f, 0.0f, 1.0f};
    shape->AddExtraData(NiFixedString("afShadow"), new NiFloatsExtraData(4, shadow));
    bone->AttachChild(shape);
    root->AttachChild(bone);
  }
  RwMeshInstance* body = RwClumpModel::CreateAtomic(clump, clump->frame);
  body->object = root;
  RwTransformFrame::SyncDirtyFrames();
  return clump;
}

void CloneAndRelease(benchmark::State& state, bool keep) {
  plat::SetLogMuted(true);
  if (!NiIsInitialised()) NiInit(nullptr);
  RwClumpModel* model = PedLikeModel(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    RwClumpModel* clone = RwClumpModel::Clone(model);
    benchmark::DoNotOptimize(clone);
    RwClumpModel::Destroy(clone);
    if (!keep) RwClumpModel::DropKeptClones();
    RwTransformFrame::SyncDirtyFrames();
  }
  state.counters["kept"] = RwClumpModel::KeptCloneCount(model);
  RwClumpModel::Destroy(model);
  RwTransformFrame::SyncDirtyFrames();
  plat::SetLogMuted(false);
}

void BM_ClumpCloneKept(benchmark::State& state) { CloneAndRelease(state, true); }
BENCHMARK(BM_ClumpCloneKept)->Arg(4)->Arg(16)->Arg(64);

void BM_ClumpCloneNewPeer(benchmark::State& state) { CloneAndRelease(state, false); }
BENCHMARK(BM_ClumpCloneNewPeer)->Arg(4)->Arg(16)->Arg(64);

}  // namespace
