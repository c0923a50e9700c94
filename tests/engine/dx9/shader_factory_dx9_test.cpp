// The renderer's shader factory and the library start-up: the shader cache
// before the libraries, taking over from the engine's factory, libraries by
// name, device objects around a reset, and the start-up's order.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/dx9/ni_d3d_shader_factory.h"
#include "engine/dx9/ni_d3d_shader_interface.h"
#include "engine/dx9/ni_d3d_vertex_packing.h"
#include "engine/dx9/ni_dx9_error_shader.h"
#include "engine/dx9/ni_dx9_library.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/program_fixture.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"

namespace {

using dx9_test::Dx9Test;
using dx9_test::ProgramTest;

// Hands out a new shader for every name it is asked for, counting the asks.
class CountingLibrary : public NiShaderLibrary {
 public:
  // With only left null the library answers every name, otherwise just that one. The pointer is
  // stored and the text is not copied, so it must outlive the library; the tests pass literals.
  explicit CountingLibrary(const char* name, const char* only = nullptr)
      : NiShaderLibrary(name), only_(only) {}
  // The ask is counted before the name is checked, so refused names count too. Each shader is also
  // kept in made, which lets a test go on using its raw pointer after the factory's cache has
  // dropped it.
  NiShader* GetShader(NiRenderer*, const char* name, uint32_t implementation) override {
    ++asks;
    if (only_ && std::strcmp(name, only_) != 0) return nullptr;
    NiShader* s = new NiD3DShaderInterface;
    s->SetName(name);
    s->SetImplementation(implementation);
    made.push_back(s);
    return s;
  }
  // Only reports whether the name is its own; nothing is freed, and made keeps its reference.
  bool ReleaseShader(const char* name, uint32_t) override {
    return only_ && std::strcmp(name, only_) == 0;
  }
  // Atomic because one test sends requests from two threads.
  std::atomic<int> asks{0};
  std::vector<NiShaderPtr> made;

 private:
  const char* only_;
};

// Gives each test a factory bound to the program fixture's renderer. The factory is a global
// instance, so it is destroyed after each test, and before the base class takes the renderer away.
class ShaderFactoryTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    factory_ = NiD3DShaderFactory::Create();
    ASSERT_NE(factory_, nullptr);
    // Also makes this factory the engine's current one, so the tests here need no MakeCurrent of
    // their own.
    factory_->SetRenderer(renderer_);
  }
  void TearDown() override {
    NiD3DShaderFactory::Destroy();
    ProgramTest::TearDown();
  }
  NiD3DShaderFactory* factory_ = nullptr;
};

TEST_F(ShaderFactoryTest, TakesOverFromTheEnginesFactoryOnce) {
  EXPECT_EQ(NiShaderFactory::GetInstance(), factory_) << "SetRenderer made it current";
  // The engine's factory came first and kept the error callback.
  EXPECT_TRUE(factory_->GetStoredErrorCallback() != nullptr);
  // False means nothing was taken over, since the factory is already current.
  EXPECT_FALSE(factory_->MakeCurrent());
}

// Works without a renderer, so no SetRenderer performs the takeover and MakeCurrent can be watched
// doing it.
class ShaderFactoryCurrent : public EngineTest {};

TEST_F(ShaderFactoryCurrent, MakingCurrentTwiceAnswersTrueThenFalse) {
  NiPointer<NiShaderFactory> engine = new NiShaderFactory;
  NiPointer<CountingLibrary> lib = new CountingLibrary("Lib");
  engine->InsertLibrary(lib);
  // The value 7 identifies this callback when ReportError is called after the takeover.
  NiShaderFactory::SetErrorCallback([](const char*, uint32_t, bool) -> uint32_t { return 7; });
  NiD3DShaderFactory* f = NiD3DShaderFactory::Create();
  EXPECT_EQ(NiShaderFactory::GetInstance(), engine.Get()) << "another factory was there";
  EXPECT_TRUE(f->MakeCurrent());
  EXPECT_FALSE(f->MakeCurrent());
  EXPECT_EQ(NiShaderFactory::GetInstance(), f);
  EXPECT_EQ(f->FindLibrary("Lib"), lib.Get()) << "its libraries came along";
  // The libraries are moved, not shared: the old factory is left with none.
  EXPECT_EQ(engine->GetLibraryCount(), 0u);
  EXPECT_EQ(NiShaderFactory::ReportError(1, false, "x"), 7u) << "and its error callback";
  NiD3DShaderFactory::Destroy();
  // The earlier factory does not become current again, although this test still holds it.
  EXPECT_EQ(NiShaderFactory::GetInstance(), nullptr);
  engine = nullptr;
}

