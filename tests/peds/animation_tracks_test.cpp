/*
 * Runs the action tree's animation tracks on a ped with a small hand-built model and checks what
 * they do to its channels. A test writes a track's settings into its image by byte offset, calls
 * Start with the ped's context, then Update for each frame and End at the close. The results are
 * read from the channel's first layer, from the ped, or from the parametric value that the context
 * points to. No animation system runs here, so layer times move only when a track or a test moves
 * them.
 */
#include "acttree/controller/animation_tracks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "anim/am_manager.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "tests/peds/dialog_line.h"
#include "world/models/model_indices.h"
#include "tests/support/scoped_service.h"

namespace {
using Img = AnimationTrackImage;

// A ped whose animated model has "walk" (2 s), "C_PLAYER\BASE" (1 s) and
// "RAT_PED\BASE" (3 s) and two blend profiles, the second "Upper" with a
// 0.4 s fade.
class AnimationTrackTest : public ::testing::Test {
 protected:
  // Declared first, so the ped service is in place before the ped is built and is removed only
  // after the ped is gone.
  ScopedProvider<PedService, PedProvider> peds_;
  AM_KeyData keys_{};
  AM_Hierarchy* h = nullptr;
  AM_Model* model = nullptr;
  AM_RenObj r;
  CPed ped;
  float parametric = 0.0f;

