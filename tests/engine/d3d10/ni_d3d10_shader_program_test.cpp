// The second renderer's programs and their factory: a program is made once
// per stage and name, creators are found by extension, folders are kept
// once, compile flags reach every compilation, and a program's device
// object is let go and made again from its code.
#include <gtest/gtest.h>

#include "platform/gpu_gl/gpu_runtime_gl.h"
#include "platform/gpu_runtime_control.h"
#include "tests/engine/d3d10/program_fixture.h"

namespace rt = plat::gpu::rt;
namespace rec = plat::gpu::rt::record;

namespace d3d10_test {
namespace {

// One HLSL text holds the entry points of all three stages, and each test compiles the one it
// names. Requests mostly go through the static program factory, which picks a creator by the
// extension of the file name and remembers the finished program by stage and name. The fixture
// supplies the creator, the source blobs and a recording device whose call counts show whether a
// device object was really made. The factory, its creators, flags and folders as well as the
// compiler hook are shared state, so a test that changes the hook puts it back.
const char kProgram[] = R"(
cbuffer Camera { float4x4 view; };
cbuffer Tint : register(b3) { float4 tint; };
struct V { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
V vs(float3 p : POSITION) { V o; o.pos = mul(float4(p, 1), view); o.uv = p.xy; return o; }
[maxvertexcount(3)]
void gs(triangle V t[3], inout TriangleStream<V> s) {
  for (int i = 0; i < 3; ++i) s.Append(t[i]);
}
float4 ps(V i) : SV_Target { return tint; }
)";

using ProgramTests = ProgramTest;

TEST_F(ProgramTests, EachStageReportsItsTypeAndItsConstantBuffers) {
  NiD3D10PixelShaderPtr ps;
  ASSERT_TRUE(NiD3D10ShaderProgramFactory::CreatePixelShaderFromSource(
      Text(kProgram), "program.hlsl", nullptr, "ps", "ps_4_0", 0, "Tinted", ps));
  EXPECT_EQ(ps->GetProgramType(), NiD3D10ShaderProgram::PROGRAM_PIXEL);
  EXPECT_STREQ(ps->GetName().c_str(), "Tinted");
  EXPECT_EQ(ps->GetCreator(), &creator);
  // The text declares two buffers, but ps reads only tint, so only Tint is reported. Its index in
  // this list is 0 although it is bound to register b3: the two numbers are unrelated.
  ASSERT_EQ(ps->GetConstantBufferCount(), 1u);
  EXPECT_STREQ(ps->GetConstantBufferName(0).c_str(), "Tint");
  // An index past the end gives a name that does not exist, so callers can test the name instead
  // of the range.
  EXPECT_FALSE(ps->GetConstantBufferName(1).Exists());
  EXPECT_STREQ(ps->GetClassRecord()->GetName(), "NiD3D10PixelShader");
  NiD3D10GeometryShaderPtr gs;
  // No profile is passed here or for the vertex program below; the stage alone has to be enough to
  // choose one.
  ASSERT_TRUE(NiD3D10ShaderProgramFactory::CreateGeometryShaderFromSource(
      Text(kProgram), "program.gsh", nullptr, "gs", nullptr, 0, "Pass", gs));
  EXPECT_EQ(gs->GetProgramType(), NiD3D10ShaderProgram::PROGRAM_GEOMETRY);
  NiD3D10VertexShaderPtr vs;
  ASSERT_TRUE(NiD3D10ShaderProgramFactory::CreateVertexShaderFromSource(
      Text(kProgram), "program.vsh", nullptr, "vs", nullptr, 0, "Camera", vs));
  ASSERT_EQ(vs->GetConstantBufferCount(), 1u);
  EXPECT_STREQ(vs->GetConstantBufferName(0).c_str(), "Camera");
  // The input signature travels with the program.
  std::vector<rt::SignatureParameter> inputs;
  ASSERT_TRUE(rt::ReadInputSignature(vs->GetInputSignature().data(), vs->GetInputSignature().size(),
                                     &inputs));
  // The entry point vs takes a single parameter, POSITION, so the signature read back from the
  // program has one element.
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0].semanticName, "POSITION");
}