// The cache key is the name together with the implementation. Water 0 asked for twice reaches the
// library once, and Water 1 is a second entry and a second ask.
TEST_F(ShaderFactoryTest, ASecondRequestIsAnsweredFromTheCache) {
  NiPointer<CountingLibrary> lib = new CountingLibrary("Lib");
  factory_->AddLibrary(lib);
  NiShader* a = factory_->RetrieveShader("Water", 0, true);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(factory_->RetrieveShader("Water", 0, true), a);
  EXPECT_EQ(lib->asks, 1);
  NiShader* b = factory_->RetrieveShader("Water", 1, true);
  EXPECT_NE(b, a) << "another implementation is its own entry";
  EXPECT_EQ(lib->asks, 2);
  EXPECT_EQ(factory_->FindCachedShader("Water", 1), b);
  // The library made the shader without renderer or device; the factory attached both while
  // answering the request.
  auto* bound = dynamic_cast<NiD3DShaderInterface*>(a);
  EXPECT_EQ(bound->GetD3DRenderer(), renderer_.Get());
  EXPECT_EQ(bound->GetD3DDevice(), Device());
  EXPECT_EQ(factory_->GetRegisteredShaderCount(), 2u);
}

// The last argument of RetrieveShader decides whether a failure is reported; the null answer is
// the same either way.
TEST_F(ShaderFactoryTest, FailuresAreAnsweredWithNullAndTheirTexts) {
  NiPointer<CountingLibrary> lib = new CountingLibrary("Lib", "Only");
  factory_->AddLibrary(lib);
  EXPECT_EQ(factory_->RetrieveShader("Other", 3, true), nullptr);
  EXPECT_TRUE(Reported("Failed to find shader Other, Implementation 3\n"));
  // Emptied so that the check after the silent request cannot see the first request's report.
  Reports().clear();
  EXPECT_EQ(factory_->RetrieveShader("Other", 3, false), nullptr);
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(factory_->RetrieveShader("", 0, true), nullptr);
  EXPECT_TRUE(Reported("Attempting to RetrieveShader w/out a valid name!\n"));
  // Without a renderer even a name the library would provide is refused.
  factory_->SetRenderer(nullptr);
  EXPECT_EQ(factory_->RetrieveShader("Only", 0, true), nullptr);
  EXPECT_STREQ(NiDX9GetLastDiagnostic(), "Attempting to RetrieveShader w/out a valid renderer!\n");
}

// The lookup, the library's answer and the caching have to act as one step. If both threads could
// miss the cache before either had filled it, the library would be asked twice and the pointers
// would differ.
TEST_F(ShaderFactoryTest, TwoThreadsAskingForOneNewShaderGetOneInstance) {
  NiPointer<CountingLibrary> lib = new CountingLibrary("Lib");
  factory_->AddLibrary(lib);
  NiShader* got[2] = {};
  std::thread t0([&] { got[0] = factory_->RetrieveShader("Shared", 0, false); });
  std::thread t1([&] { got[1] = factory_->RetrieveShader("Shared", 0, false); });
  // Both threads are joined before got is read, since they write to it without a lock.
  t0.join();
  t1.join();
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(lib->asks, 1);
}

// A release is passed on only when the name and implementation are cached. The library would say
// yes to the first call too, so the false there shows that the cache was consulted first. An empty
// name and a null shader are also answered with false.
TEST_F(ShaderFactoryTest, ReleasingGoesToTheLibrariesOnlyForCachedShaders) {
  NiPointer<CountingLibrary> lib = new CountingLibrary("Lib", "Only");
  factory_->AddLibrary(lib);
  EXPECT_FALSE(factory_->ReleaseShaderByName("Only", 0)) << "not cached yet";
  NiShader* s = factory_->RetrieveShader("Only", 0, true);
  EXPECT_TRUE(factory_->ReleaseShaderByName("Only", 0));
  EXPECT_FALSE(factory_->ReleaseShaderByName("", 0));
  EXPECT_FALSE(factory_->ReleaseShader(nullptr));
  factory_->UncacheShader("Only", 0);
  EXPECT_EQ(factory_->FindCachedShader("Only", 0), nullptr);
  // The implementation passed in forms the key, not the shader's own: this shader was made as
  // implementation 0 and is found under 5.
  EXPECT_TRUE(factory_->CacheShader(s, 5));
  EXPECT_EQ(factory_->FindCachedShader("Only", 5), s);
  // Clearing drops entries only. The library's made list still holds the shader, so reading its
  // name below is valid.
  factory_->ClearShaderCache();
  EXPECT_EQ(factory_->GetCachedShaderCount(), 0u);
  EXPECT_EQ(s->GetName(), NiFixedString("Only")) << "the shader itself is left alone";
}

