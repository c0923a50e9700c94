/*
 * Drives the tag overlay manager without a renderer or streaming: zone, random, texture and show
 * sources are passed in as callbacks or as a fake, so a test decides when a dictionary is in and
 * how much time passes. Most tests use a fresh manager from the fixture, while the kept tag test
 * goes through the global g_tagOverlays and must reset it itself. The manager's state is stepped
 * by explicit calls: candidates live until EndRender, tag textures until EndFrameTextures, and the
 * show and the glow move on with UpdateShow and Update. The remaining tests check pure functions
 * for quads, names, alphas and sizes against worked values.
 */
#include "fx/tag_overlays.h"

#include <gtest/gtest.h>

#include "acttree/nodes/action_node.h"
#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/name_hash.h"
#include "world/entities/building.h"
#include "world/entities/safe_ref.h"
#include "world/models/model_indices.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The zones a test puts the spot in.
std::vector<std::string> g_zones;
// Ignores the position and matches whole names, so a test places the spot by filling g_zones.
bool InTestZone(const char* trigger, const CVector&) {
  for (const std::string& z : g_zones)
    if (z == trigger) return true;
  return false;
}
int g_draws = 0;
// The counter lets a test tell a faction decided by a zone from one that was drawn.
int FixedRandom() {
  ++g_draws;
  return 13107;  // jocks
}

class TagOverlaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_zones.clear();
    g_draws = 0;
    // Built anew for each test, so no candidate, texture, kept tag or show time carries over.
    m_ = std::make_unique<TagOverlayManager>();
  }
  std::unique_ptr<TagOverlayManager> m_;
};

// Measured in fifths of 32767 the inputs sit at 0, just past 1, 2, 3 and 4, and at exactly 5. For
// example 13107 is the first whole number above two fifths (13106.8) and gives jocks, while 32767
// itself lands past the last fifth and must still give a valid faction, nerds.
TEST_F(TagOverlaysTest, RandomFactionsFollowTheirFifths) {
  struct Case {
    int32_t value, faction;
  };
  const Case cases[] = {{0, kTagNerds},        {6554, kTagNerds},  {13107, kTagJocks},
                        {19661, kTagGreasers}, {26215, kTagPreps}, {32767, kTagNerds}};
  for (const Case& c : cases) EXPECT_EQ(RandomTagFaction(c.value), c.faction) << c.value;
}

// The zone names are checked in the chooser's order, not in the order of the list: "ZoneRich"
// beats "Greasers" and gives preps, and "ZoneCarnival" beats "Nerds" and forces a draw. Indoors
// the zones are not used at all. The exclusion is applied last, to a drawn faction as well: with
// no zone the draw gives jocks, and excluding jocks turns that into nerds.
TEST_F(TagOverlaysTest, ZonesDecideOutdoorsInTheirOrderAndTheExcludedGivesItsRival) {
  struct Case {
    std::vector<std::string> zones;
    bool exterior;
    // An excluded value of 0 rules out no faction.
    int32_t excluded, faction;
    bool drawn;
  };
  const Case cases[] = {
      {{"Jocks"}, true, kTagJocks, kTagNerds, false},
      {{"Jocks"}, true, 0, kTagJocks, false},
      {{"Greasers", "ZoneRich"}, true, 0, kTagPreps, false},
      {{"Preps"}, true, kTagPreps, kTagGreasers, false},
      {{"ZonePoor", "Nerds"}, true, 0, kTagGreasers, false},
      {{"Jocks_FootballField"}, true, kTagNerds, kTagJocks, false},
      {{"Nerds"}, false, 0, kTagJocks, true},
      {{"ZoneCarnival", "Nerds"}, true, 0, kTagJocks, true},
      {{}, true, kTagJocks, kTagNerds, true},
  };
  for (const Case& c : cases) {
    g_zones = c.zones;
    g_draws = 0;
    EXPECT_EQ(ChooseTagFaction(CVector(), c.excluded, c.exterior, InTestZone, FixedRandom),
              c.faction)
        << (c.zones.empty() ? "none" : c.zones[0]);
    // One draw at most, and none when a zone has decided.
    EXPECT_EQ(g_draws, c.drawn ? 1 : 0);
  }
}

