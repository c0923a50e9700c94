/*
 * Checks the shop's rules by calling the manager directly: filling shelves, moving the cursor,
 * paying, choosing price lines and laying out the screen. A typical test adds items, starts the
 * shop with a currency, then purchases or sets a state and reads back the result. Fakes supply the
 * money, carrying limits and current area, or record the text and boxes drawn. The manager, player
 * items and statistics are reached through static calls, so the fixture resets the game state
 * around each test. Items must be added before the shop starts, and the browsing or question state
 * set before the screen has any text.
 */
#include "gameplay/shops.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/game_state.h"
#include "gameplay/gameplay_provider.h"
#include "gameplay/player_items.h"
#include "gameplay/stats.h"
#include "services/action_tree_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"
#include "world/models/model_info.h"

namespace {

// The first three numbers are consecutive because SetUp registers kTicket to kSoda as one item
// range; kGoods lies just past its end.
enum : int32_t {
  kTicket = 20,  // the carnival ticket, an item
  kComic = 21,   // an item, at most 3 carried
  kSoda = 22,    // "PCHealth"
  kGoods = 23,   // no range of its own
};

class FakeTrees : public ActionTreeService {
 public:
  // Only the comic has a limit low enough to be reached here; 99 leaves ample room for the small
  // quantities the other models are sold in.
  int32_t MaxCarried(int32_t model) override { return model == kComic ? 3 : 99; }
  // Returns true even for models without texts and hands back null for both, so the layout has to
  // test the pointers as well as the result.
  bool StoreTexts(int32_t model, const char** name, const char** description) override {
    *name = model == kComic ? "COMIC_NAME" : nullptr;
    *description = model == kComic ? "COMIC_DESC" : nullptr;
    return true;
  }
};

// The text calls in order: "n5" a number, "f:KEY" a key formatted, "t:TEXT" a text pushed,
// "d:KEY@X,Y" a text drawn. A key starting "MISSING" is not in the tables.
class FakeHud : public HudService {
 public:
  std::vector<std::string> calls;
  std::vector<std::array<uint8_t, 4>> colours;
  // The fraction is dropped so that the logged calls compare as plain whole numbers.
  void PushTextParamFloat(float v) override { calls.push_back("n" + std::to_string(int(v))); }
  // The call is logged before the lookup, so a failed key still shows in the order. The angle
  // brackets tell a formatted text from a bare key that was passed on unchanged.
  bool FormatText(const char* key, char* buffer, int32_t size) override {
    calls.push_back(std::string("f:") + key);
    if (std::string(key).rfind("MISSING", 0) == 0) return false;
    std::snprintf(buffer, size_t(size), "<%s>", key);
    return true;
  }
  void PushTextParamText(const char* text) override { calls.push_back(std::string("t:") + text); }
  void DrawText(const char* key, float x, float y, uint8_t r, uint8_t g, uint8_t b,
                uint8_t a) override {
    calls.push_back(std::string("d:") + key + "@" + std::to_string(int(x)) + "," +
                    std::to_string(int(y)));
    // One colour is kept per drawn text, whereas calls also holds the pushes and formats, so the
    // two lists do not share indexes.
    colours.push_back({r, g, b, a});
  }
};

class FakeRender : public RenderService {
 public:
  std::vector<std::array<float, 4>> boxes;
  void DrawScreenPicture(float x0, float y0, float x1, float y1, NiTexture* texture,
                         const uint8_t (&)[4]) override {
    // Panels are plain boxes, so a texture here fails the test that draws them.
    EXPECT_EQ(texture, nullptr);
    boxes.push_back({x0, y0, x1, y1});
  }
};

class FakePeds : public PedService {
 public:
  bool hasPlayer = true;
  int32_t money = 0;
  // Without a player the && stops before the assignment, leaving the caller's variable untouched;
  // with one, the comma stores the money and yields true.
  bool PlayerMoney(int32_t* m) override { return hasPlayer && (*m = money, true); }
  // All refusals come before the subtraction, so a failed payment never changes the balance.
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
  // The game state is reset before the fakes go in. The models are added next, and the range that
  // spans three of them is set after that.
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
  // Undoes SetUp in reverse: the fakes are removed and the models shut down before the last reset,
  // so nothing set by one test reaches the next.
  void TearDown() override {
    worldGuard.reset();
    pedsGuard.reset();
    treesGuard.reset();
    CModelInfo::ShutDown();
    ResetAllGameState();
  }
  // Fixes the position and heading, which these tests do not look at, and leaves the values that
  // decide a sale.
  static bool Add(int32_t shelf, int32_t model, int32_t stock, int32_t price, int32_t quantity) {
    return CShopManager::AddItem(shelf, model, CVector(), 90.0f, stock, price, quantity);
  }

