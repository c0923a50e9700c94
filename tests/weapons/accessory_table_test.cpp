// The weapon accessory table: the file's blocks and their defaults, the
// writer against hand-written text, the refusals (no file, more than 100
// blocks, names past the name table), and the props a new ped gets by chance
// and season.
#include "weapons/weapon_accessory_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/text_archive.h"
#include "peds/ped.h"
#include "render/objects/rw_objects.h"
#include "services/animation_service.h"
#include "services/render_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "tools/lib/acswpn_writer.h"
#include "weapons/held_props.h"
#include "weapons/weapon.h"
#include "weapons/weapon_accessory_container.h"
#include "weapons/weapon_provider.h"
#include "world/entities/accessories.h"

namespace {

constexpr int32_t kPedModel = 20;

class AccessoryTableTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    AccessorySocketNames::Clear();
    WeaponAccessoryManager::Clear();
    ReleaseAccessoryContainers();
    AddSphereModel(kPedModel, 0.5f);
  }
  void TearDown() override {
    ReleaseAccessoryContainers();
    WeaponAccessoryManager::Clear();
    AccessorySocketNames::Clear();
    WorldTest::TearDown();
  }
  static void Load(const std::string& text) {
    TextFileArchive archive(text.data(), static_cast<uint32_t>(text.size()));
    WeaponAccessoryManager::LoadFromArchive(archive);
  }
  static WeaponPedPairText Pair(int probability, bool winter = false) {
    WeaponPedPairText p;
    p.ped = "m20";
    p.weapon = "ball";
    p.socketOnPed = "RightHand";
    p.socketOnWeapon = "Root";
    p.probability = probability;
    p.winterOnly = winter;
    return p;
  }
};

TEST_F(AccessoryTableTest, TheWriterWritesTheReadersKeysInOrder) {
  WeaponPedPairText p = Pair(40, true);
  EXPECT_EQ(WriteWeaponPedPairs({p}),
            "WeaponPedPair\n\tBEGIN\n"
            "\t\tPed \"m20\"\n\t\tWeapon \"ball\"\n"
            "\t\tSocketOnPed \"RightHand\"\n\t\tSocketOnWeapon \"Root\"\n"
            "\t\tProbablility 40\n\t\tWinterOnly 1\n"
            "\tEND\n");
}

TEST_F(AccessoryTableTest, BlocksLoadWithTheirNamesAndTheMissingKeysDefault) {
  WeaponPedPairText noChance = Pair(0);
  noChance.hasProbability = false;
  noChance.hasWinterOnly = false;
  noChance.socketOnWeapon.clear();
  Load(WriteWeaponPedPairs({Pair(300, true), noChance}));
  ASSERT_EQ(WeaponAccessoryManager::Count(), 2);
  const WeaponAccessoryPedPair* a = WeaponAccessoryManager::Get(0);
  EXPECT_EQ(a->probability, 300 % 256);
  EXPECT_EQ(a->flags, 1);
  EXPECT_STREQ(AccessorySocketNames::GetName(a->pedName), "m20");
  EXPECT_STREQ(AccessorySocketNames::GetName(a->socketOnPed), "RightHand");
  const WeaponAccessoryPedPair* b = WeaponAccessoryManager::Get(1);
  EXPECT_EQ(b->pedName, a->pedName);  // one entry per distinct name
  EXPECT_EQ(b->probability, 0);
  EXPECT_EQ(b->flags, 0);
  EXPECT_STREQ(AccessorySocketNames::GetName(b->socketOnProp), "");
  EXPECT_TRUE(LogMentions("without Probablility"));
  EXPECT_TRUE(LogMentions("without WinterOnly"));
  WeaponAccessoryManager::MatchLookupToIndex();
  EXPECT_EQ(a->pedModel, kPedModel);
  EXPECT_EQ(a->propModel, -1);  // no such model
}

