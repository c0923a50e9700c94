// The fragment material's request loop: the shader cache by descriptor, the
// pass split, fallbacks, failed descriptors remembered, program caches, and
// the standard material the library makes for each renderer.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/ni_renderer.h"
#include "engine/material/ni_fragment_material_body.h"
#include "engine/material/ni_material_library.h"
#include "engine/material/ni_standard_material.h"
#include "engine/material/ni_standard_material_library.h"
#include "tests/engine/material/material_fixture.h"

namespace {

using material_test::MaterialTest;
using material_test::TextCache;
using Generator = NiFragmentMaterialGenerator;

// A shader that takes generated programs and gives passes, or not.
class PassShader : public NiShader, public NiGeneratedProgramShader {
 public:
  explicit PassShader(bool passes) : m_bPasses(passes) {}
  // Passes are numbered from 0 in the order they are added. A shader built with passes refused
  // answers kNoPass and leaves the counter at 0.
  uint32_t AddPass() override { return m_bPasses ? m_uiPasses++ : kNoPass; }
  bool SetAlphaOverride(uint32_t, bool, bool, uint32_t, bool, uint32_t) override { return true; }
  void SetShaderDeclaration(NiShaderDeclaration* declaration) override { m_spDecl = declaration; }
  NiPointer<NiShaderDeclaration> m_spDecl;
  bool m_bPasses;
  uint32_t m_uiPasses = 0;
};

// A material whose descriptor is the geometry pointer's low word, whose
// split gives `passes` passes (or an error), and whose shaders give passes
// when asked to.
class TestMaterial : public NiFragmentMaterial {
 public:
  TestMaterial() : NiFragmentMaterial("TestMaterial", 1, 0, 2, "TestDescriptor") {}
  // The geometry pointer is used as a number and not dereferenced, which is what lets the tests
  // pass small made-up addresses. Two requests with the same key yield equal descriptors; the
  // other three words keep their defaults.
  bool GenerateDescriptor(const NiGeometry* geometry, const NiSkinInstance*, const NiPropertyState*,
                          const NiDynamicEffectState*, NiMaterialDescriptor& d) override {
    d.m_kName = GetDescriptorName();
    d.m_aulWords[0] = uint32_t(reinterpret_cast<uintptr_t>(geometry));
    return true;
  }
  // Checks that the first pass arrives with its default blend modes 6 and 7, then spoils the
  // source mode. When one request splits more than once, as with fallbacks, the next call fails
  // unless the caller has reset the pass. The result is an error code, where 0 means success, and
  // count carries the number of passes.
  uint32_t GenerateShaderDescArray(const NiMaterialDescriptor&, NiRenderPassDescriptor* p, uint32_t,
                                   uint32_t& count) override {
    ++splits;
    EXPECT_EQ(p[0].m_uiSrcBlendMode, 6u);
    EXPECT_EQ(p[0].m_uiDestBlendMode, 7u);
    p[0].m_uiSrcBlendMode = 1;  // set back before the next split
    count = passes;
    return splitError;
  }
  // Counting here shows cache hits from outside: a request answered from the shader cache does not
  // raise shadersMade.
  NiShader* CreateShader(const NiMaterialDescriptor&) override {
    ++shadersMade;
    return new PassShader(shaderPasses);
  }
  bool InitializeShader(NiShader*, const NiMaterialDescriptor&, const NiRenderPassDescriptor*,
                        uint32_t) override {
    return true;
  }
  // Valid only for a material constructed while the material library is initialized; otherwise
  // GetBody() is null and this would dereference it.
  Generator& Body() { return *static_cast<Generator*>(GetBody()); }
  // Runs the full request path with key standing in for a geometry address. The other arguments
  // stay null, which GenerateDescriptor above accepts because it ignores them.
  NiShader* Request(uintptr_t key) {
    return GetCurrentShader(reinterpret_cast<const NiGeometry*>(key), nullptr, nullptr, nullptr, 0);
  }

