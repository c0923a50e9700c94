// The player's random reward: what the choice may pick with no mission
// passed, and what giving each kind of pending reward does.
#include <gtest/gtest.h>

#include <set>

#include "app/core/name_hash.h"
#include "gameplay/player_items.h"
#include "gameplay/stats.h"
#include "peds/clothing_inventory.h"
#include "peds/player_rewards.h"
#include "peds/player_slot.h"
#include "platform/crand.h"
#include "services/action_tree_service.h"
#include "services/hud_service.h"
#include "services/story_service.h"
#include "services/weapon_service.h"
#include "tests/support/scoped_service.h"
#include "world/models/model_indices.h"

namespace {

HashID K(const char* name) { return ComputeNameHash(name); }

// Missions known by name: "1_B" and "1_11x1" stay unpassed unless a test
// passes them.
struct Missions : StoryService {
  std::set<HashID> passed;
  int32_t FindMission(HashID key) override { return static_cast<int32_t>(key & 0x7fff); }
  bool MissionPassed(int32_t m) override {
    for (HashID k : passed)
      if (static_cast<int32_t>(k & 0x7fff) == m) return true;
    return false;
  }
};

struct Weapons : WeaponService {
  int32_t added = -1, rounds = 0;
  bool WeaponModelRange(int32_t* first, int32_t* last) override {
    *first = 300;
    *last = 320;
    return true;
  }
  void AddWeapon(CPed*, int32_t weapon, int32_t count) override {
    added = weapon;
    rounds = count;
  }
};

struct Notices : HudService {
  int32_t notice = -1;
  uint32_t piece = 0;
  int32_t selected = -1;
  void ShowClothingNotice(int32_t slot, uint32_t key) override {
    notice = slot;
    piece = key;
  }
  void SelectHudWeapon(int32_t weapon) override { selected = weapon; }
};

// Items may be carried; none is of the kind a missing reward falls back on.
struct Items : ActionTreeService {
  int32_t MaxCarried(int32_t) override { return 99; }
};

class PlayerRewardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPlayerSlot::Clear();
    CClothingInventory::Get() = CClothingInventory{};
    ResetPlayerItemsState();
    ResetStatsState();
    InitModelIndices();
    CPlayerItems::SetItemRange(100, 179);
    // The reward models, all inside the item range but the slingshot.
    int32_t next = 100;
    for (int32_t* mi :
         {&MI_RubBand, &MI_GeekCard, &MI_ChocBox, &MI_FlowerGift, &MI_BigSoda, &MI_PCHealth,
          &MI_Banana, &MI_apple, &MI_bagmrbls, &MI_teddybear, &MI_W_Candy, &MI_Radio, &MI_Wfrisbee,
          &MI_W_TPRoll, &MI_poobag, &MI_stinkbomb, &MI_W_Itch, &MI_WBalloon})
      *mi = next++;
    MI_slingshot = 301;
    MI_spudg = 302;
    MI_brocketlauncher = 303;
  }
  void TearDown() override {
    InitModelIndices();
    ResetPlayerItemsState();
    ResetStatsState();
    CPlayerSlot::Clear();
  }
  Missions story_;
  ScopedService<StoryService> storyGuard_{&story_};
  Weapons weapons_;
  ScopedService<WeaponService> weaponGuard_{&weapons_};
  Notices hud_;
  ScopedService<HudService> hudGuard_{&hud_};
  Items items_;
  ScopedService<ActionTreeService> itemGuard_{&items_};
};

TEST_F(PlayerRewardsTest, WithNoMissionPassedTheChoiceKeepsToTheUngatedRewards) {
  const std::set<HashID> freePieces = {K("S_SSleeves5"), K("S_SSleeves2"), K("S_Pants3"),
                                       K("S_Jacket3"), K("S_LSleeves2")};
  const std::set<int32_t> freeModels = {
      MI_RubBand, MI_GeekCard, MI_ChocBox,   MI_FlowerGift, MI_BigSoda, MI_PCHealth, MI_Banana,
      MI_apple,   MI_bagmrbls, MI_teddybear, MI_W_Candy,    MI_Radio,   MI_Wfrisbee};
  int clothing = 0, models = 0, specials = 0;
  // One stream: the first draws after small seeds are all small.
  plat::CSRand(12345);
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    ChoosePlayerReward();
    const CPlayerSlot::Record& r = CPlayerSlot::Get();
    if (r.pendingReward == -1) continue;
    if (r.pendingRewardIsClothing) {
      ++clothing;
      EXPECT_EQ(freePieces.count(static_cast<HashID>(r.pendingReward)), 1u) << seed;
      EXPECT_EQ(r.pendingRewardIsOutfit, 0) << seed;
      EXPECT_EQ(r.pendingRewardCountsStat, 0) << "a piece not owned yet";
    } else {
      ++models;
      EXPECT_EQ(freeModels.count(r.pendingReward), 1u) << seed << ": " << r.pendingReward;
      EXPECT_EQ(r.pendingRewardWithAmmo, 0) << "no weapon without its mission";
      specials += r.pendingReward == MI_RubBand || r.pendingReward == MI_GeekCard;
    }
  }
  // About half the rolls go to pieces (and costumes falling through), a fifth to specials.
  EXPECT_GT(clothing, 120);
  EXPECT_GT(models, 120);
  EXPECT_GT(specials, 50);

  // Owning the five ungated pieces moves every clothing roll on to the items.
  for (HashID key : freePieces) {
    COwnedClothing piece;
    piece.Init(key, key == K("S_Pants3") ? 4 : 1);
    CClothingInventory::Get().GivePiece(piece, false);
  }
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    ChoosePlayerReward();
    EXPECT_EQ(CPlayerSlot::Get().pendingRewardIsClothing, 0) << seed;
  }
}

