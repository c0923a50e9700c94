/*
 * Checks the phase and heading helpers against hand-computed numbers, then plays motion tracks on
 * a small hierarchy of four walks. A test installs a track on a channel, steers the ped and calls
 * Update, which chooses the records around the heading, sets the layers and their speed, and
 * reports footsteps through the ped service. Later tests cover a track that follows another
 * channel's track, the copy queued when a track is replaced, the track pool, and the cycle phase
 * that AnimationProvider reads from a started track. MotionFixture resets the shared animation
 * state before and after each test.
 */
#include "anim/am_motion_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "anim/am_manager.h"
#include "anim/anim_provider.h"
#include "anim/am_ped_motion.h"
#include "services/ped_service.h"
#include "tests/anim/anim_test_support.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/anim_writers.h"

namespace {

constexpr float kPi = 3.14159265f;

struct PhaseCase {
  const char* name;
  // Holds the helper's result, worked out while the table is built; the test body does no more
  // than compare it with want.
  float got;
  float want;
};
// gtest finds this overload by argument type and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }

const float kMarksA[4] = {0.1f, 0.3f, 0.6f, 0.8f};
const float kMarksB[4] = {0.4f, 0.9f, 1.4f, 1.6f};
const float kMarks0[4] = {0.0f, 0.25f, 0.5f, 0.75f};

class PhaseTable : public testing::TestWithParam<PhaseCase> {};

TEST_P(PhaseTable, MatchesTheHandComputedValue) {
  EXPECT_NEAR(GetParam().got, GetParam().want, 1e-5f);
}

// Some of the values traced: a split at 0.5 moved to 0.25 sends 0.25 to 0.125, and 0.75, halfway
// through the second part, to 0.25 + 0.5 * 0.75 = 0.625. With mark 0 at 1.4, mark 2 at 0.4 and
// length 2, phase 0.5 runs over the end to 2.4, which is 0.4. The ramp takes 0.5 of 0..2 to 1 +
// 0.25 * 2 = 1.5. Headings grow from ahead towards the right, and the z part in HeadingLeft has no
// effect.
INSTANTIATE_TEST_SUITE_P(
    Helpers, PhaseTable,
    testing::Values(
        PhaseCase{"TwoSegmentsBeforeSplit", MapPhaseTwoSegments(0.25f, 0.0f, 0.5f, 0.25f), 0.125f},
        PhaseCase{"TwoSegmentsAfterSplit", MapPhaseTwoSegments(0.75f, 0.0f, 0.5f, 0.25f), 0.625f},
        PhaseCase{"TwoSegmentsWrapsPastOne", MapPhaseTwoSegments(0.75f, 0.5f, 0.5f, 0.5f), 0.25f},
        // Mark 0 of A lands on mark 0 of B, mark 3 on mark 3.
        PhaseCase{"MapMark0", MapLocomotionTime(0.1f, 1.0f, kMarksA, 2.0f, kMarksB), 0.4f},
        PhaseCase{"MapMark3", MapLocomotionTime(0.8f, 1.0f, kMarksA, 2.0f, kMarksB), 1.6f},
        // Halfway from mark 0 to mark 3 of A: halfway in B as well.
        PhaseCase{"MapBetweenMarks", MapLocomotionTime(0.45f, 1.0f, kMarksA, 2.0f, kMarksB), 1.0f},
        PhaseCase{"MapPastTheLengthIsKept", MapLocomotionTime(1.5f, 1.0f, kMarksA, 2.0f, kMarksB),
                  1.5f},
        PhaseCase{"MapSameMarksIsIdentity", MapLocomotionTime(0.3f, 1.0f, kMarks0, 1.0f, kMarks0),
                  0.3f},
        PhaseCase{"MapNoSourceLength", MapLocomotionTime(0.3f, 0.0f, kMarks0, 1.0f, kMarks0), 0.3f},
        PhaseCase{"BlendPhaseZeroOnMark0", BlendPhase(0.0f, 2.0f, 0.4f, 1.4f), 0.4f},
        PhaseCase{"BlendPhaseHalfOnMark2", BlendPhase(0.5f, 2.0f, 0.4f, 1.4f), 1.4f},
        PhaseCase{"BlendPhaseOneBackOnMark0", BlendPhase(1.0f, 2.0f, 0.4f, 1.4f), 0.4f},
        PhaseCase{"BlendPhaseMark2BeforeMark0", BlendPhase(0.5f, 2.0f, 1.4f, 0.4f), 0.4f},
        PhaseCase{"RampBelow", RampClamped(-1.0f, 0.0f, 2.0f, 1.0f, 3.0f), 1.0f},
        PhaseCase{"RampInside", RampClamped(0.5f, 0.0f, 2.0f, 1.0f, 3.0f), 1.5f},
        PhaseCase{"RampAbove", RampClamped(2.0f, 0.0f, 2.0f, 1.0f, 3.0f), 3.0f},
        PhaseCase{"HeadingAhead", HeadingAngle(CVector(0, 1, 0), CVector(0, 2, 0)), 0.0f},
        PhaseCase{"HeadingRight", HeadingAngle(CVector(1, 0, 0), CVector(0, 1, 0)), kPi / 2},
        PhaseCase{"HeadingLeft", HeadingAngle(CVector(-1, 0, 0), CVector(0, 1, 0.5f)), 3 * kPi / 2},
        PhaseCase{"HeadingBehind", HeadingAngle(CVector(0, -1, 0), CVector(0, 1, 0)), kPi}),
    [](const testing::TestParamInfo<PhaseCase>& info) { return std::string(info.param.name); });

// Globals shared by the tests through the fake service, so SetUp has to clear them.
int g_left = 0;
int g_right = 0;
// Works as a percentage: 100 leaves the playing speed unchanged and 150 gives 1.5.
int32_t g_stat20 = 100;

// An instance over a hierarchy with four one-second walks, named 1..4, for
// the headings 0, pi/2, pi and 3pi/2; the ped faces +y and has no entity.
struct FakeMotionPeds : PedService {
  // The conditional yields the counter itself, not a copy, so the increment lands on the chosen
  // one.
  void LatchFootstep(AM_PedMotion*, bool left) override { ++(left ? g_left : g_right); }
  int32_t MotionStat(AM_PedMotion*, int32_t index) override { return index == 20 ? g_stat20 : 0; }
};

struct MotionFixture : testing::Test {
  FakeMotionPeds fakePeds;
  // Declared after fakePeds, so it is destroyed first and the registration ends while the fake
  // still exists.
  ScopedService<PedService> pedService{&fakePeds};
  AM_Hierarchy* h = nullptr;
  AM_Model* model = nullptr;
  AM_RenObj r;
  AM_PedMotion ped;
  AM_MotionRecord records[4];
  // Owns the memory that animation 0's keyData points into once GiveWalkKeys has run.
  std::unique_ptr<KeyDataImage> keys;

