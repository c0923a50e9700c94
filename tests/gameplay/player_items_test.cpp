#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/game_state.h"
#include "gameplay/player_items.h"

namespace {

class PlayerItemsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAllGameState(); }
  void TearDown() override { ResetAllGameState(); }
};

void Put(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
  b[at + 2] = uint8_t(v >> 16);
  b[at + 3] = uint8_t(v >> 24);
}

TEST_F(PlayerItemsTest, TheSectionMatchesBytesWrittenByHand) {
  CPlayerItems::SetItemRange(300, 302);
  CPlayerItems::SetCount(300, 3);
  CPlayerItems::SetCount(302, 0x01020304);
  std::vector<uint8_t> expected(396, 0);
  // version 1, size 396 (0x18C), 80 counts.
  const uint8_t header[12] = {1, 0, 0, 0, 0x8C, 0x01, 0, 0, 80, 0, 0, 0};
  std::memcpy(expected.data(), header, 12);
  expected[12] = 3;
  const uint8_t big[4] = {4, 3, 2, 1};
  std::memcpy(&expected[20], big, 4);
  std::vector<uint8_t> written(396, 0xEE);
  WritePlayerItemsSaveSection(written.data());
  EXPECT_EQ(written, expected);
}

TEST_F(PlayerItemsTest, ARangeOfFewerThanEightyStillSavesEightyAndLoadsItsOwn) {
  CPlayerItems::SetItemRange(10, 14);
  for (int m = 10; m <= 14; ++m) CPlayerItems::SetCount(m, uint32_t(m));
  std::vector<uint8_t> section(396, 0);
  WritePlayerItemsSaveSection(section.data());
  Put(section, 12 + 4 * 70, 99);  // a count past the range is not read back
  CPlayerItems::ClearItemCounts();
  ASSERT_TRUE(ReadPlayerItemsSaveSection(section.data()));
  for (int m = 10; m <= 14; ++m) EXPECT_EQ(CPlayerItems::GetCount(m), uint32_t(m));
  EXPECT_EQ(CPlayerItems::GetCount(15), 0u);
  EXPECT_EQ(CPlayerItems::GetCount(9), 0u);
}

TEST_F(PlayerItemsTest, ADamagedSectionIsRefusedAndEveryCountStaysZero) {
  struct Row {
    const char* name;
    size_t at;
    uint32_t value;
  };
  const Row rows[] = {{"version", 0, 2},
                      {"size", 4, 395},
                      {"count", 8, 81},
                      {"first reserved", 332, 1},
                      {"last reserved", 392, 7}};
  CPlayerItems::SetItemRange(0, 79);
  for (const Row& r : rows) {
    for (int m = 0; m < 80; ++m) CPlayerItems::SetCount(m, 5);
    std::vector<uint8_t> section(396, 0);
    WritePlayerItemsSaveSection(section.data());
    Put(section, r.at, r.value);
    EXPECT_FALSE(ReadPlayerItemsSaveSection(section.data())) << r.name;
    for (int m = 0; m < 80; ++m) ASSERT_EQ(CPlayerItems::GetCount(m), 0u) << r.name;
  }
}

TEST_F(PlayerItemsTest, CountsOutsideTheRangeAreIgnored) {
  CPlayerItems::SetItemRange(5, 4);
  EXPECT_EQ(CPlayerItems::ItemRangeCount(), 0);
  CPlayerItems::SetItemRange(INT32_MIN, INT32_MAX);
  EXPECT_EQ(CPlayerItems::ItemRangeCount(), kPlayerItemsCapacity);
  CPlayerItems::SetItemRange(100, 101);
  CPlayerItems::SetCount(99, 4);
  CPlayerItems::SetCount(102, 4);
  EXPECT_FALSE(CPlayerItems::IsItemModel(102));
  EXPECT_TRUE(CPlayerItems::IsItemModel(101));
  EXPECT_EQ(CPlayerItems::GetCount(99), 0u);
}

}  // namespace
