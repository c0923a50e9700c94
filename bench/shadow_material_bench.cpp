// The shadow-write materials: programs for 100 casters of mixed kinds
// (rigid, skinned with and without bone indices, alpha tested) requested
// cold (descriptor, pass and both graphs built and written each time) and
// cached (found by key in the stage caches), beside a plain unordered_map
// look-up of the same keys. And the shadow-click validator over 100, 1,000
// and 10,000 receivers its light affects, none in view (so every one is
// culled), beside a plain sphere-against-six-planes loop over as many.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ni_camera.h"
#include "engine/core/ni_culling_process.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_render_frame.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_shadow_technique.h"
#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/material/ni_gpu_program_descriptor.h"
#include "engine/material/ni_material_library.h"
#include "engine/material/ni_shadow_write_material.h"
#include "platform/log.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/engine/material/material_fixture.h"

namespace {

constexpr uint32_t kCasters = 100;

struct Caster {
  NiPointer<NiTriShape> shape;
  NiPointer<NiSkinInstance> skin;
  NiPointer<NiPropertyState> props;
};

// Made once and kept to the end of the process, as the engine is.
struct Scene {
  std::vector<Caster> casters;
};

Scene& TheScene() {
  static Scene scene = [] {
    Scene s;
    plat::SetLogMuted(true);
    NiInit(nullptr);
    NiMaterialLibraryInit();
    for (uint32_t i = 0; i < kCasters; ++i) {
      Caster c;
      auto* data = new NiTriShapeData;
      data->Replace(3, static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 3)), nullptr, nullptr,
                    static_cast<NiPoint2*>(NiMemAlloc(sizeof(NiPoint2) * 3)), 1, 0);
      auto* triangle = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * 3));
      triangle[0] = 0, triangle[1] = 1, triangle[2] = 2;
      data->ReplaceTriangles(1, triangle);
      c.shape = new NiTriShape(data);
      c.props = new NiPropertyState;
      const uint32_t kind = i % 4;
      if (kind == 1 || kind == 2) {
        NiPointer<NiSkinData> skinData = new NiSkinData;
        skinData->SetBoneCount(2);
        skinData->SetBoneWeights(0, {{0, 1.0f}, {2, 1.0f}});
        skinData->SetBoneWeights(1, {{1, 1.0f}});
        NiPointer<NiSkinPartition> partitions = new NiSkinPartition;
        partitions->MakePartitions(*data, *skinData, 2, 2, kind == 1);
        c.skin = new NiSkinInstance;
        c.skin->SetSkinPartition(partitions);
      } else if (kind == 3) {
        auto* alpha = new NiAlphaProperty;
        alpha->SetAlphaTesting(true);
        alpha->SetTestMode(NiAlphaProperty::TEST_GREATER);
        c.props->SetProperty(alpha);
        NiPixelDataPtr pixels = new NiPixelData(2, 2, NiPixelFormat::RGBA32, 1, 1);
        auto* texturing = new NiTexturingProperty;
        texturing->SetMap(NiTexturingProperty::BASE_INDEX,
                          new NiTexturingProperty::Map(NiSourceTexture::Create(pixels), 0));
        c.props->SetProperty(texturing);
      }
      s.casters.push_back(c);
    }
    return s;
  }();
  return scene;
}

// A shadow manager for one benchmark, gone with it unless one was there.
struct ShadowScope {
  bool made = NiShadowManager::GetShadowManager() == nullptr;
  ShadowScope() {
    if (made) NiShadowManager::Initialize();
  }
  ~ShadowScope() {
    if (made) NiShadowManager::Shutdown();
  }
  NiShadowWriteMaterial* Writer() const {
    NiShadowManager* shadows = NiShadowManager::GetShadowManager();
    return shadows ? dynamic_cast<NiShadowWriteMaterial*>(
                         shadows->GetShadowWriteMaterial(NiShadowTechnique::SPOT))
                   : nullptr;
  }
};

struct Caches {
  NiPointer<material_test::ProfileCache> vertex =
      new material_test::ProfileCache("vs_2_0", {"vs_2_0", "vs_1_1"});
  NiPointer<material_test::ProfileCache> pixel =
      new material_test::ProfileCache("ps_2_0", {"ps_2_0", "ps_1_4"});
};

// Both programs of one caster's pass; `keep` stores them as a compile would.
void Request(NiShadowWriteMaterial* m, const Caster& c, Caches& caches, bool keep) {
  NiMaterialDescriptor d;
  m->GenerateDescriptor(c.shape, c.skin, c.props, nullptr, d);
  NiRenderPassDescriptor pass;
  uint32_t count = 0;
  m->GenerateShaderDescArray(d, &pass, 1, count);
  NiMaterialResourceSet uniforms;
  NiGPUProgram* vertex = m->GenerateVertexProgram(pass.m_kVertexDesc, uniforms);
  if (keep && vertex && caches.vertex->generated > 0)
    caches.vertex->Keep(caches.vertex->lastName.c_str(), vertex, caches.vertex->lastUniforms);
  NiGPUProgram* pixel = m->GeneratePixelProgram(pass.m_kPixelDesc, uniforms);
  if (keep && pixel && caches.pixel->generated > 0)
    caches.pixel->Keep(caches.pixel->lastName.c_str(), pixel, caches.pixel->lastUniforms);
  benchmark::DoNotOptimize(pixel);
}

