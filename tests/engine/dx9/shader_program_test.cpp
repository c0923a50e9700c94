// Program files, creators and the program objects: the search path, the
// creator table, compiles and their failure texts, the registry by name,
// re-creation after a reset and the constant paths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ni_memory.h"
#include "engine/dx9/ni_d3d_shader_program.h"
#include "engine/dx9/ni_d3d_shader_program_factory.h"
#include "engine/dx9/ni_dx9_shader_constant_manager.h"
#include "platform/faults.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/program_fixture.h"
#include "tests/support/case_names.h"

namespace {

using dx9_test::kPixelText;
using dx9_test::kVertexText;
using dx9_test::ProgramTest;
using Table = NiD3DXConstantTable;

// A global declared in the vertex text and the registers it must get. The name serves both as the
// key for the lookup and as the name of the test case.
struct GlobalCase {
  const char* name;
  Table::RegisterSet set;
  Table::Class cls;
  uint32_t index, count;
};
class ConstantTableTest : public ::testing::TestWithParam<GlobalCase> {};

TEST_P(ConstantTableTest, GlobalsTakeTheirRegisters) {
  const GlobalCase& c = GetParam();
  NiD3DXConstantTablePtr table = Table::FromSource(kVertexText);
  const Table::Constant* k = table->GetConstantByName(c.name);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->registerSet, c.set);
  EXPECT_EQ(k->parameterClass, c.cls);
  // The float registers work out as WorldViewProj in c0 to c3, Bones in c4 to c6 and Tint in c8.
  // RowMatrix needs four in a row and c7 alone is too little, so it gets c9 to c12. Bools and
  // samplers are numbered in sets of their own, so UseFog can have 0 again.
  EXPECT_EQ(k->registerIndex, c.index);
  EXPECT_EQ(k->registerCount, c.count);
}

// Explicit registers first; the rest fill the free ones in declaration order,
// so Bones skip c8 and the row-major matrix starts after them.
INSTANTIATE_TEST_SUITE_P(
    Table, ConstantTableTest,
    ::testing::Values(GlobalCase{"WorldViewProj", Table::RS_FLOAT4, Table::PC_MATRIX_COLUMNS, 0, 4},
                      GlobalCase{"Tint", Table::RS_FLOAT4, Table::PC_VECTOR, 8, 1},
                      GlobalCase{"Bones", Table::RS_FLOAT4, Table::PC_VECTOR, 4, 3},
                      GlobalCase{"RowMatrix", Table::RS_FLOAT4, Table::PC_MATRIX_ROWS, 9, 4},
                      GlobalCase{"UseFog", Table::RS_BOOL, Table::PC_SCALAR, 0, 1},
                      GlobalCase{"Base", Table::RS_SAMPLER, Table::PC_OBJECT, 1, 1}),
    CaseName());

// The count of six matches the six cases above. A static, local or parameter let in by the parser
// would raise it and could take registers from the real globals.
TEST(ConstantTable, StaticsLocalsAndParametersAreNotGlobals) {
  NiD3DXConstantTablePtr table = Table::FromSource(kVertexText);
  EXPECT_EQ(table->GetConstantCount(), 6u);
  EXPECT_EQ(table->GetConstantByName("Hidden"), nullptr);
  EXPECT_EQ(table->GetConstantByName("p"), nullptr);
}

TEST(HLSLCode, CarriesItsTableAndRefusesOtherBytes) {
  // Wrap joins the constant table made from the source text to the code bytes, here just 1, 2, 3.
  // Both parts must come out again from the one buffer.
  const std::vector<uint8_t> code = NiD3DHLSLCode::Wrap(kPixelText, {1, 2, 3});
  NiD3DXConstantTablePtr table =
      NiD3DHLSLCode::GetShaderConstantTable(code.data(), uint32_t(code.size()));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->GetConstantCount(), 2u);
  const uint8_t* blob = nullptr;
  uint32_t size = 0;
  // Each output of Unwrap may be null when the caller has no use for it: the table is left out
  // here, and all three in the refusals below.
  ASSERT_TRUE(NiD3DHLSLCode::Unwrap(code.data(), uint32_t(code.size()), nullptr, &blob, &size));
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(blob[2], 3);
  // Cut, or lengths that point past the end.
  for (size_t cut : {size_t(0), size_t(5), code.size() - 1})
    EXPECT_FALSE(NiD3DHLSLCode::Unwrap(code.data(), uint32_t(cut), nullptr, nullptr, nullptr));
  std::vector<uint8_t> bad = code;
  // The buffer keeps its full size and one byte changes, so this refusal comes from checking the
  // contents and not from a cut buffer.
  bad[4] = 0xFF;
  EXPECT_FALSE(NiD3DHLSLCode::Unwrap(bad.data(), uint32_t(bad.size()), nullptr, nullptr, nullptr));
}

