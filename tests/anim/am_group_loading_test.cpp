/*
 * Checks how AM_Manager::LoadAnimGroup turns the key blocks of a group file into key data, and
 * what it returns and logs when a size, a block or the file is wrong. The GroupLoading fixture
 * builds the file image in memory and gives a hierarchy the matching sizes; tests then change a
 * size or a byte and call Load, where 0 means success. Later tests start from a loaded group and
 * move its block, unload it under a playing instance, or run out its release timer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "anim/am_manager.h"
#include "app/core/frame_timer.h"
#include "tests/anim/anim_test_support.h"
#include "tests/support/log_lines.h"
#include "tools/lib/anim_writers.h"

namespace {

// Returns a quaternion, w first. Dividing by 360 instead of 180 gives the half angle in radians:
// 90 degrees become 0.785, so the result is about {0.707, 0, 0, 0.707}.
std::array<float, 4> AboutZ(float degrees) {
  const float half = degrees * 3.1415927f / 360.0f;
  return {std::cos(half), 0, 0, std::sin(half)};
}

// Key k is turned by k times the angle, so key 0 is unturned and key 1 has the full turn.
KeyBlockSpec TwoJointBlock(float degrees) {
  KeyBlockSpec spec;
  spec.keys = ChainedKeys(
      2, 2, [=](int, int k) { return AboutZ(degrees * static_cast<float>(k)); },
      [](int, int) {
        return std::array<float, 3>{0, 0, 0};
      });
  return spec;
}

// A hierarchy of two joints with two animations in group 0 whose key data
// lies in an .AGR image made by the writers.
struct GroupLoading : testing::Test {
  AM_Hierarchy* h = nullptr;
  std::vector<uint8_t> agr;
  uint32_t sizes[2] = {};
  size_t firstBlockBytes = 0;
  void SetUp() override {
    ResetAnimationState();
    AM_Manager::Initialise();
    h = AM_Manager::TakeHierarchy();
    h->jointCount = 2;
    h->animations = new AM_Animation[2]();
    h->animationCount = 2;
    h->groups = new AM_AnimGroup[1]();
    h->groupCount = 1;
    std::snprintf(h->groups[0].name, sizeof h->groups[0].name, "C_Player");
    for (int i = 0; i < 2; ++i) {
      const KeyBlockSpec spec = TwoJointBlock(90.0f * static_cast<float>(i + 1));
      const std::vector<uint8_t> bytes = WriteKeyBlock(spec);
      // The blocks lie end to end, and agr is not cleared first. A test that calls SetUp again
      // adds copies behind the first two blocks, so firstBlockBytes still marks the second block
      // of the image.
      agr.insert(agr.end(), bytes.begin(), bytes.end());
      if (i == 0) firstBlockBytes = bytes.size();
      sizes[i] = KeyBlockMemorySize(spec);
      h->animations[i].duration = 1.0f;
      h->animations[i].dataSize = sizes[i];
    }
    h->groups[0].dataSize = sizes[0] + sizes[1];
  }
  void TearDown() override { ResetAnimationState(); }
  int Load() {
    MemoryStream ms(agr);
    return AM_Manager::LoadAnimGroup(h, 0, ms.stream);
  }
};

TEST_F(GroupLoading, ASmallGroupIsOneBlockWithItsAnimationsInOrder) {
  ASSERT_EQ(Load(), 0);
  const AM_AnimGroup& g = h->groups[0];
  EXPECT_TRUE(g.flags & kGroupResident);
  EXPECT_TRUE(h->stateFlags & kHierarchyFlagLoaded);
  ASSERT_NE(g.dataBuffer, nullptr);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(h->animations[0].keyData), g.dataBuffer);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(h->animations[1].keyData), g.dataBuffer + sizes[0]);
  EXPECT_EQ(h->animations[1].hierarchy, h);
  uint32_t sentinel = 0;
  // The last four bytes of the block, behind the key data, repeat the group's data size.
  // AnimGroupBlockSize counts them in, hence the minus 4.
  std::memcpy(&sentinel, g.dataBuffer + AM_Manager::AnimGroupBlockSize(h, 0) - 4, 4);
  EXPECT_EQ(sentinel, g.dataSize);
  EXPECT_EQ(Load(), 0);  // already resident: nothing read
}

TEST_F(GroupLoading, TheOneBlockLimitIsFiftyThousandBytes) {
  struct Case {
    uint32_t groupSize;
    bool oneBlock;
  };
  for (const Case& c : {Case{50000, true}, Case{50001, false}}) {
    ResetAnimationState();
    SetUp();
    // The last animation takes up the rest, so the sizes add up exactly.
    h->groups[0].dataSize = c.groupSize;
    h->animations[1].dataSize = c.groupSize - sizes[0];
    ASSERT_EQ(Load(), 0) << c.groupSize;
    EXPECT_EQ(h->groups[0].dataBuffer != nullptr, c.oneBlock) << c.groupSize;
    EXPECT_EQ(h->animations[0].ownBuffer != nullptr, !c.oneBlock) << c.groupSize;
    EXPECT_NE(h->animations[1].keyData, nullptr) << c.groupSize;
  }
}

TEST_F(GroupLoading, SizesBeyondTheGroupAreRefused) {
  struct Case {
    const char* name;
    uint32_t groupSize;
  };
  // Larger than one block, the total must match exactly.
  const Case cases[] = {
      {"one block, second animation runs past", 0},
      {"large group, total over", 60000},
      {"large group, total under", 70000},
  };
  for (const Case& c : cases) {
    ResetAnimationState();
    SetUp();
    // A groupSize of 0 marks the small case: the group is 4 bytes shorter than its two animations
    // together, so the second one ends past it.
    if (c.groupSize == 0) {
      h->groups[0].dataSize = sizes[0] + sizes[1] - 4;
    } else {
      h->groups[0].dataSize = c.groupSize;
      h->animations[0].dataSize = 30000;
      // Against 60000 the claims are 30000 + 40000 = 70000, 10000 over; against 70000 they are
      // 30000 + 30000 = 60000, 10000 short. Both groups are above the one-block limit of 50000.
      h->animations[1].dataSize = c.groupSize == 60000 ? 40000 : 30000;
    }
    plat::ClearLog();
    EXPECT_EQ(Load(), 31) << c.name;
    EXPECT_FALSE(h->groups[0].flags & kGroupResident) << c.name;
    EXPECT_EQ(plat::RecentLogLines().size(), 1u) << c.name;
    EXPECT_TRUE(LogMentions("LoadAnimGroup")) << c.name;
  }
}

TEST_F(GroupLoading, AnAnimationThatFailsToReadIsLeftWithoutKeys) {
  // A failed animation's size becomes 0 before it is added up. One block:
  // resident all the same with 0. A large group: its total falls short (31)
  // unless the failed animation had no size to lose (resident with 1).
  struct Case {
    uint32_t groupSize;
    bool secondSized;
    int result;
  };
  for (const Case& c : {Case{0, true, 0}, Case{60000, true, 31}, Case{60000, false, 1}}) {
    ResetAnimationState();
    SetUp();
    agr[firstBlockBytes] = 0x77;  // the second block's version
    if (c.groupSize) {
      h->groups[0].dataSize = c.groupSize;
      // Unsized: the first animation takes up the whole group.
      h->animations[0].dataSize = c.secondSized ? sizes[0] : c.groupSize;
      // Sized, the second claim is lost when its block fails and the sum is only sizes[0], hence
      // 31. Unsized, the first claim alone makes up the 60000, hence 1.
      h->animations[1].dataSize = c.secondSized ? c.groupSize - sizes[0] : 0;
    }
    SCOPED_TRACE(testing::Message() << c.groupSize << (c.secondSized ? " sized" : " unsized"));
    EXPECT_EQ(Load(), c.result);
    EXPECT_EQ(bool(h->groups[0].flags & kGroupResident), c.result != 31);
    // This holds for result 31 too: a refused large group still has the keys that were read before
    // the failure.
    EXPECT_NE(h->animations[0].keyData, nullptr);
    EXPECT_EQ(h->animations[1].keyData, nullptr);
    EXPECT_EQ(h->animations[1].dataSize, 0u);
  }
}

// Packed end to end, the second animation would start at offset sizes[0] + 1, so the loader has to
// round its start up to keep the key data aligned.
TEST_F(GroupLoading, AnimationsOfOddSizesStartOnFourByteBoundaries) {
  h->animations[0].dataSize = sizes[0] + 1;
  h->groups[0].dataSize = sizes[0] + 1 + sizes[1];
  ASSERT_EQ(Load(), 0);
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(h->animations[i].keyData, nullptr) << i;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h->animations[i].keyData) % 4, 0u) << i;
  }
  // Both blocks were written with the same number of keys, so equal counts show that the second
  // was read correctly at its rounded start.
  EXPECT_EQ(h->animations[1].keyData->keyCount, h->animations[0].keyData->keyCount);
}

TEST_F(GroupLoading, ABlockRunningOverTheSentinelRefusesTheGroup) {
  // The last animation claims fewer bytes than its block takes.
  h->animations[1].dataSize = sizes[1] - 8;
  // Lowered by the same 8 bytes, so the claims still add up to the group size and only the overrun
  // itself can cause the refusal.
  h->groups[0].dataSize = sizes[0] + sizes[1] - 8;
  plat::ClearLog();
  EXPECT_EQ(Load(), 31);
  EXPECT_FALSE(h->groups[0].flags & kGroupResident);
  EXPECT_TRUE(LogMentions("LoadAnimGroup"));
}

TEST_F(GroupLoading, AMissingFileLeavesTheGroupAbsentWithOneLogLine) {
  plat::ClearLog();
  EXPECT_EQ(AM_Manager::LoadAnimGroup(h, 0, nullptr), 29);
  EXPECT_EQ(plat::RecentLogLines().size(), 1u);
  EXPECT_TRUE(LogMentions("C_Player.AGR"));
  EXPECT_FALSE(h->groups[0].flags & kGroupResident);
  EXPECT_EQ(AM_Manager::LoadAnimGroup(h, 1, nullptr), 2);
  EXPECT_EQ(AM_Manager::LoadAnimGroup(nullptr, 0, nullptr), 22);
  EXPECT_EQ(AM_Manager::UnloadAnimGroup(nullptr, 0), 22);
}

// The mover puts the block at a fixed place; a second pass puts it back.
uint8_t* g_destination = nullptr;
uint8_t* MoveTo(uint8_t* block, uint32_t size) {
  // memcpy must not be given overlapping ranges, so a block that is already in place is not copied
  // onto itself.
  if (block != g_destination) std::memcpy(g_destination, block, size);
  return g_destination;
}

TEST_F(GroupLoading, RelocationKeepsEveryAnimationAtItsOffset) {
  ASSERT_EQ(Load(), 0);
  uint8_t* old = h->groups[0].dataBuffer;
  const auto offset = reinterpret_cast<uint8_t*>(h->animations[1].keyData) - old;
  std::vector<uint8_t> place(AM_Manager::AnimGroupBlockSize(h, 0));
  g_destination = place.data();
  AM_Manager::SetBlockMover(MoveTo);
  CompactAnimationMemory(false);
  EXPECT_EQ(h->groups[0].dataBuffer, place.data());
  EXPECT_EQ(reinterpret_cast<uint8_t*>(h->animations[0].keyData), place.data());
  EXPECT_EQ(reinterpret_cast<uint8_t*>(h->animations[1].keyData), place.data() + offset);
  EXPECT_EQ(h->animations[1].keyData->keyCount, h->animations[0].keyData->keyCount);
  h->stateFlags |= kHierarchyFlagKept;  // a kept hierarchy stays put
  g_destination = old;
  AM_Manager::RelocateAnimData();
  EXPECT_EQ(h->groups[0].dataBuffer, place.data());
  h->stateFlags &= ~kHierarchyFlagKept;
  // place is local to this test, so the block has to return to its old address before place is
  // destroyed and TearDown runs.
  AM_Manager::RelocateAnimData();
  EXPECT_EQ(h->groups[0].dataBuffer, old);
  AM_Manager::SetBlockMover(nullptr);
}

TEST_F(GroupLoading, AGroupThatFailsToLoadLeavesTheInstanceOnItsLastGoodPose) {
  ASSERT_EQ(Load(), 0);
  AM_Model* model = AM_Manager::TakeModel();
  model->hierarchy = h;
  AM_RenObj r;
  ASSERT_EQ(AM_Manager::CreateRenObj(&r, -1, model, false, false), 0);
  ASSERT_EQ(AM_Manager::PlayAnim(&r, 1, nullptr, 0x2, 1.0f, 0.0f), 0);
  for (int i = 0; i < 3; ++i) {
    AM_Manager::ClearFrameFlags();
    AM_Manager::Animate(&r, 0.25f, true);
  }
  // A copy, not a reference, because the later Animate call works on the same joint.
  const NiTransform good = r.poseHierarchy->joints[1];
  // Without a clear turn here, the comparison at the end would also pass for a joint that never
  // moved.
  ASSERT_GT(std::fabs(good.m_Rotate.m[0][0] - 1.0f), 0.1f);  // turned by the animation
  ASSERT_EQ(AM_Manager::UnloadAnimGroup(h, 0), 0);
  plat::ClearLog();
  EXPECT_EQ(AM_Manager::LoadAnimGroup(h, 0, nullptr), 29);  // no file to read
  EXPECT_EQ(plat::RecentLogLines().size(), 1u);
  AM_Manager::ClearFrameFlags();
  AM_Manager::Animate(&r, 0.25f, true);
  const NiTransform& now = r.poseHierarchy->joints[1];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(now.m_Rotate.m[i][j], good.m_Rotate.m[i][j]);
  AM_Manager::ReleaseRenObj(&r, false);
}

TEST_F(GroupLoading, ReleaseTimerCountsDownByWholeMilliseconds) {
  ASSERT_EQ(Load(), 0);
  AM_AnimGroup& g = h->groups[0];
  g.refCount = 1;
  g.releaseTimer = 30;
  // A time step of 1 counts as 20 ms: 30 falls to 10, then the second update stops at 0 instead of
  // wrapping the unsigned timer, and the group's reference is dropped.
  CFrameTimer::m_timeStep = 1.0f;
  AM_Manager::Update();
  EXPECT_EQ(g.releaseTimer, 10u);
  AM_Manager::Update();
  EXPECT_EQ(g.releaseTimer, 0u);
  EXPECT_EQ(g.refCount, 0u);
}

}  // namespace
