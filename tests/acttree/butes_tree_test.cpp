// The attribute-set tree built from a GlobalsBank tree: groups mirror the
// nodes, look-ups walk group names, defaults come from the global group, and
// object and projectile sets bind their names once.
#include "acttree/nodes/butes_tree.h"

#include <gtest/gtest.h>

#include "services/audio_service.h"
#include "services/effect_service.h"
#include "tests/acttree/act_test_support.h"
#include "tests/support/scoped_service.h"

namespace {

// Tests how a loaded tree becomes groups of attribute sets, and how those groups are searched.
// Build wraps the given nodes in a bank, loads them and builds the sets; the tests then search by
// a path of hashed names that starts below the global group. Look-ups by path do not fall back to
// the global group, whereas object sets use its projectile set when they name none. Object and
// projectile sets have a second stage, Resolve, which turns their names into pointers, ids and
// keys. One test works on a group by itself, and another on the callback list.
HashID Key(const char* name) { return ComputeNameHash(name); }

class ButesTreeTest : public ActTreeTest {
 protected:
  // The set tree is global, so it is emptied here before the base fixture clears up its own part.
  void TearDown() override {
    ResetButesTree();
    ActTreeTest::TearDown();
  }
  // Loads the tree under Global and builds the sets from it.
  void Build(ActTreeWriter& w, ActNodeSpec globals) {
    w.SetRoot(ActNodeSpec::Bank("GlobalsBank").Add(std::move(globals)));
    ASSERT_NE(Load(w.Build()), nullptr);
    BuildGlobalButes();
  }
  // Keys go straight into the path's inline array with no bound check, so a list must fit it; the
  // longest used here has five names. The empty path is written as HashIDPath{} instead.
  static HashIDPath Path(std::initializer_list<const char*> names) {
    HashIDPath p;
    p.count = 0;
    for (const char* n : names) p.inlineKeys[p.count++] = Key(n);
    return p;
  }
};

TEST_F(ButesTreeTest, GroupsMirrorTheNodesAndTheFirstSetOfATypeWins) {
  ActTreeWriter w;
  const int first = w.AddTemplate("ObjectButes", {ActPatch::U32(52, 7)});
  const int second = w.AddTemplate("ObjectButes", {ActPatch::U32(52, 8)});
  // This track is not an attribute set, but it still takes up entry 0, which moves the two object
  // sets to entries 1 and 2.
  const int played = w.AddTemplate("Sequence", {});
  const int shot = w.AddTemplate("FightCamButes", {});
  Build(w, ActNodeSpec::Playable("Globals")
               .Plays(played)
               .Plays(first)
               .Plays(second)
               .Add(ActNodeSpec::Bank("Items").Add(ActNodeSpec::Leaf("apple").Plays(second)))
               .Add(ActNodeSpec::Bank("FightCamShots")
                        .Add(ActNodeSpec::Leaf("RegularInside").Plays(shot))
                        .Add(ActNodeSpec::Leaf("SocialInside").Plays(shot))));
  ButesGroup* global = GetGlobalButesGroup();
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(global->Name(), Key("Globals"));
  ASSERT_EQ(global->EntryCount(), 3u);
  // The played track was destroyed and its entry left empty.
  EXPECT_EQ(global->GetEntry(0)->butes, nullptr);
  EXPECT_EQ(global->GetEntry(0)->typeKey, static_cast<HashID>(-1));
  Butes* found = FindButes(HashIDPath{}, Key("ObjectButes"));
  ASSERT_NE(found, nullptr);
  // Both object sets are in the group. The search returns entry 1, whose authored value is 7, and
  // not entry 2, which holds 8.
  EXPECT_EQ(found, global->GetEntryButes(1));
  EXPECT_EQ(found->Image().Get<int32_t>(52), 7);
  EXPECT_EQ(found, GetDefaultButes(ButesType::ObjectButes));
  // Defaults under the authored fields.
  EXPECT_EQ(found->Image().Get<int32_t>(32), 2);
  EXPECT_EQ(found->Image().Get<float>(68), 0.1f);
  // The tree does hold sets of this type, but under FightCamShots; defaults come from the global
  // group alone.
  EXPECT_EQ(GetDefaultButes(ButesType::FightCamButes), nullptr);

  Butes* apple = FindButes(Path({"Items", "apple"}), Key("ObjectButes"));
  ASSERT_NE(apple, nullptr);
  // The value 8 shows that the set came from the apple group and not from the global one, which
  // would give 7.
  EXPECT_EQ(apple->Image().Get<int32_t>(52), 8);
  // Neither an unknown group nor a type absent from a known group falls back to the global object
  // set.
  EXPECT_EQ(FindButes(Path({"Items", "pear"}), Key("ObjectButes")), nullptr);
  EXPECT_EQ(FindButes(Path({"Items", "apple"}), Key("PickupButes")), nullptr);

  EXPECT_EQ(CountButesGroups(Path({"FightCamShots"})), 2);
  EXPECT_EQ(CountButesGroups(Path({"NoSuchGroup"})), 0);
  EXPECT_NE(FindButesInGroup(Path({"FightCamShots"}), 1, Key("FightCamButes")), nullptr);
  // Two child groups make 0 and 1 the valid indexes. Index 2 is one past the end, and 0xFFFFFFFF
  // is what -1 becomes when unsigned.
  EXPECT_EQ(FindButesInGroup(Path({"FightCamShots"}), 2, Key("FightCamButes")), nullptr);
  EXPECT_EQ(FindButesInGroup(Path({"FightCamShots"}), 0xFFFFFFFFu, Key("FightCamButes")), nullptr);
}

TEST_F(ButesTreeTest, SearchByGroupNameSkipsAGroupWithoutTheType) {
  ActTreeWriter w;
  const int prop = w.AddTemplate("PropButes", {});
  const int other = w.AddTemplate("PickupButes", {});
  Build(w, ActNodeSpec::Playable("Globals").Add(ActNodeSpec::Bank("Props").Add(
               ActNodeSpec::Bank("Info")
                   .Add(ActNodeSpec::Playable("crate").Plays(other).Add(
                       ActNodeSpec::Bank("Kinds").Add(ActNodeSpec::Leaf("crate").Plays(prop))))
                   .Add(ActNodeSpec::Leaf("default").Plays(prop)))));
  Butes* deep = FindButesByGroupName(Path({"Props", "Info"}), Key("crate"), Key("PropButes"));
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep, FindButes(Path({"Props", "Info", "crate", "Kinds", "crate"}), Key("PropButes")));
  // An unknown name gives null even though a group called default sits beside it; choosing that
  // one is left to the caller. A starting path that does not exist also gives null.
  EXPECT_EQ(FindButesByGroupName(Path({"Props", "Info"}), Key("barrel"), Key("PropButes")),
            nullptr);
  EXPECT_EQ(FindButesByGroupName(Path({"Props", "Nothing"}), Key("crate"), Key("PropButes")),
            nullptr);
}