// A key to look up and the creator that must answer for it. The creator number is an index into
// the array in the test below, so the two must keep the same order.
struct CreatorCase {
  const char* name;
  const char* key;
  int creator;  // 0 none, 1 HLSL, 2 assembly, 3 compiled code
};
class CreatorTableTest : public ProgramTest, public ::testing::WithParamInterface<CreatorCase> {};

TEST_P(CreatorTableTest, FindsByExtension) {
  const CreatorCase& c = GetParam();
  NiD3DProgramCreator* expected[] = {nullptr, &hlsl_, &asm_, &binary_};
  // The key may be a whole file name, an extension with its dot or a bare extension, and case does
  // not matter: x.PSO finds the creator registered for pso.
  EXPECT_EQ(NiD3DShaderProgramFactory::FindCreator(c.key), expected[c.creator]);
}

INSTANTIATE_TEST_SUITE_P(Table, CreatorTableTest,
                         ::testing::Values(CreatorCase{"FileName", "Shaders\\water.hlsl", 1},
                                           CreatorCase{"DottedExtension", ".hlsl", 1},
                                           CreatorCase{"CapitalKey", "HLSL", 1},
                                           CreatorCase{"PixelAssembly", "glow.psh", 2},
                                           CreatorCase{"CompiledCapitals", "x.PSO", 3},
                                           CreatorCase{"Unknown", "x.txt", 0},
                                           CreatorCase{"Empty", "", 0}),
                         CaseName());

// Creators are registered under a bare extension, so a key with a dot in it is refused, as is a
// null one. Unregistering goes by the creator's address: both vsh and psh lead to the assembly
// creator and both go, while vso keeps its own.
TEST_F(ProgramTest, RegisteringRefusesDotsAndUnregisteringRemovesEveryKey) {
  EXPECT_FALSE(NiD3DShaderProgramFactory::RegisterCreator("x.vso", &binary_));
  EXPECT_FALSE(NiD3DShaderProgramFactory::RegisterCreator(nullptr, &binary_));
  NiD3DShaderProgramFactory::UnregisterCreator(&asm_);
  EXPECT_EQ(NiD3DShaderProgramFactory::FindCreator("vsh"), nullptr);
  EXPECT_EQ(NiD3DShaderProgramFactory::FindCreator("psh"), nullptr);
  EXPECT_EQ(NiD3DShaderProgramFactory::FindCreator("vso"), &binary_);
}

// Slashes become backslashes, and names that then differ in case alone count as one, so the second
// call adds nothing and the first spelling stays. An empty or null name is ignored. Of the five
// calls, two directories remain.
TEST_F(ProgramTest, DirectoriesAreNormalisedKeptOnceAndNewestFirst) {
  NiD3DShaderProgramFactory::AddProgramDirectory("Data/Shaders");
  NiD3DShaderProgramFactory::AddProgramDirectory("data\\shaders");
  NiD3DShaderProgramFactory::AddProgramDirectory("Other");
  NiD3DShaderProgramFactory::AddProgramDirectory("");
  NiD3DShaderProgramFactory::AddProgramDirectory(nullptr);
  // The cursor belongs to the caller: the first call sets it, each further call moves it on, and a
  // null name ends the walk.
  uint32_t at = 0;
  std::vector<std::string> dirs;
  for (const char* d = NiD3DShaderProgramFactory::GetFirstProgramDirectory(at); d;
       d = NiD3DShaderProgramFactory::GetNextProgramDirectory(at))
    dirs.push_back(d);
  EXPECT_EQ(dirs, (std::vector<std::string>{"Other", "Data\\Shaders"}));
  // Removal compares names by the same rules as adding, so neither the capitals nor the forward
  // slash prevent the match.
  NiD3DShaderProgramFactory::RemoveProgramDirectory("DATA/SHADERS");
  EXPECT_EQ(NiD3DShaderProgramFactory::GetProgramDirectoryCount(), 1u);
  NiD3DShaderProgramFactory::RemoveAllProgramDirectories();
  EXPECT_EQ(NiD3DShaderProgramFactory::GetProgramDirectoryCount(), 0u);
}

