// The fragment shader the generated materials configure: passes, blending,
// programs, constant maps, named texture stages and how each stage finds
// its texture at draw time; and the shadow-write shader's cull table.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_texture_effect.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/dx9/ni_d3d_render_state_set.h"
#include "engine/dx9/ni_d3d_shader_pass.h"
#include "engine/dx9/ni_d3d_texture_stage.h"
#include "engine/dx9/ni_dx9_fragment_shader.h"
#include "engine/dx9/ni_dx9_persistent_src_texture_renderer_data.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace {

// Direct3D 9's own values for the cull mode state, which is the form the render state cache
// reports.
constexpr uint32_t kCullNone = 1, kCullCW = 2, kCullCCW = 3;

// Sets up a fragment shader with empty property and effect states. Tests add passes and stages,
// fill in properties or effects, then call Update, which is where a stage looks up its texture.
class FragmentShader : public dx9_test::RendererTest {
 protected:
  FragmentShader() : RendererTest(64, 64) {}
  void SetUp() override {
    RendererTest::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so without this check the lines
    // below would go on with a renderer that may not exist.
    if (HasFatalFailure()) return;
    NiMaterialDescriptor d;
    d.m_kName = "NiStandardMaterialDescriptor";
    // A recognisable value in one word lets a test see that the shader kept the descriptor's
    // contents and not just its name.
    d.m_aulWords[1] = 0x1234;
    shader = new NiDX9FragmentShader(d);
    shader->SetD3DRenderer(renderer);
    properties = new NiPropertyState;
    effects = new NiDynamicEffectState;
    texture = renderer->GetDefaultTwoTexelTexture();
  }
  void TearDown() override {
    // The shader and the states are dropped while the renderer still exists; the base class takes
    // that down last.
    shader = nullptr;
    properties = nullptr;
    effects = nullptr;
    RendererTest::TearDown();
  }
  // Appends a stage to a pass that must already exist and returns its unit, found through the
  // index that AddTextureStage writes. A refused stage gives null.
  NiD3DTextureUnit* Stage(const char* name, uint32_t instance, uint32_t pass = 0) {
    uint32_t index = 99;
    if (!shader->AddTextureStage(pass, index, name, 0, instance)) return nullptr;
    return shader->GetPass(pass)->GetStage(index);
  }
  // Resolves the stages' textures as a draw would. Only properties and effects are filled in, so
  // nothing else in the context can supply a texture.
  void Update() {
    NiShader::DrawContext context;
    context.m_pkProperties = properties;
    context.m_pkEffects = effects;
    shader->UpdatePipeline(context);
  }
  // Makes an effect carrying the shared texture and adds it to the effect state. The order of
  // these calls matters to tests that ask for the nth effect of a type.
  NiPointer<NiTextureEffect> Projected(uint32_t type, bool on) {
    NiPointer<NiTextureEffect> effect = new NiTextureEffect;
    effect->SetTextureType(type);
    effect->SetEffectTexture(texture);
    effect->SetSwitch(on);
    effects->AddEffect(effect);
    return effect;
  }

  NiPointer<NiDX9FragmentShader> shader;
  NiPointer<NiPropertyState> properties;
  NiPointer<NiDynamicEffectState> effects;
  NiTexture* texture = nullptr;
};

TEST_F(FragmentShader, KeepsItsDescriptorAndTakesGeneratedPrograms) {
  EXPECT_TRUE(shader->AcceptsGeneratedPrograms());
  EXPECT_STREQ(shader->GetInstanceDescriptor()->m_kDescriptor.m_kName.c_str(),
               "NiStandardMaterialDescriptor");
  EXPECT_EQ(shader->GetInstanceDescriptor()->m_kDescriptor.m_aulWords[1], 0x1234u);
  EXPECT_TRUE(shader->GetClassRecord()->IsKindOf(&NiD3DShader::ms_RTTI));
}

