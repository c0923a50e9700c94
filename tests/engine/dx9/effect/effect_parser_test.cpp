/*
 * Feeds short effect texts to the parser and checks the descriptions it builds for parameters and
 * techniques. Load compiles a text and resets the parser's counters, then a test asks for
 * descriptions by index. The parameter type in a description tells which derived type it may be
 * cast to. Parsing changes state, as object indices and shader maps advance with each call, so the
 * number and order of calls matter. Errors and warnings come through the shader factory's callback
 * into a static list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ni_shader_factory.h"
#include "engine/dx9/effect/ni_d3dx_effect_parser.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"

namespace {

using Desc = NiD3DXEffectParameterDesc;

class EffectParser : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    factory_ = new NiShaderFactory;
    NiShaderFactory::SetErrorCallback(&Keep);
    // The list is shared by the tests in this process, and exact counts are checked later, so it
    // has to start empty.
    Reports().clear();
    NiD3DXEffectParser::CreateObjectPropertyTable();
  }
  // Undoes SetUp in reverse: the table, the callback, the factory, then the base.
  void TearDown() override {
    NiD3DXEffectParser::DestroyObjectPropertyTable();
    NiShaderFactory::SetErrorCallback(nullptr);
    factory_ = nullptr;
    EngineTest::TearDown();
  }
  static uint32_t Keep(const char* text, uint32_t, bool) {
    Reports().push_back(text);
    return 0;
  }
  static std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
  }
  void Load(const std::string& text) {
    std::string errors;
    effect_ = plat::fx::CreateEffect(text, nullptr, nullptr, &errors);
    ASSERT_TRUE(effect_) << errors;
    // Without the reset a second Load in the same test would go on from the indices of the first.
    NiD3DXEffectParser::ResetCounters();
  }
  // Null means that the parser makes no description for the parameter. The tests do not free the
  // result, and they finish reading one before asking for the next.
  Desc* Parse(uint32_t i) { return NiD3DXEffectParser::ParseParameter(effect_.get(), i); }
  NiPointer<NiShaderFactory> factory_;
  std::unique_ptr<plat::fx::Effect> effect_;
};

// The name labels the case in the test's output. The semantic is pasted after a float4x4
// declaration.
struct SemanticCase {
  const char* name;
  const char* semantic;
  uint32_t mapping;  // 0: not predefined
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const SemanticCase& c, std::ostream* os) { *os << c.name; }

class PredefinedSemantics : public EffectParser,
                            public ::testing::WithParamInterface<SemanticCase> {};

TEST_P(PredefinedSemantics, BecomeMappings) {
  Load(std::string("float4x4 M : ") + GetParam().semantic + ";\n");
  Desc* d = Parse(0);
  ASSERT_TRUE(d);
  if (GetParam().mapping == 0) {
    // An unknown semantic is no error: the parameter is described by its own type, here a matrix.
    EXPECT_EQ(d->m_eParamType, Desc::PT_MATRIX);
    return;
  }
  // This has to stop the test on failure, because the cast below is valid only for a predefined
  // description.
  ASSERT_EQ(d->m_eParamType, Desc::PT_PREDEFINED);
  EXPECT_EQ(static_cast<NiD3DXEffectParameterPredefinedDesc*>(d)->m_uiMapping, GetParam().mapping);
  EXPECT_STREQ(d->m_pcName, "M");
}

// The inverse can be spelled with a trailing i or a leading Inv: both give 12, against 11 for the
// plain form. The lower case row shows that case is ignored, and World_3 is recognised in spite of
// its digits.
INSTANTIATE_TEST_SUITE_P(Table, PredefinedSemantics,
                         ::testing::Values(SemanticCase{"Plain", "WorldViewProjection", 11},
                                           SemanticCase{"TrailingI", "worldviewprojectioni", 12},
                                           SemanticCase{"LeadingInv", "InvWorldViewProjection", 12},
                                           SemanticCase{"IT", "WorldViewProjIT", 24},
                                           SemanticCase{"Trans", "WorldTrans", 17},
                                           SemanticCase{"Inverse", "ViewInverse", 4},
                                           SemanticCase{"DigitSuffix", "World_3", 5},
                                           SemanticCase{"Unknown", "Wobble", 0}),
                         CaseName());

TEST_F(EffectParser, GlobalAndAttributeByExactSemanticOrAnyCaseVarType) {
  Load(
      "float4 A : GLOBAL;\n"
      "float4 B : global;\n"
      "float4 C <string VarType = \"global\";>;\n"
      "float4 D : ATTRIBUTE;\n"
      "float E <string VarType = \"PREDEFINED\"; string DefinedMapping = \"EyePos\";>;\n"
      "float F : StandardsGlobal;\n");
  EXPECT_TRUE(Parse(0)->m_bGlobal);
  // A semantic has to match GLOBAL exactly. The lower case form still gets a description, just not
  // a global one, while the VarType annotation on C works in lower case.
  EXPECT_FALSE(Parse(1)->m_bGlobal);
  EXPECT_TRUE(Parse(2)->m_bGlobal);
  Desc* d = Parse(3);
  EXPECT_EQ(d->m_eParamType, Desc::PT_VECTOR);
  EXPECT_FALSE(d->m_bGlobal);
  d = Parse(4);
  ASSERT_EQ(d->m_eParamType, Desc::PT_PREDEFINED);
  // With VarType set to predefined, the mapping comes from the DefinedMapping annotation, as E has
  // no semantic at all.
  EXPECT_EQ(static_cast<NiD3DXEffectParameterPredefinedDesc*>(d)->m_uiMapping, 78u);
  // This semantic yields no description, so a caller has to be ready for null.
  EXPECT_EQ(Parse(5), nullptr);
}

TEST_F(EffectParser, ArraysUpTo256ElementsAreRepacked) {
  Load(
      "float3 Big[300];\nfloat3 Points[2] = {1, 2, 3, 4, 5, 6};\nfloat4x4 Bones[20] : "
      "BoneMatrix3;\n");
  // 300 elements are over the limit of 256, so the whole array is left out instead of being cut
  // short.
  EXPECT_EQ(Parse(0), nullptr);
  Desc* d = Parse(1);
  ASSERT_EQ(d->m_eParamType, Desc::PT_ARRAY);
  const auto* a = static_cast<NiD3DXEffectParameterArrayDesc*>(d);
  EXPECT_EQ(a->m_uiNumElements, 2u);
  // The float3 elements lie back to back without padding to four floats: the second one starts at
  // index 3 with the value 4.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a->m_afInitValue[i], float(i + 1));
  d = Parse(2);
  // A known semantic wins over the array form: Bones is predefined, and its length of 20 is kept
  // as the array count.
  ASSERT_EQ(d->m_eParamType, Desc::PT_PREDEFINED);
  EXPECT_EQ(static_cast<NiD3DXEffectParameterPredefinedDesc*>(d)->m_uiArrayCount, 20u);
}

TEST_F(EffectParser, ObjectsCountTheirOwnIndicesPerFile) {
  const char* text =
      "float4 P0 : Position <string Object = \"PointLight\";>;\n"
      "float4 P1 : Diffuse <string Object = \"PointLight\"; string Usage = \"undimmed\";>;\n"
      "float4 E : Diffuse <string Object = \"EnvironmentMap\";>;\n"
      "float4x4 S : World <string Object = \"SpotLight\"; int ObjectIndex = 5; string Space = "
      "\"Model\";>;\n";
  Load(text);
  auto* p0 = static_cast<NiD3DXEffectParameterObjectDesc*>(Parse(0));
  ASSERT_EQ(p0->m_eParamType, Desc::PT_OBJECT);
  EXPECT_EQ(p0->m_uiObjectProperty, 8u);
  EXPECT_EQ(p0->m_uiObjectIndex, 0u);
  auto* p1 = static_cast<NiD3DXEffectParameterObjectDesc*>(Parse(1));
  EXPECT_EQ(p1->m_uiObjectProperty, 3u) << "undimmed diffuse";
  // Neither point light parameter names an ObjectIndex, so they take 0 and 1 in the order they are
  // parsed.
  EXPECT_EQ(p1->m_uiObjectIndex, 1u);
  // The environment map has no diffuse colour: reported, then the semantic
  // is read as an engine value.
  Desc* e = Parse(2);
  ASSERT_EQ(e->m_eParamType, Desc::PT_PREDEFINED);
  EXPECT_EQ(static_cast<NiD3DXEffectParameterPredefinedDesc*>(e)->m_uiMapping, 73u);
  // The size is asserted first, because reading element 0 of an empty list would be undefined.
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0],
            "NiD3DXEffectParser Error: Semantic specified for incompatible object type on \"E\" "
            "parameter\n");
  auto* s = static_cast<NiD3DXEffectParameterObjectDesc*>(Parse(3));
  EXPECT_EQ(s->m_uiObjectProperty, 13u);
  // An explicit ObjectIndex is taken as given, in place of the running count.
  EXPECT_EQ(s->m_uiObjectIndex, 5u);
  // The same text is loaded again to show that counting restarts. Otherwise P0 would continue
  // after the point lights already counted.
  Load(text);
  EXPECT_EQ(static_cast<NiD3DXEffectParameterObjectDesc*>(Parse(0))->m_uiObjectIndex, 0u)
      << "each file counts from 0";
}

TEST_F(EffectParser, TexturesTakeShaderMapsInTurnUnlessNamed) {
  Load(
      "texture A;\ntexture B;\ntexture C <string NTM = \"decal\"; int NTMIndex = 1;>;\n"
      "texture D <string Object = \"ProjectedLightMap\";>;\n"
      "texture E <string type = \"cube\"; string name = \"no/such/file.dds\";>;\n");
  auto tex = [this](uint32_t i) {
    return static_cast<NiD3DXEffectParameterTextureDesc*>(Parse(i));
  };
  // Each parse advances the counts: one call per parameter, in order.
  auto* a = tex(0);
  EXPECT_EQ(a->m_iMapIndex, 0);
  EXPECT_STREQ(a->m_pcMapName, "shader");
  EXPECT_EQ(tex(1)->m_iMapIndex, 1);
  auto* c = tex(2);
  EXPECT_STREQ(c->m_pcMapName, "decal");
  EXPECT_EQ(c->m_iMapIndex, 1);
  auto* d = tex(3);
  EXPECT_EQ(d->m_uiObjectType, 10u);
  // A texture tied to an object is identified by its object type, so it has no map name.
  EXPECT_EQ(d->m_pcMapName, nullptr);
  auto* e = tex(4);
  EXPECT_EQ(e->m_uiTextureType, 3u);
  EXPECT_EQ(e->m_pcFileName, nullptr) << "a file that cannot be opened is dropped";
  // A and B took shader maps 0 and 1. C is named and D belongs to an object, so neither uses one
  // up, and E gets 2.
  EXPECT_EQ(e->m_iMapIndex, 2);
}

TEST_F(EffectParser, ValueHintsAndRanges) {
  Load(
      "float F <float uimin = -1; float uimax = 3; string uiwidget = \"none\";> = 0.5;\n"
      "float4 V <string UIWidget = \"Color\"; float4 max = {1, 1, 1, 1};> = {0, 1, 1, 1};\n"
      "int I <int min = 2; int max = 9; string desc = \"count\";> = 4;\n"
      "bool B = true;\n");
  auto* f = static_cast<NiD3DXEffectParameterFloatDesc*>(Parse(0));
  EXPECT_EQ(f->m_fInitValue, 0.5f);
  EXPECT_EQ(f->m_fMinValue, -1.0f);
  EXPECT_EQ(f->m_fMaxValue, 3.0f);
  // The widget "none" is what hides a parameter. Annotation names ignore case, since V spells the
  // same one UIWidget.
  EXPECT_TRUE(f->m_bHidden);
  auto* v = static_cast<NiD3DXEffectParameterVectorDesc*>(Parse(1));
  EXPECT_TRUE(v->m_bColor);
  EXPECT_EQ(v->m_afMaxValue[3], 1.0f);
  auto* i = static_cast<NiD3DXEffectParameterIntegerDesc*>(Parse(2));
  EXPECT_EQ(i->m_iInitValue, 4);
  EXPECT_EQ(i->m_iMaxValue, 9);
  EXPECT_STREQ(i->m_pcDesc, "count");
  EXPECT_TRUE(static_cast<NiD3DXEffectParameterBooleanDesc*>(Parse(3))->m_bInitValue);
}

TEST_F(EffectParser, TechniquesWithTheirAnnotationsAndPassVersions) {
  Load(
      "float4 f() : COLOR { return 0; }\n"
      "float4 v(float4 p : POSITION) : POSITION { return p; }\n"
      "technique T <string nbtmethod = \"zov\"; int implementation = 2; bool usesnirenderstate = "
      "true;> {\n"
      "  pass { VertexShader = compile vs_2_0 v(); PixelShader = compile ps_2_0 f(); }\n"
      "  pass { PixelShader = compile ps_3_0 f(); }\n"
      "}\n"
      "technique U <string shadername = \"Shared\"; string NBTMethod = \"MAX\";> { pass { } }\n");
  NiD3DXEffectTechniqueDesc* t = NiD3DXEffectParser::ParseTechnique(effect_.get(), 0);
  ASSERT_TRUE(t);
  // T has no shadername annotation, so the technique's own name is used.
  EXPECT_STREQ(t->m_pcShaderName, "T");
  EXPECT_EQ(t->m_uiNBTMethod, 0x1000u);
  EXPECT_EQ(t->m_uiImplementation, 2u);
  EXPECT_TRUE(t->m_bUsesNiRenderState);
  // Direct3D version tokens have FFFE for vertex and FFFF for pixel shaders in the high word, then
  // major and minor bytes, so this is vs_2_0. The second pass has no vertex shader and does not
  // clear it.
  EXPECT_EQ(t->m_uiVSVersion, 0xFFFE0200u);
  // The passes ask for ps_2_0 and ps_3_0, and the technique reports 3.0.
  EXPECT_EQ(t->m_uiPSVersion, 0xFFFF0300u);
  EXPECT_EQ(t->m_uiNBTSourceUV, 0xFFFFu);
  t = NiD3DXEffectParser::ParseTechnique(effect_.get(), 1);
  EXPECT_STREQ(t->m_pcShaderName, "Shared");
  // The deprecated value still works and gives the same method as "zov" above. The difference is
  // the warning checked below.
  EXPECT_EQ(t->m_uiNBTMethod, 0x1000u);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0],
            "NiD3DXEffectParser Warning: deprecated \"MAX\" value assigned to the \"NBTMethod\" "
            "annotation specified on \"U\" technique");
}

}  // namespace