// Cold: fresh caches each round, so every program is built and written.
void BM_ShadowWriteProgramsCold(benchmark::State& state) {
  Scene& s = TheScene();
  ShadowScope scope;
  NiShadowWriteMaterial* m = scope.Writer();
  if (!m) {
    state.SkipWithError("no shadow-write material");
    return;
  }
  for (auto _ : state) {
    Caches caches;
    m->SetProgramCache(caches.vertex, NiFragmentMaterial::PROGRAM_VERTEX);
    m->SetProgramCache(caches.pixel, NiFragmentMaterial::PROGRAM_PIXEL);
    for (const Caster& c : s.casters) Request(m, c, caches, false);
  }
  m->SetProgramCache(nullptr, NiFragmentMaterial::PROGRAM_VERTEX);
  m->SetProgramCache(nullptr, NiFragmentMaterial::PROGRAM_PIXEL);
  state.SetItemsProcessed(state.iterations() * kCasters);
}
BENCHMARK(BM_ShadowWriteProgramsCold)->Unit(benchmark::kMillisecond);

// Cached: the four kinds' programs are kept, so each request is found.
void BM_ShadowWriteProgramsCached(benchmark::State& state) {
  Scene& s = TheScene();
  ShadowScope scope;
  NiShadowWriteMaterial* m = scope.Writer();
  if (!m) {
    state.SkipWithError("no shadow-write material");
    return;
  }
  Caches caches;
  m->SetProgramCache(caches.vertex, NiFragmentMaterial::PROGRAM_VERTEX);
  m->SetProgramCache(caches.pixel, NiFragmentMaterial::PROGRAM_PIXEL);
  for (const Caster& c : s.casters) Request(m, c, caches, true);
  for (auto _ : state)
    for (const Caster& c : s.casters) Request(m, c, caches, false);
  m->SetProgramCache(nullptr, NiFragmentMaterial::PROGRAM_VERTEX);
  m->SetProgramCache(nullptr, NiFragmentMaterial::PROGRAM_PIXEL);
  state.SetItemsProcessed(state.iterations() * kCasters);
}
BENCHMARK(BM_ShadowWriteProgramsCached);

// The peer: two keys per caster made and found in an unordered_map.
void BM_ShadowWriteKeyPlainLookUp(benchmark::State& state) {
  std::unordered_map<std::string, int> map;
  std::vector<NiMaterialDescriptor> keys;
  for (uint32_t i = 0; i < 2 * kCasters; ++i) {
    NiMaterialDescriptor d;
    d.m_aulWords[0] = i % 8;
    char key[NiGPUProgramDescriptor::kKeyBuffer];
    NiGPUProgramDescriptor::GenerateKey(d.m_aulWords, key, sizeof(key));
    map[key] = int(i);
    keys.push_back(d);
  }
  for (auto _ : state)
    for (const NiMaterialDescriptor& d : keys) {
      char key[NiGPUProgramDescriptor::kKeyBuffer];
      NiGPUProgramDescriptor::GenerateKey(d.m_aulWords, key, sizeof(key));
      benchmark::DoNotOptimize(map.find(key));
    }
  state.SetItemsProcessed(state.iterations() * kCasters);
}
BENCHMARK(BM_ShadowWriteKeyPlainLookUp);

// Receivers behind the camera, each under its own node the light affects.
void BM_ShadowClickValidator(benchmark::State& state) {
  TheScene();
  NiPointer<NiNode> root = new NiNode;
  NiPointer<NiCamera> camera = new NiCamera;
  root->AttachChild(camera);
  NiPointer<NiSpotLight> light = new NiSpotLight;
  root->AttachChild(light);
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto* node = new NiNode;
    node->AttachChild(MakeBoxShape({-10.0f - float(i % 100), float(i / 100), 0.0f}, 0.5f));
    root->AttachChild(node);
    light->AttachAffectedNode(node);
  }
  root->Update(0.0f);
  NiPointer<NiShadowGenerator> generator = new NiShadowGenerator(light);
  NiPointer<NiShadowRenderClick> click = new NiShadowRenderClick;
  click->SetGenerator(generator);
  NiPointer<NiShadowClickValidator> validator = new NiShadowClickValidator;
  validator->SetCamera(camera);
  validator->SetCullingProcess(new NiCullingProcess(nullptr));
  for (auto _ : state) benchmark::DoNotOptimize(validator->ValidateClick(click, 0));
  if (validator->ValidateClick(click, 0)) state.SkipWithError("a receiver was in view");
  click->SetGenerator(nullptr);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ShadowClickValidator)->Arg(100)->Arg(1000)->Arg(10000);

// The peer: bounding spheres tested against a frustum's six planes.
void BM_SphereFrustumPlainLoop(benchmark::State& state) {
  struct Plane {
    float nx, ny, nz, d;
  };
  // Looking along +x from the origin: near, far and four sides.
  const Plane planes[6] = {{1, 0, 0, -1},       {-1, 0, 0, 1000},   {0.7f, 0.7f, 0, 0},
                           {0.7f, -0.7f, 0, 0}, {0.7f, 0, 0.7f, 0}, {0.7f, 0, -0.7f, 0}};
  struct Sphere {
    float x, y, z, r;
  };
  std::vector<Sphere> spheres;
  for (int64_t i = 0; i < state.range(0); ++i)
    spheres.push_back({-10.0f - float(i % 100), float(i / 100), 0.0f, 0.87f});
  for (auto _ : state) {
    uint32_t visible = 0;
    for (const Sphere& s : spheres) {
      bool inside = true;
      for (const Plane& p : planes)
        if (p.nx * s.x + p.ny * s.y + p.nz * s.z + p.d < -s.r) {
          inside = false;
          break;
        }
      visible += inside ? 1 : 0;
    }
    benchmark::DoNotOptimize(visible);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SphereFrustumPlainLoop)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
