/*
 * Checks how the inventory screen gathers its entries and moves its selection.
 * CollectInventoryEntries is called directly: it fills the caller's array for one category and
 * returns how many entries it wrote. StepSelection runs on a bare screen whose row width and item
 * count are set by hand, so it needs no player data. Items and collectibles are held in static
 * state, so the fixture resets the game before and after each test.
 */
#include "frontend/screens/inventory_screen.h"

#include <gtest/gtest.h>

#include "app/game_state.h"
#include "gameplay/collectibles.h"
#include "gameplay/player_items.h"

namespace {

class InventoryScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAllGameState(); }
  void TearDown() override { ResetAllGameState(); }
};

TEST_F(InventoryScreenTest, HeldItemsWithoutAGiftKindAreMissionObjects) {
  // Models 100 to 179 are items, and the index counts from the start of the range: model 103 has
  // index 3.
  CPlayerItems::SetItemRange(100, 179);
  CPlayerItems::SetCount(103, 2);
  CPlayerItems::SetCount(110, 1);
  InventoryEntry entries[8];
  ASSERT_EQ(CollectInventoryEntries(kInventoryMissionObjects, entries, 8), 2);
  EXPECT_EQ(entries[0].model, 103);
  EXPECT_EQ(entries[0].itemIndex, 3);
  EXPECT_EQ(entries[1].model, 110);
  EXPECT_EQ(CollectInventoryEntries(kInventoryGifts, entries, 8), 0);
  // The capacity bounds the list.
  EXPECT_EQ(CollectInventoryEntries(kInventoryMissionObjects, entries, 1), 1);
  // No inventory for the player: no weapons.
  EXPECT_EQ(CollectInventoryEntries(kInventoryWeapons, entries, 8), 0);
  // A number that matches no category gives an empty list.
  EXPECT_EQ(CollectInventoryEntries(7, entries, 8), 0);
}

TEST_F(InventoryScreenTest, CollectiblesListTheKindsWithOneCollected) {
  const int gnome = CCollectiblesMgr::AddCollectible(kCollectibleGnome, "gnome_1");
  CCollectiblesMgr::AddCollectible(kCollectibleGnome, "gnome_2");
  const int card = CCollectiblesMgr::AddCollectible(kCollectibleCard, "card_1");
  CCollectiblesMgr::AddCollectible(kCollectiblePumpkin, "pumpkin_1");
  // The returned numbers go straight into SetCollected, so a negative one has to stop the test
  // here.
  ASSERT_GE(gnome, 0);
  ASSERT_GE(card, 0);
  CCollectiblesMgr::SetCollected(gnome, true);
  CCollectiblesMgr::SetCollected(card, true);
  InventoryEntry entries[8];
  ASSERT_EQ(CollectInventoryEntries(kInventoryCollectibles, entries, 8), 2);
  // The list holds one entry for a kind, not for each object, and the pumpkin kind is missing
  // because none was collected.
  EXPECT_EQ(entries[0].kind, kCollectibleGnome);
  EXPECT_EQ(entries[1].kind, kCollectibleCard);
}

TEST_F(InventoryScreenTest, SevenItemsFiveARowMoveTheStripOneAtATime) {
  FEInventory screen;
  screen.perRow = 5;
  screen.itemCount = 7;
  // Items 0 to 4 fit in the row, so four steps move the selection and leave the strip alone.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(screen.StepSelection(1));
  EXPECT_EQ(screen.selected, 4);
  EXPECT_EQ(screen.firstVisible, 0);
  // Right from the fifth: the strip shifts by one.
  ASSERT_TRUE(screen.StepSelection(1));
  EXPECT_EQ(screen.selected, 5);
  EXPECT_EQ(screen.firstVisible, 1);
  ASSERT_TRUE(screen.StepSelection(1));
  // The strip ends at 7 - 5 = 2, where the last item is the fifth shown.
  EXPECT_EQ(screen.firstVisible, 2);
  // The last item: no further, no wrap.
  EXPECT_FALSE(screen.StepSelection(1));
  EXPECT_EQ(screen.selected, 6);
  // Four steps left lead from 6 to 2, still the first item shown, so the strip stays; only the
  // next step pulls it along.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(screen.StepSelection(-1));
  EXPECT_EQ(screen.selected, 2);
  EXPECT_EQ(screen.firstVisible, 2);
  ASSERT_TRUE(screen.StepSelection(-1));
  EXPECT_EQ(screen.firstVisible, 1) << "left of the first shown, the strip follows";
  EXPECT_FALSE(screen.StepSelection(0));
}

TEST_F(InventoryScreenTest, OpeningCountsTheFirstGroup) {
  FEInventory screen;
  // Leftovers of an earlier visit, which Open has to put back to zero.
  screen.mode = 1;
  screen.selected = 3;
  screen.Open();
  EXPECT_EQ(screen.mode, 0);
  EXPECT_EQ(screen.selected, 0);
  EXPECT_EQ(screen.categories.GetCount(), 4);
  EXPECT_EQ(screen.itemCount, 0) << "the demo player carries no weapon here";
  screen.Render();  // an empty group prints its line
}

}  // namespace
