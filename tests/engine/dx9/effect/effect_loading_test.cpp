/*
 * Checks how effect files get from a folder on disk into a shader library, and what is reported
 * when they cannot. Each test writes its files below a fresh temporary directory that serves as
 * the data root, then loads them through a library or straight through the effect factory. Error
 * reports arrive in a plain callback, which stores them in static data for the test to read. The
 * effect library's shared state is started before a load and shut down after the test's library is
 * released.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/ni_shader_factory.h"
#include "engine/dx9/effect/ni_d3dx_effect_factory.h"
#include "engine/dx9/effect/ni_d3dx_effect_library.h"
#include "platform/paths_control.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tools/lib/compiled_effect_writer.h"

namespace dx9_test {
namespace {

// One technique whose shader name is the file's own, so each file serves one.
std::string Effect(const char* shader) {
  // Tint is declared only under the three macros, while f() uses it unconditionally. The text
  // therefore compiles only when the factory passes its macros along.
  return std::string(
             "#if _DX9 && ZURIDOZE && defined(ZURIDOZE_USE_D3DX_FALLBACKS)\n"
             "float4 Tint = {1, 1, 1, 1};\n"
             "#endif\n"
             "float4 f() : COLOR { return Tint; }\n"
             "technique T <string shadername = \"") +
         shader + "\";> { pass { PixelShader = compile ps_2_0 f(); } }\n";
}

class EffectLoading : public Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    // mkdtemp overwrites the trailing XXXXXX in place, so this has to be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/zgame_effects_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    plat::SetDataRoot(root_);
    shaderFactory_ = new NiShaderFactory;
    NiShaderFactory::SetErrorCallback(&Keep);
    // The list is static and outlives a test, so reports kept from an earlier one are dropped
    // here.
    Reports().clear();
    NiD3DXEffectShaderLibInit();
  }
  // The library goes before the shared state and the renderer it was created with. The data root
  // is reset before the directory behind it is deleted.
  void TearDown() override {
    library_ = nullptr;
    NiD3DXEffectShaderLibShutdown();
    renderer_ = nullptr;
    NiShaderFactory::SetErrorCallback(nullptr);
    shaderFactory_ = nullptr;
    plat::SetDataRoot("");
    std::error_code ec;
    // With an error code argument remove_all does not throw on a file system error, so the base
    // teardown still runs.
    std::filesystem::remove_all(root_, ec);
    Dx9Test::TearDown();
  }
  static uint32_t Keep(const char* text, uint32_t, bool) {
    Reports().push_back(text);
    const NiRenderer* renderer = NiRenderer::GetRenderer();
    // Each report overwrites the flag, so it describes the latest one. Without a current renderer
    // it becomes false.
    LockedAtReport() = renderer && renderer->GetFrameLock().IsOwnedByCaller();
    return 0;
  }
  // SetUp does not reset this flag, so it has meaning only after a report in the same test.
  static bool& LockedAtReport() {
    static bool locked = false;
    return locked;
  }
  static std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
  }
  // Binary mode keeps the bytes of a compiled effect unchanged. The temporary stream closes at the
  // end of its statement, so the file is complete when Put returns.
  void Put(const std::string& rel, const std::string& bytes) {
    const std::filesystem::path p = std::filesystem::path(root_) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  void MakeRenderer() {
    renderer_ = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    ASSERT_TRUE(renderer_);
  }
  // The result is borrowed from library_, which holds the reference until the next Create or the
  // teardown. It is null when no library was made.
  NiD3DXEffectShaderLibrary* Create(const char* dir, bool recurse) {
    const char* dirs[1] = {dir};
    library_ = CreateD3DXEffectShaderLibrary(renderer_, 1, dirs, recurse);
    return library_;
  }
  // Names come back without folder or extension, in the library's own order. A null library gives
  // an empty list.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (uint32_t i = 0; library_ && i < library_->GetFileCount(); ++i)
      out.push_back(library_->GetFileAt(i)->GetName());
    return out;
  }

  std::string root_;
  NiPointer<NiShaderFactory> shaderFactory_;
  NiDX9RendererPtr renderer_;
  NiPointer<NiD3DXEffectShaderLibrary> library_;
};

TEST_F(EffectLoading, ASourceWinsOverItsCompiledTwinAndExtensionsAreCaseBlind) {
  MakeRenderer();
  Put("Shaders/water.fx", Effect("Water"));
  // The twin carries a different shader name, so the technique sets show which of the two files
  // was really loaded.
  Put("Shaders/water.fxo", Effect("WaterTwin"));
  std::string compiled, errors;
  // The effect is compiled with the factory's own macros, since its text does not compile without
  // them.
  ASSERT_TRUE(tools::WriteCompiledEffect(
      Effect("Skin"), NiD3DXEffectFactory::GetInstance(true)->GetMacros(), &compiled, &errors))
      << errors;
  Put("Shaders/SKIN.FXB", compiled);
  Put("Shaders/notes.txt", "not an effect");
  ASSERT_TRUE(Create("Shaders", false));
  EXPECT_EQ(Names(), (std::vector<std::string>{"water", "SKIN"}));
  EXPECT_TRUE(library_->FindTechniqueSet("Water"));
  EXPECT_EQ(library_->FindTechniqueSet("WaterTwin"), nullptr);
  NiD3DXEffectFile* water = library_->FindEffectFile("water");
  EXPECT_EQ(water->GetLoadState(), 2u);
  EXPECT_TRUE(water->IsDeviceBound());
  EXPECT_EQ(water->GetParameters().size(), 1u) << "the engine's macros are defined";
  NiD3DXEffectFile* skin = library_->FindEffectFile("SKIN");
  ASSERT_TRUE(skin);
  EXPECT_TRUE(library_->FindTechniqueSet("Skin")) << "the compiled effect loads";
  EXPECT_EQ(skin->GetParameters().size(), 1u);
}

TEST_F(EffectLoading, EitherSeparatorAndSubfoldersOnlyWhenAsked) {
  MakeRenderer();
  Put("fx/a/water.fx", Effect("A"));
  Put("fx/b/water.fx", Effect("B"));
  Put("fx/top.fx", Effect("Top"));
  Create("fx\\", false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"top"}));
  // Dropping both the library and the shared state lets the recursive load start afresh instead of
  // meeting files registered by the first one.
  library_ = nullptr;
  NiD3DXEffectShaderLibShutdown();
  NiD3DXEffectShaderLibInit();
  Create("fx/", true);
  EXPECT_EQ(Names(), (std::vector<std::string>{"water", "top"})) << "one water, the first met";
  EXPECT_TRUE(library_->FindTechniqueSet("A"));
}

TEST_F(EffectLoading, FailuresAreReportedAndAnEmptyFolderMakesNoLibrary) {
  MakeRenderer();
  Put("fx/broken.fx", "technique {");
  Put("fx/x.txt", "");
  // The text file is passed over in silence and the broken effect gives the single report. That
  // leaves no effect at all, hence no library.
  EXPECT_EQ(Create("fx", false), nullptr);
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_TRUE(LockedAtReport()) << "the renderer is locked while the folder loads";
  EXPECT_EQ(renderer_->GetFrameLock().GetLockCount(), 0u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // compiler's own message after the prefix is left unchecked.
  EXPECT_EQ(Reports()[0].rfind("Failed to compile D3D Effect using Temp Device:\n effect: ", 0),
            0u);
  NiD3DXEffectFactory* factory = NiD3DXEffectFactory::GetInstance(true);
  NiD3DXEffectFile* file = nullptr;
  // Asked for directly, the empty text file is refused with a report, although the folder scan
  // ignored it.
  EXPECT_FALSE(factory->CreateEffectFromFile("fx\\x.txt", file));
  EXPECT_EQ(Reports().back(), "Invalid D3D Effect file fx\\x.txt\n");
  EXPECT_FALSE(factory->CreateEffectFromFile("fx\\gone.fx", file));
  EXPECT_EQ(Reports().back(), "Failed to find D3D Effect file fx\\gone.fx\n");
  EXPECT_FALSE(factory->CreateEffectFromFile("", file));
  EXPECT_EQ(Reports().back(), "Missing D3D Effect file name\n");
  // The name has 3 + 300 + 3 = 306 characters. Only the refusal is checked here, not its wording.
  const std::string longName = "fx\\" + std::string(300, 'a') + ".fx";
  EXPECT_FALSE(factory->CreateEffectFromFile(longName.c_str(), file));
  NiShaderLibrary* out = nullptr;
  const char* dirs[1] = {"fx"};
  EXPECT_FALSE(NiD3DXEffectShaderLibraryCreate(renderer_, 1, dirs, false, &out));
  // A null output pointer has to be refused, not written through.
  EXPECT_FALSE(NiD3DXEffectShaderLibraryCreate(renderer_, 1, dirs, false, nullptr));
}

TEST_F(EffectLoading, AnEffectMadeWithoutARendererIsMadeAgainForOne) {
  Put("fx/later.fx", Effect("Later"));
  NiD3DXEffectFile* file = NiD3DXEffectFactory::LoadEffectFile("fx\\later.fx");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->IsParsed());
  EXPECT_EQ(file->GetEffect(), nullptr) << "parsed, then released";
  MakeRenderer();
  NiD3DXEffectFactory::SetRenderer(renderer_);
  // The same object comes back, now with an effect in it, so pointers taken before the renderer
  // existed stay good.
  EXPECT_EQ(NiD3DXEffectFactory::LoadEffectFile("fx\\later.fx"), file);
  EXPECT_TRUE(file->GetEffect());
  EXPECT_TRUE(file->IsDeviceBound());
  // No library took this file, so the test deletes it. Deletion also removes it from the factory,
  // as the lookup by name shows.
  delete file;
  EXPECT_EQ(NiD3DXEffectFactory::GetInstance(false)->FindEffectFile("later"), nullptr);
}

TEST_F(EffectLoading, IncludesResolveBesideTheEffect) {
  MakeRenderer();
  Put("fx/inc/common.fxh", "float4 Shared = {0, 0, 1, 1};\n");
  Put("fx/inc/main.fx",
      "#include \"common.fxh\"\n"
      "float4 f() : COLOR { return Shared; }\n"
      "technique M { pass { PixelShader = compile ps_2_0 f(); } }\n");
  NiD3DXEffectFactory::SetRenderer(renderer_);
  NiD3DXEffectFile* file = NiD3DXEffectFactory::LoadEffectFile("fx/inc/main.fx");
  ASSERT_TRUE(file) << (Reports().empty() ? "" : Reports().back());
  // Shared is declared only in the header, so one parameter proves that the include was found next
  // to main.fx.
  EXPECT_EQ(file->GetParameters().size(), 1u);
  delete file;
}

}  // namespace
}  // namespace dx9_test