TEST_F(AccessoryTableTest, NoFileAndMoreThanAHundredBlocksAreRefusedWithOneLine) {
  WeaponAccessoryManager::LoadWeaponAccessoryFile("Config/Dat/acswpn.dat");
  EXPECT_EQ(WeaponAccessoryManager::Count(), 0);
  EXPECT_TRUE(LogMentions("acswpn: cannot open"));
  Load(WriteWeaponPedPairs(std::vector<WeaponPedPairText>(101, Pair(5))));
  EXPECT_EQ(WeaponAccessoryManager::Count(), WeaponAccessoryManager::kCapacity);
  EXPECT_TRUE(LogMentions("more than 100 WeaponPedPair blocks"));
}

TEST_F(AccessoryTableTest, BlocksWhoseNamesFindTheNameTableFullAreIgnoredWithOneLine) {
  // Four new names a block: twelve fill 48 of the 50 names, the thirteenth
  // runs out half-way, and the rest find no room. A block of known names
  // still fits after them.
  std::vector<WeaponPedPairText> blocks;
  for (int i = 0; i < 20; ++i) {
    WeaponPedPairText p = Pair(100);
    const std::string n = std::to_string(i);
    p.ped = "ped" + n, p.weapon = "prop" + n;
    p.socketOnPed = "on" + n, p.socketOnWeapon = "at" + n;
    blocks.push_back(p);
  }
  blocks.push_back(blocks[3]);
  Load(WriteWeaponPedPairs(blocks));
  ASSERT_EQ(WeaponAccessoryManager::Count(), 13);
  EXPECT_STREQ(AccessorySocketNames::GetName(WeaponAccessoryManager::Get(11)->socketOnProp),
               "at11");
  const WeaponAccessoryPedPair* again = WeaponAccessoryManager::Get(12);
  EXPECT_STREQ(AccessorySocketNames::GetName(again->pedName), "ped3");
  EXPECT_STREQ(AccessorySocketNames::GetName(again->socketOnProp), "at3");
  EXPECT_TRUE(LogMentions("acswpn: 8 WeaponPedPair blocks ignored"));
  EXPECT_FALSE(LogMentions("names taken"));
}

TEST_F(AccessoryTableTest, ANewPedGetsEverySureOutOfSeasonPropButNoWinterOne) {
  Load(WriteWeaponPedPairs({Pair(100), Pair(100), Pair(100, true), Pair(0)}));
  WeaponAccessoryManager::MatchLookupToIndex();
  CObject* ped = MakeObject(kPedModel, CVector());
  ped->SetType(kEntityTypePed);
  WeaponAccessoryManager::AttachAccessoriesToPed(ped);
  WeaponAccessoryContainer* c = AccessoryContainerOf(ped);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->CountProps(), 2);
  CObject* other = MakeObject(kPedModel, CVector(5.0f, 0.0f, 0.0f));  // not a ped
  WeaponAccessoryManager::AttachAccessoriesToPed(other);
  EXPECT_EQ(AccessoryContainerOf(other), nullptr);
}

TEST_F(AccessoryTableTest, APedCarriesItsModelsPropsFromItsConstruction) {
  ScopedProvider<WeaponService, WeaponProvider> weapons;
  Load(WriteWeaponPedPairs({Pair(100)}));
  WeaponAccessoryManager::MatchLookupToIndex();
  CPed* paired = new CPed(kPedModel, 0);
  CPed* unpaired = new CPed(-1, 0);
  ASSERT_NE(paired, nullptr);
  ASSERT_NE(unpaired, nullptr);
  WeaponAccessoryContainer* c = AccessoryContainerOf(paired->AsEntity());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->CountProps(), 1);
  WeaponAccessoryContainer* none = AccessoryContainerOf(unpaired->AsEntity());
  EXPECT_TRUE(none == nullptr || none->CountProps() == 0);
  EXPECT_EQ(WeaponAccessoryManager::Hung(), 1);
  EXPECT_EQ(CountCarriedAccessories(), 1);
  const uint64_t carrying = HashAccessoryContainers(0);
  delete paired;
  // The ped's props go with it; the count of those hung stays.
  EXPECT_EQ(CountCarriedAccessories(), 0);
  EXPECT_NE(HashAccessoryContainers(0), carrying);
  EXPECT_EQ(WeaponAccessoryManager::Hung(), 1);
  delete unpaired;
  WeaponAccessoryManager::Clear();
  EXPECT_EQ(WeaponAccessoryManager::Hung(), 0);
}

