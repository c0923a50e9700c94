// The render layer answers from the texture store: a named dictionary is
// loaded when its slot holds one, and model scenes find their textures
// through the store's palette.
#include "render/render_provider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/objects/txd_store.h"
#include "render/render_services.h"
#include "render/renderer_frame.h"
#include "services/gameplay_service.h"
#include "services/render_service.h"
#include "services/world_service.h"
#include "app/core/name_hash.h"
#include "tests/support/engine_scope.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/texture_dictionary_writer.h"
#include "world/loading/file_loader.h"
#include "platform/paths.h"
#include "platform/paths_control.h"

namespace {

class RenderProviderTest : public EngineTest {
 protected:
  // The store's owners answer none.
  ScopedService<GameplayService> seasonsNone_;
  ScopedService<WorldService> streamingNone_;
  ScopedService<RenderService> renderNone_;
  void SetUp() override {
    EngineTest::SetUp();
    ResetTxdStoreState();
  }
  void TearDown() override {
    CTxdStore::Shutdown();
    EngineTest::TearDown();
  }
};

TEST_F(RenderProviderTest, TheRenderLayerAnswersFromTheStore) {
  RenderProvider render;
  const int empty = CTxdStore::FindOrAddSlot("empty");
  const int held = CTxdStore::FindOrAddSlot("held");
  const std::vector<uint8_t> bytes = BuildTextureDictionaryBytes({{"a"}});
  ASSERT_TRUE(CTxdStore::LoadSlotFromBuffer(held, bytes.data(), uint32_t(bytes.size())));
  EXPECT_FALSE(render.TxdLoaded(CTxdStore::GetNameKey(empty))) << "a slot without a dictionary";
  EXPECT_TRUE(render.TxdLoaded(CTxdStore::GetNameKey(held)));
  EXPECT_FALSE(render.TxdLoaded(0x12345678u)) << "no such slot";
  EXPECT_EQ(render.TexturePalette(), CTxdStore::GetTexturePalette());
}

// A ped's seasonal dictionary is found whatever its variant letter; a key
// no slot has answers -1, which the ped takes as "keep the normal one".
TEST_F(RenderProviderTest, TheAnyLanguageSlotIgnoresTheVariantLetter) {
  RenderProvider render;
  const int winter = CTxdStore::FindOrAddSlot("coatW");
  const int plain = CTxdStore::FindOrAddSlot("scarf");
  int32_t slot = 99;
  EXPECT_TRUE(render.TxdSlotAnyLanguage(ComputeNameHash("coat"), slot));
  EXPECT_EQ(slot, winter);
  EXPECT_TRUE(render.TxdSlotAnyLanguage(ComputeNameHash("scarf"), slot));
  EXPECT_EQ(slot, plain);
  CTxdStore::FreeIndex();
  EXPECT_TRUE(render.TxdSlotAnyLanguage(ComputeNameHash("coat"), slot)) << "without the index";
  EXPECT_EQ(slot, winter);
  EXPECT_TRUE(render.TxdSlotAnyLanguage(ComputeNameHash("hat"), slot));
  EXPECT_EQ(slot, -1);
}

// A level's image path is kept to 511 characters; none empties it.
TEST_F(RenderProviderTest, TheLevelsImagePathIsKeptToItsLength) {
  RenderProvider render;
  render.SetImagePath("TXD\\ls");
  EXPECT_STREQ(CTxdStore::GetImagePath(), "TXD\\ls");
  const std::string longPath(600, 'a');
  render.SetImagePath(longPath.c_str());
  EXPECT_EQ(std::string(CTxdStore::GetImagePath()), longPath.substr(0, 511));
  render.SetImagePath(nullptr);
  EXPECT_STREQ(CTxdStore::GetImagePath(), "");
}

}  // namespace

// The first-person weapon pass reads the world's drawing switch; a depth
// clear with no target bound does nothing and refuses nothing.
TEST_F(RenderProviderTest, RenderingIsSuppressedWhileTheWorldsDrawingIsOff) {
  RenderProvider render;
  EXPECT_FALSE(render.RenderingSuppressed());
  SetWorldRenderSuppressed(true);
  EXPECT_TRUE(render.RenderingSuppressed());
  SetWorldRenderSuppressed(false);
  EXPECT_FALSE(render.RenderingSuppressed());
  render.ClearDepthBuffer();
  EXPECT_FALSE(IsRenderTargetInUse());
}

namespace {

// The level files' dictionaries gather into one list that lasts the run.
class LevelDictionaryTest : public RenderProviderTest {
 protected:
  ScopedProvider<RenderService, RenderProvider> render_;
  std::filesystem::path root_;
  void SetUp() override {
    RenderProviderTest::SetUp();
    char tmpl[] = "/tmp/zgame_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    plat::SetDataRoot(root_.string());
  }
  void TearDown() override {
    plat::SetDataRoot("");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    RenderProviderTest::TearDown();
  }
  void Put(const std::string& rel, const std::string& bytes) {
    const std::filesystem::path p = root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  void PutDictionary(const std::string& rel, const std::vector<DictionaryTextureSpec>& specs) {
    const std::vector<uint8_t> bytes = BuildTextureDictionaryBytes(specs);
    Put(rel, std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(LevelDictionaryTest, EachLevelsDictionariesAreAddedToTheOneCurrentList) {
  PutDictionary("TXD/first.nft", {{"brick"}, {"grass"}});
  PutDictionary("TXD/second.nft", {{"roof"}});
  Put("lvl1.dat",
      "TEXDICTION TXD\\first.nft\nTEXDICTION TXD\\none_such.nft\n"
      "TEXDICTION TXD\\second.nft\nEXIT\n");
  Put("lvl2.dat", "TEXDICTION TXD\\second.nft\nEXIT\n");
  EXPECT_EQ(CTxdStore::GetLevelDictionary(), nullptr);
  CFileLoader::LoadLevel("lvl1.dat");
  TexDictionary* level = CTxdStore::GetLevelDictionary();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->GetCount(), 3u) << "a missing file adds nothing";
  EXPECT_EQ(CTxdStore::GetCurrent(), level);
  EXPECT_NE(level->FindTexture("grass"), nullptr);
  EXPECT_NE(level->FindTexture("roof"), nullptr);
  // The dictionaries read meanwhile are gone; only the list holds their textures.
  EXPECT_EQ(level->GetAt(0)->GetRefCount(), 1u);
  CTxdStore::SetCurrentDictionary(nullptr);
  CFileLoader::LoadLevel("lvl2.dat");
  EXPECT_EQ(CTxdStore::GetLevelDictionary(), level);
  EXPECT_EQ(level->GetCount(), 4u);
  EXPECT_EQ(CTxdStore::GetCurrent(), level);
}

}  // namespace
