// Programs through the OpenGL back end: HLSL compiled by its translator,
// the code keeping its constant table, and a program made again from its
// kept code.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/dx9/ni_d3d_shader_program_factory.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace {

std::unique_ptr<plat::gpu::System> LoadGl() { return plat::gpu::CreateGlSystem(); }

using dx9_test::Dx9Test;

// Both globals are used by main, so both stay in the compiled constant table; that is the variable
// count of 2 expected below.
constexpr const char* kVertex =
    "float4x4 WorldViewProj;\n"
    "float4 Tint;\n"
    "struct VOut { float4 pos : POSITION; float4 col : COLOR0; };\n"
    "VOut main(float4 p : POSITION) {\n"
    "  VOut o;\n"
    "  o.pos = mul(p, WorldViewProj);\n"
    "  o.col = Tint;\n"
    "  return o;\n"
    "}\n";

TEST_F(Dx9Test, OnOpenGlHlslProgramsCompileKeepTheirTableAndAreMadeAgain) {
  NiDX9Renderer::ReleaseDirect3D();
  NiDX9Renderer::SetSystemLoader(&LoadGl);
  if (NiDX9Renderer::GetDirect3D() != 0) GTEST_SKIP() << "no OpenGL here";
  NiDX9RendererPtr renderer = NiDX9Renderer::Create(64, 64, 0, 0, 0);
  ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
  // The creator and the factory work with this renderer, so both are set up before any program is
  // made.
  NiD3DProgramCreator::SetRenderer(renderer);
  NiD3DShaderProgramFactory::Create();
  {
    // The inner block ends the creator and the shader before the factory shuts down and the
    // renderer goes.
    NiD3DHLSLProgramCreator creator;
    NiD3DVertexShaderPtr v = creator.CreateVertexShaderFromBuffer(
        kVertex, uint32_t(std::strlen(kVertex)), "V", "main", "vs_3_0", 0, 0, false, false);
    ASSERT_TRUE(v);
    EXPECT_NE(v->GetVertexShader(), 0u);
    EXPECT_EQ(v->GetVariableCount(), 2u);
    // Only the device's shader is dropped, so the handle becomes 0. RecreateRendererData is given
    // no source and must work from what the program kept, with its two variables still there.
    v->DestroyRendererData();
    EXPECT_EQ(v->GetVertexShader(), 0u);
    ASSERT_TRUE(v->RecreateRendererData());
    EXPECT_NE(v->GetVertexShader(), 0u);
    EXPECT_EQ(v->GetVariableCount(), 2u);
  }
  NiD3DShaderProgramFactory::Shutdown();
  // Cleared while the local renderer pointer is still alive, so the creator is not left pointing
  // at a renderer that has gone.
  NiD3DProgramCreator::SetRenderer(nullptr);
}

}  // namespace
