// The mission record: made by the track registry from a "MissionData"
// template, every field read where the tree compiler put it, never played,
// copied whole.
#include "gameplay/mission_data.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/acttree/act_test_support.h"

namespace {
// Every field set here is nonzero, because MissionDataPatches leaves zero fields out and a zero
// would then prove nothing. The numbers differ from one another, so a value read from the wrong
// place shows up.
ActMissionData FullRecord() {
  ActMissionData m;
  m.name = "1_02";
  m.script = "Scripts\\1_02.lua";
  m.title = "1_02_TITLE";
  m.spareText = "extra";
  m.kind = 5;
  m.endMinutes = 45;
  // A negative number shows that the field is read back as signed.
  m.spareValue = -7;
  m.showTitle = 1;
  m.hidden = 1;
  m.forceNight = 1;
  m.repeatable = 1;
  m.restartable = 1;
  m.stopClock = 1;
  m.nextPeriodAtEnd = 1;
  m.setTimeAtEnd = 1;
  m.endHour = 21;
  m.endMinute = 30;
  m.startsAutomatically = 1;
  m.noFade = 1;
  m.simpleFade = 1;
  m.alliesAllowed = 1;
  m.spareByte = 3;
  m.radarCategory = 1;
  m.textureDictionary = 1;
  m.countsForCompletion = 1;
  return m;
}

class MissionDataTest : public ActTreeTest {
 protected:
  // A tree whose one node carries the record; the record made from it.
  std::unique_ptr<CMissionData> Made(const ActMissionData& m) {
    // The template is added first because the leaf needs its number to play it. The tree is then
    // loaded, the leaf is found by the hash of its name, and its track 0 is made. A failure on the
    // way gives null, which the tests assert on before they use the record.
    ActTreeWriter w;
    const int t = w.AddTemplate("MissionData", MissionDataPatches(m));
    w.SetRoot(ActNodeSpec::Bank("MissionBank").Add(ActNodeSpec::Leaf("M").Plays(t)));
    ActionNode* root = Load(w.Build());
    if (!root) return nullptr;
    const HashID key = ComputeNameHash("M");
    ActionNode* node = root->FindByName(&key);
    Track* track = node ? node->CreateTrack(0) : nullptr;
    // The type is checked before the static_cast below, which checks nothing itself. A track of
    // another type belongs to this function by now, so it is deleted here; deleting null does
    // nothing.
    if (!track || !track->IsA(CMissionData::GetTypeId())) {
      delete track;
      return nullptr;
    }
    return std::unique_ptr<CMissionData>(static_cast<CMissionData*>(track));
  }
};

TEST_F(MissionDataTest, EveryFieldReadsBackFromTheTree) {
  const auto d = Made(FullRecord());
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->Name(), "1_02");
  EXPECT_STREQ(d->Script(), "Scripts\\1_02.lua");
  EXPECT_STREQ(d->Title(), "1_02_TITLE");
  EXPECT_STREQ(d->SpareText(), "extra");
  EXPECT_EQ(d->Kind(), 5);
  EXPECT_EQ(d->EndMinutes(), 45);
  EXPECT_EQ(d->SpareValue(), -7);
  EXPECT_EQ(d->EndHour(), 21);
  EXPECT_EQ(d->EndMinute(), 30);
  // The 3 is what FullRecord puts in spareByte: that is the byte IntroPlayed reads.
  EXPECT_EQ(d->IntroPlayed(), 3);
  for (bool flag : {d->ShowTitle(), d->Hidden(), d->ForceNight(), d->Repeatable(), d->Restartable(),
                    d->StopClock(), d->NextPeriodAtEnd(), d->SetTimeAtEnd(),
                    d->StartsAutomatically(), d->NoFade(), d->SimpleFade(), d->AlliesAllowed(),
                    d->RadarCategory(), d->TextureDictionary(), d->CountsForCompletion()})
    EXPECT_TRUE(flag);
}

TEST_F(MissionDataTest, AnEmptyTemplateGivesZerosAndNoTexts) {
  const auto d = Made(ActMissionData{});
  ASSERT_NE(d, nullptr);
  // A text that isn't set comes back as null and not as an empty string, so callers have to test
  // the pointer.
  EXPECT_EQ(d->Name(), nullptr);
  EXPECT_EQ(d->Script(), nullptr);
  EXPECT_EQ(d->Kind(), 0);
  EXPECT_FALSE(d->Repeatable());
  EXPECT_FALSE(d->CountsForCompletion());
  // Kind 0, the value an untouched record has, counts as a story kind.
  EXPECT_TRUE(d->IsStoryKind());
}

TEST_F(MissionDataTest, IsNeverPlayedAndIsATrack) {
  const auto d = Made(FullRecord());
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->Start(nullptr));
  EXPECT_FALSE(d->Update(0.1f));
  EXPECT_FALSE(d->End());
  EXPECT_TRUE(d->IsA(Track::GetTypeId()));
  const TrackRegistryEntry* e = gTrackRegistry.Find(ComputeNameHash("MissionData"));
  ASSERT_NE(e, nullptr);
  // The registry holds the size of the data image that the tree's offsets refer to, which is not
  // the size of CMissionData.
  EXPECT_EQ(e->ObjectSize, sizeof(MissionDataImage));
}

TEST_F(MissionDataTest, ACopyHoldsEveryFieldAndOutlivesTheOriginal) {
  auto d = Made(FullRecord());
  ASSERT_NE(d, nullptr);
  CMissionData copy(*d);
  CMissionData assigned;
  assigned = *d;
  // The source is destroyed before the checks, so a copy that merely pointed at text owned by the
  // source would fail when Title is read.
  d.reset();
  for (const CMissionData* c : {&copy, &assigned}) {
    EXPECT_STREQ(c->Title(), "1_02_TITLE");
    EXPECT_EQ(c->Kind(), 5);
    EXPECT_EQ(c->EndHour(), 21);
    EXPECT_TRUE(c->CountsForCompletion());
  }
  CMissionData blank;
  EXPECT_EQ(blank.Name(), nullptr);
  EXPECT_EQ(blank.Kind(), 0);
}

TEST(MissionDataPatchesTest, ZeroFieldsAreLeftOutAndFieldsLandOnTheImage) {
  EXPECT_TRUE(MissionDataPatches(ActMissionData{}).empty());
  ActMissionData m;
  m.kind = 4;
  m.countsForCompletion = 1;
  const auto p = MissionDataPatches(m);
  // An assert, because both entries are indexed below.
  ASSERT_EQ(p.size(), 2u);
  // The patches come in the order of the image: kind at byte 40, countsForCompletion at byte 74
  // and one byte wide. A change to the image layout has to be carried over to these numbers.
  EXPECT_EQ(p[0].objectOffset, 40u);
  EXPECT_EQ(p[0].value, 4u);
  EXPECT_EQ(p[1].objectOffset, 74u);
  EXPECT_EQ(p[1].size, 1u);
}
}  // namespace