TEST_F(ProgramTest, ANameThatOpensIsUsedAsItIs) {
  Put("Shaders/foo.hlsl", kVertexText);
  NiD3DShaderProgramFactory::AddProgramDirectory("A");
  char path[260];
  // The name is tried as given before any directory. It opens, so directory A is not searched, no
  // miss is reported and the path keeps its forward slash.
  ASSERT_TRUE(NiD3DShaderProgramFactory::FindProgramFile("Shaders/foo.hlsl", path, sizeof(path)));
  EXPECT_STREQ(path, "Shaders/foo.hlsl");
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ProgramTest, TheSearchDropsTheDirectoryPartAndTriesTheNewestDirectoryFirst) {
  NiD3DShaderProgramFactory::AddProgramDirectory("A\\");
  NiD3DShaderProgramFactory::AddProgramDirectory("B");
  Put("A/foo.hlsl", kVertexText);
  char path[260];
  // B was added last and is tried first, which gives the one miss reported. Shaders/ is dropped
  // before the directory is put in front, so A gives A\foo.hlsl, without a doubled backslash
  // although A was added with one. The report still shows the name as it was asked for.
  ASSERT_TRUE(NiD3DShaderProgramFactory::FindProgramFile("Shaders/foo.hlsl", path, sizeof(path)));
  EXPECT_STREQ(path, "A\\foo.hlsl");
  EXPECT_EQ(Reports(), (std::vector<std::string>{
                           "Shader program file not found Shaders/foo.hlsl in directory B\n"}));
  // Now both directories hold the file and the newer one wins.
  Put("B/foo.hlsl", kVertexText);
  ASSERT_TRUE(NiD3DShaderProgramFactory::FindProgramFile("Shaders/foo.hlsl", path, sizeof(path)));
  EXPECT_STREQ(path, "B\\foo.hlsl");
}

TEST_F(ProgramTest, AFileFoundNowhereIsReported) {
  NiD3DShaderProgramFactory::AddProgramDirectory("A");
  EXPECT_EQ(
      hlsl_.CreateVertexShaderFromFile("gone.hlsl", "gone", nullptr, nullptr, 0, 0, false, false),
      nullptr);
  EXPECT_TRUE(Reported("Failed to find shader program file gone.hlsl\n"));
  // An empty name is turned down with a text of its own instead of being reported as a file not
  // found.
  EXPECT_EQ(hlsl_.CreatePixelShaderFromFile("", "x", nullptr, nullptr, false), nullptr);
  EXPECT_TRUE(Reported("Invalid shader file name\n"));
}

