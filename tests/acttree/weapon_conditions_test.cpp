// Weapon conditions against a stand-in ped's weapons, inventory, attribute
// sets and the HUD's weapon selection.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <strings.h>

#include "acttree/conditions/weapon_condition_hooks.h"
#include "services/action_tree_service.h"
#include "services/animation_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "tests/acttree/ai_world_support.h"
#include "tests/support/scoped_service.h"

using cond_test::F;
using cond_test::Words;

namespace {
// The models need only be distinct. The pebbles have no name in ArmsModels and are reached through
// the slingshot's ammoWeapon.
constexpr int32_t kBat = 10, kSlingshot = 11, kPebbles = 12;
const HashID kHand = ComputeNameHash("R_Hand"), kBack = ComputeNameHash("Back");

struct Arms {
  ConditionWeaponState s;
  std::map<int32_t, ConditionObjectFacts> sets;
  std::map<int32_t, int32_t> ammo;
  int32_t focus = -1;
  bool loaded = true;
  // Neither starting value matches one that a case expects, so a check on them also shows that a
  // request was made.
  int32_t requestedModel = -99, requestedFlags = -1;
  int32_t lookups = 0;
  std::map<int32_t, bool> slotFlags;  // by model: the inventory slot's flag 2
  bool ownFlag = false;
  bool ranged = false;
};
// The services read through this pointer without a null check, so SetUp has to set it before any
// condition is evaluated.
Arms* g_arms = nullptr;

// Texts: "Bat" at 1, "any" at 5, "unarmed" at 9, "Ghost" at 17, "Slingshot" at 23.
uint32_t Slot(uint32_t offset) { return TreeBody::TextSlot(offset); }

// The stand-in's arms, as the attribute sets, the model table, the ped, the weapons, the HUD and
// the animated model give them.
struct ArmsSets : ActionTreeService {
  // The facts are copied out when the model has a set; otherwise the call fails and leaves them
  // alone. Cases use model 99 for a weapon without a set.
  bool ObjectFacts(int32_t m, ConditionObjectFacts* f) override {
    auto it = g_arms->sets.find(m);
    return it != g_arms->sets.end() && (*f = it->second, true);
  }
};
struct ArmsModels : WorldService {
  // Each call is counted, found or not, so a test can tell a cached name from a repeated search.
  // Case is ignored, and an unlisted name such as "Ghost" gives -1.
  int32_t WeaponModelIndex(const char* name) override {
    ++g_arms->lookups;
    if (strcasecmp(name, "Bat") == 0) return kBat;
    if (strcasecmp(name, "Slingshot") == 0) return kSlingshot;
    return -1;
  }
  bool ModelHasName(int32_t m, HashID key) override {
    return (m == kBat && key == ComputeNameHash("Bat")) ||
           (m == kSlingshot && key == ComputeNameHash("Slingshot"));
  }
};
struct ArmsPeds : ai_world::WorldPeds {
  bool WeaponState(CPed*, ConditionWeaponState* s) override { return *s = g_arms->s, true; }
  // The write goes back into the state that WeaponState reads, so a condition that changes the
  // desired weapon can be checked through s.desired.
  void SetDesiredWeapon(CPed*, int32_t m) override { g_arms->s.desired = m; }
};
struct ArmsWeapons : WeaponService {
  bool HeldWeaponFlag(CPed*, int32_t i) override { return i == 2 && g_arms->ownFlag; }
  // There are two answers here: the return value says whether the inventory has a slot for the
  // model, and flag holds the slot's own value. A slot whose flag is false is therefore different
  // from no slot at all.
  bool InventoryFlag(CPed*, int32_t m, int32_t i, bool* flag) override {
    auto it = g_arms->slotFlags.find(m);
    if (it == g_arms->slotFlags.end()) return false;
    *flag = i == 2 && it->second;
    return true;
  }
  int32_t AmmoCount(CPed*, int32_t m) override {
    auto it = g_arms->ammo.find(m);
    return it == g_arms->ammo.end() ? 0 : it->second;
  }
  // The request is recorded even when loaded is false, so a case can check what was asked for
  // while the models are still on their way.
  bool RequestWeaponModels(int32_t m, int32_t flags) override {
    g_arms->requestedModel = m;
    g_arms->requestedFlags = flags;
    return g_arms->loaded;
  }
  bool HasRangedWeapon(CPed*) override { return g_arms->ranged; }
};
struct ArmsHud : HudService {
  // The call succeeds even without a selection; a model of -1 is what says there is none.
  bool FocusWeapon(int32_t* m) override { return *m = g_arms->focus, true; }
};
struct ArmsSockets : AnimationService {
  // The hand gets index 4 and the back 7, so a case can place a weapon on a known socket. Any
  // other key gives -1, though the call itself succeeds.
  bool FindSocket(CPed*, HashID key, int32_t* index) override {
    *index = key == kHand ? 4 : key == kBack ? 7 : -1;
    return true;
  }
};

class WeaponConditionTest : public ai_world::AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    g_arms = &arms;
    // The last text starts at 22 and needs ten bytes with its terminator, so it ends at 32, within
    // the 40. A longer or additional text has to fit as well.
    body_.assign(40, 0);
    for (auto [at, text] : {std::pair<uint32_t, const char*>{0, "Bat"},
                            {4, "any"},
                            {8, "unarmed"},
                            {16, "Ghost"},
                            {22, "Slingshot"}})
      std::memcpy(body_.data() + at, text, std::strlen(text) + 1);
  }
  void TearDown() override {
    g_arms = nullptr;
    AIWorldTest::TearDown();
  }
  // Builds a tree over the texts for a single evaluation. The condition is made anew on each call,
  // so nothing it caches carries over to the next case.
  bool Named(ai_world::Actor& a, const char* kind, std::vector<uint8_t> params) {
    TreeBody tree(body_.data(), static_cast<uint32_t>(body_.size()));
    return Eval(a, kind, std::move(params), nullptr, &tree);
  }
  // The starting state of every case. The bat is hand-held, has both sockets and wears out at 3
  // hits; the slingshot is throwable, shoots pebbles and leaves its threshold at the default. The
  // pebbles have a set with no fields filled in.
  Arms Base() {
    Arms a;
    ConditionObjectFacts bat;
    bat.handHeld = true;
    bat.inventoryValue = 5;
    bat.sockets[0] = kHand;
    bat.sockets[1] = kBack;
    bat.damageThreshold = 3;
    bat.usableOnBike = true;
    a.sets[kBat] = bat;
    ConditionObjectFacts sling;
    sling.throwable = true;
    sling.ammoWeapon = kPebbles;
    sling.firedWhenDropped = true;
    a.sets[kSlingshot] = sling;
    a.sets[kPebbles] = ConditionObjectFacts{};
    return a;
  }
  ArmsSets sets_;
  ArmsModels models_;
  ArmsPeds peds_;
  ArmsWeapons weapons_;
  ArmsHud hud_;
  ArmsSockets sockets_;
  ScopedService<ActionTreeService> setsGuard_{&sets_};
  ScopedService<WorldService> modelsGuard_{&models_};
  ScopedService<PedService> pedGuard_{&peds_};
  ScopedService<WeaponService> weaponGuard_{&weapons_};
  ScopedService<HudService> hudGuard_{&hud_};
  ScopedService<AnimationService> socketGuard_{&sockets_};
  Arms arms;
  std::vector<uint8_t> body_;
};

