// The prop-state and use tracks on a real prop-anim: made by name at their
// record sizes, a flag set, the tag fade's kinds, a hand-over without a
// partner and a use node played by the ped's controller.
#include "acttree/controller/prop_state_tracks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "acttree/nodes/action_context.h"
#include "acttree/core/tree_body.h"
#include "acttree/nodes/action_node.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/ai_service.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "services/world_service.h"
#include "tests/acttree/track_kind_support.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/entities/door_manager.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "world/region/triggers.h"

namespace {

// Records what the tracks ask of the ped service: the last prop and socket handed to SetTargetProp
// are kept, and sets counts the calls, so a test can tell that nothing was written from the same
// value being written again.
struct StandInPed : PedService {
  CEntity* target = nullptr;
  CPed* partner = nullptr;
  HashID socket = 0;
  int sets = 0;
  CEntity* TargetProp(CPed*) override { return target; }
  void SetTargetProp(CPed*, CEntity* prop, HashID s) override {
    target = prop;
    socket = s;
    ++sets;
  }
  CPed* GrapplePartner(CPed*) override { return partner; }
  CEntity* partnerEntity = nullptr;
  // Only the partner resolves to an entity. The fixture's own ped tag gives null, so a track that
  // looks up its acting ped here finds no body.
  CEntity* PedEntity(CPed* ped) override { return ped == partner ? partnerEntity : nullptr; }
};

// Gives each test a real prop without a model and a context that names it. pedGuard_ is declared
// after peds_ because it holds its address: members are destroyed in reverse, so the guard goes
// before the service it points to.
class PropStateTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    prop = new CPropAnim(-1, nullptr);
    context.Object = prop;
    // The address of an int serves as the ped's identity only. There is no CPed behind it, so code
    // run with this context may compare the pointer or pass it to the service but must not read
    // through it.
    context.Ped = reinterpret_cast<CPed*>(&pedTag_);
  }
  void TearDown() override {
    delete prop;
    WorldTest::TearDown();
  }
  int pedTag_ = 0;
  CPropAnim* prop = nullptr;
  ActionContext context;
  StandInPed peds_;
  ScopedService<PedService> pedGuard_{&peds_};
};

}  // namespace

class PropStateRecords : public ::testing::TestWithParam<TrackRecordCase> {};

TEST_P(PropStateRecords, MadeByNameAtTheirSizeWithTheirDefaults) { ExpectTrackRecord(GetParam()); }

// Each row gives the track's name, its record size, then pairs of byte offset and default value,
// floats in the first list and whole numbers in the second. PropFlags, for example, is 32 bytes
// with 1 at offset 24 and 4 at offset 28.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PropStateRecords,
    ::testing::Values(TrackRecordCase{"PropFlags", 32, {}, {{24, 1}, {28, 4}}},
                      TrackRecordCase{"PropAlterObstacle", 32, {}, {{24, 1}}},
                      TrackRecordCase{"PropAttemptDoorTransition", 24, {}, {}},
                      TrackRecordCase{"PropSetTargetSocket", 28, {}, {{24, 0}}},
                      TrackRecordCase{"PropSetPedAction", 44, {}, {}},
                      TrackRecordCase{"PropInteract", 28, {}, {}},
                      TrackRecordCase{"PlayOnProp", 44, {}, {}},
                      TrackRecordCase{"PropTransferOwnership", 28, {}, {{24, 0}}},
                      TrackRecordCase{"PropRotateProxy", 36, {{24, 3.1415927f}}, {{28, 0}}},
                      TrackRecordCase{"PropTagEffect", 40, {}, {{24, 1}}},
                      TrackRecordCase{"PropTagCompleted", 24, {}, {}},
                      TrackRecordCase{"PropSaveLockerState", 24, {}, {}},
                      TrackRecordCase{"PropEffect", 48, {}, {{24, 0}, {28, 0}, {32, 0}}},
                      TrackRecordCase{
                          "PropGeometry", 60, {}, {{40, 0}, {44, 0}, {48, 0}, {52, 0}}}),
    TrackRecordName);

