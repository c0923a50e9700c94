// The standard material's generated programs: each kind of descriptor
// builds a vertex and a pixel program that compile on both back ends at
// shader models 2 and 3; the build order's edge cases; failed programs are
// remembered by name and never compiled again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/ni_shader_constant_names.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/material/ni_fragment_material_body.h"
#include "engine/material/ni_gpu_program_descriptor.h"
#include "engine/material/ni_material_library.h"
#include "engine/material/ni_standard_material.h"
#include "engine/material/ni_standard_material_library.h"
#include "platform/gpu.h"
#include "platform/gpu_gl/hlsl_to_glsl.h"
#include "tests/engine/material/material_fixture.h"
#include "tests/support/gpu_scenes.h"

namespace {

namespace gpu = plat::gpu;
using VD = NiStandardVertexProgramDescriptor;
using PD = NiStandardPixelProgramDescriptor;

using material_test::CompileErrors;
using material_test::ProfileCache;

// The two halves must agree: what the pixel descriptor reads, the vertex descriptor has to output.
// The helpers below set both sides together for that reason.
struct Programs {
  VD v;
  PD p;
};

// Copies the four words and puts the name on them. The name has to fit the kind of program asked
// for, as the material takes vertex and pixel descriptors through separate calls.
NiMaterialDescriptor Describe(const NiGPUProgramDescriptor& d, const char* name) {
  NiMaterialDescriptor out;
  out.m_kName = name;
  for (int i = 0; i < 4; ++i) out.m_aulWords[i] = d.m_aulDWords[i];
  return out;
}

// Lit per pixel by the material colours, as the pass split gives it.
void PerPixel(Programs& s, uint32_t points, uint32_t directionals, uint32_t spots) {
  // The vertex program reads a normal and outputs world position and normal; the pixel fields
  // below name the same two as inputs.
  s.v.Set(VD::NORMAL, 1);
  s.v.Set(VD::OUTPUTWORLDPOS, 1);
  s.v.Set(VD::OUTPUTWORLDNBT, 1);
  s.p.Set(PD::WORLDPOSITION, 1);
  s.p.Set(PD::WORLDNORMAL, 1);
  s.p.Set(PD::POINTLIGHTCOUNT, points);
  s.p.Set(PD::DIRLIGHTCOUNT, directionals);
  s.p.Set(PD::SPOTLIGHTCOUNT, spots);
  // Ambient and emissive belong to the pixel program here, since the vertex program computes no
  // colour from lights.
  s.p.Set(PD::APPLYAMBIENT, 1);
  s.p.Set(PD::APPLYEMISSIVE, 1);
}

// Unlit: the vertex program composes the material colour.
void Unlit(Programs& s) {
  // One choice written on both sides: the vertex program makes the colour and the pixel program
  // takes it over.
  s.v.Set(VD::VERTEXLIGHTSONLY, 1);
  s.p.Set(PD::PERVERTEXLIGHTING, 1);
}

// Map i (in sampler order) reads output `output`, which reads `set`.
void Map(Programs& s, PD::Field count, uint32_t sampler, uint32_t output, uint32_t set) {
  s.p.Set(count, 1);
  s.p.SetUVSetForMap(sampler, output);
  // Writes the usage again when maps share an output, so such maps must pass the same `set`, or
  // the last one wins for all of them.
  s.v.SetOutputUVUsage(output, set, 0);
  // Raises the count to cover the output and does not lower it. In BaseDarkDetail the maps use
  // outputs 0, 1 and 0, which leaves a count of 2 for three maps.
  if (s.v.Get(VD::OUTPUTUVCOUNT) < output + 1) s.v.Set(VD::OUTPUTUVCOUNT, output + 1);
}

struct Row {
  const char* name;
  std::function<void(Programs&)> setup;
  // Set for rows whose programs need the shadow manager; the test starts it for those and stops it
  // afterwards.
  bool shadows = false;
};

// Both programs get the same apply and lighting modes. Rows change what they need on top of this,
// and a pixel descriptor without an apply mode does not build.
Programs Base() {
  Programs s;
  s.v.Set(VD::APPLYMODE, 1);
  s.p.Set(PD::APPLYMODE, 1);
  s.v.Set(VD::LIGHTINGMODE, 1);
  s.p.Set(PD::LIGHTINGMODE, 1);
  return s;
}

// Other tests pick rows by index: 1 is BaseMap, 2 is BaseDarkDetail and 7 is LinearFog. New rows
// therefore belong at the end.
const Row kRows[] = {
    {"VertexColours",
     [](Programs& s) {
       Unlit(s);
       s.v.Set(VD::VERTEXCOLORS, 1);
       s.v.Set(VD::AMBDIFFEMISSIVE, 1);
       // Overrides the mode from Base, on both sides so that they still agree.
       s.v.Set(VD::LIGHTINGMODE, 0);
       s.p.Set(PD::LIGHTINGMODE, 0);
     }},
    {"BaseMap",
     [](Programs& s) {
       Unlit(s);
       Map(s, PD::BASEMAPCOUNT, 0, 0, 0);
     }},
    {"BaseDarkDetail",
     [](Programs& s) {
       Unlit(s);
       Map(s, PD::BASEMAPCOUNT, 0, 0, 0);
       Map(s, PD::DARKMAPCOUNT, 1, 1, 1);
       // Shares output 0 with the base map, as both read set 0.
       Map(s, PD::DETAILMAPCOUNT, 2, 0, 0);
     }},
    {"ThreeLightsSpecular",
     [](Programs& s) {
       PerPixel(s, 1, 1, 1);
       // Specular needs the direction to the viewer, so the vertex program outputs it and the
       // pixel program reads it.
       s.v.Set(VD::OUTPUTWORLDVIEW, 1);
       s.p.Set(PD::WORLDVIEW, 1);
       s.p.Set(PD::SPECULAR, 1);
     }},
    {"VertexLights",
     [](Programs& s) {
       // Used for its routing, not for a lack of light: the lights set below are computed in the
       // vertex program and the pixel program has no light counts.
       Unlit(s);
       s.v.Set(VD::NORMAL, 1);
       s.v.Set(VD::DIRLIGHTCOUNT, 2);
       s.v.Set(VD::POINTLIGHTCOUNT, 1);
       s.v.Set(VD::SPECULAR, 1);
       s.p.Set(PD::SPECULAR, 1);
     }},
    {"TwoBoneSkin",
     [](Programs& s) {
       PerPixel(s, 0, 1, 0);
       s.v.Set(VD::TRANSFORM, 1);
     }},
    {"SkinWithoutIndices",
     [](Programs& s) {
       Unlit(s);
       s.v.Set(VD::TRANSFORM, 2);
     }},
    {"LinearFog",
     [](Programs& s) {
       Unlit(s);
       Map(s, PD::BASEMAPCOUNT, 0, 0, 0);
       s.v.Set(VD::FOGTYPE, 1);
       s.p.Set(PD::FOGENABLED, 1);
     }},
    {"AlphaTest",
     [](Programs& s) {
       Unlit(s);
       Map(s, PD::BASEMAPCOUNT, 0, 0, 0);
       s.p.Set(PD::ALPHATEST, 1);
     }},
    {"ParallaxAndNormalMap",
     [](Programs& s) {
       PerPixel(s, 0, 1, 0);
       // Raises the plain normal from PerPixel to one with binormals and tangents, which the
       // normal map and the tangent-space view need.
       s.v.Set(VD::NORMAL, 2);
       s.v.Set(VD::OUTPUTTANGENTVIEW, 1);
       s.p.Set(PD::WORLDNBT, 1);
       // Samplers are numbered parallax, base, normal, and all three maps read output 0.
       Map(s, PD::PARALLAXMAPCOUNT, 0, 0, 0);
       Map(s, PD::BASEMAPCOUNT, 1, 0, 0);
       Map(s, PD::NORMALMAPCOUNT, 2, 0, 0);
     }},
    {"SphereMap",
     [](Programs& s) {
       PerPixel(s, 1, 0, 0);
       s.v.Set(VD::ENVMAPTYPE, 3);
       s.p.Set(PD::ENVMAPTYPE, 3);
       Map(s, PD::BASEMAPCOUNT, 0, 0, 0);
     }},
    {"DecalsGlowGloss",
     [](Programs& s) {
       PerPixel(s, 0, 1, 0);
       s.v.Set(VD::OUTPUTWORLDVIEW, 1);
       s.p.Set(PD::WORLDVIEW, 1);
       s.p.Set(PD::SPECULAR, 1);
       Map(s, PD::BASEMAPCOUNT, 0, 0, 0);
       Map(s, PD::GLOSSMAPCOUNT, 1, 0, 0);
       Map(s, PD::GLOWMAPCOUNT, 2, 1, 1);
       // Set directly, because Map writes a count of 1. The decals take samplers 3 and 4, after
       // base, gloss and glow, and reuse the two outputs already made.
       s.p.Set(PD::DECALMAPCOUNT, 2);
       s.p.SetUVSetForMap(3, 0);
       s.p.SetUVSetForMap(4, 1);
     }},
    {"ProjectedMaps",
     [](Programs& s) {
       Unlit(s);
       // Projected maps find their coordinates from the world position, so both programs carry it
       // though nothing is lit.
       s.v.Set(VD::OUTPUTWORLDPOS, 1);
       s.p.Set(PD::WORLDPOSITION, 1);
       s.v.Set(VD::PROJLIGHTMAPCOUNT, 1);
       s.p.Set(PD::PROJLIGHTMAPCOUNT, 1);
       s.p.Set(PD::PROJLIGHTMAPCLIPPED, 1);
       s.v.Set(VD::PROJSHADOWMAPCOUNT, 1);
       s.v.Set(VD::PROJSHADOWMAPTYPES, 1);
       s.p.Set(PD::PROJSHADOWMAPCOUNT, 1);
       s.p.Set(PD::PROJSHADOWMAPTYPES, 1);
     }},
    {"ShadowedLights",
     [](Programs& s) {
       PerPixel(s, 1, 1, 1);
       // Binary 101: of the three lights the first and the third cast shadows, so shadowed and
       // plain lights meet in one program.
       s.p.Set(PD::SHADOWMAPFORLIGHT, 0x5);
     },
     true},
};

struct Target {
  const char* vertex;
  const char* pixel;
  // The profiles the cache is made with, the target's own first and lower ones after it.
  std::vector<const char*> vertexProfiles, pixelProfiles;
};
// Index 0 is shader model 2 and index 1 is model 3; several tests below choose by that index.
const Target kTargets[] = {
    {"vs_2_0", "ps_2_0", {"vs_2_0", "vs_1_1"}, {"ps_2_0", "ps_1_4"}},
    {"vs_3_0", "ps_3_0", {"vs_3_0", "vs_2_a", "vs_2_0", "vs_1_1"}, {"ps_3_0", "ps_2_a", "ps_2_0"}}};

// Keeps a material and its two program caches. A test calls Make first; Vertex and Pixel then
// build through the caches, whose last text, compile count and failed names the test reads.
class StandardProgramTest : public material_test::MaterialTest {
 protected:
  void SetUp() override {
    MaterialTest::SetUp();
    NiMaterialLibraryInit();
  }
  // The material and both caches are released before the library shuts down, the reverse of the
  // order they were made in.
  void TearDown() override {
    material_ = nullptr;
    vertex_ = pixel_ = nullptr;
    NiMaterialLibraryShutdown();
    MaterialTest::TearDown();
  }
  // Makes everything anew, so a loop can call it each round and start with empty caches and counts
  // of zero. The material must have both caches before it generates a program.
  void Make(const Target& t) {
    material_ = new NiStandardMaterial(CreateStandardMaterialNodeLibrary());
    vertex_ = new ProfileCache(t.vertex, t.vertexProfiles);
    pixel_ = new ProfileCache(t.pixel, t.pixelProfiles);
    material_->SetProgramCache(vertex_, NiFragmentMaterial::PROGRAM_VERTEX);
    material_->SetProgramCache(pixel_, NiFragmentMaterial::PROGRAM_PIXEL);
  }
  // The uniforms are thrown away: these tests look at the program and its text. Null means that
  // the build or the compile failed.
  NiGPUProgram* Vertex(const Programs& s) {
    NiMaterialResourceSet uniforms;
    return material_->GenerateVertexProgram(Describe(s.v, "NiStandardVertexProgramDescriptor"),
                                            uniforms);
  }
  NiGPUProgram* Pixel(const Programs& s) {
    NiMaterialResourceSet uniforms;
    return material_->GeneratePixelProgram(Describe(s.p, "NiStandardPixelProgramDescriptor"),
                                           uniforms);
  }

