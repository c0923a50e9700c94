// The registries and the kind table they are filled from.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "acttree/registered_kinds.h"
#include "acttree/core/registry.h"

namespace {
// Exercises the ordered lists that map a name's hash to an entry able to make a track or a
// condition, and checks the table of kinds against known sizes and positions. Tests on the two
// global registries must call the register functions first, because the fixture empties both
// registries before and after each test. Those calls also change the global type keys, which
// clearing the registries does not put back. Growth, removal and lookup are tried on local
// registries, where the test controls the entries.
class RegistryTest : public ::testing::Test {
 protected:
  // Other tests of this program fill the registries and may leave them full.
  void SetUp() override {
    gTrackRegistry.Clear();
    gConditionRegistry.Clear();
  }
  void TearDown() override {
    gTrackRegistry.Clear();
    gConditionRegistry.Clear();
  }
};

// Gives hand-made entries a factory. The tests that use it only register, find and remove, so no
// object is ever asked for.
TrackOrCondition* MakeNothing() { return nullptr; }
}  // namespace

TEST_F(RegistryTest, TypeKeysHoldTheClassNameUntilRegistration) {
  // Another test may have registered already; registration is what moves them.
  gTypeKey_SequenceTrack = ComputeNameHash("SequenceTrack");
  EXPECT_NE(gTypeKey_SequenceTrack, ComputeNameHash("Sequence"));
  RegisterTrackTypes();
  RegisterConditionTypes();
  EXPECT_EQ(gTypeKey_SequenceTrack, ComputeNameHash("Sequence"));
  EXPECT_EQ(gTypeKey_ConditionFalse, ComputeNameHash("False"));
  // 446 tracks plus 49 attribute sets, which share this registry. All of them fit in the 800
  // reserved places, so the capacity below has not grown.
  EXPECT_EQ(gTrackRegistry.Count(), 495u);
  EXPECT_EQ(gConditionRegistry.Count(), 419u);
  EXPECT_EQ(gTrackRegistry.Capacity(), 800u);
  // The registered name need not be the class name with its prefix removed: ConditionLastWeapon
  // answers to "WeaponLast".
  EXPECT_EQ(gTypeKey_ConditionLastWeapon, ComputeNameHash("WeaponLast"));
}

TEST_F(RegistryTest, CreateTrackByRegisteredNameOnly) {
  RegisterTrackTypes();
  TrackOrCondition* made = gTrackRegistry.CreateTrack(ComputeNameHash("Sequence"));
  ASSERT_NE(made, nullptr);
  auto* track = dynamic_cast<SequenceTrack*>(made);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->Image().Size(), 44u);
  EXPECT_EQ(track->EndTime(), -1.0f);
  EXPECT_FALSE(track->KeepAlive());
  delete made;
  // Only the registered name is a key. The class name finds nothing, and the result is null.
  EXPECT_EQ(gTrackRegistry.CreateTrack(ComputeNameHash("SequenceTrack")), nullptr);
}

TEST_F(RegistryTest, PlacementKeepsEveryByteAfterTheDispatchSlot) {
  RegisterConditionTypes();
  // Four bytes of key followed by an eight-byte image, which is the record size of the "Print"
  // condition.
  uint8_t record[12] = {};
  const HashID key = ComputeNameHash("Print");
  std::memcpy(record, &key, 4);
  // Bytes 4 to 11 become A4 to AB, all different, so a moved or overwritten byte would show.
  for (int i = 4; i < 12; ++i) record[i] = static_cast<uint8_t>(0xA0 + i);
  uint8_t before[12];
  std::memcpy(before, record, sizeof(record));
  // The first argument is where the key is read and the second is where the object's image lies.
  // The image must be that very memory, not a copy of it.
  TrackOrCondition* made = gConditionRegistry.Create(record, record + 4);
  auto* print = dynamic_cast<ConditionPrint*>(made);
  ASSERT_NE(print, nullptr);
  EXPECT_EQ(print->Image().Data(), record + 4);
  EXPECT_EQ(std::memcmp(record, before, sizeof(record)), 0);
  // The key is the image's second four bytes, A8 A9 AA AB, which read as 0xABAAA9A8 in
  // little-endian order.
  EXPECT_EQ(print->TextKey(), 0xABAAA9A8u);
  // The record is a local array and is used again just below, so deleting the object must not try
  // to free it.
  delete made;

  const HashID falseKey = ComputeNameHash("False");
  std::memcpy(record, &falseKey, 4);
  made = gConditionRegistry.Create(record, record + 4);
  ASSERT_NE(dynamic_cast<ConditionFalse*>(made), nullptr);
  EXPECT_FALSE(static_cast<Condition*>(made)->Evaluate(nullptr));
  delete made;
  // The key is still that of "False", so the null result comes from the missing image address and
  // not from a failed lookup.
  EXPECT_EQ(gConditionRegistry.Create(record, nullptr), nullptr);
  const HashID unknown = ComputeNameHash("NoSuchCondition");
  std::memcpy(record, &unknown, 4);
  EXPECT_EQ(gConditionRegistry.Create(record, record + 4), nullptr);
}

