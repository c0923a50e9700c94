// The default fixed-function shader: the passes and stages it builds for
// each kind of texturing, alpha and fog, the effects it takes, and a lit,
// textured shape drawn through the renderer's default material.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/support/ni_image_file_converter.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_screen_texture.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texture_effect.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/dx9/ni_d3d_default_shader.h"
#include "engine/dx9/ni_d3d_render_state_set.h"
#include "engine/dx9/ni_d3d_shader_pass.h"
#include "engine/dx9/ni_d3d_texture_stage.h"
#include "engine/dx9/ni_d3d_vertex_packing.h"
#include "engine/dx9/ni_dx9_geometry_packer.h"
#include "engine/dx9/ni_dx9_library.h"
#include "engine/dx9/ni_dx9_source_texture_data.h"
#include "platform/gpu_control.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace {

using dx9_test::EngineArray;

// Texture operations, arguments and blends as the device numbers them.
constexpr uint32_t kSelectArg1 = 2, kModulate = 4, kModulate2x = 5, kBlendTextureAlpha = 13;
constexpr uint32_t kDiffuse = 0, kTFactor = 3, kTextureArg = 2;
constexpr uint32_t kZero = 1, kOne = 2, kSrcColor = 3, kSrcAlpha = 5, kInvSrcAlpha = 6;

// Bits for PassCase::maps, joined with | and turned into texture maps by Texturing.
enum MapBits : uint32_t { BASE = 1, DARK = 2, DETAIL = 4, GLOW = 8, DECAL1 = 16, DECAL2 = 32 };

// One device and property set-up with the passes expected from it. The length of stagesPerPass is
// also the expected pass count, and blends starts at the second pass, so blends[0] belongs to pass
// 1.
struct PassCase {
  const char* name;
  uint32_t maps;
  uint32_t apply;
  bool fog;
  uint32_t stages, textures;  // the device's texture units
  // Whether the device is said to support blending by texture alpha, which decides if decals can
  // share a pass.
  bool textureBlend;
  std::vector<uint32_t> stagesPerPass;
  // Colour operation of every stage, pass by pass.
  std::vector<std::vector<uint32_t>> colorOps;
  // SRCBLEND and DESTBLEND of passes after the first (0: none held).
  std::vector<std::pair<uint32_t, uint32_t>> blends;
};

