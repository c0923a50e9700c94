// The player's model built from six worn parts (each part read from its
// file, the parts put on a copy of the body's frames and the result dressed
// onto a live instance of the body), beside reading the same six files into
// plain models. The demo has no wrist models, so its shoes stand in for both
// wrists. The tattoos are not painted yet, so no tattoo cost is in it.
//
// The wardrobe's save section: writing it and reading it back, beside a plain
// memcpy of the same 7,564 bytes each way. Sizes: how many wardrobes are
// saved per iteration, so the per-section cost shows. The wardrobes are the
// benchmark's own; the game's global one is not touched.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_init.h"
#include "peds/clothing_inventory.h"
#include "peds/player_model_builder.h"
#include "platform/log.h"
#include "render/model_builder.h"
#include "render/objects/rw_objects.h"
#include "render/render_provider.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/demo_models.h"

namespace {

// Any index no dictionary has: the parts keep the textures they carry.
constexpr int32_t kNoDictionary = 112199;
// Head, torso, left wrist, right wrist, legs, feet.
constexpr const char* kPartNames[6] = {"DM_Head",  "DM_Shirt", "DM_Shoes",
                                       "DM_Shoes", "DM_Pants", "DM_Shoes"};

struct ModelScene {
  std::vector<DemoModelFile> files;
  const DemoModelFile* parts[6] = {};
  RwClumpModel* body = nullptr;
  RwClumpModel* instance = nullptr;

  ModelScene() {
    if (!NiIsInitialised()) NiInit(nullptr);
    files = BuildDemoModelFiles();
    for (int i = 0; i < 6; ++i)
      for (const DemoModelFile& f : files)
        if (f.name == std::string(kPartNames[i]) + ".nif") parts[i] = &f;
    for (const DemoModelFile& f : files)
      if (f.name == "demo_ped.nif") body = Load(f, kModelKindOther, "demo_ped");
    if (body) instance = RwClumpModel::Clone(body);
  }
  bool Ready() const {
    for (const DemoModelFile* p : parts)
      if (!p || p->bytes.empty()) return false;
    return body && instance;
  }
  static RwClumpModel* Load(const DemoModelFile& file, int32_t kind, const char* name) {
    NiStream stream;
    if (!stream.LoadFromBuffer(file.bytes.data(), static_cast<uint32_t>(file.bytes.size())))
      return nullptr;
    auto* root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    return root ? BuildClumpFromModel(root, kNoDictionary, kind, name) : nullptr;
  }
};

ModelScene& Scene() {
  static ModelScene* scene = new ModelScene;  // lives for the whole run
  return *scene;
}

// The demo's scene, or null with the benchmark skipped when its models did not load.
ModelScene* ReadyScene(benchmark::State& state) {
  ModelScene& scene = Scene();
  if (scene.Ready()) return &scene;
  state.SkipWithError("the demo's body or part models did not load");
  return nullptr;
}

void BM_PlayerModelBuildSixParts(benchmark::State& state) {
  plat::SetLogMuted(true);
  ScopedProvider<RenderService, RenderProvider> render;
  ModelScene* ready = ReadyScene(state);
  if (!ready) return;
  ModelScene& scene = *ready;
  for (auto _ : state) {
    RwClumpModel* clumps[6] = {};
    NiAVObjectPtr parts[6];
    for (int i = 0; i < 6; ++i) {
      clumps[i] = ModelScene::Load(*scene.parts[i], kModelKindClothing, kPartNames[i]);
      RwMeshInstance* atomic = clumps[i] ? RwClumpModel::GetFirstAtomic(clumps[i]) : nullptr;
      if (atomic) parts[i] = static_cast<NiAVObject*>(atomic->object);
    }
    RwClumpModel* built = ModelBuilder::AssembleModel(scene.body, parts);
    if (built) ModelBuilder::DressInstance(scene.instance, built);
    benchmark::DoNotOptimize(built);
    if (built) RwClumpModel::Destroy(built);
    for (RwClumpModel* c : clumps)
      if (c) RwClumpModel::Destroy(c);
  }
  state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_PlayerModelBuildSixParts);

void BM_PlayerModelPlainLoadPeer(benchmark::State& state) {
  plat::SetLogMuted(true);
  ScopedProvider<RenderService, RenderProvider> render;
  ModelScene* ready = ReadyScene(state);
  if (!ready) return;
  ModelScene& scene = *ready;
  for (auto _ : state) {
    for (int i = 0; i < 6; ++i) {
      RwClumpModel* c = ModelScene::Load(*scene.parts[i], kModelKindOther, kPartNames[i]);
      benchmark::DoNotOptimize(c);
      if (c) RwClumpModel::Destroy(c);
    }
  }
  state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_PlayerModelPlainLoadPeer);

// A wardrobe with a full owned list and every tattoo, so no field is short.
std::unique_ptr<CClothingInventory> FullWardrobe() {
  auto w = std::make_unique<CClothingInventory>();
  for (int32_t i = 0; i < kOwnedClothingMax; ++i)
    w->owned[i].Init(1000u + static_cast<uint32_t>(i), static_cast<uint8_t>(i % 6));
  w->ownedCount = kOwnedClothingMax;
  for (int32_t i = 0; i < kTattooMax; ++i) w->AddTattoo({static_cast<uint32_t>(i), i & 1, i % 3});
  return w;
}

void BM_WardrobeSaveAndLoad(benchmark::State& state) {
  plat::SetLogMuted(true);
  const std::unique_ptr<CClothingInventory> from = FullWardrobe();
  auto to = std::make_unique<CClothingInventory>();
  std::vector<uint8_t> section(kClothingSaveSize, 0);
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i) {
      from->Save(section.data());
      benchmark::DoNotOptimize(to->Load(section.data()));
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * int64_t{kClothingSaveSize});
}
BENCHMARK(BM_WardrobeSaveAndLoad)->Arg(1)->Arg(8)->Arg(64);

void BM_WardrobeMemcpyPeer(benchmark::State& state) {
  std::vector<uint8_t> from(kClothingSaveSize, 1), section(kClothingSaveSize),
      to(kClothingSaveSize);
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i) {
      std::memcpy(section.data(), from.data(), kClothingSaveSize);
      std::memcpy(to.data(), section.data(), kClothingSaveSize);
      benchmark::DoNotOptimize(to.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * int64_t{kClothingSaveSize});
}
BENCHMARK(BM_WardrobeMemcpyPeer)->Arg(1)->Arg(8)->Arg(64);

}  // namespace