TEST_F(RegistryTest, GrowsOnlyPastTheReserveAndUnregisterKeepsOrder) {
  TrackRegistry registry;
  registry.Reserve();
  std::vector<TrackRegistryEntry*> entries;
  for (uint32_t i = 0; i < 801; ++i) {
    // Keys start at 1, so the entry at index i has key i + 1 until something is removed.
    auto* e = new TrackRegistryEntry{i + 1, MakeNothing, nullptr, 4};
    entries.push_back(e);
    registry.Register(e);
    // The first 800 entries fit in the reserve; the 801st, at i = 800, doubles it to 1600.
    EXPECT_EQ(registry.Capacity(), i < 800 ? 800u : 1600u) << i;
  }
  TrackRegistryEntry* middle = entries[400];
  // Returns the index the entry had. Unregister only takes it off the list, so the caller still
  // owns the entry and deletes it.
  EXPECT_EQ(registry.Unregister(middle), 400u);
  delete middle;
  EXPECT_EQ(registry.Count(), 800u);
  EXPECT_EQ(registry.At(399)->Key, 400u);
  // Key 401 is gone and later entries have moved down one place, so index 400 now holds key 402.
  EXPECT_EQ(registry.At(400)->Key, 402u);
  TrackRegistryEntry stranger{7, nullptr, nullptr, 4};
  // An entry that is not in the list yields the current count, 800, which is no valid index, and
  // nothing is removed.
  EXPECT_EQ(registry.Unregister(&stranger), 800u);
  // Dropping below half the capacity halves it.
  for (int i = 0; i < 401; ++i) {
    TrackRegistryEntry* e = const_cast<TrackRegistryEntry*>(registry.At(0));
    registry.Unregister(e);
    delete e;
  }
  // 800 less 401 leaves 399. The capacity halves twice on the way: 799 is below half of 1600,
  // giving 800, and 399 is below half of 800, giving 400.
  EXPECT_EQ(registry.Count(), 399u);
  EXPECT_EQ(registry.Capacity(), 400u);
  // The first match wins.
  auto* dup = new TrackRegistryEntry{registry.At(0)->Key, MakeNothing, nullptr, 99};
  registry.Register(dup);
  EXPECT_NE(registry.Find(dup->Key), dup);
}

