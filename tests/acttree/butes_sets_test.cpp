// The attribute-set types laid out field by field: each is made at its
// registered size with its defaults, the tree's patches land over them, and
// name fields fall back to their constant defaults.
#include "acttree/nodes/butes_sets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "acttree/action_tree_services.h"
#include "acttree/core/kind_table.h"
#include "acttree/nodes/butes_tree.h"
#include "tests/acttree/act_test_support.h"
#include "acttree/action_tree_provider.h"
#include "tests/support/scoped_service.h"
#include "world/models/panim_model_info.h"
#include "world/region/area_transitions.h"

namespace {

// Checks attribute sets from their raw layout up to the records that other code reads. Most tests
// write a small tree with templates and patches, load it, build the sets from it and look them up
// by hashed type name, with an empty path meaning the global group. Fields are then read by byte
// offset, so the numbers here must agree with the layouts. The later tests go through the action
// tree service instead and read plain records or text keys. The sets live in global state, which
// the fixture resets after a test.
HashID Key(const char* name) { return ComputeNameHash(name); }

class ButesSetsTest : public ActTreeTest {
 protected:
  // The sets are dropped first, while the base fixture's own state is still up.
  void TearDown() override {
    ResetButesTree();
    ActTreeTest::TearDown();
  }
  void Build(ActTreeWriter& w, ActNodeSpec globals) {
    w.SetRoot(ActNodeSpec::Bank("GlobalsBank").Add(std::move(globals)));
    // A failed ASSERT returns from this helper and not from the calling test, so the tests still
    // check the sets they look up for null.
    ASSERT_NE(Load(w.Build()), nullptr);
    BuildGlobalButes();
  }
  // The cast is made only for a type that has a layout. A missing set and a missing layout both
  // give null, so callers test the pointer before reading fields.
  static LaidOutButes* Default(const char* type) {
    Butes* b = FindButes(HashIDPath{}, Key(type));
    return b && FindButesLayout(type) ? static_cast<LaidOutButes*>(b) : nullptr;
  }
};

// One set of every type directly in the global group.
TEST_F(ButesSetsTest, EveryTypeIsMadeAtItsRegisteredSize) {
  ActTreeWriter w;
  ActNodeSpec globals = ActNodeSpec::Playable("Globals");
  int types = 0;
  // The kind table drives the test, so a newly registered set type is covered without an edit
  // here, though the count check below then needs kButesTypeCount to match.
  for (const ActKindInfo& k : kActKinds) {
    if (k.family != ActKindFamily::Butes) continue;
    const int t = w.AddTemplate(k.name, {});
    ASSERT_GE(t, 0) << k.name;
    globals.Plays(t);
    ++types;
  }
  EXPECT_EQ(types, kButesTypeCount);
  Build(w, std::move(globals));
  // The second pass runs after the build because the sets do not exist until then. It compares
  // three sizes that must agree: the registered one, that of the image made and that of the
  // layout.
  for (const ActKindInfo& k : kActKinds) {
    if (k.family != ActKindFamily::Butes) continue;
    SCOPED_TRACE(k.name);
    Butes* b = FindButes(HashIDPath{}, Key(k.name));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Image().Size(), k.objectSize);
    if (const ButesLayout* layout = FindButesLayout(k.name)) {
      EXPECT_EQ(layout->size, k.objectSize);
      // Fields start after the base image and must be listed in ascending order. For example, a
      // two-byte field at 30 moves the end to 32, so the next may start at 32 or later. Gaps are
      // allowed, overlaps are not.
      uint32_t end = sizeof(TrackBaseImage);
      for (uint32_t i = 0; i < layout->count; ++i) {
        const ButesField& f = layout->fields[i];
        const uint32_t width = f.kind == ButesField::U8 ? 1 : f.kind == ButesField::U16 ? 2 : 4;
        EXPECT_GE(f.offset, end) << "field " << f.offset << " overlaps the one before";
        end = f.offset + width;
      }
      // The last field must finish inside the registered size, or reading it would run past the
      // image.
      EXPECT_LE(end, layout->size);
    }
  }
}