  // Builds the model from the inside out: the hierarchy is filled and given to the model before
  // the render object is created from it, and the ped gets the object last.
  void SetUp() override {
    ResetAnimationState();
    AM_Manager::Initialise();
    h = AM_Manager::TakeHierarchy();
    h->jointCount = 1;
    const char* names[] = {"walk", "C_PLAYER\\BASE", "RAT_PED\\BASE"};
    const float durations[] = {2.0f, 1.0f, 3.0f};
    h->animations = new AM_Animation[3]();
    h->animationCount = 3;
    for (int i = 0; i < 3; ++i) {
      AM_Animation& a = h->animations[i];
      a.hierarchy = h;
      a.duration = durations[i];
      a.defaultFadeTime = 0.25f;
      // Tracks look animations up by this hash, so a name spelled otherwise than here counts as
      // missing.
      a.nameKey = ComputeNameHash(names[i]);
      a.keyData = &keys_;
    }
    h->groups = new AM_AnimGroup[1]();
    h->groupCount = 1;
    h->groups[0].flags = kGroupKept | kGroupResident;
    h->weightSets = new AM_JointWeightSet[2]();
    h->weightSetCount = 2;
    h->weightSets[0].defaultFadeTime = 0.0f;  // the first profile has no fade
    std::snprintf(h->weightSets[1].name, sizeof h->weightSets[1].name, "Upper");
    h->weightSets[1].defaultFadeTime = 0.4f;
    model = AM_Manager::TakeModel();
    model->hierarchy = h;
    ASSERT_EQ(AM_Manager::CreateRenObj(&r, -1, model, false, false), 0);
    ped.animModel = &r;
    // The statistic is a percentage, so 100 leaves the speeds unchanged.
    ped.SetStat(AnimationTrack::kSpeedStat, 100);
    // The parametric tracks read or write the value through this pointer, which lets a test play
    // the other side with a plain member.
    Context()->Parametric = &parametric;
  }
  void TearDown() override {
    // The ped lets go of the render object before it is released, and the object goes before the
    // animation state it was made from is reset.
    ped.animModel = nullptr;
    AM_Manager::ReleaseRenObj(&r, false);
    ResetAnimationState();
  }
  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
  // The offset says nothing about the type of the field. This one is for float fields and SetI for
  // 32-bit integers; bytes and hashes are written through Set on the image itself.
  static void Set(Track& t, uint32_t offset, float v) { t.Image().Set<float>(offset, v); }
  static void SetI(Track& t, uint32_t offset, int32_t v) { t.Image().Set<int32_t>(offset, v); }
  static void Name(Track& t, const char* name) {
    t.Image().Set<uint32_t>(offsetof(Img, animKey), ComputeNameHash(name));
  }
  AM_AnimTrack* Channel(int32_t c) { return r.GetAnimTrack(c); }
  // Frames of dt until the track ends (at most `limit`).
  int RunFrames(Track& t, float dt, int limit) {
    for (int i = 1; i <= limit; ++i) {
      if (!t.Update(dt)) return i;
      if (AM_AnimTrack* a = Channel(t.Image().Get<int32_t>(offsetof(Img, channel))))
        a->layers[0].time += a->layers[0].speed * dt;
    }
    return -1;
  }
};

TEST_F(AnimationTrackTest, DefaultsMatchTheRecord) {
  AnimationTrack t;
  EXPECT_TRUE(t.KeepAlive());
  EXPECT_EQ(t.Image().Size(), 88u);
  // -1 marks a time as not set: the end is then the animation's own, and the blend times come from
  // the animation or the profile.
  EXPECT_FLOAT_EQ(t.Image().Get<float>(offsetof(Img, endTime)), -1.0f);
  EXPECT_FLOAT_EQ(t.Image().Get<float>(offsetof(Img, speed)), 1.0f);
  EXPECT_FLOAT_EQ(t.Image().Get<float>(offsetof(Img, blendIn)), -1.0f);
  EXPECT_FLOAT_EQ(t.Image().Get<float>(offsetof(Img, blendOut)), -1.0f);
  DialogAnimationTrack d;
  EXPECT_FALSE(d.KeepAlive());
  EXPECT_EQ(d.Image().Get<uint8_t>(offsetof(DialogAnimationTrackImage, preparePaused)), 1);
  AnimationReverseParametricTrack rp;
  EXPECT_EQ(rp.Image().Size(), 104u);
  EXPECT_FLOAT_EQ(rp.Image().Get<float>(offsetof(AnimationReverseParametricTrackImage, rangeEnd)),
                  -1.0f);
}

// Each call has to turn down a ped without a model by itself, since the model can be missing
// whichever of them comes first.
TEST_F(AnimationTrackTest, WithoutAModelTheTrackEnds) {
  ped.animModel = nullptr;
  AnimationTrack t;
  Name(t, "walk");
  EXPECT_FALSE(t.Start(Context()));
  EXPECT_FALSE(t.Update(0.02f));
  EXPECT_FALSE(t.End());
}

// Mode 0 plays once, 1 holds the last frame and 2 loops.
struct ModeCase {
  const char* name;
  int32_t mode;
  float endTime;
  int framesToEnd;  // -1: never by itself
  bool paused;
};

class AnimationTrackModeTest : public AnimationTrackTest,
                               public ::testing::WithParamInterface<ModeCase> {};

TEST_P(AnimationTrackModeTest, EndsHoldsOrLoops) {
  const ModeCase& c = GetParam();
  AnimationTrack t;
  Name(t, "walk");
  SetI(t, offsetof(Img, mode), c.mode);
  Set(t, offsetof(Img, endTime), c.endTime);
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_EQ(Channel(0)->layers[0].animation, &h->animations[0]);
  // With frames of 0.5 s the fourth update sees 1.5 s and its own step reaches the end at 2 s, so
  // the track ends there and not a frame later. An end time of 1 s gives the second update in the
  // same way, and one of 10 s is cut to the animation's length.
  EXPECT_EQ(RunFrames(t, 0.5f, 10), c.framesToEnd);
  EXPECT_EQ((Channel(0)->layers[0].flags & kLayerPlaying) == 0, c.paused);
  EXPECT_TRUE(t.End());
  EXPECT_NE(Channel(0), nullptr);  // channel 0 keeps playing until replaced
}

// "walk" lasts 2 s; frames of 0.5 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationTrackModeTest,
    ::testing::Values(ModeCase{"OnceEndsAtTheAnimationsEnd", 0, 10.0f, 4, false},
                      ModeCase{"OnceEndsAtItsOwnEndTime", 0, 1.0f, 2, false},
                      ModeCase{"HoldFreezesOnTheLastFrame", 1, -1.0f, -1, true},
                      ModeCase{"LoopNeverEnds", 2, -1.0f, -1, false}),
    [](const ::testing::TestParamInfo<ModeCase>& i) { return std::string(i.param.name); });

TEST_F(AnimationTrackTest, BlendInZeroCutsInAndNegativeTakesTheAnimationsDefault) {
  AnimationTrack cut;
  Name(cut, "walk");
  Set(cut, offsetof(Img, blendIn), 0.0f);
  ASSERT_TRUE(cut.Start(Context()));
  EXPECT_FLOAT_EQ(Channel(0)->fadeDuration, 0.0f);
  EXPECT_FLOAT_EQ(Channel(0)->weight, 1.0f);
  // The first track has left channel 0 playing, so the second has something to blend from. It uses
  // the 0.25 s default given in SetUp, which the channel holds with a minus sign.
  AnimationTrack blended;
  Name(blended, "walk");
  ASSERT_TRUE(blended.Start(Context()));
  EXPECT_FLOAT_EQ(Channel(0)->fadeDuration, -0.25f);
}