// Two separate limits refuse a prop: distance, which falls between 59 and 60.5 units from the
// camera, and the list's forty places. The refused far prop must not use up a place, or the
// fortieth near one would fail.
TEST_F(TagOverlaysTest, TheFortyFirstNearbyPropGetsNoOverlay) {
  InitSafeReferences();
  // Sized once and never grown, so the addresses the manager's references point at stay good.
  std::vector<CBuilding> props(42);
  const CVector camera(0.0f, 0.0f, 0.0f);
  EXPECT_FALSE(m_->AddCandidate(&props[41], CVector(60.5f, 0, 0), camera));
  for (int i = 0; i < 40; ++i)
    EXPECT_TRUE(m_->AddCandidate(&props[i], CVector(59.0f, 0, 0), camera));
  // This prop is at the camera itself, so distance can't be the reason it is refused.
  EXPECT_FALSE(m_->AddCandidate(&props[40], CVector(), camera));
  EXPECT_EQ(m_->CandidateCount(), 40);
  EXPECT_EQ(props[0].CountSafeReferences(), 1);
  // With true the list survives, so another pass can draw the same candidates; with false it is
  // emptied and the props' references are dropped.
  m_->EndRender(true);
  EXPECT_EQ(m_->CandidateCount(), 40);
  m_->EndRender(false);
  EXPECT_EQ(m_->CandidateCount(), 0);
  EXPECT_EQ(m_->Candidate(0), nullptr);
  EXPECT_EQ(props[0].CountSafeReferences(), 0) << "let go with the list";
}

// A prop gone between the listing and the draw reads as none.
TEST_F(TagOverlaysTest, AListedPropThatGoesReadsAsNone) {
  InitSafeReferences();
  // An optional lets the test destroy the prop at a chosen point while the manager still lists it.
  std::optional<CBuilding> prop;
  prop.emplace();
  ASSERT_TRUE(m_->AddCandidate(&*prop, CVector(), CVector()));
  prop.reset();
  // The entry keeps its place and only its prop reads as null, so a loop up to CandidateCount must
  // check every candidate before using it.
  EXPECT_EQ(m_->CandidateCount(), 1);
  EXPECT_EQ(m_->Candidate(0), nullptr);
  m_->EndRender(false);
}

TEST_F(TagOverlaysTest, JustFinishedPedsAreTakenOnceWithinFourSeconds) {
  // These integers only supply distinct addresses; they are never used as entities.
  int peds[5];
  const CEntity* ped = nullptr;
  int32_t value = 0;
  EXPECT_FALSE(m_->TakeJustFinished(&ped, &value));
  // The ring has four places, so adding 0 to 4 leaves the values 4, 1, 2, 3 in it.
  for (int i = 0; i < 5; ++i) m_->AddJustFinished(reinterpret_cast<CEntity*>(&peds[i]), i);
  // The fifth took the first's place in the ring.
  ASSERT_TRUE(m_->TakeJustFinished(&ped, &value));
  EXPECT_EQ(value, 4);
  EXPECT_EQ(ped, reinterpret_cast<CEntity*>(&peds[4]));
  // Taking goes by place in the ring, not by age: 4 sits in the first place and comes out first,
  // then 1. A taken entry does not come back.
  ASSERT_TRUE(m_->TakeJustFinished(&ped, &value));
  EXPECT_EQ(value, 1);
  // Values 2 and 3 are still waiting here, so the refusal that follows comes from their age and
  // not from an empty ring.
  m_->StepTimers(4.5f);
  EXPECT_FALSE(m_->TakeJustFinished(&ped, &value));
}

