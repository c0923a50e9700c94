// The standard material's passes: the one pass a descriptor makes, its
// texture coordinates, and the nine fallbacks in their registration order.
#include <gtest/gtest.h>

#include <string>

#include "engine/material/ni_gpu_program_descriptor.h"
#include "engine/material/ni_standard_material.h"
#include "engine/material/ni_standard_material_library.h"
#include "tests/engine/material/material_fixture.h"

namespace {

using VD = NiStandardVertexProgramDescriptor;
using PD = NiStandardPixelProgramDescriptor;
using SM = NiStandardMaterial;

// Clears the field before writing, so it can be set again, and masks the value so that one too
// large loses its high bits instead of reaching the neighbouring field: 9 written to a field three
// bits wide becomes 1.
void SetBits(NiMaterialDescriptor& d, int word, int shift, int width, uint32_t v) {
  const uint32_t mask = ((1u << width) - 1u) << shift;
  d.m_aulWords[word] = (d.m_aulWords[word] & ~mask) | ((v << shift) & mask);
}

// A standard descriptor: lit, with normals, per pixel unless asked.
struct Material {
  // The tests fill these by name, and designated initialisers must follow the order of
  // declaration, so moving a member breaks the tables below. Light counts go into four-bit fields
  // and must not pass 15.
  uint32_t points = 0, spots = 0, dirs = 0;
  bool perVertex = false;
  // One bit per light, lowest first: with three spots, 0b110 gives shadows to the second and
  // third.
  uint32_t shadowBits = 0;
  bool parallax = false, base = false, glow = false;
  uint32_t env = 0;
};

// Starts from a zeroed layout plus two fixed fields, so `Describe({})` is a lit geometry with
// normals and neither lights nor maps.
NiMaterialDescriptor Describe(const Material& m) {
  NiMaterialDescriptor d;
  d.m_kName = "NiStandardMaterialDescriptor";
  SetBits(d, 0, 2, 2, 1);  // normals
  SetBits(d, 0, 9, 1, 1);  // lighting applies
  SetBits(d, 1, 3, 1, m.perVertex);
  SetBits(d, 1, 4, 4, m.points);
  SetBits(d, 1, 8, 4, m.spots);
  SetBits(d, 1, 12, 4, m.dirs);
  SetBits(d, 1, 16, 8, m.shadowBits);
  SetBits(d, 0, 15, 1, m.parallax);
  SetBits(d, 0, 16, 1, m.base);
  SetBits(d, 0, 24, 1, m.glow);
  SetBits(d, 0, 25, 3, m.env);
  // Slots are handed out without gaps, in the order parallax, base, glow. With base and glow they
  // are 0 and 1; adding parallax moves them to 1 and 2. The slots must be in step with the map
  // bits set above.
  uint32_t slot = 0;
  for (bool present : {m.parallax, m.base, m.glow})
    if (present) d.SetTextureSlot(slot++, 0, false);
  return d;
}

// Copies the four raw words into the typed descriptor so its fields can be read by name. The
// result is a copy: setting a field in it does not change the pass.
VD Vertex(const NiRenderPassDescriptor& p) {
  VD v;
  for (int i = 0; i < 4; ++i) v.m_aulDWords[i] = p.m_kVertexDesc.m_aulWords[i];
  return v;
}
// The same for the pixel half of the pass.
PD Pixel(const NiRenderPassDescriptor& p) {
  PD d;
  for (int i = 0; i < 4; ++i) d.m_aulDWords[i] = p.m_kPixelDesc.m_aulWords[i];
  return d;
}

// The array, its count and the material are shared by the tests. Generate fills the array with one
// pass, then the static fallbacks rewrite it in place and raise `count` when they add a pass.
class StandardPasses : public material_test::MaterialTest {
 protected:
  void SetUp() override {
    MaterialTest::SetUp();
    material_ = new SM(CreateStandardMaterialNodeLibrary());
  }
  void TearDown() override {
    material_ = nullptr;
    // The pass names are fixed strings: gone before the engine is.
    for (auto& p : passes) p = NiRenderPassDescriptor();
    MaterialTest::TearDown();
  }
  // Clears all ten entries first, so passes that an earlier split left behind cannot be taken for
  // new ones. ASSERT works only in functions returning void, which is why the count comes back
  // through the member.
  void Generate(const NiMaterialDescriptor& d) {
    for (auto& p : passes) p = NiRenderPassDescriptor();
    ASSERT_EQ(material_->GenerateShaderDescArray(d, passes, 10, count), 0u) << "pass 0";
  }
  // Returns the raw result instead of asserting on it, for the test that expects a failure. It
  // does not clear the array, and its `count` parameter hides the member.
  uint32_t GenerateStatic(const NiMaterialDescriptor& d, NiRenderPassDescriptor* p,
                          uint32_t& count) {
    return material_->GenerateShaderDescArray(d, p, 10, count);
  }
  NiPointer<SM> material_;
  NiRenderPassDescriptor passes[10];
  uint32_t count = 0;
};

TEST_F(StandardPasses, OtherDescriptorKindsFailAtOnce) {
  NiMaterialDescriptor d = Describe({});
  d.m_kName = "NiOtherDescriptor";
  // A count that is not zero beforehand proves that the failing call resets it.
  count = 5;
  EXPECT_EQ(GenerateStatic(d, passes, count), 8u);
  EXPECT_EQ(count, 0u);
  // Only the name changes between the two calls, so the name decides whether the material accepts
  // the descriptor.
  d.m_kName = "NiStandardMaterialDescriptor";
  EXPECT_EQ(GenerateStatic(d, passes, count), 0u);
  EXPECT_EQ(count, 1u);
  EXPECT_TRUE(passes[0].m_bUsesRendererState);
  EXPECT_TRUE(passes[0].m_bResetObjectOffsets);
  EXPECT_STREQ(passes[0].m_kPixelDesc.m_kName.c_str(), "NiStandardPixelProgramDescriptor");
}

TEST_F(StandardPasses, LightingPerPixelOrPerVertex) {
  // Per pixel, the light counts and the ambient term belong to the pixel program, and the vertex
  // program hands over the world position the lights need.
  Generate(Describe({.points = 2, .spots = 1}));
  EXPECT_EQ(Pixel(passes[0]).Get(PD::POINTLIGHTCOUNT), 2u);
  EXPECT_EQ(Pixel(passes[0]).Get(PD::SPOTLIGHTCOUNT), 1u);
  EXPECT_EQ(Pixel(passes[0]).Get(PD::APPLYAMBIENT), 1u);
  EXPECT_EQ(Vertex(passes[0]).Get(VD::OUTPUTWORLDPOS), 1u);
  EXPECT_EQ(Vertex(passes[0]).Get(VD::VERTEXLIGHTSONLY), 0u);
  EXPECT_EQ(Vertex(passes[0]).Get(VD::POINTLIGHTCOUNT), 0u);
  // Per vertex, the counts move to the vertex program and the pixel program has neither lights nor
  // ambient, so no light is added twice.
  Generate(Describe({.points = 2, .perVertex = true}));
  EXPECT_EQ(Vertex(passes[0]).Get(VD::POINTLIGHTCOUNT), 2u);
  EXPECT_EQ(Vertex(passes[0]).Get(VD::VERTEXLIGHTSONLY), 1u);
  EXPECT_EQ(Pixel(passes[0]).Get(PD::POINTLIGHTCOUNT), 0u);
  EXPECT_EQ(Pixel(passes[0]).Get(PD::APPLYAMBIENT), 0u);
}

TEST_F(StandardPasses, PlainMapsShareOutputsBySetTransformedOnesComeAfter) {
  NiRenderPassDescriptor pass;
  // Maps 0 and 1 read set 2, map 2 reads set 0, and map 3 reads set 0 through a transform. Plain
  // sets get outputs in ascending order, set 0 output 0 and set 2 output 1, though set 2 is met
  // first. The transformed map cannot share output 0 and takes output 2.
  const uint32_t sets[] = {2, 2, 0, 0};
  const bool transforms[] = {false, false, false, true};
  SM::AssignTextureCoordinates(sets, transforms, 4, pass);
  const VD v = Vertex(pass);
  const PD p = Pixel(pass);
  EXPECT_EQ(p.GetUVSetForMap(0), 1);
  EXPECT_EQ(p.GetUVSetForMap(1), 1);
  EXPECT_EQ(p.GetUVSetForMap(2), 0);
  EXPECT_EQ(p.GetUVSetForMap(3), 2);
  // Four maps need three outputs, because maps 0 and 1 share one.
  EXPECT_EQ(v.Get(VD::OUTPUTUVCOUNT), 3u);
  // Starting from 9 shows an output argument that was not written.
  uint32_t set = 9, transformed = 9;
  v.GetOutputUVUsage(1, set, transformed);
  EXPECT_EQ(set, 2u);
  EXPECT_EQ(transformed, 0u);
  v.GetOutputUVUsage(2, set, transformed);
  EXPECT_EQ(set, 0u);
  EXPECT_EQ(transformed, 1u);
}

TEST_F(StandardPasses, SplittingThreeSpotsMovesTheLastTwo) {
  // The second and third spots have shadows, and these are the two that move.
  Generate(Describe({.spots = 3, .shadowBits = 0b110}));
  uint32_t state = 0;
  // The arguments after the descriptor are the error bits, the index of the failed pass, the
  // array, its capacity, the count and the fallback's own state. Of three lights one stays and two
  // move.
  ASSERT_TRUE(SM::SplitPerPixelLights({}, 1, 0, passes, 10, count, state));
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(Pixel(passes[0]).Get(PD::SPOTLIGHTCOUNT), 1u);
  EXPECT_EQ(Pixel(passes[1]).Get(PD::SPOTLIGHTCOUNT), 2u);
  EXPECT_EQ(Pixel(passes[0]).Get(PD::SHADOWMAPFORLIGHT), 0u);
  // The bits count from the first light of the pass they are in, so 0b110 becomes 0b11 once the
  // unshadowed spot is left behind.
  EXPECT_EQ(Pixel(passes[1]).Get(PD::SHADOWMAPFORLIGHT), 0b11u) << "shadows go with their lights";
  // The second pass is blended over the first, so ambient in both would be added twice.
  EXPECT_EQ(Pixel(passes[1]).Get(PD::APPLYAMBIENT), 0u);
  EXPECT_EQ(Pixel(passes[0]).Get(PD::APPLYAMBIENT), 1u);
  ASSERT_EQ(passes[1].m_kObjectOffsets.size(), 1u);
  EXPECT_EQ(passes[1].m_kObjectOffsets[0].m_uiProgramType, 1u);
  EXPECT_EQ(passes[1].m_kObjectOffsets[0].m_uiObjectType, 4u);
  // The new pass has two spots of its own but must start at the second spot of the geometry;
  // without the offset of 1 it would light with the first one again.
  EXPECT_EQ(passes[1].m_kObjectOffsets[0].m_uiOffset, 1u);
  // The generated first pass has this set; the added one must not, as it carries an offset.
  EXPECT_FALSE(passes[1].m_bResetObjectOffsets);
  EXPECT_TRUE(passes[1].m_bAlphaBlend);
  EXPECT_TRUE(passes[1].m_bUsePreviousSrcBlendMode);
  EXPECT_EQ(passes[1].m_uiDestBlendMode, 0u);
}

TEST_F(StandardPasses, NoSplitPastTheCapacity) {
  // Fifteen lights would need more passes than the array has, so the capacity is what ends the
  // splitting.
  Generate(Describe({.points = 15}));
  uint32_t state = 0;
  // Each round splits the first pass that can be split and then starts over, since the array has
  // changed. The loop ends when a whole sweep splits nothing, here at nine passes, with the tenth
  // entry still unused.
  for (bool split = true; split;) {
    split = false;
    for (uint32_t i = 0; i < count && !split; ++i)
      split = SM::SplitPerPixelLights({}, 1, i, passes, 10, count, state);
  }
  EXPECT_EQ(count, 9u);
}

TEST_F(StandardPasses, OneLightWithoutAmbientStays) {
  // One light per vertex and no ambient in the pixel program leave nothing to share between two
  // passes.
  Generate(Describe({.points = 1, .perVertex = true}));
  uint32_t state = 0;
  EXPECT_FALSE(SM::SplitPerVertexLights({}, 4, 0, passes, 10, count, state));
  // Per pixel, the same single light comes with ambient, and that is enough to split.
  Generate(Describe({.points = 1}));
  EXPECT_TRUE(SM::SplitPerPixelLights({}, 1, 0, passes, 10, count, state))
      << "a per-pixel pass adds ambient";
}

// One row per fallback in registration order: the pass array it makes from
// a pass that failed with the given error bits.
struct FallbackCase {
  // Also becomes the test's name, so it must be unique and made of letters, digits or underscores.
  const char* name;
  SM::FallbackFunction function;
  Material material;
  // The table uses 1 and 4. SplitPerPixelLights acts on 1 and refuses 4, while
  // SplitPerVertexLights acts on 4.
  uint32_t errors;
  // What the fallback returns: whether it rewrote the array.
  bool changed;
  // The count after the call; it stays at 1 when a map or a shadow is dropped and no pass is
  // added.
  uint32_t passes;
  // A field of the failed pass afterwards.
  PD::Field field;
  // In rows that change nothing this is the value the pass was generated with, showing the pass
  // was left alone.
  uint32_t value;
};

// GoogleTest finds this by argument lookup and prints the row's name instead of its bytes.
void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class Fallbacks : public StandardPasses, public testing::WithParamInterface<FallbackCase> {};

TEST_P(Fallbacks, RewriteTheFailedPass) {
  const FallbackCase& c = GetParam();
  const NiMaterialDescriptor d = Describe(c.material);
  Generate(d);
  // Each row makes a single call from state 0, so a fallback with several stages shows its first
  // one. DropShadowsThenSplitLights with two lights therefore ends with one pass: the shadows are
  // gone, the lights not yet split.
  uint32_t state = 0;
  EXPECT_EQ(c.function(d, c.errors, 0, passes, 10, count, state), c.changed);
  EXPECT_EQ(count, c.passes);
  EXPECT_EQ(Pixel(passes[0]).Get(c.field), c.value);
}

// Rows where nothing applies sit beside those that act: SplitTexturePass moves the glow map away
// from the base map, but refuses a pass with the base map alone, and a glow map alone is not moved
// either.
INSTANTIATE_TEST_SUITE_P(
    Table, Fallbacks,
    testing::Values(FallbackCase{"SplitPerPixelLights",
                                 &SM::SplitPerPixelLights,
                                 {.points = 2},
                                 1,
                                 true,
                                 2,
                                 PD::POINTLIGHTCOUNT,
                                 1},
                    FallbackCase{"SplitPerPixelLightsVertexError",
                                 &SM::SplitPerPixelLights,
                                 {.points = 2},
                                 4,
                                 false,
                                 1,
                                 PD::POINTLIGHTCOUNT,
                                 2},
                    FallbackCase{"DropShadowMaps",
                                 &SM::DropShadowMaps,
                                 {.dirs = 1, .shadowBits = 1},
                                 1,
                                 true,
                                 1,
                                 PD::SHADOWMAPFORLIGHT,
                                 0},
                    FallbackCase{"DropShadowMapsNone",
                                 &SM::DropShadowMaps,
                                 {.dirs = 1},
                                 1,
                                 false,
                                 1,
                                 PD::DIRLIGHTCOUNT,
                                 1},
                    FallbackCase{"DropShadowsThenSplitLights",
                                 &SM::DropShadowsThenSplitLights,
                                 {.dirs = 2, .shadowBits = 3},
                                 1,
                                 true,
                                 1,
                                 PD::SHADOWMAPFORLIGHT,
                                 0},
                    FallbackCase{"SplitPerVertexLights",
                                 &SM::SplitPerVertexLights,
                                 {.points = 3, .perVertex = true},
                                 4,
                                 true,
                                 2,
                                 PD::APPLYAMBIENT,
                                 0},
                    FallbackCase{"SplitTexturePass",
                                 &SM::SplitTexturePass,
                                 {.base = true, .glow = true},
                                 1,
                                 true,
                                 2,
                                 PD::GLOWMAPCOUNT,
                                 0},
                    FallbackCase{"SplitTexturePassNothingToMove",
                                 &SM::SplitTexturePass,
                                 {.base = true},
                                 1,
                                 false,
                                 1,
                                 PD::BASEMAPCOUNT,
                                 1},
                    FallbackCase{"DropShadowsThenSplitTexturePass",
                                 &SM::DropShadowsThenSplitTexturePass,
                                 {.glow = true},
                                 1,
                                 false,
                                 1,
                                 PD::GLOWMAPCOUNT,
                                 1},
                    FallbackCase{"DropParallaxMap",
                                 &SM::DropParallaxMap,
                                 {.parallax = true, .base = true},
                                 4,
                                 true,
                                 1,
                                 PD::PARALLAXMAPCOUNT,
                                 0},
                    FallbackCase{"DropParallaxThenSplitLights",
                                 &SM::DropParallaxThenSplitLights,
                                 {.points = 1, .parallax = true},
                                 1,
                                 true,
                                 1,
                                 PD::PARALLAXMAPCOUNT,
                                 0},
                    FallbackCase{"DropShadowsParallaxThenSplitLights",
                                 &SM::DropShadowsParallaxThenSplitLights,
                                 {.points = 2, .shadowBits = 1, .parallax = true},
                                 1,
                                 true,
                                 1,
                                 PD::SHADOWMAPFORLIGHT,
                                 0}),
    [](const testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

TEST_F(StandardPasses, StagedFallbacksMoveOnEachCall) {
  const NiMaterialDescriptor d = Describe({.points = 2, .shadowBits = 1, .parallax = true});
  Generate(d);
  // The fallback keeps its progress here, so the same variable must go into each call. State 0
  // drops the shadows, state 1 the parallax map, and from state 2 on the lights are split.
  uint32_t state = 0;
  ASSERT_TRUE(SM::DropShadowsParallaxThenSplitLights(d, 1, 0, passes, 10, count, state));
  EXPECT_EQ(state, 1u);
  ASSERT_TRUE(SM::DropShadowsParallaxThenSplitLights(d, 1, 0, passes, 10, count, state));
  EXPECT_EQ(state, 2u);
  EXPECT_EQ(Pixel(passes[0]).Get(PD::PARALLAXMAPCOUNT), 0u);
  // The tangent-space view goes together with the parallax map that read it, so the vertex program
  // does not write an output without a reader.
  EXPECT_EQ(Vertex(passes[0]).Get(VD::OUTPUTTANGENTVIEW), 0u);
  // Nothing is left to drop, so the two point lights are divided and a second pass appears.
  ASSERT_TRUE(SM::DropShadowsParallaxThenSplitLights(d, 1, 0, passes, 10, count, state));
  EXPECT_EQ(count, 2u);
}

TEST_F(StandardPasses, NineFallbacksInRegistrationOrder) {
  NiPointer<SM> material = new SM(CreateStandardMaterialNodeLibrary());
  // Counted first, so the checks hold even if a new material already has fallbacks; the nine are
  // looked up from this index on.
  const uint32_t before = material->GetFallbackFunctionCount();
  material->AddDefaultFallbacks();
  const SM::FallbackFunction expected[] = {&SM::SplitPerPixelLights,
                                           &SM::DropShadowMaps,
                                           &SM::DropShadowsThenSplitLights,
                                           &SM::SplitPerVertexLights,
                                           &SM::SplitTexturePass,
                                           &SM::DropShadowsThenSplitTexturePass,
                                           &SM::DropParallaxMap,
                                           &SM::DropParallaxThenSplitLights,
                                           &SM::DropShadowsParallaxThenSplitLights};
  // An ASSERT, so that a short list stops the test before the loop asks for entries that are not
  // there. The two nines go with the length of `expected`.
  ASSERT_EQ(material->GetFallbackFunctionCount(), before + 9);
  for (uint32_t i = 0; i < 9; ++i)
    EXPECT_EQ(material->GetFallbackFunction(before + i), expected[i]) << i;
}

}  // namespace
