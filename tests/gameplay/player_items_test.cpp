/*
 * Checks the player's item counts at two levels: the plain counts with their 396-byte save
 * section, and the carrying rules built on them. The first fixture only resets the game state; the
 * second derives from it and adds item limits, item types, a recording HUD and named models.
 * SetItemRange comes before the counts in each test, because a count's slot is its model's
 * distance from the first model of the range. The rule functions accept a slot number as well as a
 * model number.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "app/game_state.h"
#include "gameplay/player_items.h"
#include "gameplay/stats.h"
#include "services/action_tree_service.h"
#include "services/hud_service.h"
#include "services/pickup_facts.h"
#include "tests/support/scoped_service.h"
#include "world/models/model_info.h"

namespace {

class PlayerItemsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAllGameState(); }
  void TearDown() override { ResetAllGameState(); }
};

// Writes a little-endian word. The caller must leave four bytes from at, since nothing checks the
// end of the buffer.
void Put(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
  b[at + 2] = uint8_t(v >> 16);
  b[at + 3] = uint8_t(v >> 24);
}

// The layout is a 12-byte header, 80 counts of four bytes up to offset 332, then 64 reserved bytes
// up to 396.
TEST_F(PlayerItemsTest, TheSectionMatchesBytesWrittenByHand) {
  CPlayerItems::SetItemRange(300, 302);
  CPlayerItems::SetCount(300, 3);
  CPlayerItems::SetCount(302, 0x01020304);
  std::vector<uint8_t> expected(396, 0);
  // version 1, size 396 (0x18C), 80 counts.
  const uint8_t header[12] = {1, 0, 0, 0, 0x8C, 0x01, 0, 0, 80, 0, 0, 0};
  std::memcpy(expected.data(), header, 12);
  expected[12] = 3;
  // Model 302 is slot 2, so its count lies at 12 + 4 * 2 = 20, lowest byte first.
  const uint8_t big[4] = {4, 3, 2, 1};
  std::memcpy(&expected[20], big, 4);
  // The filler shows that the writer sets each byte itself, including the unused counts and the
  // reserved tail, and does not rely on a zeroed buffer.
  std::vector<uint8_t> written(396, 0xEE);
  WritePlayerItemsSaveSection(written.data());
  EXPECT_EQ(written, expected);
}

TEST_F(PlayerItemsTest, ARangeOfFewerThanEightyStillSavesEightyAndLoadsItsOwn) {
  CPlayerItems::SetItemRange(10, 14);
  for (int m = 10; m <= 14; ++m) CPlayerItems::SetCount(m, uint32_t(m));
  std::vector<uint8_t> section(396, 0);
  WritePlayerItemsSaveSection(section.data());
  // Slot 70 lies at offset 292. It is within the 80 saved counts, so the section is still
  // accepted, but the range has only five slots.
  Put(section, 12 + 4 * 70, 99);  // a count past the range is not read back
  // Clears the counts so that the values checked below can only come from the section. The range
  // stays, and loading depends on it.
  CPlayerItems::ClearItemCounts();
  ASSERT_TRUE(ReadPlayerItemsSaveSection(section.data()));
  for (int m = 10; m <= 14; ++m) EXPECT_EQ(CPlayerItems::GetCount(m), uint32_t(m));
  EXPECT_EQ(CPlayerItems::GetCount(15), 0u);
  EXPECT_EQ(CPlayerItems::GetCount(9), 0u);
}

// Each row spoils one word of a good section. The counts are 5 both in memory and in the section,
// so the zeros afterwards show that a refused load clears the old counts and applies none of the
// new ones.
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
  // The width of this range does not fit in 32 bits, so the count has to be limited to the
  // capacity without computing last - first + 1 in int32_t.
  CPlayerItems::SetItemRange(INT32_MIN, INT32_MAX);
  EXPECT_EQ(CPlayerItems::ItemRangeCount(), kPlayerItemsCapacity);
  CPlayerItems::SetItemRange(100, 101);
  CPlayerItems::SetCount(99, 4);
  CPlayerItems::SetCount(102, 4);
  EXPECT_FALSE(CPlayerItems::IsItemModel(102));
  EXPECT_TRUE(CPlayerItems::IsItemModel(101));
  EXPECT_EQ(CPlayerItems::GetCount(99), 0u);
}

// Items whose attribute sets give a maximum of 3 and a type of 7, and a HUD
// that writes down what it is told.
class PlayerItemRulesTest : public PlayerItemsTest {
 protected:
  // Each item may be carried three times. Only the fifth slot has type 7, so a search for that
  // type has a single possible answer.
  struct Trees : ActionTreeService {
    int32_t MaxCarried(int32_t) override { return 3; }
    bool PickupModel(int32_t model, PickupModelFacts* out) override {
      out->itemType = model == kFirst + 4 ? 7 : 1;
      return true;
    }
  } trees_;
  // Keeps the model and the counts before and after; the last argument is not recorded.
  struct Hud : HudService {
    void InventoryMessage(int32_t model, int32_t from, int32_t to, bool) override {
      told.push_back({model, from, to});
    }
    std::vector<std::array<int32_t, 3>> told;
  } hud_;
  // Set after the game state's reset, which puts the services back.
  std::optional<ScopedService<ActionTreeService>> treesGuard_;
  std::optional<ScopedService<HudService>> hudGuard_;
  static constexpr int32_t kFirst = 600;
  void SetUp() override {
    PlayerItemsTest::SetUp();
    treesGuard_.emplace(&trees_);
    hudGuard_.emplace(&hud_);
    CModelInfo::Initialise();
    // The special-item test depends on these two names being registered for the second and third
    // models of the range.
    CModelInfo::AddSimpleModel(kFirst + 1, "ChocBox");
    CModelInfo::AddSimpleModel(kFirst + 2, "BigSoda");
    CPlayerItems::SetItemRange(kFirst, kFirst + 9);
  }
  void TearDown() override {
    // The fakes are taken out before the base class resets the game state, the reverse of SetUp.
    hudGuard_.reset();
    treesGuard_.reset();
    CModelInfo::ShutDown();
    PlayerItemsTest::TearDown();
  }
};

// Additions clamp at both ends: 2 + 5 stops at 3, and 3 - 9 stops at 0. Small numbers are slots,
// so 5 means model 605, while model 500, below the range, falls back to slot 0.
TEST_F(PlayerItemRulesTest, CountsKeepToTheirMaximumAndZero) {
  CPlayerItems::SetItemCount(kFirst, 2);
  EXPECT_EQ(CPlayerItems::AddItem(kFirst, 5, true, false), 3);
  EXPECT_EQ(CPlayerItems::AddItem(0, -9, false, false), 0) << "slot 0 is the same item";
  EXPECT_EQ(CPlayerItems::GetItemCount(kFirst), 0);
  ASSERT_EQ(hud_.told.size(), 2u) << "the set and the notified add; the quiet add tells nothing";
  // The message carries the count really reached, 3, not the 7 that was asked for.
  EXPECT_EQ(hud_.told[1], (std::array<int32_t, 3>{kFirst, 2, 3}));
  CPlayerItems::AddItem(5, 1, false, false);
  EXPECT_EQ(CPlayerItems::GetItemCount(kFirst - 100), 0) << "a model below the range is slot 0";
  CPlayerItems::AddItem(kFirst - 100, 2, false, false);
  EXPECT_EQ(CPlayerItems::GetItemCount(0), 2);
  EXPECT_EQ(CPlayerItems::GetItemCount(kFirst + 5), 1);
  EXPECT_TRUE(CPlayerItems::HasItem(kFirst + 5));
}

TEST_F(PlayerItemRulesTest, SpecialItemsCountAndTheSodaIsDrunk) {
  CPlayerItems::AddItem(kFirst + 1, 2, false, false);
  EXPECT_EQ(CStats::GetStatInt(37), 2);
  EXPECT_EQ(CPlayerItems::GetItemCount(kFirst + 1), 2);
  hud_.told.clear();
  // The HUD hears of a step from 0 to 1 even though this add is a quiet one, while the stored
  // count stays 0.
  CPlayerItems::AddItem(kFirst + 2, 1, false, false);
  EXPECT_EQ(CPlayerItems::GetItemCount(kFirst + 2), 0) << "the soda never counts";
  EXPECT_EQ(hud_.told, (std::vector<std::array<int32_t, 3>>{{kFirst + 2, 0, 1}}));
}

TEST_F(PlayerItemRulesTest, OneIsRemovedAtATimeAndTheTypeSearchSkipsEmptySlots) {
  // The fifth item has type 7 but a count of 0, so it is not found yet. Once it is held, the
  // search returns its slot, 4, not its model number.
  EXPECT_EQ(CPlayerItems::FindItemOfType(7), -1);
  CPlayerItems::SetItemCount(kFirst + 4, 2);
  EXPECT_EQ(CPlayerItems::FindItemOfType(7), 4);
  CPlayerItems::RemoveOneItem(kFirst + 4);
  CPlayerItems::RemoveOneItem(kFirst + 4);
  // The count is already 0 after two removals, so this one changes nothing and sends no message.
  CPlayerItems::RemoveOneItem(kFirst + 4);
  EXPECT_EQ(CPlayerItems::GetItemCount(4), 0);
  EXPECT_EQ(CPlayerItems::FindItemOfType(7), -1);
  EXPECT_EQ(hud_.told.size(), 3u) << "one set, two removals; nothing to remove tells nothing";
}
}  // namespace
