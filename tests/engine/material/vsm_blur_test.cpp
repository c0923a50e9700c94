// The variance-shadow-map blur: its fragment library and the material that
// draws one blur pass along one texture axis.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_shader_declaration.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_shadow_technique.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/material/ni_gpu_program_descriptor.h"
#include "engine/material/ni_material_library.h"
#include "engine/material/ni_vsm_blur_library.h"
#include "engine/material/ni_vsm_blur_material.h"
#include "tests/engine/material/material_fixture.h"

namespace {

using material_test::CompileErrors;
using material_test::ProfileCache;
using TP = NiTexturingProperty;
using PD = NiStandardPixelProgramDescriptor;

// Follows the material's own sequence: a descriptor is made from the quad and its properties, the
// descriptor becomes a render pass, and the pass's program descriptors yield shader text. The two
// caches keep the last text they were given, and that text is what the tests search and compile.
class VSMBlurTest : public material_test::MaterialTest {
 protected:
  void SetUp() override {
    MaterialTest::SetUp();
    NiMaterialLibraryInit();
    material_ = static_cast<NiVSMBlurMaterial*>(NiCreateVSMBlurMaterial());
    vertex_ = new ProfileCache("vs_2_0", {"vs_2_0", "vs_1_1"});
    pixel_ = new ProfileCache("ps_2_0", {"ps_2_0", "ps_1_4"});
    material_->SetProgramCache(vertex_, NiFragmentMaterial::PROGRAM_VERTEX);
    material_->SetProgramCache(pixel_, NiFragmentMaterial::PROGRAM_PIXEL);
    props_ = new NiPropertyState;
    texturing_ = new NiTexturingProperty;
    // The state holds the same property object as texturing_, so a test can change the apply mode
    // or the base map later and the next descriptor will see it.
    props_->SetProperty(texturing_);
    auto* data = new NiTriShapeData;
    // Four positions and one texture set, the least that the blur reads. The buffers are handed
    // over to the data and not freed here. Their contents stay unset, as the tests depend on which
    // streams exist and not on their values.
    data->Replace(4, static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 4)), nullptr, nullptr,
                  static_cast<NiPoint2*>(NiMemAlloc(sizeof(NiPoint2) * 4)), 1, 0);
    quad_ = new NiTriShape(data);
  }
  void TearDown() override {
    quad_ = nullptr;
    texturing_ = nullptr;
    props_ = nullptr;
    material_ = nullptr;
    vertex_ = pixel_ = nullptr;
    // Also covers a test that ends with the manager still up, whether on purpose or through a
    // failed ASSERT. It runs after the material is released, and for tests that never started a
    // manager too.
    NiShadowManager::Shutdown();
    NiMaterialLibraryShutdown();
    MaterialTest::TearDown();
  }
  // Offers room for exactly one pass and expects one back, with 0 as the success code. A failed
  // ASSERT in here leaves only this helper, and the calling test carries on.
  void Pass(NiRenderPassDescriptor& pass) {
    NiMaterialDescriptor d;
    ASSERT_TRUE(material_->GenerateDescriptor(quad_, nullptr, props_, nullptr, d));
    uint32_t count = 0;
    ASSERT_EQ(material_->GenerateShaderDescArray(d, &pass, 1, count), 0u);
    ASSERT_EQ(count, 1u);
  }
  static NiSourceTexture* Texture() {
    NiPixelDataPtr pixels = new NiPixelData(2, 2, NiPixelFormat::RGBA32, 1, 1);
    return NiSourceTexture::Create(pixels);
  }

  NiPointer<NiVSMBlurMaterial> material_;
  NiPointer<ProfileCache> vertex_, pixel_;
  NiPointer<NiPropertyState> props_;
  NiPointer<NiTexturingProperty> texturing_;
  NiPointer<NiTriShape> quad_;
};

