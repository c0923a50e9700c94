// The HLSL writer: the order of the nodes, the function definitions and
// calls, the structures, the assignments, and whole programs held to golden
// texts (same graph, same bytes). To write the golden texts again after a
// deliberate change, run with GAME_GOLDEN_REMAKE=1 and read the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/material/ni_material_shader_builder.h"
#include "engine/material/ni_standard_material_library.h"
#include "tests/engine/material/material_fixture.h"
#include "tests/engine/material/sample_graphs.h"

namespace {

using material_test::MaterialTest;
using material_test::TextCache;

// Generates programs from hand-made and sample graphs and checks the text that reaches the cache,
// which records it instead of compiling it. The fixture holds a cache with vertex profiles, a
// builder on that cache and the standard fragment library. A test adds nodes, binds them, calls
// Generate and reads the cache's last text or its call count. Refused graphs must never reach the
// cache. The parameterised suite at the end builds each sample graph twice and holds the result to
// a stored file.
class WriterTest : public MaterialTest {
 protected:
  void SetUp() override {
    MaterialTest::SetUp();
    cache_ = new TextCache({"vs_2_0", "vs_1_1"});
    builder_ = new NiMaterialShaderBuilder(cache_);
    library_ = CreateStandardMaterialNodeLibrary();
  }
  void TearDown() override {
    // The builder, cache and library are released before the base shuts the engine down.
    builder_ = nullptr;
    cache_ = nullptr;
    library_ = nullptr;
    MaterialTest::TearDown();
  }
  // A fragment of its own with one code block for every program.
  NiMaterialFragmentNode* MakeFragment(const char* name, NiFragmentCodeBlock* block = nullptr) {
    NiMaterialFragmentNode* f = new NiMaterialFragmentNode;
    f->SetName(name);
    if (!block) {
      block = new NiFragmentCodeBlock;
      block->SetLanguage("hlsl");
      block->SetPlatform("DX9");
      // The cache offers vs_1_1 as its second profile, so this block is found when no better one
      // exists.
      block->SetTarget("vs_1_1");
      block->SetText("    // body");
    }
    f->AddCodeBlock(block);
    // The builder now holds the node, so the raw pointer returned is good for as long as the node
    // stays in the graph.
    builder_->AddNode(f);
    return f;
  }
  std::string Write() {
    NiMaterialResourceSet uniforms;
    // The result is ignored here. If the graph is refused the cache is not called, and lastText
    // keeps whatever it held before.
    builder_->Generate("program", uniforms);
    return cache_->lastText;
  }
  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search goes on one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  NiPointer<TextCache> cache_;
  NiMaterialShaderBuilderPtr builder_;
  NiMaterialNodeLibraryPtr library_;
};

TEST_F(WriterTest, NoBindingNoProgram) {
  MakeFragment("Lonely");
  // The list starts with one entry, so the size check below can tell an untouched list from a
  // cleared one.
  NiMaterialResourceSet uniforms = {new NiMaterialResource};
  EXPECT_EQ(builder_->Generate("program", uniforms), nullptr);
  EXPECT_EQ(cache_->generated, 0);
  EXPECT_EQ(uniforms.size(), 1u) << "the caller's list is left as it was";
}

TEST_F(WriterTest, IndependentNodesOrderAsTheScanFindsThem) {
  NiMaterialNode* a = MakeFragment("A");
  NiMaterialNode* b = MakeFragment("B");
  NiMaterialNode* c = MakeFragment("C");
  std::vector<NiMaterialNode*> ordered;
  ASSERT_TRUE(builder_->OrderNodes(ordered));
  // Without bindings any order would be valid, so this pins the one the scan gives: added as A, B,
  // C, the nodes come out as A, C, B.
  EXPECT_EQ(ordered, (std::vector<NiMaterialNode*>{a, c, b}));
}

// A cycle cannot be ordered: the graph is refused with a log line, and the
// cache is not asked.
TEST_F(WriterTest, CycleIsRefused) {
  NiMaterialNode* a = MakeFragment("A");
  NiMaterialNode* b = MakeFragment("B");
  a->AddInputResource("float", "", "", "x");
  a->AddOutputResource("float", "", "", "y");
  b->AddInputResource("float", "", "", "x");
  b->AddOutputResource("float", "", "", "y");
  ASSERT_TRUE(builder_->AddBinding("y", a, "x", b));
  // Each node now feeds the other. AddBinding accepts this, since it does not look for cycles; the
  // refusal comes from Generate.
  ASSERT_TRUE(builder_->AddBinding("y", b, "x", a));
  NiMaterialResourceSet uniforms;
  // Cleared so that the count below covers Generate alone. The line is counted even though the
  // fixture mutes the log.
  plat::ClearLog();
  EXPECT_EQ(builder_->Generate("program", uniforms), nullptr);
  EXPECT_EQ(cache_->generated, 0);
  EXPECT_EQ(plat::LogLineCount(), 1u);
}

TEST_F(WriterTest, FragmentWithoutCodeForTheCacheIsRefused) {
  NiFragmentCodeBlock* pixelOnly = new NiFragmentCodeBlock;
  pixelOnly->SetLanguage("hlsl");
  pixelOnly->SetPlatform("DX9");
  // The cache offers only vertex profiles, so no code block of this fragment can be chosen.
  pixelOnly->SetTarget("ps_2_0");
  NiMaterialNode* f = MakeFragment("PixelOnly", pixelOnly);
  NiMaterialNode* out = new NiMaterialResourceConsumerNode("VertexOut", "Vertex");
  builder_->AddNode(out);
  f->AddOutputResource("float4", "", "", "c");
  out->AddInputResource("float4", "Color", "", "c");
  // The binding matters: without one Generate returns null anyway, and the missing code would go
  // untested.
  ASSERT_TRUE(builder_->AddBinding("c", f, "c", out));
  NiMaterialResourceSet uniforms;
  EXPECT_EQ(builder_->Generate("program", uniforms), nullptr);
  EXPECT_EQ(cache_->generated, 0);
}

TEST_F(WriterTest, UniformsClonesLocalsLiteralsAndOutputs) {
  NiMaterialNode* uniforms = new NiMaterialResourceProducerNode("Uniforms", "Uniform");
  NiMaterialNode* statics = new NiMaterialResourceProducerNode("Statics", "Static");
  NiMaterialNode* out = new NiMaterialResourceConsumerNode("VertexOut", "Vertex");
  builder_->AddNode(uniforms);
  builder_->AddNode(statics);
  // The count of 30 turns the uniform into an array, declared below as g_Bones[30].
  NiMaterialResource* bones = uniforms->AddOutputResource("float4x3", "Bone", "", "g_Bones", 30);
  NiMaterialResource* half = statics->AddOutputConstant("float", "(0.5)");
  NiMaterialNode* first = library_->GetFragmentNode("OffsetUVFloat2", true);
  NiMaterialNode* second = library_->GetFragmentNode("OffsetUVFloat2", true);
  builder_->AddNode(first);
  builder_->AddNode(second);
  NiMaterialNode* fog = material_test::Fragment(*builder_, *library_, "CalculateFog");
  builder_->AddNode(out);
  out->AddInputResource("float2", "TexCoord", "", "UV");
  out->AddInputResource("float4x3", "TexCoord", "", "Bones");
  out->AddInputResource("float", "Fog", "", "FogOut");
  ASSERT_TRUE(builder_->AddBinding("TexCoordOut", first, "TexCoordIn", second));
  // One output feeds both inputs of the second clone, so a single local must appear twice in that
  // call.
  ASSERT_TRUE(builder_->AddBinding("TexCoordOut", first, "TexCoordOffset", second));
  ASSERT_TRUE(builder_->AddBinding("TexCoordOut", second, "UV", out));
  ASSERT_TRUE(builder_->AddBinding(half, "FogDensity", fog));
  ASSERT_TRUE(builder_->AddBinding(bones, "Bones", out));
  ASSERT_TRUE(builder_->AddBinding("FogOut", fog, "FogOut", out));

  NiMaterialResourceSet got;
  builder_->Generate("program", got);
  const std::string text = cache_->lastText;
  // Only the uniform is reported to the caller. The static constant goes into the text as a
  // literal and needs no entry.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Get(), bones);
  EXPECT_TRUE(Has(text, "float4x3 g_Bones[30];\n")) << text;
  // The leading line break and "void" match only the definition; the calls are indented and have
  // no return type.
  EXPECT_EQ(Count(text, "\nvoid OffsetUVFloat2("), 1u) << "one definition for two clones";
  // The first clone's result goes to another fragment, not to the output, so it needs a local,
  // named after the variable and the call number.
  EXPECT_TRUE(Has(text, "\t// Function call #0\n    float2 TexCoordOut_CallOut0;\n")) << text;
  EXPECT_TRUE(Has(text, "    OffsetUVFloat2(TexCoordOut_CallOut0, TexCoordOut_CallOut0, Out.UV);"))
      << text;
  EXPECT_TRUE(Has(text, "\t// Function call #1\n")) << text;
  // The bound constant and the defaults are both written as the type followed by the value: float
  // and "(0.5)" give float(0.5).
  EXPECT_TRUE(Has(text, "CalculateFog(, float(0.5), , bool(false), float2(0.0, 1.0), Out.FogOut);"))
      << "unbound inputs without a default stay empty\n"
      << text;
  // No function call stands between this uniform and the output, so the writer has to add the
  // assignment itself.
  EXPECT_TRUE(Has(text, "    Out.Bones = g_Bones;\n")) << text;
  EXPECT_FALSE(Has(text, "Out.UV =")) << "a fragment writes its consumer input itself";
  EXPECT_FALSE(Has(text, "Out.FogOut ="));
  EXPECT_TRUE(Has(text,
                  "struct Output\n{\n    float2 UV : TEXCOORD0;\n"
                  "    float4x3 Bones : TEXCOORD1;\n    float FogOut : FOG0;\n\n};\n"))
      << text;
}

TEST_F(WriterTest, StructMembersSortBySemanticAndCountIndices) {
  NiMaterialResourceSet members;
  for (auto [semantic, variable] :
       {std::pair{"TexCoord", "A"}, std::pair{"Position", "B"}, std::pair{"TexCoord", "C"},
        std::pair{"Color", "D"}, std::pair{"Unknown", "E"}}) {
    NiMaterialResource* r = new NiMaterialResource;
    r->SetType("float4");
    r->SetSemantic(semantic);
    r->SetVariable(variable);
    // The set holds counting pointers, so it owns each new resource from here on.
    members.push_back(r);
  }
  // Members are grouped by semantic and keep their given order inside a group. Each semantic
  // counts its own indices, so A and C become TEXCOORD0 and 1, E takes 2, and COLOR starts again
  // at 0.
  EXPECT_EQ(builder_->WriteStructMembers(members),
            "    float4 B : POSITION0;\n"
            "    float4 A : TEXCOORD0;\n"
            "    float4 C : TEXCOORD1;\n"
            "    float4 E : TEXCOORD2;\n"  // an unknown semantic: order 6, named TEXCOORD
            "    float4 D : COLOR0;\n");
}

TEST_F(WriterTest, LongCallsWrapBeforeColumnEighty) {
  NiMaterialFragmentNode* f = MakeFragment("AFunctionWithAVeryLongNameIndeed");
  NiMaterialNode* out = new NiMaterialResourceConsumerNode("VertexOut", "Vertex");
  builder_->AddNode(out);
  for (const char* v : {"FirstArgumentName", "SecondArgumentName", "ThirdArgumentName"}) {
    f->AddOutputResource("float", "", "", v);
    out->AddInputResource("float", "Fog", "", v);
    ASSERT_TRUE(builder_->AddBinding(v, f, v, out));
  }
  // "    Name(" is 37 columns; each argument is "Out." and the variable.
  EXPECT_TRUE(Has(Write(),
                  "\t// Function call #0\n"
                  "    AFunctionWithAVeryLongNameIndeed(Out.FirstArgumentName, \n"
                  "        Out.SecondArgumentName, Out.ThirdArgumentName);\n"))
      << cache_->lastText;
}

std::string GoldenPath(const char* name) {
  return std::string(GAME_TEST_SOURCE_DIR) + "/tests/golden/material/" + name;
}

void ExpectGolden(const std::string& text, const char* name) {
  const std::string path = GoldenPath(name);
  // Only a value that begins with 1 rewrites the file. That run returns without comparing, so its
  // pass says nothing about the text.
  if (const char* remake = std::getenv("GAME_GOLDEN_REMAKE"); remake && *remake == '1') {
    // Binary mode on both the write and the read keeps line ends untranslated, so the comparison
    // is byte for byte on every platform.
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // A missing file fails the test instead of being created.
  ASSERT_TRUE(in) << path;
  const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, want) << name;
}

// One row per golden file. The vertex options are read only when pixel is false, and
// literalSaturate only when it is true.
struct GoldenCase {
  const char* file;
  bool pixel;
  material_test::VertexGraphOptions vertex;
  bool literalSaturate;
};

// GoogleTest finds this overload by the argument's type and prints the file name for a failing
// case instead of raw bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.file; }

class GoldenProgramTest : public WriterTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(GoldenProgramTest, SameGraphSameBytes) {
  const GoldenCase& c = GetParam();
  if (c.pixel) {
    // The fixture's cache has vertex profiles only. The builder is tied to the cache it was made
    // with, so both are replaced.
    cache_ = new TextCache({"ps_2_0", "ps_1_4"});
    builder_ = new NiMaterialShaderBuilder(cache_);
  }
  std::string texts[2];
  for (std::string& text : texts) {
    // The same builder is used for both rounds, so state that survived Reset would show up as a
    // difference between the texts.
    builder_->Reset();
    ASSERT_TRUE(c.pixel ? material_test::BuildPixelGraph(*builder_, *library_, c.literalSaturate)
                        : material_test::BuildVertexGraph(*builder_, *library_, c.vertex));
    NiMaterialResourceSet uniforms;
    // This must stop the test: a refused second round would leave the first text in the cache, and
    // the two would compare equal.
    ASSERT_NE(builder_->Generate("program", uniforms), nullptr);
    text = cache_->lastText;
  }
  EXPECT_EQ(texts[0], texts[1]);
  ExpectGolden(texts[0], c.file);
}

const GoldenCase kGolden[] = {
    {"rigid_vertex.hlsl", false, {0, false, 0}, false},
    {"rigid_texture_transform_vertex.hlsl", false, {0, true, 0}, false},
    {"skinned_vertex.hlsl", false, {1, true, 0}, false},
    {"skinned_no_indices_vertex.hlsl", false, {2, false, 0}, false},
    {"rigid_two_lights_vertex.hlsl", false, {0, false, 2}, false},
    {"base_map_pixel.hlsl", true, {}, false},
    {"base_map_literal_pixel.hlsl", true, {}, true},
};
INSTANTIATE_TEST_SUITE_P(Programs, GoldenProgramTest, ::testing::ValuesIn(kGolden),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                           std::string name = info.param.file;
                           // A test name may not hold a dot, so the extension is cut:
                           // "rigid_vertex.hlsl" becomes "rigid_vertex". File names must therefore
                           // differ before the first dot.
                           name = name.substr(0, name.find('.'));
                           return name;
                         });

}  // namespace
