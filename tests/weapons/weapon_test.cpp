// The weapon entity and its services: effect slots, scale, model requests
// along the parent chain, children, scattering, the accessory container and
// the first-person render registry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "acttree/action_tree_provider.h"
#include "acttree/nodes/butes_tree.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "app/core/name_hash.h"
#include "app/core/random_generator.h"
#include "peds/ped.h"
#include "render/objects/rw_objects.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "weapons/held_props.h"
#include "weapons/projectile.h"
#include "weapons/projectile_slots.h"
#include "weapons/weapon.h"
#include "weapons/weapon_accessory_container.h"
#include "weapons/weapon_effects.h"
#include "weapons/weapon_provider.h"
#include "world/region/world_provider.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {

// Effects that always run once made, with their ids in order of creation.
struct EffectRecord : EffectService {
  // Each effect has its own allocation, so the pointer handed out as its handle stays valid while
  // the vector grows.
  std::vector<std::unique_ptr<int32_t>> made;
  // In the order of the kills. EffectRunning looks here, so a killed effect stops counting as
  // running at once.
  std::vector<void*> killed;
  // Set to false by a test to make attaching fail after the effect has already been created.
  bool attachable = true;
  // The answer for any damage effect key. The damage effect test relies on this value to mean that
  // no effect is named.
  uint16_t damageId = 0xFFFF;
  void* CreateSocketEffect(int32_t id) override {
    made.push_back(std::make_unique<int32_t>(id));
    return made.back().get();
  }
  bool AttachEffectToSocket(void*, AM_RenObj*, int32_t) override { return attachable; }
  bool EffectRunning(void* e) override {
    for (void* k : killed)
      if (k == e) return false;
    return e != nullptr;
  }
  void KillEffect(void* e) override { killed.push_back(e); }
  uint16_t EffectIdByKey(HashID) override { return damageId; }
};

// Models 30 to 39 are weapons with an attribute set each, and model 40 lies just outside the
// range. Nothing is loaded at first: a test sets the load state with Load and builds parent chains
// with SetParent before it gives a model to a weapon.
class WeaponTest : public WorldTest {
 protected:
  static constexpr int32_t kFirst = 30, kLast = 39;
  void SetUp() override {
    WorldTest::SetUp();
    CStreaming::ResetState();
    // Streaming needs records for the model indices before their load state or flags can be
    // touched.
    CStreaming::AddIdRange(0, 100);
    CModelInfo::ms_weaponRange = {kFirst, kLast};
    for (int32_t m = kFirst; m <= kLast; ++m) {
      AddSphereModel(m, 0.2f);
      // -1 means that the set is bound and names no linked model. The binding test uses -2 for one
      // that is still unbound.
      butes_[m - kFirst].Image().Set<int32_t>(object_butes::kWeaponModelIndex, -1);
      CModelInfo::GetModelInfo(m)->objectButes = &butes_[m - kFirst];
    }
    AddSphereModel(kLast + 1, 0.2f);
    CFrameTimer::m_gameTimeMs = 1000;
    // The projectile slots and the first-person registry are global, so what an earlier test left
    // in them is dropped.
    CProjectileSlots::ResetState();
    RenderFirstPersonRegistry::Clear();
  }
  // Projectiles go first, while their models and streaming records still exist. The weapon range
  // is cleared so that indices 30 to 39 are not taken for weapons elsewhere.
  void TearDown() override {
    CProjectileSlots::RemoveAll();
    CProjectileSlots::ResetState();
    CStreaming::ResetState();
    CModelInfo::ms_weaponRange = {};
    WorldTest::TearDown();
  }
  // Valid for the weapon models alone: 30 maps to entry 0 and 39 to entry 9, and there is no range
  // check.
  ObjectButes& Butes(int32_t m) { return butes_[m - kFirst]; }
  // A parent is linked by the name key of its model and not by its index, so the parent must
  // already be registered.
  void SetParent(int32_t m, int32_t parent) {
    Butes(m).Image().Set<uint32_t>(WeaponButes::kParentKey,
                                   CModelInfo::GetModelInfo(parent)->nameKey);
  }
  // Marks the model as loaded without any streaming work.
  static void Load(int32_t m) { CStreaming::GetInfo(m)->loadState = STREAMSTATE_LOADED; }

  ObjectButes butes_[kLast - kFirst + 1];
  // A blank description. Effects need the weapon's model pointer to be set, and the tests lend it
  // this one and take it back before the weapon is destroyed.
  AM_Model desc_;
  EffectRecord effects_;
  // Declared after effects_, so it is destroyed first and the service is withdrawn before the
  // object behind it goes.
  ScopedService<EffectService> effectsGuard_{&effects_};
};

