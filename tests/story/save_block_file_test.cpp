// Save blocks on disk: a save cut off part-way, at several points, leaves the
// previous save in place and loadable; files of the wrong size are refused.
#include "story/save/save_block_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_state.h"
#include "gameplay/game_clock.h"
#include "platform/faults.h"
#include "platform/paths.h"
#include "platform/paths_control.h"
#include "story/save/save_block.h"
#include "tests/support/log_lines.h"
#include "tests/support/temp_data_root.h"

namespace {

class SaveBlockFileTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
    plat::SetSaveFolder(root_ + "/saves");
  }
  void TearDown() override {
    plat::DisarmAllFaults();
    plat::SetSaveFolder("");
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  std::vector<uint8_t> BlockAt(int hour) {
    CGameClock::s_hours = static_cast<uint8_t>(hour);
    std::vector<uint8_t> b(kSaveBlockSize);
    ComposeSaveBlock(b.data());
    return b;
  }
  std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/saves"))
      names.push_back(e.path().filename().string());
    return names;
  }
};

TEST_F(SaveBlockFileTest, WrittenBlockReadsBackAndLoads) {
  const std::vector<uint8_t> saved = BlockAt(7);
  ASSERT_TRUE(WriteSaveBlockFile("ZelkoFile1", saved.data()));
  std::vector<uint8_t> loaded(kSaveBlockSize, 0xEE);
  ASSERT_TRUE(ReadSaveBlockFile("ZelkoFile1", loaded.data()));
  EXPECT_EQ(loaded, saved);
  CGameClock::s_hours = 0;
  EXPECT_TRUE(DistributeSaveBlock(loaded.data()));
  EXPECT_EQ(CGameClock::GetHours(), 7);
}

TEST_F(SaveBlockFileTest, SaveCutOffAtAnyPointKeepsThePreviousSaveLoadable) {
  const std::vector<uint8_t> first = BlockAt(7);
  ASSERT_TRUE(WriteSaveBlockFile("ZelkoFile2", first.data()));
  const std::vector<uint8_t> second = BlockAt(15);
  // The writer goes section by section; a full disk strikes at the n-th
  // write and lands half of it: inside the first, a middle and the last
  // section and inside the tail.
  for (int after : {0, 1, 5, 9, 16, 17}) {
    plat::ArmFault(plat::Fault::kFileWrite, 1, after);
    EXPECT_FALSE(WriteSaveBlockFile("ZelkoFile2", second.data())) << "cut at write " << after;
    plat::DisarmAllFaults();
    std::vector<uint8_t> loaded(kSaveBlockSize);
    ASSERT_TRUE(ReadSaveBlockFile("ZelkoFile2", loaded.data())) << "cut at write " << after;
    EXPECT_EQ(loaded, first) << "cut at write " << after;
    CGameClock::s_hours = 0;
    EXPECT_TRUE(DistributeSaveBlock(loaded.data())) << "cut at write " << after;
    EXPECT_EQ(CGameClock::GetHours(), 7) << "cut at write " << after;
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"ZelkoFile2"}) << "cut at write " << after;
  }
  ASSERT_TRUE(WriteSaveBlockFile("ZelkoFile2", second.data()));
  std::vector<uint8_t> loaded(kSaveBlockSize);
  ASSERT_TRUE(ReadSaveBlockFile("ZelkoFile2", loaded.data()));
  EXPECT_EQ(loaded, second);
}

TEST_F(SaveBlockFileTest, FilesOfAnotherSizeAreRefusedWithOneLine) {
  const std::vector<uint8_t> good = BlockAt(3);
  std::filesystem::create_directories(root_ + "/saves");
  for (size_t size : {size_t{0}, size_t{100}, kSaveBlockSize - 1, kSaveBlockSize + 1}) {
    std::vector<uint8_t> bytes(size, 0);
    std::copy(good.begin(), good.begin() + std::min(size, kSaveBlockSize), bytes.begin());
    std::ofstream(root_ + "/saves/ZelkoFile3", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
    plat::ClearLog();
    std::vector<uint8_t> block(kSaveBlockSize, 0xEE);
    EXPECT_FALSE(ReadSaveBlockFile("ZelkoFile3", block.data())) << size;
    EXPECT_EQ(block[0], 0xEE) << size;
    EXPECT_EQ(plat::LogLineCount(), 1u) << size;
  }
  EXPECT_FALSE(WriteSaveBlockFile("../escape", good.data()));
  EXPECT_FALSE(ReadSaveBlockFile(
      "ZelkoFileMissing", good.empty() ? nullptr : std::vector<uint8_t>(kSaveBlockSize).data()));
}

}  // namespace

namespace {

// The fuzz seed is built from the tables by hand (headers, the name hash of
// an empty mission table, 09:00 on the clock): the game takes it as sound.
TEST_F(SaveBlockFileTest, HandBuiltSeedBlockLoads) {
  std::ifstream in(std::string(GAME_TEST_SOURCE_DIR) + "/fuzz/seeds/save_block_fuzz/block.bin",
                   std::ios::binary);
  std::vector<uint8_t> block((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  ASSERT_EQ(block.size(), kSaveBlockSize);
  EXPECT_TRUE(DistributeSaveBlock(block.data()));
  EXPECT_EQ(CGameClock::GetHours(), 9);
  std::vector<uint8_t> composed(kSaveBlockSize);
  ComposeSaveBlock(composed.data());
  EXPECT_EQ(composed, block);
}

}  // namespace
