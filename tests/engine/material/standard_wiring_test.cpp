// The standard material's wiring operations: the building blocks' choice of
// fragment and their pass-through rules, the material colours, and how
// lights are numbered and read their constants.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/ni_shadow_manager.h"
#include "engine/material/ni_fragment_material_body.h"
#include "engine/material/ni_material_library.h"
#include "engine/material/ni_material_shader_builder.h"
#include "engine/material/ni_standard_material.h"
#include "engine/material/ni_standard_material_library.h"
#include "tests/engine/material/material_fixture.h"

namespace {

using Res = NiMaterialResource*;

// The tests call the wiring operations directly and then inspect the graph they leave behind, so
// no shader program is generated here. Everything an operation may touch is reached through c_,
// which names the generator body, the graph and the three producer nodes for statics, uniforms and
// vertex input.
class WiringTest : public material_test::MaterialTest {
 protected:
  // The table tests call this again for each row, because a constant or vertex output added by one
  // row would stay on its producer node and spoil the next row's checks for absence.
  void SetUp() override {
    MaterialTest::SetUp();
    NiMaterialLibraryInit();
    material_ = new NiStandardMaterial(CreateStandardMaterialNodeLibrary());
    cache_ = new material_test::TextCache({"vs_2_0"});
    graph_ = new NiMaterialShaderBuilder(cache_);
    statics_ = new NiMaterialResourceProducerNode("Statics", "Static");
    uniforms_ = new NiMaterialResourceProducerNode("Uniforms", "Uniform");
    input_ = new NiMaterialResourceProducerNode("VertexIn", "Vertex");
    // Only these three nodes are added up front, and FragmentCount depends on that number.
    for (NiMaterialNode* n : {statics_.Get(), uniforms_.Get(), input_.Get()}) graph_->AddNode(n);
    c_.body = static_cast<NiFragmentMaterialGenerator*>(material_->GetBody());
    c_.graph = graph_;
    c_.statics = statics_;
    c_.uniforms = uniforms_;
    c_.input = input_;
  }
  // The context is cleared first because it refers to the graph and nodes released after it. The
  // material and its nodes are let go before the material library shuts down.
  void TearDown() override {
    c_ = NiStandardGraphContext();
    graph_ = nullptr;
    statics_ = uniforms_ = input_ = nullptr;
    cache_ = nullptr;
    material_ = nullptr;
    NiMaterialLibraryShutdown();
    MaterialTest::TearDown();
  }
  // Supplies a typed value as an extra output on the vertex input node. No node is added, so the
  // node counts taken by the tests do not move.
  Res Value(const char* type, const char* name) {
    return input_->AddOutputResource(type, name, "", name);
  }
  // Leaves out the three producers added in SetUp. A result of 0 therefore means that the
  // operations so far passed values through without creating a fragment.
  uint32_t FragmentCount() const { return graph_->GetNodeCount() - 3; }