TEST_F(WeaponTest, TheScaleCallbackGoesOnlyAtExactlyOne) {
  CWeapon w;
  // One axis off by 0.0001 is enough, since the comparison with 1 has no tolerance.
  w.SetScale(1.0f, 1.0f, 1.0001f);
  EXPECT_EQ(w.amModel.poseCallback, &WeaponScaleCallback);
  EXPECT_EQ(w.amModel.userData, &w);
  w.SetScale(1.0f, 1.0f, 1.0f);
  EXPECT_EQ(w.amModel.poseCallback, nullptr);
}

TEST_F(WeaponTest, TheScaleCallbackScalesRotationRowsAndOffsetsFromTheRoot) {
  CWeapon w;
  w.SetScale(2.0f, 3.0f, 4.0f);
  // The pose is borrowed by the weapon for the length of the callback. The pointer is taken out
  // again below, so the weapon's destructor does not meet a pose it does not own.
  auto pose = std::make_unique<AM_PoseHierarchy>();
  pose->jointCount = 2;
  for (NiTransform& t : pose->joints) t.MakeIdentity();
  pose->joints[0].m_Translate = NiPoint3(1.0f, 1.0f, 1.0f);
  pose->joints[1].m_Translate = NiPoint3(2.0f, 3.0f, 5.0f);
  w.amModel.poseHierarchy = pose.get();
  WeaponScaleCallback(&w.amModel, &w);
  w.amModel.poseHierarchy = nullptr;
  // The joints begin as identity, so the diagonal entries show the scale factors directly.
  EXPECT_FLOAT_EQ(pose->joints[0].m_Rotate.GetEntry(0, 0), 2.0f);
  EXPECT_FLOAT_EQ(pose->joints[0].m_Rotate.GetEntry(1, 1), 3.0f);
  EXPECT_FLOAT_EQ(pose->joints[1].m_Rotate.GetEntry(2, 2), 4.0f);
  EXPECT_FLOAT_EQ(pose->joints[0].m_Translate.x, 1.0f);  // the root keeps its place
  // A joint is moved by scaling its offset from the root: x is 1 + (2 - 1) * 2 = 3, y is 1 + (3 -
  // 1) * 3 = 7 and z is 1 + (5 - 1) * 4 = 17.
  EXPECT_FLOAT_EQ(pose->joints[1].m_Translate.x, 3.0f);
  EXPECT_FLOAT_EQ(pose->joints[1].m_Translate.y, 7.0f);
  EXPECT_FLOAT_EQ(pose->joints[1].m_Translate.z, 17.0f);
}

TEST_F(WeaponTest, AModelOutsideTheWeaponRangeIsNeverRequested) {
  EXPECT_FALSE(RequestWeaponModels(kLast + 1, 0));
  // The false answer could also mean not loaded yet, so the log is read to show that streaming was
  // not asked at all.
  EXPECT_FALSE(LogMentions("CStreaming::RequestModel"));
}

TEST_F(WeaponTest, TheWholeParentChainIsRequestedAndAnswersTrueOnlyWhenAllAreLoaded) {
  // The chain is 30 to 31 to 32.
  SetParent(kFirst, kFirst + 1);
  SetParent(kFirst + 1, kFirst + 2);
  EXPECT_FALSE(RequestWeaponModels(kFirst, 0));
  // Streaming gets each request (and refuses them: the models have no textures).
  for (int32_t m = kFirst; m <= kFirst + 2; ++m)
    EXPECT_TRUE(LogMentions("model " + std::to_string(m) + " has no texture")) << m;
  Load(kFirst);
  Load(kFirst + 1);
  // Two of the three are loaded, the asked-for weapon among them, and the answer is still false. A
  // caller can therefore go on asking until it gets true.
  EXPECT_FALSE(RequestWeaponModels(kFirst, 0));
  Load(kFirst + 2);
  EXPECT_TRUE(RequestWeaponModels(kFirst, 0));
}