  FakeTrees trees;
  FakePeds peds;
  FakeWorld world;
  // Optionals let SetUp install the fakes after its reset and TearDown remove them before its own,
  // which plain guard members could not do.
  std::optional<ScopedService<ActionTreeService>> treesGuard;
  std::optional<ScopedService<PedService>> pedsGuard;
  std::optional<ScopedService<WorldService>> worldGuard;
};

// Shelf numbers run from 0 to kShopShelves - 1, so the first two calls fall just outside at either
// end.
TEST_F(ShopTest, AFullShelfOrShopRefusesMoreItems) {
  EXPECT_FALSE(Add(kShopShelves, kGoods, 1, 1, 1));
  EXPECT_FALSE(Add(-1, kGoods, 1, 1, 1));
  for (int32_t i = 0; i < kShopItemsPerShelf; ++i) EXPECT_TRUE(Add(0, kGoods, 1, 1, 1));
  EXPECT_FALSE(Add(0, kGoods, 1, 1, 1));
  // Shelf 0 is now full, and shelf 4 takes the rest up to the shop's total. Shelf 3 is still empty
  // when it refuses an item, which shows that the total is a limit of its own.
  for (int32_t i = kShopItemsPerShelf; i < kShopItems; ++i) EXPECT_TRUE(Add(4, kGoods, 1, 1, 1));
  EXPECT_FALSE(Add(3, kGoods, 1, 1, 1));
  EXPECT_EQ(CShopManager::ItemCount(), kShopItems);
  // The count is the highest used shelf plus one, so the empty shelves 1 to 3 are included.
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
  // The third step down has nowhere to go: with three items the cursor stops at index 2 instead of
  // wrapping.
  CShopManager::MoveDown();
  EXPECT_EQ(CShopManager::SelectedItem(), 2);
  CShopManager::MoveLeft();  // from shelf 0 to the last shelf
  EXPECT_EQ(CShopManager::SelectedShelf(), 2);
  // Shelf 2 holds a single item, so index 2 from the old shelf would point past its end.
  EXPECT_EQ(CShopManager::SelectedItem(), 0);
  CShopManager::MoveRight();
  EXPECT_EQ(CShopManager::SelectedShelf(), 0);
  CShopManager::MoveUp();
  CShopManager::MoveUp();
  EXPECT_EQ(CShopManager::SelectedItem(), 0);
  // Empty shelves are not skipped. The selection is then null, and both the price line and the
  // purchase must cope with that.
  CShopManager::MoveRight();  // shelf 1 is empty
  EXPECT_EQ(CShopManager::GetSelectedItem(), nullptr);
  EXPECT_EQ(CShopManager::PriceLineKey(), nullptr);
  EXPECT_FALSE(CShopManager::Purchase());
}

// A stock of -1 means unlimited and stays -1 through three sales, while a stock of 1 falls to 0
// and then refuses. Four sales at 100 take the 1000 down to 600.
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

// The current area decides which statistic receives the money spent. The first 50 goes to 59;
// after the change of area the second goes to 61, and 59 must stay at 50.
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
  // One short of the price of 100. The refusal must also leave the stock at 5, so payment has to
  // succeed before stock is taken.
  peds.money = 99;
  Add(0, kGoods, 5, 100, 1);
  CShopManager::Start(kShopMoney);
  EXPECT_FALSE(CShopManager::CanAfford(100));
  EXPECT_FALSE(CShopManager::Purchase());
  EXPECT_EQ(CShopManager::GetSelectedItem()->stock, 5);
  peds.hasPlayer = false;
  // With no player even a price of 0 cannot be paid, because the balance cannot be read at all.
  EXPECT_FALSE(CShopManager::CanAfford(0));
}

