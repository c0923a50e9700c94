#include "gameplay/shops.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/game_state.h"
#include "gameplay/gameplay_provider.h"
#include "gameplay/player_items.h"
#include "gameplay/stats.h"
#include "services/action_tree_service.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"
#include "world/models/model_info.h"

namespace {

enum : int32_t {
  kTicket = 20,  // the carnival ticket, an item
  kComic = 21,   // an item, at most 3 carried
  kSoda = 22,    // "PCHealth"
  kGoods = 23,   // no range of its own
};

class FakeTrees : public ActionTreeService {
 public:
  int32_t MaxCarried(int32_t model) override { return model == kComic ? 3 : 99; }
};

class FakePeds : public PedService {
 public:
  bool hasPlayer = true;
  int32_t money = 0;
  bool PlayerMoney(int32_t* m) override { return hasPlayer && (*m = money, true); }
  bool SpendPlayerMoney(int32_t amount) override {
    if (!hasPlayer || amount < 0 || money < amount) return false;
    money -= amount;
    return true;
  }
};

class FakeWorld : public WorldService {
 public:
  int32_t area = 0;
  int32_t CurrentArea() override { return area; }
};

class ShopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    treesGuard.emplace(&trees);
    pedsGuard.emplace(&peds);
    worldGuard.emplace(&world);
    CModelInfo::Initialise();
    CModelInfo::AddSimpleModel(kTicket, "ticket");
    CModelInfo::AddSimpleModel(kComic, "comic");
    CModelInfo::AddSimpleModel(kSoda, "PCHealth");
    CModelInfo::AddSimpleModel(kGoods, "goods");
    CPlayerItems::SetItemRange(kTicket, kSoda);
    CStats::Initialise();
  }
  void TearDown() override {
    worldGuard.reset();
    pedsGuard.reset();
    treesGuard.reset();
    CModelInfo::ShutDown();
    ResetAllGameState();
  }
  static bool Add(int32_t shelf, int32_t model, int32_t stock, int32_t price, int32_t quantity) {
    return CShopManager::AddItem(shelf, model, CVector(), 90.0f, stock, price, quantity);
  }

  FakeTrees trees;
  FakePeds peds;
  FakeWorld world;
  std::optional<ScopedService<ActionTreeService>> treesGuard;
  std::optional<ScopedService<PedService>> pedsGuard;
  std::optional<ScopedService<WorldService>> worldGuard;
};

TEST_F(ShopTest, AFullShelfOrShopRefusesMoreItems) {
  EXPECT_FALSE(Add(kShopShelves, kGoods, 1, 1, 1));
  EXPECT_FALSE(Add(-1, kGoods, 1, 1, 1));
  for (int32_t i = 0; i < kShopItemsPerShelf; ++i) EXPECT_TRUE(Add(0, kGoods, 1, 1, 1));
  EXPECT_FALSE(Add(0, kGoods, 1, 1, 1));
  for (int32_t i = kShopItemsPerShelf; i < kShopItems; ++i) EXPECT_TRUE(Add(4, kGoods, 1, 1, 1));
  EXPECT_FALSE(Add(3, kGoods, 1, 1, 1));
  EXPECT_EQ(CShopManager::ItemCount(), kShopItems);
  EXPECT_EQ(CShopManager::ShelfCount(), 5);
}

TEST_F(ShopTest, TheCursorWrapsOverShelvesAndStaysOnTheShelf) {
  Add(0, kGoods, 1, 1, 1);
  Add(0, kGoods, 1, 1, 1);
  Add(0, kGoods, 1, 1, 1);
  Add(2, kGoods, 1, 1, 1);
  CShopManager::Start(kShopMoney);
  CShopManager::MoveDown();
  CShopManager::MoveDown();
  CShopManager::MoveDown();
  EXPECT_EQ(CShopManager::SelectedItem(), 2);
  CShopManager::MoveLeft();  // from shelf 0 to the last shelf
  EXPECT_EQ(CShopManager::SelectedShelf(), 2);
  EXPECT_EQ(CShopManager::SelectedItem(), 0);
  CShopManager::MoveRight();
  EXPECT_EQ(CShopManager::SelectedShelf(), 0);
  CShopManager::MoveUp();
  CShopManager::MoveUp();
  EXPECT_EQ(CShopManager::SelectedItem(), 0);
  CShopManager::MoveRight();  // shelf 1 is empty
  EXPECT_EQ(CShopManager::GetSelectedItem(), nullptr);
  EXPECT_EQ(CShopManager::PriceLineKey(), nullptr);
  EXPECT_FALSE(CShopManager::Purchase());
}