// A prop that counts its draws and pre-renders.
struct CountedProp : CWeapon {
  int* draws = nullptr;
  int* preRenders = nullptr;
  void Render() override { ++*draws; }
  void PreRender() override {
    if (preRenders) ++*preRenders;
  }
};

// A ped's pre-render reaches every prop it carries once, its own weapon shown in the container
// included.
TEST_F(AccessoryTableTest, APedsPreRenderReachesEachPropItCarriesOnce) {
  ScopedProvider<WeaponService, WeaponProvider> weapons;
  CPed* ped = new CPed(kPedModel, 0);
  ASSERT_NE(ped, nullptr);
  WeaponAccessoryContainer* c = AccessoryContainerOf(ped->AsEntity());
  ASSERT_NE(c, nullptr);
  int draws = 0, own = 0, carried = 0;
  CountedProp ownProp;
  ownProp.draws = &draws;
  ownProp.preRenders = &own;
  c->SetDefaultProp(&ownProp);
  auto* carriedProp = new CountedProp;
  carriedProp->draws = &draws;
  carriedProp->preRenders = &carried;
  ASSERT_NE(c->AddProp(carriedProp), WeaponAccessoryContainer::kSlots);
  ped->PreRender();
  EXPECT_EQ(own, 1);
  EXPECT_EQ(carried, 1);
  EXPECT_EQ(draws, 0);
  c->defaultProp = nullptr;
  c->slots[0] = nullptr;
  delete ped;
}

// A ped's draw draws the props it carries but not its own weapon, and makes no container for a
// ped that has none.
TEST_F(AccessoryTableTest, APedsDrawDrawsThePropsItCarries) {
  ScopedProvider<WeaponService, WeaponProvider> weapons;
  CObject* ped = MakeObject(kPedModel, CVector());
  ped->SetType(kEntityTypePed);
  svc::Weapons().RenderWeaponAccessories(ped);
  EXPECT_EQ(FindAccessoryContainerOf(ped), nullptr);
  WeaponAccessoryContainer* c = AccessoryContainerOf(ped);
  ASSERT_NE(c, nullptr);
  int carriedDraws = 0, ownDraws = 0;
  CountedProp own;
  own.draws = &ownDraws;
  c->SetDefaultProp(&own);
  auto* carried = new CountedProp;
  carried->draws = &carriedDraws;
  ASSERT_EQ(c->AddProp(carried), 1);
  svc::Weapons().RenderWeaponAccessories(ped);
  EXPECT_EQ(carriedDraws, 1);
  EXPECT_EQ(ownDraws, 0);
  ReleaseAccessoryContainerOf(ped);
}

