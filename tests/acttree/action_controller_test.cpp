// The controller's edges, walked as one event log.
#include <gtest/gtest.h>

#include <cstring>

#include "acttree/controller/action_controller.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/core/track_memory.h"
#include "app/core/memory_heap.h"
#include "controller_test_support.h"

namespace {
class ControllerTest : public ActTreeTest {
 protected:
  void SetUp() override {
    ActTreeTest::SetUp();
    LogTrack::Register();
    LogTrack::log.clear();
    LogTrack::actions.clear();
    ActTreeWriter w;
    // A: 1 keeps the node alive; 2 runs when it finishes; 3 ends at 0.1 s.
    const int a1 = AddLogTrack(&w, 1, true, 0.0f, -1.0f, -1);
    const int a2 = AddLogTrack(&w, 2, false, -1.0f, -1.0f, -1);
    const int a3 = AddLogTrack(&w, 3, false, 0.0f, 0.1f, -1);
    // B: one track without keep-alive. C: one kept alive for ever.
    const int b1 = AddLogTrack(&w, 4, false, 0.0f, -1.0f, -1);
    const int c1 = AddLogTrack(&w, 5, true, 0.0f, -1.0f, -1);
    // E: a bank with nothing to play.
    w.SetRoot(ActNodeSpec::Bank("T")
                  .Add(ActNodeSpec::Leaf("A").Plays(a1).Plays(a2).Plays(a3))
                  .Add(ActNodeSpec::Leaf("B").Plays(b1))
                  .Add(ActNodeSpec::Leaf("C").Plays(c1))
                  .Add(ActNodeSpec::Bank("E")));
    root = Load(w.Build());
    ASSERT_NE(root, nullptr);
    a = root->GetChild(0);
    b = root->GetChild(1);
    c = root->GetChild(2);
    e = root->GetChild(3);
    controller.BindContext(&context);
  }
  void TearDown() override {
    controller.Reset();
    ActTreeTest::TearDown();
  }

  ActionNode* root = nullptr;
  ActionNode *a = nullptr, *b = nullptr, *c = nullptr, *e = nullptr;
  ActionContext context;
  ActionController controller;
};
}  // namespace

TEST_F(ControllerTest, EventLogWalksTheEdges) {
  constexpr float dt = 0.05f;
  controller.PlayNode(a);
  EXPECT_EQ(LogTrack::Joined(), "");  // nothing starts before an update
  EXPECT_TRUE(controller.Update(dt));
  EXPECT_EQ(LogTrack::Joined(), "S1 S3 U1 U3");
  EXPECT_TRUE(controller.Update(dt));
  EXPECT_EQ(LogTrack::Joined(), "U1 U3");
  // Elapsed reached 0.1: track 3 gets a last update and ends.
  EXPECT_TRUE(controller.Update(dt));
  EXPECT_EQ(LogTrack::Joined(), "U3 E3 U1");

  // Offers without interrupt: priorities 3, 5, 5; the first 5 stays.
  LogTrack::actions[1] = [&](ActionController* k, int n) {
    if (n == 4) {
      k->OfferNextNode(b, 3, false);
      k->OfferNextNode(c, 5, false);
      k->OfferNextNode(b, 5, false);
    }
    if (n == 5) k->PlayNode(b);  // deferred to the end of the update
  };
  EXPECT_TRUE(controller.Update(dt));
  EXPECT_EQ(controller.RequestedNode, c);
  EXPECT_EQ(controller.RequestPriority, 5);
  EXPECT_EQ(controller.CurrentNode, a);
  LogTrack::Joined();

  // The deferred PlayNode: A finishes at the end of this update (the
  // at-finish track 2 starts, updates once and ends) and B plays.
  EXPECT_FALSE(controller.Update(dt));
  EXPECT_EQ(LogTrack::Joined(), "U1 E1 S2 U2 E2");
  EXPECT_EQ(controller.CurrentNode, b);
  EXPECT_EQ(controller.RequestPriority, -1);

  // B's only track has no keep-alive: one update, Elapsed stays 0.
  EXPECT_FALSE(controller.Update(dt));
  EXPECT_EQ(LogTrack::Joined(), "S4 U4 E4");
  EXPECT_EQ(controller.CurrentNode, nullptr);
  EXPECT_EQ(controller.Elapsed, 0.0f);
}