TEST_F(ProgramTest, AProgramFromAFileTakesItsNamesDefaultsAndTable) {
  Put("Shaders/water.hlsl", kVertexText);
  NiD3DShaderProgramFactory::AddProgramDirectory("Shaders");
  // The null entry point and target are replaced by defaults, main and the device's vertex
  // profile. The 7 must come back as the usage, and the true as software vertex processing.
  NiD3DVertexShaderPtr p =
      hlsl_.CreateVertexShaderFromFile("water.hlsl", "Water", nullptr, nullptr, 0, 7, true, false);
  ASSERT_TRUE(p);
  // Entry point and target are read through the HLSL type, so the cast also checks which kind of
  // program the creator made.
  auto* hlsl = dynamic_cast<NiD3DHLSLVertexShader*>(p.Get());
  ASSERT_NE(hlsl, nullptr);
  EXPECT_STREQ(p->GetName(), "Water");
  // The program remembers the name it was asked for, not the path in Shaders where the file was
  // found.
  EXPECT_STREQ(p->GetProgramFileName(), "water.hlsl");
  EXPECT_STREQ(hlsl->GetEntryPoint(), "main");
  EXPECT_STREQ(hlsl->GetTarget(), "vs_3_0") << "the device's profile";
  EXPECT_EQ(p->GetUsage(), 7u);
  EXPECT_TRUE(p->GetSoftwareVertexProcessing());
  EXPECT_NE(p->GetVertexShader(), 0u);
  EXPECT_EQ(p->GetCreator(), &hlsl_);
  EXPECT_EQ(p->GetVariableCount(), 6u);
  EXPECT_STREQ(p->GetVariableName(0), "WorldViewProj");
  // The six variables have indexes 0 to 5; one past the last gives null instead of a failure.
  EXPECT_EQ(p->GetVariableName(6), nullptr);
}

TEST_F(ProgramTest, CompileFailuresReportTheCompilersTextOrNoneReported) {
  // The text has a function other but no main. A null entry point means main, so the first compile
  // fails; naming other would be right.
  const char* text = "float4 other() : COLOR { return 0; }";
  EXPECT_EQ(hlsl_.CreatePixelShaderFromBuffer(text, uint32_t(std::strlen(text)), "P", nullptr,
                                              nullptr, false),
            nullptr);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0],
            "Failed to assemble shader main from memory\nError: entry point \"main\" not found\n");
  // Cleared so that the next comparison sees the new report alone.
  Reports().clear();
  NiD3DProgramCreator::SetRenderer(nullptr);  // nothing to compile on: no text either
  // The entry point is right this time, so the failure comes from the missing renderer. With no
  // compiler text to show, the report ends in NONE REPORTED.
  EXPECT_EQ(hlsl_.CreatePixelShaderFromBuffer(text, uint32_t(std::strlen(text)), "P", "other",
                                              "ps_2_0", false),
            nullptr);
  EXPECT_EQ(Reports(), (std::vector<std::string>{
                           "Failed to assemble shader other from memory\nError: NONE REPORTED\n"}));
  // The renderer is static state of the creators, so it must be put back before the file compile
  // below can reach a compiler.
  NiD3DProgramCreator::SetRenderer(renderer_);
  EXPECT_EQ(hlsl_.CreatePixelShaderFromBuffer(nullptr, 4, "P", nullptr, nullptr, false), nullptr);
  EXPECT_TRUE(Reported("Invalid shader buffer\n"));
  Put("bad.hlsl", text);
  // A failure from a file is worded differently from one from memory: compile and the file's name
  // here, assemble and from memory above.
  EXPECT_EQ(hlsl_.CreatePixelShaderFromFile("bad.hlsl", "Bad", nullptr, nullptr, false), nullptr);
  EXPECT_TRUE(Reported(
      "Failed to compile shader main in file bad.hlsl\nError: entry point \"main\" not found\n"));
}

TEST_F(ProgramTest, AssemblyIsRefusedWithTheAssemblersTexts) {
  const char* text = "vs_1_1\nmov oPos, v0\n";
  // The refusal does not depend on the text: this creator answers with the fixed text
  // kNoAssembler, set into the same frame that HLSL failures from memory use.
  EXPECT_EQ(asm_.CreateVertexShaderFromBuffer(text, uint32_t(std::strlen(text)), "A", nullptr,
                                              nullptr, 0, 0, false, false),
            nullptr);
  EXPECT_EQ(Reports(), (std::vector<std::string>{std::string("Failed to assemble shader from "
                                                             "memory\nError: ") +
                                                 kNoAssembler + "\n"}));
}