TEST_F(PlayerRewardsTest, PassedMissionsOpenTheCostumesAndTheirItems) {
  story_.passed = {K("1_11x1")};
  bool costume = false, missionItem = false;
  plat::CSRand(777);
  for (uint32_t i = 1; i <= 600; ++i) {
    ChoosePlayerReward();
    const CPlayerSlot::Record& r = CPlayerSlot::Get();
    costume |=
        r.pendingRewardIsClothing && (r.pendingReward == static_cast<int32_t>(K("SP_Zorromask")) ||
                                      r.pendingReward == static_cast<int32_t>(K("SP_Werewolf")));
    missionItem |= !r.pendingRewardIsClothing &&
                   (r.pendingReward == MI_W_TPRoll || r.pendingReward == MI_poobag);
    // Chemistry is not passed; a weapon comes only at the top draw.
    EXPECT_NE(r.pendingReward, MI_stinkbomb);
    EXPECT_NE(r.pendingReward, MI_W_Itch);
  }
  EXPECT_TRUE(costume);
  EXPECT_TRUE(missionItem);
}

TEST_F(PlayerRewardsTest, GivingEachKindOfPendingReward) {
  CPlayerSlot::Record& r = CPlayerSlot::Get();
  // A piece not owned: into the wardrobe, no clothing statistic.
  r.pendingReward = static_cast<int32_t>(K("S_Pants3"));
  r.pendingRewardSlot = 4;
  r.pendingRewardIsClothing = 1;
  r.pendingRewardCountsStat = 0;
  GivePlayerReward();
  COwnedClothing pants;
  pants.Init(K("S_Pants3"), 4);
  EXPECT_TRUE(CClothingInventory::Get().OwnsPiece(pants));
  EXPECT_EQ(CStats::GetStatInt(66), 0);
  EXPECT_EQ(CStats::GetStatInt(208), 1);
  // Given again, owned: a notice only, and the clothing statistic when it counts.
  r.pendingRewardNotice = 15;
  r.pendingRewardCountsStat = 1;
  GivePlayerReward();
  EXPECT_EQ(hud_.notice, 15);
  EXPECT_EQ(hud_.piece, K("S_Pants3"));
  EXPECT_EQ(CStats::GetStatInt(66), 1);
  EXPECT_EQ(CStats::GetStatInt(208), 2);

  // Items: a special counts its own statistic; the count rises by one.
  const struct {
    int32_t model;
    int32_t stat;  // -1 none
  } items[] = {{MI_RubBand, 36}, {MI_GeekCard, 38}, {MI_ChocBox, -1}};
  for (const auto& c : items) {
    r = CPlayerSlot::Record{};
    r.pendingReward = c.model;
    const int32_t before = c.stat >= 0 ? CStats::GetStatInt(c.stat) : 0;
    const uint32_t count = CPlayerItems::GetCount(c.model);
    GivePlayerReward();
    // Not streamed in: the item is still given (an owned kind-3 item would have taken its
    // place, and the player owns none).
    EXPECT_EQ(CPlayerItems::GetCount(c.model), count + 1) << c.model;
    if (c.stat >= 0) EXPECT_EQ(CStats::GetStatInt(c.stat), before + 1) << c.model;
  }

  // Weapons: with ammo the slingshot takes 12 rounds, another weapon 1; without, the
  // weapon is also selected.
  const struct {
    int32_t model;
    uint8_t withAmmo;
    int32_t rounds, selected;
  } weapons[] = {{301, 1, 12, -1}, {302, 1, 1, -1}, {303, 0, 1, 303}};
  for (const auto& c : weapons) {
    r = CPlayerSlot::Record{};
    hud_.selected = -1;
    r.pendingReward = c.model;
    r.pendingRewardWithAmmo = c.withAmmo;
    GivePlayerReward();
    EXPECT_EQ(weapons_.added, c.model);
    EXPECT_EQ(weapons_.rounds, c.rounds) << c.model;
    EXPECT_EQ(hud_.selected, c.selected) << c.model;
  }

  // Nothing pending and nothing owned to fall back on: nothing given, no statistic.
  r = CPlayerSlot::Record{};
  r.pendingReward = -1;
  const int32_t rewards = CStats::GetStatInt(208);
  GivePlayerReward();
  EXPECT_EQ(CStats::GetStatInt(208), rewards);
}

}  // namespace