TEST_F(FragmentShader, PassesAreNumberedInOrder) {
  for (uint32_t expected = 0; expected < 3; ++expected) {
    uint32_t index = 99;
    EXPECT_TRUE(shader->AddPass(index));
    EXPECT_EQ(index, expected);
  }
  EXPECT_EQ(shader->GetPassCount(), 3u);
}

TEST_F(FragmentShader, ConfigurationRefusesAPassItDoesNotHave) {
  // One pass makes index 0 valid and index 1 the first that must be refused.
  shader->AddPass();
  uint32_t out = 0;
  EXPECT_FALSE(shader->SetPassAlphaBlending(1, true, false, 6, false, 7));
  EXPECT_FALSE(shader->SetPassProgram(1, nullptr, out));
  EXPECT_EQ(shader->GetPassConstantMap(1, 0), nullptr);
  EXPECT_FALSE(shader->AddTextureStage(1, out, "Base", 0, 0));
  EXPECT_EQ(shader->GetPassConstantMap(0, 2), nullptr) << "only vertex and pixel maps";
  EXPECT_TRUE(shader->SetPassProgram(0, nullptr, out)) << "another type changes nothing";
}

TEST_F(FragmentShader, AlphaBlendingPerPass) {
  shader->AddPass();
  NiD3DShaderPass* pass = shader->GetPass(0);
  auto state = [&](uint32_t s, uint32_t& value) {
    bool saved = false;
    return pass->GetRenderStateList()->GetRenderState(s, value, saved);
  };
  uint32_t value = 0;
  // After the pass come the on switch, then a keep flag and a blend code for the source, then the
  // same pair for the destination. The codes 6 and 7 are the engine's, so the expected values go
  // through GetD3DBlend.
  ASSERT_TRUE(shader->SetPassAlphaBlending(0, true, false, 6, false, 7));
  ASSERT_TRUE(state(d3drs::ALPHABLENDENABLE, value));
  EXPECT_EQ(value, 1u);
  ASSERT_TRUE(state(d3drs::SRCBLEND, value));
  EXPECT_EQ(value, renderer->GetRenderState()->GetD3DBlend(6));
  ASSERT_TRUE(state(d3drs::DESTBLEND, value));
  EXPECT_EQ(value, renderer->GetRenderState()->GetD3DBlend(7));

  // The source blend set by the call before has to leave the list, not just stay unchanged; a
  // leftover entry would override the blend the pass is meant to keep.
  ASSERT_TRUE(shader->SetPassAlphaBlending(0, true, true, 0, false, 0));
  EXPECT_FALSE(state(d3drs::SRCBLEND, value)) << "a kept source blend is not set at all";
  ASSERT_TRUE(state(d3drs::DESTBLEND, value));
  EXPECT_EQ(value, renderer->GetRenderState()->GetD3DBlend(0));

  // The two 3s must have no effect. The destination still reads as code 0 from the previous call,
  // and only the enable state turns to 0.
  ASSERT_TRUE(shader->SetPassAlphaBlending(0, false, false, 3, false, 3));
  ASSERT_TRUE(state(d3drs::ALPHABLENDENABLE, value));
  EXPECT_EQ(value, 0u);
  EXPECT_FALSE(state(d3drs::SRCBLEND, value)) << "switching off changes nothing else";
  ASSERT_TRUE(state(d3drs::DESTBLEND, value));
  EXPECT_EQ(value, renderer->GetRenderState()->GetD3DBlend(0));
}

TEST_F(FragmentShader, ConstantMapsAreMadeOncePerKind) {
  shader->AddPass();
  NiShaderConstantMap* vertex = shader->GetPassConstantMap(0, 0);
  NiShaderConstantMap* pixel = shader->GetPassConstantMap(0, 1);
  ASSERT_NE(vertex, nullptr);
  ASSERT_NE(pixel, nullptr);
  EXPECT_NE(vertex, pixel);
  // Asking again must return the same map, or entries added through an earlier pointer would be
  // lost to the pass.
  EXPECT_EQ(shader->GetPassConstantMap(0, 0), vertex);
  EXPECT_EQ(shader->GetPassConstantMap(0, 1), pixel);
}

