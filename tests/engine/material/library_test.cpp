// The standard material's fragment library: its table, the fragments made
// from it, and every program written from them compiling on both back ends.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "engine/material/ni_standard_material_library.h"
#include "platform/gpu.h"
#include "platform/gpu_gl/hlsl_to_glsl.h"
#include "tests/engine/material/material_fixture.h"
#include "tests/engine/material/sample_graphs.h"
#include "tests/support/gpu_scenes.h"
#include "tools/lib/fragment_library_dump.h"

namespace {

using material_test::MaterialTest;
using material_test::TextCache;
namespace gpu = plat::gpu;

class LibraryTest : public MaterialTest {
 protected:
  void SetUp() override {
    MaterialTest::SetUp();
    library_ = CreateStandardMaterialNodeLibrary();
  }
  void TearDown() override {
    // Releases the library before the base fixture is torn down; as a member it would otherwise
    // live until the fixture object is destroyed, after TearDown.
    library_ = nullptr;
    MaterialTest::TearDown();
  }
  NiMaterialNodeLibraryPtr library_;
};

TEST_F(LibraryTest, HoldsTheTableInOrder) {
  const auto rows = GetStandardMaterialFragmentRows();
  ASSERT_EQ(library_->GetNodeCount(), rows.size());
  EXPECT_EQ(rows.size(), 68u);
  EXPECT_EQ(library_->GetVersion(), 1);
  std::set<std::string> names;
  for (uint32_t i = 0; i < rows.size(); ++i) {
    const NiFragmentRow& row = rows[i];
    const NiMaterialNode* node = library_->GetNode(i);
    EXPECT_STREQ(node->GetName(), row.name);
    // insert reports false in second when the name is already there. Lookup goes by name, so a
    // repeated name would make one of the two rows unreachable.
    EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
    EXPECT_TRUE(node->IsKindOf(&NiMaterialFragmentNode::ms_RTTI));
    const std::string type = row.type;
    EXPECT_TRUE(type == "Vertex/Pixel" || type == "Pixel/Vertex" || type == "Pixel") << row.name;
    // One set spans inputs and outputs because both become parameters of the same function, where
    // a repeated name would not compile.
    std::set<std::string> variables;
    for (const auto& list : {row.inputs, row.outputs})
      for (const NiFragmentResourceRow& r : list)
        EXPECT_TRUE(variables.insert(r.variable).second) << row.name << " " << r.variable;
    // Defaults stand in for inputs that nothing feeds; on an output they would have no meaning.
    for (const NiFragmentResourceRow& r : row.outputs) EXPECT_EQ(r.defaultValue, nullptr);
    const std::string name = row.name;
    // The two filtering readers have a four-sample block for ps_2_0 on DX9
    // and a sixteen-sample block for everything newer.
    const bool filtering = name == "PCFShadowMap" || name == "SpotPCFShadowMap";
    ASSERT_EQ(row.blocks.size(), filtering ? 2u : 1u) << row.name;
    if (filtering) {
      EXPECT_STREQ(row.blocks[0].target, "ps_2_0");
      EXPECT_STREQ(row.blocks[0].platform, "DX9");
      EXPECT_STREQ(row.blocks[1].target, "ps_3_0/ps_4_0");
      // The checks below read only the first block and expect one of two target lists, neither of
      // which fits the filtering rows.
      continue;
    }
    const std::string target = row.blocks[0].target;
    EXPECT_TRUE(target == "vs_1_1/ps_2_0/vs_4_0/ps_4_0" || target == "ps_2_0/ps_4_0") << row.name;
    // Pixel-only fragments have only the pixel targets; the conversions
    // (56-61) have pixel blocks whatever their type says.
    EXPECT_EQ(type == "Pixel" || (i >= 55 && i <= 60), target == "ps_2_0/ps_4_0") << row.name;
  }
  // Fixed points in the table's order. Indices here start at 0 while the dump numbers fragments
  // from 1, so rows[24] is the dump's "25. ClippingPlaneTest". The lighting compile test starts at
  // row 25 and relies on "Light" being there.
  EXPECT_STREQ(rows[0].name, "TransformNormal");
  EXPECT_STREQ(rows[24].name, "ClippingPlaneTest");
  EXPECT_STREQ(rows[25].name, "Light");
  EXPECT_STREQ(rows[33].name, "AddFloat4");
  EXPECT_STREQ(rows[54].name, "NormalizeFloat2");
  EXPECT_STREQ(rows[60].name, "Float3ToFloat");
  EXPECT_STREQ(rows[67].name, "SpotPCFShadowMap");
}

TEST_F(LibraryTest, LooksUpClonesByName) {
  NiMaterialNodePtr normal = library_->GetFragmentNode("TransformNormal", true);
  ASSERT_NE(normal, nullptr);
  ASSERT_EQ(normal->GetInputResourceCount(), 2u);
  EXPECT_STREQ(normal->GetInputResource(0)->GetVariable(), "Normal");
  EXPECT_STREQ(normal->GetInputResource(1)->GetVariable(), "World");
  ASSERT_EQ(normal->GetOutputResourceCount(), 1u);
  EXPECT_STREQ(normal->GetOutputResource(0)->GetVariable(), "WorldNrm");
  // Renames an input on this clone; the lookup that follows must still show "Normal", or one
  // graph's edits would leak into later ones.
  normal->GetInputResource(0)->SetVariable("Changed");
  EXPECT_STREQ(
      library_->GetFragmentNode("TransformNormal", false)->GetInputResource(0)->GetVariable(),
      "Normal");
  EXPECT_EQ(library_->GetFragmentNode("NoSuchFragment", true), nullptr);

  auto* sample =
      static_cast<NiMaterialFragmentNode*>(library_->GetFragmentNode("TextureRGBSample", false));
  auto* transform = static_cast<NiMaterialFragmentNode*>(normal.Get());
  // No vertex target may find a block in a pixel-only fragment. A null here is how a caller learns
  // that the fragment cannot be used in that stage.
  for (const char* vertex : {"vs_1_1", "vs_2_0", "vs_3_0", "vs_4_0"})
    EXPECT_EQ(sample->GetCodeBlock("hlsl", "DX9", {vertex}), nullptr) << vertex;
  EXPECT_NE(transform->GetCodeBlock("hlsl", "DX9", {"vs_1_1"}), nullptr);
  EXPECT_NE(transform->GetCodeBlock("hlsl", "D3D10", {"vs_4_0"}), nullptr);
  EXPECT_NE(sample->GetCodeBlock("hlsl", "DX9", {"ps_2_0"}), nullptr);
}

TEST_F(LibraryTest, UnlinkedDefaultsAreWrittenAsConstructors) {
  NiPointer<TextCache> cache = new TextCache({"ps_2_0"});
  NiMaterialShaderBuilderPtr b = new NiMaterialShaderBuilder(cache);
  NiMaterialNode* in = new NiMaterialResourceProducerNode("VertexOut", "Vertex");
  NiMaterialNode* out = new NiMaterialResourceConsumerNode("PixelOut", "Pixel");
  b->AddNode(in);
  b->AddNode(out);
  // Only two of the inputs are bound below. The offset scale and the eye vector stay unlinked on
  // purpose, so the writer has to fill them from the table.
  NiMaterialNode* parallax = material_test::Fragment(*b, *library_, "CalculateParallaxOffset");
  ASSERT_TRUE(
      b->AddBinding(in->AddOutputResource("float2", "TexCoord", "", "UV"), "TexCoord", parallax));
  ASSERT_TRUE(
      b->AddBinding(in->AddOutputResource("float2", "TexCoord", "", "H"), "Height", parallax));
  ASSERT_TRUE(b->AddBinding("ParallaxOffsetUV", parallax,
                            out->AddInputResource("float2", "TexCoord", "", "Moved")));
  NiMaterialResourceSet uniforms;
  ASSERT_NE(b->Generate("p", uniforms), nullptr);
  // A default such as (0.05) is written behind its type name, which makes the valid expression
  // float(0.05). The match also fixes the order of the arguments: inputs first, then the output.
  EXPECT_NE(cache->lastText.find("CalculateParallaxOffset(In.UV, In.H, float(0.05), "
                                 "float3(1.0, 0.0, 0.0), \n        Out.Moved);"),
            std::string::npos)
      << cache->lastText;
}

// Targets the program writer is asked for, as the caches list them, and the
// profile both back ends compile the text at: neither takes a 4_0 profile,
// so the 4_0 texts (the same HLSL) compile as 3_0.
struct Target {
  const char* name;
  // Targets the cache accepts, newest first. The older entries matter: TransformNormal lists only
  // vs_1_1 and vs_4_0 for vertex programs, so a shader model 3 cache reaches its block through
  // vs_1_1.
  std::vector<const char*> vertex, pixel;
  const char* vertexProfile;
  const char* pixelProfile;
};
const Target kTargets[] = {
    {"sm2", {"vs_2_0", "vs_1_1"}, {"ps_2_0", "ps_1_4"}, "vs_2_0", "ps_2_0"},
    {"sm3",
     {"vs_3_0", "vs_2_a", "vs_2_0", "vs_1_1"},
     {"ps_3_0", "ps_2_a", "ps_2_0"},
     "vs_3_0",
     "ps_3_0"},
    {"sm4", {"vs_4_0"}, {"ps_4_0"}, "vs_3_0", "ps_3_0"},
};

// Outcome of one text on both back ends. gl false means a real failure only while glMissing is
// false, so test glMissing first. info is filled in by the translation step and says nothing
// unless gl is true.
struct Compiled {
  bool recorded = false;
  bool gl = false;
  bool glMissing = false;
  gpu::gl::ProgramInfo info;
  std::string errors;
};

// Tries the recording device first and the OpenGL path second, independently, so a failure in one
// does not hide the result of the other. A device that cannot be created leaves recorded false.
Compiled Compile(const std::string& text, const char* profile) {
  Compiled c;
  auto system = gpu::CreateRecordingSystem();
  std::unique_ptr<gpu::Device> device;
  if (gpu::CreateDeviceWithFallbacks(*system, 0, gpu_scenes::SmallTarget(), &device, nullptr) ==
      gpu::Result::kOk) {
    std::vector<uint8_t> blob;
    c.recorded =
        device->CompileProgram({text, "Main", profile}, &blob, &c.errors) == gpu::Result::kOk;
  }
  std::vector<uint8_t> blob;
  if (!gpu::gl::CompileHlsl({text, "Main", profile}, &blob, &c.errors)) {
    // The missing compiler is recognized by its exact message. If that wording changes, builds
    // without the compiler would report failures where they now leave out the OpenGL checks.
    c.glMissing = c.errors == "no HLSL compiler in this build";
    return c;
  }
  // gl becomes true only when the HLSL has compiled and its blob has also been translated.
  c.gl = gpu::gl::TranslateBlob(blob, &c.info, &c.errors);
  return c;
}

class ProgramCompileTest : public LibraryTest, public ::testing::WithParamInterface<Target> {};

void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

TEST_P(ProgramCompileTest, WrittenProgramsCompileOnBothBackEnds) {
  const Target& t = GetParam();
  const material_test::VertexGraphOptions vertexGraphs[] = {
      {0, false, 0}, {0, true, 0}, {1, true, 0}, {2, false, 0}, {0, true, 3}, {1, false, 2}};
  // Each graph gets a new cache and builder, so lastText can only come from the graph just
  // generated.
  for (const auto& o : vertexGraphs) {
    NiPointer<TextCache> cache = new TextCache(t.vertex);
    NiMaterialShaderBuilderPtr b = new NiMaterialShaderBuilder(cache);
    ASSERT_TRUE(material_test::BuildVertexGraph(*b, *library_, o));
    NiMaterialResourceSet uniforms;
    ASSERT_NE(b->Generate("v", uniforms), nullptr);
    const Compiled c = Compile(cache->lastText, t.vertexProfile);
    EXPECT_TRUE(c.recorded) << c.errors;
    // Without the compiler only the recorded result counts; the checks below would read an info
    // that was not filled in.
    if (c.glMissing) continue;
    ASSERT_TRUE(c.gl) << c.errors << "\n" << cache->lastText;
    EXPECT_EQ(c.info.constantArray, "vs_c") << "the uniforms are float registers";
    // A 4x4 matrix takes four float registers, so the two matrices need at least 2 * 4 = 8.
    EXPECT_GE(c.info.constantRegisters, 8u) << "world and view-projection at least";
  }
  for (bool literal : {false, true}) {
    NiPointer<TextCache> cache = new TextCache(t.pixel);
    NiMaterialShaderBuilderPtr b = new NiMaterialShaderBuilder(cache);
    ASSERT_TRUE(material_test::BuildPixelGraph(*b, *library_, literal));
    NiMaterialResourceSet uniforms;
    ASSERT_NE(b->Generate("p", uniforms), nullptr);
    // The texture sampler is the only uniform this graph should need, whether or not the literal
    // variant is built.
    ASSERT_EQ(uniforms.size(), 1u);
    const Compiled c = Compile(cache->lastText, t.pixelProfile);
    EXPECT_TRUE(c.recorded) << c.errors;
    if (c.glMissing) continue;
    ASSERT_TRUE(c.gl) << c.errors << "\n" << cache->lastText;
    ASSERT_EQ(c.info.samplers.size(), 1u) << "the base map";
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, ProgramCompileTest, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                           return std::string(info.param.name);
                         });

// The compile check catches what a wrong graph or library writes: an input
// nothing feeds and that has no default, and one function defined twice.
TEST_F(LibraryTest, CompileCatchesUnfedInputsAndTwiceDefinedFragments) {
  {
    NiPointer<TextCache> cache = new TextCache({"vs_2_0", "vs_1_1"});
    NiMaterialShaderBuilderPtr b = new NiMaterialShaderBuilder(cache);
    NiMaterialNode* in = new NiMaterialResourceProducerNode("VertexIn", "Vertex");
    NiMaterialNode* out = new NiMaterialResourceConsumerNode("VertexOut", "Vertex");
    b->AddNode(in);
    b->AddNode(out);
    // Only the position is bound below. The matrix input has neither a source nor a default, which
    // is the mistake under test.
    NiMaterialNode* project = material_test::Fragment(*b, *library_, "ProjectPositionWorldToProj");
    ASSERT_TRUE(b->AddBinding(in->AddOutputResource("float4", "Position", "", "Position"),
                              "WorldPosition", project));
    ASSERT_TRUE(
        b->AddBinding("ProjPos", project, out->AddInputResource("float4", "Position", "", "Pos")));
    NiMaterialResourceSet uniforms;
    // Generation still succeeds: the writer puts nothing between the commas and reports no error,
    // so the mistake only surfaces when the text is compiled.
    ASSERT_NE(b->Generate("v", uniforms), nullptr);
    ASSERT_NE(cache->lastText.find("(In.Position, , Out.Pos)"), std::string::npos)
        << cache->lastText;
    const Compiled c = Compile(cache->lastText, "vs_2_0");
    // Skipping leaves the whole test, including the second block. That block needs it, because its
    // check that gl is false would also hold with no compiler present.
    if (c.glMissing) GTEST_SKIP() << c.errors;
    EXPECT_FALSE(c.gl) << "an empty argument does not compile";
  }
  {
    // A second library row under the same name: its own code block, so the
    // writer defines the function again.
    NiPointer<TextCache> cache = new TextCache({"ps_2_0"});
    NiMaterialShaderBuilderPtr b = new NiMaterialShaderBuilder(cache);
    ASSERT_TRUE(material_test::BuildPixelGraph(*b, *library_, false));
    NiMaterialNode* twice = CreateFragmentFromRow(GetStandardMaterialFragmentRows()[18]);
    // Guards the fixed index 18: if the table's order changes, this stops the test before it
    // duplicates some other fragment.
    ASSERT_STREQ(twice->GetName(), "TextureRGBASample");
    b->AddNode(twice);
    // Both inputs are fed from the nodes the graph already uses, so the repeated definition is the
    // only thing wrong with the text.
    ASSERT_TRUE(b->AddBinding("UVSet0", b->GetNodeByName("VertexOut"), "TexCoord", twice));
    ASSERT_TRUE(b->AddBinding("Base", b->GetNodeByName("Uniforms"), "Sampler", twice));
    NiMaterialResourceSet uniforms;
    ASSERT_NE(b->Generate("p", uniforms), nullptr);
    const Compiled c = Compile(cache->lastText, "ps_2_0");
    EXPECT_FALSE(c.gl) << "a function defined twice does not compile";
  }
}

}  // namespace