TEST_F(ProgramTest, CompiledCodeIsUsedUnchangedAndAShortReadFails) {
  std::vector<uint8_t> blob;
  std::string errors;
  // The test compiles directly on the device to get real code bytes, then stores them as a .pso
  // file for the creator to load.
  ASSERT_EQ(Device()->CompileProgram({kPixelText, "main", "ps_2_0"}, &blob, &errors),
            plat::gpu::Result::kOk);
  Put("Shaders/glow.pso", std::string(blob.begin(), blob.end()));
  NiD3DPixelShaderPtr p =
      binary_.CreatePixelShaderFromFile("Shaders/glow.pso", "Glow", nullptr, nullptr, false);
  ASSERT_TRUE(p);
  // Size and bytes must both match what the device produced, since this creator passes compiled
  // code on without wrapping or changing it.
  ASSERT_EQ(p->GetCodeSize(), blob.size());
  EXPECT_EQ(std::memcmp(p->GetCode(), blob.data(), blob.size()), 0);
  EXPECT_STREQ(p->GetProgramFileName(), "Shaders/glow.pso");
  // Bytes the device does not take make no program.
  Put("junk.pso", "junk");
  // The file itself loads; it is the device that refuses the bytes. The report therefore names the
  // program, Junk, and not the file.
  EXPECT_EQ(binary_.CreatePixelShaderFromFile("junk.pso", "Junk", nullptr, nullptr, false),
            nullptr);
  EXPECT_TRUE(Reported("Failed CreatePixelShader call on Junk\n"));
}

TEST_F(ProgramTest, ACompiledCodeFileReadShortFailsWithoutAProgram) {
  // Past the file's read buffer, so the read goes to the disk at once.
  Put("glow.pso", std::string(40000, 'x'));
  plat::ArmFault(plat::Fault::kFileShortRead);
  uint8_t* code = nullptr;
  uint32_t size = 0;
  // The output pointer must still be null after a failed read, or the caller could use or free a
  // buffer it was never given.
  EXPECT_FALSE(binary_.LoadCodeFromFile("glow.pso", &code, &size, false));
  // The fault is lifted before the second load, which shows that the same file reads well and that
  // the first failure came from the short read.
  plat::DisarmAllFaults();
  EXPECT_EQ(code, nullptr);
  EXPECT_TRUE(binary_.LoadCodeFromFile("glow.pso", &code, &size, false));
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(size, 40000u);
  EXPECT_EQ(code[40000], 0) << "four zero bytes follow the code";
  // A buffer that was loaded belongs to the caller and goes back through the engine's allocator.
  NiMemFree(code);
}

TEST_F(ProgramTest, TheFactoryGivesOneProgramPerNameUntilItIsDestroyed) {
  const uint32_t size = uint32_t(std::strlen(kPixelText));
  // The extension hlsl picks the creator here, as there is no file name to take it from. The
  // program is then registered under its own name, Glow.
  NiD3DPixelShaderPtr a = NiD3DShaderProgramFactory::CreatePixelShaderFromBuffer(
      kPixelText, size, "hlsl", "Glow", nullptr, nullptr, false);
  ASSERT_TRUE(a);
  // The count is noted after the first compile, so an equal count later proves that the second
  // request was answered from the registry.
  const uint64_t compiles = plat::gpu::record::CallCount(*Device(), "CompileProgram");
  NiD3DPixelShaderPtr b = NiD3DShaderProgramFactory::CreatePixelShaderFromBuffer(
      kPixelText, size, "hlsl", "Glow", nullptr, nullptr, false);
  EXPECT_EQ(a, b);
  EXPECT_EQ(plat::gpu::record::CallCount(*Device(), "CompileProgram"), compiles);
  EXPECT_EQ(NiD3DShaderProgramFactory::FindPixelShader("Glow"), a.Get());
  // The registry holds no reference of its own. When both handles have gone the program is
  // destroyed, and its name must go too, or a later lookup would return a dead pointer.
  a = nullptr;
  b = nullptr;
  EXPECT_EQ(NiD3DShaderProgramFactory::FindPixelShader("Glow"), nullptr);
}