// The building of the named model standing at the prop is hidden and loses its collision, and
// shown again; a search for the nearest one round a ped that finds none does nothing.
TEST_F(PropStateTest, GeometryHidesAndShowsTheModelsEntityAtTheProp) {
  AddModel(30, CVector(-1.0f, -1.0f, 0.0f), CVector(1.0f, 1.0f, 2.0f));
  prop->SetPositionXYZ(5.0f, 5.0f, 0.0f);
  CBuilding* wall = MakeBuilding(30, 5.5f, 5.0f);
  // Collision is switched on beforehand so that the first row's clearing of it is a visible
  // change.
  wall->SetFlag(kEfCollidable, true);
  // The order matters: the first row hides the wall and takes its collision, and the second starts
  // from that state and must undo both.
  const struct { uint8_t hidden, enable; } rows[] = {{1, 0}, {0, 1}};
  for (const auto& r : rows) {
    PropGeometryTrack t;
    t.Image().Set<HashID>(offsetof(PropGeometryTrackImage, model), ComputeNameHash("m30"));
    t.Image().Set<uint8_t>(offsetof(PropGeometryTrackImage, hidden), r.hidden);
    t.Image().Set<uint8_t>(offsetof(PropGeometryTrackImage, enable), r.enable);
    // Start does the whole job and returns false, so the flags can be checked at once without an
    // Update.
    EXPECT_FALSE(t.Start(&context));
    EXPECT_EQ(wall->GetFlag(kEfInvisible), r.hidden != 0);
    EXPECT_EQ(wall->GetFlag(kEfCollidable), r.enable != 0);
  }
  // Neither Object nor Ped is assigned here, so findNearest is given nothing to search round. The
  // wall is visible again after the second row, which makes a wrong hide show up.
  ActionContext pedOnly;
  PropGeometryTrack nearest;
  nearest.Image().Set<uint8_t>(offsetof(PropGeometryTrackImage, findNearest), 1);
  nearest.Image().Set<uint8_t>(offsetof(PropGeometryTrackImage, hidden), 1);
  nearest.Image().Set<HashID>(offsetof(PropGeometryTrackImage, model), ComputeNameHash("m30"));
  EXPECT_FALSE(nearest.Start(&pedOnly));
  EXPECT_FALSE(wall->GetFlag(kEfInvisible)) << "nothing found, nothing changed";
  // The wall leaves the world's lists before it is deleted, so that the world keeps no pointer to
  // freed memory.
  CWorld::Remove(wall);
  delete wall;
}

// The dormitory television's tag takes colour 5 of each style; the tag's own name is its key.
TEST_F(PropStateTest, TaggedTakesItsStylesColoursAndItsOwnName) {
  ASSERT_NE(CModelInfo::AddPAnimModel(71, "pxDormTV"), nullptr);
  prop->SetModelIndexNoCreate(71);
  // Each row holds a style and the red, green and blue of its two colours. Style 1's second
  // colour, 43 24 46, is also style 2's first, so a mix-up of A and B would not show from that
  // triple alone; the other triples tell them apart.
  const struct {
    int32_t style;
    uint8_t a[3], b[3];
  } rows[] = {{0, {30, 14, 14}, {64, 16, 16}},
              {1, {38, 9, 9}, {43, 24, 46}},
              {2, {43, 24, 46}, {26, 14, 28}}};
  for (const auto& r : rows) {
    PropTaggedTrack t;
    t.Image().Set<int32_t>(offsetof(PropTaggedTrackImage, style), r.style);
    t.Image().Set<HashID>(offsetof(PropTaggedTrackImage, tagName), 0x1234u);
    EXPECT_FALSE(t.Start(&context));
    EXPECT_TRUE(t.Update(0.1f)) << "runs to its end time";
    // The colours are read byte by byte from the record: three components from the field's offset,
    // then a fourth byte, which must be 255.
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(t.Image().Get<uint8_t>(offsetof(PropTaggedTrackImage, colourA) + i), r.a[i])
          << r.style << " " << i;
      EXPECT_EQ(t.Image().Get<uint8_t>(offsetof(PropTaggedTrackImage, colourB) + i), r.b[i])
          << r.style << " " << i;
    }
    EXPECT_EQ(t.Image().Get<uint8_t>(offsetof(PropTaggedTrackImage, colourA) + 3), 255);
    EXPECT_EQ(t.Image().Get<uint8_t>(offsetof(PropTaggedTrackImage, alpha)), 255);
    EXPECT_EQ(t.Image().Get<HashID>(offsetof(PropTaggedTrackImage, tagKey)), 0x1234u);
  }
  PropTaggedTrack unnamed;
  unnamed.Start(&context);
  EXPECT_EQ(unnamed.Image().Get<HashID>(offsetof(PropTaggedTrackImage, tagKey)), 0u);
}