TEST_F(AnimationTrackTest, UpperChannelTakesItsProfileAndBlendsOutAtEnd) {
  AnimationTrack t;
  Name(t, "walk");
  SetI(t, offsetof(Img, channel), 2);
  Set(t, offsetof(Img, blendIn), 0.0f);
  ASSERT_TRUE(t.Start(Context()));
  ASSERT_NE(Channel(2), nullptr);
  EXPECT_EQ(Channel(2)->weightSet, &h->weightSets[0]);  // no name: the first profile
  EXPECT_TRUE(t.End());
  EXPECT_EQ(r.channels[2], nullptr);  // the first profile has no fade: gone at once

  AnimationTrack upper;
  Name(upper, "walk");
  SetI(upper, offsetof(Img, channel), 3);
  upper.Image().Set<uint32_t>(offsetof(Img, blendProfile), 0);
  ASSERT_TRUE(upper.Start(Context()));
  // The profile is switched by hand and the fade cleared, so the 0.4 found after End can only come
  // from the profile's own fade.
  Channel(3)->weightSet = &h->weightSets[1];
  Channel(3)->fadeRemaining = 0.0f;
  EXPECT_TRUE(upper.End());
  ASSERT_NE(r.channels[3], nullptr);
  EXPECT_FLOAT_EQ(r.channels[3]->fadeRemaining, 0.4f);  // the profile's own blend-out
}

TEST_F(AnimationTrackTest, MissingAnimationPlaysTheBaseOfThePedsKind) {
  ped.SetStat(AnimationTrack::kSpeedStat, 50);
  AnimationTrack t;
  // No animation has this name. The track then falls back to the base animation of the ped's kind
  // and still applies the speed statistic, 50 percent here.
  Name(t, "absent");
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_TRUE(t.Playing());
  EXPECT_EQ(Channel(0)->layers[0].animation, &h->animations[1]);
  EXPECT_FLOAT_EQ(Channel(0)->layers[0].speed, 0.5f);
  const int32_t ratIndex = MI_Rat_Ped;
  // The model index is a global, so it gets a value for this check and is put back right after
  // Start. Start is checked with EXPECT, because an ASSERT would leave the test before the value
  // is restored.
  MI_Rat_Ped = 77;
  ped.modelIndex = MI_Rat_Ped;
  AnimationTrack rat;
  Name(rat, "absent");
  EXPECT_TRUE(rat.Start(Context()));
  MI_Rat_Ped = ratIndex;
  EXPECT_EQ(Channel(0)->layers[0].animation, &h->animations[2]);
}

TEST_F(AnimationTrackTest, SpeedStatisticScalesTheRate) {
  ped.SetStat(AnimationTrack::kSpeedStat, 50);
  AnimationTrack t;
  Name(t, "walk");
  Set(t, offsetof(Img, speed), 2.0f);
  Set(t, offsetof(Img, startTime), 0.5f);
  ASSERT_TRUE(t.Start(Context()));
  // 2.0 * 50 / 100 = 1.0. The same value after an update shows that the statistic is applied to
  // the track's own speed each time and does not build up, which would give 0.5.
  EXPECT_FLOAT_EQ(Channel(0)->layers[0].speed, 1.0f);
  EXPECT_FLOAT_EQ(Channel(0)->layers[0].time, 0.5f);
  ASSERT_TRUE(t.Update(0.02f));
  EXPECT_FLOAT_EQ(Channel(0)->layers[0].speed, 1.0f);
}

TEST_F(AnimationTrackTest, MatchSpeedWithAStillPedKeepsTheBaseRate) {
  const float step = CFrameTimer::m_timeStep;
  CFrameTimer::m_timeStep = 1.0f;
  AnimationTrack t;
  Name(t, "walk");
  Set(t, offsetof(Img, speed), 1.5f);
  t.Image().Set<uint8_t>(offsetof(Img, matchSpeed), 1);
  ASSERT_TRUE(t.Start(Context()));
  // A ped that does not move has no speed to match, and the rate must not drop to 0 and freeze the
  // animation.
  EXPECT_FLOAT_EQ(t.Image().Get<float>(offsetof(Img, rate)), 1.5f);
  CFrameTimer::m_timeStep = step;
}

TEST_F(AnimationTrackTest, MarkingTheEntityIsRestoredAtEnd) {
  AnimationTrack t;
  Name(t, "walk");
  t.Image().Set<uint8_t>(offsetof(Img, markEntity), 1);
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_EQ(ped.animFlag, 1);
  EXPECT_TRUE(t.End());
  EXPECT_EQ(ped.animFlag, 0);
}