TEST_F(ButesTreeTest, WithoutTheTreeEveryLookupIsEmpty) {
  // Nothing has been loaded at this point, so building must cope with having no tree and leave no
  // global group behind.
  BuildGlobalButes();
  EXPECT_EQ(GetGlobalButesGroup(), nullptr);
  for (int32_t i = 0; i < kButesTypeCount; ++i)
    EXPECT_EQ(GetDefaultButes(static_cast<ButesType>(i)), nullptr) << i;
  EXPECT_EQ(FindButes(HashIDPath{}, Key("ObjectButes")), nullptr);
  EXPECT_EQ(CountButesGroups(HashIDPath{}), 0);
  EXPECT_EQ(FindButesInGroup(HashIDPath{}, 0, Key("ObjectButes")), nullptr);
  EXPECT_EQ(FindButesByGroupName(HashIDPath{}, Key("Globals"), Key("ObjectButes")), nullptr);
}

TEST_F(ButesTreeTest, AllocatingAgainDestroysWhatTheGroupHeld) {
  ButesGroup g;
  g.AllocateChildren(2);
  g.GetChild(1)->SetName(Key("b"));
  g.AllocateEntries(1);
  // The group takes over the new set and destroys it on the next allocation, so the test never
  // deletes it.
  g.SetEntry(0, Key("ObjectButes"), new ObjectButes);
  EXPECT_EQ(g.FindChild(Key("b")), g.GetChild(1));
  EXPECT_NE(g.FindButes(Key("ObjectButes")), nullptr);
  g.AllocateChildren(1);
  g.AllocateEntries(0);
  EXPECT_EQ(g.ChildCount(), 1u);
  // The old child named b is gone, and its replacement starts with -1 as its name until one is
  // set.
  EXPECT_EQ(g.GetChild(0)->Name(), static_cast<HashID>(-1));
  EXPECT_EQ(g.FindChild(Key("b")), nullptr);
  // Allocating zero entries is a valid way to empty the group.
  EXPECT_EQ(g.EntryCount(), 0u);
  EXPECT_EQ(g.FindButes(Key("ObjectButes")), nullptr);
}

