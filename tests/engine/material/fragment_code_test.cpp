// What the standard fragments compute, drawn through the OpenGL back end: a
// pixel program calls one fragment with literal arguments and writes its
// result as the colour of a quad that fills the target.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/material/ni_material_shader_builder.h"
#include "engine/material/ni_standard_material_library.h"
#include "platform/gpu.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "tests/engine/material/material_fixture.h"
#include "tests/support/gpu_scenes.h"

namespace {

namespace gpu = plat::gpu;
using gpu::Result;

// One fragment call with literal inputs and the colour it must produce. The call goes through a
// real shader compile, so body has to be valid HLSL that ends in a return.
struct FragmentCase {
  const char* name;
  const char* fragment;
  // The body of main: declares the fragment's outputs, calls it, and
  // returns the colour.
  const char* body;
  // Red, green and blue as stored in the target, so within 0 to 1; alpha is not compared.
  float want[3];
};

void PrintTo(const FragmentCase& c, std::ostream* os) { *os << c.name; }

// Signed results are packed with n * 0.5 + 0.5 because the target cannot hold negatives. Linear
// fog at depth 25 between 0 and 100 gives (100 - 25) / 100 = 0.75. The two-channel normal reads x
// = 2 * 1 - 1 = 1 and y = 0, which leaves z = 0, so the result is the last basis vector (0, 0.6,
// 0.8), packed as (0.5, 0.8, 0.9). The reflection normalizes (0, 0, 2) first and yields (-0.6, 0,
// 0.8). The view vector is the plain difference of eye and position, not a unit vector.
const FragmentCase kCases[] = {
    {"fog_linear",
     "CalculateFog",
     "float f; CalculateFog(3, 1.0, float4(0.0, 0.0, 25.0, 1.0), false, float2(0.0, 100.0), f);"
     " return float4(f, 0, 0, 1);",
     {0.75f, 0, 0}},
    {"fog_none",
     "CalculateFog",
     "float f; CalculateFog(0, 1.0, float4(0.0, 0.0, 90.0, 1.0), false, float2(0.0, 100.0), f);"
     " return float4(f, 0, 0, 1);",
     {1, 0, 0}},
    {"fog_range_reads_w",
     "CalculateFog",
     "float f; CalculateFog(3, 1.0, float4(0.0, 0.0, 0.0, 50.0), true, float2(0.0, 100.0), f);"
     " return float4(f, 0, 0, 1);",
     {0.5f, 0, 0}},
    {"clip_on_plane",
     "ClippingPlaneTest",
     "float s; ClippingPlaneTest(float4(2.0, 5.0, 0.0, 1.0), float4(1.0, 0.0, 0.0, 2.0), false, s);"
     " return float4(s, 0, 0, 1);",
     {0, 0, 0}},
    {"clip_on_plane_inverted",
     "ClippingPlaneTest",
     "float s; ClippingPlaneTest(float4(2.0, 5.0, 0.0, 1.0), float4(1.0, 0.0, 0.0, 2.0), true, s);"
     " return float4(s, 0, 0, 1);",
     {1, 0, 0}},
    {"normal_map_two_channel",
     "CalculateNormalFromColor",
     "float3 n; CalculateNormalFromColor(float4(1.0, 0.5, 0.0, 0.0), float3(0, 0, 1),"
     " float3(0, 1, 0), float3(0.0, 0.6, 0.8), 1, n); return float4(n * 0.5 + 0.5, 1);",
     {0.5f, 0.8f, 0.9f}},
    {"normal_map_other_type_as_standard",
     "CalculateNormalFromColor",
     "float3 n; CalculateNormalFromColor(float4(1.0, 0.5, 0.0, 0.0), float3(0, 0, 1),"
     " float3(0, 1, 0), float3(1, 0, 0), 5, n); return float4(n * 0.5 + 0.5, 1);",
     {0.5f + 0.5f * 0.70710678f, 0.5f, 0.5f - 0.5f * 0.70710678f}},
    {"parallax_default_scale",
     "CalculateParallaxOffset",
     "float2 uv; CalculateParallaxOffset(float2(0.25, 0.5), float2(1.0, 1.0), float(0.05),"
     " float3(1.0, 0.0, 0.0), uv); return float4(uv, 0, 1);",
     {0.275f, 0.5f, 0}},
    {"bump_offset",
     "CalculateBumpOffset",
     "float2 o; CalculateBumpOffset(float2(0.5, 0.25), float4(0.5, 0.25, 1.0, 0.0), o);"
     " return float4(o, 0, 1);",
     {0.5f, 0.125f, 0}},
    {"view_vector",
     "CalculateViewVector",
     "float3 v; CalculateViewVector(float4(0.25, 0.0, 0.0, 1.0), float3(0.75, 0.5, 0.0), v);"
     " return float4(v, 1);",
     {0.5f, 0.5f, 0}},
    {"reflect",
     "WorldReflect",
     "float3 r; WorldReflect(float3(0, 0, 2), float3(0.6, 0, 0.8), true, r);"
     " return float4(r * 0.5 + 0.5, 1);",
     {0.2f, 0.5f, 0.9f}},
};

class FragmentCodeTest : public material_test::MaterialTest,
                         public ::testing::WithParamInterface<FragmentCase> {};

TEST_P(FragmentCodeTest, ComputesWhatItsEntrySays) {
  const FragmentCase& c = GetParam();
  std::string why;
  std::unique_ptr<gpu::System> system = gpu::CreateGlSystem(&why);
  // Without an OpenGL system there is nothing to draw on, so the case is skipped with the reason
  // and does not count as a failure.
  if (!system) GTEST_SKIP() << why;
  std::unique_ptr<gpu::Device> d;
  ASSERT_EQ(gpu::CreateDeviceWithFallbacks(*system, 0, gpu_scenes::SmallTarget(), &d, nullptr),
            Result::kOk);

  NiMaterialNodeLibraryPtr library = CreateStandardMaterialNodeLibrary();
  NiPointer<material_test::TextCache> cache = new material_test::TextCache({"ps_2_0"});
  NiMaterialShaderBuilderPtr builder = new NiMaterialShaderBuilder(cache);
  NiPointer<NiMaterialFragmentNode> fragment =
      static_cast<NiMaterialFragmentNode*>(library->GetFragmentNode(c.fragment, false));
  ASSERT_NE(fragment, nullptr);
  const NiFragmentCodeBlock* block =
      fragment->GetCodeBlock("hlsl", "DX9", {NiFixedString("ps_2_0")});
  ASSERT_NE(block, nullptr);
  // The fragment's definition goes in front of main because HLSL needs a function declared before
  // it is called.
  const std::string text = builder->WriteFunctionDefinition(*fragment, *block) +
                           "float4 main(float4 col : COLOR0) : COLOR { " + c.body + " }\n";

  ASSERT_EQ(d->BeginScene(), Result::kOk);
  ASSERT_EQ(d->SetViewport(0, 0, gpu_scenes::kSize, gpu_scenes::kSize), Result::kOk);
  ASSERT_EQ(d->Clear(gpu::clear::kTarget, 0xFF000000, 1.0f, 0), Result::kOk);
  gpu::Handle declaration = 0;
  ASSERT_EQ(d->CreateVertexDeclaration(gpu_scenes::kElements, &declaration), Result::kOk);
  ASSERT_EQ(d->SetVertexDeclaration(declaration), Result::kOk);
  // Culling and the depth test are off so that neither winding nor depth can drop the quad and
  // leave the clear colour to be measured.
  ASSERT_EQ(d->SetRenderState(gpu::rs::kCullMode, gpu::cull::kNone), Result::kOk);
  ASSERT_EQ(d->SetRenderState(gpu::rs::kZEnable, 0), Result::kOk);
  const gpu::Handle vs = gpu_scenes::MakeProgram(*d, gpu_scenes::kVertexProgram, "vs_2_0");
  const gpu::Handle ps = gpu_scenes::MakeProgram(*d, text.c_str(), "ps_2_0");
  // The generated text is printed on failure, since a compile error can come from the fragment's
  // code or from the case's body.
  ASSERT_NE(ps, 0u) << text;
  ASSERT_EQ(d->SetProgram(gpu::Stage::kVertex, vs), Result::kOk);
  ASSERT_EQ(d->SetProgram(gpu::Stage::kPixel, ps), Result::kOk);
  gpu_scenes::SetIdentityAndOffset(*d, 0, 0);
  const gpu_scenes::Vertex quad[6] = {
      {-1, -1, 0.5f, 0xFFFFFFFF, 0, 0}, {1, -1, 0.5f, 0xFFFFFFFF, 0, 0},
      {-1, 1, 0.5f, 0xFFFFFFFF, 0, 0},  {-1, 1, 0.5f, 0xFFFFFFFF, 0, 0},
      {1, -1, 0.5f, 0xFFFFFFFF, 0, 0},  {1, 1, 0.5f, 0xFFFFFFFF, 0, 0}};
  ASSERT_EQ(d->DrawPrimitiveFromMemory(gpu::Primitive::kTriangleList, 2, quad,
                                       sizeof(gpu_scenes::Vertex)),
            Result::kOk);
  ASSERT_EQ(d->EndScene(), Result::kOk);
  gpu::Image image;
  ASSERT_EQ(d->ReadBack(d->BackBuffer(), &image), Result::kOk);
  // Byte offset of the centre pixel, with rows stored one after another at four bytes a pixel. In
  // a 64 by 64 image it would be (32 * 64 + 32) * 4 = 8320. The quad has one colour throughout, so
  // a single pixel is enough.
  const size_t at = (size_t(image.height / 2) * image.width + image.width / 2) * 4;
  // Two steps of an 8-bit channel are allowed for rounding: 0.75 * 255 = 191.25 is stored as a
  // whole number, such as 191, which reads back as 0.749.
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(image.rgba[at + size_t(k)] / 255.0f, c.want[k], 2.0f / 255.0f)
        << "channel " << k << "\n"
        << text;
}

INSTANTIATE_TEST_SUITE_P(Fragments, FragmentCodeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FragmentCase>& info) {
                           // The name becomes part of the test's name, so it must be unique and
                           // made of letters, digits and underscores only.
                           return std::string(info.param.name);
                         });

}  // namespace