// An unnamed tag takes its faction's next insult where its tagger stands: the faction's first
// tag draws where its count starts, each later one takes the next of nine, and the faction's
// stimulus goes out from the tagger. The player's last insult names the statistic its completed
// tag counts.
TEST_F(PropStateTest, AnUnnamedTagInsultsTheFactionWhoseTerritoryItIsIn) {
  // Each ped asked about resolves to the one body, whose address also serves as its ped pointer.
  // The player switch lets the same tagger act first as an ordinary ped and then as the player;
  // its faction is 6 throughout.
  struct Tagger : StandInPed {
    CPhysical body;
    bool player = false;
    CEntity* PedEntity(CPed*) override { return &body; }
    CPed* PedOf(CEntity* e) override {
      return e == &body ? reinterpret_cast<CPed*>(&body) : nullptr;
    }
    bool IsPlayerPed(const CEntity* e) override { return player && e == &body; }
    bool PedFaction(CPed*, int32_t* f) override { return *f = 6, true; }
  } peds;
  struct Territory : EffectService {
    // The start value -2 is neither a faction used here nor the -1 that stands for none, so the
    // later check for 6 proves that the call was made.
    int32_t territory = 0, excluded = -2;
    int32_t TagTerritory(const CVector&, int32_t ex) override { return excluded = ex, territory; }
  } fx;
  struct Stimuli : AIService {
    std::vector<int32_t> sent;
    const CEntity* from = nullptr;
    void BroadcastStimulus(CEntity* source, int32_t type, CEntity*) override {
      sent.push_back(type);
      from = source;
    }
  } ai;
  struct Stats : GameplayService {
    std::vector<int32_t> raised;
    void IncrementStat(int32_t stat, float) override { raised.push_back(stat); }
  } stats;
  ScopedService<PedService> pedGuard{&peds};
  ScopedService<EffectService> fxGuard{&fx};
  ScopedService<AIService> aiGuard{&ai};
  ScopedService<GameplayService> statsGuard{&stats};
  // The prop refers to a local body from here on, which is why RemoveUser must run before the test
  // returns.
  prop->AddUser(&peds.body, false);
  // Finds which of the nine names a key is the hash of: stem "Nerds_insult0" and i = 3 give
  // "Nerds_insult03". A key that matches none gives -1, which also catches a key from another
  // faction's set.
  auto insult = [](const char* stem, HashID key) {
    for (int i = 0; i < 9; ++i)
      if (ComputeNameHash((std::string(stem) + std::to_string(i)).c_str()) == key) return i;
    return -1;
  };
  // Makes a new track for each tag, so the step from one insult to the next has to come from state
  // shared between tracks and not from the record.
  auto tag = [&]() {
    PropTaggedTrack t;
    t.Start(&context);
    return t.Image().Get<HashID>(offsetof(PropTaggedTrackImage, tagKey));
  };
  const struct {
    int32_t territory;
    const char* stem;
    int32_t stimulus;
    int32_t completedStat;
  } rows[] = {{1, "Nerds_insult0", 82, 201},
              {2, "Jocks_insult0", 80, 204},
              {4, "Greasers_insult0", 81, 203},
              {5, "Preppies_insult0", 83, 202}};
  for (const auto& r : rows) {
    // The insult counts and the player's last tagged faction outlive the tracks that set them.
    // Without this reset a row would start from what the previous one left.
    PropTaggedTrack::ResetInsults();
    fx.territory = r.territory;
    ai.sent.clear();
    peds.player = false;
    // The first insult may be any of the nine, so the test takes it as found and measures the
    // later ones from it.
    const int first = insult(r.stem, tag());
    ASSERT_GE(first, 0) << r.stem;
    EXPECT_EQ(fx.excluded, 6) << "the tagger's own faction is spared";
    // The count wraps: if the first was 7, the next are 8, 0, 1 and so on, and the ninth is (7 +
    // 9) % 9 = 7 again.
    for (int i = 1; i <= 9; ++i)
      EXPECT_EQ(insult(r.stem, tag()), (first + i) % 9) << r.stem << " " << i;
    // Ten broadcasts are expected, one for the first tag and nine for the loop, all of the
    // territory's own stimulus.
    EXPECT_EQ(ai.sent, std::vector<int32_t>(10, r.stimulus)) << r.stem;
    EXPECT_EQ(ai.from, &peds.body);
    EXPECT_EQ(PropTaggedTrack::PlayerTagFaction(), -1) << "a ped's tag is not the player's";
    peds.player = true;
    tag();
    // Cleared after the player's tag and before the completed track starts, so the list holds only
    // what the completion raises.
    stats.raised.clear();
    ActionContext mine;
    mine.Ped = reinterpret_cast<CPed*>(&peds.body);
    PropTagCompletedTrack done;
    done.Start(&mine);
    // The order is checked too: 200 is raised for each faction, then the faction's own statistic,
    // such as 201 for Nerds.
    EXPECT_EQ(stats.raised, (std::vector<int32_t>{200, r.completedStat})) << r.stem;
  }
  // peds.player is still true from the last row, so this tag is the player's. It finds no insult,
  // yet it must still replace the faction remembered before.
  fx.territory = 3;
  ai.sent.clear();
  EXPECT_EQ(tag(), 0u) << "territory 3 has no insults";
  EXPECT_TRUE(ai.sent.empty());
  EXPECT_EQ(PropTaggedTrack::PlayerTagFaction(), -1) << "the player's new tag cleared the last";
  PropTaggedTrack::ResetInsults();
  prop->RemoveUser(&peds.body);
}

