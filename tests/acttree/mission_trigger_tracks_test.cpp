// The character trigger track: made by name at its size with its defaults,
// and no trigger without its names or its point list.
#include <gtest/gtest.h>

#include <cstddef>

#include "app/core/name_hash.h"

#include "acttree/controller/mission_trigger_tracks.h"
#include "gameplay/mission_triggers.h"
#include "gameplay/mission_vehicle_triggers.h"
#include "tests/acttree/track_kind_support.h"
#include "tests/acttree/track_texts.h"
#include "world/entities/door_manager.h"

namespace {

// Pins down three mission tracks from the outside: each is made by its registered name and its
// image is read at field offsets for the size and defaults, then tracks built directly are started
// without the texts or key they need. No controller runs here; the tests call Start, Update and
// End themselves. The trigger managers and the door table are shared static state, so a test that
// counts or reads them resets them first.
TEST(MissionCharTriggerTrackTest, MadeByNameWithItsDefaults) {
  using Img = MissionCharTriggerTrackImage;
  auto t = MadeTrack<Track>("MissionCharTriggerTrack");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Image().Size(), 84u);
  EXPECT_EQ(t->Image().Get<uint8_t>(kTrackKeepAliveOffset), 1);
  EXPECT_FLOAT_EQ(t->Image().Get<float>(offsetof(Img, radius)), 5.0f);
  EXPECT_EQ(t->Image().Get<uint8_t>(offsetof(Img, strict)), 1);
  EXPECT_EQ(t->Image().Get<uint8_t>(offsetof(Img, movePeds)), 1);
  EXPECT_EQ(t->Image().Get<int32_t>(offsetof(Img, attitudeOperator)), 5);
  EXPECT_EQ(t->Image().Get<int32_t>(offsetof(Img, blipIcon)), 0);
  EXPECT_EQ(t->Image().Get<int32_t>(offsetof(Img, weaponModel)), -1);
}

// The registered name lacks the Track ending that the other two names carry, so the lookup has to
// use it exactly as written.
TEST(MissionVehicleTriggerTrackTest, MadeByNameWithItsDefaultsAndClearRunTimeWords) {
  using Img = MissionVehicleTriggerTrackImage;
  auto t = MadeTrack<Track>("MissionVehicleTrigger");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Image().Size(), 68u);
  EXPECT_EQ(t->Image().Get<uint8_t>(kTrackKeepAliveOffset), 1);
  EXPECT_EQ(t->Image().Get<int32_t>(offsetof(Img, markerKind)), 0);
  EXPECT_EQ(t->Image().Get<uint8_t>(offsetof(Img, showBlip)), 1);
  EXPECT_EQ(t->Image().Get<uint8_t>(offsetof(Img, option)), 1);
  EXPECT_EQ(t->Image().Get<int32_t>(offsetof(Img, sprite)), 3);
  EXPECT_EQ(t->Image().Get<uint8_t>(offsetof(Img, startCondition)), 1);
  // The last three words, bytes 56 to 67 of the 68, must start at zero; they are read by number,
  // so a failure prints the offset.
  for (uint32_t at : {56u, 60u, 64u}) EXPECT_EQ(t->Image().Get<uint32_t>(at), 0u) << at;
}

TEST(MissionVehicleTriggerTrackTest, AddsNothingWithoutItsPointList) {
  using Img = MissionVehicleTriggerTrackImage;
  ResetMissionVehicleTriggersState();
  // The model gets a text too, so the refusal comes from the point list name that finds nothing.
  const Texts texts({"NoSuchPointList", "bmxrace"});
  CMissionVehicleTriggerTrack t;
  texts.Bind(t, offsetof(Img, pointList), 0);
  texts.Bind(t, offsetof(Img, model), 1);
  EXPECT_FALSE(t.Start(nullptr));
  // End must still report true after a refused Start, with no trigger added in between.
  EXPECT_TRUE(t.End());
  EXPECT_EQ(CMissionVehicleTriggers::Count(), 0);
}

TEST(MissionCharTriggerTrackTest, AddsNothingWithoutItsNamesOrItsPointList) {
  using Img = MissionCharTriggerTrackImage;
  ResetMissionTriggersState();
  // No text is bound at all here; the second track below has both texts but a point list that
  // cannot be found.
  CMissionCharTriggerTrack unnamed;
  EXPECT_FALSE(unnamed.Start(nullptr));
  const Texts texts({"PRmodel", "NoSuchPointList"});
  CMissionCharTriggerTrack unplaced;
  texts.Bind(unplaced, offsetof(Img, model), 0);
  texts.Bind(unplaced, offsetof(Img, pointList), 1);
  EXPECT_FALSE(unplaced.Start(nullptr));
  EXPECT_TRUE(unplaced.End());
  EXPECT_EQ(CMissionTriggerMgr::Count(), 0);
}

TEST(MissionDoorLockTrackTest, MadeByNameWithItsDefaults) {
  using Img = MissionDoorLockTrackImage;
  auto t = MadeTrack<Track>("MissionDoorLockTrack");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Image().Size(), 44u);
  EXPECT_EQ(t->Image().Get<uint8_t>(kTrackKeepAliveOffset), 1);
  EXPECT_EQ(t->Image().Get<uint8_t>(offsetof(Img, lock)), 0);
  EXPECT_EQ(t->Image().Get<uint8_t>(offsetof(Img, restore)), 0);
  EXPECT_EQ(t->Image().Get<int32_t>(offsetof(Img, markerKind)), -1);
  EXPECT_EQ(t->Image().Get<uint8_t>(offsetof(Img, show)), 1);
  EXPECT_EQ(t->Image().Get<uint8_t>(offsetof(Img, option)), 1);
  EXPECT_EQ(t->Image().Get<int32_t>(offsetof(Img, blipIcon)), -1);
}

// Without a trigger of its key the door table's entry takes the state; the end gives back the
// opposite only when asked.
TEST(MissionDoorLockTrackTest, LocksTheDoorWhileItRunsAndRestoresTheOppositeWhenAsked) {
  using Img = MissionDoorLockTrackImage;
  CDoorManager::ResetState();
  CMissionDoorLockTrack keyless;
  EXPECT_FALSE(keyless.Start(nullptr));
  const HashID key = ComputeNameHash("MissionTestDoor");
  for (const bool restore : {false, true}) {
    // Each pass starts unlocked, because the first one, with restore off, leaves the door locked
    // and would hide whether the second Start locked it.
    CDoorManager::SetDoorLocked(key, false);
    CMissionDoorLockTrack t;
    t.Image().Set<HashID>(offsetof(Img, door), key);
    t.Image().Set<uint8_t>(offsetof(Img, lock), 1);
    t.Image().Set<uint8_t>(offsetof(Img, restore), restore ? 1 : 0);
    ASSERT_TRUE(t.Start(nullptr));
    EXPECT_TRUE(CDoorManager::IsDoorLocked(key));
    EXPECT_TRUE(t.Update(0.1f));
    EXPECT_TRUE(t.End());
    // The lock byte is 1, so its opposite is unlocked: restore 0 leaves the door locked after End,
    // restore 1 unlocks it.
    EXPECT_EQ(CDoorManager::IsDoorLocked(key), !restore) << restore;
  }
  CDoorManager::ResetState();
}

}  // namespace
