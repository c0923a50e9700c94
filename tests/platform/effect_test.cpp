/*
 * Checks how effect text, or its compiled form, becomes an effect object and what that object
 * sends to a state manager as its passes run. The fixture builds one sample effect before each of
 * its tests; the tests then ask for handles by name or index, where 0 means nothing was found, and
 * read or set values through them. Tests that run passes keep an order: SetDevice and
 * SetStateManager, SetTechnique, Begin, BeginPass, EndPass, End. Tables of malformed text and
 * spoiled bytes check that creation fails with a message.
 */
#include "platform/effect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <ostream>

#include "tests/support/case_names.h"
#include "tests/support/gpu_scenes.h"
#include "tools/lib/compiled_effect_writer.h"
#include "tools/lib/effect_box_fx.h"

namespace {

using namespace plat::fx;

// The pair of nulls ends the list, since no count is passed. The value of _DX9 carries a line
// break, which must not upset the #if in kText that tests it.
const Macro kMacros[] = {{"ZURIDOZE", "1"}, {"_DX9", "1\n"}, {nullptr, nullptr}};

// Serves include files from memory. A name that is not in the map makes Open return false and
// leaves the caller's bytes as they were, which is how the MissingInclude row gets its message.
class Includes : public IncludeHandler {
 public:
  bool Open(const std::string& name, std::string* bytes) override {
    auto it = files.find(name);
    if (it == files.end()) return false;
    *bytes = it->second;
    return true;
  }
  std::map<std::string, std::string> files;
};

// The sample effect. Its #if holds only when both macros arrive, so Broken appears if either is
// lost. With the include's ScaleFactor it declares eight parameters, while Hidden is static and
// stays out of that count. Only Offsets names a register of its own, which leaves a gap in the
// numbering that the register test relies on.
const char* kText = R"(
#include "common.fxh"
#if _DX9 && defined(ZURIDOZE)
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
#else
float4x4 Broken;
#endif
/* a block comment
   over two lines */
float4 RimColour : ATTRIBUTE <string desc = "rim"; float uimin = -1; bool hidden = false;> = {0, 1, 1, 1};
float Unused = 2.5;
static float Hidden = 1;
row_major float3x3 Tilt = {1, 2, 3, 4, 5, 6, 7, 8, 9};
float2 Offsets[3] : register(c12);
texture BaseTexture <string NTM = "base";>;
sampler2D BaseSampler = sampler_state { Texture = (BaseTexture); MinFilter = Linear; };
struct VsIn { float4 pos : POSITION; float3 normal : NORMAL0; };
float4 Lit(VsIn v, uniform float k, out float4 unused : COLOR1) : POSITION {
  return mul(v.pos, WorldViewProj) * Scale(k);
}
float4 Rim(float2 uv : TEXCOORD0, float3 n : NORMAL) : POSITION { return RimColour; }
float4 Base(float2 uv : TEXCOORD0) : COLOR { return tex2D(BaseSampler, uv); }
float4 Glow() : COLOR { return RimColour; }
technique Box <string shadername = "EffectBox"; int implementation = 0;> {
  pass Lit { VertexShader = compile vs_2_0 Lit(1.0); PixelShader = compile ps_2_0 Base(); }
  pass Rim < bool additive = true; > {
    AlphaBlendEnable = true;
    DestBlend[0] = One;
    VertexShader = compile vs_3_0 Rim();
    PixelShader = compile ps_3_0 Glow();
  }
}
technique Plain { pass { PixelShader = compile ps_2_0 Glow(); } }
)";

class EffectText : public ::testing::Test {
 protected:
  void SetUp() override {
    // The include must be in the map before CreateEffect, which opens it during the call. Scale
    // reads ScaleFactor above its declaration, so the search for used parameters has to cope with
    // a name declared later.
    includes_.files["common.fxh"] =
        "float Scale(float k) { return k * ScaleFactor; }\n"
        "float ScaleFactor = 2;\n";
    std::string errors;
    effect_ = CreateEffect(kText, kMacros, &includes_, &errors);
    ASSERT_TRUE(effect_) << errors;
  }
  Handle Param(const char* name) const { return effect_->GetParameterByName(name); }
  // Declared before effect_ and so destroyed after it: the handler outlives the effect that was
  // created with its address.
  Includes includes_;
  std::unique_ptr<Effect> effect_;
};