// Removal succeeds only if the factory is the last owner. Held is also referenced by this test and
// stays; Free was handed over without another reference, so it goes, and a second removal finds
// nothing.
TEST_F(ShaderFactoryTest, ALibraryStillHeldElsewhereStaysInPlace) {
  NiPointer<CountingLibrary> held = new CountingLibrary("Held");
  factory_->AddLibrary(held);
  factory_->AddLibrary(new CountingLibrary("Free"));
  EXPECT_FALSE(factory_->RemoveLibrary("Held"));
  EXPECT_TRUE(factory_->RemoveLibrary("Free"));
  EXPECT_FALSE(factory_->RemoveLibrary("Free"));
  EXPECT_EQ(factory_->FirstLibrary(), held.Get());
  // NextLibrary continues the walk that FirstLibrary began, so null here means that one library is
  // left.
  EXPECT_EQ(factory_->NextLibrary(), nullptr);
}

// A plain shader has no marker to read, so it counts as unmarked, and so does null.
TEST_F(ShaderFactoryTest, OnlyInterfaceShadersCarryTheMarker) {
  NiPointer<NiD3DShaderInterface> marked = new NiD3DShaderInterface;
  marked->SetIsMarked(true);
  NiPointer<NiShader> plain = new NiShader;
  EXPECT_TRUE(factory_->IsShaderMarked(marked));
  EXPECT_FALSE(factory_->IsShaderMarked(plain));
  EXPECT_FALSE(factory_->IsShaderMarked(nullptr));
  EXPECT_STREQ(factory_->PlatformName(), "DX9");
}

// make points to one of the factory's static packing functions, and made is the word it should
// give for major and minor.
struct VersionCase {
  const char* name;
  uint32_t (*make)(uint32_t, uint32_t);
  uint32_t major, minor, made;
};
class ShaderVersionTest : public ::testing::TestWithParam<VersionCase> {};

// The vertex reader for the major number and the pixel reader for the minor one are used on all
// three kinds, which works because the numbers sit in the same bits whatever the kind.
TEST_P(ShaderVersionTest, PackMajorAndMinor) {
  const VersionCase& c = GetParam();
  EXPECT_EQ(c.make(c.major, c.minor), c.made);
  EXPECT_EQ(NiD3DShaderFactory::GetMajorVertexShaderVersion(c.made), c.major);
  EXPECT_EQ(NiD3DShaderFactory::GetMinorPixelShaderVersion(c.made), c.minor);
}

// The upper half tells the kind, the next byte is the major number and the lowest byte the minor.
// Pixel 1.4 is 0xFFFF0000 + 0x0100 + 0x04 = 0xFFFF0104. User-defined versions share the pixel
// kind's upper half.
INSTANTIATE_TEST_SUITE_P(
    Table, ShaderVersionTest,
    ::testing::Values(
        VersionCase{"Vertex30", &NiD3DShaderFactory::CreateVertexShaderVersion, 3, 0, 0xFFFE0300u},
        VersionCase{"Pixel14", &NiD3DShaderFactory::CreatePixelShaderVersion, 1, 4, 0xFFFF0104u},
        VersionCase{"User21", &NiD3DShaderFactory::CreateUserDefinedVersion, 2, 1, 0xFFFF0201u}),
    CaseName());

