// Entities: a property look-up by name on entities of 4, 16 and 64
// components beside a plain unordered_map look-up of as many names; and a
// scene root handed out as a clone by the "NIF" handler beside reading the
// file again.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ni_init.h"
#include "engine/core/ni_stream.h"
#include "engine/entity/ni_asset_handlers.h"
#include "engine/entity/ni_entity_library.h"
#include "engine/entity/ni_general_component.h"
#include "engine/entity/ni_general_entity.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/paths_control.h"
#include "tools/lib/demo_scenes.h"

namespace {

struct EntityEngine {
  std::string root;
  EntityEngine() {
    plat::SetLogMuted(true);
    // In the engine's table, so a benchmark that restarts the engine
    // restarts the library with it.
    NiRegisterEntityLibrary();
    NiInit(nullptr);
    char tmpl[] = "/tmp/zgame_entity_bench_XXXXXX";
    if (mkdtemp(tmpl)) root = tmpl;
    std::filesystem::create_directories(root + "/models");
    const std::vector<uint8_t> bytes = BuildDemoSceneBytes(6, 10, 4);
    std::ofstream(root + "/models/scene.nif", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    plat::SetDataRoot(root);
  }
};

EntityEngine& TheEngine() {
  static EntityEngine* e = new EntityEngine;  // lives for the whole run
  if (!NiIsInitialised()) NiInit(nullptr);
  plat::SetDataRoot(e->root);  // another benchmark may have moved it
  return *e;
}

std::string PropertyName(int64_t i) { return "Property " + std::to_string(i); }

// The name of the last component's property: the entity asks every
// component before it.
void BM_EntityPropertyLookUp(benchmark::State& state) {
  TheEngine();
  const int64_t components = state.range(0);
  NiInterfacePtr<NiGeneralEntity> entity = new NiGeneralEntity;
  const NiFixedString& type = NiEntityProperty::GetTypeName(NiEntityProperty::PT_FLOAT);
  for (int64_t i = 0; i < components; ++i) {
    NiInterfacePtr<NiGeneralComponent> c = new NiGeneralComponent;
    const NiFixedString name(PropertyName(i).c_str());
    c->AddProperty(name, name, type, type, NiFixedString());
    c->SetValue(name, float(i));
    entity->AddComponent(c, false);
  }
  const NiFixedString wanted(PropertyName(components - 1).c_str());
  float value = 0;
  for (auto _ : state) {
    entity->GetValue(wanted, value);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_EntityPropertyLookUp)->Arg(4)->Arg(16)->Arg(64);

void BM_UnorderedMapLookUp(benchmark::State& state) {
  std::unordered_map<std::string, float> map;
  for (int64_t i = 0; i < state.range(0); ++i) map[PropertyName(i)] = float(i);
  const std::string wanted = PropertyName(state.range(0) - 1);
  float value = 0;
  for (auto _ : state) {
    value = map.find(wanted)->second;
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_UnorderedMapLookUp)->Arg(4)->Arg(16)->Arg(64);

void BM_NifHandlerClone(benchmark::State& state) {
  TheEngine();
  NiPointer<NiAssetHandler> handler = new NiNIFAssetHandler;
  NiParamsNIF params;
  params.SetAssetPath(NiFixedString("models\\scene.nif"));
  NiAVObject* pristine = nullptr;
  if (!handler->LoadAsset(&params, nullptr, nullptr) || !handler->RetrieveAsset(&params) ||
      !params.GetSceneRoot(pristine)) {
    state.SkipWithError("the scene could not be loaded");
    return;
  }
  // Held here, so every hand-out is a clone; the clone goes again at once,
  // as the peer's objects do.
  NiPointer<NiAVObject> hold = pristine;
  for (auto _ : state) {
    handler->RetrieveAsset(&params);
    params.SetSceneRoot(nullptr);
    handler->UnloadUnusedAssets(nullptr, nullptr);
  }
}
BENCHMARK(BM_NifHandlerClone);

// The peer: the same scene read again from its file.
void BM_NifLoadAgain(benchmark::State& state) {
  TheEngine();
  for (auto _ : state) {
    NiStream stream;
    benchmark::DoNotOptimize(stream.Load("models/scene.nif"));
  }
}
BENCHMARK(BM_NifLoadAgain);

}  // namespace