TEST_F(ButesSetsTest, DefaultsAsTheInitialisersWriteThem) {
  struct Case {
    const char* type;
    uint32_t offset;
    char kind;  // f, i or b
    // A double holds the integers and flags in the table exactly; float values are narrowed again
    // before the comparison, so 0.866 is compared as a float.
    double value;
  };
  // The offsets count from the start of the image, base part included. The sound ranges are an
  // array of four-byte floats from 24, so entry 22 sits at 24 + 88 = 112. The three debug flags at
  // 42, 43 and 44 are neighbouring bytes holding 1, 0, 1, so a flag read wider than one byte would
  // fail at 43.
  const Case cases[] = {{"FightCamButes", 28, 'f', -2.5},
                        {"FightCamButes", 40, 'b', 1},
                        {"FightCamButes", 204, 'f', 1.0},
                        {"FollowCam3Butes", 36, 'f', 85.0},
                        {"FollowCam3Butes", 189, 'b', 1},
                        {"FollowCam3Butes", 208, 'f', 720.0},
                        {"OffsetCamButes", 124, 'i', -1},
                        {"CinematicButes", 60, 'i', 90},
                        {"AIButes", 88, 'f', 0.866},
                        {"AIButes", 144, 'i', 50},
                        {"PlayerButes", 108, 'i', 85},
                        {"PlayerButes", 220, 'f', -102.5},
                        {"DebugPlayerButes", 42, 'b', 1},
                        {"DebugPlayerButes", 43, 'b', 0},
                        {"DebugPlayerButes", 44, 'b', 1},
                        {"StimulusButes", 24, 'i', 87},
                        {"CrosshairButes", 64, 'i', -1},
                        {"PropButes", 136, 'i', -1},
                        {"PropButes", 40, 'f', 4.0},
                        {"PickupListButes", 28, 'f', 1.0},
                        {"SurfaceSoundRangeButes", 24 + 4 * 22, 'f', 4.0},
                        {"SurfaceSoundRangeButes", 24 + 4 * 45, 'f', 2.5},
                        {"SurfaceSoundRangeButes", 24 + 4 * 65, 'f', 1.0},
                        {"SurfaceSoundRangeButes", 24 + 4 * 5, 'f', 2.0},
                        {"PhotoButes", 40, 'i', 348},
                        {"PhotoButes", 132, 'i', 200},
                        {"MenuButes", 24, 'i', 447},
                        {"MenuButes", 132, 'i', 17},
                        {"MenuButes", 138, 'b', 1},
                        {"RadarButes", 36, 'i', 5},
                        {"TaggingButes", 52, 'f', 0.333},
                        {"ButtonTriggerButes", 36, 'i', 255},
                        {"TrafficButes", 28, 'i', 5000},
                        {"AreaTransitionButes", 36, 'f', 0.35},
                        {"DodgeballPhysicsButes", 24, 'f', 0.0015},
                        {"ArcadeRaceCameraButes", 28, 'f', 60.0},
                        {"MiscGameButes", 24, 'f', 1.0},
                        {"GlobalSpineControlButes", 120, 'f', 150.0},
                        {"SpineControlWeightButes", 60, 'i', 14}};
  ActTreeWriter w;
  ActNodeSpec globals = ActNodeSpec::Playable("Globals");
  // A type listed several times is added several times. That does no harm, because the templates
  // carry no patches and whichever copy the look-up returns has the same defaults.
  for (const Case& c : cases) globals.Plays(w.AddTemplate(c.type, {}));
  Build(w, std::move(globals));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " @" + std::to_string(c.offset));
    LaidOutButes* b = Default(c.type);
    ASSERT_NE(b, nullptr);
    if (c.kind == 'f') EXPECT_FLOAT_EQ(b->F32(c.offset), static_cast<float>(c.value));
    if (c.kind == 'i') EXPECT_EQ(b->I32(c.offset), static_cast<int32_t>(c.value));
    if (c.kind == 'b') EXPECT_EQ(b->Flag(c.offset), c.value != 0);
  }
}