TEST_F(TagOverlaysTest, TagTexturesAreSharedBySlotAndLetGoWhenUnused) {
  EXPECT_EQ(m_->RegisterTagTexture(7), 0);
  EXPECT_EQ(m_->RegisterTagTexture(9), 1);
  // Asking again for a slot gives back its first index instead of using a second entry.
  EXPECT_EQ(m_->RegisterTagTexture(7), 0);
  int texture = 0;
  m_->SetTexture(0, &texture);
  m_->SetTexture(1, &texture);
  // Static, so that the lambdas below can count into it without capturing; it is set to 0
  // separately because a static keeps its value if the test is repeated.
  static int released;
  released = 0;
  // Both slots were registered since the last end of frame, so nothing is let go. The call also
  // clears that mark, and a tag has to register again in every frame it is drawn.
  EXPECT_EQ(m_->EndFrameTextures([](void*) { ++released; }), 0);
  // Next frame only slot 7 is drawn: slot 9's texture goes.
  EXPECT_EQ(m_->RegisterTagTexture(7), 0);
  EXPECT_EQ(m_->EndFrameTextures([](void*) { ++released; }), 1);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(m_->Texture(1).slot, -1);
  EXPECT_EQ(m_->Texture(1).texture, nullptr);
  // Slot 7 still holds an entry, so these sixteen slots are enough to fill the table, and a
  // further slot gets -1 rather than pushing one out.
  for (int16_t s = 0; s < 16; ++s) m_->RegisterTagTexture(static_cast<int16_t>(100 + s));
  EXPECT_EQ(m_->RegisterTagTexture(200), -1);
}

// The input lists the node first, but the record is aligned to its end: the node is at path[15],
// its parent at path[14] and the root of a three-deep path at path[13]. A reader therefore starts
// at 16 - pathLength and walks forward from root to node.
TEST_F(TagOverlaysTest, PersistentTagsKeepTheNodesPathRootFirst) {
  const uint32_t path[3] = {30, 20, 10};  // node, parent, root
  // Nothing is stored until StartPersistentTags has been called.
  EXPECT_FALSE(m_->SetPersistentTag(1, path, 3, 5, 77));
  m_->StartPersistentTags();
  ASSERT_TRUE(m_->SetPersistentTag(1, path, 3, 5, 77));
  const TagOverlayManager::PersistentTag* tag = m_->FindPersistentTag(1);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->pathLength, 3);
  EXPECT_EQ(tag->path[13], 10u);
  EXPECT_EQ(tag->path[14], 20u);
  EXPECT_EQ(tag->path[15], 30u);
  EXPECT_EQ(tag->treeIndex, 5);
  EXPECT_FLOAT_EQ(tag->tagValue, 77.0f);
  // Storing under a known key overwrites the record, and the shorter path must clear the old
  // ancestors: path[14] goes from 20 back to 0.
  ASSERT_TRUE(m_->SetPersistentTag(1, path, 1, 6, -1));
  EXPECT_EQ(m_->FindPersistentTag(1)->pathLength, 1);
  EXPECT_EQ(m_->FindPersistentTag(1)->path[14], 0u);
  // With key 1 these fill the sixteen records, so key 17 is refused.
  for (uint32_t k = 2; k <= 16; ++k) EXPECT_TRUE(m_->SetPersistentTag(k, path, 3, 0, 0));
  EXPECT_FALSE(m_->SetPersistentTag(17, path, 3, 0, 0));
  uint32_t deep[20];
  for (uint32_t i = 0; i < 20; ++i) deep[i] = i;
  // A full table still accepts a key it already holds. A path of 20 is cut to 16 by dropping the
  // root's end, so the node itself, deep[0], stays at path[15].
  EXPECT_TRUE(m_->SetPersistentTag(3, deep, 20, 0, 0));
  EXPECT_EQ(m_->FindPersistentTag(3)->pathLength, 16);
  EXPECT_EQ(m_->FindPersistentTag(3)->path[15], 0u);
  m_->StopPersistentTags();
  EXPECT_EQ(m_->FindPersistentTag(1), nullptr);
}