TEST_F(ShopTest, StockCountsDownOnlyWhenLimited) {
  peds.money = 1000;
  Add(0, kGoods, -1, 100, 1);
  Add(0, kGoods, 1, 100, 1);
  CShopManager::Start(kShopMoney);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(CShopManager::Purchase());
  EXPECT_EQ(CShopManager::GetSelectedItem()->stock, -1);
  CShopManager::MoveDown();
  EXPECT_STREQ(CShopManager::PriceLineKey(), "STO_UNITPRICE");
  EXPECT_TRUE(CShopManager::Purchase());
  EXPECT_EQ(CShopManager::GetSelectedItem()->stock, 0);
  EXPECT_STREQ(CShopManager::PriceLineKey(), "STO_OUTOFSTOCK");
  EXPECT_FALSE(CShopManager::Purchase());
  EXPECT_EQ(peds.money, 600);
  EXPECT_EQ(CStats::GetStatInt(64), 4);  // items purchased
  EXPECT_EQ(CShopManager::PurchaseCount(), 4);
}

TEST_F(ShopTest, PurchasesCountWhereAndWhatWasBought) {
  peds.money = 500;
  world.area = 26;  // the general store
  Add(0, kSoda, -1, 50, 1);
  CShopManager::Start(kShopMoney);
  EXPECT_TRUE(CShopManager::Purchase());
  EXPECT_EQ(CStats::GetStatInt(59), 50);
  EXPECT_EQ(CStats::GetStatInt(40), 1);
  EXPECT_EQ(CStats::GetStatInt(194), 1);
  world.area = 30;  // the comic store
  EXPECT_TRUE(CShopManager::Purchase());
  EXPECT_EQ(CStats::GetStatInt(61), 50);
  EXPECT_EQ(CStats::GetStatInt(59), 50);
}

TEST_F(ShopTest, APlayerWhoCannotPayBuysNothing) {
  peds.money = 99;
  Add(0, kGoods, 5, 100, 1);
  CShopManager::Start(kShopMoney);
  EXPECT_FALSE(CShopManager::CanAfford(100));
  EXPECT_FALSE(CShopManager::Purchase());
  EXPECT_EQ(CShopManager::GetSelectedItem()->stock, 5);
  peds.hasPlayer = false;
  EXPECT_FALSE(CShopManager::CanAfford(0));
}

TEST_F(ShopTest, TicketsPayAtTheCarnival) {
  CPlayerItems::SetCount(kTicket, 10);
  Add(0, kGoods, -1, 4, 1);
  CShopManager::Start(kShopTickets);
  EXPECT_EQ(CShopManager::TicketCount(), 10);
  EXPECT_TRUE(CShopManager::Purchase());
  EXPECT_TRUE(CShopManager::Purchase());
  EXPECT_FALSE(CShopManager::Purchase());  // two left
  EXPECT_EQ(CPlayerItems::GetCount(kTicket), 2u);
  EXPECT_EQ(CStats::GetStatInt(231), 8);
  EXPECT_EQ(CStats::GetStatInt(232), 2);
}