TEST_F(ButesSetsTest, PatchesLandOverTheDefaults) {
  ActTreeWriter w;
  // Only the float at 24 is authored. The one at 28 must still read its default of 1.5, which
  // shows that a patch replaces its own field and leaves its neighbour alone.
  const int area = w.AddTemplate("AreaTransitionButes", {ActPatch::F32(24, 2.0f)});
  Build(w, ActNodeSpec::Playable("Globals").Plays(area));
  LaidOutButes* b = Default("AreaTransitionButes");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->F32(24), 2.0f);
  EXPECT_EQ(b->F32(28), 1.5f);
}

TEST_F(ButesSetsTest, NameFieldsFallBackToTheirConstantDefaults) {
  ActTreeWriter w;
  const int player = w.AddTemplate("PlayerButes", {});
  // The arena set covers the three states of a name field: 24 is left alone and reads its default,
  // 28 is authored with text, and 32 is authored as zero.
  const int arena = w.AddTemplate("DodgeballArenaButes",
                                  {ActPatch::Text(28, "NORTH_POST"), ActPatch::U32(32, 0)});
  const int punish = w.AddTemplate("PunishmentButes", {});
  Build(w, ActNodeSpec::Playable("Globals").Plays(player).Plays(arena).Plays(punish));
  struct Case {
    const char* type;
    uint32_t offset;
    const char* name;  // null: none
  };
  const Case cases[] = {{"PlayerButes", 252, "meleetarget"},
                        {"DodgeballArenaButes", 24, "DODGEBALL_CORNER1"},
                        {"DodgeballArenaButes", 28, "NORTH_POST"},
                        // Authored as none: the default name does not come back.
                        {"DodgeballArenaButes", 32, nullptr},
                        {"PunishmentButes", 44, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " @" + std::to_string(c.offset));
    LaidOutButes* b = Default(c.type);
    ASSERT_NE(b, nullptr);
    const char* name = b->Name(c.offset);
    // The null case is split off because EXPECT_STREQ is meant for comparing text, and the ASSERT
    // keeps a missing name from reaching it.
    if (!c.name) {
      EXPECT_EQ(name, nullptr);
    } else {
      ASSERT_NE(name, nullptr);
      EXPECT_STREQ(name, c.name);
    }
  }
}

TEST_F(ButesSetsTest, PropStateValuesAreCopiedOnceAndKept) {
  ActTreeWriter w;
  // The values are four-byte entries from 24, so this patches index 2 at offset 32. Indexes 0 and
  // 9 keep the default of 1.
  const int extra = w.AddTemplate("PropExtraButes", {ActPatch::U32(24 + 4 * 2, 5)});
  Build(w, ActNodeSpec::Playable("Globals").Plays(extra));
  auto* b = static_cast<butes::PropExtraButes*>(Default("PropExtraButes"));
  ASSERT_NE(b, nullptr);
  const int32_t* values = b->GetStateValues();
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[2], 5);
  EXPECT_EQ(values[9], 1);
  // A second call must return the same pointer, so a caller may hold on to the array instead of
  // asking again.
  EXPECT_EQ(b->GetStateValues(), values);
}