TEST_F(EffectText, ParametersInDeclarationOrderWithTheirShapes) {
  const EffectDesc desc = effect_->GetDesc();
  EXPECT_EQ(desc.parameters, 8u) << "static variables are not parameters";
  EXPECT_EQ(desc.techniques, 2u);
  ParameterDesc d;
  ASSERT_TRUE(effect_->GetParameterDesc(effect_->GetParameter(0), &d));
  EXPECT_EQ(d.name, "ScaleFactor") << "the include's declarations come first";
  ASSERT_TRUE(effect_->GetParameterDesc(Param("WorldViewProj"), &d));
  EXPECT_EQ(d.semantic, "WORLDVIEWPROJECTION");
  EXPECT_EQ(d.parameterClass, Class::kMatrixColumns);
  EXPECT_EQ(d.rows, 4u);
  // Handle 0 means no such parameter: the #else branch was dropped.
  EXPECT_EQ(Param("Broken"), 0u);
  ASSERT_TRUE(effect_->GetParameterDesc(Param("Tilt"), &d));
  EXPECT_EQ(d.parameterClass, Class::kMatrixRows);
  ASSERT_TRUE(effect_->GetParameterDesc(Param("Offsets"), &d));
  // The array length and the vector width are told apart: float2 Offsets[3] has 3 elements of 2
  // columns each.
  EXPECT_EQ(d.elements, 3u);
  EXPECT_EQ(d.columns, 2u);
  EXPECT_EQ(d.reg, 12);
  ASSERT_TRUE(effect_->GetParameterDesc(Param("BaseSampler"), &d));
  EXPECT_EQ(d.type, Type::kSampler2D);
  EXPECT_EQ(d.parameterClass, Class::kObject);
}

TEST_F(EffectText, AnnotationsAndValues) {
  const Handle rim = Param("RimColour");
  ParameterDesc d;
  ASSERT_TRUE(effect_->GetParameterDesc(rim, &d));
  EXPECT_EQ(d.annotations, 3u);
  std::string text;
  ASSERT_TRUE(effect_->GetString(effect_->GetAnnotationByName(rim, "desc"), &text));
  EXPECT_EQ(text, "rim");
  float f = 0;
  // Annotations are numbered from 0 in the order written, desc, uimin, hidden, so 1 is uimin. Its
  // value also shows that a minus sign in an initialiser is kept.
  ASSERT_TRUE(effect_->GetFloat(effect_->GetAnnotation(rim, 1), &f));
  EXPECT_EQ(f, -1.0f);
  float v[4];
  ASSERT_TRUE(effect_->GetVector(rim, v));
  EXPECT_EQ(v[1], 1.0f);
  EXPECT_FALSE(effect_->GetString(rim, &text)) << "a vector is no string";
  float m[16];
  // Tilt is 3x3 but is read into a 4x4 laid out in rows of four. Its values 1, 2, 3 land in m[0]
  // to m[2], the second row starts at m[4] with 4, and m[15] lies outside the 3x3 part.
  ASSERT_TRUE(effect_->GetMatrix(Param("Tilt"), m));
  EXPECT_EQ(m[1], 2.0f);
  EXPECT_EQ(m[4], 4.0f);
  EXPECT_EQ(m[15], 1.0f) << "missing elements are the identity's";
  ASSERT_TRUE(effect_->GetMatrixTranspose(Param("Tilt"), m));
  // The transpose puts the first column, 1, 4, 7, where the first row was, so m[1] is now 4.
  EXPECT_EQ(m[1], 4.0f);
  const float twos[4] = {2, 2, 2, 2};
  ASSERT_TRUE(effect_->SetVector(rim, twos));
  ASSERT_TRUE(effect_->GetVector(rim, v));
  EXPECT_EQ(v[3], 2.0f);
  // Each element takes four floats here although Offsets is a float2 array, so three elements fill
  // the 12 floats. Asking for a fourth has to fail, as neither the parameter nor this buffer has
  // one.
  float offsets[12];
  ASSERT_TRUE(effect_->GetVectorArray(Param("Offsets"), offsets, 3));
  EXPECT_FALSE(effect_->GetVectorArray(Param("Offsets"), offsets, 4));
  // Starts at a value that is not the one set below, so reading 7 proves that GetTexture wrote it.
  uint32_t texture = 9;
  ASSERT_TRUE(effect_->SetTexture(Param("BaseTexture"), 7));
  ASSERT_TRUE(effect_->GetTexture(Param("BaseTexture"), &texture));
  EXPECT_EQ(texture, 7u);
  // Handle 0 and a number that was never handed out must both be refused rather than looked up.
  EXPECT_FALSE(effect_->GetFloat(0, &f));
  EXPECT_FALSE(effect_->GetFloat(999, &f));
}

