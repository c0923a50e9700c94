/*
 * Checks how effect textures are found in a dictionary slot, entered in a table and referred to by
 * number. SetUp builds a dictionary of two small textures in memory and loads it into the slot
 * that the table reads, so the tests need no file. The table and the texture store are reset
 * around each test.
 */
#include "fx/effect_texture_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/objects/txd_store.h"
#include "services/gameplay_service.h"
#include "services/render_service.h"
#include "services/world_service.h"
#include "tests/support/engine_scope.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/texture_dictionary_writer.h"

namespace {

class EffectTextureTableTest : public EngineTest {
 protected:
  ScopedService<GameplayService> gameplayNone_;
  ScopedService<WorldService> worldNone_;
  ScopedService<RenderService> renderNone_;
  void SetUp() override {
    EngineTest::SetUp();
    ResetTxdStoreState();
    table_.Reset();
    const int slot = CTxdStore::FindOrAddSlot("EffectTextures");
    const std::vector<uint8_t> bytes =
        BuildTextureDictionaryBytes({{"smoke", 4, 4}, {"spark", 4, 4}});
    ASSERT_TRUE(CTxdStore::LoadSlotFromBuffer(slot, bytes.data(), uint32_t(bytes.size())));
  }
  void TearDown() override {
    table_.Reset();
    CTxdStore::Shutdown();
    EngineTest::TearDown();
  }
  EffectTextureTable table_;
};

TEST_F(EffectTextureTableTest, NamesAreAddedOnceAndReferencedByIndex) {
  // A reference is twice the index plus one: index 0 gives 1 and index 1 gives 3.
  EXPECT_EQ(table_.Register("spark"), 1);  // index 0
  EXPECT_EQ(table_.Register("smoke"), 3);  // index 1
  EXPECT_EQ(table_.Register("spark"), 1);  // already there
  EXPECT_EQ(table_.Count(), 2);
  EXPECT_TRUE(table_.Contains(ComputeNameHash("smoke")));
  EXPECT_NE(table_.TextureAt(1), nullptr);
  EXPECT_EQ(table_.TextureAt(2), nullptr);
}

TEST_F(EffectTextureTableTest, AMissingTextureIsNotAddedAndReferencesTheFirst) {
  EXPECT_FALSE(table_.AddTexture("nothing"));
  EXPECT_EQ(table_.Count(), 0);
  EXPECT_EQ(table_.Register("smoke"), 1);
  uint16_t reference = 99;
  // An unknown name falls back to index 0, so the old 99 is overwritten with 2 × 0 + 1 = 1.
  table_.SetTextureReference(&reference, ComputeNameHash("nothing"));
  EXPECT_EQ(reference, 1);
  EXPECT_EQ(table_.FindIndex(ComputeNameHash("nothing")), 0);
}

TEST_F(EffectTextureTableTest, TheTableHoldsAtMost128Textures) {
  // AddTexture does not look for duplicates as Register does, so one name can fill the table.
  // "spark" is in the dictionary, so its refusal comes from the full table.
  for (int i = 0; i < EffectTextureTable::kEntries; ++i) ASSERT_TRUE(table_.AddTexture("smoke"));
  EXPECT_FALSE(table_.AddTexture("spark"));
  EXPECT_EQ(table_.Count(), EffectTextureTable::kEntries);
}

TEST_F(EffectTextureTableTest, LoadingAMissingFileLeavesTheTableLoadedAndEmpty) {
  // The slot filled by SetUp has to go first, or "smoke" would still be found in it.
  CTxdStore::DeleteSlot(CTxdStore::FindSlot("EffectTextures"));
  table_.LoadDictionary("TXD/NoSuchFile.NFT");
  EXPECT_TRUE(table_.Loaded());
  EXPECT_FALSE(table_.AddTexture("smoke"));
  table_.UnloadDictionary();
  EXPECT_EQ(CTxdStore::FindSlot("EffectTextures"), -1);
}

}  // namespace
