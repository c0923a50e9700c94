// The dice, prompt-text, target-node and ammunition-display tracks and the
// records of the mission and tutorial tracks: made by name at their sizes
// with their defaults.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "acttree/controller/data_only_tracks.h"
#include "acttree/controller/mission_trigger_tracks.h"
#include "acttree/controller/tutorial_tracks.h"
#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/nodes/action_context.h"
#include "services/weapon_service.h"
#include "tests/acttree/track_kind_support.h"
#include "tests/support/scoped_service.h"

namespace {

// Makes tracks by their registered names and checks size and default fields in the raw image, then
// runs a few of them directly with a hand-built ActionContext. The return values matter
// throughout: they tell whether a track goes on after Start or Update. Only the ammunition display
// needs a service, which a fake supplies for the length of its test.
class DataOnlyRecords : public ::testing::TestWithParam<TrackRecordCase> {};

TEST_P(DataOnlyRecords, MadeByNameAtTheirSizeWithTheirDefaults) { ExpectTrackRecord(GetParam()); }

// Each row gives the name, the image size in bytes, then float and integer defaults as pairs of
// offset and value. AmmoAttachment, for instance, is 52 bytes with a start time of 0 at offset 12
// and the integer 3 at 24.
INSTANTIATE_TEST_SUITE_P(Kinds, DataOnlyRecords,
                         ::testing::Values(TrackRecordCase{"AmmoAttachment",
                                                           52,
                                                           {{12, 0.0f}},
                                                           {{24, 3}, {32, 0}, {36, 0}}},
                                           TrackRecordCase{"ExecuteOnTarget", 44, {}, {{40, 0}}},
                                           TrackRecordCase{"RandomDiceRoll", 28, {}, {{24, 0}}},
                                           TrackRecordCase{"PropUseText", 32, {}, {{24, 0}}}),
                         TrackRecordName);

TEST(TutorialRecordsTest, KeepTheirNodeAliveAtTheirSizes) {
  const struct {
    const char* name;
    uint32_t size;
  } kRows[] = {{"TutorialCompleteActive", 28}, {"TutorialPause", 32}, {"TutorialStart", 32}};
  for (const auto& row : kRows) {
    auto t = MadeTrack<Track>(row.name);
    ASSERT_NE(t, nullptr) << row.name;
    EXPECT_EQ(t->Image().Size(), row.size) << row.name;
    // These kinds turn keep-alive on in their defaults, unlike the base Track, where it is off.
    EXPECT_EQ(t->Image().Get<uint8_t>(kTrackKeepAliveOffset), 1) << row.name;
    EXPECT_EQ(t->Image().Get<uint32_t>(24), 0u) << row.name;
  }
}

TEST(MissionVehicleTriggerTest, HasATypeOfItsOwn) {
  CMissionVehicleTriggerTrack t;
  EXPECT_TRUE(t.IsA(CMissionVehicleTriggerTrack::GetTypeId()));
  EXPECT_TRUE(t.IsA(Track::GetTypeId()));
  // A sibling kind must not answer to the number, which shows that the class does not merely share
  // its base's type.
  CTutorialPauseTrack other;
  EXPECT_FALSE(other.IsA(CMissionVehicleTriggerTrack::GetTypeId()));
}

TEST(RandomDiceRollTest, RollsOnlyItsEntry) {
  ActionContext c;
  c.Random[0] = c.Random[1] = c.Random[3] = 0.25f;
  // Starts outside the range 0 to 1, so a value inside it can only come from the roll.
  c.Random[2] = -1.0f;
  RandomDiceRollTrack t;
  t.Image().Set<int32_t>(offsetof(RandomDiceRollTrackImage, entry), 2);
  EXPECT_FALSE(t.Start(&c));
  EXPECT_GE(c.Random[2], 0.0f);
  EXPECT_LE(c.Random[2], 1.0f);
  for (int i : {0, 1, 3}) EXPECT_FLOAT_EQ(c.Random[i], 0.25f) << i;
  t.Image().Set<int32_t>(offsetof(RandomDiceRollTrackImage, entry), 4);  // past the four
  t.Start(&c);
  // Entry 2 is left out because the first roll already gave it an unpredictable value.
  for (int i : {0, 1, 3}) EXPECT_FLOAT_EQ(c.Random[i], 0.25f) << i;
}

TEST(PropUseTextTest, HasNoEffectOfItsOwn) {
  PropUseTextTrack t;
  ActionContext c;
  EXPECT_FALSE(t.Start(&c));
  EXPECT_FALSE(t.Update(0.02f));
}

TEST(ExecuteOnTargetTest, WithoutANodeItEnds) {
  ExecuteOnTargetTrack t;
  ActionContext c;
  // Start succeeds even with no node to run; it is the first Update that ends the track.
  EXPECT_TRUE(t.Start(&c));
  EXPECT_FALSE(t.Update(0.02f));
}

// Holds model 41 with 300 units and answers 0 for other models, so a right count also proves that
// the held weapon's model was the one asked about.
struct ShownAmmo : WeaponService {
  std::vector<AmmoAttachmentRequest> shown;
  int32_t held = 300;
  bool HeldWeapon(CPed*, HeldWeaponFacts* out) override {
    out->model = 41;
    return true;
  }
  int32_t AmmoCount(const CPed*, int32_t model) override { return model == 41 ? held : 0; }
  void ShowAmmoAttachments(CPed*, const AmmoAttachmentRequest& r) override { shown.push_back(r); }
};

TEST(AmmoAttachmentTest, ShowsTheUnitsHeldEachFrameTakenModulo256) {
  ShownAmmo weapons;
  ScopedService<WeaponService> guard{&weapons};
  int tag = 0;
  ActionContext c;
  // Any non-null address serves as the ped, since the fake never reads through it.
  c.Ped = reinterpret_cast<CPed*>(&tag);
  AmmoAttachmentTrack t;
  EXPECT_TRUE(t.Start(&c));
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_EQ(weapons.shown.size(), 1u);
  EXPECT_EQ(weapons.shown[0].slots, 3);
  // 300 wraps to 44, while the 3 slots above are the track's own default.
  EXPECT_EQ(weapons.shown[0].count, 300 - 256);
  t.Image().Set<int32_t>(offsetof(AmmoAttachmentTrackImage, slots), 0);
  // Having no slots skips the display but does not end the track.
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_EQ(weapons.shown.size(), 1u);  // no slots: nothing shown
  EXPECT_TRUE(t.End());
}

}  // namespace