TEST_F(VSMBlurTest, TheLibraryHoldsItsFortyFiveFragments) {
  NiMaterialNodeLibraryPtr library = CreateVSMBlurNodeLibrary();
  EXPECT_EQ(library->GetVersion(), 1);
  ASSERT_EQ(library->GetNodeCount(), 45u);
  const char* const expected[] = {"TransformPosition", "BlurColor", "TexTransformApply",
                                  "HorzBlurSample", "VertBlurSample"};
  // Positions paired with the names above. 44 is the last of the 45, so inserting or reordering
  // fragments in the library shows up here even when the count is corrected.
  const uint32_t at[] = {0, 33, 41, 43, 44};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_STREQ(library->GetNode(at[i])->GetName(), expected[i]);
  for (const char* absent : {"ScaleFloat", "NormalizeFloat", "ApplyAlphaTest"})
    EXPECT_EQ(library->GetFragmentNode(absent, false), nullptr) << absent;
  auto* vert =
      static_cast<NiMaterialFragmentNode*>(library->GetFragmentNode("VertBlurSample", false));
  ASSERT_NE(vert, nullptr);
  EXPECT_NE(vert->GetCodeBlock("hlsl/Cg", "DX9", {NiFixedString("ps_2_0")}), nullptr);
  // The blur samples textures per pixel, so its code is found for a pixel profile but not for a
  // vertex one.
  EXPECT_EQ(vert->GetCodeBlock("hlsl/Cg", "DX9", {NiFixedString("vs_1_1")}), nullptr);
  // Samplers give four channels and do not saturate by default.
  auto* sample =
      static_cast<NiMaterialFragmentNode*>(library->GetFragmentNode("TextureRGBSample", false));
  EXPECT_STREQ(sample->GetOutputResourceByVariableName("ColorOut")->GetType(), "float4");
  EXPECT_STREQ(sample->GetInputResourceByVariableName("Saturate")->GetDefaultValue(), "(false)");
  // Eight pairs of taps at most.
  const std::string text = vert->GetCodeBlock(0)->GetText();
  size_t taps = 0;
  // Each search starts one character past the previous hit, so every call is counted once: eight
  // pairs of two give 16.
  for (size_t at = text.find("tex2D("); at != std::string::npos; at = text.find("tex2D(", at + 1))
    ++taps;
  EXPECT_EQ(taps, 16u);
  // The comparison includes equality, so a kernel of exactly 16, the widest used in the next test,
  // still reaches the guarded taps.
  EXPECT_NE(text.find("if (16.0 <= KernelSize)"), std::string::npos);
}

// Replace selects the horizontal fragment and modulate the vertical one. The kernel width appears
// in the shader text as a literal: 4.0 when there is no shadow manager, otherwise the technique's
// blur setting, so 6 becomes (6.0).
TEST_F(VSMBlurTest, TheApplyModePicksTheAxisAndTheTechniqueTheKernel) {
  struct Row {
    const char* name;
    uint32_t applyMode;
    int blurSetting;  // -1: no shadow manager
    const char* fragment;
    const char* kernel;
  } const rows[] = {
      {"replaceIsHorizontal", TP::APPLY_REPLACE, -1, "HorzBlurSample", "(4.0)"},
      {"modulateIsVertical", TP::APPLY_MODULATE, -1, "VertBlurSample", "(4.0)"},
      {"techniqueKernel", TP::APPLY_REPLACE, 6, "HorzBlurSample", "(6.0)"},
      {"widestKernel", TP::APPLY_MODULATE, 16, "VertBlurSample", "(16.0)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.blurSetting >= 0) {
      ASSERT_TRUE(NiShadowManager::Initialize());
      auto* vsm = static_cast<NiVSMShadowTechnique*>(
          NiShadowManager::GetShadowManager()->GetKnownShadowTechnique("NiVSMShadowTechnique"));
      ASSERT_NE(vsm, nullptr);
      // Set before the descriptor is made, so that both the descriptor and the program generated
      // from it see the new width.
      vsm->SetBlurSetting(uint32_t(r.blurSetting));
    }
    texturing_->SetApplyMode(r.applyMode);
    NiMaterialDescriptor d;
    ASSERT_TRUE(material_->GenerateDescriptor(quad_, nullptr, props_, nullptr, d));
    EXPECT_STREQ(d.m_kName, "NiVSMBlurMaterialDescriptor");
    // Bit 9 of the first descriptor word carries the axis: clear for horizontal, set (0x200) for
    // vertical.
    EXPECT_EQ((d.m_aulWords[0] >> 9) & 1u, r.applyMode == TP::APPLY_REPLACE ? 0u : 1u);
    NiRenderPassDescriptor pass;
    uint32_t count = 0;
    ASSERT_EQ(material_->GenerateShaderDescArray(d, &pass, 1, count), 0u);
    EXPECT_STREQ(pass.m_kPixelDesc.m_kName, "NiVSMBlurPixelProgramDescriptor");
    EXPECT_STREQ(pass.m_kVertexDesc.m_kName, "NiVSMBlurVertexProgramDescriptor");
    NiMaterialResourceSet uniforms;
    ASSERT_NE(material_->GeneratePixelProgram(pass.m_kPixelDesc, uniforms), nullptr);
    const std::string text = pixel_->lastText;
    EXPECT_NE(text.find(r.fragment), std::string::npos) << text;
    EXPECT_NE(text.find(r.kernel), std::string::npos) << text;
    EXPECT_EQ(CompileErrors(text, "ps_2_0"), "") << text;
    // Ends the row's manager so that the next row begins without one and no blur setting carries
    // over.
    NiShadowManager::Shutdown();
  }
}