// The prop models read prop-state and pickup-list sets as records of their
// own; the area transitions take their fade times from the default set.
TEST_F(ButesSetsTest, OwnersReadTheSetsThroughTheirOwnRecords) {
  ScopedProvider<ActionTreeService, ActionTreeProvider> sets;
  ActTreeWriter w;
  // Entries are pairs of a name and a probability, eight bytes apart: the first at 24 and 28, the
  // second at 32 and 36. The second probability is not authored and reads 0, unlike the first,
  // whose default is 1.
  const int list = w.AddTemplate(
      "PickupListButes",
      {ActPatch::Text(24, "apple"), ActPatch::F32(28, 0.25f), ActPatch::Text(32, "banana")});
  const int states = w.AddTemplate("PropExtraButes", {ActPatch::U32(24 + 4 * 9, 40)});
  // Offsets 60, 64 and 68 are the second effect entry, so the first one must stay empty in the
  // record. The value 0x1702 has a non-zero upper byte on purpose: the trigger comes out as 2, its
  // low byte alone.
  const int prop = w.AddTemplate(
      "PropButes",
      {ActPatch::U32(24, 60), ActPatch::U32(28, 3), ActPatch::U32(60, Key("Sparks")),
       ActPatch::U32(64, Key("Top")), ActPatch::U32(68, 0x1702), ActPatch::Text(84, "crate"),
       ActPatch::U32(88, Key("Spout")), ActPatch::Text(104, "/Global/Barrel/Top/"),
       ActPatch::Text(108, "/Act/Props/Barrel.act"), ActPatch::Text(112, "/Global/Barrel/"),
       ActPatch::U32(128, Key("DAMAGEABLE"))});
  // The patch at 28 comes out as fadeInTime, while the input threshold keeps the 0.35 that the
  // defaults table expects at 36.
  const int area = w.AddTemplate("AreaTransitionButes", {ActPatch::F32(28, 3.0f)});
  w.SetRoot(
      ActNodeSpec::Bank("GlobalsBank")
          .Add(ActNodeSpec::Playable("Globals").Plays(area).Add(
              ActNodeSpec::Bank("Props")
                  .Add(ActNodeSpec::Bank("PickupLists").Add(ActNodeSpec::Leaf("crate").Plays(list)))
                  .Add(ActNodeSpec::Bank("Info").Add(
                      ActNodeSpec::Leaf("barrel").Plays(states).Plays(prop))))));
  ASSERT_NE(Load(w.Build()), nullptr);
  // Used here in place of the fixture's Build; the area settings are read straight afterwards from
  // their global, without a look-up.
  LoadGlobalButes();
  EXPECT_EQ(g_AreaTransitionButes.fadeOutTime, 1.0f);
  EXPECT_EQ(g_AreaTransitionButes.fadeInTime, 3.0f);
  EXPECT_EQ(g_AreaTransitionButes.inputThreshold, 0.35f);

  ASSERT_TRUE(ServiceSlot<ActionTreeService>::HasProvider());
  const HashID crate[] = {Key("Props"), Key("PickupLists"), Key("crate")};
  // The leading colons pick the owner's record and not the set class of the same name in butes. A
  // static_cast checks nothing at run time, so the type key asked for must match the record type
  // cast to.
  const auto* pickups =
      static_cast<const ::PickupListButes*>(sets->FindButes(crate, 3, Key("PickupListButes")));
  ASSERT_NE(pickups, nullptr);
  ASSERT_NE(pickups->entries[0].model, nullptr);
  EXPECT_STREQ(pickups->entries[0].model, "apple");
  EXPECT_EQ(pickups->entries[0].probability, 0.25f);
  EXPECT_STREQ(pickups->entries[1].model, "banana");
  EXPECT_EQ(pickups->entries[1].probability, 0.0f);
  // Entries that were not authored have a null model, so a reader of the list has to expect them.
  EXPECT_EQ(pickups->entries[6].model, nullptr);
  // One record per set.
  EXPECT_EQ(sets->FindButes(crate, 3, Key("PickupListButes")), pickups);

  const HashID barrel[] = {Key("Props"), Key("Info"), Key("barrel")};
  const auto* extra =
      static_cast<const ::PropExtraButes*>(sets->FindButes(barrel, 3, Key("PropExtraButes")));
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->hitPoints[0], 1);
  // Index 9 lies at 24 + 36 = 60, the offset patched above.
  EXPECT_EQ(extra->hitPoints[9], 40);
  // The prop set's record takes its fields from their places in the set, not from the
  // image's bytes cast to the record.
  const auto* butes = static_cast<const ::PropButes*>(sets->FindButes(barrel, 3, Key("PropButes")));
  ASSERT_NE(butes, nullptr);
  EXPECT_EQ(butes->hitPoints, 60);
  EXPECT_EQ(butes->propType, 3);
  EXPECT_EQ(butes->effects[0].effectKey, 0u);
  EXPECT_EQ(butes->effects[1].effectKey, Key("Sparks"));
  EXPECT_EQ(butes->effects[1].socketKey, Key("Top"));
  EXPECT_EQ(butes->effects[1].trigger, 2);
  // The look-up fills in the keys but leaves the effect pointer null.
  EXPECT_EQ(butes->effects[1].effect, nullptr);
  ASSERT_NE(butes->pickupList, nullptr);
  EXPECT_STREQ(butes->pickupList, "crate");
  EXPECT_EQ(butes->pickupSocketKey, Key("Spout"));
  ASSERT_NE(butes->secondActionNode, nullptr);
  EXPECT_STREQ(butes->secondActionNode, "/Global/Barrel/Top/");
  ASSERT_NE(butes->actionTreeFile, nullptr);
  EXPECT_STREQ(butes->actionTreeFile, "/Act/Props/Barrel.act");
  ASSERT_NE(butes->actionNode, nullptr);
  EXPECT_STREQ(butes->actionNode, "/Global/Barrel/");
  EXPECT_EQ(butes->classKey, Key("DAMAGEABLE"));
  // Asking again returns the same record, so pointers kept by an owner stay comparable.
  EXPECT_EQ(sets->FindButes(barrel, 3, Key("PropButes")), butes);
  // No set, no record.
  const HashID none[] = {Key("Props"), Key("Info"), Key("nothing")};
  EXPECT_EQ(sets->FindButes(none, 3, Key("PropButes")), nullptr);
  // A negative key count finds nothing, even though the keys themselves name a real group.
  EXPECT_EQ(sets->FindButes(barrel, -1, Key("PropExtraButes")), nullptr);
  // The fade times went into a global, and the fixture's TearDown deals only with the set tree, so
  // the area state is put back here.
  ResetAreaState();
}