  // Knobs read by the overrides above. A test may change them between requests, but a descriptor
  // already cached or marked as failed does not consult them again.
  uint32_t passes = 1;
  uint32_t splitError = 0;
  bool shaderPasses = true;
  int splits = 0;
  int shadersMade = 0;
};

class FragmentMaterialTest : public MaterialTest {
 protected:
  void SetUp() override {
    // The library comes up after the base fixture and goes down before it. Materials made in a
    // test need it to get a body.
    MaterialTest::SetUp();
    NiMaterialLibraryInit();
  }
  void TearDown() override {
    NiMaterialLibraryShutdown();
    MaterialTest::TearDown();
  }
};

TEST(FragmentMaterialBucket, HashOfTheFourWords) {
  NiMaterialDescriptor d;
  d.m_aulWords[0] = 1;
  d.m_aulWords[1] = 2;
  d.m_aulWords[2] = 3;
  d.m_aulWords[3] = 4;
  // Worked through: 1 * 33 + 2 = 35, 35 * 33 + 3 = 1158, 1158 * 33 + 4 = 38218, and 38218 % 37
  // gives bucket 34.
  EXPECT_EQ(Generator::GetDescriptorBucket(d), (((1u * 33 + 2) * 33 + 3) * 33 + 4) % 37);
  // The hash must wrap at 32 bits before the modulo. With wrapping this descriptor lands in bucket
  // 21; the same sum in 64 bits would give 10.
  d.m_aulWords[0] = 0xFFFFFFFFu;
  const uint32_t wrapped = ((0xFFFFFFFFu * 33u + 2u) * 33u + 3u) * 33u + 4u;
  EXPECT_EQ(Generator::GetDescriptorBucket(d), wrapped % 37);
}

TEST_F(FragmentMaterialTest, ShadersAreCachedByDescriptor) {
  NiPointer<TestMaterial> m = new TestMaterial;
  m->shaderPasses = false;  // every pass refused: the shader stands without passes
  NiShaderPtr first = m->Request(5);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsInitialized());
  // The second request for key 5 must return the very same object, and shadersMade staying at 1
  // shows that none was built and thrown away.
  EXPECT_EQ(m->Request(5), first.Get());
  EXPECT_EQ(m->shadersMade, 1);
  EXPECT_TRUE(m->IsShaderCurrent(first, reinterpret_cast<const NiGeometry*>(5), nullptr, nullptr,
                                 nullptr, 0));
  EXPECT_FALSE(m->IsShaderCurrent(first, reinterpret_cast<const NiGeometry*>(6), nullptr, nullptr,
                                  nullptr, 0));
  EXPECT_NE(m->Request(6), first.Get());
  EXPECT_EQ(m->Body().GetCachedShaderCount(), 2u);

  // The same cache keeps the shaders; another (or none) drops them.
  NiPointer<TextCache> cache = new TextCache({"vs_2_0"});
  m->SetProgramCache(cache, NiFragmentMaterial::PROGRAM_VERTEX);
  EXPECT_EQ(m->Body().GetCachedShaderCount(), 0u);
  // Refills the emptied cache with one shader, so that setting the same program cache again can be
  // seen to keep it.
  m->Request(5);
  m->SetProgramCache(cache, NiFragmentMaterial::PROGRAM_VERTEX);
  EXPECT_EQ(m->Body().GetCachedShaderCount(), 1u);
  m->SetProgramCache(nullptr, NiFragmentMaterial::PROGRAM_VERTEX);
  EXPECT_EQ(m->Body().GetCachedShaderCount(), 0u);
}

TEST_F(FragmentMaterialTest, FailedDescriptorsAreNotTriedAgain) {
  NiPointer<TestMaterial> m = new TestMaterial;
  // A non-zero result from the split fails the request. The second request for key 7 stops at the
  // remembered failure, so splits stays at 1.
  m->splitError = 1;
  EXPECT_EQ(m->Request(7), nullptr);
  EXPECT_EQ(m->Request(7), nullptr);
  EXPECT_EQ(m->splits, 1);
  m->splitError = 0;
  m->passes = 0;  // no pass is a failure too
  EXPECT_EQ(m->Request(8), nullptr);
  EXPECT_EQ(m->Body().GetFailedDescriptorCount(), 2u);

  // Only the type name differs: the same bucket, another key.
  NiMaterialDescriptor a, b;
  a.m_kName = "A";
  b.m_kName = "B";
  EXPECT_EQ(Generator::GetDescriptorBucket(a), Generator::GetDescriptorBucket(b));
  // Failures are matched on the type name as well as the words. Comparing buckets or words alone
  // would wrongly reject descriptor B after A has failed.
  m->Body().AddFailedDescriptor(a);
  EXPECT_TRUE(m->Body().IsFailedDescriptor(a));
  EXPECT_FALSE(m->Body().IsFailedDescriptor(b));

  // Unloading drops shaders, not failures.
  m->UnloadShaders();
  // The three are keys 7 and 8 and the descriptor named "A". Key 7 still fails without a new split
  // even though splitError is now 0, so splits remains at 2.
  EXPECT_EQ(m->Body().GetFailedDescriptorCount(), 3u);
  EXPECT_EQ(m->Request(7), nullptr);
  EXPECT_EQ(m->splits, 2);
}

