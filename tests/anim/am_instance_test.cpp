/*
 * Tests the animation manager from registering an instance to posing it, and the pieces beneath:
 * parent indices, subtree walks, track layers, fades, events, file names and pools. The
 * InstanceFixture tests build a small model by hand, write its keys to bytes and read them back,
 * then go through CreateRenObj, PlayAnim, ClearFrameFlags and Animate. The manager's state is
 * shared between tests, so the fixture resets it before and after each of its own. The program
 * also replaces the global new and delete, so that one test can compare the allocation count
 * before and after a run of frames.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "anim/am_manager.h"
#include "tests/anim/anim_test_support.h"
#include "tools/lib/anim_writers.h"

// Counts every allocation of this test program, so a frame can show it
// allocates nothing.
namespace {
std::atomic<uint64_t> g_allocations{0};
}
// Out of line as well: a `new` inlined as malloc looks mismatched against
// the replaced delete.
[[gnu::noinline]] void* operator new(size_t size) {
  ++g_allocations;
  // malloc may return null for a size of zero, so one byte is asked for instead; a null result
  // then means the allocation failed.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(size_t size, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(size ? size : 1);
}
// Kept out of line: inlined beside `new`, the compiler would take `free` for
// a mismatch with the standard allocation it assumes.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Builds a unit quaternion, w first. It takes half the angle, hence 360 rather than 180: 90
// degrees gives w and z of about 0.7071.
std::array<float, 4> AboutZ(float degrees) {
  const float half = degrees * 3.1415927f / 360.0f;
  return {std::cos(half), 0, 0, std::sin(half)};
}

// A manager with one hierarchy of three joints (a chain) and one looping
// animation of one second turning each joint by 0, 90, 180 degrees about z
// and moving joint 1 along x.
struct InstanceFixture : testing::Test {
  AM_Hierarchy* h = nullptr;
  AM_Model* model = nullptr;
  // The animation's key data is read into this buffer, so it has to last as long as the fixture.
  // 32-bit words keep it aligned to four bytes.
  std::vector<uint32_t> memory;
  void SetUp() override {
    ResetAnimationState();
    AM_Manager::Initialise();
    h = AM_Manager::TakeHierarchy();
    h->jointCount = 3;
    h->jointSockets = new AM_Socket[3]{{1, 0}, {2, 1}, {3, 2}};
    h->restTranslations = new CVector[3]{{0, 0, 0}, {0, 0, 1}, {0, 0, 1}};
    h->animations = new AM_Animation[1]();
    h->animationCount = 1;
    h->groups = new AM_AnimGroup[1]();
    h->groupCount = 1;
    h->groups[0].flags = kGroupKept;
    KeyBlockSpec spec;
    // Three keys over one second lie at 0, 0.5 and 1. Joint 1 has x equal to its key number, so at
    // 0.25 it is at x 0.5 and each joint is turned by 45 degrees.
    spec.keys = ChainedKeys(
        3, 3, [](int, int k) { return AboutZ(90.0f * static_cast<float>(k)); },
        [](int j, int k) {
          return std::array<float, 3>{j == 1 ? static_cast<float>(k) : 0.0f, 0, j ? 1.0f : 0.0f};
        });
    AM_Animation& a = h->animations[0];
    a.hierarchy = h;
    a.ownIndex = 0;
    a.duration = 1.0f;
    a.dataSize = KeyBlockMemorySize(spec);
    memory.assign(a.dataSize / 4 + 1, 0);
    std::vector<uint8_t> bytes = WriteKeyBlock(spec);
    MemoryStream ms(bytes);
    a.keyData = ReadKeyData(ms.stream, a, reinterpret_cast<uint8_t*>(memory.data()), a.dataSize);
    ASSERT_NE(a.keyData, nullptr);
    model = AM_Manager::TakeModel();
    model->hierarchy = h;
    model->socketOffsetCount = 1;
    model->socketOffsets = new AM_SocketOffSet[1];
    model->socketOffsets[0].jointIndex = 2;
    model->socketOffsets[0].offsetPosition = CVector(0, 0, 0.5f);
  }
  void TearDown() override {
    h->animations[0].keyData = nullptr;
    ResetAnimationState();
  }
};

TEST_F(InstanceFixture, RegistrationCodes) {
  AM_RenObj r;
  EXPECT_EQ(AM_Manager::CreateRenObj(nullptr, 0, model, true, false), 22);
  EXPECT_EQ(AM_Manager::CreateRenObj(&r, 0, nullptr, true, false), 22);
  ASSERT_EQ(AM_Manager::CreateRenObj(&r, 0, model, true, true), 0);
  EXPECT_EQ(AM_Manager::CreateRenObj(&r, 0, model, true, false), 9);
  EXPECT_EQ(r.flags & (kRenObjPosing | kRenObjRegistered), kRenObjPosing | kRenObjRegistered);
  EXPECT_EQ(model->refCount, 1u);
  ASSERT_NE(r.GetAnimTrack(0), nullptr);
  EXPECT_EQ(AM_Manager::InstancesRegistered(), 1);
  EXPECT_EQ(AM_Manager::ReleaseRenObj(&r, false), 0);
  EXPECT_EQ(AM_Manager::ReleaseRenObj(&r, false), 30);
  EXPECT_EQ(model->refCount, 0u);
  EXPECT_EQ(AM_Manager::InstancesRegistered(), 0);
  EXPECT_EQ(AM_AnimTrackPool::FreeCount(), AM_AnimTrackPool::kCapacity);
}

// A released instance's pose buffer serves the next instance bound, as new.
TEST_F(InstanceFixture, APoseBufferLetGoOfServesTheNextInstanceAsNew) {
  AM_RenObj first;
  ASSERT_EQ(AM_Manager::CreateRenObj(&first, 0, model, true, false), 0);
  AM_PoseHierarchy* pose = first.poseHierarchy;
  ASSERT_NE(pose, nullptr);
  const uint32_t joints = pose->jointCount;
  // Each value set here differs from what a new buffer holds, so anything left over from the first
  // instance would show below.
  pose->flags = kPoseRelative;
  pose->joints[1].m_Translate = NiPoint3(3, 4, 5);
  pose->parentJoint = 2;
  pose->pose.time = 0.75f;
  ASSERT_EQ(AM_Manager::ReleaseRenObj(&first, false), 0);
  EXPECT_EQ(first.poseHierarchy, nullptr);
  AM_RenObj next;
  ASSERT_EQ(AM_Manager::CreateRenObj(&next, 0, model, true, false), 0);
  EXPECT_EQ(next.poseHierarchy, pose);
  EXPECT_EQ(pose->flags, 0u);
  EXPECT_EQ(pose->jointCount, joints);
  EXPECT_EQ(pose->joints[1].m_Translate.x, 0.0f);
  EXPECT_EQ(pose->parentJoint, -1);
  EXPECT_EQ(pose->pose.time, 0.0f);
  EXPECT_EQ(pose->parent, nullptr);
  EXPECT_EQ(AM_Manager::ReleaseRenObj(&next, false), 0);
}

TEST_F(InstanceFixture, TheTwoHundredAndFirstInstanceIsRefused) {
  std::vector<std::unique_ptr<AM_RenObj>> all;
  for (int i = 0; i < AM_Manager::kInstanceCapacity; ++i) {
    // Each instance is allocated by itself, as the manager is given its address and the vector
    // moves its elements when it grows.
    all.push_back(std::make_unique<AM_RenObj>());
    ASSERT_EQ(AM_Manager::CreateRenObj(all.back().get(), 0, model, true, false), 0);
  }
  AM_RenObj extra;
  EXPECT_EQ(AM_Manager::CreateRenObj(&extra, 0, model, true, false), 15);
}

TEST_F(InstanceFixture, AnimatePosesTheChainAndLoops) {
  AM_RenObj r;
  ASSERT_EQ(AM_Manager::CreateRenObj(&r, 0, model, true, false), 0);
  ASSERT_EQ(AM_Manager::PlayAnim(&r, 0, 0, 0x3, 1.0f, 0.0f), 0);
  // The first advance only marks the layer sampled.
  AM_Manager::Animate(&r, 0.25f, true);
  EXPECT_EQ(r.channels[0]->layers[0].time, 0.0f);
  AM_Manager::Animate(&r, 0.25f, true);  // advanced this frame already: nothing
  EXPECT_EQ(r.channels[0]->layers[0].time, 0.0f);
  // Without this the instance would still count as advanced in this frame, and the next Animate
  // would do nothing.
  AM_Manager::ClearFrameFlags();
  AM_Manager::Animate(&r, 0.25f, true);
  EXPECT_FLOAT_EQ(r.channels[0]->layers[0].time, 0.25f);
  EXPECT_TRUE(r.flags & kRenObjPosed);
  // Each joint turns 45 degrees on its parent; joint 1 sits 0.5 out along
  // its parent's x.
  const NiTransform& j1 = r.poseHierarchy->joints[1];
  const NiTransform& j2 = r.poseHierarchy->joints[2];
  // Turns add up down the chain: 45, 90 and 135 degrees, and cos 135 is about -0.707.
  EXPECT_NEAR(j2.m_Rotate.m[0][0], std::cos(3.0f * 3.1415927f / 4.0f), 1e-3f);
  // Joint 0's turn swings the offset into both x and y, about 0.354 each, so its length is
  // compared.
  EXPECT_NEAR(std::hypot(j1.m_Translate.x, j1.m_Translate.y), 0.5f, 1e-3f);
  EXPECT_NEAR(j2.m_Translate.z, 2.0f, 1e-3f);
  // 0.25 plus four steps of 0.25 makes 1.25, which loops back to 0.25 in an animation of one
  // second.
  for (int i = 0; i < 4; ++i) {
    AM_Manager::ClearFrameFlags();
    AM_Manager::Animate(&r, 0.25f, true);
  }
  EXPECT_NEAR(r.channels[0]->layers[0].time, 0.25f, 1e-5f);  // wrapped
  CVector socket;
  ASSERT_EQ(AM_Manager::GetSocketPosition(&r, 0, &socket, nullptr), 0);
  EXPECT_NEAR(socket.z, 2.5f, 1e-3f);
}

TEST_F(InstanceFixture, SocketTransformBeforeTheFirstPoseIsTheFirstJoint) {
  AM_RenObj r;
  ASSERT_EQ(AM_Manager::CreateRenObj(&r, 0, model, true, false), 0);
  // The socket belongs to joint 2, so a 7 in the result can only have come from joint 0.
  r.poseHierarchy->joints[0].m_Translate = NiPoint3(7, 0, 0);
  NiTransform t;
  ASSERT_EQ(AM_Manager::GetSocketTransform(&r, 0, &t, nullptr), 0);
  EXPECT_EQ(t.m_Translate.x, 7.0f);
}

TEST_F(InstanceFixture, AFrameAllocatesNothing) {
  std::vector<std::unique_ptr<AM_RenObj>> all;
  for (int i = 0; i < 20; ++i) {
    all.push_back(std::make_unique<AM_RenObj>());
    ASSERT_EQ(AM_Manager::CreateRenObj(all.back().get(), 0, model, true, false), 0);
    AM_Manager::PlayAnim(all.back().get(), 0, 0, 0x3, 1.0f, 0.0f);
  }
  // The count is read after the setup, which may allocate. The loop below has no gtest macros in
  // it, so their allocations cannot get into the count.
  const uint64_t before = g_allocations.load();
  for (int frame = 0; frame < 30; ++frame) {
    AM_Manager::ClearFrameFlags();
    for (auto& r : all) AM_Manager::Animate(r.get(), 1.0f / 30.0f, true);
  }
  EXPECT_EQ(g_allocations.load(), before);
}

// Joint flags and the parent index expected for each joint. In the flags, 2 pushes, 1 pops and 3
// does both; -1 stands for no parent.
struct ParentCase {
  const char* name;
  std::vector<uint8_t> flags;
  std::vector<int32_t> parents;
};
class ParentIndices : public testing::TestWithParam<ParentCase> {};

TEST_P(ParentIndices, FollowThePushAndPopFlags) {
  AM_PoseHierarchy p;
  const ParentCase& c = GetParam();
  p.jointCount = static_cast<uint32_t>(c.flags.size());
  for (size_t j = 0; j < c.flags.size(); ++j) p.records[j].flags = c.flags[j];
  ComputeParentIndices(p);
  for (size_t j = 0; j < c.parents.size(); ++j) EXPECT_EQ(p.records[j].parent, c.parents[j]) << j;
}
// In push_child_pop joint 0 saves its own parent, -1, and joints 1 and 2 hang one below the other.
// Joint 2 then pops, so joint 3 gets the saved -1. With 3, a joint saves its parent and takes it
// back at once, which makes the next joint its sibling.
INSTANTIATE_TEST_SUITE_P(Flags, ParentIndices,
                         testing::Values(ParentCase{"push_child_pop", {2, 0, 1, 0}, {-1, 0, 1, -1}},
                                         ParentCase{"chain", {0, 0, 0}, {-1, 0, 1}},
                                         ParentCase{
                                             "siblings", {2, 3, 3, 1, 0}, {-1, 0, 0, 0, -1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SubtreeWalk, ALeafThatPopsVisitsNothingOrOnlyItself) {
  AM_PoseHierarchy p;
  p.jointCount = 4;
  const uint8_t flags[4] = {2, 0, 1, 0};
  for (int j = 0; j < 4; ++j) p.records[j].flags = flags[j];
  std::vector<int32_t> seen;
  auto visit = [](int32_t j, void* d) {
    static_cast<std::vector<int32_t>*>(d)->push_back(j);
    return false;
  };
  EXPECT_FALSE(WalkSubtree(p, 2, visit, &seen, false));
  EXPECT_TRUE(seen.empty());
  WalkSubtree(p, 2, visit, &seen, true);
  EXPECT_EQ(seen, std::vector<int32_t>{2});
  seen.clear();
  // Joint 3 is missing because joint 2 pops, which ends joint 0's subtree.
  WalkSubtree(p, 0, visit, &seen, false);
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2}));
}

TEST(Tracks, LoopingAndClampingLayers) {
  AM_Manager::Initialise();
  AM_Animation a;
  a.duration = 2.0f;
  AM_AnimTrack t;
  t.layers[0].animation = &a;
  // kLayerSampled is set by hand, as a layer without it would only be marked by its first advance
  // and keep its time.
  t.layers[0].flags = kLayerPlaying | kLayerLooping | kLayerSampled;
  t.layers[0].time = 1.9f;
  t.AdvanceLayer(t.layers[0], 0.3f, false);
  EXPECT_NEAR(t.layers[0].time, 0.2f, 1e-5f);
  t.layers[0].time = 1.9f;
  t.AdvanceLayer(t.layers[0], 4.5f, false);
  // 6.4 is still past the end after one duration is taken off, so the layer starts again at 0, not
  // at the remainder 0.4.
  EXPECT_EQ(t.layers[0].time, 0.0f);
  t.layers[0].flags = kLayerPlaying | kLayerSampled;
  t.layers[0].time = 1.9f;
  t.AdvanceLayer(t.layers[0], 0.3f, false);
  EXPECT_EQ(t.layers[0].time, 2.0f);
  EXPECT_FALSE(t.layers[0].flags & kLayerPlaying);
  t.layers[0].animation = nullptr;
}

TEST(Tracks, FadeInReachesOneAndFadeOutEnds) {
  AM_AnimTrack t;
  t.weight = 0.0f;
  // The sign tells the direction: a negative fade raises the weight to 1, a positive one lowers it
  // to 0.
  t.fadeRemaining = t.fadeDuration = -0.5f;
  // Five steps of 0.1 add up to 0.5 only roughly in floats; the sixth makes sure the end is
  // reached and held.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(t.Update(0.1f));
  EXPECT_EQ(t.weight, 1.0f);
  EXPECT_EQ(t.fadeRemaining, 0.0f);
  t.fadeRemaining = t.fadeDuration = 0.2f;
  EXPECT_TRUE(t.Update(0.1f));
  // Only 0.1 is left, so 0.15 oversteps the end; false tells the caller that the track is
  // finished.
  EXPECT_FALSE(t.Update(0.15f));
  EXPECT_EQ(t.weight, 0.0f);
}

TEST(Tracks, EventsFireBetweenThePreviousTimeAndNow) {
  AM_Manager::Initialise();
  AM_AnimEvent events[2] = {{0.25f, 1, 0, nullptr}, {0.75f, 2, 0, nullptr}};
  AM_Animation a;
  a.duration = 2.0f;
  a.events = events;
  a.eventCount = 2;
  AM_AnimTrack t;
  t.layers[0].animation = &a;
  t.layers[0].flags = kLayerPlaying | kLayerSampled;
  PendingAnimEvents().count = 0;
  t.AdvanceLayer(t.layers[0], 0.6f, true);
  ASSERT_EQ(PendingAnimEvents().count, 1);
  EXPECT_EQ(PendingAnimEvents().events[0]->value, 1u);
  t.AdvanceLayer(t.layers[0], 1.0f, true);
  EXPECT_EQ(PendingAnimEvents().count, 2);
  // The list holds pointers to events, and the array here ends with the test.
  PendingAnimEvents().count = 0;
  a.events = nullptr;
  t.layers[0].animation = nullptr;
}

TEST(Manager, MakeFileName) {
  char out[80];
  struct Case {
    const char* name;
    int kind;
    int result;
    const char* out;
  };
  const std::string name62(62, 'a');
  const std::string name63(63, 'a');
  // An extension is dropped when it fits the kind and refused with 24 when it does not; kind 3 is
  // refused too. A null `out` leaves the text unchecked.
  const Case cases[] = {
      {"peds\\Ped01", 0, 0, "PEDS\\PED01"}, {"peds\\ped01.mxd", 0, 0, "PEDS\\PED01"},
      {"peds\\ped01.HXD", 0, 24, nullptr},  {"x", 3, 24, nullptr},
      {name62.c_str(), 0, 0, nullptr},      {name63.c_str(), 0, 25, nullptr}};
  for (const Case& c : cases) {
    EXPECT_EQ(AM_Manager::MakeFileName(c.name, out, c.kind), c.result) << c.name;
    if (c.out) {
      EXPECT_STREQ(out, c.out);
    }
  }
}

TEST(Manager, PoolsRefuseWhenEmpty) {
  ResetAnimationState();
  AM_Manager::Initialise();
  for (int i = 0; i < AM_Manager::kModelCapacity; ++i) ASSERT_NE(AM_Manager::TakeModel(), nullptr);
  EXPECT_EQ(AM_Manager::TakeModel(), nullptr);
  for (int i = 0; i < AM_Manager::kHierarchyCapacity; ++i)
    ASSERT_NE(AM_Manager::TakeHierarchy(), nullptr);
  AM_Hierarchy* none = nullptr;
  EXPECT_EQ(AM_Manager::LoadHierarchy(true, "ANIM\\EXTRA", &none, nullptr), 13);
  // Gives the taken slots back, so that later tests find the pools full.
  ResetAnimationState();
}

}  // namespace
