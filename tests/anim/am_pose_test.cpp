/*
 * Samples animations into pose buffers and blends poses, comparing the results with values worked
 * out independently here. PoseFixture writes a small key block with the tools' writer, attaches it
 * to an animation of three joints, and the tests call AM_Manager to sample the whole pose or one
 * joint at given times. Key formats must be registered before sampling, which the fixture does
 * once for its suite. The blending tests need no fixture and check quaternions bit by bit against
 * PlainSlerp. The final test reads, rewrites and damages a key block.
 */
#include "anim/am_pose.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "tests/anim/anim_test_support.h"
#include "tools/lib/anim_writers.h"

namespace {

std::array<float, 4> AboutZ(float degrees) {
  // A quaternion holds half the angle, hence pi / 360 instead of pi / 180. Parts are ordered w, x,
  // y, z, so 90 degrees gives about 0.707 in the first and last.
  const float half = degrees * 3.1415927f / 360.0f;
  return {std::cos(half), 0, 0, std::sin(half)};
}

// The slerp's plain sums, one number at a time.
std::array<float, 4> PlainSlerp(const float q[4], const float r[4], float w) {
  // Worked on as a copy, so turning the sign below leaves the caller's quaternion alone.
  float p[4] = {r[0], r[1], r[2], r[3]};
  float d = q[0] * p[0] + q[1] * p[1] + q[2] * p[2] + q[3] * p[3];
  // A quaternion and its negative are the same rotation; turning the sign makes the blend take the
  // shorter way round.
  if (d < 0.0f) {
    for (float& v : p) v = -v;
    d = -d;
  }
  float wa = 1.0f - w, wb = w;
  // Close to 1 the sine nears zero and the division would lose its precision, so the plain linear
  // weights stay. Inputs that are not of unit length can give a dot above 1, and those stay linear
  // too and never reach acos.
  if (d < 0.999f) {
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    wa = std::sin((1.0f - w) * theta) / s;
    wb = std::sin(w * theta) / s;
  }
  // Callers compare these results bit for bit, so the order of products and sums is part of the
  // expected value; regrouping them could change the last bit.
  return {wa * q[0] + wb * p[0], wa * q[1] + wb * p[1], wa * q[2] + wb * p[2],
          wa * q[3] + wb * p[3]};
}

// Three joints, three keys each at 0, 0.5 and 1: joint j turns by 0, 45
// and 90 degrees times (j + 1) and moves x by the key number.
struct PoseFixture : testing::Test {
  AM_Hierarchy h;
  AM_Model model;
  std::unique_ptr<KeyDataImage> image;
  AM_PoseBuffer pose;
  // Cleared first because registering a code that is already present is refused.
  static void SetUpTestSuite() {
    ClearKeyFormats();
    RegisterAnimKeyFormats();
  }
  void Build(uint32_t format, uint32_t flags, std::vector<AnimTranslationSpec> records = {}) {
    h.jointCount = 3;
    // Distinct z values 1, 2 and 3 show in a test when a joint's translation came from the rest
    // pose and not from a key.
    h.restTranslations = new CVector[3]{{0, 0, 1}, {0, 0, 2}, {0, 0, 3}};
    h.animations = new AM_Animation[1]();
    h.animationCount = 1;
    AM_Animation& a = h.animations[0];
    a.hierarchy = &h;
    // Key times are fractions of this duration, so the keys at 0, 0.5 and 1 fall at 0, 1 and 2
    // seconds.
    a.duration = 2.0f;
    a.flags = flags;
    KeyBlockSpec spec;
    spec.format = format;
    spec.keys = ChainedKeys(
        3, 3, [](int j, int k) { return AboutZ(45.0f * static_cast<float>(k * (j + 1))); },
        [](int j, int k) {
          return std::array<float, 3>{static_cast<float>(k), static_cast<float>(j), 0};
        });
    spec.translations = records;
    image = std::make_unique<KeyDataImage>(WriteKeyBlock(spec));
    // The animation just points into the image's memory, so the image has to stay alive as long as
    // the animation is sampled.
    a.keyData = image->data;
    model.hierarchy = &h;
  }
  AM_Animation* Anim() { return &h.animations[0]; }
  void TearDown() override {
    // The block belongs to image, so the pointer is taken out before the hierarchy is destroyed.
    // Tests that never call Build have no animations, hence the check.
    if (h.animations) h.animations[0].keyData = nullptr;
    model.hierarchy = nullptr;
  }
};

TEST_F(PoseFixture, RegistryHoldsTheSixFormatsOnce) {
  for (int32_t code = 999; code <= 1004; ++code) ASSERT_NE(FindKeyFormat(code), nullptr) << code;
  EXPECT_EQ(FindKeyFormat(998), nullptr);
  AM_KeyFormat again;
  again.code = 1001;
  // Code 1001 is already taken, so the second registration must fail and not replace the first.
  EXPECT_FALSE(RegisterKeyFormat(again));
}

TEST_F(PoseFixture, TimeZeroTakesEachJointsFirstKey) {
  Build(999, 0);
  AM_Manager::SampleAnimation(pose, Anim(), 0.0f, &model);
  ASSERT_EQ(pose.jointCount, 3u);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(pose.keys[j].rotation[0], 1.0f);
    EXPECT_EQ(pose.keys[j].translation[0], 0.0f);
    EXPECT_EQ(pose.keys[j].translation[1], static_cast<float>(j));
  }
}