// Tickets are an ordinary item count, and the player's money stays at 0 throughout. At 4 each the
// count goes from 10 to 6 to 2, and the third purchase is refused; statistic 231 adds up the 8
// spent.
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

// Empty stock is considered first, then carrying room, then whether the price is 0. The ticket
// currency has its own keys for the sold-out and full lines, but shares the unit price line with
// money.
TEST_F(ShopTest, ThePriceLineFollowsStockRoomAndPrice) {
  struct Case {
    // Here owned is the number of comics already carried, the one model in the table with a low
    // limit.
    int32_t model, stock, price, quantity, currency, owned;
    const char* key;
    int32_t amount;
  };
  // The amount is the quantity cut to the room left: five comics with 1 of 3 carried gives 2, and
  // with 3 carried gives 0. Stock plays no part, so sold-out rows still give 1. A negative
  // quantity also comes to 0 and reads as a full inventory.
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
    // Ending the previous shop clears its items; otherwise the new one would land behind them on
    // shelf 0 and the cursor would show an old row.
    CShopManager::End();
    CPlayerItems::SetCount(kComic, static_cast<uint32_t>(c.owned));
    Add(0, c.model, c.stock, c.price, c.quantity);
    CShopManager::Start(c.currency);
    EXPECT_STREQ(CShopManager::PriceLineKey(), c.key) << c.model << " " << c.stock;
    EXPECT_EQ(CShopManager::GetPurchasableAmount(), c.amount) << c.key;
  }
}

// Each step adds 0.02 s to a flash of 0.3 s. The cube of the elapsed share keeps the colour near
// normal at first: after 7 steps the share is about 0.467 and its cube about 0.102, so red is
// about 20 of 200.
TEST_F(ShopTest, TheFlashBlendsByTheCubeAndEnds) {
  CShopManager::Flash(kShopFlashPrice);
  const ShopColour normal{0, 0, 0, 255}, flash{200, 100, 0, 255};
  EXPECT_FLOAT_EQ(CShopManager::FlashColour(normal, flash).r, 0.0f);
  for (int i = 0; i < 7; ++i) CShopManager::StepFlash();  // 0.14 s
  const float t = 0.14f / 0.3f;
  EXPECT_NEAR(CShopManager::FlashColour(normal, flash).r, 200.0f * t * t * t, 0.01f);
  EXPECT_NEAR(CShopManager::FlashColour(normal, flash).g, 100.0f * t * t * t, 0.01f);
  // Eight more steps make fifteen, or 0.3 s, and the flash is still on; the sixteenth goes past
  // the end and clears it.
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
  // Area 50 is answered by its own query and is not a store area by number. The money display flag
  // overrides the number, so the same area then counts as a store.
  world.area = 50;
  EXPECT_FALSE(CShopManager::IsInStoreArea());
  EXPECT_TRUE(CShopManager::IsInArea50());
  CShopManager::SetMoneyDisplayFlag(true);
  EXPECT_TRUE(CShopManager::IsInStoreArea());
}

// The shop flag and an open shop are different things: the flag is 1 from Start to End, while
// ShopOpen is also tied to the state and is true for browsing and question.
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

