// The second renderer's error shader: its programs compiled once under
// their fixed names, and a fresh colour and shake on every draw.
#include "engine/d3d10/ni_d3d10_error_shader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/ni_bound.h"
#include "engine/core/ni_transform.h"
#include "platform/crand.h"
#include "tests/engine/d3d10/program_fixture.h"

namespace d3d10_test {
namespace {

using ErrorShaderTest = ProgramTest;

TEST_F(ErrorShaderTest, ProgramsAreCompiledOnceUnderTheirNames) {
  // The extra 1 counts the terminating zero, so any edit to either source text that changes its
  // length shows up here.
  EXPECT_EQ(std::strlen(NiD3D10ErrorShader::ms_acVertexSource) + 1, 272u);
  EXPECT_EQ(std::strlen(NiD3D10ErrorShader::ms_acPixelSource) + 1, 136u);
  NiD3D10ErrorShaderPtr shader = new NiD3D10ErrorShader;
  EXPECT_TRUE(shader->IsReady());
  EXPECT_STREQ(shader->GetName().c_str(), "NiD3D10ErrorShader");
  ASSERT_TRUE(shader->Initialize());
  ASSERT_NE(shader->GetShaderDeclaration(), nullptr);
  NiD3D10ShaderPass* pass = shader->GetPass(0);
  ASSERT_NE(pass->GetVertexShader(), nullptr);
  ASSERT_NE(pass->GetPixelShader(), nullptr);
  // The factory finds the program by its fixed name and must return the very object the pass
  // holds.
  EXPECT_EQ(NiD3D10ShaderProgramFactory::FindVertexShader(NiFixedString("NiD3D10ErrorShader_VS")),
            pass->GetVertexShader());
  NiD3D10ShaderConstantMap* map = pass->GetVertexConstantMap(0);
  ASSERT_NE(map, nullptr);
  EXPECT_NE(map->GetEntry("WorldViewProj"), nullptr);
  EXPECT_NE(map->GetEntry("MaterialColor"), nullptr);

  // A second shader object gets the same program pointers, which shows that Initialize reuses the
  // programs already registered instead of compiling them again.
  NiD3D10ErrorShaderPtr second = new NiD3D10ErrorShader;
  ASSERT_TRUE(second->Initialize());
  EXPECT_EQ(second->GetPass(0)->GetVertexShader(), pass->GetVertexShader());
  EXPECT_EQ(second->GetPass(0)->GetPixelShader(), pass->GetPixelShader());
}

TEST_F(ErrorShaderTest, EachDrawHasItsOwnColourAndShake) {
  NiD3D10ErrorShaderPtr shader = new NiD3D10ErrorShader;
  ASSERT_TRUE(shader->Initialize());
  // A fixed seed gives the same random sequence on each run, so the final comparisons cannot fail
  // by an unlucky draw.
  plat::CSRand(7);
  NiTransform world;
  world.m_Translate = {10, 20, 30};
  const NiBound bound({0, 0, 0}, 5.0f);
  NiShader::DrawContext context;
  context.m_pkWorld = &world;
  context.m_pkWorldBound = &bound;
  const float base[3] = {10, 20, 30};
  float colours[2][3], moved[2][3];
  for (int draw = 0; draw < 2; ++draw) {
    shader->FirstPass();
    shader->SetupTransformations(context);
    for (int i = 0; i < 3; ++i) {
      colours[draw][i] = shader->GetMaterialColor()[i];
      EXPECT_GE(colours[draw][i], 0.5f);
      EXPECT_LE(colours[draw][i], 1.0f);
      // Elements 12 to 14 of the model matrix hold the translation. Taking away the world position
      // leaves the shake: a value of 20.3 on the second axis means a shake of 0.3.
      moved[draw][i] = renderer->GetModelMatrix()[12 + i] - base[i];
      // The small margin allows for float rounding, since the shake was added to values as large
      // as 30 and then subtracted out again.
      EXPECT_LE(std::fabs(moved[draw][i]), 0.5f + 1e-5f);
    }
    // Alpha stays opaque; just the three colour channels vary.
    EXPECT_EQ(shader->GetMaterialColor()[3], 1.0f);
  }
  EXPECT_NE(std::memcmp(colours[0], colours[1], sizeof colours[0]), 0);
  EXPECT_NE(std::memcmp(moved[0], moved[1], sizeof moved[0]), 0);
}

}  // namespace
}  // namespace d3d10_test