// Builds a default shader for a chosen set of device limits and lets tests look into the resulting
// passes. The limits are static and shared with other tests, so they are saved in SetUp and put
// back in TearDown.
class DefaultShader : public dx9_test::RendererTest {
 protected:
  DefaultShader() : RendererTest(64, 64) {}
  void SetUp() override {
    RendererTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it is checked here
    // before the renderer is used.
    if (HasFatalFailure()) return;
    stages = NiDX9RenderStateManager::GetTextureStageCount();
    textures = NiDX9RenderStateManager::GetSimultaneousTextureCount();
    samplers = NiDX9RenderStateManager::GetSamplerCount();
    caps = NiD3DDefaultShader::GetTextureOpCaps();
    properties = new NiPropertyState;
    effects = new NiDynamicEffectState;
    texture = renderer->GetDefaultTwoTexelTexture();
    ASSERT_TRUE(texture);
  }
  void TearDown() override {
    // Build overwrites these process-wide limits, and a test that ran afterwards would otherwise
    // see a device with one or two texture units.
    NiDX9RenderStateManager::SetTextureUnitCounts(stages, textures, samplers);
    NiD3DDefaultShader::SetTextureOpCaps(caps);
    // The shader, shapes and states are dropped while the renderer still exists; the base TearDown
    // comes last.
    shader = nullptr;
    shapes.clear();
    properties = nullptr;
    effects = nullptr;
    RendererTest::TearDown();
  }
  // One triangle with one texture-coordinate set.
  NiTriShape* Triangle() {
    NiPointer<NiTriShapeData> data = new NiTriShapeData;
    data->Replace(3, EngineArray<NiPoint3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                  EngineArray<NiPoint3>({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}), nullptr,
                  EngineArray<NiPoint2>({{0, 0}, {1, 0}, {0, 1}}), 1, 0);
    data->ReplaceTriangles(1, EngineArray<uint16_t>({0, 1, 2}));
    return Keep(data);
  }
  // Makes a texturing property with the same texture in each requested slot and hands it to the
  // property state. Maps that are not asked for stay unset, so zero gives a property without
  // textures.
  NiTexturingProperty* Texturing(uint32_t maps, uint32_t apply) {
    auto* t = new NiTexturingProperty;
    const struct {
      uint32_t bit, slot;
    } slots[] = {{BASE, NiTexturingProperty::BASE_INDEX},
                 {DARK, NiTexturingProperty::DARK_INDEX},
                 {DETAIL, NiTexturingProperty::DETAIL_INDEX},
                 {GLOW, NiTexturingProperty::GLOW_INDEX}};
    for (const auto& s : slots)
      if (maps & s.bit) t->SetMap(s.slot, new NiTexturingProperty::Map(texture, 0));
    // Decals have their own list counted from 0, apart from the fixed slots above.
    if (maps & DECAL1) t->SetDecalMap(0, new NiTexturingProperty::Map(texture, 0));
    if (maps & DECAL2) t->SetDecalMap(1, new NiTexturingProperty::Map(texture, 0));
    t->SetApplyMode(apply);
    properties->SetProperty(t);
    return t;
  }
  // The shader's passes for the case's device and properties.
  uint32_t Build(uint32_t stageCount, uint32_t textureCount, bool textureBlend) {
    // The limits must be in place before the shader is made and its passes are built, since they
    // decide how the maps are split up.
    NiDX9RenderStateManager::SetTextureUnitCounts(stageCount, textureCount, samplers);
    NiD3DDefaultShader::SetTextureOpCaps(
        textureBlend ? NiD3DDefaultShader::TEXOPCAPS_BLENDTEXTUREALPHA : 0);
    shader = new NiD3DDefaultShader;
    EXPECT_TRUE(shader->Initialize());
    NiShader::DrawContext context;
    context.m_pkGeometry = Triangle();
    // The buffer data is blank, but UpdatePasses refuses a context that has none.
    context.m_pvBufferData = &buffer;
    context.m_pkProperties = properties;
    context.m_pkEffects = effects;
    // Returns 0 when the passes were built and 0xFFFFFFFF when the shader refused.
    return shader->UpdatePasses(context);
  }
  static uint32_t StageState(NiD3DShaderPass* pass, uint32_t stage, uint32_t state) {
    // An unlikely marker that is returned when the pass or stage does not exist, so a comparison
    // with a real state value fails.
    uint32_t value = 0xDEAD;
    bool saved = false;
    NiD3DTextureUnit* unit = pass ? pass->GetStage(stage) : nullptr;
    if (unit) unit->GetStateSet()->GetTextureStageState(state, value, saved);
    return value;
  }
  static uint32_t PassState(NiD3DShaderPass* pass, uint32_t state) {
    // A missing pass or state list reads as 0, which the blend cases also use to mean that no
    // state is held.
    uint32_t value = 0;
    bool saved = false;
    if (pass && pass->GetRenderStateList())
      pass->GetRenderStateList()->GetRenderState(state, value, saved);
    return value;
  }

  uint32_t stages = 0, textures = 0, samplers = 0, caps = 0;
  NiPointer<NiPropertyState> properties;
  NiPointer<NiDynamicEffectState> effects;
  NiTexture* texture = nullptr;
  NiD3DDefaultShaderPtr shader;
  NiDX9GeometryRendererData buffer;
};

class DefaultShaderPasses : public DefaultShader, public ::testing::WithParamInterface<PassCase> {};

TEST_P(DefaultShaderPasses, PassesAndStages) {
  const PassCase& c = GetParam();
  Texturing(c.maps, c.apply);
  if (c.fog) {
    auto* fog = new NiFogProperty;
    fog->SetFog(true);
    properties->SetProperty(fog);
  }
  // Properties are in place before this call, because Build reads them when it updates the passes.
  ASSERT_EQ(Build(c.stages, c.textures, c.textureBlend), 0u);
  const uint32_t passes = shader->GetPassCount();
  // Has to stop the test on a mismatch, since the loop below indexes stagesPerPass by pass.
  ASSERT_EQ(passes, c.stagesPerPass.size());
  for (uint32_t p = 0; p < passes; ++p) {
    NiD3DShaderPass* pass = shader->GetPass(p);
    // Also fatal, because the colour operations are looked up by stage and a surplus stage would
    // read past the row.
    ASSERT_EQ(pass->GetStageCount(), c.stagesPerPass[p]) << "pass " << p;
    for (uint32_t s = 0; s < pass->GetStageCount() && p < c.colorOps.size(); ++s)
      EXPECT_EQ(StageState(pass, s, d3dtss::COLOROP), c.colorOps[p][s]) << p << "/" << s;
    // Passes beyond the listed pairs are not compared. FogAddsAPassAfterThree has four passes but
    // two pairs, so the blend of its fog pass is left to the fog test further down.
    if (p > 0 && p - 1 < c.blends.size()) {
      EXPECT_EQ(PassState(pass, d3drs::SRCBLEND), c.blends[p - 1].first) << "pass " << p;
      EXPECT_EQ(PassState(pass, d3drs::DESTBLEND), c.blends[p - 1].second) << "pass " << p;
    }
  }
}

