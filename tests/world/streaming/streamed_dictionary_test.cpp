// Streamed texture dictionaries go through the texture store: the item's
// sectors become a dictionary in the slot, removal unloads it, and bytes
// that are not a dictionary fail the item.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/log.h"
#include "render/objects/txd_store.h"
#include "streaming_fixture.h"
#include "tools/lib/img_archive_writer.h"
#include "tools/lib/texture_dictionary_writer.h"

namespace {

class StreamedDictionaryTest : public EngineStreamingTest {
 protected:
  void SetUp() override {
    EngineStreamingTest::SetUp();
    AddModelRecords();
  }
  // The items' own bytes, the archive's first sector left for the reader.
  void Start(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& items) {
    ImgArchiveWriter writer;
    writer.ReserveSectors(1);
    for (const auto& [name, bytes] : items) ASSERT_TRUE(writer.AddItem(name, bytes)) << name;
    ASSERT_TRUE(writer.WriteFiles(root_ + "/Stream/world.dir", root_ + "/Stream/world.img"));
    StartReader();
    InitStreaming();
  }
  static std::vector<uint8_t> Dictionary(const char* texture) {
    return BuildTextureDictionaryBytes({{texture, 16, 16}});
  }
};

TEST_F(StreamedDictionaryTest, AStreamedDictionaryLoadsIntoItsSlotAndUnloadsOnRemoval) {
  const std::vector<uint8_t> bytes = Dictionary("crate");
  ASSERT_FALSE(bytes.empty());
  Start({{"crates.nft", bytes}});
  const int slot = CTxdStore::FindSlot("crates");
  ASSERT_GE(slot, 0);
  const int32_t id = TxdId("crates");
  CStreaming::RequestModel(id, STREAMFLAGS_FORCE);
  CStreaming::LoadAllRequestedModels(false);
  EXPECT_EQ(State(id), STREAMSTATE_LOADED);
  ASSERT_TRUE(CTxdStore::IsLoaded(slot));
  EXPECT_TRUE(CTxdStore::GetStreamedMark(slot));
  EXPECT_EQ(CTxdStore::CountStreamedLoads(), 1u);
  EXPECT_NE(FindDictionaryTexture(CTxdStore::GetDictionary(slot), "CRATE"), nullptr);
  // 16 x 16, one level, plain pixels: four bytes a pixel.
  EXPECT_EQ(CTxdStore::GetSlotSize(slot), 1024);

  CStreaming::RemoveModel(id);
  EXPECT_EQ(State(id), STREAMSTATE_NOTLOADED);
  EXPECT_FALSE(CTxdStore::IsLoaded(slot));
  EXPECT_FALSE(CTxdStore::GetStreamedMark(slot));
  EXPECT_EQ(CTxdStore::GetTotalSize(), 0u);
}

TEST_F(StreamedDictionaryTest, BytesThatAreNoDictionaryFailTheItemAndLeaveTheSlotEmpty) {
  const std::vector<uint8_t> good = Dictionary("crate");
  // Cut inside the header: sector padding behind a cut in the pixels would
  // still read as pixels.
  const std::vector<uint8_t> cut(good.begin(), good.begin() + 30);
  const std::string text = "not a dictionary\n";
  const std::vector<uint8_t> junk(text.begin(), text.end());
  for (const auto& bytes : {cut, junk}) {
    SCOPED_TRACE(bytes.size());
    TearDown();
    SetUp();
    Start({{"bad.nft", bytes}});
    const int slot = CTxdStore::FindSlot("bad");
    ASSERT_GE(slot, 0);
    const int32_t id = TxdId("bad");
    plat::ClearLog();
    CStreaming::RequestModel(id, STREAMFLAGS_FORCE);
    CStreaming::LoadAllRequestedModels(false);
    EXPECT_TRUE(CStreaming::HasItemFailed(id));
    EXPECT_NE(State(id), STREAMSTATE_LOADED);
    EXPECT_FALSE(CTxdStore::IsLoaded(slot));
    EXPECT_EQ(CTxdStore::GetTotalSize(), 0u);
    EXPECT_EQ(CTxdStore::CountStreamedLoads(), 0u);
    EXPECT_GT(plat::LogLineCount(), 0u);
  }
}

}  // namespace