// A map that exists but has no texture counts as no map at all: the transform fragment appears
// only when the texture is there, while the projection is present in both cases.
TEST_F(VSMBlurTest, ATexturedBaseMapRunsThroughItsTransform) {
  for (bool textured : {false, true}) {
    SCOPED_TRACE(textured);
    texturing_->SetMap(TP::BASE_INDEX, new TP::Map(textured ? Texture() : nullptr, 0));
    NiRenderPassDescriptor pass;
    Pass(pass);
    NiMaterialResourceSet uniforms;
    ASSERT_NE(material_->GenerateVertexProgram(pass.m_kVertexDesc, uniforms), nullptr);
    const std::string text = vertex_->lastText;
    // Comparing the search result with the flag checks presence in one round and absence in the
    // other.
    EXPECT_EQ(text.find("TexTransformApply") != std::string::npos, textured) << text;
    EXPECT_NE(text.find("ProjectPositionWorldToProj"), std::string::npos) << text;
    EXPECT_EQ(CompileErrors(text, "vs_2_0"), "") << text;
  }
}

TEST_F(VSMBlurTest, OnlyItsOwnDescriptorsMakeAPass) {
  NiMaterialDescriptor other;
  other.m_kName = "NiStandardMaterialDescriptor";
  NiRenderPassDescriptor pass;
  // Starts at a value other than 0, so the later check proves that the refused call itself reset
  // the count.
  uint32_t count = 3;
  // 8 is the code for a descriptor with a foreign name, as against 0 for success.
  EXPECT_EQ(material_->GenerateShaderDescArray(other, &pass, 1, count), 8u);
  EXPECT_EQ(count, 0u);
  NiMaterialDescriptor d;
  // Without a property state there is no texturing property to take the apply mode from, so no
  // descriptor is made.
  EXPECT_FALSE(material_->GenerateDescriptor(quad_, nullptr, nullptr, nullptr, d));
  // A rigid quad reads its position and its first texture set.
  NiShaderElementList list;
  ASSERT_TRUE(material_->GetVertexInputSemantics(quad_, 0, list));
  // Two real elements plus the closing entry, which is recognised by its usage index.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_STREQ(list[0].m_kSemantic, "POSITION");
  EXPECT_STREQ(list[1].m_kSemantic, "TEXCOORD");
  EXPECT_EQ(list[2].m_uiUsageIndex, NiShaderElement::kEndOfList);
}

TEST_F(VSMBlurTest, TheVarianceTechniqueMakesItThroughTheLibrary) {
  ASSERT_TRUE(NiShadowManager::Initialize());
  auto* vsm = static_cast<NiVSMShadowTechnique*>(
      NiShadowManager::GetShadowManager()->GetKnownShadowTechnique("NiVSMShadowTechnique"));
  ASSERT_NE(vsm, nullptr);
  // Starting the manager creates the technique but not its material. The test then makes one
  // through the factory function and leaves the technique untouched.
  EXPECT_EQ(vsm->GetBlurMaterial(), nullptr) << "made on first need";
  NiMaterialPtr made = NiCreateVSMBlurMaterial();
  EXPECT_EQ(made->GetClassRecord(), &NiVSMBlurMaterial::ms_RTTI);
  // The blur material derives from the fragment material and not from the standard one, so code
  // that checks for the standard type will not accept it.
  EXPECT_FALSE(NiVSMBlurMaterial::ms_RTTI.IsKindOf(&NiStandardMaterial::ms_RTTI));
  EXPECT_TRUE(NiVSMBlurMaterial::ms_RTTI.IsKindOf(&NiFragmentMaterial::ms_RTTI));
}

}  // namespace