TEST_F(PoseFixture, AtAndPastTheDurationTakesTheLastKeys) {
  Build(999, 0);
  // 5.0 lies well past the two seconds: sampling holds the last keys and does not wrap round to
  // 1.0.
  for (float time : {2.0f, 5.0f}) {
    AM_Manager::SampleAnimation(pose, Anim(), time, &model);
    for (int j = 0; j < 3; ++j) {
      const std::array<float, 4> last = AboutZ(90.0f * static_cast<float>(j + 1));
      EXPECT_NEAR(pose.keys[j].rotation[0], last[0], 1e-6f) << time;
      EXPECT_NEAR(pose.keys[j].rotation[3], last[3], 1e-6f) << time;
      EXPECT_EQ(pose.keys[j].translation[0], 2.0f) << time;
    }
  }
}

TEST_F(PoseFixture, HalfwayInASecondIntervalInterpolates) {
  Build(999, 0);
  // Fraction 0.75 is halfway between the keys at 0.5 and 1, so joint 0 turns by (45 + 90) / 2 =
  // 67.5 degrees and x is 1.5.
  AM_Manager::SampleAnimation(pose, Anim(), 1.5f, &model);  // fraction 0.75
  const std::array<float, 4> expected = AboutZ(67.5f);
  EXPECT_NEAR(pose.keys[0].rotation[3], expected[3], 1e-4f);
  EXPECT_NEAR(pose.keys[0].translation[0], 1.5f, 1e-4f);
}

// Float keys are read straight from their bytes; the sample is the one their
// decoded parts give: times clamped to the time, translation lerped,
// rotation slerped.
TEST_F(PoseFixture, FloatKeySamplesAreTheDecodedKeysSums) {
  Build(999, 0);
  const uint8_t* keys = Anim()->keyData->Keys();
  for (float time : {0.01f, 0.3f, 0.5f, 1.0f, 1.25f, 1.5f, 1.999f}) {
    AM_Manager::SampleAnimation(pose, Anim(), time, &model);
    ASSERT_EQ(pose.jointCount, 3u);
    const float t = time / Anim()->duration;
    for (uint32_t j = 0; j < 3; ++j) {
      const AM_InterpKey& got = pose.keys[j];
      const AM_DecodedKey k1 = DecodeKey(999, keys, got.firstKey);
      const AM_DecodedKey k2 = DecodeKey(999, keys, got.secondKey);
      // The first time is held at or below t and the second at or above it, which keeps u within 0
      // to 1. Where the two meet, u is 0 and nothing is divided by zero.
      const float t1 = k1.time > t ? t : k1.time;
      const float t2 = k2.time < t ? t : k2.time;
      const float u = t2 > t1 ? (t - t1) / (t2 - t1) : 0.0f;
      // The pose buffer keeps w first, so the named parts are reordered before the comparison.
      const float q1[4] = {k1.rotation.w, k1.rotation.x, k1.rotation.y, k1.rotation.z};
      const float q2[4] = {k2.rotation.w, k2.rotation.x, k2.rotation.y, k2.rotation.z};
      const std::array<float, 4> r = PlainSlerp(q1, q2, u);
      const float tr[3] = {k1.translation.x + u * (k2.translation.x - k1.translation.x),
                           k1.translation.y + u * (k2.translation.y - k1.translation.y),
                           k1.translation.z + u * (k2.translation.z - k1.translation.z)};
      // Compares bits, not values, so even a zero of the other sign would fail.
      EXPECT_EQ(std::memcmp(got.rotation, r.data(), sizeof got.rotation), 0)
          << "time " << time << " joint " << j;
      EXPECT_EQ(std::memcmp(got.translation, tr, sizeof tr), 0)
          << "time " << time << " joint " << j;
    }
  }
}

