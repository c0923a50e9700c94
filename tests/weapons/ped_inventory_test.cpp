// What the weapons answer of a ped's weapons: the inventory made on the
// first gift and freed with the ped, the ammunition a weapon has, the ranged
// weapons, the target override, and the projectiles a ped sees coming.
#include "weapons/ped_inventories.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "acttree/action_tree_provider.h"
#include "acttree/nodes/butes_tree.h"
#include "gameplay/weapon_inventory.h"
#include "peds/ped.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "weapons/projectile.h"
#include "weapons/projectile_butes.h"
#include "weapons/projectile_slots.h"
#include "weapons/targeting_system.h"
#include "weapons/weapon.h"
#include "weapons/weapon_accessory_container.h"
#include "weapons/weapon_accessory_table.h"
#include "weapons/weapon_provider.h"
#include "world/models/model_indices.h"

namespace {

// The weapon indices run without a gap from kSlingshot to kLast, because the fixture loops over
// that range and indexes its attribute array by it. A new weapon goes at the end and moves kLast.
// kPedModel lies outside the range, so it has no entry in that array.
enum : int32_t {
  kPedModel = 20,
  kSlingshot = 30,  // ranged; its ammunition is the pellet
  kPellet = 31,
  kBat = 32,      // hand-held, no range
  kBottle = 33,   // ranged and hand-held: not counted as a ranged weapon
  kPebbles = 34,  // ranged, its own ammunition
  kLast = 34,
};
// Positions in an attribute image. The type given to Set is part of the layout: the first two are
// written as int32_t, the two marks as uint8_t.
constexpr uint32_t kObjectKind = 24;
constexpr uint32_t kMaxCarried = 52;
constexpr uint32_t kRangedMark = 104;
constexpr uint32_t kHandHeldMark = 105;

// Replaces the vision test with a fixed answer, so that detection in these tests depends on the
// projectile and the ped's flags and not on where the ped is facing.
struct SeeingAI : AIService {
  bool sees = true;
  bool InVisionCone(CPed*, CEntity*) override { return sees; }
};

class PedInventoryTest : public WorldTest {
 protected:
  // The pool test below runs this a second time within one test, so every step has to work again
  // on a freshly started world.
  void SetUp() override {
    WorldTest::SetUp();
    CProjectileSlots::ResetState();
    ReleaseWeaponInventories();
    AddSphereModel(kPedModel, 0.5f);
    for (int32_t m = kSlingshot; m <= kLast; ++m) {
      AddSphereModel(m, 0.1f);
      ObjectButes& b = Butes(m);
      // -1 means that the weapon names no ammunition model. Only the slingshot gets another value,
      // and it has to be set after this loop, which would overwrite it.
      b.Image().Set<int32_t>(object_butes::kWeaponModelIndex, -1);
      b.Image().Set<int32_t>(kObjectKind, 1);
      // Well above the largest gift in these tests, 7, so that a carrying limit cannot change the
      // counts they expect.
      b.Image().Set<int32_t>(kMaxCarried, 99);
      // The melee-only mark is set by default.
      b.Image().Set<uint8_t>(kHandHeldMark, 0);
      // The model keeps a plain pointer into the fixture's own array, which TearDown has to clear
      // before the fixture is destroyed.
      CModelInfo::GetModelInfo(m)->objectButes = &b;
    }
    Butes(kSlingshot).Image().Set<int32_t>(object_butes::kWeaponModelIndex, kPellet);
    Butes(kSlingshot).Image().Set<uint8_t>(WeaponButes::kRange, 30);
    Butes(kSlingshot).Image().Set<uint8_t>(kRangedMark, 1);
    // The bottle carries both marks and is given no range, which sets the hand-held mark against
    // the ranged one.
    Butes(kBottle).Image().Set<uint8_t>(kRangedMark, 1);
    Butes(kBottle).Image().Set<uint8_t>(kHandHeldMark, 1);
    Butes(kPebbles).Image().Set<uint8_t>(WeaponButes::kRange, 10);
    Butes(kPebbles).Image().Set<uint8_t>(kRangedMark, 1);
    ped = new CPed(kPedModel, 0);
    ASSERT_NE(ped, nullptr);
  }
  // The ped goes first, while the services and the world it uses are still there. A test that
  // deletes the ped itself must leave a null or a new ped here.
  void TearDown() override {
    delete ped;
    CProjectileSlots::RemoveAll();
    CProjectileSlots::ResetState();
    ReleaseWeaponInventories();
    ReleaseAccessoryContainers();
    ReleaseTargetingSystems(true);
    for (int32_t m = kSlingshot; m <= kLast; ++m)
      CModelInfo::GetModelInfo(m)->objectButes = nullptr;
    // Last, since the deletions and releases above act on objects made in this world.
    WorldTest::TearDown();
  }
  // Valid only from kSlingshot to kLast, with no range check: kBottle, 33, gives entry 33 - 30 = 3
  // of the five.
  ObjectButes& Butes(int32_t m) { return butes_[m - kSlingshot]; }

