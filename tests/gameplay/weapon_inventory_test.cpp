/*
 * Drives CWeaponInventory against fake services and checks its counts, slots, messages and save
 * bytes. The action tree fake says which models may have a slot, which ammunition they use and how
 * many may be carried; the HUD fake records messages, and the ped fake decides whose inventory
 * belongs to the player. Slots of all inventories come from one shared pool, so the pools and
 * models are set up before a test makes an inventory. Tests use kOther for plain counting and
 * kPlayer where messages, statistics or saving matter. The save tests build or spoil a 324-byte
 * section by hand and load it back.
 */
#include "gameplay/weapon_inventory.h"

#include <gtest/gtest.h>

#include <optional>

#include <cstring>
#include <map>
#include <vector>

#include "app/game_state.h"
#include "gameplay/stats.h"
#include "services/action_tree_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"
#include "world/models/model_info.h"

namespace {

// Model indices of the test's own models.
enum : int32_t {
  kSlingshot = 10,  // a weapon whose ammunition is the pellet
  kPellet = 11,     // at most 12
  kPotato = 12,     // counted by the statistics, at most 50
  kMarble = 13,
  kNote = 14,  // may not have a slot
  kRBandBall = 15,
  kUnlimited = 16,  // maximum -1
};

// An ammo of -1 means the model uses no separate ammunition, and a maximum of -1 means its count
// has no limit.
struct Facts {
  bool may;
  int32_t ammo;
  int32_t maximum;
};

// The table can be changed by a test, and several add models of their own to get enough different
// slots.
class FakeTrees : public ActionTreeService {
 public:
  std::map<int32_t, Facts> facts{{kSlingshot, {true, kPellet, 1}}, {kPellet, {true, -1, 12}},
                                 {kPotato, {true, -1, 50}},        {kMarble, {true, -1, 99}},
                                 {kNote, {false, -1, 10}},         {kRBandBall, {true, -1, 20}},
                                 {kUnlimited, {true, -1, -1}}};
  // For an unknown model the outputs are left untouched, so the caller must look at the result
  // before using them.
  bool InventoryFacts(int32_t model, bool* may, int32_t* ammo) override {
    auto it = facts.find(model);
    if (it == facts.end()) return false;
    *may = it->second.may;
    *ammo = it->second.ammo;
    return true;
  }
  int32_t MaxCarried(int32_t model) override {
    auto it = facts.find(model);
    return it == facts.end() ? 10 : it->second.maximum;
  }
};

struct Message {
  int32_t model, oldCount, newCount;
  bool force;
  // Lets a test compare a whole list of messages, order included, in one expectation.
  bool operator==(const Message&) const = default;
};

class FakeHud : public HudService {
 public:
  std::vector<Message> messages;
  int32_t refreshes = 0;
  void InventoryMessage(int32_t model, int32_t o, int32_t n, bool force) override {
    messages.push_back({model, o, n, force});
  }
  void RefreshWeaponList() override { ++refreshes; }
};

// PlayerPed is what makes an inventory the player's: a test builds one with the same pointer to
// get the player's behaviour.
class FakePeds : public PedService {
 public:
  CPed* player = nullptr;
  int32_t regains = 0;
  CPed* PlayerPed() override { return player; }
  void StartRubberBandBallRegain() override { ++regains; }
};

// No ped lives at these addresses. They are identities to compare and must not be dereferenced.
CPed* const kPlayer = reinterpret_cast<CPed*>(uintptr_t{0x1000});
CPed* const kOther = reinterpret_cast<CPed*>(uintptr_t{0x2000});

class WeaponInventoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    treesGuard.emplace(&trees);
    hudGuard.emplace(&hud);
    pedsGuard.emplace(&peds);
    CPools::Initialise();
    CModelInfo::Initialise();
    CModelInfo::AddWeaponModel(kSlingshot, "slingshot");
    CModelInfo::AddWeaponModel(kPellet, "pellet");
    CModelInfo::AddWeaponModel(kPotato, "potato");
    CModelInfo::AddWeaponModel(kMarble, "marble");
    CModelInfo::AddWeaponModel(kNote, "note");
    CModelInfo::AddWeaponModel(kRBandBall, "RBandBall");
    CModelInfo::AddWeaponModel(kUnlimited, "bucket");
    peds.player = kPlayer;
  }
  // Inventories are locals of the test body, so they are already destroyed when the pools close
  // here.
  void TearDown() override {
    treesGuard.reset();
    hudGuard.reset();
    pedsGuard.reset();
    CModelInfo::ShutDown();
    CPools::ShutDown();
    ResetAllGameState();
  }

  // The fakes come before their guards so that, in destruction, the guards go first and no service
  // points at a dead fake.
  FakeTrees trees;
  FakeHud hud;
  FakePeds peds;
  std::optional<ScopedService<ActionTreeService>> treesGuard;
  std::optional<ScopedService<HudService>> hudGuard;
  std::optional<ScopedService<PedService>> pedsGuard;
};