TEST_F(PoseFixture, PackedFormatsSeekOnNineBitTimes) {
  Build(1004, kAnimPackedKeys | kAnimSmallKeys);
  AM_Manager::SampleAnimation(pose, Anim(), 1.5f, &model);
  // The tolerance is wider than for float keys because packing rounds the values. Joint 1 is
  // halfway between 90 and 180 degrees, hence 135.
  EXPECT_NEAR(pose.keys[1].translation[0], 1.5f, 0.01f);
  EXPECT_NEAR(pose.keys[1].rotation[3], AboutZ(135.0f)[3], 0.01f);
}

TEST_F(PoseFixture, SeparateLastJointUsesTheSecondTable) {
  // Root (joint 1) records at keys 1, 4, 7; the mover (joint 2) at 2, 5, 8.
  Build(1000, kAnimSeparateTranslations | kAnimMoverJoint,
        {{1, {10, 0, 0}},
         {4, {11, 0, 0}},
         {7, {12, 0, 0}},
         {2, {20, 0, 0}},
         {5, {21, 0, 0}},
         {8, {22, 0, 0}}});
  // The root's records come first and the mover's follow, so these counts tell the sampler where
  // the second table begins.
  Anim()->rootTranslationCount = 3;
  Anim()->moverTranslationCount = 3;
  // Halfway between the keys at 0 and 0.5, so each table gives the mean of its first two records:
  // 10.5 for the root and 20.5 for the mover.
  AM_Manager::SampleAnimation(pose, Anim(), 0.5f, &model);  // fraction 0.25
  EXPECT_NEAR(pose.keys[0].translation[2], 1.0f, 1e-6f);    // rest translation
  EXPECT_NEAR(pose.keys[1].translation[0], 10.5f, 1e-5f);   // root records
  EXPECT_NEAR(pose.keys[2].translation[0], 20.5f, 1e-5f);   // mover records
  AM_Manager::SampleAnimation(pose, Anim(), 0.0f, &model);
  EXPECT_EQ(pose.keys[1].translation[0], 10.0f);
  EXPECT_EQ(pose.keys[2].translation[0], 20.0f);
}

TEST_F(PoseFixture, ModelTranslationsServeOnlyWhenTheirCountMatches) {
  Build(1000, 0);
  model.jointTranslations = new CVector[3]{{0, 0, 7}, {0, 0, 8}, {0, 0, 9}};
  model.jointTranslationCount = 3;
  AM_Manager::SampleAnimation(pose, Anim(), 1.0f, &model);
  EXPECT_EQ(pose.keys[2].translation[2], 9.0f);
  // Two translations for three joints do not match, so the whole set is passed over and joint 2
  // falls back to its rest z of 3.
  model.jointTranslationCount = 2;
  AM_Manager::SampleAnimation(pose, Anim(), 1.0f, &model);
  EXPECT_EQ(pose.keys[2].translation[2], 3.0f);
  model.jointTranslationCount = 3;
}

TEST_F(PoseFixture, SampleJointMatchesTheWholePose) {
  Build(1001, kAnimSmallKeys);
  AM_Manager::SampleAnimation(pose, Anim(), 0.7f, &model);
  CVector t;
  float q[4];
  // The results are compared exactly, so both routes must work from the same pair of keys with the
  // same arithmetic.
  AM_Manager::SampleJoint(Anim(), 0.7f, 2, &model, &t, q);
  EXPECT_EQ(t.z, pose.keys[2].translation[2]);
  EXPECT_EQ(q[3], pose.keys[2].rotation[3]);
}