TEST_F(ProgramTest, WithoutAFactoryEveryOperationAnswersNothing) {
  // From here the static calls have no factory behind them. Each must do nothing or answer null,
  // zero or false, and asking for a program also leaves a report.
  NiD3DShaderProgramFactory::Shutdown();
  NiD3DShaderProgramFactory::AddProgramDirectory("A");
  EXPECT_EQ(NiD3DShaderProgramFactory::GetProgramDirectoryCount(), 0u);
  EXPECT_EQ(
      NiD3DShaderProgramFactory::CreatePixelShaderFromBuffer(
          kPixelText, uint32_t(std::strlen(kPixelText)), "hlsl", "P", nullptr, nullptr, false),
      nullptr);
  char path[260];
  EXPECT_FALSE(NiD3DShaderProgramFactory::FindProgramFile("nowhere.hlsl", path, sizeof(path)));
  EXPECT_TRUE(Reported("No valid shader program factory\n"));
}

TEST_F(ProgramTest, AProgramIsMadeAgainFromItsKeptCodeAfterAReset) {
  NiD3DVertexShaderPtr v = hlsl_.CreateVertexShaderFromBuffer(
      kVertexText, uint32_t(std::strlen(kVertexText)), "V", nullptr, "vs_2_0", 0, 0, false, false);
  ASSERT_TRUE(v);
  auto* hlsl = dynamic_cast<NiD3DHLSLVertexShader*>(v.Get());
  // The shader is made current so that destroying it has something to clear in the state cache; a
  // stale handle there would name a shader that no longer exists.
  renderer_->GetRenderState()->SetVertexShader(v->GetVertexShader());
  // The code is copied out by value, because the comparison comes after the program has been
  // through destruction and re-creation.
  const std::vector<uint8_t> code(v->GetCode(), v->GetCode() + v->GetCodeSize());
  const uint32_t live = Device()->LiveResources();

  // This drops the device shader and the constant table but keeps the code, which is all that
  // RecreateRendererData needs. Live resources fall by exactly one.
  v->DestroyRendererData();
  EXPECT_EQ(v->GetVertexShader(), 0u);
  EXPECT_EQ(hlsl->GetConstantTable(), nullptr);
  EXPECT_EQ(renderer_->GetRenderState()->GetVertexShader(), 0u) << "no longer current";
  EXPECT_EQ(Device()->LiveResources(), live - 1);
  ASSERT_EQ(Device()->Reset(Device()->Params()), plat::gpu::Result::kOk);

  NiD3DShaderProgramFactory::Create();
  ASSERT_TRUE(v->RecreateRendererData());
  EXPECT_NE(v->GetVertexShader(), 0u);
  // The table is rebuilt together with the shader. Without it, constants could no longer be found
  // by name after a reset.
  ASSERT_TRUE(hlsl->GetConstantTable());
  EXPECT_EQ(hlsl->GetVariableCount(), 6u);
  EXPECT_EQ(std::vector<uint8_t>(v->GetCode(), v->GetCode() + v->GetCodeSize()), code);
  EXPECT_EQ(Device()->LiveResources(), live);
  // The second call must not make another shader; the live count below would show one too many.
  EXPECT_TRUE(v->RecreateRendererData()) << "a program that has its shader is left alone";
  EXPECT_EQ(Device()->LiveResources(), live);
}

TEST_F(ProgramTest, NamesAndTextsFollowTheCopyRules) {
  NiD3DPixelShaderPtr p = new NiD3DHLSLPixelShader(renderer_);
  auto* hlsl = dynamic_cast<NiD3DHLSLPixelShader*>(p.Get());
  p->SetName("Longer name");
  // A shorter name after a longer one must leave nothing of the old text behind it.
  p->SetName("Short");
  EXPECT_STREQ(p->GetName(), "Short");
  // Setting an empty text clears the field, and the getter then gives null, not an empty string.
  // Target and entry point follow the same rule, and a null text clears as well.
  p->SetName("");
  EXPECT_EQ(p->GetName(), nullptr);
  hlsl->SetTarget("ps_2_0");
  hlsl->SetTarget("");
  EXPECT_EQ(hlsl->GetTarget(), nullptr);
  hlsl->SetEntryPoint(nullptr);
  EXPECT_EQ(hlsl->GetEntryPoint(), nullptr);
}

