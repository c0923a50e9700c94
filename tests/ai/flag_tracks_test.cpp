/*
 * Runs the short tracks that change one thing: a ped flag, an entity flag, the ped's target, the
 * last attack time or a door. A test writes its inputs, if it has any, into the track's image at
 * the field's offset, calls Start with the fixture's context, and reads the effect from the ped,
 * the door or the fakes. The flag tables also try numbers just outside the range, which must
 * change nothing.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "acttree/controller/flag_tracks.h"
#include "acttree/nodes/action_node.h"
#include "app/core/frame_timer.h"
#include "services/action_tree_service.h"
#include "world/entities/door.h"
#include "world/entities/prop_anim.h"
#include "tests/ai/errand_track_support.h"

namespace {

using FlagTracksTest = ErrandTracksTest;

struct FlagCase {
  const char* name;
  int32_t flag;
  uint8_t value;
  int32_t before;
  int32_t after;  // the flag's word afterwards; -2: no word of that number
};

class PedFlags : public FlagTracksTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(PedFlags, SetTheWordOnce) {
  const FlagCase& c = GetParam();
  // Also keeps the test itself from indexing PedFlags with 144 or -1, which would reach outside
  // the array.
  const bool inside = c.after != -2;
  if (inside) ped_->facts.PedFlags[c.flag] = c.before;
  // The copy is taken once the starting value is in place. The loop at the end compares every word
  // with it, so a track that touched a neighbouring word would fail.
  PedConditionFacts saved = ped_->facts;
  PedFlagsTrack t;
  EXPECT_EQ(t.Image().Get<uint8_t>(kTrackKeepAliveOffset), 0);
  t.Image().Set<uint8_t>(offsetof(PedFlagsTrackImage, value), c.value);
  t.Image().Set<int32_t>(offsetof(PedFlagsTrackImage, flag), c.flag);
  t.Start(&context_);
  if (inside) {
    EXPECT_EQ(ped_->facts.PedFlags[c.flag], c.after);
    saved.PedFlags[c.flag] = c.after;
  }
  for (int32_t i = 0; i < PedConditionFacts::kFlagCount; ++i)
    EXPECT_EQ(ped_->facts.PedFlags[i], saved.PedFlags[i]) << i;
}

// 143 is the last number with a word of its own; 144 and -1 must leave the whole table alone.
INSTANTIATE_TEST_SUITE_P(
    Flags, PedFlags,
    ::testing::Values(FlagCase{"Sets", 5, 1, 0, 1}, FlagCase{"Clears", 5, 0, 1, 0},
                      // The script refuses 12; the track does not.
                      FlagCase{"Invulnerable", 12, 1, 0, 1}, FlagCase{"LastWord", 143, 1, 0, 1},
                      FlagCase{"PastTheTable", 144, 1, 0, -2}, FlagCase{"Negative", -1, 1, 0, -2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlagTracksTest, TargetClearDropsThePlainTarget) {
  // A target is set first, so the null afterwards is the track's doing. targetKind starts at -1,
  // so the 0 shows that the target was cleared through SetPedTarget.
  mover_.target = MakePed(CVector(2, 0, 1), 0)->AsEntity();
  TargetClearTrack t;
  t.Start(&context_);
  EXPECT_EQ(mover_.target, nullptr);
  EXPECT_EQ(mover_.targetKind, 0);
}

struct EntityFlagCase {
  const char* name;
  int32_t flag;
  uint8_t value;
  bool before;
  bool after;
};

class EntityFlags : public FlagTracksTest, public ::testing::WithParamInterface<EntityFlagCase> {};

// The same record sets the context entity's own flag or its vehicle's.
TEST_P(EntityFlags, SetTheOwnAndTheVehicleWord) {
  const EntityFlagCase& c = GetParam();
  const bool inside = c.flag >= 0 && c.flag < kEntityFlagWords;
  CEntity* self = ped_->AsEntity();
  // The vehicle is simply a second ped, as only its flag word matters here.
  CEntity* bike = MakePed(CVector(3, 0, 1), 0)->AsEntity();
  // Both entities get the starting value, so a write to the wrong one shows up as a changed word.
  for (CEntity* e : {self, bike}) {
    if (inside) e->SetFlag(c.flag, c.before);
  }
  const uint64_t selfBefore = self->flags, bikeBefore = bike->flags;

  EntityFlagsTrack own;
  own.Image().Set<uint8_t>(offsetof(EntityFlagsTrackImage, value), c.value);
  own.Image().Set<int32_t>(offsetof(EntityFlagsTrackImage, flag), c.flag);
  // Start returns false even when it has set the flag, so false is no sign of failure here.
  EXPECT_FALSE(own.Start(&context_));
  EXPECT_TRUE(own.End());
  if (inside)
    EXPECT_EQ(self->GetFlag(c.flag), c.after);
  else
    EXPECT_EQ(self->flags, selfBefore);
  EXPECT_EQ(bike->flags, bikeBefore);

  // On foot the vehicle record changes nothing at all.
  self->flags = selfBefore;
  SetVehicleEntityFlagsTrack ride;
  ride.Image().Set<uint8_t>(offsetof(EntityFlagsTrackImage, value), c.value);
  ride.Image().Set<int32_t>(offsetof(EntityFlagsTrackImage, flag), c.flag);
  ride.Start(&context_);
  EXPECT_EQ(self->flags, selfBefore);
  EXPECT_EQ(bike->flags, bikeBefore);

  // The same track is started a second time, and only the vehicle is new. Now the bike's word must
  // change while the ped's stays as it was.
  mover_.vehicle = bike;
  ride.Start(&context_);
  EXPECT_EQ(self->flags, selfBefore);
  if (inside)
    EXPECT_EQ(bike->GetFlag(c.flag), c.after);
  else
    EXPECT_EQ(bike->flags, bikeBefore);
}

// For the two numbers outside the range the test does not read before and after; it compares the
// whole flag words instead.
INSTANTIATE_TEST_SUITE_P(
    Flags, EntityFlags,
    ::testing::Values(EntityFlagCase{"Sets", 5, 1, false, true},
                      EntityFlagCase{"Clears", 5, 0, true, false},
                      EntityFlagCase{"LastWord", kEntityFlagWords - 1, 1, false, true},
                      EntityFlagCase{"PastTheTable", kEntityFlagWords, 1, false, false},
                      EntityFlagCase{"Negative", -1, 1, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ResetCase {
  const char* name;
  float seconds;
  uint32_t now;
  uint32_t marked;
};

class AttackTimer : public FlagTracksTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(AttackTimer, MovesTheLastAttackBack) {
  const ResetCase& c = GetParam();
  // The clock is static and shared with other tests, so it is put back right after Start, ahead of
  // the checks.
  const uint32_t savedNow = CFrameTimer::m_gameTimeMs;
  CFrameTimer::m_gameTimeMs = c.now;
  AttackTimerResetTrack t;
  EXPECT_EQ(t.Image().Get<uint8_t>(kTrackKeepAliveOffset), 0);
  t.Image().Set<float>(offsetof(AttackTimerResetTrackImage, seconds), c.seconds);
  EXPECT_FALSE(t.Start(&context_));
  CFrameTimer::m_gameTimeMs = savedNow;
  EXPECT_EQ(mover_.markedWhich, 0);
  EXPECT_EQ(mover_.markedMs, c.marked);
}

// The mark is now minus the seconds in milliseconds, held between 0 and now. 2.5 s gives 10000 -
// 2500 = 7500; 0.0019 s is 1.9 ms, cut to 1, which gives 9999; 20 s would give -10000 and stops at
// 0. The huge value must also end at 0, though it is far beyond what a 32-bit integer can hold.
INSTANTIATE_TEST_SUITE_P(Resets, AttackTimer,
                         ::testing::Values(ResetCase{"TwoAndAHalf", 2.5f, 10000, 7500},
                                           ResetCase{"CutToWholeMs", 0.0019f, 10000, 9999},
                                           ResetCase{"BeforeTheStart", 20.0f, 10000, 0},
                                           ResetCase{"Zero", 0.0f, 10000, 10000},
                                           // Forward in time is not a reset; the attack stays now.
                                           ResetCase{"Negative", -3.0f, 10000, 10000},
                                           ResetCase{"Huge", 1e20f, 10000, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlagTracksTest, AttackTimerResetWithoutAPedDoesNothing) {
  // Neither a context without a ped nor a null context may crash the track. markedWhich keeps its
  // initial -1, so no time was marked.
  ActionContext empty;
  AttackTimerResetTrack t;
  t.Start(&empty);
  t.Start(nullptr);
  EXPECT_EQ(mover_.markedWhich, -1);
}

// The door's opening bank and what its controller plays.
struct DoorTrees : ActionTreeService {
  // Only the exact opening path finds a bank, so a track that asks for another one gets null.
  ActionNode* BankAtPath(const char* path) override {
    return std::string(path) == kDoorOpeningPath ? &opening : nullptr;
  }
  bool PropIsPlaying(const CPropAnim*, const char* name) override { return playing == name; }
  void PlayPropNode(CPropAnim*, ActionNode* n) override { played.push_back(n); }
  ActionNodeBank opening;
  std::string playing;
  std::vector<ActionNode*> played;
};

struct DoorCase {
  const char* name;
  float pedX;      // the door stands at x 5 with a reach of 1.55 about it
  float partnerX;  // < 0: no grapple partner
  bool locked;
  const char* playing;
  bool opens;
};

class ActivateDoor : public FlagTracksTest, public ::testing::WithParamInterface<DoorCase> {
 protected:
  static constexpr int32_t kDoorModel = 620;
  DoorTrees trees_;
  // Declared after trees_, so the guard is gone before the fake it points at.
  ScopedService<ActionTreeService> treesGuard_{&trees_};
};

TEST_P(ActivateDoor, OpensTheUsedDoorWithinReach) {
  const DoorCase& c = GetParam();
  AddSphereModel(kDoorModel, 1.0f);
  auto* door = new CPropAnim(kDoorModel, nullptr);
  ASSERT_NE(door, nullptr);
  door->SetPositionXYZ(5, 0, 1);
  door->SetLocked(c.locked);
  trees_.playing = c.playing;
  ped_->SetPositionXYZ(c.pedX, 0, 1);
  if (c.partnerX >= 0) mover_.partner = MakePed(CVector(c.partnerX, 0, 1), 0);
  ActivateDoorTrack t;
  EXPECT_EQ(t.Image().Get<uint8_t>(kTrackKeepAliveOffset), 0);
  EXPECT_FALSE(t.Start(&context_));  // no door in use: nothing
  EXPECT_FALSE(door->IsOpen());
  mover_.usedProp = door;
  // Start returns false whether or not the door opens; the door's state and the list of played
  // nodes tell the cases apart.
  EXPECT_FALSE(t.Start(&context_));
  EXPECT_EQ(door->IsOpen(), c.opens);
  EXPECT_EQ(trees_.played.size(), c.opens ? 1u : 0u);
  // The fake must not keep a pointer to the door that is deleted next.
  mover_.usedProp = nullptr;
  delete door;
}

// The door is at x 5. A ped at 4 is 1 away and in reach; one at 2.45 is 2.55 away and is not,
// unless its partner is: 3.8 is 1.2 away and will do, 2.0 is 3 away and will not. A locked door,
// or one already playing Opening or Closing, stays as it is even with the ped in reach.
INSTANTIATE_TEST_SUITE_P(
    Doors, ActivateDoor,
    ::testing::Values(DoorCase{"Near", 4.0f, -1, false, "", true},
                      DoorCase{"FarAlone", 2.45f, -1, false, "", false},
                      DoorCase{"FarPartnerNear", 2.45f, 3.8f, false, "", true},
                      DoorCase{"FarPartnerFar", 2.45f, 2.0f, false, "", false},
                      DoorCase{"Locked", 4.0f, -1, true, "", false},
                      DoorCase{"BusyOpening", 4.0f, -1, false, "Opening", false},
                      DoorCase{"BusyClosing", 4.0f, -1, false, "Closing", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