// Unlike the other prop tracks a tag keeps its node alive, for 300 seconds.
TEST(PropTaggedRecord, MadeByNameKeepingItsNodeAliveToItsEndTime) {
  auto t = MadeTrack<Track>("PropTagged");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Image().Size(), 56u);
  EXPECT_EQ(t->Image().Get<uint8_t>(kTrackKeepAliveOffset), 1);
  EXPECT_FLOAT_EQ(t->EndTime(), 300.0f);
  EXPECT_EQ(t->Image().Get<int32_t>(offsetof(PropTaggedTrackImage, tagName)), 0);
  EXPECT_EQ(t->Image().Get<int32_t>(offsetof(PropTaggedTrackImage, style)), 0);
}

// Colour A by day, B by night, between at dusk; indoors the interior's light level K gives
// K + (1 - K)(1 - night) of B.
TEST(PropTaggedColour, MixesItsPairByTheNightAndTheInteriorLight) {
  struct Sky : RenderService {
    float night = 0.0f;
    float NightFactor() override { return night; }
  } sky;
  struct Areas : WorldService {
    bool exterior = true;
    bool CurrentAreaIsExterior() override { return exterior; }
  } areas;
  struct Cycle : GameplayService {
    float level = 1.0f;
    float TimeCycleLightLevel() override { return level; }
  } cycle;
  ScopedService<RenderService> skyGuard{&sky};
  ScopedService<WorldService> areasGuard{&areas};
  ScopedService<GameplayService> cycleGuard{&cycle};
  struct Case {
    float night;
    bool exterior;
    float level;
    uint8_t rgb[3];
  };
  // Outdoors the share of B is the night factor: 0.5 takes red from 100 to 150. Indoors, night 1
  // and level 0.5 give 0.5 + 0.5 * 0 = 0.5, the same mix, while night 0 and level 0 give 1, all B.
  // The last two rows show that factors of 3 and -1 are held to 1 and 0.
  const Case cases[] = {{0.0f, true, 1.0f, {100, 0, 200}},  {1.0f, true, 1.0f, {200, 50, 0}},
                        {0.5f, true, 1.0f, {150, 25, 100}}, {1.0f, false, 0.0f, {100, 0, 200}},
                        {0.0f, false, 0.0f, {200, 50, 0}},  {1.0f, false, 0.5f, {150, 25, 100}},
                        {3.0f, true, 1.0f, {200, 50, 0}},   {-1.0f, true, 1.0f, {100, 0, 200}}};
  // The track is not started. Its colours are written straight into the record, so the result
  // depends only on them and on the three services.
  PropTaggedTrack t;
  const uint8_t a[3] = {100, 0, 200}, b[3] = {200, 50, 0};
  for (uint32_t i = 0; i < 3; ++i) {
    t.Image().Set<uint8_t>(static_cast<uint32_t>(offsetof(PropTaggedTrackImage, colourA)) + i,
                           a[i]);
    t.Image().Set<uint8_t>(static_cast<uint32_t>(offsetof(PropTaggedTrackImage, colourB)) + i,
                           b[i]);
  }
  for (const Case& c : cases) {
    sky.night = c.night;
    areas.exterior = c.exterior;
    cycle.level = c.level;
    uint8_t out[4] = {};
    t.GetTagColour(out);
    for (uint32_t i = 0; i < 3; ++i)
      EXPECT_EQ(out[i], c.rgb[i]) << c.night << " " << c.exterior << " " << c.level << " " << i;
    EXPECT_EQ(out[3], 255);
  }
}

