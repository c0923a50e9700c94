// The standard material's programs: a pixel program requested cold (its
// graph built and written, then compiled by glslang and translated by
// SPIRV-Cross) at 1, 4 and 8 per-pixel lights, beside the same text only
// translated; and a warm request (a cache hit by the descriptor's key)
// beside a plain unordered_map look-up of that key. And a frame of 5,000
// lit, textured objects on the recording device drawn by the standard
// material's generated programs beside the fixed-function default shader.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/app/support/ni_gpu_program_cache.h"
#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/dx9/ni_dx9_library.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/material/ni_fragment_material_body.h"
#include "engine/material/ni_gpu_program_descriptor.h"
#include "engine/material/ni_material_library.h"
#include "engine/material/ni_standard_material.h"
#include "engine/material/ni_standard_material_library.h"
#include "platform/gpu_control.h"
#include "platform/gpu_gl/hlsl_to_glsl.h"
#include "platform/log.h"
#include "tests/engine/material/material_fixture.h"

namespace {

using PD = NiStandardPixelProgramDescriptor;

// The function-local static runs the start-up once however many benchmarks call this, and later
// calls only test its guard. NiInit comes before the material library, which is built on the
// engine.
void StartEngine() {
  static const bool started = [] {
    plat::SetLogMuted(true);
    NiInit(nullptr);
    NiMaterialLibraryInit();
    return true;
  }();
  (void)started;
}

class ProfileCache : public material_test::TextCache {
 public:
  // The active profile is set to ps_3_0 by hand, the same one Translate compiles for; the two must
  // change together.
  ProfileCache() : TextCache({"ps_3_0", "ps_2_a", "ps_2_0"}) { m_kShaderProfile = "ps_3_0"; }
};

// Builds the descriptor of a textured, specular pixel program and deals the lights out in turn to
// point, directional and spot. The rounding keeps the sum equal to `lights`: 1 gives 1+0+0, 4
// gives 2+1+1 and 8 gives 3+3+2.
NiMaterialDescriptor LitPixel(uint32_t lights) {
  PD p;
  p.Set(PD::APPLYMODE, 1);
  p.Set(PD::LIGHTINGMODE, 1);
  p.Set(PD::WORLDPOSITION, 1);
  p.Set(PD::WORLDNORMAL, 1);
  p.Set(PD::WORLDVIEW, 1);
  p.Set(PD::SPECULAR, 1);
  p.Set(PD::APPLYAMBIENT, 1);
  p.Set(PD::APPLYEMISSIVE, 1);
  p.Set(PD::POINTLIGHTCOUNT, (lights + 2) / 3);
  p.Set(PD::DIRLIGHTCOUNT, (lights + 1) / 3);
  p.Set(PD::SPOTLIGHTCOUNT, lights / 3);
  p.Set(PD::BASEMAPCOUNT, 1);
  NiMaterialDescriptor d;
  d.m_kName = "NiStandardPixelProgramDescriptor";
  for (int i = 0; i < 4; ++i) d.m_aulWords[i] = p.m_aulDWords[i];
  return d;
}

// Compiles the text to a blob and, only if that worked, translates the blob. The error text is
// dropped, so callers learn just that one of the two steps failed.
bool Translate(const std::string& text) {
  std::vector<uint8_t> blob;
  std::string errors;
  plat::gpu::gl::ProgramInfo info;
  return plat::gpu::gl::CompileHlsl({text, "Main", "ps_3_0"}, &blob, &errors) &&
         plat::gpu::gl::TranslateBlob(blob, &info, &errors);
}

// Cold: a fresh material and cache each time, so nothing is found.
void BM_StandardPixelProgramCold(benchmark::State& state) {
  StartEngine();
  const NiMaterialDescriptor d = LitPixel(uint32_t(state.range(0)));
  for (auto _ : state) {
    // Making the material and its node library falls inside the timed loop, so the cold figure
    // includes both.
    NiPointer<NiStandardMaterial> material =
        new NiStandardMaterial(CreateStandardMaterialNodeLibrary());
    NiPointer<ProfileCache> cache = new ProfileCache;
    material->SetProgramCache(cache, NiFragmentMaterial::PROGRAM_PIXEL);
    NiMaterialResourceSet uniforms;
    benchmark::DoNotOptimize(material->GeneratePixelProgram(d, uniforms));
    // GeneratePixelProgram leaves the text it wrote in the cache's lastText, and this compiles it,
    // so one iteration covers the whole way from descriptor to translated program.
    if (!Translate(cache->lastText)) state.SkipWithError("no HLSL compiler");
  }
}
BENCHMARK(BM_StandardPixelProgramCold)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// The peer: the same program text, compiled and translated only.
void BM_PixelProgramTranslateOnly(benchmark::State& state) {
  StartEngine();
  NiPointer<NiStandardMaterial> material =
      new NiStandardMaterial(CreateStandardMaterialNodeLibrary());
  NiPointer<ProfileCache> cache = new ProfileCache;
  material->SetProgramCache(cache, NiFragmentMaterial::PROGRAM_PIXEL);
  NiMaterialResourceSet uniforms;
  material->GeneratePixelProgram(LitPixel(uint32_t(state.range(0))), uniforms);
  // The text is generated once, before timing starts, and copied out of the cache, so the loop
  // measures Translate alone. Subtracting this from the cold time at the same light count leaves
  // roughly the cost of building and writing the graph.
  const std::string text = cache->lastText;
  for (auto _ : state)
    if (!Translate(text)) state.SkipWithError("no HLSL compiler");
}
BENCHMARK(BM_PixelProgramTranslateOnly)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// Warm: the program the cache keeps under the descriptor's key.
void BM_StandardPixelProgramWarm(benchmark::State& state) {
  StartEngine();
  NiPointer<NiStandardMaterial> material =
      new NiStandardMaterial(CreateStandardMaterialNodeLibrary());
  NiPointer<ProfileCache> cache = new ProfileCache;
  material->SetProgramCache(cache, NiFragmentMaterial::PROGRAM_PIXEL);
  std::vector<NiMaterialDescriptor> keys;
  NiMaterialResourceSet none;
  // One program object stands under all the keys, since the look-up is what is timed and not the
  // program's contents.
  NiGPUProgramPtr program = new material_test::TextProgram;
  for (int64_t i = 0; i < state.range(0); ++i) {
    NiMaterialDescriptor d = LitPixel(uint32_t(i % 8));
    // Only eight light counts (0 to 7) occur, so the index is mixed into word 2 to vary
    // descriptors that share a count: entries 0 and 8 both have no lights but differ by 8 << 12.
    // At 4,096 entries the index reaches bit 23, so nothing is shifted out.
    d.m_aulWords[2] ^= uint32_t(i) << 12;
    char key[NiGPUProgramDescriptor::kKeyBuffer];
    // The entry must be stored under the key GenerateKey makes from these same words, or the
    // request below would miss and generate a program instead.
    NiGPUProgramDescriptor::GenerateKey(d.m_aulWords, key, sizeof(key));
    cache->Keep(key, program, none);
    keys.push_back(d);
  }
  size_t i = 0;
  for (auto _ : state) {
    NiMaterialResourceSet uniforms;
    benchmark::DoNotOptimize(material->GeneratePixelProgram(keys[i], uniforms));
    // Steps through the keys in turn, so the whole set is visited and not one hot entry.
    if (++i == keys.size()) i = 0;
  }
}
BENCHMARK(BM_StandardPixelProgramWarm)->Arg(16)->Arg(256)->Arg(4096);

// The peer: the key text made and looked up in an unordered_map.
void BM_ProgramKeyPlainLookUp(benchmark::State& state) {
  std::unordered_map<std::string, int> map;
  std::vector<NiMaterialDescriptor> keys;
  for (int64_t i = 0; i < state.range(0); ++i) {
    NiMaterialDescriptor d;
    d.m_aulWords[0] = uint32_t(i % 8);
    // Word 2 alone differs for each index, so the words of no two entries are equal.
    d.m_aulWords[2] = uint32_t(i) << 12;
    char key[NiGPUProgramDescriptor::kKeyBuffer];
    NiGPUProgramDescriptor::GenerateKey(d.m_aulWords, key, sizeof(key));
    map[key] = int(i);
    keys.push_back(d);
  }
  size_t i = 0;
  for (auto _ : state) {
    char key[NiGPUProgramDescriptor::kKeyBuffer];
    // The key text is made again inside the loop, because a warm request also starts from a
    // descriptor and not from a finished key.
    NiGPUProgramDescriptor::GenerateKey(keys[i].m_aulWords, key, sizeof(key));
    benchmark::DoNotOptimize(map.find(key));
    if (++i == keys.size()) i = 0;
  }
}
BENCHMARK(BM_ProgramKeyPlainLookUp)->Arg(16)->Arg(256)->Arg(4096);

constexpr uint32_t kObjects = 5000;

// Passed to SetSystemLoader as a function pointer, so the renderer is created on the recording
// system.
std::unique_ptr<plat::gpu::System> LoadRecording() { return plat::gpu::CreateRecordingSystem(); }

// Copies the values into a block from NiMemAlloc. The pointers go straight to Replace and
// ReplaceTriangles, and nothing here frees them.
template <typename T>
T* EngineArray(std::initializer_list<T> values) {
  auto* out = static_cast<T*>(NiMemAlloc(sizeof(T) * values.size()));
  std::copy(values.begin(), values.end(), out);
  return out;
}

// What the frame benchmark shares between its two modes. `renderer` is a plain pointer, kept alive
// by the reference TheFrame adds; it stays null when no renderer could be made, and `shapes` is
// then empty.
struct Frame {
  NiDX9Renderer* renderer = nullptr;
  NiPointer<NiMaterial> standard;
  NiPointer<NiPropertyState> properties = new NiPropertyState;
  NiPointer<NiDynamicEffectState> effects = new NiDynamicEffectState;
  std::vector<NiPointer<NiTriShape>> shapes;
};

// Made once and kept to the end of the process, as the engine is.
Frame& TheFrame() {
  static Frame frame = [] {
    Frame f;
    StartEngine();
    NiDX9LibraryInit();
    // The loader has to be in place before Create, which needs a graphics system to work with.
    NiDX9Renderer::SetSystemLoader(&LoadRecording);
    f.renderer = NiDX9Renderer::Create(320, 240, 0, 0, 0);
    if (!f.renderer) return f;
    f.renderer->IncRefCount();
    // Taken before any run switches to the default shader, so the benchmark can put this material
    // back later.
    f.standard = f.renderer->GetDefaultMaterial();
    NiPointer<NiPixelData> pixels = new NiPixelData(2, 2, NiPixelFormat::RGBA32);
    auto* texturing = new NiTexturingProperty;
    texturing->SetBaseMap(new NiTexturingProperty::Map(NiSourceTexture::Create(pixels), 0));
    f.properties->SetProperty(texturing);
    f.effects->AddEffect(new NiDirectionalLight);
    for (uint32_t i = 0; i < kObjects; ++i) {
      // Lays the triangles out 100 to a row in the plane x = 5: object 4,999 gets y = 49 and z =
      // 24. Their normals point along -x, back towards the camera at the origin.
      const float y = float(i % 100) - 50.0f, z = float(i / 100) - 25.0f;
      NiPointer<NiTriShapeData> data = new NiTriShapeData;
      data->Replace(3, EngineArray<NiPoint3>({{5, y, z}, {5, y + 1, z}, {5, y, z + 1}}),
                    EngineArray<NiPoint3>({{-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}}), nullptr,
                    EngineArray<NiPoint2>({{0, 0}, {1, 0}, {0, 1}}), 1, 0);
      data->ReplaceTriangles(1, EngineArray<uint16_t>({0, 1, 2}));
      NiPointer<NiTriShape> shape = new NiTriShape(data);
      // All the shapes share one property state and one effect state, the same two the frame
      // passes to SetStates.
      shape->UpdatePropertiesDown(f.properties);
      shape->UpdateEffectsDown(f.effects);
      f.shapes.push_back(shape);
    }
    return f;
  }();
  return frame;
}

// Arg 1: the standard material's generated programs; 0: the default shader.
void BM_FrameOf5000Objects(benchmark::State& state) {
  Frame& f = TheFrame();
  // The null tests come first because the class check reads through the material. It also guards
  // the static_cast further down, which relies on this being a standard material.
  if (!f.renderer || !f.standard ||
      !f.standard->GetClassRecord()->IsKindOf(&NiStandardMaterial::ms_RTTI)) {
    state.SkipWithError("no shader model 2 renderer");
    return;
  }
  // Both modes set their material explicitly, since the renderer outlives a run and would
  // otherwise keep the choice of the one before.
  if (state.range(0))
    f.renderer->SetDefaultMaterial(f.standard);
  else
    f.renderer->UseDefaultShaderMaterial();
  NiRenderer* r = f.renderer;
  // Draws one whole frame, looking along +x with z up. Shapes go directly to Do_RenderShape with
  // no culling step in this loop, so all 5,000 are submitted, and the states are set again for
  // each one as part of the measured cost.
  auto frame = [&] {
    r->Do_BeginFrame();
    r->BeginUsingRenderTargetGroup(r->GetDefaultRenderTargetGroup(), NiRenderer::CLEAR_ALL);
    r->Do_SetCameraData({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0},
                        NiFrustum{-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 100.0f, false},
                        NiRect{0.0f, 1.0f, 1.0f, 0.0f});
    for (const auto& shape : f.shapes) {
      r->SetStates(f.properties, f.effects);
      r->Do_RenderShape(shape);
    }
    r->SetStates(nullptr, nullptr);
    r->EndUsingRenderTargetGroup();
    r->Do_EndFrame();
    r->Do_DisplayFrame();
  };
  // The first frame generates and compiles the programs: a warm frame is
  // what is measured.
  frame();
  for (auto _ : state) frame();
  state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
  // Programs the standard material generated for the frame.
  auto* material = static_cast<NiFragmentMaterial*>(f.standard.Get());
  // A cache of another class makes the cast yield null, and the counter then reads 0. The count
  // comes from the standard material's own cache in both modes, so with argument 0 it does not
  // describe what the default shader used.
  auto* pixels = dynamic_cast<NiGPUProgramCache*>(
      material->GetProgramCache(NiFragmentMaterial::PROGRAM_PIXEL));
  state.counters["programs"] = pixels ? double(pixels->GetProgramCount()) : 0.0;
  // Leaves the shared renderer with its first material, whichever mode ran.
  f.renderer->SetDefaultMaterial(f.standard);
}
BENCHMARK(BM_FrameOf5000Objects)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