TEST_F(EffectText, TechniquesPassesVersionsAndInputs) {
  const Handle box = effect_->GetTechniqueByName("Box");
  TechniqueDesc t;
  ASSERT_TRUE(effect_->GetTechniqueDesc(box, &t));
  EXPECT_EQ(t.passes, 2u);
  EXPECT_EQ(t.annotations, 2u);
  PassDesc lit, rim;
  ASSERT_TRUE(effect_->GetPassDesc(effect_->GetPass(box, 0), &lit));
  ASSERT_TRUE(effect_->GetPassDesc(effect_->GetPass(box, 1), &rim));
  // The version word holds the program kind in its upper half, 0xFFFE for vertex and 0xFFFF for
  // pixel, then the major and minor numbers in a byte each: vs_2_0 gives 0xFFFE0200 and ps_3_0
  // gives 0xFFFF0300.
  EXPECT_EQ(ProfileVersion(lit.vertexProfile), 0xFFFE0200u);
  EXPECT_EQ(ProfileVersion(rim.pixelProfile), 0xFFFF0300u);
  EXPECT_EQ(rim.annotations, 1u);
  // Lit takes its inputs through the struct VsIn, which is opened into its members. Its uniform k
  // and its out parameter are no vertex inputs and are left out. POSITION without a digit and
  // NORMAL0 both get index 0.
  EXPECT_EQ(lit.vertexInputs, (std::vector<Semantic>{{"POSITION", 0}, {"NORMAL", 0}}));
  EXPECT_EQ(rim.vertexInputs, (std::vector<Semantic>{{"TEXCOORD", 0}, {"NORMAL", 0}}));
  PassDesc plain;
  // Plain has one unnamed pass with a pixel program only, so the pass is reached by index and its
  // vertex function is empty.
  ASSERT_TRUE(effect_->GetPassDesc(effect_->GetPass(effect_->GetTechnique(1), 0), &plain));
  EXPECT_TRUE(plain.vertexFunction.empty());
  // Box has passes 0 and 1, so index 2 gives the null handle.
  EXPECT_EQ(effect_->GetPass(box, 2), 0u);
}

TEST_F(EffectText, ATechniqueUsesWhatItsProgramsAndStatesReach) {
  // Handles by index follow the order of the techniques in the text: 0 is Box and 1 is Plain.
  const Handle box = effect_->GetTechnique(0), plain = effect_->GetTechnique(1);
  EXPECT_TRUE(effect_->IsParameterUsed(Param("WorldViewProj"), box));
  // The chain is pass Lit, function Lit, its call to Scale, then ScaleFactor. For the texture it
  // is function Base, BaseSampler, then the Texture state inside the sampler.
  EXPECT_TRUE(effect_->IsParameterUsed(Param("ScaleFactor"), box)) << "through a called function";
  EXPECT_TRUE(effect_->IsParameterUsed(Param("BaseTexture"), box)) << "through its sampler";
  EXPECT_FALSE(effect_->IsParameterUsed(Param("Unused"), box));
  // Plain runs only Glow, which reads RimColour. That Lit uses WorldViewProj elsewhere in the same
  // text must not count here.
  EXPECT_FALSE(effect_->IsParameterUsed(Param("WorldViewProj"), plain));
  EXPECT_TRUE(effect_->IsParameterUsed(Param("RimColour"), plain));
}

// One text that must be refused, with the full message expected for it.
struct BadCase {
  const char* name;
  const char* text;
  const char* message;
};
// GoogleTest finds this by argument lookup and prints the case name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadText : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadText, IsRefusedWithAMessage) {
  Includes none;
  std::string errors;
  // The shared macros are passed here too, so the #ifdef _DX9 row enters its branch and fails for
  // the missing #endif alone. The message is compared whole, so a change of wording has to be made
  // in the table as well.
  EXPECT_EQ(CreateEffect(GetParam().text, kMacros, &none, &errors), nullptr);
  EXPECT_EQ(errors, GetParam().message);
}