  NiPointer<NiStandardMaterial> material_;
  NiPointer<material_test::TextCache> cache_;
  NiMaterialShaderBuilderPtr graph_;
  NiMaterialNodePtr statics_, uniforms_, input_;
  NiStandardGraphContext c_;
};

// The cases run on one graph and build on each other: the count has to stay at 0 through every
// pass-through case before the single real addition takes it to 1.
TEST_F(WiringTest, BinaryBlocksPickTheFragmentByTypeOrPassAValueThrough) {
  Res f3 = Value("float3", "A"), f3b = Value("float3", "B"), f4 = Value("float4", "C");
  Res out = nullptr;
  // Mismatched types: the first value, no fragment.
  ASSERT_TRUE(material_->WireAdd(c_, f3, f4, out));
  // Comparing pointers shows that the very same resource comes back, not an equivalent one.
  EXPECT_EQ(out, f3);
  EXPECT_EQ(FragmentCount(), 0u);
  // A missing first value gives the second; both missing fail.
  ASSERT_TRUE(material_->WireMultiply(c_, nullptr, f4, out));
  EXPECT_EQ(out, f4);
  EXPECT_FALSE(material_->WireAdd(c_, nullptr, nullptr, out));
  // A scale of nothing is the value itself.
  ASSERT_TRUE(material_->WireScale(c_, f3, nullptr, out));
  EXPECT_EQ(out, f3);
  EXPECT_EQ(FragmentCount(), 0u);
  // Same types: the fragment of that width, its output handed back.
  ASSERT_TRUE(material_->WireAdd(c_, f3, f3b, out));
  ASSERT_EQ(FragmentCount(), 1u);
  EXPECT_NE(graph_->GetNodeByName("AddFloat3"), nullptr);
  EXPECT_TRUE(graph_->GetNodeByName("AddFloat3")->ContainsOutputResource(out));
  // One binding for each operand of the addition. The pass-through cases above added none, so the
  // total is exactly 2.
  EXPECT_EQ(graph_->GetBindingCount(), 2u);
  // Lerp refuses differing types; normalize refuses a scalar.
  EXPECT_FALSE(material_->WireLerp(c_, f3, f4, Value("float", "L"), out));
  Res scalar = Value("float", "S");
  EXPECT_FALSE(material_->WireNormalize(c_, scalar));
}

TEST_F(WiringTest, TypeCastsThroughAConversionFragmentOrLinksDirectly) {
  NiMaterialNode* node = material_->AddFragment(c_, "MultiplyAddFloat3");
  ASSERT_NE(node, nullptr);
  // Taken after the target fragment is in the graph, so that any growth from here on comes from a
  // conversion fragment alone.
  const uint32_t before = graph_->GetNodeCount();
  EXPECT_TRUE(
      material_->WireTypeCast(c_, Value("float", "F"), node->GetInputResourceByVariableName("V1")));
  EXPECT_NE(graph_->GetNodeByName("FloatToFloat3"), nullptr);
  EXPECT_EQ(graph_->GetNodeCount(), before + 1);
  // HLSL can cut a float4 down to a float3 implicitly, which is why this link needs no fragment,
  // while float to float3 above went through FloatToFloat3.
  EXPECT_TRUE(material_->WireTypeCast(c_, Value("float4", "W"),
                                      node->GetInputResourceByVariableName("V2")));
  EXPECT_EQ(graph_->GetNodeCount(), before + 1);  // a wider vector feeds directly
  // A float2 is too narrow for a float3 input, so the cast reports failure instead of leaving a
  // partly filled input.
  EXPECT_FALSE(material_->WireTypeCast(c_, Value("float2", "N"),
                                       node->GetInputResourceByVariableName("V3")));
}

// In the table, source 0 never reads vertex colours, source 1 uses them for the emissive colour in
// both lighting modes, and source 2 needs them only when lighting is 1. That is why the row 2/0
// reads none: with lighting 0 there is no diffuse result for them to feed.
TEST_F(WiringTest, MaterialColorsByVertexColourSourceAndLightingMode) {
  struct Case {
    uint32_t source, lighting;
    bool readsColors, hasDiffuse, emissiveIsColors;
  } cases[] = {
      {0, 1, false, true, false},  {1, 1, true, true, true},    {2, 1, true, true, false},
      {2, 0, false, false, false}, {0, 0, false, false, false}, {1, 0, true, false, true},
  };
  for (const Case& k : cases) {
    SetUp();
    Res diffuse = nullptr, spec = nullptr, power = nullptr, ambient = nullptr, emissive = nullptr,
        opacity = nullptr;
    ASSERT_TRUE(material_->HandleMaterialColors(c_, false, k.source, k.lighting, diffuse, spec,
                                                power, ambient, emissive, opacity))
        << k.source << "/" << k.lighting;
    // The vertex colour output is added to the input node only when the operation asks for it, so
    // its presence shows whether this row read it.
    EXPECT_EQ(input_->GetOutputResourceByVariableName("VertexColors") != nullptr, k.readsColors)
        << k.source << "/" << k.lighting;
    EXPECT_EQ(diffuse != nullptr, k.hasDiffuse);
    EXPECT_EQ(ambient != nullptr, k.hasDiffuse);
    EXPECT_EQ(spec, nullptr);
    ASSERT_NE(opacity, nullptr);
    // The split value is the diffuse one when lit, else the emissive one.
    NiMaterialNode* split = graph_->GetNodeByName("SplitColorAndOpacity");
    ASSERT_NE(split, nullptr);
    // Row 1/1 splits the colour for diffuse and hands the unsplit vertex colour out as emissive.
    // Row 1/0 has no diffuse, so emissive is itself the split output, and the check below for the
    // raw vertex colour has to leave that row out.
    EXPECT_TRUE(split->ContainsOutputResource(k.hasDiffuse ? diffuse : emissive));
    if (k.emissiveIsColors && k.hasDiffuse)
      EXPECT_EQ(emissive, input_->GetOutputResourceByVariableName("VertexColors"));
    TearDown();
  }
  // The last row has already torn the fixture down, and the framework calls TearDown once more
  // after the body. This gives that call a live fixture to release.
  SetUp();
}

TEST_F(WiringTest, LightsAreNumberedAmongShadowedAndUnshadowedOfTheirKind) {
  // Three point lights, the first two shadowed: shadows are faked here.
  struct Lights : NiStandardMaterial {
    using NiStandardMaterial::NiStandardMaterial;
    // Records the index it is given and supplies a plain float as the shadow, so the numbering can
    // be tested without any shadow technique or its fragments.
    bool HandleShadow(Ctx& c, uint32_t, uint32_t, uint32_t index, Res, Res, uint32_t,
                      Res& shadow) override {
      indices += std::to_string(index);
      // Index 0 gives S0 and index 1 gives S1, which keeps the two shadowed lights' outputs apart.
      shadow = c.input->AddOutputResource("float", "Shadow", "", index ? "S1" : "S0");
      return true;
    }
    std::string indices;
  };
  NiPointer<Lights> lights = new Lights(CreateStandardMaterialNodeLibrary());
  // SetUp pointed the context at the body of material_. It has to follow the material whose
  // operations are called, which is the derived one here.
  c_.body = static_cast<NiFragmentMaterialGenerator*>(lights->GetBody());
  Res pos = Value("float4", "WorldPos"), nrm = Value("float3", "WorldNrm");
  Res ambient = nullptr, diffuse = nullptr, specular = nullptr;
  // Without a shadow manager no light is shadowed.
  ASSERT_TRUE(lights->HandleLights(c_, false, 3, 0, 0, 0x3, 0, pos, nrm, nullptr, nullptr, ambient,
                                   diffuse, specular));
  // The mask 0x3 marks lights 0 and 1, yet without a manager HandleShadow is not reached and
  // nothing is recorded.
  EXPECT_EQ(lights->indices, "");
  EXPECT_NE(uniforms_->GetOutputResourceByVariableName("g_PointDiffuse0"), nullptr);
  // The constant for index 1 carries no number. Three lights therefore read g_PointDiffuse0,
  // g_PointDiffuse and g_PointDiffuse2.
  EXPECT_NE(uniforms_->GetOutputResourceByVariableName("g_PointDiffuse"), nullptr);
  EXPECT_NE(uniforms_->GetOutputResourceByVariableName("g_PointDiffuse2"), nullptr);
  EXPECT_EQ(uniforms_->GetOutputResourceByVariableName("g_PointLightDirection0"), nullptr);
  ASSERT_NE(diffuse, nullptr);
  // Each light gets a Light fragment of its own, and the second argument chooses among nodes that
  // share the name.
  EXPECT_EQ(graph_->GetNodeByName("Light", 2) != nullptr, true);

  // With a manager the first two count among the shadowed: both the
  // unshadowed light and the first shadowed one use index 0, under
  // different object types.
  ASSERT_TRUE(NiShadowManager::Initialize());
  // Cleared so that the second run does not start from the first run's results.
  ambient = diffuse = specular = nullptr;
  const bool built = lights->HandleLights(c_, false, 3, 0, 0, 0x3, 0, pos, nrm, nullptr, nullptr,
                                          ambient, diffuse, specular);
  // The manager goes down before the result is asserted, because a failing ASSERT leaves the test
  // at once and would keep the manager alive for later tests.
  NiShadowManager::Shutdown();
  ASSERT_TRUE(built);
  EXPECT_EQ(lights->indices, "01");
  Res shadowed = uniforms_->GetOutputResourceByVariableName("g_ShadowPointDiffuse0");
  Res plain = uniforms_->GetOutputResourceByVariableName("g_PointDiffuse0");
  ASSERT_NE(shadowed, nullptr);
  ASSERT_NE(plain, nullptr);
  // Index 0 is used by both a shadowed and an unshadowed light, so the number alone cannot tell
  // them apart and the object data has to differ.
  EXPECT_NE(shadowed->GetObjectData(), plain->GetObjectData());
  // The second shadowed light has index 1, hence the name without a number.
  EXPECT_NE(uniforms_->GetOutputResourceByVariableName("g_ShadowPointDiffuse"), nullptr);
}

// Kinds 0, 1 and 2 are directional, point and spot. A constant's name joins the kind's prefix, the
// constant and the index, so g_SpotSpotAttenuation0 is the constant SpotAttenuation under the
// prefix g_Spot. The last row also shows that an unshadowed light stays away from the g_Shadow
// names.
TEST_F(WiringTest, LightReadsTheConstantsOfItsKind) {
  struct Case {
    uint32_t kind;
    const char* present;
    const char* absent;
  } cases[] = {
      {0, "g_DirWorldDirection0", "g_DirAttenuation0"},
      {1, "g_PointAttenuation0", "g_PointWorldDirection0"},
      {2, "g_SpotSpotAttenuation0", "g_ShadowSpotDiffuse0"},
  };
  for (const Case& k : cases) {
    SetUp();
    Res a = nullptr, d = nullptr, s = nullptr;
    ASSERT_TRUE(material_->HandleLight(c_, 0, k.kind, 0, Value("float4", "P"), Value("float3", "N"),
                                       nullptr, nullptr, a, d, s, false, nullptr))
        << k.kind;
    EXPECT_NE(uniforms_->GetOutputResourceByVariableName(k.present), nullptr) << k.present;
    EXPECT_EQ(uniforms_->GetOutputResourceByVariableName(k.absent), nullptr) << k.absent;
    EXPECT_EQ(s, nullptr);
    TearDown();
  }
  SetUp();
}

}  // namespace