// Adds one vertex and one pixel program compiled from the shared texts, for tests that set
// constants and read them back from the constant manager.
class ConstantPathTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    vertex_ = hlsl_.CreateVertexShaderFromBuffer(kVertexText, uint32_t(std::strlen(kVertexText)),
                                                 "V", nullptr, nullptr, 0, 0, false, false);
    pixel_ = hlsl_.CreatePixelShaderFromBuffer(kPixelText, uint32_t(std::strlen(kPixelText)), "P",
                                               nullptr, nullptr, false);
    ASSERT_TRUE(vertex_ && pixel_);
  }
  // The programs are released while the base fixture is still up, and the base is torn down after
  // them.
  void TearDown() override {
    vertex_ = nullptr;
    pixel_ = nullptr;
    ProgramTest::TearDown();
  }
  // The shadow is the manager's own copy of the registers. Register n starts at float 4 * n, which
  // is how the tests index it.
  const float* Floats(plat::gpu::ConstFile file) const {
    return static_cast<const float*>(renderer_->GetShaderConstantManager()->GetShadow(file));
  }
  NiD3DVertexShaderPtr vertex_;
  NiD3DPixelShaderPtr pixel_;
};

TEST_F(ConstantPathTest, AnEntryResolvesThroughItsKeyOnceAndMatricesArriveTransposed) {
  NiD3DShaderConstantMapEntry entry;
  entry.m_kKey = "WorldViewProj";
  entry.SetAttributeType(NiD3DShaderConstantMapEntry::ATTRIB_MATRIX4);
  float m[16];
  // Each element holds its own index, so a value read from a register tells which source element
  // landed there.
  for (int i = 0; i < 16; ++i) m[i] = float(i);
  auto* table = dynamic_cast<NiD3DHLSLVertexShader*>(vertex_.Get())->GetConstantTable();
  // The first use looks the key up in the constant table and writes the variable's name, register
  // and register count into the entry. Later uses work from the entry alone.
  ASSERT_TRUE(vertex_->SetShaderConstant(&entry, m, 0));
  EXPECT_TRUE(entry.m_bResolved);
  EXPECT_STREQ(entry.m_kVariableName.c_str(), "WorldViewProj");
  EXPECT_EQ(entry.m_uiRegister, 0u);
  EXPECT_EQ(entry.m_uiRegisterCount, 4u);
  const float* c = Floats(plat::gpu::ConstFile::kVertexFloat);
  EXPECT_EQ(c[1], 4.0f) << "row 0, column 1 holds the source's row 1, column 0";
  // Register c1 begins with the source's row 0, column 1, which is m[1].
  EXPECT_EQ(c[4], 1.0f);
  const uint32_t lookups = table->GetLookups();
  ASSERT_TRUE(vertex_->SetShaderConstant(&entry, m, 0));
  EXPECT_EQ(table->GetLookups(), lookups) << "a resolved entry does not ask the table";

  NiD3DShaderConstantMapEntry tint;
  tint.m_kKey = "Tint";
  tint.SetAttributeType(NiD3DShaderConstantMapEntry::ATTRIB_POINT4);
  const float t[4] = {1, 2, 3, 4};
  ASSERT_TRUE(vertex_->SetShaderConstant(&tint, t, 0));
  // Tint sits in c8, so its four floats start at 8 * 4 = 32 and must match the source byte for
  // byte.
  EXPECT_EQ(std::memcmp(c + 8 * 4, t, sizeof(t)), 0) << "a float4 is not transposed";
}

TEST_F(ConstantPathTest, AMissingVariableIsOnlyADebugText) {
  NiD3DShaderConstantMapEntry entry;
  entry.m_kKey = "Nowhere";
  const float t[4] = {};
  // A shader that lacks a variable is an ordinary case: the call returns false and the entry stays
  // unresolved. The text goes to the diagnostics, not the reports, and names the method, the
  // program and the variable.
  EXPECT_FALSE(pixel_->SetShaderConstant(&entry, t, 0));
  EXPECT_FALSE(entry.m_bResolved);
  EXPECT_STREQ(NiDX9GetLastDiagnostic(),
               "NiD3DHLSLPixelShader::SetShaderConstant - P - variable Nowhere not found\n");
  EXPECT_TRUE(Reports().empty());
  EXPECT_FALSE(pixel_->SetShaderConstantArray(&entry, t, 1, 1, nullptr));
  EXPECT_STREQ(NiDX9GetLastDiagnostic(),
               "NiD3DHLSLPixelShader::SetShaderConstantArray - P - variable Nowhere not found\n");
}