// The blend pairs tell how a later pass joins the picture: ZERO with SRCCOLOR multiplies, SRCALPHA
// with INVSRCALPHA lays a decal over it, and ONE with ONE adds a glow. On two textures the three
// maps no longer fit into one pass: the dark map is drawn first, and a second pass with two stages
// multiplies in the base and the doubled detail.
const PassCase kPassCases[] = {
    {"BaseModulated",
     BASE,
     NiTexturingProperty::APPLY_MODULATE,
     false,
     8,
     8,
     true,
     {1},
     {{kModulate}},
     {}},
    {"NothingButVertexColour",
     0,
     NiTexturingProperty::APPLY_MODULATE,
     false,
     8,
     8,
     true,
     {1},
     {{kSelectArg1}},
     {}},
    {"BaseDarkDetailInOnePass",
     BASE | DARK | DETAIL,
     NiTexturingProperty::APPLY_MODULATE,
     false,
     8,
     8,
     true,
     {3},
     {{kModulate, kModulate, kModulate2x}},
     {}},
    {"BaseDarkDetailOnTwoTextures",
     BASE | DARK | DETAIL,
     NiTexturingProperty::APPLY_MODULATE,
     false,
     2,
     2,
     true,
     {1, 2},
     {{kModulate}, {kSelectArg1, kModulate2x}},
     {{kZero, kSrcColor}}},
    {"DecalsBlendInTheFirstPass",
     BASE | DECAL1 | DECAL2,
     NiTexturingProperty::APPLY_REPLACE,
     false,
     8,
     8,
     true,
     {3},
     {{kSelectArg1, kBlendTextureAlpha, kBlendTextureAlpha}},
     {}},
    {"DecalsWithoutTextureBlendTakeAPassEach",
     BASE | DECAL1 | DECAL2,
     NiTexturingProperty::APPLY_REPLACE,
     false,
     8,
     8,
     false,
     {1, 1, 1},
     {{kSelectArg1}, {kSelectArg1}, {kSelectArg1}},
     {{kSrcAlpha, kInvSrcAlpha}, {kSrcAlpha, kInvSrcAlpha}}},
    {"FogAddsAPassAfterThree",
     BASE | DECAL1 | DECAL2,
     NiTexturingProperty::APPLY_REPLACE,
     true,
     8,
     8,
     false,
     {1, 1, 1, 1},
     {{kSelectArg1}, {kSelectArg1}, {kSelectArg1}, {kSelectArg1}},
     {{kSrcAlpha, kInvSrcAlpha}, {kSrcAlpha, kInvSrcAlpha}}},
    {"GlowAddsAPass",
     BASE | GLOW,
     NiTexturingProperty::APPLY_MODULATE,
     false,
     8,
     8,
     true,
     {1, 1},
     {{kModulate}, {kSelectArg1}},
     {{kOne, kOne}}},
    {"FogWithOnePassAddsNone",
     BASE,
     NiTexturingProperty::APPLY_MODULATE,
     true,
     8,
     8,
     true,
     {1},
     {{kModulate}},
     {}},
    // A device of one texture cannot take the detail map; nothing loops.
    {"OneTextureKeepsTheBase",
     BASE | DETAIL,
     NiTexturingProperty::APPLY_MODULATE,
     false,
     1,
     1,
     true,
     {1},
     {{kModulate}},
     {}},
    {"OneTextureDarkThenBase",
     BASE | DARK | DETAIL,
     NiTexturingProperty::APPLY_MODULATE,
     false,
     1,
     1,
     true,
     {1, 1},
     {{kModulate}, {kSelectArg1}},
     {{kZero, kSrcColor}}},
};