// Stores the lowest byte first, so 0x12345 becomes 45 23 01 00. The caller keeps at + 4 within the
// vector.
void Put(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// The count is clamped at both ends: 999 becomes 12, 12 - 5 gives 7, and 7 - 50 gives 0 instead of
// -43.
TEST_F(WeaponInventoryTest, CountsAreHeldWithinTheModelsMaximum) {
  CWeaponInventory inv(kOther);
  inv.AddAmmo(kPellet, 999, false, false);
  EXPECT_EQ(inv.GetAmmoCount(kPellet), 12);
  inv.AddCount(kPellet, -5, false, false);
  EXPECT_EQ(inv.GetAmmoCount(kPellet), 7);
  inv.AddCount(kPellet, -50, false, false);
  EXPECT_EQ(inv.GetAmmoCount(kPellet), 0);
  EXPECT_GE(inv.FindWeaponSlot(kPellet), 0) << "AddCount keeps an empty slot";
}

// Unlike AddCount, AddAmmo and RemoveAmmo free the slot when the count reaches 0.
TEST_F(WeaponInventoryTest, AmmunitionThatRunsOutLeavesItsSlot) {
  CWeaponInventory inv(kOther);
  inv.AddAmmo(kPotato, 3, false, false);
  inv.AddAmmo(kPotato, -3, false, false);
  EXPECT_EQ(inv.FindWeaponSlot(kPotato), -1);
  EXPECT_EQ(inv.GetAmmoCount(kPotato), 0);
  inv.AddAmmo(kPotato, 4, false, false);
  EXPECT_EQ(inv.RemoveAmmo(kPotato, 4), 0);
  EXPECT_EQ(inv.CountSlots(), 0);
  // With no slot the answer is -1, which keeps "nothing carried" apart from the 0 returned when
  // the last piece was just used. SetAmmoCount does not make a slot either.
  EXPECT_EQ(inv.RemoveAmmo(kPotato, 1), -1);
  EXPECT_EQ(inv.SetAmmoCount(kPotato, 3, false), -1);
}

// RemoveAmmo returns what is left, so an unchanged 5 means nothing was taken. The switch blocks
// decreases but not increases, 5 + 2 = 7. It is static and affects all inventories, so it is
// turned off again before the unlimited model is tried alone.
TEST_F(WeaponInventoryTest, TheInfiniteSwitchAndAnUnlimitedModelStopCountsGoingDown) {
  CWeaponInventory inv(kOther);
  inv.AddAmmo(kPellet, 5, false, false);
  inv.AddAmmo(kUnlimited, 5, false, false);
  CWeaponInventory::SetInfiniteAmmo(true);
  EXPECT_EQ(inv.RemoveAmmo(kPellet, 1), 5);
  inv.AddAmmo(kPellet, -2, false, false);
  EXPECT_EQ(inv.GetAmmoCount(kPellet), 5);
  inv.AddAmmo(kPellet, 2, false, false);
  EXPECT_EQ(inv.GetAmmoCount(kPellet), 7);
  CWeaponInventory::SetInfiniteAmmo(false);
  EXPECT_EQ(inv.RemoveAmmo(kPellet, 1), 6);
  EXPECT_EQ(inv.RemoveAmmo(kUnlimited, 3), 5);
}

// The message reports a change from 0 to 1 although nothing is stored. The last argument of either
// call arrives as the message's force flag. For another ped the list stays at two.
TEST_F(WeaponInventoryTest, AModelWithoutASlotOnlyShowsThePlayerItsMessage) {
  CWeaponInventory inv(kPlayer);
  inv.AddCount(kNote, 1, true, false);
  inv.GiveWeapon(kNote, true, true);
  EXPECT_EQ(inv.CountSlots(), 0);
  EXPECT_EQ(hud.messages, (std::vector<Message>{{kNote, 0, 1, false}, {kNote, 0, 1, true}}));
  CWeaponInventory other(kOther);
  other.AddCount(kNote, 1, true, false);
  EXPECT_EQ(hud.messages.size(), 2u);
}

// Statistic 112 counts what was picked up, not what is held: it stays 3 after two potatoes are
// used. A removal still sends a message, 3 to 1, and a refresh.
TEST_F(WeaponInventoryTest, ThePlayersPickupsCountInTheStatisticsAndTellTheHud) {
  CWeaponInventory inv(kPlayer);
  inv.AddAmmo(kPotato, 3, true, false);
  EXPECT_EQ(CStats::GetStatInt(112), 3);
  EXPECT_EQ(inv.RemoveAmmo(kPotato, 2), 1);
  EXPECT_EQ(CStats::GetStatInt(112), 3);
  EXPECT_EQ(hud.messages, (std::vector<Message>{{kPotato, 0, 3, false}, {kPotato, 3, 1, false}}));
  EXPECT_EQ(hud.refreshes, 2);
  CWeaponInventory other(kOther);
  other.AddAmmo(kPotato, 5, true, false);
  EXPECT_EQ(CStats::GetStatInt(112), 3);
  EXPECT_EQ(hud.refreshes, 2);
}

// Giving the slingshot also fills its pellets to their maximum of 12. After ten are used, 2
// remain, and a forced second gift fills them again.
TEST_F(WeaponInventoryTest, GivingAWeaponFillsItsAmmunitionOnce) {
  CWeaponInventory inv(kOther);
  inv.GiveWeapon(kSlingshot, false, false);
  EXPECT_EQ(inv.GetAmmoCount(kSlingshot), 1);
  EXPECT_EQ(inv.GetAmmoCount(kPellet), 12);
  inv.RemoveAmmo(kPellet, 10);
  inv.GiveWeapon(kSlingshot, false, true);
  EXPECT_EQ(inv.CountSlots(), 2) << "a forced gift makes no second slot";
  EXPECT_EQ(inv.GetAmmoCount(kPellet), 12);
}

// The marble count is 1 even with no slot. Using up the ball starts its regain for the player and
// keeps the slot, while another ped loses the slot as with other ammunition.
TEST_F(WeaponInventoryTest, MarblesAlwaysCountOneAndTheBallKeepsItsEmptySlot) {
  CWeaponInventory inv(kPlayer);
  EXPECT_EQ(inv.GetAmmoCount(kMarble), 1);
  inv.AddAmmo(kRBandBall, 2, false, false);
  EXPECT_EQ(inv.RemoveAmmo(kRBandBall, 2), 0);
  EXPECT_GE(inv.FindWeaponSlot(kRBandBall), 0);
  EXPECT_EQ(peds.regains, 1);
  CWeaponInventory other(kOther);
  other.AddAmmo(kRBandBall, 2, false, false);
  other.RemoveAmmo(kRBandBall, 2);
  EXPECT_EQ(other.FindWeaponSlot(kRBandBall), -1);
}

TEST_F(WeaponInventoryTest, InventoriesShareThePoolAndWalkOnlyTheirOwnSlots) {
  CWeaponInventory a(kOther), b(kPlayer);
  a.AddAmmo(kPellet, 1, false, false);
  b.AddAmmo(kPotato, 2, false, false);
  a.AddAmmo(kPotato, 3, false, false);
  EXPECT_EQ(a.CountSlots(), 2);
  EXPECT_EQ(b.CountSlots(), 1);
  // A pool index is valid just for the inventory that owns the slot, so another one gets null.
  EXPECT_EQ(b.GetSlotAt(a.FindWeaponSlot(kPellet)), nullptr);
  std::vector<int32_t> walked;
  // NextSlot returns null once at the end and goes back to the start, which is why the call after
  // the loop finds the pellets again.
  a.SetCursor(0);
  while (const CWeaponSlot* s = a.NextSlot()) walked.push_back(s->model);
  EXPECT_EQ(walked, (std::vector<int32_t>{kPellet, kPotato}));
  EXPECT_EQ(a.NextSlot(), a.GetSlotAt(a.FindWeaponSlot(kPellet))) << "the walk starts again";
  EXPECT_EQ(CWeaponInventory::PlayerInventory(), &b);
}

TEST_F(WeaponInventoryTest, TheFullPoolRefusesNewSlots) {
  CWeaponInventory inv(kOther);
  // The added facts let these models have a slot. There are 70 of them, so the pool runs out
  // during the next loop: 57 get a slot and the other 13 are refused.
  for (int32_t m = 100; m < 170; ++m) trees.facts[m] = {true, -1, 5};
  for (int32_t m = 100; m < 170; ++m) inv.AddAmmo(m, 1, false, false);
  EXPECT_EQ(inv.CountSlots(), 57);
  inv.RemoveAll();
  EXPECT_EQ(inv.CountSlots(), 0);
}

// Restoring replaces what is carried instead of merging with it, so the marble added after the
// snapshot disappears. A count of -1 means no snapshot exists, which differs from an empty one.
TEST_F(WeaponInventoryTest, ASnapshotPutsTheCarriedWeaponsBack) {
  CWeaponInventory inv(kOther);
  inv.RestoreSnapshot();
  inv.AddAmmo(kPellet, 4, false, false);
  inv.RestoreSnapshot();
  EXPECT_EQ(inv.GetAmmoCount(kPellet), 4) << "no snapshot leaves what is carried";
  inv.AddAmmo(kPotato, 6, false, false);
  inv.TakeSnapshot();
  EXPECT_EQ(inv.SnapshotCount(), 2);
  inv.RemoveAll();
  inv.AddAmmo(kMarble, 1, false, false);
  inv.RestoreSnapshot();
  EXPECT_EQ(inv.GetAmmoCount(kPellet), 4);
  EXPECT_EQ(inv.GetAmmoCount(kPotato), 6);
  EXPECT_EQ(inv.FindWeaponSlot(kMarble), -1);
  inv.ClearSnapshot();
  EXPECT_EQ(inv.SnapshotCount(), -1);
}

// The section has a 12-byte header, then pairs of model and count, four bytes each with the lowest
// first. A pair of -1 and 0 ends the list, and the rest is zero.
TEST_F(WeaponInventoryTest, TheSectionMatchesBytesWrittenByHand) {
  CWeaponInventory inv(kPlayer);
  inv.AddAmmo(kPellet, 7, false, false);
  inv.AddAmmo(kPotato, 0x101, false, false);  // limited to 50
  std::vector<uint8_t> expected(324, 0);
  // version 1, size 324 (0x144), capacity 30.
  const uint8_t head[12] = {1, 0, 0, 0, 0x44, 0x01, 0, 0, 30, 0, 0, 0};
  std::memcpy(expected.data(), head, 12);
  const uint8_t pairs[24] = {kPellet, 0, 0, 0, 7,    0,    0,    0,    kPotato, 0, 0, 0,
                             50,      0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0,       0, 0, 0};
  std::memcpy(&expected[12], pairs, 24);
  // The filler is not zero, so the comparison also proves that the unused tail is written.
  std::vector<uint8_t> written(324, 0xEE);
  CWeaponInventory::WriteSaveData(written.data());
  EXPECT_EQ(written, expected);
}

// Thirty pairs fill bytes 12 to 251, so the end mark sits at 12 + 8 * 30 = 252. Models 100 to 129
// are saved; 130 and the potato come after them and are lost on loading. Model 129 was added with
// 129 - 99 = 30.
TEST_F(WeaponInventoryTest, ThirtySlotsSaveWithTheEndMarkAfterThem) {
  CWeaponInventory inv(kPlayer);
  for (int32_t m = 100; m < 132; ++m) trees.facts[m] = {true, -1, 99};
  for (int32_t m = 100; m < 131; ++m) inv.AddAmmo(m, m - 99, false, false);
  inv.AddAmmo(kPotato, 5, false, false);  // the 32nd slot is left out
  std::vector<uint8_t> section(324, 0);
  CWeaponInventory::WriteSaveData(section.data());
  EXPECT_EQ(section[12 + 8 * 29], 129);
  EXPECT_EQ(section[252], 0xFF);
  EXPECT_EQ(section[256], 0);
  const int32_t before = CStats::GetStatInt(112);
  ASSERT_TRUE(CWeaponInventory::ReadSaveData(section.data()));
  EXPECT_EQ(inv.CountSlots(), 30);
  EXPECT_EQ(inv.GetAmmoCount(129), 30);
  EXPECT_EQ(inv.GetAmmoCount(130), 0);
  EXPECT_EQ(inv.GetAmmoCount(kPotato), 0);
  EXPECT_EQ(CStats::GetStatInt(112), before);
}

TEST_F(WeaponInventoryTest, ASavedInventoryLoadsBackWithoutMessages) {
  CWeaponInventory inv(kPlayer);
  inv.AddAmmo(kPotato, 3, false, false);
  inv.GiveWeapon(kSlingshot, false, false);
  std::vector<uint8_t> section(324, 0);
  CWeaponInventory::WriteSaveData(section.data());
  inv.RemoveAll();
  // The marble is not in the saved section, so its absence afterwards shows that loading clears
  // the inventory first.
  inv.AddAmmo(kMarble, 1, false, false);
  hud.messages.clear();
  ASSERT_TRUE(CWeaponInventory::ReadSaveData(section.data()));
  EXPECT_EQ(inv.GetAmmoCount(kPotato), 3);
  EXPECT_EQ(inv.GetAmmoCount(kPellet), 12);
  EXPECT_EQ(inv.GetAmmoCount(kSlingshot), 1);
  EXPECT_EQ(inv.FindWeaponSlot(kMarble), -1);
  EXPECT_EQ(CStats::GetStatInt(112), 3) << "a load is no pick-up";
  EXPECT_TRUE(hud.messages.empty());
}

// Each row spoils one field of a valid section. The right values are version 1, size 324, capacity
// 30 and zero in the reserved words from 260 to 320.
TEST_F(WeaponInventoryTest, ADamagedSectionIsRefusedAndTheInventoryStaysEmpty) {
  struct Row {
    const char* name;
    size_t at;
    uint32_t value;
  };
  const Row rows[] = {{"version", 0, 2},
                      {"size", 4, 323},
                      {"capacity", 8, 31},
                      {"first reserved", 260, 1},
                      {"last reserved", 320, 9}};
  CWeaponInventory inv(kPlayer);
  for (const Row& r : rows) {
    // Three pellets are carried before each load, so zero slots afterwards means that a refused
    // section still empties the inventory.
    inv.AddAmmo(kPellet, 3, false, false);
    std::vector<uint8_t> section(324, 0);
    CWeaponInventory::WriteSaveData(section.data());
    Put(section, r.at, r.value);
    EXPECT_FALSE(CWeaponInventory::ReadSaveData(section.data())) << r.name;
    EXPECT_EQ(inv.CountSlots(), 0) << r.name;
  }
}

// Model 0x12345 has no facts and was not registered. Its pair is passed over and reading goes on,
// so the pellets behind it still load.
TEST_F(WeaponInventoryTest, APairNamingNoModelIsSkipped) {
  CWeaponInventory inv(kPlayer);
  std::vector<uint8_t> section(324, 0);
  CWeaponInventory::WriteSaveData(section.data());
  Put(section, 12, 0x12345);
  Put(section, 16, 4);
  Put(section, 20, kPellet);
  Put(section, 24, 5);
  // The empty inventory's own end mark stood at byte 12 and was overwritten above, so the list
  // needs a new one.
  Put(section, 28, uint32_t(-1));
  ASSERT_TRUE(CWeaponInventory::ReadSaveData(section.data()));
  EXPECT_EQ(inv.CountSlots(), 1);
  EXPECT_EQ(inv.GetAmmoCount(kPellet), 5);
}

}  // namespace