// A fallback is a plain function pointer and cannot capture anything, so its counter and its limit
// live in globals. The test sets both before each request.
int g_fallbackCalls = 0;
int g_fallbackTrues = 0;
bool CountingFallback(const NiMaterialDescriptor&, uint32_t errors, uint32_t,
                      NiRenderPassDescriptor*, uint32_t, uint32_t&, uint32_t& state) {
  ++g_fallbackCalls;
  // Both programs are missing: no program cache holds them.
  EXPECT_EQ(errors, Generator::ERROR_PIXEL_MISSING | Generator::ERROR_VERTEX_MISSING);
  // state counts the calls made to the current fallback and starts again from 0 for the next one.
  // With a limit of 3 the calls return true, true, true, false.
  return ++state <= uint32_t(g_fallbackTrues);
}

TEST_F(FragmentMaterialTest, FallbacksRewriteUntilTheyGiveUp) {
  struct Case {
    const char* name;
    std::vector<NiFragmentMaterial::FallbackFunction> fallbacks;
    int trues;
    int calls;
    int splits;
  };
  // A fallback is called until it returns false, so it runs trues + 1 times. The split runs once
  // at first and once more for each fallback that is not null. Two fallbacks with a limit of 1
  // therefore make 2 * 2 = 4 calls and 1 + 2 = 3 splits, while the null entry adds neither.
  const Case cases[] = {
      {"none: the first failure fails", {}, 0, 0, 1},
      {"one that gives up at once", {&CountingFallback}, 0, 1, 2},
      {"one that rewrites three times", {nullptr, &CountingFallback}, 3, 4, 2},
      {"two in turn", {&CountingFallback, &CountingFallback}, 1, 4, 3},
  };
  for (const Case& c : cases) {
    NiPointer<TestMaterial> m = new TestMaterial;
    for (auto f : c.fallbacks) m->AddFallbackFunction(f);
    g_fallbackCalls = 0;
    g_fallbackTrues = c.trues;
    EXPECT_EQ(m->Request(9), nullptr) << c.name;
    EXPECT_EQ(g_fallbackCalls, c.calls) << c.name;
    EXPECT_EQ(m->splits, c.splits) << c.name;
    // The descriptor is rebuilt through GenerateDescriptor so that it carries the same type name
    // as the request's; words alone would not match the failed entry.
    EXPECT_TRUE(m->Body().IsFailedDescriptor([&] {
      NiMaterialDescriptor d;
      m->GenerateDescriptor(reinterpret_cast<const NiGeometry*>(9), nullptr, nullptr, nullptr, d);
      return d;
    }()))
        << c.name;
  }
}

TEST_F(FragmentMaterialTest, BaseGenerationLooksUpTheCacheByKey) {
  NiPointer<TestMaterial> m = new TestMaterial;
  NiPointer<TextCache> cache = new TextCache({"vs_2_0"});
  m->SetProgramCache(cache, NiFragmentMaterial::PROGRAM_VERTEX);
  NiMaterialDescriptor d;
  d.m_aulWords[1] = 0xAB;
  NiMaterialResourcePtr uniform = new NiMaterialResource;
  // The key is the four words in hex, so 0xAB in word 1 shows up in the second group. The lookup
  // has to hand back both the program and the uniforms kept with it.
  cache->Keep("00000000-000000AB-00000000-00000000", cache->program, {uniform});
  NiMaterialResourceSet uniforms;
  EXPECT_EQ(m->Body().GenerateVertexProgram(*m, d, uniforms), cache->program.Get());
  ASSERT_EQ(uniforms.size(), 1u);
  EXPECT_EQ(uniforms[0].Get(), uniform.Get());
  EXPECT_EQ(m->Body().GeneratePixelProgram(*m, d, uniforms), nullptr) << "no pixel cache";

  NiMaterialDescriptor other;
  other.m_aulWords[3] = 1;
  // The mark goes into the vertex program cache under the descriptor's key. Retrieval then returns
  // null with failed set, which tells a known failure from a program that is simply absent.
  m->Body().MarkProgramFailed(*m, NiFragmentMaterial::PROGRAM_VERTEX, other);
  bool failed = false;
  EXPECT_EQ(cache->RetrieveProgram("00000000-00000000-00000000-00000001", uniforms, failed),
            nullptr);
  EXPECT_TRUE(failed);
  // Only the pixel program is reported: the vertex program is present, and a null third program is
  // no error.
  EXPECT_EQ(m->Body().ValidatePrograms(cache->program, nullptr, nullptr),
            uint32_t(Generator::ERROR_PIXEL_MISSING));
}