// GoogleTest requires these names to be unique and made of letters and digits, which holds for the
// names in the table.
INSTANTIATE_TEST_SUITE_P(Table, DefaultShaderPasses, ::testing::ValuesIn(kPassCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DefaultShader, ABaseMapModulatesByTheVertexColourInColourAndAlpha) {
  Texturing(BASE, NiTexturingProperty::APPLY_MODULATE);
  ASSERT_EQ(Build(8, 8, true), 0u);
  ASSERT_EQ(shader->GetPassCount(), 1u);
  NiD3DShaderPass* pass = shader->GetPass(0);
  ASSERT_EQ(pass->GetStageCount(), 1u);
  EXPECT_EQ(pass->GetStage(0)->GetTexture(), texture);
  struct Expect {
    // Argument 2 is the texture and 0 the vertex colour, so both colour and alpha come out as
    // texture times vertex colour. RESULTARG 1 sends the result to the current register, where a
    // following stage would pick it up.
    uint32_t state, value;
  } expected[] = {{d3dtss::COLOROP, kModulate},  {d3dtss::COLORARG1, 2},
                  {d3dtss::COLORARG2, kDiffuse}, {d3dtss::ALPHAOP, kModulate},
                  {d3dtss::ALPHAARG1, 2},        {d3dtss::ALPHAARG2, kDiffuse},
                  {d3dtss::TEXCOORDINDEX, 0},    {d3dtss::RESULTARG, 1}};
  for (const Expect& e : expected) EXPECT_EQ(StageState(pass, 0, e.state), e.value) << e.state;
}

// Fogging several blended passes with the real colour would add that colour more than once. The
// earlier passes therefore fade to black, and one last pass adds the fog by itself.
TEST_F(DefaultShader, FogAcrossPassesFadesEarlierPassesToBlackAndAddsTheColourLast) {
  Texturing(BASE | GLOW | DECAL1, NiTexturingProperty::APPLY_MODULATE);
  auto* fog = new NiFogProperty;
  fog->SetFog(true);
  properties->SetProperty(fog);
  // Set before Build, because the last pass takes its fog colour from the render state at that
  // time.
  renderer->GetRenderState()->SetRenderState(d3drs::FOGCOLOR, 0xFF336699u);
  ASSERT_EQ(Build(8, 8, true), 0u);
  // Base, the decal (alpha blended), the glow (added), then the fog.
  ASSERT_EQ(shader->GetPassCount(), 4u);
  for (uint32_t p = 0; p < 3; ++p) {
    EXPECT_TRUE(shader->GetPassFogFlag(p)) << p;
    EXPECT_EQ(PassState(shader->GetPass(p), d3drs::FOGENABLE), 1u) << p;
    EXPECT_EQ(PassState(shader->GetPass(p), d3drs::FOGCOLOR), 0xFF000000u) << p;
  }
  NiD3DShaderPass* last = shader->GetPass(3);
  // Keeping the destination at ONE adds this pass to the picture. Where fog covers a quarter, the
  // earlier passes have left 75% of their colour and this one adds 25% of the fog colour.
  EXPECT_EQ(PassState(last, d3drs::DESTBLEND), kOne);
  EXPECT_EQ(PassState(last, d3drs::FOGCOLOR), 0xFF336699u);
  // The stage selects the texture factor, which is black, so fog is the only colour this pass can
  // contribute.
  EXPECT_EQ(PassState(last, d3drs::TEXTUREFACTOR), 0xFF000000u);
  EXPECT_EQ(StageState(last, 0, d3dtss::COLORARG1), kTFactor);
  EXPECT_EQ(StageState(last, 0, d3dtss::COLOROP), kSelectArg1);
}

TEST_F(DefaultShader, AMultiplyingPassIsNotFogged) {
  Texturing(BASE | DARK | DETAIL, NiTexturingProperty::APPLY_MODULATE);
  auto* fog = new NiFogProperty;
  fog->SetFog(true);
  properties->SetProperty(fog);
  ASSERT_EQ(Build(2, 2, true), 0u);
  // Two passes for the maps and one for the fog.
  ASSERT_EQ(shader->GetPassCount(), 3u);
  // The dark map's pass fogs; the base pass (ZERO, SRCCOLOR) multiplies.
  EXPECT_TRUE(shader->GetPassFogFlag(0));
  // Fogging the multiplying pass too would fade the picture twice: at half fog, 0.5 * 0.5 would
  // leave a quarter of the colour where half is wanted.
  EXPECT_FALSE(shader->GetPassFogFlag(1));
  EXPECT_EQ(PassState(shader->GetPass(1), d3drs::FOGENABLE), 0u);
}

TEST_F(DefaultShader, ProjectedLightsAreTakenUnlessOffBareOrWithoutAlphaFormat) {
  // A texture the renderer makes no data for reads as format word 22.
  struct Bare final : NiTexture {
    uint32_t GetWidth() const override { return 1; }
    uint32_t GetHeight() const override { return 1; }
  };
  NiPointer<NiTexture> opaque = new Bare;
  // Confirms the premise of the last case before it is used: the renderer really finds no format
  // for this texture.
  ASSERT_EQ(renderer->GetTexturePreparer()->GetTextureFormat(opaque), 22u);
  struct Case {
    bool on;
    NiTexture* texture;
    // Serves both as the number of lights taken and as the number of stages added to the base
    // map's one.
    uint32_t expected;
  } cases[] = {{true, texture, 1}, {false, texture, 0}, {true, nullptr, 0}, {true, opaque, 0}};
  for (const Case& c : cases) {
    // A new effect state for each case keeps lights of earlier cases from adding up.
    effects = new NiDynamicEffectState;
    NiPointer<NiTextureEffect> light = new NiTextureEffect;
    light->SetEffectTexture(c.texture);
    light->SetSwitch(c.on);
    effects->AddEffect(light);
    Texturing(BASE, NiTexturingProperty::APPLY_MODULATE);
    ASSERT_EQ(Build(8, 8, true), 0u);
    EXPECT_EQ(shader->GetEffectCount(NiD3DDefaultShader::LIGHTS), c.expected);
    EXPECT_EQ(shader->GetPass(0)->GetStageCount(), 1u + c.expected);
    // Clearing must bring the count to zero whether or not the light was taken.
    shader->ClearEffects();
    EXPECT_EQ(shader->GetEffectCount(NiD3DDefaultShader::LIGHTS), 0u);
  }
}

TEST_F(DefaultShader, RefusesWithoutBufferData) {
  shader = new NiD3DDefaultShader;
  ASSERT_TRUE(shader->Initialize());
  NiShader::DrawContext context;
  // The first call lacks buffer data. The second has it but names neither geometry nor streams, so
  // it is refused too, and no pass may be left behind by either.
  EXPECT_EQ(shader->UpdatePasses(context), 0xFFFFFFFFu);
  context.m_pvBufferData = &buffer;
  EXPECT_EQ(shader->UpdatePasses(context), 0xFFFFFFFFu) << "no geometry and no streams";
  EXPECT_EQ(shader->GetPassCount(), 0u);
}

// The library started as the engine starts it: the default material finds
// its shader through the shader factory.
class DefaultShaderDrawing : public DefaultShader {
 protected:
  void SetUp() override {
    // The library starts before the renderer is made, so that the shader factory is ready when the
    // default material asks for its shader. TearDown goes the other way round.
    NiDX9LibraryInit();
    DefaultShader::SetUp();
  }
  void TearDown() override {
    DefaultShader::TearDown();
    NiDX9LibraryShutdown();
  }
};

TEST_F(DefaultShaderDrawing, TheRenderersDefaultMaterialDrawsALitTexturedShape) {
  NiShader* defaultShader = renderer->GetDefaultShader();
  ASSERT_NE(dynamic_cast<NiD3DDefaultShader*>(defaultShader), nullptr);
  EXPECT_STREQ(defaultShader->GetName().c_str(), "Default Shader From Zuridoze 2.1");
  Texturing(BASE, NiTexturingProperty::APPLY_MODULATE);
  NiPointer<NiDirectionalLight> sun = new NiDirectionalLight;
  effects->AddEffect(sun);
  NiTriShape* shape = Triangle();
  // The renderer is given the states directly, and the same states are taken away again before the
  // frame ends.
  renderer->SetStates(properties, effects);
  ASSERT_TRUE(renderer->Do_BeginFrame());
  // The call count keeps running, so the test compares the difference across the draw.
  const uint64_t draws = plat::gpu::record::CallCount(*device, "DrawIndexedPrimitive");
  renderer->Do_RenderShape(shape);
  EXPECT_EQ(plat::gpu::record::CallCount(*device, "DrawIndexedPrimitive"), draws + 1);
  NiDX9RenderStateManager* cache = renderer->GetRenderState();
  EXPECT_EQ(cache->GetRenderState(d3drs::LIGHTING), 1u) << "lit";
  EXPECT_NE(cache->GetTexture(0), 0u) << "textured";
  EXPECT_EQ(cache->GetTextureStageState(0, d3dtss::COLOROP), kModulate);
  // Checked on the device as well as in the cache, since a state that was only cached would not
  // affect the drawing.
  EXPECT_EQ(device->GetTextureStageState(0, d3dtss::COLOROP), kModulate);
  EXPECT_GE(plat::gpu::record::CallCount(*device, "LightEnable"), 1u);
  renderer->SetStates(nullptr, nullptr);
  EXPECT_TRUE(renderer->Do_EndFrame());
}

// A screen texture has no geometry data to name its texture sets: its text
// must still reach the draw as its texture, not as bare vertex colour.
TEST_F(DefaultShaderDrawing, AScreenTextureDrawsWithItsTexture) {
  NiPointer<NiTexturingProperty> texturing = new NiTexturingProperty;
  texturing->SetMap(NiTexturingProperty::BASE_INDEX, new NiTexturingProperty::Map(texture, 0));
  // Replace mode takes the colour from the texture alone, which makes the texture argument checked
  // below the deciding one.
  texturing->SetApplyMode(NiTexturingProperty::APPLY_REPLACE);
  NiPointer<NiScreenTexture> screen = new NiScreenTexture(texturing);
  screen->AddNewScreenRect(4, 4, 2, 2, 0, 0, {1, 1, 1, 1});
  ASSERT_TRUE(renderer->Do_BeginFrame());
  const uint64_t draws = plat::gpu::record::CallCount(*device, "DrawIndexedPrimitive");
  renderer->Do_RenderScreenTexture(screen);
  EXPECT_EQ(plat::gpu::record::CallCount(*device, "DrawIndexedPrimitive"), draws + 1);
  NiDX9RenderStateManager* cache = renderer->GetRenderState();
  EXPECT_NE(cache->GetTexture(0), 0u) << "textured";
  // If the texture were lost, the stage would fall back to an argument other than the texture.
  EXPECT_EQ(cache->GetTextureStageState(0, d3dtss::COLORARG1), kTextureArg);
  EXPECT_TRUE(renderer->Do_EndFrame());
}

// One set of lines and the draw expected from it. A flag of 1 joins its vertex to the next one,
// and on the last vertex it joins back to the first; fvf and stride describe the packed vertex.
struct LineCase {
  const char* name;
  bool colours, textures;
  std::vector<uint8_t> flags;
  uint32_t fvf, stride;
  const char* draw;  // the one draw line, or null for none
};

class LineDrawing : public DefaultShaderDrawing, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineDrawing, DrawsTheJoinedSegmentsAsALineList) {
  const LineCase& c = GetParam();
  // The number of flags is also the number of vertices, so the flags alone set the size of a case.
  const uint16_t n = uint16_t(c.flags.size());
  std::vector<NiPoint3> positions(n);
  for (uint16_t i = 0; i < n; ++i) positions[i] = {float(i), float(2 * i), 0.5f};
  std::vector<NiColorF> colours(n, NiColorF{1, 0.5f, 0, 1});
  std::vector<NiPoint2> uvs(n, NiPoint2{0.25f, 0.75f});
  // Absent parts are passed as null, and with no vertices the positions and flags are null too.
  NiPointer<NiLines> lines = new NiLines(n, n ? EngineArray(positions) : nullptr,
                                         c.colours ? EngineArray(colours) : nullptr,
                                         c.textures ? EngineArray(uvs) : nullptr,
                                         c.textures ? 1 : 0, 0, n ? EngineArray(c.flags) : nullptr);
  lines->Update(0.0f);
  renderer->SetStates(properties, effects);
  ASSERT_TRUE(renderer->Do_BeginFrame());
  // Lets the empty case prove that nothing at all reached the device.
  const uint64_t calls = plat::gpu::record::TotalCalls(*device);
  renderer->Do_RenderLines(lines);
  std::vector<std::string> draws;
  std::istringstream text(plat::gpu::record::CurrentFrame(*device));
  // Keeps the lines that begin with "Draw": rfind with position 0 can only match at the start.
  for (std::string line; std::getline(text, line);)
    if (line.rfind("Draw", 0) == 0) draws.push_back(line);
  if (!c.draw) {
    EXPECT_TRUE(draws.empty());
    // Vertices without joined segments only rule out a draw, while having no vertices rules out
    // any device call.
    if (n == 0) EXPECT_EQ(plat::gpu::record::TotalCalls(*device), calls) << "no device call";
  } else {
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0], c.draw);
    NiDX9GeometryPacker* packer = renderer->GetGeometryPacking();
    // The packer finds the buffer by the model data it was packed from, so this looks at the very
    // buffer the draw used.
    NiDX9GeometryRendererData* buffer = packer->FindBufferData(lines->GetModelData());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetFVF(), c.fvf);
    EXPECT_EQ(buffer->GetStride(0), c.stride);
    EXPECT_EQ(renderer->GetRenderState()->GetFVF(), c.fvf);
  }
  renderer->SetStates(nullptr, nullptr);
  EXPECT_TRUE(renderer->Do_EndFrame());
}