// One joint is sought alone; it must land on the pair the whole pose uses,
// at every time and in every key layout.
TEST_F(PoseFixture, SampleJointMatchesTheWholePoseAtEveryTime) {
  struct Case {
    uint32_t format, flags;
  };
  for (const Case c :
       {Case{999, 0}, Case{1001, kAnimSmallKeys}, Case{1004, kAnimPackedKeys | kAnimSmallKeys},
        Case{1000, kAnimSeparateTranslations | kAnimMoverJoint}}) {
    Build(c.format, c.flags,
          c.format == 1000 ? std::vector<AnimTranslationSpec>{{1, {10, 0, 0}},
                                                              {4, {11, 0, 0}},
                                                              {7, {12, 0, 0}},
                                                              {2, {20, 0, 0}},
                                                              {5, {21, 0, 0}},
                                                              {8, {22, 0, 0}}}
                           : std::vector<AnimTranslationSpec>{});
    if (c.format == 1000) Anim()->rootTranslationCount = Anim()->moverTranslationCount = 3;
    // Steps of 0.1 reach 2.4, beyond the two-second duration, so the hold on the last keys is
    // compared as well.
    for (int step = 1; step <= 24; ++step) {
      const float time = 0.1f * static_cast<float>(step);
      AM_Manager::SampleAnimation(pose, Anim(), time, &model);
      for (int j = 0; j < 3; ++j) {
        CVector t;
        float q[4];
        AM_Manager::SampleJoint(Anim(), time, j, &model, &t, q);
        const AM_InterpKey& k = pose.keys[j];
        EXPECT_EQ(t.x, k.translation[0]) << c.format << " " << time << " " << j;
        EXPECT_EQ(t.y, k.translation[1]) << c.format << " " << time << " " << j;
        EXPECT_EQ(t.z, k.translation[2]) << c.format << " " << time << " " << j;
        for (int i = 0; i < 4; ++i)
          EXPECT_EQ(q[i], k.rotation[i]) << c.format << " " << time << " " << j << " " << i;
      }
    }
  }
}

TEST(PoseBlending, NearlyOppositeQuaternionsBlendLinearlyAfterNegation) {
  AM_InterpKey a, b, out;
  // After the sign is turned the dot is 0.9995, above the 0.999 limit, so the weights are linear:
  // w becomes 0.5 * (1 + 0.9995) = 0.99975, and the small second part comes out negative.
  const float d = -0.9995f;
  b.rotation[0] = d;
  b.rotation[1] = std::sqrt(1.0f - d * d);
  BlendInterpKeys(out, a, b, 0.5f);
  EXPECT_NEAR(out.rotation[0], 0.5f * (1.0f - d), 1e-6f);
  EXPECT_NEAR(out.rotation[1], -0.5f * b.rotation[1], 1e-6f);
}

// The rotations blend lane by lane with the bits of the slerp written out one
// number at a time: either side of the dot's sign, near and far apart.
TEST(PoseBlending, RotationsBlendWithTheBitsOfTheScalarSlerp) {
  // Each row is a then b. The third has a dot of about -0.937 and gets its sign turned, the fourth
  // about 0.9999 and blends linearly, and the second has a dot of exactly zero.
  const float pairs[][8] = {{1, 0, 0, 0, 0.7071068f, 0, 0, 0.7071068f},
                            {0.5f, 0.5f, 0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f},
                            {0.9f, 0.1f, -0.3f, 0.2f, -0.88f, -0.12f, 0.31f, -0.2f},
                            {0.6f, -0.8f, 0, 0, 0.6f, -0.7999f, 0.0001f, 0},
                            {0, 0, 1, 0, 0.1f, 0.2f, 0.3f, 0.9f}};
  for (const auto& q : pairs)
    for (float w : {0.25f, 0.5f, 0.8f}) {
      AM_InterpKey a, b, out;
      std::memcpy(a.rotation, q, sizeof a.rotation);
      std::memcpy(b.rotation, q + 4, sizeof b.rotation);
      BlendInterpKeys(out, a, b, w);
      const std::array<float, 4> expected = PlainSlerp(q, q + 4, w);
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::memcmp(&out.rotation[i], &expected[size_t(i)], sizeof(float)), 0)
            << q[0] << " " << w << " " << i;
      }
    }
}

