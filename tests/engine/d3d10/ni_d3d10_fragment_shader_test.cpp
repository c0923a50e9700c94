// The second renderer's shaders for generated materials: passes, blending
// with inherited factors, programs, constant maps per stage, named textures
// and how each sampler finds its texture at draw time; the shadow-write
// shader's cull reversal; the renderer's shader makers and program caches.
#include <gtest/gtest.h>

#include <cfloat>

#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texture_effect.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/d3d10/ni_d3d10_fragment_shader.h"
#include "engine/d3d10/ni_d3d10_gpu_program_cache.h"
#include "engine/d3d10/ni_d3d10_render_state_manager.h"
#include "engine/material/ni_shadow_write_material.h"
#include "engine/material/ni_standard_material.h"
#include "tests/engine/d3d10/d3d10_fixture.h"

namespace {

namespace rt = plat::gpu::rt;

// Holds one shader for a standard material, with the property and effect states that a draw
// context hands it. No pass exists after SetUp: a test has to call AddPass before it can set
// blending or add texture stages.
class FragmentShader : public d3d10_test::RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so without this check the
    // shader would be built with no renderer behind it.
    if (HasFatalFailure()) return;
    NiMaterialDescriptor d;
    d.m_kName = "NiStandardMaterialDescriptor";
    shader = new NiD3D10FragmentShader(d);
    properties = new NiPropertyState;
    effects = new NiDynamicEffectState;
    NiPointer<NiPixelData> pixels = new NiPixelData(4, 4, NiPixelFormat::RGBA32, 1);
    texture = NiSourceTexture::Create(pixels, NiTexture::FormatPrefs());
  }
  // The shader, states and texture are let go first, while the renderer they were made under still
  // exists; the base class then releases the renderer and the library.
  void TearDown() override {
    shader = nullptr;
    properties = nullptr;
    effects = nullptr;
    texture = nullptr;
    RendererTest::TearDown();
  }
  // Adds a stage to pass 0 and returns the slot it was given. AddTextureStage answers true even
  // when the slots have run out, so callers must look at the index: 0xFFFFFFFF means no slot.
  uint32_t Sampler(const char* name, uint32_t instance) {
    uint32_t sampler = 99;
    EXPECT_TRUE(shader->AddTextureStage(0, sampler, name, 0, instance));
    return sampler;
  }
  // Stages carry only a description of their texture. This call looks the textures up in the
  // current properties and effects, so it has to follow any change to either.
  void Update() {
    NiShader::DrawContext context;
    context.m_pkProperties = properties;
    context.m_pkEffects = effects;
    shader->UpdatePipeline(context);
  }
  rt::SamplerDesc PixelSampler(uint32_t slot, uint32_t& mask) {
    rt::SamplerDesc desc;
    // Cleared first, so that a bit found set afterwards comes from the state group and not from an
    // earlier query.
    mask = 0;
    shader->GetPass(0)->GetRenderStateGroup()->GetSamplerDesc(1, slot, desc, mask);
    return desc;
  }
  // The mask tells which fields the pass really sets; a factor whose bit is clear is not set by
  // it, whatever the description holds.
  rt::BlendDesc Blend(uint32_t pass, uint32_t& mask) {
    rt::BlendDesc desc;
    mask = 0;
    shader->GetPass(pass)->GetRenderStateGroup()->GetBlendDesc(desc, mask);
    return desc;
  }

  NiPointer<NiD3D10FragmentShader> shader;
  NiPointer<NiPropertyState> properties;
  NiPointer<NiDynamicEffectState> effects;
  NiPointer<NiSourceTexture> texture;
};

// Before any AddPass, pass 0 does not exist, so every call that names it is refused with false or
// null.
TEST_F(FragmentShader, PassesProgramsAndMapsAreRefusedBeyondThePasses) {
  uint32_t stage = 7, sampler = 7;
  EXPECT_FALSE(shader->SetPassProgram(0, nullptr, stage));
  EXPECT_EQ(shader->GetPassConstantMap(0, 0), nullptr);
  EXPECT_FALSE(shader->AddTextureStage(0, sampler, "Base", 0, 0));
  EXPECT_FALSE(shader->SetAlphaOverride(0, true, false, 6, false, 7));
  EXPECT_EQ(shader->AddPass(), 0u);
  EXPECT_EQ(shader->AddPass(), 1u);
  EXPECT_EQ(shader->GetPassCount(), 2u);
  // One map per stage, made once, each for its stage's programs.
  for (uint32_t s = 0; s < 3; ++s) {
    NiShaderConstantMap* map = shader->GetPassConstantMap(1, s);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(shader->GetPassConstantMap(1, s), map);
    EXPECT_EQ(static_cast<NiD3D10ShaderConstantMap*>(map)->GetProgramType(), s);
  }
  // Stages run from 0 to 2, so 3 is refused even on a pass that exists.
  EXPECT_EQ(shader->GetPassConstantMap(1, 3), nullptr);
  EXPECT_TRUE(shader->Initialize());
  EXPECT_TRUE(shader->IsInitialized());
}