// One evaluation: the record's words, the state to arrange, the expected result and an optional
// check of side effects. A null arrange leaves the Base state as it is.
struct Case {
  std::string what;
  const char* kind;
  std::vector<uint8_t> params;
  std::function<void(Arms&, ai_world::Actor&)> arrange;
  bool expected;
  std::function<void(const Arms&)> check = nullptr;
};

TEST_F(WeaponConditionTest, KindsReadTheWeaponsAndTheirSets) {
  // kNone is the word 0, meaning no name, and differs from Slot(0), the slot of the bat's name.
  // kUnset fills the third word of the WeaponDesired and WeaponLast records and marks a name that
  // has not been looked up yet.
  const uint32_t kNone = 0, kExpect = 1, kAny = Slot(4), kUnarmed = Slot(8), kBatName = Slot(0);
  const uint32_t kGhost = Slot(16), kSling = Slot(22), kUnset = static_cast<uint32_t>(-1000);
  using A = ai_world::Actor;
  // These return an arrange function for the common case of changing a single field; the number is
  // captured by value, so it outlives the call.
  auto desired = [](int32_t d) { return [d](Arms& a, A&) { a.s.desired = d; }; };
  auto held = [](int32_t h) { return [h](Arms& a, A&) { a.s.held = h; }; };
  // In the count, ammunition and age records, the word after the number picks the comparison: with
  // 3 the value must be greater, as 3 > 2 for the bat, and with 0 equal, as 4 pebbles for 4. In
  // WeaponCount a last word of 0x0100 changes the test: 2 pebbles pass although 5 is written. The
  // age case wraps on purpose: at a clock of 1000, a creation time of 1000u - 6000u gives an age
  // of 6000.
  const std::vector<Case> cases = {
      {"any weapon desired", "WeaponDesired", Words({kNone, kExpect, kUnset}), desired(kBat), true},
      {"none desired", "WeaponDesired", Words({kNone, kExpect, kUnset}), desired(0), false},
      {"none desired, expecting none", "WeaponDesired", Words({kNone, 0, kUnset}), desired(0),
       true},
      {"the named one", "WeaponDesired", Words({kBatName, kExpect, kUnset}), desired(kBat), true},
      {"another one", "WeaponDesired", Words({kBatName, kExpect, kUnset}), desired(kSlingshot),
       false},
      {"any", "WeaponDesired", Words({kAny, kExpect, kUnset}), desired(kSlingshot), true},
      {"unarmed desired by name", "WeaponDesired", Words({kUnarmed, kExpect, kUnset}), desired(-1),
       true},
      {"the last weapon", "WeaponLast", Words({kBatName, kExpect, kUnset}),
       [](Arms& a, A&) { a.s.last = kBat; }, true},
      {"no last weapon", "WeaponLast", Words({kNone, kExpect, kUnset}),
       [](Arms& a, A&) { a.s.last = 0; }, false},
      {"both sockets", "WeaponDesiredSocket", Words({kHand, kBack}), desired(kBat), true},
      {"the first socket", "WeaponDesiredSocket", Words({kHand, 0}), desired(kBat), true},
      {"a wrong second socket", "WeaponDesiredSocket", Words({0, kHand}), desired(kBat), false},
      {"no sockets asked", "WeaponDesiredSocket", Words({0, 0}), desired(kBat), false},
      {"no desire, no sockets", "WeaponDesiredSocket", Words({kHand, 0}), desired(0), false},
      {"nothing desired is equipped", "WeaponDesiredIsEquiped", {}, desired(0), true},
      {"unarmed reached",
       "WeaponDesiredIsEquiped",
       {},
       desired(-1),
       true,
       [](const Arms& a) { EXPECT_EQ(a.s.desired, 0) << "reset"; }},
      {"still holding another",
       "WeaponDesiredIsEquiped",
       {},
       [](Arms& a, A&) {
         // Something is desired and something is held, but the models differ, so an answer based
         // on holding any weapon at all would fail here.
         a.s.desired = kBat;
         a.s.held = kSlingshot;
       },
       false},
      {"not the player", "WeaponDesiredIsFocusWeapon", Words({1}), nullptr, false},
      {"no focus weapon", "WeaponDesiredIsFocusWeapon", Words({1}),
       [](Arms&, A& p) { p.ped.facts.Faction = 13; }, true},
      {"the focus weapon adopted", "WeaponDesiredIsFocusWeapon", Words({1}),
       [](Arms& a, A& p) {
         // Faction 13 is what makes the ped count as the player; the case above leaves it unset
         // and gets false. The result here is still false, because the desired weapon differed
         // when the condition was asked, but the selection has been written to it.
         p.ped.facts.Faction = 13;
         a.focus = kSlingshot;
         a.s.desired = kBat;
       },
       false, [](const Arms& a) { EXPECT_EQ(a.s.desired, kSlingshot); }},
      {"the focus weapon not adopted", "WeaponDesiredIsFocusWeapon", Words({0}),
       [](Arms& a, A& p) {
         // The same state as the case before, with the record's word at 0: the mismatch is
         // reported and the desired weapon is left alone.
         p.ped.facts.Faction = 13;
         a.focus = kSlingshot;
         a.s.desired = kBat;
       },
       false, [](const Arms& a) { EXPECT_EQ(a.s.desired, kBat); }},
      {"models of the desired weapon, quickly", "WeaponModelRequest", Words({kNone, 1}),
       desired(kBat), true,
       [](const Arms& a) {
         // With no name in the record, the desired weapon is the one requested. The second word
         // turns into request flags, 12 when it is 1 and 0 when it is 0.
         EXPECT_EQ(a.requestedModel, kBat);
         EXPECT_EQ(a.requestedFlags, 12);
       }},
      {"models on their way", "WeaponModelRequest", Words({kSling, 0}),
       [](Arms& a, A&) { a.loaded = false; }, false,
       [](const Arms& a) {
         EXPECT_EQ(a.requestedModel, kSlingshot);
         EXPECT_EQ(a.requestedFlags, 0);
       }},
      {"a weapon to set up",
       "WeaponNeedInit",
       {},
       [](Arms& a, A&) { a.s.initMarker = -1.0f; },
       true},
      {"a weapon set up", "WeaponNeedInit", {}, nullptr, false},
      {"an inventory weapon", "WeaponIsInventory", {}, held(kBat), true},
      {"unarmed is no inventory weapon", "WeaponIsInventory", {}, nullptr, false},
      {"a throwable", "WeaponIsThrowable", {}, held(kSlingshot), true},
      {"no set: throwable", "WeaponIsThrowable", {}, held(99), true},
      {"the inventory's flag", "WeaponFlags", Words({0, 2}),
       [](Arms& a, A&) {
         // The weapon's own flag stays false, so a true result must come from the inventory slot.
         a.s.held = kBat;
         a.slotFlags[kBat] = true;
       },
       true},
      {"the inventory's flag wins", "WeaponFlags", Words({0, 2}),
       [](Arms& a, A&) {
         // The slot says false and the weapon says true. The slot decides, so the fallback must
         // depend on the slot being absent, not on its flag being false.
         a.s.held = kBat;
         a.slotFlags[kBat] = false;
         a.ownFlag = true;
       },
       false},
      {"no slot: the weapon's own flag", "WeaponFlags", Words({0, 2}),
       [](Arms& a, A&) {
         // Without an entry in slotFlags, InventoryFlag fails and the held weapon's flag is used.
         a.s.held = kBat;
         a.ownFlag = true;
       },
       true},
      {"unarmed on a bike", "WeaponCanBeUsedOnBike", {}, nullptr, true},
      {"no set on a bike", "WeaponCanBeUsedOnBike", {}, held(99), false},
      {"a bat on a bike", "WeaponCanBeUsedOnBike", {}, held(kBat), true},
      {"fired when dropped", "IsWeaponFiredWhenDropped", {}, held(kSlingshot), true},
      {"no set, not fired", "IsWeaponFiredWhenDropped", {}, held(99), false},
      {"an unlisted weapon counts none", "WeaponCount", Words({kGhost, F(0.0f), 0, 1}), nullptr,
       true, [](const Arms& a) { EXPECT_EQ(a.s.desired, -1) << "set to unarmed"; }},
      {"enough ammunition", "WeaponCount", Words({kBatName, F(2.0f), 3, 1}),
       [](Arms& a, A&) { a.ammo[kBat] = 3; }, true,
       [](const Arms& a) { EXPECT_EQ(a.s.desired, kBat); }},
      {"models not loaded", "WeaponCount", Words({kBatName, F(2.0f), 3, 0}),
       [](Arms& a, A&) {
         // Three units would satisfy the comparison with 2, so the missing models alone make this
         // false.
         a.ammo[kBat] = 3;
         a.loaded = false;
       },
       false},
      {"no pebbles for the slingshot", "WeaponCount", Words({kSling, F(0.0f), 3, 0x0100}),
       [](Arms& a, A&) { a.ammo[kSlingshot] = 1; }, false},
      {"pebbles for the slingshot", "WeaponCount", Words({kSling, F(5.0f), 3, 0x0100}),
       [](Arms& a, A&) { a.ammo[kPebbles] = 2; }, true},
      {"unarmed, no name", "WeaponEquiped", Words({kNone, 1}), nullptr, true},
      {"unarmed by name", "WeaponEquiped", Words({kUnarmed, 1}), nullptr, true},
      {"unarmed, a name", "WeaponEquiped", Words({kBatName, 1}), nullptr, false},
      {"armed, a name required", "WeaponEquiped", Words({kNone, 1}), held(kBat), false},
      {"armed, no name required", "WeaponEquiped", Words({kNone, 0}), held(kBat), true},
      {"armed, any", "WeaponEquiped", Words({kAny, 1}), held(kBat), true},
      {"armed, its name", "WeaponEquiped", Words({kBatName, 1}), held(kBat), true},
      {"the last weapon's name", "WeaponEquiped", Words({kSling, 0x0101}),
       [](Arms& a, A&) {
         // The word 0x0101 sets two separate bytes, and the second turns the question to the last
         // weapon. The held bat would not match the slingshot's name.
         a.s.held = kBat;
         a.s.last = kSlingshot;
       },
       true},
      {"hand-held", "WeaponEquipedType", Words({2, 0}), held(kBat), true},
      {"throwable", "WeaponEquipedType", Words({0, 0}), held(kSlingshot), true},
      {"throwable and hand-held", "WeaponEquipedType", Words({1, 0}), held(kSlingshot), false},
      {"another type", "WeaponEquipedType", Words({4, 0}), held(kBat), false},
      {"unarmed has no type", "WeaponEquipedType", Words({2, 0}), nullptr, false},
      {"hanging from its socket", "WeaponEquipedSocket", Words({1, 0, 0}),
       [](Arms& a, A&) {
         // Index 4 is what FindSocket gives for the bat's first socket, so the weapon hangs where
         // its set says it should.
         a.s.held = kBat;
         a.s.socketIndex = 4;
       },
       true},
      {"the record's socket", "WeaponEquipedSocket", Words({0, kBack, 0}), held(kBat), false},
      {"the last weapon never", "WeaponEquipedSocket", Words({1, 0, 1}), held(kBat), false},
      {"worn out",
       "WeaponDamaged",
       {},
       [](Arms& a, A&) {
         // The hit count only has to reach the threshold: 3 hits against 3 is worn out, and the
         // next case's 2 hits are not.
         a.s.held = kBat;
         a.s.hitCount = 3;
       },
       true},
      {"still whole",
       "WeaponDamaged",
       {},
       [](Arms& a, A&) {
         a.s.held = kBat;
         a.s.hitCount = 2;
       },
       false},
      {"no threshold",
       "WeaponDamaged",
       {},
       [](Arms& a, A&) {
         // The slingshot's set gives no threshold, so hits do not wear it out; the 2 here would
         // otherwise be compared with a default.
         a.s.held = kSlingshot;
         a.s.hitCount = 2;
       },
       false},
      {"a weapon in hand counts one", "WeaponAmmo", Words({F(0.0f), 3, 0}), held(kBat), true},
      {"unarmed has none", "WeaponAmmo", Words({F(0.0f), 3, 0}), nullptr, false},
      {"the slingshot counts pebbles", "WeaponAmmo", Words({F(4.0f), 0, 0}),
       [](Arms& a, A&) {
         // The held slingshot has no ammunition entry of its own, so the 4 that is matched must
         // come from the pebbles.
         a.s.held = kSlingshot;
         a.ammo[kPebbles] = 4;
       },
       true},
      {"the focus weapon, not the player", "WeaponAmmo", Words({F(-1.0f), 3, 1}), nullptr, false},
      {"the focus weapon", "WeaponAmmo", Words({F(6.0f), 0, 1}),
       [](Arms& a, A& p) {
         // The ped holds nothing here. The third word makes the condition count the selected
         // weapon's ammunition instead of the held one's.
         p.ped.facts.Faction = 13;
         a.focus = kBat;
         a.ammo[kBat] = 6;
       },
       true},
      {"old enough", "PropLifeTime", Words({F(5000.0f), 3}),
       [](Arms& a, A&) { a.s.createdMs = 1000u - 6000u; }, true},
      {"still new", "PropLifeTime", Words({F(5000.0f), 3}), [](Arms& a, A&) { a.s.createdMs = 0; },
       false},
      {"a ranged weapon", "HasRangedWeapon", {}, [](Arms& a, A&) { a.ranged = true; }, true},
  };
  for (const Case& k : cases) {
    // A fresh world and fresh arms for each case keep the peds and written-back values of one from
    // reaching the next. The world is replaced before the actor is added, since the reference
    // belongs to the new one.
    world = ai_world::World{};
    ai_world::Actor& me = world.Add(0, 0);
    arms = Base();
    if (k.arrange) k.arrange(arms, me);
    EXPECT_EQ(Named(me, k.kind, k.params), k.expected) << k.kind << ": " << k.what;
    // The check runs after the evaluation because it looks at what the condition wrote, such as a
    // new desired weapon or a model request.
    if (k.check) k.check(arms);
  }
}