// Returns the keys in layout order without drawing anything. Only the first n entries are read, n
// being the count that LayoutScreen reports.
std::vector<std::string> Keys() {
  ShopScreenText texts[kShopScreenTexts];
  const int32_t n = CShopManager::LayoutScreen(texts);
  std::vector<std::string> keys;
  for (int32_t i = 0; i < n; ++i) keys.push_back(texts[i].key);
  return keys;
}

TEST_F(ShopTest, TheScreenShowsTheSelectedItemsTextsWhileBrowsingOrAsking) {
  struct Case {
    int32_t model, stock, price, currency, money, tickets;
    bool wallet;
    std::vector<std::string> keys;
  };
  // Name and description appear just for the comic, the one model with texts. The money line needs
  // the wallet flag. The buy prompt gives way to a plain exit when stock is 0 or the price is out
  // of reach, as with 500 against 100; a free item can be taken with no money.
  const Case cases[] = {
      {kComic,
       3,
       5,
       kShopMoney,
       100,
       0,
       true,
       {"COMIC_NAME", "COMIC_DESC", "STO_UNITPRICE", "POCKET_MONEY_STR", "STO_BUYEXIT",
        "STO_NAVIGATE"}},
      {kGoods,
       0,
       5,
       kShopMoney,
       100,
       0,
       true,
       {"STO_OUTOFSTOCK", "POCKET_MONEY_STR", "STO_EXIT", "STO_NAVIGATE"}},
      {kGoods, 3, 500, kShopMoney, 100, 0, false, {"STO_UNITPRICE", "STO_EXIT", "STO_NAVIGATE"}},
      {kGoods,
       3,
       0,
       kShopMoney,
       0,
       0,
       true,
       {"STO_FREE", "POCKET_MONEY_STR", "STO_BUYEXIT", "STO_NAVIGATE"}},
      {kGoods,
       -1,
       1,
       kShopTickets,
       0,
       10,
       true,
       {"STO_UNITPRICE", "STO_TICKETS", "STO_BUYEXIT", "STO_NAVIGATE"}},
  };
  for (const Case& c : cases) {
    CShopManager::End();
    peds.money = c.money;
    CPlayerItems::SetCount(kTicket, static_cast<uint32_t>(c.tickets));
    Add(0, c.model, c.stock, c.price, 1);
    CShopManager::Start(c.currency);
    // Start alone does not put the shop into browsing, so the layout is still empty.
    EXPECT_TRUE(Keys().empty());  // nothing before browsing
    CShopManager::SetMoneyDisplayFlag(c.wallet);
    for (int32_t state : {kShopBrowsing, kShopQuestion}) {
      CShopManager::SetState(state);
      EXPECT_EQ(Keys(), c.keys) << c.model << " " << c.stock << " " << c.price;
    }
    CShopManager::SetState(kShopLeaving);
    EXPECT_TRUE(Keys().empty());
  }
}