TEST_F(PropStateTest, FlagsSetTheNumberedFlagToTheValue) {
  PropFlagsTrack t;
  // Offset 28 holds the number of the flag and offset 24 the value to give it. The value is not
  // written for this first start because its default is 1.
  t.Image().Set<int32_t>(28, kPropLocked);
  EXPECT_TRUE(t.Start(&context));
  EXPECT_FALSE(t.Update(0.1f));
  EXPECT_EQ(prop->GetPropFlag(kPropLocked), 1);
  // The same track is started again with the value 0, which shows that the record is read at each
  // start.
  t.Image().Set<uint8_t>(24, 0);
  t.Start(&context);
  EXPECT_EQ(prop->GetPropFlag(kPropLocked), 0);
}

// Kind 4 from a quarter over a 3-second track reaches a full tag and ends;
// kinds 0 and 1 set it at once and end on their first update.
TEST_F(PropStateTest, TagEffectFadesByKind) {
  PropTagEffectTrack grow;
  grow.Image().Set<int32_t>(24, 4);
  // The start and end times set the length of the fade, 3 seconds, which the updates of 0.1 below
  // use up in about thirty steps.
  grow.SetStartTime(0.0f);
  grow.SetEndTime(3.0f);
  prop->SetTagProgress(0.25f);
  grow.Start(&context);
  bool running = true;
  int steps = 0;
  // The limit of 100 steps makes a fade that does not end fail the checks below instead of hanging
  // the test.
  while (running && steps < 100) {
    running = grow.Update(0.1f);
    ++steps;
  }
  // Thirty steps make 3 s; rounding may leave a last sliver for one more.
  EXPECT_GE(steps, 30);
  EXPECT_LE(steps, 31);
  EXPECT_FLOAT_EQ(prop->tagProgress, 1.0f);

  const struct {
    int32_t kind;
    float tag;
  } rows[] = {{0, 1.0f}, {1, 0.0f}};
  for (const auto& r : rows) {
    PropTagEffectTrack t;
    t.Image().Set<int32_t>(24, r.kind);
    // Half a tag is neither result, so both kinds have to change it: kind 0 to a full tag, kind 1
    // to none.
    prop->SetTagProgress(0.5f);
    t.Start(&context);
    EXPECT_FLOAT_EQ(prop->tagProgress, r.tag) << r.kind;
    EXPECT_FALSE(t.Update(0.1f)) << r.kind;
  }
}

