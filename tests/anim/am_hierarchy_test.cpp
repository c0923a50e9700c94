/*
 * Loads hierarchy files from memory through AM_Hierarchy::Load and checks the resulting fields and
 * codes, then the lookup, reference counting and unloading of animation groups. One file is
 * spelled out by hand as hex, and GoldenSpec describes the same content for WriteHxd; one test
 * ties the two together. Other tests alter a copy of GoldenSpec, write it and load the result.
 * GroupFixture does so with two groups and then sets a key data pointer by hand, since loading a
 * hierarchy brings no keys.
 */
#include "anim/am_hierarchy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/am_keys.h"
#include "tests/anim/anim_test_support.h"
#include "tests/support/log_lines.h"
#include "tools/lib/anim_writers.h"

namespace {

// Version 1.12: one weight set without weights, two joints, one animation
// with one event, one group with a reference length.
const char* const kGoldenHierarchy =
    "295c8f3f"                             // version 1.12
    "0a0b0c0d"                             // name key
    "01000000"                             // one weight set
    "416c6c 00*29 00000000 0000803e"       // "All", no weights, fade 0.25
    "02000000"                             // two joints
    "526f6f74 00*28 5370696e65 00*27 "     // "Root", "Spine"
    "01000000"                             // one animation
    "00000040 0000003f"                    // duration 2, fade 0.5
    "57616c6b 00*60 "                      // "Walk" (64 bytes, not kept)
    "0a000000 04000000 30000000 00000000"  // key, flags 0x4, size 48, group 0
    "0100"                                 // one event
    "0000003f 07000000 00000000"           // at 0.5, value 7, kind 0
    "0000 0200 0000 0000"                  // root count, root last, mover count, mover last
    "00*12 "                               // three reserved words (1.12)
    "00000000 00000000 0000803f"           // root offset 0, 0, 1
    "01000000"                             // one group
    "47 00*31 30000000 00*32 0000803f"     // "G", size 48, skipped, reference length 1
    "00000000 00000000 0000803f"           // rest of joint 0
    "00000000 00000000 00000040"           // rest of joint 1
    "00000000"                             // no chains
    "30000000";                            // total group size 48

// Has to describe exactly the bytes of kGoldenHierarchy, so a change to one needs the same change
// in the other. Words are stored low byte first: 0x0d0c0b0a stands there as 0a0b0c0d, and the size
// 48 as 30000000.
HxdSpec GoldenSpec() {
  HxdSpec s;
  s.nameKey = 0x0d0c0b0a;
  s.weightSets.push_back({"All", 0.25f, {}});
  s.joints = {"Root", "Spine"};
  HxdAnimationSpec walk;
  walk.duration = 2.0f;
  walk.defaultFade = 0.5f;
  walk.name = "Walk";
  // This is not the hash of "Walk"; the lookup by name further down relies on the difference.
  walk.nameKey = 10;
  walk.flags = 4;
  walk.dataSize = 48;
  walk.events.push_back({0.5f, 7, 0, {}});
  walk.rootLastKey = 2;
  walk.rootOffset = {0, 0, 1};
  s.animations.push_back(walk);
  s.groups.push_back({"G", 48, 1.0f});
  s.rest = {{0, 0, 1}, {0, 0, 2}};
  s.totalGroupSize = 48;
  return s;
}

int LoadBytes(AM_Hierarchy& h, std::vector<uint8_t> bytes) {
  MemoryStream ms(bytes);
  return h.Load("anim\\Test", ms.stream);
}

TEST(HierarchyFile, WriterMatchesTheBytesWrittenByHand) {
  // Anchors the tests that build their files with WriteHxd: a mistake made alike in writer and
  // reader would otherwise pass unseen there.
  EXPECT_EQ(WriteHxd(GoldenSpec()), Hex(kGoldenHierarchy));
}

TEST(HierarchyFile, ANewWeightSetIsEmptyWithAFadeOfPointThree) {
  const AM_JointWeightSet w;
  EXPECT_EQ(w.name[0], 0);
  EXPECT_EQ(w.weights, nullptr);
  EXPECT_EQ(w.weightCount, 0u);
  EXPECT_FLOAT_EQ(w.defaultFadeTime, 0.3f);
}

TEST(HierarchyFile, LoadsTheHandWrittenBytes) {
  AM_Hierarchy h;
  ASSERT_EQ(LoadBytes(h, Hex(kGoldenHierarchy)), 0);
  EXPECT_EQ(h.nameKey, 0x0d0c0b0a);
  EXPECT_STREQ(h.path, "anim\\Test");
  ASSERT_EQ(h.jointCount, 2u);
  // The file holds only the joint's name; the key is computed from it during the load.
  EXPECT_EQ(h.jointSockets[1].nameKey, ComputeNameHash("Spine"));
  EXPECT_EQ(h.jointSockets[1].jointIndex, 1);
  // The first set without weights gets one weight of 1 per joint.
  ASSERT_EQ(h.weightSets[0].weightCount, 2u);
  EXPECT_EQ(h.weightSets[0].weights[1], 1.0f);
  EXPECT_EQ(h.weightSets[0].defaultFadeTime, 0.25f);
  ASSERT_EQ(h.animationCount, 1u);
  const AM_Animation& a = h.animations[0];
  EXPECT_EQ(a.duration, 2.0f);
  EXPECT_EQ(a.nameKey, 10);
  EXPECT_EQ(a.flags, 4u);
  EXPECT_EQ(a.dataSize, 48u);
  EXPECT_EQ(a.ownIndex, 0);
  ASSERT_EQ(a.eventCount, 1);
  EXPECT_EQ(a.events[0].value, 7u);
  EXPECT_EQ(a.rootLastKey, 2);
  EXPECT_EQ(a.rootOffset.z, 1.0f);
  // Keys come with the animation's group, not with the hierarchy file, so the pointer is still
  // null after this load.
  EXPECT_EQ(a.keyData, nullptr);
  ASSERT_EQ(h.groupCount, 1u);
  EXPECT_STREQ(h.groups[0].name, "G");
  EXPECT_EQ(h.groups[0].referenceLength, 1.0f);
  EXPECT_EQ(h.restTranslations[1].z, 2.0f);
  EXPECT_EQ(h.totalGroupSize, 48u);
}

struct VersionCase {
  const char* name;
  float version;
};
class HierarchyVersion : public testing::TestWithParam<VersionCase> {};

// Each version's optional words round-trip through the writer and reader.
TEST_P(HierarchyVersion, ReadsItsOwnLayout) {
  HxdSpec spec = GoldenSpec();
  spec.version = GetParam().version;
  HxdEventSpec withPayload{0.75f, 9, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
  spec.animations[0].events.push_back(withPayload);
  AM_Hierarchy h;
  ASSERT_EQ(LoadBytes(h, WriteHxd(spec)), 0);
  EXPECT_EQ(h.animations[0].rootOffset.z, 1.0f);
  EXPECT_EQ(h.animations[0].events[1].payload[7], 8);
  // Versions 1.09 and 1.10 leave the reference length at 0; 1.11 and 1.12 give the 1 from the
  // spec. The total checked next comes at the end of the file, so a word too many or too few
  // before it would show there.
  EXPECT_EQ(h.groups[0].referenceLength, spec.version >= 1.11f ? 1.0f : 0.0f);
  EXPECT_EQ(h.totalGroupSize, 48u);
}
// The names are written v1_09 and not 1.09 because gtest takes only letters, digits and
// underscores in a test name.
INSTANTIATE_TEST_SUITE_P(Versions, HierarchyVersion,
                         testing::Values(VersionCase{"v1_09", 1.09f}, VersionCase{"v1_10", 1.10f},
                                         VersionCase{"v1_11", 1.11f}, VersionCase{"v1_12", 1.12f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HierarchyFile, RefusesANewerVersionAndShortFiles) {
  HxdSpec spec = GoldenSpec();
  spec.version = 1.13f;
  AM_Hierarchy h;
  EXPECT_EQ(LoadBytes(h, WriteHxd(spec)), 10);
  std::vector<uint8_t> cut = Hex(kGoldenHierarchy);
  // Five bytes take away the total group size and one byte of the chain count before it. The
  // animations come earlier in the file, so the null pointer checked below shows that a failed
  // load leaves none of them behind.
  cut.resize(cut.size() - 5);
  EXPECT_EQ(LoadBytes(h, cut), 10);
  EXPECT_EQ(h.animations, nullptr);
  EXPECT_EQ(h.Load("no\\such", nullptr), 38);
}

// Every pose, the parent stack and the joint-change mask hold 64 joints and
// the sampler does not check, so a file of more is refused, with a line.
TEST(HierarchyFile, AtMostAPosesSixtyFourJoints) {
  struct Case {
    uint32_t joints;
    int result;
  };
  for (const Case& c : {Case{64, 0}, Case{65, 10}}) {
    SCOPED_TRACE(c.joints);
    HxdSpec spec = GoldenSpec();
    spec.joints.clear();
    spec.rest.clear();
    for (uint32_t j = 0; j < c.joints; ++j) {
      spec.joints.push_back("J" + std::to_string(j));
      spec.rest.push_back({0, 0, float(j)});
    }
    // The joint count is part of the name, so a log line found below belongs to this case and not
    // to the other one.
    const std::string name = "anim\\Joints" + std::to_string(c.joints);
    std::vector<uint8_t> bytes = WriteHxd(spec);
    MemoryStream ms(bytes);
    AM_Hierarchy h;
    EXPECT_EQ(h.Load(name.c_str(), ms.stream), c.result);
    EXPECT_EQ(h.jointCount, c.result == 0 ? c.joints : 0u);
    EXPECT_EQ(LogMentions(name + " is not a readable hierarchy file"), c.result != 0);
  }
}

TEST(HierarchyFile, NoGroupsGiveOneDefaultGroup) {
  HxdSpec spec = GoldenSpec();
  // With no group in the file, one is made under the name "default", and its 48 bytes equal the
  // total size that the spec still carries.
  spec.groups.clear();
  AM_Hierarchy h;
  ASSERT_EQ(LoadBytes(h, WriteHxd(spec)), 0);
  ASSERT_EQ(h.groupCount, 1u);
  EXPECT_STREQ(h.groups[0].name, "default");
  EXPECT_EQ(h.groups[0].dataSize, 48u);
}

// Two animations of one key in two groups; only group 1 is resident.
struct GroupFixture : testing::Test {
  AM_Hierarchy h;
  AM_KeyData fakeData{};
  void SetUp() override {
    HxdSpec spec = GoldenSpec();
    spec.animations.push_back(spec.animations[0]);
    spec.animations[0].groupIndex = 0;
    spec.animations[1].groupIndex = 1;
    spec.groups = {{"C_Player", 48, 0}, {"Other", 48, 0}};
    ASSERT_EQ(LoadBytes(h, WriteHxd(spec)), 0);
    // This pointer is what makes the second animation count as resident for FindAnimation; no
    // group flag is set here.
    h.animations[1].keyData = &fakeData;
  }
  void TearDown() override {
    // fakeData is a member of the fixture and not an allocation, so the pointer is taken out
    // before h is destroyed.
    for (uint32_t i = 0; i < h.animationCount; ++i) h.animations[i].keyData = nullptr;
  }
};

TEST_F(GroupFixture, FindAnimationSkipsAnimationsThatAreNotResident) {
  int32_t index = -1;
  // Both animations have key 10, as the second is a copy of the first. The first has no key data
  // and is passed over, which leaves index 1.
  EXPECT_EQ(h.FindAnimation(10, nullptr, &index), &h.animations[1]);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(h.FindAnimation(0, nullptr, nullptr), nullptr);
  EXPECT_EQ(h.FindAnimation(0, "Walk", nullptr), nullptr);  // the name's key is not 10
}

TEST_F(GroupFixture, FindAnimGroupIgnoresCase) {
  int32_t index = 5;
  EXPECT_EQ(h.FindAnimGroup("c_player", &index), &h.groups[0]);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(h.FindAnimGroup("none", &index), nullptr);
  EXPECT_EQ(index, -1);
}

TEST_F(GroupFixture, ReferenceCounting) {
  // Index 2 is one past the last group and gives 2. Releasing a group whose count is already 0
  // gives 30, but a kept group returns 0 and its count does not go negative.
  EXPECT_EQ(h.AddGroupRef(2), 2);
  EXPECT_EQ(h.ReleaseGroup(2, false), 2);
  EXPECT_EQ(h.ReleaseGroup(0, false), 30);
  h.groups[0].flags = kGroupKept;
  EXPECT_EQ(h.ReleaseGroup(0, false), 0);  // a kept group at 0 stays at 0
  EXPECT_EQ(h.groups[0].refCount, 0);
  EXPECT_EQ(h.AddGroupRef(1), 0);
  EXPECT_EQ(h.AddGroupRef(1), 0);
  // Two references were added above, so the count goes from 2 to 1. The time is passed in seconds
  // and stored in milliseconds: 5 replaces the 100 with 5000.
  h.groups[1].releaseTimer = 100;
  h.SetGroupReleaseTime(1, 5);  // drops one reference first
  EXPECT_EQ(h.groups[1].refCount, 1);
  EXPECT_EQ(h.groups[1].releaseTimer, 5000u);
}

TEST_F(GroupFixture, UnloadClearsKeyDataUnlessKept) {
  // A kept group is not unloaded, yet the call returns 0 just as for a real unload, so the result
  // does not tell a caller whether the keys are gone.
  h.groups[1].flags = kGroupKept | kGroupResident;
  EXPECT_EQ(h.UnloadGroup(1), 0);
  EXPECT_EQ(h.animations[1].keyData, &fakeData);
  h.groups[1].flags = kGroupResident;
  h.groups[1].dataPresent = 1;
  EXPECT_EQ(h.UnloadGroup(1), 0);
  EXPECT_EQ(h.animations[1].keyData, nullptr);
  EXPECT_EQ(h.groups[1].flags, 0);
  EXPECT_EQ(h.groups[1].dataPresent, 0);
  EXPECT_EQ(h.UnloadGroup(7), 2);
}

TEST(Hierarchy, RootJointFollowsFlag0x200) {
  AM_Animation a;
  // Joint 1 is the root unless kAnimRootIsJoint2 is set, which makes it joint 2.
  EXPECT_EQ(RootJointIndex(&a), 1);
  a.flags = kAnimRootIsJoint2;
  EXPECT_TRUE(IsRootJoint(&a, 2));
}

}  // namespace
