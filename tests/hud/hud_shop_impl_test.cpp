/*
 * Drives the barber, clothing and tattoo screens through whole visits and checks what they leave
 * in the wardrobe, the player's money and the feedback sent to the script. A visit runs in a fixed
 * order: the catalogue is started, which makes the screens, then a screen is opened, given offers,
 * scrolled, stepped past the preview delay, accepted and closed. Offers made before the opening
 * are dropped, and an accept is ignored while a preview waits, so most tests call Settle first.
 * The wardrobe, the player slot and the clock are global, so the fixture sets them up and takes
 * them down around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "app/core/user_input.h"
#include "gameplay/stats.h"
#include "hud/hud_kinds.h"
#include "hud/hud_provider.h"
#include "hud/hud_shop_impl.h"
#include "hud/hud_shop_screens.h"
#include "peds/clothing_inventory.h"
#include "peds/clothing_manager.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/world_service.h"
#include "tests/hud/hud_fixture.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"

namespace {

HashID K(const char* name) { return ComputeNameHash(name); }

// SetUp writes this to Config/Dat/Cloths.dat. The hats, clothes and hair styles that the tests
// wear, own or offer are all named here, so a new one needs a line here too; the tattoo names are
// not in it.
constexpr char kCatalogue[] =
    "hair HEAD CASUAL 0\n"
    "none HEAD CASUAL 0\n"
    "B_Cap HEAD JOCK 0\n"
    "P_Hat HEAD PREP 0\n"
    "tanktop TORSO CASUAL 0\n"
    "B_Shirt TORSO CASUAL 1\n"
    "R_Shirt TORSO CASUAL 1\n"
    "none LWRIST CASUAL 0\n"
    "none RWRIST CASUAL 0\n"
    "P_Pants LEGS CASUAL 0\n"
    "P_Shoes FEET CASUAL 0\n"
    "Mohawk HAIR STREET 0\n"
    "Buzz HAIR STREET 0\n"
    "Long HAIR STREET 0\n";

// Keeps the feedback calls in the order they came. The tests mostly look at the last event of one
// store, which shows how the screen answered the latest button.
struct FakeScript : ScriptService {
  void CallStoreFeedback(int32_t store, int32_t event, int32_t value) override {
    calls.push_back({store, event, value});
  }
  struct Call {
    int32_t store, event, value;
    bool operator==(const Call&) const = default;
  };
  // The events sent to one store, in order.
  std::vector<std::pair<int32_t, int32_t>> Events(int32_t store) const {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const Call& c : calls)
      if (c.store == store) out.push_back({c.event, c.value});
    return out;
  }
  std::vector<Call> calls;
};

// The peds start the catalogue for the hosts, as the game's provider does.
struct CataloguePeds : PedService {
  // The leading :: picks the free function. Without it the name would find this member again and
  // the call would never end.
  void InitialiseClothing() override { ::InitialiseClothing(); }
};

struct FakeWorld : WorldService {
  int32_t CurrentArea() override { return area; }
  // OpenScreen sets this before the screen opens. With 33 the clothing screen reports a store,
  // with 0 a wardrobe.
  int32_t area = 0;
};

class ShopScreenTest : public hudfixture::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // After the reset of the game state, which puts the game's own services back.
    guards_ = std::make_unique<Guards>(&script_, &world_, &hud_);
    // An ofstream makes no directories: without this the open below would fail without a word and
    // there would be no catalogue file.
    std::filesystem::create_directories(root_ + "/Config/Dat");
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before InitialiseClothing runs.
    std::ofstream(root_ + "/Config/Dat/Cloths.dat") << kCatalogue;
    CClothingInventory::ResetState();
    // The pools come up before the player is made, and TearDown destroys the player before it
    // shuts them down. Keep the two in that order.
    CPools::Initialise();
    player_.reset(new CPlayerPed);
    ASSERT_NE(player_, nullptr);
    CPlayerSlot::Get().ped = player_.get();
    // The sums in the tests start from here: a hair style at 250 leaves 750, a shirt at 300 leaves
    // 700.
    player_->money = 1000;
    InitialiseClothing();
    Wear("B_Cap", kClothingHead);
    Wear("tanktop", kClothingTorso);
    Wear("P_Pants", kClothingLegs);
    Wear("P_Shoes", kClothingFeet);
    Wardrobe().SetHair(K("Mohawk"));
  }
  void TearDown() override {
    // Cleared before the player is destroyed, so the global slot is never left pointing at a dead
    // ped.
    CPlayerSlot::Get().ped = nullptr;
    player_.reset();
    CPools::ShutDown();
    ShutdownClothing();
    // The services go back before the base class tears down, while the fakes they point at still
    // exist.
    guards_.reset();
    HudTest::TearDown();
  }
  static CClothingInventory& Wardrobe() { return CClothingInventory::Get(); }
  static COwnedClothing Piece(const char* name, int32_t slot) {
    COwnedClothing p;
    p.Init(K(name), static_cast<uint8_t>(slot));
    return p;
  }
  static void Wear(const char* name, int32_t slot) { Wardrobe().WearPiece(Piece(name, slot)); }
  // Owning does not change what is worn: after tanktop and then B_Shirt are given, the wardrobe
  // test still finds tanktop selected as the worn piece.
  static void Own(const char* name, int32_t slot) {
    Wardrobe().GivePiece(Piece(name, slot), false);
  }
  // The catalogue made again (so the screens too), the screen opened as its host does.
  template <class Screen>
  Screen* OpenScreen(Screen* (*get)(), int32_t area) {
    // The screen is passed as a getter, not as a pointer, because the restart below makes the
    // screens anew; a pointer taken by the caller beforehand would be to the old one.
    world_.area = area;
    InitialiseClothing();
    Screen* s = get();
    if (s) s->Open();
    return s;
  }
  // Past the preview time with no direction held.
  template <class Screen>
  static void Settle(Screen* s) {
    // Moves the clock by exactly the delay, which is enough: a preview is still pending one
    // millisecond short of it and applied on it. The false says that no direction is held.
    CFrameTimer::m_gameTimeMs += kShopPreviewDelayMs;
    s->StepPreview(CFrameTimer::m_gameTimeMs, false);
  }

  // Holds the three overrides in one object, so SetUp can install them after the base class has
  // run and TearDown can drop them at one chosen point.
  struct Guards {
    Guards(ScriptService* s, WorldService* w, HudService* h) : script(s), world(w), hud(h) {}
    ScopedService<ScriptService> script;
    ScopedService<WorldService> world;
    ScopedService<HudService> hud;
  };
  // The fakes are declared before guards_, so they are destroyed after it even when TearDown has
  // not released it.
  FakeScript script_;
  FakeWorld world_;
  HudProvider hud_;
  std::unique_ptr<Guards> guards_;
  std::unique_ptr<CPlayerPed> player_;
};

TEST_F(ShopScreenTest, TheCatalogueHandsEachHostAFreshScreen) {
  HUDBarberImpl* first = GetBarberScreen();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(GetClothingScreen(), nullptr);
  ASSERT_NE(GetTattooScreen(), nullptr);
  EXPECT_EQ(HUDManager::Get<HUDBarber>(kHudBarber)->GetImpl(), first);
  EXPECT_EQ(HUDManager::Get<HUDTattoo>(kHudTattoo)->GetImpl(), GetTattooScreen());
  // The new address is not compared with the first, since an allocator may hand out the same one
  // again. What counts is that the host holds whatever the getter now returns.
  InitialiseClothing();
  EXPECT_NE(GetBarberScreen(), nullptr);
  EXPECT_EQ(HUDManager::Get<HUDBarber>(kHudBarber)->GetImpl(), GetBarberScreen());
}

TEST_F(ShopScreenTest, TheScriptsOffersReachOnlyAnOpenScreen) {
  HUDBarberImpl* barber = GetBarberScreen();
  hud_.AddBarberShopItem(0, K("Buzz"), 100);
  EXPECT_EQ(barber->GroupCount(), 0) << "closed";
  barber->Open();
  // The first offer goes to group 2, and the count becomes 3: it is the highest group used plus
  // one, with groups 0 and 1 left empty.
  hud_.AddBarberShopItem(2, K("Buzz"), 100);
  hud_.SetBarberShopGroupName(2, K("GROUP"));
  EXPECT_EQ(barber->GroupCount(), 3);
  EXPECT_EQ(barber->GetGroup(2).name, K("GROUP"));
  EXPECT_FALSE(barber->Add(10, K("Buzz"), 1)) << "ten groups";
  // Starts at 1 because Buzz already takes an entry. Three more fill the group of four; the same
  // name may be offered repeatedly, and only the fifth entry is refused.
  for (int i = 1; i < HUDBarberImpl::kEntries; ++i) EXPECT_TRUE(barber->Add(2, K("Long"), 1));
  EXPECT_FALSE(barber->Add(2, K("Long"), 1)) << "four entries a group";
  barber->Close();
}

TEST_F(ShopScreenTest, ScrollingTheHairStylesPreviewsOnceAfterTheLastInput) {
  HUDBarberImpl* barber = OpenScreen(GetBarberScreen, 39);
  // SetUp put B_Cap on the head. Opening the barber swaps it for the hair entry until the close
  // decides what stays.
  EXPECT_EQ(Wardrobe().worn[kClothingHead].nameKey, K("hair"));
  barber->Add(0, K("Buzz"), 100);
  barber->Add(0, K("Long"), 100);
  barber->Add(0, K("Mohawk"), 100);
  EXPECT_EQ(Wardrobe().hair.nameKey, K("Buzz")) << "the first offer is worn";
  // The first offer is worn as soon as it is added but still counts as a waiting preview. One step
  // clears it, with no need to move the clock.
  barber->StepPreview(CFrameTimer::m_gameTimeMs, false);
  EXPECT_FALSE(barber->PreviewPending());
  for (int i = 0; i < 10; ++i) {
    CFrameTimer::m_gameTimeMs += 100;
    barber->NextEntry();
    barber->StepPreview(CFrameTimer::m_gameTimeMs, true);
  }
  EXPECT_EQ(Wardrobe().hair.nameKey, K("Buzz")) << "nothing shown while scrolling";
  ASSERT_TRUE(barber->PreviewPending());
  // The delay counts from the last NextEntry, not the first: a full second of scrolling has gone
  // by, and one millisecond short of the delay the preview still waits.
  barber->StepPreview(CFrameTimer::m_gameTimeMs + kShopPreviewDelayMs - 1, false);
  EXPECT_TRUE(barber->PreviewPending());
  // A held direction blocks the preview but does not restart the delay: the same time without it,
  // below, applies the hair.
  barber->StepPreview(CFrameTimer::m_gameTimeMs + kShopPreviewDelayMs, true);
  EXPECT_TRUE(barber->PreviewPending()) << "a held direction waits";
  // Without this, a rebuild asked for by the earlier preview could satisfy the check below.
  ResetClothingCatalogueState();
  barber->StepPreview(CFrameTimer::m_gameTimeMs + kShopPreviewDelayMs, false);
  EXPECT_FALSE(barber->PreviewPending());
  EXPECT_TRUE(ClothingRebuildRequested());
  // Buzz, Long and Mohawk are entries 0, 1 and 2. Ten steps from 0 wrap round to 10 % 3 = 1, which
  // is Long.
  EXPECT_EQ(Wardrobe().hair.nameKey, K("Long")) << "ten steps over three entries";
  const auto events = script_.Events(kStoreBarberFeedback);
  ASSERT_EQ(events.size(), 10u);
  EXPECT_EQ(events.back(), std::make_pair(int32_t{kShopEventHair}, int32_t{1}));
}

TEST_F(ShopScreenTest, TheBarberKeepsABoughtHairAndDropsAnUnboughtPreview) {
  struct Case {
    bool buy;
    HashID hairAfter;
    HashID headAfter;
    uint32_t moneyAfter;
  };
  // An unbought preview is undone in full, hair and hat. A bought style stays and keeps the hat
  // off, so the head ends as the hair entry, and 1000 - 250 = 750.
  for (const Case& c :
       {Case{false, K("Mohawk"), K("B_Cap"), 1000}, Case{true, K("Buzz"), K("hair"), 750}}) {
    SCOPED_TRACE(c.buy ? "bought" : "previewed");
    // Both cases share one fixture, so the state that the visit changes is put back by hand each
    // time round.
    Wear("B_Cap", kClothingHead);
    Wardrobe().SetHair(K("Mohawk"));
    player_->money = 1000;
    // The totals are compared as differences, whatever they held before. Stat 67 goes up by one
    // for a purchase and stat 62 by its price.
    const int32_t count = CStats::GetStatInt(67), spent = CStats::GetStatInt(62);
    HUDBarberImpl* barber = OpenScreen(GetBarberScreen, 39);
    barber->Add(0, K("Buzz"), 250);
    Settle(barber);
    if (c.buy) barber->Accept();
    barber->Close();
    EXPECT_EQ(Wardrobe().hair.nameKey, c.hairAfter);
    EXPECT_EQ(Wardrobe().worn[kClothingHead].nameKey, c.headAfter);
    EXPECT_EQ(player_->money, c.moneyAfter);
    EXPECT_EQ(CStats::GetStatInt(67) - count, c.buy ? 1 : 0);
    EXPECT_EQ(CStats::GetStatInt(62) - spent, c.buy ? 250 : 0);
  }
}

TEST_F(ShopScreenTest, TheBarberRefusesTheOpeningHairAndWhatThePlayerCannotPay) {
  struct Case {
    const char* hair;
    int32_t price;
    int32_t message;
    std::pair<int32_t, int32_t> event;
  };
  for (const Case& c : {Case{"Mohawk", 10, 2, {kShopEventOwned, 1}},
                        Case{"Buzz", 5000, 1, {kShopEventNoMoney, 5000}}}) {
    SCOPED_TRACE(c.hair);
    // Drops the previous case's events, so that the emptiness check below speaks for this visit
    // alone.
    script_.calls.clear();
    HUDBarberImpl* barber = OpenScreen(GetBarberScreen, 39);
    barber->Add(0, K(c.hair), c.price);
    barber->Accept();
    EXPECT_TRUE(script_.Events(kStoreBarberFeedback).empty()) << "ignored while a preview waits";
    Settle(barber);
    barber->Accept();
    EXPECT_EQ(barber->LastMessage(), c.message);
    EXPECT_EQ(script_.Events(kStoreBarberFeedback).back(), c.event);
    EXPECT_EQ(player_->money, 1000u);
    barber->Close();
  }
}

TEST_F(ShopScreenTest, AStoreOfferThePlayerOwnsIsNotListed) {
  Own("R_Shirt", kClothingTorso);
  HUDClothingImpl* store = OpenScreen(GetClothingScreen, 33);
  ASSERT_TRUE(store->IsStore());
  EXPECT_EQ(store->EntryCount(kClothingTorso), 1) << "the worn piece";
  EXPECT_FALSE(store->Add(kClothingTorso, K("R_Shirt"), 100));
  EXPECT_TRUE(store->Add(kClothingTorso, K("B_Shirt"), 100));
  EXPECT_FALSE(store->Add(6, K("B_Shirt"), 100));
  EXPECT_EQ(store->EntryCount(kClothingTorso), 2);
  // The count starts at one per slot when the store opens, before anything is bought. Purchases
  // add to it.
  EXPECT_EQ(store->TakenCount(), kClothingSlotCount);
  store->Close();
}

TEST_F(ShopScreenTest, BuyingThePiecesShownWearsThemAfterTheVisit) {
  HUDClothingImpl* store = OpenScreen(GetClothingScreen, 33);
  store->Add(kClothingTorso, K("B_Shirt"), 300);
  store->OtherButtons();  // the first frame picks the first page there is
  // The head holds no more than its worn piece, so the first page is the torso, which has two
  // entries. In the outfit test below a hat is on offer and the first page is the head.
  EXPECT_EQ(store->Page(), kClothingTorso);
  EXPECT_EQ(script_.Events(kStoreClothingFeedback).front(),
            std::make_pair(int32_t{kShopEventPage}, int32_t{0}));
  // Entry 0 is the worn tanktop, so one step reaches B_Shirt. The accept after it is ignored
  // because the preview has not been applied yet.
  store->NextEntry();
  store->Accept();
  EXPECT_EQ(player_->money, 1000u) << "a preview waits";
  Settle(store);
  EXPECT_EQ(Wardrobe().worn[kClothingTorso].nameKey, K("B_Shirt"));
  store->Accept();
  EXPECT_EQ(player_->money, 700u);
  EXPECT_EQ(script_.Events(kStoreClothingFeedback).back(),
            std::make_pair(int32_t{kShopEventBought}, static_cast<int32_t>(K("B_Shirt"))));
  store->Accept();
  EXPECT_EQ(store->LastMessage(), 2) << "taken this visit";
  // Clears what the preview asked for, so the rebuild checked below comes from the close.
  ResetClothingCatalogueState();
  store->Close();
  EXPECT_TRUE(Wardrobe().OwnsPiece(Piece("B_Shirt", kClothingTorso)));
  EXPECT_EQ(Wardrobe().worn[kClothingTorso].nameKey, K("B_Shirt"));
  EXPECT_TRUE(ClothingRebuildRequested());
}

TEST_F(ShopScreenTest, TheOutfitPageBuysNothingWhenTheTotalIsTooMuch) {
  player_->money = 400;
  HUDClothingImpl* store = OpenScreen(GetClothingScreen, 34);
  store->Add(kClothingHead, K("P_Hat"), 250);
  store->Add(kClothingTorso, K("B_Shirt"), 300);
  store->OtherButtons();
  store->NextEntry();  // the hat
  store->NextLine();
  store->NextEntry();  // the shirt
  // The bound on the pages ends the loop even if the outfit page never comes up; the assert after
  // it then fails instead of the test hanging.
  for (int i = 0; i < HUDClothingImpl::kPages && store->Page() != HUDClothingImpl::kOutfitPage; ++i)
    store->NextLine();
  ASSERT_EQ(store->Page(), HUDClothingImpl::kOutfitPage);
  Settle(store);
  // Only the two offers count, 250 + 300. The pants and shoes already worn add nothing.
  EXPECT_EQ(store->OutfitPageTotal(), 550);
  store->Accept();
  EXPECT_EQ(player_->money, 400u);
  EXPECT_EQ(store->TakenCount(), kClothingSlotCount);
  EXPECT_EQ(script_.Events(kStoreClothingFeedback).back(),
            std::make_pair(int32_t{kShopEventNoMoney}, int32_t{550}));
  // The selection is kept after the refusal: with 600 the same accept buys both pieces at once,
  // 600 - 550 = 50, and the taken count grows by two.
  player_->money = 600;
  store->Accept();
  EXPECT_EQ(player_->money, 50u);
  EXPECT_EQ(store->TakenCount(), kClothingSlotCount + 2);
  store->Close();
}

TEST_F(ShopScreenTest, AWardrobeSlotWithOneOwnedPieceIsNoPage) {
  Own("B_Cap", kClothingHead);
  Own("tanktop", kClothingTorso);
  Own("B_Shirt", kClothingTorso);
  HUDClothingImpl* wardrobe = OpenScreen(GetClothingScreen, 0);
  ASSERT_FALSE(wardrobe->IsStore());
  // B_Cap is the only head piece owned, which leaves nothing to choose. The torso has tanktop and
  // B_Shirt, so it gets a page.
  EXPECT_FALSE(wardrobe->PageAvailable(kClothingHead));
  EXPECT_TRUE(wardrobe->PageAvailable(kClothingTorso));
  EXPECT_TRUE(wardrobe->PageAvailable(HUDClothingImpl::kOutfitPage));
  // The lock takes effect while the screen is open: the page goes and comes back without a new
  // visit.
  Wardrobe().SetLock("TORSO", true);
  EXPECT_FALSE(wardrobe->PageAvailable(kClothingTorso)) << "locked";
  Wardrobe().SetLock("TORSO", false);
  wardrobe->OtherButtons();
  EXPECT_EQ(wardrobe->Page(), kClothingTorso);
  EXPECT_EQ(wardrobe->Selected(kClothingTorso).name, K("tanktop")) << "the worn piece";
  // Nothing was scrolled, so no preview stands in the way and Settle is not needed. A wardrobe
  // answers with a plain accept event and -1 in place of a purchase.
  wardrobe->Accept();
  EXPECT_EQ(script_.Events(kStoreClothingFeedback).back(),
            std::make_pair(int32_t{kShopEventAccept}, int32_t{-1}));
  wardrobe->SaveCustomOutfit();
  EXPECT_EQ(Wardrobe().outfits[kCustomOutfit].pieces[kClothingTorso].nameKey, K("tanktop"));
  EXPECT_EQ(script_.Events(kStoreClothingFeedback).back(),
            std::make_pair(int32_t{kShopEventOutfitSaved}, int32_t{-1}));
  wardrobe->Close();
}

TEST_F(ShopScreenTest, TheParlourRefusesAnOwnedTattooAndKeepsOnlyTheBoughtOnes) {
  Wardrobe().AddTattoo({K("skull"), 0, 0});
  HUDTattooImpl* parlour = OpenScreen(GetTattooScreen, 0);
  // The first argument is the arm and the last two are the price and the number that the script
  // gets back in the feedback, here 41.
  parlour->Add(1, 2, K("rose"), 200, 41);
  EXPECT_EQ(parlour->Arm(), 1) << "the first tattoo's arm";
  EXPECT_EQ(script_.Events(kStoreTattooFeedback).back(),
            std::make_pair(int32_t{kShopEventTattoo}, int32_t{41}));
  parlour->Add(0, 0, K("skull"), 100, 42);
  parlour->StepPreview(CFrameTimer::m_gameTimeMs, true);
  EXPECT_FALSE(parlour->PreviewPending()) << "applied at once, even with a direction held";
  EXPECT_EQ(Wardrobe().tattooCount, 2u) << "the working copy and the preview";
  parlour->NextLine();  // the left arm, shown on the next frame
  Settle(parlour);
  parlour->Accept();
  EXPECT_EQ(script_.Events(kStoreTattooFeedback).back(),
            std::make_pair(int32_t{kShopEventOwned}, int32_t{1}));
  parlour->PrevLine();
  Settle(parlour);
  parlour->Accept();
  EXPECT_EQ(script_.Events(kStoreTattooFeedback).back(),
            std::make_pair(int32_t{kShopEventBought}, int32_t{41}));
  EXPECT_EQ(player_->money, 800u);
  // The working copy is the skull owned from the start plus the rose just bought. Previews are
  // laid over it, so the star below makes three tattoos and the close returns to these two.
  EXPECT_EQ(parlour->WorkingCount(), 2);
  parlour->Add(1, 0, K("star"), 10, 43);
  parlour->NextEntry();
  Settle(parlour);
  EXPECT_EQ(Wardrobe().tattooCount, 3u) << "the star shown";
  parlour->Close();
  ASSERT_EQ(Wardrobe().tattooCount, 2u) << "the unbought preview dropped";
  EXPECT_EQ(Wardrobe().tattoos[1].nameKey, K("rose"));
}

TEST_F(ShopScreenTest, TheStoresHostOpensItsFreshScreenAndTheCloseWearsWhatWasBought) {
  CataloguePeds peds;
  ScopedService<PedService> pedGuard(&peds);
  world_.area = 2;
  auto* host = HUDManager::Get<HUDClothing>(kHudClothing);
  host->SetVisible(true);
  // Fetched only now, because showing the host starts the catalogue again through the ped service
  // and the screen is made there.
  HUDClothingImpl* store = GetClothingScreen();
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->IsOpen());
  EXPECT_EQ(UserInputManager::s_controlFlags[kControlPlayer], 0) << "the screen owns the pads";
  hud_.AddClothingStoreItem(kClothingTorso, K("B_Shirt"), 100);
  host->Draw();  // the first frame picks the torso page
  EXPECT_EQ(store->Page(), kClothingTorso);
  store->NextEntry();
  Settle(store);
  store->Accept();
  // Hiding the host closes the store, hands over the bought shirt, ends the catalogue and gives
  // the pads back. The store pointer is not used after this, and ShutdownClothing in TearDown then
  // runs with the manager already gone.
  host->SetVisible(false);
  EXPECT_EQ(GetClothingManager(), nullptr);
  EXPECT_EQ(UserInputManager::s_controlFlags[kControlPlayer], 1);
  EXPECT_EQ(Wardrobe().worn[kClothingTorso].nameKey, K("B_Shirt"));
  EXPECT_EQ(player_->money, 900u);
}

}  // namespace