TEST_F(ProgramTests, TheSameNameAndStageGiveTheSameProgramWithoutCompilingAgain) {
  NiD3D10PixelShaderPtr first, second;
  ASSERT_TRUE(NiD3D10ShaderProgramFactory::CreatePixelShaderFromSource(
      Text(kProgram), "a.psh", nullptr, "ps", "ps_4_0", 0, "Same", first));
  // The count is taken after the first program was made, so an unchanged number below means the
  // second request made no device object.
  const uint64_t made = rec::CallCount(Device(), "CreatePixelShader");
  // This text could not compile, so success proves that the name is looked up before the source is
  // touched.
  ASSERT_TRUE(NiD3D10ShaderProgramFactory::CreatePixelShaderFromSource(
      Text("not even HLSL"), "a.psh", nullptr, "ps", "ps_4_0", 0, "Same", second));
  EXPECT_EQ(first, second);
  EXPECT_EQ(rec::CallCount(Device(), "CreatePixelShader"), made);
  EXPECT_EQ(NiD3D10ShaderProgramFactory::FindPixelShader("Same"), first.Get());
  // Names are kept apart by stage: a pixel program called "Same" is not found as a vertex program.
  EXPECT_EQ(NiD3D10ShaderProgramFactory::FindVertexShader("Same"), nullptr);
}

TEST_F(ProgramTests, TextThatDoesNotCompileMakesNoProgram) {
  NiD3D10PixelShaderPtr ps;
  EXPECT_FALSE(NiD3D10ShaderProgramFactory::CreatePixelShaderFromSource(
      Text("float4 ps() : SV_Target { return nothing; }"), "bad.hlsl", nullptr, "ps", nullptr, 0,
      "Bad", ps));
  // A failed compilation leaves the caller's pointer empty and no entry under the name, so a later
  // request can try again.
  EXPECT_FALSE(ps);
  EXPECT_EQ(NiD3D10ShaderProgramFactory::FindPixelShader("Bad"), nullptr);
  // No creator for the file's extension, no blob, no factory.
  EXPECT_FALSE(NiD3D10ShaderProgramFactory::CreatePixelShaderFromSource(
      Text(kProgram), "program.fx", nullptr, "ps", nullptr, 0, "Other", ps));
  EXPECT_FALSE(NiD3D10ShaderProgramFactory::CreatePixelShaderFromSource(
      nullptr, "program.hlsl", nullptr, "ps", nullptr, 0, "Other", ps));
}

TEST_F(ProgramTests, CreatorsAreFoundByTheirExtensionWhateverItsCase) {
  EXPECT_EQ(NiD3D10ShaderProgramFactory::FindCreatorForFile(".VSH"), &creator);
  // Only the extension counts: a folder in front and mixed case make no difference.
  EXPECT_EQ(NiD3D10ShaderProgramFactory::FindCreatorForFile("Shaders\\Water.Psh"), &creator);
  EXPECT_EQ(NiD3D10ShaderProgramFactory::FindCreatorForFile("noextension"), nullptr);
  EXPECT_EQ(NiD3D10ShaderProgramFactory::FindCreatorForFile(""), nullptr);
  EXPECT_EQ(NiD3D10ShaderProgramFactory::FindCreatorForFile(nullptr), nullptr);
  // An extension with a dot inside it is refused, as is a null one.
  EXPECT_FALSE(NiD3D10ShaderProgramFactory::RegisterCreator("a.b", &creator));
  EXPECT_FALSE(NiD3D10ShaderProgramFactory::RegisterCreator(nullptr, &creator));
  // This creator lives on the stack, so it has to be unregistered before the test ends.
  NiD3D10HLSLProgramCreator other;
  // Registered without a dot and in capitals, the extension is still found for "x.fx".
  EXPECT_TRUE(NiD3D10ShaderProgramFactory::RegisterCreator("FX", &other));
  EXPECT_EQ(NiD3D10ShaderProgramFactory::FindCreatorForFile("x.fx"), &other);
  NiD3D10ShaderProgramFactory::UnregisterCreator(&other);
  EXPECT_EQ(NiD3D10ShaderProgramFactory::FindCreatorForFile("x.fx"), nullptr);
  // Unregistering goes by creator, so extensions that belong to the other creator stay.
  EXPECT_EQ(NiD3D10ShaderProgramFactory::FindCreatorForFile("x.hlsl"), &creator);
}