// A prop naming a weapon by its name key asks for the weapon's models and holds them until it
// lets them go; a name that is no weapon's asks nothing.
TEST_F(WeaponTest, APropsWeaponModelsAreAskedForByNameAndLetGo) {
  WeaponProvider provider;
  const HashID key = CModelInfo::GetModelInfo(kFirst)->nameKey;
  const HashID notWeapon = CModelInfo::GetModelInfo(kLast + 1)->nameKey;
  EXPECT_FALSE(provider.RequestPropWeaponModels(notWeapon));
  EXPECT_FALSE(provider.RequestPropWeaponModels(0));
  EXPECT_FALSE(LogMentions("CStreaming::RequestModel"));
  // The name is a weapon's, but its model is not loaded. False here means wait, where for the two
  // names above it meant that nothing was asked.
  EXPECT_FALSE(provider.RequestPropWeaponModels(key));
  EXPECT_TRUE(LogMentions("model " + std::to_string(kFirst) + " has no texture"));
  Load(kFirst);
  EXPECT_TRUE(provider.RequestPropWeaponModels(key));
  // The flag is set by hand, so the two releases below can be told apart: the wrong name leaves it
  // and the weapon's own name clears it.
  CStreaming::GetInfo(kFirst)->flags |= STREAMFLAGS_DONT_DELETE;
  provider.ReleasePropWeaponModels(notWeapon);
  EXPECT_NE(CStreaming::GetInfo(kFirst)->flags & STREAMFLAGS_DONT_DELETE, 0);
  provider.ReleasePropWeaponModels(key);
  EXPECT_EQ(CStreaming::GetInfo(kFirst)->flags & STREAMFLAGS_DONT_DELETE, 0);
}

// A registered prop holds one reference on the weapon's chain until it lets the models go.
TEST_F(WeaponTest, ARegisteredPropHoldsTheWeaponsModelsUntilItsRelease) {
  WeaponProvider provider;
  SetParent(kFirst, kFirst + 1);
  const HashID key = CModelInfo::GetModelInfo(kFirst)->nameKey;
  CPropAnim* prop = reinterpret_cast<CPropAnim*>(&desc_);  // only its being there counts
  // Without a prop, or with a name that is no weapon's, no reference is taken.
  provider.RegisterPropWeapon(nullptr, key);
  provider.RegisterPropWeapon(prop, CModelInfo::GetModelInfo(kLast + 1)->nameKey);
  EXPECT_EQ(CModelInfo::GetModelInfo(kFirst)->refCount, 0);
  provider.RegisterPropWeapon(prop, key);
  EXPECT_EQ(CModelInfo::GetModelInfo(kFirst)->refCount, 1);
  EXPECT_EQ(CModelInfo::GetModelInfo(kFirst + 1)->refCount, 1);
  // The second release comes without a matching registration and must leave the counts at 0
  // instead of below it.
  provider.ReleasePropWeaponModels(key);
  provider.ReleasePropWeaponModels(key);  // never below none
  EXPECT_EQ(CModelInfo::GetModelInfo(kFirst)->refCount, 0);
  EXPECT_EQ(CModelInfo::GetModelInfo(kFirst + 1)->refCount, 0);
}

