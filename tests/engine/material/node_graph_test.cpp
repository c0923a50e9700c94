// The program graph: resources, nodes and their clones, code-block choice,
// the library's look-ups and the shader builder's binding checks.
#include <gtest/gtest.h>

#include "engine/material/ni_material_shader_builder.h"
#include "tests/engine/material/material_fixture.h"

namespace {

using material_test::MaterialTest;
using material_test::TextCache;

// Wires small graphs by hand and checks how the builder, the nodes and the library answer, without
// writing any program text. The fixture starts the engine through MaterialTest, then makes a text
// cache with two vertex profiles and a builder on it. The binding tests fill nodes with resources,
// add the nodes to the builder and then bind. Most checks compare pointers, so they prove which
// object comes back and not merely that its content matches.
class NodeGraphTest : public MaterialTest {
 protected:
  void SetUp() override {
    MaterialTest::SetUp();
    cache_ = new TextCache({"vs_2_0", "vs_1_1"});
    builder_ = new NiMaterialShaderBuilder(cache_);
  }
  void TearDown() override {
    // Both pointers are let go before the base calls NiShutdown, so the fixture holds no engine
    // object past the engine's end.
    builder_ = nullptr;
    cache_ = nullptr;
    MaterialTest::TearDown();
  }
  NiPointer<TextCache> cache_;
  NiMaterialShaderBuilderPtr builder_;
};

TEST_F(NodeGraphTest, TypeCompatibility) {
  struct Case {
    const char* out;
    const char* in;
    bool binds;
  };
  // A float vector feeds an input of the same width or narrower: float4 to float2 binds, float to
  // float2 does not. Size alone does not decide: int4 and float4 both have four components and are
  // refused, and float4x4 is not cut down to float4x3.
  const Case cases[] = {
      {"float4", "float4", true},       {"float4", "float3", true},
      {"float4", "float2", true},       {"float4", "float", true},
      {"float3", "float2", true},       {"float3", "float", true},
      {"float2", "float", true},        {"float3", "float4", false},
      {"float", "float2", false},       {"float4", "float4x4", false},
      {"int4", "float4", false},        {"float4x4", "float4x3", false},
      {"sampler2D", "sampler2D", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(builder_->CanBindTypes(c.out, c.in), c.binds) << c.out << " -> " << c.in;
}

TEST_F(NodeGraphTest, BindingsAreCheckedAndFoundByResource) {
  NiMaterialNodePtr a = new NiMaterialFragmentNode, b = new NiMaterialFragmentNode;
  a->SetName("A");
  b->SetName("B");
  NiMaterialResource* wide = a->AddOutputResource("float4", "", "", "Wide");
  NiMaterialResource* narrow = a->AddOutputResource("float3", "", "", "Narrow");
  NiMaterialResource* in3 = b->AddInputResource("float3", "", "", "In3");
  NiMaterialResource* in4 = b->AddInputResource("float4", "", "", "In4");
  NiMaterialResource* matrix = b->AddInputResource("float4x4", "", "", "M");
  // The nodes must be in the builder before their resources are bound, since a resource outside
  // the graph is refused, as the loose one below shows.
  builder_->AddNode(a);
  builder_->AddNode(b);

  EXPECT_TRUE(builder_->AddBinding(wide, in3));
  EXPECT_FALSE(builder_->AddBinding(narrow, in4));
  EXPECT_FALSE(builder_->AddBinding("Wide", a, "M", b));
  EXPECT_EQ(builder_->GetBindingCount(), 1u);
  EXPECT_TRUE(builder_->AddBinding("Wide", a, in4));
  // This pair is already bound. Binding it again succeeds and adds a third binding instead of
  // replacing the first.
  EXPECT_TRUE(builder_->AddBinding(wide, "In3", b));
  EXPECT_EQ(builder_->GetBindingCount(), 3u);
  // The index counts the bindings of this output in the order they were added: 0 is in3, 1 is in4,
  // 2 is in3 again, and 3 is past the end and gives null.
  EXPECT_EQ(builder_->GetBindingFromOutput(wide, 2)->GetInputResource(), in3);
  EXPECT_EQ(builder_->GetBindingFromOutput(wide, 3), nullptr);
  EXPECT_EQ(builder_->GetBindingToInput(in3, 1)->GetOutputNode(), a.Get());
  EXPECT_EQ(builder_->GetBindingToInput(matrix), nullptr);

  // Resources no node of the graph holds, and failed look-ups, are refused.
  NiMaterialResourcePtr loose = new NiMaterialResource;
  // The type would fit in3, so the refusal can only come from the resource having no node in the
  // graph.
  loose->SetType("float3");
  EXPECT_FALSE(builder_->AddBinding(wide, loose));
  EXPECT_FALSE(builder_->AddBinding(loose, in3));
  EXPECT_FALSE(builder_->AddBinding(nullptr, in3));
  EXPECT_FALSE(builder_->AddBinding("Missing", a, "In3", b));
  EXPECT_FALSE(builder_->AddBinding(wide, "Missing", b));
  EXPECT_FALSE(builder_->AddBinding("Wide", a, nullptr));
  EXPECT_FALSE(builder_->AddBinding(static_cast<NiMaterialResourceBinding*>(nullptr)));
  EXPECT_EQ(builder_->GetBindingCount(), 3u);
  // Reset empties the graph of nodes and bindings alike; a and b live on through the test's own
  // pointers.
  builder_->Reset();
  EXPECT_EQ(builder_->GetBindingCount(), 0u);
  EXPECT_EQ(builder_->GetNodeCount(), 0u);
}

TEST_F(NodeGraphTest, NodesByNameAndOutputsByVariable) {
  NiMaterialNodePtr first = new NiMaterialResourceProducerNode("Uniforms", "Uniform");
  NiMaterialNodePtr second = new NiMaterialResourceProducerNode("Uniforms", "Uniform");
  builder_->AddNode(first);
  builder_->AddNode(second);
  // Names need not be unique: the second argument picks among nodes of the same name in the order
  // they were added.
  EXPECT_EQ(builder_->GetNodeByName("Uniforms", 0), first.Get());
  EXPECT_EQ(builder_->GetNodeByName("Uniforms", 1), second.Get());
  EXPECT_EQ(builder_->GetNodeByName("Uniforms", 2), nullptr);

  NiMaterialResource* once = first->AddOutputResource("float4", "EyePos", "", "g_EyePos");
  // The variable name is the key for outputs. A second add with g_EyePos hands back the existing
  // resource, though type and semantic differ, and the count stays at 1.
  EXPECT_EQ(first->AddOutputResource("float3", "Other", "", "g_EyePos"), once);
  EXPECT_EQ(first->GetOutputResourceCount(), 1u);
  // A constant has an empty variable name and is stored as a further output, which takes the count
  // from 1 to 2.
  NiMaterialResource* literal = first->AddOutputConstant("float", "(3)");
  EXPECT_EQ(literal->GetSource(), NiMaterialResource::SOURCE_STATIC);
  EXPECT_EQ(literal->GetVariable().GetLength(), 0u);
  EXPECT_EQ(first->GetOutputResourceCount(), 2u);
  EXPECT_TRUE(first->ContainsResource(literal));
  EXPECT_FALSE(second->ContainsResource(literal));
  EXPECT_EQ(builder_->GetNodeContainingResource(literal), first.Get());
  EXPECT_TRUE(first->IsKindOf(&NiMaterialNode::ms_RTTI));
  EXPECT_FALSE(first->IsKindOf(&NiMaterialFragmentNode::ms_RTTI));
}

TEST_F(NodeGraphTest, FragmentClonesCopyResourcesAndShareBlocks) {
  NiMaterialFragmentNodePtr f = new NiMaterialFragmentNode;
  f->SetName("F");
  f->SetType("Pixel");
  f->SetDescription("text");
  // The extra numbers and the default value give the comparison loops below something other than a
  // bare resource to check.
  NiMaterialResource* in = f->AddInputResource("float2", "TexCoord", "", "UV", 1, 0, 7, 9);
  in->SetDefaultValue("(0.5, 0.5)");
  f->AddOutputResource("float4", "Color", "", "ColorOut");
  NiFragmentCodeBlockPtr block = new NiFragmentCodeBlock;
  f->AddCodeBlock(block);
  NiMaterialNodeLibraryPtr library = new NiMaterialNodeLibrary(3);
  library->AddNode(f);
  EXPECT_EQ(library->GetVersion(), 3);

  // With false the library hands out its own node, so changes to it would reach every later user;
  // with true the caller gets a clone.
  EXPECT_EQ(library->GetFragmentNode("F", false), f.Get());
  EXPECT_EQ(library->GetFragmentNode("Nothing", true), nullptr);
  NiMaterialNodePtr copy = library->GetFragmentNode("F", true);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy.Get(), f.Get());
  ASSERT_TRUE(copy->IsKindOf(&NiMaterialFragmentNode::ms_RTTI));
  auto* clone = static_cast<NiMaterialFragmentNode*>(copy.Get());
  EXPECT_EQ(clone->GetDescription(), "text");
  EXPECT_EQ(clone->GetType(), f->GetType());
  ASSERT_EQ(clone->GetCodeBlockCount(), 1u);
  // The block is shared by pointer, so editing it through the clone would change the library's
  // fragment too. Resources are copied one by one instead.
  EXPECT_EQ(clone->GetCodeBlock(0), block.Get());
  ASSERT_EQ(clone->GetInputResourceCount(), 1u);
  NiMaterialResource* cin = clone->GetInputResource(0);
  EXPECT_NE(cin, in);
  for (int t = 0; t < NiMaterialResource::kTextCount; ++t)
    EXPECT_EQ(cin->m_akText[t], in->m_akText[t]) << t;
  for (int n = 0; n < NiMaterialResource::kNumberCount; ++n)
    EXPECT_EQ(cin->m_auiNumber[n], in->m_auiNumber[n]) << n;
  // Renaming the clone's input must leave the original at UV, otherwise wiring up one graph could
  // alter the library.
  cin->SetVariable("Changed");
  EXPECT_STREQ(in->GetVariable(), "UV");

  // Producers clone as plain nodes: the kind is not copied.
  NiMaterialNodePtr producer = new NiMaterialResourceProducerNode("Statics", "Static");
  NiMaterialNodePtr plain = producer->Clone();
  EXPECT_FALSE(plain->IsKindOf(&NiMaterialResourceProducerNode::ms_RTTI));
  EXPECT_EQ(plain->GetName(), producer->GetName());
}

TEST_F(NodeGraphTest, CodeBlockChoiceFollowsTheProfileOrder) {
  NiMaterialFragmentNodePtr f = new NiMaterialFragmentNode;
  // Language, platform and target each hold a list parted by slashes. The returned raw pointer
  // stays valid because the node keeps the block.
  auto add = [&](const char* target, const char* platform) {
    NiFragmentCodeBlock* b = new NiFragmentCodeBlock;
    b->SetLanguage("hlsl/Cg");
    b->SetPlatform(platform);
    b->SetTarget(target);
    f->AddCodeBlock(b);
    return b;
  };
  NiFragmentCodeBlock* pixel = add("ps_2_0/ps_4_0", "D3D10/DX9/Xenon/PS3");
  NiFragmentCodeBlock* both = add("vs_1_1/ps_2_0/vs_4_0/ps_4_0", "D3D10/DX9/Xenon/PS3");
  NiFragmentCodeBlock* other = add("vs_2_0", "PS3");
  const std::vector<NiFixedString> vertex = {"vs_2_0", "vs_1_1"};
  // No DX9 block lists vs_2_0, so the search moves on to vs_1_1 and finds this one.
  EXPECT_EQ(f->GetCodeBlock("hlsl", "DX9", vertex), both) << "PS3-only block skipped";
  // Two blocks list ps_2_0 for DX9; the one added first wins.
  EXPECT_EQ(f->GetCodeBlock("HLSL", "dx9", {"ps_2_0"}), pixel) << "case is ignored";
  // The profile order outranks the block order: the earlier block would match vs_1_1, but vs_2_0
  // is tried first and only the last block has it.
  EXPECT_EQ(f->GetCodeBlock("hlsl", "PS3", vertex), other);
  EXPECT_EQ(f->GetCodeBlock("glsl", "DX9", vertex), nullptr);
  EXPECT_EQ(f->GetCodeBlock("", "DX9", vertex), nullptr);
  // A profile must be listed by name; vs_3_0 does not fall back to a block for vs_2_0 or vs_1_1.
  EXPECT_EQ(f->GetCodeBlock("hlsl", "DX9", {"vs_3_0"}), nullptr);
}

}  // namespace