// The weights kept from earlier slerps give the bits worked out afresh: the
// same pair again at the same and at new fractions, other pairs in between
// (enough to push the kept ones out), and a dot of zero on both signs.
TEST(PoseBlending, RepeatedSlerpsGiveTheBitsOfFreshOnes) {
  // A fixed seed gives the same pairs on every run, so a failure can be repeated from the pair
  // number in its message.
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly and are spread over -1 up to but not including 1.
    return static_cast<float>(seed >> 8) / 16777216.0f * 2.0f - 1.0f;
  };
  std::vector<std::array<float, 8>> pairs;
  for (int i = 0; i < 300; ++i) {
    std::array<float, 8> q;
    for (float& v : q) v = next();
    pairs.push_back(q);
  }
  pairs.push_back({1, 0, 0, 0, 0, 1, 0, 0});
  // Four products of -0 sum to a dot of -0, kept apart from +0 by its bits.
  pairs.push_back({1, 1, 1, 1, -0.0f, -0.0f, -0.0f, -0.0f});
  pairs.push_back({0.6f, 0, 0.8f, 0, 0, 0.6f, 0, -0.8f});
  // 0.25 comes twice with other fractions in between, so a pair meets the same fraction again
  // after its weights have changed.
  const float fractions[] = {0.0f, 0.25f, 0.5f, 0.999f, 1.0f, 0.1f, 0.25f};
  int checked = 0;
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < pairs.size(); ++i) {
      // 7 shares no factor with 303, so stepping by it visits each pair once in a scattered order.
      // The middle round runs backwards, which brings some pairs round again soon and others late.
      const size_t k = round == 1 ? pairs.size() - 1 - i : (i * 7) % pairs.size();
      for (float w : fractions) {
        AM_InterpKey a, b, out;
        std::memcpy(a.rotation, pairs[k].data(), sizeof a.rotation);
        std::memcpy(b.rotation, pairs[k].data() + 4, sizeof b.rotation);
        BlendInterpKeys(out, a, b, w);
        const std::array<float, 4> expected = PlainSlerp(a.rotation, b.rotation, w);
        ASSERT_EQ(std::memcmp(out.rotation, expected.data(), sizeof out.rotation), 0)
            << "pair " << k << " fraction " << w << " round " << round;
        ++checked;
      }
    }
  EXPECT_EQ(checked, 3 * 303 * 7);
}

TEST(PoseBlending, WeightOneCopiesBAndATinyWeightCopiesA) {
  AM_PoseBuffer a, b, out;
  a.jointCount = b.jointCount = out.jointCount = 2;
  b.keys[1].translation[0] = 4.0f;
  b.keys[1].rotation[3] = 0.3f;
  AM_Manager::BlendPoses(out, a, b, 1.0f, nullptr);
  EXPECT_EQ(out.keys[1].rotation[3], 0.3f);
  // Blending would give 4 * 0.0005 = 0.002, so the exact 0 below shows that a was copied.
  AM_Manager::BlendPoses(out, a, b, 0.0005f, nullptr);
  EXPECT_EQ(out.keys[1].translation[0], 0.0f);
  AM_JointWeightSet set;
  float weights[1] = {1.0f};
  set.weights = weights;
  set.weightCount = 1;  // joint 1 has none: -1
  // A weight set rules out the plain copy of b even at weight 1. Joint 1 uses its -1, so x is 0 +
  // (-1) * (4 - 0) = -4.
  AM_Manager::BlendPoses(out, a, b, 1.0f, &set);
  EXPECT_EQ(out.keys[0].translation[0], 0.0f);
  EXPECT_EQ(out.keys[1].translation[0], -4.0f);
  EXPECT_EQ(AM_Manager::CopyPose(out, b), 2u);
}

TEST_F(PoseFixture, KeyDataReadsBackWhatWasWrittenAndRefusesDamage) {
  KeyBlockSpec spec;
  spec.format = 1001;
  spec.keys = ChainedKeys(
      1, 2, [](int, int k) { return AboutZ(static_cast<float>(k) * 30.0f); },
      [](int, int) { return std::array<float, 3>{}; });
  spec.translations = {{0, {1, 2, 3}}};
  AM_Animation a;
  a.rootTranslationCount = 1;
  std::vector<uint8_t> bytes = WriteKeyBlock(spec);
  const uint32_t room = KeyBlockMemorySize(spec);
  // Words instead of bytes give the block four-byte alignment, and the extra word covers a size
  // that does not divide by four.
  std::vector<uint32_t> memory(room / 4 + 1);
  {
    MemoryStream ms(bytes);
    AM_KeyData* block = ReadKeyData(ms.stream, a, reinterpret_cast<uint8_t*>(memory.data()), room);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->keyCount, 2u);
    std::vector<uint8_t> again(bytes.size());
    MemoryStream out(again);
    ASSERT_TRUE(WriteKeyData(block, a, out.stream));
    // Writing the block back must give the same bytes, so reading loses nothing that the file
    // holds.
    EXPECT_EQ(again, bytes);
  }
  {
    MemoryStream ms(bytes);
    // One byte less than the block needs must already be refused, before anything is written past
    // the buffer.
    EXPECT_EQ(ReadKeyData(ms.stream, a, reinterpret_cast<uint8_t*>(memory.data()), room - 1),
              nullptr);
  }
  bytes[1] = 0;  // version 0
  MemoryStream ms(bytes);
  EXPECT_EQ(ReadKeyData(ms.stream, a, reinterpret_cast<uint8_t*>(memory.data()), room), nullptr);
}

}  // namespace