// Each keyed argument pushes its number and is formatted at once; the finished texts are pushed
// together afterwards. Pushing a text any earlier would put it among the parameters of the next
// key to be formatted. Here 2 is the amount on sale and 5 the price.
TEST_F(ShopTest, KeyedArgumentsAreFormattedBeforeAnyArgumentIsPushed) {
  FakeHud hud;
  ScopedService<HudService> hudGuard{&hud};
  peds.money = 100;
  Add(0, kGoods, 3, 5, 2);
  CShopManager::Start(kShopMoney);
  CShopManager::SetState(kShopBrowsing);
  ShopScreenText line;
  ASSERT_TRUE(CShopManager::PriceLine(10.0f, 20.0f, &line));
  CShopManager::DrawScreenText(line);
  const std::vector<std::string> unitPrice = {"n2",
                                              "f:STO_UNITS",
                                              "n5",
                                              "f:STO_MONEY",
                                              "t:<STO_UNITS>",
                                              "t:<STO_MONEY>",
                                              "d:STO_UNITPRICE@10,20"};
  EXPECT_EQ(hud.calls, unitPrice);
  // A key the tables lack stands as itself; a plain number is pushed as it is.
  hud.calls.clear();
  ShopScreenText t;
  t.key = "STO_X";
  // The first argument has a key, so its number belongs to that key's own text; the second has
  // none, so its number goes straight to the line.
  t.args[0] = ShopTextArg{"MISSING_KEY", 1.0f};
  t.args[1] = ShopTextArg{nullptr, 7.0f};
  t.argCount = 2;
  CShopManager::DrawScreenText(t);
  const std::vector<std::string> fallback = {"n1", "f:MISSING_KEY", "t:MISSING_KEY", "n7",
                                             "d:STO_X@0,0"};
  EXPECT_EQ(hud.calls, fallback);
  // The shared lines: a bought item, a free one, the money line.
  hud.calls.clear();
  // A bought item shows as purchased whatever its price, so the 30 is never pushed. With a null
  // name nothing is drawn on the left, and a price of 0 gives the free line. The right-hand text
  // sits 240 further along.
  CShopManager::DrawPriceLine("NAME", 30, true, 0.0f, 0.0f);
  CShopManager::DrawPriceLine(nullptr, 0, false, 0.0f, 0.0f);
  CShopManager::DrawMoney(0.0f, 0.0f);
  CShopManager::DrawWalletLine(0.0f, 0.0f, false, false);  // the money display is hidden
  const std::vector<std::string> shared = {"d:NAME@0,0", "d:STO_PURCHASED@240,0",
                                           "d:STO_FREE@240,0", "n100", "d:STO_MONEY@0,0"};
  EXPECT_EQ(hud.calls, shared);
}

TEST_F(ShopTest, OnlyTheFlashedLineChangesColour) {
  FakeHud hud;
  ScopedService<HudService> hudGuard{&hud};
  peds.money = 1;
  Add(0, kGoods, 3, 5, 1);
  CShopManager::Start(kShopMoney);
  CShopManager::SetState(kShopBrowsing);
  CShopManager::SetMoneyDisplayFlag(true);
  CShopManager::Flash(kShopFlashMoney);
  // Ten steps are 0.2 s of the 0.3 s flash: far enough for the blend to be visible, and short of
  // the end, where the line would be white again.
  for (int i = 0; i < 10; ++i) CShopManager::StepFlash();
  CShopManager::Render();
  // The goods have no name or description, so the price is the first text drawn and the wallet the
  // second.
  ASSERT_EQ(hud.colours.size(), 4u);  // price, wallet, exit, navigate
  const std::array<uint8_t, 4> white = {255, 255, 255, 255};
  EXPECT_EQ(hud.colours[0], white);
  EXPECT_NE(hud.colours[1], white);
  EXPECT_EQ(hud.colours[2], white);
}

// The left panel covers 320 by 480 whatever the width. The right one starts at x 320 and is cut at
// 640, so a width of 100 ends at 420 and a huge one at the screen's edge. Zero, negative and NaN
// widths draw no right panel; NaN needs care because ordinary comparisons with it are false.
TEST_F(ShopTest, PanelsSplitTheScreenAndKeepOnIt) {
  FakeRender render;
  ScopedService<RenderService> renderGuard{&render};
  struct Case {
    float width;
    std::vector<std::array<float, 4>> boxes;
  };
  const Case cases[] = {
      {100.0f, {{0, 0, 320, 480}, {320, 0, 420, 480}}},
      {0.0f, {{0, 0, 320, 480}}},
      {-5.0f, {{0, 0, 320, 480}}},
      {NAN, {{0, 0, 320, 480}}},
      {1e9f, {{0, 0, 320, 480}, {320, 0, 640, 480}}},
  };
  for (const Case& c : cases) {
    render.boxes.clear();
    CShopManager::DrawPanels(c.width);
    // Exact comparison works because all the expected edges are small whole numbers, which floats
    // hold exactly.
    EXPECT_EQ(render.boxes, c.boxes) << c.width;
  }
}

}  // namespace