TEST_F(ShopTest, ThePriceLineFollowsStockRoomAndPrice) {
  struct Case {
    int32_t model, stock, price, quantity, currency, owned;
    const char* key;
    int32_t amount;
  };
  const Case cases[] = {
      {kGoods, 0, 0, 1, kShopMoney, 0, "STO_FREEOUTOFSTOCK", 1},
      {kGoods, 0, 5, 1, kShopMoney, 0, "STO_OUTOFSTOCK", 1},
      {kGoods, 0, 5, 1, kShopTickets, 0, "STO_OUTOFSTOCKT", 1},
      {kGoods, 3, 0, 1, kShopMoney, 0, "STO_FREE", 1},
      {kGoods, 3, 5, 2, kShopMoney, 0, "STO_UNITPRICE", 2},
      {kComic, 3, 5, 5, kShopMoney, 1, "STO_UNITPRICE", 2},
      {kComic, 3, 5, 1, kShopMoney, 3, "STO_INVENTORYFULL", 0},
      {kComic, 3, 5, 1, kShopTickets, 3, "STO_INVENTORYFULLT", 0},
      {kComic, 3, 0, 1, kShopMoney, 3, "STO_FREEINVENTORYFULL", 0},
      {kGoods, 3, 5, -1, kShopMoney, 0, "STO_INVENTORYFULL", 0},
  };
  for (const Case& c : cases) {
    CShopManager::End();
    CPlayerItems::SetCount(kComic, static_cast<uint32_t>(c.owned));
    Add(0, c.model, c.stock, c.price, c.quantity);
    CShopManager::Start(c.currency);
    EXPECT_STREQ(CShopManager::PriceLineKey(), c.key) << c.model << " " << c.stock;
    EXPECT_EQ(CShopManager::GetPurchasableAmount(), c.amount) << c.key;
  }
}

TEST_F(ShopTest, TheFlashBlendsByTheCubeAndEnds) {
  CShopManager::Flash(kShopFlashPrice);
  const ShopColour normal{0, 0, 0, 255}, flash{200, 100, 0, 255};
  EXPECT_FLOAT_EQ(CShopManager::FlashColour(normal, flash).r, 0.0f);
  for (int i = 0; i < 7; ++i) CShopManager::StepFlash();  // 0.14 s
  const float t = 0.14f / 0.3f;
  EXPECT_NEAR(CShopManager::FlashColour(normal, flash).r, 200.0f * t * t * t, 0.01f);
  EXPECT_NEAR(CShopManager::FlashColour(normal, flash).g, 100.0f * t * t * t, 0.01f);
  for (int i = 0; i < 8; ++i) CShopManager::StepFlash();
  EXPECT_EQ(CShopManager::FlashMode(), kShopFlashPrice);
  CShopManager::StepFlash();
  EXPECT_EQ(CShopManager::FlashMode(), kShopFlashNone);
}

TEST_F(ShopTest, DialogPathsAndStoreAreas) {
  EXPECT_EQ(CShopManager::MakeDialogPath("Shop", "Buy"), "\\Global\\Shop\\Buy");
  for (int32_t area : {16, 26, 29, 30, 33, 34, 39, 46, 56}) {
    world.area = area;
    EXPECT_TRUE(CShopManager::IsInStoreArea()) << area;
  }
  world.area = 50;
  EXPECT_FALSE(CShopManager::IsInStoreArea());
  EXPECT_TRUE(CShopManager::IsInArea50());
  CShopManager::SetMoneyDisplayFlag(true);
  EXPECT_TRUE(CShopManager::IsInStoreArea());
}

TEST_F(ShopTest, TheClockStopsOnlyWhileTheOpenShopIsBrowsedOrAsks) {
  GameplayProvider provider;
  Add(0, kGoods, 1, 1, 1);
  EXPECT_FALSE(provider.ShopOpen());
  CShopManager::Start(kShopMoney);
  EXPECT_EQ(provider.ShopFlag(), 1);
  EXPECT_FALSE(provider.ShopOpen());
  for (int32_t state : {kShopBrowsing, kShopQuestion}) {
    CShopManager::SetState(state);
    EXPECT_TRUE(provider.ShopOpen());
    EXPECT_EQ(provider.ShopState(), state);
  }
  CShopManager::SetState(kShopLeaving);
  EXPECT_FALSE(provider.ShopOpen());
  CShopManager::End();
  EXPECT_EQ(provider.ShopFlag(), 0);
  EXPECT_EQ(CShopManager::ItemCount(), 0);
}

}  // namespace
