// A layer's root delta starts from what its last sampling gave the joint it
// follows; these runs check that against sampling the previous time again.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "anim/am_keys.h"
#include "anim/am_manager.h"
#include "tests/anim/anim_test_support.h"
#include "tools/lib/anim_writers.h"

namespace {

constexpr int kJoints = 3;

// Three joints over two root-motion animations of the same keys (one follows
// its root, one its mover, the last joint), translations and rotations that
// bend between the keys.
struct RootSampleFixture : testing::Test {
  AM_Hierarchy* h = nullptr;
  AM_Model* model = nullptr;
  AM_RenObj r;
  std::vector<uint32_t> memory[2];
  void SetUp() override {
    ResetAnimationState();
    AM_Manager::Initialise();
    h = AM_Manager::TakeHierarchy();
    h->jointCount = kJoints;
    h->restTranslations = new CVector[kJoints]{{0, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    h->animations = new AM_Animation[2]();
    h->animationCount = 2;
    h->groups = new AM_AnimGroup[1]();
    h->groupCount = 1;
    h->groups[0].flags = kGroupKept | kGroupResident;
    KeyBlockSpec spec;
    spec.keys = ChainedKeys(
        kJoints, 5,
        [](int j, int k) {
          const float a = 0.3f * static_cast<float>(k + j);
          return std::array<float, 4>{std::cos(a), 0.0f, 0.0f, std::sin(a)};
        },
        [](int j, int k) {
          const float f = static_cast<float>(k);
          return std::array<float, 3>{0.1f * f * f + static_cast<float>(j), 1.7f * f - 0.2f * f * f,
                                      j == 1 ? 1.0f : 0.05f * f};
        });
    for (int i = 0; i < 2; ++i) {
      AM_Animation& a = h->animations[i];
      a.hierarchy = h;
      a.ownIndex = i;
      a.duration = 1.3f;
      a.flags = kAnimRootMotion | (i == 1 ? kAnimMoverJoint : 0u);
      a.dataSize = KeyBlockMemorySize(spec);
      memory[i].assign(a.dataSize / 4 + 1, 0);
      std::vector<uint8_t> bytes = WriteKeyBlock(spec);
      MemoryStream ms(bytes);
      a.keyData =
          ReadKeyData(ms.stream, a, reinterpret_cast<uint8_t*>(memory[i].data()), a.dataSize);
      ASSERT_NE(a.keyData, nullptr);
    }
    model = AM_Manager::TakeModel();
    model->hierarchy = h;
    ASSERT_EQ(AM_Manager::CreateRenObj(&r, -1, model, false, false), 0);
  }
  void TearDown() override {
    AM_Manager::ReleaseRenObj(&r, false);
    for (int i = 0; i < 2; ++i) h->animations[i].keyData = nullptr;
    ResetAnimationState();
    AM_AnimTrack::ms_reuseRootSample = true;
  }
  // Each frame's root delta, in bits, over a run that loops, is set to
  // another time, stands still and changes animation.
  std::vector<std::array<uint32_t, 3>> Run(bool reuse, int first) {
    AM_AnimTrack::ms_reuseRootSample = reuse;
    std::vector<std::array<uint32_t, 3>> out;
    auto pose = std::make_unique<AM_PoseBuffer>();
    auto frame = [&](float dt) {
      AM_AnimTrack* t = r.channels[0];
      t->Update(dt);
      CVector motion;
      t->SamplePose(&r, *pose, &motion, nullptr);
      std::array<uint32_t, 3> bits;
      std::memcpy(bits.data(), &motion.x, sizeof bits);
      out.push_back(bits);
    };
    EXPECT_EQ(AM_Manager::PlayAnim(&r, 0, first, 0x2, 1.0f, 0.0f), 0);
    for (int n = 0; n < 40; ++n) frame(0.07f);  // past the loop's end
    EXPECT_EQ(AM_Manager::SetAnimTime(&r, r.channels[0], 0, 0.41f), 0);
    for (int n = 0; n < 3; ++n) frame(0.05f);
    for (int n = 0; n < 3; ++n) frame(0.0f);
    EXPECT_EQ(AM_Manager::PlayAnim(&r, 0, 1 - first, 0x2, 1.0f, 0.0f), 0);
    for (int n = 0; n < 25; ++n) frame(0.09f);
    return out;
  }
  // Plays animation 1 and samples three frames of 0.1 s: its layer then
  // holds a kept root sample.
  AM_AnimTrack* PlayAndSampleThreeFrames(AM_PoseBuffer& pose, CVector& motion) {
    EXPECT_EQ(AM_Manager::PlayAnim(&r, 0, 1, 0x2, 1.0f, 0.0f), 0);
    AM_AnimTrack* t = r.channels[0];
    for (int n = 0; n < 3; ++n) {
      t->Update(0.1f);
      t->SamplePose(&r, pose, &motion, nullptr);
    }
    return t;
  }
};

TEST_F(RootSampleFixture, TheKeptSampleGivesTheDeltasOfSamplingAgain) {
  for (int first = 0; first < 2; ++first) {
    const auto plain = Run(false, first);
    AM_Manager::StopTrack(&r, 0);
    const auto kept = Run(true, first);
    ASSERT_EQ(plain.size(), kept.size());
    int moving = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
      EXPECT_EQ(plain[i], kept[i]) << "frame " << i << " starting on animation " << first;
      moving += plain[i][1] != 0;
    }
    EXPECT_GT(moving, 50) << "the root moves on most frames";
    AM_Manager::StopTrack(&r, 0);
  }
}

TEST_F(RootSampleFixture, ASampledLayerKeepsItsJointForTheNextFrame) {
  auto pose = std::make_unique<AM_PoseBuffer>();
  CVector motion;
  AM_AnimTrack* t = PlayAndSampleThreeFrames(*pose, motion);
  const AM_RootSample& kept = t->layers[0].rootSample;
  EXPECT_EQ(kept.animation, &h->animations[1]);
  EXPECT_EQ(kept.model, model);
  EXPECT_EQ(kept.time, t->layers[0].time);
  // The mover, as the pose had it before the mover was taken out of the root.
  CVector mover;
  AM_Manager::SampleJoint(&h->animations[1], kept.time, kJoints - 1, model, &mover, nullptr);
  EXPECT_EQ(kept.translation[0], mover.x);
  EXPECT_EQ(kept.translation[1], mover.y);
  EXPECT_EQ(kept.translation[2], mover.z);
}

// A layer whose animation loses its keys between two frames (its group let
// go) moves as sampling afresh would move it, not by what was kept.
TEST_F(RootSampleFixture, AKeptSampleIsNotUsedOnceItsKeysAreGone) {
  AM_KeyData* const keys = h->animations[1].keyData;
  std::array<uint32_t, 3> after[2];
  for (int reuse = 0; reuse < 2; ++reuse) {
    AM_AnimTrack::ms_reuseRootSample = reuse != 0;
    h->animations[1].keyData = keys;
    auto pose = std::make_unique<AM_PoseBuffer>();
    CVector motion;
    AM_AnimTrack* t = PlayAndSampleThreeFrames(*pose, motion);
    h->animations[1].keyData = nullptr;
    t->Update(0.1f);
    t->SamplePose(&r, *pose, &motion, nullptr);
    std::memcpy(after[reuse].data(), &motion.x, sizeof after[reuse]);
    AM_Manager::StopTrack(&r, 0);
  }
  h->animations[1].keyData = keys;
  EXPECT_EQ(after[0], after[1]);
}

}  // namespace