// Handed over in full, the prop is the partner's own from then on; lent to the partner alone,
// it keeps its owner.
TEST_F(PropStateTest, TransferOwnershipMakesThePartnerTheOwnerOfAPropHandedOver) {
  int partnerTag = 0;
  TestPed partner;
  // The partner is an identity pointer without a ped behind it; the real entity that can become
  // the owner comes from partnerEntity.
  peds_.partner = reinterpret_cast<CPed*>(&partnerTag);
  peds_.partnerEntity = &partner;
  const struct {
    uint8_t partnerOnly;
    bool owns;
  } rows[] = {{1, false}, {0, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.partnerOnly));
    // Each row starts without an owner, so an owner found afterwards was set by that row's track.
    SetPropOwner(prop, nullptr);
    auto t = MadeTrack<Track>("PropTransferOwnership");
    ASSERT_NE(t, nullptr);
    t->Image().Set<uint8_t>(24, r.partnerOnly);
    EXPECT_TRUE(t->Start(&context));
    EXPECT_EQ(prop->owner, r.owns ? &partner : nullptr);
  }
  // The partner is a local and the prop lives until TearDown, so the prop must drop it as user and
  // as owner before it goes out of scope.
  prop->RemoveUser(&partner);
  SetPropOwner(prop, nullptr);
}

// The target is set beforehand so that clearing it would show as well as replacing it. Start still
// returns true when there is no partner.
TEST_F(PropStateTest, TransferOwnershipWithoutAPartnerChangesNothing) {
  peds_.target = prop;
  auto t = MadeTrack<Track>("PropTransferOwnership");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->Start(&context));
  EXPECT_EQ(peds_.sets, 0);
  EXPECT_EQ(peds_.target, prop);
}

TEST_F(PropStateTest, TargetSocketIsSetOnlyOnATargetedPropAnim) {
  PropSetTargetSocketTrack t;
  t.Image().Set<HashID>(24, 77);
  // The first start has no target and must not reach SetTargetProp; the second, with the prop as
  // target, passes on socket 77 from offset 24.
  t.Start(&context);
  EXPECT_EQ(peds_.sets, 0);
  peds_.target = prop;
  EXPECT_FALSE(t.Start(&context));
  EXPECT_EQ(peds_.socket, 77u);
}

TEST_F(PropStateTest, InteractNeedsATargetWithAUseNode) {
  peds_.target = prop;
  // The flag is raised first so that a track that touched it before finding the use node would be
  // caught.
  prop->SetPropFlag(kPropTreePaused, 1);
  PropInteractTrack t;
  EXPECT_FALSE(t.Start(&context));
  EXPECT_EQ(prop->GetPropFlag(kPropTreePaused), 1) << "no use node: nothing changes";
}

// The ped side of the prop tracks on a real ped: the hand-over slots, the
// droppable flag, the tree's root put back only after a prop's tree took it.
class PedPropSlotsTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // The model must exist before the ped is made from its index, 20.
    AddSphereModel(20, 0.5f);
    ped = new CPed(20, 0);
    ASSERT_NE(ped, nullptr);
  }
  void TearDown() override {
    delete ped;
    WorldTest::TearDown();
  }
  PedProvider provider;
  CPed* ped = nullptr;
};