TEST_F(ConstantPathTest, ArraysFollowTheRemapAndTheVariablesLength) {
  NiD3DShaderConstantMapEntry bones;
  bones.m_kKey = "Bones";
  float data[12];
  for (int i = 0; i < 12; ++i) data[i] = float(i);
  // Register i of the variable takes element remap[i], each element being four floats. Bones
  // starts at c4, so c4 gets data[8], c5 gets data[0] and c6 gets data[4].
  const uint16_t remap[3] = {2, 0, 1};
  ASSERT_TRUE(vertex_->SetShaderConstantArray(&bones, data, 3, 1, remap));
  const float* c = Floats(plat::gpu::ConstFile::kVertexFloat);
  EXPECT_EQ(c[4 * 4], 8.0f) << "c4 takes element 2";
  EXPECT_EQ(c[5 * 4], 0.0f);
  EXPECT_EQ(c[6 * 4], 4.0f);

  // Pixel: two column-major matrices, each transposed; the count is ignored.
  NiD3DShaderConstantMapEntry grid;
  grid.m_kKey = "Grid";
  float mats[32];
  for (int i = 0; i < 32; ++i) mats[i] = float(i);
  // Grid's own length decides how much is copied. Trusting the count of 99 would read far past the
  // 32 floats given.
  ASSERT_TRUE(pixel_->SetShaderConstantArray(&grid, mats, 99, 4, nullptr));
  const float* p = Floats(plat::gpu::ConstFile::kPixelFloat);
  // Colour holds c0, so the first matrix starts at c1 and the second at c5;
  // register 1 component 1 is the source's row 1, column 0.
  EXPECT_EQ(p[1 * 4 + 1], 4.0f);
  // The second matrix starts at mats[16], so its row 1, column 0 is element 20.
  EXPECT_EQ(p[5 * 4 + 1], 20.0f);
}

TEST_F(ProgramTest, AssemblyBoolsPastTheLastRegisterAreRefused) {
  // The plain vertex program has no constant table, so the entry's register is used directly and
  // no name is looked up.
  NiD3DVertexShaderPtr v = new NiD3DVertexShader(renderer_);
  NiD3DShaderConstantMapEntry entry;
  entry.SetAttributeType(NiD3DShaderConstantMapEntry::ATTRIB_BOOL);
  const uint32_t bools =
      renderer_->GetShaderConstantManager()->GetRegisterCount(plat::gpu::ConstFile::kVertexBool);
  // Starting at the last bool register, two values would run one past the end and are refused,
  // while one value just fits.
  entry.m_uiRegister = bools - 1;
  const int32_t on[2] = {1, 1};
  EXPECT_FALSE(v->SetShaderConstant(&entry, on, 2));
  EXPECT_TRUE(v->SetShaderConstant(&entry, on, 1));
  const int32_t* b = static_cast<const int32_t*>(
      renderer_->GetShaderConstantManager()->GetShadow(plat::gpu::ConstFile::kVertexBool));
  EXPECT_EQ(b[bools - 1], 1);
  // A count of 0 takes the entry's register count, and 1 when that is 0.
  entry.SetAttributeType(NiD3DShaderConstantMapEntry::ATTRIB_POINT4);
  entry.m_uiRegister = 2;
  const float f[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // With null data the entry's default data is used. It holds eight floats, but the count works
  // out as 1, so four of them go to c2 and c3 stays 0.
  entry.m_pvDefaultData = f;
  EXPECT_TRUE(v->SetShaderConstant(&entry, nullptr, 0));
  const float* c = static_cast<const float*>(
      renderer_->GetShaderConstantManager()->GetShadow(plat::gpu::ConstFile::kVertexFloat));
  EXPECT_EQ(c[2 * 4 + 3], 4.0f);
  EXPECT_EQ(c[3 * 4], 0.0f);
}

}  // namespace
