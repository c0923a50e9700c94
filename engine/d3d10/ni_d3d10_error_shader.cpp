/*
 * The constructor makes the single pass, Initialize adds a position-only declaration and has
 * SetupPrograms compile both programs into that pass, and each draw goes through
 * SetupTransformations. That method picks a new colour and shifts a copy of the world transform
 * before the base class computes the transformations from it.
 */
#include "engine/d3d10/ni_d3d10_error_shader.h"

#include <cstring>
#include <memory>

#include "engine/core/ni_bound.h"
#include "engine/core/ni_transform.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/d3d10/ni_d3d10_shader_program_factory.h"
#include "platform/crand.h"

NiClassRecord NiD3D10ErrorShader::ms_RTTI("NiD3D10ErrorShader", &NiD3D10Shader::ms_RTTI);

// The position is a row vector multiplied from the left, which fits the row_major matrix. The two
// global names must stay equal to those SetupPrograms enters in the constant map.
const char NiD3D10ErrorShader::ms_acVertexSource[] =
    "row_major float4x4 WorldViewProj : WorldViewProj;\n"
    "float4 MaterialColor;\n"
    "void VSMain(float3 LocalPos : POSITION0,\n"
    "    out float4 ProjPos : SV_POSITION,\n"
    "    out float4 Color : COLOR0)\n"
    "{\n"
    "    ProjPos = mul(float4(LocalPos, 1.0f), WorldViewProj);\n"
    "    Color = MaterialColor;\n"
    "}\n";

// The inputs repeat the vertex program's outputs in the same order, so that the two stages link.
const char NiD3D10ErrorShader::ms_acPixelSource[] =
    "void PSMain(float4 ProjPos : SV_POSITION,\n"
    "    float4 InColor : COLOR0,\n"
    "    out float4 OutColor: SV_Target)\n"
    "{\n"
    "    OutColor = InColor;\n"
    "}\n";

namespace {
// Copies the text into a blob of its own. Callers pass sizeof of the array, so the terminating
// zero is included.
NiD3D10BlobPtr TextBlob(const char* text, size_t bytes) {
  auto blob = std::make_shared<plat::gpu::rt::Blob>(bytes);
  std::memcpy(blob->GetBufferPointer(), text, bytes);
  return blob;
}
}  // namespace

NiD3D10ErrorShader::NiD3D10ErrorShader() {
  NiD3D10ShaderPassPtr pass;
  NiD3D10ShaderPass::Create(pass);
  // A plain pointer for later use by SetupPrograms; the base class's pass list keeps the pass
  // alive.
  m_pkPass = pass;
  AddPass(pass);
  SetName(NiFixedString("NiD3D10ErrorShader"));
  SetReady(true);
}

bool NiD3D10ErrorShader::Initialize() {
  if (!NiD3D10Shader::Initialize()) return false;
  NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
  // Without a renderer there is no declaration. SetupPrograms then stops at its first test, and
  // Initialize still returns true.
  NiShaderDeclaration* declaration = renderer ? renderer->CreateShaderDeclaration(1, 1) : nullptr;
  if (declaration) {
    // Positions only: three floats in stream 0.
    declaration->SetEntry(0, 0, 2, 0);
    SetShaderDeclaration(declaration);
  }
  SetupPrograms();
  return true;
}

bool NiD3D10ErrorShader::SetupPrograms() {
  if (!GetShaderDeclaration()) return false;
  NiD3D10VertexShaderPtr vs;
  NiD3D10ShaderProgramFactory::CreateVertexShaderFromSource(
      TextBlob(ms_acVertexSource, sizeof ms_acVertexSource), ".vsh", nullptr, "VSMain", "vs_4_0", 0,
      "NiD3D10ErrorShader_VS", vs);
  m_pkPass->SetVertexShader(vs);
  NiD3D10PixelShaderPtr ps;
  NiD3D10ShaderProgramFactory::CreatePixelShaderFromSource(
      TextBlob(ms_acPixelSource, sizeof ms_acPixelSource), ".psh", nullptr, "PSMain", "ps_4_0", 0,
      "NiD3D10ErrorShader_PS", ps);
  m_pkPass->SetPixelShader(ps);
  NiD3D10ShaderConstantMapPtr map = new NiD3D10ShaderConstantMap(0);
  m_pkPass->SetVertexConstantMap(0, map);
  map->AddPredefinedEntry("WorldViewProj", 0, 0, "WorldViewProj");
  // Starts as opaque white. SetupTransformations changes only the first three values, so alpha
  // stays 1.
  for (float& c : m_afMaterialColor) c = 1.0f;
  map->AddConstantEntry("MaterialColor", 0x10000000u, 0, 10, 1, "MaterialColor", 16, 4,
                        m_afMaterialColor, false);
  return true;
}

uint32_t NiD3D10ErrorShader::SetupTransformations(const DrawContext& context) {
  for (int i = 0; i < 3; ++i)
    m_afMaterialColor[i] = float(double(plat::CRand()) / 32767.0) * 0.5f + 0.5f;
  // Works on a copy, so the shake does not build up in the object's own transform from draw to
  // draw.
  NiTransform world = context.m_pkWorld ? *context.m_pkWorld : NiTransform();
  const float offset = context.m_pkWorldBound ? 0.1f * context.m_pkWorldBound->m_fRadius : 0.0f;
  float* axes[3] = {&world.m_Translate.x, &world.m_Translate.y, &world.m_Translate.z};
  // Each axis moves on its own by between -offset and +offset. A bound radius of 50 gives an
  // offset of 5; without a bound the object stays still.
  for (float* a : axes) *a = float(*a + (double(plat::CRand()) * 2.0 / 32767.0 - 1.0) * offset);
  DrawContext unskinned = context;
  // The vertex program reads only a position and has no bone inputs, so the skin data is taken out
  // of the context.
  unskinned.m_pkSkin = nullptr;
  unskinned.m_pvPartition = nullptr;
  // Points to a local, so it is valid only during the base call below.
  unskinned.m_pkWorld = &world;
  return NiD3D10Shader::SetupTransformations(unskinned);
}
