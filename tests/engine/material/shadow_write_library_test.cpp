// The three shadow-write fragment libraries built from their one table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/material/ni_shadow_write_library.h"
#include "tests/engine/material/material_fixture.h"

namespace {

using material_test::MaterialTest;

// What the tests expect of one light kind's library. The count is the length of kOrder, 46, less
// one where vsm is false, because that library has no WriteVSMDepthToColor.
struct Kind {
  const char* name;
  NiMaterialNodeLibrary* (*build)();
  uint32_t count;
  bool vsm;
};
const Kind kKinds[] = {{"point", &CreatePointShadowWriteNodeLibrary, 45, false},
                       {"spot", &CreateSpotShadowWriteNodeLibrary, 46, true},
                       {"directional", &CreateDirectionalShadowWriteNodeLibrary, 46, true}};

// The position in this list is part of what is tested, since nodes are fetched by index. The four
// conversions from FloatToFloat3 to Float3ToFloat appear twice on purpose, at 29 to 32 and again
// at 42 to 45; removing the repeats would break the counts.
const std::vector<std::string> kOrder = {"TransformPosition",
                                         "TransformSkinnedPosition",
                                         "TransformSkinnedPositionNoIndices",
                                         "ProjectPositionWorldToProj",
                                         "ProjectPositionWorldToViewToProj",
                                         "CalculateViewVector",
                                         "AddFloat4",
                                         "AddFloat3",
                                         "AddFloat2",
                                         "AddFloat",
                                         "MultiplyFloat4",
                                         "MultiplyFloat3",
                                         "MultiplyFloat2",
                                         "MultiplyFloat",
                                         "ScaleFloat4",
                                         "ScaleFloat3",
                                         "ScaleFloat2",
                                         "SaturateFloat4",
                                         "SaturateFloat3",
                                         "SaturateFloat2",
                                         "SaturateFloat",
                                         "LerpFloat4",
                                         "LerpFloat3",
                                         "LerpFloat2",
                                         "LerpFloat",
                                         "NormalizeFloat4",
                                         "NormalizeFloat2",
                                         "NormalizeFloat3",
                                         "MultiplyAddFloat3",
                                         "FloatToFloat3",
                                         "FloatToFloat4",
                                         "Float4ToFloat",
                                         "Float3ToFloat",
                                         "WriteDepthToColor",
                                         "WriteVSMDepthToColor",
                                         "TeeFloat4",
                                         "TextureRGBSample",
                                         "TextureRGBASample",
                                         "TextureRGBProjectSample",
                                         "TextureRGBCubeSample",
                                         "SplitColorAndOpacity",
                                         "ApplyAlphaTest",
                                         "FloatToFloat3",
                                         "FloatToFloat4",
                                         "Float4ToFloat",
                                         "Float3ToFloat"};

// The cast is unchecked, so it depends on the libraries holding fragment nodes only. A failed
// look-up stays null through the cast, and callers that may miss have to test for it.
NiMaterialFragmentNode* Fragment(NiMaterialNodeLibrary* library, const char* name) {
  return static_cast<NiMaterialFragmentNode*>(library->GetFragmentNode(name, false));
}

// Drops spaces and newlines but keeps tabs and everything else, so "a = b;\n" becomes "a=b;". Two
// texts that squeeze to the same string differ at most in those two characters.
std::string Squeezed(std::string text) {
  std::string out;
  for (char ch : text)
    if (ch != ' ' && ch != '\n') out += ch;
  return out;
}

class ShadowWriteLibraryTest : public MaterialTest {};

TEST_F(ShadowWriteLibraryTest, EachLibraryHoldsTheListInOrder) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    // The smart pointer keeps the library alive for the whole turn; the nodes and blocks below are
    // plain pointers into it.
    NiMaterialNodeLibraryPtr library = k.build();
    EXPECT_EQ(library->GetVersion(), 1);
    // This has to stop the test on a mismatch, because the loop below walks the nodes by index up
    // to this count.
    ASSERT_EQ(library->GetNodeCount(), k.count);
    // Moves on only for names that are checked, not for a skipped one. In the point library
    // TeeFloat4 is therefore looked for at 34, and in the other two at 35.
    uint32_t i = 0;
    for (const std::string& name : kOrder) {
      if (name == "WriteVSMDepthToColor" && !k.vsm) continue;
      auto* node = static_cast<NiMaterialFragmentNode*>(library->GetNode(i++));
      EXPECT_EQ(node->GetName().c_str(), name);
      // One block, in the one language on the four platforms, and texts
      // that open with a newline and close on four spaces.
      ASSERT_EQ(node->GetCodeBlockCount(), 1u) << name;
      NiFragmentCodeBlock* block = node->GetCodeBlock(0);
      EXPECT_STREQ(block->GetLanguage(), "hlsl/Cg");
      EXPECT_STREQ(block->GetPlatform(), "D3D10/DX9/Xenon/PS3");
      const std::string target = block->GetTarget().c_str();
      EXPECT_TRUE(target == "vs_1_1/ps_2_0/vs_4_0/ps_4_0" || target == "ps_2_0/ps_4_0") << name;
      for (const std::string& text : {block->GetText(), node->GetDescription()}) {
        // Guards the substr below: the closing newline and four spaces are five characters, and on
        // a shorter text size() - 5 would wrap round to a huge offset.
        ASSERT_GE(text.size(), 5u) << name;
        EXPECT_EQ(text.front(), '\n') << name;
        EXPECT_EQ(text.substr(text.size() - 5), "\n    ") << name;
      }
    }
    // Ties the look-up by name to the walk by index: the variance writer must be found exactly
    // where the loop did not skip it.
    EXPECT_EQ(library->GetFragmentNode("WriteVSMDepthToColor", false) != nullptr, k.vsm);
    // A look-up finds the first of the two identical conversions.
    EXPECT_EQ(library->GetFragmentNode("FloatToFloat3", false), library->GetNode(29));
    // The Scale fragments stop at two components, so the scalar name is a true miss, and a miss
    // gives null.
    EXPECT_EQ(library->GetFragmentNode("ScaleFloat", false), nullptr);
  }
}