// A key finds its first entry after every kind of change: entries of a key
// met twice, far-apart keys, entries leaving from the front, the middle and
// the end, and a clear.
TEST_F(RegistryTest, AKeyFindsItsFirstEntryAfterEveryChange) {
  TrackRegistry registry;
  std::vector<TrackRegistryEntry*> owned;
  // A plain front-to-back search, slow but simple, used as the reference answer for Find.
  auto scan = [&](HashID key) -> const TrackRegistryEntry* {
    for (uint32_t i = 0; i < registry.Count(); ++i)
      if (registry.At(i)->Key == key) return registry.At(i);
    return nullptr;
  };
  auto check = [&](const char* when) {
    // Registered small keys stay below 120, so 120 to 139 check that absent keys give null.
    for (HashID key = 0; key < 140; ++key)
      ASSERT_EQ(registry.Find(key), scan(key)) << when << " " << key;
    // Keys far apart in value.
    for (HashID key : {1u << 28, 2u << 28, 3u << 28, 0xFFFFFFFFu})
      ASSERT_EQ(registry.Find(key), scan(key)) << when << " " << key;
  };
  auto add = [&](HashID key) {
    owned.push_back(new TrackRegistryEntry{key, MakeNothing, nullptr, 4});
    registry.Register(owned.back());
  };
  check("empty");
  // A fixed seed makes the same keys on every run. Drawing 300 keys from 120 values is bound to
  // repeat some, which the first-entry rule needs; the unsigned overflow simply wraps.
  uint32_t seed = 7u;
  for (int i = 0; i < 300; ++i) {
    seed = seed * 1664525u + 1013904223u;
    add((seed >> 9) % 120);
  }
  // The first of these keys is added a second time at the end, so a far-apart key has a duplicate
  // too.
  for (HashID key : {1u << 28, 2u << 28, 3u << 28, 1u << 28}) add(key);
  check("registered");
  // Each index applies to the list as the earlier removals left it. With 304 entries at first, 302
  // remain when 299 is reached, so it falls near the end.
  for (uint32_t at : {0u, 150u, 299u, 0u, 3u}) {
    auto* e = const_cast<TrackRegistryEntry*>(registry.At(at));
    registry.Unregister(e);
    check("after one left");
  }
  while (registry.Count() > 20) {
    auto* e = const_cast<TrackRegistryEntry*>(registry.At(registry.Count() / 3));
    registry.Unregister(e);
  }
  check("thinned");
  add(5);
  add(5);
  check("added again");
  // `owned` still lists entries that left earlier. Unregistering those again changes nothing, so
  // the loop need not track which remain.
  for (TrackRegistryEntry* e : owned) registry.Unregister(e);
  EXPECT_EQ(registry.Count(), 0u);
  check("emptied");
  add(9);
  EXPECT_EQ(registry.Find(9), owned.back());
  registry.Clear();  // deletes the one left
  // Clear has already deleted this entry, so its pointer must leave `owned`, or the loop below
  // would delete it twice.
  owned.pop_back();
  check("cleared");
  for (TrackRegistryEntry* e : owned) delete e;
}

TEST(KindTableTest, ObjectSizesMatchTheRecordLayouts) {
  // Written from the record tables, not from the kind table.
  struct Case {
    ActKindFamily family;
    const char* name;
    const char* className;
    uint32_t size;
  } cases[] = {{ActKindFamily::Track, "Sequence", "SequenceTrack", 44},
               {ActKindFamily::Condition, "NOT", "ConditionNOT", 4},
               {ActKindFamily::Condition, "OR", "ConditionOR", 4},
               {ActKindFamily::Condition, "False", "ConditionFalse", 4},
               {ActKindFamily::Condition, "Print", "ConditionPrint", 8}};
  for (const Case& c : cases) {
    const ActKindInfo* k = FindActKind(c.family, c.name);
    ASSERT_NE(k, nullptr) << c.name;
    EXPECT_EQ(k->objectSize, c.size) << c.name;
    EXPECT_STREQ(k->className, c.className);
  }
  // The family is part of the lookup: "False" exists as a condition but not as a track.
  EXPECT_EQ(FindActKind(ActKindFamily::Track, "False"), nullptr);
  EXPECT_EQ(std::size(kActKinds), 419u + 446u + 49u);
}