TEST_F(ProgramTests, AFolderIsKeptOnceWhateverItsSlashesAndCase) {
  NiD3D10ShaderProgramFactory::AddProgramDirectory("a/b");
  // This is the same folder as "a/b" once slashes and case are evened out, so it adds nothing.
  NiD3D10ShaderProgramFactory::AddProgramDirectory("A\\B");
  NiD3D10ShaderProgramFactory::AddProgramDirectory("c");
  NiD3D10ShaderProgramFactory::AddProgramDirectory("");
  uint32_t it = 0;
  // The folder added last comes first. The position is kept in the caller's variable, which
  // GetFirstProgramDirectory sets anew, so it can be used again after a walk has ended.
  EXPECT_STREQ(NiD3D10ShaderProgramFactory::GetFirstProgramDirectory(it), "c");
  // The spelling of the first call is kept, with its slash turned into a backslash; the later
  // "A\\B" did not replace it.
  EXPECT_STREQ(NiD3D10ShaderProgramFactory::GetNextProgramDirectory(it), "a\\b");
  EXPECT_EQ(NiD3D10ShaderProgramFactory::GetNextProgramDirectory(it), nullptr);
  NiD3D10ShaderProgramFactory::RemoveProgramDirectory("A/b");
  EXPECT_STREQ(NiD3D10ShaderProgramFactory::GetFirstProgramDirectory(it), "c");
  EXPECT_EQ(NiD3D10ShaderProgramFactory::GetNextProgramDirectory(it), nullptr);
  NiD3D10ShaderProgramFactory::RemoveAllProgramDirectories();
  EXPECT_EQ(NiD3D10ShaderProgramFactory::GetFirstProgramDirectory(it), nullptr);
}

// The compiler hook is a plain function pointer that cannot carry state, so the flags it saw are
// kept in a global.
uint32_t g_lastFlags = 0;
// Notes the flags and passes the request on to the usual compiler, so programs still get made
// while it is installed.
bool Watching(const rt::ShaderSource& source, std::vector<uint8_t>* code, std::string* messages) {
  g_lastFlags = source.flags;
  return rt::CompileGlProgram(source, code, messages);
}

TEST_F(ProgramTests, TheFactorysCompileFlagsReachEveryCompilation) {
  rt::SetProgramCompiler(&Watching);
  NiD3D10ShaderProgramFactory::SetCompileFlags(0x100);
  creator.SetCreatorFlags(0x4);
  NiD3D10PixelShaderPtr ps;
  ASSERT_TRUE(NiD3D10ShaderProgramFactory::CreatePixelShaderFromSource(
      Text(kProgram), "p.hlsl", nullptr, "ps", nullptr, 0x1, "Flags", ps));
  // Three sources are combined: 0x100 from the factory, 0x4 from the creator and 0x1 from the call
  // give 0x105.
  EXPECT_EQ(g_lastFlags, 0x105u);
  // The hook outlives the test, so the usual compiler is put back for those that follow.
  rt::SetProgramCompiler(&rt::CompileGlProgram);
}

TEST_F(ProgramTests, AReleasedProgramIsMadeAgainFromItsCode) {
  NiD3D10VertexShaderPtr vs;
  ASSERT_TRUE(NiD3D10ShaderProgramFactory::CreateVertexShaderFromSource(
      Text(kProgram), "p.hlsl", nullptr, "vs", nullptr, 0, "Again", vs));
  const auto before = vs->GetShader();
  vs->ReleaseShader();
  EXPECT_FALSE(vs->GetShader());
  // Releasing drops the device object only; the byte code stays, and the new object is made from
  // it without the source.
  EXPECT_TRUE(vs->GetByteCode());
  ASSERT_TRUE(vs->RecreateShader());
  ASSERT_TRUE(vs->GetShader());
  EXPECT_NE(vs->GetShader(), before);
  EXPECT_EQ(vs->GetShader()->GetStage(), rt::ShaderStage::kVertex);
  EXPECT_TRUE(vs->RecreateShader());  // still there: nothing made
  // One call came from the first creation and one from the first RecreateShader; the second
  // RecreateShader found an object and added none.
  EXPECT_EQ(rec::CallCount(Device(), "CreateVertexShader"), 2u);
}