// Several rows guard against input that is small but costly. DoublingMacros starts with two words
// in A0 and doubles at each step: A9 stands for 2^10 words and B9 for 2^20, so expansion needs a
// limit. DeepIf opens many brackets in one condition, which would otherwise deepen the evaluation
// with each one. HugeArray asks for 100000 elements in a single line.
INSTANTIATE_TEST_SUITE_P(
    Table, BadText,
    ::testing::Values(
        BadCase{"UnclosedIf", "#ifdef _DX9\nfloat a;\n", "effect: #if without #endif"},
        BadCase{"MissingInclude", "#include \"gone.fxh\"\n",
                "effect: cannot open include file gone.fxh"},
        BadCase{"MacroWithArguments", "#define F(x) x\n",
                "effect: macro F takes arguments, which are not supported"},
        BadCase{"UnknownType", "wibble a;\n", "effect: unknown type wibble"},
        BadCase{"UnclosedFunction", "float f() { return 1;\n", "effect: a block is not closed"},
        BadCase{"UnknownProfile",
                "float4 f() : COLOR { return 0; }\ntechnique t { pass { PixelShader = compile "
                "ps_9 f(); } }",
                "effect: unknown profile ps_9"},
        BadCase{"UndeclaredFunction", "technique t { pass { PixelShader = compile ps_2_0 g(); } }",
                "effect: function g is not declared"},
        BadCase{"HugeArray", "float a[100000];\n", "effect: array a has a bad size"},
        BadCase{"DoublingMacros",
                "#define A0 x x\n#define A1 A0 A0\n#define A2 A1 A1\n#define A3 A2 A2\n"
                "#define A4 A3 A3\n#define A5 A4 A4\n#define A6 A5 A5\n#define A7 A6 A6\n"
                "#define A8 A7 A7\n#define A9 A8 A8\n#define B0 A9 A9\n#define B1 B0 B0\n"
                "#define B2 B1 B1\n#define B3 B2 B2\n#define B4 B3 B3\n#define B5 B4 B4\n"
                "#define B6 B5 B5\n#define B7 B6 B6\n#define B8 B7 B7\n#define B9 B8 B8\nB9\n",
                "effect: macros expand too far"},
        BadCase{"DeepIf",
                "#if ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1\n",
                "effect: #if nests too deeply"}),
    CaseName());

TEST(EffectTextMacros, AMacroIsNotExpandedInsideItself) {
  std::string errors;
  // Tint expands to itself, so a second expansion of the result would never end. The name must
  // come out as Tint and be declared under it. Null is accepted for both the macros and the
  // include handler when neither is needed.
  auto effect = CreateEffect("#define Tint Tint\nfloat4 Tint;\n", nullptr, nullptr, &errors);
  ASSERT_TRUE(effect) << errors;
  EXPECT_NE(effect->GetParameterByName("Tint"), 0u);
}

TEST(EffectTextIncludes, NestingStopsAtSixteen) {
  Includes self;
  // The file includes itself and the handler supplies it each time, so only a limit on nesting can
  // end the reading.
  self.files["loop.fxh"] = "#include \"loop.fxh\"\n";
  std::string errors;
  EXPECT_EQ(CreateEffect("#include \"loop.fxh\"\n", nullptr, &self, &errors), nullptr);
  EXPECT_EQ(errors, "effect: includes nest too deeply");
}

}  // namespace

namespace {

// Keeps what an effect sends, by kind and number.
class KeptStates : public StateManager {
 public:
  // Counts references without ever deleting, because the tests keep this object on the stack. The
  // count is unsigned and starts at 0, so one Release too many would wrap to a huge number and
  // fail the check for 0.
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  // Calls whose values are not kept still answer kOk, so they look like success to the effect.
  plat::gpu::Result SetTransform(plat::gpu::Transform, const float*) override { return kOk; }
  plat::gpu::Result SetMaterial(const plat::gpu::Material&) override { return kOk; }
  plat::gpu::Result SetLight(uint32_t, const plat::gpu::Light&) override { return kOk; }
  plat::gpu::Result LightEnable(uint32_t, bool) override { return kOk; }
  plat::gpu::Result SetRenderState(uint32_t s, uint32_t v) override {
    renderStates[s] = v;
    return kOk;
  }
  plat::gpu::Result SetTexture(uint32_t stage, plat::gpu::Handle t) override {
    textures[stage] = t;
    return kOk;
  }
  plat::gpu::Result SetTextureStageState(uint32_t, uint32_t, uint32_t) override { return kOk; }
  plat::gpu::Result SetSamplerState(uint32_t sampler, uint32_t s, uint32_t v) override {
    // Packs sampler and state into one key, which stays unique while state numbers are below 100.
    // State 6 of sampler 2 would be 206; for sampler 0 the key is the state number itself, so the
    // test can look it up directly.
    samplerStates[sampler * 100 + s] = v;
    return kOk;
  }
  plat::gpu::Result SetFVF(uint32_t) override { return kOk; }
  plat::gpu::Result SetVertexShader(plat::gpu::Handle p) override {
    vertexProgram = p;
    return kOk;
  }
  plat::gpu::Result SetPixelShader(plat::gpu::Handle p) override {
    pixelProgram = p;
    return kOk;
  }
  plat::gpu::Result SetVertexShaderConstantF(uint32_t start, const float* v, uint32_t n) override {
    Keep(vertex, start, v, n);
    return kOk;
  }
  plat::gpu::Result SetVertexShaderConstantI(uint32_t, const int32_t*, uint32_t) override {
    return kOk;
  }
  plat::gpu::Result SetVertexShaderConstantB(uint32_t, const int32_t*, uint32_t) override {
    return kOk;
  }
  plat::gpu::Result SetPixelShaderConstantF(uint32_t start, const float* v, uint32_t n) override {
    Keep(pixel, start, v, n);
    return kOk;
  }
  plat::gpu::Result SetPixelShaderConstantI(uint32_t, const int32_t*, uint32_t) override {
    return kOk;
  }
  plat::gpu::Result SetPixelShaderConstantB(uint32_t, const int32_t*, uint32_t) override {
    return kOk;
  }
  static void Keep(std::map<uint32_t, std::vector<float>>& file, uint32_t start, const float* v,
                   uint32_t n) {
    // Splits a run of n registers into one entry per register, four floats each: start 5 with n 2
    // puts v[0] to v[3] under 5 and v[4] to v[7] under 6. The floats are copied, so v need not
    // last beyond the call, but it must hold 4 * n of them.
    for (uint32_t r = 0; r < n; ++r) file[start + r].assign(v + r * 4, v + r * 4 + 4);
  }
  static constexpr plat::gpu::Result kOk = plat::gpu::Result::kOk;
  uint32_t refs = 0;
  // Looking up a missing key with [] adds it as 0, so a state that was never sent reads as 0, not
  // as an error.
  std::map<uint32_t, uint32_t> renderStates, textures, samplerStates;
  plat::gpu::Handle vertexProgram = 0, pixelProgram = 0;
  // Vertex and pixel programs number their constants separately, so register 5 can hold different
  // values in each.
  std::map<uint32_t, std::vector<float>> vertex, pixel;
};

}  // namespace