// One stage name with its instance number and the two words the stage should end up with. Names of
// texturing maps fill the flags and leave the source at 0; names of effects and shadows do the
// reverse.
struct NameCase {
  const char* name;
  uint32_t instance;
  uint32_t flags;  // map code and selector bits
  // The kind sits in the high byte and the instance in the low byte: ProjectedShadow with instance
  // 2 gives 0x0902.
  uint16_t source;
};

class StageNames : public FragmentShader, public testing::WithParamInterface<NameCase> {};

// Checks both words for each name, so a map name that also set a source, or an effect name that
// also set flags, would fail.
TEST_P(StageNames, NameSelectsTheSource) {
  const NameCase& c = GetParam();
  shader->AddPass();
  NiD3DTextureUnit* stage = Stage(c.name, c.instance);
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->GetStageFlags(), c.flags);
  EXPECT_EQ(stage->GetSourceWord(), c.source);
}

// In the flags, plain maps have their code from bit 20 up, as in 2 << 20 for Base. Decal and
// Shader instead put a selector at bit 24 and the instance in the low bits. The lower-case "base"
// shows that case does not matter, and an unknown name still gets a stage, with both words 0.
INSTANTIATE_TEST_SUITE_P(
    Table, StageNames,
    testing::Values(NameCase{"Base", 0, 2u << 20, 0}, NameCase{"base", 0, 2u << 20, 0},
                    NameCase{"Parallax", 0, 9u << 20, 0}, NameCase{"Decal", 2, (1u << 24) | 2, 0},
                    NameCase{"Shader", 3, (2u << 24) | 3, 0},
                    NameCase{"EnvironmentMap", 0, 0, 0x0800},
                    NameCase{"ProjectedShadow", 2, 0, 0x0902},
                    NameCase{"ProjectedLight", 1, 0, 0x0A01}, NameCase{"FogMap", 0, 0, 0x0B00},
                    NameCase{"PointShadow", 1, 0, 0x0C01}, NameCase{"DirShadow", 0, 0, 0x0D00},
                    NameCase{"SpotShadow", 4, 0, 0x0E04}, NameCase{"Nothing", 1, 0, 0}),
    [](const testing::TestParamInfo<NameCase>& info) {
      // Test names have to be unique, and the suffix keeps Base and base apart even where case is
      // ignored.
      return std::string(info.param.name) + std::to_string(info.param.instance) +
             (info.param.name[0] == 'b' ? "Lower" : "");
    });

TEST_F(FragmentShader, StagesAreAppendedAndIndexed) {
  shader->AddPass();
  uint32_t first = 99, second = 99;
  ASSERT_TRUE(shader->AddTextureStage(0, first, "Base", 0, 0));
  ASSERT_TRUE(shader->AddTextureStage(0, second, "Dark", 0, 0));
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(second, 1u);
  EXPECT_EQ(shader->GetPass(0)->GetStageCount(), 2u);
}

TEST_F(FragmentShader, ProjectedLightCountsOnlySwitchedOnEffects) {
  shader->AddPass();
  // Instances count from 0, so instance 1 asks for the second projected light that is switched on.
  NiD3DTextureUnit* stage = Stage("ProjectedLight", 1);
  ASSERT_NE(stage, nullptr);
  Projected(NiTextureEffect::PROJECTED_LIGHT, true);
  Update();
  EXPECT_EQ(stage->GetTexture(), nullptr) << "only one is switched on";
  // This one is skipped when counting. The effect added next is therefore the third in the list
  // but the second switched on, and it is the one the stage must pick.
  Projected(NiTextureEffect::PROJECTED_LIGHT, false);
  NiPointer<NiTextureEffect> second = Projected(NiTextureEffect::PROJECTED_LIGHT, true);
  // An effect without a texture still takes up its place in the count; the stage is left empty and
  // does not move on to another effect.
  second->SetEffectTexture(nullptr);
  Update();
  EXPECT_EQ(stage->GetTexture(), nullptr) << "the second switched-on one has no texture";
  second->SetEffectTexture(texture);
  Update();
  EXPECT_EQ(stage->GetTexture(), texture);
}

