// The error shader: its one pass, its colours, its shaking and the states it
// switches off for the pass alone.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/ni_bound.h"
#include "engine/dx9/ni_d3d_render_state_set.h"
#include "engine/dx9/ni_d3d_shader_pass.h"
#include "engine/dx9/ni_d3d_texture_stage.h"
#include "engine/dx9/ni_dx9_error_shader.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "platform/crand.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace {

using dx9_test::Dx9Test;

class ErrorShaderTest : public Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    renderer_ = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    ASSERT_TRUE(renderer_);
    // Texture units get their renderer before the shader is built, because its pass already holds
    // a unit by the time the constructor is done.
    NiD3DTextureUnit::SetRenderer(renderer_);
    shader_ = new NiDX9ErrorShader;
  }
  void TearDown() override {
    // The shader's pass holds a texture unit with a state set, so the shader goes first; only then
    // are the renderer pointer cleared and the two pools destroyed.
    shader_ = nullptr;
    NiD3DTextureUnit::SetRenderer(nullptr);
    NiD3DTextureUnit::DestroyPool();
    NiD3DStageStateSet::DestroyPool();
    renderer_ = nullptr;
    Dx9Test::TearDown();
  }
  NiDX9RendererPtr renderer_;
  NiPointer<NiDX9ErrorShader> shader_;
};

TEST_F(ErrorShaderTest, OnePassUntexturedFromTheTextureFactor) {
  EXPECT_STREQ(shader_->GetName().c_str(), "NiDX9ErrorShader");
  EXPECT_TRUE(shader_->GetIsMarked());
  NiD3DShaderPass* pass = shader_->GetPass();
  ASSERT_EQ(pass->GetStageCount(), 1u);
  NiD3DTextureUnit* unit = pass->GetStage(0);
  EXPECT_EQ(unit->GetStage(), 0u);
  EXPECT_EQ(unit->GetTexture(), nullptr);
  struct Expect {
    uint32_t state, value;
  };
  // In Direct3D 9 terms operation 2 selects the first argument and argument 3 is the texture
  // factor, so both colour and alpha come straight from the factor and no texture is needed.
  for (Expect e : {Expect{d3dtss::COLOROP, 2}, Expect{d3dtss::COLORARG1, 3},
                   Expect{d3dtss::ALPHAOP, 2}, Expect{d3dtss::ALPHAARG1, 3},
                   Expect{d3dtss::TEXCOORDINDEX, 0}, Expect{d3dtss::TEXTURETRANSFORMFLAGS, 0}}) {
    // The start values are ones the table never expects, so a lookup that succeeds without writing
    // would show.
    uint32_t value = 99;
    bool saved = true;
    ASSERT_TRUE(unit->GetStateSet()->GetTextureStageState(e.state, value, saved)) << e.state;
    EXPECT_EQ(value, e.value) << e.state;
  }
  for (Expect e : {Expect{0, 3}, Expect{1, 3}, Expect{4, 2}, Expect{5, 2}, Expect{6, 0}}) {
    uint32_t value = 99;
    bool saved = true;
    ASSERT_TRUE(unit->GetStateSet()->GetSamplerState(e.state, value, saved)) << e.state;
    EXPECT_EQ(value, e.value) << e.state;
  }
  EXPECT_EQ(shader_->FirstPass(), 1u);
}

TEST_F(ErrorShaderTest, InitialisingDeclaresPositionsOnly) {
  ASSERT_TRUE(shader_->Initialize());
  NiShaderDeclaration* d = shader_->GetDeclaration();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetStreamCount(), 1u);
  EXPECT_EQ(d->GetElementsInUse(0), 1u);
  EXPECT_TRUE(shader_->Initialize()) << "already initialised";
}