// A script letting a weapon model go lets its whole chain go: the mission's
// hold when its models are released, the keep flag when made deletable; the
// world counts a model as a weapon by its record's kind.
TEST_F(WeaponTest, AScriptLetsAWeaponModelGoWithItsParentChain) {
  // Makes the provider the weapon service for this scope, which svc::Weapons() in the second case
  // needs.
  ScopedProvider<WeaponService, WeaponProvider> weapons;
  WorldProvider world;
  SetParent(kFirst, kFirst + 1);
  struct Case {
    const char* name;
    uint8_t flag;
    // A plain function pointer; the lambdas below capture nothing, so they convert to it.
    void (*release)(WorldProvider&, int32_t);
  };
  const Case cases[] = {
      {"the mission's hold", STREAMFLAGS_MISSION,
       [](WorldProvider& w, int32_t m) { w.ReleaseWeaponModel(m); }},
      {"deletable", STREAMFLAGS_DONT_DELETE,
       [](WorldProvider&, int32_t m) { svc::Weapons().SetWeaponModelsDeletable(m); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Model 32 gets the flag too, although it is not linked to the chain. It shows that the
    // release stops at the last parent.
    for (int32_t m = kFirst; m <= kFirst + 2; ++m) CStreaming::GetInfo(m)->flags |= c.flag;
    c.release(world, kFirst);
    EXPECT_EQ(CStreaming::GetInfo(kFirst)->flags & c.flag, 0);
    EXPECT_EQ(CStreaming::GetInfo(kFirst + 1)->flags & c.flag, 0) << "its parent";
    EXPECT_NE(CStreaming::GetInfo(kFirst + 2)->flags & c.flag, 0) << "not of its chain";
    CStreaming::GetInfo(kFirst + 2)->flags &= static_cast<uint8_t>(~c.flag);
  }
  // Index 59 is outside the range of 30 to 39 but was added as a weapon record, while index 40 is
  // a simple model. The record's kind decides, not the number.
  ASSERT_NE(CModelInfo::AddWeaponModel(kLast + 20, "w_testWeapon"), nullptr);
  EXPECT_TRUE(world.IsWeaponModel(kLast + 20));
  EXPECT_FALSE(world.IsWeaponModel(kLast + 1)) << "a simple model";
  EXPECT_FALSE(world.IsWeaponModel(-1));
}

// A weapon a ped's statistics hand it has its attribute set bound at once.
TEST_F(WeaponTest, AWeaponHandedToAPedHasItsAttributeSetBound) {
  ActionTreeProvider trees;
  ObjectButes unbound;
  // A value of -2 stands for not bound yet, so a change to -1 proves that the binding ran.
  unbound.Image().Set<int32_t>(object_butes::kWeaponModelIndex, -2);
  CBaseModelInfo* info = CModelInfo::GetModelInfo(kFirst);
  ObjectButes* saved = info->objectButes;
  info->objectButes = &unbound;
  trees.ResolveWeaponButes(nullptr, -1);
  EXPECT_EQ(unbound.WeaponModelIndex(), -2) << "no weapon binds nothing";
  trees.ResolveWeaponButes(nullptr, kFirst);
  EXPECT_EQ(unbound.WeaponModelIndex(), -1) << "bound: it names no linked model";
  // The set is a local, so the model record has to get its old pointer back before the function
  // returns.
  info->objectButes = saved;
}

// Models 30 and 31 name each other as parent. Both are loaded, so the true answer also shows that
// the walk came to an end.
TEST_F(WeaponTest, ALoopOfParentsEnds) {
  SetParent(kFirst, kFirst + 1);
  SetParent(kFirst + 1, kFirst);
  Load(kFirst);
  Load(kFirst + 1);
  EXPECT_TRUE(RequestWeaponModels(kFirst, 0));
}

TEST_F(WeaponTest, AnUnloadedModelIsNotTakenAndALoadedOneHoldsItsChainsReferences) {
  SetParent(kFirst, kFirst + 1);
  CWeapon w;
  // The model is not loaded, so the call is refused and the weapon keeps its -1 indices.
  w.SetModel(kFirst, 0);
  EXPECT_EQ(w.modelIndex, -1);
  EXPECT_EQ(w.ammoModel, -1);
  Load(kFirst);
  Load(kFirst + 1);
  // The weapon takes one reference on its own model and one on the parent, which it gives back
  // when it changes or clears the model.
  w.SetModel(kFirst, 2);
  EXPECT_EQ(w.modelIndex, kFirst);
  EXPECT_EQ(w.ammoModel, kFirst);
  EXPECT_EQ(w.damageLevel, 2u);
  EXPECT_EQ(CModelInfo::GetModelInfo(kFirst)->refCount, 1);
  EXPECT_EQ(CModelInfo::GetModelInfo(kFirst + 1)->refCount, 1);
  // The damage-level step takes the parent: the old model's references go.
  w.TakeParentModel();
  // Model 30 drops to 0. Model 31 was held as a parent and is now held as the weapon's own model,
  // so its count is still 1.
  EXPECT_EQ(w.modelIndex, kFirst + 1);
  EXPECT_EQ(CModelInfo::GetModelInfo(kFirst)->refCount, 0);
  EXPECT_EQ(CModelInfo::GetModelInfo(kFirst + 1)->refCount, 1);
  w.ClearModel(false);
  EXPECT_EQ(CModelInfo::GetModelInfo(kFirst + 1)->refCount, 0);
}

TEST_F(WeaponTest, RangeAndDamageComeFromTheAttributeSet) {
  CWeapon w;
  // Without a model there is no attribute set to read, and both questions are answered with false.
  EXPECT_FALSE(w.HasRange());
  EXPECT_FALSE(w.IsDamaged());
  Load(kFirst);
  Butes(kFirst).Image().Set<uint8_t>(WeaponButes::kRange, 25);
  Butes(kFirst).Image().Set<int32_t>(WeaponButes::kDamageLevelCount, 2);
  // Damage level 1 is below the count of 2, so the weapon is still whole; level 2 reaches the
  // count and makes it damaged.
  w.SetModel(kFirst, 1);
  EXPECT_FLOAT_EQ(w.GetRange(), 25.0f);
  EXPECT_FALSE(w.IsDamaged());
  w.damageLevel = 2;
  EXPECT_TRUE(w.IsDamaged());
  EXPECT_FALSE(w.HasParentModel());
}

struct SlotCase {
  const char* name;
  int32_t expiry[3];  // of the three running slots before the fourth effect
  int32_t expected;
};

class EffectSlotTest : public WeaponTest, public ::testing::WithParamInterface<SlotCase> {};

// When the three slots are taken, the expiry of slot 0 is the yardstick. A slot with an earlier
// expiry than that is replaced; if neither has one, slot 0 itself is.
TEST_P(EffectSlotTest, AFourthEffectReplacesAnOlderSlotOrSlotZero) {
  const SlotCase& c = GetParam();
  CWeapon w;
  w.amModel.model = &desc_;
  // Three different effects fill the slots.
  ASSERT_EQ(w.StartEffect(10, 4, false, false), 0);
  ASSERT_TRUE(w.StartEffectInSlot(1, 11, 4, false, false));
  ASSERT_TRUE(w.StartEffectInSlot(2, 12, 4, false, false));
  // Written by hand, so the order of the expiries does not depend on when the effects were
  // started.
  for (int32_t i = 0; i < 3; ++i) w.effectSlots[i].expiry = c.expiry[i];
  // Effect 13 is in none of the slots, so reusing a slot of the same effect is ruled out.
  EXPECT_EQ(w.StartEffect(13, 4, false, false), c.expected);
  w.amModel.model = nullptr;
}

// Against the 500 of slot 0, a 400 marks the older slot, first in slot 1 and then in slot 2. In
// the last case 600 and 700 are both later, so slot 0 goes.
INSTANTIATE_TEST_SUITE_P(Slots, EffectSlotTest,
                         ::testing::Values(SlotCase{"SlotOneIsOlder", {500, 400, 600}, 1},
                                           SlotCase{"SlotTwoIsOlder", {500, 600, 400}, 2},
                                           SlotCase{"BothAreNewer", {500, 600, 700}, 0}),
                         [](const ::testing::TestParamInfo<SlotCase>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(WeaponTest, TheSameEffectReusesItsSlotAndAFailedAttachLeavesItFree) {
  CWeapon w;
  EXPECT_EQ(w.StartEffect(7, 3, false, false), -1);  // no animated-model description
  w.amModel.model = &desc_;
  // A second argument of -1 is refused even though the weapon now has a description.
  EXPECT_EQ(w.StartEffect(7, -1, false, false), -1);
  EXPECT_EQ(w.StartEffect(7, 3, false, false), 0);
  EXPECT_EQ(w.StartEffectInSlot(2, 8, 3, false, false), true);
  // Slot 1 is free at this point, yet the answer is 2: a slot already holding the same effect
  // comes before a free one.
  EXPECT_EQ(w.StartEffect(8, 3, false, false), 2);
  effects_.attachable = false;
  // The effect is created but cannot be attached, so the caller gets -1 although slot 1 was free.
  EXPECT_EQ(w.StartEffect(9, 3, false, false), -1);
  w.amModel.model = nullptr;
}

TEST_F(WeaponTest, TheHandOverEffectIsTheFirstRunningMarkedSlot) {
  CWeapon w;
  EXPECT_EQ(w.TakeHandOverEffect(), nullptr);
  w.amModel.model = &desc_;
  ASSERT_EQ(w.StartEffect(7, 3, false, false), 0);
  // The last argument marks the effect for handing over. The one in slot 0 runs as well but is
  // unmarked, so it is passed by.
  ASSERT_TRUE(w.StartEffectInSlot(1, 8, 3, false, true));
  WeaponEffectSlot* s = w.TakeHandOverEffect();
  ASSERT_EQ(s, &w.effectSlots[1]);
  // Taking sets the expiry to -1 and leaves the effect id in the slot for the taker to read.
  EXPECT_EQ(s->expiry, -1);
  EXPECT_EQ(s->effectId, 8);
  w.amModel.model = nullptr;
}

TEST_F(WeaponTest, ADamageEffectNamingNoEffectKeepsTheRunningOne) {
  Load(kFirst);
  CWeapon w;
  w.SetModel(kFirst, 0);
  int32_t running = 0;
  // The address of a local serves as the handle; the recording service takes any pointer that is
  // not null and not killed as running.
  w.damageEffect = &running;
  w.SpawnDamageEffect();
  EXPECT_EQ(w.damageEffect, &running);
  EXPECT_TRUE(effects_.killed.empty());
  // Taken back before the weapon is destroyed, since it points at a local and not at an effect.
  w.damageEffect = nullptr;
}

TEST_F(WeaponTest, ChildSlotsGrowToTheIndexAndStopAbove100) {
  CWeapon w;
  EXPECT_EQ(w.GetChildSlot(101), nullptr);
  // Asking for index 4 creates slots 0 to 4, so the count becomes 5 while the capacity becomes 8.
  // New slots start as null.
  CWeapon** slot = w.GetChildSlot(4);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(*slot, nullptr);
  EXPECT_EQ(w.childCount, 5);
  EXPECT_EQ(w.childCapacity, 8);
  // Index 100 is the highest accepted; 101 gave null above. From here on each slot is asked for
  // anew, and the pointer from before this growth is not used again.
  ASSERT_NE(w.GetChildSlot(100), nullptr);
  *w.GetChildSlot(2) = new CWeapon;
  // The child now belongs to the caller and its slot is empty. Putting it into slot 3 gives it
  // back to the parent.
  CWeapon* child = w.TakeChild(2);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(*w.GetChildSlot(2), nullptr);
  *w.GetChildSlot(3) = child;
  w.DeleteChildren();  // the child goes with it
  EXPECT_EQ(w.childCount, 0);
  EXPECT_EQ(w.children, nullptr);
}

// A seed whose first two draws give a horizontal speed below (or above) 0.04.
uint32_t SeedFor(bool slow) {
  // Seeds start at 1, which leaves 0 free to mean that none was found.
  for (uint32_t seed = 1; seed < 100000; ++seed) {
    CRandomGenerator r(seed);
    // The same formula for both axes, giving a value from -0.07 to 0.07. It has to match the first
    // two draws that Scatter makes, x before y.
    const float x = -0.07f + 0.14f * r.NextFloat();
    const float y = -0.07f + 0.14f * r.NextFloat();
    if ((x * x + y * y < 0.04f * 0.04f) == slow) return seed;
  }
  return 0;
}

TEST_F(WeaponTest, AScatteredWeaponFliesAsItsAmmoModelAtLeast004Sideways) {
  Load(kFirst);
  for (bool slow : {true, false}) {
    CWeapon w;
    w.SetModel(kFirst, 0);
    w.SetPositionXYZ(1.0f, 2.0f, 3.0f);
    const uint32_t seed = SeedFor(slow);
    ASSERT_NE(seed, 0u);
    // Set right before the launch. A draw between this line and Scatter would shift the sequence,
    // and the seed would no longer give the wanted speed.
    g_randomGenerator.SetSeed(seed);
    CProjectile* p = w.Scatter(true);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->modelIndex, kFirst);
    EXPECT_EQ(CProjectileSlots::GetInfo(p->slotIndex)->owner, nullptr);
    // A throw that is too slow gets 0.04 on both axes, not a speed of 0.04 in its old direction,
    // so it really flies at about 0.057.
    if (slow) {
      EXPECT_FLOAT_EQ(p->moveSpeed.x, 0.04f);
      EXPECT_FLOAT_EQ(p->moveSpeed.y, 0.04f);
    } else {
      // 0.0016 is the square of 0.04, which saves a square root.
      EXPECT_GE(p->moveSpeed.x * p->moveSpeed.x + p->moveSpeed.y * p->moveSpeed.y, 0.0016f);
    }
    EXPECT_GE(p->moveSpeed.z, 0.0f);
    // Frees the projectile before the next pass launches its own.
    CProjectileSlots::RemoveAll();
  }
}

// Slot 0 holds the default prop and four more fill the rest, one beyond that being refused. The
// scatter then shows which of them can leave the container.
TEST_F(WeaponTest, TheContainerKeepsFivePropsAndNeverDropsTheDefaultOne) {
  WeaponAccessoryContainer c;
  auto* own = new CWeapon;
  c.SetDefaultProp(own);
  EXPECT_EQ(c.currentSlot, 0);
  Load(kFirst);
  for (int32_t i = 1; i < WeaponAccessoryContainer::kSlots; ++i) {
    auto* w = new CWeapon;
    w->SetModel(kFirst, 0);
    EXPECT_EQ(c.AddProp(w), i);
  }
  CWeapon extra;
  // A full container answers with the slot count, 5, which is no valid index. It does not take the
  // prop, which is why one on the stack can be used here.
  EXPECT_EQ(c.AddProp(&extra), WeaponAccessoryContainer::kSlots);
  EXPECT_FALSE(c.HasFreeSlot());
  EXPECT_EQ(c.CountProps(), 5);
  // The default prop cannot be taken out, so the answer is null although the slot is filled.
  EXPECT_EQ(c.TakeProp(0), nullptr);
  EXPECT_EQ(c.FindByModel(kFirst), 1);
  EXPECT_EQ(c.GetProp(5), nullptr);
  // Slot 3 is about to be emptied by the scatter, and the current slot must then become -1 instead
  // of pointing at an empty one.
  c.currentSlot = 3;
  c.ScatterProps(1.0f);
  EXPECT_EQ(c.CountProps(), 1);
  EXPECT_EQ(c.GetProp(0), own);
  EXPECT_EQ(c.currentSlot, -1);
  // One projectile for each of the four props in slots 1 to 4.
  EXPECT_EQ(CProjectileSlots::s_launched, 4u);
  c.DeleteAll();
  // The default prop is not deleted by the container, so the test frees it afterwards.
  delete own;
}

TEST_F(WeaponTest, ScatteringWithNoChanceDropsNothing) {
  WeaponAccessoryContainer c;
  Load(kFirst);
  auto* w = new CWeapon;
  w->SetModel(kFirst, 0);
  c.AddProp(w);
  // Zero and a negative chance behave alike: the prop stays.
  for (float p : {0.0f, -1.0f}) c.ScatterProps(p);
  EXPECT_EQ(c.CountProps(), 1);
  c.DeleteAll();
}

// Writes its number to a shared log when rendered, so the log shows both who was called and in
// what order.
struct Track : FirstPersonRenderCallback {
  std::vector<int>* log = nullptr;
  int id = 0;
  void Render() override { log->push_back(id); }
};

TEST_F(WeaponTest, TheFirstPersonRegistryHoldsTenInOrder) {
  std::vector<int> log;
  Track tracks[11];
  for (int i = 0; i < 11; ++i) {
    tracks[i].log = &log;
    tracks[i].id = i;
  }
  // Add returns the place taken, 0 to 9. The eleventh callback gets -1 and is not stored.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(RenderFirstPersonRegistry::Add(&tracks[i]), i);
  EXPECT_EQ(RenderFirstPersonRegistry::Add(&tracks[10]), -1);
  RenderFirstPersonRegistry::Remove(&tracks[10]);  // not registered: nothing moves
  EXPECT_EQ(RenderFirstPersonRegistry::Count(), 10);
  RenderFirstPersonRegistry::Remove(&tracks[0]);
  // With the first one removed, the rest close up and keep their order: 1 to 9, one call each.
  RenderFirstPersonRegistry::RenderAll();
  ASSERT_EQ(log.size(), 9u);
  EXPECT_EQ(log.front(), 1);
  EXPECT_EQ(log.back(), 9);
}

// The player's weapon runs a quarter of the player's fade ahead of it and is whole at 255.
TEST(PlayerWeaponAlphaTest, TheWeaponFadesAheadOfThePlayer) {
  const struct {
    // These values fit (ped - 51) * 1.25, held at 0 from below: 127 gives 76 * 1.25 = 95 and 251
    // gives 250. For 254 the product is 253.75 and 254 is expected, so it is not simply cut off.
    // At 40 it would be negative and stays 0.
    uint8_t ped, weapon;
  } cases[] = {{255, 255}, {254, 254}, {251, 250}, {127, 95}, {51, 0}, {40, 0}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(PlayerWeaponAlpha(c.ped), c.weapon) << int(c.ped);
}

}  // namespace

namespace {

NiTransform MovedTo(float x, float y, float z) {
  NiTransform t;
  t.m_Translate = NiPoint3(x, y, z);
  return t;
}

// A holder and a weapon of one three-joint model with a "Muzzle" socket on joint 2, each with
// a clump of its own; the holder's joint 2 stands at (5, 0, 2).
struct HungWeaponTest : WeaponTest {
  AM_Model* model = nullptr;
  RwClumpModel* clump = nullptr;
  AM_RenObj holder;
  // The animation state is cleared and started anew, because the hierarchy and the model are taken
  // from the manager.
  void SetUp() override {
    WeaponTest::SetUp();
    ResetAnimationState();
    AM_Manager::Initialise();
    AM_Hierarchy* h = AM_Manager::TakeHierarchy();
    h->jointCount = 3;
    model = AM_Manager::TakeModel();
    model->hierarchy = h;
    model->socketOffsetCount = 1;
    model->socketOffsets = new AM_SocketOffSet[1];
    // Socket 0 of the model is joint 2. The holder and the weapon share the model, so this one
    // socket serves as the hand on one and the muzzle on the other.
    model->socketOffsets[0].jointIndex = 2;
    model->socketOffsets[0].nameKey = ComputeNameHash("Muzzle");
    clump = RwClumpModel::Create("hung");
    model->renderObject = clump;
    // These manager calls return 0 on success.
    ASSERT_EQ(AM_Manager::CreateRenObj(&holder, -1, model, false, false), 0);
    for (int j = 0; j < 3; ++j) holder.poseHierarchy->joints[j] = MovedTo(0, 0, float(j));
    // Replaces what the loop gave joint 2, moving the hand 5 units along x so that a point left in
    // the weapon's own space would be noticed.
    holder.poseHierarchy->joints[2] = MovedTo(5, 0, 2);
    holder.flags |= kRenObjAdvanced | kRenObjPosed;
  }
  // The animation state goes before the clump that its model still points to.
  void TearDown() override {
    ResetAnimationState();
    RwClumpModel::Destroy(clump);
    WeaponTest::TearDown();
  }
  // The weapon's joints j at (0, 0, j), hung on the holder's joint 2 by its root or by its
  // own socket 0.
  void Hang(CWeapon& w, bool bySocket) {
    // Each weapon gets a render object of its own, so its joints can be set without touching the
    // holder's.
    ASSERT_EQ(AM_Manager::CreateRenObj(&w.amModel, -1, model, false, false), 0);
    AM_Attachment* a = nullptr;
    // Null hangs the weapon by its root.
    AM_Socket* own = bySocket ? &model->socketOffsets[0] : nullptr;
    ASSERT_EQ(AM_Manager::AttachModel(&holder, 0, nullptr, &a, own, &w.amModel, nullptr), 0);
    // The weapon keeps a handle instead of the pointer, and 0 stands for not attached.
    w.attachment = AM_Manager::AttachmentHandle(a);
    // Hung by a socket, the attachment moved the joints into the world itself.
    if (!bySocket)
      for (int j = 0; j < 3; ++j) w.amModel.poseHierarchy->joints[j] = MovedTo(0, 0, float(j));
    w.amModel.flags |= kRenObjPosed;
  }
  // Detaches while the render object still exists, then releases that object. Needed before the
  // weapon goes out of scope.
  static void LetGo(CWeapon& w) {
    AM_Manager::DetachByHandle(w.attachment);
    w.attachment = 0;
    AM_Manager::ReleaseRenObj(&w.amModel, false);
  }
};

}  // namespace

TEST_F(HungWeaponTest, AWeaponsSocketIsAWorldPointHungByItsRootOrByItsOwnSocket) {
  struct Case {
    bool bySocket;
    float z;  // where its muzzle (its joint 2) lands
  };
  // By the root: the root sits on the holder's joint, the muzzle 2 above it. By its muzzle:
  // the muzzle sits on the holder's joint.
  for (const Case c : {Case{false, 4.0f}, Case{true, 2.0f}}) {
    // A new weapon for each pass, so the first way of hanging leaves nothing behind for the
    // second.
    CWeapon w;
    Hang(w, c.bySocket);
    CVector at;
    ASSERT_TRUE(WeaponSocketPosition(&w, 0, &at)) << c.bySocket;
    EXPECT_NEAR(at.x, 5.0f, 1e-5f) << c.bySocket;
    EXPECT_NEAR(at.y, 0.0f, 1e-5f) << c.bySocket;
    EXPECT_NEAR(at.z, c.z, 1e-5f) << c.bySocket;
    EXPECT_FALSE(WeaponSocketPosition(&w, 1, &at)) << "no second socket";
    LetGo(w);
  }
}

namespace {
// Adds a log of the first-person switches to the recording service: true for shown, false for
// hidden.
struct ViewEffects : EffectRecord {
  std::vector<bool> firstPerson;
  void SetEffectFirstPerson(void*, bool on) override { firstPerson.push_back(on); }
};
}  // namespace

// Aiming through the first-person view takes the held weapon off its hand socket with its
// first-person effects shown, and puts it back with them hidden.
TEST_F(HungWeaponTest, TheViewTakesTheHeldWeaponOffItsHandSocketAndGivesItBack) {
  ViewEffects effects;
  // Takes the place of the fixture's effect service for this test. It is declared after the object
  // it points to, so it is undone first.
  ScopedService<EffectService> effectsGuard{&effects};
  ScopedProvider<WeaponService, WeaponProvider> weapons;
  CPed* ped = new CPed(kFirst, 0);
  ASSERT_NE(ped, nullptr);
  CWeapon* w = HeldWeaponEntityOf(ped->AsEntity(), true);
  ASSERT_NE(w, nullptr);
  svc::Weapons().HoldWeaponInView(ped, true);  // no model in hand: nothing
  Hang(*w, false);
  RwClumpModel* body = RwClumpModel::Create();
  // The held state is set up field by field and not through SetModel, so no model references are
  // taken. The same fields are put back by hand at the end.
  w->rwObject = body;
  w->modelIndex = kFirst;
  w->holderModel = &holder;
  w->holderSocket = 0;
  // The third argument marks the effect as a first-person one, the kind that the view shows and
  // hides.
  ASSERT_EQ(w->StartEffect(5, 0, true, false), 0);
  // Drops whatever starting the effect has logged, so that the checks below see the view's
  // switches alone.
  effects.firstPerson.clear();
  svc::Weapons().HoldWeaponInView(ped, true);
  EXPECT_EQ(w->attachment, 0);
  EXPECT_EQ(effects.firstPerson, std::vector<bool>{true});
  svc::Weapons().HoldWeaponInView(ped, false);
  EXPECT_NE(w->attachment, 0) << "back on the hand socket";
  EXPECT_EQ(effects.firstPerson, (std::vector<bool>{true, false}));
  // Effects are stopped while their service is still in place. The index and the clump are then
  // cleared before the ped is deleted, so the weapon does not let go of a model it holds no
  // reference on.
  w->StopAllEffects();
  w->modelIndex = -1;
  w->rwObject = nullptr;
  RwClumpModel::Destroy(body);
  LetGo(*w);
  w->holderModel = nullptr;
  delete ped;
}
