/*
 * Checks how animation tracks enter, share and leave the channels of one model instance. Calls go
 * through the manager, which returns 0 on success and a numbered error otherwise, and the tests
 * then read the instance's channels, occupied count and transition copies directly. A track starts
 * in a channel, gets an animation on one of its layers, and is later replaced, faded out or
 * removed. Channel 0 is the base and follows stricter rules than the overlays above it. Pose
 * sampling is not needed for most of this, so tests that depend on it set the sampled flag by
 * hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "anim/am_manager.h"

namespace {

// One registered instance over a hierarchy with two animations of one and
// two seconds (no key data: nothing here samples) and two weight sets.
struct ChannelFixture : testing::Test {
  AM_Hierarchy* h = nullptr;
  AM_Model* model = nullptr;
  AM_RenObj r;
  void SetUp() override {
    ResetAnimationState();
    AM_Manager::Initialise();
    h = AM_Manager::TakeHierarchy();
    h->jointCount = 2;
    h->animations = new AM_Animation[2]();
    h->animationCount = 2;
    for (int i = 0; i < 2; ++i) {
      h->animations[i].hierarchy = h;
      // The durations are 1 and 2 seconds, so an end time tells which animation was used.
      h->animations[i].duration = 1.0f + static_cast<float>(i);
    }
    h->groups = new AM_AnimGroup[1]();
    h->groupCount = 1;
    h->groups[0].flags = kGroupKept | kGroupResident;
    h->weightSets = new AM_JointWeightSet[2]();
    h->weightSetCount = 2;
    // Only set 1 has a default fade, and the overlays use that set. A fade of -1 on them therefore
    // becomes 0.3.
    h->weightSets[1].defaultFadeTime = 0.3f;
    model = AM_Manager::TakeModel();
    model->hierarchy = h;
    // A root of -1 starts no animation, so each test begins with every channel empty.
    ASSERT_EQ(AM_Manager::CreateRenObj(&r, -1, model, false, false), 0);
  }
  void TearDown() override {
    // The instance refers to the model and hierarchy, so it is released before the animation state
    // is reset.
    AM_Manager::ReleaseRenObj(&r, false);
    ResetAnimationState();
  }
  AM_AnimTrack* Overlay(int32_t channel, float fade = 0.0f) {
    AM_AnimTrack* t = nullptr;
    // A fatal assertion cannot be used in a function that returns a value. If the start fails, the
    // caller gets a null track.
    EXPECT_EQ(AM_Manager::StartChannel(&r, &h->weightSets[1], &t, fade, 1.0f, channel), 0);
    return t;
  }
};

TEST_F(ChannelFixture, PlayAnimMakesOneBaseTrackAndReusesIt) {
  ASSERT_EQ(r.occupiedChannels, 0);
  ASSERT_EQ(AM_Manager::PlayAnim(&r, 1, nullptr, 0x2, 1.0f, 0.0f), 0);
  AM_AnimTrack* t = r.channels[0];
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(r.occupiedChannels, 1);
  EXPECT_EQ(t->layers[0].animation, &h->animations[1]);
  EXPECT_EQ(t->layers[0].flags, kLayerPlaying | kLayerLooping);
  // The second layer and the mix are dirtied by hand to show that reusing the track clears what an
  // earlier blend left in it.
  t->layers[1].flags = kLayerPlaying;
  t->mix = 0.7f;
  ASSERT_EQ(AM_Manager::PlayAnim(&r, 0, nullptr, 0, -1.0f, 0.0f), 0);
  EXPECT_EQ(r.channels[0], t);
  EXPECT_EQ(r.occupiedChannels, 1);
  EXPECT_EQ(t->layers[1].flags, 0u);
  EXPECT_EQ(t->mix, 0.0f);
  EXPECT_EQ(t->layers[0].time, 1.0f);  // backwards from the end
}

TEST_F(ChannelFixture, ATrackReplacingASampledOneLeavesACopyToBlendFrom) {
  ASSERT_EQ(AM_Manager::PlayAnim(&r, 0, nullptr, 0, 1.0f, 0.0f), 0);
  // Nothing is sampled here, so the flag is set by hand to make the old track one that has shown a
  // pose worth blending from.
  r.channels[0]->layers[0].flags |= kLayerSampled;
  AM_AnimTrack* fresh = r.AllocAnimTrack(0);
  ASSERT_EQ(AM_Manager::PlayAnimOnLayer(&r, 1, fresh, 0, 1.0f, 0, 1.0f, 0.2f), 0);
  EXPECT_EQ(r.channels[0], fresh);
  // A replacement keeps the count at 1, since the channel was occupied before and after. The old
  // pose moves to the channel's transitions while the new track rises from weight 0 over 0.2.
  EXPECT_EQ(r.occupiedChannels, 1);
  EXPECT_EQ(r.transitions[0].count, 1);
  EXPECT_EQ(fresh->weight, 0.0f);  // fading in
}

TEST_F(ChannelFixture, StartChannelRules) {
  struct Case {
    const char* name;
    int32_t channel;
    float weight;
    float fade;
    int result;
  };
  const Case cases[] = {
      {"channel out of range", 7, 1.0f, 0.0f, 22},
      {"channel below -1", -2, 1.0f, 0.0f, 22},
      {"weight above 1", 2, 1.5f, 0.0f, 2},
      {"negative weight other than -1", 2, -0.5f, 0.0f, 2},
  };
  for (const Case& c : cases) {
    AM_AnimTrack* t = nullptr;
    EXPECT_EQ(AM_Manager::StartChannel(&r, &h->weightSets[1], &t, c.fade, c.weight, c.channel),
              c.result)
        << c.name;
    // A refused start must not count a channel as occupied.
    EXPECT_EQ(r.occupiedChannels, 0) << c.name;
  }
  AM_AnimTrack* t = nullptr;
  EXPECT_EQ(AM_Manager::StartChannel(&r, nullptr, &t, 0.0f, 1.0f, 1), 22);
  // An instance that was never created has a code of its own, 11, different from the 22 for a bad
  // argument.
  AM_RenObj bare;
  EXPECT_EQ(AM_Manager::StartChannel(&bare, &h->weightSets[1], &t, 0.0f, 1.0f, 1), 11);
}

TEST_F(ChannelFixture, TheBaseChannelTakesTheFirstWeightSetWithoutAFade) {
  AM_AnimTrack* t = nullptr;
  // The weight set, the fade of 0.5 and the weight of 0.2 are all overridden. The base pose has
  // nothing beneath it to blend with, so it stays at full weight.
  ASSERT_EQ(AM_Manager::StartChannel(&r, &h->weightSets[1], &t, 0.5f, 0.2f, 0), 0);
  EXPECT_EQ(t->weightSet, &h->weightSets[0]);
  EXPECT_EQ(t->weight, 1.0f);
  EXPECT_EQ(t->fadeRemaining, 0.0f);
}

TEST_F(ChannelFixture, AWeightOfMinusOneFadesInFromZero) {
  AM_AnimTrack* t = nullptr;
  ASSERT_EQ(AM_Manager::StartChannel(&r, &h->weightSets[1], &t, -1.0f, -1.0f, 3), 0);
  EXPECT_EQ(t->channel, 3);
  EXPECT_EQ(t->weight, 0.0f);
  // The sign carries the direction: negative counts a fade-in, positive a fade-out, as in the stop
  // test below.
  EXPECT_FLOAT_EQ(t->fadeRemaining, -0.3f);  // the set's default fade, as a fade-in
  EXPECT_FLOAT_EQ(t->fadeDuration, -0.3f);
}

TEST_F(ChannelFixture, ChannelMinusOneFillsTheFirstEmptyOne) {
  Overlay(0);
  Overlay(1);
  // Channels 0 and 1 are taken, so the search stops at 2. After 3 to 6 are filled as well, the
  // same request finds no room and returns 14.
  AM_AnimTrack* t = Overlay(-1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->channel, 2);
  for (int c = 3; c < kRenObjChannels; ++c) Overlay(c);
  EXPECT_EQ(r.occupiedChannels, 7);
  EXPECT_EQ(AM_Manager::StartChannel(&r, &h->weightSets[1], &t, 0.0f, 1.0f, -1), 14);
}

TEST_F(ChannelFixture, StopTrackFadesOrRemoves) {
  struct Case {
    const char* name;
    int32_t channel;
    float fade;
    bool removed;
    float fadeAfter;
  };
  const Case cases[] = {
      {"a fade under 0.001 removes at once", 2, 0.0005f, true, 0.0f},
      {"a fade of 0.25 fades out", 2, 0.25f, false, 0.25f},
      {"-1 takes the weight set's default", 2, -1.0f, false, 0.3f},
      {"the base channel always stops at once", 0, 0.25f, true, 0.0f},
  };
  for (const Case& c : cases) {
    AM_AnimTrack* t = Overlay(c.channel);
    ASSERT_EQ(AM_Manager::PlayAnimOnLayer(&r, 0, t, 0, 1.0f, 0, 1.0f, 0.0f), 0) << c.name;
    // Marks the layer as having shown a pose, which an overlay removed at once leaves behind as a
    // copy.
    t->layers[0].flags |= kLayerSampled;
    const int32_t occupied = r.occupiedChannels;
    EXPECT_EQ(AM_Manager::StopTrack(&r, t, c.fade), 0) << c.name;
    if (c.removed) {
      EXPECT_EQ(r.channels[c.channel], nullptr) << c.name;
      EXPECT_EQ(r.occupiedChannels, occupied - 1) << c.name;
      // Overlays leave a copy at full weight to blend from; the base none.
      EXPECT_EQ(r.transitions[c.channel].count, c.channel > 0 ? 1 : 0) << c.name;
    } else {
      // A fading track stays in its channel and goes on counting as occupied until the fade is
      // over.
      EXPECT_EQ(r.channels[c.channel], t) << c.name;
      EXPECT_FLOAT_EQ(t->fadeRemaining, c.fadeAfter) << c.name;
      EXPECT_FLOAT_EQ(t->fadeDuration, c.fadeAfter) << c.name;
      // Empties the channel for the next row, which reuses it.
      AM_Manager::StopTrack(&r, t, 0.0f);
    }
    // Drops the copies too, so each row counts its transitions from zero.
    ClearTransitions(&r, c.channel);
  }
  EXPECT_EQ(h->groups[0].refCount, 0);  // every layer gave its group back
}

TEST_F(ChannelFixture, StoppingATrackInNoChannelChangesNothing) {
  AM_AnimTrack* loose = r.AllocAnimTrack(3);
  EXPECT_EQ(AM_Manager::StopTrack(&r, loose, 0.0f), 0);
  EXPECT_EQ(r.occupiedChannels, 0);
  EXPECT_EQ(AM_Manager::StopTrack(&r, nullptr, 0.0f), 22);
  EXPECT_EQ(AM_Manager::StopTrack(nullptr, loose, 0.0f), 22);
  // Stopping a track that sits in no channel does not release it, so the test gives it back
  // itself.
  loose->Release();
}

TEST_F(ChannelFixture, LayerOperationsOnATrackFadingOut) {
  AM_AnimTrack* t = Overlay(2);
  ASSERT_EQ(AM_Manager::PlayAnimOnLayer(&r, 0, t, 0, 1.0f, 0, 1.0f, 0.0f), 0);
  ASSERT_EQ(AM_Manager::StopTrack(&r, t, 0.25f), 0);
  // A track on its way out refuses calls that would liven it up, with 36, and its layer keeps its
  // speed of 1. Pausing it and moving its time are still allowed.
  EXPECT_EQ(AM_Manager::ResumeAnim(&r, t, 0), 36);
  EXPECT_EQ(AM_Manager::SetAnimLayerFactor(&r, t, 0, 2.0f), 36);
  EXPECT_EQ(t->layers[0].speed, 1.0f);
  // Layer -1 addresses all layers of the track.
  EXPECT_EQ(AM_Manager::PauseAnim(&r, t, -1), 0);
  EXPECT_EQ(t->layers[0].flags & kLayerPlaying, 0u);
  EXPECT_EQ(AM_Manager::SetAnimTime(&r, t, 0, 0.5f), 0);
  EXPECT_EQ(t->layers[0].time, 0.5f);
  // With a null track the call looks one up itself and reports 4 here, where the base channel is
  // empty.
  EXPECT_EQ(AM_Manager::ResumeAnim(&r, nullptr, 3), 4);  // through the lookup
}

TEST_F(ChannelFixture, SetAndGetAnimTime) {
  ASSERT_EQ(AM_Manager::PlayAnim(&r, 1, nullptr, 0, 1.0f, 0.0f), 0);
  AM_AnimTrack* t = r.channels[0];
  struct Case {
    float time;
    int result;
    float stored;
  };
  // The animation lasts 2 seconds. Times outside it return 2 but are still stored, clamped: -1
  // becomes 0 and 5 becomes 2.
  const Case cases[] = {{-1.0f, 2, 0.0f}, {0.75f, 0, 0.75f}, {5.0f, 2, 2.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(AM_Manager::SetAnimTime(&r, nullptr, 0, c.time), c.result) << c.time;
    EXPECT_EQ(t->layers[0].time, c.stored) << c.time;
    // The previous time moves along with the time, so a jump leaves no stretch between them that
    // could pass for playback.
    EXPECT_EQ(t->layers[0].previousTime, c.stored) << c.time;
    // A value no row stores, so an output left unwritten would show.
    float out = -9.0f;
    EXPECT_EQ(AM_Manager::GetAnimTime(&r, nullptr, 0, &out), 0);
    EXPECT_EQ(out, c.stored);
  }
  float out = 0.0f;
  EXPECT_EQ(AM_Manager::SetAnimTime(&r, t, 1, 0.5f), 30);  // no animation on layer 1
  EXPECT_EQ(AM_Manager::GetAnimTime(&r, t, 1, &out), 30);
  EXPECT_EQ(AM_Manager::SetAnimLayerFactor(&r, nullptr, 0, -2.0f), 0);
  EXPECT_EQ(t->layers[0].speed, -2.0f);
  EXPECT_EQ(AM_Manager::PauseAnim(&r, nullptr, 0), 0);
  EXPECT_EQ(t->layers[0].flags & kLayerPlaying, 0u);
  EXPECT_EQ(AM_Manager::ResumeAnim(&r, nullptr, -1), 0);
  // Resuming with -1 sets the playing flag even on layer 1, which has no animation.
  EXPECT_EQ(t->layers[1].flags & kLayerPlaying, kLayerPlaying);
}

TEST_F(ChannelFixture, SetChannelTrackInstallsAGivenTrack) {
  Overlay(4);
  AM_AnimTrack* mine = r.AllocAnimTrack(0);
  ASSERT_EQ(AM_Manager::SetChannelTrack(&r, mine, 4), 0);
  EXPECT_EQ(r.channels[4], mine);
  // The track was allocated for channel 0, and installing it rewrites its channel to 4.
  EXPECT_EQ(mine->channel, 4);
  EXPECT_EQ(r.occupiedChannels, 1);
  // The replaced overlay had no animation playing, yet it still leaves a copy.
  EXPECT_EQ(r.transitions[4].count, 1);
  AM_AnimTrack* other = r.AllocAnimTrack(0);
  ASSERT_EQ(AM_Manager::SetChannelTrack(&r, other, 5), 0);
  EXPECT_EQ(r.occupiedChannels, 2);
}

TEST_F(ChannelFixture, ATurningAnimationOverNoJointsTurnsNothing) {
  h->jointCount = 0;
  h->animations[0].flags = kAnimTurning | kAnimMoverJoint;
  ASSERT_EQ(AM_Manager::PlayAnim(&r, 0, 0, 0, 1.0f, 0.0f), 0);
  AM_AnimTrack* t = r.channels[0];
  ASSERT_NE(t, nullptr);
  t->Update(0.25f);
  auto pose = std::make_unique<AM_PoseBuffer>();
  // These bytes read as huge floats, so joint data used despite the count of zero would show up in
  // the motion or the turn. The fill also overwrites the pose's own joint count, which is why that
  // is set again afterwards.
  std::memset(static_cast<void*>(pose.get()), 0x7F, sizeof *pose);
  pose->jointCount = 0;
  CVector motion;
  float turn[4] = {1, 0, 0, 0};
  t->SamplePose(&r, *pose, &motion, turn);
  EXPECT_EQ(motion.x, 0.0f);
  EXPECT_EQ(motion.y, 0.0f);
  // The turn has to stay the identity it was given, w first.
  EXPECT_EQ(turn[0], 1.0f);
  EXPECT_EQ(turn[3], 0.0f);
}

}  // namespace