TEST_F(FragmentMaterialTest, TypeNamesAndUVSets) {
  struct Case {
    const char* text;
    uint32_t code;
  };
  // Matching ignores case, and "int" and "uint" share code 3. An unknown or empty text gives 0, as
  // null does.
  for (const Case& c :
       {Case{"bool", 1}, Case{"INT", 3}, Case{"uint", 3}, Case{"float", 4}, Case{"Float2", 5},
        Case{"float3", 6}, Case{"float4", 7}, Case{"FLOAT3X3", 8}, Case{"float4x4", 9},
        Case{"sampler", 11}, Case{"float4x3", 0}, Case{"", 0}})
    EXPECT_EQ(Generator::GetTypeFromString(c.text), c.code) << c.text;
  EXPECT_EQ(Generator::GetTypeFromString(nullptr), 0u);
  // The two tables are not inverses: "float3x3" maps to 8, but 8 maps back to "float4x3", and the
  // text "float4x3" has no code at all. Do not rely on a round trip.
  EXPECT_STREQ(Generator::GetStringFromType(8), "float4x3");
  EXPECT_STREQ(Generator::GetStringFromType(10), "float4");
  EXPECT_STREQ(Generator::GetStringFromType(3), "int");
  // Codes without a name give a string that does not exist, as opposed to an empty one.
  EXPECT_FALSE(Generator::GetStringFromType(0).Exists());
  EXPECT_FALSE(Generator::GetStringFromType(2).Exists());
  EXPECT_FALSE(Generator::GetStringFromType(12).Exists());
  EXPECT_STREQ(Generator::GetUVSetName(3), "UVSet3");
}

TEST_F(FragmentMaterialTest, UniformsAddedToTheUniformsNode) {
  NiPointer<NiFragmentMaterial> standard =
      static_cast<NiFragmentMaterial*>(NiCreateStandardMaterial());
  NiPointer<TestMaterial> plain = new TestMaterial;
  auto& body = plain->Body();
  NiMaterialNodePtr uniforms = new NiMaterialResourceProducerNode("Uniforms", "Uniform");

  // "Diffuse" of the object "Point": index 1 alone takes no suffix.
  struct ObjectCase {
    uint32_t index;
    const char* variable;
  };
  for (const ObjectCase& c : {ObjectCase{0, "g_PointDiffuse0"}, ObjectCase{1, "g_PointDiffuse"},
                              ObjectCase{2, "g_PointDiffuse2"}}) {
    // Code 6 selects the semantic and the type, here Diffuse and float4. The index goes into the
    // variable name and is also kept as extra data, while the 2 before it is kept as object data.
    NiMaterialResource* r = Generator::AddObjectConstant(uniforms, 6, 2, c.index, "Point", 1);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->GetVariable(), c.variable);
    EXPECT_STREQ(r->GetSemantic(), "Diffuse");
    EXPECT_STREQ(r->GetType(), "float4");
    EXPECT_EQ(r->GetSource(), 1u);
    EXPECT_EQ(r->GetObjectData(), 2u);
    EXPECT_EQ(r->GetExtraData(), c.index);
  }
  EXPECT_STREQ(Generator::AddObjectConstant(uniforms, 12, 2, 1, nullptr, 1)->GetType(), "float4x4");
  // Reuse goes by variable name, so asking twice returns the same resource and the shader declares
  // the uniform once.
  EXPECT_EQ(Generator::AddObjectConstant(uniforms, 6, 2, 1, "Point", 1),
            uniforms->GetOutputResourceByVariableName("g_PointDiffuse"))
      << "an output of the same variable is reused";

  // Predefined constants: the standard material appends a non-zero index.
  NiMaterialResource* eye = body.AddPredefinedConstant(*plain, uniforms, 78, 4, 1, 2);
  ASSERT_NE(eye, nullptr);
  EXPECT_STREQ(eye->GetVariable(), "g_EyePos");
  EXPECT_STREQ(eye->GetSemantic(), "EyePos");
  EXPECT_STREQ(eye->GetType(), "float4");
  EXPECT_EQ(eye->GetSource(), 2u);
  EXPECT_EQ(eye->GetExtraData(), 2u);
  EXPECT_STREQ(body.AddPredefinedConstant(*standard, uniforms, 78, 4, 1, 2)->GetVariable(),
               "g_EyePos2");
  EXPECT_STREQ(body.AddPredefinedConstant(*standard, uniforms, 5, 3, 1, 0)->GetType(), "float4x3");
  EXPECT_STREQ(body.AddPredefinedConstant(*standard, uniforms, 33, 3, 30, 0)->GetVariable(),
               "g_BoneMatrix3");

  NiMaterialResource* cube = Generator::AddTextureSampler(uniforms, "EnvMap", 1, 0, 8);
  EXPECT_STREQ(cube->GetVariable(), "EnvMap");
  EXPECT_STREQ(cube->GetType(), "samplerCUBE");
  // Index 2 changes the variable name only. The semantic stays "Decal", and the index is still
  // available as extra data.
  NiMaterialResource* decal = Generator::AddTextureSampler(uniforms, "Decal", 0, 2, 0);
  EXPECT_STREQ(decal->GetVariable(), "Decal2");
  EXPECT_STREQ(decal->GetSemantic(), "Decal");
  EXPECT_STREQ(decal->GetType(), "sampler2D");
  EXPECT_EQ(decal->GetExtraData(), 2u);

  NiMaterialResource* attribute = Generator::AddAttributeConstant(uniforms, "Tint", 7, 1);
  EXPECT_STREQ(attribute->GetType(), "float4");
  EXPECT_EQ(attribute->GetSource(), 4u);
  NiMaterialResource* global = Generator::AddGlobalConstant(uniforms, "Wind", 8, 2);
  EXPECT_STREQ(global->GetType(), "float4x3");
  EXPECT_EQ(global->GetSource(), 5u);
  EXPECT_EQ(global->GetCount(), 2u);
  EXPECT_STREQ(global->GetVariable(), "Wind");
}

