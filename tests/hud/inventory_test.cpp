/*
 * Drives a HUDInventory by hand and checks its queue of notices: what gets in, how long a notice
 * shows and which one leaves when the queue is full. The fixture resets the game state and sets
 * the time step to 1.0; the tests then add notices and read them back through the indices oldest
 * and newest. Time passes through Run, which calls Render once per frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/game_state.h"
#include "hud/hud_inventory.h"

namespace {

class InventoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    CFrameTimer::m_timeStep = 1.0f;
  }
  void TearDown() override { ResetAllGameState(); }
  // Runs the queue for `seconds` of 20 ms frames; the items each frame showed.
  std::vector<int> Run(float seconds) {
    std::vector<int> shown;
    // Adding 0.5 before the cast rounds to the nearest frame: 6.2 s gives 310 frames, and 0.02 s
    // gives one even if the division lands just under 1.
    for (int f = 0; f < int(seconds / 0.02f + 0.5f); ++f) {
      // The item is read before Render, so an entry is what the queue held as the frame began; -1
      // marks an empty queue.
      shown.push_back(inv.count ? inv.Notice(inv.oldest).item : -1);
      inv.Render();
    }
    return shown;
  }
  HUDInventory inv;
};

TEST_F(InventoryTest, OnlyGainsAreNoticedUnlessForced) {
  inv.ShowItemChange(7, 2, 5, false);
  EXPECT_EQ(inv.count, 1);
  EXPECT_EQ(inv.Notice(inv.newest).newValue - inv.Notice(inv.newest).oldValue, 3);
  // Without the last argument a loss and an unchanged number are both dropped; the same loss with
  // it set is queued below.
  inv.ShowItemChange(7, 5, 2, false);
  inv.ShowItemChange(7, 5, 5, false);
  EXPECT_EQ(inv.count, 1);
  inv.ShowItemChange(7, 5, 2, true);
  EXPECT_EQ(inv.count, 2);
}

TEST_F(InventoryTest, QuickGainsShowOneAfterAnotherForTwoSecondsEach) {
  inv.ShowItemChange(1, 0, 1, false);
  inv.ShowItemChange(2, 0, 1, false);
  inv.ShowItemChange(3, 0, 1, false);
  const std::vector<int> shown = Run(6.2f);
  // Each shows for two seconds of 20 ms frames, give or take the float sum's last frame.
  for (int item = 1; item <= 3; ++item) {
    // Three notices take at most 303 of the 310 frames, which is why the last entry must be -1.
    const auto n = std::count(shown.begin(), shown.end(), item);
    EXPECT_GE(n, 100) << item;
    EXPECT_LE(n, 101) << item;
  }
  EXPECT_EQ(shown[0], 1);
  EXPECT_EQ(shown.back(), -1);
  EXPECT_EQ(inv.count, 0);
}

TEST_F(InventoryTest, ASixthNoticePushesOutTheOldest) {
  // Items 10 to 15 go into a queue of five, so 10 leaves and 11 becomes the oldest.
  for (int i = 0; i < 6; ++i) inv.ShowItemChange(10 + i, 0, 1, false);
  EXPECT_EQ(inv.count, 5);
  EXPECT_EQ(inv.Notice(inv.oldest).item, 11);
  EXPECT_EQ(inv.Notice(inv.newest).item, 15);
}

TEST_F(InventoryTest, ASecondCarryLimitForTheSameItemIsNotAdded) {
  // The result tells whether a notice for that item was already queued, so false here means that
  // one was added.
  EXPECT_FALSE(inv.ShowCarryLimit(4));
  EXPECT_TRUE(inv.ShowCarryLimit(4));
  EXPECT_EQ(inv.count, 1);
  EXPECT_FALSE(inv.ShowCarryLimit(5));
  EXPECT_EQ(inv.count, 2);
  EXPECT_EQ(inv.Notice(inv.oldest).kind, kNoticeCarryLimit);
  EXPECT_EQ(inv.Notice(inv.oldest).oldValue, -1);
}

TEST_F(InventoryTest, TheExpiringItemsNoticesReplaceEachOther) {
  ItemModelsApart().expiring = 8;
  inv.ShowItemChange(8, 0, 1, false);
  inv.ShowItemChange(8, 1, 2, false);
  EXPECT_EQ(inv.count, 2);
  // A single frame is enough: the older notice of the expiring item goes at once instead of taking
  // its two seconds.
  Run(0.02f);
  EXPECT_EQ(inv.count, 1) << "the first had expired at once";
  EXPECT_EQ(inv.Notice(inv.oldest).newValue, 2);
}

TEST_F(InventoryTest, ClothingNoticesCountOneAndFadeInAndOut) {
  inv.ShowClothingPickup(0x1234);
  EXPECT_EQ(inv.Notice(inv.newest).kind, kNoticeClothing);
  EXPECT_EQ(inv.Notice(inv.newest).newValue, 1);
  EXPECT_FLOAT_EQ(HUDInventory::Fade(0.0f), 0.0f);
  // The two ends are not mirror images: 0.15 s after the start gives 0.125, but 0.25 s before the
  // end still gives 0.875.
  EXPECT_NEAR(HUDInventory::Fade(0.15f), 0.125f, 1e-6f);
  EXPECT_FLOAT_EQ(HUDInventory::Fade(1.0f), 1.0f);
  EXPECT_NEAR(HUDInventory::Fade(1.75f), 0.875f, 1e-6f);
  EXPECT_FLOAT_EQ(HUDInventory::Fade(2.0f), 0.0f);
}

TEST_F(InventoryTest, ResetEmptiesTheQueueAndShowsIt) {
  inv.ShowItemChange(1, 0, 1, false);
  // Hidden first, so that the last check proves Reset turns the display back on.
  inv.SetVisible(false);
  inv.Reset();
  EXPECT_EQ(inv.count, 0);
  EXPECT_TRUE(inv.IsVisible());
}

TEST_F(InventoryTest, IconsOutsideEveryTableAreNone) {
  EXPECT_FALSE(HasItemIcon(-1));
  EXPECT_FALSE(HasPickupIcon(123456));
  EXPECT_EQ(GetItemIcon(-5), nullptr);
  EXPECT_EQ(GetItemNameKey(-1), 0u);
  EXPECT_EQ(GetItemNameKey(1 << 30), 0u);
}

}  // namespace