namespace {

// The dump reads the same table: a line per fragment, parameter and block.
TEST(FragmentLibraryDump, ListsTheTable) {
  const std::string dump = DumpStandardMaterialFragments();
  size_t lines = 0;
  for (char c : dump) lines += c == '\n';
  size_t want = 0;
  for (const NiFragmentRow& row : GetStandardMaterialFragmentRows())
    want += 1 + row.inputs.size() + row.outputs.size() + row.blocks.size();
  EXPECT_EQ(lines, want);
  EXPECT_NE(dump.find("1. TransformNormal: \"Vertex/Pixel\"\n"
                      "  in float3 Normal (Normal, Local)\n"
                      "  in float4x4 World (WorldMatrix)\n"
                      "  out float3 WorldNrm (Normal, World)\n"
                      "  code hlsl/Cg D3D10/DX9/Xenon/PS3 vs_1_1/ps_2_0/vs_4_0/ps_4_0\n"),
            std::string::npos)
      << dump;
  // Fragments written out by hand from their descriptions.
  const char* const kByHand[] = {
      "22. CalculateFog: \"Vertex/Pixel\"\n"
      "  in int FogType (FogType)\n"
      "  in float FogDensity (FogDensity) = (1.0)\n"
      "  in float4 ViewPosition (Position, View)\n"
      "  in bool FogRange (FogRange) = (false)\n"
      "  in float2 FogStartEnd (FogStartEnd) = (0.0, 1.0)\n"
      "  out float FogOut (Fog)\n",
      "6. TransformSkinnedPositionNoIndices: \"Vertex/Pixel\"\n"
      "  in float3 Position (Position, Local)\n"
      "  in float4 BlendWeights (BlendWeight, Local)\n"
      "  in float4x3 Bones[4] (SkinBoneMatrix, World)\n"
      "  in float4x4 SkinToWorldTransform (WorldMatrix)\n"
      "  out float4 WorldPos (Position, World)\n"
      "  out float4x4 SkinBoneTransform (WorldMatrix)\n",
      "21. TextureRGBCubeSample: \"Pixel\"\n"
      "  in float3 TexCoord (TexCoord)\n"
      "  in samplerCUBE Sampler (Texture)\n"
      "  in bool Saturate (-) = (true)\n"
      "  out float3 ColorOut (Color)\n"
      "  code hlsl/Cg D3D10/DX9/Xenon/PS3 ps_2_0/ps_4_0\n",
      "25. ClippingPlaneTest: \"Vertex/Pixel\"\n"
      "  in float4 WorldPos (Position, World)\n"
      "  in float4 WorldClipPlane (ClippingPlane, World) = (1.0, 0.0, 0.0, 0.0)\n"
      "  in bool InvertClip (InvertClip) = (false)\n"
      "  out float Scalar (Scale, World)\n",
      "  in float OffsetScale (ParallaxOffsetScale) = (0.05)\n",
      "  in float3 TangentSpaceEyeVec (ViewVector, Tangent) = (1.0, 0.0, 0.0)\n",
      "  in float3 SHCoefficients[9] (SHCoefficients)\n",
      "  in float4 BumpMatrix (BumpMatrix) = (1.0, 1.0, 1.0, 1.0)\n",
  };
  // Each text is searched for anywhere in the dump. Those that open with a numbered heading tie
  // the lines to one fragment; the single-line ones only show that such a parameter is listed
  // somewhere.
  for (const char* want : kByHand) EXPECT_NE(dump.find(want), std::string::npos) << want;
}

}  // namespace

