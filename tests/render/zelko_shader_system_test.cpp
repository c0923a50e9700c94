// The game's renderer subclass and its constant manager, and the start-up
// shader loading: which shaders are made early and when the loading screen
// names one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ni_shader_factory.h"
#include "engine/dx9/ni_d3d_shader_factory.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "render/screen_device.h"
#include "render/shader_loading.h"
#include "render/zelko_main.h"
#include "render/zelko_material.h"
#include "render/zelko_renderer.h"
#include "services/shell_service.h"
#include "tests/support/engine_scope.h"
#include "tests/support/scoped_service.h"

namespace {

class ZelkoRendererClassTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ResetZelkoMainState();
    InstallScreenDeviceSystem();
  }
  void TearDown() override {
    ResetScreenDevice();
    NiDX9Renderer::SetSystemLoader(nullptr);
    ResetZelkoMainState();
    ResetShaderLoadingState();
    EngineTest::TearDown();
  }
};

TEST_F(ZelkoRendererClassTest, TheApplicationMakesTheGamesRendererAndConstantManager) {
  SelectScreenBackEnd(ScreenBackEnd::kRecording);
  ZelkoMain app;
  app.width = 320;
  app.height = 240;
  ASSERT_TRUE(app.CreateRenderer());
  auto* renderer = NiDynamicCast<ZelkoNiDX9Renderer>(app.GetRenderer());
  ASSERT_NE(renderer, nullptr);
  EXPECT_STREQ(renderer->GetClassRecord()->GetName(), "ZelkoNiDX9Renderer");
  EXPECT_EQ(renderer->GetClassRecord()->GetParent(), &NiDX9Renderer::ms_RTTI);
  EXPECT_NE(dynamic_cast<QmShaderConstantManager*>(renderer->GetShaderConstantManager()), nullptr);
  EXPECT_NE(GetZelkoMaterialLibrary(), nullptr);
  // Named materials come from the game's library alone.
  EXPECT_EQ(NiMaterialLibrary::FindByName(NiFixedString("NiSingleShaderMaterialLibrary")), nullptr);
  app.Terminate();
  EXPECT_EQ(GetZelkoMaterialLibrary(), nullptr);
}

// The shader system over a factory: its two search folders, the effect
// loader once however often it is reloaded, and no failure for a tree
// without effects.
TEST_F(ZelkoRendererClassTest, TheShaderSystemIsMadeAndReloadedWithOneLoader) {
  NiD3DShaderFactory::Destroy();
  NiPointer<NiShaderFactory> factory = new NiShaderFactory;
  ZelkoMain app;
  ASSERT_TRUE(app.CreateShaderSystem());
  EXPECT_EQ(app.GetShaderLibraryLoaderCount(), 1u);
  ASSERT_EQ(factory->GetSearchDirectoryCount(), 2u);
  const std::string common = factory->GetSearchDirectory(0).c_str();
  const std::string xenon = factory->GetSearchDirectory(1).c_str();
  EXPECT_EQ(common.substr(common.size() - 14), "Shaders\\Common");
  EXPECT_EQ(xenon.substr(xenon.size() - 18), "Shaders\\Data\\Xenon");
  EXPECT_TRUE(ReloadShaders());
  EXPECT_FALSE(IsReloadingShaders());
  EXPECT_EQ(app.GetShaderLibraryLoaderCount(), 1u);
  factory = nullptr;
}

TEST_F(ZelkoRendererClassTest, WithoutTheDeviceSystemNothingIsMadeAndTheTextSaysWhy) {
  NiDX9Renderer::SetSystemLoader(nullptr);
  NiDX9Renderer::ReleaseDirect3D();
  SetRendererErrorText(nullptr);
  EXPECT_EQ(ZelkoNiDX9Renderer::Create(320, 240, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0), nullptr);
  EXPECT_STREQ(GetRendererErrorText(), "Creation failed: Could not initialize DirectX9");
}

// Shaders by name; every one it hands out is counted.
class Shelf : public NiShaderLibrary {
 public:
  Shelf() : NiShaderLibrary("Shelf") {}
  NiShader* GetShader(NiRenderer*, const char* name, uint32_t) override {
    made.push_back(new NiShader(NiFixedString(name)));
    return made.back();
  }
  void Describe(const std::vector<const char*>& names) {
    NiPointer<NiShaderLibraryDesc> list = new NiShaderLibraryDesc;
    for (const char* n : names) {
      NiPointer<NiShaderDescriptionBase> d = new NiShaderDescriptionBase;
      d->SetName(n);
      list->AddShaderDesc(d);
    }
    SetShaderLibraryDesc(list);
  }
  std::vector<NiShaderPtr> made;
};

class LoadingScreenRecorder : public ShellService {
 public:
  void ShowLoadingScreen(const char* title, const char* label) override {
    titles.push_back(title ? title : "");
    labels.push_back(label ? label : "");
  }
  std::vector<std::string> titles, labels;
};

class StartUpShadersTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ResetShaderLoadingState();
    // The renderer's factory of the test engine steps aside for the test's.
    NiD3DShaderFactory::Destroy();
    factory_ = new NiShaderFactory;
    shelf_ = new Shelf;
    factory_->InsertLibrary(shelf_);
  }
  void TearDown() override {
    shelf_ = nullptr;
    factory_ = nullptr;
    ResetShaderLoadingState();
    EngineTest::TearDown();
  }
  NiPointer<NiShaderFactory> factory_;
  NiPointer<Shelf> shelf_;
  LoadingScreenRecorder shell_;
  ScopedService<ShellService> guard_{&shell_};
};

TEST_F(StartUpShadersTest, OnlyTheGamesFamiliesAreMadeAndEveryFourthIsNamed) {
  shelf_->Describe({"ZelkoDef", "Other", "ZelkoDef_skin", "QmWater", "ZelkoDe", "ZelkoDef_1",
                    "QmWaterX", "ZelkoDef_2", "ZelkoDef_3", "ZelkoDef_4", "QmWate"});
  ZelkoMain::LoadAllShaders();
  ASSERT_EQ(shelf_->made.size(), 8u);
  for (const NiShaderPtr& shader : shelf_->made) EXPECT_TRUE(shader->IsInitialized());
  EXPECT_EQ(GetStartUpShadersLoaded(), 8u);
  // Before the fifth (the second water shader): one message naming it; the
  // eighth is not yet past the next four.
  ASSERT_EQ(shell_.labels.size(), 1u);
  EXPECT_EQ(shell_.labels[0], "Loading: QmWaterX\n");
  EXPECT_EQ(shell_.titles[0], "ZelkoMain::LoadAllShaders");
}

TEST_F(StartUpShadersTest, WithoutTheFamiliesNoMessageIsShown) {
  shelf_->Describe({"Other", "Water", "Zelko"});
  ZelkoMain::LoadAllShaders();
  EXPECT_TRUE(shelf_->made.empty());
  EXPECT_TRUE(shell_.labels.empty());
}

}  // namespace