// Looks up single resources by fragment, side and variable name and compares what a graph would
// bind on. A changed semantic or array length shows here before it shows as a program that cannot
// be built.
TEST_F(ShadowWriteLibraryTest, FragmentsCarryTheResourcesTheMaterialsBindBy) {
  NiMaterialNodeLibraryPtr library = CreateSpotShadowWriteNodeLibrary();
  // The input flag picks the side to search. An empty semantic, label or default stands for one
  // that is not set, and a count above 1 is an array length, as for the 30 or 4 bone matrices.
  struct Row {
    const char* fragment;
    bool input;
    const char* variable;
    const char* type;
    const char* semantic;
    const char* label;
    uint32_t count;
    const char* defaultValue;
  } const rows[] = {
      {"TransformSkinnedPosition", true, "Bones", "float4x3", "SkinBoneMatrix", "World", 30, ""},
      {"TransformSkinnedPositionNoIndices", true, "Bones", "float4x3", "SkinBoneMatrix", "World", 4,
       ""},
      {"TransformSkinnedPosition", true, "BlendIndices", "int4", "BlendIndices", "", 1, ""},
      {"TransformSkinnedPosition", false, "SkinBoneTransform", "float4x4", "WorldMatrix", "", 1,
       ""},
      {"CalculateViewVector", true, "CameraPos", "float3", "CameraPosition", "World", 1,
       "(0.0, 0.0, 0.0)"},
      {"WriteDepthToColor", true, "WorldPosProjected", "float4", "Position", "Proj", 1, ""},
      {"WriteDepthToColor", false, "OutputColor", "float4", "Color", "", 1, ""},
      {"TeeFloat4", false, "Output2", "float4", "", "", 1, ""},
      {"ApplyAlphaTest", true, "AlphaTestRef", "float", "Fog", "", 1, "(0.0)"},
      {"LerpFloat3", true, "LerpAmount", "float", "", "", 1, "(0.5)"},
      {"TextureRGBCubeSample", true, "Sampler", "samplerCUBE", "Texture", "", 1, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.fragment) + " " + r.variable);
    NiMaterialFragmentNode* node = Fragment(library, r.fragment);
    ASSERT_NE(node, nullptr);
    NiMaterialResource* res = r.input ? node->GetInputResourceByVariableName(r.variable)
                                      : node->GetOutputResourceByVariableName(r.variable);
    ASSERT_NE(res, nullptr);
    EXPECT_STREQ(res->GetType(), r.type);
    // An unset string is read as "" because EXPECT_STREQ treats a null pointer and an empty string
    // as different.
    EXPECT_STREQ(res->GetSemantic().Exists() ? res->GetSemantic().c_str() : "", r.semantic);
    EXPECT_STREQ(res->GetLabel().Exists() ? res->GetLabel().c_str() : "", r.label);
    EXPECT_EQ(res->GetCount(), r.count);
    EXPECT_STREQ(res->GetDefaultValue().Exists() ? res->GetDefaultValue().c_str() : "",
                 r.defaultValue);
  }
  // With no outputs there is nothing to bind after this fragment.
  EXPECT_EQ(Fragment(library, "ApplyAlphaTest")->GetOutputResourceCount(), 0u);
  EXPECT_STREQ(Fragment(library, "ApplyAlphaTest")->GetType(), "Vertex");
}