TEST_F(FragmentShader, MapStagesTakeTheTexturingPropertysMaps) {
  shader->AddPass();
  NiD3DTextureUnit* base = Stage("Base", 0);
  NiD3DTextureUnit* decal = Stage("Decal", 1);
  // Only decals 0 and 1 are filled below, so instance 2 has no map and its stage must end up
  // without a texture.
  NiD3DTextureUnit* missing = Stage("Decal", 2);
  auto* texturing = new NiTexturingProperty;
  texturing->SetMap(NiTexturingProperty::BASE_INDEX, new NiTexturingProperty::Map(texture, 0));
  texturing->SetDecalMap(0, new NiTexturingProperty::Map(texture, 0));
  texturing->SetDecalMap(1, new NiTexturingProperty::Map(texture, 0));
  properties->SetProperty(texturing);
  Update();
  EXPECT_EQ(base->GetTexture(), texture);
  EXPECT_EQ(decal->GetTexture(), texture);
  EXPECT_EQ(missing->GetTexture(), nullptr);
}

TEST_F(FragmentShader, CoordinatesFromTheSourceKeepTheHighWord) {
  shader->AddPass();
  NiD3DTextureUnit* following = Stage("Base", 0);
  NiD3DTextureUnit* own = Stage("Base", 0);
  // Bit 28 makes a stage take its coordinate set from the map it uses. Both stages use the same
  // base map, so this bit is the only difference between them.
  following->SetStageFlags(following->GetStageFlags() | (1u << 28));
  // Direct3D keeps the coordinate generation mode in the high word of this state and the set index
  // in the low word. With the map on set 2, 0x00030005 becomes 0x00030002: the 5 is replaced and
  // the mode stays.
  following->GetStateSet()->SetTextureStageState(d3dtss::TEXCOORDINDEX, 0x00030000u | 5, false);
  own->GetStateSet()->SetTextureStageState(d3dtss::TEXCOORDINDEX, 0x00030000u | 5, false);
  auto* texturing = new NiTexturingProperty;
  texturing->SetMap(NiTexturingProperty::BASE_INDEX, new NiTexturingProperty::Map(texture, 2));
  properties->SetProperty(texturing);
  Update();
  uint32_t value = 0;
  bool saved = false;
  following->GetStateSet()->GetTextureStageState(d3dtss::TEXCOORDINDEX, value, saved);
  EXPECT_EQ(value, 0x00030002u);
  own->GetStateSet()->GetTextureStageState(d3dtss::TEXCOORDINDEX, value, saved);
  EXPECT_EQ(value, 0x00030005u) << "without the flag the index is left alone";
}

// A stencil draw mode, whether the view is mirrored, and the cull mode the shadow-write shader
// should set.
struct CullCase {
  uint32_t drawMode;
  bool mirrored;
  uint32_t cull;
};

class ShadowWriteCull : public FragmentShader, public testing::WithParamInterface<CullCase> {};