TEST_F(EffectText, ParametersTakeRegistersThatTheProgramSourceDeclares) {
  struct Row {
    const char* name;
    int32_t first;
    uint32_t count;
  };
  // Explicit registers stay; the rest follow in declaration order (the
  // include's ScaleFactor comes first); samplers count units of their own.
  const Row rows[] = {{"ScaleFactor", 0, 1}, {"WorldViewProj", 1, 4}, {"RimColour", 5, 1},
                      {"Unused", 6, 1},      {"Tilt", 7, 3},          {"Offsets", 12, 3},
                      {"BaseSampler", 0, 1}};
  for (const Row& r : rows) {
    // Both start at values that differ from the expected ones, so a call that returns true without
    // writing is caught: no row starts at -1 or has a count of 0.
    int32_t first = -1;
    uint32_t count = 0;
    EXPECT_TRUE(effect_->GetParameterRegisters(Param(r.name), &first, &count)) << r.name;
    EXPECT_EQ(first, r.first) << r.name;
    EXPECT_EQ(count, r.count) << r.name;
  }
  // A texture has no register; only its sampler does. Null is passed for both results because
  // nothing is to be written.
  EXPECT_FALSE(effect_->GetParameterRegisters(Param("BaseTexture"), nullptr, nullptr));
  const std::string& source = effect_->GetProgramSource();
  // The source given to the shader compiler has the chosen registers written into its
  // declarations. Techniques, sampler states, annotations and textures are taken out, as the check
  // after this one confirms.
  for (const char* line :
       {"float4x4 WorldViewProj : register(c1);", "row_major float3x3 Tilt : register(c7);",
        "float2 Offsets[3] : register(c12);", "sampler2D BaseSampler : register(s0);",
        "static float Hidden = 1;"})
    EXPECT_NE(source.find(line), std::string::npos) << line << "\n" << source;
  for (const char* gone : {"technique", "sampler_state", "BaseTexture", "uimin"})
    EXPECT_EQ(source.find(gone), std::string::npos) << gone;
}