TEST_F(WeaponConditionTest, NamesAreLookedUpOnce) {
  ai_world::Actor& me = world.Add(0, 0);
  arms = Base();
  arms.s.desired = kBat;
  // Unlike Named, this keeps one condition and its record across evaluations, which is what lets a
  // cached model be reused.
  cond_test::Stored stored("WeaponDesired", Words({Slot(0), 1, static_cast<uint32_t>(-1000)}));
  TreeBody tree(body_.data(), static_cast<uint32_t>(body_.size()));
  stored.condition->SetTreeBody(&tree);
  ActionContext context;
  context.Ped = &me.ped;
  EXPECT_TRUE(stored.Evaluate(&context));
  EXPECT_TRUE(stored.Evaluate(&context));
  // Two evaluations and one search: the second took the model from the record.
  EXPECT_EQ(arms.lookups, 1);
  int32_t cache = 0;
  // The found model has replaced the unset marker in the record itself. It is copied out of the
  // byte buffer to avoid reading an integer through a pointer of another type.
  std::memcpy(&cache, stored.image.data() + 12, 4);
  EXPECT_EQ(cache, kBat);

  // Made in code: expect 1 and the cache unset.
  std::unique_ptr<TrackOrCondition> made(
      gConditionRegistry.CreateTrack(ComputeNameHash("WeaponLast")));
  // This condition has no tree body and no name, so any last weapon at all satisfies it.
  arms.s.last = kSlingshot;
  EXPECT_TRUE(static_cast<Condition*>(made.get())->Evaluate(&context));
  for (const char* kind : {"WeaponDesired", "WeaponCount", "WeaponEquiped", "WeaponAmmo",
                           "PropLifeTime", "WeaponDesiredIsEquiped", "HasRangedWeapon"}) {
    cond_test::Stored none(kind, {});
    // A context without a ped must give false for every kind listed. WeaponDesiredIsEquiped is the
    // telling one, because it is true for a ped that desires nothing.
    ActionContext empty;
    EXPECT_FALSE(none.Evaluate(&empty)) << kind << ": no ped";
  }
}
}  // namespace