TEST_F(ShadowWriteLibraryTest, TheDepthWritersDifferByLightKind) {
  NiMaterialNodeLibraryPtr point = CreatePointShadowWriteNodeLibrary();
  NiMaterialNodeLibraryPtr spot = CreateSpotShadowWriteNodeLibrary();
  NiMaterialNodeLibraryPtr directional = CreateDirectionalShadowWriteNodeLibrary();
  // Goes from the look-up to the code block without a null check, so it may only be given names
  // the library is known to hold.
  auto text = [](NiMaterialNodeLibrary* l, const char* name) {
    return Fragment(l, name)->GetCodeBlock(0)->GetText();
  };
  // A point light's map holds the distance; the others the projected depth.
  EXPECT_NE(text(point, "WriteDepthToColor").find("OutputColor.x = sqrt(Depth);"),
            std::string::npos);
  // One input is enough for the point writer: it takes the root of a value worked out from that
  // input alone.
  EXPECT_EQ(Fragment(point, "WriteDepthToColor")->GetInputResourceCount(), 1u);
  EXPECT_NE(text(directional, "WriteDepthToColor")
                .find("    float Depth = WorldPosProjected.z / WorldPosProjected.w;\n"),
            std::string::npos);
  // The variance writer stores the depth's square beside the depth, so a depth of 0.5 puts 0.25 in
  // y.
  EXPECT_NE(text(spot, "WriteVSMDepthToColor").find("OutputColor.y = Depth * Depth;"),
            std::string::npos);
  // Spot and directional differ in white space alone, and only in two.
  for (uint32_t i = 0; i < spot->GetNodeCount(); ++i) {
    // The same index means the same fragment here, because both libraries hold the 46 entries in
    // one order.
    auto* a = static_cast<NiMaterialFragmentNode*>(spot->GetNode(i));
    auto* b = static_cast<NiMaterialFragmentNode*>(directional->GetNode(i));
    const std::string name = a->GetName().c_str();
    const bool differs = name == "WriteDepthToColor" || name == "TeeFloat4";
    SCOPED_TRACE(name);
    // Works in both directions: the two named fragments must differ in their raw text and the
    // others must be equal. The squeezed comparison after it then shows that the difference is
    // white space and nothing else.
    EXPECT_EQ(a->GetCodeBlock(0)->GetText() != b->GetCodeBlock(0)->GetText(), differs);
    EXPECT_EQ(Squeezed(a->GetCodeBlock(0)->GetText()), Squeezed(b->GetCodeBlock(0)->GetText()));
    EXPECT_EQ(Squeezed(a->GetDescription()), Squeezed(b->GetDescription()));
  }
  // These two pin the spot side of the difference: a six-space indent in TeeFloat4 and a line of
  // eight spaces in the depth writer.
  EXPECT_NE(text(spot, "TeeFloat4").find("\n      Output1 = Input;\n"), std::string::npos);
  EXPECT_NE(text(spot, "WriteDepthToColor").find("\n        \n"), std::string::npos);
  // The point library differs only in its depth writer and its missing
  // variance writer.
  for (uint32_t i = 0, j = 0; i < point->GetNodeCount(); ++i, ++j) {
    // Here i walks the point library and j the directional one. They agree up to 33; at i = 34 the
    // point library already has TeeFloat4 while the other still has the variance writer, so j
    // steps to 35 and stays one ahead until 44 meets 45.
    auto* a = static_cast<NiMaterialFragmentNode*>(point->GetNode(i));
    if (std::string(a->GetName().c_str()) == "TeeFloat4") ++j;
    auto* b = static_cast<NiMaterialFragmentNode*>(directional->GetNode(j));
    // Skipped only after j has been adjusted; this is the one shared name whose text is meant to
    // differ.
    if (std::string(a->GetName().c_str()) == "WriteDepthToColor") continue;
    EXPECT_EQ(a->GetCodeBlock(0)->GetText(), b->GetCodeBlock(0)->GetText()) << a->GetName();
  }
}

// Checks the shader text rather than its result. Weights of 0.5, 0.25 and 0.125 leave 0.125 for
// the fourth bone, so the four always add up to 1 whatever the vertex holds in its fourth weight.
TEST_F(ShadowWriteLibraryTest, SkinningTakesTheFourthWeightAsTheRest) {
  NiMaterialNodeLibraryPtr library = CreateDirectionalShadowWriteNodeLibrary();
  const std::string indexed =
      Fragment(library, "TransformSkinnedPosition")->GetCodeBlock(0)->GetText();
  const std::string plain =
      Fragment(library, "TransformSkinnedPositionNoIndices")->GetCodeBlock(0)->GetText();
  EXPECT_NE(indexed.find("    float fWeight3 = 1.0 - BlendWeights[0] - BlendWeights[1] - "
                         "BlendWeights[2];\n"),
            std::string::npos);
  EXPECT_NE(indexed.find("ShortSkinBoneTransform += Bones[BlendIndices[3]] * fWeight3;"),
            std::string::npos);
  EXPECT_NE(plain.find("    ShortSkinBoneTransform  = Bones[0] * BlendWeights[0];\n"),
            std::string::npos);
  // The blended matrix has three columns, so its fourth row is completed with 1.0f on the way to
  // the float4x4 output.
  EXPECT_NE(indexed.find("\n        ShortSkinBoneTransform[3], 1.0f);\n"), std::string::npos);
  // The unindexed text ends with one more empty line.
  EXPECT_EQ(plain.substr(plain.size() - 6), "\n\n    ");
  // The first test already fixes the last five characters of both texts, so the sixth from the end
  // decides: a newline in the unindexed text, something else in this one.
  EXPECT_NE(indexed.substr(indexed.size() - 6), "\n\n    ");
}

}  // namespace
