/*
 * Checks how stick input becomes a ped's heading, requested speed and root motion. The first tests
 * use a ped without a body and read what the locomotion track writes to it. The walking tests add
 * a skeleton with one animation: the locomotion track takes a motion track from a pool and leaves
 * it in the action context, and the cycle track then fills it and installs it in an animation
 * channel. The locomotion track must therefore start first. The last tests cover a synchronised
 * cycle that takes a motion track of its own.
 */
#include "acttree/controller/locomotion_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "acttree/core/registry.h"
#include "acttree/registered_kinds.h"
#include "anim/am_manager.h"
#include "anim/am_motion_track.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "tests/anim/anim_test_support.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/anim_writers.h"
#include "world/entities/pools.h"

namespace {
using Img = LocomotionTrackImage;
constexpr float kPi = 3.14159265358979f;

// Forward and target are direction vectors, rate is in radians a second, and expected is the
// resulting heading rather than the size of the step.
struct TurnCase {
  const char* name;
  CVector forward;
  CVector target;
  float dt;
  float rate;
  float expected;
};

class TurnTowardsHeadingTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnTowardsHeadingTest, TurnsByAtMostTheRate) {
  const TurnCase& c = GetParam();
  float w = 0.0f;
  EXPECT_NEAR(TurnTowardsHeading(c.forward, c.target, c.dt, c.rate, kPi, w), c.expected, 1e-4f);
}

// Forward (0,1) is heading 0; (-1,0) is heading pi/2 (forward = (-sin h, cos h)).
INSTANTIATE_TEST_SUITE_P(
    Cases, TurnTowardsHeadingTest,
    ::testing::Values(TurnCase{"ZeroTargetKeepsHeading", {0, 1, 0}, {0, 0, 0}, 0.1f, 1.0f, 0.0f},
                      TurnCase{"LeftTurnBoundedByRate", {0, 1, 0}, {-1, 0, 0}, 0.1f, 1.0f, 0.1f},
                      TurnCase{"RightTurnBoundedByRate", {0, 1, 0}, {1, 0, 0}, 0.1f, 1.0f, -0.1f},
                      TurnCase{"SmallAngleReachedExactly",
                               {0, 1, 0},
                               {-std::sin(0.05f), std::cos(0.05f), 0},
                               0.1f,
                               1.0f,
                               0.05f},
                      TurnCase{
                          "BehindTurnsByTheDefaultSide", {0, 1, 0}, {0, -1, 0}, 0.1f, 1.0f, 0.1f}),
    [](const ::testing::TestParamInfo<TurnCase>& i) { return std::string(i.param.name); });

class LocomotionTrackTest : public ::testing::Test {
 protected:
  ScopedProvider<PedService, PedProvider> peds_;
  CPed ped;
  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
  // Reads -1 in these tests when the track has requested no speed.
  float DesiredSpeed() { return ped.actionTree.footsteps.desiredSpeed; }
};

// The stick is pushed fully, yet no speed is requested: the speed and input bounds keep their
// defaults, and those leave the mapping off.
TEST_F(LocomotionTrackTest, DefaultsLeaveTheSpeedMappingOffAndKeepTheNodeAlive) {
  LocomotionTrack t;
  EXPECT_TRUE(t.KeepAlive());
  EXPECT_FLOAT_EQ(t.Image().Get<float>(offsetof(Img, maxTurnRate)), 2.0f * kPi);
  EXPECT_FLOAT_EQ(t.Image().Get<float>(offsetof(Img, frictionScale)), 0.9f);
  ASSERT_TRUE(t.Start(Context()));
  ped.requests.IntentionSpeed = 1.0f;
  ped.requests.IntentionDirection[1] = 1.0f;
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_FLOAT_EQ(DesiredSpeed(), -1.0f);
}