TEST_F(ProgramTests, AGeometryProgramWithStreamOutputIsMadeAgainWithIt) {
  // The declaration writes four components of position and two of texture coordinate, 6 floats of
  // 4 bytes, which gives the stride of 24 passed below.
  const rt::StreamOutputEntry entries[2] = {{"SV_POSITION", 0, 0, 4, 0}, {"TEXCOORD", 0, 0, 2, 0}};
  NiD3D10GeometryShaderPtr gs;
  ASSERT_TRUE(creator.CreateGeometryShaderFromSource(Text(kProgram), "p.hlsl", nullptr, "gs",
                                                     nullptr, 0, "Out", entries, 2, 24, gs));
  EXPECT_EQ(gs->GetStreamOutputEntryCount(), 2u);
  EXPECT_EQ(gs->GetStreamOutputStride(), 24u);
  gs->ReleaseShader();
  ASSERT_TRUE(gs->RecreateShader());
  // Both the first creation and the second went through the stream output call, so the program
  // must have kept its entries and stride after the release.
  EXPECT_EQ(rec::CallCount(Device(), "CreateGeometryShaderWithStreamOutput"), 2u);
  EXPECT_EQ(rec::CallCount(Device(), "CreateGeometryShader"), 0u);
  // Another count replaces the declaration; with no entries none is left.
  gs->SetStreamOutputDeclaration(entries, 1, 16);
  EXPECT_EQ(gs->GetStreamOutputEntryCount(), 1u);
  EXPECT_EQ(gs->GetStreamOutputStride(), 16u);
  // A null array counts as no entries even though the count says 2, so the old declaration is
  // cleared and nothing is read.
  gs->SetStreamOutputDeclaration(nullptr, 2, 16);
  EXPECT_EQ(gs->GetStreamOutputEntryCount(), 0u);
  EXPECT_EQ(gs->GetStreamOutputDeclaration(), nullptr);
}

TEST_F(ProgramTests, WithoutTheFactoryNothingIsMadeAgain) {
  NiD3D10PixelShaderPtr ps;
  ASSERT_TRUE(NiD3D10ShaderProgramFactory::CreatePixelShaderFromSource(
      Text(kProgram), "p.hlsl", nullptr, "ps", nullptr, 0, "Lost", ps));
  ps->ReleaseShader();
  NiD3D10ShaderProgramFactory::Destroy();
  // The program still has its byte code, but remaking it needs the factory.
  EXPECT_FALSE(ps->RecreateShader());
  NiD3D10ShaderProgramFactory::Create();
  ps->SetCreator(nullptr);
  // With a factory present again, a program that has no creator still cannot be remade.
  EXPECT_FALSE(ps->RecreateShader());
}

TEST_F(ProgramTests, AProgramThatGoesLeavesTheFactorysMap) {
  {
    NiD3D10PixelShaderPtr ps;
    ASSERT_TRUE(NiD3D10ShaderProgramFactory::CreatePixelShaderFromSource(
        Text(kProgram), "p.hlsl", nullptr, "ps", nullptr, 0, "Gone", ps));
    // Looking a program up does not keep it alive: the result is used at once and ps stays the
    // only holder.
    EXPECT_TRUE(NiD3D10ShaderProgramFactory::FindPixelShader("Gone"));
  }
  // The map holds no reference of its own, so the entry has to vanish with the program, or this
  // lookup would return a dangling pointer.
  EXPECT_EQ(NiD3D10ShaderProgramFactory::FindPixelShader("Gone"), nullptr);
}

}  // namespace
}  // namespace d3d10_test