TEST_F(FragmentShader, BlendingTurnsOnEveryTargetAndInheritsOnlySetFactors) {
  shader->AddPass();
  shader->AddPass();
  shader->AddPass();
  // After the pass number come the blending switch, then for source and destination an inherit
  // flag followed by a factor. Here nothing is inherited, and factors 6 and 7 are used as given.
  ASSERT_TRUE(shader->SetAlphaOverride(0, true, false, 6, false, 7));
  uint32_t mask = 0;
  rt::BlendDesc first = Blend(0, mask);
  for (uint32_t t = 0; t < 8; ++t) {
    EXPECT_TRUE(first.blendEnable[t]) << t;
    EXPECT_TRUE(mask & NiD3D10RenderStateGroup::BlendEnableBit(t)) << t;
  }
  EXPECT_EQ(first.srcBlend, NiD3D10RenderStateManager::ConvertGbBlendToD3D10Blend(6));
  EXPECT_EQ(first.destBlend, NiD3D10RenderStateManager::ConvertGbBlendToD3D10Blend(7));
  EXPECT_EQ(first.blendOp, 1u);
  // The second pass inherits both factors from the first.
  ASSERT_TRUE(shader->SetAlphaOverride(1, true, true, 0, true, 0));
  // The factors passed were 0, but the inherit flags make the call ignore them and copy the ones
  // pass 0 has set.
  rt::BlendDesc second = Blend(1, mask);
  EXPECT_EQ(second.srcBlend, first.srcBlend);
  EXPECT_EQ(second.destBlend, first.destBlend);
  // A pass after one without blending finds no factor to copy.
  shader->AddPass();
  // With blending off, factors 6 and 7 are not recorded. The enable bit is still marked as set, so
  // the pass actively turns blending off instead of leaving the earlier state in force.
  ASSERT_TRUE(shader->SetAlphaOverride(2, false, false, 6, false, 7));
  EXPECT_FALSE(Blend(2, mask).blendEnable[0]);
  EXPECT_TRUE(mask & NiD3D10RenderStateGroup::BlendEnableBit(0));
  EXPECT_FALSE(mask & NiD3D10RenderStateGroup::BLEND_SRC);
  // Source is to come from pass 2, which has none, so it stays unset; destination is given
  // outright as 7 and is set. The two factors are therefore settled independently.
  ASSERT_TRUE(shader->SetAlphaOverride(3, true, true, 0, false, 7));
  Blend(3, mask);
  EXPECT_FALSE(mask & NiD3D10RenderStateGroup::BLEND_SRC) << "the previous pass set no source";
  EXPECT_TRUE(mask & NiD3D10RenderStateGroup::BLEND_DEST);
}

// Maps from the texturing property are described in the flags, as a kind shifted by 20, and effect
// maps in the value, as a kind shifted by 8. Decal 2 becomes 0xA00002 and ProjectedLight 2 becomes
// 0xA02. Base ignores its instance: 3 leaves no trace. An unknown name still takes a slot, with
// both words zero.
TEST_F(FragmentShader, TexturesAreNamedByTheirSource) {
  shader->AddPass();
  const struct {
    const char* name;
    uint32_t instance, flags, value;
  } rows[] = {
      {"Base", 3, 2u << 20, 0},
      {"parallax", 0, 9u << 20, 0},
      {"Decal", 2, (10u << 20) | 2, 0},
      {"Shader", 5, (11u << 20) | 5, 0},
      {"EnvironmentMap", 0, 0, 8u << 8},
      {"ProjectedShadow", 1, 0, (9u << 8) | 1},
      {"ProjectedLight", 2, 0, (10u << 8) | 2},
      {"FogMap", 0, 0, 11u << 8},
      {"PointShadow", 1, 0, (12u << 8) | 1},
      {"SpotShadow", 0, 0, 14u << 8},
      {"NoSuchMap", 0, 0, 0},
  };
  NiD3D10ShaderPass* pass = shader->GetPass(0);
  for (uint32_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(Sampler(rows[i].name, rows[i].instance), i);
    EXPECT_EQ(pass->GetTextureFlags(i), rows[i].flags) << rows[i].name;
    EXPECT_EQ(pass->GetTextureValue(i), rows[i].value) << rows[i].name;
  }
  // The eleven rows take eleven slots; the loop below fills the other five.
  EXPECT_EQ(pass->GetSamplerCount(), std::size(rows));
  while (pass->GetTextureCount() < NiD3D10ShaderPass::SLOTS) Sampler("Base", 0);
  EXPECT_EQ(Sampler("Base", 0), 0xFFFFFFFFu) << "all sixteen slots are taken";
}

