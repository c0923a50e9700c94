// The second renderer's shader base: passes counted down, the pipeline
// refused while uninitialised, transforms set once per shape, and the
// programs let go and made again.
#include "engine/d3d10/ni_d3d10_shader.h"

#include <gtest/gtest.h>

#include "engine/core/ni_transform.h"
#include "tests/engine/d3d10/d3d10_fixture.h"

namespace d3d10_test {
namespace {

// Each test gets a shader with three passes that have no programs yet, and lets it go before the
// renderer fixture is torn down. FirstPass and NextPass move the shader's current pass, and the
// setup methods act according to where that stands, so the tests call FirstPass before them.
// Results are read from the shader, from the renderer's model matrix, or from whether a constant
// map has been given a buffer.
class ShaderTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    shader = new NiD3D10Shader;
    for (int i = 0; i < 3; ++i) {
      NiD3D10ShaderPassPtr pass;
      NiD3D10ShaderPass::Create(pass);
      shader->AddPass(pass);
    }
  }
  void TearDown() override {
    shader = nullptr;
    RendererTest::TearDown();
  }
  NiD3D10ShaderPtr shader;
};

TEST_F(ShaderTest, PassesCountDown) {
  // The return value is the number of passes left, counting the current one, so a draw loop runs
  // until it reaches 0. At 0 there is no current pass.
  EXPECT_EQ(shader->FirstPass(), 3u);
  EXPECT_EQ(shader->GetCurrentPass(), shader->GetPass(0));
  EXPECT_EQ(shader->NextPass(), 2u);
  EXPECT_EQ(shader->NextPass(), 1u);
  EXPECT_EQ(shader->NextPass(), 0u);
  EXPECT_EQ(shader->GetCurrentPass(), nullptr);
  NiD3D10ShaderPtr empty = new NiD3D10Shader;
  EXPECT_EQ(empty->FirstPass(), 0u);
}

TEST_F(ShaderTest, AnUninitialisedShaderSkipsTheShape) {
  NiShader::DrawContext context;
  EXPECT_EQ(shader->PreProcessPipeline(context), NiD3D10Shader::PIPELINE_SKIP);
  ASSERT_TRUE(shader->Initialize());
  EXPECT_EQ(shader->PreProcessPipeline(context), 0u);
  shader->ReleaseDeviceObjects();
  EXPECT_FALSE(shader->IsInitialized());
  // Recreating brings the initialised state back by itself; no second Initialize is needed.
  shader->RecreateDeviceObjects();
  EXPECT_TRUE(shader->IsInitialized());
  EXPECT_FALSE(shader->IsBaseShader());
  EXPECT_TRUE(shader->SetUsesPropertyStates(true));
}

TEST_F(ShaderTest, TransformsAreSetOnTheFirstPassOnly) {
  NiTransform first, second;
  first.m_Translate = {1, 2, 3};
  second.m_Translate = {7, 8, 9};
  NiShader::DrawContext context;
  context.m_pkWorld = &first;
  shader->FirstPass();
  shader->SetupTransformations(context);
  // Element 12 of the matrix holds the x translation, here 1 from the first transform.
  EXPECT_EQ(renderer->GetModelMatrix()[12], 1.0f);
  shader->NextPass();
  context.m_pkWorld = &second;
  shader->SetupTransformations(context);
  // The second transform would have given 7. The matrix keeps 1 because the current pass is no
  // longer the first.
  EXPECT_EQ(renderer->GetModelMatrix()[12], 1.0f);
}

TEST_F(ShaderTest, ShaderWideMapsFillBeforeThePassesOwn) {
  NiD3D10ShaderConstantMapPtr map = new NiD3D10ShaderConstantMap(0);
  const float value[4] = {1, 2, 3, 4};
  map->AddConstantEntry("v", 0x10000000u, 0, 0, 0, nullptr, 16, 16, value, true);
  shader->AddConstantMap(0, map);
  // Only the vertex stage of pass 0 gets a program, which is what separates the two maps in this
  // test.
  shader->GetPass(0)->SetVertexShader(new NiD3D10VertexShader(nullptr, nullptr));
  NiShader::DrawContext context;
  shader->FirstPass();
  EXPECT_EQ(shader->SetupShaderPrograms(context), 0u);
  // A map has no buffer until it is resolved against a program, so a buffer here shows that the
  // shader-wide map was processed.
  ASSERT_NE(map->GetConstantBuffer(), nullptr) << "the pass's vertex stage took the map";
  // A stage without a program leaves its maps alone.
  NiD3D10ShaderConstantMapPtr pixel = new NiD3D10ShaderConstantMap(1);
  pixel->AddConstantEntry("p", 0x10000000u, 0, 0, 0, nullptr, 16, 16, value, true);
  shader->AddConstantMap(1, pixel);
  shader->SetupShaderPrograms(context);
  EXPECT_EQ(pixel->GetConstantBuffer(), nullptr);
}

}  // namespace
}  // namespace d3d10_test
