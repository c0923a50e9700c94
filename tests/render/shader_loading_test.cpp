// The shader-binary folders follow the shader detail; the renderer's error
// text is bounded; a reload without an application does nothing.
#include "render/shader_loading.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/settings_control.h"
#include "render/display_settings.h"
#include "tests/support/case_names.h"

namespace {

// Settings are held in memory and emptied around each test, so stored settings neither affect the
// results nor get overwritten. The display state and error text are global and are reset as well.
class ShaderLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::settings::SetMemoryOnly(true);
    plat::settings::Clear();
    ResetDisplaySettingsState();
  }
  void TearDown() override {
    ResetDisplaySettingsState();
    plat::settings::Clear();
    SetRendererErrorText(nullptr);
  }
};

struct FolderCase {
  const char* name;
  uint32_t detail;
  const char* folder;
};
class FolderTest : public ShaderLoadingTest, public ::testing::WithParamInterface<FolderCase> {};
TEST_P(FolderTest, TheDetailChoosesTheQualityFolder) {
  GetDisplaySettings(nullptr);
  SetShaderDetail(GetParam().detail);
  // The "x" entries are markers: one that survives shows that the call did not write there.
  const char* list[4] = {"x", "x", "x", "x"};
  // Two folders come back, the one for the chosen quality first and the common one second; the
  // remaining slots stay untouched.
  ASSERT_EQ(GetShaderBinaryFolders(list, 4), 2u);
  EXPECT_STREQ(list[0], GetParam().folder);
  EXPECT_STREQ(list[1], "ShaderBinaries\\Shaders");
  EXPECT_STREQ(list[2], "x");
}
// Without an adapter of more than 1000 pixel-shader 3.0 slots the highest
// detail reads the medium folder.
INSTANTIATE_TEST_SUITE_P(Table, FolderTest,
                         ::testing::Values(FolderCase{"Off", 0, "ShaderBinaries\\Off"},
                                           FolderCase{"Low", 1, "ShaderBinaries\\Low"},
                                           FolderCase{"Med", 2, "ShaderBinaries\\Med"},
                                           FolderCase{"HighFewSlots", 3, "ShaderBinaries\\Med"}),
                         CaseName());

TEST_F(ShaderLoadingTest, ASmallListIsLeftAlone) {
  const char* list[3] = {"x", "x", "x"};
  // Room for three is refused although only two entries are ever written in these tests, so
  // callers must offer four. A null list also gives 0.
  EXPECT_EQ(GetShaderBinaryFolders(list, 3), 0u);
  EXPECT_STREQ(list[0], "x");
  EXPECT_EQ(GetShaderBinaryFolders(nullptr, 4), 0u);
}

TEST_F(ShaderLoadingTest, TheErrorTextKeeps255Characters) {
  SetRendererErrorText("Creation failed: Could not initialize DirectX9");
  EXPECT_STREQ(GetRendererErrorText(), "Creation failed: Could not initialize DirectX9");
  // Of 400 characters the first 255 are kept and the rest dropped without an error.
  const std::string longText(400, 'e');
  SetRendererErrorText(longText.c_str());
  EXPECT_EQ(std::string(GetRendererErrorText()), longText.substr(0, 255));
  SetRendererErrorText(nullptr);
  // Null clears the text, and the getter then returns an empty string, not null.
  EXPECT_STREQ(GetRendererErrorText(), "");
}

TEST_F(ShaderLoadingTest, AReloadWithoutAnApplicationFails) {
  EXPECT_FALSE(ReloadShaders());
  // A failed reload must not leave the reloading flag set.
  EXPECT_FALSE(IsReloadingShaders());
}

}  // namespace