// The directory added last comes first in the walk. Forward slashes are stored as backslashes, and
// removal ignores case, so the lower-case name takes out Shaders\Generated.
TEST_F(ShaderFactoryTest, ProgramDirectoriesPassToTheProgramFactory) {
  factory_->AddProgramDirectory("Shaders/Common");
  factory_->AddProgramDirectory("Shaders/Generated");
  EXPECT_STREQ(factory_->FirstProgramDirectory(), "Shaders\\Generated");
  EXPECT_STREQ(factory_->NextProgramDirectory(), "Shaders\\Common");
  EXPECT_EQ(factory_->NextProgramDirectory(), nullptr);
  factory_->RemoveProgramDirectory("shaders\\generated");
  EXPECT_STREQ(factory_->FirstProgramDirectory(), "Shaders\\Common");
  factory_->ClearProgramDirectories();
  EXPECT_EQ(factory_->FirstProgramDirectory(), nullptr);
}

// The device is reset directly here, so the test gives both notifications itself: true before the
// reset to let go of device objects, false after it to make them again.
TEST_F(ShaderFactoryTest, AResetReleasesAndRemakesShadersAndPrograms) {
  NiPointer<CountingLibrary> lib = new CountingLibrary("Lib");
  factory_->AddLibrary(lib);
  auto* shader = dynamic_cast<NiD3DShaderInterface*>(factory_->RetrieveShader("S", 0, true));
  // Initialised first, so that the second notification has a state to bring back.
  ASSERT_TRUE(shader->Initialize());
  NiD3DPixelShaderPtr program = NiD3DShaderProgramFactory::CreatePixelShaderFromBuffer(
      dx9_test::kPixelText, uint32_t(std::strlen(dx9_test::kPixelText)), "hlsl", "P", nullptr,
      nullptr, false);
  ASSERT_TRUE(program);

  EXPECT_TRUE(NiDX9ShaderSystemResetNotify(true, nullptr));
  EXPECT_FALSE(shader->IsInitialized());
  // The shader loses its renderer as well as its initialised state, yet stays registered; that is
  // how the second notification can find it and bind it again.
  EXPECT_EQ(shader->GetD3DRenderer(), nullptr);
  EXPECT_EQ(program->GetPixelShader(), 0u);
  ASSERT_EQ(Device()->Reset(Device()->Params()), plat::gpu::Result::kOk);
  EXPECT_TRUE(NiDX9ShaderSystemResetNotify(false, nullptr));
  EXPECT_TRUE(shader->IsInitialized());
  EXPECT_EQ(shader->GetD3DRenderer(), renderer_.Get());
  EXPECT_NE(program->GetPixelShader(), 0u);
  // Still one: remaking did not register the shader a second time.
  EXPECT_EQ(factory_->GetRegisteredShaderCount(), 1u);
}

// The start-up's objects are global, so each test ends with a shutdown to keep them out of the
// next one. A test that has already shut down may do so again.
class LibraryTest : public Dx9Test {
 protected:
  void TearDown() override {
    NiDX9LibraryShutdown();
    Dx9Test::TearDown();
  }
};

TEST_F(LibraryTest, StartUpMakesEachObjectOnceAndShutdownTakesAllAway) {
  NiDX9LibraryShutdown();  // before any start-up: nothing happens
  EXPECT_FALSE(NiDX9LibraryIsInitialised());
  NiDX9LibraryInit();
  NiD3DShaderFactory* factory = NiD3DShaderFactory::GetInstance();
  NiD3DProgramCreator* hlsl = NiD3DShaderProgramFactory::FindCreator("hlsl");
  ASSERT_NE(factory, nullptr);
  ASSERT_NE(hlsl, nullptr);
  // A repeated start-up must keep the existing objects, because callers may hold pointers to them.
  // The pointer checks below would fail if they were replaced.
  NiDX9LibraryInit();
  EXPECT_EQ(NiD3DShaderFactory::GetInstance(), factory);
  EXPECT_EQ(NiD3DShaderProgramFactory::FindCreator("hlsl"), hlsl);
  // Checked after two start-ups, so it also shows that the formats were not added twice.
  EXPECT_EQ(NiD3DShaderFactory::GetDisplayFormats(), (std::vector<uint32_t>{21, 22, 25, 24, 23}));
  EXPECT_NE(NiD3DShaderProgramFactory::FindCreator("vsh"), nullptr);
  EXPECT_NE(NiD3DShaderProgramFactory::FindCreator("pso"), nullptr);
  EXPECT_NE(NiD3DPackerTable::GetInstance(), nullptr);
  EXPECT_NE(NiDX9ShaderConstantManagerFactory::GetFactory(), nullptr);
  EXPECT_EQ(NiShaderFactory::GetInstance(), factory);

  NiDX9LibraryShutdown();
  EXPECT_TRUE(NiD3DShaderFactory::GetDisplayFormats().empty());
  EXPECT_EQ(NiD3DShaderFactory::GetInstance(), nullptr);
  EXPECT_EQ(NiShaderFactory::GetInstance(), nullptr);
  EXPECT_FALSE(NiD3DShaderProgramFactory::HasCreatorTable());
  EXPECT_EQ(NiD3DPackerTable::GetInstance(), nullptr);
  EXPECT_EQ(NiDX9ShaderConstantManagerFactory::GetFactory(), nullptr);

  // Starting again after a shutdown works, and the list has five formats rather than ten because
  // the shutdown emptied it.
  NiDX9LibraryInit();
  EXPECT_NE(NiD3DShaderFactory::GetInstance(), nullptr);
  EXPECT_EQ(NiD3DShaderFactory::GetDisplayFormats().size(), 5u);
}