TEST_F(EffectText, APassSendsItsProgramsStatesAndRegistersThroughTheStateManager) {
  auto system = plat::gpu::CreateRecordingSystem();
  std::unique_ptr<plat::gpu::Device> device;
  ASSERT_EQ(
      plat::gpu::CreateDeviceWithFallbacks(*system, 0, gpu_scenes::SmallTarget(), &device, nullptr),
      plat::gpu::Result::kOk);
  KeptStates kept;
  effect_->SetDevice(device.get());
  effect_->SetStateManager(&kept);
  // Setting the manager takes exactly one reference, which the effect gives back when it is
  // destroyed.
  EXPECT_EQ(kept.refs, 1u);
  const Handle box = effect_->GetTechniqueByName("Box");
  ASSERT_TRUE(effect_->SetTechnique(box));
  EXPECT_TRUE(effect_->ValidateTechnique(box));
  EXPECT_FALSE(effect_->BeginPass(0)) << "outside Begin";
  uint32_t passes = 0;
  ASSERT_TRUE(effect_->Begin(&passes, 7));
  EXPECT_EQ(passes, 2u);
  const float cyan[4] = {0, 1, 1, 1};
  ASSERT_TRUE(effect_->SetVector(Param("RimColour"), cyan));
  float m[16];
  // Each element holds its own index, so the registers expected below show directly which element
  // went where.
  for (int i = 0; i < 16; ++i) m[i] = float(i);
  ASSERT_TRUE(effect_->SetMatrix(Param("WorldViewProj"), m));
  ASSERT_TRUE(effect_->SetTexture(Param("BaseTexture"), 42));

  // Pass 1 is Rim, whose programs read only RimColour. The checks below still find the matrix, the
  // texture and the other constants, so a pass sends the registers of parameters its own programs
  // do not use.
  ASSERT_TRUE(effect_->BeginPass(1));
  EXPECT_FALSE(effect_->BeginPass(0)) << "already in a pass";
  EXPECT_NE(kept.vertexProgram, 0u);
  EXPECT_NE(kept.pixelProgram, 0u);
  EXPECT_EQ(kept.renderStates[plat::gpu::rs::kAlphaBlendEnable], 1u);
  // The state is written DestBlend[0] in the text, so the index must be accepted and the word One
  // turned into its blend number.
  EXPECT_EQ(kept.renderStates[plat::gpu::rs::kDestBlend], plat::gpu::blend::kOne);
  EXPECT_EQ(kept.textures[0], 42u);
  EXPECT_EQ(kept.samplerStates[plat::gpu::ss::kMinFilter], plat::gpu::filter::kLinear);
  EXPECT_EQ(kept.pixel[5], std::vector<float>(cyan, cyan + 4));
  // A column-major matrix puts a column in each register; row_major a row.
  EXPECT_EQ(kept.vertex[1], (std::vector<float>{0, 4, 8, 12}));
  EXPECT_EQ(kept.vertex[2], (std::vector<float>{1, 5, 9, 13}));
  EXPECT_EQ(kept.vertex[3], (std::vector<float>{2, 6, 10, 14}));
  EXPECT_EQ(kept.vertex[4], (std::vector<float>{3, 7, 11, 15}));
  // Tilt has three values to a row, so the fourth float of its register is filled with 0. Offsets
  // has no initialiser and is sent as zeros.
  EXPECT_EQ(kept.vertex[7], (std::vector<float>{1, 2, 3, 0}));
  EXPECT_EQ(kept.vertex[12], (std::vector<float>{0, 0, 0, 0}));
  EXPECT_TRUE(effect_->EndPass());
  EXPECT_TRUE(effect_->End());
  // The first End closed the Begin, so a second has nothing to close.
  EXPECT_FALSE(effect_->End());
  effect_.reset();
  EXPECT_EQ(kept.refs, 0u) << "the effect lets its state manager go";
}

