// The track that gives the player an item or a weapon by its model's name,
// and the gift reward pickup's, which only ends.
#include <gtest/gtest.h>

#include <cstddef>

#include "acttree/controller/gift_item_tracks.h"
#include "app/core/name_hash.h"
#include "gameplay/player_items.h"
#include "services/action_tree_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "tests/acttree/track_kind_support.h"
#include "tests/support/scoped_service.h"
#include "world/models/model_info.h"

namespace {

// Only the address is used, as a player pointer that is not null; nothing reads it as a ped.
int g_playerTag = 0;

struct Player : PedService {
  CPed* PlayerPed() override { return reinterpret_cast<CPed*>(&g_playerTag); }
};

// Weapon models start at 120 and end at 129, so 121 is a weapon while 112 and 140 are not.
struct Weapons : WeaponService {
  int32_t model = -1, amount = 0;
  bool WeaponModelRange(int32_t* first, int32_t* last) override {
    *first = 120;
    *last = 129;
    return true;
  }
  void AddAmmo(CPed* ped, int32_t weapon, int32_t n, bool) override {
    // A null ped records nothing, so a track that failed to find the player would leave model at
    // -1 and fail the test.
    if (ped) model = weapon, amount = n;
  }
};

struct Items : ActionTreeService {
  // A high limit keeps the carrying cap from hiding a wrong count.
  int32_t MaxCarried(int32_t) override { return 99; }
};

// Item models sit past the 80 numbers that count as item slots.
class GiftItemTracks : public ::testing::Test {
 protected:
  // The model table must exist before models are added. The three models cover the three outcomes:
  // 112 is inside the item range, 121 inside the weapon range and 140 in neither. The item range
  // is set after the reset.
  void SetUp() override {
    CModelInfo::Initialise();
    CModelInfo::AddSimpleModel(112, "apple");
    CModelInfo::AddWeaponModel(121, "slingshot");
    CModelInfo::AddSimpleModel(140, "bench");
    ResetPlayerItemsState();
    CPlayerItems::SetItemRange(110, 119);
  }
  void TearDown() override {
    ResetPlayerItemsState();
    CModelInfo::ShutDown();
  }
  Player peds_;
  ScopedService<PedService> pedGuard_{&peds_};
  Weapons weapons_;
  ScopedService<WeaponService> weaponGuard_{&weapons_};
  Items items_;
  ScopedService<ActionTreeService> itemGuard_{&items_};
};

// The range a model's number falls in decides where it goes. The count of 5 becomes five rounds
// for the slingshot but only one apple.
TEST_F(GiftItemTracks, AModelByNameGoesToTheItemsOrTheWeaponsAndNothingElse) {
  const struct {
    const char* name;
    int32_t count;
    uint32_t items;  // apples after
    int32_t weapon, rounds;
  } cases[] = {{"apple", 5, 1, -1, 0},  // the count is for weapons only
               {"slingshot", 5, 0, 121, 5},
               {"bench", 1, 0, -1, 0},    // neither: nothing
               {"nothing", 1, 0, -1, 0},  // no model of that name
               {"", 1, 0, -1, 0}};
  for (const auto& c : cases) {
    ResetPlayerItemsState();
    CPlayerItems::SetItemRange(110, 119);
    // Assigned in place, so the guard's pointer stays valid while model and amount return to -1
    // and 0.
    weapons_ = Weapons{};
    GiveItemToPlayerTrack t;
    // An empty name is stored as 0 and not hashed.
    t.Image().Set<uint32_t>(offsetof(GiveItemToPlayerTrackImage, model),
                            *c.name ? ComputeNameHash(c.name) : 0u);
    t.Image().Set<int32_t>(offsetof(GiveItemToPlayerTrackImage, count), c.count);
    // Start answers true even when nothing is given, so success has to be read from the item count
    // and the ammo recorded.
    EXPECT_TRUE(t.Start(nullptr));
    EXPECT_EQ(CPlayerItems::GetCount(112), c.items) << c.name;
    EXPECT_EQ(weapons_.model, c.weapon) << c.name;
    EXPECT_EQ(weapons_.amount, c.rounds) << c.name;
  }
}

// The record's default count is 1. The pickup track starts and ends normally, but its first Update
// returns false, so it never runs on.
TEST_F(GiftItemTracks, TheRecordsAndThePickupThatOnlyEnds) {
  auto give = MadeTrack<GiveItemToPlayerTrack>("GiveItemToPlayer");
  ASSERT_NE(give, nullptr);
  EXPECT_EQ(give->Image().Size(), 36u);
  EXPECT_EQ(give->Image().Get<int32_t>(offsetof(GiveItemToPlayerTrackImage, count)), 1);
  auto pickup = MadeTrack<CreateGiftRewardPickupTrack>("CreateGiftRewardPickup");
  ASSERT_NE(pickup, nullptr);
  EXPECT_EQ(pickup->Image().Size(), 28u);
  EXPECT_TRUE(pickup->Start(nullptr));
  EXPECT_FALSE(pickup->Update(0.02f));
  EXPECT_TRUE(pickup->End());
}

}  // namespace