TEST_F(AnimationTrackTest, ParametricValueSetsThePose) {
  using P = AnimationParametricTrackImage;
  AnimationParametricTrack t;
  Name(t, "walk");
  Set(t, offsetof(P, inputLow), 0.0f);
  Set(t, offsetof(P, inputHigh), 2.0f);
  parametric = 1.0f;
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_FLOAT_EQ(Channel(0)->layers[0].time, 1.0f);  // half of the 2 s
  // Above the input range, so it is clamped to 2 and gives the end of the animation. The old time
  // moves to previousTime, and the layer stays paused because the value alone moves it.
  parametric = 4.0f;
  ASSERT_TRUE(t.Update(0.02f));
  EXPECT_FLOAT_EQ(Channel(0)->layers[0].time, 2.0f);
  EXPECT_FLOAT_EQ(Channel(0)->layers[0].previousTime, 1.0f);
  EXPECT_EQ(Channel(0)->layers[0].flags & kLayerPlaying, 0u);
}

TEST_F(AnimationTrackTest, ReverseParametricPublishesTheTimeAsAValue) {
  using R = AnimationReverseParametricTrackImage;
  AnimationReverseParametricTrack t;
  Name(t, "walk");
  Set(t, offsetof(R, outputStart), 10.0f);
  Set(t, offsetof(R, outputEnd), 20.0f);
  Set(t, offsetof(R, rangeStart), 0.5f);
  ASSERT_TRUE(t.Start(Context()));
  // The end of the range is left unset and so is the animation's 2 s. Time 0 lies before the start
  // at 0.5 and is clamped; 1.25 is halfway, (1.25 - 0.5) / 1.5, and gives 15.
  const std::pair<float, float> cases[] = {{0.0f, 10.0f}, {1.25f, 15.0f}, {2.0f, 20.0f}};
  for (const auto& [time, value] : cases) {
    Channel(0)->layers[0].time = time;
    t.Update(0.0f);
    EXPECT_FLOAT_EQ(parametric, value) << time;
  }
}

TEST_F(AnimationTrackTest, DialogWaitsPausedForItsLine) {
  FakeDialogLine dialog;
  ScopedService<StoryService> story{&dialog};
  int32_t& line = dialog.line;
  using D = DialogAnimationTrackImage;
  DialogAnimationTrack t;
  Name(t, "walk");
  SetI(t, offsetof(D, modelSource), 8);
  // While the line is 0 the track holds its animation paused but stays alive. It starts playing in
  // the first update that finds the line at 1.
  line = 0;
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_EQ(Channel(0)->layers[0].flags & kLayerPlaying, 0u);
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_EQ(t.Image().Get<uint8_t>(offsetof(D, started)), 0);
  line = 1;
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_EQ(t.Image().Get<uint8_t>(offsetof(D, started)), 1);
  EXPECT_NE(Channel(0)->layers[0].flags & kLayerPlaying, 0u);
}

TEST_F(AnimationTrackTest, GroupReleaseDropsTheGroupFromThePedAndItsReference) {
  AnimationGroupReleaseTrack none;
  // Without a group name there is nothing to release, so the track does not start.
  EXPECT_FALSE(none.Start(Context()));

  std::snprintf(h->groups[0].name, sizeof h->groups[0].name, "Shared");
  h->groups[0].refCount = 1;
  ped.animGroupSlots[2] = PedAnimGroupSlot{0, 5.0f};
  // The leading byte puts the text at offset 1, the one TextSlot is given below. The bytes are
  // complete before TreeBody gets their address, since a later insert could move them.
  std::vector<uint8_t> bytes = {0};
  // Lower case against the group's "Shared": the names have to match without regard to case.
  const char name[] = "shared";
  bytes.insert(bytes.end(), name, name + sizeof name);
  TreeBody body(bytes.data(), static_cast<uint32_t>(bytes.size()));
  AnimationGroupReleaseTrack release;
  release.SetTemplate(TrackTemplate{&body, 0});
  release.Image().Set<uint32_t>(offsetof(AnimationGroupReleaseTrackImage, groupName),
                                TreeBody::TextSlot(1));
  EXPECT_TRUE(release.Start(Context()));
  EXPECT_EQ(h->groups[0].refCount, 0);
  EXPECT_EQ(ped.animGroupSlots[2].id, -1);
  EXPECT_FALSE(release.Update(0.02f));  // ends at once
}

TEST(LinearMapClampedTest, ClampsAtBothEndsAndMapsBetween) {
  EXPECT_FLOAT_EQ(LinearMapClamped(-1.0f, 0.0f, 2.0f, 10.0f, 20.0f), 10.0f);
  EXPECT_FLOAT_EQ(LinearMapClamped(1.0f, 0.0f, 2.0f, 10.0f, 20.0f), 15.0f);
  EXPECT_FLOAT_EQ(LinearMapClamped(3.0f, 0.0f, 2.0f, 10.0f, 20.0f), 20.0f);
  // An empty input range gives the lower output and must not divide by its width of 0.
  EXPECT_FLOAT_EQ(LinearMapClamped(1.0f, 1.0f, 1.0f, 10.0f, 20.0f), 10.0f);
}

}  // namespace