// Registers packed for one commit are packed again after any setter changes
// a bit of the parameter's values, and stay as they were for those left
// alone or set to what they held.
TEST_F(EffectText, ACommitAfterASetterSendsTheNewValues) {
  auto system = plat::gpu::CreateRecordingSystem();
  std::unique_ptr<plat::gpu::Device> device;
  ASSERT_EQ(
      plat::gpu::CreateDeviceWithFallbacks(*system, 0, gpu_scenes::SmallTarget(), &device, nullptr),
      plat::gpu::Result::kOk);
  KeptStates kept;
  effect_->SetDevice(device.get());
  effect_->SetStateManager(&kept);
  ASSERT_TRUE(effect_->SetTechnique(effect_->GetTechniqueByName("Box")));
  uint32_t passes = 0;
  ASSERT_TRUE(effect_->Begin(&passes, 0));
  float m[16];
  for (int i = 0; i < 16; ++i) m[i] = float(i);
  const float cyan[4] = {0, 1, 1, 1};
  ASSERT_TRUE(effect_->SetVector(Param("RimColour"), cyan));
  ASSERT_TRUE(effect_->SetMatrix(Param("WorldViewProj"), m));
  ASSERT_TRUE(effect_->BeginPass(1));
  // Sets the starting point: the first packing has been sent, so the steps below test repacking
  // and not a first send.
  ASSERT_EQ(kept.vertex[1], (std::vector<float>{0, 4, 8, 12}));
  // One setter call and the register to look at afterwards: pixel chooses between the pixel and
  // vertex constants, and registers holds the four floats expected there.
  struct Step {
    const char* what;
    std::function<bool()> set;
    uint32_t reg;
    bool pixel;
    std::vector<float> registers;
  };
  float t[16];
  // Starts at 100 so that no value can be mistaken for one left over from m, which holds 0 to 15.
  for (int i = 0; i < 16; ++i) t[i] = float(100 + i);
  const float offsets[12] = {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0};
  // Negative and positive zero compare equal as floats but differ in one bit. A setter that looked
  // for changes with == would miss the step from one to the other.
  const float negativeZero[4] = {-0.0f, 1, 1, 1}, positiveZero[4] = {0.0f, 1, 1, 1};
  // The steps run in order on one open pass, each starting from what the last left. SetMatrix
  // sends the first column of t: 100, 104, 108, 112. The transposed m has the first row of m as
  // its first column: 0, 1, 2, 3. Offsets starts at register 12, so 13 is its second element.
  // SetFloatArray packs floats without gaps, two per element, so the third element in register 14
  // gets t[4] and t[5], 104 and 105.
  const Step steps[] = {
      {"SetMatrix",
       [&] { return effect_->SetMatrix(Param("WorldViewProj"), t); },
       1,
       false,
       {100, 104, 108, 112}},
      {"SetMatrixTranspose",
       [&] { return effect_->SetMatrixTranspose(Param("WorldViewProj"), m); },
       1,
       false,
       {0, 1, 2, 3}},
      {"SetVector",
       [&] { return effect_->SetVector(Param("RimColour"), t); },
       5,
       true,
       {100, 101, 102, 103}},
      {"SetFloat",
       [&] { return effect_->SetFloat(Param("ScaleFactor"), 2.5f); },
       0,
       false,
       {2.5f, 0, 0, 0}},
      {"SetVectorArray",
       [&] { return effect_->SetVectorArray(Param("Offsets"), offsets, 3); },
       13,
       false,
       {3, 4, 0, 0}},
      {"SetFloatArray",
       [&] { return effect_->SetFloatArray(Param("Offsets"), t, 6); },
       14,
       false,
       {104, 105, 0, 0}},
      {"SetVector -0",
       [&] { return effect_->SetVector(Param("RimColour"), negativeZero); },
       5,
       true,
       {-0.0f, 1, 1, 1}},
      {"SetVector +0",
       [&] { return effect_->SetVector(Param("RimColour"), positiveZero); },
       5,
       true,
       {0.0f, 1, 1, 1}},
      {"SetVector +0 again",
       [&] { return effect_->SetVector(Param("RimColour"), positiveZero); },
       5,
       true,
       {0.0f, 1, 1, 1}},
  };
  std::vector<float> rim(cyan, cyan + 4);
  for (const Step& step : steps) {
    ASSERT_TRUE(step.set()) << step.what;
    // Emptied before the commit so that what is found afterwards was sent by this commit and not
    // by an earlier one.
    kept.vertex.clear();
    kept.pixel.clear();
    ASSERT_TRUE(effect_->CommitChanges()) << step.what;
    // If nothing was sent, [] gives an empty vector, and the size check stops the test before
    // memcmp reads from it.
    const std::vector<float>& sent = (step.pixel ? kept.pixel : kept.vertex)[step.reg];
    ASSERT_EQ(sent.size(), step.registers.size()) << step.what;
    EXPECT_EQ(std::memcmp(sent.data(), step.registers.data(), sent.size() * sizeof(float)), 0)
        << step.what << ": the bits sent, so -0 and +0 differ";
    // Follows the last colour set. Vertex steps leave it alone, yet it must still arrive with each
    // commit, unchanged.
    if (step.pixel) rim = step.registers;
    EXPECT_EQ(kept.pixel[5], rim) << "the rim colour after " << step.what;
  }
  EXPECT_TRUE(effect_->EndPass());
  EXPECT_TRUE(effect_->End());
}

TEST_F(EffectText, APassWhoseProgramDoesNotCompileFails) {
  // This device offers shader model 2 only, so the Lit pass can run while the Rim pass, with
  // vs_3_0 and ps_3_0, cannot.
  auto system = plat::gpu::CreateRecordingSystem(plat::gpu::Profile::kShaderModel2);
  std::unique_ptr<plat::gpu::Device> device;
  ASSERT_EQ(
      plat::gpu::CreateDeviceWithFallbacks(*system, 0, gpu_scenes::SmallTarget(), &device, nullptr),
      plat::gpu::Result::kOk);
  KeptStates kept;
  effect_->SetDevice(device.get());
  effect_->SetStateManager(&kept);
  const Handle box = effect_->GetTechniqueByName("Box");
  EXPECT_FALSE(effect_->ValidateTechnique(box)) << "the rim pass asks for shader model 3";
  // A technique that fails validation can still be chosen and begun; the failure shows only at the
  // pass that cannot compile.
  ASSERT_TRUE(effect_->SetTechnique(box));
  uint32_t passes = 0;
  ASSERT_TRUE(effect_->Begin(&passes, 7));
  EXPECT_TRUE(effect_->BeginPass(0));
  EXPECT_TRUE(effect_->EndPass());
  // A failed BeginPass leaves no pass open, so End succeeds without an EndPass before it.
  EXPECT_FALSE(effect_->BeginPass(1));
  EXPECT_TRUE(effect_->End());
}