// A hit's damage is the chance that each carried prop comes loose: none comes loose without
// damage, a melee blow's (above 1, so sure) loosens every one but the ped's own weapon.
TEST_F(AccessoryTableTest, AHitLoosensThePropsAPedCarriesByItsDamage) {
  ScopedProvider<WeaponService, WeaponProvider> weapons;
  CPed* ped = new CPed(kPedModel, 0);
  ASSERT_NE(ped, nullptr);
  svc::Weapons().DamageHeldWeapon(ped, 30.0f);  // no container yet: nothing made
  EXPECT_EQ(FindAccessoryContainerOf(ped->AsEntity()), nullptr);
  WeaponAccessoryContainer* c = AccessoryContainerOf(ped->AsEntity());
  ASSERT_NE(c, nullptr);
  int draws = 0;
  CountedProp own;
  own.draws = &draws;
  c->SetDefaultProp(&own);
  for (int32_t i = 0; i < 2; ++i)
    ASSERT_EQ(WeaponAccessoryManager::AttachAccessory(ped->AsEntity(), -1, 0, 0), i + 1);
  for (float none : {0.0f, -5.0f}) svc::Weapons().DamageHeldWeapon(ped, none);
  EXPECT_EQ(c->CountProps(), 3);
  svc::Weapons().DamageHeldWeapon(ped, 30.0f);
  EXPECT_EQ(c->CountProps(), 1);
  EXPECT_EQ(c->GetProp(0), &own);
  EXPECT_EQ(c->GetProp(1), nullptr);
  svc::Weapons().DamageHeldWeapon(nullptr, 30.0f);
  c->defaultProp = nullptr;
  c->slots[0] = nullptr;
  delete ped;
}

// The ped's alpha reaches the props it carries, and the weapon in its hand once that has a
// model.
TEST_F(AccessoryTableTest, APedsAlphaReachesItsPropsAndItsHeldWeaponWithAModel) {
  ScopedProvider<WeaponService, WeaponProvider> weapons;
  CPed* ped = new CPed(kPedModel, 0);
  ASSERT_NE(ped, nullptr);
  CWeapon* held = HeldWeaponEntityOf(ped->AsEntity(), true);
  ASSERT_NE(held, nullptr);
  RwClumpModel* heldBody = RwClumpModel::Create();
  held->rwObject = heldBody;
  WeaponAccessoryContainer* c = AccessoryContainerOf(ped->AsEntity());
  ASSERT_NE(c, nullptr);
  c->SetDefaultProp(held);
  auto* carried = new CWeapon;
  RwClumpModel* carriedBody = RwClumpModel::Create();
  carried->rwObject = carriedBody;
  ASSERT_EQ(c->AddProp(carried), 1);
  heldBody->alpha = carriedBody->alpha = 255;
  svc::Weapons().SetPedAttachmentsAlpha(ped->AsEntity(), 90);
  EXPECT_EQ(carriedBody->alpha, 90);
  EXPECT_EQ(heldBody->alpha, 255) << "the hand holds no model";
  held->modelIndex = kPedModel;
  svc::Weapons().SetPedAttachmentsAlpha(ped->AsEntity(), 60);
  EXPECT_EQ(carriedBody->alpha, 60);
  EXPECT_EQ(heldBody->alpha, 60);
  svc::Weapons().SetPedAttachmentsAlpha(nullptr, 60);
  held->modelIndex = -1;
  held->rwObject = nullptr;
  carried->rwObject = nullptr;
  RwClumpModel::Destroy(heldBody);
  RwClumpModel::Destroy(carriedBody);
  delete ped;
}

namespace {
struct PoseRecord : AnimationService {
  std::vector<CEntity*> posed;
  void UpdatePose(CEntity* e, const EntityAnimStep&) override { posed.push_back(e); }
};
}  // namespace

// The ped's pose step poses the weapon in its hand, once that has a body to pose.
TEST_F(AccessoryTableTest, APedsPoseStepPosesTheWeaponInItsHand) {
  ScopedProvider<WeaponService, WeaponProvider> weapons;
  PoseRecord animation;
  ScopedService<AnimationService> animationGuard{&animation};
  CPed* ped = new CPed(kPedModel, 0);
  ASSERT_NE(ped, nullptr);
  svc::Weapons().UpdateHeldWeaponPose(ped);  // nothing in hand
  CWeapon* held = HeldWeaponEntityOf(ped->AsEntity(), true);
  ASSERT_NE(held, nullptr);
  svc::Weapons().UpdateHeldWeaponPose(ped);  // no body yet
  auto posedHeld = [&] {
    int n = 0;
    for (CEntity* e : animation.posed) n += e == held ? 1 : 0;
    return n;
  };
  EXPECT_EQ(posedHeld(), 0);
  RwClumpModel* body = RwClumpModel::Create();
  held->rwObject = body;
  svc::Weapons().UpdateHeldWeaponPose(ped);
  EXPECT_EQ(posedHeld(), 1);
  svc::Weapons().UpdateHeldWeaponPose(nullptr);
  held->rwObject = nullptr;
  RwClumpModel::Destroy(body);
  delete ped;
}