TEST_F(ErrorShaderTest, ColoursAreOpaqueWithEveryChannelInTheUpperHalf) {
  // A fixed seed makes the 500 colours the same on each run, so the count at the end cannot fail
  // by chance.
  plat::CSRand(12345);
  NiShader::DrawContext context;
  uint32_t distinct = 0, last = 0;
  for (int i = 0; i < 500; ++i) {
    shader_->UpdatePasses(context);
    const uint32_t c = shader_->GetLastColor();
    EXPECT_EQ(c >> 24, 0xFFu);
    for (int shift : {16, 8, 0}) {
      const uint32_t channel = (c >> shift) & 0xFF;
      EXPECT_GE(channel, 128u);
      EXPECT_LE(channel, 255u);
    }
    // Counts changes from the draw before, not unique colours. The first draw counts too, since an
    // opaque colour is never 0.
    distinct += c != last;
    last = c;
    uint32_t factor = 0;
    bool saved = false;
    ASSERT_TRUE(shader_->GetPass()->GetRenderStateList()->GetRenderState(d3drs::TEXTUREFACTOR,
                                                                         factor, saved));
    EXPECT_EQ(factor, c);
    // The saved flag marks a state whose former value comes back after the pass.
    EXPECT_TRUE(saved);
  }
  EXPECT_GT(distinct, 490u) << "the colour changes from draw to draw";
}

TEST_F(ErrorShaderTest, TheObjectShakesWithinATenthOfItsRadius) {
  NiTransform world;
  world.m_Translate = NiPoint3(100, -50, 7);
  // With a radius of 10 a tenth is 1.0, so each axis may stray at most 1 from the world position
  // (100, -50, 7).
  NiBound bound(NiPoint3(0, 0, 0), 10.0f);
  NiShader::DrawContext context;
  context.m_pkWorld = &world;
  context.m_pkWorldBound = &bound;
  float largest = 0;
  for (int i = 0; i < 300; ++i) {
    shader_->SetupTransformations(context);
    const NiPoint3& t = shader_->GetLastTransform().m_Translate;
    for (float d : {t.x - 100.0f, t.y + 50.0f, t.z - 7.0f}) {
      EXPECT_LE(std::fabs(d), 1.0f);
      largest = std::fmax(largest, std::fabs(d));
    }
  }
  // The upper limit alone would also pass for an object that never moves.
  EXPECT_GT(largest, 0.5f) << "it does move";
  EXPECT_EQ(world.m_Translate.x, 100.0f) << "the object's own transform is left alone";
}

TEST_F(ErrorShaderTest, BlendingAndAlphaTestAreOffForThePassAndBackAfter) {
  ASSERT_TRUE(shader_->Initialize());
  NiDX9RenderStateManager* cache = renderer_->GetRenderState();
  // Both states are switched on first, so the zeros during the pass and the ones after it can only
  // come from the shader.
  cache->SetRenderState(d3drs::ALPHABLENDENABLE, 1);
  cache->SetRenderState(d3drs::ALPHATESTENABLE, 1);
  NiShader::DrawContext context;
  // The calls follow the order of a draw: preprocess, update, first pass, pass setup, post render,
  // next pass, postprocess. The colour is picked in the update, so that has to come before the
  // setup that puts it in the cache.
  ASSERT_EQ(shader_->PreProcessPipeline(context), 0u);
  shader_->UpdatePipeline(context);
  ASSERT_EQ(shader_->FirstPass(), 1u);
  shader_->SetupRenderingPass(context);
  EXPECT_EQ(cache->GetRenderState(d3drs::ALPHABLENDENABLE), 0u);
  EXPECT_EQ(cache->GetRenderState(d3drs::ALPHATESTENABLE), 0u);
  EXPECT_EQ(cache->GetRenderState(d3drs::TEXTUREFACTOR), shader_->GetLastColor());
  EXPECT_EQ(cache->GetTextureStageState(0, d3dtss::COLORARG1), 3u);
  shader_->PostRender(context);
  // Zero says no pass is left, which ends the loop after the single pass.
  EXPECT_EQ(shader_->NextPass(), 0u);
  shader_->PostProcessPipeline(context);
  EXPECT_EQ(cache->GetRenderState(d3drs::ALPHABLENDENABLE), 1u);
  EXPECT_EQ(cache->GetRenderState(d3drs::ALPHATESTENABLE), 1u);
}

TEST(ErrorShaderColour, TheEndsOfTheRandomRange) {
  // 0 gives 128 and 32767 gives 255, as the draw computes them.
  EXPECT_EQ(0x80u - uint32_t(int32_t((0.0f / -32767.0f) * 127.0f)), 128u);
  // 32767 / -32767 is -1, times 127 is -127, and 128 minus -127 is 255. The cast goes through
  // int32_t because turning a negative float directly into an unsigned integer is undefined; the
  // unsigned subtraction then wraps to the right result.
  EXPECT_EQ(0x80u - uint32_t(int32_t((32767.0f / -32767.0f) * 127.0f)), 255u);
}

}  // namespace