// Input is clamped to 0.2..0.8 and mapped linearly onto speeds 1..4. For 0.5 that is (0.5 - 0.2) /
// 0.6 = 0.5, so 1 + 0.5 * 3 = 2.5. The bounds are written before Start because the track decides
// there whether the mapping applies.
TEST_F(LocomotionTrackTest, SpeedInputMapsBetweenTheBounds) {
  LocomotionTrack t;
  ObjectImage& i = t.Image();
  i.Set<float>(offsetof(Img, speedHigh), 4.0f);
  i.Set<float>(offsetof(Img, speedLow), 1.0f);
  i.Set<float>(offsetof(Img, inputLow), 0.2f);
  i.Set<float>(offsetof(Img, inputHigh), 0.8f);
  ASSERT_TRUE(t.Start(Context()));
  const std::pair<float, float> cases[] = {
      {0.0f, 1.0f}, {0.2f, 1.0f}, {0.5f, 2.5f}, {0.8f, 4.0f}, {2.0f, 4.0f}};
  for (const auto& [input, speed] : cases) {
    ped.requests.IntentionSpeed = input;
    t.Update(0.02f);
    EXPECT_NEAR(DesiredSpeed(), speed, 1e-5f) << "input " << input;
  }
}

TEST_F(LocomotionTrackTest, SteersThePedTowardsItsIntention) {
  LocomotionTrack t;
  ASSERT_TRUE(t.Start(Context()));
  ped.SetHeading(0.0f);
  ped.requests.IntentionDirection[0] = -1.0f;  // heading pi/2
  t.Update(0.1f);
  // The default rate of 2 pi a second allows about 0.628 rad in 0.1 s, less than the 1.571 rad
  // asked for. The desired direction, in contrast, takes the full intention at once.
  EXPECT_NEAR(ped.GetHeading(), 2.0f * kPi * 0.1f, 1e-4f);
  EXPECT_NEAR(ped.actionTree.footsteps.desiredDirection[0], -1.0f, 1e-6f);
  // The target is reached on the third update overall; the remaining ones show that the heading
  // stays there without overshooting.
  for (int n = 0; n < 10; ++n) t.Update(0.1f);
  EXPECT_NEAR(ped.GetHeading(), kPi / 2.0f, 1e-4f);
}