// Each corner is the frame's position plus or minus a half size, the half height being passed
// before the half width: x is 1 + 0.425 = 1.425 or 1 - 0.425 = 0.575, and z is 3 + 0.4 = 3.4 or 3
// - 0.4 = 2.6. The last argument selects how colour, alpha and blending are worked out.
TEST_F(TagOverlaysTest, OverlayQuadsSpanTheSocketAndLightByStrength) {
  CMatrix frame;
  frame.position = CVector(1.0f, 2.0f, 3.0f);
  const uint8_t grey[4] = {128, 128, 128, 255};
  const OverlayQuad tv = MakeOverlayQuad(frame, grey, 0.4f, 0.425f, 1.0f, 0);
  EXPECT_FLOAT_EQ(tv.corners[0].x, 1.425f);
  EXPECT_FLOAT_EQ(tv.corners[0].z, 3.4f);
  EXPECT_FLOAT_EQ(tv.corners[1].x, 0.575f);
  EXPECT_FLOAT_EQ(tv.corners[2].z, 2.6f);
  EXPECT_FLOAT_EQ(tv.corners[3].x, 1.425f);
  EXPECT_FLOAT_EQ(tv.uv[2][0], 1.0f);
  EXPECT_FLOAT_EQ(tv.uv[2][1], 1.0f);
  EXPECT_TRUE(tv.additive);
  EXPECT_EQ(tv.colour[0], 255);  // 128 doubled, limited
  EXPECT_EQ(tv.colour[3], 255);
  EXPECT_EQ(tv.alphaRef, 0);
  const uint8_t tag[4] = {100, 50, 10, 200};
  // At strength 0 the colour is scaled by 0.4 and doubled, so 10 becomes 8. The alpha of 102 is
  // 0.4 of 255 and does not come from the 200 passed in. The alpha reference moves the other way,
  // from 0 at full strength to 255 here.
  const OverlayQuad faint = MakeOverlayQuad(frame, tag, 1.0f, 1.0f, 0.0f, 0);
  EXPECT_EQ(faint.colour[0], 80);  // 100 x 0.4 doubled
  EXPECT_EQ(faint.colour[2], 8);
  EXPECT_EQ(faint.colour[3], 102);
  EXPECT_EQ(faint.alphaRef, 255);
  // Mode 1 doubles the colour without the strength, 100 to 200, while its alpha still follows the
  // strength and is 102 again.
  const OverlayQuad second = MakeOverlayQuad(frame, tag, 1.0f, 1.0f, 0.0f, 1);
  EXPECT_FALSE(second.additive);
  EXPECT_EQ(second.colour[0], 200);
  EXPECT_EQ(second.colour[3], 102);
  // Mode 2 doubles the colour too, 50 to 100, but keeps the alpha it is given.
  const OverlayQuad hint = MakeOverlayQuad(frame, tag, 0.65f, 0.65f, 1.0f, 2);
  EXPECT_EQ(hint.colour[1], 100);
  EXPECT_EQ(hint.colour[3], 200);
}

// Dictionaries and frames count channels from 0, sounds from 1, so channel 2 pairs "TestC2" with
// "TestC3.rsm". Frame numbers are padded to two digits.
TEST_F(TagOverlaysTest, ShowNamesNumberChannelsAndFrames) {
  char name[32];
  ShowDictionaryName("Test", 2, name, sizeof name);
  EXPECT_STREQ(name, "TestC2");
  ShowFrameName("Test", 2, 7, name, sizeof name);
  EXPECT_STREQ(name, "TestC2_07");
  ShowSoundName("Test", 2, name, sizeof name);
  EXPECT_STREQ(name, "TestC3.rsm");
}

}  // namespace

namespace {

// Two channels: "TestC0" with two frames, "TestC1" with one, read on request.
class FakeShows : public ShowSource {
 public:
  // There is no "TestC2", and the -1 it gets is what tells the show that its channels have run
  // out.
  int16_t FindDictionary(const char* name) override {
    const std::string n = name;
    return n == "TestC0"           ? 3
           : n == "TestC1"         ? 4
           : n == "GlowL2"         ? 5
           : n == "EffectTextures" ? 6
                                   : -1;
  }
  bool Resident(int16_t slot) override { return resident[slot]; }
  bool BeingRead(int16_t slot) override { return reading[slot]; }
  // Marks the slot as being read but never brings it in; a test does that by setting resident,
  // which lets it hold the show between the two states.
  void Request(int16_t slot) override {
    reading[slot] = true;
    ++requests;
  }
  void Remove(int16_t slot) override {
    resident[slot] = false;
    removed.push_back(slot);
  }
  bool HasTexture(int16_t slot, const char* name) override {
    const std::string n = name;
    return resident[slot] && ((slot == 3 && (n == "TestC0_00" || n == "TestC0_01")) ||
                              (slot == 4 && n == "TestC1_00"));
  }
  // A null name asks for the dictionary's first texture, which only the glow's slot 5 offers.
  // "C_Info" is given from slot 6 without that slot being resident. Every texture is the same
  // non-null pointer, so tests tell them apart by the taken list and check ownership by the held
  // count.
  void* TakeTexture(int16_t slot, const char* name) override {
    const bool found = name ? HasTexture(slot, name) || (slot == 6 && std::string(name) == "C_Info")
                            : resident[slot] && slot == 5;
    if (!found) return nullptr;
    ++held;
    taken.push_back(name ? name : "(first)");
    return &held;
  }
  void ReleaseTexture(void*) override { --held; }
  uint32_t SoundKey(const char* stream) override {
    return std::string(stream) == "TestC1.rsm" ? 1 : 2;
  }
  bool StreamReady(uint32_t) override { return true; }
  bool StreamPlaying(uint32_t) override { return true; }
  void StartStream(uint32_t key) override { started.push_back(key); }