// Each renderer's default material is the standard one, over a library of
// its own; fragments come from it as clones.
TEST_F(FragmentMaterialTest, TheStandardMaterialHoldsTheStandardLibrary) {
  NiMaterialPtr made = NiCreateStandardMaterial();
  ASSERT_TRUE(made->GetClassRecord()->IsKindOf(&NiStandardMaterial::ms_RTTI));
  auto* standard = static_cast<NiStandardMaterial*>(made.Get());
  EXPECT_STREQ(standard->GetName(), "NiStandardMaterial");
  EXPECT_STREQ(standard->GetDescriptorName(), "NiStandardMaterialDescriptor");
  // The version packs two numbers, one in the upper 16 bits and one in the lower: (16 << 16) + 1 =
  // 1048577 for vertex programs. The geometry version has 0 in the upper half and is therefore
  // just 1.
  EXPECT_EQ(standard->GetProgramVersion(NiFragmentMaterial::PROGRAM_VERTEX), (16u << 16) + 1);
  EXPECT_EQ(standard->GetProgramVersion(NiFragmentMaterial::PROGRAM_PIXEL), (26u << 16) + 1);
  EXPECT_EQ(standard->GetProgramVersion(NiFragmentMaterial::PROGRAM_GEOMETRY), 1u);
  EXPECT_EQ(NiStandardMaterialFragmentsBuilt(), GetStandardMaterialFragmentRows().size());
  auto& body = *static_cast<Generator*>(standard->GetBody());
  NiMaterialNodePtr a = body.FindFragment("TransformPosition");
  NiMaterialNodePtr b = body.FindFragment("TransformPosition");
  ASSERT_NE(a, nullptr);
  // Separate objects let a caller rename or rebind one node without touching the next user's copy.
  EXPECT_NE(a.Get(), b.Get());
  EXPECT_EQ(body.FindFragment("Nothing"), nullptr);
  // It describes nothing yet, so it makes no shader and the renderer's own
  // path draws.
  EXPECT_EQ(standard->GetCurrentShader(nullptr, nullptr, nullptr, nullptr, 0), nullptr);

  // Without the library the material has no body and makes no shader.
  NiMaterialLibraryShutdown();
  // Construction must come after the shutdown above, because this checks a material made while no
  // library is there to give it a body.
  NiPointer<NiFragmentMaterial> bare = new NiFragmentMaterial("Bare", 1, 0, 1, "Bare");
  EXPECT_EQ(bare->GetBody(), nullptr);
  EXPECT_EQ(bare->GetProgramVersion(NiFragmentMaterial::PROGRAM_PIXEL), 1u << 16);
  // Brings the library back so that the shutdown in TearDown has an initialized library to close.
  NiMaterialLibraryInit();
}

}  // namespace