TEST_F(FragmentShader, MapsBindTheirTextureAndSampler) {
  shader->AddPass();
  // Stages are added before any property exists, which works because textures are looked up only
  // in Update.
  const uint32_t base = Sampler("Base", 0);
  const uint32_t decal = Sampler("Decal", 1);
  // The property below has decals 0 and 1 only, so instance 4 has nothing to find.
  const uint32_t missing = Sampler("Decal", 4);
  auto* texturing = new NiTexturingProperty;
  texturing->SetMap(NiTexturingProperty::BASE_INDEX,
                    new NiTexturingProperty::Map(texture, 0, NiTexturingProperty::CLAMP_S_CLAMP_T,
                                                 NiTexturingProperty::FILTER_TRILERP));
  texturing->SetDecalMap(0, new NiTexturingProperty::Map(texture, 0));
  texturing->SetDecalMap(1, new NiTexturingProperty::Map(texture, 0));
  properties->SetProperty(texturing);
  Update();
  NiD3D10ShaderPass* pass = shader->GetPass(0);
  EXPECT_EQ(pass->GetPixelTexture(base), texture);
  EXPECT_EQ(pass->GetPixelTexture(decal), texture);
  EXPECT_EQ(pass->GetPixelTexture(missing), nullptr) << "a decal past the property's list";
  uint32_t mask = 0;
  const rt::SamplerDesc trilinear = PixelSampler(base, mask);
  EXPECT_EQ(trilinear.filter, NiD3D10RenderStateManager::ConvertGbFilterModeToD3D10Filter(
                                  NiTexturingProperty::FILTER_TRILERP));
  EXPECT_EQ(trilinear.maxLod, FLT_MAX);
  // 3 is Direct3D 10's clamp address mode, which comes from CLAMP_S_CLAMP_T on the base map.
  EXPECT_EQ(trilinear.addressU, 3u);
  EXPECT_EQ(trilinear.addressV, 3u);
  // An empty slot still gets sampler settings, so nothing from a previous draw's sampler is
  // carried into it.
  const rt::SamplerDesc none = PixelSampler(missing, mask);
  EXPECT_EQ(none.filter, 0u) << "no texture: filter mode 0";
  EXPECT_EQ(none.maxLod, 0.0f);
}

TEST_F(FragmentShader, AnEffectPastTheLastActiveOneBindsNoTexture) {
  shader->AddPass();
  // Instance 1 is added before instance 0, so the slot order is the opposite of the effect order;
  // a lookup by slot number would bind the wrong one.
  const uint32_t second = Sampler("ProjectedLight", 1);
  const uint32_t first = Sampler("ProjectedLight", 0);
  NiPointer<NiTextureEffect> on = new NiTextureEffect;
  on->SetTextureType(NiTextureEffect::PROJECTED_LIGHT);
  on->SetEffectTexture(texture);
  on->SetSwitch(true);
  NiPointer<NiTextureEffect> off = new NiTextureEffect;
  off->SetTextureType(NiTextureEffect::PROJECTED_LIGHT);
  off->SetEffectTexture(texture);
  // The effect has a texture and the right type, so the switch alone keeps it from being bound.
  off->SetSwitch(false);
  effects->AddEffect(on);
  effects->AddEffect(off);
  Update();
  EXPECT_EQ(shader->GetPass(0)->GetPixelTexture(first), texture);
  EXPECT_EQ(shader->GetPass(0)->GetPixelTexture(second), nullptr) << "the second one is off";
}