TEST_F(ControllerTest, AnOfferedNodeWaitsForTheNodeToEndByItself) {
  controller.PlayNode(a);
  LogTrack::actions[1] = [&](ActionController* k, int n) {
    if (n == 1) k->OfferNextNode(c, 2, false);
  };
  EXPECT_TRUE(controller.Update(0.05f));
  EXPECT_EQ(controller.CurrentNode, a);
  // Track 1 stops running: nothing keeps A alive, so C plays next.
  controller.GetActiveTrack(0)->Image().Set<int32_t>(28, 1);
  EXPECT_FALSE(controller.Update(0.05f));
  EXPECT_EQ(controller.CurrentNode, c);
  // With interrupt the offer ends the node at the end of the update.
  LogTrack::actions[5] = [&](ActionController* k, int) { k->OfferNextNode(b, 1, true); };
  LogTrack::Joined();
  EXPECT_FALSE(controller.Update(0.05f));
  EXPECT_EQ(controller.CurrentNode, b);
}

TEST_F(ControllerTest, StopDuringAnUpdateDropsTheRequestAndSkipsAtFinishTracks) {
  controller.PlayNode(c);
  LogTrack::actions[5] = [&](ActionController* k, int) {
    k->PlayNode(a);
    k->Stop();
  };
  EXPECT_FALSE(controller.Update(0.05f));
  EXPECT_EQ(controller.CurrentNode, nullptr);
  EXPECT_EQ(controller.RequestedNode, nullptr);
  EXPECT_EQ(controller.StopDeferred, 0);
  LogTrack::Joined();

  // Stop from outside: active tracks end, the at-finish track never runs.
  controller.PlayNode(a);
  controller.Update(0.05f);
  LogTrack::Joined();
  controller.Stop();
  EXPECT_EQ(LogTrack::Joined(), "E1 E3");
  EXPECT_EQ(controller.CurrentNode, nullptr);
}

TEST_F(ControllerTest, OwnersStartTimeZeroTracksAtOnce) {
  controller.PlayNode(b);
  controller.StartDueTracks(0.0f, false);
  EXPECT_EQ(LogTrack::Joined(), "S4");
  EXPECT_EQ(controller.GetActiveTrack(1), nullptr);
  EXPECT_NE(controller.GetActiveTrack(0), nullptr);
}

TEST(PedActionRequestsTest, RequestsAgeAndClear) {
  PedActionRequests r;
  EXPECT_EQ(r.headWord, -1);
  ASSERT_NE(r.GetActionRequest(46), nullptr);
  EXPECT_EQ(r.GetActionRequest(47), nullptr);
  EXPECT_EQ(r.GetActionRequest(0)->value, 0.0f);
  EXPECT_GT(r.GetActionRequest(0)->previous, 1e38f);
  r.SetActionRequest(3, 2, 0.0f);
  EXPECT_EQ(r.GetActionRequest(3)->flags, 3);
  r.AgeActionRequests(0.1f);
  EXPECT_EQ(r.GetActionRequest(3)->flags, 2);
  r.AgeActionRequests(0.1f);
  EXPECT_EQ(r.GetActionRequest(3)->flags, 2);
  EXPECT_NEAR(r.GetActionRequest(3)->value, 0.2f, 1e-6f);
  r.SetActionRequest(4, 3, 0.5f);
  EXPECT_EQ(r.GetActionRequest(4)->flags, 8);
  EXPECT_EQ(r.GetActionRequest(4)->value, 0.5f);
  r.SetRequestedNodeName(77);
  r.AgeActionRequests(0.1f);
  EXPECT_EQ(r.GetActionRequest(4)->flags, 0);
  EXPECT_EQ(r.RequestedNodeName, 0u);
  r.ClearActionRequests();
  EXPECT_EQ(r.GetActionRequest(3)->flags, 0);
  EXPECT_NEAR(r.GetActionRequest(3)->previous, 0.3f, 1e-6f);
}