  void SetUp() override {
    ResetAnimationState();
    AM_Manager::Initialise();
    g_left = g_right = 0;
    g_stat20 = 100;
    h = AM_Manager::TakeHierarchy();
    h->jointCount = 2;
    h->animations = new AM_Animation[4]();
    h->animationCount = 4;
    h->groups = new AM_AnimGroup[1]();
    h->groupCount = 1;
    h->groups[0].flags = kGroupKept | kGroupResident;
    for (int i = 0; i < 4; ++i) {
      h->animations[i].hierarchy = h;
      h->animations[i].duration = 1.0f;
      // Records find their animation by this key, so record i and animation i share the value i +
      // 1.
      h->animations[i].nameKey = static_cast<HashID>(i + 1);
      h->animations[i].ownIndex = static_cast<uint16_t>(i);
      records[i].animationKey = static_cast<HashID>(i + 1);
      records[i].angle = static_cast<float>(i) * kPi / 2;
      // Marks at 0, 0.25, 0.5 and 0.75 seconds, evenly spaced over the one-second walk.
      for (int m = 0; m < 4; ++m) records[i].marks[m] = 0.25f * static_cast<float>(m);
    }
    model = AM_Manager::TakeModel();
    model->hierarchy = h;
    ASSERT_EQ(AM_Manager::CreateRenObj(&r, -1, model, false, false), 0);
    ped.instance = &r;
  }
  void TearDown() override {
    AM_Manager::ReleaseRenObj(&r, false);
    // The key data belongs to the fixture's image, so the pointer is cleared before the reset goes
    // through the hierarchy.
    h->animations[0].keyData = nullptr;
    ResetAnimationState();
  }
  // Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
  // function that returns one.
  AM_MotionTrack* Install(int32_t channel, int32_t recordCount) {
    AM_MotionTrack* t = AM_MotionTrack::Alloc();
    EXPECT_NE(t, nullptr);
    t->ped = &ped;
    t->SetRecords(records, recordCount);
    EXPECT_EQ(AM_Manager::SetChannelTrack(&r, t, channel), 0);
    return t;
  }
  // Sine on x and cosine on y make angle 0 point along +y and pi/2 along +x, the same sense as
  // HeadingAngle and the record angles.
  void Steer(float angle) { ped.steeringDirection = CVector(std::sin(angle), std::cos(angle), 0); }
  // Two still joints and a root that goes from (1, 2, 3) to `to` over one second.
  static KeyBlockSpec RootWalkKeys(std::array<float, 3> to) {
    // The root's path, not the joints' keys, gives the ground speed. From (1, 2, 3) to (4, 5, 6)
    // the horizontal step is (3, 3), or sqrt(18) metres in one second; the 3 of height does not
    // count.
    KeyBlockSpec spec;
    spec.format = 1000;
    spec.keys = ChainedKeys(
        2, 3,
        [](int, int) {
          return std::array<float, 4>{1, 0, 0, 0};
        },
        [](int, int) {
          return std::array<float, 3>{0, 0, 0};
        });
    spec.translations = {{2, {1, 2, 3}}, {4, to}};
    return spec;
  }
  // Animation 0 walks 3 m sideways and 3 m ahead over its one second.
  void GiveWalkKeys() {
    KeyBlockSpec spec = RootWalkKeys({4, 5, 6});
    keys = std::make_unique<KeyDataImage>(WriteKeyBlock(spec));
    AM_Animation& a = h->animations[0];
    a.flags = kAnimSeparateTranslations;
    a.rootTranslationCount = 2;
    a.rootLastKey = static_cast<uint16_t>(spec.keys.size() - 1);
    a.keyData = keys->data;
  }
};

struct BracketCase {
  const char* name;
  float angle;
  int32_t records;
  int32_t low;
  int32_t high;  // -1: layer 1 untouched
  float mix;
};
void PrintTo(const BracketCase& c, std::ostream* os) { *os << c.name; }

class BracketTable : public MotionFixture, public testing::WithParamInterface<BracketCase> {};

// An Update with no time step is enough to choose the records, so the layers can be checked
// without playback moving them.
TEST_P(BracketTable, ChoosesTheTwoRecordsAroundTheHeading) {
  const BracketCase& c = GetParam();
  AM_MotionTrack* t = Install(0, c.records);
  Steer(c.angle);
  ASSERT_TRUE(t->Update(0.0f));
  EXPECT_EQ(t->layers[0].animation, &h->animations[c.low]);
  // The current record is the lower one of the pair, the one layer 0 plays.
  EXPECT_EQ(t->Current(), t->Record(c.low));
  EXPECT_EQ(t->layers[1].animation, c.high < 0 ? nullptr : &h->animations[c.high]);
  EXPECT_NEAR(t->mix, c.mix, 1e-4f);
  EXPECT_EQ(t->layers[0].flags, kLayerPlaying | kLayerLooping | kLayerSampled);
  EXPECT_TRUE(t->started);
}

// Mix is the share of the way from the lower record to the upper. pi/4 is halfway from 0 to pi/2,
// so 0.5. 7pi/4 is halfway from record 3 at 3pi/2 to record 0, taken as 2pi. Exactly on record 2
// the mix is 0, yet layer 1 is still given record 3.
INSTANTIATE_TEST_SUITE_P(
    Headings, BracketTable,
    testing::Values(BracketCase{"QuarterBetweenAheadAndRight", kPi / 4, 4, 0, 1, 0.5f},
                    BracketCase{"WrapsToRecord0", 7 * kPi / 4, 4, 3, 0, 0.5f},
                    BracketCase{"OnARecord", kPi, 4, 2, 3, 0.0f},
                    BracketCase{"OnlyRecord0PlaysAlone", kPi / 3, 1, 0, -1, 0.0f}),
    [](const testing::TestParamInfo<BracketCase>& info) { return std::string(info.param.name); });

TEST_F(MotionFixture, WithoutRecord0NothingIsPlayed) {
  AM_MotionTrack* t = Install(0, 0);
  Steer(0.0f);
  // Update still returns true: having nothing to play is not treated as a failure, and the track
  // merely stays unstarted.
  EXPECT_TRUE(t->Update(0.02f));
  EXPECT_EQ(t->layers[0].animation, nullptr);
  EXPECT_FALSE(t->started);
}

TEST_F(MotionFixture, AWrapWithMark0BetweenLatchesTheLeftFootOnce) {
  records[0].marks[0] = 0.95f;  // crossed from 0.9 over the wrap to 0.1
  records[0].marks[2] = 0.5f;   // not crossed
  AM_MotionTrack* t = Install(0, 1);
  Steer(0.0f);
  ASSERT_TRUE(t->Update(0.0f));
  EXPECT_EQ(g_left + g_right, 0);  // no previous time yet
  // Both times are set by hand to stage a wrap. The stretch passed is 0.9 to 1.0 and then 0 to
  // 0.1, which holds mark 0 at 0.95 but not mark 2 at 0.5.
  t->previousTime = 0.9f;
  t->layers[0].time = 0.1f;
  ASSERT_TRUE(t->Update(0.0f));
  EXPECT_EQ(g_left, 1);
  EXPECT_EQ(g_right, 0);
  ASSERT_TRUE(t->Update(0.0f));  // standing still passes nothing
  EXPECT_EQ(g_left, 1);
}

TEST_F(MotionFixture, SpeedMatchesTheGroundSpeedTheStatisticScales) {
  GiveWalkKeys();
  // Layer speed is the desired speed over this ground speed, times the statistic over 100. At
  // twice the pace and a statistic of 50, that is 2 * 0.5 = 1. A negative desired speed leaves the
  // first factor out.
  const float natural = std::sqrt(18.0f);  // (3, 3) in one second
  struct Case {
    float desired;
    int32_t stat;
    float want;
  } cases[] = {
      {0.0f, 100, 0.0f},           // standing: the layers stop
      {-1.0f, 150, 1.5f},          // no request: the statistic alone
      {natural, 100, 1.0f},        // the walk's own pace
      {2.0f * natural, 50, 1.0f},  // twice the pace, half the statistic
  };
  AM_MotionTrack* t = Install(0, 1);
  Steer(0.0f);
  // One track serves every row, so the speed must be worked out again on each Update and not kept
  // from the start.
  for (const Case& c : cases) {
    ped.locomotionSpeed = c.desired;
    g_stat20 = c.stat;
    ASSERT_TRUE(t->Update(0.0f));
    EXPECT_NEAR(t->layers[0].speed, c.want, 1e-4f) << c.desired << " " << c.stat;
  }
}

TEST_F(MotionFixture, TheGroundSpeedFollowsTheAnimationsKeysWhenTheyChange) {
  AM_MotionTrack* t = Install(0, 1);
  Steer(0.0f);
  ped.locomotionSpeed = 2.0f;
  ASSERT_TRUE(t->Update(0.0f));
  EXPECT_FLOAT_EQ(t->layers[0].speed, 1.0f);  // no keys: no ground speed, the statistic alone
  GiveWalkKeys();
  ASSERT_TRUE(t->Update(0.0f));
  EXPECT_NEAR(t->layers[0].speed, 2.0f / std::sqrt(18.0f), 1e-5f);
  // A second Update with unchanged keys must give the same speed as the one that first saw them.
  ASSERT_TRUE(t->Update(0.0f));
  EXPECT_NEAR(t->layers[0].speed, 2.0f / std::sqrt(18.0f), 1e-5f);
  // Other keys for the same animation: twice the stride.
  KeyDataImage longer(WriteKeyBlock(RootWalkKeys({7, 8, 9})));
  // The root now goes (6, 6) in the same second, sqrt(72) metres, so the speed for 2 m/s halves
  // from about 0.471 to 0.236.
  h->animations[0].keyData = longer.data;
  ASSERT_TRUE(t->Update(0.0f));
  EXPECT_NEAR(t->layers[0].speed, 2.0f / std::sqrt(72.0f), 1e-5f);
  // Going back to the first keys must bring back the first speed, so a ground speed kept for an
  // animation has to be tied to its key data and not just to the animation.
  h->animations[0].keyData = keys->data;
  ASSERT_TRUE(t->Update(0.0f));
  EXPECT_NEAR(t->layers[0].speed, 2.0f / std::sqrt(18.0f), 1e-5f);
}

TEST_F(MotionFixture, AStartRequestJumpsToThePhase) {
  records[0].marks[0] = 0.2f;
  records[0].marks[2] = 0.6f;
  AM_MotionTrack* t = Install(0, 1);
  Steer(0.0f);
  // Phase 0.5 stands for mark 2, so playback jumps to 0.6 and not to half of the one second.
  t->startPhaseRequest = 0.5f;
  ASSERT_TRUE(t->Update(0.0f));
  EXPECT_NEAR(t->layers[0].time, 0.6f, 1e-5f);
  // The request goes back to -1 once served, so the next Update does not jump again.
  EXPECT_EQ(t->startPhaseRequest, -1.0f);
}

TEST_F(MotionFixture, AFollowerTakesTheLeadersHeadingAndCycle) {
  records[1].marks[0] = 0.5f;  // the right walk's cycle starts half a second later
  AM_MotionTrack* lead = Install(0, 4);
  Steer(0.0f);
  ASSERT_TRUE(lead->Update(0.0f));
  lead->layers[0].time = 0.3f;
  // Called after the time is set by hand, so that what it records holds 0.3.
  lead->RecordFrameStart();
  AM_MotionTrack* follow = Install(1, 4);
  // Taken on its own, this heading points right and would choose record 1. Animation 0 in the
  // check below shows that the leader's heading replaced it.
  follow->heading = CVector(1, 0, 0);
  follow->reference = CVector(0, 1, 0);
  ped.steeringDirection = CVector(0, 1, 0);
  ASSERT_TRUE(follow->Update(0.0f));
  // The leader is channel 0's (channel 1 is the follower itself, not yet
  // started): the heading is the leader's, straight ahead.
  EXPECT_EQ(follow->layers[0].animation, &h->animations[0]);
  // Leader and follower play the same walk with the same marks, so the mapped time equals the
  // leader's 0.3.
  EXPECT_NEAR(follow->layers[0].time, 0.3f, 1e-5f);
}

TEST_F(MotionFixture, TheQueuedMotionTrackCountsWhileTheNewOneIsUnderHalfWeight) {
  AM_MotionTrack* first = Install(0, 1);
  AM_AnimTrack* plain = r.AllocAnimTrack(0);
  // Replacing a channel's track queues a copy of the old one in the transitions. The checks below
  // therefore ask for a motion track that is a different object from first.
  ASSERT_EQ(AM_Manager::SetChannelTrack(&r, plain, 0), 0);  // the motion track's copy is queued
  ASSERT_NE(r.transitions[0].first, nullptr);
  EXPECT_TRUE(r.transitions[0].first->IsMotionTrack());
  EXPECT_NE(r.transitions[0].first, first);
  // Under 0.5, so the search passes over the new track and returns the queued motion track.
  plain->weight = 0.4f;
  EXPECT_EQ(FindChannelMotionTrack(&r, 0), r.transitions[0].first);
  EXPECT_EQ(FindChannelMotionTrack(&r, 3), nullptr);
  EXPECT_EQ(FindChannelMotionTrack(nullptr, 0), nullptr);
}

TEST_F(MotionFixture, ThePoolHolds240AndTakesBackOnlyItsOwn) {
  // Read after SetUp, when no motion track is in use, so it also equals the full capacity checked
  // at the end.
  const int32_t before = AM_MotionTrack::FreeCount();
  AM_MotionTrack* t = AM_MotionTrack::Alloc();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(AM_MotionTrack::FreeCount(), before - 1);
  AM_AnimTrack* copy = t->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsA(AM_MotionTrack::GetTypeId()));
  EXPECT_TRUE(copy->IsA(AM_AnimTrack::GetTypeId()));
  // The clone came from the same pool, so both releases are needed to bring the free count back.
  copy->Release();
  t->Release();
  EXPECT_EQ(AM_MotionTrack::FreeCount(), before);
  // Lives on the stack, outside the pool. Releasing it must not add it to the free slots, or the
  // count would rise above before.
  AM_MotionTrack outside;
  outside.Release();
  EXPECT_EQ(AM_MotionTrack::FreeCount(), before);
  EXPECT_EQ(before, AM_MotionTrack::kPoolCapacity);
}

}  // namespace