TEST_F(PedPropSlotsTest, HandOverSlotsAndTheTreeRoot) {
  int32_t model = 0, hits = 0;
  // A new ped wants no prop, which reads as model -1 and still counts as an answer: the call
  // returns true.
  ASSERT_TRUE(provider.DesiredProp(ped, &model, &hits));
  EXPECT_EQ(model, -1);
  provider.SetDesiredProp(ped, 31, 2);
  provider.DesiredProp(ped, &model, &hits);
  EXPECT_EQ(model, 31);
  EXPECT_EQ(hits, 2);
  ped->SetPedFlag(kPedFlagPropDroppable, 0);
  EXPECT_FALSE(provider.PropDroppable(ped));
  ped->SetPedFlag(kPedFlagPropDroppable, 1);
  EXPECT_TRUE(provider.PropDroppable(ped));
  provider.SetWeaponRequest(ped, 44);
  EXPECT_EQ(provider.PendingWeaponRequest(ped), 44);
  EXPECT_EQ(provider.PendingWeaponRequest(ped), 44) << "looking leaves it in place";
  // Without a ped the answer is -1, while a ped with nothing pending gives 0, so callers can tell
  // the two apart.
  EXPECT_EQ(provider.PendingWeaponRequest(nullptr), -1);
  EXPECT_EQ(provider.TakeWeaponRequest(ped), 44);
  EXPECT_EQ(provider.PendingWeaponRequest(ped), 0) << "taken";
  EXPECT_EQ(provider.TakeWeaponRequest(ped), 0);
  EXPECT_EQ(provider.TargetPropSocket(ped), 0u) << "no socket reads as none";

  ActionNodeBank bank, propTree;
  ped->actionTree.treeBank = &bank;
  ActionContext& main = ped->actionTree.contexts[0];
  main.SetRootNode(&propTree);
  provider.RestoreTreeRoot(ped);
  EXPECT_EQ(main.RootNode, &propTree) << "not overridden: left alone";
  // RootOverridden decides whether the root is put back. The restore also clears it, so a further
  // call would leave the root alone until it is set again.
  main.RootOverridden = 1;
  provider.RestoreTreeRoot(ped);
  EXPECT_EQ(main.RootNode, &bank);
  EXPECT_EQ(main.RootOverridden, 0);
}

namespace {
// Knows one effect name, "sparks", as id 5 and answers -1 for others. The handle it returns is the
// address of its own member, which is enough because the tracks only pass it back.
struct EffectRecord : EffectService {
  int made = 0, placed = 0, killed = 0;
  int32_t effect = 0;
  CVector at;
  int32_t EffectIdByName(const char* name) override {
    return std::string(name) == "sparks" ? 5 : -1;
  }
  void* CreateSocketEffect(int32_t) override {
    ++made;
    return &effect;
  }
  void PlaceEffect(void*, const CVector& a, const CVector&, float) override {
    ++placed;
    at = a;
  }
  void KillEffect(void*) override { ++killed; }
};
}  // namespace