namespace {
struct LightRecord : RenderService {
  int lit = 0;
  void SetupEntityLighting(const CVector&) override { ++lit; }
};
}  // namespace

// The first-person pass lights the ped and draws the weapon in its hand a second time; an empty
// hand draws nothing.
TEST_F(AccessoryTableTest, TheFirstPersonPassDrawsTheWeaponInTheHandInThePedsLight) {
  ScopedProvider<WeaponService, WeaponProvider> weapons;
  LightRecord light;
  ScopedService<RenderService> lightGuard{&light};
  CPed* ped = new CPed(kPedModel, 0);
  ASSERT_NE(ped, nullptr);
  const int32_t before = CEntity::s_drawCount;
  svc::Weapons().RenderHeldWeaponFirstPerson(ped);
  EXPECT_EQ(CEntity::s_drawCount, before);
  CWeapon* held = HeldWeaponEntityOf(ped->AsEntity(), true);
  ASSERT_NE(held, nullptr);
  RwClumpModel* body = RwClumpModel::Create();
  held->rwObject = body;
  light.lit = 0;
  svc::Weapons().RenderHeldWeaponFirstPerson(ped);
  EXPECT_EQ(light.lit, 1);
  EXPECT_EQ(CEntity::s_drawCount, before + 1);
  svc::Weapons().RenderHeldWeaponFirstPerson(nullptr);
  held->rwObject = nullptr;
  RwClumpModel::Destroy(body);
  delete ped;
}

// Drawn with the ped: the weapon in its hand, in the ped's light, only once it has a model.
TEST_F(AccessoryTableTest, ThePedsDrawShowsTheWeaponInItsHandInItsLight) {
  ScopedProvider<WeaponService, WeaponProvider> weapons;
  LightRecord light;
  ScopedService<RenderService> lightGuard{&light};
  CPed* ped = new CPed(kPedModel, 0);
  ASSERT_NE(ped, nullptr);
  const int32_t before = CEntity::s_drawCount;
  svc::Weapons().RenderHeldWeapon(ped);  // nothing in hand
  CWeapon* held = HeldWeaponEntityOf(ped->AsEntity(), true);
  ASSERT_NE(held, nullptr);
  svc::Weapons().RenderHeldWeapon(ped);  // a weapon entity with no model
  EXPECT_EQ(CEntity::s_drawCount, before);
  EXPECT_EQ(light.lit, 0);
  RwClumpModel* body = RwClumpModel::Create();
  held->rwObject = body;
  svc::Weapons().RenderHeldWeapon(ped);
  EXPECT_EQ(light.lit, 1);
  EXPECT_EQ(CEntity::s_drawCount, before + 1);
  svc::Weapons().RenderHeldWeapon(nullptr);
  held->rwObject = nullptr;
  RwClumpModel::Destroy(body);
  delete ped;
}

TEST_F(AccessoryTableTest, AFullContainerTakesNoMoreProps) {
  CObject* ped = MakeObject(kPedModel, CVector());
  ped->SetType(kEntityTypePed);
  for (int32_t i = 0; i < WeaponAccessoryContainer::kSlots; ++i)
    EXPECT_EQ(WeaponAccessoryManager::AttachAccessory(ped, -1, 0, 0), i);
  EXPECT_EQ(WeaponAccessoryManager::AttachAccessory(ped, -1, 0, 0), -1);
}

}  // namespace
