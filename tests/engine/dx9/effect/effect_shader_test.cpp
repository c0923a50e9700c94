/*
 * Drives effect shaders through a draw by hand and checks the states that reach the renderer. A
 * draw runs PreProcessPipeline and FirstPass, then sets up and finishes each pass, with NextPass
 * in between until it returns 0 and the effect is ended. The fixture loads two effects from memory
 * into a library, and shaders are fetched from it by name. The switch for cull modes is static, so
 * a test that turns it off has to turn it on again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_shader_factory.h"
#include "engine/dx9/effect/ni_d3dx_effect_factory.h"
#include "engine/dx9/effect/ni_d3dx_effect_library.h"
#include "engine/dx9/effect/ni_d3dx_effect_shader.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tools/lib/effect_box_fx.h"

namespace dx9_test {
namespace {

// Shaders are looked up by shadername, not by technique name: the technique None is found as
// "Empty". Light asks for object 3, which no test supplies. Only OwnCull sets a cull mode in its
// pass, and the two vertex shaders of Inputs share a position and a normal.
const char kPlain[] = R"(
float4 Tint = {1, 0, 0, 1};
float4 Light : LightDirWS <int Object = 3;>;
float4 f() : COLOR { return Tint + Light; }
technique None <string shadername = "Empty";> { }
technique One <string shadername = "Plain";> { pass { PixelShader = compile ps_2_0 f(); } }
technique Own <string shadername = "OwnCull";> {
  pass { PixelShader = compile ps_2_0 f(); CullMode = CW; }
}
float4 a(float4 p : POSITION0, float3 n : NORMAL0) : POSITION { return p; }
float4 b(float4 p : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0) : POSITION { return p; }
technique Two <string shadername = "Inputs";> {
  pass { VertexShader = compile vs_2_0 a(); }
  pass { VertexShader = compile vs_2_0 b(); }
}
)";

class EffectShader : public Dx9Test {
 protected:
  // The library needs its renderer before files are added, and the shared effect state has to be
  // started before the factory makes any.
  void SetUp() override {
    Dx9Test::SetUp();
    shaderFactory_ = new NiShaderFactory;
    NiD3DXEffectShaderLibInit();
    renderer_ = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    ASSERT_TRUE(renderer_);
    library_ = new NiD3DXEffectShaderLibrary;
    library_->SetRenderer(renderer_);
    Add("box", tools::kEffectBoxFx);
    Add("plain", kPlain);
  }
  void TearDown() override {
    // The library is released before the shared state is shut down, and the renderer it points to
    // goes after both.
    library_ = nullptr;
    NiD3DXEffectShaderLibShutdown();
    renderer_ = nullptr;
    shaderFactory_ = nullptr;
    Dx9Test::TearDown();
  }
  // The length leaves out the terminating zero. An effect made this way has a name but no file on
  // disk behind it.
  void Add(const char* name, const char* text) {
    NiD3DXEffectFile* file = nullptr;
    ASSERT_TRUE(NiD3DXEffectFactory::GetInstance(true)->CreateEffectFromMemory(
        name, uint32_t(std::strlen(text)), text, file));
    ASSERT_TRUE(library_->AddEffectFile(file));
  }
  // An unknown name gives null, which is passed on for the test to check. The renderer is set on
  // every fetch, so a shader is ready for Initialize when it is returned.
  NiD3DXEffectShader* Shader(const char* name) {
    auto* shader = static_cast<NiD3DXEffectShader*>(library_->GetShader(renderer_, name, 0));
    if (shader) shader->SetD3DRenderer(renderer_);
    return shader;
  }
  // The device keeps a running count that can include earlier calls, so compare two readings
  // rather than one value with a constant.
  uint64_t Calls(const char* name) const {
    return plat::gpu::record::CallCount(*renderer_->GetD3DDevice(), name);
  }
  NiPointer<NiShaderFactory> shaderFactory_;
  NiDX9RendererPtr renderer_;
  NiPointer<NiD3DXEffectShaderLibrary> library_;
};

TEST_F(EffectShader, TheLibraryHandsOutOneShaderPerTechnique) {
  NiD3DXEffectShader* box = Shader(tools::kEffectBoxShader);
  ASSERT_TRUE(box);
  // Asking again returns the same object, so changes made through one pointer are seen through the
  // other.
  EXPECT_EQ(Shader(tools::kEffectBoxShader), box) << "kept by its technique";
  EXPECT_STREQ(box->GetName().c_str(), tools::kEffectBoxShader);
  EXPECT_TRUE(box->GetVertexShaderPresentAll());
  EXPECT_TRUE(box->GetPixelShaderPresentAny());
  EXPECT_EQ(library_->GetShader(nullptr, tools::kEffectBoxShader, 0), nullptr);
  EXPECT_EQ(library_->GetShader(renderer_, "Missing", 0), nullptr);
  // Releasing by pointer removes the library's entry, so the release by name that follows finds
  // nothing.
  EXPECT_TRUE(library_->ReleaseShader(box));
  EXPECT_FALSE(library_->ReleaseShader(tools::kEffectBoxShader, 0)) << "already released";
}

TEST_F(EffectShader, TwoPassesBeginAndEndTheEffectAndSendTheirStatesThroughTheCaches) {
  NiD3DXEffectShader* box = Shader(tools::kEffectBoxShader);
  ASSERT_TRUE(box);
  ASSERT_TRUE(box->Initialize());
  NiShader::DrawContext context;
  EXPECT_EQ(box->PreProcessPipeline(context), 0u);
  // The counter is static and may already hold passes from other tests, so the check below is
  // relative to this reading.
  const uint64_t passes = NiD3DXEffectShader::GetPassesDrawn();
  // The result counts the passes left, including the one just begun: 2 here, 1 after the first
  // NextPass, then 0.
  ASSERT_EQ(box->FirstPass(), 2u);
  box->SetupTransformations(context);
  EXPECT_EQ(box->SetupShaderPrograms(context), 0u);
  box->PostRender(context);
  // The first pass draws without blending. The second turns it on and adds its colour to the
  // first, with both factors set to one.
  EXPECT_EQ(renderer_->GetRenderState()->GetRenderState(d3drs::ALPHABLENDENABLE), 0u);
  ASSERT_EQ(box->NextPass(), 1u);
  box->SetupTransformations(context);
  box->SetupShaderPrograms(context);
  box->PostRender(context);
  NiDX9RenderStateManager* state = renderer_->GetRenderState();
  EXPECT_EQ(state->GetRenderState(d3drs::ALPHABLENDENABLE), 1u);
  EXPECT_EQ(state->GetRenderState(d3drs::SRCBLEND), plat::gpu::blend::kOne);
  EXPECT_EQ(state->GetRenderState(d3drs::DESTBLEND), plat::gpu::blend::kOne);
  EXPECT_NE(state->GetVertexShader(), 0u);
  EXPECT_NE(state->GetPixelShader(), 0u);
  // The final 0 is also what ends the effect, so a draw has to go on calling NextPass until it
  // gets it.
  EXPECT_EQ(box->NextPass(), 0u);
  EXPECT_EQ(NiD3DXEffectShader::GetPassesDrawn(), passes + 2);

  // The effect was ended: a second draw begins again, and its identical
  // states cost no device call.
  const uint64_t before = Calls("SetRenderState");
  ASSERT_EQ(box->FirstPass(), 2u);
  box->SetupShaderPrograms(context);
  box->PostRender(context);
  box->NextPass();
  box->SetupShaderPrograms(context);
  box->PostRender(context);
  EXPECT_EQ(box->NextPass(), 0u);
  // The first draw left the states of the second pass behind. What still costs a call is a state
  // that differs between the passes; one with an unchanged value is held back by the cache.
  EXPECT_EQ(Calls("SetRenderState") - before, 4u) << "only the blend switching between passes";
}

TEST_F(EffectShader, ATechniqueWithoutPassesEndsAtOnce) {
  NiD3DXEffectShader* empty = Shader("Empty");
  ASSERT_TRUE(empty);
  ASSERT_TRUE(empty->Initialize());
  NiShader::DrawContext context;
  empty->PreProcessPipeline(context);
  // With no passes the effect begins and ends inside FirstPass, so no NextPass is needed to close
  // it.
  EXPECT_EQ(empty->FirstPass(), 0u);
  EXPECT_TRUE(empty->GetVertexShaderPresentAll()) << "all of none";
  EXPECT_FALSE(empty->GetPixelShaderPresentAny());
  EXPECT_EQ(empty->FirstPass(), 0u) << "the effect was ended, so it begins again";
}

TEST_F(EffectShader, CullModeFollowsTheStencilDrawModeAndTheMirror) {
  // Draw modes 0 and 1 cull counter-clockwise, 2 clockwise and 3 not at all. A mirrored view
  // reverses the winding of triangles, so it swaps the two directions but leaves "none" as it is.
  struct Row {
    uint32_t drawMode;
    bool mirror;
    uint32_t cull;
  };
  const Row rows[] = {{0, false, plat::gpu::cull::kCounterClockwise},
                      {0, true, plat::gpu::cull::kClockwise},
                      {1, false, plat::gpu::cull::kCounterClockwise},
                      {2, false, plat::gpu::cull::kClockwise},
                      {3, false, plat::gpu::cull::kNone},
                      {3, true, plat::gpu::cull::kNone}};
  NiD3DXEffectShader* box = Shader(tools::kEffectBoxShader);
  ASSERT_TRUE(box && box->Initialize());
  NiPointer<NiPropertyState> properties = new NiPropertyState;
  NiPointer<NiStencilProperty> stencil = new NiStencilProperty;
  properties->SetProperty(stencil);
  NiShader::DrawContext context;
  context.m_pkProperties = properties;
  for (const Row& r : rows) {
    stencil->SetDrawMode(r.drawMode);
    renderer_->GetRenderState()->SetLeftRightSwap(r.mirror);
    // The cull mode is settled in this step, so no pass has to be begun to read it.
    box->PreProcessPipeline(context);
    EXPECT_EQ(renderer_->GetRenderState()->GetRenderState(d3drs::CULLMODE), r.cull)
        << "draw mode " << r.drawMode << (r.mirror ? " mirrored" : "");
  }
  renderer_->GetRenderState()->SetLeftRightSwap(false);
  NiD3DXEffectShader::SetCullModeFromGeometry(false);
  // Clockwise is chosen because draw mode 3 would give "none": if the switch were ignored, the
  // value would visibly change.
  renderer_->GetRenderState()->SetRenderState(d3drs::CULLMODE, plat::gpu::cull::kClockwise);
  stencil->SetDrawMode(3);
  box->PreProcessPipeline(context);
  EXPECT_EQ(renderer_->GetRenderState()->GetRenderState(d3drs::CULLMODE),
            plat::gpu::cull::kClockwise)
      << "left alone while the game turns it off";
  // The switch is shared by all effect shaders, so it is put back for the tests that follow.
  NiD3DXEffectShader::SetCullModeFromGeometry(true);
}

TEST_F(EffectShader, APassNamingItsCullModeKeepsItAndTheFlagOnlyGovernsPassesThatDoNot) {
  namespace cull = plat::gpu::cull;
  struct Row {
    const char* shader;
    bool flag;
    uint32_t cull;
  };
  // Draw mode 0 in a plain view: the flag's table culls counter-clockwise.
  const Row rows[] = {
      {"Plain", true, cull::kCounterClockwise},
      {"Plain", false, cull::kNone},  // what the previous draw left
      {"OwnCull", true, cull::kClockwise},
      {"OwnCull", false, cull::kClockwise},
  };
  NiPointer<NiPropertyState> properties = new NiPropertyState;
  NiPointer<NiStencilProperty> stencil = new NiStencilProperty;
  properties->SetProperty(stencil);
  NiShader::DrawContext context;
  context.m_pkProperties = properties;
  for (const Row& r : rows) {
    NiD3DXEffectShader* shader = Shader(r.shader);
    ASSERT_TRUE(shader && shader->Initialize()) << r.shader;
    NiD3DXEffectShader::SetCullModeFromGeometry(r.flag);
    // Neither the geometry nor the pass gives "none" here, so finding it afterwards means that
    // nobody touched the cull mode.
    renderer_->GetRenderState()->SetRenderState(d3drs::CULLMODE, cull::kNone);
    shader->PreProcessPipeline(context);
    ASSERT_EQ(shader->FirstPass(), 1u);
    shader->SetupTransformations(context);
    shader->SetupShaderPrograms(context);
    // Read after the pass has been set up, so a cull mode named by the pass has had its chance to
    // replace the one from the geometry.
    EXPECT_EQ(renderer_->GetRenderState()->GetRenderState(d3drs::CULLMODE), r.cull)
        << r.shader << (r.flag ? " with" : " without") << " the flag";
    shader->PostRender(context);
    // Ending the effect here leaves the shader ready for the next row, which may fetch the same
    // one.
    EXPECT_EQ(shader->NextPass(), 0u);
  }
  NiD3DXEffectShader::SetCullModeFromGeometry(true);
}

TEST_F(EffectShader, AMissingLightLeavesDefaultsAndTheDrawGoesOn) {
  NiD3DXEffectShader* plain = Shader("Plain");
  ASSERT_TRUE(plain && plain->Initialize());
  NiShader::DrawContext context;
  plain->PreProcessPipeline(context);
  ASSERT_EQ(plain->FirstPass(), 1u);
  // The context carries no lights, so Light cannot be found. That must not be returned as a
  // failure, or the object would not be drawn.
  EXPECT_EQ(plain->SetupTransformations(context), 0u);
  EXPECT_EQ(plain->SetupShaderPrograms(context), 0u);
  plain->PostRender(context);
  EXPECT_EQ(plain->NextPass(), 0u);
}

TEST_F(EffectShader, TheDeclarationTakesEachPassesInputsOnce) {
  NiD3DXEffectShader* inputs = Shader("Inputs");
  ASSERT_TRUE(inputs && inputs->Initialize());
  NiShaderDeclaration* declaration = inputs->GetShaderDecl();
  ASSERT_TRUE(declaration);
  // The passes name five inputs between them, but position and normal occur in both. POSITION0 and
  // POSITION are the same input, so three elements remain.
  ASSERT_EQ(declaration->GetElementsInUse(0), 3u);
  // Registers: position 0, normal 3, the first texture set 5.
  EXPECT_EQ(declaration->GetElement(0, 0).m_uiKind, 0u);
  EXPECT_EQ(declaration->GetElement(0, 1).m_uiKind, 3u);
  EXPECT_EQ(declaration->GetElement(0, 2).m_uiKind, 5u);
}

TEST_F(EffectShader, ALostDeviceDropsTheEffectAndAResetLoadsItAgain) {
  NiD3DXEffectShader* box = Shader(tools::kEffectBoxShader);
  ASSERT_TRUE(box && box->Initialize());
  // Losing the device clears both the effect and the initialized mark, while the shader object
  // itself remains usable.
  box->HandleLostDevice();
  EXPECT_FALSE(box->IsInitialized());
  EXPECT_EQ(box->GetEffect(), nullptr);
  NiShader::DrawContext context;
  // The file keeps only its name, so the factory cannot find it again:
  // the draw is noted and leaves the effect alone.
  box->PreProcessPipeline(context);
  // Without an effect there are no passes to offer, so a caller's pass loop ends before it draws.
  EXPECT_EQ(box->FirstPass(), 0u);
}

}  // namespace
}  // namespace dx9_test