namespace {
// The motion-cycle condition's phase: channel 1's motion track before
// channel 0's, between the current record's marks 0 and 2.
TEST_F(MotionFixture, TheCyclePhaseRunsFromMark0ThroughMark2) {
  AnimationProvider provider;
  float phase = -1.0f;
  EXPECT_FALSE(provider.MotionCyclePhase(&r, &phase));  // no motion track yet
  AM_MotionTrack* walk = Install(0, 4);
  EXPECT_FALSE(provider.MotionCyclePhase(&r, &phase));  // not started: no record chosen
  Steer(0.0f);
  ASSERT_TRUE(walk->Update(0.0f));
  // Mark 0 is phase 0 and mark 2 is phase 0.5; the way back to mark 0 fills the rest. At 0.75 s
  // the walk is halfway from 0.5 to 1.0, so the phase is 0.75. A time past the length, 1.5, gives
  // 0 and is not wrapped to 0.5.
  struct Row {
    float time, phase;
  };
  // Marks 0 and 2 of record 0 lie at 0 and 0.5 s of its one second.
  for (const Row& row :
       {Row{0.0f, 0.0f}, Row{0.25f, 0.25f}, Row{0.5f, 0.5f}, Row{0.75f, 0.75f}, Row{1.5f, 0.0f}}) {
    walk->layers[0].time = row.time;
    ASSERT_TRUE(provider.MotionCyclePhase(&r, &phase));
    EXPECT_NEAR(phase, row.phase, 1e-5f) << row.time;
  }
  // With marks at 0.5 and 0.75, the time 0.625 set below is halfway between them, so phase 0.25.
  // Channel 0's track still stands at 1.5 and would give 0, so the result must come from channel
  // 1.
  records[0].marks[0] = 0.5f;
  records[0].marks[2] = 0.75f;
  AM_MotionTrack* follow = Install(1, 1);
  ASSERT_TRUE(follow->Update(0.0f));
  follow->layers[0].time = 0.625f;
  ASSERT_TRUE(provider.MotionCyclePhase(&r, &phase));
  EXPECT_NEAR(phase, 0.25f, 1e-5f);
  EXPECT_FALSE(provider.MotionCyclePhase(nullptr, &phase));
}
}  // namespace