// Map kinds form one flat numbering in which each group counts from its first number: 12 is the
// shader group's 8 plus 4, and 15 is the decal group's 13 plus 2. The shadow groups hold eight
// each, starting at 23, 31 and 39, so 46 is spot shadow 7 and 47 lies past the end.
TEST_F(WiringTest, MapKindsNameTheirTextureIndexAndTransform) {
  struct Case {
    uint32_t kind;
    const char* texture;
    uint32_t index;
    const char* transform;
  } cases[] = {
      {0, "Parallax", 0, "TexTransformParallax"},
      {1, "Base", 0, "TexTransformBase"},
      {7, "Glow", 0, "TexTransformGlow"},
      {8, "Shader", 0, "TexTransformShader"},
      {12, "Shader", 4, "TexTransformShader"},
      {13, "Decal", 0, "TexTransformDecal"},
      {15, "Decal", 2, "TexTransformDecal"},
      {16, nullptr, 0, nullptr},
      {22, nullptr, 0, nullptr},
      {23, "DirShadow", 0, nullptr},
      {30, "DirShadow", 7, nullptr},
      {31, "PointShadow", 0, nullptr},
      {46, "SpotShadow", 7, nullptr},
      {47, nullptr, 0, nullptr},
  };
  for (const Case& k : cases) {
    const NiStandardMapKind map = NiStandardMaterial::GetMapKind(k.kind);
    // EXPECT_STREQ accepts two null pointers as equal, so the rows with a null name check that no
    // name is given.
    EXPECT_STREQ(map.texture, k.texture) << k.kind;
    EXPECT_EQ(map.index, k.index) << k.kind;
    EXPECT_STREQ(map.transform, k.transform) << k.kind;
  }
  Res coordinate = Value("float2", "UVSet0"), color = nullptr, opacity = nullptr;
  ASSERT_TRUE(
      material_->WireMapSample(c_, 14, 0, 0, 1, coordinate, nullptr, nullptr, color, opacity));
  // Kind 14 is decal index 1. Sampler names carry the index from 1 upwards and leave it off at 0.
  EXPECT_NE(uniforms_->GetOutputResourceByVariableName("Decal1"), nullptr);
  EXPECT_NE(color, nullptr);
  const uint32_t before = graph_->GetNodeCount();
  // Kind 20 falls among the numbers without a texture. The call has to fail before it adds a node,
  // which the unchanged count confirms.
  EXPECT_FALSE(
      material_->WireMapSample(c_, 20, 0, 0, 1, coordinate, nullptr, nullptr, color, opacity));
  EXPECT_EQ(graph_->GetNodeCount(), before);
}