  ObjectButes butes_[kLast - kSlingshot + 1];
  // As members, the providers are in place before SetUp and stay until after TearDown, so the ped
  // can reach them when it is made and when it is deleted.
  ScopedProvider<ActionTreeService, ActionTreeProvider> trees_;
  ScopedProvider<WeaponService, WeaponProvider> weapons_;
  CPed* ped = nullptr;
};

TEST_F(PedInventoryTest, TheFirstGiftMakesThePedsInventoryAndQueriesMakeNone) {
  WeaponService& w = svc::Weapons();
  EXPECT_FALSE(w.HoldsWeapon(ped, kPellet));
  // The cast asks through a const ped, which must also answer 0 when there is no inventory.
  EXPECT_EQ(w.AmmoCount(static_cast<const CPed*>(ped), kPellet), 0);
  // Setting a count is not a gift: without an inventory the 5 is dropped, and the next check still
  // finds none.
  w.SetAmmo(ped, kPellet, 5, false);
  EXPECT_EQ(CountWeaponInventories(), 0);
  w.AddAmmo(ped, kPellet, 7, false);
  ASSERT_EQ(CountWeaponInventories(), 1);
  EXPECT_TRUE(w.HoldsWeapon(ped, kPellet));
  EXPECT_EQ(w.AmmoCount(ped, kPellet), 7);
  // A count of zero takes the weapon away, although the inventory itself has been made.
  w.SetAmmo(ped, kPellet, 0, false);
  EXPECT_FALSE(w.HoldsWeapon(ped, kPellet));
  w.AddWeapon(ped, kBat, 2);
  EXPECT_EQ(w.AmmoCount(ped, kBat), 2);
  EXPECT_EQ(w.AmmoModel(kSlingshot), kPellet);
  EXPECT_EQ(w.AmmoModel(kBat), -1);
}

// A held value of -1 means empty hands. The two counts are gifts made before the question, and 0
// makes no gift at all.
struct AmmoCase {
  const char* name;
  int32_t weapon, held, slingshots, pellets;
  int32_t expected;
};
// Makes a failing case print its name instead of the raw bytes of the struct.
void PrintTo(const AmmoCase& c, std::ostream* os) { *os << c.name; }

// The fixture is already a gtest test through WorldTest, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PedAmmoTest : public PedInventoryTest, public ::testing::WithParamInterface<AmmoCase> {};

TEST_P(PedAmmoTest, AmmunitionComesFromTheAmmunitionModelOrTheWeaponItself) {
  const AmmoCase& c = GetParam();
  ped->heldWeapon = c.held;
  if (c.slingshots) svc::Weapons().AddAmmo(ped, kSlingshot, c.slingshots, false);
  if (c.pellets) svc::Weapons().AddAmmo(ped, kPellet, c.pellets, false);
  EXPECT_EQ(PedAmmoFor(ped, c.weapon), c.expected);
}

// One slingshot with 4 pellets answers 4, and with no pellets 0: a weapon with an ammunition model
// never counts itself. The bat has no such model, so its own count is used, and one in the hand
// counts as 1 even when none is carried.
INSTANTIATE_TEST_SUITE_P(
    Cases, PedAmmoTest,
    ::testing::Values(AmmoCase{"NoModel", 0, -1, 1, 4, 0},
                      AmmoCase{"PelletsForTheSlingshot", kSlingshot, kSlingshot, 1, 4, 4},
                      AmmoCase{"NoPellets", kSlingshot, kSlingshot, 1, 0, 0},
                      AmmoCase{"TheWeaponsOwnCount", kPellet, -1, 0, 3, 3},
                      AmmoCase{"OneInHand", kBat, kBat, 0, 0, 1},
                      AmmoCase{"NoneInHandOrCarried", kBat, -1, 0, 0, 0}),
    [](const ::testing::TestParamInfo<AmmoCase>& i) { return std::string(i.param.name); });

// Both models use -1 for none; a carried model of -1 leaves the ped without an inventory.
struct RangedCase {
  const char* name;
  int32_t held;
  int32_t carried;  // given with 3
  bool expected;
};
void PrintTo(const RangedCase& c, std::ostream* os) { *os << c.name; }

class PedRangedTest : public PedInventoryTest, public ::testing::WithParamInterface<RangedCase> {};

TEST_P(PedRangedTest, ARangedWeaponNeedsRangeOrItsMarkAndAmmunition) {
  const RangedCase& c = GetParam();
  ped->heldWeapon = c.held;
  if (c.carried >= 0) svc::Weapons().AddAmmo(ped, c.carried, 3, false);
  EXPECT_EQ(svc::Weapons().HasRangedWeapon(ped), c.expected);
  // Being armed depends on the hand alone. With pebbles carried and empty hands the ped has a
  // ranged weapon and is still not armed.
  EXPECT_EQ(svc::Weapons().IsArmed(ped), c.held >= 0);
}

// The slingshot is only held and its pellets only carried, so the answer joins both places. The
// pebbles count from the inventory alone, being their own ammunition, while three carried bottles
// do not count because of the hand-held mark.
INSTANTIATE_TEST_SUITE_P(
    Cases, PedRangedTest,
    ::testing::Values(RangedCase{"Unarmed", -1, -1, false},
                      RangedCase{"SlingshotWithPellets", kSlingshot, kPellet, true},
                      RangedCase{"SlingshotWithoutPellets", kSlingshot, -1, false},
                      RangedCase{"BatInHand", kBat, -1, false},
                      RangedCase{"PebblesCarried", -1, kPebbles, true},
                      RangedCase{"HandHeldBottleCarried", -1, kBottle, false}),
    [](const ::testing::TestParamInfo<RangedCase>& i) { return std::string(i.param.name); });

// From a vehicle the player targets only with a weapon its attributes let onto a bike.
TEST_F(PedInventoryTest, OnlyAWeaponMarkedForBikesIsUsableFromAVehicle) {
  constexpr uint32_t kUsableOnBike = WeaponButes::kUsableOnBike;
  // Both values are written out, so the outcome does not rest on the default of this attribute.
  Butes(kBat).Image().Set<uint8_t>(kUsableOnBike, 1);
  Butes(kSlingshot).Image().Set<uint8_t>(kUsableOnBike, 0);
  WeaponService& w = svc::Weapons();
  // Besides empty hands and the two marked weapons, the ped's own model stands for a held model to
  // which the fixture gives no weapon attributes.
  const struct {
    int32_t held;
    bool usable;
  } cases[] = {{-1, false}, {kBat, true}, {kSlingshot, false}, {kPedModel, false}};
  for (const auto& c : cases) {
    ped->heldWeapon = c.held;
    EXPECT_EQ(w.UsableFromVehicle(ped), c.usable) << c.held;
  }
  EXPECT_FALSE(w.UsableFromVehicle(nullptr));
}

TEST_F(PedInventoryTest, OnlyTheTwoCamerasAreUncountedWeapons) {
  // The camera indices are globals that outlive the test. The checks in between are EXPECTs, which
  // do not leave the function, so the restoring lines at the end are reached.
  const int32_t savedCamera = MI_WCamera, savedDigital = MI_WDigCam;
  MI_WCamera = kPellet;
  MI_WDigCam = -1;
  WeaponService& w = svc::Weapons();
  EXPECT_TRUE(w.IsUncountedWeapon(kPellet));
  EXPECT_FALSE(w.IsUncountedWeapon(kBat));
  EXPECT_FALSE(w.IsUncountedWeapon(-1));  // an undefined camera names no weapon
  MI_WDigCam = kBat;
  EXPECT_TRUE(w.IsUncountedWeapon(kBat));
  MI_WCamera = savedCamera;
  MI_WDigCam = savedDigital;
}

TEST_F(PedInventoryTest, AnInventorySlotsStateBytesAreItsFlags) {
  bool flag = true;
  EXPECT_FALSE(svc::Weapons().InventoryFlag(ped, kBat, 0, &flag));
  // The gift makes both the inventory and the bat's slot; the slot lookup below needs them.
  svc::Weapons().AddAmmo(ped, kBat, 1, false);
  CWeaponInventory* inventory = WeaponInventoryOf(ped, false);
  ASSERT_NE(inventory, nullptr);
  inventory->GetSlotAt(inventory->FindWeaponSlot(kBat))->state[3] = 1;
  ASSERT_TRUE(svc::Weapons().InventoryFlag(ped, kBat, 3, &flag));
  EXPECT_TRUE(flag);
  // The flag is still true from the query before, so a false here shows that the answer was really
  // written.
  ASSERT_TRUE(svc::Weapons().InventoryFlag(ped, kBat, 2, &flag));
  EXPECT_FALSE(flag);
  // A high flag number is answered as well, with success and false, not with a failure.
  ASSERT_TRUE(svc::Weapons().InventoryFlag(ped, kBat, 40, &flag));
  EXPECT_FALSE(flag);
}

TEST_F(PedInventoryTest, ThePedsDestructionFreesItsInventoryAndItsProps) {
  svc::Weapons().AddAmmo(ped, kPellet, 4, false);
  CPed* other = new CPed(kPedModel, 0);
  svc::Weapons().AddAmmo(other, kPellet, 2, false);
  // Only the second ped gets a prop, and only that ped is deleted, so the first one's 4 pellets
  // must survive.
  ASSERT_EQ(WeaponAccessoryManager::AttachAccessory(other->AsEntity(), -1, 0, 0), 0);
  ASSERT_EQ(CountWeaponInventories(), 2);
  delete other;
  EXPECT_EQ(CountWeaponInventories(), 1);
  EXPECT_EQ(svc::Weapons().AmmoCount(ped, kPellet), 4);
  // A container made now for a new ped starts empty.
  CPed* next = new CPed(kPedModel, 0);
  WeaponAccessoryContainer* c = AccessoryContainerOf(next->AsEntity());
  ASSERT_NE(c, nullptr);
  // If the new ped takes the storage just freed, a container left behind under that address would
  // show the old prop here as a count of 1.
  EXPECT_EQ(c->CountProps(), 0);
  delete next;
}

// A harness that ends the world and starts it again leaves the entries made
// in the old pools behind: they are forgotten, never deleted from the new
// pools, which start whole.
TEST_F(PedInventoryTest, APedsEntriesGoWithThePoolsTheyWereMadeIn) {
  svc::Weapons().AddAmmo(ped, kPellet, 4, false);
  ASSERT_EQ(WeaponAccessoryManager::AttachAccessory(ped->AsEntity(), -1, 0, 0), 0);
  ASSERT_NE(TargetingSystemOf(ped->AsEntity()), nullptr);
  ASSERT_EQ(CountWeaponInventories(), 1);
  delete ped;
  ped = nullptr;
  // The base teardown is called directly, passing over the fixture's own releases, so that entries
  // still left meet the new pools. SetUp then makes the new ped that the rest of the test uses.
  WorldTest::TearDown();
  SetUp();
  ReleaseTargetingSystems(true);
  ReleaseAccessoryContainers();
  EXPECT_EQ(CountWeaponInventories(), 0);
  std::vector<TargetingSystem*> made;
  // More attempts than there is room for: 24 succeed and the other 6 give null. Fewer than 24
  // would mean that a slot of the new pool was already taken.
  for (int32_t i = 0; i < 30; ++i)
    if (TargetingSystem* t = new TargetingSystem(nullptr)) made.push_back(t);
  EXPECT_EQ(made.size(), 24u) << "the new pool is whole";
  // The pool is full at this point, so it has to be emptied before the ped can get a targeting
  // system of its own.
  for (TargetingSystem* t : made) delete t;
  EXPECT_NE(TargetingSystemOf(ped->AsEntity()), nullptr);
  svc::Weapons().AddAmmo(ped, kPellet, 2, false);
  EXPECT_EQ(svc::Weapons().AmmoCount(ped, kPellet), 2);
}

TEST_F(PedInventoryTest, ClearingTheTargetOverrideEndsTheForcedFreshDirection) {
  TargetingSystem* t = TargetingSystemOf(ped->AsEntity());
  ASSERT_NE(t, nullptr);
  t->SetForceFresh(true);
  svc::Weapons().ClearTargetOverride(ped);
  EXPECT_FALSE(t->ForceFresh());
}

TEST_F(PedInventoryTest, AKindThatHidesFromThreatWatchIsNeverSeenComing) {
  SeeingAI ai;
  // Declared after the stub and so destroyed before it; the service never points to a dead object.
  ScopedService<AIService> aiGuard(&ai);
  ped->SetPosition(CVector(0.0f, 0.0f, 0.0f));
  ProjectileButes kind;
  // The detectable kind goes first and shows that this flight is noticed, so the refusal in the
  // second pass comes from the mark alone.
  for (uint8_t detectable : {1, 0}) {
    kind.Image().Set<uint8_t>(projectile_fields::kThreatDetectable, detectable);
    CProjectile* p = CProjectileSlots::AddProjectile(nullptr, kPellet, CVector(-10.0f, 0.0f, 1.0f),
                                                     CVector(0.1f, 0.0f, 0.0f), &kind, 1.0f, 0.0f,
                                                     0, 0, CVector(), CVector(), nullptr, false);
    ASSERT_NE(p, nullptr);
    // Set directly as well, so that the velocity under test is exact whatever the launch makes of
    // its argument.
    p->moveSpeed = CVector(0.1f, 0.0f, 0.0f);
    EXPECT_EQ(svc::Weapons().DetectProjectile(ped), detectable == 1) << int(detectable);
    // Without this the projectile of the first pass would still be flying, and the second pass
    // would find it.
    CProjectileSlots::RemoveAll();
  }
}

struct ApproachCase {
  const char* name;
  CVector from, speed;
  bool ownedByPed, seen, ignoresAttacks;
  bool expected;
};
void PrintTo(const ApproachCase& c, std::ostream* os) { *os << c.name; }

class ProjectileApproachTest : public PedInventoryTest,
                               public ::testing::WithParamInterface<ApproachCase> {};

TEST_P(ProjectileApproachTest, OnlyASeenMovingProjectileOfAnotherComingCloseCounts) {
  const ApproachCase& c = GetParam();
  SeeingAI ai;
  ai.sees = c.seen;
  ScopedService<AIService> aiGuard(&ai);
  ped->SetPosition(CVector(0.0f, 0.0f, 0.0f));
  ped->SetPedFlag(kPedFlagIgnoresAttacks, c.ignoresAttacks ? 1 : 0);
  CEntity* owner = c.ownedByPed ? ped->AsEntity() : nullptr;
  CProjectile* p =
      CProjectileSlots::AddProjectile(owner, kPellet, c.from, c.speed, nullptr, 1.0f, 0.0f, 0, 0,
                                      CVector(), CVector(), nullptr, false);
  ASSERT_NE(p, nullptr);
  p->moveSpeed = c.speed;
  ProjectileApproach found;
  // The free function and the service are asked about the same flight and must agree; only the
  // first also reports what it found.
  EXPECT_EQ(DetectApproachingProjectile(ped, &found), c.expected);
  EXPECT_EQ(svc::Weapons().DetectProjectile(ped), c.expected);
  if (c.expected) {
    EXPECT_EQ(found.projectile, p);
    // The flight runs along the x axis at y = 0, so its closest point has y = 0 too. The direction
    // has length 1 although the speed is only 0.1.
    EXPECT_NEAR(found.closest.y, 0.0f, 1e-4f);
    EXPECT_NEAR(found.direction.Magnitude(), 1.0f, 1e-5f);
  }
}

// Every refused case differs from Coming in one input, so each shows one reason. Coming passes 1
// above the ped, while PassingWide, shifted by 4 in y, gets no nearer than the root of 4*4 + 1*1,
// about 4.12. TooSlow flies the same line at 0.0173 instead of 0.1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectileApproachTest,
    ::testing::Values(ApproachCase{"Coming", CVector(-10.0f, 0.0f, 1.0f), CVector(0.1f, 0.0f, 0.0f),
                                   false, true, false, true},
                      ApproachCase{"PassingWide", CVector(-10.0f, 4.0f, 1.0f),
                                   CVector(0.1f, 0.0f, 0.0f), false, true, false, false},
                      ApproachCase{"TooSlow", CVector(-10.0f, 0.0f, 1.0f),
                                   CVector(0.0173f, 0.0f, 0.0f), false, true, false, false},
                      ApproachCase{"FlyingAway", CVector(-10.0f, 0.0f, 1.0f),
                                   CVector(-0.1f, 0.0f, 0.0f), false, true, false, false},
                      ApproachCase{"ItsOwn", CVector(-10.0f, 0.0f, 1.0f), CVector(0.1f, 0.0f, 0.0f),
                                   true, true, false, false},
                      ApproachCase{"Unseen", CVector(-10.0f, 0.0f, 1.0f), CVector(0.1f, 0.0f, 0.0f),
                                   false, false, false, false},
                      ApproachCase{"IgnoringAttacks", CVector(-10.0f, 0.0f, 1.0f),
                                   CVector(0.1f, 0.0f, 0.0f), false, true, true, false}),
    [](const ::testing::TestParamInfo<ApproachCase>& i) { return std::string(i.param.name); });

}  // namespace