// Registration order is the order of the registry's entries: tracks, then
// attribute sets in the same registry; conditions in their own.
TEST_F(RegistryTest, EveryRegisteredNameInOrder) {
  // The indices below mark the boundaries: 418 is the last of 419 conditions, 445 the last of 446
  // tracks, 446 the first attribute set, and 446 + 49 - 1 = 494 the last.
  RegisterTrackTypes();
  RegisterConditionTypes();
  struct Case {
    const TrackRegistry* registry;
    uint32_t index;
    const char* name;
  } cases[] = {{&gConditionRegistry, 0, "CameraAllowScriptedChange"},
               {&gConditionRegistry, 8, "WeaponLast"},
               {&gConditionRegistry, 88, "ConditionGroup"},
               {&gConditionRegistry, 96, "False"},
               {&gConditionRegistry, 151, "NOT"},
               {&gConditionRegistry, 152, "OR"},
               {&gConditionRegistry, 418, "IsUsingDoor"},
               {&gTrackRegistry, 0, "ActionRequest"},
               {&gTrackRegistry, 53, "Execute"},
               {&gTrackRegistry, 154, "Sequence"},
               {&gTrackRegistry, 202, "Spawn"},
               {&gTrackRegistry, 445, "ChangeDay"},
               {&gTrackRegistry, 446, "FightCamButes"},
               {&gTrackRegistry, 494, "SpineControlWeightButes"}};
  for (const Case& c : cases) {
    ASSERT_NE(c.registry->At(c.index), nullptr) << c.name;
    EXPECT_EQ(c.registry->At(c.index)->Key, ComputeNameHash(c.name)) << c.name;
  }
  // No two names of one registry share a key.
  for (const TrackRegistry* r : {&gTrackRegistry, &gConditionRegistry})
    for (uint32_t i = 0; i < r->Count(); ++i) EXPECT_EQ(r->Find(r->At(i)->Key), r->At(i)) << i;

  TrackOrCondition* last = gConditionRegistry.CreateTrack(ComputeNameHash("WeaponLast"));
  EXPECT_NE(dynamic_cast<ConditionLastWeapon*>(last), nullptr);
  delete last;
  EXPECT_EQ(gConditionRegistry.Find(ComputeNameHash("ConditionLastWeapon")), nullptr);
  // "Target" and "DamageTarget" are easy to mix up with their class names, so the class of each
  // made object is checked.
  TrackOrCondition* face = gTrackRegistry.CreateTrack(ComputeNameHash("Target"));
  EXPECT_NE(dynamic_cast<TargetFaceTrack*>(face), nullptr);
  delete face;
  TrackOrCondition* damage = gTrackRegistry.CreateTrack(ComputeNameHash("DamageTarget"));
  EXPECT_NE(dynamic_cast<TargetDamageTrack*>(damage), nullptr);
  delete damage;
  EXPECT_EQ(gTrackRegistry.Find(ComputeNameHash("TargetFace")), nullptr);
  // The same name in both registries makes different classes.
  TrackOrCondition* sprintTrack = gTrackRegistry.CreateTrack(ComputeNameHash("Sprint"));
  TrackOrCondition* sprintCond = gConditionRegistry.CreateTrack(ComputeNameHash("Sprint"));
  EXPECT_NE(dynamic_cast<SprintTrack*>(sprintTrack), nullptr);
  EXPECT_NE(dynamic_cast<ConditionSprint*>(sprintCond), nullptr);
  delete sprintTrack;
  delete sprintCond;
}

// Every attribute-set kind answers to the one attribute-set type number and,
// through it, to the track's; as a track it ends at once.
TEST_F(RegistryTest, EveryAttributeSetSharesTheButesTypeNumber) {
  RegisterTrackTypes();
  int sets = 0;
  for (const ActKindInfo& k : kActKinds) {
    if (k.family != ActKindFamily::Butes) continue;
    ++sets;
    // Attribute sets are made through the track registry, since they have none of their own.
    TrackOrCondition* made = gTrackRegistry.CreateTrack(ComputeNameHash(k.name));
    ASSERT_NE(made, nullptr) << k.name;
    EXPECT_TRUE(made->IsA(Butes::GetTypeId())) << k.name;
    EXPECT_TRUE(made->IsA(Track::GetTypeId())) << k.name;
    EXPECT_TRUE(made->IsA(TrackOrCondition::GetTypeId())) << k.name;
    EXPECT_FALSE(made->IsA(Condition::GetTypeId())) << k.name;
    auto* track = dynamic_cast<Track*>(made);
    ASSERT_NE(track, nullptr) << k.name;
    EXPECT_FALSE(track->Start(nullptr));
    EXPECT_FALSE(track->Update(0.1f));
    EXPECT_FALSE(track->End());
    delete made;
  }
  // Proves the filter above let all 49 sets through; with none matched, the loop would pass
  // without checking anything.
  EXPECT_EQ(sets, 49);
  // An ordinary track is not an attribute set.
  TrackOrCondition* sequence = gTrackRegistry.CreateTrack(ComputeNameHash("Sequence"));
  ASSERT_NE(sequence, nullptr);
  EXPECT_FALSE(sequence->IsA(Butes::GetTypeId()));
  delete sequence;
}