// The two naming rules differ: samplers drop the number at index 0, matrices at index 1. Index 1
// thus pairs DirShadow1 with a matrix without a number, index 0 pairs DirShadow with Matrix0, and
// index 2 numbers both.
TEST_F(WiringTest, ShadowReadsTheTechniquesFragmentForTheLightKind) {
  struct Case {
    uint32_t kind, technique, index;
    const char* fragment;
    const char* sampler;
    const char* samplerType;
    const char* matrix;  // null: the fragment reads no projection
  } cases[] = {
      {0, 0, 1, "ShadowMap", "DirShadow1", "sampler2D", "g_ShadowDirWorldToShadowMapMatrix"},
      {1, 1, 0, "ShadowCubeMap", "PointShadow", "samplerCUBE", nullptr},
      {2, 2, 2, "SpotVSMShadowMap", "SpotShadow2", "sampler2D",
       "g_ShadowSpotWorldToShadowMapMatrix2"},
      {0, 1, 0, "PCFShadowMap", "DirShadow", "sampler2D", "g_ShadowDirWorldToShadowMapMatrix0"},
  };
  Res shadow = nullptr;
  EXPECT_FALSE(material_->HandleShadow(c_, 0, 0, 0, Value("float4", "P"), nullptr, 0, shadow))
      << "no shadow manager";
  for (const Case& k : cases) {
    SetUp();
    ASSERT_TRUE(NiShadowManager::Initialize());
    shadow = nullptr;
    const bool built = material_->HandleShadow(c_, 0, k.kind, k.index, Value("float4", "P"),
                                               nullptr, k.technique, shadow);
    Res unknown = nullptr;
    // Runs while the manager is still up, so the failure comes from the identifier 9 and not from
    // a missing manager.
    const bool strange =
        material_->HandleShadow(c_, 0, k.kind, k.index, Value("float4", "Q"), nullptr, 9, unknown);
    NiShadowManager::Shutdown();
    ASSERT_TRUE(built) << k.fragment;
    EXPECT_FALSE(strange) << "no active technique has that identifier";
    NiMaterialNode* node = graph_->GetNodeByName(k.fragment);
    ASSERT_NE(node, nullptr) << k.fragment;
    EXPECT_TRUE(node->ContainsOutputResource(shadow));
    Res sampler = uniforms_->GetOutputResourceByVariableName(k.sampler);
    ASSERT_NE(sampler, nullptr) << k.sampler;
    EXPECT_STREQ(sampler->GetType().c_str(), k.samplerType);
    // The object data does not follow the order of the kinds: directional gives 6, point 5 and
    // spot 7.
    EXPECT_EQ(sampler->GetObjectData(), 5 + (k.kind == 0 ? 1u : k.kind == 1 ? 0u : 2u));
    if (k.matrix) EXPECT_NE(uniforms_->GetOutputResourceByVariableName(k.matrix), nullptr);
    if (k.kind == 2) {
      EXPECT_NE(graph_->GetBindingToInput(node->GetInputResourceByVariableName("LightDirection")),
                nullptr);
    }
    TearDown();
  }
  SetUp();
}