// The vertex format bits also fix the stride: 12 bytes for the position, 4 for the colour and 8
// for one texture coordinate pair, 24 in all.
constexpr uint32_t kXyz = 0x002, kDiffuseFvf = 0x040, kTex1 = 0x100;

// The draw text reads: primitive type 2 (line list), base vertex, lowest index, vertex count,
// first index, segment count. Flags 1, 0, 1, 0 join vertices 0-1 and 2-3, so four vertices give
// two segments; flags 1, 1, 1 close the loop and give three segments from three vertices.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineDrawing,
    ::testing::Values(
        LineCase{
            "PositionsOnly", false, false, {1, 1, 0}, kXyz, 12, "DrawIndexedPrimitive 2 0 0 3 0 2"},
        LineCase{"ColoursBeforeTextures",
                 true,
                 true,
                 {1, 0, 1, 0},
                 kXyz | kDiffuseFvf | kTex1,
                 24,
                 "DrawIndexedPrimitive 2 0 0 4 0 2"},
        LineCase{"AClosedLoop",
                 true,
                 false,
                 {1, 1, 1},
                 kXyz | kDiffuseFvf,
                 16,
                 "DrawIndexedPrimitive 2 0 0 3 0 3"},
        LineCase{"NothingJoined", true, false, {0, 0, 0}, 0, 0, nullptr},
        LineCase{"NoVertices", false, false, {}, 0, 0, nullptr}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

}  // namespace