namespace {

// Every lighting, arithmetic and shadow fragment compiles as a pixel
// program: inputs without defaults fed from uniforms, the first output
// carried to the colour.
class LightingFragmentCompileTest : public LibraryTest,
                                    public ::testing::WithParamInterface<const char*> {};

TEST_P(LightingFragmentCompileTest, PixelProgramsCompileOnBothBackEnds) {
  const auto rows = GetStandardMaterialFragmentRows();
  // Row 25 is "Light", and from there the loop runs to the end of the table, so rows added at the
  // end are covered without a change here.
  for (uint32_t i = 25; i < rows.size(); ++i) {
    const NiFragmentRow& row = rows[i];
    // The result must reach a float4 colour, and the fragments used below to widen it take a
    // scalar or a three-component value, so float2 results are left out.
    if (row.outputs.empty() || std::string(row.outputs[0].type) == "float2") continue;
    // A shader model 3 cache takes older blocks after its own profile.
    NiPointer<TextCache> cache = new TextCache(
        std::string(GetParam()) == "ps_3_0" ? std::vector<const char*>{"ps_3_0", "ps_2_a", "ps_2_0"}
                                            : std::vector<const char*>{"ps_2_0"});
    NiMaterialShaderBuilderPtr b = new NiMaterialShaderBuilder(cache);
    NiMaterialNode* uniforms = new NiMaterialResourceProducerNode("Uniforms", "Uniform");
    NiMaterialNode* out = new NiMaterialResourceConsumerNode("PixelOut", "Pixel");
    b->AddNode(uniforms);
    b->AddNode(out);
    NiMaterialNode* fragment = material_test::Fragment(*b, *library_, row.name);
    ASSERT_NE(fragment, nullptr) << row.name;
    // Inputs with a default stay unbound so that their written constructors are compiled as well.
    // The others get a uniform of the same type, named with a leading U: World is fed by UWorld.
    for (const NiFragmentResourceRow& r : row.inputs)
      if (!r.defaultValue)
        ASSERT_TRUE(b->AddBinding(
            uniforms->AddOutputResource(r.type, "", "", (std::string("U") + r.variable).c_str()),
            r.variable, fragment));
    NiMaterialResource* color = out->AddInputResource("float4", "Color", "", "Color");
    const std::string type = row.outputs[0].type;
    // A float4 goes straight to the colour. A float passes through FloatToFloat4, and what remains
    // is handled as a three-component colour by CompositeFinalRGBAColor, with its other inputs
    // left unbound.
    if (type == "float4") {
      ASSERT_TRUE(b->AddBinding(row.outputs[0].variable, fragment, color));
    } else {
      const bool scalar = type == "float";
      NiMaterialNode* widen = material_test::Fragment(
          *b, *library_, scalar ? "FloatToFloat4" : "CompositeFinalRGBAColor");
      ASSERT_TRUE(
          b->AddBinding(row.outputs[0].variable, fragment, scalar ? "Input" : "FinalColor", widen));
      ASSERT_TRUE(b->AddBinding(scalar ? "Output" : "OutputColor", widen, color));
    }
    NiMaterialResourceSet set;
    // set is new for each row, so uniforms collected for one fragment do not carry over to the
    // next.
    ASSERT_NE(b->Generate("p", set), nullptr) << row.name;
    const Compiled c = Compile(cache->lastText, GetParam());
    EXPECT_TRUE(c.recorded) << row.name << ": " << c.errors;
    if (c.glMissing) continue;
    // EXPECT lets the loop go on, so one run names all the rows that fail to compile, together
    // with their text.
    EXPECT_TRUE(c.gl) << row.name << ": " << c.errors << "\n" << cache->lastText;
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, LightingFragmentCompileTest,
                         ::testing::Values("ps_2_0", "ps_3_0"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