  NiPointer<NiStandardMaterial> material_;
  NiPointer<ProfileCache> vertex_, pixel_;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }
void PrintTo(const Target& t, std::ostream* os) { *os << t.pixel; }

class GeneratedPrograms : public StandardProgramTest,
                          public ::testing::WithParamInterface<std::tuple<Row, Target>> {};

TEST_P(GeneratedPrograms, CompileOnBothBackEnds) {
  const Row& row = std::get<0>(GetParam());
  const Target& t = std::get<1>(GetParam());
  Make(t);
  Programs s = Base();
  row.setup(s);
  // Must run before the programs are generated, as the shadowed row is built with the manager
  // running.
  if (row.shadows) ASSERT_TRUE(NiShadowManager::Initialize());
  NiGPUProgram* vertex = Vertex(s);
  const std::string vertexText = vertex_->lastText;
  NiGPUProgram* pixel = Pixel(s);
  const std::string pixelText = pixel_->lastText;
  // Stopped before the ASSERTs below, because a failing ASSERT returns at once and would leave the
  // manager running for the next test.
  if (row.shadows) NiShadowManager::Shutdown();
  ASSERT_NE(vertex, nullptr);
  ASSERT_NE(pixel, nullptr);
  // Comparing the error text with an empty string makes a failure print the compiler's messages,
  // followed by the program.
  EXPECT_EQ(CompileErrors(vertexText, t.vertex), "") << vertexText;
  EXPECT_EQ(CompileErrors(pixelText, t.pixel), "") << pixelText;
  // The programs begin with their descriptor's field listing.
  EXPECT_NE(vertexText.find("TRANSFORM = "), std::string::npos);
  EXPECT_NE(pixelText.find("APPLYMODE = 1"), std::string::npos);
}

// Joins the two names, as in BaseMap_ps_2_0. Parameter names must be unique and hold only letters,
// digits and underscores, which limits the names in both tables.
std::string RowName(const ::testing::TestParamInfo<std::tuple<Row, Target>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).pixel;
}