// The speed bounds here are valid and the stick is full, so the untouched speed and heading come
// from the backwards setting and not from a mapping that is off.
TEST_F(LocomotionTrackTest, IdleModeWithBackwardsSetNeitherSteersNorRequests) {
  LocomotionTrack t;
  t.Image().Set<uint8_t>(offsetof(Img, backwards), 1);
  t.Image().Set<float>(offsetof(Img, speedHigh), 4.0f);
  t.Image().Set<float>(offsetof(Img, speedLow), 1.0f);
  t.Image().Set<float>(offsetof(Img, inputLow), 0.0f);
  t.Image().Set<float>(offsetof(Img, inputHigh), 1.0f);
  ASSERT_TRUE(t.Start(Context()));
  ped.SetHeading(0.0f);
  ped.requests.IntentionDirection[0] = -1.0f;
  ped.requests.IntentionSpeed = 1.0f;
  EXPECT_TRUE(t.Update(0.1f));
  EXPECT_NEAR(ped.GetHeading(), 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(DesiredSpeed(), -1.0f);
}

// Start swaps two flags, taking free locomotion away and turning board physics on, and End swaps
// them back. A track that skipped End would leave the ped in board mode.
TEST_F(LocomotionTrackTest, BoardModeHoldsTheLocomotionFlagsUntilEnd) {
  LocomotionTrack t;
  t.Image().Set<uint8_t>(offsetof(Img, mode), 1);
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_EQ(ped.GetPedFlag(kPedFlagLocomotionFree), 0);
  EXPECT_EQ(ped.GetPedFlag(kPedFlagBoardPhysics), 1);
  EXPECT_EQ(ped.GetPedFlag(LocomotionTrack::kBoardRootMotionFlag), 0);
  t.End();
  EXPECT_EQ(ped.GetPedFlag(kPedFlagLocomotionFree), 1);
  EXPECT_EQ(ped.GetPedFlag(kPedFlagBoardPhysics), 0);
}

// A ped with a body: two joints, "Base" and "Root", and one animation,
// "Walk", whose root strides 2 units forward (+y) a second as root motion.
class WalkingPedTest : public ::testing::Test {
 protected:
  using Cycle = LocomotionAnimationNewTrackImage;
  // Builds from the bottom up: skeleton and animation, the model, the pools, the ped, then its
  // render object. The free motion tracks are counted last, so the tests measure just what their
  // own tracks take.
  void SetUp() override {
    ResetAnimationState();
    AM_Manager::Initialise();
    // The time step is a static shared with other tests, so its value is saved here and put back
    // in TearDown.
    savedStep = CFrameTimer::m_timeStep;
    CFrameTimer::m_timeStep = 1.0f;
    h = AM_Manager::TakeHierarchy();
    h->jointCount = 2;
    h->jointSockets = new AM_Socket[2]{{ComputeNameHash("Base"), 0}, {ComputeNameHash("Root"), 1}};
    h->restTranslations = new CVector[2]{{0, 0, 0}, {0, 0, 1}};
    h->animations = new AM_Animation[1]();
    h->animationCount = 1;
    h->groups = new AM_AnimGroup[1]();
    h->groupCount = 1;
    h->groups[0].flags = kGroupKept;
    KeyBlockSpec spec;
    // Two joints with two keys each. The root moves from y = 0 at the first key to y = 2 at the
    // second, which over a duration of 1 s gives the 2 units a second; its height stays at 1, as
    // in the rest pose.
    spec.keys = ChainedKeys(
        2, 2,
        [](int, int) {
          return std::array<float, 4>{1, 0, 0, 0};
        },
        [](int j, int k) {
          return std::array<float, 3>{0, j == 1 ? 2.0f * static_cast<float>(k) : 0.0f, 1};
        });
    AM_Animation& a = h->animations[0];
    a.hierarchy = h;
    a.ownIndex = 0;
    a.duration = 1.0f;
    a.nameKey = ComputeNameHash("Walk");
    a.flags = kAnimRootMotion;
    a.rootLastKey = 3;
    a.moverLastKey = 3;
    a.dataSize = KeyBlockMemorySize(spec);
    // The key data is read into this buffer and stays there, so the fixture must keep it for as
    // long as the animation is used. Words instead of bytes give four-byte alignment, and the
    // extra one covers the remainder of the division.
    memory.assign(a.dataSize / 4 + 1, 0);
    std::vector<uint8_t> bytes = WriteKeyBlock(spec);
    MemoryStream ms(bytes);
    a.keyData = ReadKeyData(ms.stream, a, reinterpret_cast<uint8_t*>(memory.data()), a.dataSize);
    ASSERT_NE(a.keyData, nullptr);
    model = AM_Manager::TakeModel();
    model->hierarchy = h;
    CPools::Initialise();
    ped.reset(new CPed(-1, kPedCreatedAmbient));
    ASSERT_NE(ped, nullptr);
    ped->stats[20] = 100;  // the animation speed, in percent
    ASSERT_EQ(AM_Manager::CreateRenObj(&ped->animInstance, -1, model, true, false), 0);
    freeTracks = AM_MotionTrack::FreeCount();
  }
  void TearDown() override {
    // The ped is destroyed while the pools still exist. The key data pointer leads into the
    // fixture's own vector, so it is cleared before the animation state is reset.
    ped.reset();
    CPools::ShutDown();
    h->animations[0].keyData = nullptr;
    ResetAnimationState();
    CFrameTimer::m_timeStep = savedStep;
  }
  ActionContext* Context() { return &ped->actionTree.contexts[0]; }
  AM_MotionTrack* MotionTrack() { return static_cast<AM_MotionTrack*>(Context()->MotionTrack); }
  // Full stick: 4 units a second; none: standing.
  static void WalkingSpeeds(LocomotionTrack& t, float blendIn) {
    ObjectImage& i = t.Image();
    i.Set<float>(offsetof(Img, speedHigh), 4.0f);
    i.Set<float>(offsetof(Img, speedLow), 0.0f);
    i.Set<float>(offsetof(Img, inputLow), 0.0f);
    i.Set<float>(offsetof(Img, inputHigh), 1.0f);
    // Large enough to finish a turn in one frame: 1000 rad a second over 0.02 s allows 20 rad,
    // more than a full circle.
    i.Set<float>(offsetof(Img, maxTurnRate), 1000.0f);
    i.Set<float>(offsetof(Img, blendIn), blendIn);
  }
  static void WalkCycle(LocomotionAnimationNewTrack& c) {
    c.Image().Set<uint32_t>(offsetof(Cycle, animation), ComputeNameHash("Walk"));
    // Four evenly spaced sync marks, written as consecutive floats.
    const float marks[4] = {0.0f, 0.25f, 0.5f, 0.75f};
    for (uint32_t k = 0; k < 4; ++k)
      c.Image().Set<float>(offsetof(Cycle, syncTimes) + 4 * k, marks[k]);
  }
  // One frame of the ped: its tree's tracks, its animation and its move.
  void Frame(LocomotionTrack& t, LocomotionAnimationNewTrack& c) {
    // Frame flags are cleared before anything updates. The tracks then run ahead of the animation,
    // so it sees this frame's speed and heading, and the position moves last, by the speed the
    // animation produced.
    AM_Manager::ClearFrameFlags();
    t.Update(0.02f);
    c.Update(0.02f);
    ped->UpdateAnim();
    ped->ApplyMoveSpeed();
  }
  ScopedProvider<PedService, PedProvider> peds_;
  AM_Hierarchy* h = nullptr;
  AM_Model* model = nullptr;
  std::vector<uint32_t> memory;
  std::unique_ptr<CPed> ped;
  int32_t freeTracks = 0;
  float savedStep = 1.0f;
};

TEST_F(WalkingPedTest, TheLocomotionTrackTakesAMotionTrackItsCycleInstalls) {
  LocomotionTrack t;
  WalkingSpeeds(t, 0.0f);
  t.Image().Set<int32_t>(offsetof(Img, channel), 0);
  ASSERT_TRUE(t.Start(Context()));
  AM_MotionTrack* m = MotionTrack();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(AM_MotionTrack::FreeCount(), freeTracks - 1);
  EXPECT_EQ(m->ped, &ped->motion);
  EXPECT_FLOAT_EQ(m->weight, 1.0f);  // a blend-in of 0 cuts in
  // The comparison below covers the image from its first byte through mappingActive; fields after
  // that are not held to the copy.
  ASSERT_NE(m->LocomotionRecord(), nullptr);
  // Copied as it stood once the speed mapping was decided.
  EXPECT_EQ(std::memcmp(m->LocomotionRecord(), t.Image().Data(), offsetof(Img, mappingActive) + 1),
            0);
  EXPECT_EQ(Context()->MotionFlag, 0);

  LocomotionAnimationNewTrack c;
  EXPECT_TRUE(c.KeepAlive());
  WalkCycle(c);
  // Starting the cycle fills record 0 of the motion track already waiting in the context and puts
  // that track in channel 0. The context's flag goes from 0 to 1 at this point.
  ASSERT_TRUE(c.Start(Context()));
  ASSERT_NE(m->Record(0), nullptr);
  EXPECT_EQ(m->Record(0)->animationKey, ComputeNameHash("Walk"));
  EXPECT_FLOAT_EQ(m->Record(0)->marks[2], 0.5f);
  EXPECT_EQ(ped->animInstance.channels[0], m);
  EXPECT_EQ(Context()->MotionFlag, 1);
  // A cycle phase asked for is handed over once.
  ped->actionTree.footsteps.CyclePhase() = 0.5f;
  c.Update(0.02f);
  EXPECT_FLOAT_EQ(m->startPhaseRequest, 0.5f);
  // Back at -1, meaning nothing is pending, so the next update will not hand the same phase over
  // again.
  EXPECT_FLOAT_EQ(ped->actionTree.footsteps.CyclePhase(), -1.0f);
  // Ended, the track in channel 0 plays on.
  c.End();
  t.End();
  // The context lets go of the motion track, but the channel still holds it, so it does not return
  // to the pool here.
  EXPECT_EQ(Context()->MotionTrack, nullptr);
  EXPECT_EQ(ped->animInstance.channels[0], m);
}

// No cycle is started, so no channel takes the motion track and End has to give it back. A
// blend-in starts at weight 0 with the time stored as a negative fade, 0.25 s becoming -0.25; a
// blend-in of 0 starts at full weight with no fade. A negative setting selects the default length.
TEST_F(WalkingPedTest, AMotionTrackNeverInstalledGoesBackToThePool) {
  struct Case {
    const char* name;
    float blendIn;
    float weight;
    float fade;
  } cases[] = {{"default blend", -1.0f, 0.0f, -LocomotionTrack::kDefaultBlend},
               {"own blend", 0.25f, 0.0f, -0.25f},
               {"cut in", 0.0f, 1.0f, 0.0f}};
  for (const Case& k : cases) {
    LocomotionTrack t;
    WalkingSpeeds(t, k.blendIn);
    ASSERT_TRUE(t.Start(Context())) << k.name;
    ASSERT_NE(MotionTrack(), nullptr) << k.name;
    EXPECT_FLOAT_EQ(MotionTrack()->weight, k.weight) << k.name;
    EXPECT_FLOAT_EQ(MotionTrack()->fadeRemaining, k.fade) << k.name;
    t.End();
    EXPECT_EQ(AM_MotionTrack::FreeCount(), freeTracks) << k.name;
  }
}

TEST_F(WalkingPedTest, RootMotionMovesThePedWhereItFacesAndStopsWithTheCycle) {
  LocomotionTrack t;
  WalkingSpeeds(t, 0.0f);
  LocomotionAnimationNewTrack c;
  WalkCycle(c);
  ped->SetPositionXYZ(10.0f, 20.0f, 0.0f);
  ASSERT_TRUE(t.Start(Context()));
  ASSERT_TRUE(c.Start(Context()));
  ped->requests.IntentionDirection[0] = 1.0f;  // east: heading -pi/2
  ped->requests.IntentionSpeed = 1.0f;
  // This frame absorbs the whole turn, so the distance measured afterwards lies along x alone.
  Frame(t, c);  // turned east
  const CVector start = ped->GetPosition();
  for (int n = 0; n < 5; ++n) Frame(t, c);
  // 4 units a second for five steps of 20 ms, along the heading.
  EXPECT_NEAR(ped->GetPosition().x - start.x, 0.4f, 1e-4f);
  EXPECT_NEAR(ped->GetPosition().y - start.y, 0.0f, 1e-4f);
  // 4 units a second times 0.02 s. The requested speed decides this, although "Walk" itself
  // strides 2 units a second.
  EXPECT_NEAR(ped->moveSpeed.x, 0.08f, 1e-4f);  // per time step
  // Let go of the stick: the cycle stands and so does the ped, without
  // keeping its last step's speed.
  ped->requests.IntentionSpeed = 0.0f;
  const CVector stop = ped->GetPosition();
  // No input maps to speed 0. Both checks matter: the position must hold, and the stored speed
  // must be zero as well, or later moves would carry the ped on.
  for (int n = 0; n < 3; ++n) Frame(t, c);
  EXPECT_NEAR(ped->GetPosition().x, stop.x, 1e-5f);
  EXPECT_FLOAT_EQ(ped->moveSpeed.x, 0.0f);
  t.End();
}

}  // namespace

