/*
 * Exercises the shader factory, whose static calls act on the one instance that constructing a
 * factory installs. Global constants are counted by name, libraries arrive through a class-create
 * callback and are kept in order, and failures travel through an error callback that the tests
 * record in a global list. Once the instance is destroyed, the static calls tried here answer
 * false. A last test covers the ordered list of shader descriptions, which needs no factory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_shader_factory.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"

namespace {

struct Report {
  // Held as a string because the callback gets a bare pointer, and the text has to outlive the
  // call that reported it.
  std::string text;
  uint32_t code;
  bool recoverable;
};
std::vector<Report> g_reports;
uint32_t RecordError(const char* text, uint32_t code, bool recoverable) {
  g_reports.push_back({text, code, recoverable});
  // An unusual answer, so a test can tell that ReportError hands back the callback's own result
  // and not its default of 0.
  return 7;
}

class ShaderFactoryTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The list is global and would otherwise carry reports from one test into the next.
    g_reports.clear();
    factory_ = new NiShaderFactory;
    ASSERT_EQ(NiShaderFactory::GetInstance(), factory_);
  }
  void TearDown() override {
    // Dropping the last reference destroys the factory and clears the static instance, which has
    // to happen before the base class takes the engine down.
    factory_ = nullptr;
    EngineTest::TearDown();
  }
  NiPointer<NiShaderFactory> factory_;
};

// Each step registers (with a type) or releases, and says what the factory
// answers and how many registrations the name holds afterwards.
struct Step {
  enum Op { kRegister, kRelease } op;
  uint32_t type;
  bool answer;
  uint32_t registrations;
};
struct ConstantCase {
  const char* name;
  std::vector<Step> steps;
};
void PrintTo(const ConstantCase& c, std::ostream* os) { *os << c.name; }

class GlobalConstantTest : public ShaderFactoryTest,
                           public ::testing::WithParamInterface<ConstantCase> {};

TEST_P(GlobalConstantTest, RegistrationsAreCountedByName) {
  const float first[4] = {1, 2, 3, 4};
  // After each step the answer, the count and the lookup must agree. Registering type 7 twice
  // gives 2, so the first release leaves 1 and the constant can still be found; the second removes
  // it and a third is refused. The type in a release step is not used.
  for (const Step& s : GetParam().steps) {
    const bool got = s.op == Step::kRegister ? NiShaderFactory::RegisterGlobalShaderConstant(
                                                   "Fog", s.type, sizeof(first), first)
                                             : NiShaderFactory::ReleaseGlobalShaderConstant("Fog");
    EXPECT_EQ(got, s.answer);
    EXPECT_EQ(NiShaderFactory::GetGlobalShaderConstantRegistrations("Fog"), s.registrations);
    NiGlobalShaderConstant* c = NiShaderFactory::RetrieveGlobalShaderConstant("Fog");
    EXPECT_EQ(c != nullptr, s.registrations > 0);
    if (c) {
      EXPECT_EQ(c->GetType(), 7u);  // a refused type never replaces the first
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GlobalConstantTest,
                         ::testing::Values(ConstantCase{"TwiceWithTheSameTypeNeedsTwoReleases",
                                                        {{Step::kRegister, 7, true, 1},
                                                         {Step::kRegister, 7, true, 2},
                                                         {Step::kRelease, 0, true, 1},
                                                         {Step::kRelease, 0, true, 0},
                                                         {Step::kRelease, 0, false, 0}}},
                                           ConstantCase{"AnotherTypeIsRefusedAndChangesNothing",
                                                        {{Step::kRegister, 7, true, 1},
                                                         {Step::kRegister, 4, false, 1},
                                                         {Step::kRelease, 0, true, 0}}},
                                           ConstantCase{"ReleaseOfAnUnknownName",
                                                        {{Step::kRelease, 0, false, 0}}}),
                         CaseName());

TEST_F(ShaderFactoryTest, ConstantsAreReadAndUpdatedInPlace) {
  const float big[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const float small[4] = {9, 8, 7, 6};
  ASSERT_TRUE(NiShaderFactory::RegisterGlobalShaderConstant("Proj", 9, sizeof(big), big));
  uint32_t size = 0;
  const void* data = nullptr;
  ASSERT_TRUE(NiShaderFactory::GetGlobalShaderConstant("Proj", size, data));
  EXPECT_EQ(size, sizeof(big));
  EXPECT_EQ(std::memcmp(data, big, sizeof(big)), 0);

  // The update goes from 64 bytes to 16: the reported size follows the new value while the buffer
  // is kept, so the data has to be read together with its size and not with the capacity.
  EXPECT_TRUE(NiShaderFactory::UpdateGlobalShaderConstant("Proj", sizeof(small), small));
  ASSERT_TRUE(NiShaderFactory::GetGlobalShaderConstant("Proj", size, data));
  EXPECT_EQ(size, sizeof(small));
  EXPECT_EQ(std::memcmp(data, small, sizeof(small)), 0);
  // The buffer keeps its 64 bytes for a smaller value.
  EXPECT_EQ(NiShaderFactory::RetrieveGlobalShaderConstant("Proj")->GetCapacity(), sizeof(big));

  // An update does not create a constant that was not registered, and an empty name cannot be
  // registered.
  EXPECT_FALSE(NiShaderFactory::UpdateGlobalShaderConstant("Nothing", sizeof(small), small));
  EXPECT_FALSE(NiShaderFactory::GetGlobalShaderConstant("Nothing", size, data));
  EXPECT_FALSE(NiShaderFactory::RegisterGlobalShaderConstant("", 1, 0, nullptr));
}

TEST_F(ShaderFactoryTest, MissingCallbacksAreReportedOnceEach) {
  // With the error callback set but no class-create or parser callback, both calls below fail on
  // the missing callback, and each adds one report.
  ASSERT_TRUE(NiShaderFactory::SetErrorCallback(&RecordError));
  EXPECT_FALSE(NiShaderFactory::LoadAndRegisterShaderLibrary(nullptr, 0, nullptr, true));
  EXPECT_EQ(NiShaderFactory::RunShaderParser(nullptr, "Shaders", true), 0u);
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(g_reports[0].text, "LoadAndRegisterShaderLibrary: No valid ClassCreate call\n");
  EXPECT_EQ(g_reports[1].text, "LoadAndRegisterShaderLibrary: No valid RunParser call\n");
  for (const Report& r : g_reports) {
    EXPECT_EQ(r.code, 1u);
    EXPECT_FALSE(r.recoverable);
  }
}

TEST_F(ShaderFactoryTest, ReportErrorFormatsIntoItsBufferAndAnswersTheCallback) {
  // Without a callback the error is dropped and the answer is 0.
  EXPECT_EQ(NiShaderFactory::ReportError(3, true, "no callback %d", 1), 0u);
  EXPECT_TRUE(g_reports.empty());
  NiShaderFactory::SetErrorCallback(&RecordError);
  EXPECT_EQ(NiShaderFactory::ReportError(3, true, "shader %s line %d", "Water", 12), 7u);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].text, "shader Water line 12");
  EXPECT_EQ(g_reports[0].code, 3u);
  EXPECT_TRUE(g_reports[0].recoverable);
  // Longer than the fixed text buffer: the text is cut to one less than the buffer size, which
  // leaves room for the terminator.
  const std::string longText(5000, 'x');
  NiShaderFactory::ReportError(2, false, "%s", longText.c_str());
  EXPECT_EQ(g_reports.back().text.size(), NiShaderFactory::kErrorTextSize - 1);
}

// The callbacks are plain function pointers without a user argument, so what they should answer
// and what they saw passes through globals.
NiShaderLibrary* g_made;
bool g_answer;
NiRenderer* g_seenRenderer;
bool MakeLibrary(const char*, NiRenderer* renderer, int, char*[], bool, NiShaderLibrary** out) {
  g_seenRenderer = renderer;
  *out = g_made;
  return g_answer;
}
uint32_t Parse(const char*, NiRenderer* renderer, const char* directory, bool recurse) {
  g_seenRenderer = renderer;
  // The answer 5 needs both the directory and the recurse flag to arrive unchanged; otherwise it
  // is 1.
  return recurse && std::strcmp(directory, "Shaders") == 0 ? 5u : 1u;
}

TEST_F(ShaderFactoryTest, LoadedLibrariesAreRegisteredInOrder) {
  ASSERT_TRUE(NiShaderFactory::SetClassCreateCallback(&MakeLibrary));
  ASSERT_TRUE(NiShaderFactory::SetRunParserCallback(&Parse));
  NiShaderLibraryPtr a = new NiShaderLibrary("Effects");
  NiShaderLibraryPtr b = new NiShaderLibrary("Water");
  struct Load {
    NiShaderLibrary* made;
    bool answer;
    uint32_t libraries;
  };
  // The callback's answer is returned as it is, but a library is added only when the answer is
  // true and a library was handed out. The count therefore goes 1, 1, 1, 2: the second load has no
  // library and the third answers false.
  const Load loads[] = {{a, true, 1}, {nullptr, true, 1}, {b, false, 1}, {b, true, 2}};
  for (const Load& l : loads) {
    g_made = l.made;
    g_answer = l.answer;
    EXPECT_EQ(NiShaderFactory::LoadAndRegisterShaderLibrary(nullptr, 0, nullptr, true), l.answer);
    EXPECT_EQ(factory_->GetLibraryCount(), l.libraries);
  }
  EXPECT_EQ(factory_->GetLibraryAt(0), a);
  EXPECT_EQ(factory_->FindLibrary("Water"), b);
  EXPECT_EQ(NiShaderFactory::RunShaderParser(nullptr, "Shaders", true), 5u);
  // The calls passed a null renderer, yet the callback is expected to see whatever GetRenderer
  // gives.
  EXPECT_EQ(g_seenRenderer, NiRenderer::GetRenderer());
  // Adding the same directory twice keeps one entry.
  NiShaderFactory::AddSearchDirectory("Shaders/Common");
  NiShaderFactory::AddSearchDirectory("Shaders/Common");
  EXPECT_EQ(factory_->GetSearchDirectoryCount(), 1u);
  NiShaderFactory::RemoveAllLibraries();
  EXPECT_EQ(factory_->GetLibraryCount(), 0u);
  // The local pointer holds the last reference, so the factory has let go of its own.
  EXPECT_EQ(a->GetRefCount(), 1u);
}

TEST_F(ShaderFactoryTest, TheDestructorLetsGoOfLibrariesAndConstants) {
  NiShaderLibraryPtr lib = new NiShaderLibrary("Effects");
  factory_->InsertLibrary(lib);
  const float v = 1.0f;
  NiShaderFactory::RegisterGlobalShaderConstant("Fog", 4, sizeof(v), &v);
  // A second registration leaves the count at 2. The destructor must drop the constant whatever
  // its count, as the reference count of 1 below shows.
  NiShaderFactory::RegisterGlobalShaderConstant("Fog", 4, sizeof(v), &v);
  // Held here so that the constant can still be inspected after the factory is gone.
  NiPointer<NiGlobalShaderConstant> fog = NiShaderFactory::RetrieveGlobalShaderConstant("Fog");
  factory_ = nullptr;
  EXPECT_EQ(NiShaderFactory::GetInstance(), nullptr);
  EXPECT_EQ(lib->GetRefCount(), 1u);
  EXPECT_EQ(fog->GetRefCount(), 1u);
  // Without an instance everything answers false.
  EXPECT_FALSE(NiShaderFactory::SetErrorCallback(&RecordError));
  EXPECT_FALSE(NiShaderFactory::RegisterGlobalShaderConstant("Fog", 4, sizeof(v), &v));
  EXPECT_FALSE(NiShaderFactory::ReleaseGlobalShaderConstant("Fog"));
  EXPECT_FALSE(NiShaderFactory::LoadAndRegisterShaderLibrary(nullptr, 0, nullptr, true));
}

TEST(ShaderLibraryDescTest, DescriptionsKeepOrderAndNames) {
  NiPointer<NiShaderLibraryDesc> desc = new NiShaderLibraryDesc;
  EXPECT_FALSE(desc->AddShaderDesc(nullptr));
  NiPointer<NiShaderDescriptionBase> water = new NiShaderDescriptionBase;
  water->SetName("Water");
  NiPointer<NiShaderDescriptionBase> unnamed = new NiShaderDescriptionBase;
  unnamed->SetName("");  // an empty name stores none
  EXPECT_TRUE(desc->AddShaderDesc(water));
  EXPECT_TRUE(desc->AddShaderDesc(unnamed));
  EXPECT_EQ(desc->GetShaderDescCount(), 2u);
  EXPECT_EQ(desc->GetShaderDesc(0), water);
  EXPECT_STREQ(desc->GetShaderName(0), "Water");
  // A description without a name and an index past the end both give null, so a null name does not
  // tell the two apart.
  EXPECT_EQ(desc->GetShaderName(1), nullptr);
  EXPECT_EQ(desc->GetShaderName(2), nullptr);
  EXPECT_EQ(water->GetRefCount(), 2u);  // the list holds one
}

}  // namespace