// Crosses the 14 rows with the two targets, for 28 tests.
INSTANTIATE_TEST_SUITE_P(Table, GeneratedPrograms,
                         ::testing::Combine(::testing::ValuesIn(kRows),
                                            ::testing::ValuesIn(kTargets)),
                         RowName);

bool Has(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

TEST_F(StandardProgramTest, FogBelowShaderModel3IsLeftToTheDevice) {
  for (const Target& t : kTargets) {
    Make(t);
    Programs s = Base();
    kRows[7].setup(s);  // linear fog
    ASSERT_NE(Vertex(s), nullptr);
    // The vertex program outputs a fog value for both targets; the difference lies in the pixel
    // program.
    EXPECT_TRUE(Has(vertex_->lastText, "Out.FogOut")) << t.vertex;
    ASSERT_NE(Pixel(s), nullptr);
    // The pixel text applies fog itself for ps_3_0 alone; for ps_2_0 both names must be missing.
    const bool model3 = std::string(t.pixel) == "ps_3_0";
    EXPECT_EQ(Has(pixel_->lastText, "ApplyFog("), model3) << t.pixel;
    EXPECT_EQ(Has(pixel_->lastText, "FogDepth"), model3) << t.pixel;
  }
}

TEST_F(StandardProgramTest, VertexBuildOrderEdgeCases) {
  // `present` and `absent` are plain substrings of the vertex text, so they depend on the exact
  // names and spelling the generator writes.
  struct Case {
    const char* name;
    std::function<void(Programs&)> setup;
    std::vector<const char*> present, absent;
  } cases[] = {
      {"no apply mode",
       [](Programs& s) {
         // Vertex colours and their use are still requested, so their absence from the text comes
         // from the missing apply mode.
         s.v.Set(VD::APPLYMODE, 0);
         s.v.Set(VD::VERTEXCOLORS, 1);
         s.v.Set(VD::AMBDIFFEMISSIVE, 2);
         s.v.Set(VD::VERTEXLIGHTSONLY, 1);
       },
       {"Out.PosProjected"},
       {"DiffuseAccum", "VertexColors"}},
      {"lights only, unlit",
       [](Programs& s) {
         s.v.Set(VD::VERTEXLIGHTSONLY, 1);
         s.v.Set(VD::LIGHTINGMODE, 0);
       },
       {"Out.DiffuseAccum", "g_MaterialEmissive", "CompositeFinalRGBAColor("},
       {"Light(", "g_MaterialDiffuse"}},
      {"two maps on set 1",
       [](Programs& s) {
         s.v.Set(VD::OUTPUTUVCOUNT, 1);
         // Output 0 reads set 1. Outputs are named by their own index and inputs by the set, hence
         // Out.UVSet0 = In.UVSet1 and no Out.UVSet1.
         s.v.SetOutputUVUsage(0, 1, 0);
       },
       {"float2 UVSet0", "Out.UVSet0 = In.UVSet1"},
       {"Out.UVSet1"}},
      {"transformed output 2",
       [](Programs& s) {
         s.v.Set(VD::OUTPUTUVCOUNT, 3);
         s.v.SetOutputUVUsage(0, 0, 0);
         s.v.SetOutputUVUsage(1, 1, 0);
         // Output 2 transforms set 0, which output 0 passes on unchanged. The transform is named
         // after the output, so the text has UVSet2_TexTransform and no UVSet0_TexTransform.
         s.v.SetOutputUVUsage(2, 0, 1);
       },
       {"UVSet2_TexTransform", "TexTransformApply(", "Out.UVSet2"},
       {"UVSet0_TexTransform"}},
      {"range fog",
       [](Programs& s) { s.v.Set(VD::FOGTYPE, 2); },
       {"CalculateFog(int(3)", "bool(true)"},
       {}},
      {"depth fog", [](Programs& s) { s.v.Set(VD::FOGTYPE, 1); }, {"bool(false)"}, {}},
  };
  for (const Case& k : cases) {
    Make(kTargets[0]);
    Programs s = Base();
    k.setup(s);
    ASSERT_NE(Vertex(s), nullptr) << k.name;
    for (const char* p : k.present) EXPECT_TRUE(Has(vertex_->lastText, p)) << k.name << ": " << p;
    for (const char* a : k.absent) EXPECT_FALSE(Has(vertex_->lastText, a)) << k.name << ": " << a;
  }
}

TEST_F(StandardProgramTest, PixelBuildOrderEdgeCases) {
  struct Case {
    const char* name;
    std::function<void(Programs&)> setup;
    // False where the descriptor cannot be made into a program; the text lists are then not looked
    // at.
    bool builds;
    std::vector<const char*> present, absent;
  } cases[] = {
      {"nothing to colour", [](Programs& s) { s.p.Set(PD::APPLYMODE, 0); }, false, {}, {}},
      {"dark map alone",
       [](Programs& s) {
         Unlit(s);
         // With no base map the dark map is the first colour, so the text must neither start from
         // a white constant nor add to one.
         Map(s, PD::DARKMAPCOUNT, 0, 0, 0);
       },
       true,
       {"Dark"},
       {"(1.0f, 1.0f, 1.0f)", "AddFloat3("}},
      {"normal map beside a planar environment map",
       [](Programs& s) {
         PerPixel(s, 0, 1, 0);
         s.p.Set(PD::WORLDNBT, 1);
         Map(s, PD::NORMALMAPCOUNT, 0, 0, 0);
         // The normal map alone builds in the table above; together with environment map type 1
         // the program is refused.
         s.p.Set(PD::ENVMAPTYPE, 1);
       },
       false,
       {},
       {}},
      {"three decals in order",
       [](Programs& s) {
         Unlit(s);
         Map(s, PD::BASEMAPCOUNT, 0, 0, 0);
         s.p.Set(PD::DECALMAPCOUNT, 3);
         // The base map has sampler 0, so the decals take 1 to 3, all on output 0.
         for (uint32_t i = 1; i < 4; ++i) s.p.SetUVSetForMap(i, 0);
       },
       true,
       {"Decal2", "LerpFloat3("},
       {}},
  };
  for (const Case& k : cases) {
    Make(kTargets[1]);
    Programs s = Base();
    k.setup(s);
    NiGPUProgram* program = Pixel(s);
    ASSERT_EQ(program != nullptr, k.builds) << k.name;
    if (!k.builds) {
      // A descriptor that cannot be built is remembered just like a failed compile. The count is
      // exactly 1 because Make gave this case a new cache.
      EXPECT_EQ(pixel_->GetFailedCount(), 1u) << k.name << ": the key is marked failed";
      continue;
    }
    for (const char* p : k.present) EXPECT_TRUE(Has(pixel_->lastText, p)) << k.name << ": " << p;
    for (const char* a : k.absent) EXPECT_FALSE(Has(pixel_->lastText, a)) << k.name << ": " << a;
  }
  // The decals blend in order.
  const std::string& text = pixel_->lastText;
  // Reads the text of the last case, so the three decals must stay last in the list. Comparing
  // first occurrences shows that Decal1 comes into the program before Decal2.
  EXPECT_LT(text.find("Decal1"), text.find("Decal2"));
}

TEST_F(StandardProgramTest, AProgramThatFailsToCompileIsNeverCompiledAgain) {
  Make(kTargets[0]);
  // Only the pixel cache is made to fail; the vertex cache is used at the end of the test.
  pixel_->program = nullptr;  // every compile fails
  Programs s = Base();
  kRows[1].setup(s);
  EXPECT_EQ(Pixel(s), nullptr);
  // `generated` counts compile attempts: one for the first request, and still one after the
  // second, which is answered from the failed name.
  EXPECT_EQ(pixel_->generated, 1);
  EXPECT_EQ(pixel_->GetFailedCount(), 1u);
  EXPECT_EQ(Pixel(s), nullptr);
  EXPECT_EQ(pixel_->generated, 1) << "the failed name is remembered";
  // Another descriptor still compiles.
  Programs other = Base();
  kRows[2].setup(other);
  // Null as well, but the count goes to 2: the failure belongs to one descriptor's key and does
  // not block others.
  EXPECT_EQ(Pixel(other), nullptr);
  EXPECT_EQ(pixel_->generated, 2);
  // A kept program is handed out with no graph built.
  NiMaterialResourceSet uniforms;
  NiGPUProgramPtr kept = new material_test::TextProgram;
  const NiMaterialDescriptor d = Describe(s.v, "NiStandardVertexProgramDescriptor");
  char key[NiGPUProgramDescriptor::kKeyBuffer];
  // The key must be made from the same words that Vertex sends, otherwise the kept program would
  // not be found and a compile would follow.
  NiGPUProgramDescriptor::GenerateKey(d.m_aulWords, key, sizeof(key));
  vertex_->Keep(key, kept, uniforms);
  EXPECT_EQ(Vertex(s), kept.Get());
  // Still zero, so the program came from the cache.
  EXPECT_EQ(vertex_->generated, 0);
}

// A constant map that keeps what it is given.
class KeepingMap : public NiShaderConstantMap {
 public:
  // Records the call as one line of text, "predefined World 0" for example. Returning 0 reports
  // success to the caller.
  uint32_t AddPredefinedEntry(const char* key, uint32_t extra, uint32_t, const char*) override {
    entries.push_back(std::string("predefined ") + key + " " + std::to_string(extra));
    return 0;
  }
  // Adds the object type at the end of the line, so entries that differ in nothing else stay
  // distinct.
  uint32_t AddObjectEntry(const char* key, uint32_t, const char*, uint32_t extra,
                          uint32_t objectType) override {
    entries.push_back(std::string("object ") + key + " " + std::to_string(extra) + " " +
                      std::to_string(objectType));
    return 0;
  }
  // Compares whole entries, unlike the substring search on program text, so the trailing number
  // has to match too.
  bool Has(const std::string& entry) const {
    for (const std::string& e : entries)
      if (e == entry) return true;
    return false;
  }
  std::vector<std::string> entries;
};

// A shader that takes programs, or refuses them, and keeps its maps.
class HandingShader : public NiShader, public NiGeneratedProgramShader {
 public:
  uint32_t AddPass() override { return 0; }
  bool SetAlphaOverride(uint32_t, bool, bool, uint32_t, bool, uint32_t) override { return true; }
  void SetShaderDeclaration(NiShaderDeclaration*) override {}
  // Answers type 0 for the first program and 1 for the next, and the type selects the constant
  // map. This holds for one pass with the vertex program set first; a third program would get type
  // 1 again.
  bool SetPassProgram(uint32_t, NiGPUProgram* program, uint32_t& type) override {
    if (!takes) return false;
    type = programs.size() == 0 ? 0 : 1;
    programs.push_back(program);
    return true;
  }
  // Null stands for a shader without constant maps, which the generator has to report.
  NiShaderConstantMap* GetPassConstantMap(uint32_t, uint32_t type) override {
    return maps ? &map[type] : nullptr;
  }
  bool AddTextureStage(uint32_t, uint32_t&, const char* name, uint32_t,
                       uint32_t instance) override {
    // Name and instance run together, so the first base map reads Base0.
    stages.push_back(std::string(name) + std::to_string(instance));
    return true;
  }
  // Switches for the two failures tested: refusing programs, and having no constant map.
  bool takes = true, maps = true;
  std::vector<NiGPUProgram*> programs;
  KeepingMap map[2];
  std::vector<std::string> stages;
};

TEST_F(StandardProgramTest, GeneratedProgramsReachThePassWithTheirUniformsBound) {
  Make(kTargets[1]);
  // Gives the vertex cache a program object of its own, so the checks below can tell the two
  // programs apart.
  vertex_->program = new material_test::TextProgram;
  Programs s = Base();
  Unlit(s);
  Map(s, PD::BASEMAPCOUNT, 0, 0, 0);
  // Replaces the plain usage that Map wrote for output 0, so the vertex program now needs a
  // transform uniform.
  s.v.SetOutputUVUsage(0, 0, 1);  // through the base map's texture transform
  NiRenderPassDescriptor pass;
  pass.m_kVertexDesc = Describe(s.v, "NiStandardVertexProgramDescriptor");
  pass.m_kPixelDesc = Describe(s.p, "NiStandardPixelProgramDescriptor");
  // The cast is unchecked, so it relies on the material's body being a
  // NiFragmentMaterialGenerator.
  auto& body = *static_cast<NiFragmentMaterialGenerator*>(material_->GetBody());

  NiPointer<HandingShader> shader = new HandingShader;
  ASSERT_EQ(body.CreatePassPrograms(*material_, pass, shader, 0), 0u);
  ASSERT_EQ(shader->programs.size(), 2u);
  EXPECT_EQ(shader->programs[0], vertex_->program.Get());
  EXPECT_EQ(shader->programs[1], pixel_->program.Get());
  EXPECT_TRUE(shader->map[0].Has("predefined World 0"));
  // The uniform belongs to output 0, and the map reading that output is the base map, which gives
  // TexTransformBase.
  EXPECT_TRUE(shader->map[0].Has("predefined TexTransformBase 0"))
      << "the transform uniform names the map reading its output";
  // Either program may use the emissive colour; what counts is that it is bound in one of them.
  EXPECT_TRUE(shader->map[1].Has("predefined MaterialEmissive 0") ||
              shader->map[0].Has("predefined MaterialEmissive 0"));
  EXPECT_EQ(shader->stages, std::vector<std::string>{"Base0"});

  // A refused program and a missing constant map are reported.
  NiPointer<HandingShader> refusing = new HandingShader;
  refusing->takes = false;
  // The same pass is used again, so the refusal by the shader is what differs from the successful
  // call.
  EXPECT_EQ(body.CreatePassPrograms(*material_, pass, refusing, 0),
            uint32_t(NiFragmentMaterialGenerator::ERROR_PROGRAM_REFUSED));
  NiPointer<HandingShader> mapless = new HandingShader;
  // This shader accepts the programs, so the call gets as far as binding uniforms and fails there
  // with a different error.
  mapless->maps = false;
  EXPECT_EQ(body.CreatePassPrograms(*material_, pass, mapless, 0),
            uint32_t(NiFragmentMaterialGenerator::ERROR_UNIFORM));
}

}  // namespace