TEST_F(WiringTest, AShadowedLightReadsItsShadowIntoTheLight) {
  ASSERT_TRUE(NiShadowManager::Initialize());
  Res ambient = nullptr, diffuse = nullptr, specular = nullptr;
  // The three counts are for point, directional and spot lights, in that order. With no point
  // lights, bits 0 and 1 of the mask 0x3 fall on the directional and the spot light.
  const bool built = material_->HandleLights(
      c_, false, 0, 1, 1, 0x3, 0, Value("float4", "WorldPos"), Value("float3", "WorldNrm"), nullptr,
      nullptr, ambient, diffuse, specular);
  NiShadowManager::Shutdown();
  ASSERT_TRUE(built);
  NiMaterialNode* light = graph_->GetNodeByName("Light");
  ASSERT_NE(light, nullptr);
  NiMaterialResourceBinding* b =
      graph_->GetBindingToInput(light->GetInputResourceByVariableName("Shadow"));
  ASSERT_NE(b, nullptr);
  // The lookup by name alone finds the first Light, which belongs to the directional light, so its
  // shadow must come from ShadowMap and not from SpotShadowMap.
  EXPECT_EQ(b->GetOutputNode(), graph_->GetNodeByName("ShadowMap"));
  EXPECT_NE(graph_->GetNodeByName("SpotShadowMap"), nullptr);
  // The spot light is the second light overall but the first shadowed one of its kind, so its
  // index is 0.
  EXPECT_NE(uniforms_->GetOutputResourceByVariableName("g_ShadowSpotDiffuse0"), nullptr);
}