namespace {
// The synchronised cycle's fields as the tree data patches them.
struct LocoSyncCase {
  const char* name;
  int32_t channel;
  float blendIn;
  float weight;     // at the start
  float fade;       // at the start
  float fadeAtEnd;  // after the end; 0 where the track plays on
};
void PrintTo(const LocoSyncCase& c, std::ostream* os) { *os << c.name; }

class LocoSyncTest : public WalkingPedTest, public ::testing::WithParamInterface<LocoSyncCase> {};
}  // namespace

// Creates the track by its hashed name through the registry, which covers its registration too,
// then follows one motion track from Start to End on the channel of the row.
TEST_P(LocoSyncTest, PlaysOneCycleOnItsOwnChannelAndBlendsOutAboveTheFirst) {
  const LocoSyncCase& k = GetParam();
  // The registry is global, so it is emptied before registering and again once the track exists.
  // The created object belongs to the unique_ptr and does not need its registration any longer.
  gTrackRegistry.Clear();
  RegisterTrackTypes();
  std::unique_ptr<TrackOrCondition> made(
      gTrackRegistry.CreateTrack(ComputeNameHash("AnimationLocoSync")));
  gTrackRegistry.Clear();
  auto* t = dynamic_cast<AnimationLocoSyncTrack*>(made.get());
  ASSERT_NE(t, nullptr);
  using Sync = AnimationLocoSyncTrackImage;
  ObjectImage& i = t->Image();
  // Plain byte offsets are used on purpose of the layout: 24 holds the animation key, 40 the third
  // sync mark, 56 the channel, 60 the blend-in and 64 the blend-out.
  EXPECT_EQ(i.Size(), 72u);
  EXPECT_EQ(i.Get<uint8_t>(8), 1);
  EXPECT_FLOAT_EQ(i.Get<float>(32), -1.0f);
  EXPECT_FLOAT_EQ(i.Get<float>(60), -1.0f);
  EXPECT_FLOAT_EQ(i.Get<float>(64), -1.0f);
  i.Set<uint32_t>(24, ComputeNameHash("Walk"));
  i.Set<float>(40, 0.5f);
  i.Set<int32_t>(56, k.channel);
  i.Set<float>(60, k.blendIn);
  i.Set<float>(64, 0.3f);
  ASSERT_TRUE(t->Start(Context()));
  AM_MotionTrack* m = t->Playing();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(ped->animInstance.channels[k.channel], m);
  EXPECT_EQ(AM_MotionTrack::FreeCount(), freeTracks - 1);
  // Unlike the cycle above, this one carries no locomotion record, and just the first of its
  // animation records is filled.
  EXPECT_EQ(m->LocomotionRecord(), nullptr);
  ASSERT_NE(m->Record(0), nullptr);
  EXPECT_EQ(m->Record(1), nullptr);
  EXPECT_EQ(m->Record(0)->animationKey, ComputeNameHash("Walk"));
  EXPECT_FLOAT_EQ(m->Record(0)->marks[2], 0.5f);
  EXPECT_FLOAT_EQ(m->weight, k.weight);
  EXPECT_FLOAT_EQ(m->fadeRemaining, k.fade);
  EXPECT_TRUE(t->Update(0.02f));
  EXPECT_TRUE(t->End());
  EXPECT_EQ(ped->animInstance.channels[k.channel], m);
  // Above channel 0, End starts a fade-out by storing the blend-out time, 0.3, as a positive
  // value. In channel 0 nothing is written, so the fade is still the -0.25 set at the start.
  EXPECT_FLOAT_EQ(m->fadeRemaining, k.fadeAtEnd);
  EXPECT_EQ(static_cast<size_t>(offsetof(Sync, blendOut)), 64u);
}

// A blend-in of -1 selects the default of half a second, seen as -0.5, while 0 cuts in at full
// weight. On channel 2 both end with the same 0.3 s fade-out.
INSTANTIATE_TEST_SUITE_P(
    Channels, LocoSyncTest,
    ::testing::Values(LocoSyncCase{"upper_default_blend", 2, -1.0f, 0.0f, -0.5f, 0.3f},
                      LocoSyncCase{"upper_cut_in", 2, 0.0f, 1.0f, 0.0f, 0.3f},
                      LocoSyncCase{"first_plays_on", 0, 0.25f, 0.0f, -0.25f, -0.25f}),
    [](const ::testing::TestParamInfo<LocoSyncCase>& info) {
      return std::string(info.param.name);
    });