// The library's start-up makes the shader factory, but the program factory and the creators'
// renderer follow the renderer's life. When the renderer goes, the shader factory remains with a
// null renderer.
TEST_F(LibraryTest, ARendererAttachesTheShaderSystemWhileItLives) {
  NiDX9LibraryInit();
  NiDX9RendererPtr renderer = NiDX9Renderer::Create(320, 240, 0, 1, 1);
  ASSERT_TRUE(renderer);
  EXPECT_NE(NiD3DShaderProgramFactory::GetInstance(), nullptr);
  EXPECT_EQ(NiD3DProgramCreator::GetRenderer(), renderer.Get());
  EXPECT_EQ(NiD3DShaderFactory::GetInstance()->GetRenderer(), renderer.Get());
  EXPECT_EQ(NiShaderFactory::GetInstance(), NiD3DShaderFactory::GetInstance());
  auto* error = dynamic_cast<NiDX9ErrorShader*>(renderer->GetErrorShader());
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->IsInitialized());
  EXPECT_TRUE(NiD3DShaderFactory::GetInstance()->IsShaderMarked(error));
  EXPECT_EQ(renderer->GetResetNotificationFuncCount(), 1u);
  const char* text = dx9_test::kPixelText;
  NiD3DPixelShaderPtr p = NiD3DShaderProgramFactory::CreatePixelShaderFromBuffer(
      text, uint32_t(std::strlen(text)), "hlsl", "P", nullptr, nullptr, false);
  EXPECT_TRUE(p);
  // The program gives up its device object while the renderer still exists.
  p = nullptr;
  renderer = nullptr;
  EXPECT_EQ(NiD3DShaderProgramFactory::GetInstance(), nullptr);
  EXPECT_EQ(NiD3DProgramCreator::GetRenderer(), nullptr);
  EXPECT_EQ(NiD3DShaderFactory::GetInstance()->GetRenderer(), nullptr);
}

// The renderer's own reset tells the shader system: the program lets go of
// its device object before and is made again from its kept code after.
TEST_F(LibraryTest, ARendererResetRemakesProgramsFromTheirCode) {
  NiDX9LibraryInit();
  NiDX9RendererPtr renderer = NiDX9Renderer::Create(320, 240, 0, 1, 1);
  ASSERT_TRUE(renderer);
  const char* text = dx9_test::kPixelText;
  NiD3DPixelShaderPtr p = NiD3DShaderProgramFactory::CreatePixelShaderFromBuffer(
      text, uint32_t(std::strlen(text)), "hlsl", "P", nullptr, nullptr, false);
  ASSERT_TRUE(p);
  ASSERT_NE(p->GetPixelShader(), 0u);
  // Read after the program is first made, so the one extra creation below is its remaking. The
  // error shader is initialised again too, but adds no program creation to the count.
  const uint64_t made = plat::gpu::record::CallCount(*renderer->GetD3DDevice(), "CreateProgram");
  EXPECT_TRUE(renderer->ResetDevice());
  EXPECT_EQ(renderer->GetResetCounter(), 1u);
  EXPECT_NE(p->GetPixelShader(), 0u);
  EXPECT_EQ(plat::gpu::record::CallCount(*renderer->GetD3DDevice(), "CreateProgram"), made + 1);
  auto* error = dynamic_cast<NiDX9ErrorShader*>(renderer->GetErrorShader());
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->IsInitialized());
  // Released in this order so that the program goes before the renderer it was made on.
  p = nullptr;
  renderer = nullptr;
}

}  // namespace