  // Indexed by slot, 0 to 7, so the -1 for an unknown dictionary must not be passed on to the
  // calls that use these arrays.
  bool resident[8] = {};
  bool reading[8] = {};
  int requests = 0;
  int held = 0;
  std::vector<int16_t> removed;
  std::vector<std::string> taken;
  std::vector<uint32_t> started;
};

// Follows the show through a whole round: wait for channel 0, show its two frames, change to
// channel 1, then turn back. The dictionary on show stays until the next one is in, so the screen
// never goes without a frame in between.
TEST_F(TagOverlaysTest, TheShowStepsFramesThenChannelsEveryTenSeconds) {
  FakeShows shows;
  m_->UpdateShow(0.1f, shows);
  EXPECT_EQ(m_->ShowFrame(), nullptr);
  EXPECT_EQ(shows.requests, 1);
  m_->UpdateShow(0.1f, shows);
  EXPECT_EQ(shows.requests, 1) << "asked once while it is read";
  shows.resident[3] = true;
  m_->UpdateShow(0.1f, shows);
  ASSERT_NE(m_->ShowFrame(), nullptr);
  EXPECT_EQ(m_->ShowChannel(), 0);
  EXPECT_EQ(shows.started, (std::vector<uint32_t>{1}));  // "TestC1.rsm"
  m_->UpdateShow(9.0f, shows);
  EXPECT_EQ(m_->ShowFrameNumber(), 0);
  // Nine seconds were not enough; this one completes the ten and brings in "TestC0_01".
  m_->UpdateShow(1.0f, shows);
  EXPECT_EQ(m_->ShowFrameNumber(), 1);
  // Channel 1 is asked for and, once in, replaces channel 0's dictionary.
  m_->UpdateShow(10.0f, shows);
  EXPECT_EQ(m_->ShowChannel(), 0);
  EXPECT_TRUE(shows.reading[4]);
  shows.resident[4] = true;
  // A zero step is enough: the ten seconds have already passed and the show was waiting just for
  // the dictionary, so it changes as soon as that is resident.
  m_->UpdateShow(0.0f, shows);
  EXPECT_EQ(m_->ShowChannel(), 1);
  EXPECT_EQ(m_->ShowDictionary(), 4);
  EXPECT_EQ(shows.removed, (std::vector<int16_t>{3}));
  EXPECT_EQ(shows.started, (std::vector<uint32_t>{1, 2}));
  // The old frame was released when the new one was taken; the show holds one texture at a time.
  EXPECT_EQ(shows.held, 1);
  // No channel 2: back to the first.
  shows.reading[3] = false;
  // The fake never ends a read by itself, so the flag had to be cleared above or the show would
  // see slot 3 as still being read and not ask for it again.
  m_->UpdateShow(10.0f, shows);
  EXPECT_EQ(m_->ShowChannel(), 1);
  EXPECT_TRUE(shows.reading[3]);
  // Over all these steps each frame was taken once, in order, and not again on every update.
  EXPECT_EQ(shows.taken, (std::vector<std::string>{"TestC0_00", "TestC0_01", "TestC1_00"}));
}

// The state silences the show without stopping it: the frame still comes, but no stream is
// started.
TEST_F(TagOverlaysTest, WithTheTVsStateSetTheShowStartsNoStream) {
  FakeShows shows;
  shows.resident[3] = true;
  m_->SetTVsState(true);
  m_->UpdateShow(0.0f, shows);
  ASSERT_NE(m_->ShowFrame(), nullptr);
  EXPECT_TRUE(shows.started.empty());
}

// The scene's start finds the glow's dictionary and the hint texture; the
// frame step asks for the glow's dictionary once while it is read and takes
// its texture once it is in.
TEST_F(TagOverlaysTest, TheGlowTextureIsAskedForOnceAndTakenWhenIn) {
  FakeShows shows;
  // The hint texture is taken at once, while the glow's dictionary is merely looked up; its
  // texture waits for Update.
  m_->Initialise(shows, 7);
  EXPECT_EQ(m_->GlowDictionary(), 5);
  EXPECT_NE(m_->HintTexture(), nullptr);
  EXPECT_EQ(m_->TaggingMission(), 7);
  m_->Update(0.1f, shows);
  m_->Update(0.1f, shows);
  // The count covers every request made to the source, so this also shows that Update asks for no
  // show dictionary.
  EXPECT_EQ(shows.requests, 1);
  EXPECT_EQ(m_->GlowTexture(), nullptr);
  shows.resident[5] = true;
  m_->Update(0.1f, shows);
  EXPECT_NE(m_->GlowTexture(), nullptr);
  m_->Update(0.1f, shows);
  EXPECT_EQ(shows.taken, (std::vector<std::string>{"C_Info", "(first)"})) << "taken once";
  // Both are given back before the engine goes, or they outlive it.
  const int held = shows.held;
  m_->ReleaseTextures();
  EXPECT_EQ(shows.held, held - 2);
  EXPECT_EQ(m_->GlowTexture(), nullptr);
  EXPECT_EQ(m_->HintTexture(), nullptr);
}

// Scripts may set these switches before the scene starts, so Initialise must replace the mission
// and leave both switches as they are.
TEST_F(TagOverlaysTest, InitialiseKeepsTheScriptsSwitches) {
  FakeShows shows;
  m_->SetTVsState(true);
  m_->SetOnlyMissionTags(true);
  m_->Initialise(shows, -1);
  EXPECT_TRUE(m_->TVsState());
  EXPECT_TRUE(m_->OnlyMissionTags());
  EXPECT_EQ(m_->TaggingMission(), -1);
}

// Each row changes one condition from the "reached" row, except the last, which sets both the
// restriction and the prop's own mission mark to show that the mark lifts it.
TEST_F(TagOverlaysTest, TheHintGlowNeedsTheMissionAndAUsableProp) {
  struct Case {
    const char* name;
    HintGlowQuery q;
    bool shown;
  };
  const Case cases[] = {
      {"reached", {true, false, false, false, false, false}, true},
      {"not reached", {false, false, false, false, false, false}, false},
      {"cinematic bars", {true, true, false, false, false, false}, false},
      {"mirror view", {true, false, true, false, false, false}, false},
      {"not useable", {true, false, false, true, false, false}, false},
      {"only mission tags, not one", {true, false, false, false, true, false}, false},
      {"only mission tags, one", {true, false, false, false, true, true}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(HintGlowShown(c.q), c.shown) << c.name;
  EXPECT_EQ(HintGlowAlpha(true), 128);
  EXPECT_EQ(HintGlowAlpha(false), 64);
}

// The stream a television plays is the chosen channel's, and none while the
// TVs state is set; a television put on its show starts the next frame now.
TEST_F(TagOverlaysTest, TheTelevisionSoundIsTheChannelsStreamAndTheShowTimeResets) {
  FakeShows shows;
  shows.resident[3] = true;
  EXPECT_EQ(m_->TVSound(), 0u) << "no channel yet";
  m_->UpdateShow(0.0f, shows);
  EXPECT_EQ(m_->TVSound(), 1u);  // "TestC1.rsm"
  m_->SetTVsState(true);
  EXPECT_EQ(m_->TVSound(), 0u);
  m_->SetTVsState(false);
  m_->UpdateShow(1.0f, shows);
  EXPECT_EQ(m_->ShowFrameNumber(), 0);
  // One second has passed, so the next frame would be nine away. The reset makes it due now
  // instead of starting a new wait of ten seconds, and even a zero step moves on.
  m_->ResetShowTime();
  m_->UpdateShow(0.0f, shows);
  EXPECT_EQ(m_->ShowFrameNumber(), 1);
}

// A finished tag kept under its trigger comes back as the same node of the
// loaded trees, its tree index and value with it; a rebuilt tree without the
// node, an unknown trigger or persistent tags off give nothing.
TEST_F(TagOverlaysTest, AKeptTagFindsItsNodeAgainByName) {
  ActionNodeBank global, tag, tagged, deep[20];
  // KeepTag and KeptTag work on the global bank and the global manager, so the real bank is put
  // aside here and restored at the end, before the local nodes go.
  ActionNodeBank* saved = gGlobalBank;
  gGlobalBank = &global;
  global.SetName(ComputeNameHash("Global"));
  tag.SetName(ComputeNameHash("Tag"));
  tagged.SetName(ComputeNameHash("Tagged"));
  global.AddChild(&tag);
  tag.AddChild(&tagged);
  g_tagOverlays.Reset();

  EXPECT_FALSE(KeepTag(4, &tagged, 7, 0.5f)) << "persistent tags are off";
  g_tagOverlays.StartPersistentTags();
  EXPECT_FALSE(KeepTag(-1, &tagged, 7, 0.5f)) << "no trigger";
  ASSERT_TRUE(KeepTag(4, &tagged, 0x10007, 0.5f));
  ActionNode* node = nullptr;
  int32_t tree = 0;
  float value = 0.0f;
  ASSERT_TRUE(KeptTag(4, &node, &tree, &value));
  EXPECT_EQ(node, &tagged);
  EXPECT_EQ(tree, 7) << "the low 16 bits";
  EXPECT_FLOAT_EQ(value, 0.5f);
  EXPECT_FALSE(KeptTag(5, &node, &tree, &value));

  // Deeper than the record holds: not kept, so no other node is named.
  deep[0].SetName(ComputeNameHash("D0"));
  global.AddChild(&deep[0]);
  for (int i = 1; i < 20; ++i) {
    deep[i].SetName(ComputeNameHash(("D" + std::to_string(i)).c_str()));
    deep[i - 1].AddChild(&deep[i]);
  }
  // deep[0] to deep[14] are 15 nodes and the global bank makes 16, the most a record holds.
  // KeepTag refuses the next one down, while SetPersistentTag would cut the path and lose the
  // root's end.
  EXPECT_TRUE(KeepTag(6, &deep[14], 1, 1.0f)) << "16 levels with the root";
  EXPECT_TRUE(KeptTag(6, &node, &tree, &value));
  EXPECT_EQ(node, &deep[14]);
  EXPECT_FALSE(KeepTag(8, &deep[15], 1, 1.0f));
  EXPECT_FALSE(KeptTag(8, &node, &tree, &value));

  // The tree rebuilt without the node.
  tag.RemoveChild(&tagged);
  // The record is still kept; it is the walk down the names that no longer reaches a node, so a
  // caller must be ready for a kept tag that can't be found.
  EXPECT_FALSE(KeptTag(4, &node, &tree, &value));
  g_tagOverlays.Reset();
  gGlobalBank = saved;
}

// The three tag spots take their pairs of the default tagging set, any
// other model the large spot's; without the set its defaults stand.
TEST_F(TagOverlaysTest, TagSpotSizesAreTheTaggingSetsPairsByModel) {
  Butes* saved = GetDefaultButes(ButesType::TaggingButes);
  // With no set installed the reader must fall back on its built-in sizes.
  SetDefaultButes(ButesType::TaggingButes, nullptr);
  const TagSpotSizes defaults = ReadTagSpotSizes();
  EXPECT_FLOAT_EQ(defaults.pair[0][0], 0.7f);
  EXPECT_FLOAT_EQ(defaults.pair[2][1], 2.0f);

  const ButesLayout* layout = FindButesLayout("TaggingButes");
  ASSERT_NE(layout, nullptr);
  LaidOutButes set(*layout);
  // Six floats from byte 24 on, valued 10 to 15, so a wrong offset or swapped pair shows up as a
  // wrong number: small is 10 and 11, medium 12 and 13, large 14 and 15.
  for (uint32_t i = 0; i < 6; ++i) set.Image().Set<float>(24 + 4 * i, 10.0f + i);
  SetDefaultButes(ButesType::TaggingButes, &set);
  const TagSpotSizes sizes = ReadTagSpotSizes();
  // The sizes were returned by value, so the local set can be uninstalled before they are checked.
  SetDefaultButes(ButesType::TaggingButes, saved);

  // The model indices are globals shared with other tests, so they are saved here and written back
  // at the end.
  const int32_t small = MI_pxTagSML, medium = MI_pxTagMED, large = MI_pxTagLRG;
  MI_pxTagSML = 40;
  MI_pxTagMED = 41;
  MI_pxTagLRG = 42;
  struct Case {
    const char* name;
    int32_t model;
    float halfWidth, halfHeight;
  };
  const Case cases[] = {{"small", 40, 10.0f, 11.0f},
                        {"medium", 41, 12.0f, 13.0f},
                        {"large", 42, 14.0f, 15.0f},
                        {"another model", 7, 14.0f, 15.0f},
                        {"no model", -1, 14.0f, 15.0f}};
  for (const Case& c : cases) {
    const int32_t pair = TagSpotPair(c.model);
    EXPECT_FLOAT_EQ(sizes.pair[pair][0], c.halfWidth) << c.name;
    EXPECT_FLOAT_EQ(sizes.pair[pair][1], c.halfHeight) << c.name;
  }
  MI_pxTagSML = small;
  MI_pxTagMED = medium;
  MI_pxTagLRG = large;
}

// The notice board's glow pulses between 0.125 and 0.7 of full alpha while
// the board asks, else stays faint; bars, a cutscene or the mirror view
// hide it.
TEST_F(TagOverlaysTest, ThePulsingGlowFollowsTheBoardAndHidesUnderBars) {
  struct AlphaCase {
    bool pulsing;
    uint32_t ms;
    uint8_t alpha;
  };
  // 589 ms: sin(1.5707) is 1; 0 ms: sin 0.
  const AlphaCase alphas[] = {{false, 589, 20}, {true, 0, 31}, {true, 589, 178}, {true, 1178, 31}};
  for (const AlphaCase& c : alphas)
    EXPECT_EQ(PulsingGlowAlpha(c.pulsing, c.ms), c.alpha) << c.pulsing << " at " << c.ms;

  struct ShownCase {
    const char* name;
    PulsingGlowQuery q;
    bool shown;
  };
  // Bars hide the glow both when asked for and while they are still going, and wide screen lifts
  // that rule alone: a cutscene hides it even then.
  const ShownCase cases[] = {
      {"no bars", {false, 0, 0, false, false}, true},
      {"bars asked for", {false, 1, 1, false, false}, false},
      {"bars going", {false, 0, 1, false, false}, false},
      {"wide screen", {true, 1, 1, false, false}, true},
      {"cutscene", {true, 0, 0, true, false}, false},
      {"mirror view", {false, 0, 0, false, true}, false},
  };
  for (const ShownCase& c : cases) EXPECT_EQ(PulsingGlowShown(c.q), c.shown) << c.name;
}

// The targeted prop is held safely: a prop that goes reads as none.
TEST_F(TagOverlaysTest, TheTargetedPropIsHeldByASafeReference) {
  InitSafeReferences();
  auto prop = std::make_unique<CBuilding>();
  m_->SetTargetedProp(prop.get());
  EXPECT_EQ(m_->TargetedProp(), prop.get());
  // Destroying the prop clears the manager's reference, so no stale pointer can be read back.
  prop.reset();
  EXPECT_EQ(m_->TargetedProp(), nullptr);
  auto other = std::make_unique<CBuilding>();
  m_->SetTargetedProp(other.get());
  // Here the prop is still alive, so the null comes from Reset itself letting go.
  m_->Reset();
  EXPECT_EQ(m_->TargetedProp(), nullptr);
}

}  // namespace
