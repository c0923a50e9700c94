#include <gtest/gtest.h>

#include "engine/core/ni_shader_factory.h"
#include "engine/dx9/effect/ni_d3dx_effect_file.h"
#include "tests/support/engine_scope.h"

namespace {

const char* kText = R"(
float4x4 WVP : WorldViewProjection;
float4 Tint = {1, 0, 0, 1};
float Spare = 3;
float T : time;
float4 v(float4 p : POSITION) : POSITION { return mul(p, WVP); }
float4 f() : COLOR { return Tint * T; }
float4 g() : COLOR { return Tint; }
technique A <string shadername = "Box"; int implementation = 2;> {
  pass { VertexShader = compile vs_2_0 v(); PixelShader = compile ps_2_0 f(); }
  pass { PixelShader = compile ps_2_0 g(); }
}
technique B <string shadername = "Box"; int implementation = 0;> {
  pass { PixelShader = compile ps_2_0 g(); }
}
technique Alone { pass { PixelShader = compile ps_2_0 g(); } }
)";

class EffectFile : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    factory_ = new NiShaderFactory;
    NiD3DXEffectParser::CreateObjectPropertyTable();
  }
  void TearDown() override {
    NiD3DXEffectParser::DestroyObjectPropertyTable();
    factory_ = nullptr;
    EngineTest::TearDown();
  }
  static NiD3DXEffectFile* Make(const char* name, const char* text, bool onDevice) {
    auto* file = new NiD3DXEffectFile;
    file->SetName(name);
    std::string errors;
    file->SetEffect(plat::fx::CreateEffect(text, nullptr, nullptr, &errors), onDevice);
    return file;
  }
  NiPointer<NiShaderFactory> factory_;
};

TEST_F(EffectFile, TechniquesGroupIntoSetsByShaderNameAndUnusedParametersGo) {
  std::unique_ptr<NiD3DXEffectFile> file(Make("box", kText, true));
  EXPECT_TRUE(file->IsParsed());
  NiD3DXEffectTechniqueSet* box = file->FindTechniqueSet("Box");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->GetImplementationCount(), 3u);
  EXPECT_TRUE(box->GetTechniqueAt(0));
  EXPECT_EQ(box->GetTechniqueAt(1), nullptr);
  NiD3DXEffectTechnique* a = box->GetTechniqueAt(2);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->UsesTime());
  EXPECT_EQ(a->GetParameters().size(), 3u);
  EXPECT_FALSE(box->GetTechniqueAt(0)->UsesTime());
  EXPECT_TRUE(file->FindTechniqueSet("Alone"));
  EXPECT_EQ(file->GetParameters().size(), 3u) << "Spare is used by no technique";
  // Bound on the device: handles and which passes have which programs.
  EXPECT_NE(a->GetTechniqueHandle(), 0u);
  EXPECT_TRUE(a->PassHasVertexShader(0));
  EXPECT_FALSE(a->PassHasVertexShader(1));
  EXPECT_TRUE(a->PassHasPixelShader(1));
  EXPECT_FALSE(a->PassHasPixelShader(7));
  file->ReleaseEffect();
  EXPECT_EQ(a->GetTechniqueHandle(), 0u);
  EXPECT_FALSE(file->IsDeviceBound());
  EXPECT_EQ(file->FindTechniqueSet("Box"), box) << "what was parsed stays";
}

TEST_F(EffectFile, ShaderDescriptionsCarryImplementationsAndAttributes) {
  std::unique_ptr<NiD3DXEffectFile> file(Make("box", kText, false));
  EXPECT_FALSE(file->IsDeviceBound());
  NiShaderDescription* d = file->FindTechniqueSet("Box")->GetShaderDesc(file->GetAttributeList());
  EXPECT_STREQ(d->GetName(), "Box");
  EXPECT_EQ(d->GetImplementationCount(), 3u);
  EXPECT_TRUE(d->GetImplementation(2));
  EXPECT_EQ(d->GetImplementation(1), nullptr);
  // Tint and Spare: descriptions are made while parsing, before unused
  // parameters go.
  EXPECT_EQ(d->GetAttributeCount(), 2u);
  EXPECT_EQ(d->GetMaximum(0), 0xFFFE0200u);
}

TEST_F(EffectFile, TheLibraryRefusesANameTwiceAndTheLastFileWinsAShader) {
  NiPointer<NiD3DXEffectShaderLibrary> library = new NiD3DXEffectShaderLibrary;
  EXPECT_STREQ(library->GetName(), "NiD3DXEffectShaderLib");
  NiD3DXEffectFile* first = Make("water", kText, true);
  NiD3DXEffectFile* second = Make("lava", kText, true);
  EXPECT_TRUE(library->AddEffectFile(first));
  std::unique_ptr<NiD3DXEffectFile> again(Make("WATER", kText, true));
  EXPECT_FALSE(library->AddEffectFile(again.get()));
  EXPECT_FALSE(library->AddEffectFile(nullptr));
  EXPECT_EQ(library->FindTechniqueSet("Box"), first->FindTechniqueSet("Box"));
  EXPECT_TRUE(library->AddEffectFile(second));
  EXPECT_EQ(library->FindTechniqueSet("Box"), second->FindTechniqueSet("Box"));
  EXPECT_EQ(library->GetFileCount(), 2u);
  EXPECT_EQ(library->FindEffectFile("Water"), first);
  EXPECT_EQ(library->GetShaderLibraryDesc()->GetShaderDescCount(), 4u);
  EXPECT_EQ(library->GetRanges().GetMaximum(0), 0xFFFE0200u);
}

}  // namespace