TEST_P(ShadowWriteCull, CullsTheOppositeFaces) {
  const CullCase& c = GetParam();
  NiMaterialDescriptor d;
  NiPointer<NiDX9ShadowWriteShader> writer = new NiDX9ShadowWriteShader(d);
  writer->SetD3DRenderer(renderer);
  ASSERT_TRUE(writer->Initialize());
  // Lets the writer apply the property state, so the stencil property's draw mode takes part in
  // choosing the cull mode.
  writer->SetUsesPropertyStates(true);
  auto* stencil = new NiStencilProperty;
  stencil->SetDrawMode(c.drawMode);
  properties->SetProperty(stencil);
  NiDX9RenderStateManager* cache = renderer->GetRenderState();
  // Mirroring has to be set before PreProcessPipeline, which chooses the cull mode from it.
  cache->SetLeftRightSwap(c.mirrored);
  NiShader::DrawContext context;
  context.m_pkProperties = properties;
  // The flag is static and so shared by all shaders, which is why the test sets it itself and
  // turns it on again at the end.
  NiDX9Renderer::SetShadowWriteCullFlag(true);
  writer->PreProcessPipeline(context);
  EXPECT_EQ(cache->GetRenderState(d3drs::CULLMODE), c.cull);
  // With the flag cleared the property state's own cull mode stays.
  NiDX9Renderer::SetShadowWriteCullFlag(false);
  writer->PreProcessPipeline(context);
  // Modes 0 to 2 must now differ from the shadow cull. Mode 3 is compared with 0, which is none of
  // the three cull values, so for that mode any real cull mode passes.
  EXPECT_NE(cache->GetRenderState(d3drs::CULLMODE), c.drawMode == 3 ? 0u : c.cull);
  NiDX9Renderer::SetShadowWriteCullFlag(true);
  // Puts the cache back to the unmirrored state.
  cache->SetLeftRightSwap(false);
}

// Modes 0 and 1 cull counter-clockwise faces and mode 2 clockwise ones. Mirroring reverses the
// winding and so swaps the two, while mode 3 culls nothing either way.
INSTANTIATE_TEST_SUITE_P(Table, ShadowWriteCull,
                         testing::Values(CullCase{0, false, kCullCCW}, CullCase{0, true, kCullCW},
                                         CullCase{1, false, kCullCCW}, CullCase{1, true, kCullCW},
                                         CullCase{2, false, kCullCW}, CullCase{2, true, kCullCCW},
                                         CullCase{3, false, kCullNone},
                                         CullCase{3, true, kCullNone}),
                         [](const testing::TestParamInfo<CullCase>& info) {
                           return "Mode" + std::to_string(info.param.drawMode) +
                                  (info.param.mirrored ? "Mirrored" : "Normal");
                         });

}  // namespace

namespace {

class PersistentTextureDataDx9 : public dx9_test::RendererTest {};

// Stream loading creates objects by class name. While a renderer lives, the parent's name leads to
// the DX9 class; once it is gone, the same name makes the plain parent again.
TEST_F(PersistentTextureDataDx9, ScenesMakeTheRenderersClassWhileItLives) {
  NiStream::CreateFunction create = NiStream::GetLoader("NiPersistentSrcTextureRendererData");
  ASSERT_NE(create, nullptr);
  NiPointer<NiObject> made = create();
  EXPECT_EQ(made->GetClassRecord(), &NiDX9PersistentSrcTextureRendererData::ms_RTTI);
  EXPECT_EQ(made->GetStreamableClassRecord(), &NiPersistentSrcTextureRendererData::ms_RTTI)
      << "saved under the parent's name";
  // Dropping this pointer ends the renderer. The loader is then fetched again, because the
  // function found before still makes the DX9 class.
  renderer = nullptr;
  create = NiStream::GetLoader("NiPersistentSrcTextureRendererData");
  ASSERT_NE(create, nullptr);
  NiPointer<NiObject> plain = create();
  EXPECT_EQ(plain->GetClassRecord(), &NiPersistentSrcTextureRendererData::ms_RTTI);
}

// Two fresh objects of the class are equal; a parent object and null are both refused.
TEST_F(PersistentTextureDataDx9, EqualOnlyToItsOwnClass) {
  NiPointer<NiDX9PersistentSrcTextureRendererData> a = new NiDX9PersistentSrcTextureRendererData;
  NiPointer<NiDX9PersistentSrcTextureRendererData> b = new NiDX9PersistentSrcTextureRendererData;
  NiPointer<NiPersistentSrcTextureRendererData> parent = new NiPersistentSrcTextureRendererData;
  EXPECT_TRUE(a->IsEqualTo(b));
  EXPECT_FALSE(a->IsEqualTo(parent));
  EXPECT_FALSE(a->IsEqualTo(nullptr));
}

}  // namespace
