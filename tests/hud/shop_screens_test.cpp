/*
 * Checks the hosts that put a shop screen on the HUD. Showing a host opens its screen, suspends
 * both mission slots and sets the shop state to 0; hiding it closes the screen and lifts the
 * suspension. A host owns the screen given to SetImpl and deletes it when another screen, or null,
 * takes its place.
 */
#include <gtest/gtest.h>

#include <string>

#include "gameplay/shops.h"
#include "hud/hud_shop_screens.h"
#include "peds/clothing_manager.h"
#include "story/missions/mission_mgr.h"
#include "tests/hud/hud_fixture.h"
#include "services/hud_service.h"
#include "tests/support/scoped_service.h"

namespace {

// A shop screen that notes what it is asked, and its own end.
class NotingScreen final : public HUDShopScreen {
 public:
  // Neither pointer is owned. Both targets must outlive the screen, because its destructor still
  // writes through the second one.
  NotingScreen(std::string* log, bool* gone) : log_(log), gone_(gone) {}
  ~NotingScreen() override { *gone_ = true; }
  void Open() override {
    *log_ += "open ";
    open_ = true;
  }
  void Close() override {
    *log_ += "close ";
    open_ = false;
  }
  void Render() override { *log_ += "draw "; }
  bool IsOpen() const override { return open_; }

 private:
  std::string* log_;
  bool* gone_;
  bool open_ = false;
};

class ShopScreensTest : public hudfixture::HudTest {};

TEST_F(ShopScreensTest, EachHostOpensDrawsAndClosesItsScreenWithTheSlotsFlagged) {
  struct Row {
    int kind;
    bool marksTheStore;
  };
  // The catalogue makes no screens of its own here: the noting one stays.
  ScopedService<HudService> neutral;
  for (const Row& r : {Row{kHudBarber, false}, Row{kHudClothing, true}}) {
    auto* host = static_cast<HUDShopHost*>(HUDManager::GetComponent(r.kind));
    ASSERT_NE(host, nullptr) << r.kind;
    std::string log;
    bool gone = false;
    host->SetImpl(new NotingScreen(&log, &gone));
    // The state starts away from 0, so the 0 found after opening must have been set on the way.
    CShopManager::SetState(3);
    host->SetVisible(true);
    EXPECT_TRUE(HUDManager::IsShopScreenOpen()) << r.kind;
    EXPECT_TRUE(CMissionMgr::GetPrimarySlot()->suspended) << r.kind;
    EXPECT_TRUE(CMissionMgr::GetSecondarySlot()->suspended) << r.kind;
    EXPECT_EQ(IsClothingStoreOpen(), r.marksTheStore) << r.kind;
    EXPECT_EQ(CShopManager::GetState(), 0) << r.kind;
    host->Draw();
    host->SetVisible(false);
    // One string checks order and number together: one open, one draw and one close.
    EXPECT_EQ(log, "open draw close ") << r.kind;
    EXPECT_FALSE(HUDManager::IsShopScreenOpen()) << r.kind;
    EXPECT_FALSE(IsClothingStoreOpen()) << r.kind;
    EXPECT_FALSE(CMissionMgr::GetPrimarySlot()->suspended) << r.kind;
    EXPECT_EQ(GetClothingManager(), nullptr) << r.kind;
    // A new screen puts the one held before away.
    bool secondGone = false;
    host->SetImpl(new NotingScreen(&log, &secondGone));
    EXPECT_TRUE(gone) << r.kind;
    // The log and both flags live for this round of the loop only, while the host stays. The
    // screen therefore has to be deleted before the round ends.
    host->SetImpl(nullptr);
    EXPECT_TRUE(secondGone) << r.kind;
  }
}

TEST_F(ShopScreensTest, WithoutAScreenTheHostsOpenAndCloseSafely) {
  for (int kind : {kHudBarber, kHudClothing}) {
    HUDComponent* host = HUDManager::GetComponent(kind);
    host->SetVisible(true);
    host->Draw();
    host->SetVisible(false);
    EXPECT_FALSE(HUDManager::IsShopScreenOpen()) << kind;
  }
}

}  // namespace