TEST_F(ControllerTest, ARequestWithNothingToPlayLeavesTheOfferedNode) {
  controller.PlayNode(a);
  EXPECT_TRUE(controller.Update(0.05f));
  controller.OfferNextNode(c, 2, false);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->SelectPlayable(&context), nullptr);
  controller.RequestNode(e);
  EXPECT_EQ(controller.RequestedNode, c);
  EXPECT_EQ(controller.RequestPriority, 2);
  EXPECT_EQ(controller.CurrentNode, a);
  // A ends by itself and the offered node plays.
  controller.GetActiveTrack(0)->Image().Set<int32_t>(28, 1);
  LogTrack::Joined();
  EXPECT_FALSE(controller.Update(0.05f));
  EXPECT_EQ(controller.CurrentNode, c);
}

// A node played every frame makes a track and its image and frees both when
// it ends: once warm, the blocks come back from the recycling cache and
// steady frames leave the heaps alone.
TEST_F(ControllerTest, SteadyFramesMakeNoAllocatorCalls) {
  RecordMainThreadId();
  if (HeapsUseSystemAllocator()) GTEST_SKIP() << "no heaps to recycle for";
  for (int frame = 0; frame < 5; ++frame) {
    controller.PlayNode(b);
    controller.Update(0.05f);
  }
  LogTrack::Joined();
  const uint64_t before = GetTrackMemoryAllocatorCalls();
  for (int frame = 0; frame < 50; ++frame) {
    controller.PlayNode(b);
    EXPECT_FALSE(controller.Update(0.05f));
    ASSERT_EQ(LogTrack::Joined(), "S4 U4 E4") << "frame " << frame;
  }
  EXPECT_EQ(GetTrackMemoryAllocatorCalls(), before);
  FlushTrackMemory();
  EXPECT_EQ(GetTrackMemoryCachedBytes(), 0u);
}

// Recycled blocks come back zero-filled, only under the action-tree tag, and
// only blocks of the action-tree heap are kept.
TEST(TrackMemoryTest, RecyclesActionTreeBlocksZeroFilled) {
  RecordMainThreadId();
  if (HeapsUseSystemAllocator()) GTEST_SKIP() << "no heaps to recycle for";
  FlushTrackMemory();
  void* p = nullptr;
  {
    ScopedMemoryTag tag(MemoryTagName::kActionTree);
    p = AllocateTrackMemory(44);
    ASSERT_TRUE(GetActionTreeHeap().Contains(p));
    std::memset(p, 0xab, 44);
    ReleaseTrackMemory(p, 44);
    EXPECT_EQ(GetTrackMemoryCachedBytes(), 44u);
    const uint64_t calls = GetTrackMemoryAllocatorCalls();
    void* again = AllocateTrackMemory(41);  // the same class: sizes 41 to 44
    EXPECT_EQ(again, p);
    EXPECT_EQ(GetTrackMemoryAllocatorCalls(), calls);
    const auto* bytes = static_cast<const uint8_t*>(again);
    for (int i = 0; i < 41; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
    ReleaseTrackMemory(again, 41);
  }
  // Another tag asks the heaps, and its block is given back to them.
  const uint64_t calls = GetTrackMemoryAllocatorCalls();
  void* other = AllocateTrackMemory(44);
  EXPECT_NE(other, p);
  EXPECT_FALSE(GetActionTreeHeap().Contains(other));
  ReleaseTrackMemory(other, 44);
  EXPECT_EQ(GetTrackMemoryAllocatorCalls(), calls + 2);
  EXPECT_EQ(GetTrackMemoryCachedBytes(), 44u);
  FlushTrackMemory();
  EXPECT_EQ(GetTrackMemoryCachedBytes(), 0u);
}