TEST_F(ButesTreeTest, CallbacksAreRemovedOnlyWhenFunctionAndDataMatch) {
  auto f = [](void*) {};
  auto g = [](void*) {};
  int a = 0, b = 0;
  ButesCallback* first = AddButesCallback(f, &a);
  ButesCallback* second = AddButesCallback(g, &b);
  // New callbacks go to the head of the list, so the one added last is found first.
  EXPECT_EQ(ButesCallbackList(), second);
  EXPECT_EQ(second->next, first);
  // These two calls each match one callback by function and another by data. Neither may remove
  // anything.
  RemoveButesCallback(f, &b);
  RemoveButesCallback(g, &a);
  EXPECT_EQ(ButesCallbackList(), second);
  RemoveButesCallback(g, &b);
  // Removing the head makes the next callback the new head, with nothing after it.
  EXPECT_EQ(ButesCallbackList(), first);
  EXPECT_EQ(first->next, nullptr);
}

TEST_F(ButesTreeTest, ObjectSetsBindTheirProjectileWeaponAndPickupOnce) {
  ActTreeWriter w;
  const int fallback = w.AddTemplate("ProjectileButes", {});
  const int rock = w.AddTemplate("ProjectileButes", {ActPatch::F32(24, 0.5f)});
  const int pickup = w.AddTemplate("PickupButes", {});
  const int plain = w.AddTemplate("ObjectButes", {});
  // Offset 80 names the projectile set, looked up under Weapons and Projectiles; offset 92 names
  // the pickup set under PickupData.
  const int named =
      w.AddTemplate("ObjectButes", {ActPatch::Text(80, "Rock"), ActPatch::Text(92, "Ammo")});
  const int lost = w.AddTemplate("ObjectButes", {ActPatch::Text(80, "NoSuchProjectile")});
  Build(w, ActNodeSpec::Playable("Globals")
               .Plays(fallback)
               .Add(ActNodeSpec::Bank("Weapons").Add(
                   ActNodeSpec::Bank("Projectiles").Add(ActNodeSpec::Leaf("Rock").Plays(rock))))
               .Add(ActNodeSpec::Bank("PickupData").Add(ActNodeSpec::Leaf("Ammo").Plays(pickup)))
               .Add(ActNodeSpec::Bank("Items")
                        .Add(ActNodeSpec::Leaf("plain").Plays(plain))
                        .Add(ActNodeSpec::Leaf("named").Plays(named))
                        .Add(ActNodeSpec::Leaf("lost").Plays(lost))));
  struct Case {
    const char* item;
    Butes* projectile;
    Butes* pickup;
  } cases[] = {
      {"plain", GetDefaultButes(ButesType::ProjectileButes), nullptr},
      {"named", FindButes(Path({"Weapons", "Projectiles", "Rock"}), Key("ProjectileButes")),
       FindButes(Path({"PickupData", "Ammo"}), Key("PickupButes"))},
      {"lost", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    auto* set = static_cast<ObjectButes*>(FindButes(Path({"Items", c.item}), Key("ObjectButes")));
    ASSERT_NE(set, nullptr) << c.item;
    // The weapon index tells the stages apart: -2 before Resolve, and -1 afterwards when there is
    // no weapon model.
    EXPECT_EQ(set->WeaponModelIndex(), -2) << c.item;
    set->Resolve();
    EXPECT_EQ(set->GetProjectileButes(), c.projectile) << c.item;
    EXPECT_EQ(set->GetPickupButes(), c.pickup) << c.item;
    EXPECT_EQ(set->WeaponModelIndex(), -1) << c.item;
    // Bound once: a second call keeps the answer.
    set->Resolve();
    EXPECT_EQ(set->GetProjectileButes(), c.projectile) << c.item;
  }
  // Without this check the plain case could pass by comparing null with null.
  EXPECT_NE(cases[0].projectile, nullptr);
  EXPECT_NE(cases[1].projectile, cases[0].projectile);
}

TEST_F(ButesTreeTest, ProjectileSetsBindNamesAndBuildTheirColour) {
  struct Effects : EffectService {
    // Only "Sparks" has an id; other names get 0xFFFF, the value also expected for a set with no
    // name in that place.
    uint16_t EffectDefinitionId(const char* name) override {
      return std::string_view(name) == "Sparks" ? 12 : 0xFFFF;
    }
  } effects;
  struct Audio : AudioService {
    // Any name gives 40, so a different result means that the service's answer was not used.
    int32_t SoundId(const char*) override { return 40; }
  } audio;
  ScopedService<EffectService> effectsGuard{&effects};
  ScopedService<AudioService> audioGuard{&audio};
  ActTreeWriter w;
  // Offsets 164 and 84 feed effects 0 and 1, while 28, 32 and 36 feed the first three colour
  // channels. Channel 3 at 40 is left at its default of 255.
  const int shot = w.AddTemplate(
      "ProjectileButes", {ActPatch::Text(164, "Sparks"), ActPatch::Text(84, "Nothing"),
                          ActPatch::Text(180, "Egg"), ActPatch::Text(184, "EggSplat"),
                          ActPatch::U32(28, 10), ActPatch::U32(32, 20), ActPatch::U32(36, 0x130)});
  const int clear = w.AddTemplate("ProjectileButes", {ActPatch::U32(40, 0)});
  Build(w, ActNodeSpec::Playable("Globals").Add(ActNodeSpec::Bank("Shots")
                                                    .Add(ActNodeSpec::Leaf("egg").Plays(shot))
                                                    .Add(ActNodeSpec::Leaf("clear").Plays(clear))));
  auto* egg =
      static_cast<ProjectileButes*>(FindButes(Path({"Shots", "egg"}), Key("ProjectileButes")));
  ASSERT_NE(egg, nullptr);
  // Before Resolve the fields hold markers, 0xFFFE for the effect and 1 for the sound, so they
  // must not be read as real ids yet.
  EXPECT_EQ(egg->EffectId(0), 0xFFFE);
  EXPECT_EQ(egg->SoundId(), 1);
  egg->Resolve();
  EXPECT_EQ(egg->NameKey(), Key("Egg"));
  EXPECT_EQ(egg->EffectId(0), 12);
  EXPECT_EQ(egg->EffectId(1), 0xFFFF);  // a name with no definition
  EXPECT_EQ(egg->EffectId(2), 0xFFFF);  // no name
  EXPECT_EQ(egg->SoundId(), 40);
  EXPECT_EQ(egg->Colour(0), 10);
  EXPECT_EQ(egg->Colour(1), 20);
  EXPECT_EQ(egg->Colour(2), 0x30);  // the channel's low byte
  EXPECT_EQ(egg->Colour(3), 255);

  // Alpha 0 keeps the marker: the colour is built again on every call.
  auto* see =
      static_cast<ProjectileButes*>(FindButes(Path({"Shots", "clear"}), Key("ProjectileButes")));
  ASSERT_NE(see, nullptr);
  see->Resolve();
  EXPECT_EQ(see->Colour(0), 255);
  // Changing the image after the first Resolve shows the rebuild: channel 0 goes from its default
  // 255 to 7 on the second call.
  see->Image().Set<int32_t>(28, 7);
  see->Resolve();
  EXPECT_EQ(see->Colour(0), 7);
  EXPECT_EQ(see->NameKey(), 0u);
  EXPECT_EQ(see->SoundId(), 0);
}

}  // namespace