namespace {

// "float T; technique A { pass { } }" compiled, written out by hand.
std::string HandCompiled() {
  const std::string source = "float T;\ntechnique A { pass { } }\n";
  // The lengths 16, 11 and 7 are given because the literals contain zero bytes, where a string
  // built from the pointer alone would stop.
  std::string b("ZFXB\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00", 16);
  b += std::string("\x01\x00T\x00\x03\x01\x01\x00\x00\x00\x00", 11);  // T: scalar float
  // The literal is split before the A because A is a hex digit: written together, \x00A would be
  // read as the single byte 0x0A.
  b += std::string(
      "\x01\x00"
      "A\x01\x00\x00\x00",
      7);  // A: one pass
  // The source length is four bytes, lowest first. Only the lowest is computed, so the source must
  // stay under 256 bytes; it has 34.
  b += char(source.size());
  b += std::string(3, '\0');
  return b + source;
}

}  // namespace

TEST(CompiledEffect, TheWriterGivesTheHandWrittenBytesAndTheReaderTakesThem) {
  std::string bytes, errors;
  ASSERT_TRUE(tools::WriteCompiledEffect(
      "#define N 1\nfloat T;\n#if N\ntechnique A { pass { } }\n#endif\n", nullptr, &bytes, &errors))
      << errors;
  // The preprocessor keeps line breaks where directives stood.
  std::string source;
  ASSERT_TRUE(Preprocess("#define N 1\nfloat T;\n#if N\ntechnique A { pass { } }\n#endif\n",
                         nullptr, nullptr, &source, &errors));
  // The first 34 bytes, 16 + 11 + 7, come before the source length and do not depend on the
  // source's line breaks. The length and the source are then replaced by the preprocessed text.
  std::string expected = HandCompiled().substr(0, 34);
  expected += char(source.size());
  expected += std::string(3, '\0');
  expected += source;
  EXPECT_EQ(bytes, expected);

  // Compiled bytes go in through the same call as text, with no macros or includes needed.
  auto effect = CreateEffect(HandCompiled(), nullptr, nullptr, &errors);
  ASSERT_TRUE(effect) << errors;
  EXPECT_EQ(effect->GetDesc().parameters, 1u);
  TechniqueDesc t;
  ASSERT_TRUE(effect->GetTechniqueDesc(effect->GetTechniqueByName("A"), &t));
  EXPECT_EQ(t.passes, 1u);
  ASSERT_TRUE(tools::WriteCompiledEffect(tools::kEffectBoxFx, nullptr, &bytes, &errors));
  EXPECT_TRUE(CreateEffect(bytes, nullptr, nullptr, &errors)) << errors;
}

// A change made in place to good compiled bytes, with a part of the message it must cause.
struct BadCompiled {
  const char* name;
  std::function<void(std::string&)> spoil;
  const char* message;
};
void PrintTo(const BadCompiled& c, std::ostream* os) { *os << c.name; }

class CompiledEffectBad : public ::testing::TestWithParam<BadCompiled> {};

TEST_P(CompiledEffectBad, IsRefusedWithAMessage) {
  std::string bytes = HandCompiled();
  GetParam().spoil(bytes);
  std::string errors;
  EXPECT_FALSE(CreateEffect(bytes, nullptr, nullptr, &errors));
  // Looks for the message as a part of the error, so the rest of the wording may vary, unlike in
  // the text table.
  EXPECT_NE(errors.find(GetParam().message), std::string::npos) << errors;
}

// Each row spoils one thing. Byte 11 is the top byte of a count stored lowest byte first, so 1
// becomes 0x7F000001. Byte 30 is the pass count of A, which then claims two passes where the
// source has one. The last byte belongs to the source, so a brace there leaves a block open and
// the error comes from reading the text.
INSTANTIATE_TEST_SUITE_P(
    Rows, CompiledEffectBad,
    ::testing::Values(
        BadCompiled{"Truncated", [](std::string& b) { b.resize(30); }, "ends early"},
        BadCompiled{"Version2", [](std::string& b) { b[4] = 2; }, "version 2"},
        BadCompiled{"TrailingByte", [](std::string& b) { b += 'x'; }, "bytes follow"},
        BadCompiled{"HugeCount", [](std::string& b) { b[11] = 0x7F; }, "larger than the file"},
        BadCompiled{"UnknownType", [](std::string& b) { b[20] = 99; }, "unknown class or type"},
        BadCompiled{"ClaimsTwoPasses", [](std::string& b) { b[30] = 2; }, "does not match"},
        BadCompiled{"BadSource", [](std::string& b) { b.back() = '{'; }, "effect:"}),
    [](const ::testing::TestParamInfo<BadCompiled>& i) { return std::string(i.param.name); });