TEST_F(FragmentShader, ShadowWritesSwapFrontAndBackWhileReversed) {
  NiMaterialDescriptor d;
  NiPointer<NiD3D10ShadowWriteShader> writer = new NiD3D10ShadowWriteShader(d);
  ASSERT_TRUE(writer->Initialize());
  NiD3D10RenderStateManager* states = renderer->GetRenderStateManager();
  ASSERT_NE(states, nullptr);
  NiShader::DrawContext context;
  // These are Direct3D 10's cull mode values for none, front and back.
  const uint32_t kNone = 1, kFront = 2, kBack = 3;
  const struct {
    bool reversed;
    uint32_t before, after;
  } rows[] = {
      {true, kBack, kFront}, {true, kFront, kBack}, {true, kNone, kNone}, {false, kBack, kBack}};
  // Read through a static call, the setting is not tied to this renderer; it is put back at the
  // end so that other tests see it as before.
  const bool kept = NiD3D10Renderer::GetShadowCullReversal();
  for (const auto& row : rows) {
    renderer->SetShadowCullReversal(row.reversed);
    rt::RasterizerDesc raster;
    raster.cullMode = row.before;
    // The mask limits the change to the cull mode, leaving the other rasterizer fields alone.
    states->SetRasterizerState(raster, NiD3D10RenderStateManager::CULL_MODE);
    // PreProcessPipeline reads the current cull mode and swaps it in place: with reversal on, back
    // (3) becomes front (2) and front becomes back, while none stays. Each row sets its own
    // starting mode because the previous swap is still in force.
    EXPECT_EQ(writer->PreProcessPipeline(context), 0u);
    states->GetRasterizerState(raster);
    EXPECT_EQ(raster.cullMode, row.after) << row.before << (row.reversed ? " reversed" : "");
  }
  renderer->SetShadowCullReversal(kept);
}

TEST_F(FragmentShader, TheRendererMakesShadersAndThreeProgramCaches) {
  NiMaterialDescriptor d;
  NiPointer<NiShader> fragment = renderer->CreateFragmentShader(d);
  NiPointer<NiShader> writer = renderer->CreateShadowWriteShader(d);
  EXPECT_EQ(fragment->GetClassRecord(), &NiD3D10FragmentShader::ms_RTTI);
  EXPECT_EQ(writer->GetClassRecord(), &NiD3D10ShadowWriteShader::ms_RTTI);
  // The generated materials ask this renderer while it lives.
  ASSERT_NE(NiStandardMaterial::GetShaderFactory(), nullptr);
  // The factory is a plain function taking a descriptor, so a material can obtain shaders without
  // knowing which renderer is in use.
  NiPointer<NiShader> made = NiStandardMaterial::GetShaderFactory()(d);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetClassRecord(), &NiD3D10FragmentShader::ms_RTTI);
  NiPointer<NiShader> written = NiShadowWriteMaterial::GetShadowWriteShaderFactory()(d);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->GetClassRecord(), &NiD3D10ShadowWriteShader::ms_RTTI);

  NiPointer<NiStandardMaterial> material = new NiStandardMaterial(nullptr);
  // One call makes a cache for each of the three program types and hands them to the material,
  // where they are looked up by type. Each takes the material's name as its base name.
  renderer->CreateProgramCaches(material, false, false, false, false, nullptr);
  const NiD3D10ShaderProgram::ProgramType types[] = {NiD3D10ShaderProgram::PROGRAM_VERTEX,
                                                     NiD3D10ShaderProgram::PROGRAM_GEOMETRY,
                                                     NiD3D10ShaderProgram::PROGRAM_PIXEL};
  for (NiD3D10ShaderProgram::ProgramType type : types) {
    auto* cache = dynamic_cast<NiD3D10GPUProgramCache*>(material->GetProgramCache(type));
    ASSERT_NE(cache, nullptr) << type;
    EXPECT_EQ(cache->GetProgramType(), type);
    EXPECT_STREQ(cache->GetBaseName().c_str(), material->GetName().c_str());
  }
}

TEST_F(FragmentShader, TheMaterialsGetTheirShaderMakersBackWhenTheRendererGoes) {
  // Releases the renderer early, since its going is what is under test; TearDown then finds the
  // pointer already null.
  renderer = nullptr;
  NiMaterialDescriptor d;
  NiStandardMaterial::ShaderFactory factory = NiStandardMaterial::GetShaderFactory();
  NiShader* made = factory ? factory(d) : nullptr;
  // Both outcomes are allowed: there may be no factory at all, or an earlier one may be back in
  // place, so long as it does not make this renderer's shaders.
  EXPECT_TRUE(!made || made->GetClassRecord() != &NiD3D10FragmentShader::ms_RTTI);
  if (made) made->DecRefCount();
}

}  // namespace