namespace {

using GlDefaultShader = dx9_test::Dx9Test;

// Plugged into the renderer as its system loader; the caller owns the system it returns.
std::unique_ptr<plat::gpu::System> LoadGl() { return plat::gpu::CreateGlSystem(); }

// On the OpenGL back end a textured wall facing a white light draws in the
// texture's colour; turned away from the light only the ambient share is
// left.
TEST_F(GlDefaultShader, ALitTexturedWallDrawsInItsTexturesColour) {
  // The system already loaded has to go first, or the loader set on the next line would not be
  // asked.
  NiDX9Renderer::ReleaseDirect3D();
  NiDX9Renderer::SetSystemLoader(&LoadGl);
  // A result other than 0 means the OpenGL system could not be loaded. The test then ends here,
  // before the library is started.
  if (NiDX9Renderer::GetDirect3D() != 0) GTEST_SKIP() << "no OpenGL here";
  // As the application does, so the RGBA texture is not the error image.
  NiImageConverter::SetImageConverter(new NiImageFileConverter);
  NiDX9LibraryInit();
  // Shuts the library down on every way out from here, including a failed ASSERT. It is declared
  // before the renderer, textures and states, so C++ destroys it after them and they are gone when
  // the library stops.
  struct Shutdown {
    ~Shutdown() {
      NiDX9LibraryShutdown();
      NiImageConverter::CreateDefault();
    }
  } shutdown;
  NiDX9RendererPtr renderer = NiDX9Renderer::Create(64, 64, 0, 0, 0);
  ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
  NiPointer<NiPixelData> pixels = new NiPixelData(2, 2, NiPixelFormat::RGBA32);
  // Makes all four texels opaque red, so filtering and texture coordinates cannot change the
  // expected colour.
  for (uint32_t i = 0; i < 4; ++i) {
    uint8_t* p = pixels->GetPixels() + i * 4;
    p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;
  }
  NiPointer<NiSourceTexture> red = NiSourceTexture::Create(pixels);
  NiPointer<NiPropertyState> properties = new NiPropertyState;
  auto* texturing = new NiTexturingProperty;
  texturing->SetBaseMap(new NiTexturingProperty::Map(red, 0));
  properties->SetProperty(texturing);
  NiPointer<NiDynamicEffectState> effects = new NiDynamicEffectState;
  NiPointer<NiDirectionalLight> sun = new NiDirectionalLight;
  effects->AddEffect(sun);

  // Draws one frame of the wall with its normals along x, towards or away from the camera, and
  // returns the centre pixel's red, green and blue.
  auto frame = [&](float facing) {
    NiPointer<NiTriShapeData> data = new NiTriShapeData;
    // The camera looks along x from the origin and sees 2.5 units to either side at distance 5, so
    // this triangle fills the whole view.
    data->Replace(3, EngineArray<NiPoint3>({{5, -20, -20}, {5, 20, -20}, {5, 0, 20}}),
                  EngineArray<NiPoint3>({{facing, 0, 0}, {facing, 0, 0}, {facing, 0, 0}}), nullptr,
                  EngineArray<NiPoint2>({{0, 0}, {1, 0}, {0, 1}}), 1, 0);
    // The same triangle in both windings, so that face culling cannot remove the wall from view.
    data->ReplaceTriangles(2, EngineArray<uint16_t>({0, 1, 2, 0, 2, 1}));
    NiPointer<NiTriShape> wall = new NiTriShape(data);
    // Blue is absent from the texture, so a high blue value in the result means the wall was not
    // drawn.
    renderer->SetBackgroundColor(0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(renderer->Do_BeginFrame());
    EXPECT_TRUE(renderer->BeginUsingRenderTargetGroup(renderer->GetDefaultRenderTargetGroup(),
                                                      NiRenderer::CLEAR_ALL));
    renderer->Do_SetCameraData({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0},
                               NiFrustum{-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 100.0f, false},
                               NiRect{0.0f, 1.0f, 1.0f, 0.0f});
    renderer->SetStates(properties, effects);
    renderer->Do_RenderShape(wall);
    renderer->SetStates(nullptr, nullptr);
    EXPECT_TRUE(renderer->EndUsingRenderTargetGroup());
    EXPECT_TRUE(renderer->Do_EndFrame());
    plat::gpu::Device* device = renderer->GetD3DDevice();
    plat::gpu::Image image;
    // Read before Do_DisplayFrame, as a back buffer's content need not survive being presented.
    EXPECT_EQ(device->ReadBack(device->BackBuffer(), &image), plat::gpu::Result::kOk);
    // At 64 by 64 with four bytes to a pixel this is (32 * 64 + 32) * 4 = 8320.
    const size_t centre = (size_t(image.height / 2) * image.width + image.width / 2) * 4;
    std::array<uint8_t, 3> rgb{};
    // A failed or short read-back leaves the result black instead of reading past the image.
    if (centre + 3 < image.rgba.size())
      rgb = {image.rgba[centre], image.rgba[centre + 1], image.rgba[centre + 2]};
    EXPECT_TRUE(renderer->Do_DisplayFrame());
    return rgb;
  };
  // The wall lies at positive x from the camera, so a normal of -1 points back at the camera and,
  // as the checks expect, into the light.
  const std::array<uint8_t, 3> lit = frame(-1.0f);
  const std::array<uint8_t, 3> unlit = frame(1.0f);
  const auto text = [](const std::array<uint8_t, 3>& c) {
    // Converted to numbers, because a uint8_t sent to a stream prints as a character.
    return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
  };
  EXPECT_GT(lit[0], 200) << text(lit);
  EXPECT_GT(lit[0], lit[1] + 60) << "the texture's colour, not grey: " << text(lit);
  EXPECT_LT(lit[1], 40) << "the texture's red, not the red and yellow error image: " << text(lit);
  EXPECT_LT(lit[2], 40) << "the wall hides the blue background: " << text(lit);
  // The sum is computed as int, so adding 60 to a byte cannot wrap round.
  EXPECT_LT(unlit[0] + 60, lit[0]) << "darker facing away: " << text(unlit);
  EXPECT_LT(unlit[2], 40) << text(unlit);
}

}  // namespace