// The store shows a model's name and description keys from its object set; a model without a
// set of its own reads the shared default.
TEST_F(ButesSetsTest, TheStoreReadsItsTwoTextKeysFromTheObjectSet) {
  ScopedProvider<ActionTreeService, ActionTreeProvider> sets;
  ActTreeWriter w;
  const int objects = w.AddTemplate("ObjectButes", {ActPatch::Text(72, "STO_COMIC")});
  Build(w, ActNodeSpec::Playable("Globals").Plays(objects));
  const char* name = nullptr;
  // Starting from a non-null text proves that StoreTexts writes null for a missing description
  // instead of leaving the caller's pointer as it was.
  const char* description = "unset";
  // Model -1 has no set of its own, so the texts come from the object set in the global group.
  ASSERT_TRUE(sets->StoreTexts(-1, &name, &description));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "STO_COMIC");
  EXPECT_EQ(description, nullptr);
}

// Needs no fixture, since layouts are found by type name without a tree being loaded. This is also
// what makes the optional layout check in the size test above complete: a registered type without
// a layout fails here.
TEST(ButesLayouts, EveryRegisteredTypeHasOneAndUnknownNamesNone) {
  EXPECT_EQ(FindButesLayout(nullptr), nullptr);
  EXPECT_EQ(FindButesLayout("NoSuchButes"), nullptr);
  for (const ActKindInfo& k : kActKinds)
    if (k.family == ActKindFamily::Butes) EXPECT_NE(FindButesLayout(k.name), nullptr) << k.name;
  ASSERT_NE(FindButesLayout("RadarButes"), nullptr);
  EXPECT_EQ(FindButesLayout("RadarButes")->size, 48u);
}

}  // namespace
