/*
 * Checks which weapons a ped receives from ApplyStats: one from the weighted set, its ammunition,
 * the fixed weapon, and an umbrella in the rain. The fakes replace the weapon and gameplay
 * services, so AddWeapon calls land in g_given in call order and g_weather sets the weather. Tests
 * fill entries on a ped made by Make, copy its stats into set_ and then apply them.
 */
#include "peds/ped_weapons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peds/ped.h"
#include "services/action_tree_service.h"
#include "services/gameplay_service.h"
#include "services/weapon_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"
#include "world/models/model_info.h"

namespace {

struct Given {
  int32_t weapon;
  int32_t count;
};
std::vector<Given> g_given;
int32_t g_weather = 0;

struct FakeWeapons : WeaponService {
  void AddWeapon(CPed*, int32_t w, int32_t n) override { g_given.push_back({w, n}); }
  // Weapon 7 alone has an ammunition model, so giving it adds a second record, while 5 and 6 would
  // add none.
  int32_t AmmoModel(int32_t w) override { return w == 7 ? 70 : -1; }
};
struct FakeWeather : GameplayService {
  int32_t WeatherKind() override { return g_weather; }
};

class PedWeaponsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    g_given.clear();
    g_weather = 0;
  }
  void TearDown() override {
    // The peds are deleted before the pools close, and while the service guards, which are
    // members, still hold.
    for (CPed* p : made) delete p;
    CPools::ShutDown();
  }
  CPed* Make(uint8_t createdBy = kPedCreatedAmbient) {
    CPed* p = new CPed(-1, createdBy);
    if (p) made.push_back(p);
    // Empties the weapon set. Each entry is four ints, the first three being weapon, ammunition
    // and weight, and a weapon of -1 marks the entry as unused, so only what a test fills in
    // counts.
    for (int32_t i = 0; i < 4; ++i) {
      int32_t* e = p->stats + kPedStatFirstWeaponEntry + 4 * i;
      e[0] = -1;
      e[3] = -1;
    }
    p->stats[kPedStatGivenWeapon] = -1;
    return p;
  }
  static void Entry(CPed* p, int32_t i, int32_t weapon, int32_t ammo, int32_t weight) {
    int32_t* e = p->stats + kPedStatFirstWeaponEntry + 4 * i;
    e[0] = weapon;
    e[1] = ammo;
    e[2] = weight;
  }
  PedStatsSet set_;
  std::vector<CPed*> made;
  FakeWeapons weapons_;
  FakeWeather weather_;
  ScopedService<WeaponService> weaponsGuard_{&weapons_};
  ScopedService<GameplayService> weatherGuard_{&weather_};
  ScopedService<ActionTreeService> noTrees_;
};

TEST_F(PedWeaponsTest, TheSetListsEntriesWithAWeaponInOrder) {
  CPed* p = Make();
  Entry(p, 0, 5, 1, 10);
  Entry(p, 2, 6, 3, 20);
  PedWeaponSetEntry set[4];
  // Entries 1 and 3 are empty, so the list closes up and entry 2 comes out as set[1].
  ASSERT_EQ(p->GetWeaponSet(set), 2);
  EXPECT_EQ(set[0].weapon, 5);
  EXPECT_EQ(set[1].weapon, 6);
  EXPECT_EQ(set[1].weight, 20);
  EXPECT_TRUE(p->HasWeaponInSet(6));
  EXPECT_FALSE(p->HasWeaponInSet(7));
}

TEST_F(PedWeaponsTest, ASetWithoutWeightsYieldsNothing) {
  CPed* p = Make();
  // The weapon is in the set, but a weight of 0 gives it no share to be drawn by.
  Entry(p, 0, 5, 1, 0);
  int32_t w = -1, ammo = 0;
  EXPECT_FALSE(p->PickWeaponFromSet(&w, &ammo));
}

TEST_F(PedWeaponsTest, CertainChanceGivesTheWeaponItsAmmunitionAndTheFixedWeapon) {
  CPed* p = Make(kPedCreatedScript);
  Entry(p, 0, 7, 4, 10);  // weapon 7 names ammunition model 70
  p->stats[kPedStatWeaponChance] = 100;
  p->stats[kPedStatGivenWeapon] = 9;
  for (int32_t i = 0; i < kPedStatCount; ++i) set_.stats[i] = p->stats[i];
  p->ApplyStats(&set_, false);
  ASSERT_EQ(g_given.size(), 3u);
  EXPECT_EQ(g_given[0].weapon, 7);
  EXPECT_EQ(g_given[1].weapon, 70);
  EXPECT_EQ(g_given[1].count, 4);
  EXPECT_EQ(g_given[2].weapon, 9);
  EXPECT_EQ(p->heldWeapon, 7);  // created by a script: it holds it
}

TEST_F(PedWeaponsTest, UnlimitedEntryGivesOneAndMarksThePed) {
  CPed* p = Make();
  Entry(p, 0, 5, -1, 10);
  p->stats[kPedStatWeaponChance] = 100;
  for (int32_t i = 0; i < kPedStatCount; ++i) set_.stats[i] = p->stats[i];
  p->ApplyStats(&set_, false);
  // Weapon 5 has no ammunition model, so there is one record, and the ammunition of -1 turns into
  // a count of 1.
  ASSERT_EQ(g_given.size(), 1u);
  EXPECT_EQ(g_given[0].count, 1);
  EXPECT_EQ(p->GetPedFlag(kPedFlagUnlimitedAmmo), 1);
  EXPECT_EQ(p->heldWeapon, -1);  // an ambient ped on foot keeps it away
}

TEST_F(PedWeaponsTest, NoUmbrellaInDryWeatherOrForRefusingTypes) {
  CPed* p = Make();
  for (int32_t i = 0; i < kPedStatCount; ++i) set_.stats[i] = p->stats[i];
  p->ApplyStats(&set_, false);
  EXPECT_TRUE(g_given.empty());
  g_weather = 2;
  p->facts.Faction = kPedTypeCop;
  p->ApplyStats(&set_, false);
  EXPECT_TRUE(g_given.empty());
}

TEST_F(PedWeaponsTest, AnAmbientPedInTheRainMayCarryAnUmbrella) {
  CModelInfo::Initialise();
  const int32_t umbrella = 320;
  CModelInfo::AddWeaponModel(umbrella, "Umbrella");
  CPed* p = Make();
  p->facts.Faction = kPedTypeStudent;
  for (int32_t i = 0; i < kPedStatCount; ++i) set_.stats[i] = p->stats[i];
  g_weather = 3;
  // Half the peds take one: a few tries find the random bit set.
  for (int i = 0; i < 16 && g_given.empty(); ++i) p->ApplyStats(&set_, false);
  // The loop stops at the first gift, so there is one record however many tries it took.
  ASSERT_EQ(g_given.size(), 1u);
  EXPECT_EQ(g_given[0].weapon, umbrella);
  // Unlike a weapon from the set, the umbrella is held at once even by an ambient ped.
  EXPECT_EQ(p->heldWeapon, umbrella);
  g_given.clear();
  for (int i = 0; i < 16; ++i) p->ApplyStats(&set_, true);  // no extras
  EXPECT_TRUE(g_given.empty());
  CModelInfo::ShutDown();
}

}  // namespace