// Made at the prop for the track's length; with follow it moves with the
// prop each update; the end kills it, and an unknown name makes none.
TEST_F(PropStateTest, EffectRunsAtThePropUntilTheEnd) {
  EffectRecord effects;
  ScopedService<EffectService> guard{&effects};
  std::vector<uint8_t> body(16, 0);
  // The lengths 7 and 6 take in the closing zero, so the body holds "sparks" at offset 0 and
  // "smoke" at offset 8, which are the offsets used as names below.
  std::memcpy(body.data(), "sparks", 7);
  std::memcpy(body.data() + 8, "smoke", 6);
  TreeBody tree(body.data(), static_cast<uint32_t>(body.size()));
  prop->SetPosition(CVector(1.0f, 2.0f, 3.0f));
  // The unknown name at 8 comes first because made only grows: it must still be 0 after that one
  // and 1 after "sparks".
  for (uint32_t name : {8u, 0u}) {
    PropEffectTrack t;
    // The record holds only a text slot for the name, which is looked up in the template's tree,
    // so the template must be set before Start.
    t.SetTemplate(TrackTemplate{&tree, 0});
    t.Image().Set<uint32_t>(28, TreeBody::TextSlot(name));
    t.Image().Set<uint8_t>(32, 1);
    EXPECT_FALSE(t.Start(&context));
    EXPECT_EQ(effects.made, name == 0 ? 1 : 0) << name;
  }
  // The loop's tracks are already destroyed, yet nothing was killed: it is End that kills the
  // effect, not the track's destruction.
  EXPECT_EQ(effects.killed, 0);
  EXPECT_FLOAT_EQ(effects.at.z, 3.0f);
  PropEffectTrack t;
  t.SetTemplate(TrackTemplate{&tree, 0});
  t.Image().Set<uint32_t>(28, TreeBody::TextSlot(0));
  t.Image().Set<uint8_t>(32, 1);
  t.Start(&context);
  prop->SetPosition(CVector(1.0f, 2.0f, 5.0f));
  EXPECT_TRUE(t.Update(0.1f));
  EXPECT_FLOAT_EQ(effects.at.z, 5.0f);
  t.End();
  EXPECT_EQ(effects.killed, 1);
  // The track reads the prop through the context it was started with, so clearing Object there is
  // seen by the next update.
  context.Object = nullptr;
  EXPECT_FALSE(t.Update(0.1f)) << "no prop: the follow ends";
}

// Only the player's target, and only a locker, is recorded as opened.
TEST_F(PropStateTest, SaveLockerStateRecordsThePlayersTargetLocker) {
  // Each ped resolves to the same body, and the player switch alone decides whether it counts as
  // the player's.
  struct PlayerPeds : StandInPed {
    bool player = true;
    CPhysical body;
    CEntity* PedEntity(CPed*) override { return &body; }
    bool IsPlayerPed(const CEntity* e) override { return player && e == &body; }
  } peds;
  ScopedService<PedService> guard{&peds};
  CPAnimModelInfo* info = CModelInfo::AddPAnimModel(70, "locker_prop");
  ASSERT_NE(info, nullptr);
  PropButes butes;
  // The model info is only lent this local record. It is taken back before the test returns, since
  // the info outlives it.
  info->propButes = &butes;
  auto* locker = new CPropAnim(70, nullptr);
  locker->SetModelIndexNoCreate(70);
  Trigger trigger(0);
  // The locker is recorded under its trigger's name key, not under the prop or its model.
  trigger.nameKey = ComputeNameHash("locker_07");
  locker->trigger = &trigger;
  peds.target = locker;
  // The record of opened lockers is shared state, so it is emptied before the rows and again after
  // them to keep tests apart.
  CLockerStates::Clear();
  const struct {
    const char* kind;
    bool player;
    bool recorded;
  } rows[] = {{"DOOR", true, false}, {"LOCKER", false, false}, {"LOCKER", true, true}};
  // The two rows that must record nothing come first, because an opened locker stays recorded and
  // would hide a later failure. Start returns true in all three cases.
  for (const auto& r : rows) {
    butes.classKey = ComputeNameHash(r.kind);
    peds.player = r.player;
    PropSaveLockerStateTrack t;
    EXPECT_TRUE(t.Start(&context));
    EXPECT_EQ(CLockerStates::IsOpened(trigger.nameKey), r.recorded) << r.kind << r.player;
  }
  EXPECT_EQ(locker->GetPropFlag(kPropLockerOpened), 1);
  CLockerStates::Clear();
  info->propButes = nullptr;
  locker->trigger = nullptr;
  delete locker;
}
